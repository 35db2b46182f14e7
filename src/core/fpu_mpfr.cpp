#include "core/fpu_mpfr_interop.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace rotation::mpfr {

namespace {

// The x87 extended format in MPFR's terms, where a regular value is
// 0.1xxx * 2^e: 64 bits; the largest value (1 - 2^-64) * 2^16384; the
// smallest normal 2^-16382 = 0.5 * 2^-16381; the smallest subnormal
// 2^-16445 = 0.5 * 2^-16444, which MPFR's subnormal emulation takes as emin.
constexpr mpfr_prec_t kPrecision = 64;
constexpr mpfr_exp_t kEmax = 16384;
constexpr mpfr_exp_t kEminNormal = -16381;
constexpr mpfr_exp_t kEmin = -16444;

// Any exact product, quotient or sum of two extended values has an exponent
// within these, so one MPFR operation in a range at least this wide rounds
// once, at 64 bits, and only then is the result brought into the format's
// range.
constexpr mpfr_exp_t kWorkEmax = 2 * kEmax - kEmin + 1;
constexpr mpfr_exp_t kWorkEmin = 2 * kEmin - kEmax - 1;

#ifdef GMP_NUMB_BITS
constexpr int kLimbValueBits = GMP_NUMB_BITS; // GMP's limb without its nail bits
#else
constexpr int kLimbValueBits = 8 * sizeof(mp_limb_t); // mini-gmp's has none
#endif
static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t) && kLimbValueBits == 64,
              "the mpfr back end keeps a value's significand in one 64-bit limb");

// The unit's default NaN, the result of an invalid operation when no operand
// is a NaN ("real indefinite"): negative, quiet, no payload.
constexpr std::uint64_t kDefaultNaNSignificand = kExtendedIntegerBit | kExtendedQuietBit;

} // namespace

// Reaches the fields of Extended for the functions of this file.
struct Access {
    static mpfr_int MpfrKind(const Extended &v)
    {
        mpfr_int k = MPFR_ZERO_KIND;
        switch (v.kind_) {
        case Extended::Kind::Zero:
            k = MPFR_ZERO_KIND;
            break;
        case Extended::Kind::Regular:
            k = MPFR_REGULAR_KIND;
            break;
        case Extended::Kind::Infinite:
            k = MPFR_INF_KIND;
            break;
        case Extended::Kind::NaN:
            return MPFR_NAN_KIND;
        }
        return v.negative_ ? -k : k;
    }

    // Lends v's significand to MPFR: x reads it in place, nothing is copied
    // or allocated. x must not be written.
    static void Lend(const Extended &v, mpfr_ptr x)
    {
        mpfr_custom_init_set(x, MpfrKind(v), v.exponent_, kPrecision,
                             const_cast<std::uint64_t *>(&v.significand_));
    }

    static Extended Read(mpfr_srcptr x)
    {
        Extended e;
        e.negative_ = mpfr_signbit(x) != 0;
        if (mpfr_nan_p(x)) {
            e.kind_ = Extended::Kind::NaN;
            e.negative_ = true;
            e.significand_ = kDefaultNaNSignificand;
        } else if (mpfr_inf_p(x)) {
            e.kind_ = Extended::Kind::Infinite;
        } else if (mpfr_zero_p(x)) {
            e.kind_ = Extended::Kind::Zero;
        } else {
            e.kind_ = Extended::Kind::Regular;
            e.significand_ = *static_cast<const mp_limb_t *>(mpfr_custom_get_significand(x));
            e.exponent_ = static_cast<std::int32_t>(mpfr_get_exp(x));
        }
        return e;
    }

    // The x87 rule for a NaN operand: the NaN itself; of two NaNs the one
    // with the larger significand, and of two with the same significand the
    // positive one. (All NaNs here are quiet: a load makes them so.)
    static Extended PropagateNaN(const Extended &a, const Extended &b)
    {
        if (a.kind_ != Extended::Kind::NaN)
            return b;
        if (b.kind_ != Extended::Kind::NaN)
            return a;
        if (a.significand_ != b.significand_)
            return a.significand_ > b.significand_ ? a : b;
        return a.negative_ ? b : a;
    }

    static const std::uint64_t &Significand(const Extended &v) { return v.significand_; }
    static std::int32_t Exponent(const Extended &v) { return v.exponent_; }
    static Extended::Kind Kind(const Extended &v) { return v.kind_; }
    static Extended Make(Extended::Kind kind, bool negative, std::uint64_t significand, std::int32_t exponent)
    {
        Extended e;
        e.kind_ = kind;
        e.negative_ = negative;
        e.significand_ = significand;
        e.exponent_ = exponent;
        return e;
    }
};

