// korel32._native: the effects on NumPy arrays. The pure-Python layer
// (korel32/__init__.py) checks every argument; this module trusts them,
// converts nothing it need not, and lets go of the GIL while an effect runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "command_line_texts.h"
#include "korel32_control.h"
#include "option_specs.h"
#include "picture_call.h"
#include "picture_damage.h"
#include "png_rows.h"
#include "safe_output.h"
#include "system_colours.h"

namespace py = pybind11;
using kr32app::Effect;

namespace {

bool interpreter_ending() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing();
#else
    return _Py_IsFinalizing();
#endif
}

// Runs `work` with the GIL let go. A daemon thread whose call ends while
// the interpreter is ending may not take the GIL back: the interpreter
// would end the thread there by unwinding its stack, which a C++ frame
// holding the GIL's release (noexcept, as every destructor) turns into
// std::terminate. Such a thread waits instead, out of the library, for the
// process to end. (Hence no gil_scoped_release.)
template <class Work>
auto without_the_gil(Work work) {
    PyThreadState* state = PyEval_SaveThread();
    auto give_back = [state] {
        while (interpreter_ending()) std::this_thread::sleep_for(std::chrono::hours(1));
        PyEval_RestoreThread(state);
    };
    try {
        auto result = work();
        give_back();
        return result;
    } catch (...) {
        give_back();
        throw;
    }
}

const Effect& effect_named(const std::string& name) {
    if (const Effect* e = kr32app::effect_of_export(name)) return *e;
    throw std::invalid_argument("no effect named " + name);
}

kr32py::Order order_of(const std::string& order) {
    if (order == "rgb") return kr32py::Order::Rgb;
    if (order == "bgr") return kr32py::Order::Bgr;
    throw std::invalid_argument("order must be 'rgb' or 'bgr'");
}

// An array of (height, width, 3 or 4) bytes, as the layer hands it over.
kr32py::Pixels pixels_of(const py::array& a, const std::string& order, bool writable) {
    // The number of dimensions is tested first, because asking pybind11 for shape(2) of an array
    // with fewer dimensions throws an error of its own.
    if (a.ndim() != 3 || a.itemsize() != 1 || (a.shape(2) != 3 && a.shape(2) != 4))
        throw std::invalid_argument("expected an array of shape (height, width, 3 or 4) of uint8");
    if (writable && !a.writeable()) throw std::invalid_argument("the array to write is read-only");
    kr32py::Pixels p;
    // Pixels has one pointer type for reading and writing, hence the const_cast; the check above
    // covers arrays meant to be written. The memory is borrowed, not copied, so the array must
    // outlive the Pixels.
    p.data = static_cast<uint8_t*>(const_cast<void*>(a.data()));
    p.height = int(a.shape(0)), p.width = int(a.shape(1)), p.channels = int(a.shape(2));
    // Strides are in bytes and are taken as they stand. A contiguous RGBA picture 640 wide has row
    // 2560, pixel 4 and channel 1; a vertically flipped view has a negative row, with data already
    // pointing at its first row.
    p.row = a.strides(0), p.pixel = a.strides(1), p.channel = a.strides(2);
    p.order = order_of(order);
    return p;
}

py::list catalogue() {
    py::list out;
    for (const Effect& e : kr32app::catalogue()) {
        py::list options;
        for (const kr32app::OptionSpec& o : kr32app::option_specs(e))
            options.append(py::dict(py::arg("name") = o.name, py::arg("kind") = kr32app::option_kind_name(o.kind),
                                    py::arg("minimum") = o.minimum, py::arg("maximum") = o.maximum,
                                    py::arg("default") = o.initial));
        py::list parameters;
        for (const kr32app::Param& p : e.signature.params) {
            parameters.append(py::make_tuple(p.name, p.is_double ? "double" : "int32"));
        }
        const auto c = e.signature.call;
        const kr32app::CommandLineText& text = kr32app::command_line_text(e);
        out.append(py::dict(py::arg("name") = e.name, py::arg("description") = e.description,
                            py::arg("summary") = text.summary, py::arg("modes") = text.modes ? text.modes : "",
                            py::arg("parameters") = parameters, py::arg("options") = options,
                            py::arg("takes_rect") = kr32app::takes_rectangle(e),
                            py::arg("takes_second") = kr32app::takes_second_picture(e),
                            py::arg("animation") = c == kr32app::Call::Animation,
                            py::arg("adds_alpha") = c == kr32app::Call::TrsptRgn));
    }
    return out;
}

