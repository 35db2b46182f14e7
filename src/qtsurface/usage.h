// What the command lines of both programs share: the bytes given, read
// through QCommandLineParser in one order; what it refuses, in the programs'
// words; the usage line and its hint; and the options part of --help,
// written from the options themselves.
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

// What a command line asks for.
enum class TCommandLineAction { Run, Help, Version, UsageError };

// Parses `arguments` (the program's name first, as the bytes given) with
// `parser`, which holds the program's options, `help` and `version` among
// them. A command line that the parser refuses is a usage error; else --help
// wins over everything, then --version; then an operand is a usage error,
// as neither program takes any. With UsageError, `error` says what is wrong,
// one line without the program's name: "unknown option '--bogus'" (as it was
// typed, with one dash or two), "-o needs a value", "--stats takes no
// value", "unexpected argument 'NAME'". With Run the options are the
// parser's to be read: each value as the bytes given (ArgumentBytes).
TCommandLineAction ReadCommandLine(QCommandLineParser &parser, const QByteArrayList &arguments,
                                   const QCommandLineOption &help, const QCommandLineOption &version,
                                   std::string &error);

// A value that the parser read, as the bytes given: the arguments reach it
// as Latin-1, which maps every byte to one character and back, so that the
// option names (ASCII) are as they are and a value (a file name that is not
// UTF-8) comes back as the very bytes given.
QByteArray ArgumentBytes(const QString &value);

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
