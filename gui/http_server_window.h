#pragma once

// The HTTP server window: switches the built-in server on and off, edits its
// port, root folder, index file, user name and password, and shows the
// request log and the open sessions. The logic lives in HttpServerControl;
// this window binds the controls to it and to the settings.

#include "capture/session_ports.h"
#include "settings/station_settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vorlinex {

class HttpServerControl;

class HttpServerWindow final : public QDialog {
    Q_OBJECT
public:
    HttpServerWindow(HttpSettings &settings, HttpServerControl &control, QString programPath, StationStatus &status,
                     QWidget *parent = nullptr);
    ~HttpServerWindow() override;

    // Shows the values of the settings, after the settings file was read.
    void loadSettings();

    struct Controls {
        QCheckBox *activeCheck = nullptr;
        QCheckBox *activateAtStartCheck = nullptr;
        QCheckBox *authenticationCheck = nullptr;
        QCheckBox *manageSessionsCheck = nullptr;
        QCheckBox *enableLogCheck = nullptr;
        // "Live-Stream erlauben": the live addresses answer; applies at once, also while the server runs.
        QCheckBox *liveStreamCheck = nullptr;
        QLineEdit *portEdit = nullptr;
        QLineEdit *rootFolderEdit = nullptr;
        QToolButton *rootBrowseButton = nullptr;
        QLineEdit *indexEdit = nullptr;
        QLineEdit *userEdit = nullptr;
        QLineEdit *passwordEdit = nullptr;
        QLineEdit *hostEdit = nullptr;
        // "HTTPS" with the certificate and key files; both empty: the station's own certificate.
        QCheckBox *httpsCheck = nullptr;
        QLineEdit *certificateEdit = nullptr;
        QLineEdit *privateKeyEdit = nullptr;
        // The served certificate's SHA-256 fingerprint, for visitors to compare.
        QLineEdit *fingerprintEdit = nullptr;
        // The request log; a double click writes it to "HttpLogs.txt".
        QListWidget *logList = nullptr;
        // The open sessions' ids; a double click ends one.
        QListWidget *sessionList = nullptr;
        QPushButton *okButton = nullptr;
    };
    const Controls &controls() const { return ui_; }

signals:
    // The OK button: the main window writes its block of the settings file.
    void settingsOkPressed();

protected:
    // Closing the window switches a running server off.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void enableFieldsForState();
    void onOkButtonClicked();
    void onLogDoubleClicked();
    void onSessionDoubleClicked();
    void onPortEditFinished();
    void onIndexChanged();
    void onRootFolderChanged();
    void pickIndexFile();
    void pickRootFolder();

    HttpSettings &settings_;
    HttpServerControl &control_;
    const QString programPath_;
    StationStatus &status_;
    Controls ui_;

    // Set while a path typed into the index field is split into root and name.
    bool indexChanging_ = false;
    QString indexDialogFolder_;
};

} // namespace vorlinex
