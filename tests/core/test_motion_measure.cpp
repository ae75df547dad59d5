#include "image/motion_measure.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

#include <cstdlib>
#include <random>

namespace vorlinex {
namespace {

QImage filled(QSize size, QRgb color)
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(color);
    return picture;
}

// The measure written out pixel by pixel, for pictures of the same size.
double referenceChange(const QImage &p, const QImage &q)
{
    const auto grey = [](QRgb c) { return (21 * qRed(c) + 71 * qGreen(c) + 8 * qBlue(c)) / 100; };
    long long sum = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            sum += std::abs(grey(p.pixel(x, y)) - grey(q.pixel(x, y)));
    return 100.0 * double(sum) / (255.0 * p.width() * p.height());
}

QImage noise(QSize size, unsigned seed)
{
    QImage picture(size, QImage::Format_RGB888);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = picture.scanLine(y);
        for (int x = 0; x < 3 * size.width(); ++x)
            row[x] = uchar(random());
    }
    return picture;
}

struct ChangeCase {
    const char *name;
    QImage current;
    QImage previous;
    double expected;
};

class ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTest, MeasuresTheMeanGreyDifference)
{
    const ChangeCase &c = GetParam();
    EXPECT_DOUBLE_EQ(pictureChangePercent(c.current, c.previous), c.expected);
    // The measure is symmetric.
    EXPECT_DOUBLE_EQ(pictureChangePercent(c.previous, c.current), c.expected);
}

const QSize kFrame(64, 48);

// A picture whose left half is white, over black elsewhere.
QImage whiteLeftHalf(QSize size)
{
    QImage picture = filled(size, qRgb(0, 0, 0));
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(picture.scanLine(y), 3 * (size.width() / 2), uchar(255));
    return picture;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChangeTest,
    ::testing::Values(
        ChangeCase{"IdenticalFrames", noise(kFrame, 1), noise(kFrame, 1), 0.0},
        ChangeCase{"WhiteToBlack", filled(kFrame, qRgb(255, 255, 255)), filled(kFrame, qRgb(0, 0, 0)), 100.0},
        // Grey 53 against 0: 53 / 255.
        ChangeCase{"RedAgainstBlack", filled(kFrame, qRgb(255, 0, 0)), filled(kFrame, qRgb(0, 0, 0)),
                   100.0 * 53 / 255},
        // Each weight on its own, with the division's rounding down: 71 x 255 / 100 = 181.05.
        ChangeCase{"GreenAgainstBlack", filled(kFrame, qRgb(0, 255, 0)), filled(kFrame, qRgb(0, 0, 0)),
                   100.0 * 181 / 255},
        ChangeCase{"BlueAgainstBlack", filled(kFrame, qRgb(0, 0, 255)), filled(kFrame, qRgb(0, 0, 0)),
                   100.0 * 20 / 255},
        // Grey is taken per picture before the difference: 99 and 100 give 98 / 100 = 0 and 1.
        ChangeCase{"GreyRoundsDownPerPicture", filled(kFrame, qRgb(1, 1, 1)), filled(kFrame, qRgb(0, 1, 2)),
                   100.0 * 1 / 255},
        // A grey difference of 51 everywhere is exactly 20 percent, as a threshold of 20 needs.
        ChangeCase{"ExactlyTwentyPercent", filled(kFrame, qRgb(51, 51, 51)), filled(kFrame, qRgb(0, 0, 0)), 20.0},
        ChangeCase{"HalfThePicture", whiteLeftHalf(kFrame), filled(kFrame, qRgb(0, 0, 0)), 50.0},
        // Only the common top-left area counts: the larger picture's white
        // outside it is never looked at.
        ChangeCase{"CommonTopLeftArea", [] {
                       QImage big = filled(QSize(100, 80), qRgb(255, 255, 255));
                       for (int y = 0; y < 30; ++y)
                           std::fill_n(big.scanLine(y), 3 * 40, uchar(0));
                       return big;
                   }(),
                   filled(QSize(40, 30), qRgb(0, 0, 0)), 0.0},
        ChangeCase{"EmptyPreviousPicture", noise(kFrame, 2), QImage(), 100.0},
        ChangeCase{"BothEmpty", QImage(), QImage(), 100.0},
        ChangeCase{"NotTwentyFourBit", filled(kFrame, qRgb(0, 0, 0)),
                   filled(kFrame, qRgb(0, 0, 0)).convertToFormat(QImage::Format_RGB32), 100.0}),
    [](const auto &info) { return std::string(info.param.name); });

// The row loop runs in wide steps: odd widths leave tails, and views into a
// larger picture have rows longer than their pixels.
TEST(ChangeMeasure, AgreesWithThePixelRuleForEveryWidth)
{
    for (int width : {1, 2, 7, 15, 16, 17, 31, 33, 63, 64, 65, 127, 1281}) {
        const QImage p = noise(QSize(width, 5), unsigned(width));
        const QImage q = noise(QSize(width, 5), unsigned(width) + 1000);
        EXPECT_DOUBLE_EQ(pictureChangePercent(p, q), referenceChange(p, q)) << "width " << width;
    }
}

TEST(ChangeMeasure, ComparesACroppedViewByItsOwnRows)
{
    const QImage p = noise(QSize(90, 40), 7);
    const QImage q = noise(QSize(90, 40), 8);
    const QImage pCrop = p.copy(3, 5, 61, 30);
    const QImage qCrop = q.copy(3, 5, 61, 30);
    // A picture sharing the larger one's rows, so its rows are longer than its pixels.
    const QImage pView(p.constScanLine(5) + 3 * 3, 61, 30, p.bytesPerLine(), QImage::Format_RGB888);
    EXPECT_DOUBLE_EQ(pictureChangePercent(pView, qCrop), referenceChange(pCrop, qCrop));
}

} // namespace
} // namespace vorlinex