py::tuple result_size(const std::string& name, const std::map<std::string, double>& values, int width, int height) {
    // The C++ side answers width first, while NumPy shapes put height first, so the pair is
    // swapped: a result 300 wide and 200 high is returned as (200, 300).
    const auto [w, h] = kr32py::result_size(effect_named(name), values, width, height);
    return py::make_tuple(h, w);
}

// Runs the effect; writes the result into `out` and returns the frames
// (arrays like `out`) when asked for them.
py::list run(const std::string& name, const py::array& picture, const std::string& order,
             const std::map<std::string, double>& values, std::optional<std::array<int, 4>> rect,
             std::optional<py::array> second, const std::string& second_order, const py::array& out, bool frames,
             size_t max_frame_bytes) {
    kr32py::Request rq;
    rq.effect = &effect_named(name);
    rq.values = values;
    rq.rect = rect;
    rq.picture = pixels_of(picture, order, false);
    if (second) rq.second = pixels_of(*second, second_order, false);
    rq.frames = frames;
    const kr32py::Pixels target = pixels_of(out, order, true);
    kr32py::Frames kept;
    kept.max_bytes = max_frame_bytes;
    const std::string error = without_the_gil([&] { return kr32py::run(rq, target, &kept); });
    if (kr32py::short_of_memory(error)) {
        PyErr_SetString(PyExc_MemoryError, error.c_str());
        throw py::error_already_set();
    }
    if (!error.empty()) throw std::runtime_error(error);
    if (kept.over_budget) {
        const size_t frame_bytes = size_t(out.shape(0)) * size_t(out.shape(1)) * size_t(out.shape(2));
        const std::string error =
            kept.pixels.empty() && kept.counted > max_frame_bytes / std::max<size_t>(frame_bytes, 1)
                ? "the animation's " + std::to_string(kept.counted) + " frames of " + std::to_string(frame_bytes) +
                      " bytes would take more than " + std::to_string(max_frame_bytes) +
                      " bytes (korel32.MAX_FRAME_BYTES): nothing was drawn"
                : "not enough memory for the animation's " + std::to_string(kept.counted) + " frames";
        PyErr_SetString(PyExc_MemoryError, error.c_str());
        throw py::error_already_set();
    }
    // Each frame's memory handed to its array.
    py::list list;
    for (std::unique_ptr<uint8_t[]>& frame : kept.pixels) {
        uint8_t* data = frame.release();
        py::capsule owner(data, [](void* p) { delete[] static_cast<uint8_t*>(p); });
        list.append(py::array_t<uint8_t>({py::ssize_t(kept.height), py::ssize_t(kept.width), py::ssize_t(kept.channels)},
                                         data, owner));
    }
    return list;
}

// The batches' files written as kr32 writes its own (safe_output.h): whole
// or not at all, and in a shared folder never through another user's link,
// FIFO or file. Each raises OSError with the reason, which korel32.files
// puts after the file's name.
void add_file_writer(py::module_& m) {
    m.def("write_file", [](const std::string& path, const py::bytes& data) {
        char* bytes = nullptr;
        Py_ssize_t count = 0;
        if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &count) != 0) throw py::error_already_set();
        std::string reason;
        bool written;
        {
            py::gil_scoped_release free;  // `data` is held, and bytes do not change
            kr32app::SafeOutput out(path);
            written = out.open(reason) && out.write_all(bytes, size_t(count), reason) && out.commit(reason);
        }
        if (!written) {
            PyErr_SetString(PyExc_OSError, reason.c_str());
            throw py::error_already_set();
        }
    }, "Writes the bytes to the file at the path, whole or not at all, as kr32 writes its results");
    m.def("make_folders", [](const std::string& path) {
        std::string reason;
        if (!kr32app::make_folders(path, reason)) {
            PyErr_SetString(PyExc_OSError, reason.c_str());
            throw py::error_already_set();
        }
    }, "Makes the folder and those missing above it, as kr32 makes its output folders");
}

// A file's bytes held in memory, as the damage check reads them.
class HeldBytes : public kr32app::ByteSource {
public:
    HeldBytes(const char* data, int64_t size) : data_(data), size_(size) {}
    int64_t read(char* into, int64_t count) override {
        const int64_t n = std::min(count, size_ - at_);
        std::memcpy(into, data_ + at_, size_t(n));
        at_ += n;
        return n;
    }
    bool sequential() const override { return false; }
    bool seek(int64_t position) override {
        if (position < 0 || position > size_) return false;
        at_ = position;
        return true;
    }
    int64_t position() const override { return at_; }
    int64_t size() const override { return size_; }

private:
    const char* data_;
    int64_t size_;
    int64_t at_ = 0;
};

