/*
 * Shows and edits the HTTP server's settings, switches the server on and off and lists its log
 * lines and sessions. Some fields write straight into the shared settings_, while user name,
 * password, index, session handling and live stream go through control_. In return control_
 * signals its state, caption, fingerprint, log and sessions, and the window redraws them.
 * loadSettings refills the fields each time the window is shown. OK merely hides the window,
 * whereas closing it also switches a running server off.
 */
#include "gui/http_server_window.h"

#include "gui/station_icon.h"
#include "http/host_info.h"
#include "http/http_server_control.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlinex {

namespace {

// The edit belongs to the given parent, which is the group box for the HTTPS fields and the window
// for the others.
QLineEdit *labelledEdit(QFormLayout *form, const QString &label, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    form->addRow(label, edit);
    return edit;
}

QCheckBox *checkBox(const QString &caption, const QString &hint, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setToolTip(hint);
    return box;
}

} // namespace

// settings, control and status are kept as references and must outlive the window. The order of
// the steps counts: the root gets its default before the fields are filled, and buildControls
// creates and connects the widgets that loadSettings writes to.
HttpServerWindow::HttpServerWindow(HttpSettings &settings, HttpServerControl &control, QString programPath,
                                   StationStatus &status, QWidget *parent)
    : QDialog(parent), settings_(settings), control_(control), programPath_(std::move(programPath)), status_(status)
{
    setObjectName(QStringLiteral("httpServerWindow"));
    setWindowIcon(stationIcon());
    // The root is the program's folder until the settings file says otherwise.
    if (settings_.root.isEmpty())
        settings_.root = programPath_;
    buildControls();
    loadSettings();
    // Set after loading, because an index text with a slash in it moves the root while loading,
    // and onRootFolderChanged leaves this folder alone in that case.
    indexDialogFolder_ = settings_.root;
    setWindowTitle(control_.caption());

    HttpServerControl *c = &control_;
    connect(c, &HttpServerControl::captionChanged, this, &QWidget::setWindowTitle);
    connect(c, &HttpServerControl::activeChanged, this, [this] { enableFieldsForState(); });
    connect(c, &HttpServerControl::fingerprintChanged, ui_.fingerprintEdit, &QLineEdit::setText);
    // A batch of changes at a time: one scroll per batch, however many lines it brought.
    connect(c, &HttpServerControl::logChanged, this, [this](qsizetype removedFirst, const QStringList &appended) {
        // removedFirst tells how many of the oldest lines the log has dropped. With 5 rows, 2
        // removed and 3 appended, row 0 is taken out twice, the rest move up, and 6 rows remain.
        // takeItem hands ownership to the caller, hence the delete. A count that covers the whole
        // list clears it at once.
        if (removedFirst >= ui_.logList->count())
            ui_.logList->clear();
        else
            for (qsizetype i = 0; i < removedFirst; ++i)
                delete ui_.logList->takeItem(0);
        ui_.logList->addItems(appended);
        // Making the last row current scrolls to the newest line. With an empty list this is row
        // -1, which means no current row.
        ui_.logList->setCurrentRow(ui_.logList->count() - 1);
    });
    connect(c, &HttpServerControl::sessionListChanged, this, [this] {
        // clear() deletes the items, so the selection is remembered as text, not as a pointer.
        // After the refill the session with the same id is selected again; if it has ended,
        // nothing matches and no row is reselected.
        const QListWidgetItem *current = ui_.sessionList->currentItem();
        const QString selected = current ? current->text() : QString();
        ui_.sessionList->clear();
        ui_.sessionList->addItems(control_.sessionIds());
        if (!selected.isEmpty())
            for (QListWidgetItem *item : ui_.sessionList->findItems(selected, Qt::MatchExactly))
                ui_.sessionList->setCurrentItem(item);
    });
}

HttpServerWindow::~HttpServerWindow() = default;

void HttpServerWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    ui_.activeCheck = checkBox(tr("&Activate"), tr("Http-Server sofort aktivieren"), this);
    ui_.activateAtStartCheck = checkBox(tr("Activate &by Start"), tr("Http-Server beim CaptureStart aktivieren"), this);
    ui_.authenticationCheck =
        checkBox(tr("Require authentication"), tr("Zugriff nur mit Benutzername und Passwort"), this);
    ui_.manageSessionsCheck =
        checkBox(tr("Manage user sessions"), tr("Anzeige der Zugriffe mit Zeit und Dauer im unteren Fenster"), this);
    ui_.enableLogCheck = checkBox(tr("Visible logs"), tr("Anzeige der Zugriffe im unteren Fenster"), this);
    ui_.liveStreamCheck = checkBox(tr("Live-Stream erlauben"),
                                   tr("Live-Bilder unter /live.mjpg (laufend) und /live.jpg (einzeln)"), this);
    // Set before the connection to setLiveStreamAllowed is made further down, so building the
    // window does not call it. loadSettings then finds the box already right and causes no signal
    // either.
    ui_.liveStreamCheck->setChecked(settings_.liveStream);
    auto *switches = new QGridLayout;
    switches->addWidget(ui_.activeCheck, 0, 0);
    switches->addWidget(ui_.activateAtStartCheck, 0, 1);
    switches->addWidget(ui_.authenticationCheck, 1, 0);
    switches->addWidget(ui_.manageSessionsCheck, 1, 1);
    switches->addWidget(ui_.enableLogCheck, 2, 0);
    switches->addWidget(ui_.liveStreamCheck, 2, 1);
    layout->addLayout(switches);

    auto *form = new QFormLayout;
    ui_.portEdit = labelledEdit(form, tr("Port"), this);
    // Digits only.
    ui_.portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_.portEdit));

    auto *rootRow = new QHBoxLayout;
    ui_.rootFolderEdit = new QLineEdit(this);
    ui_.rootBrowseButton = new QToolButton(this);
    ui_.rootBrowseButton->setText(QStringLiteral("…"));
    rootRow->addWidget(ui_.rootFolderEdit);
    rootRow->addWidget(ui_.rootBrowseButton);
    form->addRow(tr("Root"), rootRow);

    auto *indexRow = new QHBoxLayout;
    ui_.indexEdit = new QLineEdit(this);
    auto *indexBrowseButton = new QToolButton(this);
    indexBrowseButton->setText(QStringLiteral("…"));
    indexRow->addWidget(ui_.indexEdit);
    indexRow->addWidget(indexBrowseButton);
    form->addRow(tr("Index"), indexRow);

    ui_.userEdit = labelledEdit(form, tr("Username"), this);
    ui_.passwordEdit = labelledEdit(form, tr("Password"), this);
    ui_.passwordEdit->setEchoMode(QLineEdit::Password);
    ui_.hostEdit = labelledEdit(form, tr("Host"), this);
    ui_.hostEdit->setReadOnly(true);
    // For display only: the field is read-only and no setting is connected to it.
    ui_.hostEdit->setText(localComputerName());
    layout->addLayout(form);

    auto *httpsBox = new QGroupBox(this);
    auto *httpsForm = new QFormLayout(httpsBox);
    ui_.httpsCheck = checkBox(tr("HTTPS"),
                              tr("Verschlüsselt über TLS. Ohne Zertifikat und Schlüssel erzeugt die Station\n"
                                 "beim ersten Einschalten ein eigenes, selbst signiertes Zertifikat."),
                              httpsBox);
    httpsForm->addRow(ui_.httpsCheck);
    ui_.certificateEdit = labelledEdit(httpsForm, tr("Zertifikat"), httpsBox);
    ui_.certificateEdit->setToolTip(tr("Zertifikatsdatei (PEM), leer für das eigene Zertifikat der Station"));
    ui_.privateKeyEdit = labelledEdit(httpsForm, tr("Schlüssel"), httpsBox);
    ui_.privateKeyEdit->setToolTip(tr("Datei des privaten Schlüssels (PEM), leer für den eigenen der Station"));
    ui_.fingerprintEdit = labelledEdit(httpsForm, tr("SHA-256-Fingerabdruck"), httpsBox);
    ui_.fingerprintEdit->setReadOnly(true);
    // fingerprintChanged reports later changes only, so the present value is fetched once here.
    ui_.fingerprintEdit->setText(control_.fingerprint());
    layout->addWidget(httpsBox);

    ui_.logList = new QListWidget(this);
    ui_.logList->setToolTip(tr("Doppelklick auf Eintrag,\nspeichert Daten in Log-File."));
    ui_.sessionList = new QListWidget(this);
    // Thousands of sessions are laid out without measuring each one.
    ui_.logList->setUniformItemSizes(true);
    ui_.sessionList->setUniformItemSizes(true);
    auto *lists = new QHBoxLayout;
    lists->addWidget(ui_.logList, 3);
    lists->addWidget(ui_.sessionList, 1);
    layout->addLayout(lists, 1);

    ui_.okButton = new QPushButton(tr("OK"), this);
    ui_.okButton->setToolTip(tr("Einstellungen übernehmen und\nFenster schließen."));
    ui_.okButton->setAutoDefault(false);
    layout->addWidget(ui_.okButton, 0, Qt::AlignRight);

    // Must be clicked, not toggled: loadSettings and enableFieldsForState set this box to mirror
    // the server, and with toggled that mere display would switch the server over again.
    connect(ui_.activeCheck, &QCheckBox::clicked, &control_, &HttpServerControl::toggleActive);
    connect(ui_.activateAtStartCheck, &QCheckBox::toggled, this, [this](bool on) { settings_.activateByStart = on; });
    connect(ui_.authenticationCheck, &QCheckBox::toggled, this, [this](bool on) { settings_.authentication = on; });
    connect(ui_.enableLogCheck, &QCheckBox::toggled, this, [this](bool on) { settings_.enableLog = on; });
    connect(ui_.manageSessionsCheck, &QCheckBox::toggled, this, [this](bool on) { control_.setManageSessions(on); });
    connect(ui_.liveStreamCheck, &QCheckBox::toggled, &control_, &HttpServerControl::setLiveStreamAllowed);
    // textChanged, unlike textEdited, also fires for setText. The "80" put in by
    // onPortEditFinished and the paths chosen in the dialogs reach their handlers this way.
    connect(ui_.portEdit, &QLineEdit::textChanged, this, [this](const QString &text) { settings_.port = text; });
    connect(ui_.httpsCheck, &QCheckBox::toggled, this, [this](bool on) { settings_.https = on; });
    connect(ui_.certificateEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { settings_.certificate = text; });
    connect(ui_.privateKeyEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { settings_.privateKey = text; });
    // With a validator set, editingFinished is sent only for acceptable input. The pattern's "*"
    // accepts an empty field, so the handler gets its chance to fill in the default port.
    connect(ui_.portEdit, &QLineEdit::editingFinished, this, &HttpServerWindow::onPortEditFinished);
    connect(ui_.rootFolderEdit, &QLineEdit::textChanged, this, &HttpServerWindow::onRootFolderChanged);
    connect(ui_.rootBrowseButton, &QToolButton::clicked, this, &HttpServerWindow::pickRootFolder);
    connect(ui_.indexEdit, &QLineEdit::textChanged, this, &HttpServerWindow::onIndexChanged);
    connect(indexBrowseButton, &QToolButton::clicked, this, &HttpServerWindow::pickIndexFile);
    connect(ui_.userEdit, &QLineEdit::textChanged, this, [this](const QString &text) { control_.setUserName(text); });
    connect(ui_.passwordEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { control_.setPassword(text); });
    connect(ui_.logList, &QListWidget::itemDoubleClicked, this, &HttpServerWindow::onLogDoubleClicked);
    connect(ui_.sessionList, &QListWidget::itemDoubleClicked, this, &HttpServerWindow::onSessionDoubleClicked);
    connect(ui_.okButton, &QPushButton::clicked, this, &HttpServerWindow::onOkButtonClicked);
}

