// The picture view as region editor, driven by real mouse events on a shown
// view: drawing, adding, moving, resizing, what is reported while and after
// the mouse changes the region, and how the region is painted.

#include "gui/picture_view.h"
#include "support/regions.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace vorlinex;
using vorlinex::test::edges;
using vorlinex::test::regionOf;

namespace {

using Look = PictureView::RegionLook;
using Interaction = PictureView::Interaction;

// Joins the rectangles into the smallest box that holds them, for comparison with the sizes the
// view reports. An empty list leaves the default QRect, so a row that expects no region also
// expects the null rectangle as the last reported size.
QRect boxOf(const QList<QRect> &rects)
{
    QRect box;
    for (const QRect &rect : rects)
        box |= rect;
    return box;
}

QImage grey(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(200, 200, 200));
    return picture;
}

// Press, two moves with the button held, release: what a hand does.
void drag(QWidget &widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    // The press and the release carry the modifiers; QTest::mouseMove takes none, so a Shift case
    // tells the view about Shift at the two ends alone. When both points are the same, the moves
    // stay on the spot and the sequence is a plain click.
    QTest::mousePress(&widget, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(&widget, (from + to) / 2);
    QTest::mouseMove(&widget, to);
    QTest::mouseRelease(&widget, Qt::LeftButton, modifiers, to);
}

// A 400 x 400 view; at 100 % it shows a 320 x 240 picture at its top left, so
// view and picture pixels coincide, fitted an 800 x 600 picture at half size
// with 50 pixels above and below.
class PictureViewTest : public ::testing::Test {
protected:
    static constexpr QSize kSmall{320, 240};
    // Fitted into 400 x 400 the width decides: 400 / 800 is half size, so 600 rows become 300 and
    // (400 - 300) / 2 leaves the 50 pixels above. View point (10, 70) is then picture point (20,
    // 40).
    static constexpr QSize kLarge{800, 600};

    PictureView view{QStringLiteral("liveView")};

    void SetUp() override
    {
        view.resize(400, 400);
        view.setPicture(grey(kSmall));
        view.setInteraction(Interaction::DrawRectangles);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

// Runs a table of drags through one view. Each row sets the picture, look, interaction and region
// anew, so rows do not depend on each other, and then checks the region, its picture size and both
// signals after a single drag.
TEST_F(PictureViewTest, MouseEditing)
{
    Look fixed;
    fixed.movable = false;
    Look unclipped;
    unclipped.clipToPicture = false;
    Look readOnly;
    readOnly.readOnly = true;

    // Rows are filled by position and the members with defaults come last, so a row can leave them
    // off; a {} in a row passes over one of them to reach a later member.
    struct Case {
        const char *name;
        QList<QRect> before;
        QPoint from, to; // view pixels
        // Compared as a list, order included, so a Shift drag has to append its rectangle after
        // those already there.
        QList<QRect> expected;
        Qt::KeyboardModifiers modifiers = {};
        Look look = {};
        bool fit = false;
        Interaction interaction = Interaction::DrawRectangles;
    };
    // One case a row, as the cases read best.
    // clang-format off
    const Case cases[] = {
        // Drawing: boundaries under the pointer, so 100 pixels dragged are 100 pixels wide.
        {"a drag draws a rectangle", {}, {10, 20}, {110, 80}, {edges(10, 20, 109, 79)}},
        {"drawn up and to the left", {}, {110, 80}, {10, 20}, {edges(10, 20, 109, 79)}},
        {"a plain drag replaces every rectangle", {edges(200, 150, 249, 199), edges(10, 10, 19, 19)}, {100, 100},
         {150, 130}, {edges(100, 100, 149, 129)}},
        {"Shift adds a rectangle", {edges(200, 150, 249, 199)}, {10, 20}, {110, 80},
         {edges(200, 150, 249, 199), edges(10, 20, 109, 79)}, Qt::ShiftModifier},
        {"Shift inside the region adds instead of moving", {edges(10, 10, 109, 109)}, {50, 50}, {150, 150},
         {edges(10, 10, 109, 109), edges(50, 50, 149, 149)}, Qt::ShiftModifier},
        {"drawn past the picture: clipped", {}, {300, 200}, {390, 390}, {edges(300, 200, 319, 239)}},
        {"a click outside removes the region", {edges(10, 10, 59, 59)}, {200, 200}, {200, 200}, {}},
        {"a drag without height makes no region", {edges(10, 10, 59, 59)}, {100, 100}, {200, 100}, {}},
        {"a Shift click changes nothing", {edges(10, 10, 59, 59)}, {200, 200}, {200, 200}, {edges(10, 10, 59, 59)},
         Qt::ShiftModifier},
        {"not movable: a press inside draws anew", {edges(10, 10, 109, 109)}, {50, 50}, {80, 70},
         {edges(50, 50, 79, 69)}, {}, fixed},

        // Moving.
        {"a drag inside moves the region", {edges(50, 50, 99, 89)}, {70, 70}, {100, 60}, {edges(80, 40, 129, 79)}},
        {"moving stops at the picture's edges", {edges(250, 100, 299, 139)}, {270, 120}, {370, -30},
         {edges(270, 0, 319, 39)}},
        {"rectangles move together", {edges(10, 10, 29, 29), edges(50, 50, 69, 69)}, {20, 20}, {40, 30},
         {edges(30, 20, 49, 39), edges(70, 60, 89, 79)}},
        {"not clipped: moved partly off, the picture cuts it", {edges(250, 100, 299, 139)}, {270, 120}, {320, 120},
         {edges(300, 100, 319, 139)}, {}, unclipped},

        // Resizing by the grips of the bounding box.
        {"the bottom right grip", {edges(50, 50, 99, 89)}, {99, 89}, {149, 119}, {edges(50, 50, 149, 119)}},
        {"the left grip moves the left edge only", {edges(50, 50, 99, 89)}, {50, 69}, {20, 100},
         {edges(20, 50, 99, 89)}},
        {"an edge dragged across its opposite turns the box over", {edges(50, 50, 99, 89)}, {99, 69}, {20, 69},
         {edges(21, 50, 49, 89)}},
        {"resizing stops at the picture's edges", {edges(50, 50, 99, 89)}, {99, 89}, {395, 395},
         {edges(50, 50, 319, 239)}},
        {"several rectangles are scaled with their box", {edges(0, 0, 49, 49), edges(50, 50, 99, 99)}, {99, 99},
         {199, 199}, {edges(0, 0, 99, 99), edges(100, 100, 199, 199)}},

        // Fitted: half size, 50 pixels down.
        {"fitted: drawn in picture pixels", {}, {10, 70}, {110, 130}, {edges(20, 40, 219, 159)}, {}, {}, true},
        {"fitted: moved by picture pixels", {edges(100, 100, 199, 199)}, {75, 125}, {85, 135},
         {edges(120, 120, 219, 219)}, {}, {}, true},
        {"fitted: the top left grip", {edges(100, 100, 199, 199)}, {50, 100}, {40, 60}, {edges(80, 20, 199, 199)}, {},
         {}, true},

        // No editing.
        {"read-only ignores the mouse", {edges(50, 50, 99, 89)}, {70, 70}, {100, 60}, {edges(50, 50, 99, 89)}, {},
         readOnly},
        {"no interaction ignores the mouse", {edges(200, 150, 249, 199)}, {10, 20}, {110, 80},
         {edges(200, 150, 249, 199)}, {}, {}, false, Interaction::None},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize pictureSize = c.fit ? kLarge : kSmall;
        view.setFitToWindow(c.fit);
        view.setPicture(grey(pictureSize));
        view.setRegionLook(c.look);
        view.setInteraction(c.interaction);
        // The region is built for the size of the picture just set, so the two agree before the
        // drag, also when the rows switch between 320 x 240 and 800 x 600.
        view.setRegion(regionOf(pictureSize, c.before));
        QSignalSpy changing(&view, &PictureView::selectionChanging);
        QSignalSpy changed(&view, &PictureView::selectionChanged);

        // A dragged edge moves as far as the pointer does. In the row that turns the box over, the
        // pointer goes from 99 to 20, which is 79 to the left, so the right boundary moves from
        // 100 to 21; the left one stays at 50, and the box covers pixels 21 to 49.
        drag(view, c.from, c.to, c.modifiers);

        EXPECT_EQ(view.region().rects(), c.expected);
        EXPECT_EQ(view.region().pictureSize(), pictureSize);
        // Mouse input that leaves the rectangles as they were, such as a Shift click or a drag on
        // a read-only region, must raise no selectionChanged at all.
        EXPECT_EQ(changed.count(), c.expected == c.before ? 0 : 1) << "once per change made with the mouse";
        const bool editable = c.interaction == Interaction::DrawRectangles && !c.look.readOnly;
        // A click has no size to report, so rows whose two points are equal expect an empty spy,
        // like those that cannot edit.
        if (editable && c.from != c.to) {
            ASSERT_FALSE(changing.isEmpty());
            // The box covers the whole resulting region, not just the new rectangle: the first
            // Shift row expects (10, 20) to (249, 199), around the old rectangle and the added
            // one.
            EXPECT_EQ(changing.last().at(0).toRect(), boxOf(c.expected)) << "the size as it ends up";
        } else {
            EXPECT_TRUE(changing.isEmpty());
        }
    }
}

TEST_F(PictureViewTest, TheRegionChangesOnReleaseAndIsReportedWhileDragging)
{
    // This region lies away from the press at (100, 100), so the drag draws instead of moving, and
    // it is the old state that has to last until the release.
    view.selectRect(edges(10, 10, 59, 59));
    QSignalSpy changing(&view, &PictureView::selectionChanging);
    QSignalSpy changed(&view, &PictureView::selectionChanged);

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(101, 100));
    EXPECT_TRUE(changing.isEmpty()) << "a shaky click is no drag yet";
    QTest::mouseMove(&view, QPoint(340, 220));
    ASSERT_EQ(changing.count(), 1);
    EXPECT_EQ(changing.last().at(0).toRect(), edges(100, 100, 319, 219)) << "clipped: 220 high, 240 wide";
    QTest::mouseMove(&view, QPoint(150, 130));
    EXPECT_EQ(changing.last().at(0).toRect(), edges(100, 100, 149, 129));
    EXPECT_EQ(view.region().rects(), QList<QRect>{edges(10, 10, 59, 59)}) << "unchanged until the release";
    EXPECT_EQ(changed.count(), 0);

    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 130));
    EXPECT_EQ(view.region().rects(), QList<QRect>{edges(100, 100, 149, 129)});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changing.count(), 2) << "the release itself reports no size";
}

