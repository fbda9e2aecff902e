#include "png_rows.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>

namespace kr32app {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "red, green, blue, alpha bytes are 0xAABBGGRR words");

// How the rows come out of libpng, before they are put in the surfaces'
// layout: a byte a pixel (a palette's index, a grey level of the file's
// depth) looked up in a table, or four bytes, red, green, blue and alpha or
// a filler of 0.
enum class RowKind { table, rgba, rgbx };

// libpng's state, its messages caught here: an error jumps back to the
// call that met it, a warning is kept as libpng words it.
struct PngRows::Decoder {
    PngRows* owner = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr, end = nullptr;
    bool opened = false, started = false;
    // The bytes read from memory.
    const unsigned char* data = nullptr;
    size_t size = 0, at = 0;
    // The picture's header, and how its rows are laid out.
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    bool decodable = false, alpha = false;
    RowKind kind = RowKind::rgbx;
    // For RowKind::table: each byte's word, its alpha in the top byte.
    std::array<uint32_t, 256> table{};
};

struct PngHandlers {
    static PngRows* owner_of(png_structp png) { return static_cast<PngRows::Decoder*>(png_get_error_ptr(png))->owner; }
    static void error(png_structp png, png_const_charp message) {
        owner_of(png)->error_ = message;
        png_longjmp(png, 1);
    }
    static void warning(png_structp png, png_const_charp message) { owner_of(png)->warnings_.emplace_back(message); }
    static void read_memory(png_structp png, png_bytep into, size_t length) {
        auto* d = static_cast<PngRows::Decoder*>(png_get_io_ptr(png));
        if (d->size - d->at < length) png_error(png, "Read Error");
        std::memcpy(into, d->data + d->at, length);
        d->at += length;
    }
    static png_structp new_reader(PngRows::Decoder* d) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, &PngHandlers::error, &PngHandlers::warning);
        if (!png) return nullptr;
        // As Qt's codec reads them: a deflate stream whose window is larger than
        // its header says (some encoders write them) is still read.
    #if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
        png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    #endif
        d->info = png_create_info_struct(png);
        d->end = png_create_info_struct(png);
        return png;
    }

    // Each row turned into the surfaces' layout in place, from its last pixel
    // back (a byte a pixel spreads to four).
    static void lay_out(const PngRows::Decoder& d, uint32_t* row, uint8_t* alpha) {
        const png_uint_32 w = d.width;
        if (d.kind == RowKind::table) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
            for (png_uint_32 x = w; x-- > 0;) {
                const uint32_t word = d.table[bytes[x]];
                if (alpha) {
                    if (d.alpha) alpha[x] = uint8_t(word >> 24);
                    row[x] = word & 0x00FFFFFFu;
                } else {
                    row[x] = d.alpha ? word : word & 0x00FFFFFFu;
                }
            }
        } else if (d.kind == RowKind::rgba && alpha) {
            for (png_uint_32 x = 0; x < w; ++x) {
                alpha[x] = uint8_t(row[x] >> 24);
                row[x] &= 0x00FFFFFFu;
            }
        }
    }
};

PngRows::PngRows() : d_(std::make_unique<Decoder>()) { d_->owner = this; }

PngRows::~PngRows() {
    if (d_->png) png_destroy_read_struct(&d_->png, &d_->info, &d_->end);
}

bool PngRows::open(std::FILE* file) {
    d_->png = PngHandlers::new_reader(d_.get());
    if (!d_->png || !d_->info || !d_->end) {
        error_ = "not enough memory for libpng";
        return false;
    }
    if (setjmp(png_jmpbuf(d_->png))) return false;
    png_init_io(d_->png, file);
    return read_header();
}

bool PngRows::open(const unsigned char* data, size_t size) {
    d_->png = PngHandlers::new_reader(d_.get());
    if (!d_->png || !d_->info || !d_->end) {
        error_ = "not enough memory for libpng";
        return false;
    }
    if (setjmp(png_jmpbuf(d_->png))) return false;
    d_->data = data, d_->size = size;
    png_set_read_fn(d_->png, d_.get(), &PngHandlers::read_memory);
    return read_header();
}

void PngRows::read_texts(bool at_end) {
    png_textp text = nullptr;
    int count = 0;
    png_get_text(d_->png, at_end ? d_->end : d_->info, &text, &count);
    for (int i = 0; i < count; ++i) {
        Text t;
        t.key = text[i].key ? text[i].key : "";
#ifdef PNG_iTXt_SUPPORTED
        t.utf8 = text[i].itxt_length != 0;
#endif
        const size_t length = t.utf8 ? text[i].itxt_length : text[i].text_length;
        if (text[i].text) t.value.assign(text[i].text, length);
        texts_.push_back(std::move(t));
    }
}

bool PngRows::read_header() {
    // Called within open's jump target.
    Decoder& d = *d_;
    png_read_info(d.png, d.info);
    d.opened = true;
    png_get_IHDR(d.png, d.info, &d.width, &d.height, &d.depth, &d.type, nullptr, nullptr, nullptr);
    read_texts(false);
    if (png_get_valid(d.png, d.info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(d.png, d.info, &name, &compression, &profile, &length)) {
            colour_.icc = true;
            colour_.icc_name = name ? name : "";
            colour_.icc_profile.assign(reinterpret_cast<const char*>(profile), length);
        }
    }
    if (png_get_valid(d.png, d.info, PNG_INFO_sRGB)) png_get_sRGB(d.png, d.info, &colour_.srgb_intent);
    if (png_get_valid(d.png, d.info, PNG_INFO_gAMA)) png_get_gAMA(d.png, d.info, &colour_.gamma);
    if (png_get_valid(d.png, d.info, PNG_INFO_cHRM))
        colour_.chromaticities = png_get_cHRM(d.png, d.info, &colour_.white_x, &colour_.white_y, &colour_.red_x,
                                              &colour_.red_y, &colour_.green_x, &colour_.green_y, &colour_.blue_x,
                                              &colour_.blue_y) != 0;

    // How the rows will come out, and what the picture's alpha is.
    png_bytep trans_alpha = nullptr;
    int trans_count = 0;
    png_color_16p trans_colour = nullptr;
    const bool trns = png_get_tRNS(d.png, d.info, &trans_alpha, &trans_count, &trans_colour) != 0;
    d.decodable = true;
    if (d.type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (!png_get_PLTE(d.png, d.info, &palette, &count) || count > 256 || count < 1 ||
            (d.depth == 1 && count < 2)) {
            d.decodable = false;
            return true;
        }
        // Of a picture of one bit a pixel, its two colours; of another, a
        // pixel naming no colour of the palette takes its first.
        const int used = d.depth == 1 ? 2 : count;
        for (int i = 0; i < used; ++i) {
            const uint32_t a = trns && trans_alpha && i < trans_count ? trans_alpha[i] : 255;
            d.alpha |= a != 255;
            d.table[size_t(i)] = palette[i].red | palette[i].green << 8 | palette[i].blue << 16 | a << 24;
        }
        for (int i = used; i < 256; ++i) d.table[size_t(i)] = d.table[0];
        d.kind = RowKind::table;
    } else if (d.type == PNG_COLOR_TYPE_GRAY && d.depth <= 8) {
        // Levels spread over 0..255; the level tRNS names transparent black
        // (of one bit, its level stays black or white).
        const int levels = 1 << d.depth;
        for (int i = 0; i < levels; ++i) {
            const uint32_t g = uint32_t(i * 255 / (levels - 1));
            d.table[size_t(i)] = g * 0x010101u | 0xFF000000u;
        }
        if (trns && trans_colour && trans_colour->gray < levels) {
            const int g = trans_colour->gray;
            d.table[size_t(g)] = d.depth == 1 ? d.table[size_t(g)] & 0x00FFFFFFu : 0u;
            d.alpha = true;
        }
        d.kind = RowKind::table;
    } else if (d.type == PNG_COLOR_TYPE_GRAY || d.type == PNG_COLOR_TYPE_RGB) {
        d.alpha = trns;
        d.kind = trns ? RowKind::rgba : RowKind::rgbx;
    } else if (d.type == PNG_COLOR_TYPE_GRAY_ALPHA || d.type == PNG_COLOR_TYPE_RGB_ALPHA) {
        d.alpha = true;
        d.kind = RowKind::rgba;
    } else {
        d.decodable = false;
    }
    return true;
}

int PngRows::width() const { return d_->opened ? int(std::min<png_uint_32>(d_->width, INT32_MAX)) : 0; }
int PngRows::height() const { return d_->opened ? int(std::min<png_uint_32>(d_->height, INT32_MAX)) : 0; }
bool PngRows::deep() const { return d_->opened && d_->depth == 16; }
int PngRows::budget_weight() const {
    return deep() && !(d_->type == PNG_COLOR_TYPE_GRAY && !d_->alpha) ? 2 : 1;
}
bool PngRows::decodable() const { return d_->opened && d_->decodable; }
bool PngRows::has_alpha() const { return d_->opened && d_->alpha; }

bool PngRows::decode(uint32_t* rows, std::ptrdiff_t stride, uint8_t* alpha, std::ptrdiff_t alpha_stride) {
    if (!decodable() || d_->started) return false;
    Decoder& d = *d_;
    if (setjmp(png_jmpbuf(d.png))) return false;
    d.started = true;
    const int passes = png_set_interlace_handling(d.png);
    if (d.kind == RowKind::table) {
        if (d.depth < 8) png_set_packing(d.png);  // a byte a pixel, its value unscaled
    } else {
        if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d.png);
        // Rounded to the nearest: (v * 255 + 32895) >> 16, which is
        // (v * 255 + 32767) / 65535 for every v.
        if (d.depth == 16) png_set_scale_16(d.png);
        if (!(d.type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d.png);
        if (d.kind == RowKind::rgbx) png_set_filler(d.png, 0, PNG_FILLER_AFTER);
    }
    png_read_update_info(d.png, d.info);
    const size_t expected = d.kind == RowKind::table ? d.width : size_t(d.width) * 4;
    if (png_get_rowbytes(d.png, d.info) != expected) png_error(d.png, "unexpected row layout");
    auto row_of = [&](png_uint_32 y) { return rows + std::ptrdiff_t(y) * stride; };
    auto alpha_of = [&](png_uint_32 y) { return alpha ? alpha + std::ptrdiff_t(y) * alpha_stride : nullptr; };
    if (passes == 1) {
        for (png_uint_32 y = 0; y < d.height; ++y) {
            png_read_row(d.png, reinterpret_cast<png_bytep>(row_of(y)), nullptr);
            PngHandlers::lay_out(d, row_of(y), alpha_of(y));
        }
    } else {
        // Each pass adds its pixels to the rows decoded so far.
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < d.height; ++y)
                png_read_row(d.png, reinterpret_cast<png_bytep>(row_of(y)), nullptr);
        for (png_uint_32 y = 0; y < d.height; ++y) PngHandlers::lay_out(d, row_of(y), alpha_of(y));
    }
    png_read_end(d.png, d.end);
    read_texts(true);
    return true;
}

}  // namespace kr32app
