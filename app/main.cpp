// Vorlinex: start-up. Makes the station and its five windows in their fixed
// order and runs the event loop until the main window has closed.

#include "app/station_window.h"
#include "base/station_folder.h"
#include "base/station_log.h"
#include "base/termination_signals.h"
#include "schedule/logind_power_actions.h"

#include <QApplication>
#include <QDir>

namespace {

struct CommandLine {
    QString stationFolder;
    QStringList arguments; // "START" and the delay in minutes
};

CommandLine parseCommandLine(const QStringList &all)
{
    CommandLine line;
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (all.at(i) == QLatin1String("--station") && i + 1 < all.size())
            line.stationFolder = all.at(++i);
        else
            line.arguments << all.at(i);
    }
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorlinex"));
    QApplication::setApplicationVersion(QStringLiteral(VORLINEX_VERSION));
    // The station keeps running while only its tray icon is left.
    QApplication::setQuitOnLastWindowClosed(false);

    const CommandLine line = parseCommandLine(QApplication::arguments());
    QString error;
    const auto programPath =
        vorlinex::resolveStationFolder(line.stationFolder, QApplication::applicationDirPath(), error);
    if (!programPath) {
        vorlinex::stationLog().error(error);
        return 1;
    }
    // Picture names as the user types them are relative to the station folder.
    QDir::setCurrent(*programPath);

    vorlinex::LogindPowerActions power;
    vorlinex::SystemClock clock;
    vorlinex::StationWindow running(*programPath, line.arguments, power, clock);
    running.createOtherWindows();
    vorlinex::TForm1 &mainWindow = running.window;

    vorlinex::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &vorlinex::TerminationSignals::terminationRequested, &mainWindow,
                     [&running, &mainWindow](int number) {
                         vorlinex::stationLog().info(QStringLiteral("Signal %1: die Station wird beendet").arg(number));
                         // A transfer in progress ends at once instead of at its time-out.
                         running.station.ftpJob().abortUpload();
                         mainWindow.closeUnattended();
                     });

    mainWindow.show();
    return app.exec();
}
