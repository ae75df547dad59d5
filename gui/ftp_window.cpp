#include "gui/ftp_window.h"

#include "ftp/ftp_settings_store.h"
#include "gui/station_icon.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlinex {

namespace {

QLineEdit *makeEdit(QWidget *parent, const QString &name, const QString &hint = {})
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    return edit;
}

QCheckBox *makeCheckBox(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                        bool &setting)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    QObject::connect(box, &QCheckBox::toggled, parent, [&setting](bool on) { setting = on; });
    return box;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

} // namespace

FtpWindow::FtpWindow(FtpSettings &settings, FtpSettingsStore &store, FtpUploadJob &job, QWidget *parent)
    : QDialog(parent), settings_(settings), store_(store), job_(job),
      // The boxes wait for an answer while ticks and the readiness check run; neither uploads while
      // this window is open.
      question_([this](const QString &text) {
          return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)
              == QMessageBox::Yes;
      }),
      messageBox_(
          [this](const QString &text, const QString &caption) { QMessageBox::information(this, caption, text); })
{
    setObjectName(QStringLiteral("Ftp_Form"));
    setWindowTitle(QStringLiteral("FTP-Transfer"));
    setWindowIcon(stationIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    buildControls();
    showSettings();
    showErrorList();

    connect(&job_, &FtpUploadJob::errorListChanged, this, &FtpWindow::showErrorList);
    connect(&job_, &FtpUploadJob::messageBoxRequested, this, [this](const QString &text, const QString &caption) {
        // A box that waits for an answer would stop an unattended session at its next upload.
        if (isVisible())
            messageBox_(text, caption);
        else
            emit unattendedMessage(text, caption);
    });
    connect(&job_, &FtpUploadJob::uploadButtonChanged, this, [this](const QString &caption, bool enabled) {
        Connect_Button->setText(caption);
        Connect_Button->setEnabled(enabled);
    });
    connect(&job_, &FtpUploadJob::remoteDirectoryChanged, this,
            [this] { CurrentDir_AdvEdit->setText(settings_.directory); });
    // However the window is left (OK, close box, Esc), the close steps run.
    connect(this, &QDialog::finished, this, &FtpWindow::FormClose);
}

FtpWindow::~FtpWindow() = default;

void FtpWindow::buildControls()
{
    auto *form = new QFormLayout;
    FTPServer_AdvEdit =
        makeEdit(this, QStringLiteral("FTPServer_AdvEdit"),
                 QStringLiteral("Host, IP-Adresse oder URL; ein anderer Port als 21 mit \"Host:Port\""));
    Username_AdvEdit = makeEdit(this, QStringLiteral("Username_AdvEdit"));
    Password_AdvEdit = makeEdit(this, QStringLiteral("Password_AdvEdit"));
    Password_AdvEdit->setEchoMode(QLineEdit::Password);
    CurrentDir_AdvEdit = makeEdit(this, QStringLiteral("CurrentDir_AdvEdit"));
    AdvFileNameEdit1 =
        makeEdit(this, QStringLiteral("AdvFileNameEdit1"), QStringLiteral("festlegen des Dateinamens für den Upload"));
    AdvFileNameEdit2 = makeEdit(this, QStringLiteral("AdvFileNameEdit2"),
                                QStringLiteral("festlegen eines 2ten Dateinamens für den Upload"));
    form->addRow(QStringLiteral("Host,IP oder URL"), FTPServer_AdvEdit);
    form->addRow(QStringLiteral("Username"), Username_AdvEdit);
    form->addRow(QStringLiteral("Password"), Password_AdvEdit);
    form->addRow(QStringLiteral("remote Directory"), CurrentDir_AdvEdit);
    for (auto [edit, label] : {std::pair{AdvFileNameEdit1, QStringLiteral("Dateiname1")},
                               std::pair{AdvFileNameEdit2, QStringLiteral("Dateiname2")}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        auto *browse = new QToolButton(this);
        browse->setText(QStringLiteral("…"));
        browse->setToolTip(edit->toolTip());
        connect(browse, &QToolButton::clicked, this, [this, edit = edit] {
            QFileDialog dialog(this, QString(), edit->text());
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("jpg"));
            // A running session's ticks go on; its uploads wait, as no upload starts while this window is open.
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                edit->setText(dialog.selectedFiles().first());
                emit edit->textEdited(edit->text());
                emit edit->editingFinished();
            }
        });
        row->addWidget(browse);
        form->addRow(label, row);
    }

    connect(FTPServer_AdvEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.server = t; });
    connect(Username_AdvEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.user = t; });
    connect(Password_AdvEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.password = t; });
    connect(CurrentDir_AdvEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.directory = t; });
    connect(AdvFileNameEdit1, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.fileName1 = t; });
    connect(AdvFileNameEdit2, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.fileName2 = t; });
    // Leaving a field closes the connection, so that the next job uses the new values.
    for (QLineEdit *edit :
         {FTPServer_AdvEdit, Username_AdvEdit, AdvFileNameEdit1, AdvFileNameEdit2, CurrentDir_AdvEdit})
        connect(edit, &QLineEdit::editingFinished, &job_, &FtpUploadJob::closeConnection);
    connect(Password_AdvEdit, &QLineEdit::editingFinished, this, &FtpWindow::Password_AdvEditExit);

    Thread_AdvCheckBox =
        makeCheckBox(this, QStringLiteral("Thread_AdvCheckBox"), QStringLiteral("als Thread"), {}, settings_.thread);
    FTP_Ok_AdvCheckBox = makeCheckBox(
        this, QStringLiteral("FTP_Ok_AdvCheckBox"), QStringLiteral("Check Internet"),
        QStringLiteral("Prüfung ob Internetverbindung \nvorhanden ist, Anzeige mit LED !"), settings_.internetCheck);
    PW_AdvCheckBox =
        makeCheckBox(this, QStringLiteral("PW_AdvCheckBox"), QStringLiteral("Password On"),
                     QStringLiteral("Password speichern,\nwichtig bei Autostart."), settings_.keepPassword);
    AutoQuit_AdvCheckBox = makeCheckBox(this, QStringLiteral("AutoQuit_AdvCheckBox"), QStringLiteral("auto Quit"),
                                        QStringLiteral("Nach jedem FTP-Transfer wieder abmelden."), settings_.autoQuit);
    FTP_Passiv_AdvCheckBox = makeCheckBox(this, QStringLiteral("FTP_Passiv_AdvCheckBox"), QStringLiteral("passiv Mode"),
                                          QStringLiteral("FTP im passiv Mode ausführen"), settings_.passive);
    ErrorLoad_AdvCheckBox =
        makeCheckBox(this, QStringLiteral("ErrorLoad_AdvCheckBox"), QStringLiteral("Last Error load"),
                     QStringLiteral("Letzte Error Liste bei Programmstart laden."), settings_.errorLoad);
    LastPicUpload_AdvOfficeCheckBox =
        makeCheckBox(this, QStringLiteral("LastPicUpload_AdvOfficeCheckBox"), QStringLiteral("Upload last Pic."),
                     QStringLiteral("Upload bei letztes Bild Upload ausführen."), settings_.lastPicUpload);
    Upload_AdvOfficeCheckBox = makeCheckBox(
        this, QStringLiteral("Upload_AdvOfficeCheckBox"), QStringLiteral("autom. Upload"),
        QStringLiteral("Nach jedem aufgenommenen Bild automatisch per FTP hochladen."), settings_.autoUpload);
    for (QCheckBox *box : {FTP_Ok_AdvCheckBox, Thread_AdvCheckBox})
        connect(box, &QCheckBox::clicked, &job_, &FtpUploadJob::restartReadinessCheck);

    auto *checks = new QGridLayout;
    const QList<QCheckBox *> boxes{Upload_AdvOfficeCheckBox, LastPicUpload_AdvOfficeCheckBox,
                                   FTP_Passiv_AdvCheckBox,   AutoQuit_AdvCheckBox,
                                   Thread_AdvCheckBox,       FTP_Ok_AdvCheckBox,
                                   PW_AdvCheckBox,           ErrorLoad_AdvCheckBox};
    for (int i = 0; i < boxes.size(); ++i)
        checks->addWidget(boxes[i], i / 2, i % 2);

    Error_Memo = new QPlainTextEdit(this);
    Error_Memo->setObjectName(QStringLiteral("Error_Memo"));
    Error_Memo->setToolTip(QStringLiteral("FTP-Error Liste"));
    Error_Memo->setReadOnly(true);
    Error_Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Error_Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Error_Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Connect_Button = makeButton(this, QStringLiteral("Connect_Button"), QStringLiteral("Upload"),
                                QStringLiteral("Upload jetzt einmal durchführen"));
    AdvGlassButton2 = makeButton(this, QStringLiteral("AdvGlassButton2"), QStringLiteral("Clear"),
                                 QStringLiteral("Error Logs löschen"));
    AdvGlassButton1 = makeButton(this, QStringLiteral("AdvGlassButton1"), QStringLiteral("OK"),
                                 QStringLiteral("Einstellungen übernehmen"));
    connect(Connect_Button, &QPushButton::clicked, this, &FtpWindow::Connect_ButtonClick);
    connect(AdvGlassButton2, &QPushButton::clicked, this, &FtpWindow::AdvGlassButton2Click);
    connect(AdvGlassButton1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Connect_Button);
    buttons->addStretch();
    buttons->addWidget(AdvGlassButton2);
    buttons->addWidget(AdvGlassButton1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(Error_Memo, 1);
    layout->addLayout(buttons);
}

