// Feeds any bytes to the angle text conversion and holds every result against
// a reading of the grammar written here independently of angletext.cpp:
//
// - nothing but EMathError escapes, and that only with the overflow fault,
//   only where the mantissa or a scaling up leaves the extended range, and
//   always where the mantissa does;
// - a text is accepted exactly when the grammar accepts it, and a rejected
//   text fails at the first byte that no valid text could have there (or at
//   length + 1 when it ended too early);
// - a rejected text's value is its integer and fraction digits before the
//   failing byte, accumulated as m = m * 10 + d in extended precision;
// - an accepted text carries its sign, is infinite from a decimal exponent of
//   5120 on and 0 from -5120 down;
// - a plain number of at most 19 significant digits and a decimal exponent
//   within +-27 (one exact scaling step) is the correctly rounded extended
//   value, as MPFR reads the text.
#include "check.h"
#include "core/angletext.h"
#include "core/fpu_mpfr_interop.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

using rotation::Extended;

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The grammar as a recogniser of prefixes: each state knows which bytes may
// follow; Integer, Fraction and ExponentDigits may also end the text.
enum class State { Blanks, Sign, Integer, Fraction, ExponentMark, ExponentSign, ExponentDigits };

struct Reading {
    std::size_t viable = 0; // length of the longest prefix that a valid text starts with
    bool valid = false;
    bool negative = false;
    bool plain = false; // [blanks][sign]digits[.digits][e[sign]digits]
    int significantDigits = 0;
    long long fractionDigits = 0;
    long long exponent = 0; // signed; saturates far beyond any limit that matters
};

Reading Read(std::string_view t)
{
    Reading r;
    State state = State::Blanks;
    long long integerDigits = 0;
    bool point = false;
    bool exponentNegative = false;
    bool leadingZeros = true;
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        const bool digit = IsDigit(c);
        const bool mark = c == 'e' || c == 'E';
        const bool sign = c == '+' || c == '-';
        State next;
        switch (state) {
        case State::Blanks:
        case State::Sign:
            if (state == State::Blanks && c == ' ')
                next = State::Blanks;
            else if (state == State::Blanks && sign)
                next = State::Sign;
            else if (digit)
                next = State::Integer;
            else if (c == '.')
                next = State::Fraction;
            else if (mark)
                next = State::ExponentMark;
            else
                goto stop;
            break;
        case State::Integer:
            if (digit)
                next = State::Integer;
            else if (c == '.')
                next = State::Fraction;
            else if (mark)
                next = State::ExponentMark;
            else
                goto stop;
            break;
        case State::Fraction:
            if (digit)
                next = State::Fraction;
            else if (mark)
                next = State::ExponentMark;
            else
                goto stop;
            break;
        case State::ExponentMark:
        case State::ExponentSign:
            if (state == State::ExponentMark && sign)
                next = State::ExponentSign;
            else if (digit)
                next = State::ExponentDigits;
            else
                goto stop;
            break;
        case State::ExponentDigits:
            if (digit)
                next = State::ExponentDigits;
            else
                goto stop;
            break;
        }
        if (next == State::Sign)
            r.negative = c == '-';
        if (next == State::ExponentSign)
            exponentNegative = c == '-';
        if (digit && (next == State::Integer || next == State::Fraction)) {
            if (next == State::Integer)
                ++integerDigits;
            else
                ++r.fractionDigits;
            if (c != '0')
                leadingZeros = false;
            if (!leadingZeros)
                ++r.significantDigits;
        }
        if (c == '.' && next == State::Fraction)
            point = true;
        if (digit && next == State::ExponentDigits && r.exponent < 1000000000000LL)
            r.exponent = r.exponent * 10 + (c - '0');
        state = next;
    }
stop:
    r.viable = i;
    r.valid =
        i == t.size() && (state == State::Integer || state == State::Fraction || state == State::ExponentDigits);
    if (exponentNegative)
        r.exponent = -r.exponent;
    r.plain = r.valid && integerDigits > 0 && (!point || r.fractionDigits > 0);
    return r;
}

// The integer and fraction digits of a text (after blanks and a sign), read
// as m = m * 10 + d with each step rounded to the extended format; false when
// m leaves the extended range.
bool MantissaOf(std::string_view t, Extended &m)
{
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    m = 0;
    try {
        while (i < t.size() && IsDigit(t[i]))
            m = rotation::Add(rotation::Mul(m, 10), t[i++] - '0');
        if (i < t.size() && t[i] == '.') {
            ++i;
            while (i < t.size() && IsDigit(t[i]))
                m = rotation::Add(rotation::Mul(m, 10), t[i++] - '0');
        }
    } catch (const rotation::EMathError &) {
        return false;
    }
    return true;
}

// The text's value correctly rounded to the extended format, by MPFR.
Extended CorrectlyRounded(const std::string &text)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    const int t = mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
    const Extended e = Extended::FromBits(rotation::mpfr::FromMpfr(x, t).Bits());
    mpfr_clear(x);
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Reading expected = Read(text);
    Extended whole;
    const bool mantissaOverflows = !MantissaOf(text, whole);
    const long long decimalExponent = expected.exponent - expected.fractionDigits;

    rotation::TAngleText r;
    try {
        r = rotation::ConvertAngleText(text);
    } catch (const rotation::EMathError &e) {
        FUZZ_CHECK(e.Fault() == rotation::MathFault::Overflow);
        FUZZ_CHECK(mantissaOverflows ||
                   (expected.valid && decimalExponent > 0 && decimalExponent < rotation::kDecimalExponentLimit));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "escaped: %s\n", e.what());
        FUZZ_FAIL("an exception other than EMathError escaped");
    } catch (...) {
        FUZZ_FAIL("an exception other than EMathError escaped");
    }
    FUZZ_CHECK(!mantissaOverflows);

    FUZZ_CHECK(r.Ok == expected.valid);
    if (!r.Ok) {
        FUZZ_CHECK(r.ErrorPos >= 1 && r.ErrorPos <= size + 1);
        FUZZ_CHECK(r.ErrorPos == (expected.viable < size ? expected.viable + 1 : size + 1));
        Extended m;
        FUZZ_CHECK(MantissaOf(text.substr(0, r.ErrorPos - 1), m));
        FUZZ_CHECK(r.Value.Bits() == m.Bits());
        return 0;
    }

    FUZZ_CHECK(r.ErrorPos == 0);
    FUZZ_CHECK(!IsNaN(r.Value));
    FUZZ_CHECK(SignBit(r.Value) == expected.negative);
    if (decimalExponent >= rotation::kDecimalExponentLimit)
        FUZZ_CHECK(IsInf(r.Value));
    if (decimalExponent <= -rotation::kDecimalExponentLimit)
        FUZZ_CHECK(IsZero(r.Value));

    // Here the mantissa and the power of ten are exact, so the conversion is
    // one correctly rounded step.
    if (expected.plain && expected.significantDigits <= 19 && decimalExponent >= -27 && decimalExponent <= 27) {
        // MPFR wants a digit before the point; the grammar's leading blanks
        // and sign are its own too.
        std::string copy(text);
        const std::size_t digits = copy.find_first_of("0123456789.");
        copy.insert(digits, "0");
        FUZZ_CHECK(r.Value.Bits() == CorrectlyRounded(copy).Bits());
    }
    return 0;
}
