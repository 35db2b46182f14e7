/*
 * Cuts a program path down to a title: "/opt/ROTATION.a.b" becomes "Rotation".
 */
#include "app/applicationtitle.h"

#include <QFileInfo>

QString ApplicationTitleFor(const QString &programPath)
{
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // A dot at index 0 leaves the title empty.
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}
