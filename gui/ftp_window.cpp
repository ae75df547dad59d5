/*
 * Edits the FTP settings in place, starts or aborts an upload by hand and asks the user about
 * server certificates and host keys for the job. Typed text goes straight into the shared
 * settings_, so there is no copy to discard: OK, Esc and the close box end the same way. The job
 * answers through signals that redraw the error list, the upload button and the remote folder.
 * Leaving a text field closes the connection. On closing, done() gives its warning first, then
 * QDialog emits finished and runCloseSteps saves.
 */
#include "gui/ftp_window.h"

#include "base/event_pump.h"
#include "ftp/ftp_settings_store.h"
#include "gui/station_icon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlinex {

namespace {

QLineEdit *makeEdit(QWidget *parent, const QString &hint = {})
{
    auto *edit = new QLineEdit(parent);
    edit->setToolTip(hint);
    return edit;
}

// The lambda holds a reference to the setting, not its value, so the setting must live as long as
// the box. toggled also fires for setChecked, so showSettings writes back the value it has just
// read, which changes nothing.
QCheckBox *makeCheckBox(QWidget *parent, const QString &caption, const QString &hint, bool &setting)
{
    auto *box = new QCheckBox(caption, parent);
    box->setToolTip(hint);
    QObject::connect(box, &QCheckBox::toggled, parent, [&setting](bool on) { setting = on; });
    return box;
}

QPushButton *makeButton(QWidget *parent, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    // In a QDialog push buttons are auto-default, so Enter in a text field could press one of them
    // and, for instance, start an upload.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// settings, store and job are kept as references and must outlive the window. The controls are
// built and filled before the job's signals are connected, because the handlers write into the
// widgets without checking them for null.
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
    setObjectName(QStringLiteral("ftpWindow"));
    setWindowIcon(stationIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    buildControls();
    showSettings();
    showErrorList();

    connect(&job_, &FtpUploadJob::errorListChanged, this, &FtpWindow::showErrorList);
    connect(&job_, &FtpUploadJob::messageBoxRequested, this, &FtpWindow::report);
    // Caption and enabled state come from the job, not from the click handler, so the button
    // follows what the job signals, whoever started the upload.
    connect(&job_, &FtpUploadJob::uploadButtonChanged, this, [this](const QString &caption, bool enabled) {
        ui_.uploadButton->setText(caption);
        ui_.uploadButton->setEnabled(enabled);
    });
    connect(&job_, &FtpUploadJob::remoteDirectoryChanged, this,
            [this] { ui_.remoteFolderEdit->setText(settings_.directory); });
    // However the window is left (OK, close box, Esc), the close steps run.
    connect(this, &QDialog::finished, this, &FtpWindow::runCloseSteps);
    job_.setTrustQuestion([this](const ServerCertificate &certificate, const QString &pinned) {
        return askToTrust(certificate, pinned);
    });
    job_.setHostKeyQuestion(
        [this](const ServerHostKey &key, const QString &pinned) { return askToTrustHostKey(key, pinned); });
}

FtpWindow::~FtpWindow()
{
    // Both questions capture this; left in place, the job could call into a destroyed window. The
    // calls also mean that the job must still exist here, and that one job serves one window at a
    // time, as they drop whatever questions are set.
    job_.setTrustQuestion({});
    job_.setHostKeyQuestion({});
}

void FtpWindow::buildControls()
{
    setWindowTitle(tr("FTP-Transfer"));
    auto *form = new QFormLayout;
    ui_.protocolCombo = new QComboBox(this);
    // The position in this list is the stored protocol number: picking "SFTP" gives index 2, which
    // becomes FtpProtocol(2), and showSettings casts the other way. Inserting or moving an entry
    // would change the meaning of saved settings.
    ui_.protocolCombo->addItems({QStringLiteral("FTP"), tr("FTP mit TLS (explizit)"), QStringLiteral("SFTP")});
    ui_.protocolCombo->setToolTip(tr("Übertragung unverschlüsselt oder verschlüsselt"));
    form->addRow(tr("Protokoll"), ui_.protocolCombo);
    ui_.serverEdit = makeEdit(this, tr("Host, IP-Adresse oder URL; ein anderer Port als 21 mit \"Host:Port\""));
    ui_.userEdit = makeEdit(this);
    ui_.passwordEdit = makeEdit(this);
    ui_.passwordEdit->setEchoMode(QLineEdit::Password);
    ui_.remoteFolderEdit = makeEdit(this);
    ui_.firstUploadNameEdit = makeEdit(this, tr("festlegen des Dateinamens für den Upload"));
    ui_.secondUploadNameEdit = makeEdit(this, tr("festlegen eines 2ten Dateinamens für den Upload"));
    ui_.keyFileEdit =
        makeEdit(this, tr("Nur SFTP: privater Schlüssel für die Anmeldung; leer: Anmeldung mit dem Passwort"));
    form->addRow(tr("Host,IP oder URL"), ui_.serverEdit);
    form->addRow(tr("Username"), ui_.userEdit);
    form->addRow(tr("Password"), ui_.passwordEdit);
    form->addRow(tr("remote Directory"), ui_.remoteFolderEdit);
    for (auto [edit, label] :
         {std::pair{ui_.firstUploadNameEdit, tr("Dateiname1")}, std::pair{ui_.secondUploadNameEdit, tr("Dateiname2")},
          std::pair{ui_.keyFileEdit, tr("Schlüsseldatei")}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        auto *browse = new QToolButton(this);
        browse->setText(QStringLiteral("…"));
        browse->setToolTip(edit->toolTip());
        // The init capture gives the lambda its own copy of the pointer, as the loop's variable is
        // gone by the time the button is clicked. The same handler serves three fields; comparing
        // with keyFileEdit picks between opening an existing file and naming one to save.
        connect(browse, &QToolButton::clicked, this, [this, edit = edit] {
            QFileDialog dialog(this, QString(), edit->text());
            if (edit == ui_.keyFileEdit) {
                // A key is picked, not made: it must exist, and it has no suffix of its own.
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            } else {
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setDefaultSuffix(QStringLiteral("jpg"));
            }
            // A running session's ticks go on; its uploads wait, as no upload starts while this window is open.
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                edit->setText(dialog.selectedFiles().first());
                // setText does not emit textEdited, so both signals are sent by hand. The order
                // matters: textEdited first stores the path in settings_, then editingFinished
                // closes the connection, so the next job finds the new value.
                emit edit->textEdited(edit->text());
                emit edit->editingFinished();
            }
        });
        row->addWidget(browse);
        form->addRow(label, row);
    }

    // textEdited fires for typing, not for setText. Code that fills one of these fields itself
    // must therefore also set the matching member of settings_, as fillFirstUploadName does.
    connect(ui_.serverEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.server = t; });
    connect(ui_.userEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.user = t; });
    connect(ui_.passwordEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.password = t; });
    connect(ui_.remoteFolderEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.directory = t; });
    connect(ui_.firstUploadNameEdit, &QLineEdit::textEdited, this,
            [this](const QString &t) { settings_.fileName1 = t; });
    connect(ui_.secondUploadNameEdit, &QLineEdit::textEdited, this,
            [this](const QString &t) { settings_.fileName2 = t; });
    connect(ui_.keyFileEdit, &QLineEdit::textEdited, this, [this](const QString &t) { settings_.keyFile = t; });
    // activated reports a choice made by the user; setCurrentIndex in showSettings does not
    // trigger it, so filling the window leaves an open connection alone.
    connect(ui_.protocolCombo, &QComboBox::activated, this, [this](int index) {
        settings_.protocol = FtpProtocol(index);
        closeConnectionForNewValues();
    });
    // Leaving a field closes the connection, so that the next job uses the new values.
    for (QLineEdit *edit : {ui_.serverEdit, ui_.userEdit, ui_.firstUploadNameEdit, ui_.secondUploadNameEdit,
                            ui_.remoteFolderEdit, ui_.keyFileEdit})
        connect(edit, &QLineEdit::editingFinished, this, &FtpWindow::closeConnectionForNewValues);
    // The password has a handler of its own because the job is also given the password directly,
    // besides the log-off.
    connect(ui_.passwordEdit, &QLineEdit::editingFinished, this, &FtpWindow::onPasswordEditFinished);

    ui_.runAsThreadCheck = makeCheckBox(this, tr("als Thread"), {}, settings_.thread);
    ui_.checkInternetCheck =
        makeCheckBox(this, tr("Check Internet"), tr("Prüfung ob Internetverbindung \nvorhanden ist, Anzeige mit LED !"),
                     settings_.internetCheck);
    ui_.keepPasswordCheck = makeCheckBox(this, tr("Password On"), tr("Password speichern,\nwichtig bei Autostart."),
                                         settings_.keepPassword);
    ui_.autoQuitCheck =
        makeCheckBox(this, tr("auto Quit"), tr("Nach jedem FTP-Transfer wieder abmelden."), settings_.autoQuit);
    ui_.passiveModeCheck = makeCheckBox(this, tr("passiv Mode"), tr("FTP im passiv Mode ausführen"), settings_.passive);
    ui_.loadErrorListCheck = makeCheckBox(this, tr("Last Error load"),
                                          tr("Letzte Error Liste bei Programmstart laden."), settings_.errorLoad);
    ui_.uploadLastPictureCheck = makeCheckBox(this, tr("Upload last Pic."),
                                              tr("Upload bei letztes Bild Upload ausführen."), settings_.lastPicUpload);
    ui_.autoUploadCheck =
        makeCheckBox(this, tr("autom. Upload"), tr("Nach jedem aufgenommenen Bild automatisch per FTP hochladen."),
                     settings_.autoUpload);
    // clicked, unlike toggled, stays silent when showSettings ticks the boxes. On a real click
    // toggled comes first, so the setting already has its new value when the readiness check
    // restarts.
    for (QCheckBox *box : {ui_.checkInternetCheck, ui_.runAsThreadCheck})
        connect(box, &QCheckBox::clicked, &job_, &FtpUploadJob::restartReadinessCheck);

    auto *checks = new QGridLayout;
    const QList<QCheckBox *> boxes{ui_.autoUploadCheck,   ui_.uploadLastPictureCheck, ui_.passiveModeCheck,
                                   ui_.autoQuitCheck,     ui_.runAsThreadCheck,       ui_.checkInternetCheck,
                                   ui_.keepPasswordCheck, ui_.loadErrorListCheck};
    // Fills two columns row by row: the box at i = 5, checkInternetCheck, lands in row 2, column
    // 1. The order of the list above is thus the order on screen.
    for (int i = 0; i < boxes.size(); ++i)
        checks->addWidget(boxes[i], i / 2, i % 2);

    ui_.errorListView = new QPlainTextEdit(this);
    ui_.errorListView->setToolTip(tr("FTP-Error Liste"));
    ui_.errorListView->setReadOnly(true);
    ui_.errorListView->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui_.errorListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.errorListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ui_.uploadButton = makeButton(this, tr("Upload"), tr("Upload jetzt einmal durchführen"));
    ui_.clearButton = makeButton(this, tr("Clear"), tr("Error Logs löschen"));
    ui_.okButton = makeButton(this, tr("OK"), tr("Einstellungen übernehmen"));
    connect(ui_.uploadButton, &QPushButton::clicked, this, &FtpWindow::onUploadButtonClicked);
    connect(ui_.clearButton, &QPushButton::clicked, this, &FtpWindow::onClearButtonClicked);
    // accept() calls the virtual done(), so OK takes the same way out as Esc, including the
    // password warning and the close steps.
    connect(ui_.okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ui_.uploadButton);
    buttons->addStretch();
    buttons->addWidget(ui_.clearButton);
    buttons->addWidget(ui_.okButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(ui_.errorListView, 1);
    layout->addLayout(buttons);
}

void FtpWindow::showSettings()
{
    ui_.protocolCombo->setCurrentIndex(int(settings_.protocol));
    ui_.serverEdit->setText(settings_.server);
    ui_.userEdit->setText(settings_.user);
    ui_.passwordEdit->setText(settings_.password);
    ui_.remoteFolderEdit->setText(settings_.directory);
    ui_.firstUploadNameEdit->setText(settings_.fileName1);
    ui_.secondUploadNameEdit->setText(settings_.fileName2);
    ui_.keyFileEdit->setText(settings_.keyFile);
    // The array holds copies of the flags, taken before the first setChecked, whose toggled signal
    // writes into settings_.
    const std::pair<QCheckBox *, bool> checks[] = {
        {ui_.runAsThreadCheck, settings_.thread},
        {ui_.checkInternetCheck, settings_.internetCheck},
        {ui_.keepPasswordCheck, settings_.keepPassword},
        {ui_.autoQuitCheck, settings_.autoQuit},
        {ui_.passiveModeCheck, settings_.passive},
        {ui_.loadErrorListCheck, settings_.errorLoad},
        {ui_.uploadLastPictureCheck, settings_.lastPicUpload},
        {ui_.autoUploadCheck, settings_.autoUpload},
    };
    for (auto [box, on] : checks)
        box->setChecked(on);
}

