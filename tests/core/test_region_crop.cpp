#include "image/region_crop.h"
#include "support/regions.h"

#include <gtest/gtest.h>

using namespace vorlinex;
using vorlinex::test::edges;

namespace {

const QRgb kSilver = qRgb(192, 192, 192);

QImage samplePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uchar *pixel = picture.scanLine(y) + 3 * x;
            pixel[0] = uchar(x * 7), pixel[1] = uchar(y * 5), pixel[2] = uchar((x + y) * 3);
        }
    return picture;
}

// The crop computed pixel by pixel, to hold the fast one against.
QImage referenceCrop(const QImage &picture, const Region &region)
{
    const QRect box = region.boundingBox() & picture.rect();
    QImage expected(box.size(), QImage::Format_RGB888);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QPoint at = box.topLeft() + QPoint(x, y);
            expected.setPixel(x, y, region.coverage(at.x(), at.y()) > 0 ? picture.pixel(at) : kSilver);
        }
    return expected;
}

} // namespace

TEST(RegionCrop, TwoRectanglesWithSilverBetween)
{
    const QImage picture = samplePicture(101, 77);
    Region region(picture.size());
    region.selectRect(edges(10, 5, 40, 30));
    region.addRect(edges(60, 20, 90, 70));

    const QImage cropped = cropToRegion(picture, region, kSilver);
    ASSERT_EQ(cropped.format(), QImage::Format_RGB888);
    EXPECT_EQ(cropped.size(), QSize(81, 66));
    EXPECT_EQ(cropped.pixel(0, 0), picture.pixel(10, 5));
    EXPECT_EQ(cropped.pixel(80, 65), picture.pixel(90, 70));
    EXPECT_EQ(cropped.pixel(0, 65), kSilver); // below the first, left of the second rectangle
    EXPECT_EQ(cropped.pixel(80, 0), kSilver); // above the second rectangle
    EXPECT_EQ(cropped, referenceCrop(picture, region));
}

TEST(RegionCrop, FeatheredMaskCountsEveryTouchedPixel)
{
    const QImage picture = samplePicture(50, 40);
    Region region(picture.size());
    region.selectRect(edges(10, 10, 30, 30));
    region.addRect(edges(20, 5, 25, 8));
    region.setMaskDepth(8);
    QImage feathered = region.mask().copy();
    feathered.scanLine(9)[15] = 1;  // faint edge inside the bounding box
    feathered.scanLine(20)[20] = 0; // a hole
    ASSERT_TRUE(region.setMask(feathered));

    const QImage cropped = cropToRegion(picture, region, kSilver);
    EXPECT_EQ(cropped.pixel(15 - 10, 9 - 5), picture.pixel(15, 9));
    EXPECT_EQ(cropped.pixel(20 - 10, 20 - 5), kSilver);
    EXPECT_EQ(cropped, referenceCrop(picture, region));
}

TEST(RegionCrop, PictureAndRegionSizesThatDoNotMatch)
{
    const QImage picture = samplePicture(60, 50);

    // No region: the whole picture, unchanged; 32-bit grabs come back as 24-bit.
    EXPECT_EQ(cropToRegion(picture, Region(picture.size()), kSilver), picture);
    EXPECT_EQ(cropToRegion(picture.convertToFormat(QImage::Format_RGB32), Region(), kSilver), picture);

    // A region drawn on a larger picture and not fitted: cut to what lies on this one.
    Region larger(QSize(100, 100));
    larger.selectRect(edges(40, 30, 90, 90));
    const QImage cropped = cropToRegion(picture, larger, kSilver);
    EXPECT_EQ(cropped.size(), QSize(20, 20));
    EXPECT_EQ(cropped, referenceCrop(picture, larger));
}