namespace {

// A one-limb MPFR number that lends its significand; used as an operand.
// Always a named variable: some of MPFR's macros keep the pointer beyond the
// end of a temporary.
class Lent {
public:
    explicit Lent(const Extended &v) { Access::Lend(v, x_); }
    operator mpfr_srcptr() const { return x_; }

private:
    mpfr_t x_;
};

// A one-limb MPFR number on the stack, for a result.
class Scratch {
public:
    Scratch() { mpfr_custom_init_set(x_, MPFR_ZERO_KIND, 0, kPrecision, &limb_); }
    operator mpfr_ptr() { return x_; }

private:
    mp_limb_t limb_ = 0;
    mpfr_t x_;
};

// The three faults, read off the operands and the result as on the unit: a
// NaN from non-NaN operands is an invalid operation, an infinity from finite
// ones an overflow.
Extended Checked(const Extended &r, const Extended &a, const Extended &b)
{
    if (IsNaN(r) && !IsNaN(a) && !IsNaN(b))
        RaiseMathError(MathFault::InvalidOperation);
    if (IsInf(r) && IsFinite(a) && IsFinite(b))
        RaiseMathError(MathFault::Overflow);
    return r;
}

template <class Operation>
Extended Arithmetic(const Extended &a, const Extended &b, Operation op)
{
    if (IsNaN(a) || IsNaN(b))
        return Access::PropagateNaN(a, b);
    const Lent la(a);
    const Lent lb(b);
    Scratch r;
    const int t = op(r, la, lb, MPFR_RNDN);
    return FromMpfr(r, t);
}

} // namespace

Extended FromMpfr(mpfr_ptr x, int t)
{
    if (mpfr_regular_p(x) && mpfr_get_prec(x) != kPrecision) {
        // Another precision (the tests' reference values): rounded to 64
        // bits first; exact where x has fewer bits.
        Scratch r;
        const int t64 = mpfr_set(r, x, MPFR_RNDN);
        return FromMpfr(r, t64 != 0 ? t64 : t);
    }
    if (mpfr_regular_p(x)) {
        const mpfr_exp_t e = mpfr_get_exp(x);
        if (e > kEmax || e < kEminNormal) {
            // Rare: an overflow, or a result in or below the subnormals. MPFR
            // emulates the format in its own exponent range, which is set for
            // this and then given back.
            const mpfr_exp_t emin = mpfr_get_emin();
            const mpfr_exp_t emax = mpfr_get_emax();
            mpfr_set_emin(kEmin);
            mpfr_set_emax(kEmax);
            t = mpfr_check_range(x, t, MPFR_RNDN);
            mpfr_subnormalize(x, t, MPFR_RNDN);
            mpfr_set_emin(emin);
            mpfr_set_emax(emax);
        }
    }
    return Access::Read(x);
}

Extended Extended::FromBits(TExtendedBits b)
{
    const bool negative = (b.SignExponent & kExtendedSignBit) != 0;
    const int biased = b.SignExponent & kExtendedExponentMask;
    const std::uint64_t m = b.Significand;
    if (biased == kExtendedExponentMask) {
        const bool nan = (m & ~kExtendedIntegerBit) != 0;
        return Access::Make(nan ? Kind::NaN : Kind::Infinite, negative, nan ? m : 0, 0);
    }
    if (m == 0)
        return Access::Make(Kind::Zero, negative, 0, 0);
    // A subnormal's exponent is that of the smallest normal; the integer bit
    // says where the leading one is.
    Extended e;
    e.negative_ = negative;
    e.SetRegular(m, (biased == 0 ? 1 : biased) - kExtendedBias - 63);
    return e;
}

TExtendedBits Extended::Bits() const
{
    TExtendedBits b;
    switch (kind_) {
    case Kind::Zero:
        break;
    case Kind::Infinite:
        b.SignExponent = kExtendedExponentMask;
        b.Significand = kExtendedIntegerBit;
        break;
    case Kind::NaN:
        b.SignExponent = kExtendedExponentMask;
        b.Significand = significand_;
        break;
    case Kind::Regular:
        if (exponent_ >= kEminNormal) {
            b.SignExponent = static_cast<std::uint16_t>(exponent_ - 1 + kExtendedBias);
            b.Significand = significand_;
        } else {
            // A subnormal: the bits shifted out are zero, as the value was
            // rounded to the bits that remain.
            b.Significand = significand_ >> (kEminNormal - exponent_);
        }
        break;
    }
    if (negative_)
        b.SignExponent = static_cast<std::uint16_t>(b.SignExponent | kExtendedSignBit);
    return b;
}

