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
    HttpServerWindow(HttpSettings &settings, HttpServerControl &control, QString programPath, StatusDisplay &status,
                     QWidget *parent = nullptr);
    ~HttpServerWindow() override;

    // Shows the values of the settings, after the settings file was read.
    void loadSettings();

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
    HttpServerControl &control_;
    const QString programPath_;
    StatusDisplay &status_;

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
