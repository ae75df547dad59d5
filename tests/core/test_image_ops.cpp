#include "image/image_ops.h"
#include "image/region.h"
#include "support/gaussian_weights.h"
#include "support/regions.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

using namespace vorlinex;
using vorlinex::test::edges;
using vorlinex::test::regionOf;

namespace {

QImage filled(int width, int height, QRgb color)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(color);
    return picture;
}

// A colour as readable text, for comparisons that show both sides.
std::string rgbOf(QRgb colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(colour))
        .arg(qGreen(colour))
        .arg(qBlue(colour))
        .arg(qAlpha(colour))
        .toStdString();
}

int sample(const QImage &picture, int x, int y, int channel)
{
    return picture.constScanLine(y)[x * (picture.depth() / 8) + channel];
}

// Hard-edged blocks of different sizes and colours under strong noise: what
// makes a blur approximation show its faults.
QImage blocksAndNoise(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool bright = (x / 7 + y / 11) % 2 == 0;
            const bool band = x > width / 2 && y % 30 < 12;
            const int base[3] = {bright ? 220 : 30, band ? 240 : 60, bright != band ? 200 : 10};
            for (int c = 0; c < 3; ++c)
                picture.scanLine(y)[3 * x + c] = uchar(std::clamp(base[c] + noise(random), 0, 255));
        }
    return picture;
}

// The exact Gaussian, directly convolved: weights exp(-k^2 / 2 sigma^2) for
// |k| <= ceil(4 sigma), normalised to sum 1, edge pixels repeated outwards.
// Returns width x height x channels values.
std::vector<double> exactGaussian(const QImage &picture, double sigma)
{
    const int channels = picture.depth() / 8;
    const int w = picture.width(), h = picture.height();
    const int reach = int(std::ceil(4 * sigma));
    const std::vector<double> weights = vorlinex::test::gaussianWeights(sigma);

    std::vector<double> rows(size_t(w) * h * channels), result(rows.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                double value = 0;
                for (int k = -reach; k <= reach; ++k)
                    value += weights[size_t(k + reach)] * sample(picture, std::clamp(x + k, 0, w - 1), y, c);
                rows[(size_t(y) * w + x) * channels + c] = value;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                double value = 0;
                for (int k = -reach; k <= reach; ++k)
                    value +=
                        weights[size_t(k + reach)] * rows[(size_t(std::clamp(y + k, 0, h - 1)) * w + x) * channels + c];
                result[(size_t(y) * w + x) * channels + c] = value;
            }
    return result;
}

} // namespace

// ---- Gamma ---------------------------------------------------------------

TEST(GammaCorrect, ValuesFollowTheFormula)
{
    struct Case {
        double g;
        int in, out;
    };
    const Case cases[] = {
        {2.0, 64, 128}, {2.0, 0, 0},    {2.0, 255, 255}, {2.0, 1, 16},
        {0.5, 128, 64}, {0.5, 100, 39}, {2.2, 128, 186}, {5.0, 10, 133},
    };
    for (const Case &c : cases) {
        QImage picture = filled(2, 1, qRgb(c.in, c.in, c.in));
        gammaCorrect(picture, c.g);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(sample(picture, 1, 0, channel), c.out) << "g " << c.g << ", v " << c.in;
    }
}

TEST(GammaCorrect, NeutralOrInvalidFactorsChangeNothing)
{
    QImage ramp(256, 1, QImage::Format_RGB888);
    for (int v = 0; v < 256; ++v)
        ramp.setPixel(v, 0, qRgb(v, 255 - v, v / 2));
    for (double g : {1.0, 0.0, -2.0, std::nan("")}) {
        QImage picture = ramp;
        gammaCorrect(picture, g);
        EXPECT_EQ(picture, ramp) << "g " << g;
    }
}

// Noise over the full range of values, with a share of samples at 255 so
// that clipped pixels come and go at random.
QImage randomPicture(int width, int height, unsigned seed)
{
    QImage picture(width, height, QImage::Format_RGB888);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 300);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            picture.scanLine(y)[x] = uchar(std::min(value(random), 255));
    return picture;
}

// ---- White balance -------------------------------------------------------

