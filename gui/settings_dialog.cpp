#include "gui/settings_dialog.h"

#include "gui/station_icon.h"
#include "video/compressors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlinex {

namespace {

constexpr QSize kClientSize(750, 544);

QCheckBox *makeCheckBox(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
}

// A number field as wide as its longest value needs, whatever room its row has.
void keepToContent(QAbstractSpinBox *field)
{
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSpinBox *makeSpinBox(QWidget *parent, const QString &name, int minimum, int maximum, const QString &hint)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setToolTip(hint);
    keepToContent(spin);
    return spin;
}

QDoubleSpinBox *makeDecimalSpinBox(QWidget *parent, const QString &name, double minimum, double maximum, double step,
                                   int decimals, const QString &hint)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setToolTip(hint);
    keepToContent(spin);
    return spin;
}

QTimeEdit *makeTimePicker(QWidget *parent, const QString &name)
{
    auto *picker = new QTimeEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    keepToContent(picker);
    return picker;
}

QWidget *labelled(const QString &label, QWidget *field)
{
    auto *row = new QWidget(field->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setBuddy(field);
    layout->addWidget(text);
    layout->addWidget(field);
    layout->addStretch();
    return row;
}

void paintSwatch(QToolButton *button, StoredColor stored)
{
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(storedColorToRgb(stored)));
    button->setIcon(QIcon(swatch));
}

} // namespace

QString qtFileFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

