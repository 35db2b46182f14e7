// From MPFR numbers to the mpfr back end's extended values: for the sine and
// cosine (both back ends take them from MPFR) and for the tests' reference
// values.
#pragma once

#include "core/fpu_mpfr.h"

#include <cstdint>
// mpfr_get_sj
#ifndef MPFR_USE_INTMAX_T
#define MPFR_USE_INTMAX_T
#endif
#ifdef MPFR_USE_MINI_GMP
// MPFR built on GMP's mini-gmp (the page's, for its size): mini-gmp has no
// random state, which MPFR's declarations name.
#include <mini-gmp.h>
typedef long int gmp_randstate_t[1];
#endif
#include <mpfr.h>

namespace rotation::mpfr {

// The extended value of x, which holds a result rounded to nearest at 64 bits
// with the ternary value t (negative, zero or positive as the rounded value is
// below, at or above the exact one), in an exponent range wider than the x87
// format's. Brings it into that format's range as the unit would: a subnormal
// rounded once more to its fewer bits (without a second rounding error, thanks
// to t), an underflow to 0 or the smallest subnormal, an overflow to infinity.
// x may change. A NaN becomes the unit's default NaN.
Extended FromMpfr(mpfr_ptr x, int t);

} // namespace rotation::mpfr
