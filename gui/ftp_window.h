#pragma once

// The FTP window. It edits the FTP settings the upload job reads, runs one
// upload by hand and shows the FTP error list. Closing it writes the "FTP"
// section of the settings file.

#include "ftp/ftp_upload_job.h"
#include "settings/station_settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorlinex {

class FtpSettingsStore;

class FtpWindow final : public QDialog {
    Q_OBJECT
public:
    FtpWindow(FtpSettings &settings, FtpSettingsStore &store, FtpUploadJob &job, QWidget *parent = nullptr);
    ~FtpWindow() override;

    // The Settings dialog's picture name, taken when file 1 is empty.
    void fillFirstUploadName(const QString &pictureName);

    // Modal boxes, replaceable so that tests can answer them.
    using Question = std::function<bool(const QString &text)>;
    using MessageBox = std::function<void(const QString &text, const QString &caption)>;
    void setQuestion(Question question) { question_ = std::move(question); }
    void setMessageBox(MessageBox box) { messageBox_ = std::move(box); }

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
    // A message of the upload job while nobody has this window open: the
    // station shows it without stopping to wait for an answer.
    void unattendedMessage(const QString &text, const QString &caption);

protected:
    // No automatic upload starts while the window is open.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void showSettings();
    void FormClose();
    void Connect_ButtonClick();
    void Password_AdvEditExit();
    void AdvGlassButton2Click();
    void showErrorList();

    FtpSettings &settings_;
    FtpSettingsStore &store_;
    FtpUploadJob &job_;
    Question question_;
    MessageBox messageBox_;
    QString filledInName_;
};

} // namespace vorlinex