int Extended::Compare(Extended a, Extended b)
{
    if (IsNaN(a) || IsNaN(b))
        return 2;
    const Lent la(a);
    const Lent lb(b);
    const int c = mpfr_cmp(la, lb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Extended operator+(Extended a, Extended b)
{
    return Arithmetic(a, b, mpfr_add);
}

Extended operator-(Extended a, Extended b)
{
    return Arithmetic(a, b, mpfr_sub);
}

Extended operator*(Extended a, Extended b)
{
    return Arithmetic(a, b, mpfr_mul);
}

Extended operator/(Extended a, Extended b)
{
    return Arithmetic(a, b, mpfr_div);
}

Extended Add(Extended a, Extended b)
{
    return Checked(a + b, a, b);
}

Extended Sub(Extended a, Extended b)
{
    return Checked(a - b, a, b);
}

Extended Mul(Extended a, Extended b)
{
    return Checked(a * b, a, b);
}

Extended Div(Extended a, Extended b)
{
    if (IsZero(b) && IsFinite(a) && !IsZero(a))
        RaiseMathError(MathFault::DivisionByZero);
    return Checked(a / b, a, b);
}

double RoundToDouble(Extended v)
{
    switch (Access::Kind(v)) {
    case Extended::Kind::Zero:
        return SignBit(v) ? -0.0 : 0.0;
    case Extended::Kind::Infinite:
        return SignBit(v) ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    case Extended::Kind::NaN: {
        // The unit's store keeps the sign and the top of the payload.
        const std::uint64_t bits = (SignBit(v) ? std::uint64_t{1} << 63 : 0) | (std::uint64_t{0x7FF} << 52) |
                                   ((Access::Significand(v) >> 11) & ((std::uint64_t{1} << 52) - 1));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case Extended::Kind::Regular:
        break;
    }
    // v is significand × 2^(exponent − 64), the significand's top bit set, so
    // v lies in [2^(exponent − 1), 2^exponent). Where the double that v rounds
    // to is normal and finite, the rounding is done on the bits: 11 bits drop,
    // ties to even. The rest (the subnormals and the overflow edge) is MPFR's.
    const std::int32_t e = Access::Exponent(v);
    if (e >= -1021 && e <= 1023) {
        const std::uint64_t s = Access::Significand(v);
        std::uint64_t q = s >> 11;
        const std::uint64_t rest = s & 0x7FF;
        if (rest > 0x400 || (rest == 0x400 && (q & 1) != 0))
            ++q;
        std::uint64_t biased = static_cast<std::uint64_t>(e - 1 + 1023);
        if ((q >> 53) != 0) { // rounded up to the next power of two
            q >>= 1;
            ++biased;
        }
        const std::uint64_t bits =
            (SignBit(v) ? std::uint64_t{1} << 63 : 0) | (biased << 52) | (q & ((std::uint64_t{1} << 52) - 1));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    const Lent lv(v);
    return mpfr_get_d(lv, MPFR_RNDN);
}

double StoreDouble(Extended v)
{
    const double d = RoundToDouble(v);
    if (std::isinf(d) && IsFinite(v))
        RaiseMathError(MathFault::Overflow);
    return d;
}

std::int32_t RoundToInt32(Extended v)
{
    if (!IsFinite(v))
        RaiseMathError(MathFault::InvalidOperation);
    if (IsZero(v))
        return 0;
    // Worked on the bits (MPFR's own conversion allocates): v is significand
    // × 2^(exponent − 64) with the top bit set, in [2^(exponent − 1),
    // 2^exponent). From 2^32 on it is out of the range; below 0.5 it rounds
    // to 0.
    const std::int32_t e = Access::Exponent(v);
    if (e > 32)
        RaiseMathError(MathFault::InvalidOperation);
    if (e < 0)
        return 0;
    const std::uint64_t s = Access::Significand(v);
    std::uint64_t q = 0;
    std::uint64_t rest = s;
    std::uint64_t half = std::uint64_t{1} << 63;
    if (e > 0) {
        const int drop = 64 - e; // 32 to 63
        q = s >> drop;
        rest = s & ((std::uint64_t{1} << drop) - 1);
        half = std::uint64_t{1} << (drop - 1);
    }
    if (rest > half || (rest == half && (q & 1) != 0))
        ++q;
    const bool negative = SignBit(v);
    if (q > (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1))
        RaiseMathError(MathFault::InvalidOperation);
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(q)) : static_cast<std::int32_t>(q);
}

void SetFloatingPointMode()
{
    if (mpfr_get_emin() > kWorkEmin)
        mpfr_set_emin(mpfr_get_emin_min());
    if (mpfr_get_emax() < kWorkEmax)
        mpfr_set_emax(mpfr_get_emax_max());
}

bool FloatingPointModeIsSet()
{
    return mpfr_get_emin() <= kWorkEmin && mpfr_get_emax() >= kWorkEmax;
}

} // namespace rotation::mpfr