// Runs in the constructor and before each showing, so changes made while the window was hidden
// appear. The fields are already connected, so a value that differs from the one shown passes
// through its handler.
void HttpServerWindow::loadSettings()
{
    const HttpSettings values = settings_; // the edits below write back into settings_
    ui_.activateAtStartCheck->setChecked(values.activateByStart);
    ui_.authenticationCheck->setChecked(values.authentication);
    ui_.enableLogCheck->setChecked(values.enableLog);
    ui_.liveStreamCheck->setChecked(values.liveStream);
    ui_.manageSessionsCheck->setChecked(control_.manageSessions());
    ui_.portEdit->setText(values.port);
    ui_.httpsCheck->setChecked(values.https);
    ui_.certificateEdit->setText(values.certificate);
    ui_.privateKeyEdit->setText(values.privateKey);
    // The root goes in before the index. An index text with a folder in it sets the root anew
    // through onIndexChanged; in the opposite order the stored root would overwrite that folder.
    ui_.rootFolderEdit->setText(values.root);
    // Index and password are asked of control_, not taken from the copy. Skipping an equal text
    // keeps the cursor and the undo history, which setText would reset.
    if (ui_.indexEdit->text() != control_.index())
        ui_.indexEdit->setText(control_.index());
    ui_.userEdit->setText(values.userName);
    if (ui_.passwordEdit->text() != control_.password())
        ui_.passwordEdit->setText(control_.password());
    ui_.activeCheck->setChecked(control_.isActive());
    enableFieldsForState();
}

// Locks the listed fields while the server runs. Index, user name, password, live stream and
// activation at start are not in the list and stay editable.
void HttpServerWindow::enableFieldsForState()
{
    const bool off = !control_.isActive();
    ui_.activeCheck->setChecked(!off);
    // The casts give the list one element type; without them the differing widget pointers could
    // not form one initializer list.
    for (QWidget *field : {static_cast<QWidget *>(ui_.portEdit), static_cast<QWidget *>(ui_.rootFolderEdit),
                           static_cast<QWidget *>(ui_.rootBrowseButton),
                           static_cast<QWidget *>(ui_.authenticationCheck), static_cast<QWidget *>(ui_.enableLogCheck),
                           static_cast<QWidget *>(ui_.manageSessionsCheck), static_cast<QWidget *>(ui_.httpsCheck),
                           static_cast<QWidget *>(ui_.certificateEdit), static_cast<QWidget *>(ui_.privateKeyEdit)})
        field->setEnabled(off);
}

