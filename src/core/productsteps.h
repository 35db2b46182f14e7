// The steps the fast scans share (with AllFinite, types.h): the checks that
// let them work a product sum unchecked, and its last step, each the same
// bits as the checked calls of the drawing surface (VectorTimesMatrix) for
// finite doubles in.
#pragma once

#include "core/fpu.h"
#include "core/types.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace rotation {

inline bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameMatrix(const TMatrix3 &a, const TMatrix3 &b)
{
    return std::memcmp(a.M, b.M, sizeof a.M) == 0;
}

// t + (+0) in the arithmetic's rounding: t, but -0 becomes +0. Worked on the
// bits, so that no hardware setting (such as treating subnormals as zero) can
// change it.
inline double PlusZero(double t)
{
    std::uint64_t u;
    std::memcpy(&u, &t, sizeof u);
    return u == (std::uint64_t{1} << 63) ? 0.0 : t;
}

// The third step of each of the three sums, z * M[2][k] (`tail`) added to
// the stored second; for the program's matrix and z = 0 every tail is +0
// (`plusZeroTail`), and t + 0 is t but for -0 (which an underflow can give),
// which becomes +0. True when all three are finite.
inline bool LastStepOfSums(const double t[3], const Extended tail[3], bool plusZeroTail, double o[3])
{
    for (int k = 0; k < 3; ++k)
        o[k] = plusZeroTail ? PlusZero(t[k]) : RoundToDouble(t[k] + tail[k]);
    return std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]);
}

} // namespace rotation
