// The web page source in a real window: the wait rule, the frame size, and
// frames that stay current while the station's window is hidden.

#include "gui/web_page_source.h"
#include "support/page_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

TEST(WebPageSourceWait, WholeMillisecondsWithTheFractionDropped)
{
    // The last pair tells dropping from rounding: 1.0009 s is 1000.9 ms, which must give 1000 and
    // not 1001.
    const std::vector<std::pair<double, int>> cases{
        {0.5, 500}, {10.0, 10000}, {2.75, 2750}, {1.25, 1250}, {1.0009, 1000}};
    for (const auto &[seconds, milliseconds] : cases)
        EXPECT_EQ(waitSecondsToMilliseconds(seconds), milliseconds) << seconds;
}

class WebPageSourceTest : public ::testing::Test {
protected:
    // Two nested layouts without margins stretch the view over the area and the area over the
    // window, so the view's size equals the window's; the frame size test relies on this.
    WebPageSourceTest()
    {
        window.resize(640, 400);
        area = new QWidget(&window);
        auto *layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(area);
        source = std::make_unique<WebPageSource>(area);
        layout->addWidget(source->view());
        source->setWaitSeconds(0.5);
        window.show();
    }

    void load(const QString &url)
    {
        // The flag is connected before navigate is called, so that a page which finishes quickly
        // cannot be missed.
        bool done = false;
        QObject::connect(source.get(), &WebPageSource::downloadComplete, [&] { done = true; });
        source->navigate(url);
        ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    }

    QRgb centre(const QImage &frame) { return frame.pixel(frame.width() / 2, frame.height() / 2); }

    // The script runs asynchronously and this returns before the colour is applied, so the tests
    // count on the next grabFrame to bring the new colour.
    void paint(const char *colour)
    {
        source->view()->page()->runJavaScript(QStringLiteral("document.body.style.background='%1'").arg(colour));
    }

    QWidget window;
    QWidget *area = nullptr;
    // Declared after window, so it is destroyed before the window that holds its area.
    std::unique_ptr<WebPageSource> source;
    PageServer page{"<html><body style='margin:0;background:#00ff00'></body></html>"};
};

TEST_F(WebPageSourceTest, FrameIsThePageAtTheViewsSize)
{
    load(page.url());
    TranslatedText error;
    const QImage frame = source->grabFrame(error);
    ASSERT_FALSE(frame.isNull()) << error.german.toStdString();
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    // The view fills the window, which has no margins.
    EXPECT_EQ(frame.size(), QSize(640, 400));
    EXPECT_EQ(centre(frame), qRgb(0, 255, 0));

    window.resize(500, 300);
    // A new size travels through the layouts by way of the event loop, so the test waits for the
    // view before it grabs.
    ASSERT_TRUE(waitUntil([&] { return source->view()->size() == QSize(500, 300); }, 5000))
        << source->view()->width() << " x " << source->view()->height();
    const QImage smaller = source->grabFrame(error);
    ASSERT_FALSE(smaller.isNull()) << error.german.toStdString();
    EXPECT_EQ(smaller.size(), QSize(500, 300)) << "the frame follows the view";
    EXPECT_EQ(centre(smaller), qRgb(0, 255, 0));
}

TEST_F(WebPageSourceTest, FramesStayCurrentWhileTheWindowIsHidden)
{
    load(page.url());
    TranslatedText error;
    ASSERT_EQ(centre(source->grabFrame(error)), qRgb(0, 255, 0));

    source->setParked(true);
    window.hide();
    // A colour other than the green just grabbed, so that a frame kept from before the hiding
    // would fail.
    paint("#ff00ff");
    EXPECT_EQ(centre(source->grabFrame(error)), qRgb(255, 0, 255)) << "a hidden page must still be painted";

    window.show();
    source->setParked(false);
    // After unparking, the view has to be back in its area, where the layout sizes it.
    EXPECT_EQ(source->view()->parentWidget(), area);
    paint("#0000ff");
    EXPECT_EQ(centre(source->grabFrame(error)), qRgb(0, 0, 255));
}

} // namespace
