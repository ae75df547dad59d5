// The region tools with real mouse events: a capture region drawn on the live
// view crops the saved picture; mask regions drawn on the preview blur it
// there and nowhere else.

#include "app/station_window.h"
#include "gui/capture_toolbar.h"
#include "gui/picture_view.h"
#include "image/picture_file.h"
#include "support/page_server.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

// Fine vertical stripes: a blur turns them grey, an untouched picture keeps them.
const QByteArray kStripes = "<html><body style='margin:0;background:repeating-linear-gradient(to right,"
                            "#000 0px,#000 2px,#fff 2px,#fff 4px)'></body></html>";

// How far neighbouring pixels differ on average inside a rectangle.
double stripeContrast(const QImage &picture, const QRect &area)
{
    // Averages the grey step between each pixel and its right-hand neighbour. The page repeats two
    // black and two white columns, so about every second pair differs by 255 and a sharp picture
    // gives roughly 127. A strong blur evens the columns out and brings the average close to 0.
    // The tests therefore ask for more than 100 or less than 10.
    double sum = 0;
    int count = 0;
    // The x loop stops one column before the inclusive right edge because each step also reads x +
    // 1. The area must lie inside the picture.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x, ++count)
            sum += std::abs(qGray(picture.pixel(x, y)) - qGray(picture.pixel(x + 1, y)));
    // An area without any pixel pair gives 0 instead of a division by zero.
    return count ? sum / count : 0;
}

class RegionToolsTest : public ::testing::Test {
protected:
    RegionToolsTest()
    {
        // The picture name in the ini is relative, and snapshot() looks for the saved file in this
        // directory.
        QDir::setCurrent(station.path());
        // The members are already constructed here, so the file must be in place before
        // createOtherWindows() and show(). It switches the mask on with blur value 8.
        station.write(QStringLiteral("vorlinex.ini"),
                      "[Bild]\r\nName=shot.png\r\n[Mask]\r\nValue=8\r\nInuse=1\r\n[Program]\r\nHide=0\r\n"
                      "[Kamera]\r\nAddr="
                          + page.url().toLatin1() + "\r\n");
        window.setMessagePresenter([this](const QString &text) { messages << text; });
        running.createOtherWindows();
        window.show();
        // The result is not asserted here because gtest's ASSERT macros cannot be used in a
        // constructor. Each test asserts preparationDone() first instead.
        waitUntil([this] { return window.preparationDone(); }, 30000);
        // The page needs a moment to be painted before the first grab.
        QTest::qWait(500);
    }

    const MainWindow::Controls &ui() const { return window.controls(); }
    const CaptureToolbar::Controls &bar() const { return ui().captureToolbar->controls(); }

    // A drag at 100 % zoom, where view and picture coordinates agree.
    static void drag(QWidget *target, QPoint from, QPoint to)
    {
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(target, (from + to) / 2);
        QTest::mouseMove(target, to);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
    }

    // The time-stamped snapshot the Save button writes.
    QString snapshot() const
    {
        // The pattern leaves room for the stamp between name and extension. entryList() sorts by
        // name, so the last entry carries the highest stamp. Without a match the result is an
        // empty string, which the tests assert against.
        const QStringList shots = QDir(station.path()).entryList({QStringLiteral("shot*.png")});
        return shots.isEmpty() ? QString() : station.file(shots.last());
    }

    // Construction follows this order: running needs the station's path, and window is a reference
    // into running.
    PageServer page{kStripes};
    TempStation station;
    RecordingPowerActions power;
    SystemClock clock;
    QStringList messages;
    StationWindow running{station.programPath(), {}, power, clock};
    MainWindow &window = running.window;
};

TEST_F(RegionToolsTest, DrawnCaptureRegionCropsTheSavedPicture)
{
    ASSERT_TRUE(window.preparationDone());
    bar().selectionButton->click();
    PictureView *live = ui().liveView;
    ASSERT_TRUE(live->isVisible());
    ASSERT_FALSE(live->picture().isNull()) << "the page is in the live view to draw on";
    // Both corners belong to the QRect, so the unclipped default covers columns 20 to 620 and rows
    // 15 to 465.
    EXPECT_EQ(live->region().boundingBox(), QRect(QPoint(20, 15), QPoint(620, 465)).intersected(live->picture().rect()))
        << "the default rectangle, clipped to the picture";
    EXPECT_EQ(window.statusText(StatusPanel::Activity),
              QStringLiteral("Bereich selektieren der als Bild gespeichert werden soll !"));

    drag(live, QPoint(650, 20), QPoint(850, 170)); // outside the default rectangle and its grips: a new one
    // The size is the distance dragged: 850 - 650 = 200 wide and 170 - 20 = 150 high. The end
    // pixel is not counted.
    EXPECT_EQ(live->region().boundingBox().size(), QSize(200, 150));
    // The panel names the height before the width.
    EXPECT_EQ(window.statusText(StatusPanel::Count), QStringLiteral("Selektion = h:150 x b:200"));
    ASSERT_TRUE(QFileInfo::exists(station.file(QStringLiteral("Vorlix.sel"))));

    bar().selectionButton->click(); // close the tool
    bar().saveButton->click();
    ASSERT_FALSE(snapshot().isEmpty()) << window.errorBoxText().toStdString();
    const auto saved = readPictureFile(snapshot());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), QSize(200, 150));
    EXPECT_GT(stripeContrast(*saved, saved->rect().adjusted(0, 0, -1, -1)), 100) << "the crop is the sharp page";
}

TEST_F(RegionToolsTest, MaskRegionsAreBlurredInTheSavedPictureAndNothingElse)
{
    ASSERT_TRUE(window.preparationDone());
    bar().maskButton->click();
    PictureView *preview = ui().previewView;
    ASSERT_TRUE(preview->isVisible());
    EXPECT_TRUE(
        window.statusText(StatusPanel::Activity).startsWith(QStringLiteral("Bereich selektieren der als Maske")));

    drag(preview, QPoint(100, 100), QPoint(300, 250));
    // drag() sends no modifier, so the second rectangle's events are written out with Shift held.
    QTest::mousePress(preview, Qt::LeftButton, Qt::ShiftModifier, QPoint(500, 100));
    QTest::mouseMove(preview, QPoint(550, 150));
    QTest::mouseMove(preview, QPoint(600, 200));
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::ShiftModifier, QPoint(600, 200));
    EXPECT_EQ(preview->region().rects().size(), 2) << "Shift adds a second rectangle";
    ASSERT_TRUE(QFileInfo::exists(station.file(QStringLiteral("CaptureMask.sel"))));

    bar().saveButton->click();
    ASSERT_FALSE(snapshot().isEmpty()) << window.errorBoxText().toStdString();
    const auto saved = readPictureFile(snapshot());
    ASSERT_TRUE(saved.has_value());
    // The measured areas stay well inside the masks, 40 pixels from the edges of the first and 20
    // from those of the second, so a soft transition at the border does not count.
    EXPECT_LT(stripeContrast(*saved, QRect(QPoint(140, 140), QPoint(260, 210))), 10) << "first mask blurred";
    EXPECT_LT(stripeContrast(*saved, QRect(QPoint(520, 120), QPoint(580, 180))), 10) << "second mask blurred";
    // This area starts at row 300, below both masks, which end at rows 250 and 200.
    EXPECT_GT(stripeContrast(*saved, QRect(QPoint(350, 300), QPoint(450, 400))), 100) << "outside untouched";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace
