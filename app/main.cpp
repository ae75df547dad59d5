// Vorlinex: start-up. Makes the station and its five windows in their fixed
// order and runs the event loop until the main window has closed.

#include "app/command_line.h"
#include "app/service_notifier.h"
#include "app/station_window.h"
#include "base/station_folder.h"
#include "base/station_log.h"
#include "base/termination_signals.h"
#include "gui/interface_translations.h"
#include "gui/station_icon.h"
#include "gui/web_page_source.h"
#include "schedule/logind_power_actions.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt's note about a missing runtime folder reads like an error in a
// service's journal; a user who sets a runtime folder of their own keeps it.
void provideRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    // The folder Qt would fall back to, made as Qt expects it: the user's own.
    const QByteArray folder = "/tmp/runtime-" + QByteArray::number(::getuid());
    if (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
        qputenv("XDG_RUNTIME_DIR", folder);
}

// A computer without a display (a server) would stop the station at its first
// window. It then draws its windows into memory instead and captures what
// needs no display: web pages and video devices. A platform the user names is
// left to the user.
void drawWithoutDisplayWhereThereIsNone()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vorlinex::stationLog().info(
        QStringLiteral("Keine Anzeige (weder DISPLAY noch WAYLAND_DISPLAY): die Station läuft ohne sichtbare Fenster"));
}

// The help, or a mistake and the help, in the interface's language as a start
// would choose it; the station folder is only looked at, not made.
int answerWithoutStarting(const vorlinex::CommandLine &line, const QStringList &given, int &argc, char **argv)
{
    const QCoreApplication core(argc, argv);
    const QString folder = vorlinex::stationFolderOf(line.stationFolder, QCoreApplication::applicationDirPath());
    const vorlinex::InterfaceLanguage language = vorlinex::resolveInterfaceLanguage(
        vorlinex::readLanguageSetting(vorlinex::settingsFilePath(folder + QLatin1Char('/'))), line.language,
        vorlinex::LocaleEnvironment::fromProcess());
    // German is the code's own, and none of Qt's texts are part of the help.
    std::optional<vorlinex::InterfaceTranslations> english;
    if (language == vorlinex::InterfaceLanguage::English)
        english.emplace(language);
    if (line.action == vorlinex::CommandLine::Action::Help) {
        std::fputs(qPrintable(vorlinex::usageText()), stdout);
        return 0;
    }
    // Read again with the translation installed: the mistake is told in the same language.
    std::fprintf(stderr, "vorlinex: %s\n\n%s", qPrintable(vorlinex::parseCommandLine(given).error),
                 qPrintable(vorlinex::usageText()));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before any window or display is needed.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const vorlinex::CommandLine line = vorlinex::parseCommandLine(given);
    switch (line.action) {
    case vorlinex::CommandLine::Action::Help:
    case vorlinex::CommandLine::Action::Refuse: return answerWithoutStarting(line, given, argc, argv);
    case vorlinex::CommandLine::Action::Version: std::printf("vorlinex %s\n", VORLINEX_VERSION); return 0;
    case vorlinex::CommandLine::Action::Run: break;
    }
    if (const auto refusal =
            vorlinex::sandboxRefusal(::geteuid() == 0, qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX"),
                                     qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"))) {
        std::fprintf(stderr, "%s\n", qPrintable(*refusal));
        return 1;
    }

    provideRuntimeFolder();
    drawWithoutDisplayWhereThereIsNone();
    vorlinex::WebPageSource::chooseRendering();
    QApplication app(argc, argv);
    // The browser engine's start-up report is for those who ask for it: rules
    // in QT_LOGGING_RULES or QT_LOGGING_CONF still override this one.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext=false"));
    QApplication::setApplicationName(QStringLiteral("vorlinex"));
    QApplication::setApplicationVersion(QStringLiteral(VORLINEX_VERSION));
    // Also the icon of the boxes and file dialogs that the windows open.
    QApplication::setWindowIcon(vorlinex::stationIcon());
    // The station keeps running while only its tray icon is left.
    QApplication::setQuitOnLastWindowClosed(false);

    QString error;
    const auto programPath =
        vorlinex::resolveStationFolder(line.stationFolder, QApplication::applicationDirPath(), error);
    if (!programPath) {
        vorlinex::stationLog().error(error);
        return 1;
    }
    // Picture names as the user types them are relative to the station folder.
    QDir::setCurrent(*programPath);
    // Before the first window: every text is translated as its window is built.
    const vorlinex::InterfaceTranslations translations(
        vorlinex::resolveInterfaceLanguage(vorlinex::readLanguageSetting(vorlinex::settingsFilePath(*programPath)),
                                           line.language, vorlinex::LocaleEnvironment::fromProcess()));

    vorlinex::LogindPowerActions power;
    vorlinex::SystemClock clock;
    vorlinex::StationWindow running(*programPath, line.arguments, power, clock);
    running.createOtherWindows();
    vorlinex::MainWindow &mainWindow = running.window;

    vorlinex::ServiceNotifier service;
    QObject::connect(&mainWindow, &vorlinex::MainWindow::sourcePrepared, &service, [&] {
        service.ready(*programPath);
        // For the tests alone: the user-interface thread stops answering some
        // time after the start, as a hung station would.
        if (const int hangAfterMs = qEnvironmentVariableIntValue("VORLINEX_TEST_HANG_AFTER_READY_MS"); hangAfterMs > 0)
            QTimer::singleShot(hangAfterMs, [] {
                for (;;)
                    ::pause();
            });
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &vorlinex::ServiceNotifier::stopping);

    vorlinex::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &vorlinex::TerminationSignals::terminationRequested, &mainWindow,
                     [&running, &mainWindow, &service](int number) {
                         vorlinex::stationLog().info(QStringLiteral("Signal %1: die Station wird beendet").arg(number));
                         service.stopping();
                         // A transfer in progress ends at once instead of at its time-out.
                         running.station.ftpJob().abortUpload();
                         mainWindow.closeUnattended();
                     });

    mainWindow.show();
    return app.exec();
}
