// rotation-render's command line: what it refuses, with the message, and
// the values it takes as given.
#include "apptest.h"
#include "render/rendercommandline.h"

#include <QtTest>

using rotation::render::ParseRenderCommandLine;
using rotation::render::TParsedRenderCommandLine;

namespace {

// The list holds only what follows the program name. It is copied into a vector because that is
// what ParseRenderCommandLine takes, so the tables can use Qt's list type.
TParsedRenderCommandLine Parsed(const QByteArrayList &arguments)
{
    return ParseRenderCommandLine(std::vector<QByteArray>(arguments.begin(), arguments.end()));
}

} // namespace

// Qt Test runs the private slots. It calls commandLineRejects once for each row that
// commandLineRejects_data adds, so a new refusal needs only a new row. The accepted command lines
// are checked in a plain slot without a table. Q_OBJECT in a .cpp file is why the .moc file is
// included at the end.
class RenderCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void commandLineRejects_data();
    void commandLineRejects();
    void commandLineTakesValuesAsGiven();
};

// Each row pairs a command line with the whole message expected, compared exactly, so a reworded
// message must be changed here too. Many rows carry a valid "-o a.png" so that the missing output
// cannot be what is refused.
void RenderCommandLineTest::commandLineRejects_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QString>("message");
    const QByteArray o = "-o", out = "a.png";
    QTest::newRow("unknown long option") << QByteArrayList{"--bogus", o, out} << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << QByteArrayList{"-x", o, out} << "unknown option '-x'";
    // A word after two dashes is quoted whole, '--x'. Letters run together after one dash are read
    // one at a time, so "-xy" in the next row is refused at its first letter, as '-x'.
    QTest::newRow("unknown letter, typed as a word") << QByteArrayList{"--x", o, out} << "unknown option '--x'";
    QTest::newRow("unknown letters run together") << QByteArrayList{"-xy", o, out} << "unknown option '-x'";
    QTest::newRow("value missing at the end") << QByteArrayList{o} << "-o needs a value";
    QTest::newRow("flag given a value") << QByteArrayList{"--stats=yes", o, out} << "--stats takes no value";
    QTest::newRow("stray argument") << QByteArrayList{o, out, "b.png"} << "unexpected argument 'b.png'";
    // After "--" even the name of a real option is a plain argument, and plain arguments are
    // refused.
    QTest::newRow("-- ends the options")
        << QByteArrayList{o, out, "--", "--stats"} << "unexpected argument '--stats'";
    QTest::newRow("no output") << QByteArrayList{"-a", "60"} << "-o FILE is required";
    // An empty value is still a value: the message differs from that of a lone -o, which has
    // nothing after it.
    QTest::newRow("empty output") << QByteArrayList{o, ""} << "-o needs a file name, not an empty one";
    // Nothing after the "=" counts as an empty value given. The parser must not take the next
    // argument, here -o, as the file name.
    QTest::newRow("empty before") << QByteArrayList{"--before=", o, out}
                                  << "--before needs a file name, not an empty one";
    QTest::newRow("empty from") << QByteArrayList{"--from", "", o, out}
                                << "--from needs a file name, not an empty one";
    QTest::newRow("empty frames") << QByteArrayList{"--frames", "", o, out}
                                  << "--frames needs a folder name, not an empty one";
    // The message names the option by its long form, --font, though -f was typed. The output
    // option goes the other way: --output is reported as -o.
    QTest::newRow("empty font") << QByteArrayList{"-f", "", o, out}
                                << "--font needs a face name, not an empty one";
    QTest::newRow("every without frames")
        << QByteArrayList{"--every", "5", o, out} << "--every needs --frames or -o FILE.gif";
    QTest::newRow("overwrite without frames")
        << QByteArrayList{"--overwrite", o, out} << "--overwrite needs --frames";
    // one of two places to write to would be dropped
    QTest::newRow("-o twice") << QByteArrayList{o, out, o, "b.png"}
                              << "-o is given more than once: 'a.png' and 'b.png'";
    // Both spellings count as the same option, and the message quotes the values in the order
    // typed, so 'b.png' comes first here.
    QTest::newRow("-o twice, spelt two ways")
        << QByteArrayList{"--output=b.png", "-oa.png"} << "-o is given more than once: 'b.png' and 'a.png'";
    QTest::newRow("--before twice") << QByteArrayList{"--before", "b.png", "--before", "c.png", o, out}
                                    << "--before is given more than once: 'b.png' and 'c.png'";
    QTest::newRow("--frames twice") << QByteArrayList{"--frames", "d", "--frames", "e", o, out}
                                    << "--frames is given more than once: 'd' and 'e'";
    // nor is one of two pixels to explain
    QTest::newRow("--explain twice") << QByteArrayList{"--explain", "1,1", "--explain", "150,11"}
                                     << "--explain is given more than once: '1,1' and '150,11'";
    // A GIF frame lasts 65535 hundredths of a second at most. 5 frames of
    // 500 rows at --every 100: 3276.75 s is 65535 each, 3276.76 s needs one
    // of 65536 (the delays add up to the play time exactly); one frame of
    // 64 rows: 655.36 s.
    const QString longest = "--duration '%1' would show a frame for %2 s; a GIF frame lasts 655.35 s at most "
                            "(more frames: a smaller --every)";
    // The second number in the message is the longest single frame, not the average: 327676
    // hundredths over 5 frames is 65535.2 each, so one frame must take 65536, shown as 655.36.
    QTest::newRow("duration a hundredth past the longest frame")
        << QByteArrayList{"--duration", "3276.76", "--every", "100", o, "a.gif"}
        << longest.arg("3276.76", "655.36");
    QTest::newRow("duration of the longest, one frame")
        << QByteArrayList{"--size", "64", "--every", "64", "--duration", "655.36", o, "a.gif"}
        << longest.arg("655.36", "655.36");
    // 3600 s is the top of --duration's own range, so only the limit on a single frame refuses it:
    // 3600 / 5 = 720.00 s.
    QTest::newRow("duration of an hour over 5 frames")
        << QByteArrayList{"--every", "100", "--duration", "3600", o, "a.gif"} << longest.arg("3600", "720.00");
    // A GIF frame of less than 2 hundredths plays longer than written:
    // 500 frames at --every 1 take 10 s at least (9.99 s needs one of 1);
    // 3 frames, 0.05 s: 2, 1 and 2 hundredths.
    const QString shortest =
        "%1 is too short for the scan's %2 frames: a GIF frame plays as written for 0.02 s at "
        "least, %3 s for them all (fewer frames: a larger --every)";
    QTest::newRow("duration of 5 s over every row")
        << QByteArrayList{"--duration", "5", "--every", "1", o, "a.gif"}
        << shortest.arg("--duration '5'", "500", "10.00");
    QTest::newRow("duration a hundredth short of the shortest frames")
        << QByteArrayList{"--duration", "9.99", "--every", "1", o, "a.gif"}
        << shortest.arg("--duration '9.99'", "500", "10.00");
    // The frames would end at 1.67, 3.33 and 5 hundredths. Rounded, that is 2, 3 and 5, which
    // leaves the middle frame 1 hundredth, below the 2 required.
    QTest::newRow("duration short of 3 frames, by rounding")
        << QByteArrayList{"--size", "3", "--every", "1", "--duration", "0.05", o, "a.gif"}
        << shortest.arg("--duration '0.05'", "3", "0.06");
    // No --duration is typed, so there is no value to quote, and the message names the default
    // instead. Changing the default duration or the default size of 500 changes this text.
    QTest::newRow("the default duration over every row")
        << QByteArrayList{"--every", "1", o, "a.gif"} << shortest.arg("the default --duration 5", "500", "10.00");
    // This value is below the range of --duration itself, so the message is the one about the
    // range, not the one that counts frames.
    QTest::newRow("duration of a hundredth at the defaults")
        << QByteArrayList{"--duration", "0.01", o, "a.gif"}
        << "--duration wants seconds from 0.02 to 3600, not '0.01'";
    // the seconds of --pace, by the same rule, in --duration's own range
    const QString duration = "--duration wants seconds from 0.02 to 3600, not '%1'";
    // 0.019 and 3600.01 lie just outside the two ends. "1e2" would be 100, well within the range,
    // so it is refused for its form, as are the leading blank and the comma.
    for (const char *bad : {"0", "0.019", "3600.01", "-1", "1e2", "inf", " 5", "5,5"})
        QTest::addRow("duration '%s'", bad) << QByteArrayList{"--duration", bad, o, "a.gif"} << duration.arg(bad);
    const QString size = "--size wants a whole number from 1 to 20000, not '%1'";
    // 0 and 20001 lie just outside the range. The twenty nines do not fit in 64 bits and must be
    // refused, not wrapped into some valid size. The message shows a tab as \x09, so the expected
    // text is changed to match, while blanks stay as they are.
    for (const char *bad : {" 5", "5 ", "\t5", "5x", "0", "20001", "-3", "", "0x10", "99999999999999999999"})
        QTest::addRow("size '%s'", bad)
            << QByteArrayList{"--size", bad, o, out} << size.arg(QString::fromLatin1(bad).replace('\t', "\\x09"));
    QTest::newRow("height past the limit") << QByteArrayList{"--height", "-2001", o, out}
                                           << "--height wants a whole number from -2000 to 2000, not '-2001'";
    // --frames is given so that the 0 is the only thing wrong; without it, --every could be
    // refused for having no frames to apply to.
    QTest::newRow("every zero") << QByteArrayList{"--frames", "d", "--every", "0", o, out}
                                << "--every wants a whole number from 1 to 20000, not '0'";
    QTest::newRow("colour by name") << QByteArrayList{"--color", "red", o, out}
                                    << "--color wants #RRGGBB, not 'red'";
    QTest::newRow("colour too short") << QByteArrayList{"--color", "#fff", o, out}
                                      << "--color wants #RRGGBB, not '#fff'";
    // With the blank this has seven characters, as many as a proper #RRGGBB, so checking the
    // length alone would let it through.
    QTest::newRow("colour with a blank")
        << QByteArrayList{"--color", "#00000 ", o, out} << "--color wants #RRGGBB, not '#00000 '";
    QTest::newRow("unknown format") << QByteArrayList{o, "a.tif"}
                                    << "cannot tell the image format of 'a.tif': use .png, .bmp, .ppm or .gif";
    // The only dot is in the folder's name. The extension must come from the last part of the
    // path, or this would pass as a .png.
    QTest::newRow("no extension")
        << QByteArrayList{o, "dir.png/picture"}
        << "cannot tell the image format of 'dir.png/picture': use .png, .bmp, .ppm or .gif";
    QTest::newRow("before's format") << QByteArrayList{"--before", "b.txt", o, out}
                                     << "cannot tell the image format of 'b.txt': use .png, .bmp, .ppm or .gif";
    // bytes that are not text, and escapes that would drive a terminal
    QTest::newRow("unprintable bytes quoted")
        << QByteArrayList{o, "bad\xff\x1b[31m.tif"}
        << "cannot tell the image format of 'bad\\xff\\x1b[31m.tif': use .png, "
           ".bmp, .ppm or .gif";
    QTest::newRow("rows past the height")
        << QByteArrayList{"--rows", "501", o, out} << "--rows wants a whole number from 0 to 500, not '501'";
    // The upper limit of --rows is the picture's size, not a fixed 500: with --size 64 the range
    // ends at 64, and 65 is the first value refused.
    QTest::newRow("rows past a smaller size") << QByteArrayList{"--size", "64", "--rows", "65", o, out}
                                              << "--rows wants a whole number from 0 to 64, not '65'";
    QTest::newRow("rows negative") << QByteArrayList{"--rows", "-1", o, out}
                                   << "--rows wants a whole number from 0 to 500, not '-1'";
    QTest::newRow("rows not a number") << QByteArrayList{"--rows", "12a", o, out}
                                       << "--rows wants a whole number from 0 to 500, not '12a'";
    QTest::newRow("rows twice") << QByteArrayList{"--rows", "1", "--rows", "2", o, out}
                                << "--rows is given more than once: '1' and '2'";
    QTest::newRow("rows with an animation")
        << QByteArrayList{"--rows", "9", o, "a.gif"}
        << "--rows writes the picture of one moment, not the animation 'a.gif'";
    QTest::newRow("rows with frames") << QByteArrayList{"--rows", "9", "--frames", "d", o, out}
                                      << "--rows stops the scan, and --frames needs the whole scan";
    QTest::newRow("rows with faults") << QByteArrayList{"--rows", "9", "--faults", o, out}
                                      << "--rows stops the scan, and --faults needs the whole scan";
    // There is no -o here, yet the conflict is what must be reported, not a missing output.
    QTest::newRow("rows with compare") << QByteArrayList{"--rows", "9", "--compare", "c.png"}
                                       << "--rows stops the scan, and --compare needs the whole scan";
    // A quoted value is cut after 60 characters and marked with "...", so 100 sevens appear as 60.
    QTest::newRow("long value cut") << QByteArrayList{"--size", QByteArray(100, '7'), o, out}
                                    << size.arg(QString(60, '7') + "...");
    // The sweep's range, whole or refused; its plot only with it, as SVG.
    const QString sweep = QStringLiteral("--sweep wants FROM:TO:STEP: %1");
    QTest::newRow("sweep backwards") << QByteArrayList{"--sweep", "10:-10:1"}
                                     << sweep.arg("TO '-10' is below FROM '10'");
    // A step of 0 would never get from FROM to TO.
    QTest::newRow("sweep no step") << QByteArrayList{"--sweep", "0:10:0"} << sweep.arg("STEP '0' is not above 0");
    QTest::newRow("sweep not a number") << QByteArrayList{"--sweep", "0:ten:1"}
                                        << sweep.arg("TO 'ten' is not a number (a decimal, as -180 or 0.5)");
    QTest::newRow("sweep of two numbers")
        << QByteArrayList{"--sweep", "-180:180"}
        << sweep.arg("'-180:180' is not FROM:TO:STEP (three numbers, as -180:180:1)");
    // Both ends count: 360 / 0.05 is 7200 steps and so 7201 angles. The suggested step of 0.1
    // gives 3600 steps and 3601 angles, exactly the limit.
    QTest::newRow("sweep too many angles")
        << QByteArrayList{"--sweep", "-180:180:0.05"}
        << sweep.arg("'-180:180:0.05' holds 7201 angles; at most 3601 (as -180:180:0.1)");
    QTest::newRow("sweep twice") << QByteArrayList{"--sweep", "0:1:1", "--sweep", "0:2:1"}
                                 << "--sweep is given more than once: '0:1:1' and '0:2:1'";
    QTest::newRow("plot without sweep")
        << QByteArrayList{"--plot", "p.svg", o, out} << "--plot needs --sweep FROM:TO:STEP";
    QTest::newRow("plot not an svg") << QByteArrayList{"--sweep", "0:1:1", "--plot", "p.png"}
                                     << "--plot writes an .svg, not 'p.png'";
}

