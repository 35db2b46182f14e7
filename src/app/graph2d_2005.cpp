#include "graph2d_2005.h"

#include "canvastext.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPaintEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TDraw2D *Draw2D = nullptr;

TImage::TImage(rotation::TDrawingSurface &surface, QWidget *parent) : QWidget(parent), surface_(surface)
{
    // The control paints every pixel itself: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {

long Area(const QRect &r)
{
    return static_cast<long>(r.width()) * r.height();
}

// Finding what changed is a comparison of the dirty rectangle's bytes with
// the bytes last shown, some 7.5 MB per "Draw" at 60 degrees in rows of a
// few hundred bytes: 16 bytes a step where SSE2 is there (every x86-64),
// the differing byte picked out of the step's mask.

// The first byte in [from, to) where a and b differ, or `to`.
std::ptrdiff_t FirstDifference(const std::uint8_t *a, const std::uint8_t *b, std::ptrdiff_t from,
                               std::ptrdiff_t to)
{
    std::ptrdiff_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= to; i += 16) {
        const __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i)));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(eq)) & 0xFFFFu;
        if (differ)
            return i + __builtin_ctz(differ);
    }
#endif
    while (i < to && a[i] == b[i])
        ++i;
    return i;
}

// The last byte in [from, to) where a and b differ, or from - 1.
std::ptrdiff_t LastDifference(const std::uint8_t *a, const std::uint8_t *b, std::ptrdiff_t from,
                              std::ptrdiff_t to)
{
    std::ptrdiff_t i = to;
#if defined(__SSE2__)
    for (; i - 16 >= from; i -= 16) {
        const __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i - 16)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i - 16)));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(eq)) & 0xFFFFu;
        if (differ)
            return i - 16 + (31 - __builtin_clz(differ));
    }
#endif
    while (i > from && a[i - 1] == b[i - 1])
        --i;
    return i - 1;
}

} // namespace

QRegion TImage::SyncDisplay()
{
    const rotation::TRaster &raster = surface_.Bitmap;
    if (display_.width() != raster.Width() || display_.height() != raster.Height() ||
        shownStride_ != raster.BytesPerLine()) {
        display_ = QImage(raster.Width(), raster.Height(), QImage::Format_RGB32);
        shownStride_ = raster.BytesPerLine();
        shown_.assign(raster.SizeInBytes(), 0);
        // Nothing is shown yet: every pixel is taken over, whatever its bytes.
        surface_.TakeDirtyRect();
        if (display_.isNull())
            return QRegion();
        for (int y = 0; y < raster.Height(); ++y)
            TakeOver(y, 0, raster.Width());
        return QRegion(display_.rect());
    }
    rotation::TPixelRect d = surface_.TakeDirtyRect();
    d.Right = std::min(d.Right, raster.Width());
    d.Bottom = std::min(d.Bottom, raster.Height());
    if (d.IsEmpty() || display_.isNull())
        return QRegion();

    // Within the dirty rectangle, one span a row from the first to the last
    // pixel that differs from what is shown; the spans are joined into
    // rectangles on the way, top to bottom. Every rectangle painted and sent
    // costs a fixed amount on top of its pixels, and a rotated row of text
    // changes short spans in many rows, with gaps: a span joins the
    // rectangle above it while the rectangle holds no more than kJoinWaste
    // pixels outside the spans.
    rects_.clear();
    QRect box;
    long inBox = 0; // pixels of the spans in it
    const std::ptrdiff_t from = 3 * static_cast<std::ptrdiff_t>(d.Left);
    const std::ptrdiff_t to = 3 * static_cast<std::ptrdiff_t>(d.Right);
    for (int y = d.Top; y < d.Bottom; ++y) {
        const std::uint8_t *now = raster.Bits() + static_cast<std::ptrdiff_t>(y) * shownStride_;
        const std::uint8_t *was = shown_.data() + static_cast<std::ptrdiff_t>(y) * shownStride_;
        // The next row's bytes are on their way while this one is compared.
        if (y + 1 < d.Bottom)
            for (std::ptrdiff_t k = from; k < to; k += 64) {
                __builtin_prefetch(now + shownStride_ + k);
                __builtin_prefetch(was + shownStride_ + k);
            }
        const std::ptrdiff_t first = FirstDifference(now, was, from, to);
        if (first == to)
            continue;
        const std::ptrdiff_t last = LastDifference(now, was, first, to);
        const int left = static_cast<int>(first / 3);
        const int right = static_cast<int>(last / 3) + 1;
        TakeOver(y, left, right);

        const QRect span(left, y, right - left, 1);
        if (!box.isNull()) {
            const QRect joined = box | span;
            if (Area(joined) - (inBox + span.width()) <= kJoinWaste) {
                box = joined;
                inBox += span.width();
                continue;
            }
            rects_.append(box);
        }
        box = span;
        inBox = span.width();
    }
    if (!box.isNull())
        rects_.append(box);
    // Each rectangle has rows of its own, top to bottom: already the banded
    // form a region keeps.
    QRegion changed;
    changed.setRects(rects_.constData(), static_cast<int>(rects_.size()));
    return changed;
}

