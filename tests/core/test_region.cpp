/*
 * Pins down how a region behaves while rectangles are drawn, its mask is feathered and both are
 * moved or fitted to another picture. The feathering tests copy the mask, change single pixels
 * through scanLine, hand it back with setMask and read the values through coverage. Rectangle
 * edges are inclusive, so rows 5 to 47 make a height of 43. In the table-driven tests
 * maskIsExactly also checks that the mask still agrees with the expected rectangles.
 */
#include "image/region.h"
#include "support/regions.h"

#include <gtest/gtest.h>

using namespace vorlinex;
using vorlinex::test::edges;

namespace {

// Whether the mask is 255 inside the rectangles and 0 everywhere else.
bool maskIsExactly(const Region &region, const QList<QRect> &rects)
{
    // The loops follow the picture size, not the mask, and a soft value from 1 to 254 fails
    // wherever it lies, so only a hard mask passes.
    for (int y = 0; y < region.pictureSize().height(); ++y)
        for (int x = 0; x < region.pictureSize().width(); ++x) {
            bool inside = false;
            for (const QRect &rect : rects)
                inside = inside || rect.contains(x, y);
            if (region.coverage(x, y) != (inside ? 255 : 0))
                return false;
        }
    return true;
}

} // namespace

TEST(Region, DrawingReplacesOrCombinesAndClipsToThePicture)
{
    Region region(QSize(64, 48));
    EXPECT_TRUE(region.isEmpty());
    EXPECT_TRUE(region.mask().isNull());

    region.selectRect(edges(10, 5, 19, 14));
    region.addRect(edges(50, 40, 80, 60)); // reaches beyond the picture
    EXPECT_EQ(region.rects(), (QList<QRect>{edges(10, 5, 19, 14), edges(50, 40, 63, 47)}));
    EXPECT_EQ(region.boundingBox(), edges(10, 5, 63, 47));
    EXPECT_EQ(region.boundingBox().height(), 47 - 5 + 1);
    EXPECT_EQ(region.mask().size(), QSize(64, 48));
    EXPECT_TRUE(maskIsExactly(region, region.rects()));
    // Positions off the picture read as 0. Column 64 is one past the last, right beside the
    // covered corner 63,47.
    EXPECT_EQ(region.coverage(-1, 5), 0);
    EXPECT_EQ(region.coverage(64, 47), 0);

    // The "whole picture" rectangle of the live view.
    region.selectRect(edges(0, 0, 1111111, 1111111));
    EXPECT_EQ(region.boundingBox(), edges(0, 0, 63, 47));

    // A selection that clips to nothing still replaces the one before it, so the region becomes
    // empty instead of keeping the whole picture.
    region.selectRect(edges(100, 100, 120, 120)); // wholly off the picture
    EXPECT_TRUE(region.isEmpty());
    EXPECT_TRUE(region.mask().isNull());
}

TEST(Region, MaskDepthAndFeatheredMask)
{
    Region region(QSize(20, 10));
    region.selectRect(edges(5, 2, 9, 6));
    EXPECT_EQ(region.maskDepth(), 1);

    QImage feathered = region.mask().copy();
    feathered.scanLine(2)[4] = 90;  // a soft edge just outside the rectangle
    feathered.scanLine(4)[7] = 200; // and a softened inside pixel
    region.setMaskDepth(8);
    ASSERT_TRUE(region.setMask(feathered));
    EXPECT_EQ(region.coverage(4, 2), 90);
    EXPECT_EQ(region.coverage(7, 4), 200);

    // Back to a hard mask: everything the feathering touched is inside.
    region.setMaskDepth(1);
    // Rounding at half coverage would turn 90 into 0. It becomes 255 because a touched pixel
    // counts, however faint.
    EXPECT_EQ(region.coverage(4, 2), 255);
    EXPECT_EQ(region.coverage(7, 4), 255);

    EXPECT_FALSE(region.setMask(QImage(21, 10, QImage::Format_Grayscale8)));
    EXPECT_FALSE(Region(QSize(20, 10)).setMask(feathered)); // nothing selected
    // A depth of 4 is ignored and the earlier 1 stays.
    region.setMaskDepth(4);
    EXPECT_EQ(region.maskDepth(), 1);
}

