// Sine and cosine carried by the library, the same doubles on every build.
#pragma once

#include <cstdint>

namespace kr32 {

// Degrees to radians with the 15-digit literal (slightly below pi), in
// double precision in this order.
inline double angle_radians(int32_t angle) { return angle * 3.14159265358979 / 180; }

// Correctly rounded sin and cos (to nearest) for finite |x| < 2^64, made
// with nothing but IEEE additions and multiplications in a fixed order, so
// every compiler and C library gives the same doubles. The effects pass the
// columns 0..65534 (the wave) and Angle * 3.14159265358979 / 180 for every
// 32-bit Angle (the rotations); scripts/prove-trig.sh checks all of them.
// Beyond 2^64 (no effect goes there) the C library's values are returned.
double sine(double x);

struct SinCos {
    double sin, cos;
};
SinCos sin_cos(double x);

// The unrounded results, hi + lo with |lo| <= ulp(hi) / 2 and hi the
// rounded one: within kTrigRelativeError * |hi| of the true value. Used to
// prove the rounding: hi is the correctly rounded value wherever lo is
// farther than that from half a unit in the last place.
struct TrigParts {
    double sin_hi, sin_lo, cos_hi, cos_lo;
};
TrigParts sin_cos_parts(double x);
inline constexpr double kTrigRelativeError = 0x1p-96;

}  // namespace kr32
