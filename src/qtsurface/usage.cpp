/*
 * Reads a command line through QCommandLineParser and writes the usage and help texts.
 * ReadCommandLine turns the bytes into Latin-1 text, lets the parser work on it and picks one
 * action; ParseError and AsTyped word a refusal, with names and values going back through
 * ArgumentBytes. The help functions build their text from the options alone, with OptionName
 * deciding the dashes.
 */
#include "qtsurface/usage.h"

#include "qtsurface/quoted.h"

#include <QCommandLineParser>

#include <cctype>
#include <utility>

namespace rotation::qt {

namespace {

// Where the descriptions start in --help.
constexpr std::size_t kHelpColumn = 23;

// How an unknown option was typed: "-x" or "--x" (a word that no argument
// holds as such came from letters run together, "-xyz").
QString AsTyped(const QStringList &arguments, const QString &name)
{
    // "--bogus=3" gives "--bogus". For "-xyz" with an unknown y no argument matches, and the
    // answer is "-y".
    for (const QString &a : arguments)
        for (const QString &dashes : {QStringLiteral("--"), QStringLiteral("-")})
            if (a == dashes + name || a.startsWith(dashes + name + QLatin1Char('=')))
                return dashes + name;
    return QLatin1Char('-') + name;
}

// What the parser refused, in the programs' words.
std::string ParseError(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return "unknown option " + Quoted(ArgumentBytes(AsTyped(arguments, unknown.first())));
    // Its own wording otherwise; no translation is ever loaded, so it is
    // this. The option it names is a known one, as typed.
    const QString text = parser.errorText();
    // The parser's "Missing value after '-o'." loses its prefix, is cut at the next quote to "-o",
    // and becomes "-o needs a value".
    for (const auto &[prefix, ours] : {std::pair{"Missing value after '", " needs a value"},
                                       std::pair{"Unexpected value after '", " takes no value"}}) {
        const QString start = QString::fromLatin1(prefix);
        if (text.startsWith(start))
            return ArgumentBytes(text.mid(start.size()).section(QLatin1Char('\''), 0, 0)).toStdString() + ours;
    }
    // Any other message is fitted to follow a program name: no full stop, and a small first
    // letter. The cast is needed because tolower is undefined for negative values.
    std::string other = ArgumentBytes(text).toStdString();
    if (!other.empty() && other.back() == '.')
        other.pop_back();
    if (!other.empty())
        other[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(other[0])));
    return other;
}

} // namespace

QByteArray ArgumentBytes(const QString &value)
{
    return value.toLatin1();
}

TCommandLineAction ReadCommandLine(QCommandLineParser &parser, const QByteArrayList &arguments,
                                   const QCommandLineOption &help, const QCommandLineOption &version,
                                   std::string &error)
{
    QStringList text;
    for (const QByteArray &a : arguments)
        text << QString::fromLatin1(a);
    // parse only reports, where process would print a message and exit by itself.
    if (!parser.parse(text)) {
        error = ParseError(parser, text);
        return TCommandLineAction::UsageError;
    }
    if (parser.isSet(help))
        return TCommandLineAction::Help;
    if (parser.isSet(version))
        return TCommandLineAction::Version;
    // Looked at last, so --help with a stray operand still shows the help.
    if (const QStringList operands = parser.positionalArguments(); !operands.isEmpty()) {
        error = "unexpected argument " + Quoted(ArgumentBytes(operands.first()));
        return TCommandLineAction::UsageError;
    }
    return TCommandLineAction::Run;
}

std::string OptionName(const QString &name, TDashes dashes)
{
    // A single letter gets one dash whatever `dashes` says.
    return (name.size() == 1 || dashes == TDashes::One ? "-" : "--") + name.toStdString();
}

std::string UsageLine(const char *program, const char *operands)
{
    std::string line = std::string("usage: ") + program + " [options]";
    // The first character is read, so no operands means an empty string, not null.
    if (*operands)
        line += std::string(" ") + operands;
    return line;
}

std::string UsageHint(const char *program, const char *operands)
{
    return UsageLine(program, operands) + "   (try --help)";
}

std::string OptionsHelp(const QList<QCommandLineOption> &options, const QStringList &oneDash)
{
    auto written = [&](const QString &name) {
        return OptionName(name, oneDash.contains(name) ? TDashes::One : TDashes::ByLength);
    };
    std::string text;
    for (const QCommandLineOption &option : options) {
        if (option.flags() & QCommandLineOption::HiddenFromHelp)
            continue;
        // Only the first and the last name are shown, so the order in which an option lists its
        // names matters: letter first, word last.
        const QStringList n = option.names();
        std::string names = "  ";
        // Four spaces are as wide as "-o, ", which lines up a word without a letter.
        names += n.size() > 1 ? written(n.first()) + ", " : "    ";
        names += written(n.last());
        if (!option.valueName().isEmpty())
            names += " " + option.valueName().toStdString();
        const QStringList lines = option.description().split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            std::string line = i == 0 ? names : std::string();
            // At least one space must stay before the description. "  -o, --output FILE" has 19
            // characters and is padded to 23; names of 22 still fit, and names of 23 go on a line
            // of their own. Further description lines start empty and get the padding alone.
            if (line.size() + 1 > kHelpColumn) {
                text += line + "\n";
                line.clear();
            }
            line.resize(kHelpColumn, ' ');
            text += line + lines[i].toStdString() + "\n";
        }
    }
    return text;
}

} // namespace rotation::qt
