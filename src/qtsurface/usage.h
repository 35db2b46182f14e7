// What the command lines of both programs share: the bytes given, read
// through QCommandLineParser; what it refuses, in the programs' words; the
// usage line and its hint; and the options part of --help, written from the
// options themselves.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

class QCommandLineParser;

namespace rotation::qt {

// Latin-1 maps every byte to one character and back: the parser sees the
// option names (ASCII) as they are, and the values come back as the very
// bytes given (a file name that is not UTF-8 is still that name).
QStringList ArgumentsAsText(const QByteArrayList &arguments);
QByteArray ArgumentBytes(const QString &text);

// What QCommandLineParser::parse() refused, one line without the program's
// name: "unknown option '--bogus'" (as it was typed, with one dash or two),
// "-o needs a value", "--stats takes no value". `arguments` as parsed.
std::string ParseError(const QCommandLineParser &parser, const QStringList &arguments);

// "unexpected argument 'NAME'" for the first operand on the command line, or
// empty when there is none: neither program takes any.
std::string StrayArgument(const QCommandLineParser &parser);

// An option's name as the programs write it: "-o" for a letter, "--output"
// for a word, "-display" for a word that is read with one dash (the X
// toolkit's options).
enum class TDashes { ByLength, One };
std::string OptionName(const QString &name, TDashes dashes = TDashes::ByLength);

// "usage: PROGRAM [options]", then the operands that are always needed
// ("-o FILE"), if any: the first line of --help.
std::string UsageLine(const char *program, const char *operands = "");
// The line printed after a usage error's message.
std::string UsageHint(const char *program, const char *operands = "");

// The options part of --help, an option or more lines each, in the order
// given: the names ("-o, --output FILE"; a word alone is indented to line up
// with the words after a letter) and the value's name, then the
// description from a fixed column on, a line of it to a line of the text
// (descriptions are broken where they read well, by their "\n"). Names too
// long for the column get a line of their own. Options hidden from help are
// left out; the names in `oneDash` are written with one dash.
std::string OptionsHelp(const QList<QCommandLineOption> &options, const QStringList &oneDash = {});

} // namespace rotation::qt
