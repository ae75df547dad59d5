#pragma once

// The FTP window. It edits the FTP settings the upload job reads, runs one
// upload by hand and shows the FTP error list. Closing it writes the "FTP"
// section of the settings file.

#include "base/translated_text.h"
#include "ftp/ftp_upload_job.h"
#include "settings/station_settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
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

    struct Controls {
        // "FTP", "FTP mit TLS (explizit)", "SFTP", in the order of their stored numbers.
        QComboBox *protocolCombo = nullptr;
        QLineEdit *serverEdit = nullptr;
        QLineEdit *userEdit = nullptr;
        QLineEdit *passwordEdit = nullptr;
        QLineEdit *remoteFolderEdit = nullptr;
        QLineEdit *firstUploadNameEdit = nullptr;
        QLineEdit *secondUploadNameEdit = nullptr;
        // SFTP: the private key file to log in with.
        QLineEdit *keyFileEdit = nullptr;
        QCheckBox *autoUploadCheck = nullptr;
        QCheckBox *uploadLastPictureCheck = nullptr;
        QCheckBox *passiveModeCheck = nullptr;
        QCheckBox *autoQuitCheck = nullptr;
        QCheckBox *runAsThreadCheck = nullptr;
        QCheckBox *checkInternetCheck = nullptr;
        QCheckBox *keepPasswordCheck = nullptr;
        QCheckBox *loadErrorListCheck = nullptr;
        QPlainTextEdit *errorListView = nullptr;
        // "Upload", "Abort Upload" while a job runs.
        QPushButton *uploadButton = nullptr;
        QPushButton *clearButton = nullptr;
        QPushButton *okButton = nullptr;
    };
    const Controls &controls() const { return ui_; }

signals:
    void settingsWriteFailed(const TranslatedText &message);
    // A message while nobody has this window open (of the upload job, or of
    // a close that no person made): the station shows it without stopping
    // to wait for an answer.
    void unattendedMessage(const QString &text, const QString &caption);

protected:
    // No automatic upload starts while the window is open.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // However the window is closed; says first, while it is still up, when
    // the close leaves the automatic uploads without a password.
    void done(int result) override;

private:
    void buildControls();
    void showSettings();
    // However the window is left: log off, save the error list, drop a
    // password that is not kept, write the "FTP" section.
    void runCloseSteps();
    // A typed password that is not to be kept goes with the close; one from
    // the environment or the secret store stays for the run.
    bool closeEmptiesPassword() const;
    // In a box while a person has the window open; else handed to the
    // station, which shows it without waiting for an answer.
    void report(const QString &text, const QString &caption);
    void onUploadButtonClicked();
    // Leaving a field: the next job connects with the new values.
    void closeConnectionForNewValues();
    void onPasswordEditFinished();
    void onClearButtonClicked();
    bool askToTrust(const ServerCertificate &certificate, const QString &pinned);
    bool askToTrustHostKey(const ServerHostKey &key, const QString &pinned);
    void showErrorList();

    FtpSettings &settings_;
    FtpSettingsStore &store_;
    FtpUploadJob &job_;
    Controls ui_;
    Question question_;
    MessageBox messageBox_;
    QString filledInName_;
};

} // namespace vorlinex
