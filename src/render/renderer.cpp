#include "render/renderer.h"

#include "core/scanrows.h"
#include "core/turnback.h"
#include "qtsurface/canvastext.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace rotation::render {

namespace {

bool IsWhite(const TRaster &raster, int x, int y)
{
    return IsWhitePixel(raster.ScanLine(y) + 3 * static_cast<std::size_t>(x));
}

long CountNonWhite(const TRaster &raster)
{
    long n = 0;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            n += !IsWhite(raster, x, y);
    return n;
}

} // namespace

class TRenderer::THost final : public TCommandHost {
public:
    explicit THost(TRenderer &r) : r_(r) {}
    void TextOut(int X, int Y, const std::string &text) override
    {
        qt::CanvasTextOut(r_.Surface, X, Y, QString::fromStdString(text));
    }
    // No window, so nothing is pending. A picture of one's own is the
    // command's start picture.
    void ProcessMessages() override {}
    void AngleRead(const TRotationAngle &angle) override { r_.angle_ = angle; }
    void RowFinished(int row) override
    {
        if (r_.OnRow)
            r_.OnRow(row);
        if (row + 1 == r_.options_.Rows)
            throw TRowsDone{};
    }
    void ScanStarting(const TMatrix3 &M) override
    {
        r_.ScanStarted = true;
        r_.scanMatrix_ = M;
        if (r_.options_.KeepsBefore())
            r_.Before = r_.Surface.Bitmap; // into the bytes taken at the start
        if (r_.OnScanStart)
            r_.OnScanStart();
        if (r_.options_.Rows == 0)
            throw TRowsDone{};
    }

private:
    TRenderer &r_;
};

// Everyone who watches the scan hears it.
class TRenderer::TObservers final : public TScanObserver {
public:
    void Add(TScanObserver *o)
    {
        if (o)
            all_.push_back(o);
    }
    TScanObserver *Watcher()
    {
        return all_.empty() ? nullptr : all_.size() == 1 ? all_.front() : static_cast<TScanObserver *>(this);
    }
    void Rotating(TPoint p) override
    {
        for (TScanObserver *o : all_)
            o->Rotating(p);
    }
    void Reads(TPoint p) override
    {
        for (TScanObserver *o : all_)
            o->Reads(p);
    }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) override
    {
        for (TScanObserver *o : all_)
            o->Plotted(t, inside, wasNonWhite);
    }

private:
    std::vector<TScanObserver *> all_;
};

std::uint64_t TRenderOptions::PictureBytes() const
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(Size) * Size;
    const std::uint64_t picture = static_cast<std::uint64_t>(TRaster::StrideFor(Size)) * Size;
    const std::uint64_t bits = (pixels + 7) / 8;
    // The faults: a byte of writes and a bit of landing a pixel, the exact
    // rotation's and the method's ink (8 bytes each), and the round trip's
    // copy, surface and picture back.
    const std::uint64_t faults = CountsInk() ? pixels + bits + 16 * pixels + 3 * picture : 0;
    return picture * (1 + (KeepsBefore() ? 1 : 0) + (FromPicture ? 1 : 0) + (RoundTrip ? 1 : 0)) +
           (Stats || KeepsHistory() ? 2 * bits : 0) + (KeepsHistory() ? 4 * pixels : 0) + (Explain ? bits : 0) +
           faults;
}

TRenderer::TRenderer(TRenderOptions options) : options_(std::move(options))
{
    Surface.SetDrawingSize(options_.Size, options_.Size);
    Surface.ClearImage(255, 255, 255);
    Surface.Canvas.Font = ScaledFont(options_.Font, options_.Size);
    if (options_.KeepsBefore())
        Before.SetSize(options_.Size, options_.Size);
    if (options_.FromPicture)
        From.SetSize(options_.Size, options_.Size);
    // A history counts as it records.
    if (options_.KeepsHistory())
        history_ = std::make_unique<TScanHistory>(Surface.ImageWidth(), Surface.ImageHeight());
    else if (options_.Stats)
        counter_ = std::make_unique<TScanCounter>(Surface.ImageWidth(), Surface.ImageHeight());
    if (options_.CountsInk())
        ink_ = std::make_unique<TMethodInk>(Surface.ImageWidth(), Surface.ImageHeight());
}

TRenderer::~TRenderer() = default;
TRenderer::TRenderer(TRenderer &&) noexcept = default;

TFontDesc TRenderer::ScaledFont(const TFontDesc &font, int size)
{
    TFontDesc scaled = font;
    if (size != kPictureSize && font.Height != 0) {
        const long h = std::lround(static_cast<double>(font.Height) * size / kPictureSize);
        scaled.Height = static_cast<int>(h != 0 ? h : (font.Height > 0 ? 1 : -1));
    }
    return scaled;
}

