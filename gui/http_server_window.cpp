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

QLineEdit *labelledEdit(QFormLayout *form, const QString &name, const QString &label, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
}

QCheckBox *checkBox(const QString &name, const QString &caption, const QString &hint, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
}

} // namespace

HttpServerWindow::HttpServerWindow(HttpSettings &settings, HttpServerControl &control, QString programPath,
                                   StatusDisplay &status, QWidget *parent)
    : QDialog(parent), settings_(settings), control_(control), programPath_(std::move(programPath)), status_(status)
{
    setObjectName(QStringLiteral("HTTPServer_Form"));
    setWindowIcon(stationIcon());
    // FormCreate: the root defaults to the program's folder until the settings file says otherwise.
    if (settings_.root.isEmpty())
        settings_.root = programPath_;
    buildControls();
    loadSettings();
    indexDialogFolder_ = settings_.root;
    setWindowTitle(control_.caption());

    HttpServerControl *c = &control_;
    connect(c, &HttpServerControl::captionChanged, this, &QWidget::setWindowTitle);
    connect(c, &HttpServerControl::activeChanged, this, [this] { enableFieldsForState(); });
    // A batch of changes at a time: one scroll per batch, however many lines it brought.
    connect(c, &HttpServerControl::logChanged, this, [this](qsizetype removedFirst, const QStringList &appended) {
        if (removedFirst >= lbLog->count())
            lbLog->clear();
        else
            for (qsizetype i = 0; i < removedFirst; ++i)
                delete lbLog->takeItem(0);
        lbLog->addItems(appended);
        lbLog->setCurrentRow(lbLog->count() - 1);
    });
    connect(c, &HttpServerControl::sessionListChanged, this, [this] {
        const QListWidgetItem *current = lbSessionList->currentItem();
        const QString selected = current ? current->text() : QString();
        lbSessionList->clear();
        lbSessionList->addItems(control_.sessionIds());
        if (!selected.isEmpty())
            for (QListWidgetItem *item : lbSessionList->findItems(selected, Qt::MatchExactly))
                lbSessionList->setCurrentItem(item);
    });
}

HttpServerWindow::~HttpServerWindow() = default;

void HttpServerWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    cbActive = checkBox(QStringLiteral("cbActive"), QStringLiteral("&Activate"),
                        QStringLiteral("Http-Server sofort aktivieren"), this);
    Activate_CheckBox = checkBox(QStringLiteral("Activate_CheckBox"), QStringLiteral("Activate &by Start"),
                                 QStringLiteral("Http-Server beim CaptureStart aktivieren"), this);
    cbAuthentication = checkBox(QStringLiteral("cbAuthentication"), QStringLiteral("Require authentication"),
                                QStringLiteral("Zugriff nur mit Benutzername und Passwort"), this);
    cbManageSessions = checkBox(QStringLiteral("cbManageSessions"), QStringLiteral("Manage user sessions"),
                                QStringLiteral("Anzeige der Zugriffe mit Zeit und Dauer im unteren Fenster"), this);
    cbEnableLog = checkBox(QStringLiteral("cbEnableLog"), QStringLiteral("Visible logs"),
                           QStringLiteral("Anzeige der Zugriffe im unteren Fenster"), this);
    auto *switches = new QGridLayout;
    switches->addWidget(cbActive, 0, 0);
    switches->addWidget(Activate_CheckBox, 0, 1);
    switches->addWidget(cbAuthentication, 1, 0);
    switches->addWidget(cbManageSessions, 1, 1);
    switches->addWidget(cbEnableLog, 2, 0);
    layout->addLayout(switches);

    auto *form = new QFormLayout;
    edPort = labelledEdit(form, QStringLiteral("edPort"), QStringLiteral("Port"), this);
    // edPortKeyPress: digits only.
    edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edPort));

    auto *rootRow = new QHBoxLayout;
    edRoot_Directory = new QLineEdit(this);
    edRoot_Directory->setObjectName(QStringLiteral("edRoot_Directory"));
    rootBrowseButton_ = new QToolButton(this);
    rootBrowseButton_->setText(QStringLiteral("…"));
    rootRow->addWidget(edRoot_Directory);
    rootRow->addWidget(rootBrowseButton_);
    form->addRow(QStringLiteral("Root"), rootRow);

    auto *indexRow = new QHBoxLayout;
    Index_AdvFileNameEdit = new QLineEdit(this);
    Index_AdvFileNameEdit->setObjectName(QStringLiteral("Index_AdvFileNameEdit"));
    auto *indexBrowse = new QToolButton(this);
    indexBrowse->setText(QStringLiteral("…"));
    indexRow->addWidget(Index_AdvFileNameEdit);
    indexRow->addWidget(indexBrowse);
    form->addRow(QStringLiteral("Index"), indexRow);

    Username_AdvEdit = labelledEdit(form, QStringLiteral("Username_AdvEdit"), QStringLiteral("Username"), this);
    Password_AdvEdit = labelledEdit(form, QStringLiteral("Password_AdvEdit"), QStringLiteral("Password"), this);
    Password_AdvEdit->setEchoMode(QLineEdit::Password);
    Host_AdvEdit = labelledEdit(form, QStringLiteral("Host_AdvEdit"), QStringLiteral("Host"), this);
    Host_AdvEdit->setReadOnly(true);
    Host_AdvEdit->setText(localComputerName());
    layout->addLayout(form);

    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    lbLog->setToolTip(QStringLiteral("Doppelklick auf Eintrag,\nspeichert Daten in Log-File."));
    lbSessionList = new QListWidget(this);
    lbSessionList->setObjectName(QStringLiteral("lbSessionList"));
    // Thousands of sessions are laid out without measuring each one.
    lbLog->setUniformItemSizes(true);
    lbSessionList->setUniformItemSizes(true);
    auto *lists = new QHBoxLayout;
    lists->addWidget(lbLog, 3);
    lists->addWidget(lbSessionList, 1);
    layout->addLayout(lists, 1);

    AdvGlowButton1 = new QPushButton(QStringLiteral("OK"), this);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    AdvGlowButton1->setToolTip(QStringLiteral("Einstellungen übernehmen und\nFenster schließen."));
    AdvGlowButton1->setAutoDefault(false);
    layout->addWidget(AdvGlowButton1, 0, Qt::AlignRight);

    connect(cbActive, &QCheckBox::clicked, this, &HttpServerWindow::acActivateExecute);
    connect(Activate_CheckBox, &QCheckBox::toggled, this, [this](bool on) { settings_.activateByStart = on; });
    connect(cbAuthentication, &QCheckBox::toggled, this, [this](bool on) { settings_.authentication = on; });
    connect(cbEnableLog, &QCheckBox::toggled, this, [this](bool on) { settings_.enableLog = on; });
    connect(cbManageSessions, &QCheckBox::toggled, this, [this](bool on) { control_.setManageSessions(on); });
    connect(edPort, &QLineEdit::textChanged, this, [this](const QString &text) { settings_.port = text; });
    connect(edPort, &QLineEdit::editingFinished, this, &HttpServerWindow::edPortExit);
    connect(edRoot_Directory, &QLineEdit::textChanged, this, &HttpServerWindow::edRoot_DirectoryChange);
    connect(rootBrowseButton_, &QToolButton::clicked, this, &HttpServerWindow::pickRootFolder);
    connect(Index_AdvFileNameEdit, &QLineEdit::textChanged, this, &HttpServerWindow::Index_AdvFileNameEditChange);
    connect(indexBrowse, &QToolButton::clicked, this, &HttpServerWindow::pickIndexFile);
    connect(Username_AdvEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { control_.setUserName(text); });
    connect(Password_AdvEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { control_.setPassword(text); });
    connect(lbLog, &QListWidget::itemDoubleClicked, this, &HttpServerWindow::lbLogDblClick);
    connect(lbSessionList, &QListWidget::itemDoubleClicked, this, &HttpServerWindow::lbSessionListDblClick);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &HttpServerWindow::AdvGlowButton1Click);
}

