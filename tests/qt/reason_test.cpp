// The reason, the explanation's first layer, read as a student reads it: a
// few plain sentences that name the pixels and what happened, numbers to two
// places at most and no hex, every term it uses said once below it; and the
// numbers below it, the same as the JSON's.
#include "render/explainjson.h"
#include "rendertest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>

using namespace rendertest;

namespace {

struct TExplained {
    QString reason;
    QString numbers;
    QJsonObject json;
};

// The pixel (x, y) explained after the scan at `angle` of the program's
// picture, or (with an `ink` pixel) of a picture of size x size all white but
// that one black pixel.
TExplained Explained(const std::string &angle, int x, int y, int size = 500, QPoint ink = QPoint(-1, -1))
{
    TRenderOptions o;
    o.Angle = angle;
    o.Size = size;
    o.Explain = true;
    o.FromPicture = ink.x() >= 0;
    TRenderer r(o);
    if (o.FromPicture)
        std::memset(r.From.ScanLine(ink.y()) + 3 * ink.x(), 0, 3);
    if (!r.Run())
        qFatal("the renderer failed at %s", angle.c_str());
    const rotation::TPixelExplainer explainer = r.Explainer();
    const rotation::TPixelExplanation e = explainer.Explain(rotation::TPoint{x, y});
    TExplained said;
    said.reason = QString::fromStdString(rotation::ExplanationReason(e, explainer.Facts()));
    said.numbers = QString::fromStdString(rotation::ExplanationText(e, explainer.Facts(), false));
    said.json = QJsonDocument::fromJson(rotation::render::ExplanationJson(e, explainer.Facts(), nullptr)).object();
    return said;
}

// The pixel (x, y) explained after `method` turned the program's picture by
// `angle`: its reason, and its JSON.
TExplained ExplainedByMethod(rotation::TScanMethod method, const std::string &angle, int x, int y)
{
    TRenderOptions o;
    o.Angle = angle;
    o.Method = method;
    o.Explain = true;
    TRenderer r(o);
    if (!r.Run())
        qFatal("the renderer failed at %s", angle.c_str());
    const rotation::TMethodExplanation e = r.ExplainByMethod(rotation::TPoint{x, y});
    TExplained said;
    said.reason = QString::fromStdString(e.Reason);
    said.numbers = QString::fromStdString(e.Words);
    said.json = QJsonDocument::fromJson(rotation::render::MethodExplanationJson(e)).object();
    return said;
}

// The reason reads as sentences a student can read: it says `said`, in two
// to four sentences with no hex and no number to more than two places, and
// below them says each term it uses once (those in `defines` among them)
// and none it does not use.
void CheckReads(const QString &reason, const QStringList &said, const QStringList &defines)
{
    const qsizetype termsAt = reason.indexOf(QStringLiteral("\nThe words:\n"));
    const QString sentences = termsAt < 0 ? reason : reason.left(termsAt);
    for (const QString &words : said)
        QVERIFY2(sentences.contains(words), qPrintable(words + QStringLiteral("\nin\n") + reason));
    const qsizetype ends = sentences.count(QRegularExpression(QStringLiteral("\\.( |\\n|$)")));
    QVERIFY2(ends >= 2 && ends <= 4, qPrintable(reason));
    QVERIFY2(!reason.contains(QStringLiteral("0x")), qPrintable(reason));
    QVERIFY2(!reason.contains(QRegularExpression(QStringLiteral("#[0-9A-F]{6}"))), qPrintable(reason));
    QVERIFY2(!sentences.contains(QRegularExpression(QStringLiteral("\\d\\.\\d{3}"))), qPrintable(reason));
    for (const char *term : {"world point", "turned back", "halfway", "shear", "ink", "coverage"}) {
        const QString t = QString::fromLatin1(term);
        const bool used = sentences.contains(
            QRegularExpression(QStringLiteral("\\b") + t, QRegularExpression::CaseInsensitiveOption));
        const bool defined = reason.count(QStringLiteral("\n  ") + t + QStringLiteral(": ")) == 1;
        QVERIFY2(used == defined, qPrintable(t + QStringLiteral("\nin\n") + reason));
        QVERIFY2(!defines.contains(t) || defined, qPrintable(t + QStringLiteral("\nin\n") + reason));
    }
}

} // namespace

