#pragma once

// A desktop as users have it, on the test's X server: a window manager, which
// places and constrains windows as it sees fit, and a system tray that shows
// tray icons. Both end with the object.

#include "support/helper_process.h"
#include "support/wait_until.h"

#include <QStringList>
#include <QSystemTrayIcon>

namespace vorlinex::test {

class DesktopSession {
public:
    // Whether both came up; the tray is there once it owns the tray selection.
    bool start()
    {
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        tray_.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                     QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                     QStringLiteral("--height"), QStringLiteral("24")});
        return windowManager_.waitForStarted() && tray_.waitForStarted()
            && waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }

    ~DesktopSession()
    {
        for (HelperProcess *process : {&tray_, &windowManager_}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
        }
    }

private:
    HelperProcess windowManager_;
    HelperProcess tray_;
};

} // namespace vorlinex::test
