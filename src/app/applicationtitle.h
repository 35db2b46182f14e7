// The program's title, as the error box shows it.
#pragma once

#include <QString>

// The application title: the program file's name without its folder and
// without everything from its first "." on, its first character kept and
// the rest in lower case.
QString ApplicationTitleFor(const QString &programPath);
