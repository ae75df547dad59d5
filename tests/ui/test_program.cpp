// The real program as a service manager runs it: started with a station
// folder, ended with SIGTERM.

#include "support/temp_station.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <csignal>

using namespace vorlinex::test;

namespace {

TEST(Program, SigtermClosesInOrderWritingSettingsAndRemovingTheDesktopPicture)
{
    TempStation station;
    station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n");
    station.write(QStringLiteral("Vorlixtmp.jpg"), "left from an earlier run");

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(VORLINEX_PROGRAM), {QStringLiteral("--station"), station.path()});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray log;
    while (!log.contains("Station bereit") && program.state() == QProcess::Running) {
        program.waitForReadyRead(1000);
        log += program.readAllStandardError();
    }
    ASSERT_TRUE(log.contains("Station bereit")) << log.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    log += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log.contains("Station beendet")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(station.file(QStringLiteral("Vorlixtmp.jpg"))));
    const QByteArray ini = station.read(QStringLiteral("vorlinex.ini"));
    EXPECT_TRUE(ini.contains("[WindowState]\r\nStatus=1\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Addr=about:blank\r\n"));
}

} // namespace
