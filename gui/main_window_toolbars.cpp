// The main window's three tool bars, their styles and their layout file.

#include "base/event_pump.h"
#include "base/station_log.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/main_window.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/setting_binder.h"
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
        {QStringLiteral("Capture_AdvGlowButton"), {QStringLiteral("media-record"), QStringLiteral("capture")}},
        {QStringLiteral("Stop_AdvGlowButton"), {QStringLiteral("media-playback-stop"), QStringLiteral("stop")}},
        {QStringLiteral("Save_AdvGlowButton"), {QStringLiteral("document-save"), QStringLiteral("save")}},
        {QStringLiteral("Autofit_AdvGlowButton"), {QStringLiteral("zoom-fit-best"), QStringLiteral("autofit")}},
        {QStringLiteral("Preview_AdvGlowButton"), {QStringLiteral("view-preview"), QStringLiteral("preview")}},
        {QStringLiteral("Selection_AdvGlowButton"), {QStringLiteral("edit-select"), QStringLiteral("selection")}},
        {QStringLiteral("Mask_AdvGlowButton"), {QStringLiteral("image-x-generic"), QStringLiteral("mask")}},
        {QStringLiteral("MotionSelection_AdvGlowButton"), {QStringLiteral("camera-web"), QStringLiteral("motion")}},
        {QStringLiteral("Tool_AdvGlowButton"), {QStringLiteral("preferences-system"), QStringLiteral("settings")}},
        {QStringLiteral("Ftp_AdvGlowButton"), {QStringLiteral("folder-remote"), QStringLiteral("ftp")}},
        {QStringLiteral("HTTP_AdvGlowButton"), {QStringLiteral("network-server"), QStringLiteral("http")}},
        {QStringLiteral("Refresh_AdvGlowButton"), {QStringLiteral("view-refresh"), QStringLiteral("refresh")}},
        {QStringLiteral("PicturePreview_AdvGlowButton"),
         {QStringLiteral("folder-pictures"), QStringLiteral("pictures")}},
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
    Capture_AdvToolBar = addToolBar(QStringLiteral("Capture"));
    Capture_AdvToolBar->setObjectName(QStringLiteral("Capture_AdvToolBar"));
    Capture_AdvToolBar->setEnabled(false);
    Capture_AdvToolBar->setIconSize(QSize(20, 20));
    QToolBar *bar = Capture_AdvToolBar;

    Capture_AdvGlowButton = makeButton(bar, QStringLiteral("Capture_AdvGlowButton"), QStringLiteral("Capture"),
                                       QStringLiteral("Capture starten / beenden"), true);
    connect(Capture_AdvGlowButton, &QToolButton::clicked, this,
            [this](bool down) { session_->captureButtonToggled(Sender::CaptureButton, down); });

    CapIntervall_AdvSpinEdit = new QSpinBox(bar);
    CapIntervall_AdvSpinEdit->setObjectName(QStringLiteral("CapIntervall_AdvSpinEdit"));
    setRangeFrom(CapIntervall_AdvSpinEdit, stationKeys::intervalValue);
    CapIntervall_AdvSpinEdit->setFixedWidth(58);
    bar->addWidget(CapIntervall_AdvSpinEdit);
    // CapIntervall_AdvSpinEditChange: the Settings dialog's interval rule runs for both fields.
    connect(CapIntervall_AdvSpinEdit, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.interval.value = value;
        Tool_Form->applyIntervalUnit();
    });

    LED1 = new StatusLamp(QStringLiteral("LED1"), bar);
    LED1->setToolTip(QStringLiteral(
        "rot = Bild wird gespeichert,\ngrün = Pause,\ngelb = warten auf Zeitlimit,\ngrau = kein Capture."));
    bar->addWidget(LED1);

    Stop_AdvGlowButton = makeButton(bar, QStringLiteral("Stop_AdvGlowButton"), QStringLiteral("Stop"),
                                    QStringLiteral("Capture beenden"));
    connect(Stop_AdvGlowButton, &QToolButton::clicked, this,
            [this] { session_->stop(Sender::StopButton); });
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
    MotionSelection_AdvGlowButton =
        makeButton(bar, QStringLiteral("MotionSelection_AdvGlowButton"), QStringLiteral("Bewegung"),
                   QStringLiteral("Bereich für die Bewegungssteuerung selektieren"), true);

    Motion_CheckBox = new QCheckBox(QStringLiteral("Motion on"), bar);
    Motion_CheckBox->setObjectName(QStringLiteral("Motion_CheckBox"));
    Motion_CheckBox->setToolTip(QStringLiteral("Bewegungssteuerung ein/aus"));
    bar->addWidget(Motion_CheckBox);
    Motion_AdvSpinEdit = new QDoubleSpinBox(bar);
    Motion_AdvSpinEdit->setObjectName(QStringLiteral("Motion_AdvSpinEdit"));
    setRangeFrom(Motion_AdvSpinEdit, stationKeys::motionTolerance);
    Motion_AdvSpinEdit->setSingleStep(0.5);
    Motion_AdvSpinEdit->setFixedWidth(58);
    Motion_AdvSpinEdit->setToolTip(QStringLiteral("Schwelle der Bildänderung in Prozent"));
    bar->addWidget(Motion_AdvSpinEdit);
    Edit1 = new QLineEdit(bar);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFixedWidth(34);
    Edit1->setToolTip(QStringLiteral("aktuelle Bildänderung in Prozent"));
    bar->addWidget(Edit1);

    LED2 = new StatusLamp(QStringLiteral("LED2"), bar);
    LED2->setToolTip(
        QStringLiteral("rot = Video wird aufgenommen,\ngelb= Motion check,\ngrün= Pause,\ngrau= keine Video Aufnahme"));
    bar->addWidget(LED2);
    Video_AdvCheckBox = new QCheckBox(QStringLiteral("Video on"), bar);
    Video_AdvCheckBox->setObjectName(QStringLiteral("Video_AdvCheckBox"));
    Video_AdvCheckBox->setToolTip(QStringLiteral("AVI-Video zusätzlich aufnehmen"));
    bar->addWidget(Video_AdvCheckBox);
    connect(Video_AdvCheckBox, &QCheckBox::toggled, this, [this](bool on) { settings_.video.recordSourceVideo = on; });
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
        session_->stop(Sender::MainWindow);
        setStayOnTop(false);
        // The window leaves the top before the dialog comes up; the session is stopped, so no tick runs.
        processPendingMessages();
        // The dialog edits the settings model directly; its activation pauses the capture timer.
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
        // Ticks go on while the window is open; the readiness check lets no upload start meanwhile.
        Ftp_Form->exec();
        setStayOnTop(true);
        QApplication::restoreOverrideCursor();
    });
    LED3 = new StatusLamp(QStringLiteral("LED3"), bar);
    LED3->setToolTip(QStringLiteral("rot    = FTP-Transfer läuft,\ngrün = FTP-Transfer möglich,\ngelb = Internet "
                                    "Verbindung nicht geprüft\ngrau = kein FTP-Transfer möglich."));
    bar->addWidget(LED3);
    HTTP_AdvGlowButton =
        makeButton(bar, QStringLiteral("HTTP_AdvGlowButton"), QStringLiteral("HTTP"), QStringLiteral("HTTP-Server"));
    connect(HTTP_AdvGlowButton, &QToolButton::clicked, this, [this] { bringUp(HTTPServer_Form); });
    LED4 = new StatusLamp(QStringLiteral("LED4"), bar);
    LED4->setToolTip(QStringLiteral("rot = HTTP-Server Zugriff\ngrün = HTTP-Server an\ngrau = kein HTTP-Server aus"));
    bar->addWidget(LED4);
}