class ReasonTest : public QObject {
    Q_OBJECT

private slots:
    void readsAsSentences_data();
    void readsAsSentences();
    void everyMethodReadsAsSentences_data();
    void everyMethodReadsAsSentences();
    void numbersAreTheJsonsNumbers();
};

void ReasonTest::readsAsSentences_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QStringList>("said");    // what it must say, in these words
    QTest::addColumn<QStringList>("defines"); // the terms it must explain
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("ink"); // the one black pixel of a picture of one's own; none: the text
    const QPoint text(-1, -1);
    QTest::newRow("a hole") << "60" << 150 << 11
                            << QStringList{"It is a hole in the rotated copy", "(419, 304)", "(150.11, 11.51)",
                                           "(150, 12)"}
                            << QStringList{"world point", "turned back"} << 500 << text;
    QTest::newRow("written twice") << "60" << 177 << 18
                                   << QStringList{"the scan wrote it twice", "(427, 331)", "(177, 18)"}
                                   << QStringList{"world point"} << 500 << text;
    QTest::newRow("a copy of a copy") << "-10" << 196 << 382
                                      << QStringList{"a copy of a copy of a copy of the text (generation 3)",
                                                     "(192, 354)", "(170, 302)"}
                                      << QStringList{"world point"} << 500 << text;
    QTest::newRow("the text") << "60" << 330 << 337
                              << QStringList{"part of the text; the scan never wrote it", "(134, 105)"}
                              << QStringList{"world point"} << 500 << text;
    QTest::newRow("the clearing, not covered")
        << "60" << 5 << 490 << QStringList{"as the clearing left it", "outside the picture"}
        << QStringList{"turned back"} << 500 << text;
    // On 16 x 16 pixels a pixel is 0.2 world units and the world origin lies
    // on column 1: at 90 degrees the world point (0, -0.5) of pixel (1, 15)
    // turns to (0.5, 0) and lands at x 0.5 x 5 + 1 = 3.5, halfway between
    // columns 3 and 4 (the stored double absorbs the cosine's 6e-17).
    QTest::newRow("a tie") << "90" << 4 << 13
                           << QStringList{"the scan wrote it once", "(1, 15)", "(3.5, 12.5), in pixel (4, 13)",
                                          "its x, 3.5, is halfway and goes to the even 4"}
                           << QStringList{"world point", "halfway"} << 16 << QPoint(1, 15);
}

void ReasonTest::readsAsSentences()
{
    QFETCH(QString, angle);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QStringList, said);
    QFETCH(QStringList, defines);
    QFETCH(int, size);
    QFETCH(QPoint, ink);
    CheckReads(Explained(angle.toStdString(), x, y, size, ink).reason, said, defines);
}