void HttpServerWindow::loadSettings()
{
    const HttpSettings values = settings_; // the edits below write back into settings_
    Activate_CheckBox->setChecked(values.activateByStart);
    cbAuthentication->setChecked(values.authentication);
    cbEnableLog->setChecked(values.enableLog);
    cbManageSessions->setChecked(control_.manageSessions());
    edPort->setText(values.port);
    edRoot_Directory->setText(values.root);
    if (Index_AdvFileNameEdit->text() != control_.index())
        Index_AdvFileNameEdit->setText(control_.index());
    Username_AdvEdit->setText(values.userName);
    if (Password_AdvEdit->text() != control_.password())
        Password_AdvEdit->setText(control_.password());
    cbActive->setChecked(control_.isActive());
    enableFieldsForState();
}

void HttpServerWindow::acActivateExecute()
{
    control_.toggleActive();
}

void HttpServerWindow::enableFieldsForState()
{
    const bool off = !control_.isActive();
    cbActive->setChecked(!off);
    for (QWidget *field : {static_cast<QWidget *>(edPort), static_cast<QWidget *>(edRoot_Directory),
                           static_cast<QWidget *>(rootBrowseButton_), static_cast<QWidget *>(cbAuthentication),
                           static_cast<QWidget *>(cbEnableLog), static_cast<QWidget *>(cbManageSessions)})
        field->setEnabled(off);
}

void HttpServerWindow::closeEvent(QCloseEvent *event)
{
    if (cbActive->isChecked()) {
        try {
            acActivateExecute();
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

void HttpServerWindow::AdvGlowButton1Click()
{
    emit settingsOkPressed();
    hide();
}

void HttpServerWindow::lbLogDblClick()
{
    status_.showMessage(QStringLiteral("Logfile wird in ") + programPath_
                        + QStringLiteral("HttpLogs.txt gespeichert !"));
    if (const std::optional<QString> error = control_.writeLogFile())
        status_.reportError(*error);
}

void HttpServerWindow::lbSessionListDblClick()
{
    if (const QListWidgetItem *item = lbSessionList->currentItem())
        control_.endSession(item->text());
}

void HttpServerWindow::edPortExit()
{
    if (edPort->text().trimmed().isEmpty())
        edPort->setText(QStringLiteral("80"));
}

void HttpServerWindow::Index_AdvFileNameEditChange()
{
    if (IndexChanging)
        return;
    IndexChanging = true;
    const QString text = Index_AdvFileNameEdit->text();
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        edRoot_Directory->setText(text.left(slash + 1));
        Index_AdvFileNameEdit->setText(text.mid(slash + 1));
    }
    control_.setIndex(Index_AdvFileNameEdit->text());
    IndexChanging = false;
}

void HttpServerWindow::edRoot_DirectoryChange()
{
    settings_.root = edRoot_Directory->text();
    if (!IndexChanging)
        indexDialogFolder_ = settings_.root;
}

void HttpServerWindow::pickIndexFile()
{
    QFileDialog dialog(this, QStringLiteral("Index"), indexDialogFolder_, QStringLiteral("HTML-Files (*.htm *html)"));
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The server and a running session go on; the index is taken only after the dialog.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        Index_AdvFileNameEdit->setText(dialog.selectedFiles().constFirst());
}

void HttpServerWindow::pickRootFolder()
{
    // The root can change only while the server is off (its field is locked otherwise); ticks go on.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Root"), edRoot_Directory->text());
    if (!folder.isEmpty())
        edRoot_Directory->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace vorlinex
