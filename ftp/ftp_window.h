#pragma once

// The FTP window. It owns the "FTP" section of the settings file: read when
// the window is created, written when it closes.

#include "app/station_settings.h"

#include <QDialog>

namespace vorlinex {

class TFtp_Form final : public QDialog {
    Q_OBJECT
public:
    TFtp_Form(FtpSettings &settings, QString iniPath, QWidget *parent = nullptr);

    // An error text when the section could not be read, else empty.
    const QString &readError() const { return readError_; }

signals:
    void settingsWriteFailed(const QString &message);

private:
    FtpSettings &settings_;
    QString iniPath_;
    QString readError_;
};

} // namespace vorlinex
