// Reads an animated GIF back with giflib and draws its frames one over the
// other, as a player does with frames that are left in place.
#pragma once

#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace rotation::testing {

struct DecodedFrame {
    QImage Shown; // the whole picture once this frame is drawn
    QRect Box;    // the frame's own rectangle
    int Delay = 0;
    int Disposal = 0;
    int Transparent = NO_TRANSPARENT_COLOR;
    int TableSize = 0; // entries in the frame's colour table
};

struct Decoded {
    QString Error;
    QSize Size;
    bool Loops = false; // the NETSCAPE2.0 extension with loop count 0
    QList<DecodedFrame> Frames;
};

struct Reader {
    const QByteArray *Data;
    qsizetype At = 0;
};

inline int ReadFromArray(GifFileType *gif, GifByteType *to, int length)
{
    auto *r = static_cast<Reader *>(gif->UserData);
    const int n = static_cast<int>(std::min<qsizetype>(length, r->Data->size() - r->At));
    std::memcpy(to, r->Data->constData() + r->At, static_cast<std::size_t>(n));
    r->At += n;
    return n;
}

// A fingerprint of a picture's pixels, to compare long animations without
// keeping every picture.
inline size_t Digest(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    size_t hash = qHash(rgb.size());
    for (int y = 0; y < rgb.height(); ++y)
        hash = qHashBits(rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 4, hash);
    return hash;
}

// With `each`, every frame is handed to it as it is drawn and its picture
// is not kept in Frames.
inline Decoded Decode(const QByteArray &file, const std::function<void(const DecodedFrame &)> &each = {})
{
    Decoded d;
    Reader reader{&file};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, ReadFromArray, &error);
    if (!gif) {
        d.Error = QString::fromLatin1(GifErrorString(error));
        return d;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        d.Error = QString::fromLatin1(GifErrorString(gif->Error));
        DGifCloseFile(gif, nullptr);
        return d;
    }
    d.Size = QSize(gif->SWidth, gif->SHeight);
    QImage canvas(d.Size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock &b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock &loop = image.ExtensionBlocks[e + 1];
                d.Loops = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
            }
        }
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc &desc = image.ImageDesc;
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        DecodedFrame f;
        f.Box = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
        f.Delay = control.DelayTime;
        f.Disposal = control.DisposalMode;
        f.Transparent = control.TransparentColor;
        f.TableSize = map ? map->ColorCount : 0;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                if (index == control.TransparentColor)
                    continue;
                const GifColorType c = map->Colors[index];
                canvas.setPixel(desc.Left + x, desc.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        if (each) {
            f.Shown = canvas;
            each(f);
            f.Shown = QImage();
        } else {
            f.Shown = canvas.copy();
        }
        d.Frames.append(f);
    }
    DGifCloseFile(gif, nullptr);
    return d;
}

} // namespace rotation::testing