FileNameEdit::FileNameEdit(const QString &name, const QString &label, const QString &filter,
                           const QString &defaultSuffix, QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this)), filter_(filter), defaultSuffix_(defaultSuffix)
{
    setObjectName(name);
    edit_->setObjectName(name + QStringLiteral("_Edit"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(edit_);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Datei wählen"));
    layout->addWidget(caption);
    layout->addWidget(edit_, 1);
    layout->addWidget(browse_);
    connect(browse_, &QToolButton::clicked, this, &FileNameEdit::browse);
    connect(edit_, &QLineEdit::textChanged, this, &FileNameEdit::textEdited);
}

QString FileNameEdit::text() const
{
    return edit_->text();
}

void FileNameEdit::setText(const QString &text)
{
    edit_->setText(text);
}

void FileNameEdit::browse()
{
    QFileDialog dialog(this, QString(), startFolder_.isEmpty() ? QFileInfo(text()).absolutePath() : startFolder_,
                       qtFileFilter(filter_));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(defaultSuffix_);
    // The station is stopped while the Settings dialog is open; the name is taken only after the dialog.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    startFolder_ = dialog.directory().absolutePath();
    setText(dialog.selectedFiles().constFirst());
}

SettingsDialog::SettingsDialog(StationSettings &settings, std::function<void()> rebootMinutesChanged,
                       std::function<void(const QString &)> showMessage, QWidget *parent)
    : QDialog(parent), settings_(settings), rebootMinutesChanged_(std::move(rebootMinutesChanged)),
      showMessage_(std::move(showMessage))
{
    setObjectName(QStringLiteral("Tool_Form"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setWindowIcon(stationIcon());
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 9));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(160, 160, 160));
    setPalette(grey);
    resize(kClientSize);

    auto *tabs = new QTabWidget(this);
    auto *sheet = new QWidget(tabs);
    sheet->setObjectName(QStringLiteral("Capture_Sheet"));
    tabs->addTab(sheet, QStringLiteral("Capture"));
    auto *grid = new QGridLayout(sheet);
    grid->addWidget(buildDeviceGroup(), 0, 0);
    grid->addWidget(buildCaptureGroup(), 1, 0);
    grid->addWidget(buildPictureGroup(), 2, 0);
    grid->addWidget(buildVideoGroup(), 0, 1, 3, 1);
    OK_AdvGlassButton = new QPushButton(QStringLiteral("OK"), sheet);
    OK_AdvGlassButton->setObjectName(QStringLiteral("OK_AdvGlassButton"));
    OK_AdvGlassButton->setDefault(true);
    grid->addWidget(OK_AdvGlassButton, 3, 1, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs);

    connectRules();
    setTabOrderOfPage();
    loadFromSettings();
}

void SettingsDialog::setTabOrderOfPage()
{
    // The groups are made before they are placed on the page, so the order they were made in is not the order
    // they are seen in: Tab goes down each group row by row, then to OK, the page's last control.
    QList<QWidget *> order;
    for (QAbstractButton *radio : Capture_AdvRadiobutton->buttons())
        order << radio;
    order << Hide_AdvOfficeCheckBox << Limit_AdvCheckBox << Von_TimePicker << Bis_TimePicker << AutoShutDown_AdvCheckBox
          << AutoStandby_AdvCheckBox << AutoReboot_AdvCheckBox << Reboot_advspinedit << AutoRebootStart_AdvCheckBox;
    order << AdvFileNameEdit1->edit() << AdvFileNameEdit1->browseButton() << AdvFileNameEdit2->edit()
          << AdvFileNameEdit2->browseButton() << ZusCounter_CheckBox << Intervall_AdvSpinEdit << SecMin_CheckBox
          << Quality_AdvSpinEdit << CapVideo_CheckBox << CapVideo_AdvFileNameEdit->edit()
          << CapVideo_AdvFileNameEdit->browseButton();
    order << Sharp_CheckBox << Sharpen_AdvSpinEdit << Gamma_CheckBox << Gamma_AdvSpinEdit << Soft_CheckBox
          << Soft_ColorSelector << Soft_AdvSpinEdit << InOut_AdvOfficeCheckBox << XVersatz_AdvSpinEdit
          << YVersatz_AdvSpinEdit << AutoWhite_CheckBox << ZweiZeilig_AdvOfficeCheckBox << Mask_AdvOfficeCheckBox
          << MaskBlur_AdvSpinEdit << SoftBorder_AdvSpinEdit;
    order << VideoGeraet_AdvComboBox << Edit4 << ListBox1 << AdvComboBox2 << Videocodec_AdvComboBox << AdvGlassButton1
          << AdvButton1 << AdvButton2 << AdvButton3 << Videoname_AdvEdit->edit() << Videoname_AdvEdit->browseButton()
          << Video_AdvCheckBox << Videosize_AdvSpinEdit << frame_AdvSpinEdit << DateTime_AdvOfficeCheckBox
          << Motion_AdvCheckBox << Motion_AdvSpinEdit << mintime_AdvSpinEdit << OK_AdvGlassButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

QGroupBox *SettingsDialog::buildDeviceGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Capturegerät"), this);
    auto *grid = new QGridLayout(group);

    Capture_AdvRadiobutton = new QButtonGroup(group);
    Capture_AdvRadiobutton->setObjectName(QStringLiteral("Capture_AdvRadiobutton"));
    const QStringList sources{QStringLiteral("IP-WebCam/Webaddr"), QStringLiteral("Videograbber/TV-Karte"),
                              QStringLiteral("Desktop")};
    for (int index = 0; index < sources.size(); ++index) {
        auto *radio = new QRadioButton(sources.at(index), group);
        radio->setObjectName(QStringLiteral("Capture_AdvRadiobutton%1").arg(index));
        Capture_AdvRadiobutton->addButton(radio, index);
        grid->addWidget(radio, index, 0, 1, 2);
    }
    Hide_AdvOfficeCheckBox =
        makeCheckBox(group, QStringLiteral("Hide_AdvOfficeCheckBox"), QStringLiteral("Programm  im Hintergrund"),
                     QStringLiteral("Programm geht sofort nach dem Start\nin den Hintergrund. "
                                    "Wird nur beim Capture kurz sichtbar."));
    grid->addWidget(Hide_AdvOfficeCheckBox, 0, 2, 1, 2);

    Limit_AdvCheckBox =
        makeCheckBox(group, QStringLiteral("Limit_AdvCheckBox"), QStringLiteral("Capture mit Zeitlimit"),
                     QStringLiteral("Zeitlimit für Capture benutzen"));
    grid->addWidget(Limit_AdvCheckBox, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Zeitlimit    von                 bis"), group), 2, 2, 1, 2);
    Von_TimePicker = makeTimePicker(group, QStringLiteral("Von_TimePicker"));
    Bis_TimePicker = makeTimePicker(group, QStringLiteral("Bis_TimePicker"));
    grid->addWidget(Von_TimePicker, 3, 2);
    grid->addWidget(Bis_TimePicker, 3, 3);

    AutoShutDown_AdvCheckBox =
        makeCheckBox(group, QStringLiteral("AutoShutDown_AdvCheckBox"), QStringLiteral("auto Shutdown"),
                     QStringLiteral("Rechner wird bei erreichen des Zeitlimits\nautomatisch runtergefahren !"));
    AutoStandby_AdvCheckBox =
        makeCheckBox(group, QStringLiteral("AutoStandby_AdvCheckBox"), QStringLiteral("autom. Standby"),
                     QStringLiteral("Rechner wird bei erreichen des Zeitlimits\nauomatisch in Standby versetzt !"));
    AutoReboot_AdvCheckBox = makeCheckBox(
        group, QStringLiteral("AutoReboot_AdvCheckBox"), QStringLiteral("auto Reboot in -->"),
        QStringLiteral("Rechner wird nach den eingestellten Minuten \nnach Capturestart automatisch neu gebootet !\n"
                       "Sinnvoll wenn Programm lange läuft und sich\nauf Grund von Problemen manchmal aufhängt."));
    Reboot_advspinedit = makeSpinBox(group, QStringLiteral("Reboot_advspinedit"), 1, 1450,
                                     QStringLiteral("Der autom. Reboot erfolgt\nnach ??? Minuten "));
    AutoRebootStart_AdvCheckBox =
        makeCheckBox(group, QStringLiteral("AutoRebootStart_AdvCheckBox"), QStringLiteral("auto Reboot nach Start"),
                     QStringLiteral("Rechner wird nach dem starten automatisch\n1x rebootet.\n"
                                    "Geht nur wenn der Rechner mit Standby beendet wurde."));
    AutoRebootStart_AdvCheckBox->setEnabled(false);
    grid->addWidget(AutoShutDown_AdvCheckBox, 4, 0);
    grid->addWidget(AutoStandby_AdvCheckBox, 4, 1);
    grid->addWidget(AutoReboot_AdvCheckBox, 4, 2);
    grid->addWidget(labelled(QStringLiteral("Min."), Reboot_advspinedit), 4, 3);
    grid->addWidget(AutoRebootStart_AdvCheckBox, 5, 0, 1, 2);
    return group;
}

QGroupBox *SettingsDialog::buildCaptureGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Captureeinstellungen"), this);
    auto *grid = new QGridLayout(group);

    AdvFileNameEdit1 = new FileNameEdit(QStringLiteral("AdvFileNameEdit1"), QStringLiteral("Bildname"),
                                        kPictureFileFilter, QStringLiteral("jpg"), group);
    AdvFileNameEdit1->setToolTip(
        QStringLiteral("festlegen des Speicherortes für das Bild,\nund des Formates z.B.: jpg, "
                       "bmp, png....\nDiese Datei wird bei jedem Capture überschrieben !"));
    AdvFileNameEdit2 = new FileNameEdit(QStringLiteral("AdvFileNameEdit2"), QStringLiteral("Bildname2"),
                                        kPictureFileFilter, QStringLiteral("jpg"), group);
    AdvFileNameEdit2->setToolTip(
        QStringLiteral("festlegen eines 2ten Speicherortes für das Bild\nund des Formates z.B.: "
                       "jpg, bmp, png....\nDiese Datei erhält einen zus. Datum und \nZeitstempel, "
                       "Bsp.: \"Name130311_123208.jpg\""));
    ZusCounter_CheckBox =
        makeCheckBox(group, QStringLiteral("ZusCounter_CheckBox"), QStringLiteral("zus. Datei mit Zeitanhang"),
                     QStringLiteral("erzeugt zus. JPG-Datei mit Zeitstempel z.B.: Test2305228134811.jpg\n"
                                    "diese Dateien werden nicht überschrieben !"));
    Counter_CheckBox = makeCheckBox(group, QStringLiteral("Counter_CheckBox"), QStringLiteral("Dateizähler"),
                                    QStringLiteral("hängt an jede Datei eine Zeitstempel z.B.: Test2305228134811.jpg"));
    Counter_CheckBox->setVisible(false);
    Intervall_AdvSpinEdit = makeSpinBox(group, QStringLiteral("Intervall_AdvSpinEdit"), 1, 10000,
                                        QStringLiteral("Capture Intervall\nin Sekunden/Minuten"));
    SecMin_CheckBox = makeCheckBox(group, QStringLiteral("SecMin_CheckBox"), QStringLiteral("Sec/Min"),
                                   QStringLiteral("Capture Intervall in,\nselektiert = Sec. / unselektiert = Min. "));
    Quality_AdvSpinEdit = makeSpinBox(group, QStringLiteral("Quality_AdvSpinEdit"), 1, 100,
                                      QStringLiteral("JPG-Bild Qualität, \n1=min ..100=best"));
    CapVideo_CheckBox =
        makeCheckBox(group, QStringLiteral("CapVideo_CheckBox"), QStringLiteral("zus. als CaptureVideo aufzeichnen."),
                     QStringLiteral("erzeugt zus. VideoDatei mit Zeitstempel z.B.: Test2305228134811.avi\n"
                                    "diese Dateien werden nicht überschrieben, und bei jeden\n"
                                    "Capture Start neu angelegt."));
    CapVideo_AdvFileNameEdit = new FileNameEdit(QStringLiteral("CapVideo_AdvFileNameEdit"), QStringLiteral("CapVideo "),
                                                kCaptureVideoFileFilter, QStringLiteral("avi"), group);
    CapVideo_AdvFileNameEdit->setToolTip(QStringLiteral("festlegen eines 2ten Speicherortes für das Bild\nund des "
                                                        "Formates z.B.: jpg, bmp, png....\nDiese Datei wird bei jedem "
                                                        "Capture überschrieben !"));

    grid->addWidget(AdvFileNameEdit1, 0, 0, 1, 3);
    grid->addWidget(AdvFileNameEdit2, 1, 0, 1, 3);
    grid->addWidget(ZusCounter_CheckBox, 2, 0);
    grid->addWidget(labelled(QStringLiteral("Cap. Intervall  "), Intervall_AdvSpinEdit), 2, 1);
    grid->addWidget(SecMin_CheckBox, 2, 2);
    grid->addWidget(labelled(QStringLiteral("Qualität"), Quality_AdvSpinEdit), 3, 0);
    grid->addWidget(CapVideo_CheckBox, 3, 1, 1, 2);
    grid->addWidget(CapVideo_AdvFileNameEdit, 4, 0, 1, 3);
    return group;
}

QGroupBox *SettingsDialog::buildPictureGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Bildeinstellungen"), this);
    auto *grid = new QGridLayout(group);

    Sharp_CheckBox = makeCheckBox(group, QStringLiteral("Sharp_CheckBox"), QStringLiteral("Picture schärfen"),
                                  QStringLiteral("schärft das Bild etwas"));
    Sharpen_AdvSpinEdit =
        makeSpinBox(group, QStringLiteral("Sharpen_AdvSpinEdit"), 1, 100, QStringLiteral("stärke der Schärfung"));
    Soft_CheckBox = makeCheckBox(group, QStringLiteral("Soft_CheckBox"), QStringLiteral("weicher Rand Farbe"),
                                 QStringLiteral("erzeugt einen weichen Rand"));
    Soft_ColorSelector = new QToolButton(group);
    Soft_ColorSelector->setObjectName(QStringLiteral("Soft_ColorSelector"));
    Soft_ColorSelector->setToolTip(QStringLiteral("Farbe für weichen Rand"));
    Soft_ColorSelector->setPopupMode(QToolButton::InstantPopup);
    auto *colors = new QMenu(Soft_ColorSelector);
    const auto pick = [this](const QColor &color) {
        settings_.picture.softColor = rgbToStoredColor(color.rgb());
        paintSwatch(Soft_ColorSelector, settings_.picture.softColor);
    };
    colors->addAction(QStringLiteral("Automatic"), this, [pick] { pick(Qt::black); });
    // Forty colours: five shades of eight hues.
    for (int hue = 0; hue < 8; ++hue) {
        for (int shade = 0; shade < 5; ++shade) {
            const QColor color =
                hue == 7 ? QColor::fromHsv(0, 0, 255 - shade * 60) : QColor::fromHsv(hue * 50, 255, 255 - shade * 45);
            QPixmap swatch(12, 12);
            swatch.fill(color);
            colors->addAction(QIcon(swatch), color.name(), this, [pick, color] { pick(color); });
        }
    }
    colors->addAction(QStringLiteral("More Colors..."), this, [this, pick] {
        // The station is stopped while the Settings dialog is open; the colour is taken after the dialog.
        const QColor chosen =
            QColorDialog::getColor(QColor::fromRgb(storedColorToRgb(settings_.picture.softColor)), this);
        if (chosen.isValid())
            pick(chosen);
    });
    Soft_ColorSelector->setMenu(colors);
    Soft_AdvSpinEdit =
        makeSpinBox(group, QStringLiteral("Soft_AdvSpinEdit"), 2, 100, QStringLiteral("Breite des weichen Randes"));
    InOut_AdvOfficeCheckBox =
        makeCheckBox(group, QStringLiteral("InOut_AdvOfficeCheckBox"), QStringLiteral("In/Out"),
                     QStringLiteral("weicher Rand,\nselektiert = nach innen, unselektiert = nach aussen"));
    XVersatz_AdvSpinEdit =
        makeSpinBox(group, QStringLiteral("XVersatz_AdvSpinEdit"), -100, 100,
                    QStringLiteral("Horizontaler Versatz nach links...rechts \ndes weichen Randes -100...100"));
    YVersatz_AdvSpinEdit =
        makeSpinBox(group, QStringLiteral("YVersatz_AdvSpinEdit"), -100, 100,
                    QStringLiteral("Vertikaler Versatz nach oben...unten\ndes weichen Randes -100...100"));
    Mask_AdvOfficeCheckBox =
        makeCheckBox(group, QStringLiteral("Mask_AdvOfficeCheckBox"), QStringLiteral("Bild unscharf maskieren "),
                     QStringLiteral("Bild maskieren dadurch können Bereiche\nunsichtbar gemacht werden "
                                    "z.B. in sensiblen Bereichen"));
    MaskBlur_AdvSpinEdit = makeSpinBox(group, QStringLiteral("MaskBlur_AdvSpinEdit"), 1, 200,
                                       QStringLiteral("Stärke der Unschärfe bei der Maske"));
    SoftBorder_AdvSpinEdit = makeSpinBox(group, QStringLiteral("SoftBorder_AdvSpinEdit"), 0, 20,
                                         QStringLiteral("Stärke der weichen Kante \nbei der Maske"));
    SoftBorder_AdvSpinEdit->setValue(3);
    Gamma_CheckBox =
        makeCheckBox(group, QStringLiteral("Gamma_CheckBox"), QStringLiteral("Picture Gamma korr."),
                     QStringLiteral("Helligkeit optimieren 1 = keine Änderung\n<1 = Bild dunkler,  >1 = Bild heller"));
    Gamma_AdvSpinEdit =
        makeDecimalSpinBox(group, QStringLiteral("Gamma_AdvSpinEdit"), 0.2, 5.0, 0.05, 2,
                           QStringLiteral("Gamma Faktor, < 1 Mitteltöne dunkler\n> 1 Mitteltöne heller"));
    AutoWhite_CheckBox =
        makeCheckBox(group, QStringLiteral("AutoWhite_CheckBox"), QStringLiteral("autom. weiß Balance"),
                     QStringLiteral("autom. Weissabgleich\nHelligkeit wird optimiert"));
    ZweiZeilig_AdvOfficeCheckBox =
        makeCheckBox(group, QStringLiteral("ZweiZeilig_AdvOfficeCheckBox"), QStringLiteral("Text zweizeilig"),
                     QStringLiteral("Datum wird unter den Text\nin eine zweite Zeile geschrieben"));

    grid->addWidget(Sharp_CheckBox, 0, 0);
    grid->addWidget(labelled(QStringLiteral("Faktor   "), Sharpen_AdvSpinEdit), 0, 1);
    grid->addWidget(Gamma_CheckBox, 0, 2);
    grid->addWidget(labelled(QStringLiteral("Faktor   "), Gamma_AdvSpinEdit), 0, 3);
    grid->addWidget(Soft_CheckBox, 1, 0);
    grid->addWidget(Soft_ColorSelector, 1, 1);
    grid->addWidget(labelled(QStringLiteral("Randbreite "), Soft_AdvSpinEdit), 1, 2);
    grid->addWidget(InOut_AdvOfficeCheckBox, 1, 3);
    grid->addWidget(labelled(QStringLiteral("Versatz  X="), XVersatz_AdvSpinEdit), 2, 0);
    grid->addWidget(labelled(QStringLiteral("Y="), YVersatz_AdvSpinEdit), 2, 1);
    grid->addWidget(AutoWhite_CheckBox, 2, 2);
    grid->addWidget(ZweiZeilig_AdvOfficeCheckBox, 2, 3);
    grid->addWidget(Mask_AdvOfficeCheckBox, 3, 0);
    grid->addWidget(labelled(QStringLiteral("Stärke der Unschärfe"), MaskBlur_AdvSpinEdit), 3, 1);
    grid->addWidget(labelled(QStringLiteral("Stärke weiche Kante"), SoftBorder_AdvSpinEdit), 3, 2);
    return group;
}

