/*
 * Loads the icon from the SVG in the program's own resources.
 */
#include "gui/station_icon.h"

namespace vorlinex {

QIcon stationIcon()
{
    return QIcon(QStringLiteral(":/vorlinex/icons/vorlinex.svg"));
}

} // namespace vorlinex
