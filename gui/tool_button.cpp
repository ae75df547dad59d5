/*
 * Creates a flat button, appends it to the given bar and returns it for the caller to connect; the
 * bar owns it.
 */
#include "gui/tool_button.h"

#include <QIcon>
#include <QToolBar>
#include <QToolButton>

namespace vorlinex {

QToolButton *addToolButton(QToolBar *bar, const QString &text, const QString &hint, const ButtonPicture &picture,
                           bool toggle)
{
    auto *button = new QToolButton(bar);
    button->setText(text);
    if (!picture.themeName.isEmpty()) {
        // The desktop theme's icon comes first; the program's own SVG stands in when the theme has
        // none.
        button->setIcon(
            QIcon::fromTheme(picture.themeName, QIcon(QStringLiteral(":/vorlinex/icons/%1.svg").arg(picture.ownFile))));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setToolTip(hint);
    button->setCheckable(toggle);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace vorlinex
