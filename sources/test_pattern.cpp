/*
 * Builds test frames as lists of solid rectangles, paints them into an RGB image and reads the
 * frame number back out of such a picture. Painting follows list order, bars first, so a later
 * rectangle covers an earlier one. Drawing and reading share one helper for the strip's geometry,
 * so a picture must be read at the size it was drawn. No state is kept: the same arguments give
 * the same frame.
 */
#include "sources/test_pattern.h"

#include <array>

namespace vorlinex {

namespace {

int even(int value)
{
    return value & ~1;
}

// Seven segments a..g of a digit, as bits 0..6.
constexpr std::array<std::uint8_t, 10> kSegments{0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

// The bar colours, bright to dark as on a studio test card.
constexpr std::array<std::array<std::uint8_t, 3>, 8> kBars{{
    {235, 235, 235},
    {235, 235, 16},
    {16, 235, 235},
    {16, 235, 16},
    {235, 16, 235},
    {235, 16, 16},
    {16, 16, 235},
    {16, 16, 16},
}};

struct NumberStrip {
    int block = 0; // side of one block
    int y = 0;     // top of the strip
};

NumberStrip numberStrip(int width, int height)
{
    // The width holds the 24 blocks plus 8 spare ones for the margins. At 640x480 that gives
    // blocks of 20 and a top of 480 - 20 - 12 = 448; below a width of 64 the block is 0.
    const int block = even(width / (kPatternNumberBits + 8));
    return {block, height - block - even(height / 40)};
}

// `digit` must be 0 to 9 because it indexes the segment table directly, and `unit` must be even to
// keep the edges even.
void addDigit(std::vector<PatternRect> &rects, int digit, int x, int y, int unit)
{
    const int w = 4 * unit;
    const int h = 7 * unit;
    const int half = 3 * unit;
    const std::array<PatternRect, 7> segments{{
        {x, y, w, unit},               // a
        {x + w - unit, y, unit, half}, // b (right edge, thickness one unit, even by construction)
        {x + w - unit, y + half, unit, h - half},
        {x, y + h - unit, w, unit},
        {x, y + half, unit, h - half},
        {x, y, unit, half},
        {x, y + half, w, unit},
    }};
    for (int s = 0; s < 7; ++s) {
        if (kSegments[std::size_t(digit)] & (1 << s)) {
            PatternRect r = segments[std::size_t(s)];
            r.red = r.green = r.blue = 235;
            rects.push_back(r);
        }
    }
}

void fill(QImage &image, const PatternRect &r)
{
    const QRect area = QRect(r.x, r.y, r.width, r.height).intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar *p = image.scanLine(y) + 3 * area.left();
        for (int x = 0; x < area.width(); ++x, p += 3) {
            p[0] = r.red;
            p[1] = r.green;
            p[2] = r.blue;
        }
    }
}

} // namespace

std::vector<PatternRect> patternBackground(int width, int height)
{
    std::vector<PatternRect> rects;
    const int bar = even(width / int(kBars.size()));
    for (std::size_t i = 0; i < kBars.size(); ++i) {
        const int x = int(i) * bar;
        // The last bar takes the rounding rest: at width 650 seven bars are 80 wide and the last
        // is 90, so no column stays unpainted.
        const int w = i + 1 == kBars.size() ? width - x : bar;
        rects.push_back({x, 0, w, height, kBars[i][0], kBars[i][1], kBars[i][2]});
    }
    return rects;
}

std::vector<PatternRect> patternForeground(PatternKind kind, std::uint32_t number, int width, int height)
{
    std::vector<PatternRect> rects;
    if (kind == PatternKind::Still)
        return rects;

    // The box crosses the picture in about four seconds.
    const int box = even(height / 6);
    // At 1280x720 the box is 120, the travel 1160 and the step 10, so frame 116 is back at the
    // left edge. The lower bound of 2 keeps the divisor from being zero.
    const int travel = std::max(2, width - box);
    const int step = std::max(2, even(travel / 100));
    const int boxX = even(int((number * std::uint32_t(step)) % std::uint32_t(travel)));
    rects.push_back({boxX, height / 3, box, box, 240, 128, 16});

    // The running clock: minutes, seconds and frames of the stream's time.
    const int unit = std::max(2, even(width / 160));
    const std::uint32_t seconds = number / kPatternFramesPerSecond;
    // Frame 1637 is second 65 and frame 12, shown as 01 05 12; the clock starts again after an
    // hour.
    const int digits[6] = {int(seconds / 600 % 6),
                           int(seconds / 60 % 10),
                           int(seconds % 60 / 10),
                           int(seconds % 10),
                           int(number % kPatternFramesPerSecond / 10),
                           int(number % kPatternFramesPerSecond % 10)};
    const int cell = 6 * unit;
    rects.push_back({unit * 2, unit * 2, cell * 6 + unit * 4, 11 * unit, 16, 16, 16});
    for (int i = 0; i < 6; ++i)
        addDigit(rects, digits[i], unit * 4 + i * cell + (i / 2) * unit, unit * 4, unit);

    // The number, lowest bit on the left, on a black strip.
    const NumberStrip strip = numberStrip(width, height);
    const int left = strip.block * 4;
    rects.push_back({left - strip.block, strip.y - strip.block / 2, strip.block * (kPatternNumberBits + 2),
                     strip.block * 2, 16, 16, 16});
    // Clear bits draw nothing and stay black. Bits from 24 up are dropped, so the shown number
    // repeats after 16777216 frames.
    for (int bit = 0; bit < kPatternNumberBits; ++bit) {
        if (number & (1u << bit))
            rects.push_back({left + bit * strip.block, strip.y, strip.block, strip.block, 235, 235, 235});
    }
    return rects;
}

QImage patternImage(PatternKind kind, std::uint32_t number, int width, int height)
{
    // The image starts uninitialised; the bars cover every pixel and so must be painted first.
    QImage image(width, height, QImage::Format_RGB888);
    for (const PatternRect &r : patternBackground(width, height))
        fill(image, r);
    for (const PatternRect &r : patternForeground(kind, number, width, height))
        fill(image, r);
    return image;
}

std::optional<std::uint32_t> readPatternNumber(const QImage &picture)
{
    const NumberStrip strip = numberStrip(picture.width(), picture.height());
    // Pictures narrower than 128 are refused, and so is a null one, whose width is 0.
    if (strip.block < 4)
        return std::nullopt;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int left = strip.block * 4;
    const int y = strip.y + strip.block / 2;
    auto brightness = [&](int x) { return qGray(rgb.pixel(x, y)); };
    // The strip's black margin left of the first block tells a numbered frame from any other.
    if (brightness(left - strip.block / 2) > 64)
        return std::nullopt;
    std::uint32_t number = 0;
    for (int bit = 0; bit < kPatternNumberBits; ++bit) {
        const int level = brightness(left + bit * strip.block + strip.block / 2);
        // Drawn levels are 235 and 16. Losses may shift them, but a level from 97 to 160 is
        // undecided and rejects the whole number.
        if (level > 160)
            number |= 1u << bit;
        else if (level > 96)
            return std::nullopt;
    }
    return number;
}

} // namespace vorlinex
