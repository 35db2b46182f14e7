/*
 * Overrides the environment's own setting, which Qt reads at application start.
 */
#include "qtsurface/unscaledpixels.h"

#include <QByteArray>
#include <QtGlobal>

namespace rotation::qt {

void UseUnscaledPixels()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

} // namespace rotation::qt