QGroupBox *SettingsDialog::buildVideoGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Videoeinstellung"), this);
    auto *form = new QFormLayout(group);

    // The system's devices, formats, inputs and compressors fill these lists; none are known yet.
    VideoGeraet_AdvComboBox = new QComboBox(group);
    VideoGeraet_AdvComboBox->setObjectName(QStringLiteral("VideoGeraet_AdvComboBox"));
    Edit4 = new QLineEdit(QStringLiteral("0"), group);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setMaximumWidth(40);
    ListBox1 = new QListWidget(group);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMaximumHeight(90);
    AdvComboBox2 = new QComboBox(group);
    AdvComboBox2->setObjectName(QStringLiteral("AdvComboBox2"));
    Videocodec_AdvComboBox = new QComboBox(group);
    Videocodec_AdvComboBox->setObjectName(QStringLiteral("Videocodec_AdvComboBox"));
    // Long compressor names open wide in the list and leave the group's width as it is.
    Videocodec_AdvComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Videocodec_AdvComboBox->setMinimumContentsLength(12);
    Videocodec_AdvComboBox->addItems(compressorList(installedCompressorNames()).names);
    AdvGlassButton1 = new QPushButton(QStringLiteral("Config"), group);
    AdvGlassButton1->setObjectName(QStringLiteral("AdvGlassButton1"));
    AdvGlassButton1->setToolTip(QStringLiteral("bei ausgewähltem Codec\nEinstellungen ändern "));
    AdvButton1 = new QPushButton(QStringLiteral("Video Dialog"), group);
    AdvButton1->setObjectName(QStringLiteral("AdvButton1"));
    AdvButton2 = new QPushButton(QStringLiteral("Video Format"), group);
    AdvButton2->setObjectName(QStringLiteral("AdvButton2"));
    AdvButton3 = new QPushButton(QStringLiteral("Video In/Out"), group);
    AdvButton3->setObjectName(QStringLiteral("AdvButton3"));

    Videoname_AdvEdit = new FileNameEdit(QStringLiteral("Videoname_AdvEdit"), QStringLiteral("Videoname"),
                                         kVideoFileFilter, QStringLiteral("avi"), group);
    Videoname_AdvEdit->setToolTip(QStringLiteral("festlegen des Speicherortes und Namen für\ndas AVI-Video"));
    Video_AdvCheckBox =
        makeCheckBox(group, QStringLiteral("Video_AdvCheckBox"), QStringLiteral("zus. als AVI-Video aufzeichnen"),
                     QStringLiteral("Nach Capturestart zus. auch als AVI-Video aufzeichnen,\nnur über Videokarte."));
    Videosize_AdvSpinEdit =
        makeSpinBox(group, QStringLiteral("Videosize_AdvSpinEdit"), 0, 150,
                    QStringLiteral("Max. länge der einzelnen Videoclips in min.\n0 = Dauervideo !"));
    frame_AdvSpinEdit = makeSpinBox(group, QStringLiteral("frame_AdvSpinEdit"), 1, 25,
                                    QStringLiteral("Anzahl der Frames je Bild, Video testen !\nda manchmal der Film zu "
                                                   "schnell abläuft, 3..5 ist meist OK "));
    DateTime_AdvOfficeCheckBox =
        makeCheckBox(group, QStringLiteral("DateTime_AdvOfficeCheckBox"), QStringLiteral("mit Datum und Zeit"),
                     QStringLiteral("Datum/Zeit als Text ins Video einblenden"));
    Motion_AdvCheckBox =
        makeCheckBox(group, QStringLiteral("Motion_AdvCheckBox"), QStringLiteral("mit Bewegungssteuerung"),
                     QStringLiteral("Capture nur bei Bewegung ausführen"));
    Motion_AdvSpinEdit =
        makeDecimalSpinBox(group, QStringLiteral("Motion_AdvSpinEdit"), 0.0, 90.0, 0.5, 1,
                           QStringLiteral("Ansprechschwelle für AVI Aufzeichnung einstellen, 0 = immer "
                                          "aufzeichnen, \n1 = 1% Aufzeichnung bei geringer ... 90% "
                                          "bei großen Änderungen"));
    mintime_AdvSpinEdit = makeSpinBox(group, QStringLiteral("mintime_AdvSpinEdit"), 1, 600,
                                      QStringLiteral("mindest Speicherlänge nach Bewegung in sec."));

    auto *deviceRow = new QWidget(group);
    auto *deviceLayout = new QHBoxLayout(deviceRow);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->addWidget(VideoGeraet_AdvComboBox, 1);
    deviceLayout->addWidget(Edit4);
    form->addRow(QStringLiteral("Video Gerät"), deviceRow);
    form->addRow(QStringLiteral("Formats"), ListBox1);
    form->addRow(QStringLiteral("Video Eingang"), AdvComboBox2);
    form->addRow(QStringLiteral("Codec"), Videocodec_AdvComboBox);
    auto *buttons = new QWidget(group);
    auto *buttonLayout = new QGridLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(AdvGlassButton1, 0, 0);
    buttonLayout->addWidget(AdvButton1, 0, 1);
    buttonLayout->addWidget(AdvButton2, 1, 0);
    buttonLayout->addWidget(AdvButton3, 1, 1);
    form->addRow(buttons);
    form->addRow(Videoname_AdvEdit);
    form->addRow(Video_AdvCheckBox);
    form->addRow(QStringLiteral("Videolänge (Min.)"), Videosize_AdvSpinEdit);
    form->addRow(QStringLiteral("Frames"), frame_AdvSpinEdit);
    form->addRow(DateTime_AdvOfficeCheckBox);
    form->addRow(Motion_AdvCheckBox);
    form->addRow(QStringLiteral("Empfindlichkeit"), Motion_AdvSpinEdit);
    form->addRow(QStringLiteral("Länge (Sec.)"), mintime_AdvSpinEdit);
    return group;
}

