// The two back ends against each other, on x86 where both run: for every
// operation, over random operands across the whole range and the cases that
// decide the rounding and the faults, the same bits and the same error.
#include "core/fpu_mpfr.h"
#include "core/fpu_x87.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if ROTATION_HAVE_X87

using namespace rotation;

namespace {

using X = x87::Extended;
using M = mpfr::Extended;

// What one operation gave: its result as bits, or its fault.
struct Outcome {
    bool raised = false;
    MathFault fault = MathFault::InvalidOperation;
    std::uint64_t low = 0;  // the result: significand, double bits, or integer
    std::uint64_t high = 0; // sign and exponent of an extended result

    bool operator==(const Outcome &o) const
    {
        return raised == o.raised && (raised ? fault == o.fault : low == o.low && high == o.high);
    }
};

std::string Describe(const Outcome &o)
{
    if (o.raised)
        return MathFaultMessage(o.fault);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04llX:%016llX", static_cast<unsigned long long>(o.high),
                  static_cast<unsigned long long>(o.low));
    return buf;
}

std::string Describe(TExtendedBits b)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04X:%016llX", b.SignExponent, static_cast<unsigned long long>(b.Significand));
    return buf;
}

Outcome Of(TExtendedBits b)
{
    Outcome o;
    o.low = b.Significand;
    o.high = b.SignExponent;
    return o;
}

Outcome Of(double d)
{
    Outcome o;
    std::memcpy(&o.low, &d, sizeof d);
    return o;
}

Outcome Of(std::int32_t i)
{
    Outcome o;
    o.low = static_cast<std::uint32_t>(i);
    return o;
}

template <class F>
Outcome Run(F f)
{
    try {
        const auto r = f();
        if constexpr (std::is_same_v<decltype(r), const X> || std::is_same_v<decltype(r), const M>)
            return Of(r.Bits());
        else
            return Of(r);
    } catch (const EMathError &e) {
        Outcome o;
        o.raised = true;
        o.fault = e.Fault();
        return o;
    }
}

// --- operands --------------------------------------------------------------

constexpr std::uint64_t kTop = kExtendedIntegerBit;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

TExtendedBits Bits(std::uint16_t se, std::uint64_t sig)
{
    return TExtendedBits{se, sig};
}

TExtendedBits OfDouble(double d)
{
    return X(d).Bits();
}

// Values that decide something: zeros, infinities, NaNs with payloads, the
// ends of the subnormals and of the range, the int32 bounds and the double
// range's ends.
std::vector<TExtendedBits> Specials()
{
    std::vector<TExtendedBits> v = {
        Bits(0, 0),                                           // 0
        Bits(0x7FFF, kTop),                                   // infinity
        Bits(0x7FFF, kTop | kExtendedQuietBit),               // the default NaN's significand
        Bits(0x7FFF, kTop | kExtendedQuietBit | 1),           // NaN payloads
        Bits(0x7FFF, kTop | kExtendedQuietBit | 0x123456789), //
        Bits(0x7FFF, kAllOnes),                               //
        Bits(0, 1),                                           // the smallest subnormal
        Bits(0, 2),
        Bits(0, 3),
        Bits(0, kTop - 1), // the largest subnormal
        Bits(1, kTop),     // the smallest normal
        Bits(1, kTop | 1),
        Bits(0x7FFE, kAllOnes), // the largest
        Bits(0x7FFE, kAllOnes - 1),
        Bits(0x7FFE, kTop),
        Bits(0x3FFF, kTop),     // 1
        Bits(0x3FFE, kTop),     // 0.5
        Bits(0x3FFF, kTop | 1), // 1 + 2^-63
        Bits(0x3FFE, kAllOnes), // 1 - 2^-64
        OfDouble(2147483647.5),
        OfDouble(2147483648.5),
        OfDouble(2147483647.0),
        OfDouble(2147483648.0),
        OfDouble(-2147483648.5),
        OfDouble(-2147483649.5),
        OfDouble(0x1p32),
        OfDouble(0x1p63),
        OfDouble(1.5),
        OfDouble(2.5),
        OfDouble(3.5),
        OfDouble(2147483646.5), // ties of the int32 rounding
        Bits(0x3FFD, kAllOnes), // just below 0.5
        Bits(0x401D, kTop | 1), // 2^30 + 2^-33: a bit far below the point
        OfDouble(DBL_MAX),
        OfDouble(DBL_MIN),
        OfDouble(0x1p-1074),
        X::FromBits(OfDouble(DBL_MAX)).Bits(),
        Bits(0x43FE, kAllOnes),           // just below 2^1024
        Bits(0x43FE, 0xFFFFFFFFFFFFFC00), // DBL_MAX + half its ulp: the tie
        Bits(0x43FE, 0xFFFFFFFFFFFFFBFF), // just below that tie
        Bits(0x3BCC, kTop),               // 2^-1075: the tie below the least double
        Bits(0x3BCC, kTop | 1),           // just above it
        Bits(0x3BCD, 0xC000000000000000), // 1.5 * 2^-1074: a tie between subnormals
        Bits(0x3C00, 0x8000000000000400), // a tie at the double store in the subnormals
    };
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(Bits(static_cast<std::uint16_t>(v[i].SignExponent | kExtendedSignBit), v[i].Significand));
    return v;
}

