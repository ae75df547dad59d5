#include "ui/settings_dialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace vorlinex {

TTool_Form::TTool_Form(StationSettings &settings, QWidget *parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("Tool_Form"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace vorlinex