void SettingsDialog::connectRules()
{
    // A state set in code runs the same rules as a click, as the paired controls rely on.
    const auto bind = [this](QCheckBox *box, bool &field) {
        connect(box, &QCheckBox::toggled, this, [&field](bool on) { field = on; });
    };
    const auto bindSpin = [this](QSpinBox *spin, int &field) {
        connect(spin, &QSpinBox::valueChanged, this, [&field](int value) { field = value; });
    };
    PictureSettings &picture = settings_.picture;
    connect(Capture_AdvRadiobutton, &QButtonGroup::idClicked, this, [this](int index) {
        settings_.source = static_cast<SourceKind>(index);
        SourceTouched = true;
    });
    bind(Hide_AdvOfficeCheckBox, settings_.interval.hideWhileCapturing);
    connect(Limit_AdvCheckBox, &QCheckBox::toggled, this, &SettingsDialog::Limit_AdvCheckBoxClick);
    connect(Von_TimePicker, &QTimeEdit::timeChanged, this, [this](QTime time) { settings_.schedule.from = time; });
    connect(Bis_TimePicker, &QTimeEdit::timeChanged, this, [this](QTime time) { settings_.schedule.to = time; });
    connect(AutoShutDown_AdvCheckBox, &QCheckBox::toggled, this, &SettingsDialog::AutoShutDown_AdvCheckBoxClick);
    connect(AutoStandby_AdvCheckBox, &QCheckBox::toggled, this, &SettingsDialog::AutoStandby_AdvCheckBoxClick);
    connect(AutoReboot_AdvCheckBox, &QCheckBox::toggled, this, &SettingsDialog::AutoReboot_AdvCheckBoxClick);
    connect(Reboot_advspinedit, &QSpinBox::valueChanged, this, &SettingsDialog::Reboot_advspineditChange);
    connect(AutoRebootStart_AdvCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        settings_.schedule.autoRebootStart = checked;
        AutoShutDown_AdvCheckBoxClick(AutoShutDown_AdvCheckBox->isChecked());
    });

    connect(AdvFileNameEdit1, &FileNameEdit::textEdited, this, [this](const QString &text) {
        settings_.picture.pictureName = text;
        PictureFolder = AdvFileNameEdit1->dialogFolder();
        emit pictureNameEdited(text);
    });
    connect(AdvFileNameEdit2, &FileNameEdit::textEdited, this, [this](const QString &text) {
        settings_.picture.pictureName2 = text;
        PictureFolder2 = AdvFileNameEdit2->dialogFolder();
    });
    connect(CapVideo_AdvFileNameEdit, &FileNameEdit::textEdited, this,
            [this](const QString &text) { settings_.picture.capVideoName = text; });
    connect(Videoname_AdvEdit, &FileNameEdit::textEdited, this,
            [this](const QString &text) { settings_.picture.videoName = text; });
    connect(ZusCounter_CheckBox, &QCheckBox::toggled, this, [this](bool on) {
        settings_.picture.zusCounter = on;
        AdvFileNameEdit2->setEnabled(on);
    });
    connect(Counter_CheckBox, &QCheckBox::toggled, this, [this](bool on) {
        settings_.picture.counter = on;
        Intervall_AdvSpinEditChange();
    });
    connect(Intervall_AdvSpinEdit, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.interval.value = value;
        Intervall_AdvSpinEditChange();
    });
    connect(Quality_AdvSpinEdit, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.picture.jpegQuality = value;
        Intervall_AdvSpinEditChange();
    });
    connect(SecMin_CheckBox, &QCheckBox::toggled, this, &SettingsDialog::SecMin_CheckBoxClick);
    connect(CapVideo_CheckBox, &QCheckBox::toggled, this, [this](bool on) {
        settings_.capVideo = on;
        CapVideo_AdvFileNameEdit->setEnabled(on);
    });

    bind(Sharp_CheckBox, picture.sharp);
    bindSpin(Sharpen_AdvSpinEdit, picture.sharpWidth);
    bind(Soft_CheckBox, picture.softFrame);
    bindSpin(Soft_AdvSpinEdit, picture.softWidth);
    bind(InOut_AdvOfficeCheckBox, picture.softInner);
    bindSpin(XVersatz_AdvSpinEdit, picture.softOffsetX);
    bindSpin(YVersatz_AdvSpinEdit, picture.softOffsetY);
    bind(Mask_AdvOfficeCheckBox, picture.maskInUse);
    bindSpin(MaskBlur_AdvSpinEdit, picture.maskBlur);
    bind(Gamma_CheckBox, picture.gamma);
    connect(Gamma_AdvSpinEdit, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { settings_.picture.gammaWidth = value; });
    bind(AutoWhite_CheckBox, picture.autoWhite);
    bind(ZweiZeilig_AdvOfficeCheckBox, settings_.text.twoLines);

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) { settings_.video.format = row; });
    connect(Videocodec_AdvComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            settings_.video.codec = index;
    });
    connect(AdvGlassButton1, &QPushButton::clicked, this, &SettingsDialog::AdvGlassButton1Click);
    connect(Video_AdvCheckBox, &QCheckBox::toggled, this, &SettingsDialog::switchSourceVideo);
    bindSpin(Videosize_AdvSpinEdit, settings_.video.clipMinutes);
    bindSpin(frame_AdvSpinEdit, settings_.video.frames);
    bind(DateTime_AdvOfficeCheckBox, settings_.video.dateTimeInVideo);
    connect(Motion_AdvCheckBox, &QCheckBox::toggled, this, &SettingsDialog::Motion_AdvCheckBoxClick);
    connect(Motion_AdvSpinEdit, &QDoubleSpinBox::valueChanged, this, &SettingsDialog::Motion_AdvSpinEditChange);
    bindSpin(mintime_AdvSpinEdit, settings_.video.minSeconds);

    connect(OK_AdvGlassButton, &QPushButton::clicked, this, &SettingsDialog::OK_AdvGlassButtonClick);
}