class Operands {
public:
    explicit Operands(std::uint64_t seed) : rng_(seed), specials_(Specials()) {}

    TExtendedBits One()
    {
        TExtendedBits b;
        switch (rng_() % 10) {
        case 0:
            return specials_[rng_() % specials_.size()];
        case 1: // anywhere
            b = Normal(static_cast<int>(rng_() % 0x7FFF));
            break;
        case 2: // the everyday values, up to beyond the int32 range
            b = Normal(kExtendedBias - 70 + static_cast<int>(rng_() % 110));
            break;
        case 3: // the subnormals and just above
            b = Normal(static_cast<int>(rng_() % 70));
            break;
        case 4: // near the top of the range
            b = Normal(0x7FFE - static_cast<int>(rng_() % 70));
            break;
        case 5: // a double, exactly
            b = Double();
            break;
        case 6: // at, next to, and around a tie of the double store, over the double range
            b = DoubleTie(kExtendedBias - 1100 + static_cast<int>(rng_() % 2200));
            break;
        case 7: // few bits: exact sums and products are common, ties too
            b = Normal(kExtendedBias - 40 + static_cast<int>(rng_() % 80));
            b.Significand &= ~std::uint64_t{0} << (rng_() % 64);
            b.Significand |= kTop;
            break;
        default: // the double range's ends
            b = DoubleTie(rng_() % 2 ? kExtendedBias + 1023 - static_cast<int>(rng_() % 3)
                                     : kExtendedBias - 1022 - static_cast<int>(rng_() % 60));
            break;
        }
        if (rng_() % 2)
            b.SignExponent = static_cast<std::uint16_t>(b.SignExponent | kExtendedSignBit);
        return b;
    }

    // A second operand, often made from the first: the same magnitude give
    // or take a few units (cancellation), half a unit of its last place (a tie
    // of the sum), or an exponent that puts the product or the quotient at
    // the edge of the subnormals or of the range.
    TExtendedBits Other(TExtendedBits a)
    {
        const int ea = a.SignExponent & kExtendedExponentMask;
        if (ea == 0 || ea == 0x7FFF)
            return One();
        TExtendedBits b;
        switch (rng_() % 8) {
        case 0:
            b = a;
            b.Significand += rng_() % 8;
            b.Significand -= rng_() % 8;
            b.Significand |= kTop;
            b.SignExponent ^= kExtendedSignBit;
            return b;
        case 1: // half (or a little more or less than half) of a's last place
            b = Normal(ea - 64);
            b.Significand = rng_() % 2 ? kTop : kTop | (rng_() % 4);
            break;
        case 2: { // product at the underflow edge: ea + eb - 2 * bias around -16382 .. -16445
            const int target = -16382 - static_cast<int>(rng_() % 70) + 2;
            b = Normal(Clamp(target - ea + 2 * kExtendedBias));
            break;
        }
        case 3: { // product at the overflow edge
            const int target = 16383 + static_cast<int>(rng_() % 3) - 1;
            b = Normal(Clamp(target - ea + 2 * kExtendedBias));
            break;
        }
        case 4: { // quotient at the underflow edge
            const int target = -16382 - static_cast<int>(rng_() % 70);
            b = Normal(Clamp(ea - target));
            break;
        }
        case 5: { // quotient at the overflow edge
            const int target = 16383 + static_cast<int>(rng_() % 3) - 1;
            b = Normal(Clamp(ea - target));
            break;
        }
        default:
            return One();
        }
        if (rng_() % 2)
            b.SignExponent = static_cast<std::uint16_t>(b.SignExponent | kExtendedSignBit);
        return b;
    }

