#include "core/fpu.h"

#include "core/fpu_mpfr_interop.h"

#include <cfenv>
#include <cmath>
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

} // namespace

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
    // MPFR reads the point whatever the locale says, and rounds once to the
    // 53 bits asked for; reading back those 53 bits as a double is exact.
    const std::string text(digits);
    mpfr_t x;
    mpfr_init2(x, 53);
    mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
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