// libjpeg's messages while it decodes, as kr32 hears them through Qt's
// codec: the first warning alone (libjpeg's default), worded by libjpeg.
struct JpegMessages {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
    std::vector<std::string> warnings;
};

// The JPEG (from `file`, or else the bytes held) decoded once, at an eighth
// of its size: every coefficient is still read, and so every warning
// given, with little else done. An error the decoder stops at is left to
// the caller's own decoder to tell.
std::vector<std::string> jpeg_warnings(FILE* file, const unsigned char* data, size_t size) {
    jpeg_decompress_struct decoder;
    JpegMessages messages;
    decoder.err = jpeg_std_error(&messages.manager);
    messages.manager.error_exit = [](j_common_ptr d) { std::longjmp(reinterpret_cast<JpegMessages*>(d->err)->failed, 1); };
    messages.manager.output_message = [](j_common_ptr d) {
        char text[JMSG_LENGTH_MAX];
        d->err->format_message(d, text);
        reinterpret_cast<JpegMessages*>(d->err)->warnings.emplace_back(text);
    };
    jpeg_create_decompress(&decoder);
    if (setjmp(messages.failed)) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    if (file) jpeg_stdio_src(&decoder, file);
    else jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    jpeg_read_header(&decoder, TRUE);
    decoder.scale_num = 1, decoder.scale_denom = 8;
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&decoder);
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                                  decoder.output_width * JDIMENSION(decoder.output_components), 1);
    while (decoder.output_scanline < decoder.output_height) jpeg_read_scanlines(&decoder, row, 1);
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return std::move(messages.warnings);
}

// What kr32 finds wrong with a picture file before it takes it
// (picture_damage.h): from the file's structure, and for a JPEG whole in
// structure, from the decoder's warnings. Empty when it is whole, or of a
// format kr32 does not check.
// A stream (a FIFO) is not judged: its bytes, once read here, would be gone
// for the decoder.
std::string damage_in(kr32app::ByteSource& bytes, FILE* file, const unsigned char* data) {
    if (bytes.sequential()) return {};
    char head[12];
    int64_t got = 0;
    for (int64_t n; got < int64_t(sizeof head) && (n = bytes.read(head + got, int64_t(sizeof head) - got)) > 0;) got += n;
    const std::string format = kr32app::checked_format(std::string_view(head, size_t(got)));
    if (format.empty()) return {};
    std::string damage = kr32app::damage_of(bytes, format);
    if (damage.empty() && format == "jpeg") {
        if (file) std::rewind(file);
        damage = kr32app::damage_from_warnings(jpeg_warnings(file, data, size_t(bytes.size())), format);
    }
    return damage;
}

// The batches' pictures judged whole or damaged as kr32 judges its own,
// before they are decoded: what is wrong with one (the words that follow
// "it", as "ends before its picture data does"), or None. Given its bytes,
// or its path (str or os.PathLike).
void add_damage_check(py::module_& m) {
    m.def("damage_of", [](const py::object& file) -> std::optional<std::string> {
        std::string damage;
        if (PyBytes_Check(file.ptr())) {
            char* bytes = nullptr;
            Py_ssize_t count = 0;
            if (PyBytes_AsStringAndSize(file.ptr(), &bytes, &count) != 0) throw py::error_already_set();
            py::gil_scoped_release free;  // `file` is held, and bytes do not change
            HeldBytes held(bytes, count);
            damage = damage_in(held, nullptr, reinterpret_cast<const unsigned char*>(bytes));
        } else {
            PyObject* encoded = nullptr;
            if (!PyUnicode_FSConverter(file.ptr(), &encoded)) throw py::error_already_set();
            const std::string path = py::reinterpret_steal<py::bytes>(encoded);
            int error = 0;
            {
                py::gil_scoped_release free;
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "rb")) {
                    kr32app::FileBytes bytes(fd);
                    damage = damage_in(bytes, stream, nullptr);
                    std::fclose(stream);
                } else {
                    error = errno;
                    if (fd >= 0) ::close(fd);
                }
            }
            if (error) {
                errno = error;
                PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, file.ptr());
                throw py::error_already_set();
            }
        }
        return damage.empty() ? std::nullopt : std::optional<std::string>(damage);
    }, "What kr32 finds wrong with the picture (its bytes, or the file at a path), or None");
}

