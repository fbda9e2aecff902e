// What every export does around its effect, on Linux and on Windows alike.
//
// The floating-point environment the library's arithmetic is defined in:
// doubles rounded to nearest, no exception trapped, no flushing to zero.
// A caller may run in another (Direct3D 9 sets the x87 unit to single
// precision, Delphi unmasks exceptions, any program may change the
// rounding direction or flush denormals), which would move pixels or trap;
// and 32-bit GCC carries some integer conversions through the x87 unit,
// whose precision and rounding the caller's control word sets. So each
// call runs in the defined environment and hands the caller's back as it
// found it, flags included.
//
// A call that cannot have the memory it needs: on Windows no C++ exception
// reaches the DLL's caller, which may not be written in C++ (a 32-bit
// process runs short of addresses); the call ends with what it has drawn
// and returns 0, as every call does. On Linux std::bad_alloc reaches the
// caller, so that kr32 and the Python package report it instead of handing
// on a picture half drawn.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace kr32 {

#if defined(__x86_64__) || defined(__i386__)
class DefinedFloatingPoint {
public:
    DefinedFloatingPoint() : caller_mxcsr_(_mm_getcsr()) {
        _mm_setcsr(kMxcsr);  // all masked, to nearest, no FTZ or DAZ
#if defined(__i386__)
        // fnstenv keeps the whole x87 environment (control, flags, tags) and
        // masks every exception; then 53-bit precision, to nearest.
        __asm__ volatile("fnstenv %0\n\tfldcw %1" : "=m"(caller_x87_) : "m"(kX87Control));
#endif
    }
    ~DefinedFloatingPoint() {
#if defined(__i386__)
        __asm__ volatile("fldenv %0" : : "m"(caller_x87_));
#endif
        _mm_setcsr(caller_mxcsr_);
    }
    DefinedFloatingPoint(const DefinedFloatingPoint&) = delete;
    DefinedFloatingPoint& operator=(const DefinedFloatingPoint&) = delete;

private:
    static constexpr unsigned kMxcsr = 0x1F80;
    const unsigned caller_mxcsr_;
#if defined(__i386__)
    static constexpr uint16_t kX87Control = 0x027F;  // Windows' own default
    struct {
        uint32_t words[7];
    } caller_x87_;
#endif
};
#else
// WebAssembly has one floating-point environment, the defined one: to
// nearest, nothing trapped, nothing flushed.
class DefinedFloatingPoint {
public:
    DefinedFloatingPoint() {}
};
#endif

// The exports' calls under way, and whether the library is ending (the
// process exits): its end waits for the calls under way then to leave the
// library, their bands cut short (bands.cpp). Calls of the thread that ends
// it (which may end the process from inside a call) are not waited for,
// nor calls made once it ends: they run with their bands cut short too.
extern std::atomic<int32_t> calls_under_way;
extern std::atomic<bool> library_ending;
inline thread_local int32_t calls_of_this_thread = 0;
class CallUnderWay {
public:
    CallUnderWay() {
        // Counted first, the end looked at second: the end's own order is the
        // reverse, so either it waits for this call or this call sees the end.
        calls_under_way.fetch_add(1);
        counted_ = !library_ending.load();
        if (counted_) ++calls_of_this_thread;
        else calls_under_way.fetch_sub(1);
    }
    ~CallUnderWay() {
        if (!counted_) return;
        --calls_of_this_thread;
        calls_under_way.fetch_sub(1);
    }
    CallUnderWay(const CallUnderWay&) = delete;
    CallUnderWay& operator=(const CallUnderWay&) = delete;

private:
    bool counted_;
};

}  // namespace kr32

// The body of an export that runs `call`, an effect's body.
#ifdef _WIN32
#define KR32_ENTRY(call)                                   \
    const kr32::CallUnderWay under_way;                    \
    const kr32::DefinedFloatingPoint environment;          \
    try {                                                  \
        return call;                                       \
    } catch (...) {                                        \
        return 0;                                          \
    }
#else
#define KR32_ENTRY(call)                                   \
    const kr32::CallUnderWay under_way;                    \
    const kr32::DefinedFloatingPoint environment;          \
    return call;
#endif