void MainWindow::buildTextToolBar()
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
    connect(AdvOfficeFontSizeSelector, &QComboBox::currentTextChanged, this,
            &MainWindow::AdvOfficeFontSizeSelectorChange);

    Bold_AdvGlowButton =
        makeButton(bar, QStringLiteral("Bold_AdvGlowButton"), QStringLiteral("F"), QStringLiteral("fett"), true);
    connect(Bold_AdvGlowButton, &QToolButton::toggled, this, restyle(settings_.text.bold));
    Italic_AdvGlowButton =
        makeButton(bar, QStringLiteral("Italic_AdvGlowButton"), QStringLiteral("K"), QStringLiteral("kursiv"), true);
    connect(Italic_AdvGlowButton, &QToolButton::toggled, this, restyle(settings_.text.italic));
    Underline_AdvGlowButton = makeButton(bar, QStringLiteral("Underline_AdvGlowButton"), QStringLiteral("U"),
                                         QStringLiteral("unterstrichen"), true);
    connect(Underline_AdvGlowButton, &QToolButton::toggled, this, restyle(settings_.text.underline));

    Font_ColorSelector =
        makeButton(bar, QStringLiteral("Font_ColorSelector"), QString(), QStringLiteral("Textfarbe im Bild"));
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
        // Ticks go on; the colour is taken only after the dialog.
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

void MainWindow::buildWebToolBar()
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
    auto *choice = new QActionGroup(styleMenu_);
    for (int number = 0; number < kToolbarStyleCount; ++number) {
        QAction *entry = styleMenu_->addAction(toolbarStyle(number)->menuEntry);
        entry->setCheckable(true);
        choice->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, number] { file1Click(number); });
    }
    Style_AdvGlowMenuButton->setMenu(styleMenu_);

    PicturePreview_AdvGlowButton = makeButton(bar, QStringLiteral("PicturePreview_AdvGlowButton"),
                                              QStringLiteral("Bilder"), QStringLiteral("Gespeicherte Bilder ansehen"));
    connect(PicturePreview_AdvGlowButton, &QToolButton::clicked, this, [this] { bringUp(Picture_Form); });
}

void MainWindow::showTextColor()
{
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(storedColorToRgb(settings_.text.color)));
    Font_ColorSelector->setIcon(QIcon(swatch));
}

void MainWindow::file1Click(int styleNumber)
{
    const ToolbarStyle *style = toolbarStyle(styleNumber);
    if (!style)
        return;
    settings_.toolbarStyle = styleNumber;
    // Also when the settings file chose the style, not the menu.
    styleMenu_->actions().at(styleNumber)->setChecked(true);
    Style_AdvGlowMenuButton->setText(style->buttonText);
    setPalette(style->palette);
    for (QToolBar *bar : {Capture_AdvToolBar, Text_AdvToolBar, Web_AdvToolBar}) {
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
        layout.bars.push_back(
            {bar->objectName(), row, bar->x(), bar->y(), bar->width(), bar->height(), bar->isVisibleTo(this)});
    }
    layout.rowCount = row + 1;
    if (auto failed = saveToolbarLayout(layout, parts_.programPath + QStringLiteral("Taskbar.ini")))
        stationLog().warning(*failed);
}

} // namespace vorlinex
