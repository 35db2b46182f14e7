// The files rotation-render writes: image files that read back as the
// picture, a failing device reported, and files written whole or not at all,
// put in place together.
#include "render/imagefile.h"
#include "render/outputfile.h"
#include "rendertest.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <png.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using rotation::render::ImageFormatFor;
using rotation::render::ResolveOutputTarget;
using rotation::render::TImageFormat;
using rotation::render::TOutputFile;
using rotation::render::TOutputTarget;

using namespace rendertest;

namespace {

bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The picture in a PNG as libpng reads it, blue-green-red and unpadded, or
// nothing where libpng refuses the file.
std::vector<std::uint8_t> ReadPngWithLibpng(const QByteArray &file, int &width, int &height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.constData(), static_cast<std::size_t>(file.size())))
        return {};
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

QByteArray ReadWhole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class FileWritingTest : public QObject {
    Q_OBJECT

private slots:
    void filesReadBackAsThePicture_data();
    void filesReadBackAsThePicture();
    void pngReadsBackByLibpng_data();
    void pngReadsBackByLibpng();
    void failingDeviceIsReported_data();
    void failingDeviceIsReported();
    void outputFileReplacesOnlyWhenFinished();
    void replacedFileLosesTheSetIdBits_data();
    void replacedFileLosesTheSetIdBits();
    void outputFilesArePutInPlaceTogether_data();
    void outputFilesArePutInPlaceTogether();
};

void FileWritingTest::filesReadBackAsThePicture_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name : {"a.png", "a.bmp", "a.ppm", "A.PNG"})
        QTest::newRow(name) << QByteArray(name);
}

void FileWritingTest::filesReadBackAsThePicture()
{
    QFETCH(QByteArray, name);
    // 37 pixels: rows of 111 bytes, padded to 112 in the picture, not in PPM;
    // -10 gives red copies, so a swap of red and blue shows.
    const TRenderer r = Rendered("-10", 37, false);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::string why;
    QVERIFY(WriteImage(r.Surface.Bitmap, *ImageFormatFor(name), buffer, why));
    QImage read;
    QVERIFY(read.loadFromData(buffer.data()));
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), PictureOf(r));
    if (!name.endsWith("ppm")) // PPM has no resolution
        QCOMPARE(read.dotsPerMeterX(), 3780);
}

void FileWritingTest::pngReadsBackByLibpng_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("angle");
    // an odd width (rows padded in the picture, not in the file), a picture
    // of one pixel, and one of many colours: the scan's red over the text
    QTest::newRow("37, -10") << 37 << QByteArray("-10");
    QTest::newRow("1, 60") << 1 << QByteArray("60");
    QTest::newRow("301, 60") << 301 << QByteArray("60");
}

void FileWritingTest::pngReadsBackByLibpng()
{
    QFETCH(int, size);
    QFETCH(QByteArray, angle);
    const TRenderer r = Rendered(angle.toStdString(), size, false);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::string why;
    QVERIFY(WriteImage(r.Surface.Bitmap, TImageFormat::Png, buffer, why));
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> read = ReadPngWithLibpng(buffer.data(), width, height);
    QVERIFY(!read.empty());
    QCOMPARE(width, size);
    QCOMPARE(height, size);
    const rotation::TRaster &picture = r.Surface.Bitmap;
    const std::size_t rowBytes = static_cast<std::size_t>(size) * 3;
    for (int y = 0; y < size; ++y)
        QVERIFY2(std::memcmp(read.data() + y * rowBytes, picture.ScanLine(y), rowBytes) == 0,
                 qPrintable(QString::number(y)));
}

void FileWritingTest::failingDeviceIsReported_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("png") << int(TImageFormat::Png);
    QTest::newRow("bmp") << int(TImageFormat::Bmp);
    QTest::newRow("ppm") << int(TImageFormat::Ppm);
}

void FileWritingTest::failingDeviceIsReported()
{
    // /dev/full takes nothing: every write fails with ENOSPC.
    QFETCH(int, format);
    QFile full(QStringLiteral("/dev/full"));
    QVERIFY2(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered),
             qPrintable(QLatin1String("Linux always has /dev/full: ") + full.errorString()));
    const TRenderer r = Rendered("60", 64, false);
    std::string why;
    QVERIFY(!WriteImage(r.Surface.Bitmap, TImageFormat(format), full, why));
    QVERIFY(!why.empty());
    QVERIFY2(full.errorString().contains(QLatin1String("No space left on device")),
             qPrintable(full.errorString()));
}

