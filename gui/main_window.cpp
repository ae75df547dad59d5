#include "gui/main_window.h"

#include "settings/settings_file.h"
#include "base/station_log.h"
#include "gui/status_lamp.h"
#include "settings/taskbar_layout.h"
#include "gui/toolbar_styles.h"
#include "base/event_pump.h"
#include "ftp/ftp_settings_store.h"
#include "gui/ftp_window.h"
#include "http/http_server_control.h"
#include "gui/http_server_window.h"
#include "gui/web_page_source.h"

#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/settings_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace vorlinex {

namespace {

const QString kSelectRectangleStatus = QStringLiteral("Start Capture mit click auf die Kamera!");
constexpr int kLoadingPanelSize = 60;

// Buttons that show a picture rather than their text, so that a tool bar fits the window's width.
QStyle::StandardPixmap buttonPicture(const QString &name)
{
    static const QHash<QString, QStyle::StandardPixmap> pictures{
        {QStringLiteral("Capture_AdvGlowButton"), QStyle::SP_MediaPlay},
        {QStringLiteral("Stop_AdvGlowButton"), QStyle::SP_MediaStop},
        {QStringLiteral("Save_AdvGlowButton"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("Autofit_AdvGlowButton"), QStyle::SP_TitleBarMaxButton},
        {QStringLiteral("Preview_AdvGlowButton"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("Selection_AdvGlowButton"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("Mask_AdvGlowButton"), QStyle::SP_DialogDiscardButton},
        {QStringLiteral("MotionSelection_AdvGlowButton"), QStyle::SP_ArrowRight},
        {QStringLiteral("Tool_AdvGlowButton"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("Refresh_AdvGlowButton"), QStyle::SP_BrowserReload},
        {QStringLiteral("PicturePreview_AdvGlowButton"), QStyle::SP_DirOpenIcon},
    };
    return pictures.value(name, QStyle::SP_CustomBase);
}

QToolButton *makeButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint,
                        bool toggle = false)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    if (const QStyle::StandardPixmap picture = buttonPicture(name); picture != QStyle::SP_CustomBase) {
        button->setIcon(bar->style()->standardIcon(picture));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setToolTip(hint);
    button->setCheckable(toggle);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

void paintColorButton(QToolButton *button, StoredColor stored)
{
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(storedColorToRgb(stored)));
    button->setIcon(QIcon(swatch));
}

QIcon makeTrayPicture()
{
    // Image2: a small camera, drawn once.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 40, 40));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(3, 9, 26, 18), 4, 4);
    painter.drawRect(QRectF(10, 5, 10, 5));
    painter.setBrush(QColor(80, 160, 240));
    painter.drawEllipse(QPointF(16, 18), 6.5, 6.5);
    painter.setBrush(QColor(230, 40, 40));
    painter.drawEllipse(QPointF(25, 13), 2, 2);
    return QIcon(picture);
}

} // namespace

TForm1::TForm1(StationParts parts) : parts_(parts), settings_(parts.settings), clock_(parts.clock)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorlinex ") + QStringLiteral(VORLINEX_VERSION));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const SessionPorts ports{*this, *this, *this, *this, parts_.uploads, parts_.http};
    session_ = std::make_unique<CaptureSession>(settings_, parts_.ftpSettings, parts_.powerRequests, ports, clock_, this);
    producer_ = std::make_unique<PictureProducer>(settings_, *session_, ports, clock_, parts_.programPath);
    desktopSource_ = std::make_unique<DesktopSource>(
        [this] {
            webSource_->setParked(true);
            QMainWindow::hide();
        },
        [this] {
            if (!settings_.interval.hideWhileCapturing || !canHide())
                showMainWindow();
        });
    producer_->setSource(SourceKind::Desktop, desktopSource_.get());

    buildCaptureToolBar();
    buildTextToolBar();
    buildWebToolBar();
    buildViews();
    buildStatusBar();
    buildTray();
    connectRegionTools();
    producer_->setSource(SourceKind::WebPage, webSource_.get());

    // Key preview: the window sees every key before its controls do.
    qApp->installEventFilter(this);

    resize(875, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1()
{
    // FormDestroy: a short beep as the last sign of the program.
    QApplication::beep();
}

void TForm1::createOtherWindows()
{
    Tool_Form = new TTool_Form(settings_, [this] { session_->applyRebootMinutes(); }, [this](const QString &text) {
        const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        setStayOnTop(false);
        showMessage(text);
        setStayOnTop(wasOnTop);
    }, this);
    connect(Tool_Form, &TTool_Form::activated, this, [this] { session_->pauseCaptureTimer(); });
    connect(Tool_Form, &TTool_Form::intervalChanged, this, [this](const QString &hint) {
        session_->applyCaptureInterval();
        const QSignalBlocker block(CapIntervall_AdvSpinEdit);
        CapIntervall_AdvSpinEdit->setValue(settings_.interval.value);
        CapIntervall_AdvSpinEdit->setToolTip(hint);
    });
    connect(Tool_Form, &TTool_Form::videoSwitched, this, [this](bool on) {
        const QSignalBlocker block(Video_AdvCheckBox);
        Video_AdvCheckBox->setChecked(on);
        setLamp(Lamp::Video, on ? LampColor::Gruen : LampColor::Grau);
    });
    connect(Tool_Form, &TTool_Form::motionChanged, this, [this] {
        const QSignalBlocker blockSwitch(Motion_CheckBox);
        Motion_CheckBox->setChecked(settings_.interval.motion);
        const QSignalBlocker blockThreshold(Motion_AdvSpinEdit);
        Motion_AdvSpinEdit->setValue(settings_.interval.motionTolerance);
    });
    connect(Tool_Form, &TTool_Form::pictureNameEdited, this, &TForm1::AdvFileNameEdit1Change);
    connect(Tool_Form, &TTool_Form::okPressed, this, &TForm1::settingsDialogOk);
    // FormClose of the dialog: the station's windows go back on top.
    connect(Tool_Form, &QDialog::finished, this, [this] { setStayOnTop(true); });

    Ftp_Form = new TFtp_Form(parts_.ftpSettings, parts_.ftpStore, parts_.ftpJob, this);
    connect(Ftp_Form, &TFtp_Form::settingsWriteFailed, this, &TForm1::showMessage);
    connect(&parts_.ftpJob, &FtpUploadJob::statusChanged, this, [this](const QString &text) { setStatus(2, text); });
    connect(&parts_.ftpJob, &FtpUploadJob::lampChanged, this, [this](LampColor color) { setLamp(Lamp::Ftp, color); });

    HTTPServer_Form = new THTTPServer_Form(settings_.http, parts_.httpControl, parts_.programPath, *this, this);
    connect(HTTPServer_Form, &THTTPServer_Form::settingsOkPressed, this, &TForm1::writeSettingsOrShow);
    connect(&parts_.httpControl, &HttpServerControl::lampChanged, this,
            [this](LampColor color) { setLamp(Lamp::Http, color); });

    Picture_Form = new TPicture_Form(this);
}

void TForm1::writeSettingsOrShow()
{
    if (auto failed = parts_.lifecycle.writeSettings())
        showMessage(*failed);
}

// ---------------------------------------------------------------- building

void TForm1::buildCaptureToolBar()
{
    Capture_AdvToolBar = addToolBar(QStringLiteral("Capture"));
    Capture_AdvToolBar->setObjectName(QStringLiteral("Capture_AdvToolBar"));
    Capture_AdvToolBar->setEnabled(false);
    Capture_AdvToolBar->setIconSize(QSize(20, 20));
    QToolBar *bar = Capture_AdvToolBar;

    Capture_AdvGlowButton = makeButton(bar, QStringLiteral("Capture_AdvGlowButton"), QStringLiteral("Capture"),
                                       QStringLiteral("Capture starten / beenden"), true);
    connect(Capture_AdvGlowButton, &QToolButton::clicked, this,
            [this](bool down) { session_->Capture_AdvGlowButtonClick(Sender::CaptureButton, down); });

    CapIntervall_AdvSpinEdit = new QSpinBox(bar);
    CapIntervall_AdvSpinEdit->setObjectName(QStringLiteral("CapIntervall_AdvSpinEdit"));
    CapIntervall_AdvSpinEdit->setRange(1, 10000);
    CapIntervall_AdvSpinEdit->setFixedWidth(58);
    bar->addWidget(CapIntervall_AdvSpinEdit);
    // CapIntervall_AdvSpinEditChange: the Settings dialog's interval rule runs for both fields.
    connect(CapIntervall_AdvSpinEdit, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.interval.value = value;
        Tool_Form->applyIntervalUnit();
    });

    LED1 = new StatusLamp(QStringLiteral("LED1"), bar);
    LED1->setToolTip(QStringLiteral("rot = Bild wird gespeichert,\ngrün = Pause,\ngelb = warten auf Zeitlimit,\ngrau = kein Capture."));
    bar->addWidget(LED1);

    Stop_AdvGlowButton = makeButton(bar, QStringLiteral("Stop_AdvGlowButton"), QStringLiteral("Stop"),
                                    QStringLiteral("Capture beenden"));
    connect(Stop_AdvGlowButton, &QToolButton::clicked, this,
            [this] { session_->Stop_AdvGlowButtonClick(Sender::StopButton); });
    Save_AdvGlowButton = makeButton(bar, QStringLiteral("Save_AdvGlowButton"), QStringLiteral("Speichern"),
                                    QStringLiteral("Bild jetzt mit Zeitstempel speichern"));
    connect(Save_AdvGlowButton, &QToolButton::clicked, this, [this] { Save_AdvGlowButtonClick(Sender::SaveButton); });
    Autofit_AdvGlowButton = makeButton(bar, QStringLiteral("Autofit_AdvGlowButton"), QStringLiteral("Einpassen"),
                                       QStringLiteral("Bild an das Fenster anpassen"), true);
    Preview_AdvGlowButton = makeButton(bar, QStringLiteral("Preview_AdvGlowButton"), QStringLiteral("Vorschau"),
                                       QStringLiteral("Bearbeitetes Bild anzeigen Ein/Aus"), true);
    connect(Preview_AdvGlowButton, &QToolButton::clicked, this,
            [this] { Preview_AdvGlowButtonClick(Sender::PreviewButton); });
    Selection_AdvGlowButton = makeButton(bar, QStringLiteral("Selection_AdvGlowButton"), QStringLiteral("Bereich"),
                                         QStringLiteral("Bereich für das Bild selektieren"), true);
    Mask_AdvGlowButton = makeButton(bar, QStringLiteral("Mask_AdvGlowButton"), QStringLiteral("Maske"),
                                    QStringLiteral("Bereiche maskieren, die verdeckt werden sollen"), true);
    MotionSelection_AdvGlowButton = makeButton(bar, QStringLiteral("MotionSelection_AdvGlowButton"),
                                               QStringLiteral("Bewegung"),
                                               QStringLiteral("Bereich für die Bewegungssteuerung selektieren"), true);

    Motion_CheckBox = new QCheckBox(QStringLiteral("Motion on"), bar);
    Motion_CheckBox->setObjectName(QStringLiteral("Motion_CheckBox"));
    Motion_CheckBox->setToolTip(QStringLiteral("Bewegungssteuerung ein/aus"));
    bar->addWidget(Motion_CheckBox);
    connect(Motion_CheckBox, &QCheckBox::toggled, this, [this](bool on) { settings_.interval.motion = on; });
    Motion_AdvSpinEdit = new QDoubleSpinBox(bar);
    Motion_AdvSpinEdit->setObjectName(QStringLiteral("Motion_AdvSpinEdit"));
    Motion_AdvSpinEdit->setRange(0.0, 100.0);
    Motion_AdvSpinEdit->setSingleStep(0.5);
    Motion_AdvSpinEdit->setFixedWidth(58);
    Motion_AdvSpinEdit->setToolTip(QStringLiteral("Schwelle der Bildänderung in Prozent"));
    bar->addWidget(Motion_AdvSpinEdit);
    connect(Motion_AdvSpinEdit, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { settings_.interval.motionTolerance = value; });
    Edit1 = new QLineEdit(bar);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFixedWidth(34);
    Edit1->setToolTip(QStringLiteral("aktuelle Bildänderung in Prozent"));
    bar->addWidget(Edit1);

    LED2 = new StatusLamp(QStringLiteral("LED2"), bar);
    LED2->setToolTip(QStringLiteral("rot = Video wird aufgenommen,\ngelb= Motion check,\ngrün= Pause,\ngrau= keine Video Aufnahme"));
    bar->addWidget(LED2);
    Video_AdvCheckBox = new QCheckBox(QStringLiteral("Video on"), bar);
    Video_AdvCheckBox->setObjectName(QStringLiteral("Video_AdvCheckBox"));
    Video_AdvCheckBox->setToolTip(QStringLiteral("AVI-Video zusätzlich aufnehmen"));
    bar->addWidget(Video_AdvCheckBox);
    connect(Video_AdvCheckBox, &QCheckBox::toggled, this, [this](bool on) { settings_.video.avi = on; });
    Edit2 = new QLineEdit(bar);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setFixedWidth(34);
    Edit2->setToolTip(QStringLiteral("Videolänge in Sekunden"));
    bar->addWidget(Edit2);
    Edit3 = new QLineEdit(bar);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    Edit3->setFixedWidth(34);
    Edit3->setToolTip(QStringLiteral("restliche Aufnahmezeit nach Bewegung"));
    bar->addWidget(Edit3);

    Tool_AdvGlowButton = makeButton(bar, QStringLiteral("Tool_AdvGlowButton"), QStringLiteral("Einstellungen"),
                                    QStringLiteral("Einstellungen öffnen\nAchtung Capture wird beendet !!!"));
    connect(Tool_AdvGlowButton, &QToolButton::clicked, this, [this] {
        session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
        setStayOnTop(false);
        // The window leaves the top before the dialog comes up; the session is stopped, so no tick runs.
        processPendingMessages();
        Tool_Form->exec();
        loadRegionInto(Cap_ImageEnView, QStringLiteral("VorlixMotion.sel"));
        if (Cap_ImageEnView->region().isEmpty())
            Cap_ImageEnView->selectWholePicture();
        Cap_ImageEnView->setInteraction(Motion_CheckBox->isChecked() ? PictureView::Interaction::DrawRectangles
                                                                     : PictureView::Interaction::None);
        setBusyCursor(false);
    });
    Ftp_AdvGlowButton = makeButton(bar, QStringLiteral("Ftp_AdvGlowButton"), QStringLiteral("FTP"),
                                   QStringLiteral("FTP-Einstellungen"));
    connect(Ftp_AdvGlowButton, &QToolButton::clicked, this, [this] {
        setStayOnTop(false);
        Ftp_Form->exec();
        setStayOnTop(true);
        QApplication::restoreOverrideCursor();
    });
    LED3 = new StatusLamp(QStringLiteral("LED3"), bar);
    LED3->setToolTip(QStringLiteral("rot    = FTP-Transfer läuft,\ngrün = FTP-Transfer möglich,\ngelb = Internet Verbindung nicht geprüft\ngrau = kein FTP-Transfer möglich."));
    bar->addWidget(LED3);
    HTTP_AdvGlowButton = makeButton(bar, QStringLiteral("HTTP_AdvGlowButton"), QStringLiteral("HTTP"),
                                    QStringLiteral("HTTP-Server"));
    connect(HTTP_AdvGlowButton, &QToolButton::clicked, this, [this] { HTTPServer_Form->show(); });
    LED4 = new StatusLamp(QStringLiteral("LED4"), bar);
    LED4->setToolTip(QStringLiteral("rot = HTTP-Server Zugriff\ngrün = HTTP-Server an\ngrau = kein HTTP-Server aus"));
    bar->addWidget(LED4);
}

void TForm1::buildTextToolBar()
{
    // Three rows, one tool bar each.
    addToolBarBreak();
    Text_AdvToolBar = addToolBar(QStringLiteral("Text"));
    Text_AdvToolBar->setObjectName(QStringLiteral("Text_AdvToolBar"));
    QToolBar *bar = Text_AdvToolBar;

    // Every text-stamp switch records its state and shows it in a visible preview.
    const auto restyle = [this](bool &field) {
        return [this, &field](bool on) {
            field = on;
            Bold_AdvGlowButtonClick();
        };
    };

    bar->addWidget(new QLabel(QStringLiteral("Bildtext: "), bar));
    Zusatztext_AdvEdit = new QLineEdit(bar);
    Zusatztext_AdvEdit->setObjectName(QStringLiteral("Zusatztext_AdvEdit"));
    Zusatztext_AdvEdit->setToolTip(QStringLiteral("Text vor Datum und Uhrzeit im Bild"));
    Zusatztext_AdvEdit->setFixedWidth(160);
    bar->addWidget(Zusatztext_AdvEdit);
    connect(Zusatztext_AdvEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        settings_.text.text = text;
        Bold_AdvGlowButtonClick();
    });

    AdvOfficeFontSelector = new QFontComboBox(bar);
    AdvOfficeFontSelector->setObjectName(QStringLiteral("AdvOfficeFontSelector"));
    AdvOfficeFontSelector->setToolTip(QStringLiteral("Schriftart"));
    bar->addWidget(AdvOfficeFontSelector);
    connect(AdvOfficeFontSelector, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        settings_.text.font = font.family();
        Bold_AdvGlowButtonClick();
    });

    AdvOfficeFontSizeSelector = new QComboBox(bar);
    AdvOfficeFontSizeSelector->setObjectName(QStringLiteral("AdvOfficeFontSizeSelector"));
    AdvOfficeFontSizeSelector->setEditable(true);
    AdvOfficeFontSizeSelector->setToolTip(QStringLiteral("Schriftgröße"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        AdvOfficeFontSizeSelector->addItem(QString::number(size));
    bar->addWidget(AdvOfficeFontSizeSelector);
    connect(AdvOfficeFontSizeSelector, &QComboBox::currentTextChanged, this, &TForm1::AdvOfficeFontSizeSelectorChange);

    Bold_AdvGlowButton = makeButton(bar, QStringLiteral("Bold_AdvGlowButton"), QStringLiteral("F"),
                                    QStringLiteral("fett"), true);
    connect(Bold_AdvGlowButton, &QToolButton::toggled, this, restyle(settings_.text.bold));
    Italic_AdvGlowButton = makeButton(bar, QStringLiteral("Italic_AdvGlowButton"), QStringLiteral("K"),
                                      QStringLiteral("kursiv"), true);
    connect(Italic_AdvGlowButton, &QToolButton::toggled, this, restyle(settings_.text.italic));
    Underline_AdvGlowButton = makeButton(bar, QStringLiteral("Underline_AdvGlowButton"), QStringLiteral("U"),
                                         QStringLiteral("unterstrichen"), true);
    connect(Underline_AdvGlowButton, &QToolButton::toggled, this, restyle(settings_.text.underline));

    Font_ColorSelector = makeButton(bar, QStringLiteral("Font_ColorSelector"), QString(),
                                    QStringLiteral("Textfarbe im Bild"));
    Font_ColorSelector->setPopupMode(QToolButton::InstantPopup);
    auto *colors = new QMenu(Font_ColorSelector);
    colors->addAction(QStringLiteral("Automatic"), this, [this] { Font_ColorSelectorSelect(QColor(Qt::black)); });
    for (const QColor &color : {QColor(Qt::black), QColor(Qt::white), QColor(Qt::red), QColor(Qt::green),
                                QColor(Qt::blue), QColor(Qt::yellow), QColor(Qt::cyan), QColor(Qt::magenta),
                                QColor(Qt::gray), QColor(128, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128)}) {
        QPixmap swatch(16, 16);
        swatch.fill(color);
        colors->addAction(QIcon(swatch), color.name(), this, [this, color] { Font_ColorSelectorSelect(color); });
    }
    QAction *more = colors->addAction(QStringLiteral("More Colors..."));
    more->setToolTip(QStringLiteral("More Color"));
    connect(more, &QAction::triggered, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(storedColorToRgb(settings_.text.color)), this,
                                                     QStringLiteral("Textfarbe"));
        // A cancelled dialog keeps the colour.
        if (chosen.isValid())
            Font_ColorSelectorSelect(chosen);
    });
    Font_ColorSelector->setMenu(colors);

    TopDown_AdvOfficeCheckBox = new QCheckBox(QStringLiteral("top/down"), bar);
    TopDown_AdvOfficeCheckBox->setObjectName(QStringLiteral("TopDown_AdvOfficeCheckBox"));
    TopDown_AdvOfficeCheckBox->setToolTip(QStringLiteral("Text oben oder unten im Bild"));
    bar->addWidget(TopDown_AdvOfficeCheckBox);
    connect(TopDown_AdvOfficeCheckBox, &QCheckBox::toggled, this, restyle(settings_.text.atBottom));
    Date_AdvOfficeCheckBox = new QCheckBox(QStringLiteral("Text on"), bar);
    Date_AdvOfficeCheckBox->setObjectName(QStringLiteral("Date_AdvOfficeCheckBox"));
    Date_AdvOfficeCheckBox->setToolTip(QStringLiteral("Text mit Datum und Uhrzeit ins Bild schreiben"));
    bar->addWidget(Date_AdvOfficeCheckBox);
    connect(Date_AdvOfficeCheckBox, &QCheckBox::toggled, this, restyle(settings_.text.on));
}

void TForm1::buildWebToolBar()
{
    addToolBarBreak();
    Web_AdvToolBar = addToolBar(QStringLiteral("Web"));
    Web_AdvToolBar->setObjectName(QStringLiteral("Web_AdvToolBar"));
    QToolBar *bar = Web_AdvToolBar;

    bar->addWidget(new QLabel(QStringLiteral("WebCam IP: "), bar));
    Addr_Edit = new QLineEdit(bar);
    Addr_Edit->setObjectName(QStringLiteral("Addr_Edit"));
    Addr_Edit->setFixedWidth(309);
    Addr_Edit->setToolTip(QStringLiteral("Adresse der Webseite oder der Netzwerkkamera"));
    bar->addWidget(Addr_Edit);
    connect(Addr_Edit, &QLineEdit::textChanged, this, [this](const QString &text) { settings_.cameraAddress = text; });
    // Enter reloads the page; so does moving the focus to another control (eventFilter).
    connect(Addr_Edit, &QLineEdit::returnPressed, this, [this] { Refresh_AdvGlowButtonClick(Sender::RefreshButton); });
    Addr_Edit->installEventFilter(this);

    Refresh_AdvGlowButton = makeButton(bar, QStringLiteral("Refresh_AdvGlowButton"), QStringLiteral("Refresh"),
                                       QStringLiteral("Refresh IP-  oder Web-Adresse"));
    connect(Refresh_AdvGlowButton, &QToolButton::clicked, this,
            [this] { Refresh_AdvGlowButtonClick(Sender::RefreshButton); });

    AdvSpinEdit1 = new QDoubleSpinBox(bar);
    AdvSpinEdit1->setObjectName(QStringLiteral("AdvSpinEdit1"));
    AdvSpinEdit1->setRange(0.5, 10.0);
    AdvSpinEdit1->setSingleStep(0.1);
    AdvSpinEdit1->setDecimals(2);
    AdvSpinEdit1->setValue(1.0);
    AdvSpinEdit1->setToolTip(QStringLiteral("Wartezeit vor dem Capture in Sekunden"));
    bar->addWidget(AdvSpinEdit1);

    Style_AdvGlowMenuButton = makeButton(bar, QStringLiteral("Style_AdvGlowMenuButton"), QString(),
                                         QStringLiteral("Aussehen der Werkzeugleisten"));
    Style_AdvGlowMenuButton->setPopupMode(QToolButton::InstantPopup);
    styleMenu_ = new QMenu(Style_AdvGlowMenuButton);
    for (int number = 0; number < kToolbarStyleCount; ++number) {
        QAction *entry = styleMenu_->addAction(toolbarStyle(number)->menuEntry);
        connect(entry, &QAction::triggered, this, [this, number] { file1Click(number); });
    }
    Style_AdvGlowMenuButton->setMenu(styleMenu_);

    PicturePreview_AdvGlowButton = makeButton(bar, QStringLiteral("PicturePreview_AdvGlowButton"),
                                              QStringLiteral("Bilder"), QStringLiteral("Gespeicherte Bilder ansehen"));
    connect(PicturePreview_AdvGlowButton, &QToolButton::clicked, this, [this] { Picture_Form->show(); });
}

void TForm1::buildViews()
{
    viewArea_ = new QWidget(this);
    viewArea_->setObjectName(QStringLiteral("viewArea"));
    auto *stack = new QStackedLayout(viewArea_);
    stack->setStackingMode(QStackedLayout::StackAll);
    setCentralWidget(viewArea_);

    webSource_ = std::make_unique<WebPageSource>(viewArea_);
    stack->addWidget(webSource_->WebBrowser1());
    Cap_ImageEnView = new PictureView(QStringLiteral("Cap_ImageEnView"), viewArea_);
    stack->addWidget(Cap_ImageEnView);
    Preview_ImageEnView = new PictureView(QStringLiteral("Preview_ImageEnView"), viewArea_);
    stack->addWidget(Preview_ImageEnView);
    Preview_ImageEnView->hide();

    connect(webSource_.get(), &WebPageSource::downloadComplete, this, [this] {
        Panel1->hide();
        Capture_AdvToolBar->setEnabled(true);
        setBusyCursor(false);
    });
    connect(webSource_.get(), &WebPageSource::documentComplete, this, [this] {
        if (!parts_.lifecycle.commandLineStartDelay())
            setStatus(0, kSelectRectangleStatus);
    });
    connect(webSource_.get(), &WebPageSource::statusTextChanged, this, [this](const QString &text) { setStatus(1, text); });
    connect(AdvSpinEdit1, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        webSource_->setWaitSeconds(seconds);
        webSource_->WebBrowser1()->update();
    });

