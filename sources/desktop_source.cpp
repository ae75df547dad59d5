/*
 * Takes a picture of the monitor under the mouse pointer. grabFrame() wraps the grab in hiding and
 * restoring the main window, while the two static grabs leave the window alone and differ only in
 * whether the clipboard receives the picture. A failure travels up as a null image with the reason
 * in `error`.
 */
#include "sources/desktop_source.h"

#include "base/event_pump.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace vorlinex {

// Both callbacks must be set: grabFrame() calls them without a test, and an empty std::function
// throws.
DesktopSource::DesktopSource(std::function<void()> hideMainWindow, std::function<void()> restoreMainWindow)
    : hideMainWindow_(std::move(hideMainWindow)), restoreMainWindow_(std::move(restoreMainWindow))
{
}

QImage DesktopSource::grabFrame(TranslatedText &error)
{
    // Checked before hiding, so the window does not vanish for a grab that cannot succeed.
    if (std::optional<TranslatedText> missing = missingDisplay()) {
        error = *missing;
        return {};
    }
    hideMainWindow_();
    // The desktop repaints without the station's window; the caller's capture timer is off.
    waitProcessing(kGrabDelayMs);
    QImage frame = grabMonitorUnderPointer(error);
    // Reached after a failed grab too, so the window is not left hidden.
    restoreMainWindow_();
    return frame;
}

QImage DesktopSource::grabMonitorUnderPointer(TranslatedText &error)
{
    QImage frame = grabMonitorPicture(error);
    // A failed grab leaves the clipboard's old content in place.
    if (!frame.isNull())
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setImage(frame);
    return frame;
}

QImage DesktopSource::grabMonitorPicture(TranslatedText &error)
{
    // screenAt() gives null when the pointer lies on no screen.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        error = translatedText(tr, QT_TR_NOOP("Kein Bildschirm vorhanden"));
        return {};
    }
    // Window 0 with no rectangle is this monitor's whole picture.
    const QPixmap pixmap = screen->grabWindow(0);
    if (pixmap.isNull()) {
        error = translatedText(tr, QT_TR_NOOP("Der Bildschirm kann nicht gelesen werden"));
        return {};
    }
    return pixmap.toImage();
}

std::optional<TranslatedText> DesktopSource::missingDisplay()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        return std::nullopt;
    return translatedText(tr,
                          QT_TR_NOOP("Desktop Capture braucht eine Anzeige (X11 oder Wayland); ohne sie nimmt die "
                                     "Station nur Webseiten und Videogeräte auf"));
}

} // namespace vorlinex