bool TRenderer::Run()
{
    THost host(*this);
    // The command's own errors end the command; anything else (no memory,
    // a frame that could not be written) is the caller's.
    auto failed = [&](const std::exception &e) {
        ResetFloatingPointState();
        Error = e.what();
        if (!ScanStarted && options_.KeepsBefore())
            Before = Surface.Bitmap;
        return false;
    };
    // The watched scan is slower: only when the figures or the history are
    // wanted.
    TObservers observers;
    observers.Add(counter_.get());
    observers.Add(history_.get());
    observers.Add(ink_.get());
    TScanObserver *observer = observers.Watcher();
    try {
        RunRotation(Surface, options_.Angle, host, observer, options_.Method, From.Width() != 0 ? &From : nullptr);
    } catch (const TRowsDone &) {
        // Stopped where asked, as a finished scan.
        ResetFloatingPointState();
    } catch (const EMathError &e) {
        return failed(e);
    } catch (const EInvalidGraphicOperation &e) {
        return failed(e);
    } catch (...) {
        ResetFloatingPointState();
        throw;
    }
    if (options_.Stats) {
        Stats.Counts = Counter().Counts();
        // Only the program's scan rotates what it finds as it goes: every
        // other method reads the picture before it.
        if (!MethodOf(options_.Method).HasHistory)
            Stats.Counts.Read = CountNonWhite(Before);
        CountHoles();
    }
    if (ink_)
        CountFaults();
    return true;
}

int TRenderer::ScannedRows() const
{
    return options_.Rows >= 0 ? options_.Rows : Surface.ImageHeight();
}

TPixelExplainer TRenderer::Explainer() const
{
    TRunFacts facts;
    // The run succeeded, so the entry converts to a double.
    facts.Degrees = angle_.Degrees;
    facts.Radians = angle_.Radians;
    facts.ScanStarted = ScanStarted;
    facts.FromPicture = options_.FromPicture;
    return TPixelExplainer(Surface, Before, scanMatrix_, *history_, facts);
}

TMethodExplanation TRenderer::ExplainByMethod(TPoint pixel) const
{
    const TScanPlan plan = PlanFor(Surface, Before, options_.Method, angle_);
    return ExplainMethodPixelAsOf(Surface, Surface.Bitmap, plan, pixel, ScannedRows());
}

// The coverage a method that blends painted every pixel with; `exact` the
// exact rotation's, when it is at hand.
std::vector<double> TRenderer::BlendedCoverage(std::shared_ptr<const TExactCoverage> exact) const
{
    TScanPlan plan;
    if (options_.Method == TScanMethod::Exact && exact) {
        plan.Method = options_.Method;
        plan.Exact = std::move(exact);
    } else {
        plan = PlanFor(Surface, Before, options_.Method, angle_);
    }
    return MethodOf(options_.Method).Coverage(Surface, plan);
}

// Holes: pixels that no plot reached (that a method which blends left
// without ink), but that the exact rotation covers.
void TRenderer::CountHoles()
{
    const TScanCounter &counter = Counter();
    const std::vector<double> blended =
        MethodOf(options_.Method).Coverage ? BlendedCoverage(nullptr) : std::vector<double>();
    // The run succeeded, so the entry converts and the matrix can be had.
    const TMatrix3 back = TurnBackMatrix(Surface, angle_.Radians);
    TTurnBackCoverage covered(Surface, back, Before);
    const int h = Surface.ImageHeight();
    for (int y = 0; y < h; ++y) {
        const TTurnBackCoverage::TColumnSpan span = covered.ColumnsThatMayCover(y);
        for (int x = span.First; x < span.End; ++x)
            Stats.Holes +=
                !(blended.empty() ? counter.Written(x, y)
                                  : y < ScannedRows() &&
                                        blended[static_cast<std::size_t>(y) * Surface.ImageWidth() + x] > 0) &&
                covered.Covers(TPoint{x, y});
        if (OnHolesRow)
            OnHolesRow(y);
    }
}

} // namespace rotation::render

namespace rotation::render {

// The faults against the exact rotation, and the round trip.
void TRenderer::CountFaults()
{
    const int w = Surface.ImageWidth();
    const int h = Surface.ImageHeight();
    const TMethod &method = MethodOf(options_.Method);
    TMatrix3 rotation;
    Surface.RotationMatrix(rotation, angle_.Radians);
    reference_ = options_.ExactReference
                     ? options_.ExactReference
                     : std::make_shared<TExactCoverage>(ExactCoverage(Surface, Before, rotation));
    TPixelGrid exact(w, h);
    exact.Values = reference_->Ink;
    TPixelGrid ink(w, h);
    if (method.Coverage) {
        // It blends by a coverage: it writes each pixel once, and a source's
        // ink lands where the rotation carries it.
        ink.Values = BlendedCoverage(reference_);
        ink_->LandWhereTheRotationCarries(Surface, rotation, Before);
    } else {
        ink = ink_->Painted();
    }
    Stats.Faults = rotation::CountFaults(exact, ink, Before, *ink_);
    TRaster back;
    Stats.RoundTrip = rotation::RoundTrip(options_.Method, angle_, ink, Before, &back);
    if (!options_.RoundTrip)
        return;
    RoundTripPicture = rotation::RoundTripPicture(Before, back);
}

} // namespace rotation::render
