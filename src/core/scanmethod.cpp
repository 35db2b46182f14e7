/*
 * Binds each scan method to a pair of functions, one that prepares a plan and one that paints rows
 * from it, and lists them in a single table searched by id or by name. Prepare has to run before
 * Rows on the same plan: it fills in the matrix and whatever else the method paints from, and Rows
 * passes these on to the method's own scan. The two methods that blend by a coverage add a third
 * function, which reads the same prepared plan.
 */
#include "core/scanmethod.h"

#include "core/bilinearscan.h"
#include "core/forwardscan.h"
#include "core/inversescan.h"
#include "core/surface.h"

namespace rotation {

namespace {

// Takes no copy of the picture, since the forward scan reads the surface it is writing.
void PrepareForward(const TDrawingSurface &s, TScanPlan &plan)
{
    s.RotationMatrix(plan.Matrix, plan.Angle.Radians);
}

// A plot may land on a row still to be read and be rotated again there. Parts must therefore run
// in ascending order on the same surface, or the copies of copies come out different.
void ForwardRows(TDrawingSurface &s, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                 TScanObserver *observer)
{
    ScanRows(s, plan.Matrix, firstRow, endRow, host, observer);
}

void PrepareInverse(const TDrawingSurface &s, TScanPlan &plan)
{
    // The matrix of the negated angle, with the same errors.
    s.RotationMatrix(plan.Matrix, -plan.Angle.Radians);
    // Copied before a row is painted: the rows look up their sources here, so ink painted by an
    // earlier row is never taken for a source.
    plan.Before = s.Bitmap;
}

void InverseMethodRows(TDrawingSurface &s, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                       TScanObserver *observer)
{
    InverseRows(s, plan.Before, plan.Matrix, firstRow, endRow, host, observer);
}

void PrepareShear(const TDrawingSurface &s, TScanPlan &plan)
{
    // The rotation's matrix first, with the program's errors (an angle that
    // converts to an infinity fails here, as for every method), though the
    // shears read nothing of it.
    s.RotationMatrix(plan.Matrix, plan.Angle.Radians);
    // Built from the degrees, not the radians, because the shears split off whole quarter turns
    // first, which is exact in degrees.
    plan.Shear =
        std::make_shared<TShearScan>(plan.Angle.Degrees, s.ShiftX, s.ShiftY, s.ImageWidth(), s.ImageHeight());
    plan.Before = s.Bitmap;
}

void ShearMethodRows(TDrawingSurface &s, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                     TScanObserver *observer)
{
    // Dereferences what PrepareShear built; a plan prepared by another method has no shears here.
    ShearRows(s, *plan.Shear, plan.Before, firstRow, endRow, host, observer);
}

void PrepareBilinear(const TDrawingSurface &s, TScanPlan &plan)
{
    // Must come first: the pass below is built from the copy and the negated matrix that this call
    // puts in the plan.
    PrepareInverse(s, plan);
    plan.Bilinear = std::make_shared<TBilinearPass>(s, plan.Before, plan.Matrix);
}

// The observer is left unnamed because blending has no single source or target to report.
void BilinearMethodRows(TDrawingSurface &s, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                        TScanObserver *)
{
    plan.Bilinear->PaintRows(s, plan.Before, firstRow, endRow, &host);
}

// Works from the picture before the scan, so the dark red already blended into the surface does
// not count as ink.
std::vector<double> BilinearCoverage(const TDrawingSurface &s, const TScanPlan &plan)
{
    return plan.Bilinear->Coverage(s, plan.Before);
}

void PrepareExact(const TDrawingSurface &s, TScanPlan &plan)
{
    // The angle is not negated here: this method carries source squares forward instead of turning
    // pixels back.
    s.RotationMatrix(plan.Matrix, plan.Angle.Radians);
    plan.Before = s.Bitmap;
    // The ink of the whole picture is worked out here, before the first row, so an error in it
    // leaves the surface unpainted and the rows only have to blend.
    plan.Exact = std::make_shared<TExactCoverage>(ExactCoverage(s, plan.Before, plan.Matrix));
}

void ExactMethodRows(TDrawingSurface &s, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                     TScanObserver *)
{
    // Blends one row per call so that the host hears of each row as soon as it is finished, not
    // after the whole range.
    for (int row = firstRow; row < endRow; ++row) {
        ExactRows(s, plan.Before, *plan.Exact, row, row + 1);
        host.RowFinished(row);
    }
}

std::vector<double> ExactMethodCoverage(const TDrawingSurface &, const TScanPlan &plan)
{
    // Returns a copy of the ink the rows were blended with; nothing is computed again.
    return plan.Exact->Ink;
}

} // namespace

const std::vector<TMethod> &Methods()
{
    // Built on the first call and kept until the program ends, so references and pointers to its
    // rows can be held.
    static const std::vector<TMethod> methods{
        {TScanMethod::Forward, "forward",
         "the program's scan: every non-white pixel carried forward, in place, to the pixel its rotated point "
         "falls on",
         "nonwhite: pixels the scan found and rotated; plotted: rotated points inside the picture; dropped: "
         "outside it; onto-nonwhite: plots onto a pixel that was not white; rotated-again: pixels a plot of the "
         "same scan wrote and the scan then rotated once more (the copies of copies)",
         true, PrepareForward, ForwardRows, nullptr},
        {TScanMethod::Inverse, "inverse",
         "every pixel turned back by the angle and painted where it falls on a pixel that was not white before "
         "the scan",
         "nonwhite: pixels that were not white before the scan; plotted: pixels painted; dropped and "
         "rotated-again are 0",
         false, PrepareInverse, InverseMethodRows, nullptr},
        {TScanMethod::Shear, "shear",
         "three shears (x, y, x), each moving a whole row or column by a whole number of pixels: one-to-one, "
         "undone exactly by the negated angle",
         "nonwhite: pixels that were not white before the scan; plotted: pixels painted, one for each source "
         "that lands inside; dropped: sources carried outside the picture; rotated-again is 0",
         false, PrepareShear, ShearMethodRows, nullptr},
        {TScanMethod::Bilinear, "bilinear",
         "every pixel turned back by the angle, its four nearest sources weighted by their ink and by how near "
         "they are, and dark red blended over it by that coverage: smooth edges, a blur of about a pixel",
         "nonwhite: pixels that were not white before the scan; plotted, dropped, onto-nonwhite and "
         "rotated-again are 0: it blends, it plots no point",
         false, PrepareBilinear, BilinearMethodRows, BilinearCoverage},
        {TScanMethod::Exact, "exact",
         "the reference: every source pixel's ink spread over its unit square, the squares rotated exactly, "
         "and every pixel blended dark red by the ink they put on it (areas by clipping, not sampled)",
         "nonwhite: pixels that were not white before the scan; plotted, dropped, onto-nonwhite and "
         "rotated-again are 0: it blends, it plots no point",
         false, PrepareExact, ExactMethodRows, ExactMethodCoverage},
    };
    return methods;
}

const TMethod &MethodOf(TScanMethod method)
{
    for (const TMethod &m : Methods())
        if (m.Id == method)
            return m;
    // An id without a row falls back to the first row, the forward scan, so the caller gets a
    // usable method and no error.
    return Methods().front();
}

// The match is exact, case included: "Shear" finds nothing.
const TMethod *FindMethod(std::string_view name)
{
    for (const TMethod &m : Methods())
        if (name == m.Name)
            return &m;
    return nullptr;
}

std::string MethodNames()
{
    const std::vector<TMethod> &all = Methods();
    std::string names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // With five methods, the names at 1 to 3 are preceded by a comma and the one at 4 by "or";
        // the first gets nothing before it.
        if (i > 0)
            names += i + 1 == all.size() ? " or " : ", ";
        names += all[i].Name;
    }
    return names;
}

} // namespace rotation