// Small pictures worked out by hand. The first: the two pixels with a channel
// at 255 stay out of the sums (R 40, G 20, B 30, grey 30), so the gains are
// exactly 0.75, 1.5 and 1; every product then ends in .5 and rounds away from
// zero, and 200 x 1.5 stops at 255. The second: the gains of 0.46 and 3.67 are
// held at 0.5 and 2.
TEST(AutoWhiteBalance, WorkedOutPictures)
{
    struct Case {
        const char *what;
        std::vector<QRgb> before, after;
    };
    const Case cases[] = {
        {"clipped pixels left out, halves rounded up",
         {qRgb(2, 3, 10), qRgb(38, 17, 20), qRgb(255, 200, 3), qRgb(100, 120, 255)},
         {qRgb(2, 5, 10), qRgb(29, 26, 20), qRgb(191, 255, 3), qRgb(75, 180, 255)}},
        {"gains held within 0.5 and 2", {qRgb(240, 60, 30)}, {qRgb(120, 110, 60)}},
        {"a channel without light: nothing to measure",
         {qRgb(100, 0, 50), qRgb(10, 0, 90)},
         {qRgb(100, 0, 50), qRgb(10, 0, 90)}},
        {"every pixel clipped", {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {qRgb(255, 0, 0), qRgb(0, 0, 255)}},
    };
    for (const Case &c : cases) {
        QImage picture(int(c.before.size()), 1, QImage::Format_RGB888);
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, 0, c.before[size_t(x)]);
        autoWhiteBalance(picture);
        for (int x = 0; x < picture.width(); ++x)
            EXPECT_EQ(rgbOf(picture.pixel(x, 0)), rgbOf(c.after[size_t(x)])) << c.what << ", pixel " << x;
    }
}

// The gains computed here from plain per-pixel sums: the picture must come
// out exactly as with them, whatever the width (whole blocks of pixels or not,
// rows longer than 16-bit partial sums hold) and wherever the clipped pixels
// lie.
TEST(AutoWhiteBalance, GainsFollowTheMeansOfTheUnclippedPixels)
{
    for (const QSize size : {QSize(203, 150), QSize(8000, 2), QSize(16, 3), QSize(7, 5), QSize(1, 1)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QImage picture = randomPicture(size.width(), size.height(), 11);
        // A cast, so that the gains differ from 1.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                uchar *blue = picture.scanLine(y) + 3 * x + 2;
                *blue = uchar(*blue * 2 / 3);
            }
        std::array<double, 3> sums{};
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const uchar *pixel = picture.constScanLine(y) + 3 * x;
                if (pixel[0] != 255 && pixel[1] != 255 && pixel[2] != 255)
                    for (int c = 0; c < 3; ++c)
                        sums[size_t(c)] += pixel[c];
            }
        QImage expected = picture;
        if (sums[0] > 0 && sums[1] > 0 && sums[2] > 0) {
            const double grey = (sums[0] + sums[1] + sums[2]) / 3;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < 3 * size.width(); ++x) {
                    uchar &v = expected.scanLine(y)[x];
                    v = uchar(std::min(255L, std::lround(v * std::clamp(grey / sums[size_t(x % 3)], 0.5, 2.0))));
                }
        }
        autoWhiteBalance(picture);
        EXPECT_EQ(picture, expected);
    }
}

// The production measures the white balance before gamma and applies both in
// one pass: that must give exactly what the two one after the other give.
TEST(ChannelTables, ChainedWhiteBalanceAndGammaEqualTheTwoInTurn)
{
    const QImage original = randomPicture(320, 240, 5);
    for (double g : {1.5, 0.4, 2.2}) {
        QImage inTurn = original;
        autoWhiteBalance(inTurn);
        gammaCorrect(inTurn, g);

        const std::optional<ChannelTables> balance = whiteBalanceTables(original);
        const std::optional<ChannelTables> gamma = gammaTables(g);
        ASSERT_TRUE(balance && gamma);
        QImage chained = original;
        applyChannelTables(chained, chainTables(*balance, *gamma));
        EXPECT_EQ(chained, inTurn) << "g " << g;
    }
    EXPECT_FALSE(gammaTables(1.0));
    EXPECT_FALSE(whiteBalanceTables(filled(4, 4, qRgb(0, 0, 0))));
    EXPECT_FALSE(whiteBalanceTables(QImage()));
}

TEST(AutoWhiteBalance, RemovesAColourCast)
{
    QImage picture(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int grey = 30 + 2 * x + y;
            picture.setPixel(x, y, qRgb(std::min(255, grey * 6 / 5), grey, grey * 3 / 4));
        }
    const auto channelMeans = [](const QImage &p) {
        std::array<double, 3> means{};
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    means[size_t(c)] += sample(p, x, y, c) / double(p.width() * p.height());
        return means;
    };
    const auto spread = [](const std::array<double, 3> &m) {
        return *std::max_element(m.begin(), m.end()) - *std::min_element(m.begin(), m.end());
    };
    const double before = spread(channelMeans(picture));
    ASSERT_GT(before, 40);

    autoWhiteBalance(picture);
    EXPECT_LT(spread(channelMeans(picture)), 2.0);
}

TEST(AutoWhiteBalance, LeavesANeutralPictureNearlyAlone)
{
    QImage neutral(64, 48, QImage::Format_RGB888);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int grey = 30 + 3 * x;
            neutral.setPixel(x, y, qRgb(grey + noise(random), grey + noise(random), grey + noise(random)));
        }
    QImage balanced = neutral;
    autoWhiteBalance(balanced);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(sample(balanced, x, y, c) - sample(neutral, x, y, c)), 1) << x << "," << y;

    // Nothing to measure a cast on: black stays black instead of dividing by zero.
    QImage black = filled(8, 8, qRgb(0, 0, 0));
    autoWhiteBalance(black);
    EXPECT_EQ(black, filled(8, 8, qRgb(0, 0, 0)));
}

// ---- Sharpen -------------------------------------------------------------

TEST(Sharpen, LeavesAFlatPictureUnchanged)
{
    for (int intensity : {1, 50, 100}) {
        QImage picture = filled(9, 7, qRgb(10, 128, 250));
        sharpen(picture, intensity);
        EXPECT_EQ(picture, filled(9, 7, qRgb(10, 128, 250))) << intensity;
    }
}

TEST(Sharpen, RaisesTheContrastOfAnEdgeByTheIntensity)
{
    // A vertical edge 50 | 150: the Laplacian is -100 just left of it and +100
    // just right, so the change there is -+n levels, clamped.
    struct Case {
        int intensity, darkSide, brightSide;
    };
    const Case cases[] = {{1, 49, 151}, {20, 30, 170}, {100, 0, 250}, {0, 50, 150}, {-5, 50, 150}};
    for (const Case &c : cases) {
        QImage picture(10, 5, QImage::Format_RGB888);
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 5; ++y)
                picture.setPixel(x, y, x < 5 ? qRgb(50, 50, 50) : qRgb(150, 150, 150));
        sharpen(picture, c.intensity);
        for (int y = 0; y < 5; ++y) {
            // Edge rows included: the replicated neighbours above and below add nothing.
            EXPECT_EQ(sample(picture, 4, y, 1), c.darkSide) << c.intensity;
            EXPECT_EQ(sample(picture, 5, y, 1), c.brightSide) << c.intensity;
            EXPECT_EQ(sample(picture, 0, y, 1), 50);
            EXPECT_EQ(sample(picture, 3, y, 1), 50);
            EXPECT_EQ(sample(picture, 6, y, 1), 150);
            EXPECT_EQ(sample(picture, 9, y, 1), 150);
        }
    }
}

// The fast sharpening against the formula worked out sample by sample on a
// random picture, for intensities across the range and beyond, and for sizes
// where the work is split between threads, pictures one pixel wide or high
// and rows that end inside a vector's width.
TEST(Sharpen, EqualsTheFormulaOnARandomPicture)
{
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (const QSize size : {QSize(321, 200), QSize(1, 9), QSize(9, 1), QSize(2, 2), QSize(37, 5)}) {
        const QImage original = randomPicture(size.width(), size.height(), 3);
        const int w = size.width(), h = size.height();
        const auto at = [&](int x, int y, int c) {
            return int(original.constScanLine(std::clamp(y, 0, h - 1))[3 * std::clamp(x, 0, w - 1) + c]);
        };
        for (int intensity : {1, 2, 37, 99, 100, 250}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << ", intensity " << intensity);
            const int n = std::min(intensity, 100);
            QImage expected = original;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const int v = at(x, y, c);
                        const int laplacian =
                            4 * v - at(x, y - 1, c) - at(x, y + 1, c) - at(x - 1, y, c) - at(x + 1, y, c);
                        expected.scanLine(y)[3 * x + c] =
                            uchar(std::clamp(v + floorDiv(n * laplacian + 50, 100), 0, 255));
                    }
            QImage sharpened = original;
            sharpen(sharpened, intensity);
            ASSERT_EQ(sharpened, expected);
        }
    }
}

