#include "jpeg_rows.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace kr32app {

// libjpeg's state, its messages caught here: an error jumps back to the
// call that met it, a warning is kept as libjpeg words it.
struct JpegRows::Decoder {
    jpeg_error_mgr manager;  // first: libjpeg hands back its address
    std::jmp_buf failed;
    JpegRows* owner = nullptr;
    jpeg_decompress_struct info;
    bool created = false;
    bool started = false;
};

// Rows decoded a batch at a time: libjpeg gives up to its output buffer's
// height per call.
constexpr int kBatch = 16;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "red, green, blue, filler bytes are 0x00BBGGRR words");

// libjpeg's handlers, reaching the reader through its decoder.
struct JpegHandlers {
    static JpegRows::Decoder* decoder_of(j_common_ptr info) { return reinterpret_cast<JpegRows::Decoder*>(info->err); }
    static std::string message_of(j_common_ptr info) {
        char text[JMSG_LENGTH_MAX];
        info->err->format_message(info, text);
        return text;
    }
    static void error_exit(j_common_ptr info) {
        JpegRows::Decoder* d = decoder_of(info);
        d->owner->error_ = message_of(info);
        std::longjmp(d->failed, 1);
    }
    static void output_message(j_common_ptr info) { decoder_of(info)->owner->warnings_.push_back(message_of(info)); }
};

JpegRows::JpegRows() : d_(std::make_unique<Decoder>()) {
    d_->owner = this;
    d_->info.err = jpeg_std_error(&d_->manager);
    d_->manager.error_exit = &JpegHandlers::error_exit;
    d_->manager.output_message = &JpegHandlers::output_message;
}

JpegRows::~JpegRows() {
    if (d_->created) jpeg_destroy_decompress(&d_->info);
}

bool JpegRows::open(std::FILE* file, int64_t memory_limit) {
    if (setjmp(d_->failed)) return false;
    jpeg_create_decompress(&d_->info);
    d_->created = true;
    jpeg_stdio_src(&d_->info, file);
    return read_header(memory_limit);
}

bool JpegRows::open(const unsigned char* data, size_t size, int64_t memory_limit) {
    if (setjmp(d_->failed)) return false;
    jpeg_create_decompress(&d_->info);
    d_->created = true;
    jpeg_mem_src(&d_->info, data, static_cast<unsigned long>(size));
    return read_header(memory_limit);
}

bool JpegRows::read_header(int64_t memory_limit) {
    // Called within open's jump target.
    jpeg_decompress_struct& info = d_->info;
    info.mem->max_memory_to_use = static_cast<long>(std::max<int64_t>(memory_limit, 0));
    jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    static const char kIcc[] = "ICC_PROFILE";  // and its NUL, a sequence number and a count
    constexpr unsigned kIccHead = sizeof kIcc + 2;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        const char* data = reinterpret_cast<const char*>(m->data);
        if (m->marker == JPEG_COM) {
            comments_.emplace_back(data, m->data_length);
        } else if (m->marker == JPEG_APP0 + 2 && m->data_length > 128 + 4 + kIccHead &&
                   std::memcmp(data, kIcc, sizeof kIcc) == 0) {
            // A profile's own header is 128 bytes and its tag count 4: a
            // segment no longer than that holds none.
            icc_.append(data + kIccHead, m->data_length - kIccHead);
        }
    }
    return true;
}

int JpegRows::width() const { return d_->created ? int(d_->info.image_width) : 0; }
int JpegRows::height() const { return d_->created ? int(d_->info.image_height) : 0; }

bool JpegRows::decodable() const {
    if (!d_->created) return false;
    const J_COLOR_SPACE c = d_->info.jpeg_color_space;
    return c == JCS_YCbCr || c == JCS_RGB || c == JCS_GRAYSCALE;
}

bool JpegRows::decode(uint32_t* rows, std::ptrdiff_t stride) {
    if (!decodable() || d_->started) return false;
    jpeg_decompress_struct& info = d_->info;
    if (setjmp(d_->failed)) return false;
    d_->started = true;
    // Red, green, blue and a filler byte, which libjpeg sets to 0xFF and
    // the surfaces hold as 0.
    info.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&info);
    const JDIMENSION width = info.output_width;
    JSAMPROW batch[kBatch];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION wanted = std::min<JDIMENSION>(kBatch, info.output_height - first);
        for (JDIMENSION i = 0; i < wanted; ++i)
            batch[i] = reinterpret_cast<JSAMPROW>(rows + std::ptrdiff_t(first + i) * stride);
        const JDIMENSION got = jpeg_read_scanlines(&info, batch, wanted);
        for (JDIMENSION i = 0; i < got; ++i) {
            uint32_t* row = rows + std::ptrdiff_t(first + i) * stride;
            for (JDIMENSION x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
        }
        if (got == 0) break;  // a source that suspends: not one of ours
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace kr32app