void SettingsDialog::loadFromSettings()
{
    // The model is already right: the controls follow it without running the rules.
    const StationSettings s = settings_;
    const QList<QWidget *> controls = findChildren<QWidget *>();
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(static_cast<std::size_t>(controls.size()));
    for (QWidget *control : controls)
        blockers.emplace_back(control);
    const QSignalBlocker blockSources(Capture_AdvRadiobutton);

    if (QAbstractButton *radio = Capture_AdvRadiobutton->button(static_cast<int>(s.source)))
        radio->setChecked(true);
    Hide_AdvOfficeCheckBox->setChecked(s.interval.hideWhileCapturing);
    Limit_AdvCheckBox->setChecked(s.interval.limit);
    Von_TimePicker->setTime(s.schedule.from);
    Bis_TimePicker->setTime(s.schedule.to);
    Von_TimePicker->setEnabled(s.interval.limit);
    Bis_TimePicker->setEnabled(s.interval.limit);
    AutoShutDown_AdvCheckBox->setChecked(s.schedule.autoShutdown);
    AutoStandby_AdvCheckBox->setChecked(s.schedule.autoStandby);
    AutoReboot_AdvCheckBox->setChecked(s.schedule.autoReboot);
    Reboot_advspinedit->setValue(s.schedule.rebootMinutes);
    AutoRebootStart_AdvCheckBox->setChecked(s.schedule.autoRebootStart);
    AutoRebootStart_AdvCheckBox->setEnabled(s.schedule.autoStandby);
    rebootMinutesChanged_();

    AdvFileNameEdit1->setText(s.picture.pictureName);
    AdvFileNameEdit2->setText(s.picture.pictureName2);
    AdvFileNameEdit2->setEnabled(s.picture.zusCounter);
    ZusCounter_CheckBox->setChecked(s.picture.zusCounter);
    Counter_CheckBox->setChecked(s.picture.counter);
    Intervall_AdvSpinEdit->setValue(s.interval.value);
    SecMin_CheckBox->setChecked(s.interval.seconds);
    Quality_AdvSpinEdit->setValue(s.picture.jpegQuality);
    CapVideo_CheckBox->setChecked(s.capVideo);
    CapVideo_AdvFileNameEdit->setText(s.picture.capVideoName);
    CapVideo_AdvFileNameEdit->setEnabled(s.capVideo);

    Sharp_CheckBox->setChecked(s.picture.sharp);
    Sharpen_AdvSpinEdit->setValue(s.picture.sharpWidth);
    Soft_CheckBox->setChecked(s.picture.softFrame);
    paintSwatch(Soft_ColorSelector, s.picture.softColor);
    Soft_AdvSpinEdit->setValue(s.picture.softWidth);
    InOut_AdvOfficeCheckBox->setChecked(s.picture.softInner);
    XVersatz_AdvSpinEdit->setValue(s.picture.softOffsetX);
    YVersatz_AdvSpinEdit->setValue(s.picture.softOffsetY);
    Mask_AdvOfficeCheckBox->setChecked(s.picture.maskInUse);
    MaskBlur_AdvSpinEdit->setValue(s.picture.maskBlur);
    Gamma_CheckBox->setChecked(s.picture.gamma);
    Gamma_AdvSpinEdit->setValue(s.picture.gammaWidth);
    AutoWhite_CheckBox->setChecked(s.picture.autoWhite);
    ZweiZeilig_AdvOfficeCheckBox->setChecked(s.text.twoLines);

    // Stored indexes beyond the lists select nothing; the settings keep them for the device's return.
    VideoGeraet_AdvComboBox->setCurrentIndex(s.savedVideoDevice < VideoGeraet_AdvComboBox->count() ? s.savedVideoDevice
                                                                                                   : -1);
    ListBox1->setCurrentRow(s.video.format < ListBox1->count() ? s.video.format : -1);
    Videoname_AdvEdit->setText(s.picture.videoName);
    Videoname_AdvEdit->setEnabled(s.video.avi);
    Video_AdvCheckBox->setChecked(s.video.avi);
    Videosize_AdvSpinEdit->setValue(s.video.clipMinutes);
    frame_AdvSpinEdit->setValue(s.video.frames);
    DateTime_AdvOfficeCheckBox->setChecked(s.video.dateTimeInVideo);
    Motion_AdvCheckBox->setChecked(s.interval.motion);
    Motion_AdvSpinEdit->setValue(s.interval.motionTolerance);
    mintime_AdvSpinEdit->setValue(s.video.minSeconds);
    Videocodec_AdvComboBox->setCurrentIndex(s.video.codec);
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        // Centred on the main window.
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - rect().center());
    }
    FormActivate();
}

