// Korel32.dll as the programs that load it use it (run under Wine here, on
// a virtual display for the two window exports):
//  1. every export found by its name and by its ordinal, at one address;
//  2. every export called through a pointer declared with its documented
//     parameter list; on 32-bit Windows as a stdcall caller built by any
//     compiler calls it, with the stack 0, 4, 8 or 12 bytes past a 16-byte
//     boundary: the callee must remove exactly the bytes pushed, keep the
//     registers a callee keeps, return 0, and draw the same pixels at every
//     alignment;
//  3. threads that call random effects and end, many times over, four at a
//     time: each first call on a fresh thread draws the same pixels, and the
//     heaps stay sound;
//  4. the DLL loaded, used from several threads, and unloaded with
//     FreeLibrary, round after round, with a thread that used it ending
//     only after it is gone; then the program goes on and ends normally.
// Exit code 1 when anything fails.
//
//   kr32_caller_test KOREL32.DLL
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "cases.h"
#include "gdi_surface.h"

namespace {

using namespace kr32cases;

#if defined(__i386__)
#define STDCALL __stdcall
#else
#define STDCALL
#endif

// What one call did, as its caller sees it.
struct CallReport {
    uint32_t pushed = 0;   // bytes of parameters the caller pushed
    uint32_t removed = 0;  // bytes the callee took off the stack on return
    uint32_t kept = 0;     // kKeptAll when EBX, ESI, EDI, the direction flag and the x87 stack are as they were
    int32_t result = -1;
};
constexpr uint32_t kKeptAll = 0x1F;

#if defined(__i386__)
// Calls `fn` as a 32-bit stdcall caller does: the words pushed last to
// first, so that words[0] is the first parameter, with the stack pointer at
// the call instruction `misalign` bytes past a 16-byte boundary. Returns in
// `report` the bytes the callee removed, what it returned, and one bit for
// each thing it must keep: EBX, ESI, EDI, a clear direction flag, an empty
// x87 stack. (EBP too: without it this function could not return.)
extern "C" void kr32_probe_stdcall(const void* fn, const uint32_t* words, uint32_t count, uint32_t misalign,
                                   CallReport* report);
asm(R"(
    .text
    .globl _kr32_probe_stdcall
_kr32_probe_stdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $4, %esp                 # -16(%ebp): the stack pointer at the call
    movl 16(%ebp), %ecx           # count
    leal 64(,%ecx,4), %eax
    movl %esp, %ebx
    subl %eax, %ebx
    andl $-16, %ebx
    orl 20(%ebp), %ebx            # where the pushes end: misalign past 16
    leal (%ebx,%ecx,4), %esp
    movl 12(%ebp), %esi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl %esp, -16(%ebp)
    movl %esp, %edi
    movl $0x5EB05EB0, %ebx
    movl $0x51E051E0, %esi
    movl 8(%ebp), %eax
    call *%eax
    movl 24(%ebp), %ecx           # report
    movl %eax, 12(%ecx)           # result
    movl %esp, %edx
    subl -16(%ebp), %edx
    movl %edx, 4(%ecx)            # removed
    xorl %eax, %eax
    cmpl $0x5EB05EB0, %ebx
    jne 3f
    orl $1, %eax
3:  cmpl $0x51E051E0, %esi
    jne 4f
    orl $2, %eax
4:  cmpl -16(%ebp), %edi
    jne 5f
    orl $4, %eax
5:  pushfl
    popl %edx
    testl $0x400, %edx
    jnz 6f
    orl $8, %eax
6:  movl %eax, %esi
    fnstsw %ax
    testl $0x3800, %eax           # x87 top of stack: 0 when empty
    jnz 7f
    orl $16, %esi
7:  movl %esi, 8(%ecx)            # kept
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

template <class T>
void append_words(std::vector<uint32_t>& words, T value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "a 32-bit caller pushes 4- and 8-byte values only");
    uint32_t parts[sizeof(T) / 4];
    std::memcpy(parts, &value, sizeof(T));
    words.insert(words.end(), parts, parts + sizeof(T) / 4);
}

// Calls the export at `f`, declared by the pointer's type, with `args`; on
// 32-bit Windows through the probe, with the stack at `misalign`. (64-bit
// Windows has one calling convention, the caller's to keep: a plain call.)
template <class... P>
CallReport call_declared(int32_t(STDCALL* f)(P...), uint32_t misalign, std::type_identity_t<P>... args) {
    CallReport report;
#if defined(__i386__)
    std::vector<uint32_t> words;
    (append_words<P>(words, args), ...);
    report.pushed = static_cast<uint32_t>(4 * words.size());
    kr32_probe_stdcall(reinterpret_cast<const void*>(f), words.data(), static_cast<uint32_t>(words.size()), misalign,
                       &report);
#else
    (void)misalign;
    report.kept = kKeptAll;
    report.result = f(args...);
#endif
    return report;
}

// The exports' parameter lists, as the library documents them: handles,
// integers and colours take 4 bytes, doubles 8. Written here from the
// documentation, not from korel32.h, so that a header and a DLL that agree
// with each other but not with their callers show.
using I = int32_t;
using FrameNum = I(STDCALL*)(HDC hDestDC, I Left, I Top, HDC hSrcDC, I SrcWidth, I SrcHeight, I Num);
using FrameColor = I(STDCALL*)(HDC hDestDC, I Left, I Top, HDC hSrcDC, I SrcWidth, I SrcHeight, COLORREF Color);
using Frame = I(STDCALL*)(HDC hDestDC, I Left, I Top, HDC hSrcDC, I SrcWidth, I SrcHeight);
using Blend = I(STDCALL*)(HDC hDestDC, I PtX, I Pty, HDC hBmpDC, I BmpWidth, I BmpHeight, I Num);
using Animation = I(STDCALL*)(HDC hDestDC, HDC hSrcDC, I SrcWidth, I SrcHeight, I Num, I Speed);
using Fill = I(STDCALL*)(HDC hDestDC, I PtX, I Pty, I DestWidth, I DestHeight, HDC hBmpDC, I BmpWidth, I BmpHeight,
                         COLORREF Color, I Num);
using Flip = I(STDCALL*)(HDC hDestDC, I Left, I Top, HDC hSrcDC, I SrcWidth, I SrcHeight, I Num, I FillMode);
using Gradient = I(STDCALL*)(HDC hDestDC, I DestWidth, I DestHeight, COLORREF Color1, COLORREF Color2, I Num);
using Magnify = I(STDCALL*)(HDC hDestDC, I PtX, I PtY, HDC hSrcDC, I Mode, I Ray, I Zoom);
using Mix = I(STDCALL*)(HDC hDestDC, I Left, I Top, I DestWidth, I DestHeight, HDC hSrcDC, I SrcWidth, I SrcHeight,
                        I Num);
using RotBmp = I(STDCALL*)(HDC hDestDC, I Left, I Top, I DestWidth, I DestHeight, HDC hSrcDC, I SrcWidth,
                           I SrcHeight, I Angle, I Num);
using RotFrame = I(STDCALL*)(HDC hDestDC, I MaxWidth, HDC hSrcDC, I SrcWidth, I SrcHeight, I Angle);
using SpotLight = I(STDCALL*)(HDC hDestDC, I PtX, I Pty, I Num, COLORREF Color);
using Stretch = I(STDCALL*)(HDC hDestDC, HDC hSrcDC, I SrcWidth, I SrcHeight, double wNum, double hNum);
using Tiles = I(STDCALL*)(HDC hDestDC, I DestWidth, I DestHeight, HDC hBmpDC, I BmpWidth, I BmpHeight);
using TrsptRgn = I(STDCALL*)(HWND hSrcHwnd, I SrcWidth, I SrcHeight, COLORREF Color, I Num);
using TubeLight = I(STDCALL*)(HDC hDestDC, I Left, I Top, HDC hSrcDC, I SrcWidth, I SrcHeight, COLORREF Color,
                              I SelLux, I Num);
using Zoom = I(STDCALL*)(HDC hDestDC, HDC hSrcDC, I SrcWidth, I SrcHeight, double wNum);
using ZSave = I(STDCALL*)(HDC hDestDC, HWND hSrcHwnd, I PtX, I PtY, I SrcWidth, I SrcHeight);

// What a call works on: a picture (drawn on), a copy of it, a second
// picture, and a window on the screen showing a picture.
struct Target {
    HDC dest, copy, second;
    HWND window;
};
constexpr int32_t W = kWidth, H = kHeight, SW = kSecondWidth, SH = kSecondHeight;

struct Export {
    const char* name;
    int ordinal;
    bool on_window;  // works on a window of the screen
    CallReport (*call)(const void* f, const Target& t, uint32_t misalign);
};

#define EXPORT(ordinal, name, Declared, ...)                                                      \
    Export {                                                                                      \
        #name, ordinal, std::is_same_v<Declared, TrsptRgn> || std::is_same_v<Declared, ZSave>,    \
            [](const void* f, const Target& t, uint32_t misalign) {                               \
                return call_declared(reinterpret_cast<Declared>(f), misalign, __VA_ARGS__);       \
            }                                                                                     \
    }

// Every export, in the order of its ordinal, with options that make it draw.
const Export kExports[] = {
    EXPORT(1, KR23DSystem, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(2, KR2Blend, Blend, t.dest, 3, 2, t.second, SW, SH, 37),
    EXPORT(3, KR2Blur, FrameNum, t.dest, 0, 0, t.dest, W, H, 5),
    EXPORT(4, KR2Contrast, FrameNum, t.dest, 0, 0, t.dest, W, H, 150),
    EXPORT(5, KR2Diffuse, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(6, KR2Emboss, FrameColor, t.dest, 0, 0, t.dest, W, H, 0x808080),
    EXPORT(7, KR2Evanescent, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(8, KR2Explode, Animation, t.dest, t.copy, W, H, 3, 0),
    EXPORT(9, KR2Exposure, FrameNum, t.dest, 0, 0, t.dest, W, H, 140),
    EXPORT(10, KR2FillArea, Fill, t.dest, 5, 4, W, H, t.second, SW, SH, 0x00FF00, 2),
    EXPORT(11, KR2FillColor, Fill, t.dest, 5, 4, W, H, t.second, SW, SH, 0x00FF00, 1),
    EXPORT(12, KR2Filter, FrameColor, t.dest, 0, 0, t.dest, W, H, 0x406080),
    EXPORT(13, KR2Flip, Flip, t.dest, 2, 1, t.dest, W - 4, H - 3, 3, 2),
    EXPORT(14, KR2Ghost, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(15, KR2Gradient, Gradient, t.dest, W, H, 0x102030, 0xF0E0D0, 4),
    EXPORT(16, KR2GreyCol, FrameNum, t.dest, 0, 0, t.dest, W, H, 1),
    EXPORT(17, KR2GreyScale, FrameNum, t.dest, 0, 0, t.dest, W, H, 5),
    EXPORT(18, KR2Grid, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(19, KR2Hard, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(20, KR2Invert, Frame, t.dest, 0, 0, t.dest, W, H),
    EXPORT(21, KR2Laser, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(22, KR2Magnify, Magnify, t.dest, 11, 8, t.copy, 0, 4, 3),
    EXPORT(23, KR2Mask, FrameColor, t.dest, 0, 0, t.dest, W, H, 0x0000FF),
    EXPORT(24, KR2Medium, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(25, KR2Mix, Mix, t.dest, 2, 3, 15, 11, t.second, SW, SH, 50),
    EXPORT(26, KR2Monochrome, FrameColor, t.dest, 0, 0, t.dest, W, H, 0xC0E0FF),
    EXPORT(27, KR2Mosaic, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(28, KR2Neon, Frame, t.dest, 0, 0, t.dest, W, H),
    EXPORT(29, KR2Opalescent, Frame, t.dest, 0, 0, t.dest, W, H),
    EXPORT(30, KR2Outline, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(31, KR2Palette, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(32, KR2Papers, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(33, KR2Pastel, Frame, t.dest, 0, 0, t.dest, W, H),
    EXPORT(34, KR2Precious, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(35, KR2RotBmp, RotBmp, t.dest, 1, 1, W - 2, H - 2, t.copy, 15, 12, 30, 1),
    EXPORT(36, KR2RotFrame, RotFrame, t.dest, W, t.copy, 12, 9, 45),
    EXPORT(37, KR2Sharp, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(38, KR2Soften, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(39, KR2Solarize, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(40, KR2Special, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(41, KR2Spin, Animation, t.dest, t.copy, W, H, 2, 0),
    EXPORT(42, KR2SpotLight, SpotLight, t.dest, 11, 8, 12, 0x80C0FF),
    EXPORT(43, KR2Stretch, Stretch, t.dest, t.copy, W, H, 1.5, 0.7),
    EXPORT(44, KR2Texture, Tiles, t.dest, W, H, t.second, 4, 3),
    EXPORT(45, KR2TileBmp, Tiles, t.dest, W, H, t.second, 4, 3),
    EXPORT(46, KR2TrsptRgn, TrsptRgn, t.window, W, H, 0x0000FF, 2),
    EXPORT(47, KR2TubeLight, TubeLight, t.dest, 0, 0, t.dest, W, H, 0x3080F0, 60, 1),
    EXPORT(48, KR2ValRGB, FrameNum, t.dest, 0, 0, t.dest, W, H, 4),
    EXPORT(49, KR2Wave, FrameNum, t.dest, 0, 0, t.dest, W, H, 3),
    EXPORT(50, KR2WebColors, Frame, t.dest, 0, 0, t.dest, W, H),
    EXPORT(51, KR2Wipe, Animation, t.dest, t.copy, W, H, 5, 0),
    EXPORT(52, KR2XRay, FrameNum, t.dest, 0, 0, t.dest, W, H, 2),
    EXPORT(53, KR2Zoom, Zoom, t.dest, t.copy, W, H, 1.5),
    EXPORT(54, KR2ZSave, ZSave, t.dest, t.window, 3, 2, 15, 10),
};
static_assert(std::size(kExports) == 54);

const void* by_name(HMODULE library, const char* name) {
    return reinterpret_cast<const void*>(GetProcAddress(library, name));
}
const void* by_ordinal(HMODULE library, int ordinal) {
    return reinterpret_cast<const void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)));
}

// Whether every heap of the process is sound.
bool heaps_sound() {
    HANDLE heaps[64];
    const DWORD n = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < n && i < 64; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr)) return false;
    return _heapchk() == _HEAPOK;
}

// Runs `work` on a fresh thread and waits for its end.
template <class Work>
void on_fresh_thread(Work work) {
    std::thread(work).join();
}

// The floating-point control a caller may have set: the x87 control word
// (32-bit only) and the SSE control and status register; 0 leaves it as
// the thread has it.
struct FloatingPoint {
    uint16_t x87 = 0;
    uint32_t mxcsr = 0;
};

void set_floating_point(FloatingPoint f) {
#if defined(__i386__)
    if (f.x87) asm volatile("fldcw %0" : : "m"(f.x87));
#endif
    if (f.mxcsr) asm volatile("ldmxcsr %0" : : "m"(f.mxcsr));
}

// Whether the controls are as `f` set them (flags aside).
bool floating_point_is(FloatingPoint f) {
    uint32_t mxcsr = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    bool same = !f.mxcsr || (mxcsr & 0xFFC0) == (f.mxcsr & 0xFFC0);
#if defined(__i386__)
    uint16_t x87 = 0;
    asm volatile("fnstcw %0" : "=m"(x87));
    same = same && (!f.x87 || (x87 & 0x0F3F) == (f.x87 & 0x0F3F));
#endif
    return same;
}

// How a caller calls: where its stack stands, how it set the floating-point
// unit. Every state must give the pixels of the first.
struct CallerState {
    const char* what;
    uint32_t misalign = 0;
    FloatingPoint floating_point;
};
const CallerState kCallerStates[] = {
    {"as compiled", 0, {}},
#if defined(__i386__)
    {"stack +4", 4, {}},
    {"stack +8", 8, {}},
    {"stack +12", 12, {}},
    {"x87 at single precision, toward zero", 0, {0x0C7F, 0}},  // Direct3D 9 sets the precision
#endif
    {"SSE toward zero, denormals flushed", 0, {0, 0xFFC0}},
    {"exceptions unmasked", 4, {0x1332, 0x1900}},  // as Delphi programs run
};

// 1 and 2: each export by name and by ordinal, then called in every caller
// state, each call on a fresh thread (so random effects start alike) with
// fresh pictures. Returns the number of exports that fail.
int exports_as_called(HMODULE library) {
#if defined(__i386__)
    std::printf("== every export through its declared pointer, stdcall; the stack 0, 4, 8 and 12 bytes past 16,\n"
                "   the x87 unit at single precision toward zero, SSE toward zero, exceptions unmasked\n");
#else
    std::printf("== every export through its declared pointer; SSE toward zero, exceptions unmasked\n");
#endif
    std::printf("%-8s %-14s %-7s %-8s %s\n", "ordinal", "export", "pushed", "removed", "");
    int failing = 0;
    for (const Export& e : kExports) {
        const void* named = by_name(library, e.name);
        const void* numbered = by_ordinal(library, e.ordinal);
        std::string faults;
        uint32_t pushed = 0, removed = 0;  // in the first state
        if (!named || named != numbered) {
            faults = named ? "its ordinal gives another address" : "not found by name";
        } else {
            std::vector<uint32_t> first_pixels;
            for (const CallerState& state : kCallerStates) {
                CallReport report;
                std::vector<uint32_t> pixels;
                bool floating_point_kept = false;
                on_fresh_thread([&] {
                    const uint32_t seed = 17 + static_cast<uint32_t>(e.ordinal);
                    const std::vector<uint32_t> p = picture(W, H, seed);
                    Surface dest(Layout::ColorrefDib, W, H, p), copy(Layout::ColorrefDib, W, H, p),
                        second(Layout::ColorrefDib, SW, SH, picture(SW, SH, seed + 7));
                    Win32Host host;
                    const HWND window = e.on_window ? host.open(100, 50, W, H, three_colours(W, H, seed)) : nullptr;
                    set_floating_point(state.floating_point);
                    report = e.call(named, Target{dest.dc, copy.dc, second.dc, window}, state.misalign);
                    floating_point_kept = floating_point_is(state.floating_point);
                    set_floating_point({0x027F, 0x1F80});
                    if (window) host.close(window);
                    pixels = dest.read();
                });
                const std::string in = std::string(" (") + state.what + "); ";
                if (report.removed != report.pushed) faults += "removed " + std::to_string(report.removed) + " bytes" + in;
                if (report.kept != kKeptAll) faults += "registers not kept" + in;
                if (!floating_point_kept) faults += "floating-point control changed" + in;
                if (report.result != 0) faults += "returned " + std::to_string(report.result) + in;
                if (&state == &kCallerStates[0]) {
                    first_pixels = pixels;
                    pushed = report.pushed, removed = report.removed;
                } else if (pixels != first_pixels) {
                    faults += "other pixels" + in;
                }
            }
        }
        failing += !faults.empty();
        std::printf("%-8d %-14s %-7s %-8s %s\n", e.ordinal, e.name, pushed ? std::to_string(pushed).c_str() : "-",
                    pushed ? std::to_string(removed).c_str() : "-", faults.empty() ? "ok" : faults.c_str());
    }
    return failing;
}

#if defined(__i386__)
// The probe itself must see a wrong count and a lost register: a call that
// pushes one parameter more than the export takes, and a callee that
// changes EBX.
extern "C" int32_t __stdcall kr32_clobbers_ebx(int32_t);
asm(R"(
    .text
    .globl _kr32_clobbers_ebx@4
_kr32_clobbers_ebx@4:
    movl $1, %ebx
    xorl %eax, %eax
    ret $4
)");
bool probe_sees_faults(HMODULE library) {
    using OneTooMany = I(STDCALL*)(HDC, I, I, HDC, I, I, I, I);
    CallReport too_many, clobbered;
    on_fresh_thread([&] {
        too_many = call_declared(reinterpret_cast<OneTooMany>(by_name(library, "KR2GreyScale")), 4, HDC(0), 0, 0,
                                 HDC(0), 1, 1, 2, 0);
    });
    clobbered = call_declared(&kr32_clobbers_ebx, 8, 0);
    return too_many.pushed == 32 && too_many.removed == 28 && clobbered.kept == (kKeptAll & ~1u);
}
#endif

// A random effect, twice, each on a fresh copy of one picture.
struct RandomRun {
    std::vector<uint32_t> first, second;
    bool operator==(const RandomRun&) const = default;
};
RandomRun random_run(HMODULE library, Layout layout) {
    const auto diffuse = reinterpret_cast<FrameNum>(by_name(library, "KR2Diffuse"));
    const auto laser = reinterpret_cast<FrameNum>(by_name(library, "KR2Laser"));
    const std::vector<uint32_t> p = picture(W, H, 5);
    RandomRun run;
    for (std::vector<uint32_t>* out : {&run.first, &run.second}) {
        Surface s(layout, W, H, p);
        diffuse(s.dc, 0, 0, s.dc, W, H, 3);
        laser(s.dc, 0, 0, s.dc, W, H, 2);
        *out = s.read();
    }
    return run;
}

// 3: `count` threads, four at a time, each making a random run on a
// picture in a converted or a direct view and ending. Returns whether all
// went as they should.
bool threads_that_end(HMODULE library, int count) {
    std::printf("== %d threads, four at a time, each calling random effects and ending\n", count);
    RandomRun reference;
    on_fresh_thread([&] { reference = random_run(library, Layout::ColorrefDib); });
    if (reference.first == reference.second) {
        std::printf("the second run on a thread drew what the first did\n");
        return false;
    }
    int differing = 0;
    for (int i = 0; i < count; i += 4) {
        RandomRun runs[4];
        std::thread threads[4];
        for (int k = 0; k < 4; ++k)
            threads[k] = std::thread([&, k] { runs[k] = random_run(library, k % 2 ? Layout::RgbDib : Layout::ColorrefDib); });
        for (int k = 0; k < 4; ++k) {
            threads[k].join();
            differing += !(runs[k] == reference);
        }
    }
    const bool sound = heaps_sound();
    std::printf("%d of %d threads drew other pixels than the first; heaps %s\n", differing, count,
                sound ? "sound" : "CORRUPT");
    return differing == 0 && sound;
}

// 4: the DLL loaded, used by four threads at once and unloaded, `rounds`
// times; in each round one more thread uses it and ends only after it is
// unloaded. Returns whether all went as it should.
bool load_use_unload(const char* path, int rounds) {
    std::printf("== the DLL loaded, used from four threads and unloaded, %d times\n", rounds);
    std::vector<RandomRun> first_round;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        HMODULE library = LoadLibraryA(path);
        if (!library) {
            std::printf("round %d: cannot load %s\n", round, path);
            return false;
        }
        HANDLE used = CreateEventA(nullptr, TRUE, FALSE, nullptr), unloaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        RandomRun lingering_run;
        std::thread lingering([&] {
            lingering_run = random_run(library, Layout::RgbDib);
            SetEvent(used);
            WaitForSingleObject(unloaded, INFINITE);
        });
        std::vector<RandomRun> runs(4);
        std::vector<std::thread> users;
        for (int k = 0; k < 4; ++k)
            users.emplace_back([&, k] { runs[k] = random_run(library, k % 2 ? Layout::RgbDib : Layout::ColorrefDib); });
        for (std::thread& t : users) t.join();
        WaitForSingleObject(used, INFINITE);
        runs.push_back(lingering_run);
        const bool freed = FreeLibrary(library) && !GetModuleHandleA(path);
        SetEvent(unloaded);
        lingering.join();
        CloseHandle(used);
        CloseHandle(unloaded);
        if (round == 0) first_round = runs;
        const bool same = runs == first_round;
        const bool sound = heaps_sound();
        std::printf("round %d: %s, %s, heaps %s\n", round, same ? "same pixels as round 0" : "OTHER PIXELS",
                    freed ? "unloaded" : "STILL LOADED", sound ? "sound" : "CORRUPT");
        ok = same && freed && sound;
    }
    return ok;
}

#if defined(__i386__)
// A picture whose converted copy the process cannot hold: a 64 MB BI_RGB
// DIB, with every free stretch of 64 MB of the 32-bit address space taken.
// A call on its corner must draw there as on a small picture (with one GDI
// call a pixel) and return 0.
bool too_big_to_copy(HMODULE library) {
    std::printf("== a BI_RGB picture whose converted copy the 32-bit process has no room for\n");
    const auto grey = reinterpret_cast<FrameNum>(by_name(library, "KR2GreyScale"));
    const int32_t n = 16, side = 4096;
    const size_t bytes = size_t(side) * side * 4;
    const std::vector<uint32_t> p = picture(n, n, 9);
    Surface small(Layout::RgbDib, n, n, p);
    grey(small.dc, 0, 0, small.dc, n, n, 5);
    const std::vector<uint32_t> want = small.read();
    bool ok = false;
    on_fresh_thread([&] {
        Surface big(Layout::RgbDib, side, side, {});
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) SetPixelV(big.dc, x, y, p[size_t(y) * n + size_t(x)]);
        std::vector<void*> taken;
        while (void* stretch = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS)) taken.push_back(stretch);
        void* copy = std::malloc(bytes);
        const int32_t result = grey(big.dc, 0, 0, big.dc, n, n, 5);
        for (void* stretch : taken) VirtualFree(stretch, 0, MEM_RELEASE);
        std::vector<uint32_t> got;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) got.push_back(GetPixel(big.dc, x, y));
        if (!big.bitmap || copy) {
            std::printf("the case cannot be made here (%s)\n", big.bitmap ? "the copy still fits" : "no picture");
            std::free(copy);
            return;
        }
        ok = result == 0 && got == want;
        std::printf("%s\n", ok ? "drawn as on a small picture" : "OTHER PIXELS");
    });
    return ok && heaps_sound();
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr32_caller_test KOREL32.DLL\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) {
        std::fprintf(stderr, "kr32_caller_test: cannot load %s\n", argv[1]);
        return 2;
    }
#if defined(__i386__)
    if (!probe_sees_faults(library)) {
        std::printf("the stack probe misses a wrong byte count or a lost register: it cannot be trusted\n");
        return 2;
    }
#endif
    const int failing = exports_as_called(library);
    std::printf("%d of %zu exports fail\n", failing, std::size(kExports));
    const bool threads_ok = threads_that_end(library, 400);
#if defined(__i386__)
    const bool big_ok = too_big_to_copy(library);
#else
    const bool big_ok = true;
#endif
    FreeLibrary(library);
    const bool unload_ok = load_use_unload(argv[1], 5);
    // The program goes on without the DLL: threads start and end, memory
    // comes and goes, and it ends through the normal exit.
    std::vector<std::vector<char>> blocks;
    on_fresh_thread([&] {
        for (int i = 0; i < 1000; ++i) blocks.emplace_back(size_t(64 + i * 37 % 4096));
    });
    blocks.clear();
    const bool sound = heaps_sound();
    std::printf("after: heaps %s\n", sound ? "sound" : "CORRUPT");
    return failing == 0 && threads_ok && big_ok && unload_ok && sound ? 0 : 1;
}