    Panel1 = new QLabel(QStringLiteral("loading."), viewArea_);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFixedSize(kLoadingPanelSize, kLoadingPanelSize);
    Panel1->setStyleSheet(QStringLiteral("background: white; color: black; border: 1px solid gray;"));
    Panel1->hide();
}

void TForm1::buildStatusBar()
{
    const std::array<int, 3> widths{400, 300, 50};
    for (std::size_t panel = 0; panel < statusPanels_.size(); ++panel) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setMinimumWidth(widths[panel]);
        statusBar()->addWidget(label, panel == 2 ? 1 : 0);
        statusPanels_[panel] = label;
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
}

void TForm1::buildTray()
{
    trayMenu_ = new QMenu(this);
    connect(trayMenu_->addAction(QStringLiteral("Capture beenden")), &QAction::triggered, this,
            &TForm1::Capturebeenden1Click);
    trayIcon_ = new QSystemTrayIcon(makeTrayPicture(), this);
    trayIcon_->setContextMenu(trayMenu_);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            showMainWindow();
            session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
        } else if (reason == QSystemTrayIcon::Trigger) {
            trayMenu_->popup(QCursor::pos());
        }
    });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // A key travels from the focus control up to its parents; act only on its first stop.
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        if (widget && widget == first && widget->window() == this)
            FormKeyPress();
    }
    if (watched == Addr_Edit && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control, not the window losing the focus.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            Addr_Edit->repaint();
            Refresh_AdvGlowButtonClick(Sender::RefreshButton);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- first activation

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs after the window is on the screen; later activations do nothing.
    if (FirstActivation)
        QMetaObject::invokeMethod(this, &TForm1::FormActivate, Qt::QueuedConnection);
}

void TForm1::FormActivate()
{
    if (!FirstActivation)
        return;
    FirstActivation = false;
    loadToolbarLayoutFile();

    session_->pauseCaptureTimer();
    session_->disarmRecording();
    setBusyCursor(true);
    // Only repaints: nothing is running yet, and FirstActivation is already false, so this does not re-enter.
    processPendingMessages();
    setStayOnTop(false);
    placeLoadingPanel();

    if (auto failed = parts_.lifecycle.readSettings()) {
        setBusyCursor(false);
        showMessage(*failed);
        emit preparationFinished();
        return;
    }
    applySettingsToControls();
    Tool_Form->loadFromSettings();
    HTTPServer_Form->loadSettings();

    if (parts_.lifecycle.takeRebootOncePending()) {
        setBusyCursor(false);
        emit preparationFinished();
        close();
        return;
    }

    if (settings_.windowNormal)
        showNormal();
    else
        showMaximized();
    // The window takes its size before the views are placed in it; the capture toolbar is still disabled.
    processPendingMessages();

    session_->applyClipLength();
    // No video devices are known to the station yet: the device list selects none, and without a
    // device the source falls back to the web page, also from the desktop.
    settings_.savedVideoDevice = -1;
    settings_.source = SourceKind::WebPage;

    Tool_Form->applyIntervalUnit();
    Tool_Form->PictureFolder = QFileInfo(settings_.picture.pictureName).path();
    Tool_Form->PictureFolder2 = QFileInfo(settings_.picture.pictureName2).path();

    setStayOnTop(false);
    file1Click(settings_.toolbarStyle);
    Cap_ImageEnView->setInteraction(PictureView::Interaction::None);
    loadRegionInto(Cap_ImageEnView, QStringLiteral("CaptureMask.sel"));

    prepareSource();
    if (closing_)
        return;
    commandLineStart();
    if (closing_)
        return;

    setStatus(1, QStringLiteral("OK"));
    setBusyCursor(false);
    parts_.ftpJob.startReadinessCheck();
    // The ready window is painted; a capture started by now has its own checks.
    processPendingMessages();
    preparationDone_ = true;
    stationLog().info(QStringLiteral("Station bereit, Stationsordner %1").arg(parts_.programPath));
    emit preparationFinished();
}

