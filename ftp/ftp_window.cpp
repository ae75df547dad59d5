#include "ftp/ftp_window.h"

#include "app/settings_file.h"

#include <QCloseEvent>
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
    if (auto failed = RW_Ini(settings_, iniPath_, true))
        readError_ = *failed;
}

void TFtp_Form::closeEvent(QCloseEvent *event)
{
    if (auto failed = RW_Ini(settings_, iniPath_, false))
        emit settingsWriteFailed(*failed);
    event->accept();
}

} // namespace vorlinex
