#include "render/datasize.h"

#include <QLocale>
#include <QString>

namespace rotation::render {

std::string DataSize(std::uint64_t bytes)
{
    const int decimals = bytes >= 1'000'000'000 ? 1 : 0;
    return QLocale::c()
        .formattedDataSize(static_cast<qint64>(bytes), decimals, QLocale::DataSizeSIFormat)
        .toStdString();
}

} // namespace rotation::render