    double RandomDouble()
    {
        double d;
        const std::uint64_t u = rng_();
        std::memcpy(&d, &u, sizeof d);
        return d;
    }

    std::int32_t RandomInt32() { return static_cast<std::int32_t>(rng_()); }

private:
    static int Clamp(int e) { return e < 1 ? 1 : (e > 0x7FFE ? 0x7FFE : e); }

    // A random significand under the biased exponent e (0: a subnormal).
    TExtendedBits Normal(int e)
    {
        if (e <= 0)
            return Bits(0, rng_() >> 1 | 1);
        return Bits(static_cast<std::uint16_t>(e), rng_() | kTop);
    }

    TExtendedBits Double()
    {
        double d = RandomDouble();
        return OfDouble(d);
    }

    // The low 11 bits decide the store to double: 0x400 is the tie.
    TExtendedBits DoubleTie(int e)
    {
        TExtendedBits b = Normal(e);
        static const std::uint64_t kLow[] = {0x400, 0x3FF, 0x401, 0, 0x7FF};
        b.Significand = (b.Significand & ~std::uint64_t{0x7FF}) | kLow[rng_() % 5];
        return b;
    }

    std::mt19937_64 rng_;
    std::vector<TExtendedBits> specials_;
};

// --- the comparison --------------------------------------------------------

class Differences {
public:
    // `operands` describes them, asked only on a difference.
    template <class Describer>
    void Check(const char *what, const Describer &operands, const Outcome &x, const Outcome &m)
    {
        ++checked;
        if (x == m)
            return;
        if (++count <= 20)
            ADD_FAILURE() << what << "(" << operands() << "): x87 " << Describe(x) << ", mpfr " << Describe(m);
    }
    int count = 0;
    long checked = 0;
};

template <class XOp, class MOp>
void Binary(Differences &d, const char *what, TExtendedBits a, TExtendedBits b, XOp xop, MOp mop)
{
    const X xa = X::FromBits(a), xb = X::FromBits(b);
    const M ma = M::FromBits(a), mb = M::FromBits(b);
    d.Check(
        what, [&] { return Describe(a) + ", " + Describe(b); }, Run([&] { return xop(xa, xb); }),
        Run([&] { return mop(ma, mb); }));
}

void Unary(Differences &d, TExtendedBits a)
{
    const X x = X::FromBits(a);
    const M m = M::FromBits(a);
    const auto s = [&] { return Describe(a); };
    d.Check("Bits", s, Of(x.Bits()), Of(m.Bits()));
    d.Check("StoreDouble", s, Run([&] { return StoreDouble(x); }), Run([&] { return StoreDouble(m); }));
    d.Check("RoundToDouble", s, Run([&] { return RoundToDouble(x); }), Run([&] { return RoundToDouble(m); }));
    d.Check("RoundToInt32", s, Run([&] { return RoundToInt32(x); }), Run([&] { return RoundToInt32(m); }));
    d.Check("Negate", s, Of((-x).Bits()), Of((-m).Bits()));
    const int xc = IsNaN(x) | IsInf(x) << 1 | IsFinite(x) << 2 | IsZero(x) << 3 | SignBit(x) << 4;
    const int mc = IsNaN(m) | IsInf(m) << 1 | IsFinite(m) << 2 | IsZero(m) << 3 | SignBit(m) << 4;
    d.Check("Classify", s, Of(xc), Of(mc));
}

