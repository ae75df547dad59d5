#pragma once

// The web page or network camera as a source: an embedded browser view whose
// rendered page is the frame.

#include "sources/frame_source.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QWebEngineView;

namespace vorlinex {

class WebPageSource final : public QObject, public FrameSource {
    Q_OBJECT
public:
    explicit WebPageSource(QWidget *viewArea);
    ~WebPageSource() override;

    // Before the application object: the browser view draws in software, as
    // stations mostly run without a GPU, where the OpenGL path brings a whole
    // software rasteriser into the start-up and into every repaint of the
    // window. A backend named in QT_QUICK_BACKEND is left as it is.
    static void chooseRendering();

    QWebEngineView *view() const { return view_; }

    void navigate(const QString &address);
    void stopLoading();
    // Wait before a grab, in seconds (0.5 to 10); whole milliseconds count.
    void setWaitSeconds(double seconds);

    // The engine stops painting a view whose window is hidden. While the main
    // window is hidden the view is kept in a window off the screen instead.
    void setParked(bool parked);

    QImage grabFrame(TranslatedText &error) override;

    // Screen picture of the browser area; null when it is not on a screen.
    QImage grabFromScreen();
    // The page as rendered at the view's size; null when there is no document yet.
    QImage renderPage();
    // The view as it shows the page now, without waiting for a paint to
    // finish: a live frame; null when there is no document yet.
    QImage liveFrame() const;

    static constexpr int kWindowGrabDelayMs = 500;

signals:
    void downloadComplete(bool ok);
    void documentComplete();
    void statusTextChanged(const QString &text);

private:
    QPointer<QWidget> viewArea_;
    QWebEngineView *view_ = nullptr;
    std::unique_ptr<QWidget> parking_;
    bool parked_ = false;
    bool hasDocument_ = false;
    int waitMs_ = 1000;
};

// Wait seconds to whole milliseconds, the fraction dropped (1.25 s gives 1250 ms).
int waitSecondsToMilliseconds(double seconds);

} // namespace vorlinex
