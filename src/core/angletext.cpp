#include "angletext.h"

namespace rotation {

namespace {

// Powers of ten as the nearest values with a 64-bit significand. The compiler
// rounds each decimal literal correctly to the long double format; the tests
// hold every entry against the C library's correctly rounded strtold.
// 10^0 .. 10^27 are exact (5^27 still fits in 64 bits).
constexpr Extended kPow10Small[32] = {
    1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L,
    1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
    1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
    1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};

constexpr Extended kPow10Medium[16] = {
    1e0L, 1e32L, 1e64L, 1e96L, 1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L};

// e < 5120 needs e div 512 <= 9; 10^4608 is well inside the extended range.
constexpr Extended kPow10Large[10] = {1e0L, 1e512L, 1e1024L, 1e1536L, 1e2048L, 1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The exponent value beyond which digits no longer change the result; any
// exponent past it is far outside +-5120 whatever the fraction count is.
constexpr long long kExponentSaturation = 2147483647LL;

} // namespace

Extended PowerOfTenSmall(int i) { return kPow10Small[i]; }
Extended PowerOfTenMedium(int i) { return kPow10Medium[i]; }
Extended PowerOfTenLarge(int i) { return kPow10Large[i]; }

TAngleText ConvertAngleText(std::string_view text)
{
    const std::size_t n = text.size();
    TAngleText r;
    if (n == 0) {
        r.ErrorPos = 1;
        return r;
    }

    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && text[i] == '-') {
        negative = true;
        ++i;
    } else if (i < n && text[i] == '+') {
        ++i;
    }
    if (i == n) {
        r.ErrorPos = n + 1;
        return r;
    }

    // Each step rounds twice to the 64-bit significand: the product, then
    // the sum. Past about 4932 digits m leaves the extended range: overflow.
    Extended m = 0;
    long long fractionDigits = 0;
    auto takeDigit = [&m](char c) { m = Add(Mul(m, 10), static_cast<Extended>(c - '0')); };

    while (i < n && IsDigit(text[i]))
        takeDigit(text[i++]);

    long long exponent = 0;
    // A point that ends the text ("5.") is passed and the text succeeds.
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            takeDigit(text[i++]);
            ++fractionDigits;
        }
    }
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && text[i] == '-') {
            expNegative = true;
            ++i;
        } else if (i < n && text[i] == '+') {
            ++i;
        }
        if (i == n || !IsDigit(text[i])) {
            r.Value = m;
            r.ErrorPos = i + 1;
            return r;
        }
        while (i < n && IsDigit(text[i])) {
            if (exponent <= kExponentSaturation)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i < n) {
        r.Value = m;
        r.ErrorPos = i + 1;
        return r;
    }

    // A saturated exponent is at most about 2.1e10 in magnitude and the
    // fraction count at most the text's length: no 64-bit overflow here.
    const long long e = exponent - fractionDigits;
    Extended v = m;
    if (e >= kDecimalExponentLimit) {
        v = std::numeric_limits<Extended>::infinity();
    } else if (e <= -kDecimalExponentLimit) {
        v = 0;
    } else if (e != 0) {
        const long long a = e < 0 ? -e : e;
        const Extended f1 = kPow10Small[a % 32];
        const Extended f2 = kPow10Medium[(a / 32) % 16];
        const Extended f3 = kPow10Large[a / 512];
        if (e > 0) {
            v = Mul(v, f1);
            if (f2 != 1)
                v = Mul(v, f2);
            if (f3 != 1)
                v = Mul(v, f3);
        } else {
            v = Div(v, f1);
            if (f2 != 1)
                v = Div(v, f2);
            if (f3 != 1)
                v = Div(v, f3);
        }
    }
    r.Value = negative ? -v : v;
    r.Ok = true;
    return r;
}

} // namespace rotation
