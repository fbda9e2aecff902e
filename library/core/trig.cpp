// Sine and cosine in double-double arithmetic, rounded once at the end.
//
// x is reduced exactly enough by pi / 2 with the bits of 2 / pi (x * 2/pi
// as a 320-bit fixed-point product), the remainder r (|r| <= pi / 4) is
// kept as a double-double, and the Taylor series of sin r and cos r are
// summed in double-double for the terms that matter to 2^-100 and in
// double for the rest. Only additions and multiplications are used: the
// products' exact parts come from Dekker's splitting, not from a fused
// multiply-add, which not every target has.
//
// Error of hi + lo, relative: the reduced r is within 2^-103 (2/pi cut after
// 2^-256, the fraction after 106 bits, a double-double product with pi / 2;
// the nearest any double comes to a multiple of pi / 2 is about 2^-61);
// squaring, the series' 16 double-double steps (each within 2^-104 of its
// value) and the dropped terms (below 2^-112) add less than 2^-101. The
// stated bound, 2^-96, leaves a factor of 32; measured: 2^-104.
#include "trig.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kr32 {
namespace {

struct DD {
    double hi, lo;
};

DD quick_two_sum(double a, double b) {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

DD two_sum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD split(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

DD two_prod(double a, double b) {
    const double p = a * b;
    const DD as = split(a), bs = split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

DD mul(DD x, DD y) {
    DD p = two_prod(x.hi, y.hi);
    p.lo += x.hi * y.lo + x.lo * y.hi;
    return quick_two_sum(p.hi, p.lo);
}

DD add(DD x, DD y) {
    DD s = two_sum(x.hi, y.hi);
    const DD t = two_sum(x.lo, y.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

DD add(DD x, double y) { return add(x, DD{y, 0}); }

double power_of_two(int k) {  // 2^k for -1022 <= k <= 1023
    return __builtin_bit_cast(double, static_cast<uint64_t>(k + 1023) << 52);
}

// floor(2/pi * 2^256), least significant limb first.
constexpr uint32_t kTwoOverPi[8] = {0xdebbc561, 0xfe5163ab, 0x3c439041, 0xdb629599,
                                    0xf534ddc0, 0xfc2757d1, 0x4e441529, 0xa2f9836e};
constexpr DD kHalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // just below pi / 4

// A 53-bit window of a little-endian limb array, starting at bit `pos`.
uint64_t bits53(const uint32_t* limbs, int pos) {
    if (pos < 0) return bits53(limbs, 0) << -pos & ((uint64_t{1} << 53) - 1);
    const int w = pos / 32, s = pos % 32;
    uint64_t v = (uint64_t{limbs[w + 1]} << 32 | limbs[w]) >> s;
    if (s > 0) v |= uint64_t{limbs[w + 2]} << (64 - s);
    return v & ((uint64_t{1} << 53) - 1);
}

// ax = r + q * pi / 2 with |r| <= pi / 4, for pi / 4 <= ax < 2^64.
DD reduce(double ax, int& quadrant) {
    const uint64_t raw = __builtin_bit_cast(uint64_t, ax);
    const uint64_t m = (raw & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = static_cast<int>(raw >> 52) - 1075;  // ax = m * 2^e
    // P = m * T: ax * 2/pi = P * 2^(e - 256), minus less than 2^(e - 203).
    uint32_t p[13] = {};
    const uint32_t m_limbs[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (int j = 0; j < 2; ++j) {
        uint64_t carry = 0;
        for (int i = 0; i < 8; ++i) {
            const uint64_t t = uint64_t{kTwoOverPi[i]} * m_limbs[j] + p[i + j] + carry;
            p[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        p[8 + j] = static_cast<uint32_t>(carry);
    }
    // The product's binary point lies below bit `point`: the two bits above
    // it are the quadrant, the bits below the fraction.
    const int point = 256 - e;
    quadrant = static_cast<int>(bits53(p, point) & 3);
    for (int i = 0; i < 10; ++i) {  // keep only the fraction
        const int low = 32 * i;
        if (low >= point) p[i] = 0;
        else if (low + 32 > point) p[i] &= (uint32_t{1} << (point - low)) - 1;
    }
    // A fraction of a half or more is the next quadrant, minus.
    const bool negative = (p[(point - 1) / 32] >> ((point - 1) % 32)) & 1;
    if (negative) {
        ++quadrant;
        uint64_t borrow = 0;  // p = 2^B - p
        for (int i = 0; i < 10; ++i) {
            const uint64_t t = uint64_t{0} - p[i] - borrow;
            p[i] = static_cast<uint32_t>(t);
            borrow = (t >> 32) & 1;
        }
        for (int i = 0; i < 10; ++i) {
            const int low = 32 * i;
            if (low >= point) p[i] = 0;
            else if (low + 32 > point) p[i] &= (uint32_t{1} << (point - low)) - 1;
        }
    }
    int top = -1;
    for (int i = 9; i >= 0 && top < 0; --i)
        if (p[i] != 0) top = 32 * i + 31 - std::countl_zero(p[i]);
    if (top < 0) return {0, 0};
    // The fraction's leading 106 bits as a double-double, then times pi / 2.
    const double hi = static_cast<double>(bits53(p, top - 52)) * power_of_two(top - 52 - point);
    const double lo = static_cast<double>(bits53(p, top - 105)) * power_of_two(top - 105 - point);
    DD r = mul(quick_two_sum(hi, lo), kHalfPi);
    if (negative) r = {-r.hi, -r.lo};
    return r;
}

// (-1)^k / (2k + 1)! and (-1)^k / (2k)! for k = 1..8 as double-doubles,
// then as doubles for the terms below 2^-55 of the result.
constexpr DD kSinHead[8] = {
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57}, {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73}, {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80}, {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97}, {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
};
constexpr double kSinTail[6] = {-0x1.2f49b46814157p-57, 0x1.71b8ef6dcf572p-66, -0x1.761b41316381ap-75,
                                0x1.3f3ccdd165fa9p-84,  -0x1.d1ab1c2dccea3p-94, 0x1.259f98b4358adp-103};
constexpr DD kCosHead[8] = {
    {-0x1.0000000000000p-1, 0}, {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65}, {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76}, {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92}, {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
};
constexpr double kCosTail[7] = {-0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62, -0x1.0ce396db7f853p-70,
                                0x1.f2cf01972f578p-80,  -0x1.88e85fc6a4e5ap-89, 0x1.0a18a2635085dp-98,
                                -0x1.3932c5047d60ep-108};

// sum of head[k] z^k (k = 0..7) + z^8 * tail(z), in double-double.
template <size_t N>
DD series(DD z, const DD (&head)[8], const double (&tail)[N]) {
    double t = tail[N - 1];
    for (size_t k = N - 1; k-- > 0;) t = t * z.hi + tail[k];
    DD acc = add(mul(z, DD{t, 0}), head[7]);
    for (int k = 6; k >= 0; --k) acc = add(mul(acc, z), head[k]);
    return acc;
}

DD sin_of(DD r, DD z) { return add(r, mul(mul(r, z), series(z, kSinHead, kSinTail))); }
DD cos_of(DD z) { return add(mul(z, series(z, kCosHead, kCosTail)), 1.0); }

struct Reduced {
    DD r, z;
    int quadrant;
    bool minus;
};

Reduced reduced(double x) {
    Reduced v{};
    const double ax = std::fabs(x);
    v.minus = std::signbit(x);
    v.r = ax <= kQuarterPi ? DD{ax, 0} : reduce(ax, v.quadrant);
    v.quadrant &= 3;
    v.z = mul(v.r, v.r);
    return v;
}

DD negate(DD d) { return {-d.hi, -d.lo}; }

bool outside(double x) { return !(std::fabs(x) < 0x1p64); }

}  // namespace

TrigParts sin_cos_parts(double x) {
    if (outside(x)) return {std::sin(x), 0, std::cos(x), 0};
    const Reduced v = reduced(x);
    const DD s = sin_of(v.r, v.z), c = cos_of(v.z);
    DD sn, cs;
    switch (v.quadrant) {
        case 0: sn = s, cs = c; break;
        case 1: sn = c, cs = negate(s); break;
        case 2: sn = negate(s), cs = negate(c); break;
        default: sn = negate(c), cs = s; break;
    }
    if (v.minus) sn = negate(sn);
    return {sn.hi, sn.lo, cs.hi, cs.lo};
}

SinCos sin_cos(double x) {
    const TrigParts p = sin_cos_parts(x);
    return {p.sin_hi, p.cos_hi};
}

double sine(double x) {
    if (outside(x)) return std::sin(x);
    const Reduced v = reduced(x);
    const DD d = v.quadrant % 2 == 0 ? sin_of(v.r, v.z) : cos_of(v.z);
    const bool minus = (v.quadrant >= 2) != v.minus;
    return minus ? -d.hi : d.hi;
}

}  // namespace kr32