// The production hands the colour tables to the sharpening so that both go
// over the picture in one pass: the same as the two one after the other, also
// across the rows where the work is split between threads.
TEST(Sharpen, WithTablesFirstEqualsTablesThenSharpen)
{
    const ChannelTables tables = chainTables(*gammaTables(0.6), *gammaTables(1.9));
    ChannelTables scrambled = tables;
    std::mt19937 random(4);
    for (auto &table : scrambled)
        std::shuffle(table.begin(), table.end(), random);
    for (const QSize size : {QSize(321, 200), QSize(5, 1), QSize(1, 6)}) {
        const QImage original = randomPicture(size.width(), size.height(), 8);
        for (const ChannelTables *t : {&tables, static_cast<const ChannelTables *>(&scrambled)})
            for (int intensity : {0, 3, 100}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", intensity " << intensity);
                QImage inTurn = original;
                applyChannelTables(inTurn, *t);
                sharpen(inTurn, intensity);
                QImage together = original;
                sharpen(together, intensity, t);
                ASSERT_EQ(together, inTurn);
            }
    }
}

// ---- Masked blur ---------------------------------------------------------

// The fast blur against the exact Gaussian inside the region, and not one
// pixel changed outside it. The regions cover the edge rule (whole picture),
// a window far from the picture's edges (small sigma) and one the growth
// clips (large sigma), two separate rectangles, and the largest sigma, where
// a recursive filter is most at risk of losing precision.
TEST(BlurMasked, MatchesTheExactGaussianInsideAndTouchesNothingOutside)
{
    struct Case {
        double sigma;
        QList<QRect> rects;
    };
    const QList<Case> cases = {
        {1, {edges(0, 0, 191, 127)}},   {1, {edges(30, 25, 120, 90)}},
        {3, {edges(0, 0, 191, 127)}},   {3, {edges(5, 5, 40, 30), edges(100, 70, 150, 110)}},
        {10, {edges(30, 25, 120, 90)}}, {40, {edges(0, 0, 191, 127)}},
        {40, {edges(60, 10, 70, 100)}}, {200, {edges(20, 20, 170, 100)}}, // the largest setting
    };
    // Large enough for the work to be shared between threads.
    const QImage original = blocksAndNoise(192, 128);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << ", first rect " << c.rects.first().x());
        const Region region = regionOf(original.size(), c.rects);
        const std::vector<double> exact = exactGaussian(original, c.sigma);
        QImage blurred = original;
        blurMasked(blurred, region, c.sigma);

        double largest = 0, total = 0;
        int inside = 0;
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    if (region.coverage(x, y) == 0) {
                        ASSERT_EQ(sample(blurred, x, y, ch), sample(original, x, y, ch)) << x << "," << y;
                        continue;
                    }
                    const double error =
                        std::abs(sample(blurred, x, y, ch) - exact[(size_t(y) * original.width() + x) * 3 + ch]);
                    largest = std::max(largest, error);
                    total += error;
                    ++inside;
                }
        // Required are 4 levels at most and 1 on average; the filter keeps within
        // rounding, so tighter limits also catch a window grown too little.
        EXPECT_LE(largest, 1.0);
        EXPECT_LE(total / inside, 0.5);
    }
}

