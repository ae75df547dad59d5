#pragma once

// The FTP window. It holds the FTP settings the upload job reads, runs one
// upload by hand and shows the FTP error list. It owns the "FTP" section of
// the settings file: read when the window is created, written when it closes.

#include "settings/station_settings.h"
#include "capture/capture_session.h"
#include "capture/session_host.h"
#include "ftp/ftp_upload_job.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorlinex {

class TFtp_Form final : public QDialog, private FtpJobView {
    Q_OBJECT
public:
    TFtp_Form(FtpSettings &settings, QString iniPath, CaptureSession &session, SessionHost &host,
              QWidget *parent = nullptr);
    ~TFtp_Form() override;

    // An error text when the section could not be read, else empty.
    const QString &readError() const { return readError_; }

    // For the main window: the readiness check (returns FtpReady), the
    // capture tick's upload (returns when the job is over) and the full
    // stop's disconnect with the saving of the error list.
    bool FtpOK_TimerTimer();
    void uploadAfterCapture();
    void disconnectAndSaveErrors();
    // The Settings dialog's picture name, taken when file 1 is empty.
    void fillFirstUploadName(const QString &pictureName);

    // Modal boxes, replaceable so that tests can answer them.
    using Question = std::function<bool(const QString &text)>;
    using MessageBox = std::function<void(const QString &text, const QString &caption)>;
    void setQuestion(Question question) { question_ = std::move(question); }
    void setMessageBox(MessageBox box) { messageBox_ = std::move(box); }

    FtpUploadJob &job() { return job_; }

    QLineEdit *FTPServer_AdvEdit = nullptr;
    QLineEdit *Username_AdvEdit = nullptr;
    QLineEdit *Password_AdvEdit = nullptr;
    QLineEdit *CurrentDir_AdvEdit = nullptr;
    QLineEdit *AdvFileNameEdit1 = nullptr;
    QLineEdit *AdvFileNameEdit2 = nullptr;
    QPushButton *Connect_Button = nullptr;
    QCheckBox *Thread_AdvCheckBox = nullptr;
    QCheckBox *FTP_Ok_AdvCheckBox = nullptr;
    QCheckBox *PW_AdvCheckBox = nullptr;
    QCheckBox *AutoQuit_AdvCheckBox = nullptr;
    QCheckBox *FTP_Passiv_AdvCheckBox = nullptr;
    QCheckBox *ErrorLoad_AdvCheckBox = nullptr;
    QCheckBox *LastPicUpload_AdvOfficeCheckBox = nullptr;
    QCheckBox *Upload_AdvOfficeCheckBox = nullptr;
    QPlainTextEdit *Error_Memo = nullptr;
    QPushButton *AdvGlassButton2 = nullptr;
    QPushButton *AdvGlassButton1 = nullptr;

signals:
    void settingsWriteFailed(const QString &message);

private:
    // The job's view of the windows.
    void setStatusPanel2(const QString &text) override;
    void setFtpLamp(LampColor color) override;
    void showMessageBox(const QString &text, const QString &caption) override;
    void setUploadButton(const QString &caption, bool enabled) override;
    void remoteDirectoryChanged() override;

    void buildControls();
    void showSettings();
    void FormClose();
    void Connect_ButtonClick();
    void Password_AdvEditExit();
    void AdvGlassButton2Click();
    void showErrorList();
    std::optional<QString> writeSettings();

    FtpSettings &settings_;
    QString iniPath_;
    CaptureSession &session_;
    SessionHost &host_;
    QString readError_;
    // The password as read from the file, kept there while an outside one is used.
    QString filePassword_;
    std::optional<QString> outsidePassword_;
    FtpUploadJob job_;
    Question question_;
    MessageBox messageBox_;
    QString filledInName_;
};

} // namespace vorlinex
