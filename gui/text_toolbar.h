#pragma once

// The main window's second tool bar: the text stamped into the pictures, its
// font, style, colour and place, and its switch. It says what a person chose;
// the window stores it and shows the stamped preview again.

#include <QColor>
#include <QToolBar>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vorlinex {

struct TextStampSettings;

class TextToolbar final : public QToolBar {
    Q_OBJECT
public:
    struct Controls {
        QLineEdit *stampTextEdit = nullptr;
        QFontComboBox *fontCombo = nullptr;
        QComboBox *fontSizeCombo = nullptr;
        QToolButton *boldButton = nullptr;
        QToolButton *italicButton = nullptr;
        QToolButton *underlineButton = nullptr;
        QToolButton *textColorButton = nullptr;
        QCheckBox *textAtBottomCheck = nullptr;
        QCheckBox *textOnCheck = nullptr;
    };

    explicit TextToolbar(QWidget *parent = nullptr);

    const Controls &controls() const { return ui_; }

    // The stamp as stored, shown without raising the signals below.
    void showStamp(const TextStampSettings &stamp);

signals:
    void stampTextChanged(const QString &text);
    void fontChosen(const QString &family);
    // A size typed or picked; an emptied field first goes back to 10.
    void fontSizeEntered(const QString &size);
    void boldSwitched(bool on);
    void italicSwitched(bool on);
    void underlineSwitched(bool on);
    void colorChosen(const QColor &color);
    void atBottomSwitched(bool on);
    void stampSwitched(bool on);

private:
    QMenu *makeColorMenu();
    void chooseColor(const QColor &color);
    // The colour button shows the stamp's colour.
    void showColor(const QColor &color);

    Controls ui_;
    QColor color_;
};

} // namespace vorlinex
