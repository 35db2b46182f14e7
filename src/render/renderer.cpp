#include "render/renderer.h"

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
    }
    void ScanStarting(const TMatrix3 &M) override
    {
        r_.ScanStarted = true;
        r_.scanMatrix_ = M;
        if (r_.options_.KeepsBefore())
            r_.Before = r_.Surface.Bitmap; // into the bytes taken at the start
        if (r_.OnScanStart)
            r_.OnScanStart();
    }

private:
    TRenderer &r_;
};

// Counts what the scan does; remembers which pixels were plotted, a bit each.
class TRenderer::TCounter final : public TScanObserver {
public:
    TCounter(int width, int height) : width_(width), plotted_(static_cast<std::size_t>(width) * height, false) {}
    void Rotating(TPoint p) override
    {
        ++stats_.NonWhite;
        if (plotted_[Index(p)])
            ++stats_.RotatedAgain;
    }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) override
    {
        if (!inside) {
            ++stats_.Dropped;
            return;
        }
        ++stats_.Plotted;
        stats_.OntoNonWhite += wasNonWhite;
        plotted_[Index(t)] = true;
    }
    bool WasPlotted(int x, int y) const { return plotted_[Index(TPoint{x, y})]; }
    const TScanStats &Counts() const { return stats_; }

private:
    std::size_t Index(TPoint p) const { return static_cast<std::size_t>(p.Y) * width_ + p.X; }
    TScanStats stats_;
    int width_;
    std::vector<bool> plotted_;
};

// Both the counts and the history watch the scan.
class TRenderer::TObservers final : public TScanObserver {
public:
    TObservers(TScanObserver &a, TScanObserver &b) : a_(a), b_(b) {}
    void Rotating(TPoint p) override
    {
        a_.Rotating(p);
        b_.Rotating(p);
    }
    void Plotted(TPoint t, bool inside, bool wasNonWhite) override
    {
        a_.Plotted(t, inside, wasNonWhite);
        b_.Plotted(t, inside, wasNonWhite);
    }

private:
    TScanObserver &a_;
    TScanObserver &b_;
};

std::uint64_t TRenderOptions::PictureBytes() const
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(Size) * Size;
    const std::uint64_t picture = static_cast<std::uint64_t>(TRaster::StrideFor(Size)) * Size;
    const std::uint64_t bits = (pixels + 7) / 8;
    return picture * (1 + (KeepsBefore() ? 1 : 0) + (FromPicture ? 1 : 0)) + (Stats ? bits : 0) +
           (KeepsHistory() ? 4 * pixels : 0) + (Explain ? bits : 0);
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
    if (options_.Stats)
        counter_ = std::make_unique<TCounter>(Surface.ImageWidth(), Surface.ImageHeight());
    if (options_.KeepsHistory())
        history_ = std::make_unique<TScanHistory>(Surface.ImageWidth(), Surface.ImageHeight());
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
    std::optional<TObservers> both;
    TScanObserver *observer = counter_ ? static_cast<TScanObserver *>(counter_.get()) : history_.get();
    if (counter_ && history_)
        observer = &both.emplace(*counter_, *history_);
    try {
        RunRotation(Surface, options_.Angle, host, observer, options_.Method, From.Width() != 0 ? &From : nullptr);
    } catch (const EMathError &e) {
        return failed(e);
    } catch (const EInvalidGraphicOperation &e) {
        return failed(e);
    } catch (...) {
        ResetFloatingPointState();
        throw;
    }
    if (counter_) {
        Stats = counter_->Counts();
        // The inverse scan rotates nothing: what it found is the picture
        // before it.
        if (options_.Method == TScanMethod::Inverse)
            Stats.NonWhite = CountNonWhite(Before);
        CountHoles();
    }
    return true;
}

double TRenderer::AngleDegrees() const
{
    return angle_.Degrees;
}

TPixelExplainer TRenderer::Explainer() const
{
    TRunFacts facts;
    // The run succeeded, so the entry converts to a double.
    facts.Degrees = AngleDegrees();
    facts.ScanStarted = ScanStarted;
    facts.FromPicture = options_.FromPicture;
    return TPixelExplainer(Surface, Before, scanMatrix_, *history_, facts);
}

// Holes: pixels that no plot reached, but that the exact rotation covers.
void TRenderer::CountHoles()
{
    const TCounter &counter = *counter_;
    // The run succeeded, so the entry converts and the matrix can be had.
    const TMatrix3 back = TurnBackMatrix(Surface, AngleDegrees());
    TTurnBackCoverage covered(Surface, back, Before);
    const int h = Surface.ImageHeight();
    for (int y = 0; y < h; ++y) {
        const TTurnBackCoverage::TColumnSpan span = covered.ColumnsThatMayCover(y);
        for (int x = span.First; x < span.End; ++x)
            Stats.Holes += !counter.WasPlotted(x, y) && covered.Covers(TPoint{x, y});
        if (OnHolesRow)
            OnHolesRow(y);
    }
}

} // namespace rotation::render