TEST(BlurMasked, FadesAcrossAFeatheredEdge)
{
    const QImage original = blocksAndNoise(120, 90);
    Region region = regionOf(original.size(), {edges(30, 20, 80, 60)});
    featherMask(region, 4);
    const double sigma = 5;
    const std::vector<double> exact = exactGaussian(original, sigma);
    QImage blurred = original;
    blurMasked(blurred, region, sigma);

    int partly = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const int cov = region.coverage(x, y);
            partly += cov > 0 && cov < 255;
            for (int ch = 0; ch < 3; ++ch) {
                const int before = sample(original, x, y, ch);
                const double expected = (cov * exact[(size_t(y) * 120 + x) * 3 + ch] + (255 - cov) * before) / 255;
                if (cov == 0)
                    ASSERT_EQ(sample(blurred, x, y, ch), before) << x << "," << y;
                else
                    ASSERT_NEAR(sample(blurred, x, y, ch), expected, 1.0) << x << "," << y << " cov " << cov;
            }
        }
    EXPECT_GT(partly, 500); // the edge really is graded
    EXPECT_EQ(region.coverage(55, 40), 255);
}

TEST(BlurMasked, HarmlessInput)
{
    const QImage original = blocksAndNoise(40, 30);
    const Region region = regionOf(original.size(), {edges(5, 5, 30, 20)});
    struct Case {
        const char *what;
        Region region;
        double sigma;
    };
    const QList<Case> unchanged = {
        {"empty region", Region(original.size()), 5},
        {"sigma 0", region, 0},
        {"negative sigma", region, -3},
        {"region off the picture", regionOf(QSize(200, 200), {edges(100, 100, 150, 150)}), 5},
    };
    for (const Case &c : unchanged) {
        QImage picture = original;
        blurMasked(picture, c.region, c.sigma);
        EXPECT_EQ(picture, original) << c.what;
    }

    // A region drawn on a larger picture blurs the part that lies on this one.
    QImage picture = original;
    blurMasked(picture, regionOf(QSize(400, 300), {edges(20, 10, 399, 299)}), 1e9);
    EXPECT_EQ(picture.pixel(5, 5), original.pixel(5, 5));
    EXPECT_NE(picture.copy(20, 10, 20, 20), original.copy(20, 10, 20, 20));

    QImage null;
    blurMasked(null, region, 5);
    EXPECT_TRUE(null.isNull());
}

// ---- Feathering ----------------------------------------------------------

TEST(FeatherMask, WidthZeroLeavesTheRegionAlone)
{
    Region region = regionOf(QSize(50, 40), {edges(10, 10, 30, 25)});
    const Region before = region;
    featherMask(region, 0);
    EXPECT_EQ(region, before);
    EXPECT_EQ(region.maskDepth(), 1);
}

TEST(FeatherMask, GradesTheEdgeLikeAGaussian)
{
    // The rectangle touches the picture's left border: there the edge is
    // repeated outwards, so the mask stays full up to the border.
    const int width = 3;
    Region region = regionOf(QSize(80, 60), {edges(0, 20, 40, 39)});
    const QImage hard = region.mask();
    featherMask(region, width);
    ASSERT_EQ(region.maskDepth(), 8);

    const std::vector<double> exact = exactGaussian(hard, width);
    const QRect grown = edges(0, 5, 55, 54); // bounding box grown by 5 x 3, clipped
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            if (grown.contains(x, y))
                ASSERT_NEAR(region.coverage(x, y), exact[size_t(y) * 80 + x], 1.0) << x << "," << y;
            else
                ASSERT_EQ(region.coverage(x, y), 0) << x << "," << y;
        }
    EXPECT_EQ(region.coverage(0, 30), 255);
    EXPECT_EQ(region.coverage(20, 30), 255);
    // Across the right edge at x = 40 / 41: just over one half inside, just under outside.
    EXPECT_GT(region.coverage(40, 30), 128);
    EXPECT_LT(region.coverage(40, 30), 160);
    EXPECT_LT(region.coverage(41, 30), 128);
    EXPECT_GT(region.coverage(41, 30), 96);
    for (int x = 34; x < 48; ++x)
        EXPECT_GE(region.coverage(x, 30), region.coverage(x + 1, 30)) << x;
}

// ---- Shadows -------------------------------------------------------------