void FtpWindow::showSettings()
{
    FTPServer_AdvEdit->setText(settings_.server);
    Username_AdvEdit->setText(settings_.user);
    Password_AdvEdit->setText(settings_.password);
    CurrentDir_AdvEdit->setText(settings_.directory);
    AdvFileNameEdit1->setText(settings_.fileName1);
    AdvFileNameEdit2->setText(settings_.fileName2);
    const std::pair<QCheckBox *, bool> checks[] = {
        {Thread_AdvCheckBox, settings_.thread},
        {FTP_Ok_AdvCheckBox, settings_.internetCheck},
        {PW_AdvCheckBox, settings_.keepPassword},
        {AutoQuit_AdvCheckBox, settings_.autoQuit},
        {FTP_Passiv_AdvCheckBox, settings_.passive},
        {ErrorLoad_AdvCheckBox, settings_.errorLoad},
        {LastPicUpload_AdvOfficeCheckBox, settings_.lastPicUpload},
        {Upload_AdvOfficeCheckBox, settings_.autoUpload},
    };
    for (auto [box, on] : checks)
        box->setChecked(on);
}

void FtpWindow::showErrorList()
{
    Error_Memo->setPlainText(job_.errorList().join(u'\n'));
}

void FtpWindow::FormClose()
{
    job_.closeConnection();
    job_.saveErrorList();
    job_.setPassword(settings_.password);
    if (!settings_.keepPassword) {
        settings_.password.clear();
        Password_AdvEdit->clear();
    }
    if (auto failed = store_.write())
        emit settingsWriteFailed(*failed);
    job_.setPassword(settings_.password);
}

void FtpWindow::Connect_ButtonClick()
{
    if (job_.jobRunning())
        job_.abortUpload();
    else
        job_.upload();
}

void FtpWindow::Password_AdvEditExit()
{
    job_.closeConnection();
    job_.setPassword(settings_.password);
}

void FtpWindow::AdvGlassButton2Click()
{
    if (question_(QStringLiteral("FTP-Error Liste jetzt löschen ?")))
        job_.clearErrorList();
}

void FtpWindow::showEvent(QShowEvent *event)
{
    job_.setWindowOpen(true);
    QDialog::showEvent(event);
}

void FtpWindow::hideEvent(QHideEvent *event)
{
    job_.setWindowOpen(false);
    QDialog::hideEvent(event);
}

void FtpWindow::fillFirstUploadName(const QString &pictureName)
{
    // Mended: the name is handed over at every keystroke, so "empty" alone
    // would keep only the first typed letter. A name filled in here keeps
    // following the picture name; one the user typed is left alone.
    if (!settings_.fileName1.isEmpty() && settings_.fileName1 != filledInName_)
        return;
    settings_.fileName1 = pictureName;
    filledInName_ = pictureName;
    AdvFileNameEdit1->setText(pictureName);
}

} // namespace vorlinex
