#include "gui/picture_browser.h"

namespace vorlinex {

TPicture_Form::TPicture_Form(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Picture_Form"));
    setWindowTitle(QStringLiteral("Bilder"));
}

} // namespace vorlinex