// Pixels [left, right) of row y become shown: converted into the display
// copy and remembered as shown.
void TImage::TakeOver(int y, int left, int right)
{
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * shownStride_ + 3 * left;
    const std::uint8_t *src = surface_.Bitmap.Bits() + at;
    std::uint8_t *was = shown_.data() + at;
    QRgb *dst = reinterpret_cast<QRgb *>(display_.bits() + static_cast<std::ptrdiff_t>(y) * display_.bytesPerLine()) +
                left;
    for (int x = left; x < right; ++x, src += 3, was += 3) {
        was[0] = src[0];
        was[1] = src[1];
        was[2] = src[2];
        *dst++ = qRgb(src[2], src[1], src[0]);
    }
}

void TImage::Repaint()
{
    ++RepaintCount;
    const QRegion changed = SyncDisplay();
    if (!changed.isEmpty())
        repaint(changed);
    emit Repainted();
}

void TImage::paintEvent(QPaintEvent *event)
{
    // What changed outside the area asked for is shown by a paint of its own.
    const QRegion changed = SyncDisplay() - event->region();
    if (!changed.isEmpty())
        update(changed);
    QPainter p(this);
    const QRect picture = display_.rect();
    for (const QRect &r : event->region()) {
        const QRect inside = r & picture;
        if (!inside.isEmpty())
            p.drawImage(inside, display_, inside);
    }
    // beyond the picture (a control larger than it): the window colour
    const QRegion outside = event->region() - QRegion(picture);
    for (const QRect &o : outside)
        p.fillRect(o, Qt::white);
}

class TDraw2D::THost final : public rotation::TCommandHost {
public:
    explicit THost(TDraw2D &window) : w_(window) {}

    void TextOut(int X, int Y, const std::string &text) override
    {
        rotation::qt::CanvasTextOut(w_, X, Y, QString::fromStdString(text));
        // the canvas invalidates the control: the next drain repaints it
        w_.Image1->update();
    }
    void ProcessMessages() override { Application->ProcessMessages(); }
    void RowFinished(int) override { w_.Image1->Repaint(); }

private:
    TDraw2D &w_;
};

TDraw2D::TDraw2D()
{
    // The stored layout.
    setObjectName(QStringLiteral("Draw2D"));
    setWindowTitle(QStringLiteral("2D - Curves"));
    SetBounds(263, 107, 508, 527);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(10);
    setFont(font);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(0, 0, 500, 500);
    Image1 = new TImage(*this, Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 500, 500);

    host_ = std::make_unique<THost>(*this);
    SetPictureListener(this);
}

void TDraw2D::SetDrawingSize(int W, int H)
{
    Panel1->resize(W, H);
    rotation::TDrawingSurface::SetDrawingSize(W, H);
    Image1->resize(ImageWidth(), ImageHeight());
    show();
}

rotation::TCommandHost &TDraw2D::CommandHost()
{
    return *host_;
}

void TDraw2D::PictureInvalidated()
{
    Image1->update();
}

void TDraw2D::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Application || Application->MainForm() != this)
        return;
    // The main window takes the whole program with it when minimized, and
    // brings it back when restored.
    if (windowState() & Qt::WindowMinimized) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && qobject_cast<TForm *>(w)) {
                hiddenWithMe_.append(w);
                w->hide();
            }
    } else {
        for (const QPointer<QWidget> &w : hiddenWithMe_)
            if (w)
                w->show();
        hiddenWithMe_.clear();
    }
}

TDraw2D::~TDraw2D()
{
    SetPictureListener(nullptr);
    if (Draw2D == this)
        Draw2D = nullptr;
}