void TForm1::prepareSource()
{
    switch (settings_.source) {
    case SourceKind::VideoDevice:
        // Unreachable while the station knows no video devices (see above).
        break;
    case SourceKind::WebPage:
        placeLoadingPanel();
        Panel1->show();
        Panel1->raise();
        setStatus(0, QStringLiteral("Moment IP/WEB Addr. wird geladen !"));
        setStatus(2, QStringLiteral("IP/WEB-Cam Capture!"));
        Addr_Edit->setEnabled(true);
        webSource_->navigate(Addr_Edit->text());
        showView(Preview_ImageEnView, false);
        showView(Cap_ImageEnView, false);
        // The page loads while the capture toolbar stays disabled, so no capture can start; a close ends the wait.
        waitWhile([this] { return !Capture_AdvToolBar->isEnabled() && !closing_; });
        if (!closing_)
            session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
        break;
    case SourceKind::Desktop:
        showView(Cap_ImageEnView, true);
        setStatus(0, kSelectRectangleStatus);
        setStatus(2, QStringLiteral("Desktop Capture!"));
        Cap_ImageEnView->selectWholePicture();
        Capture_AdvToolBar->setEnabled(true);
        session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
        break;
    }
}

void TForm1::commandLineStart()
{
    const std::optional<int> minutes = parts_.lifecycle.commandLineStartDelay();
    if (!minutes)
        return;
    if (*minutes > 0) {
        setStatus(0, QStringLiteral("Capture startet in %1 Min.").arg(*minutes));
        // Everything of the idle station runs meanwhile; a close ends the wait and the start.
        waitWhile([this, until = clock_.now().addSecs(*minutes * 60LL)] { return !closing_ && clock_.now() < until; });
        if (closing_)
            return;
    }
    setCaptureButtonDown(true);
    session_->Capture_AdvGlowButtonClick(Sender::MainWindow, true);
}

