#include "gui/picture_browser.h"

#include "gui/station_icon.h"

namespace vorlinex {

TPicture_Form::TPicture_Form(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Picture_Form"));
    setWindowTitle(QStringLiteral("Bilder"));
    setWindowIcon(stationIcon());
}

} // namespace vorlinex
