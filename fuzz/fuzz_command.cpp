// Runs the whole rotation command with any entry text on a small picture and
// checks what must hold whatever the text:
//
// - only EMathError and EInvalidGraphicOperation escape;
// - after an EMathError the invalid, division-by-zero and overflow flags are
//   clear, so no stale floating-point state outlives the error;
// - an angle beyond the double range fails with an overflow before the host is
//   called or the picture is touched;
// - a run that ends normally wrote the two lines, let messages through once,
//   started the scan and finished every row once, in order.
#include "check.h"
#include "core/angletext.h"
#include "core/command.h"
#include "fakehost.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Whether the text converts to a finite value that a double cannot hold (or
// overflows already in the conversion): the command must stop at its first
// step then.
bool BeyondDoubleRange(std::string_view text)
{
    try {
        const rotation::Extended v = rotation::ConvertAngleText(text).Value;
        return IsFinite(v) && std::isinf(rotation::RoundToDouble(v));
    } catch (const rotation::EMathError &) {
        return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    rotation::TDrawingSurface surface;
    surface.SetDrawingSize(kWidth, kHeight);
    surface.ClearImage(0, 128, 255); // not white, so that a touch shows
    const std::vector<std::uint8_t> before(surface.Bitmap.Bits(),
                                           surface.Bitmap.Bits() + surface.Bitmap.SizeInBytes());
    // small cells, to suit the small picture
    rotation::testing::FakeHost host(surface, 3, 9, 1, 2);

    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        rotation::RunRotation(surface, text, host);
    } catch (const rotation::EMathError &e) {
        FUZZ_CHECK(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) == 0);
        if (BeyondDoubleRange(text)) {
            FUZZ_CHECK(e.Fault() == rotation::MathFault::Overflow);
            FUZZ_CHECK(host.log.empty() && host.rows.empty());
            FUZZ_CHECK(std::memcmp(before.data(), surface.Bitmap.Bits(), before.size()) == 0);
        }
        return 0;
    } catch (const rotation::EInvalidGraphicOperation &) {
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "escaped: %s\n", e.what());
        FUZZ_FAIL("an exception other than EMathError or EInvalidGraphicOperation escaped");
    } catch (...) {
        FUZZ_FAIL("an exception other than EMathError or EInvalidGraphicOperation escaped");
    }

    FUZZ_CHECK(!BeyondDoubleRange(text));
    FUZZ_CHECK(host.log == "TTPSR"); // R: rows finished
    FUZZ_CHECK(host.rows.size() == static_cast<std::size_t>(kHeight));
    for (int row = 0; row < kHeight; ++row)
        FUZZ_CHECK(host.rows[row] == row);
    return 0;
}
