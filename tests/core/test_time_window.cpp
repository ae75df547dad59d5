/*
 * Checks whether a time of day lies in a window whose start and end both belong to it, first with
 * picked cases at its edges and then against a second way of deciding. Times count in whole
 * seconds. A window whose start is later than its end admits nothing, so it does not run across
 * midnight, and an invalid time is never inside.
 */
#include "base/locale_formats.h"
#include "schedule/time_window.h"

#include <gtest/gtest.h>

namespace vorlinex {
namespace {

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct WindowCase {
    const char *name;
    QTime now;
    QTime from;
    QTime to;
    bool inside;
};

class TimeWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TimeWindowTest, AdmitsFromStartToEndInclusive)
{
    const WindowCase &c = GetParam();
    EXPECT_EQ(insideTimeWindow(c.now, c.from, c.to), c.inside);
}

const QTime k0700(7, 0, 0);
const QTime k1900(19, 0, 0);

// A time must be at or after the start and at or before the end. For 22:00 to 06:00 no time is
// both: 23:00 is past the end and 03:00 is before the start. With equal ends just that one second
// is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeWindowTest,
    ::testing::Values(WindowCase{"SecondBeforeStart", QTime(6, 59, 59), k0700, k1900, false},
                      WindowCase{"AtStart", k0700, k0700, k1900, true},
                      WindowCase{"Midday", QTime(12, 0, 0), k0700, k1900, true},
                      WindowCase{"AtEnd", k1900, k0700, k1900, true},
                      // The clock's milliseconds do not move a time past the window's last second.
                      WindowCase{"LateInTheEndSecond", QTime(19, 0, 0, 999), k0700, k1900, true},
                      WindowCase{"SecondAfterEnd", QTime(19, 0, 1), k0700, k1900, false},
                      WindowCase{"StartEqualsEndAtIt", QTime(12, 0, 0), QTime(12, 0, 0), QTime(12, 0, 0), true},
                      WindowCase{"StartEqualsEndBefore", QTime(11, 59, 59), QTime(12, 0, 0), QTime(12, 0, 0), false},
                      WindowCase{"StartEqualsEndAfter", QTime(12, 0, 1), QTime(12, 0, 0), QTime(12, 0, 0), false},
                      WindowCase{"AcrossMidnightLateEvening", QTime(23, 0, 0), QTime(22, 0, 0), QTime(6, 0, 0), false},
                      WindowCase{"AcrossMidnightNight", QTime(3, 0, 0), QTime(22, 0, 0), QTime(6, 0, 0), false},
                      WindowCase{"AcrossMidnightAtStart", QTime(22, 0, 0), QTime(22, 0, 0), QTime(6, 0, 0), false},
                      WindowCase{"AcrossMidnightAtEnd", QTime(6, 0, 0), QTime(22, 0, 0), QTime(6, 0, 0), false},
                      WindowCase{"InvalidNow", QTime(), k0700, k1900, false},
                      WindowCase{"InvalidEnd", QTime(12, 0, 0), k0700, QTime(), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The direct comparison must give what comparing the German time texts gives.
TEST(TimeWindowTest, AgreesWithGermanTextComparison)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // One second before, at and after nine hours makes 27 times, and all 19683 combinations are
    // tried. One second before hour 0 wraps round to 23:59:59. The hours include 9 and 10, where
    // text would sort wrongly if hours had no leading zero.
    QList<QTime> times;
    for (int hour : {0, 6, 7, 9, 10, 12, 19, 22, 23})
        for (int offset : {-1, 0, 1})
            times << QTime(hour, 0, 0).addSecs(offset);

    for (const QTime &now : times) {
        for (const QTime &from : times) {
            for (const QTime &to : times) {
                const QString nowText = timeOfDayText(now, german);
                const bool byText = timeOfDayText(from, german) <= nowText && nowText <= timeOfDayText(to, german);
                // Fatal, so one wrong rule stops at the first combination and does not report
                // thousands.
                ASSERT_EQ(insideTimeWindow(now, from, to), byText)
                    << qPrintable(nowText) << " in " << qPrintable(from.toString()) << "-" << qPrintable(to.toString());
            }
        }
    }
}

} // namespace
} // namespace vorlinex
