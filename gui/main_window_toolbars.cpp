// The main window's three tool bars, their styles and their layout file.

#include "base/event_pump.h"
#include "base/station_log.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/main_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/settings_dialog.h"
#include "gui/status_lamp.h"
#include "gui/toolbar_styles.h"
#include "settings/taskbar_layout.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFontComboBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace vorlinex {

namespace {

// Buttons that show a picture rather than their text, so that a tool bar fits the window's width. The
// desktop's icon theme has the first say, by the freedesktop name that says what the button does; a desktop
// without one gets the station's own picture. A null icon: the button shows its text.
QIcon buttonPicture(const QString &name)
{
    struct Picture {
        QString themeName;
        QString ownFile;
    };
    static const QHash<QString, Picture> pictures{
        {QStringLiteral("captureButton"), {QStringLiteral("media-record"), QStringLiteral("capture")}},
        {QStringLiteral("stopButton"), {QStringLiteral("media-playback-stop"), QStringLiteral("stop")}},
        {QStringLiteral("saveButton"), {QStringLiteral("document-save"), QStringLiteral("save")}},
        {QStringLiteral("autofitButton"), {QStringLiteral("zoom-fit-best"), QStringLiteral("autofit")}},
        {QStringLiteral("previewButton"), {QStringLiteral("view-preview"), QStringLiteral("preview")}},
        {QStringLiteral("selectionButton"), {QStringLiteral("edit-select"), QStringLiteral("selection")}},
        {QStringLiteral("maskButton"), {QStringLiteral("image-x-generic"), QStringLiteral("mask")}},
        {QStringLiteral("motionSelectionButton"), {QStringLiteral("camera-web"), QStringLiteral("motion")}},
        {QStringLiteral("settingsButton"), {QStringLiteral("preferences-system"), QStringLiteral("settings")}},
        {QStringLiteral("ftpButton"), {QStringLiteral("folder-remote"), QStringLiteral("ftp")}},
        {QStringLiteral("httpButton"), {QStringLiteral("network-server"), QStringLiteral("http")}},
        {QStringLiteral("refreshButton"), {QStringLiteral("view-refresh"), QStringLiteral("refresh")}},
        {QStringLiteral("picturesButton"), {QStringLiteral("folder-pictures"), QStringLiteral("pictures")}},
    };
    const auto picture = pictures.constFind(name);
    if (picture == pictures.constEnd())
        return {};
    return QIcon::fromTheme(picture->themeName, QIcon(QStringLiteral(":/vorlinex/icons/%1.svg").arg(picture->ownFile)));
}

QToolButton *makeButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint,
                        bool toggle = false)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    if (const QIcon picture = buttonPicture(name); !picture.isNull()) {
        button->setIcon(picture);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setToolTip(hint);
    button->setCheckable(toggle);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

void MainWindow::buildCaptureToolBar()
{
    ui_.captureToolbar = addToolBar(QStringLiteral("Capture"));
    ui_.captureToolbar->setObjectName(QStringLiteral("Capture_AdvToolBar"));
    ui_.captureToolbar->setEnabled(false);
    ui_.captureToolbar->setIconSize(QSize(20, 20));
    QToolBar *bar = ui_.captureToolbar;

    ui_.captureButton = makeButton(bar, QStringLiteral("captureButton"), QStringLiteral("Capture"),
                                   QStringLiteral("Capture starten / beenden"), true);
    connect(ui_.captureButton, &QToolButton::clicked, this,
            [this](bool down) { session_->Capture_AdvGlowButtonClick(Sender::CaptureButton, down); });

    ui_.intervalSpin = new QSpinBox(bar);
    ui_.intervalSpin->setObjectName(QStringLiteral("intervalSpin"));
    ui_.intervalSpin->setRange(1, 10000);
    ui_.intervalSpin->setFixedWidth(58);
    bar->addWidget(ui_.intervalSpin);
    // The Settings dialog's interval rule runs for both interval fields.
    connect(ui_.intervalSpin, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.interval.value = value;
        settingsDialog_->applyIntervalUnit();
    });

    ui_.captureLamp = new StatusLamp(QStringLiteral("captureLamp"), bar);
    ui_.captureLamp->setToolTip(QStringLiteral(
        "rot = Bild wird gespeichert,\ngrün = Pause,\ngelb = warten auf Zeitlimit,\ngrau = kein Capture."));
    bar->addWidget(ui_.captureLamp);

    ui_.stopButton =
        makeButton(bar, QStringLiteral("stopButton"), QStringLiteral("Stop"), QStringLiteral("Capture beenden"));
    connect(ui_.stopButton, &QToolButton::clicked, this,
            [this] { session_->Stop_AdvGlowButtonClick(Sender::StopButton); });
    ui_.saveButton = makeButton(bar, QStringLiteral("saveButton"), QStringLiteral("Speichern"),
                                QStringLiteral("Bild jetzt mit Zeitstempel speichern"));
    connect(ui_.saveButton, &QToolButton::clicked, this, [this] { savePictureNow(Sender::SaveButton); });
    ui_.autofitButton = makeButton(bar, QStringLiteral("autofitButton"), QStringLiteral("Einpassen"),
                                   QStringLiteral("Bild an das Fenster anpassen"), true);
    ui_.previewButton = makeButton(bar, QStringLiteral("previewButton"), QStringLiteral("Vorschau"),
                                   QStringLiteral("Bearbeitetes Bild anzeigen Ein/Aus"), true);
    connect(ui_.previewButton, &QToolButton::clicked, this, [this] { togglePreview(Sender::PreviewButton); });
    ui_.selectionButton = makeButton(bar, QStringLiteral("selectionButton"), QStringLiteral("Bereich"),
                                     QStringLiteral("Bereich für das Bild selektieren"), true);
    ui_.maskButton = makeButton(bar, QStringLiteral("maskButton"), QStringLiteral("Maske"),
                                QStringLiteral("Bereiche maskieren, die verdeckt werden sollen"), true);
    ui_.motionSelectionButton = makeButton(bar, QStringLiteral("motionSelectionButton"), QStringLiteral("Bewegung"),
                                           QStringLiteral("Bereich für die Bewegungssteuerung selektieren"), true);

    ui_.motionCheck = new QCheckBox(QStringLiteral("Motion on"), bar);
    ui_.motionCheck->setObjectName(QStringLiteral("motionCheck"));
    ui_.motionCheck->setToolTip(QStringLiteral("Bewegungssteuerung ein/aus"));
    bar->addWidget(ui_.motionCheck);
    ui_.motionThresholdSpin = new QDoubleSpinBox(bar);
    ui_.motionThresholdSpin->setObjectName(QStringLiteral("motionThresholdSpin"));
    ui_.motionThresholdSpin->setRange(0.0, 90.0);
    ui_.motionThresholdSpin->setSingleStep(0.5);
    ui_.motionThresholdSpin->setFixedWidth(58);
    ui_.motionThresholdSpin->setToolTip(QStringLiteral("Schwelle der Bildänderung in Prozent"));
    bar->addWidget(ui_.motionThresholdSpin);
    ui_.changePercentField = new QLineEdit(bar);
    ui_.changePercentField->setObjectName(QStringLiteral("changePercentField"));
    ui_.changePercentField->setReadOnly(true);
    ui_.changePercentField->setFixedWidth(34);
    ui_.changePercentField->setToolTip(QStringLiteral("aktuelle Bildänderung in Prozent"));
    bar->addWidget(ui_.changePercentField);

    ui_.videoLamp = new StatusLamp(QStringLiteral("videoLamp"), bar);
    ui_.videoLamp->setToolTip(
        QStringLiteral("rot = Video wird aufgenommen,\ngelb= Motion check,\ngrün= Pause,\ngrau= keine Video Aufnahme"));
    bar->addWidget(ui_.videoLamp);
    ui_.videoCheck = new QCheckBox(QStringLiteral("Video on"), bar);
    ui_.videoCheck->setObjectName(QStringLiteral("videoCheck"));
    ui_.videoCheck->setToolTip(QStringLiteral("AVI-Video zusätzlich aufnehmen"));
    bar->addWidget(ui_.videoCheck);
    connect(ui_.videoCheck, &QCheckBox::toggled, this, [this](bool on) { settings_.video.avi = on; });
    ui_.clipSecondsField = new QLineEdit(bar);
    ui_.clipSecondsField->setObjectName(QStringLiteral("clipSecondsField"));
    ui_.clipSecondsField->setReadOnly(true);
    ui_.clipSecondsField->setFixedWidth(34);
    ui_.clipSecondsField->setToolTip(QStringLiteral("Videolänge in Sekunden"));
    bar->addWidget(ui_.clipSecondsField);
    ui_.recordSecondsLeftField = new QLineEdit(bar);
    ui_.recordSecondsLeftField->setObjectName(QStringLiteral("recordSecondsLeftField"));
    ui_.recordSecondsLeftField->setReadOnly(true);
    ui_.recordSecondsLeftField->setFixedWidth(34);
    ui_.recordSecondsLeftField->setToolTip(QStringLiteral("restliche Aufnahmezeit nach Bewegung"));
    bar->addWidget(ui_.recordSecondsLeftField);

    ui_.settingsButton = makeButton(bar, QStringLiteral("settingsButton"), QStringLiteral("Einstellungen"),
                                    QStringLiteral("Einstellungen öffnen\nAchtung Capture wird beendet !!!"));
    connect(ui_.settingsButton, &QToolButton::clicked, this, [this] {
        session_->Stop_AdvGlowButtonClick(Sender::MainWindow);
        setStayOnTop(false);
        // The window leaves the top before the dialog comes up; the session is stopped, so no tick runs.
        processPendingMessages();
        // The dialog edits the settings model directly; its activation pauses the capture timer.
        settingsDialog_->exec();
        loadRegionInto(ui_.liveView, QStringLiteral("VorlixMotion.sel"));
        if (ui_.liveView->region().isEmpty())
            ui_.liveView->selectWholePicture();
        ui_.liveView->setInteraction(ui_.motionCheck->isChecked() ? PictureView::Interaction::DrawRectangles
                                                                  : PictureView::Interaction::None);
        setBusyCursor(false);
    });
    ui_.ftpButton =
        makeButton(bar, QStringLiteral("ftpButton"), QStringLiteral("FTP"), QStringLiteral("FTP-Einstellungen"));
    connect(ui_.ftpButton, &QToolButton::clicked, this, [this] {
        setStayOnTop(false);
        // Ticks go on while the window is open; the readiness check lets no upload start meanwhile.
        ftpWindow_->exec();
        setStayOnTop(true);
        QApplication::restoreOverrideCursor();
    });
    ui_.ftpLamp = new StatusLamp(QStringLiteral("ftpLamp"), bar);
    ui_.ftpLamp->setToolTip(
        QStringLiteral("rot    = FTP-Transfer läuft,\ngrün = FTP-Transfer möglich,\ngelb = Internet "
                       "Verbindung nicht geprüft\ngrau = kein FTP-Transfer möglich."));
    bar->addWidget(ui_.ftpLamp);
    ui_.httpButton =
        makeButton(bar, QStringLiteral("httpButton"), QStringLiteral("HTTP"), QStringLiteral("HTTP-Server"));
    connect(ui_.httpButton, &QToolButton::clicked, this, [this] { bringUp(httpServerWindow_); });
    ui_.httpLamp = new StatusLamp(QStringLiteral("httpLamp"), bar);
    ui_.httpLamp->setToolTip(
        QStringLiteral("rot = HTTP-Server Zugriff\ngrün = HTTP-Server an\ngrau = kein HTTP-Server aus"));
    bar->addWidget(ui_.httpLamp);
}