void RenderCommandLineTest::commandLineRejects()
{
    // The names and types fetched must match the columns added in commandLineRejects_data.
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, message);
    const TParsedRenderCommandLine p = Parsed(arguments);
    // QCOMPARE leaves the function when it fails, so a command line wrongly accepted shows up as a
    // wrong action before the messages are compared.
    QCOMPARE(p.Action, TParsedRenderCommandLine::TAction::UsageError);
    QCOMPARE(QString::fromStdString(p.Error), message);
}

void RenderCommandLineTest::commandLineTakesValuesAsGiven()
{
    using TAction = TParsedRenderCommandLine::TAction;
    // attached, separate and "=" values, and values that start with "-"
    for (const QByteArrayList &args :
         {QByteArrayList{"-a-60", "-o", "a.png"}, QByteArrayList{"-a", "-60", "-oa.png"},
          QByteArrayList{"--angle=-60", "--output=a.png"},
          QByteArrayList{"--angle", "-60", "-o", "a.png", "--"}}) {
        // After -a or --angle, "-60" must be taken as the value and not as an option. A closing
        // "--" with nothing after it is accepted.
        const TParsedRenderCommandLine p = Parsed(args);
        QCOMPARE(p.Action, TAction::Run);
        QCOMPARE(p.Args.Render.Angle, std::string("-60"));
        QCOMPARE(p.Args.Output, QByteArray("a.png"));
    }
    // file names and texts are the bytes given, whatever their encoding
    const TParsedRenderCommandLine p =
        Parsed({"-o",     "bad\xff.png", "--before",        "b\xc3\xa1.PPM", "-a",
                "60\xb0", "-f",          "Times New Roman", "--height",      "-90",
                "--size", "+64",         "--frames",        "d\xfe",         "--every",
                "7",      "--stats",     "--bold",          "--color",       "#C80000"});
    // The upper-case .PPM is accepted as an extension and the name keeps its case. The angle stays
    // text, so "60\xb0" passes although it is no plain number, while --size "+64" is turned into
    // the number 64.
    QCOMPARE(p.Action, TAction::Run);
    QCOMPARE(p.Args.Output, QByteArray("bad\xff.png"));
    QCOMPARE(p.Args.Before, QByteArray("b\xc3\xa1.PPM"));
    QCOMPARE(p.Args.Frames, QByteArray("d\xfe"));
    QCOMPARE(p.Args.Render.Angle, std::string("60\xb0"));
    QCOMPARE(p.Args.Render.Font.Name, std::string("Times New Roman"));
    QCOMPARE(p.Args.Render.Font.Height, -90);
    QCOMPARE(p.Args.Render.Size, 64);
    QCOMPARE(p.Args.Every, 7);
    // WantBefore has no option of its own in this command line; giving --before with a file name
    // is what sets it.
    QVERIFY(p.Args.Render.Stats && p.Args.Render.WantBefore && p.Args.Render.Font.Bold);
    // C8 in hexadecimal is 12 * 16 + 8 = 200, the red part.
    QCOMPARE(p.Args.Render.Font.Color, rotation::RGBToColor(200, 0, 0));
    // Naming a folder with --frames does not by itself allow overwriting; that takes --overwrite,
    // as the next check shows.
    QVERIFY(!p.Args.Overwrite);
    QVERIFY(Parsed({"--frames", "d", "--overwrite", "-o", "a.png"}).Args.Overwrite);
    // the longest frame a GIF can show, just: 65535 hundredths
    for (const QByteArrayList &args :
         {QByteArrayList{"--duration", "3276.75", "--every", "100", "-o", "a.gif"},
          QByteArrayList{"--size", "64", "--every", "64", "--duration", "655.35", "-o", "a.gif"}}) {
        // These are the accepted neighbours of the refused 3276.76 and 655.36, so the limit is
        // held from both sides. If one is refused, the parser's own message is printed.
        const TParsedRenderCommandLine longest = Parsed(args);
        QVERIFY2(longest.Action == TAction::Run, longest.Error.c_str());
    }
    // help and version win over a missing -o
    QCOMPARE(Parsed({"-h"}).Action, TAction::Help);
    // Options before --version are still parsed, and the version is shown although no -o follows.
    QCOMPARE(Parsed({"-a", "5", "--version"}).Action, TAction::Version);
    // the defaults are the program's
    const TParsedRenderCommandLine d = Parsed({"-o", "a.bmp"});
    // The default angle is also kept as text. The refusal rows that say "0 to 500", or count 5 or
    // 500 frames without a --size, rest on the default size checked here.
    QCOMPARE(d.Args.Render.Angle, std::string("60"));
    // The font is compared with the program's own startup font, not with written-out values, so
    // this check follows if that font changes.
    QVERIFY(d.Args.Render.Font == rotation::StartupTextFont());
    QCOMPARE(d.Args.Render.Size, 500);
    QVERIFY(!d.Args.Render.WantBefore && !d.Args.Render.Stats);
}

ROTATION_APP_TEST(RenderCommandLineTest);

#include "rendercommandline_test.moc"
