/*
 * Lays out the bar's controls and turns what a person does with them into signals; nothing is
 * loaded or restyled here. A reload is asked for along three paths: Enter and the button are
 * connected in the constructor, and the loss of focus is caught by the event filter. The program
 * sets values through setAddress and showStyle, which raise none of the bar's own signals, so a
 * slot can call them without starting a loop.
 */
#include "gui/web_toolbar.h"

#include "gui/tool_button.h"
#include "gui/toolbar_styles.h"

#include <QAction>
#include <QActionGroup>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace vorlinex {

WebToolbar::WebToolbar(QWidget *parent) : QToolBar(tr("Web"), parent)
{
    // The name is the bar's key in the tool bar layout file.
    setObjectName(QStringLiteral("Web_AdvToolBar"));

    addWidget(new QLabel(tr("WebCam IP: "), this));
    ui_.cameraAddressEdit = new QLineEdit(this);
    ui_.cameraAddressEdit->setFixedWidth(309);
    ui_.cameraAddressEdit->setToolTip(tr("Adresse der Webseite oder der Netzwerkkamera"));
    addWidget(ui_.cameraAddressEdit);
    connect(ui_.cameraAddressEdit, &QLineEdit::textChanged, this, &WebToolbar::addressChanged);
    connect(ui_.cameraAddressEdit, &QLineEdit::returnPressed, this, &WebToolbar::reloadRequested);
    ui_.cameraAddressEdit->installEventFilter(this);

    ui_.refreshButton = addToolButton(this, tr("Refresh"), tr("Refresh IP-  oder Web-Adresse"),
                                      {QStringLiteral("view-refresh"), QStringLiteral("refresh")});
    connect(ui_.refreshButton, &QToolButton::clicked, this, &WebToolbar::reloadRequested);

    ui_.grabDelaySpin = new QDoubleSpinBox(this);
    ui_.grabDelaySpin->setRange(0.5, 10.0);
    ui_.grabDelaySpin->setSingleStep(0.1);
    ui_.grabDelaySpin->setDecimals(2);
    // Set before connecting, so no grabDelayChanged tells of it; WebPageSource starts with the
    // same wait, 1000 ms.
    ui_.grabDelaySpin->setValue(1.0);
    ui_.grabDelaySpin->setToolTip(tr("Wartezeit vor dem Capture in Sekunden"));
    addWidget(ui_.grabDelaySpin);
    connect(ui_.grabDelaySpin, &QDoubleSpinBox::valueChanged, this, &WebToolbar::grabDelayChanged);

    // The button has no text until showStyle is called with a valid number.
    ui_.styleButton = addToolButton(this, QString(), tr("Aussehen der Werkzeugleisten"));
    ui_.styleButton->setPopupMode(QToolButton::InstantPopup);
    styleMenu_ = new QMenu(ui_.styleButton);
    // The group is exclusive by default, so checking one entry unchecks the one before.
    auto *choice = new QActionGroup(styleMenu_);
    for (int number = 0; number < kToolbarStyleCount; ++number) {
        QAction *entry = styleMenu_->addAction(toolbarStyle(number)->menuEntry);
        entry->setCheckable(true);
        choice->addAction(entry);
        // Unlike toggled, triggered is not raised by the setChecked in showStyle.
        connect(entry, &QAction::triggered, this, [this, number] { emit styleChosen(number); });
    }
    ui_.styleButton->setMenu(styleMenu_);

    ui_.picturesButton = addToolButton(this, tr("Bilder"), tr("Gespeicherte Bilder ansehen"),
                                       {QStringLiteral("folder-pictures"), QStringLiteral("pictures")});
    connect(ui_.picturesButton, &QToolButton::clicked, this, &WebToolbar::picturesClicked);
}

QString WebToolbar::address() const
{
    return ui_.cameraAddressEdit->text();
}

void WebToolbar::setAddress(const QString &address)
{
    const QSignalBlocker block(ui_.cameraAddressEdit);
    ui_.cameraAddressEdit->setText(address);
}

void WebToolbar::setAddressEnabled(bool enabled)
{
    ui_.cameraAddressEdit->setEnabled(enabled);
}

void WebToolbar::showStyle(int number)
{
    const ToolbarStyle *style = toolbarStyle(number);
    // An unknown number leaves the bar as it was. The entries were added in the order of their
    // numbers, so a valid number is also a position in the menu.
    if (!style)
        return;
    styleMenu_->actions().at(number)->setChecked(true);
    ui_.styleButton->setText(style->buttonText);
}

bool WebToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_.cameraAddressEdit && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control, not the window losing the focus.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Drawn at once, because directly connected slots run inside the emit and a slow one
            // would hold back the normal paint.
            ui_.cameraAddressEdit->repaint();
            emit reloadRequested();
        }
    }
    // The event is passed on and not swallowed, since the field must handle its own loss of focus.
    return QToolBar::eventFilter(watched, event);
}

} // namespace vorlinex
