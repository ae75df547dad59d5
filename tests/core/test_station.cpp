// The station without its windows: the start-up and closing steps the main
// window asks for, against a real station folder.

#include "app/station.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/translated_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vorlinex;

namespace {

TEST(Station, CommandLineStartAndItsDelay)
{
    struct Case {
        QStringList arguments;
        SourceKind source;
        std::optional<int> delay;
    };
    // A missing START gives no delay at all, which differs from a delay of 0. The word counts in
    // any case of letters. A number is taken as it is, but "-4" is raised to 0. Text that is no
    // number falls back to a delay that depends on the source: "x" gives 1 for the web page and 2
    // for the desktop.
    const Case cases[] = {
        {{}, SourceKind::WebPage, std::nullopt},   {{"STOP"}, SourceKind::WebPage, std::nullopt},
        {{"START"}, SourceKind::WebPage, 0},       {{"start", "3"}, SourceKind::WebPage, 3},
        {{"Start", "x"}, SourceKind::WebPage, 1},  {{"Start", "x"}, SourceKind::Desktop, 2},
        {{"START", "-4"}, SourceKind::WebPage, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        test::TempStation folder;
        test::RecordingPowerActions power;
        SystemClock clock;
        Station station(folder.programPath(), c.arguments, power, clock);
        // Set after the station was built from the arguments, so the delay has to be worked out
        // when it is asked for.
        station.settings().source = c.source;
        EXPECT_EQ(station.commandLineStartDelay(), c.delay);
    }
}

TEST(Station, OneShotRestartIsTakenOnceAndCarriedOutAtTheClose)
{
    test::TempStation folder;
    // The text entry has nothing to do with the restart; it shows that writing the file at the
    // close keeps the other settings.
    folder.write(QStringLiteral("vorlinex.ini"), "[RebootbyStart1]\r\nAuto=1\r\n[Text]\r\nText=Hallo Welt\r\n");
    folder.write(QStringLiteral("Vorlixtmp.jpg"), "desktop");
    test::RecordingPowerActions power;
    SystemClock clock;
    Station station(folder.programPath(), {}, power, clock);

    ASSERT_EQ(station.readSettings(), std::nullopt);
    EXPECT_TRUE(station.takeRebootOncePending());
    EXPECT_FALSE(station.takeRebootOncePending()) << "the request is cleared when taken";
    // Asked for beside the restart, to show that close() carries out both and the restart comes
    // first.
    station.powerRequests().standbyOnClose = true;

    EXPECT_EQ(station.close(), std::nullopt);
    EXPECT_EQ(power.calls, QStringList({"reboot", "suspend"}));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Vorlixtmp.jpg"))));
    const QByteArray written = folder.read(QStringLiteral("vorlinex.ini"));
    EXPECT_TRUE(written.contains("[RebootbyStart1]\r\nAuto=0\r\n")) << "the restarted station does not restart again";
    EXPECT_TRUE(written.contains("Text=Hallo Welt\r\n"));
}

TEST(Station, AFailedWriteAtTheCloseLeavesEverythingElseUndone)
{
    test::TempStation folder;
    // A folder where the settings file should be: nothing can be written there.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("vorlinex.ini")));
    folder.write(QStringLiteral("Vorlixtmp.jpg"), "desktop");
    test::RecordingPowerActions power;
    SystemClock clock;
    Station station(folder.programPath(), {}, power, clock);
    // With a request pending, an empty list of calls below proves that the failed write held it
    // back, not that there was nothing to do.
    station.powerRequests().shutdownOnClose = true;

    // close() returns the reason and stops there, so the temporary picture stays as well.
    EXPECT_EQ(test::germanOf(station.close()),
              QStringLiteral("In %1 kann nicht geschrieben werden").arg(folder.file(QStringLiteral("vorlinex.ini"))));
    EXPECT_TRUE(power.calls.isEmpty()) << "a power action now would come back at every start";
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("Vorlixtmp.jpg"))));
}

} // namespace
