#pragma once

// The station's own picture, a camera: the icon of every window and of the tray.

#include <QIcon>

namespace vorlinex {

QIcon stationIcon();

} // namespace vorlinex