void TForm1::applySettingsToControls()
{
    const QSignalBlocker blockInterval(CapIntervall_AdvSpinEdit);
    CapIntervall_AdvSpinEdit->setValue(settings_.interval.value);
    const QSignalBlocker blockMotion(Motion_CheckBox);
    Motion_CheckBox->setChecked(settings_.interval.motion);
    const QSignalBlocker blockThreshold(Motion_AdvSpinEdit);
    Motion_AdvSpinEdit->setValue(settings_.interval.motionTolerance);
    const QSignalBlocker blockVideo(Video_AdvCheckBox);
    Video_AdvCheckBox->setChecked(settings_.video.avi);

    const QSignalBlocker blockText(Zusatztext_AdvEdit);
    Zusatztext_AdvEdit->setText(settings_.text.text);
    const QSignalBlocker blockFont(AdvOfficeFontSelector);
    AdvOfficeFontSelector->setCurrentFont(QFont(settings_.text.font));
    const QSignalBlocker blockSize(AdvOfficeFontSizeSelector);
    AdvOfficeFontSizeSelector->setCurrentText(settings_.text.size);
    const QSignalBlocker blockBold(Bold_AdvGlowButton);
    Bold_AdvGlowButton->setChecked(settings_.text.bold);
    const QSignalBlocker blockItalic(Italic_AdvGlowButton);
    Italic_AdvGlowButton->setChecked(settings_.text.italic);
    const QSignalBlocker blockUnderline(Underline_AdvGlowButton);
    Underline_AdvGlowButton->setChecked(settings_.text.underline);
    paintColorButton(Font_ColorSelector, settings_.text.color);
    const QSignalBlocker blockTopDown(TopDown_AdvOfficeCheckBox);
    TopDown_AdvOfficeCheckBox->setChecked(settings_.text.atBottom);
    const QSignalBlocker blockDate(Date_AdvOfficeCheckBox);
    Date_AdvOfficeCheckBox->setChecked(settings_.text.on);

    const QSignalBlocker blockAddress(Addr_Edit);
    Addr_Edit->setText(settings_.cameraAddress);
}

