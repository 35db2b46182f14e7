// The scan methods: one table, from which everything that lists, names,
// explains or refuses a method is made (the renderer's --method, its help
// and refusals, the page's list, the tests' tables).
//
// The command (command.h) reads the angle once and lays the world window;
// then the method builds what it scans with (its matrix, or its shears) and
// paints its rotated copy, in dark red, into the picture it starts from, by
// ranges of rows, so that a host can show the picture between parts (the
// program after every row, the page between its parts, the renderer's
// frames). Adding a method is a file of the core with its rows and one row
// of the table.
#pragma once

#include "core/bilinearscan.h"
#include "core/exactscan.h"
#include "core/raster.h"
#include "core/scanhost.h"
#include "core/shearscan.h"
#include "core/types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rotation {

class TDrawingSurface;

// The methods, in the order the table lists them.
enum class TScanMethod { Forward, Inverse, Shear, Bilinear, Exact };

// A method's scan as the command prepared it: the angle as read once, and
// what the method built from it.
struct TScanPlan {
    TScanMethod Method = TScanMethod::Forward;
    TRotationAngle Angle;
    // The matrix handed to TCommandHost::ScanStarting: the rotation's for
    // the forward scan and the shears (which reads nothing of it), the
    // negated angle's for the inverse scan, which turns pixels back.
    TMatrix3 Matrix;
    // The picture as the scan finds it, for the methods that read only that
    // (not the forward scan, which reads the picture it writes).
    TRaster Before;
    // The shears' passes (shearscan.h).
    std::shared_ptr<const TShearScan> Shear;
    // The bilinear scan's pass over the picture (bilinearscan.h).
    std::shared_ptr<const TBilinearPass> Bilinear;
    // The exact rotation's ink on every pixel (exactscan.h).
    std::shared_ptr<const TExactCoverage> Exact;
};

struct TMethod {
    TScanMethod Id;
    const char *Name;    // on the command line, and in the page's list
    const char *Summary; // one line: how it rotates
    const char *Counts;  // what the scan's counts mean under it
    // Whether the scan keeps a history of copies to explain (the chain of
    // copies, the generations): only the scan that reads what it wrote.
    bool HasHistory;
    // Builds the method's matrix or shears from the angle once the picture
    // stands as the scan will find it. Errors pass to the caller, the
    // picture untouched by the scan.
    void (*Prepare)(const TDrawingSurface &surface, TScanPlan &plan);
    // Rows [firstRow, endRow) of the scan: the parts, in order over all
    // rows, leave what one whole scan leaves. The host is told after every
    // row; the observer (if any) hears the method's plots.
    void (*Rows)(TDrawingSurface &surface, TScanPlan &plan, int firstRow, int endRow, TCommandHost &host,
                 TScanObserver *observer);
    // For a method that blends dark red by a coverage (it plots no point,
    // and the observer hears nothing of it): the coverage it paints every
    // pixel with, row by row, once the scan is done. Null for the methods
    // that paint whole pixels, whose ink is the pixels they plotted.
    std::vector<double> (*Coverage)(const TDrawingSurface &surface, const TScanPlan &plan);
};

// Every method, the program's own scan first (the default).
const std::vector<TMethod> &Methods();
const TMethod &MethodOf(TScanMethod method);
// The method of that command-line name, or null.
const TMethod *FindMethod(std::string_view name);
// The names for a message: "forward, inverse, shear, bilinear or exact".
std::string MethodNames();

} // namespace rotation
