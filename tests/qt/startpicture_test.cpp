// --from: what the picture to start from is read as, and what is refused
// with its reason, every format alike: a file cut short, a value above the
// largest its PPM header declares, a declared size other than --size, a
// file that is not a regular one; and no line of a library's own on the
// terminal.
#include "apptest.h"
#include "core/raster.h"
#include "qtsurface/heldstandarderror.h"
#include "qtsurface/rasterimage.h"
#include "render/imagefile.h"
#include "render/startpicture.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using rotation::TRaster;
using rotation::render::ReadStartPicture;
using rotation::render::TStartPictureResult;

namespace {

QByteArray Le(qint64 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray Be32(quint32 v)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A BMP of width x height: its info header of `infoSize` bytes (40, or 108
// with the masks inside it), the masks or the palette after a header of 40,
// then the pixel bytes as given (rows bottom-up, padded to 4 bytes).
QByteArray Bmp(qint32 width, qint32 height, int bits, quint32 compression, const QByteArray &pixels,
               const QList<quint32> &masks = {}, quint32 infoSize = 40, const QByteArray &palette = {})
{
    QByteArray info = Le(infoSize, 4) + Le(quint32(width), 4) + Le(quint32(height), 4) + Le(1, 2) + Le(bits, 2) +
                      Le(compression, 4) + Le(pixels.size(), 4) + Le(3780, 4) + Le(3780, 4) +
                      Le(palette.size() / 4, 4) + Le(0, 4);
    QByteArray after = palette;
    for (quint32 m : masks)
        (infoSize > 40 ? info : after) += Le(m, 4);
    info.append(QByteArray(infoSize - qMin<qsizetype>(infoSize, info.size()), '\0'));
    const qint64 offset = 14 + infoSize + after.size();
    return "BM" + Le(offset + pixels.size(), 4) + Le(0, 4) + Le(offset, 4) + info + after + pixels;
}

// Pixels of 16 bits, every one `value`, in rows padded to 4 bytes.
QByteArray Pixels16(int side, quint16 value)
{
    QByteArray row;
    for (int x = 0; x < side; ++x)
        row += Le(value, 2);
    row.append(QByteArray((4 - row.size() % 4) % 4, '\0'));
    return row.repeated(side);
}

// The picture as the renderer writes it: white, one black pixel.
QByteArray Written(rotation::render::TImageFormat format, int side)
{
    TRaster picture;
    picture.SetSize(side, side);
    std::memset(picture.Bits(), 0xFF, picture.SizeInBytes());
    picture.ScanLine(1)[3] = picture.ScanLine(1)[4] = picture.ScanLine(1)[5] = 0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::string why;
    return rotation::render::WriteImage(picture, format, buffer, why) ? buffer.data() : QByteArray();
}

quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// The start of a PNG that declares width x height, as far as its header.
QByteArray PngHeader(quint32 width, quint32 height)
{
    const QByteArray chunk = "IHDR" + Be32(width) + Be32(height) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Be32(13) + chunk + Be32(Crc32(chunk));
}

// A plain PPM of side x side whose samples are `sample`, `count` of them.
QByteArray PlainPpm(int side, int largest, int sample, int count)
{
    QByteArray text = "P3\n" + QByteArray::number(side) + " " + QByteArray::number(side) + "\n" +
                      QByteArray::number(largest) + "\n";
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(sample) + (i + 1 < count ? " " : "");
    return text;
}

struct TRead {
    TStartPictureResult Result;
    std::string Why;
    TRaster Picture;
};

TRead Read(const QByteArray &bytes, int size)
{
    QTemporaryDir dir;
    TRead r{TStartPictureResult::Unreadable, "the test could not write its file", {}};
    QFile file(dir.filePath(QStringLiteral("picture")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return r;
    file.close();
    r.Why.clear();
    r.Result = ReadStartPicture(QFile::encodeName(file.fileName()), size, r.Picture, r.Why);
    return r;
}

} // namespace

class StartPictureTest : public QObject {
    Q_OBJECT

private slots:
    void refusedWithTheReason_data();
    void refusedWithTheReason();
    void narrowChannelsAreWidened_data();
    void narrowChannelsAreWidened();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void librariesSayNothingOfTheirOwn_data();
    void librariesSayNothingOfTheirOwn();
};

void StartPictureTest::refusedWithTheReason_data()
{
    using R = TStartPictureResult;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("why");
    const QString cut = QStringLiteral("the file is cut short");
    const QByteArray bmp = Written(rotation::render::TImageFormat::Bmp, 8); // 54 + 8 x 24 bytes
    QTest::newRow("BMP of its header and 6 bytes") << bmp.left(60) << 8 << int(R::Unreadable) << cut;
    QTest::newRow("BMP a byte short") << bmp.chopped(1) << 8 << int(R::Unreadable) << cut;
    QByteArray farOffset = bmp;
    farOffset.replace(10, 4, Le(10'000'000, 4));
    QTest::newRow("BMP whose pixels start past its end") << farOffset << 8 << int(R::Unreadable) << cut;
    // 8 rows of one run each (8 of colour 0) and the end of the line, then
    // the end of the picture; cut after 5 rows
    const QByteArray palette = Le(0xFFFFFF, 4) + Le(0, 4);
    const QByteArray runs = QByteArray("\x08\x00\x00\x00", 4).repeated(8) + QByteArray("\x00\x01", 2);
    QTest::newRow("RLE BMP without its last rows")
        << Bmp(8, 8, 8, 1, runs, {}, 40, palette).chopped(3 * 4 + 2) << 8 << int(R::Unreadable) << cut;
    const QByteArray png = Written(rotation::render::TImageFormat::Png, 8);
    QTest::newRow("PNG cut in two") << png.left(png.size() / 2) << 8 << int(R::Unreadable) << cut;
    QTest::newRow("PPM a byte short") << Written(rotation::render::TImageFormat::Ppm, 8).chopped(1) << 8
                                      << int(R::Unreadable) << cut;
    QTest::newRow("plain PPM a sample short")
        << PlainPpm(8, 255, 255, 3 * 64 - 1) << 8 << int(R::Unreadable) << cut;

    // Qt's reader takes a sample above the largest value as it comes.
    QTest::newRow("plain PPM, 300 of 255") << PlainPpm(8, 255, 300, 3 * 64) << 8 << int(R::Unreadable)
                                           << "a value of 300 is above the largest the file declares, 255";
    QTest::newRow("plain PPM, 101 of 100") << PlainPpm(8, 100, 101, 3 * 64) << 8 << int(R::Unreadable)
                                           << "a value of 101 is above the largest the file declares, 100";
    QTest::newRow("PPM of bytes, 101 of 100")
        << QByteArray("P6\n8 8\n100\n") + QByteArray(3 * 64 - 1, 100) + char(101) << 8 << int(R::Unreadable)
        << "a value of 101 is above the largest the file declares, 100";
    QTest::newRow("PPM of 16 bits, 1001 of 1000")
        << QByteArray("P6 8 8 1000 ") + QByteArray("\x03\xe8", 2).repeated(3 * 64 - 1) + QByteArray("\x03\xe9", 2)
        << 8 << int(R::Unreadable) << "a value of 1001 is above the largest the file declares, 1000";

    // The size the header declares, however large: Qt's readers refuse
    // some of these headers before they tell the size.
    const QString wrong = QStringLiteral("the picture is %1 pixels, not 500 x 500 (--size)");
    QTest::newRow("PPM of 100000 x 100000")
        << QByteArray("P6\n100000 100000\n255\n") << 500 << int(R::WrongSize) << wrong.arg("100000 x 100000");
    QTest::newRow("BMP of 100000 x 100000")
        << Bmp(100000, 100000, 24, 0, {}) << 500 << int(R::WrongSize) << wrong.arg("100000 x 100000");
    QTest::newRow("BMP of 100000 x 100000, top-down")
        << Bmp(100000, -100000, 24, 0, {}) << 500 << int(R::WrongSize) << wrong.arg("100000 x 100000");
    QTest::newRow("PNG of 2000000 x 2000000")
        << PngHeader(2000000, 2000000) << 500 << int(R::WrongSize) << wrong.arg("2000000 x 2000000");
    // A number past what a side can be is not shown as another number.
    const QString tooLarge = QStringLiteral("the picture is too large (its %1 more than 2147483647 pixels), not "
                                            "500 x 500 (--size)");
    QTest::newRow("PPM 99999999999999999999 wide") << QByteArray("P6\n99999999999999999999 500\n255\n") << 500
                                                   << int(R::WrongSize) << tooLarge.arg("width is");
    QTest::newRow("PPM 2147483648 high")
        << QByteArray("P6\n500 2147483648\n255\n") << 500 << int(R::WrongSize) << tooLarge.arg("height is");
    QTest::newRow("PPM of two sides too large") << QByteArray("P3 2147483648 99999999999 255 ") << 500
                                                << int(R::WrongSize) << tooLarge.arg("width and height are");
    QTest::newRow("PPM 2147483647 wide, the largest number shown")
        << QByteArray("P6\n2147483647 500\n255\n") << 500 << int(R::WrongSize) << wrong.arg("2147483647 x 500");
    QTest::newRow("PNG 4294967295 wide")
        << PngHeader(4294967295u, 500) << 500 << int(R::WrongSize) << tooLarge.arg("width is");
}

void StartPictureTest::refusedWithTheReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, size);
    QFETCH(int, result);
    QFETCH(QString, why);
    const TRead r = Read(bytes, size);
    QCOMPARE(QString::fromStdString(r.Why), why);
    QCOMPARE(int(r.Result), result);
    QCOMPARE(r.Picture.Width(), 0); // nothing taken from it
}

void StartPictureTest::narrowChannelsAreWidened_data()
{
    // The colour every pixel of the picture reads as. A channel of n bits
    // whose largest value is 2^n - 1 is read as its value times 255 over
    // that, to the nearest: 16 of 31 is 131.6, 132; 32 of 63 is 129.5, 130;
    // 8 of 15 is 136.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRgb>("colour");
    const QList<quint32> rgb565{0xF800, 0x07E0, 0x001F};
    const QList<quint32> argb1555{0x7C00, 0x03E0, 0x001F, 0x8000};
    const QList<quint32> argb4444{0x0F00, 0x00F0, 0x000F, 0xF000};
    QTest::newRow("16 bits, white") << Bmp(2, 2, 16, 0, Pixels16(2, 0x7FFF)) << qRgb(255, 255, 255);
    QTest::newRow("16 bits, 16 of 31") << Bmp(2, 2, 16, 0, Pixels16(2, 0x4210)) << qRgb(132, 132, 132);
    QTest::newRow("16 bits, red") << Bmp(2, 2, 16, 0, Pixels16(2, 0x7C00)) << qRgb(255, 0, 0);
    QTest::newRow("5-6-5, white") << Bmp(2, 2, 16, 3, Pixels16(2, 0xFFFF), rgb565) << qRgb(255, 255, 255);
    QTest::newRow("5-6-5, green 32 of 63") << Bmp(2, 2, 16, 3, Pixels16(2, 0x0400), rgb565) << qRgb(0, 130, 0);
    QTest::newRow("1 bit of alpha, opaque black")
        << Bmp(2, 2, 16, 3, Pixels16(2, 0x8000), argb1555, 108) << qRgb(0, 0, 0);
    QTest::newRow("1 bit of alpha, transparent black")
        << Bmp(2, 2, 16, 3, Pixels16(2, 0x0000), argb1555, 108) << qRgb(255, 255, 255);
    QTest::newRow("4 bits each, 8 of 15, opaque")
        << Bmp(2, 2, 16, 3, Pixels16(2, 0xF888), argb4444, 108) << qRgb(136, 136, 136);
    // 8 bits a channel stay as they are
    QTest::newRow("32 bits in fields of 8, 128")
        << Bmp(2, 2, 32, 3, QByteArray("\x80\x80\x80\x00", 4).repeated(4), {0xFF0000, 0xFF00, 0xFF})
        << qRgb(128, 128, 128);
}

void StartPictureTest::narrowChannelsAreWidened()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRgb, colour);
    const TRead r = Read(bytes, 2);
    QCOMPARE(QString::fromStdString(r.Why), QString());
    QCOMPARE(r.Result, TStartPictureResult::Read);
    const QImage read = rotation::qt::RasterToImage(r.Picture);
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1)})
        QCOMPARE(QColor(read.pixel(p)), QColor(colour));
}