// Closing the window switches the server off. The event is accepted here without passing it on to
// QDialog::closeEvent, which would call reject().
void HttpServerWindow::closeEvent(QCloseEvent *event)
{
    // toggleActive turns the state over, so it may be called only while the box shows the server
    // as on; otherwise closing the window would start it.
    if (ui_.activeCheck->isChecked()) {
        try {
            control_.toggleActive();
        } catch (const std::exception &) {
            // Closing the window must always work; the server is off or failed anyway.
        }
    }
    event->accept();
}

void HttpServerWindow::showEvent(QShowEvent *event)
{
    loadSettings();
    QDialog::showEvent(event);
}

// Direct receivers of the signal run while the window is still up. hide() sends no close event, so
// the server keeps running after OK.
void HttpServerWindow::onOkButtonClicked()
{
    emit settingsOkPressed();
    hide();
}

void HttpServerWindow::onLogDoubleClicked()
{
    // The path in the message is programPath_ put directly before the file name, so it reads
    // properly only if programPath_ ends with a slash. The message comes before the writing; a
    // failure is reported after it.
    status_.showMessage(translatedText(tr, QT_TR_NOOP("Logfile wird in %1HttpLogs.txt gespeichert !"), programPath_));
    if (const std::optional<TranslatedText> error = control_.writeLogFile())
        status_.reportError(*error);
}

// The row's text is the session id itself, as the list is filled from sessionIds(); changing how
// rows look would break this call.
void HttpServerWindow::onSessionDoubleClicked()
{
    if (const QListWidgetItem *item = ui_.sessionList->currentItem())
        control_.endSession(item->text());
}

// A field left empty or holding only spaces becomes "80". setText triggers textChanged, which also
// puts the default into settings_.port.
void HttpServerWindow::onPortEditFinished()
{
    if (ui_.portEdit->text().trimmed().isEmpty())
        ui_.portEdit->setText(QStringLiteral("80"));
}

// Accepts a whole path and splits it at the last slash. For "/srv/www/index.htm" that slash is at
// 8, so left(9) gives the root "/srv/www/" and mid(9) the index "index.htm". Without a slash the
// root stays as it is; a text that ends in a slash leaves the index empty.
void HttpServerWindow::onIndexChanged()
{
    if (indexChanging_)
        return;
    // The two setText calls below fire textChanged. The flag makes the nested call for the index
    // return at once, so control_ gets the index once, in its final form, and it tells
    // onRootFolderChanged where the change comes from.
    indexChanging_ = true;
    const QString text = ui_.indexEdit->text();
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        ui_.rootFolderEdit->setText(text.left(slash + 1));
        ui_.indexEdit->setText(text.mid(slash + 1));
    }
    control_.setIndex(ui_.indexEdit->text());
    // Has to be reached on each pass that set the flag; an early return added above would leave
    // the index field without effect from then on.
    indexChanging_ = false;
}

// A root typed or picked by the user also moves the folder where the index dialog opens. A root
// split off an index path changes the setting alone.
void HttpServerWindow::onRootFolderChanged()
{
    settings_.root = ui_.rootFolderEdit->text();
    if (!indexChanging_)
        indexDialogFolder_ = settings_.root;
}

// The chosen full path goes into the index field, where onIndexChanged splits it, so one choice
// sets both root and index. QFileDialog returns paths with "/" on Windows too, which that split
// relies on. Cancelling changes nothing.
void HttpServerWindow::pickIndexFile()
{
    QFileDialog dialog(this, tr("Index"), indexDialogFolder_, tr("HTML-Files (*.htm *html)"));
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The server and a running session go on; the index is taken only after the dialog.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ui_.indexEdit->setText(dialog.selectedFiles().constFirst());
}

void HttpServerWindow::pickRootFolder()
{
    // The root can change only while the server is off (its field is locked otherwise); ticks go on.
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Root"), ui_.rootFolderEdit->text());
    // An empty result means that the dialog was cancelled. Otherwise the folder gets one closing
    // slash, the same form that onIndexChanged produces: "/srv/www" becomes "/srv/www/", while "/"
    // stays as it is.
    if (!folder.isEmpty())
        ui_.rootFolderEdit->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace vorlinex