TEST(SoftShadow, EnlargesByTheRuleAndKeepsThePictureOpaqueInTheMiddle)
{
    struct Case {
        int radius, x, y, enlargement;
    };
    const Case cases[] = {{10, 0, 0, 50}, {2, -100, 0, 210}, {2, 0, 30, 70}, {3, 7, -9, 33}, {0, 0, 0, 1}};
    const QImage picture = blocksAndNoise(40, 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " offset " << c.x << "," << c.y);
        EXPECT_EQ(softShadowEnlargement(c.radius, c.x, c.y), c.enlargement);
        const QImage framed = softShadow(picture, c.radius, c.x, c.y, qRgb(0, 0, 0));
        ASSERT_EQ(framed.format(), QImage::Format_RGBA8888);
        ASSERT_EQ(framed.size(), picture.size() + QSize(c.enlargement, c.enlargement));
        const int margin = c.enlargement / 2;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(framed.pixel(x + margin, y + margin), picture.pixel(x, y) | 0xff000000u);
        if (c.enlargement > 1) {
            EXPECT_EQ(qAlpha(framed.pixel(0, 0)), 0);
        }
    }
}

TEST(SoftShadow, LiesOnTheSideOfTheOffset)
{
    const QImage picture = filled(40, 30, qRgb(255, 255, 255));
    const QImage framed = softShadow(picture, 4, 12, 0, qRgb(10, 20, 30)); // enlargement 44, margin 22
    const int middle = 22 + 15;
    const QRgb right = framed.pixel(22 + 40 + 4, middle);
    EXPECT_EQ(right & 0xffffff, qRgb(10, 20, 30) & 0xffffff);
    EXPECT_EQ(qAlpha(right), 255); // 4 pixels right of the picture, 8 inside the shifted shadow
    EXPECT_EQ(qAlpha(framed.pixel(22 - 4, middle)), 0);
    const int edge = qAlpha(framed.pixel(22 + 12 + 39, middle)); // the shadow's own last column
    EXPECT_GT(edge, 128);
    EXPECT_LT(edge, 170);
    // Partly transparent: the shadow fades out before the canvas ends.
    EXPECT_LT(qAlpha(framed.pixel(22 + 12 + 40 + 6, middle)), 20);
}

TEST(InnerShadow, ShadesTheEdgesInwardsAndLeavesTheMiddle)
{
    const QImage white = filled(80, 60, qRgb(255, 255, 255));
    QImage shaded = white;
    innerShadow(shaded, 10, 0, 0, qRgb(0, 0, 0));
    ASSERT_EQ(shaded.size(), white.size());
    ASSERT_EQ(shaded.format(), QImage::Format_RGB888);
    const auto grey = [&shaded](int x, int y) { return sample(shaded, x, y, 1); };
    // On white under black a pixel keeps 255 Fx Fy, rounded; sigma is 5.
    // Mid-row, Fy is 1 and Fx(0) = Phi(0.1) = 0.5398: about one half on the edge.
    const int row[] = {138, 158, 176, 193, 208, 220, 230, 238, 244, 248, 250, 252, 253, 254};
    for (int x = 0; x < int(std::size(row)); ++x)
        EXPECT_EQ(grey(x, 30), row[x]) << x;
    EXPECT_EQ(grey(40, 30), 255);
    EXPECT_EQ(grey(0, 0), 74);                                                // darker in the corner: 0.5398 squared
    for (const QPoint edge : {QPoint(40, 0), QPoint(40, 59), QPoint(79, 30)}) // symmetric without an offset
        EXPECT_EQ(grey(edge.x(), edge.y()), 138) << edge.x() << "," << edge.y();
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(sample(shaded, 0, 30, ch), 138) << ch;

    // An offset moves the shadow: full over its width on the left and top, gone on the right.
    // With sigma 1, column 6 is the shifted picture's edge (Fx = Phi(0.5)), column 7 one further in.
    QImage shifted = white;
    innerShadow(shifted, 2, 6, 6, qRgb(0, 0, 255));
    const std::pair<QPoint, QRgb> shiftedPixels[] = {
        {QPoint(2, 30), qRgb(0, 0, 255)},      {QPoint(40, 2), qRgb(0, 0, 255)},
        {QPoint(6, 30), qRgb(176, 176, 255)},  {QPoint(7, 30), qRgb(238, 238, 255)},
        {QPoint(79, 30), qRgb(255, 255, 255)}, {QPoint(79, 59), qRgb(255, 255, 255)},
    };
    for (const auto &[at, colour] : shiftedPixels)
        EXPECT_EQ(rgbOf(shifted.pixel(at)), rgbOf(colour)) << at.x() << "," << at.y();
}