TEST_F(PictureViewTest, EscapeAbandonsADrag)
{
    view.selectRect(edges(50, 50, 99, 89));
    QSignalSpy changed(&view, &PictureView::selectionChanged);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(70, 70));
    QTest::mouseMove(&view, QPoint(150, 150));
    // The key comes while the button is still down. The release that follows must find no drag to
    // finish, or it would store the moved region and raise selectionChanged.
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(view.region().rects(), QList<QRect>{edges(50, 50, 99, 89)});
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PictureViewTest, ChangesMadeByCodeAreClippedAndRaiseNoSignal)
{
    QSignalSpy changing(&view, &PictureView::selectionChanging);
    QSignalSpy changed(&view, &PictureView::selectionChanged);

    Region feathered = regionOf(kSmall, {edges(5, 5, 9, 9)});
    feathered.setMaskDepth(8);
    view.setRegion(feathered);
    EXPECT_EQ(view.region(), feathered);

    view.selectRect(edges(300, 200, 400, 300));
    EXPECT_EQ(view.region().rects(), QList<QRect>{edges(300, 200, 319, 239)});
    EXPECT_EQ(view.region().maskDepth(), 8) << "the depth belongs to the view's tool";

    view.selectRect(edges(0, 0, 1111111, 1111111));
    EXPECT_EQ(view.region().boundingBox(), edges(0, 0, 319, 239));
    view.removeRegion();
    EXPECT_TRUE(view.region().isEmpty());
    view.selectWholePicture();
    EXPECT_EQ(view.region().boundingBox(), edges(0, 0, 319, 239));

    // The spies were made before the first call, so zero here covers setRegion, both selectRect
    // calls, removeRegion and selectWholePicture alike.
    EXPECT_EQ(changing.count(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PictureViewTest, MovingKeepsAFeatheredMask)
{
    Region feathered = regionOf(kSmall, {edges(50, 50, 99, 89)});
    feathered.setMaskDepth(8);
    QImage mask = feathered.mask().copy();
    // An 8-bit mask has one byte a pixel, so index 60 in row 49 is the pixel (60, 49), one row
    // above the rectangle's top at 50.
    mask.scanLine(49)[60] = 70; // soft edge just above
    ASSERT_TRUE(feathered.setMask(mask));
    view.setRegion(feathered);

    drag(view, QPoint(70, 70), QPoint(100, 60));
    EXPECT_EQ(view.region().rects(), QList<QRect>{edges(80, 40, 129, 79)});
    EXPECT_EQ(view.region().maskDepth(), 8);
    // The move is 30 right and 10 up, which takes the soft pixel from (60, 49) to (90, 39) with
    // its value; the next check makes sure that nothing stayed behind.
    EXPECT_EQ(view.region().coverage(90, 39), 70);
    EXPECT_EQ(view.region().coverage(60, 49), 0);
}

TEST_F(PictureViewTest, DoubleClickIsReportedAndLeavesTheRegion)
{
    view.selectRect(edges(50, 50, 99, 89));
    QSignalSpy doubleClicked(&view, &PictureView::doubleClicked);
    QSignalSpy changed(&view, &PictureView::selectionChanged);
    const QPoint inside(70, 70);
    // The order in which Qt delivers a double click: press, release, the double click in place of
    // a second press, release. The last release must not be taken for the end of a drag that
    // changed something.
    QTest::mousePress(&view, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, inside);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, inside);
    EXPECT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(view.region().rects(), QList<QRect>{edges(50, 50, 99, 89)});
}

TEST_F(PictureViewTest, HoveringShowsWhatAPressWouldDoAndReportsTheGrip)
{
    view.selectRect(edges(50, 50, 99, 89));
    QSignalSpy inGrip(&view, &PictureView::mouseInResizingGrip);
    // Moves the real pointer instead of sending an event, then waits until the system reports it
    // at that place. False means it did not get there in time, and the caller's assertion ends the
    // test.
    const auto hover = [this](QPoint at) {
        QCursor::setPos(view.mapToGlobal(at));
        return QTest::qWaitFor([&] { return view.mapFromGlobal(QCursor::pos()) == at; });
    };
    struct Case {
        const char *name;
        QPoint at;
        Qt::CursorShape cursor;
    };
    // The bottom right point (100, 90) lies one pixel outside the box, which ends at (99, 89), so
    // a grip has to reach beyond the box's edge.
    const Case cases[] = {
        {"outside: draw", {200, 200}, Qt::CrossCursor},    {"bottom right grip", {100, 90}, Qt::SizeFDiagCursor},
        {"top right grip", {99, 50}, Qt::SizeBDiagCursor}, {"left grip", {50, 69}, Qt::SizeHorCursor},
        {"inside: move", {70, 70}, Qt::SizeAllCursor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hover(c.at));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.cursor().shape() == c.cursor; }))
            << "cursor " << view.cursor().shape();
    }
    ASSERT_EQ(inGrip.count(), 3) << "once on reaching each grip";
    EXPECT_EQ(inGrip.first().at(0).toRect(), edges(50, 50, 99, 89));

    view.setRegionLook([] {
        Look look;
        look.readOnly = true;
        return look;
    }());
    // The pointer comes from inside the region and goes to a grip, so with an editable look a
    // fourth report would follow.
    ASSERT_TRUE(hover(QPoint(99, 89)));
    // A missing signal cannot be waited for by a condition; the 50 ms give a wrong one time to
    // arrive before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(inGrip.count(), 3) << "a read-only region has no working grips";
}

