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
    // The x87 store to int32 rounds in the mode the program never leaves
    // (nearest, ties to even), as rintl would, without the library call.
    return RoundToInt32Inline(v);
}

} // namespace rotation
