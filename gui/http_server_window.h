#pragma once

// The HTTP server window: switches the built-in server on and off, edits its
// port, root folder, index file, user name and password, and shows the
// request log and the open sessions. The logic lives in HttpServerControl;
// this window binds the controls to it and to the settings.

#include "base/clock.h"
#include "settings/station_settings.h"
#include "capture/session_host.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vorlinex {

class HttpServerControl;

class THTTPServer_Form final : public QDialog {
    Q_OBJECT
public:
    THTTPServer_Form(HttpSettings &settings, QString programPath, SessionHost &host, QWidget *parent = nullptr);
    ~THTTPServer_Form() override;

    // cbActive: the server is switched on.
    bool isActive() const;
    // Switches the server on or off as a click on cbActive does; nothing
    // happens when it already is in that state. Switching on may fail (the
    // log tells why); isActive() says how it ended.
    void setActive(bool on);

    // Shows the values of the settings, after the settings file was read.
    void loadSettings();

    HttpServerControl &control() { return *control_; }

signals:
    // The OK button: the main window writes its block of the settings file.
    void settingsOkPressed();

protected:
    // FormCloseQuery: closing the window switches a running server off.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void acActivateExecute();
    void enableFieldsForState();
    void AdvGlowButton1Click();
    void lbLogDblClick();
    void lbSessionListDblClick();
    void edPortExit();
    void Index_AdvFileNameEditChange();
    void edRoot_DirectoryChange();
    void pickIndexFile();
    void pickRootFolder();

    HttpSettings &settings_;
    const QString programPath_;
    SessionHost &host_;
    SystemClock clock_;
    std::unique_ptr<HttpServerControl> control_;

    bool IndexChanging = false;
    QString indexDialogFolder_;

    QCheckBox *cbActive = nullptr;
    QCheckBox *Activate_CheckBox = nullptr;
    QCheckBox *cbAuthentication = nullptr;
    QCheckBox *cbManageSessions = nullptr;
    QCheckBox *cbEnableLog = nullptr;
    QLineEdit *edPort = nullptr;
    QLineEdit *edRoot_Directory = nullptr;
    QToolButton *rootBrowseButton_ = nullptr;
    QLineEdit *Index_AdvFileNameEdit = nullptr;
    QLineEdit *Username_AdvEdit = nullptr;
    QLineEdit *Password_AdvEdit = nullptr;
    QLineEdit *Host_AdvEdit = nullptr;
    QListWidget *lbLog = nullptr;
    QListWidget *lbSessionList = nullptr;
    QPushButton *AdvGlowButton1 = nullptr;
};

} // namespace vorlinex
