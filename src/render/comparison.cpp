#include "render/comparison.h"

#include "qtsurface/rasterimage.h"
#include "render/memory.h"

#include <QFont>
#include <QPainter>

namespace rotation::render {

namespace {

// Room between the pictures and for the label beneath each, in pixels.
constexpr int kGap = 8;
constexpr int kLabelHeight = 40;

} // namespace

std::string FiguresLabel(const TMethodFigures &f)
{
    if (!f.Done)
        return std::string(f.Method->Name) + ": " + f.Error;
    const TScanFaults &x = f.Stats.Faults;
    return std::string(f.Method->Name) + ": missed " + std::to_string(x.Missed) + ", extra " +
           std::to_string(x.Extra) + ", twice " + std::to_string(x.WrittenMoreThanOnce) + ", lost " +
           std::to_string(x.LostSources) + "; round trip lost " + std::to_string(f.Stats.RoundTrip.Lost) +
           ", added " + std::to_string(f.Stats.RoundTrip.Added);
}

TRaster CompareMethods(const TRenderOptions &options, const TRaster &from, std::vector<TMethodFigures> &figures)
{
    figures.clear();
    std::vector<TRaster> pictures;
    // Every method starts from the same picture: the exact rotation's
    // coverage of it, which the faults are counted against, is worked out
    // once. The labels need only the faults: no other counts.
    std::shared_ptr<const TExactCoverage> reference;
    KeepFreedBlocks();
    for (const TMethod &m : Methods()) {
        TRenderOptions o = options;
        o.Method = m.Id;
        o.Stats = false;
        o.Faults = true;
        o.ExactReference = reference;
        o.Explain = false;
        o.Generations = false;
        o.RoundTrip = false;
        o.WantBefore = false;
        TRenderer renderer(o);
        if (o.FromPicture)
            renderer.From = from;
        TMethodFigures f;
        f.Method = &m;
        f.Done = renderer.Run();
        f.Error = renderer.Error;
        f.Stats = renderer.Stats;
        if (!reference)
            reference = renderer.ExactReference();
        figures.push_back(f);
        pictures.push_back(std::move(renderer.Surface.Bitmap));
    }
    const int side = options.Size;
    const int count = static_cast<int>(pictures.size());
    // Painted straight into the picture's bytes, as the file writers take
    // them.
    TRaster picture;
    picture.SetSize(count * side + (count + 1) * kGap, side + 2 * kGap + kLabelHeight);
    QImage out = qt::WrapRaster(picture);
    out.fill(QColor(235, 235, 235));
    QPainter painter(&out);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < count; ++i) {
        const int left = kGap + i * (side + kGap);
        painter.drawImage(left, kGap, qt::ViewRaster(pictures[static_cast<std::size_t>(i)]));
        const QRect label(left, side + kGap + 2, side, kLabelHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QString::fromStdString(FiguresLabel(figures[static_cast<std::size_t>(i)])));
    }
    painter.end();
    return picture;
}

} // namespace rotation::render