void FtpWindow::showErrorList()
{
    ui_.errorListView->setPlainText(job_.errorList().join(u'\n'));
}

// Serves the job's messageBoxRequested signal as well as the warning in done().
void FtpWindow::report(const QString &text, const QString &caption)
{
    // A box that waits for an answer would stop an unattended session at its next upload.
    if (isVisible())
        messageBox_(text, caption);
    else
        emit unattendedMessage(text, caption);
}

// The warning has to precede QDialog::done, which hides the window and then emits finished; by
// then runCloseSteps would have emptied the password and closeEmptiesPassword would answer false.
void FtpWindow::done(int result)
{
    // Warns just when the close really costs something: automatic uploads are on, the login needs
    // a password, and the password is about to be dropped.
    if (settings_.autoUpload && !settings_.logsInWithKey() && closeEmptiesPassword()) {
        static const char *const notKept =
            QT_TR_NOOP("Das Passwort wird nicht gespeichert: ohne Passwort finden keine automatischen Uploads statt.");
        // A box speaks the interface's language; unattended, the text goes to the log, which stays German.
        report(isVisible() ? tr(notKept) : QString::fromUtf8(notKept), windowTitle());
    }
    QDialog::done(result);
}

// True needs three things together: keeping is off, there is a password, and it was typed. With
// keeping off and a password of another origin the answer is false and the password stays. Once
// runCloseSteps has emptied it, the answer is false as well.
bool FtpWindow::closeEmptiesPassword() const
{
    return !settings_.keepPassword && !settings_.password.isEmpty()
        && store_.passwordOrigin() == FtpSettingsStore::PasswordOrigin::Typed;
}

