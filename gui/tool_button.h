#pragma once

// A button of the main window's tool bars.

#include <QString>

class QToolBar;
class QToolButton;

namespace vorlinex {

// The picture a button shows instead of its text, so that a tool bar fits the window's width. The
// desktop's icon theme has the first say, by the freedesktop name that says what the button does; a
// desktop without one gets the station's own picture. Without a picture the button shows its text.
struct ButtonPicture {
    QString themeName;
    QString ownFile; // under the station's icons, without ".svg"
};

QToolButton *addToolButton(QToolBar *bar, const QString &text, const QString &hint, const ButtonPicture &picture = {},
                           bool toggle = false);

} // namespace vorlinex