// ---------------------------------------------------------------- loading panel, styles, tool bar layout

void TForm1::placeLoadingPanel()
{
    const QWidget *browser = viewArea_;
    Panel1->move(browser->width() / 2 - 30, (browser->y() + browser->height()) / 2 - 30);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (Panel1)
        placeLoadingPanel();
}

void TForm1::file1Click(int styleNumber)
{
    const ToolbarStyle *style = toolbarStyle(styleNumber);
    if (!style)
        return;
    settings_.toolbarStyle = styleNumber;
    Style_AdvGlowMenuButton->setText(style->buttonText);
    setPalette(style->palette);
    for (QToolBar *bar : {Capture_AdvToolBar, Text_AdvToolBar, Web_AdvToolBar}) {
        bar->setAutoFillBackground(true);
        bar->setPalette(style->palette);
    }
}

void TForm1::loadToolbarLayoutFile()
{
    const auto layout = loadToolbarLayout(parts_.programPath + QStringLiteral("Taskbar.ini"));
    if (!layout)
        return;
    for (const ToolbarPlacement &placement : layout->bars) {
        if (auto *bar = findChild<QToolBar *>(placement.name))
            bar->setVisible(placement.visible);
    }
    // Rows: a bar whose row differs from the bar before it starts a new row.
    int row = -1;
    for (const ToolbarPlacement &placement : layout->bars) {
        auto *bar = findChild<QToolBar *>(placement.name);
        if (!bar)
            continue;
        removeToolBar(bar);
        if (row != -1 && placement.row != row)
            addToolBarBreak();
        addToolBar(bar);
        bar->setVisible(placement.visible);
        row = placement.row;
    }
}