void ReasonTest::everyMethodReadsAsSentences_data()
{
    using rotation::TScanMethod;
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("defines");
    const auto row = [](const char *name, TScanMethod m, const char *angle, int x, int y) -> QTestData & {
        return QTest::newRow(name) << static_cast<int>(m) << QString::fromLatin1(angle) << x << y;
    };
    // The same pixel as the program's hole: the inverse reads (419, 304).
    // (The text's soft edges, and so the blends' inks, depend on the fonts'
    // rendering: only the geometry is held to the digit.)
    row("inverse, painted", TScanMethod::Inverse, "60", 150, 11)
        << QStringList{"dark red (200, 0, 0) after the inverse method, turned by 60°", "(419.39, 303.65)",
                       "in pixel (419, 304)", "was not white before the scan"}
        << QStringList{"world point", "turned back"};
    row("inverse, outside", TScanMethod::Inverse, "60", 5, 490)
        << QStringList{"white after the inverse method", "outside the picture", "keeps its colour"}
        << QStringList{"turned back"};
    row("shear, painted", TScanMethod::Shear, "60", 150, 11)
        << QStringList{"1 quarter turn and -30°", "exactly one pixel, (419, 303)", "(149.24, 11.01)"}
        << QStringList{"shear", "world point"};
    // A quarter turn is one move of the grid: no shear, the exact pixel.
    row("shear, a quarter turn", TScanMethod::Shear, "90", 100, 100)
        << QStringList{"The angle is 1 quarter turn, one move of the whole grid", "exactly one pixel, (322, 459)",
                       "(99.63, 99.88), in pixel (100, 100), this very pixel"}
        << QStringList{"shear", "world point"};
    row("bilinear, blended", TScanMethod::Bilinear, "60", 150, 11)
        << QStringList{"is of the colour (", "(419.39, 303.65)",
                       "(419, 303), (420, 303), (419, 304) and (420, 304)", "a coverage of 0."}
        << QStringList{"turned back", "ink", "coverage"};
    row("bilinear, nothing around", TScanMethod::Bilinear, "60", 5, 490)
        << QStringList{"gives no coverage, so the pixel keeps its colour"} << QStringList{"ink", "coverage"};
    row("exact, covered", TScanMethod::Exact, "60", 150, 11)
        << QStringList{"the squares of 4 pixels cover part of this one", "of its area, from pixel (419, 304)",
                       "a coverage of 0."}
        << QStringList{"ink", "coverage"};
    row("exact, not covered", TScanMethod::Exact, "60", 5, 490)
        << QStringList{"None of the turned squares covers any of this pixel"} << QStringList{"ink"};
}

void ReasonTest::everyMethodReadsAsSentences()
{
    QFETCH(int, method);
    QFETCH(QString, angle);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QStringList, said);
    QFETCH(QStringList, defines);
    const TExplained e = ExplainedByMethod(static_cast<rotation::TScanMethod>(method), angle.toStdString(), x, y);
    CheckReads(e.reason, said, defines);
    // One explanation: the JSON carries the same reason, and the numbers
    // below it are the JSON's to the digit.
    QCOMPARE(e.json[QStringLiteral("reason")].toString(), e.reason);
    for (const char *field : {"unrounded", "exact"})
        for (const QJsonValue v : e.json[QLatin1String(field)].toArray())
            QVERIFY2(e.numbers.contains(v.toString()),
                     qPrintable(v.toString() + QStringLiteral("\nin\n") + e.numbers));
}

// The numbers layer's values are the JSON's, to the digit: one explanation,
// written twice.
void ReasonTest::numbersAreTheJsonsNumbers()
{
    const TExplained hole = Explained("60", 150, 11);
    const QJsonObject back = hole.json[QStringLiteral("turned_back")].toObject();
    const QJsonArray unrounded = back[QStringLiteral("unrounded")].toArray();
    QVERIFY(!unrounded.isEmpty());
    for (const QJsonValue v : unrounded)
        QVERIFY2(hole.numbers.contains(v.toString()), qPrintable(v.toString()));
    QVERIFY2(hole.numbers.contains(QStringLiteral("x = 419.389893911667588355")), qPrintable(hole.numbers));
    QCOMPARE(hole.json[QStringLiteral("reason")].toString(), hole.reason);
    const TExplained copy = Explained("-10", 196, 382);
    for (const QJsonValue link : copy.json[QStringLiteral("chain")].toArray())
        for (const QJsonValue v : link.toObject()[QStringLiteral("unrounded")].toArray())
            QVERIFY2(copy.numbers.contains(v.toString()), qPrintable(v.toString()));
}

ROTATION_APP_TEST(ReasonTest);

#include "reason_test.moc"