void SettingsDialog::FormActivate()
{
    SourceTouched = false;
    emit activated();
    loadFromSettings();
    AdvFileNameEdit1->setStartFolder(PictureFolder);
    AdvFileNameEdit2->setStartFolder(PictureFolder2);
}

void SettingsDialog::OK_AdvGlassButtonClick()
{
    accept();
    emit okPressed(SourceTouched);
}

void SettingsDialog::AutoReboot_AdvCheckBoxClick(bool checked)
{
    settings_.schedule.autoReboot = checked;
    if (checked)
        showMessage_(QStringLiteral("Achtung, damit wird dieser Rechner nach Capture Start alle ")
                     + QString::number(Reboot_advspinedit->value()) + QStringLiteral(" Min. rebootet !!!"));
}

void SettingsDialog::AutoShutDown_AdvCheckBoxClick(bool checked)
{
    settings_.schedule.autoShutdown = checked;
    if (checked)
        AutoStandby_AdvCheckBox->setChecked(false);
}

void SettingsDialog::AutoStandby_AdvCheckBoxClick(bool checked)
{
    settings_.schedule.autoStandby = checked;
    if (checked)
        AutoShutDown_AdvCheckBox->setChecked(false);
    else
        AutoRebootStart_AdvCheckBox->setChecked(false);
    AutoRebootStart_AdvCheckBox->setEnabled(AutoStandby_AdvCheckBox->isChecked());
}

