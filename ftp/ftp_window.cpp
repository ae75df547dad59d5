/*
 * Shows a small dialog whose lifetime brackets the settings section: the constructor loads it and
 * the finished signal saves it.
 */
#include "ftp/ftp_window.h"

#include "app/settings_file.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vorlinex {

TFtp_Form::TFtp_Form(FtpSettings &settings, QString iniPath, QWidget *parent)
    : QDialog(parent), settings_(settings), iniPath_(std::move(iniPath))
{
    setObjectName(QStringLiteral("Ftp_Form"));
    setWindowTitle(QStringLiteral("FTP"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("FTP-Upload"), this));
    // True reads, false writes. A read failure is kept in a member because no slot can be
    // connected to this object's signals yet.
    if (auto failed = RW_Ini(settings_, iniPath_, true))
        readError_ = *failed;
    // However the window is left (close box, Esc), its section is written.
    connect(this, &QDialog::finished, this, [this] {
        if (auto failed = RW_Ini(settings_, iniPath_, false))
            emit settingsWriteFailed(*failed);
    });
}

} // namespace vorlinex
