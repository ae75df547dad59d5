// The text stamp's layout rule and its drawing.

#include "image/text_stamp.h"

#include <gtest/gtest.h>

using namespace vorlinex;

namespace {

TEST(TextStampLayout, LinesAndPositionsForEachLayout)
{
    const QString user = QStringLiteral("Garten");
    const QString when = QStringLiteral("13.03.11 12:32:08");
    struct Case {
        bool atBottom, twoLines;
        std::vector<std::pair<QString, int>> lines;
    };
    // From the bottom, the last line starts at 480 - 13 - 6 = 461 and a line above it one
    // character height higher, at 448. From the top, the first line starts at 4 and the second at
    // 4 + 13 = 17. The order in the list counts too: at the top with two lines the date comes
    // first, although it stands below the user text.
    const std::vector<Case> cases{
        {true, true, {{user, 448}, {when, 461}}},
        {true, false, {{user + QLatin1Char(' ') + when, 461}}},
        {false, true, {{when, 17}, {user, 4}}},
        {false, false, {{user + QLatin1Char(' ') + when, 4}}},
    };
    for (const Case &c : cases) {
        const auto lines = stampLayout(user, when, 480, 13, c.atBottom, c.twoLines);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].first) << c.atBottom << c.twoLines;
            EXPECT_EQ(lines[i].y, c.lines[i].second) << c.atBottom << c.twoLines;
        }
    }
}

TEST(TextStampLayout, OneLineKeepsTheSpaceWithAnEmptyUserText)
{
    // The joining space is not dropped, so the date starts one space further in.
    const auto lines = stampLayout(QString(), QStringLiteral("13.03.11 12:32:08"), 480, 13, false, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral(" 13.03.11 12:32:08"));
}

TEST(TextStampText, CharacterHeightAndDateTimeText)
{
    // Points become pixels at 72 points to the inch, rounded to the nearest: 10 * 96 / 72 = 13.3
    // gives 13, and 10 * 120 / 72 = 16.7 gives 17.
    EXPECT_EQ(stampCharacterHeight(10, 96), 13);
    EXPECT_EQ(stampCharacterHeight(12, 96), 16);
    EXPECT_EQ(stampCharacterHeight(10, 120), 17);

    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(stampDateTimeText(QDateTime(QDate(2011, 3, 13), QTime(12, 32, 8)), german),
              QStringLiteral("13.03.11 12:32:08"));
    // At midnight the time is left out and the date stands alone, even half a second past it.
    EXPECT_EQ(stampDateTimeText(QDateTime(QDate(2011, 3, 13), QTime(0, 0, 0, 500)), german),
              QStringLiteral("13.03.11"));
}

TEST(TextStampDrawing, LettersOnlyInsideTheirLineAndInTheirColour)
{
    QImage picture(320, 240, QImage::Format_RGB888);
    picture.fill(Qt::white);
    StampFont font;
    font.family = QStringLiteral("DejaVu Sans");
    font.color = QColor(200, 0, 0);
    const int h = 13;
    drawStampLines(picture, font, h, stampLayout(QStringLiteral("HHHH"), QStringLiteral("8888"), 240, h, true, false));

    int inked = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // The ground is pure white, so any other pixel is ink, the soft edges of letters
            // included.
            if (pixel == qRgb(255, 255, 255))
                continue;
            ++inked;
            // The limit is 240 - 13 - 6 = 221, the very row where the layout puts this line.
            EXPECT_GE(y, 240 - h - 6) << "ink above the line at " << x << "," << y;
            EXPECT_GE(x, kStampLeft);
            // Edges blended with white keep more red than green, so the check holds for them as
            // well.
            EXPECT_GT(qRed(pixel), qGreen(pixel)) << "red text";
        }
    }
    // Without this, a picture left blank would pass every check in the loop.
    EXPECT_GT(inked, 50) << "the text was drawn";
}

} // namespace
