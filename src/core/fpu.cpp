#include "core/fpu.h"

#include "core/fpu_mpfr_interop.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rotation {

const char *MathFaultMessage(MathFault fault)
{
    switch (fault) {
    case MathFault::InvalidOperation:
        return kInvalidOpMessage;
    case MathFault::DivisionByZero:
        return kZeroDivideMessage;
    case MathFault::Overflow:
        return kOverflowMessage;
    }
    return kInvalidOpMessage;
}

EMathError::EMathError(MathFault fault) : std::runtime_error(MathFaultMessage(fault)), fault_(fault) {}

void ResetFloatingPointState() noexcept
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

void RaiseMathError(MathFault fault)
{
    ResetFloatingPointState();
    throw EMathError(fault);
}

const char *ArithmeticName()
{
#if defined(ROTATION_ARITHMETIC_X87)
    return "x87";
#else
    return "mpfr";
#endif
}

namespace {

// An MPFR result as this build's extended value: the same bits on both.
Extended FromMpfrResult(mpfr_ptr x, int t)
{
    const mpfr::Extended e = mpfr::FromMpfr(x, t);
#if defined(ROTATION_ARITHMETIC_X87)
    return Extended::FromBits(e.Bits());
#else
    return e;
#endif
}

// sin or cos of a, correctly rounded to 64 bits. The C library's sinl and
// cosl are not correctly rounded: they differ from it at the double level
// for about one angle in 50 000, so the picture would depend on the library.
Extended Trig(double a, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
{
    if (std::isinf(a))
        RaiseMathError(MathFault::InvalidOperation);
    if (std::isnan(a))
        return Extended(a);
    mpfr_t x, r;
    mpfr_init2(x, 53);
    mpfr_init2(r, 64);
    mpfr_set_d(x, a, MPFR_RNDN); // exact
    const int t = f(r, x, MPFR_RNDN);
    const Extended e = FromMpfrResult(r, t);
    mpfr_clear(x);
    mpfr_clear(r);
    return e;
}

// Sets x, of 64 bits' precision, to the value of the extended bits b: exact.
// Infinities and NaN are the caller's.
void SetFromBits(mpfr_ptr x, TExtendedBits b)
{
    const int biased = b.SignExponent & kExtendedExponentMask;
    // A subnormal's exponent is that of the smallest normal: its integer bit
    // is 0 instead.
    const long exponent = (biased == 0 ? 1 : biased) - kExtendedBias - 63;
    mpfr_set_uj(x, b.Significand, MPFR_RNDN);
    mpfr_mul_2si(x, x, exponent, MPFR_RNDN);
    if (b.SignExponent & kExtendedSignBit)
        mpfr_neg(x, x, MPFR_RNDN);
}

// Digits (with a '-' before them for a negative value) and the decimal
// exponent e of x as 0.d1d2... * 10^e, into the form of DecimalText.
std::string Layout(std::string digits, long e)
{
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    // The place of the decimal point after the first digit: d1.d2... * 10^p.
    const long p = e - 1;
    if (p >= -6 && p < 21) {
        if (p < 0)
            return sign + "0." + std::string(static_cast<std::size_t>(-p - 1), '0') + digits;
        const std::size_t whole = static_cast<std::size_t>(p) + 1;
        if (digits.size() <= whole)
            return sign + digits + std::string(whole - digits.size(), '0');
        return sign + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    std::string text = sign + digits.substr(0, 1);
    if (digits.size() > 1)
        text += "." + digits.substr(1);
    const std::string exponent = std::to_string(p < 0 ? -p : p);
    return text + (p < 0 ? "e-" : "e+") + (exponent.size() < 2 ? "0" : "") + exponent;
}

// x to `digits` significant digits, rounded to nearest, laid out.
std::string Digits(mpfr_srcptr x, int digits)
{
    if (mpfr_zero_p(x))
        return Layout(std::string(mpfr_signbit(x) ? "-" : "") + std::string(static_cast<std::size_t>(digits), '0'),
                      1);
    mpfr_exp_t e = 0;
    char *text = mpfr_get_str(nullptr, &e, 10, static_cast<std::size_t>(digits), x, MPFR_RNDN);
    std::string result = Layout(text, e);
    mpfr_free_str(text);
    return result;
}

const char *NonFiniteText(double d)
{
    return std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf");
}

} // namespace

std::string DecimalText(Extended v, int digits)
{
    const TExtendedBits b = v.Bits();
    if ((b.SignExponent & kExtendedExponentMask) == kExtendedExponentMask)
        return IsNaN(v) ? "nan" : (SignBit(v) ? "-inf" : "inf");
    mpfr_t x;
    mpfr_init2(x, 64);
    SetFromBits(x, b);
    std::string text = Digits(x, digits < 1 ? 1 : digits);
    mpfr_clear(x);
    return text;
}

std::string RoundedDecimalText(double d, int decimals)
{
    if (!std::isfinite(d))
        return NonFiniteText(d);
    decimals = std::max(decimals, 0);
    // d times 10^decimals, exactly (53 bits times at most 4 bits a place),
    // rounded once to the integer, then written with the point put back.
    mpfr_t x;
    mpfr_init2(x, 53 + 4 * decimals + 8);
    mpfr_set_d(x, d, MPFR_RNDN);
    for (int i = 0; i < decimals; ++i)
        mpfr_mul_ui(x, x, 10, MPFR_RNDN);
    mpfr_rint(x, x, MPFR_RNDN);
    std::string digits; // the integer's, without its sign
    if (!mpfr_zero_p(x)) {
        // 0.d1d2... * 10^e, with every digit of the integer among them (it
        // has fewer than the precision's worth), then zeros.
        mpfr_exp_t e = 0;
        char *s = mpfr_get_str(nullptr, &e, 10, 0, x, MPFR_RNDN);
        digits = s + (s[0] == '-' ? 1 : 0);
        mpfr_free_str(s);
        digits.resize(static_cast<std::size_t>(e), '0');
    }
    mpfr_clear(x);
    const bool negative = std::signbit(d);
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    std::string places = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    while (!places.empty() && places.back() == '0')
        places.pop_back();
    return (negative ? "-" : "") + whole + (places.empty() ? "" : "." + places);
}

std::string ShortestDecimalText(double d)
{
    if (!std::isfinite(d))
        return NonFiniteText(d);
    if (d == 0)
        return std::signbit(d) ? "-0" : "0";
    // The fewest digits whose nearest double is d again.
    mpfr_t x;
    mpfr_init2(x, 53);
    mpfr_set_d(x, d, MPFR_RNDN); // exact
    std::string text;
    for (int digits = 1; digits <= 17; ++digits) {
        mpfr_exp_t e = 0;
        char *s = mpfr_get_str(nullptr, &e, 10, static_cast<std::size_t>(digits), x, MPFR_RNDN);
        // s is d1d2... (with its sign); as a number, 0.d1d2... * 10^e.
        std::string number(s);
        mpfr_free_str(s);
        const bool negative = number[0] == '-';
        const std::string reread =
            std::string(negative ? "-0." : "0.") + number.substr(negative ? 1 : 0) + "e" + std::to_string(e);
        if (DecimalToDouble(reread) == d || digits == 17) {
            // Trailing zeros say nothing here.
            while (number.size() > 1 && number.back() == '0')
                number.pop_back();
            text = Layout(number, e);
            break;
        }
    }
    mpfr_clear(x);
    return text;
}

Extended Sine(double a)
{
    return Trig(a, mpfr_sin);
}

Extended Cosine(double a)
{
    return Trig(a, mpfr_cos);
}

double DecimalToDouble(std::string_view digits)
{
    // MPFR reads the point whatever the locale says. Read in the double
    // format's own exponent range, subnormals included, so that the value is
    // rounded once, to the bits the double has there; then reading it back
    // as a double is exact.
    const std::string text(digits);
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_t x;
    mpfr_init2(x, 53);
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    const int t = mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    const double value = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clear(x);
    return value;
}

// Both back ends need MPFR's exponent range for the sine and cosine; the x87
// back end needs the unit's control word besides.
void SetFloatingPointMode()
{
    mpfr::SetFloatingPointMode();
#if defined(ROTATION_ARITHMETIC_X87)
    x87::SetFloatingPointMode();
#endif
}

void CheckFloatingPointMode()
{
    bool set = mpfr::FloatingPointModeIsSet();
#if defined(ROTATION_ARITHMETIC_X87)
    set = set && x87::FloatingPointModeIsSet();
#endif
    if (!set)
        throw EFloatingPointMode();
}

} // namespace rotation
