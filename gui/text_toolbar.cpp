/*
 * Builds a tool bar for editing a text stamp and turns changes in its controls into signals,
 * keeping nothing itself but the current colour. The constructor creates the controls and connects
 * them; most of those connections fire on changes made in code too. showStamp therefore silences
 * each such control while it loads stored values. Colours take their own path: a menu pick goes
 * through chooseColor, which repaints the swatch and emits, while loading calls showColor alone.
 */
#include "gui/text_toolbar.h"

#include "gui/tool_button.h"
#include "settings/station_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QFontComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

namespace vorlinex {

namespace {

// The check box is returned because its caller keeps the pointer and connects it; the bar owns it.
QCheckBox *addCheck(QToolBar *bar, const QString &text, const QString &hint)
{
    auto *check = new QCheckBox(text, bar);
    check->setToolTip(hint);
    bar->addWidget(check);
    return check;
}

} // namespace

TextToolbar::TextToolbar(QWidget *parent) : QToolBar(tr("Text"), parent)
{
    // The name is the bar's key in the tool bar layout file.
    setObjectName(QStringLiteral("Text_AdvToolBar"));

    addWidget(new QLabel(tr("Bildtext: "), this));
    ui_.stampTextEdit = new QLineEdit(this);
    ui_.stampTextEdit->setToolTip(tr("Text vor Datum und Uhrzeit im Bild"));
    ui_.stampTextEdit->setFixedWidth(160);
    addWidget(ui_.stampTextEdit);
    // textChanged also fires for setText, unlike textEdited, so showStamp has to block this field
    // before filling it.
    connect(ui_.stampTextEdit, &QLineEdit::textChanged, this, &TextToolbar::stampTextChanged);

    ui_.fontCombo = new QFontComboBox(this);
    ui_.fontCombo->setToolTip(tr("Schriftart"));
    addWidget(ui_.fontCombo);
    // Only the family name is passed on; size and style have their own controls and signals.
    connect(ui_.fontCombo, &QFontComboBox::currentFontChanged, this,
            [this](const QFont &font) { emit fontChosen(font.family()); });

    ui_.fontSizeCombo = new QComboBox(this);
    ui_.fontSizeCombo->setEditable(true);
    ui_.fontSizeCombo->setToolTip(tr("Schriftgröße"));
    // The first item added to an empty box becomes its current text, so the list is filled before
    // the signal is connected below.
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        ui_.fontSizeCombo->addItem(QString::number(size));
    addWidget(ui_.fontSizeCombo);
    // This fires on each edit, not only on Enter, and no validator is set, so a receiver must cope
    // with half-typed or non-numeric sizes.
    connect(ui_.fontSizeCombo, &QComboBox::currentTextChanged, this, [this](const QString &size) {
        // The field goes back to 10, which comes here again as the size entered.
        if (size.isEmpty())
            ui_.fontSizeCombo->setCurrentText(QStringLiteral("10"));
        else
            emit fontSizeEntered(size);
    });

    ui_.boldButton = addToolButton(this, tr("F"), tr("fett"), {}, true);
    connect(ui_.boldButton, &QToolButton::toggled, this, &TextToolbar::boldSwitched);
    ui_.italicButton = addToolButton(this, tr("K"), tr("kursiv"), {}, true);
    connect(ui_.italicButton, &QToolButton::toggled, this, &TextToolbar::italicSwitched);
    ui_.underlineButton = addToolButton(this, tr("U"), tr("unterstrichen"), {}, true);
    connect(ui_.underlineButton, &QToolButton::toggled, this, &TextToolbar::underlineSwitched);

    ui_.textColorButton = addToolButton(this, QString(), tr("Textfarbe im Bild"));
    // The button has no action of its own: pressing it opens the menu at once.
    ui_.textColorButton->setPopupMode(QToolButton::InstantPopup);
    // The button must exist by now, since makeColorMenu makes it the menu's parent; setMenu itself
    // does not take ownership.
    ui_.textColorButton->setMenu(makeColorMenu());

    ui_.textAtBottomCheck = addCheck(this, tr("top/down"), tr("Text oben oder unten im Bild"));
    connect(ui_.textAtBottomCheck, &QCheckBox::toggled, this, &TextToolbar::atBottomSwitched);
    ui_.textOnCheck = addCheck(this, tr("Text on"), tr("Text mit Datum und Uhrzeit ins Bild schreiben"));
    connect(ui_.textOnCheck, &QCheckBox::toggled, this, &TextToolbar::stampSwitched);
}

QMenu *TextToolbar::makeColorMenu()
{
    auto *colors = new QMenu(ui_.textColorButton);
    // Automatic is plain black, the same value as the first swatch below; no separate automatic
    // state is kept.
    colors->addAction(tr("Automatic"), this, [this] { chooseColor(QColor(Qt::black)); });
    for (const QColor &color : {QColor(Qt::black), QColor(Qt::white), QColor(Qt::red), QColor(Qt::green),
                                QColor(Qt::blue), QColor(Qt::yellow), QColor(Qt::cyan), QColor(Qt::magenta),
                                QColor(Qt::gray), QColor(128, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128)}) {
        QPixmap swatch(16, 16);
        swatch.fill(color);
        // The entry's label is the hex form, so QColor(128, 0, 0) reads #800000. The colour is
        // captured by value because the action outlives the loop.
        colors->addAction(QIcon(swatch), color.name(), this, [this, color] { chooseColor(color); });
    }
    QAction *more = colors->addAction(tr("More Colors..."));
    more->setToolTip(tr("More Color"));
    connect(more, &QAction::triggered, this, [this] {
        // Ticks go on; the colour is taken only after the dialog.
        const QColor chosen = QColorDialog::getColor(color_, window(), tr("Textfarbe"));
        // A cancelled dialog keeps the colour.
        if (chosen.isValid())
            chooseColor(chosen);
    });
    return colors;
}

// The path for a person's choice: the swatch and color_ are updated before the signal goes out, so
// a receiver already finds the bar showing the new colour.
void TextToolbar::chooseColor(const QColor &color)
{
    showColor(color);
    emit colorChosen(color);
}

// Emits nothing, which lets showStamp use it for stored colours. It also sets color_, the colour
// the More Colors dialog opens with.
void TextToolbar::showColor(const QColor &color)
{
    // As stored: the red, green and blue of the colour.
    color_ = QColor::fromRgb(color.rgb());
    QPixmap swatch(16, 16);
    swatch.fill(color_);
    ui_.textColorButton->setIcon(QIcon(swatch));
}

// Each blocker silences one control and lasts until the function returns, so it has to be declared
// before that control is set. The size box's return to 10 is silenced as well: an empty stored
// size stays empty here.
void TextToolbar::showStamp(const TextStampSettings &stamp)
{
    const QSignalBlocker blockText(ui_.stampTextEdit);
    ui_.stampTextEdit->setText(stamp.text);
    const QSignalBlocker blockFont(ui_.fontCombo);
    ui_.fontCombo->setCurrentFont(QFont(stamp.font));
    const QSignalBlocker blockSize(ui_.fontSizeCombo);
    ui_.fontSizeCombo->setCurrentText(stamp.size);
    const QSignalBlocker blockBold(ui_.boldButton);
    ui_.boldButton->setChecked(stamp.bold);
    const QSignalBlocker blockItalic(ui_.italicButton);
    ui_.italicButton->setChecked(stamp.italic);
    const QSignalBlocker blockUnderline(ui_.underlineButton);
    ui_.underlineButton->setChecked(stamp.underline);
    // No blocker is needed, as showColor only changes the icon and color_. The stored number is
    // converted to Qt's RGB order first.
    showColor(QColor::fromRgb(storedColorToRgb(stamp.color)));
    const QSignalBlocker blockAtBottom(ui_.textAtBottomCheck);
    ui_.textAtBottomCheck->setChecked(stamp.atBottom);
    const QSignalBlocker blockOn(ui_.textOnCheck);
    ui_.textOnCheck->setChecked(stamp.on);
}

} // namespace vorlinex