void Compare(Differences &d, TExtendedBits a, TExtendedBits b)
{
    const X xa = X::FromBits(a), xb = X::FromBits(b);
    const M ma = M::FromBits(a), mb = M::FromBits(b);
    const int xr =
        (xa == xb) | (xa != xb) << 1 | (xa < xb) << 2 | (xa <= xb) << 3 | (xa > xb) << 4 | (xa >= xb) << 5;
    const int mr =
        (ma == mb) | (ma != mb) << 1 | (ma < mb) << 2 | (ma <= mb) << 3 | (ma > mb) << 4 | (ma >= mb) << 5;
    d.Check(
        "Compare", [&] { return Describe(a) + ", " + Describe(b); }, Of(xr), Of(mr));
}

void All(Differences &d, TExtendedBits a, TExtendedBits b)
{
    Binary(
        d, "Add", a, b, [](X p, X q) { return Add(p, q); }, [](M p, M q) { return Add(p, q); });
    Binary(
        d, "Sub", a, b, [](X p, X q) { return Sub(p, q); }, [](M p, M q) { return Sub(p, q); });
    Binary(
        d, "Mul", a, b, [](X p, X q) { return Mul(p, q); }, [](M p, M q) { return Mul(p, q); });
    Binary(
        d, "Div", a, b, [](X p, X q) { return Div(p, q); }, [](M p, M q) { return Div(p, q); });
    Binary(
        d, "+", a, b, [](X p, X q) { return p + q; }, [](M p, M q) { return p + q; });
    Binary(
        d, "-", a, b, [](X p, X q) { return p - q; }, [](M p, M q) { return p - q; });
    Binary(
        d, "*", a, b, [](X p, X q) { return p * q; }, [](M p, M q) { return p * q; });
    Binary(
        d, "/", a, b, [](X p, X q) { return p / q; }, [](M p, M q) { return p / q; });
    Compare(d, a, b);
}

TEST(Backends, SpecialValuesGiveTheSameBitsAndErrors)
{
    Differences d;
    const std::vector<TExtendedBits> specials = Specials();
    for (const TExtendedBits &a : specials) {
        Unary(d, a);
        for (const TExtendedBits &b : specials)
            All(d, a, b);
    }
    EXPECT_EQ(d.count, 0) << "of " << d.checked;
}

TEST(Backends, RandomOperandsGiveTheSameBitsAndErrors)
{
    Differences d;
    Operands gen(20261216);
    for (int i = 0; i < 200000 && d.count < 20; ++i) {
        const TExtendedBits a = gen.One();
        const TExtendedBits b = i % 2 ? gen.Other(a) : gen.One();
        Unary(d, a);
        All(d, a, b);
        All(d, b, a);
    }
    EXPECT_EQ(d.count, 0) << "of " << d.checked;
}

// Doubles (NaN payloads and subnormals included) and int32 values convert
// to the same bits.
TEST(Backends, ConversionsGiveTheSameBits)
{
    Differences d;
    Operands gen(20261217);
    const double fixed[] = {0.0,
                            -0.0,
                            DBL_MAX,
                            -DBL_MIN,
                            0x1p-1074,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::signaling_NaN()};
    for (double v : fixed)
        d.Check(
            "FromDouble", [&] { return std::to_string(v); }, Of(X(v).Bits()), Of(M(v).Bits()));
    for (int i = 0; i < 100000; ++i) {
        const double v = gen.RandomDouble();
        d.Check(
            "FromDouble", [&] { return std::to_string(v); }, Of(X(v).Bits()), Of(M(v).Bits()));
        const std::int32_t n = i < 4 ? std::numeric_limits<std::int32_t>::min() + i : gen.RandomInt32();
        d.Check(
            "FromInt32", [&] { return std::to_string(n); }, Of(X(n).Bits()), Of(M(n).Bits()));
    }
    EXPECT_EQ(d.count, 0) << "of " << d.checked;
}

} // namespace

#endif