void TForm1::saveToolbarLayoutFile()
{
    ToolbarLayout layout;
    QList<QToolBar *> bars{Capture_AdvToolBar, Text_AdvToolBar, Web_AdvToolBar};
    std::sort(bars.begin(), bars.end(), [](const QToolBar *a, const QToolBar *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    int row = -1;
    int lastTop = -1;
    for (const QToolBar *bar : bars) {
        if (bar->y() != lastTop) {
            ++row;
            lastTop = bar->y();
        }
        layout.bars.push_back({bar->objectName(), row, bar->x(), bar->y(), bar->width(), bar->height(),
                               bar->isVisibleTo(this)});
    }
    layout.rowCount = row + 1;
    if (auto failed = saveToolbarLayout(layout, parts_.programPath + QStringLiteral("Taskbar.ini")))
        stationLog().warning(*failed);
}

// ---------------------------------------------------------------- handlers

void TForm1::Save_AdvGlowButtonClick(Sender sender)
{
    if (sender != Sender::PreviewButton)
        showView(Preview_ImageEnView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(Cap_ImageEnView, false);
    session_->requestPictureNow(sender);
    {
        const QSignalBlocker block(Mask_AdvGlowButton);
        Mask_AdvGlowButton->setChecked(false);
    }
    if (Picture_Form && Picture_Form->isVisible()) {
        Picture_Form->raise();
        Picture_Form->activateWindow();
    }
}

void TForm1::Preview_AdvGlowButtonClick(Sender sender)
{
    setBusyCursor(true);
    if (sender == Sender::PreviewButton) {
        const QSignalBlocker block(Mask_AdvGlowButton);
        Mask_AdvGlowButton->setChecked(false);
    }
    {
        const QSignalBlocker block(Selection_AdvGlowButton);
        Selection_AdvGlowButton->setChecked(false);
    }
    if (Preview_ImageEnView->isVisible()) {
        showView(Preview_ImageEnView, false);
        const QSignalBlocker block(Preview_AdvGlowButton);
        Preview_AdvGlowButton->setChecked(false);
        session_->Stop_AdvGlowButtonClick(sender);
        // The session is stopped: repaints and clicks only.
        processPendingMessages();
    } else {
        Save_AdvGlowButtonClick(sender);
        // The preview is painted; requestPicture below makes nothing when a stop was clicked meanwhile.
        processPendingMessages();
        session_->requestPicture(sender);
        showView(Preview_ImageEnView, true);
    }
    showView(Cap_ImageEnView, false);
    setStatus(0, QStringLiteral("Anzeige Ein/Aus !"));
    // The status is painted before the busy cursor goes; the capture timer is off.
    processPendingMessages();
    setBusyCursor(false);
}

void TForm1::Refresh_AdvGlowButtonClick(Sender sender)
{
    webSource_->stopLoading();
    session_->Stop_AdvGlowButtonClick(sender);
    webSource_->navigate(Addr_Edit->text());
    showView(Preview_ImageEnView, false);
    if (settings_.source == SourceKind::WebPage)
        showView(Cap_ImageEnView, false);
}

void TForm1::Bold_AdvGlowButtonClick()
{
    // The model already holds every text control's state; a visible preview shows it at once.
    if (!Preview_ImageEnView->isVisible())
        return;
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
    showView(Preview_ImageEnView, false);
    Preview_AdvGlowButtonClick(Sender::MainWindow);
    const QSignalBlocker block(Preview_AdvGlowButton);
    Preview_AdvGlowButton->setChecked(true);
}

void TForm1::AdvOfficeFontSizeSelectorChange(const QString &size)
{
    if (size.isEmpty()) {
        AdvOfficeFontSizeSelector->setCurrentText(QStringLiteral("10"));
        return;
    }
    bool whole = false;
    size.toInt(&whole);
    if (!whole) {
        // The font keeps its size; the typed text stays for the user to mend.
        reportError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(size));
        return;
    }
    settings_.text.size = size;
    Bold_AdvGlowButtonClick();
}

void TForm1::Font_ColorSelectorSelect(const QColor &color)
{
    settings_.text.color = rgbToStoredColor(color.rgb());
    paintColorButton(Font_ColorSelector, settings_.text.color);
    Bold_AdvGlowButtonClick();
}

void TForm1::AdvFileNameEdit1Change(const QString &name)
{
    Ftp_Form->fillFirstUploadName(name);
}

void TForm1::settingsDialogOk(bool sourceTouched)
{
    switch (settings_.source) {
    case SourceKind::VideoDevice:
        webSource_->stopLoading();
        setStatus(2, QStringLiteral("Video-Cam Capture!"));
        Addr_Edit->setEnabled(false);
        showView(Cap_ImageEnView, true);
        break;
    case SourceKind::WebPage:
        if (sourceTouched) {
            setStatus(2, QStringLiteral("IP/WEB-Cam Capture!"));
            Addr_Edit->setEnabled(true);
            webSource_->navigate(Addr_Edit->text());
            showView(Preview_ImageEnView, false);
            showView(Cap_ImageEnView, false);
        }
        break;
    case SourceKind::Desktop:
        // Also after a switch to the desktop, so that the window never keeps the previous source's view.
        setStatus(2, QStringLiteral("Desktop Capture!"));
        Save_AdvGlowButtonClick(Sender::SettingsDialog);
        showView(Cap_ImageEnView, true);
        break;
    }
    session_->applyClipLength();
    setBusyCursor(false);
    // The changed views are painted before the file is written; the session was stopped when the dialog opened.
    processPendingMessages();
    writeSettingsOrShow();
}

void TForm1::FormKeyPress()
{
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
}

void TForm1::Capturebeenden1Click()
{
    showMainWindow();
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
}

// ---------------------------------------------------------------- closing

void TForm1::closeEvent(QCloseEvent *event)
{
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
    saveToolbarLayoutFile();
    webSource_->stopLoading();
    if (windowState() & Qt::WindowMaximized)
        settings_.windowNormal = false;
    else if (!(windowState() & Qt::WindowMinimized))
        settings_.windowNormal = true;

    if (auto failed = parts_.lifecycle.close()) {
        showMessage(*failed);
        stationLog().flush();
    }
    event->accept();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- session ports

QString TForm1::statusText(int panel) const
{
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

void TForm1::setStatus(int panel, const QString &text)
{
    statusPanels_.at(static_cast<std::size_t>(panel))->setText(text);
}

LampColor TForm1::lampColor(Lamp lamp) const
{
    switch (lamp) {
    case Lamp::Capture: return LED1->color();
    case Lamp::Video: return LED2->color();
    case Lamp::Ftp: return LED3->color();
    case Lamp::Http: return LED4->color();
    }
    return LampColor::Grau;
}

void TForm1::setLamp(Lamp lamp, LampColor color)
{
    switch (lamp) {
    case Lamp::Capture: LED1->setColor(color); break;
    case Lamp::Video: LED2->setColor(color); break;
    case Lamp::Ftp: LED3->setColor(color); break;
    case Lamp::Http: LED4->setColor(color); break;
    }
}

void TForm1::showMessage(const QString &text)
{
    stationLog().warning(text);
    if (presentMessage_) {
        presentMessage_(text);
        return;
    }
    const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    setStayOnTop(false);
    QMessageBox::information(this, windowTitle(), text);
    setStayOnTop(wasOnTop);
}

void TForm1::reportError(const QString &text)
{
    stationLog().error(text);
    if (text == lastError_) {
        ++lastErrorRepeats_;
    } else {
        lastError_ = text;
        lastErrorRepeats_ = 0;
    }
    // One box that always shows the newest error: a session that runs on
    // unattended must not pile up boxes or wait for someone to close them.
    if (!errorBox_) {
        errorBox_ = new QMessageBox(QMessageBox::Critical, windowTitle(), QString(), QMessageBox::Ok, this);
        errorBox_->setObjectName(QStringLiteral("errorBox"));
        errorBox_->setModal(false);
        errorBox_->setWindowModality(Qt::NonModal);
    }
    errorBox_->setText(errorBoxText());
    if (!presentMessage_)
        errorBox_->show();
}

QString TForm1::errorBoxText() const
{
    if (lastErrorRepeats_ == 0)
        return lastError_;
    return lastError_ + QStringLiteral("\n\n(%1-mal wiederholt)").arg(lastErrorRepeats_);
}

void TForm1::setCaptureButtonDown(bool down)
{
    const QSignalBlocker block(Capture_AdvGlowButton);
    Capture_AdvGlowButton->setChecked(down);
}

void TForm1::resetButtonsAfterStop()
{
    setCaptureButtonDown(false);
    const QSignalBlocker block(Mask_AdvGlowButton);
    Mask_AdvGlowButton->setChecked(false);
    Save_AdvGlowButton->setEnabled(true);
}

void TForm1::releaseRegionTools(Sender except)
{
    if (except != Sender::MotionSelectionButton) {
        const QSignalBlocker block(MotionSelection_AdvGlowButton);
        MotionSelection_AdvGlowButton->setChecked(false);
    }
    if (except != Sender::SelectionButton) {
        const QSignalBlocker block(Selection_AdvGlowButton);
        Selection_AdvGlowButton->setChecked(false);
    }
}

void TForm1::closeRegionTool()
{
    const QSignalBlocker block(Selection_AdvGlowButton);
    Selection_AdvGlowButton->setChecked(false);
    if (settings_.source == SourceKind::WebPage)
        showView(Cap_ImageEnView, false);
}

void TForm1::setSaveButtonEnabled(bool enabled)
{
    Save_AdvGlowButton->setEnabled(enabled);
}

void TForm1::hidePreview()
{
    showView(Preview_ImageEnView, false);
    const QSignalBlocker block(Preview_AdvGlowButton);
    Preview_AdvGlowButton->setChecked(false);
}

void TForm1::showView(QWidget *view, bool visible)
{
    view->setVisible(visible);
    if (visible)
        view->raise();
    if (Preview_ImageEnView->isVisible())
        Preview_ImageEnView->raise();
    if (Panel1->isVisible())
        Panel1->raise();
}

bool TForm1::canHide() const
{
    // Mended: with no system tray nothing could bring a hidden window back.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TForm1::showMainWindow()
{
    webSource_->setParked(false);
    show();
    raise();
}

void TForm1::hideMainWindow()
{
    if (!canHide())
        return;
    webSource_->setParked(true);
    hide();
}

void TForm1::closeMainWindow()
{
    close();
}

void TForm1::setStayOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; bring it back as it was.
    if (visible)
        show();
}

void TForm1::addTrayIcon(const QString &tooltip)
{
    trayIcon_->setToolTip(tooltip);
    trayIcon_->show();
}

void TForm1::removeTrayIcon()
{
    trayIcon_->hide();
}

void TForm1::prepareSourceForCapture(SourceKind source)
{
    switch (source) {
    case SourceKind::WebPage:
        Addr_Edit->setEnabled(true);
        showView(Preview_ImageEnView, false);
        showView(Cap_ImageEnView, false);
        break;
    case SourceKind::VideoDevice:
    case SourceKind::Desktop:
        webSource_->stopLoading();
        showView(Cap_ImageEnView, true);
        break;
    }
}

void TForm1::arrangeViewsAfterStop(SourceKind source)
{
    showView(Cap_ImageEnView, source != SourceKind::WebPage);
}

void TForm1::setBusyCursor(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyCursorDepth_;
    } else {
        while (busyCursorDepth_ > 0) {
            QApplication::restoreOverrideCursor();
            --busyCursorDepth_;
        }
    }
}

void TForm1::showLivePicture(const QImage &picture)
{
    Cap_ImageEnView->setPicture(picture);
}

void TForm1::showPreviewPicture(const QImage &picture)
{
    Preview_ImageEnView->setPicture(picture);
}

bool TForm1::maskToolDown() const
{
    return Mask_AdvGlowButton->isChecked();
}

} // namespace vorlinex
