/*
 * Builds the settings window, keeps its controls in step with the StationSettings it edits, and
 * reports changes through signals and two callbacks. The constructor creates the groups, binds the
 * controls through binder_, and only then loads the settings, because loading runs through the
 * bindings. A user's change is written to its field at once and then runs its rule, if it has one;
 * a rule may set other controls and so set off their bindings too. Loading runs no rules, so
 * loadFromSettings() sets the dependent enabled states itself. Showing the window loads the
 * settings again, and OK closes it and tells whether a source button was clicked.
 */
#include "gui/settings_dialog.h"

#include "base/translated_text.h"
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
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlinex {

namespace {

// Only the starting size, passed to resize() in the constructor; the user can still resize the
// window.
constexpr QSize kClientSize(750, 544);
// The one file filter name that is a word of the interface, as the filters in settings_dialog.h spell it.
const char *const kAllFilesName = QT_TRANSLATE_NOOP("vorlinex::FileNameEdit", "Alle(*.*");

QCheckBox *makeCheckBox(QWidget *parent, const QString &caption, const QString &hint)
{
    auto *box = new QCheckBox(caption, parent);
    box->setToolTip(hint);
    return box;
}

// A number field as wide as its longest value needs, whatever room its row has.
void keepToContent(QAbstractSpinBox *field)
{
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A number field's range comes from its key when it is bound.
QSpinBox *makeSpinBox(QWidget *parent, const QString &hint)
{
    auto *spin = new QSpinBox(parent);
    spin->setToolTip(hint);
    keepToContent(spin);
    return spin;
}

// The decimals are set before bind() supplies the range and load() the value, as the box rounds
// both to its decimals. With two decimals a stored 1.234 is shown as 1.23, while the settings keep
// 1.234 until the user changes the field, because load() blocks the change signal.
QDoubleSpinBox *makeDecimalSpinBox(QWidget *parent, double step, int decimals, const QString &hint)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
    spin->setToolTip(hint);
    keepToContent(spin);
    return spin;
}

QTimeEdit *makeTimeEdit(QWidget *parent)
{
    auto *timeEdit = new QTimeEdit(parent);
    // Seconds are part of the format so that they can be seen and edited here; HH counts the hours
    // from 00 to 23.
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    keepToContent(timeEdit);
    return timeEdit;
}

// Puts a caption and a field side by side in one widget, so that the pair fits a single grid cell.
// The row is created under the field's present parent, and adding the field to the layout then
// moves it into the row; the field's parent is therefore the row afterwards, not the group it was
// made in.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *row = new QWidget(field->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setBuddy(field);
    layout->addWidget(text);
    layout->addWidget(field);
    // The stretch takes up spare width, so the field stays next to its caption when the grid
    // column is wider than both.
    layout->addStretch();
    return row;
}

// Nothing else refreshes this icon, so code that changes the soft frame colour has to call this
// afterwards, as the colour menu and loadFromSettings() do.
void paintSwatch(QToolButton *button, StoredColor stored)
{
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(storedColorToRgb(stored)));
    button->setIcon(QIcon(swatch));
}

} // namespace

// Turns a list of the form name|pattern|name|pattern into Qt's filter syntax: "JPEG Bitmap|*.jpg"
// becomes "JPEG Bitmap (*.jpg)", and several pairs are joined with ";;". The patterns are copied
// unchanged.
QString qtFileFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Steps from name to name. The test on i + 1 drops a last name that has no pattern, and an
    // empty input, which splits into one empty part, gives an empty filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Names such as "JPEG Bitmap" are the same in every language; a name without a translation stays.
        const QString name =
            parts.at(i) == QLatin1String(kAllFilesName) ? FileNameEdit::tr(kAllFilesName) : parts.at(i);
        filters << name + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

// The filter stays in its name|pattern form here and is converted by browse() each time the file
// dialog opens. The line edit is created in the initialiser list because the caption and the
// layout below refer to it.
FileNameEdit::FileNameEdit(const QString &label, const QString &filter, const QString &defaultSuffix, QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this)), filter_(filter), defaultSuffix_(defaultSuffix)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(edit_);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(tr("Datei wählen"));
    layout->addWidget(caption);
    // The stretch factor gives the line edit all spare width; the caption and the button keep
    // their own size.
    layout->addWidget(edit_, 1);
    layout->addWidget(browse_);
    connect(browse_, &QToolButton::clicked, this, &FileNameEdit::browse);
}

QString FileNameEdit::text() const
{
    return edit_->text();
}

void FileNameEdit::setText(const QString &text)
{
    edit_->setText(text);
}

// Lets the user choose a name and puts it into the line edit, where it counts as a change like
// typed text. Cancelling leaves both the text and startFolder_ as they were. Nothing is written to
// disk here.
void FileNameEdit::browse()
{
    // The dialog opens in startFolder_ if one is set, otherwise in the folder of the present name:
    // "C:/cam/pic.jpg" gives "C:/cam". Once startFolder_ is set it wins over a folder typed into
    // the field later.
    QFileDialog dialog(this, QString(), startFolder_.isEmpty() ? QFileInfo(text()).absolutePath() : startFolder_,
                       qtFileFilter(filter_));
    // Save mode allows the name of a file that does not exist yet. Since only a name is chosen,
    // the question about overwriting is turned off.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Added by the dialog when the typed name has no suffix: with "jpg", "pic" comes back as
    // "pic.jpg".
    dialog.setDefaultSuffix(defaultSuffix_);
    // The station is stopped while the Settings dialog is open; the name is taken only after the dialog.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // This has to come before setText(). Changing the text runs the bound rule at once, and for
    // the two picture names that rule asks this widget for its dialogFolder().
    startFolder_ = dialog.directory().absolutePath();
    setText(dialog.selectedFiles().constFirst());
}

