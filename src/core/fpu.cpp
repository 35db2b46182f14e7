#include "fpu.h"

#include <cfenv>
#include <cmath>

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

EMathError::EMathError(MathFault fault) : std::runtime_error(MathFaultMessage(fault)), fault_(fault)
{
}

void ResetFloatingPointState() noexcept
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

void RaiseMathError(MathFault fault)
{
    ResetFloatingPointState();
    throw EMathError(fault);
}

namespace {

// A NaN out of non-NaN operands is an invalid operation (inf - inf, inf * 0,
// 0 / 0, inf / inf); an infinity out of finite operands is an overflow.
// A NaN operand propagates quietly, as a quiet NaN does on the hardware.
inline Extended Checked(Extended r, Extended a, Extended b)
{
    if (std::isnan(r)) {
        if (!std::isnan(a) && !std::isnan(b))
            RaiseMathError(MathFault::InvalidOperation);
    } else if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) {
        RaiseMathError(MathFault::Overflow);
    }
    return r;
}

} // namespace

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
    if (b == 0 && std::isfinite(a) && a != 0)
        RaiseMathError(MathFault::DivisionByZero);
    return Checked(a / b, a, b);
}

double StoreDouble(Extended v)
{
    const double d = static_cast<double>(v);
    if (std::isinf(d) && std::isfinite(v))
        RaiseMathError(MathFault::Overflow);
    return d;
}

std::int32_t RoundToInt32(Extended v)
{
    // rintl rounds in the current mode, which the program leaves at
    // round-to-nearest-even; the comparison is false for NaN as well.
    const Extended r = std::rint(v);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L))
        RaiseMathError(MathFault::InvalidOperation);
    return static_cast<std::int32_t>(r);
}

} // namespace rotation