void MainWindow::buildTextToolBar()
{
    // Three rows, one tool bar each.
    addToolBarBreak();
    ui_.textToolbar = addToolBar(QStringLiteral("Text"));
    ui_.textToolbar->setObjectName(QStringLiteral("Text_AdvToolBar"));
    QToolBar *bar = ui_.textToolbar;

    // Every text-stamp switch records its state and shows it in a visible preview.
    const auto restyle = [this](bool &field) {
        return [this, &field](bool on) {
            field = on;
            refreshStampPreview();
        };
    };

    bar->addWidget(new QLabel(QStringLiteral("Bildtext: "), bar));
    ui_.stampTextEdit = new QLineEdit(bar);
    ui_.stampTextEdit->setObjectName(QStringLiteral("stampTextEdit"));
    ui_.stampTextEdit->setToolTip(QStringLiteral("Text vor Datum und Uhrzeit im Bild"));
    ui_.stampTextEdit->setFixedWidth(160);
    bar->addWidget(ui_.stampTextEdit);
    connect(ui_.stampTextEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        settings_.text.text = text;
        refreshStampPreview();
    });

    ui_.fontCombo = new QFontComboBox(bar);
    ui_.fontCombo->setObjectName(QStringLiteral("fontCombo"));
    ui_.fontCombo->setToolTip(QStringLiteral("Schriftart"));
    bar->addWidget(ui_.fontCombo);
    connect(ui_.fontCombo, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        settings_.text.font = font.family();
        refreshStampPreview();
    });

    ui_.fontSizeCombo = new QComboBox(bar);
    ui_.fontSizeCombo->setObjectName(QStringLiteral("fontSizeCombo"));
    ui_.fontSizeCombo->setEditable(true);
    ui_.fontSizeCombo->setToolTip(QStringLiteral("Schriftgröße"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        ui_.fontSizeCombo->addItem(QString::number(size));
    bar->addWidget(ui_.fontSizeCombo);
    connect(ui_.fontSizeCombo, &QComboBox::currentTextChanged, this, &MainWindow::onFontSizeEntered);

    ui_.boldButton = makeButton(bar, QStringLiteral("boldButton"), QStringLiteral("F"), QStringLiteral("fett"), true);
    connect(ui_.boldButton, &QToolButton::toggled, this, restyle(settings_.text.bold));
    ui_.italicButton =
        makeButton(bar, QStringLiteral("italicButton"), QStringLiteral("K"), QStringLiteral("kursiv"), true);
    connect(ui_.italicButton, &QToolButton::toggled, this, restyle(settings_.text.italic));
    ui_.underlineButton =
        makeButton(bar, QStringLiteral("underlineButton"), QStringLiteral("U"), QStringLiteral("unterstrichen"), true);
    connect(ui_.underlineButton, &QToolButton::toggled, this, restyle(settings_.text.underline));

    ui_.textColorButton =
        makeButton(bar, QStringLiteral("textColorButton"), QString(), QStringLiteral("Textfarbe im Bild"));
    ui_.textColorButton->setPopupMode(QToolButton::InstantPopup);
    auto *colors = new QMenu(ui_.textColorButton);
    colors->addAction(QStringLiteral("Automatic"), this, [this] { onTextColorChosen(QColor(Qt::black)); });
    for (const QColor &color : {QColor(Qt::black), QColor(Qt::white), QColor(Qt::red), QColor(Qt::green),
                                QColor(Qt::blue), QColor(Qt::yellow), QColor(Qt::cyan), QColor(Qt::magenta),
                                QColor(Qt::gray), QColor(128, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128)}) {
        QPixmap swatch(16, 16);
        swatch.fill(color);
        colors->addAction(QIcon(swatch), color.name(), this, [this, color] { onTextColorChosen(color); });
    }
    QAction *more = colors->addAction(QStringLiteral("More Colors..."));
    more->setToolTip(QStringLiteral("More Color"));
    connect(more, &QAction::triggered, this, [this] {
        // Ticks go on; the colour is taken only after the dialog.
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(storedColorToRgb(settings_.text.color)), this,
                                                     QStringLiteral("Textfarbe"));
        // A cancelled dialog keeps the colour.
        if (chosen.isValid())
            onTextColorChosen(chosen);
    });
    ui_.textColorButton->setMenu(colors);

    ui_.textAtBottomCheck = new QCheckBox(QStringLiteral("top/down"), bar);
    ui_.textAtBottomCheck->setObjectName(QStringLiteral("textAtBottomCheck"));
    ui_.textAtBottomCheck->setToolTip(QStringLiteral("Text oben oder unten im Bild"));
    bar->addWidget(ui_.textAtBottomCheck);
    connect(ui_.textAtBottomCheck, &QCheckBox::toggled, this, restyle(settings_.text.atBottom));
    ui_.textOnCheck = new QCheckBox(QStringLiteral("Text on"), bar);
    ui_.textOnCheck->setObjectName(QStringLiteral("textOnCheck"));
    ui_.textOnCheck->setToolTip(QStringLiteral("Text mit Datum und Uhrzeit ins Bild schreiben"));
    bar->addWidget(ui_.textOnCheck);
    connect(ui_.textOnCheck, &QCheckBox::toggled, this, restyle(settings_.text.on));
}

void MainWindow::buildWebToolBar()
{
    addToolBarBreak();
    ui_.webToolbar = addToolBar(QStringLiteral("Web"));
    ui_.webToolbar->setObjectName(QStringLiteral("Web_AdvToolBar"));
    QToolBar *bar = ui_.webToolbar;

    bar->addWidget(new QLabel(QStringLiteral("WebCam IP: "), bar));
    ui_.cameraAddressEdit = new QLineEdit(bar);
    ui_.cameraAddressEdit->setObjectName(QStringLiteral("cameraAddressEdit"));
    ui_.cameraAddressEdit->setFixedWidth(309);
    ui_.cameraAddressEdit->setToolTip(QStringLiteral("Adresse der Webseite oder der Netzwerkkamera"));
    bar->addWidget(ui_.cameraAddressEdit);
    connect(ui_.cameraAddressEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { settings_.cameraAddress = text; });
    // Enter reloads the page; so does moving the focus to another control (eventFilter).
    connect(ui_.cameraAddressEdit, &QLineEdit::returnPressed, this, [this] { reloadPage(Sender::RefreshButton); });
    ui_.cameraAddressEdit->installEventFilter(this);

    ui_.refreshButton = makeButton(bar, QStringLiteral("refreshButton"), QStringLiteral("Refresh"),
                                   QStringLiteral("Refresh IP-  oder Web-Adresse"));
    connect(ui_.refreshButton, &QToolButton::clicked, this, [this] { reloadPage(Sender::RefreshButton); });

    ui_.grabDelaySpin = new QDoubleSpinBox(bar);
    ui_.grabDelaySpin->setObjectName(QStringLiteral("grabDelaySpin"));
    ui_.grabDelaySpin->setRange(0.5, 10.0);
    ui_.grabDelaySpin->setSingleStep(0.1);
    ui_.grabDelaySpin->setDecimals(2);
    ui_.grabDelaySpin->setValue(1.0);
    ui_.grabDelaySpin->setToolTip(QStringLiteral("Wartezeit vor dem Capture in Sekunden"));
    bar->addWidget(ui_.grabDelaySpin);

    ui_.styleButton =
        makeButton(bar, QStringLiteral("styleButton"), QString(), QStringLiteral("Aussehen der Werkzeugleisten"));
    ui_.styleButton->setPopupMode(QToolButton::InstantPopup);
    styleMenu_ = new QMenu(ui_.styleButton);
    auto *choice = new QActionGroup(styleMenu_);
    for (int number = 0; number < kToolbarStyleCount; ++number) {
        QAction *entry = styleMenu_->addAction(toolbarStyle(number)->menuEntry);
        entry->setCheckable(true);
        choice->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, number] { applyToolbarStyle(number); });
    }
    ui_.styleButton->setMenu(styleMenu_);

    ui_.picturesButton = makeButton(bar, QStringLiteral("picturesButton"), QStringLiteral("Bilder"),
                                    QStringLiteral("Gespeicherte Bilder ansehen"));
    connect(ui_.picturesButton, &QToolButton::clicked, this, [this] { bringUp(pictureBrowser_); });
}