TEST(Region, FittingToAnotherPictureMovesButNeverScales)
{
    struct Case {
        const char *name;
        QSize drawnOn;
        QList<QRect> drawn;
        QSize picture;
        QList<QRect> expected;
    };
    // The shift comes from the bounding box, separately for each axis: a right edge of 630 on a
    // width of 320 must move to 319, so everything moves left by 311 and 400 becomes 89. An edge
    // of exactly 320 causes no shift and just loses its last column. In the wide case 20 moves to
    // -281 and is then clipped to 0.
    const Case cases[] = {
        {"reaching x = 630 on 640 x 480, loaded onto 320 x 240",
         {640, 480},
         {edges(400, 50, 630, 200)},
         {320, 240},
         {edges(89, 50, 319, 200)}},
        {"beyond the bottom as well", {640, 480}, {edges(400, 300, 630, 460)}, {320, 240}, {edges(89, 79, 319, 239)}},
        {"already inside the smaller picture",
         {640, 480},
         {edges(10, 10, 100, 100)},
         {320, 240},
         {edges(10, 10, 100, 100)}},
        {"right edge equal to the width is only clipped",
         {640, 480},
         {edges(200, 10, 320, 100)},
         {320, 240},
         {edges(200, 10, 319, 100)}},
        {"wider than the picture: moved, then clipped",
         {640, 480},
         {edges(20, 15, 620, 465)},
         {320, 240},
         {edges(0, 0, 319, 239)}},
        {"rectangles move together",
         {640, 480},
         {edges(300, 10, 340, 20), edges(500, 30, 600, 40)},
         {320, 240},
         {edges(19, 10, 59, 20), edges(219, 30, 319, 40)}},
        {"a larger picture changes nothing",
         {320, 240},
         {edges(300, 200, 319, 239)},
         {640, 480},
         {edges(300, 200, 319, 239)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Region region(c.drawnOn);
        for (const QRect &rect : c.drawn)
            region.addRect(rect);
        region.fitTo(c.picture);
        EXPECT_EQ(region.pictureSize(), c.picture);
        EXPECT_EQ(region.rects(), c.expected);
        EXPECT_EQ(region.mask().size(), c.picture);
        EXPECT_TRUE(maskIsExactly(region, c.expected));
    }
}

TEST(Region, FittingCarriesAFeatheredMaskAlong)
{
    Region region(QSize(640, 480));
    region.selectRect(edges(500, 100, 630, 150));
    region.setMaskDepth(8);
    QImage feathered = region.mask().copy();
    feathered.scanLine(99)[600] = 77; // soft edge above the rectangle
    ASSERT_TRUE(region.setMask(feathered));

    region.fitTo(QSize(320, 240));
    EXPECT_EQ(region.rects(), QList<QRect>{edges(189, 100, 319, 150)});
    // The shift is 630 - 319 = 311, so the soft pixel at column 600 lands on 289. Its row stays
    // because the bottom edge 150 already fits.
    EXPECT_EQ(region.coverage(600 - 311, 99), 77);
    EXPECT_EQ(region.coverage(189, 100), 255);
    EXPECT_EQ(region.maskDepth(), 8);

    // Fitting to a picture of the same size is no change at all.
    const Region before = region;
    region.fitTo(QSize(320, 240));
    EXPECT_EQ(region, before);
}

TEST(Region, TranslatingMovesRectanglesAndMaskAndCutsWhatLeavesThePicture)
{
    struct Case {
        const char *name;
        QPoint offset;
        QList<QRect> expected;
    };
    // Rectangles are moved first and cut afterwards: 50 to 59 moved by 10 gives 60 to 69, of which
    // 60 to 63 remain. One that leaves the picture completely drops out of the list.
    const Case cases[] = {
        {"inside the picture", {-10, 5}, {edges(10, 15, 29, 24), edges(40, 5, 49, 9)}},
        {"partly over the right border", {10, 0}, {edges(30, 10, 49, 19), edges(60, 0, 63, 4)}},
        {"wholly off the picture", {100, 0}, {}},
        {"no offset", {0, 0}, {edges(20, 10, 39, 19), edges(50, 0, 59, 4)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Region region(QSize(64, 48));
        region.addRect(edges(20, 10, 39, 19));
        region.addRect(edges(50, 0, 59, 4));
        region.translate(c.offset);
        EXPECT_EQ(region.rects(), c.expected);
        EXPECT_EQ(region.pictureSize(), QSize(64, 48));
        // With no rectangle left the mask is null, not a picture-sized image of zeros.
        if (c.expected.isEmpty())
            EXPECT_TRUE(region.mask().isNull());
        else
            EXPECT_TRUE(maskIsExactly(region, c.expected));
    }
}

TEST(Region, TranslatingCarriesAFeatheredMaskAlong)
{
    Region region(QSize(64, 48));
    region.selectRect(edges(20, 10, 29, 19));
    region.setMaskDepth(8);
    QImage feathered = region.mask().copy();
    feathered.scanLine(9)[25] = 60;   // soft edge above the rectangle
    feathered.scanLine(15)[20] = 180; // softened inside
    ASSERT_TRUE(region.setMask(feathered));

    region.translate(QPoint(7, -3));
    EXPECT_EQ(region.rects(), QList<QRect>{edges(27, 7, 36, 16)});
    EXPECT_EQ(region.coverage(32, 6), 60);
    EXPECT_EQ(region.coverage(27, 12), 180);
    // The moved rectangle starts at column 27, so a soft value left behind at column 25 would show
    // here.
    EXPECT_EQ(region.coverage(25, 9), 0) << "the old place is free again";
    EXPECT_EQ(region.maskDepth(), 8);
}
