#include "gui/web_page_source.h"

#include "base/event_pump.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>

namespace vorlinex {

int waitSecondsToMilliseconds(double seconds)
{
    // A small epsilon keeps 2.75 s from becoming 2749 ms through binary rounding.
    return static_cast<int>(std::trunc(seconds * 1000.0 + 1e-6));
}

WebPageSource::WebPageSource(QWidget *viewArea) : viewArea_(viewArea), view_(new QWebEngineView(viewArea))
{
    view_->setObjectName(QStringLiteral("webView"));
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        hasDocument_ = true;
        emit downloadComplete(ok);
        if (ok)
            emit documentComplete();
    });
    connect(view_->page(), &QWebEnginePage::linkHovered, this, &WebPageSource::statusTextChanged);
}

WebPageSource::~WebPageSource()
{
    // The view may live in the parking window; it goes with its current parent.
    if (parked_)
        setParked(false);
}

void WebPageSource::chooseRendering()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void WebPageSource::navigate(const QString &address)
{
    view_->setUrl(QUrl::fromUserInput(address));
}

void WebPageSource::stopLoading()
{
    view_->stop();
}

void WebPageSource::setWaitSeconds(double seconds)
{
    waitMs_ = waitSecondsToMilliseconds(seconds);
}

void WebPageSource::setParked(bool parked)
{
    if (parked == parked_ || !viewArea_)
        return;
    parked_ = parked;
    const QSize size = view_->size();
    if (parked) {
        if (!parking_) {
            parking_ = std::make_unique<QWidget>(nullptr,
                                                 Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                                     | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
            parking_->setAttribute(Qt::WA_ShowWithoutActivating);
            parking_->setObjectName(QStringLiteral("browserParking"));
        }
        // Far outside every monitor: mapped, so the engine keeps painting, but never
        // seen. Out of the window manager's hands, which would pull it back onto the
        // screen and into every desktop picture.
        parking_->setGeometry(-30000, -30000, size.width(), size.height());
        view_->setParent(parking_.get());
        view_->setGeometry(0, 0, size.width(), size.height());
        view_->show();
        parking_->show();
    } else {
        view_->setParent(viewArea_);
        if (auto *layout = viewArea_->layout())
            layout->addWidget(view_);
        view_->show();
        view_->lower();
        if (parking_)
            parking_->hide();
    }
}

QImage WebPageSource::grabFrame(TranslatedText &error)
{
    // The page goes on loading and painting for the configured wait; the caller's capture timer is off.
    waitProcessing(waitMs_);
    QImage frame = renderPage();
    if (frame.isNull())
        frame = grabFromScreen();
    if (frame.isNull()) {
        error = translatedText(tr, QT_TR_NOOP("Die Webseite kann nicht gelesen werden"));
        return {};
    }
    return frame.convertToFormat(QImage::Format_RGB888);
}

QImage WebPageSource::renderPage()
{
    if (!hasDocument_)
        return {};
    const QImage rendered = view_->grab().toImage();
    // The engine finishes the paint the grab asked for; the grabbed picture is already a copy.
    processPendingMessages();
    if (rendered.isNull())
        return {};
    // The frame is the view's own size, whatever the device pixel ratio.
    if (rendered.size() != view_->size())
        return rendered.scaled(view_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return rendered;
}

QImage WebPageSource::liveFrame() const
{
    return hasDocument_ ? view_->grab().toImage() : QImage();
}

QImage WebPageSource::grabFromScreen()
{
    if (parked_ || !view_->isVisible())
        return {};
    const QPoint origin = view_->mapToGlobal(QPoint(0, 0));
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        return {};
    // The window settles on the screen before it is grabbed; the caller's capture timer is off.
    waitProcessing(kWindowGrabDelayMs);
    const QPoint local = origin - screen->geometry().topLeft();
    const QImage picture = screen->grabWindow(0, local.x(), local.y(), view_->width(), view_->height()).toImage();
    if (!picture.isNull())
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setImage(picture);
    return picture;
}

} // namespace vorlinex