// A PNG decoded as kr32 decodes it (png_rows.h): each 16-bit sample rounded
// to the nearest of 8 bits, the colour under any alpha the file's own.
// Given its bytes: (an array of height x width x 4 bytes, red, green, blue
// and alpha, and whether the picture has alpha; without it, the fourth
// byte is 0), or None when libpng refuses the file or the reader does not
// take it. The caller has checked its size.
void add_png_reader(py::module_& m) {
    m.def("read_png", [](const py::bytes& file) -> py::object {
        char* bytes = nullptr;
        Py_ssize_t count = 0;
        if (PyBytes_AsStringAndSize(file.ptr(), &bytes, &count) != 0) throw py::error_already_set();
        kr32app::PngRows png;
        bool taken;
        {
            py::gil_scoped_release free;  // `file` is held, and bytes do not change
            taken = png.open(reinterpret_cast<const unsigned char*>(bytes), size_t(count)) && png.decodable();
        }
        const int w = png.width(), h = png.height();
        if (!taken || w < 1 || h < 1 || w > 65535 || h > 65535) return py::none();
        py::array_t<uint8_t> out({py::ssize_t(h), py::ssize_t(w), py::ssize_t(4)});
        bool decoded;
        {
            py::gil_scoped_release free;
            decoded = png.decode(reinterpret_cast<uint32_t*>(out.mutable_data()), w, nullptr, 0);
        }
        if (!decoded) return py::none();
        return py::make_tuple(out, png.has_alpha());
    }, "The PNG's pixels as kr32 reads them: (an RGBA array, whether it has alpha), or None");
}

}  // namespace

PYBIND11_MODULE(_native, m) {
    m.doc() = "Korel32's effects on NumPy arrays (use the korel32 package)";
    kr32py::install_frame_hook();
    // The colours kr32 hands the platform, so that both paint alike.
    kr32app::hand_system_colours(kr32app::standard_system_colours());
    m.def("catalogue", &catalogue, "The effects, their options, ranges and defaults");
    m.def("result_size", &result_size, "The result's (height, width) for a picture of that size");
    m.def("needs_second_picture", [](const std::string& name, int num) {
        return kr32app::needs_second_picture(effect_named(name), num);
    }, "Whether the effect, with that Num, reads a second picture");
    m.def("maps_each_pixel_alone", [](const std::string& name) {
        return kr32app::maps_each_pixel_alone(effect_named(name));
    }, "Whether the effect maps each pixel by its colour alone (and so runs a strip of rows at a time)");
    m.def("run", &run);
    m.def("seed", [](uint32_t state) { Korel32SetRandomState(state); },
          "Sets the calling thread's random generator state");
    m.def("set_threads", [](int32_t count) { Korel32SetThreads(count); },
          "Sets the threads each call may use (0: automatic, negative: as KR32_THREADS says)");
    m.def("threads_set", []() { return Korel32ThreadsSet(); }, "The count set, or -1");
    m.def("set_threads_of_thread", [](int32_t count) { Korel32SetThreadsOfThread(count); },
          "Sets the threads the calling thread's calls may use, ahead of set_threads (negative: forgets it)");
    m.def("threads_of_thread", []() { return Korel32ThreadsOfThread(); }, "The calling thread's count, or -1");
    m.def("system_colours", []() {
        const kr32app::SystemColours c = kr32app::current_system_colours();
        return py::make_tuple(c.face, c.shadow, c.highlight);
    }, "The button face, shadow and highlight the platform holds, as 0x00BBGGRR");
    m.def("set_system_colours", [](COLORREF face, COLORREF shadow, COLORREF highlight) {
        kr32app::hand_system_colours({face, shadow, highlight});
    }, "Hands the platform the button face, shadow and highlight (0x00BBGGRR)");
    m.attr("version") = KR32_VERSION;
    m.attr("max_surface_bytes") = KR32_MAX_BITMAP_BYTES;
    m.def("release_memory", &kr32py::release_kept_memory, "Frees the memory kept for pictures between calls");
    m.def("cores", []() { return Korel32Cores(); }, "The cores this process may use");
    add_file_writer(m);
    add_damage_check(m);
    add_png_reader(m);
}