// Worked out pixel by pixel: opacity round(255 - 255 Fx Fy), Fx the share of a
// Gaussian of standard deviation radius / 2 around the column's centre that
// falls on the shifted width, Fy likewise, mixed with rounding by 255. The
// shares come from integrating the Gaussian's density numerically, not from
// its closed form. Where the opacity lies a hair from a half, the code's single
// precision may round either way, so both are accepted there.
TEST(InnerShadow, EqualsThePixelByPixelFormulaOnARandomPicture)
{
    struct Case {
        int radius, offsetX, offsetY;
        QRgb color;
    };
    const Case cases[] = {
        {10, 0, 0, qRgb(0, 0, 0)}, {3, 6, -4, qRgb(200, 40, 90)}, {100, -100, 100, qRgb(255, 255, 255)}};
    const QImage original = randomPicture(203, 150, 9);
    const int w = original.width(), h = original.height();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " offset " << c.offsetX << "," << c.offsetY);
        const double sigma = c.radius / 2.0;
        // Simpson's rule over the part of [begin, end] within 12 sigma of the centre.
        const auto share = [sigma](int pixel, double begin, double end) {
            const double centre = pixel + 0.5;
            const double from = std::max(begin, centre - 12 * sigma), to = std::min(end, centre + 12 * sigma);
            if (from >= to)
                return 0.0;
            const auto density = [&](double t) {
                return std::exp(-(t - centre) * (t - centre) / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
            };
            const int steps = 4000;
            const double step = (to - from) / steps;
            double sum = density(from) + density(to);
            for (int i = 1; i < steps; ++i)
                sum += density(from + i * step) * (i % 2 == 1 ? 4 : 2);
            return sum * step / 3;
        };
        std::vector<double> fx(static_cast<size_t>(w)), fy(static_cast<size_t>(h));
        for (int x = 0; x < w; ++x)
            fx[size_t(x)] = share(x, c.offsetX, c.offsetX + w);
        for (int y = 0; y < h; ++y)
            fy[size_t(y)] = share(y, c.offsetY, c.offsetY + h);
        const int shade[3] = {qRed(c.color), qGreen(c.color), qBlue(c.color)};
        QImage shaded = original;
        innerShadow(shaded, c.radius, c.offsetX, c.offsetY, c.color);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double exact = 255 - 255 * fx[size_t(x)] * fy[size_t(y)];
                const int rounded = std::max(int(std::floor(exact + 0.5)), 0);
                const bool nearHalf = std::abs(exact - std::floor(exact) - 0.5) < 1e-3;
                const int other = std::max(exact - std::floor(exact) < 0.5 ? rounded + 1 : rounded - 1, 0);
                for (int ch = 0; ch < 3; ++ch) {
                    const int v = sample(original, x, y, ch);
                    const auto mixed = [&](int opacity) {
                        return (v * (255 - opacity) + shade[ch] * opacity + 127) / 255;
                    };
                    const int got = sample(shaded, x, y, ch);
                    if (got != mixed(rounded) && !(nearHalf && got == mixed(other)) && wrong++ < 5)
                        ADD_FAILURE() << x << "," << y << " channel " << ch << ": " << got << ", expected "
                                      << mixed(rounded) << " (opacity " << exact << ")";
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- Flattening ----------------------------------------------------------

TEST(FlattenOntoWhite, MixesByAlphaWithIntegerDivision)
{
    struct Case {
        int alpha, value, flattened;
    };
    const Case cases[] = {{0, 0, 255},   {0, 77, 255},    {128, 0, 127}, {255, 0, 0},
                          {255, 77, 77}, {200, 100, 133}, {1, 255, 255}};
    QImage picture(int(std::size(cases)), 1, QImage::Format_RGBA8888);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        uchar *pixel = picture.scanLine(0) + 4 * i;
        pixel[0] = pixel[1] = pixel[2] = uchar(cases[i].value);
        pixel[3] = uchar(cases[i].alpha);
    }
    flattenOntoWhite(picture);
    ASSERT_EQ(picture.format(), QImage::Format_RGB888);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(sample(picture, i, 0, c), cases[i].flattened) << "alpha " << cases[i].alpha;
        const QRgb colour = qRgba(cases[i].value, cases[i].value, cases[i].value, cases[i].alpha);
        EXPECT_EQ(qRed(blendColor(qRgb(255, 255, 255), colour, cases[i].alpha, 255)), cases[i].flattened);
    }
}