void MainWindow::showTextColor()
{
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(storedColorToRgb(settings_.text.color)));
    ui_.textColorButton->setIcon(QIcon(swatch));
}

void MainWindow::applyToolbarStyle(int styleNumber)
{
    const ToolbarStyle *style = toolbarStyle(styleNumber);
    if (!style)
        return;
    settings_.toolbarStyle = styleNumber;
    // Also when the settings file chose the style, not the menu.
    styleMenu_->actions().at(styleNumber)->setChecked(true);
    ui_.styleButton->setText(style->buttonText);
    setPalette(style->palette);
    for (QToolBar *bar : {ui_.captureToolbar, ui_.textToolbar, ui_.webToolbar}) {
        bar->setAutoFillBackground(true);
        bar->setPalette(style->palette);
    }
}

void MainWindow::loadToolbarLayoutFile()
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

void MainWindow::saveToolbarLayoutFile()
{
    ToolbarLayout layout;
    QList<QToolBar *> bars{ui_.captureToolbar, ui_.textToolbar, ui_.webToolbar};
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
        layout.bars.push_back(
            {bar->objectName(), row, bar->x(), bar->y(), bar->width(), bar->height(), bar->isVisibleTo(this)});
    }
    layout.rowCount = row + 1;
    if (auto failed = saveToolbarLayout(layout, parts_.programPath + QStringLiteral("Taskbar.ini")))
        stationLog().warning(*failed);
}

} // namespace vorlinex