// Both callbacks are moved into members. rebootMinutesChanged is already called from here, through
// loadFromSettings(), so it must not be empty and must not rely on the caller holding the finished
// dialog. The settings are kept by reference and have to outlive the dialog.
SettingsDialog::SettingsDialog(StationSettings &settings, std::function<void()> rebootMinutesChanged,
                               std::function<void(const TranslatedText &text)> showMessage, QWidget *parent)
    : QDialog(parent), settings_(settings), binder_(settings, this),
      rebootMinutesChanged_(std::move(rebootMinutesChanged)), showMessage_(std::move(showMessage))
{
    // The main window and its tests know the dialog by this name.
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(tr("Einstellungen"));
    setWindowIcon(stationIcon());
    // setWindowFlags() replaces the whole set of flags, so the title bar and the close button have
    // to be named here to be kept.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 9));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(160, 160, 160));
    setPalette(grey);
    resize(kClientSize);

    auto *tabs = new QTabWidget(this);
    auto *sheet = new QWidget(tabs);
    sheet->setObjectName(QStringLiteral("Capture_Sheet"));
    tabs->addTab(sheet, tr("Capture"));
    auto *grid = new QGridLayout(sheet);
    grid->addWidget(buildDeviceGroup(), 0, 0);
    grid->addWidget(buildCaptureGroup(), 1, 0);
    grid->addWidget(buildPictureGroup(), 2, 0);
    // The video group spans all three rows of the right column, beside the three groups stacked on
    // the left.
    grid->addWidget(buildVideoGroup(), 0, 1, 3, 1);
    ui_.okButton = new QPushButton(tr("OK"), sheet);
    // As the default button it is also pressed by Enter, for example from a line edit.
    ui_.okButton->setDefault(true);
    grid->addWidget(ui_.okButton, 3, 1, Qt::AlignRight);
    tabs->addTab(buildProgramSheet(), tr("Programm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs);

    // The order of these calls matters. Binding needs the controls in ui_ to exist, and loading
    // shows only what has been bound by then. Binding also gives the number fields their ranges; a
    // value loaded before that would be cut to the range a new spin box starts with.
    bindControls();
    connectButtons();
    setTabOrderOfPage();
    loadFromSettings();
}

void SettingsDialog::setTabOrderOfPage()
{
    // The groups are made before they are placed on the page, so the order they were made in is not the order
    // they are seen in: Tab goes down each group row by row, then to OK, the page's last control.
    QList<QWidget *> order;
    // buttons() gives the radio buttons in the order they were added, which is the order of their
    // rows.
    for (QAbstractButton *radio : ui_.sourceGroup->buttons())
        order << radio;
    order << ui_.hideWhileCapturingCheck << ui_.timeWindowCheck << ui_.windowStartEdit << ui_.windowEndEdit
          << ui_.autoShutdownCheck << ui_.autoStandbyCheck << ui_.periodicRebootCheck << ui_.rebootMinutesSpin
          << ui_.rebootAfterStartCheck;
    order << ui_.pictureNameEdit->edit() << ui_.pictureNameEdit->browseButton() << ui_.stampedCopyNameEdit->edit()
          << ui_.stampedCopyNameEdit->browseButton() << ui_.stampedCopyCheck << ui_.intervalSpin
          << ui_.intervalInSecondsCheck << ui_.jpegQualitySpin << ui_.recordCaptureVideoCheck
          << ui_.captureVideoNameEdit->edit() << ui_.captureVideoNameEdit->browseButton();
    order << ui_.sharpenCheck << ui_.sharpenStrengthSpin << ui_.gammaCheck << ui_.gammaFactorSpin << ui_.softFrameCheck
          << ui_.softFrameColorButton << ui_.softFrameWidthSpin << ui_.softFrameInwardCheck << ui_.softFrameOffsetXSpin
          << ui_.softFrameOffsetYSpin << ui_.autoWhiteBalanceCheck << ui_.twoLineStampCheck << ui_.maskCheck
          << ui_.maskBlurSpin << ui_.maskFeatherSpin;
    order << ui_.videoDeviceCombo << ui_.deviceInstanceEdit << ui_.formatList << ui_.inputCombo << ui_.compressorCombo
          << ui_.compressorConfigButton << ui_.deviceControlsButton << ui_.deviceFormatButton << ui_.deviceInputButton
          << ui_.videoNameEdit->edit() << ui_.videoNameEdit->browseButton() << ui_.recordSourceVideoCheck
          << ui_.clipMinutesSpin << ui_.framesPerSecondSpin << ui_.dateTimeInVideoCheck << ui_.motionCheck
          << ui_.motionThresholdSpin << ui_.minSecondsAfterMotionSpin << ui_.okButton;
    // Each call places one control directly after its predecessor, so the pairs have to be linked
    // from front to back. A control added to this page needs a place in the list above as well as
    // in its group.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// The combo's entries are tied to LanguageChoice by position alone: the binding casts the chosen
// index to that type and shows a stored value by casting it back. An entry inserted in the middle
// would change the meaning of the choices after it.
QWidget *SettingsDialog::buildProgramSheet()
{
    auto *sheet = new QWidget(this);
    auto *group = new QGroupBox(tr("Sprache"), sheet);
    ui_.languageCombo = new QComboBox(group);
    // In the order of LanguageChoice; each language is named in its own words.
    ui_.languageCombo->addItems({QStringLiteral("Deutsch"), QStringLiteral("English"), tr("Systemsprache")});
    auto *note = new QLabel(tr("Die Änderung gilt ab dem nächsten Start."), group);
    auto *rows = new QVBoxLayout(group);
    rows->addWidget(ui_.languageCombo);
    rows->addWidget(note);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(group);
    // Keeps the language group at the top of the sheet instead of letting it fill the height.
    layout->addStretch(1);
    return sheet;
}

// Only creates and places the controls. Their ranges, values and rules come later from
// bindControls() and loadFromSettings(), so nothing set here reaches the settings.
QGroupBox *SettingsDialog::buildDeviceGroup()
{
    auto *group = new QGroupBox(tr("Capturegerät"), this);
    auto *grid = new QGridLayout(group);

    ui_.sourceGroup = new QButtonGroup(group);
    // The position in this list becomes the button's id, and the binding converts between that id
    // and SourceKind by a cast. The texts must therefore stay in the order of the SourceKind
    // values.
    const QStringList sources{tr("IP-WebCam/Webaddr"), tr("Videograbber/TV-Karte"), tr("Desktop")};
    for (int index = 0; index < sources.size(); ++index) {
        auto *radio = new QRadioButton(sources.at(index), group);
        // The id is given explicitly; without it QButtonGroup would assign negative ids, which
        // match no entry when load() looks up the button for a stored source.
        ui_.sourceGroup->addButton(radio, index);
        grid->addWidget(radio, index, 0, 1, 2);
    }
    ui_.hideWhileCapturingCheck = makeCheckBox(group, tr("Programm  im Hintergrund"),
                                               tr("Programm geht sofort nach dem Start\nin den Hintergrund. "
                                                  "Wird nur beim Capture kurz sichtbar."));
    grid->addWidget(ui_.hideWhileCapturingCheck, 0, 2, 1, 2);

    ui_.timeWindowCheck = makeCheckBox(group, tr("Capture mit Zeitlimit"), tr("Zeitlimit für Capture benutzen"));
    grid->addWidget(ui_.timeWindowCheck, 1, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Zeitlimit    von                 bis"), group), 2, 2, 1, 2);
    ui_.windowStartEdit = makeTimeEdit(group);
    ui_.windowEndEdit = makeTimeEdit(group);
    grid->addWidget(ui_.windowStartEdit, 3, 2);
    grid->addWidget(ui_.windowEndEdit, 3, 3);

    ui_.autoShutdownCheck = makeCheckBox(group, tr("auto Shutdown"),
                                         tr("Rechner wird bei erreichen des Zeitlimits\nautomatisch runtergefahren !"));
    ui_.autoStandbyCheck = makeCheckBox(
        group, tr("autom. Standby"), tr("Rechner wird bei erreichen des Zeitlimits\nauomatisch in Standby versetzt !"));
    ui_.periodicRebootCheck =
        makeCheckBox(group, tr("auto Reboot in -->"),
                     tr("Rechner wird nach den eingestellten Minuten \nnach Capturestart automatisch neu gebootet !\n"
                        "Sinnvoll wenn Programm lange läuft und sich\nauf Grund von Problemen manchmal aufhängt."));
    ui_.rebootMinutesSpin = makeSpinBox(group, tr("Der autom. Reboot erfolgt\nnach ??? Minuten "));
    ui_.rebootAfterStartCheck = makeCheckBox(group, tr("auto Reboot nach Start"),
                                             tr("Rechner wird nach dem starten automatisch\n1x rebootet.\n"
                                                "Geht nur wenn der Rechner mit Standby beendet wurde."));
    // This box is usable only while standby is chosen. It starts disabled, and loadFromSettings()
    // and onAutoStandbyToggled() set the state from then on.
    ui_.rebootAfterStartCheck->setEnabled(false);
    grid->addWidget(ui_.autoShutdownCheck, 4, 0);
    grid->addWidget(ui_.autoStandbyCheck, 4, 1);
    grid->addWidget(ui_.periodicRebootCheck, 4, 2);
    grid->addWidget(labelled(tr("Min."), ui_.rebootMinutesSpin), 4, 3);
    grid->addWidget(ui_.rebootAfterStartCheck, 5, 0, 1, 2);
    return group;
}

QGroupBox *SettingsDialog::buildCaptureGroup()
{
    auto *group = new QGroupBox(tr("Captureeinstellungen"), this);
    auto *grid = new QGridLayout(group);

    // Each name row gets its own default suffix, which browse() adds to a chosen name without one;
    // for the two pictures it is jpg, for the capture video avi.
    ui_.pictureNameEdit = new FileNameEdit(tr("Bildname"), kPictureFileFilter, QStringLiteral("jpg"), group);
    ui_.pictureNameEdit->setToolTip(tr("festlegen des Speicherortes für das Bild,\nund des Formates z.B.: jpg, "
                                       "bmp, png....\nDiese Datei wird bei jedem Capture überschrieben !"));
    ui_.stampedCopyNameEdit = new FileNameEdit(tr("Bildname2"), kPictureFileFilter, QStringLiteral("jpg"), group);
    ui_.stampedCopyNameEdit->setToolTip(tr("festlegen eines 2ten Speicherortes für das Bild\nund des Formates z.B.: "
                                           "jpg, bmp, png....\nDiese Datei erhält einen zus. Datum und \nZeitstempel, "
                                           "Bsp.: \"Name130311_123208.jpg\""));
    ui_.stampedCopyCheck = makeCheckBox(group, tr("zus. Datei mit Zeitanhang"),
                                        tr("erzeugt zus. JPG-Datei mit Zeitstempel z.B.: Test2305228134811.jpg\n"
                                           "diese Dateien werden nicht überschrieben !"));
    ui_.fileCounterCheck =
        makeCheckBox(group, tr("Dateizähler"), tr("hängt an jede Datei eine Zeitstempel z.B.: Test2305228134811.jpg"));
    // This box is in neither the grid nor the tab order, but it has to exist because
    // bindControls() binds it. If it were not hidden it would appear in the group's top left
    // corner, where a child without a layout is put.
    ui_.fileCounterCheck->setVisible(false);
    ui_.intervalSpin = makeSpinBox(group, tr("Capture Intervall\nin Sekunden/Minuten"));
    ui_.intervalInSecondsCheck =
        makeCheckBox(group, tr("Sec/Min"), tr("Capture Intervall in,\nselektiert = Sec. / unselektiert = Min. "));
    ui_.jpegQualitySpin = makeSpinBox(group, tr("JPG-Bild Qualität, \n1=min ..100=best"));
    ui_.recordCaptureVideoCheck =
        makeCheckBox(group, tr("zus. als CaptureVideo aufzeichnen."),
                     tr("erzeugt zus. VideoDatei mit Zeitstempel z.B.: Test2305228134811.avi\n"
                        "diese Dateien werden nicht überschrieben, und bei jeden\n"
                        "Capture Start neu angelegt."));
    ui_.captureVideoNameEdit = new FileNameEdit(tr("CapVideo "), kCaptureVideoFileFilter, QStringLiteral("avi"), group);
    ui_.captureVideoNameEdit->setToolTip(tr("festlegen eines 2ten Speicherortes für das Bild\nund des "
                                            "Formates z.B.: jpg, bmp, png....\nDiese Datei wird bei jedem "
                                            "Capture überschrieben !"));

    grid->addWidget(ui_.pictureNameEdit, 0, 0, 1, 3);
    grid->addWidget(ui_.stampedCopyNameEdit, 1, 0, 1, 3);
    grid->addWidget(ui_.stampedCopyCheck, 2, 0);
    grid->addWidget(labelled(tr("Cap. Intervall  "), ui_.intervalSpin), 2, 1);
    grid->addWidget(ui_.intervalInSecondsCheck, 2, 2);
    grid->addWidget(labelled(tr("Qualität"), ui_.jpegQualitySpin), 3, 0);
    grid->addWidget(ui_.recordCaptureVideoCheck, 3, 1, 1, 2);
    grid->addWidget(ui_.captureVideoNameEdit, 4, 0, 1, 3);
    return group;
}

QGroupBox *SettingsDialog::buildPictureGroup()
{
    auto *group = new QGroupBox(tr("Bildeinstellungen"), this);
    auto *grid = new QGridLayout(group);

    ui_.sharpenCheck = makeCheckBox(group, tr("Picture schärfen"), tr("schärft das Bild etwas"));
    ui_.sharpenStrengthSpin = makeSpinBox(group, tr("stärke der Schärfung"));
    ui_.softFrameCheck = makeCheckBox(group, tr("weicher Rand Farbe"), tr("erzeugt einen weichen Rand"));
    ui_.softFrameColorButton = new QToolButton(group);
    ui_.softFrameColorButton->setToolTip(tr("Farbe für weichen Rand"));
    // A click on the button opens the menu directly; the button has no action of its own.
    ui_.softFrameColorButton->setPopupMode(QToolButton::InstantPopup);
    auto *colors = new QMenu(ui_.softFrameColorButton);
    // Choosing a colour does by hand what the binder does for other controls: it writes the field
    // at once, then updates what is shown. No signal is emitted. The menu actions keep copies of
    // this lambda, which is fine as they belong to a menu the dialog owns.
    const auto pick = [this](const QColor &color) {
        settings_.picture.softColor = rgbToStoredColor(color.rgb());
        paintSwatch(ui_.softFrameColorButton, settings_.picture.softColor);
    };
    colors->addAction(tr("Automatic"), this, [pick] { pick(Qt::black); });
    // Forty colours: five shades of eight hues.
    for (int hue = 0; hue < 8; ++hue) {
        // Hues 0 to 6 give the colour angles 0, 50 and so on up to 300, each at brightness 255,
        // 210, 165, 120 and 75. Hue 7 has no saturation and gives the greys 255, 195, 135, 75 and
        // 15, beginning with white. Hue 1 with shade 2, for instance, is fromHsv(50, 255, 165).
        for (int shade = 0; shade < 5; ++shade) {
            const QColor color =
                hue == 7 ? QColor::fromHsv(0, 0, 255 - shade * 60) : QColor::fromHsv(hue * 50, 255, 255 - shade * 45);
            QPixmap swatch(12, 12);
            swatch.fill(color);
            // The entry's text is the colour's hex name, such as #ff0000 for the first one. The
            // colour is captured by value because the loop variable is gone when the action runs.
            colors->addAction(QIcon(swatch), color.name(), this, [pick, color] { pick(color); });
        }
    }
    colors->addAction(tr("More Colors..."), this, [this, pick] {
        // The station is stopped while the Settings dialog is open; the colour is taken after the dialog.
        const QColor chosen =
            QColorDialog::getColor(QColor::fromRgb(storedColorToRgb(settings_.picture.softColor)), this);
        // A cancelled colour dialog returns an invalid colour, and the stored one then stays.
        if (chosen.isValid())
            pick(chosen);
    });
    // setMenu() does not take ownership; the menu is deleted with the button because it was
    // created as its child.
    ui_.softFrameColorButton->setMenu(colors);
    ui_.softFrameWidthSpin = makeSpinBox(group, tr("Breite des weichen Randes"));
    ui_.softFrameInwardCheck =
        makeCheckBox(group, tr("In/Out"), tr("weicher Rand,\nselektiert = nach innen, unselektiert = nach aussen"));
    ui_.softFrameOffsetXSpin =
        makeSpinBox(group, tr("Horizontaler Versatz nach links...rechts \ndes weichen Randes -100...100"));
    ui_.softFrameOffsetYSpin =
        makeSpinBox(group, tr("Vertikaler Versatz nach oben...unten\ndes weichen Randes -100...100"));
    ui_.maskCheck = makeCheckBox(group, tr("Bild unscharf maskieren "),
                                 tr("Bild maskieren dadurch können Bereiche\nunsichtbar gemacht werden "
                                    "z.B. in sensiblen Bereichen"));
    ui_.maskBlurSpin = makeSpinBox(group, tr("Stärke der Unschärfe bei der Maske"));
    ui_.maskFeatherSpin = makeSpinBox(group, tr("Stärke der weichen Kante \nbei der Maske"));
    ui_.maskFeatherSpin->setRange(0, 20);
    ui_.maskFeatherSpin->setValue(3);
    ui_.gammaCheck = makeCheckBox(group, tr("Picture Gamma korr."),
                                  tr("Helligkeit optimieren 1 = keine Änderung\n<1 = Bild dunkler,  >1 = Bild heller"));
    ui_.gammaFactorSpin =
        makeDecimalSpinBox(group, 0.05, 2, tr("Gamma Faktor, < 1 Mitteltöne dunkler\n> 1 Mitteltöne heller"));
    // Like the other switches in this group, this one is bound without a rule: a click changes its
    // field and nothing else in the window.
    ui_.autoWhiteBalanceCheck =
        makeCheckBox(group, tr("autom. weiß Balance"), tr("autom. Weissabgleich\nHelligkeit wird optimiert"));
    ui_.twoLineStampCheck =
        makeCheckBox(group, tr("Text zweizeilig"), tr("Datum wird unter den Text\nin eine zweite Zeile geschrieben"));

    grid->addWidget(ui_.sharpenCheck, 0, 0);
    grid->addWidget(labelled(tr("Faktor   "), ui_.sharpenStrengthSpin), 0, 1);
    grid->addWidget(ui_.gammaCheck, 0, 2);
    grid->addWidget(labelled(tr("Faktor   "), ui_.gammaFactorSpin), 0, 3);
    grid->addWidget(ui_.softFrameCheck, 1, 0);
    grid->addWidget(ui_.softFrameColorButton, 1, 1);
    grid->addWidget(labelled(tr("Randbreite "), ui_.softFrameWidthSpin), 1, 2);
    grid->addWidget(ui_.softFrameInwardCheck, 1, 3);
    grid->addWidget(labelled(tr("Versatz  X="), ui_.softFrameOffsetXSpin), 2, 0);
    grid->addWidget(labelled(tr("Y="), ui_.softFrameOffsetYSpin), 2, 1);
    grid->addWidget(ui_.autoWhiteBalanceCheck, 2, 2);
    grid->addWidget(ui_.twoLineStampCheck, 2, 3);
    grid->addWidget(ui_.maskCheck, 3, 0);
    grid->addWidget(labelled(tr("Stärke der Unschärfe"), ui_.maskBlurSpin), 3, 1);
    grid->addWidget(labelled(tr("Stärke weiche Kante"), ui_.maskFeatherSpin), 3, 2);
    return group;
}

QGroupBox *SettingsDialog::buildVideoGroup()
{
    auto *group = new QGroupBox(tr("Videoeinstellung"), this);
    auto *form = new QFormLayout(group);

    // The system's devices, formats, inputs and compressors fill these lists; none are known yet.
    ui_.videoDeviceCombo = new QComboBox(group);
    ui_.deviceInstanceEdit = new QLineEdit(QStringLiteral("0"), group);
    ui_.deviceInstanceEdit->setMaximumWidth(40);
    ui_.formatList = new QListWidget(group);
    ui_.formatList->setMaximumHeight(90);
    ui_.inputCombo = new QComboBox(group);
    ui_.compressorCombo = new QComboBox(group);
    // Long compressor names open wide in the list and leave the group's width as it is.
    ui_.compressorCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui_.compressorCombo->setMinimumContentsLength(12);
    // The list is filled and its first entry selected before bindControls() connects it, so
    // neither step overwrites the stored compressor. loadFromSettings() then selects the stored
    // one.
    fillCompressorList();
    ui_.compressorCombo->setCurrentIndex(0);
    ui_.h264NoteLabel =
        new QLabel(tr("Für .mp4 und .mkv wird H.264 geschrieben; die Kompressor-Wahl gilt nur für AVI."), group);
    ui_.h264NoteLabel->setWordWrap(true);
    ui_.compressorConfigButton = new QPushButton(tr("Config"), group);
    ui_.compressorConfigButton->setToolTip(tr("bei ausgewähltem Codec\nEinstellungen ändern "));
    ui_.deviceControlsButton = new QPushButton(tr("Video Dialog"), group);
    ui_.deviceFormatButton = new QPushButton(tr("Video Format"), group);
    ui_.deviceInputButton = new QPushButton(tr("Video In/Out"), group);

    ui_.videoNameEdit = new FileNameEdit(tr("Videoname"), kVideoFileFilter, QStringLiteral("avi"), group);
    ui_.videoNameEdit->setToolTip(tr("festlegen des Speicherortes und Namen für\ndas AVI-Video"));
    ui_.recordSourceVideoCheck =
        makeCheckBox(group, tr("zus. als AVI-Video aufzeichnen"),
                     tr("Nach Capturestart zus. auch als AVI-Video aufzeichnen,\nnur über Videokarte."));
    ui_.clipMinutesSpin = makeSpinBox(group, tr("Max. länge der einzelnen Videoclips in min.\n0 = Dauervideo !"));
    ui_.framesPerSecondSpin = makeSpinBox(group,
                                          tr("Anzahl der Frames je Bild, Video testen !\nda manchmal der Film zu "
                                             "schnell abläuft, 3..5 ist meist OK "));
    ui_.dateTimeInVideoCheck =
        makeCheckBox(group, tr("mit Datum und Zeit"), tr("Datum/Zeit als Text ins Video einblenden"));
    ui_.motionCheck = makeCheckBox(group, tr("mit Bewegungssteuerung"), tr("Capture nur bei Bewegung ausführen"));
    ui_.motionThresholdSpin = makeDecimalSpinBox(group, 0.5, 1,
                                                 tr("Ansprechschwelle für AVI Aufzeichnung einstellen, 0 = immer "
                                                    "aufzeichnen, \n1 = 1% Aufzeichnung bei geringer ... 90% "
                                                    "bei großen Änderungen"));
    ui_.minSecondsAfterMotionSpin = makeSpinBox(group, tr("mindest Speicherlänge nach Bewegung in sec."));

    // A form row takes one field widget, so the device list and the instance field share a
    // container. Its margins are zero to line it up with the fields below.
    auto *deviceRow = new QWidget(group);
    auto *deviceLayout = new QHBoxLayout(deviceRow);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->addWidget(ui_.videoDeviceCombo, 1);
    deviceLayout->addWidget(ui_.deviceInstanceEdit);
    form->addRow(tr("Video Gerät"), deviceRow);
    form->addRow(tr("Formats"), ui_.formatList);
    form->addRow(tr("Video Eingang"), ui_.inputCombo);
    form->addRow(tr("Codec"), ui_.compressorCombo);
    form->addRow(ui_.h264NoteLabel);
    auto *buttons = new QWidget(group);
    auto *buttonLayout = new QGridLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(ui_.compressorConfigButton, 0, 0);
    buttonLayout->addWidget(ui_.deviceControlsButton, 0, 1);
    buttonLayout->addWidget(ui_.deviceFormatButton, 1, 0);
    buttonLayout->addWidget(ui_.deviceInputButton, 1, 1);
    form->addRow(buttons);
    form->addRow(ui_.videoNameEdit);
    form->addRow(ui_.recordSourceVideoCheck);
    form->addRow(tr("Videolänge (Min.)"), ui_.clipMinutesSpin);
    form->addRow(tr("Frames"), ui_.framesPerSecondSpin);
    form->addRow(ui_.dateTimeInVideoCheck);
    form->addRow(ui_.motionCheck);
    form->addRow(tr("Empfindlichkeit"), ui_.motionThresholdSpin);
    form->addRow(tr("Länge (Sec.)"), ui_.minSecondsAfterMotionSpin);
    return group;
}

// bind() sets a number field's range before it connects the signal, so a value moved into the
// range at that point is not written to the settings. The binder keeps a reference to the key
// passed in, so it has to be one that lives as long as the dialog, not a temporary. Rules run
// after their field is written, so slots reached from them see the new value.
void SettingsDialog::bindControls()
{
    // Each control writes its key's field, then runs its rule, if any; a state set in code runs the same rules as
    // a click, as the paired controls rely on.
    namespace keys = stationKeys;
    // A click counts even on the button already selected, so sourceTouched_ says that the user
    // clicked a source, not that the source differs from before.
    binder_.bind(ui_.sourceGroup, keys::source, [this](int) { sourceTouched_ = true; });
    binder_.bind(ui_.hideWhileCapturingCheck, keys::hideWhileCapturing);
    binder_.bind(ui_.languageCombo, keys::language);
    binder_.bind(ui_.timeWindowCheck, keys::useTimeWindow, [this](bool on) { onTimeWindowToggled(on); });
    binder_.bind(ui_.windowStartEdit, keys::windowStart);
    binder_.bind(ui_.windowEndEdit, keys::windowEnd);
    binder_.bind(ui_.autoShutdownCheck, keys::autoShutdown, [this](bool on) { onAutoShutdownToggled(on); });
    binder_.bind(ui_.autoStandbyCheck, keys::autoStandby, [this](bool on) { onAutoStandbyToggled(on); });
    binder_.bind(ui_.periodicRebootCheck, keys::autoReboot, [this](bool on) { onPeriodicRebootToggled(on); });
    // The spin box has already written the minutes when the callback runs, so the callback can
    // read them from the settings.
    binder_.bind(ui_.rebootMinutesSpin, keys::rebootMinutes, [this](int) { rebootMinutesChanged_(); });
    // Reuses the shutdown rule with that box's present state: if shutdown is ticked, standby is
    // cleared; otherwise nothing happens.
    binder_.bind(ui_.rebootAfterStartCheck, keys::autoRebootStart,
                 [this](bool) { onAutoShutdownToggled(ui_.autoShutdownCheck->isChecked()); });

    // The folder is stored before the signal goes out, so a slot finds both the name and the
    // folder up to date. prepareOnShow() gives the folder back to the widget the next time the
    // window is shown.
    binder_.bind(ui_.pictureNameEdit->edit(), keys::pictureName, [this](const QString &text) {
        pictureFolder_ = ui_.pictureNameEdit->dialogFolder();
        emit pictureNameEdited(text);
    });
    binder_.bind(ui_.stampedCopyNameEdit->edit(), keys::stampedCopyName,
                 [this](const QString &) { stampedCopyFolder_ = ui_.stampedCopyNameEdit->dialogFolder(); });
    // Disabling the name widget greys out its line edit and its button together. The text is not
    // touched, so the stored name survives while the switch is off.
    binder_.bind(ui_.stampedCopyCheck, keys::stampedCopy, [this](bool on) { ui_.stampedCopyNameEdit->setEnabled(on); });
    binder_.bind(ui_.fileCounterCheck, keys::fileCounter, [this](bool) { announceInterval(); });
    binder_.bind(ui_.intervalSpin, keys::intervalValue, [this](int) { announceInterval(); });
    binder_.bind(ui_.intervalInSecondsCheck, keys::intervalInSeconds, [this](bool on) { onIntervalUnitToggled(on); });
    binder_.bind(ui_.jpegQualitySpin, keys::jpegQuality, [this](int) { announceInterval(); });
    binder_.bind(ui_.recordCaptureVideoCheck, keys::recordCaptureVideo,
                 [this](bool on) { ui_.captureVideoNameEdit->setEnabled(on); });
    binder_.bind(ui_.captureVideoNameEdit->edit(), keys::captureVideoName, [this](const QString &) { showH264Note(); });

    binder_.bind(ui_.sharpenCheck, keys::sharpen);
    binder_.bind(ui_.sharpenStrengthSpin, keys::sharpenStrength);
    binder_.bind(ui_.softFrameCheck, keys::softFrame);
    binder_.bind(ui_.softFrameWidthSpin, keys::softWidth);
    binder_.bind(ui_.softFrameInwardCheck, keys::softInner);
    binder_.bind(ui_.softFrameOffsetXSpin, keys::softOffsetX);
    binder_.bind(ui_.softFrameOffsetYSpin, keys::softOffsetY);
    binder_.bind(ui_.maskCheck, keys::maskInUse);
    binder_.bind(ui_.maskBlurSpin, keys::maskBlur);
    binder_.bind(ui_.gammaCheck, keys::correctGamma);
    binder_.bind(ui_.gammaFactorSpin, keys::gammaFactor);
    binder_.bind(ui_.autoWhiteBalanceCheck, keys::autoWhite);
    binder_.bind(ui_.twoLineStampCheck, keys::stampTwoLines);

    // An emptied list reports row -1, which the binding ignores, so clearing the list does not
    // lose the stored position. The compressor list below works the same way.
    binder_.bind(ui_.formatList, keys::videoFormat);
    binder_.bind(ui_.compressorCombo, keys::compressor);
    binder_.bind(ui_.videoNameEdit->edit(), keys::videoName, [this](const QString &) { showH264Note(); });
    binder_.bind(ui_.recordSourceVideoCheck, keys::recordSourceVideo,
                 [this](bool on) { onRecordSourceVideoToggled(on); });
    binder_.bind(ui_.clipMinutesSpin, keys::clipMinutes);
    binder_.bind(ui_.framesPerSecondSpin, keys::framesPerSecond);
    binder_.bind(ui_.dateTimeInVideoCheck, keys::dateTimeInVideo);
    binder_.bind(ui_.motionCheck, keys::motion, [this](bool on) { onMotionToggled(on); });
    binder_.bind(ui_.motionThresholdSpin, keys::motionTolerance,
                 [this](double threshold) { onMotionThresholdChanged(threshold); });
    binder_.bind(ui_.minSecondsAfterMotionSpin, keys::minSecondsAfterMotion);
}

void SettingsDialog::connectButtons()
{
    connect(ui_.compressorConfigButton, &QPushButton::clicked, this, &SettingsDialog::editCompressorSettings);
    connect(ui_.okButton, &QPushButton::clicked, this, &SettingsDialog::onOkClicked);
}

// Binding signals are blocked while the values are shown, so whatever a rule would have done has
// to be repeated below: a switch that enables a control needs an entry both here and in its rule.
// A number outside its key's range is shown cut to the range, but the settings keep the stored
// number until the field changes.
void SettingsDialog::loadFromSettings()
{
    // The model is already right: the controls follow it without running the rules.
    binder_.load();
    // A stored index beyond the list selects nothing; the settings keep it for the device's return.
    const int device = settings_.savedVideoDevice;
    // The device list is not bound, so its selection is set by hand with the same test the binder
    // uses: index 2 in a list of one entry selects nothing, and so does any index in an empty
    // list. A stored -1 passes the test and also selects nothing.
    ui_.videoDeviceCombo->setCurrentIndex(device < ui_.videoDeviceCombo->count() ? device : -1);
    // The colour button is not bound either, so its icon is drawn here.
    paintSwatch(ui_.softFrameColorButton, settings_.picture.softColor);
    // The controls that only a switch makes usable.
    ui_.windowStartEdit->setEnabled(settings_.interval.useTimeWindow);
    ui_.windowEndEdit->setEnabled(settings_.interval.useTimeWindow);
    // The same condition as in onAutoStandbyToggled(), read from the settings here instead of from
    // the box.
    ui_.rebootAfterStartCheck->setEnabled(settings_.schedule.autoStandby);
    ui_.stampedCopyNameEdit->setEnabled(settings_.picture.stampedCopy);
    ui_.captureVideoNameEdit->setEnabled(settings_.recordCaptureVideo);
    ui_.videoNameEdit->setEnabled(settings_.video.recordSourceVideo);
    showH264Note();
    // The blocked spin box could not report its value, so the callback is called directly. It
    // therefore runs on every load, even if the minutes are the same.
    rebootMinutesChanged_();
}

// With an owner whose frame is 1000 by 700 at (100, 50), the centre is (599, 399); a dialog of 750
// by 544 has its own centre at (374, 271) and moves to (225, 128). Without a parent the position
// is left alone.
void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        // Centred on the main window.
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - rect().center());
    }
    prepareOnShow();
}

// The touched flag is cleared first, so a click from an earlier showing does not count for this
// one. activated() goes out before the load, so settings or folders changed by a directly
// connected slot are still picked up below.
void SettingsDialog::prepareOnShow()
{
    sourceTouched_ = false;
    emit activated();
    loadFromSettings();
    ui_.pictureNameEdit->setStartFolder(pictureFolder_);
    ui_.stampedCopyNameEdit->setStartFolder(stampedCopyFolder_);
}

// Only stores the folders; the name widgets receive them in prepareOnShow(). A change to a name
// while the window is open replaces the stored folder with the widget's own.
void SettingsDialog::setPictureFolders(const QString &pictureFolder, const QString &stampedCopyFolder)
{
    pictureFolder_ = pictureFolder;
    stampedCopyFolder_ = stampedCopyFolder;
}

// There is nothing to save here, since the bound controls wrote their fields as they changed. The
// window is accepted and hidden before okPressed() is emitted, so its slots run with the dialog
// already closed.
void SettingsDialog::onOkClicked()
{
    accept();
    emit okPressed(sourceTouched_);
}

// Warns only when the switch is turned on. The field is already written by then, so the message
// informs and does not ask. It takes the minutes from the spin box: at 60 the %1 becomes 60.
void SettingsDialog::onPeriodicRebootToggled(bool checked)
{
    if (checked) {
        showMessage_(translatedText(
            tr, QT_TR_NOOP("Achtung, damit wird dieser Rechner nach Capture Start alle %1 Min. rebootet !!!"),
            QString::number(ui_.rebootMinutesSpin->value())));
    }
}

// Shutdown and standby exclude each other. Ticking shutdown with standby on clears standby, whose
// rule clears and disables the reboot after start; clearing that box calls this method again. The
// chain ends there, because setting a box to the state it already has emits nothing. Both boxes
// may be off together.
void SettingsDialog::onAutoShutdownToggled(bool checked)
{
    if (checked)
        ui_.autoStandbyCheck->setChecked(false);
}

// Turning standby on clears shutdown, whose rule does nothing for an unticked box. Turning it off
// also clears the reboot after start, which is usable only with standby, so that a disabled box
// does not stay ticked. Each box cleared here writes its own field through its binding.
void SettingsDialog::onAutoStandbyToggled(bool checked)
{
    if (checked)
        ui_.autoShutdownCheck->setChecked(false);
    else
        ui_.rebootAfterStartCheck->setChecked(false);
    ui_.rebootAfterStartCheck->setEnabled(ui_.autoStandbyCheck->isChecked());
}

// loadFromSettings() sets the same two states from the settings, so a change here belongs there
// too.
void SettingsDialog::onTimeWindowToggled(bool checked)
{
    ui_.windowStartEdit->setEnabled(checked);
    ui_.windowEndEdit->setEnabled(checked);
}

// The signal carries the spin box's tooltip as its text, so the tooltip has to name the right unit
// before this is called. A change of the picture quality is announced this way too.
void SettingsDialog::announceInterval()
{
    emit intervalChanged(ui_.intervalSpin->toolTip());
}

// Runs the unit rule for the box's present state. Loading does not run it, so until this call or a
// click on the box the tooltip keeps the text it was built with.
void SettingsDialog::applyIntervalUnit()
{
    onIntervalUnitToggled(ui_.intervalInSecondsCheck->isChecked());
}

void SettingsDialog::onIntervalUnitToggled(bool checked)
{
    // Raises the lower limit to 1 whatever the key's range allows. A smaller value is lifted to 1
    // by this call, which counts as a change: the field is written and the interval is announced
    // once with the old tooltip, before the announcement at the end gives the new one.
    ui_.intervalSpin->setMinimum(1);
    ui_.intervalSpin->setToolTip(checked ? tr("capture Intervall\rin Sekunden") : tr("capture Intervall\rin Minuten"));
    if (ui_.intervalSpin->value() < 1)
        ui_.intervalSpin->setValue(1);
    announceInterval();
}

// The field is already written when videoSwitched() goes out. Loading enables the name row itself
// and does not emit the signal.
void SettingsDialog::onRecordSourceVideoToggled(bool checked)
{
    ui_.videoNameEdit->setEnabled(checked);
    emit videoSwitched(checked);
}

// A threshold of 0 clears the motion switch and any other value ticks it, even if the user had
// cleared it by hand. If the switch changes, its own rule emits motionChanged() first and the line
// below emits it again, so slots have to cope with repeats.
void SettingsDialog::onMotionThresholdChanged(double threshold)
{
    ui_.motionCheck->setChecked(threshold != 0.0);
    emit motionChanged();
}

// Keeps the switch from being on with a threshold of 0. Ticking it at 0 sets 0.5, which writes the
// threshold and runs onMotionThresholdChanged(0.5); that finds the box already ticked, so the two
// rules do not call each other endlessly. Clearing the switch leaves the threshold as it is, ready
// for the next time.
void SettingsDialog::onMotionToggled(bool checked)
{
    if (checked && ui_.motionThresholdSpin->value() == 0.0)
        ui_.motionThresholdSpin->setValue(0.5);
    emit motionChanged();
}

} // namespace vorlinex
