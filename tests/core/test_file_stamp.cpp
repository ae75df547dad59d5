/*
 * Checks the functions that put date and time into picture and video file names. makeStampText
 * turns a moment and a locale into a stamp, insertStamp places a stamp in a path, and
 * capVideoFileName does the same and settles the .avi ending; pictureSwapName adds a prefix and no
 * stamp. The name tests take a fixed stamp instead of a computed one, so they do not depend on the
 * locale rules.
 */
#include "image/file_stamp.h"

#include <gtest/gtest.h>

namespace vorlinex {
namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
// Thirteen characters, the German stamp of 13 March 2011, 12:32:08. The cutting test relies on the
// length: 250 letters and the stamp together exceed 255.
const QString kStamp = QStringLiteral("130311_123208");

struct StampCase {
    const char *name;
    QLocale locale;
    QTime time;
    const char *expected;
};

class StampTextTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampTextTest, FollowsTheStampRule)
{
    const StampCase &c = GetParam();
    // The date is the same for all rows, so differences come from locale and time alone: 13.03.11
    // gives 130311, the American 3/13/11 gives 31311 and the British 13/03/2011 gives 13032011.
    const QDateTime now(QDate(2011, 3, 13), c.time);
    EXPECT_EQ(makeStampText(now, c.locale), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, StampTextTest,
    ::testing::Values(StampCase{"GermanAfternoon", kGerman, QTime(12, 32, 8), "130311_123208"},
                      // The first second of a day has no time part, milliseconds or not.
                      StampCase{"GermanMidnight", kGerman, QTime(0, 0, 0), "130311"},
                      StampCase{"GermanLastMillisecondOfFirstSecond", kGerman, QTime(0, 0, 0, 999), "130311"},
                      StampCase{"GermanSecondSecond", kGerman, QTime(0, 0, 1), "130311_000001"},
                      StampCase{"GermanFirstMinute", kGerman, QTime(0, 1, 0), "130311_000100"},
                      // Slashes of the date go; the AM/PM marker and its space stay.
                      StampCase{"UnitedStates", QLocale(QLocale::English, QLocale::UnitedStates), QTime(12, 32, 8),
                                "31311_123208 PM"},
                      StampCase{"UnitedStatesMidnight", QLocale(QLocale::English, QLocale::UnitedStates),
                                QTime(0, 0, 0), "31311"},
                      StampCase{"BritishFourDigitYear", QLocale(QLocale::English, QLocale::UnitedKingdom),
                                QTime(12, 32, 8), "13032011_123208"}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST may share the name of the parameterised suite, because the table rows run under
// Locales/StampTextTest.
TEST(StampTextTest, GermanStampIsSafeInsideAFileName)
{
    const QString stamp = makeStampText(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), kGerman);
    EXPECT_EQ(stamp, QStringLiteral("311224_235959"));
    EXPECT_FALSE(stamp.contains(QLatin1Char('.')) || stamp.contains(QLatin1Char(':')));
}

struct NameCase {
    const char *name;
    const char *input;
    const char *expected;
};

// Google Test appends this to the test name in place of the row number, so names must be unique
// within a table and free of spaces and punctuation.
std::string caseName(const ::testing::TestParamInfo<NameCase> &info)
{
    return info.param.name;
}

class InsertStampTest : public ::testing::TestWithParam<NameCase> {};

// The search for the dot starts behind the last slash or backslash, whichever style the path has.
// So /srv/my.cam/zus gets its stamp at the end and not inside my.cam.
TEST_P(InsertStampTest, GoesBeforeTheFirstDotOfTheFileName)
{
    EXPECT_EQ(insertStamp(QString::fromUtf8(GetParam().input), kStamp), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InsertStampTest,
    ::testing::Values(NameCase{"WindowsStylePath", "C:\\Cam\\Name.jpg", "C:\\Cam\\Name130311_123208.jpg"},
                      NameCase{"DotInWindowsFolderLeftAlone", "C:\\my.cam\\pic.jpg",
                               "C:\\my.cam\\pic130311_123208.jpg"},
                      NameCase{"LinuxPath", "/srv/cam/Vorlix.jpg", "/srv/cam/Vorlix130311_123208.jpg"},
                      NameCase{"DotInFolderLeftAlone", "/srv/my.cam/zus.jpg", "/srv/my.cam/zus130311_123208.jpg"},
                      NameCase{"HiddenFolders", "/root/.local/share/vorlinex/Vorlix.jpg",
                               "/root/.local/share/vorlinex/Vorlix130311_123208.jpg"},
                      NameCase{"TwoExtensions", "pic.tar.gz", "pic130311_123208.tar.gz"},
                      NameCase{"NoDotStampAtTheEnd", "capvideo", "capvideo130311_123208"},
                      NameCase{"NoDotInTheFileName", "/srv/my.cam/zus", "/srv/my.cam/zus130311_123208"},
                      NameCase{"Empty", "", "130311_123208"}),
    caseName);

TEST(InsertStampTest, CutsTo255Characters)
{
    // 250 letters, 13 stamp characters and .jpg make 267. The cut to 255 keeps the first five
    // characters of the stamp, 13031, and drops the extension.
    const QString path = QString(250, QLatin1Char('a')) + QStringLiteral(".jpg");
    const QString stamped = insertStamp(path, kStamp);
    EXPECT_EQ(stamped, QString(250, QLatin1Char('a')) + kStamp.left(5));
}

TEST(InsertStampTest, CutNeverSplitsACharacter)
{
    // U+1F600 takes two UTF-16 units at positions 254 and 255: keeping only
    // the first would leave a name that is not valid text.
    const QString path =
        QString(254, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(".jpg");
    // A plain cut at 255 would keep half of the pair, so the whole character goes and the result
    // ends at 254, one unit below the limit.
    const QString stamped = insertStamp(path, kStamp);
    EXPECT_EQ(stamped, QString(254, QLatin1Char('a')));
}

class SwapNameTest : public ::testing::TestWithParam<NameCase> {};

// The prefix goes behind the last separator of either style, and the folder in front of it stays
// as it was.
TEST_P(SwapNameTest, PutsXInFrontOfTheFileName)
{
    EXPECT_EQ(pictureSwapName(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Names, SwapNameTest,
                         ::testing::Values(NameCase{"WindowsStylePath", "C:\\Cam\\Vorlix.jpg", "C:\\Cam\\X_Vorlix.jpg"},
                                           NameCase{"LinuxPath", "/srv/cam/Vorlix.jpg", "/srv/cam/X_Vorlix.jpg"},
                                           NameCase{"DotInFolder", "/srv/my.cam/pic", "/srv/my.cam/X_pic"},
                                           NameCase{"BareName", "Vorlix.jpg", "X_Vorlix.jpg"}),
                         caseName);

class CapVideoNameTest : public ::testing::TestWithParam<NameCase> {};

// Two different dots count here: the stamp goes before the first one of the file name, and the
// ending is replaced from the last. So cap.video.mkv becomes cap130311_123208.video.avi. A name
// without a dot gets .avi appended, and an empty one takes a default path.
TEST_P(CapVideoNameTest, StampsAndEndsInAvi)
{
    EXPECT_EQ(capVideoFileName(QString::fromUtf8(GetParam().input), kStamp), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, CapVideoNameTest,
    ::testing::Values(NameCase{"DotInFolderLeftAlone", "C:\\my.videos\\cap.avi", "C:\\my.videos\\cap130311_123208.avi"},
                      NameCase{"NoDot", "capvideo", "capvideo130311_123208.avi"},
                      NameCase{"EmptyGetsDefault", "", "c:\\capvideotmp130311_123208.avi"},
                      NameCase{"SettingsDefault", "capvideo.avi", "capvideo130311_123208.avi"},
                      NameCase{"OtherExtensionReplaced", "/srv/videos/cap.mp4", "/srv/videos/cap130311_123208.avi"},
                      NameCase{"OnlyLastExtensionReplaced", "cap.video.mkv", "cap130311_123208.video.avi"},
                      NameCase{"DotOnlyInFolderAppends", "/srv/my.videos/cap", "/srv/my.videos/cap130311_123208.avi"}),
    caseName);

} // namespace
} // namespace vorlinex