TEST(PictureViewFocus, LeavingTheViewForAnotherControlIsReported)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *view = new PictureView(QStringLiteral("previewView"));
    auto *field = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy lost(view, &PictureView::focusLost);

    view->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(view->hasFocus());
    // Focus leaves once by Tab and once by mouse, as the report must not depend on the reason.
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(lost.count(), 1);
    view->setFocus(Qt::MouseFocusReason);
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(lost.count(), 2) << "every loss, not only the first";
}

TEST_F(PictureViewTest, PaintsTheRegionOverTheFittedPicture)
{
    Look look;
    look.outline = Qt::blue;
    look.gripFill = Qt::yellow;
    look.gripBorder = Qt::blue;
    look.shadeOutside = true;
    // Standing dashes keep the pixel checks below the same from one grab to the next; the
    // animation is checked last, by itself.
    look.animated = false;
    view.setRegionLook(look);
    view.setFitToWindow(true);
    view.setPicture(grey(kLarge));
    view.selectRect(edges(100, 100, 299, 199)); // view 50..149 x 100..149

    QImage shown = view.grab().toImage();
    const auto at = [&shown](int x, int y) { return QColor(shown.pixel(x, y)); };
    EXPECT_EQ(at(100, 125), QColor(200, 200, 200)) << "inside: the picture as it is";
    EXPECT_LT(at(40, 125).red(), 150) << "outside: shaded";
    EXPECT_LT(at(100, 80).red(), 150);
    EXPECT_EQ(at(100, 30), QColor(64, 64, 64)) << "beside the picture: the view's background";

    int blue = 0, white = 0;
    // Row 100 is the region's top edge. Columns 60 to 89 keep clear of the corner at column 50 and
    // of the edge's middle, where grips may cover the line. Asking for more than 10 of 30 pixels
    // in each colour leaves room for where the dashes begin.
    for (int x = 60; x < 90; ++x) {
        blue += at(x, 100) == QColor(Qt::blue);
        white += at(x, 100) == QColor(Qt::white);
    }
    EXPECT_GT(blue, 10) << "dashes in the outline colour";
    EXPECT_GT(white, 10) << "between them, a contrasting line";

    EXPECT_EQ(at(149, 149), QColor(Qt::yellow)) << "the bottom right grip";
    EXPECT_EQ(at(146, 146), QColor(Qt::blue)) << "its border";

    // Marching ants: the dashes move along the outline.
    look.animated = true;
    view.setRegionLook(look);
    // Cuts out the top edge alone, 100 pixels wide and one high, so a change elsewhere in the view
    // cannot pass for moving dashes.
    const QImage before = view.grab().toImage().copy(50, 100, 100, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.grab().toImage().copy(50, 100, 100, 1) != before; }));
}

} // namespace