// Runs from the finished signal, after the window is hidden. The order carries meaning: the
// connection is closed first, and the password is emptied before the settings are written.
void FtpWindow::runCloseSteps()
{
    job_.closeConnection();
    job_.saveErrorList();
    job_.setPassword(settings_.password);
    if (closeEmptiesPassword()) {
        // Setting and field are both emptied, so that a window shown again does not display a
        // password that settings_ no longer has.
        settings_.password.clear();
        ui_.passwordEdit->clear();
    }
    // A failed write is only announced; the remaining step still runs and the window stays closed.
    if (auto failed = store_.write())
        emit settingsWriteFailed(*failed);
    // Repeats the hand-over because the password may have been emptied since the call above; the
    // job ends up with what settings_ now holds.
    job_.setPassword(settings_.password);
}

// One button does both: whether a click starts or aborts is decided by the job's state at that
// moment, not by the caption.
void FtpWindow::onUploadButtonClicked()
{
    if (job_.jobRunning())
        job_.abortUpload();
    else
        job_.upload();
}

void FtpWindow::closeConnectionForNewValues()
{
    // A field is left when a click or key takes the focus elsewhere, before
    // that click is whole: the "Upload" click that ended the editing runs
    // its job after the log-off, instead of losing its release inside it.
    const UserInputHold hold;
    // The named hold lives until the function returns and so spans this whole call; as an unnamed
    // temporary it would end before the call began.
    job_.closeConnection();
}

// settings_.password is already up to date here, as textEdited stored it with each keystroke. The
// old connection is closed before the job gets the new password.
void FtpWindow::onPasswordEditFinished()
{
    closeConnectionForNewValues();
    job_.setPassword(settings_.password);
}

// Does not touch the view itself; showErrorList redraws it when the job emits errorListChanged.
void FtpWindow::onClearButtonClicked()
{
    if (question_(tr("FTP-Error Liste jetzt löschen ?")))
        job_.clearErrorList();
}

// An empty pinned value means that no certificate was trusted so far; otherwise the text says that
// it changed and shows the earlier fingerprint for comparison. Returns true for Yes.
bool FtpWindow::askToTrust(const ServerCertificate &certificate, const QString &pinned)
{
    const QLocale locale = QLocale::system();
    QString text = pinned.isEmpty()
        ? tr("Das Zertifikat des Servers ist nicht von einer bekannten Stelle bestätigt.")
        : tr("Das Zertifikat des Servers hat sich geändert.\nBisher vertraut: SHA-256 %1").arg(pinned);
    // Passing the four values in one arg call replaces the markers in a single pass, so a subject
    // that itself contains "%3" is shown as it is. The first text got its own %1 filled before
    // this one is appended, so the numbers do not clash.
    text += tr("\n\nSHA-256: %1\nAusgestellt für: %2\nGültig von %3 bis %4\n\nDiesem Zertifikat künftig vertrauen?")
                .arg(certificate.fingerprint, certificate.subject,
                     locale.toString(certificate.validFrom.toLocalTime(), QLocale::ShortFormat),
                     locale.toString(certificate.validUntil.toLocalTime(), QLocale::ShortFormat));
    return question_(text);
}

// Works like askToTrust, with the key's type in place of subject and validity, and goes through
// the same replaceable question_.
bool FtpWindow::askToTrustHostKey(const ServerHostKey &key, const QString &pinned)
{
    QString text = pinned.isEmpty()
        ? tr("Der Host-Schlüssel des SFTP-Servers ist noch unbekannt.")
        : tr("Der Host-Schlüssel des SFTP-Servers hat sich geändert.\nBisher vertraut: SHA-256 %1").arg(pinned);
    text += tr("\n\nTyp: %1\nSHA-256: %2\n\nDiesem Schlüssel künftig vertrauen?").arg(key.type, key.fingerprint);
    return question_(text);
}

void FtpWindow::showEvent(QShowEvent *event)
{
    job_.setWindowOpen(true);
    QDialog::showEvent(event);
}

// QDialog::done hides a visible window before it emits finished, so the job is told that the
// window is shut before runCloseSteps starts.
void FtpWindow::hideEvent(QHideEvent *event)
{
    job_.setWindowOpen(false);
    QDialog::hideEvent(event);
}

// Typing "web" as the picture name calls this three times: "w" fills the empty field, "we"
// replaces it because it still equals filledInName_, then "web" does. After the user enters
// "cam.jpg" the two differ and later calls return early. filledInName_ starts empty, so a name
// loaded from the settings counts as the user's own.
void FtpWindow::fillFirstUploadName(const QString &pictureName)
{
    // Mended: the name is handed over at every keystroke, so "empty" alone
    // would keep only the first typed letter. A name filled in here keeps
    // following the picture name; one the user typed is left alone.
    if (!settings_.fileName1.isEmpty() && settings_.fileName1 != filledInName_)
        return;
    // Setting, remembered name and field must change together. setText does not emit textEdited,
    // so the setting would not follow the field by itself.
    settings_.fileName1 = pictureName;
    filledInName_ = pictureName;
    ui_.firstUploadNameEdit->setText(pictureName);
}

} // namespace vorlinex