void FileWritingTest::outputFileReplacesOnlyWhenFinished()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath("kept.png"));
    {
        QFile f(dir.filePath("kept.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QVERIFY(chmod(path, 0640) == 0);
    TOutputTarget target;
    std::string why;
    QVERIFY(ResolveOutputTarget(path, target, why));
    {
        // written but dropped before it is put in place: nothing changes
        TOutputFile file(target);
        QVERIFY(file.Open());
        QCOMPARE(file.write("new bytes"), 9);
        QVERIFY(file.Finish());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.png"});
    QFile old(dir.filePath("kept.png"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    {
        TOutputFile file(target);
        QVERIFY(file.Open());
        file.write(QByteArray(200000, 'x')); // more than the buffer holds
        QVERIFY(file.Finish() && file.Replace());
    }
    QCOMPARE(QFileInfo(dir.filePath("kept.png")).size(), 200000);
    struct stat st {};
    QVERIFY(stat(path, &st) == 0);
    QCOMPARE(st.st_mode & 07777, 0640u); // the mode of the file replaced
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.png"});
}

void FileWritingTest::replacedFileLosesTheSetIdBits_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<uint>("kept");
    QTest::newRow("set-user-ID") << 04755u << 0755u;
    QTest::newRow("set-group-ID") << 02750u << 0750u;
    QTest::newRow("both, and sticky") << 07711u << 01711u;
}

void FileWritingTest::replacedFileLosesTheSetIdBits()
{
    // A picture written over a program keeps the program's mode, but not
    // the right to run with its owner's or group's rights.
    QFETCH(uint, mode);
    QFETCH(uint, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteWhole(dir.filePath("tool"), "#!/bin/sh\n"));
    const QByteArray path = QFile::encodeName(dir.filePath("tool"));
    QVERIFY(chmod(path, mode) == 0);
    struct stat st {};
    QVERIFY(stat(path, &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode); // the bits are there to lose
    TOutputTarget target;
    std::string why;
    QVERIFY(ResolveOutputTarget(path, target, why));
    TOutputFile file(target);
    QVERIFY(file.Open());
    file.write("picture");
    QVERIFY(file.Finish() && file.Replace());
    QVERIFY(stat(path, &st) == 0);
    QCOMPARE(st.st_mode & 07777, kept);
    QCOMPARE(ReadWhole(dir.filePath("tool")), QByteArray("picture"));
}

void FileWritingTest::outputFilesArePutInPlaceTogether_data()
{
    // What happens to the second file's name while both are being written;
    // the message that names it, or empty when both are put in place.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("a folder in its place") << "folder"
                                           << "it is a folder";
    QTest::newRow("a FIFO in its place") << "fifo"
                                         << "not a regular file";
    QTest::newRow("its link led elsewhere") << "relink"
                                            << "the name leads to another file now";
}

void FileWritingTest::outputFilesArePutInPlaceTogether()
{
    // -o and --before: both replaced, or, when the second can no longer be
    // replaced, neither, and no temporary file left.
    QFETCH(QString, change);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    QVERIFY(WriteWhole(dir.filePath("first.png"), "old first"));
    QVERIFY(WriteWhole(dir.filePath("real.png"), "old second"));
    QVERIFY(WriteWhole(dir.filePath("other.png"), "other"));
    QVERIFY(symlink("real.png", d + "/second.png") == 0);
    std::vector<std::unique_ptr<TOutputFile>> files;
    for (const char *name : {"first.png", "second.png"}) {
        TOutputTarget target;
        std::string why;
        QVERIFY(ResolveOutputTarget(d + '/' + name, target, why));
        files.push_back(std::make_unique<TOutputFile>(target));
        QVERIFY(files.back()->Open());
        files.back()->write(QByteArray("new ") + name);
        QVERIFY(files.back()->Finish());
    }
    const QByteArray second = d + "/real.png";
    if (change == "folder") {
        QVERIFY(unlink(second) == 0 && mkdir(second, 0700) == 0);
    } else if (change == "fifo") {
        QVERIFY(unlink(second) == 0 && mkfifo(second, 0600) == 0);
    } else if (change == "relink") {
        QVERIFY(unlink(d + "/second.png") == 0 && symlink("other.png", d + "/second.png") == 0);
    }
    const bool replaced = TOutputFile::ReplaceAll({files[0].get(), files[1].get()});
    QCOMPARE(replaced, error.isEmpty());
    QVERIFY2(files[1]->Error().find(error.toStdString()) != std::string::npos, files[1]->Error().c_str());
    QVERIFY(files[0]->Error().empty());
    QCOMPARE(ReadWhole(dir.filePath("first.png")),
             replaced ? QByteArray("new first.png") : QByteArray("old first"));
    if (replaced)
        QCOMPARE(ReadWhole(dir.filePath("real.png")), QByteArray("new second.png"));
    QCOMPARE(ReadWhole(dir.filePath("other.png")), QByteArray("other"));
    files.clear();
    QCOMPARE(QDir(dir.path()).entryList({".rotation-render-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

ROTATION_APP_TEST(FileWritingTest);

#include "renderfiles_test.moc"
