// The steps the fast scans share (with AllFinite, types.h): the checks that
// let them work a product sum unchecked, and its last step, each the same
// bits as the checked calls of the drawing surface (VectorTimesMatrix) for
// finite doubles in.
#pragma once

#include "core/fpu.h"
#include "core/surface.h"
#include "core/types.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// The first step of each sum for the columns of a row: a column's world x,
// and x * M[0][k] stored to double, worked out once a column and kept while
// the world x mapping and the matrix stay as they were (a host may change
// either between rows).
class TColumnTerms {
public:
    // 2^1019: two terms below it sum to less than 2^1020, far from the
    // largest double, however the sum is rounded.
    static constexpr double kTermBound = 0x1p1019;

    struct TColumn {
        bool known = false;   // x (and a, where fast) worked out
        bool fast = false;    // x finite and the matrix finite
        bool bounded = false; // fast, and every a[k] below 2^1019 in magnitude
        double x = 0;
        double a[3] = {}; // x * M[0][k], stored to double as the first step of the sum
        // Where bounded, in doubles, unchecked: the forward scan's first
        // guess at the pixel.
        double pixelX = 0;  // ScaleX * a[0] + ShiftX
        double scaledY = 0; // ScaleY * a[1]
    };

    // Drops every kept column when ScaleX, ShiftX, ScaleY or M changed since
    // they were worked out, and makes room for `width`.
    void Revalidate(const TDrawingSurface &s, const TMatrix3 &M, int width)
    {
        if (!SameBits(scaleX_, s.ScaleX) || !SameBits(shiftX_, s.ShiftX) || !SameBits(scaleY_, s.ScaleY) ||
            !SameMatrix(matrix_, M)) {
            scaleX_ = s.ScaleX;
            shiftX_ = s.ShiftX;
            scaleY_ = s.ScaleY;
            matrix_ = M;
            matrixFinite_ = AllFinite(matrix_);
            for (TColumn &c : columns_)
                c.known = false;
        }
        if (columns_.size() < static_cast<std::size_t>(width))
            columns_.resize(static_cast<std::size_t>(width));
    }

    // The column's terms; its PixelToWorldX raises here, as the plain
    // computation would.
    const TColumn &Column(const TDrawingSurface &s, int column)
    {
        TColumn &c = columns_[static_cast<std::size_t>(column)];
        if (!c.known) {
            c.x = s.PixelToWorldX(column);
            c.fast = matrixFinite_ && std::isfinite(c.x);
            if (c.fast)
                for (int k = 0; k < 3; ++k)
                    c.a[k] = RoundToDouble(Extended(0.0) + Extended(c.x) * matrix_.M[0][k]);
            c.bounded = c.fast && std::fabs(c.a[0]) < kTermBound && std::fabs(c.a[1]) < kTermBound &&
                        std::fabs(c.a[2]) < kTermBound;
            if (c.bounded) {
                c.pixelX = s.ScaleX * c.a[0] + s.ShiftX;
                c.scaledY = s.ScaleY * c.a[1];
            }
            c.known = true;
        }
        return c;
    }

    // The column as kept, worked out or not (`known`); never raises.
    const TColumn &Kept(int column) const { return columns_[static_cast<std::size_t>(column)]; }

    // The matrix the kept columns were worked out with.
    const TMatrix3 &Matrix() const { return matrix_; }
    bool MatrixFinite() const { return matrixFinite_; }

private:
    TMatrix3 matrix_{};
    bool matrixFinite_ = false;
    double scaleX_ = 0; // the mapping they were worked out with
    double shiftX_ = 0;
    double scaleY_ = 0;
    std::vector<TColumn> columns_;
};

} // namespace rotation
