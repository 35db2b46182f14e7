// Where a file named on rotation-render's command line lands: links
// followed, and what is not a file that may be replaced refused.
#include "apptest.h"
#include "render/outputtarget.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using rotation::render::ResolveOutputTarget;
using rotation::render::TOutputTarget;

class OutputTargetTest : public QObject {
    Q_OBJECT

private slots:
    void outputTargets();
};

void OutputTargetTest::outputTargets()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray d = QFile::encodeName(dir.path());
    QFile(dir.filePath("file.png")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("folder.png");
    QVERIFY(mkfifo(d + "/fifo.png", 0600) == 0);
    QVERIFY(symlink("file.png", d + "/link.png") == 0);
    QVERIFY(symlink("link.png", d + "/chain.png") == 0);
    QVERIFY(symlink("missing.png", d + "/dangling.png") == 0);
    QVERIFY(symlink("loop-b.png", d + "/loop-a.png") == 0);
    QVERIFY(symlink("loop-a.png", d + "/loop-b.png") == 0);
    struct TCase {
        const char *name;
        const char *lands; // the file replaced, or nullptr when refused
        const char *why;
    };
    for (const TCase &c :
         {TCase{"file.png", "file.png", ""}, TCase{"new.png", "new.png", ""}, TCase{"link.png", "file.png", ""},
          TCase{"chain.png", "file.png", ""}, TCase{"dangling.png", "missing.png", ""},
          TCase{"folder.png", nullptr, "it is a folder"}, TCase{"fifo.png", nullptr, "not a regular file"},
          TCase{"loop-a.png", nullptr, "Too many levels of symbolic links"},
          TCase{"file.png/x.png", nullptr, "Not a directory"}}) {
        TOutputTarget t;
        std::string why;
        const bool ok = ResolveOutputTarget(d + '/' + c.name, t, why);
        QVERIFY2(ok == (c.lands != nullptr), c.name);
        if (ok)
            QCOMPARE(t.Key, QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()) + '/' + c.lands);
        else
            QVERIFY2(QByteArray::fromStdString(why).startsWith(c.why), why.c_str());
    }
}

ROTATION_APP_TEST(OutputTargetTest);

#include "rendertargets_test.moc"