void StartPictureTest::onlyRegularFilesAreRead_data()
{
    // A FIFO would keep the read waiting for ever; a device may do
    // something when it is opened.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    const QString notRegular = "not a regular file (a FIFO, a device or a socket); only regular files are read";
    QTest::newRow("a FIFO") << "fifo" << notRegular;
    QTest::newRow("a device") << "/dev/null" << notRegular;
    QTest::newRow("a link to a device") << "link" << notRegular;
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    QTest::newRow("nothing") << "none"
                             << "No such file or directory";
}

void StartPictureTest::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("from")));
    if (kind == "fifo")
        QVERIFY(mkfifo(name, 0600) == 0);
    else if (kind == "folder")
        QVERIFY(mkdir(name, 0700) == 0);
    else if (kind == "link")
        QVERIFY(symlink("/dev/null", name) == 0);
    else if (kind.startsWith('/'))
        name = QFile::encodeName(kind);
    TRaster picture;
    std::string said;
    QCOMPARE(ReadStartPicture(name, 8, picture, said), TStartPictureResult::Unreadable);
    QCOMPARE(QString::fromStdString(said), why);
}

void StartPictureTest::librariesSayNothingOfTheirOwn_data()
{
    // libpng prints its errors on standard error itself, whatever Qt's
    // reader then says; the reason is the renderer's one line.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    const QByteArray png = Written(rotation::render::TImageFormat::Png, 8);
    QByteArray badCrc = png;
    badCrc[29] = char(badCrc[29] ^ 1); // the header's check sum
    QTest::newRow("cut short") << png.left(png.size() / 2) << "the file is cut short";
    QTest::newRow("a check sum that does not match") << badCrc << "libpng error: IHDR: CRC error";
}

void StartPictureTest::librariesSayNothingOfTheirOwn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const rotation::qt::THeldStandardError terminal;
    const TRead r = Read(bytes, 8);
    QCOMPARE(r.Result, TStartPictureResult::Unreadable);
    QCOMPARE(QString::fromStdString(r.Why), why);
    QCOMPARE(terminal.Text(), QByteArray());
}

ROTATION_APP_TEST(StartPictureTest);

#include "startpicture_test.moc"