void SettingsDialog::Reboot_advspineditChange(int minutes)
{
    settings_.schedule.rebootMinutes = minutes;
    rebootMinutesChanged_();
}

void SettingsDialog::Limit_AdvCheckBoxClick(bool checked)
{
    settings_.interval.limit = checked;
    Von_TimePicker->setEnabled(checked);
    Bis_TimePicker->setEnabled(checked);
}

void SettingsDialog::Intervall_AdvSpinEditChange()
{
    emit intervalChanged(Intervall_AdvSpinEdit->toolTip());
}

void SettingsDialog::applyIntervalUnit()
{
    SecMin_CheckBoxClick(SecMin_CheckBox->isChecked());
}

void SettingsDialog::SecMin_CheckBoxClick(bool checked)
{
    settings_.interval.seconds = checked;
    Intervall_AdvSpinEdit->setMinimum(1);
    Intervall_AdvSpinEdit->setToolTip(checked ? QStringLiteral("capture Intervall\rin Sekunden")
                                              : QStringLiteral("capture Intervall\rin Minuten"));
    if (Intervall_AdvSpinEdit->value() < 1)
        Intervall_AdvSpinEdit->setValue(1);
    Intervall_AdvSpinEditChange();
}

void SettingsDialog::switchSourceVideo(bool checked)
{
    settings_.video.avi = checked;
    Videoname_AdvEdit->setEnabled(checked);
    emit videoSwitched(checked);
}

void SettingsDialog::Motion_AdvSpinEditChange(double value)
{
    settings_.interval.motionTolerance = value;
    Motion_AdvCheckBox->setChecked(value != 0.0);
    emit motionChanged();
}

void SettingsDialog::Motion_AdvCheckBoxClick(bool checked)
{
    settings_.interval.motion = checked;
    if (checked && Motion_AdvSpinEdit->value() == 0.0)
        Motion_AdvSpinEdit->setValue(0.5);
    emit motionChanged();
}

} // namespace vorlinex