TEST(FlattenOntoWhite, TurnsTheSoftFrameIntoAnOpaquePicture)
{
    const QImage picture = blocksAndNoise(30, 20);
    QImage framed = softShadow(picture, 2, 0, 0, qRgb(0, 0, 0));
    flattenOntoWhite(framed);
    ASSERT_EQ(framed.format(), QImage::Format_RGB888);
    EXPECT_EQ(framed.copy(5, 5, 30, 20), picture);
    EXPECT_EQ(framed.pixel(0, 0), qRgb(255, 255, 255));
    const int besideThePicture = qRed(framed.pixel(4, 15)); // the shadow's fringe, greyed
    EXPECT_GT(besideThePicture, 150);
    EXPECT_LT(besideThePicture, 200);
}

TEST(blendColor, MixesEveryByte)
{
    struct Case {
        QRgb p, q;
        int c, d;
        QRgb mixed;
    };
    const Case cases[] = {
        {0xffffffff, 0xff000000, 128, 255, 0xff7f7f7f}, {0x00102030, 0xff405060, 1, 2, 0x7f283848},
        {0x11223344, 0x55667788, 0, 10, 0x11223344},    {0x11223344, 0x55667788, 10, 10, 0x55667788},
        {0x11223344, 0x55667788, 99, 10, 0x55667788}, // c beyond d counts as d
        {0x11223344, 0x55667788, 5, 0, 0x11223344},   // no divisor: p
    };
    for (const Case &c : cases)
        EXPECT_EQ(blendColor(c.p, c.q, c.c, c.d), c.mixed) << std::hex << c.p << " " << c.q << " " << std::dec << c.c;
}

// ---- Every operation ------------------------------------------------------

TEST(ImageOps, AcceptOtherFormatsAndNullPictures)
{
    // What each makes of the colour (40, 90, 140) in the middle of 16 x 12:
    // white balance gains 2, 1 and 9/14; gamma 255 sqrt(v / 255); the inner
    // shadow's opacity there round(255 - 255 x 0.9983 x 0.9814) = 5.
    struct Operation {
        const char *what;
        std::function<void(QImage &)> run;
        QRgb expectedMiddle;
    };
    const QList<Operation> operations = {
        {"white balance", [](QImage &p) { autoWhiteBalance(p); }, qRgb(80, 90, 90)},
        {"gamma", [](QImage &p) { gammaCorrect(p, 2.0); }, qRgb(101, 151, 189)},
        {"sharpen", [](QImage &p) { sharpen(p, 50); }, qRgb(40, 90, 140)},
        {"inner shadow", [](QImage &p) { innerShadow(p, 5, 1, 1, qRgb(0, 0, 0)); }, qRgb(39, 88, 137)},
        {"soft shadow", [](QImage &p) { p = softShadow(p, 5, 1, 1, qRgb(0, 0, 0)); }, qRgb(40, 90, 140)},
        {"flatten", [](QImage &p) { flattenOntoWhite(p); }, qRgb(40, 90, 140)},
    };
    for (const auto &[what, operation, expectedMiddle] : operations) {
        QImage null;
        operation(null);
        EXPECT_TRUE(null.isNull()) << what;

        QImage screen(16, 12, QImage::Format_RGB32);
        screen.fill(qRgb(40, 90, 140));
        operation(screen);
        EXPECT_TRUE(screen.format() == QImage::Format_RGB888 || screen.format() == QImage::Format_RGBA8888) << what;
        EXPECT_GE(screen.width(), 16) << what;
        // Red, green and blue kept apart: the middle pixel, found where the
        // soft shadow's margin of 13 puts it.
        const int margin = (screen.width() - 16) / 2;
        EXPECT_EQ(rgbOf(screen.pixel(8 + margin, 6 + margin)), rgbOf(expectedMiddle)) << what;
    }
}
