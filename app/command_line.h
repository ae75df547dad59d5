#pragma once

// The program's command line: options first, then "START" and its delay.
// Read before anything of the user interface exists, so that help, version
// and mistakes are answered without a display.

#include "settings/station_settings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlinex {

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString stationFolder;
    std::optional<LanguageChoice> language; // --language, for this run over the stored choice
    QStringList arguments;                  // "START" and the delay in minutes, as given
    QString error;                          // with Refuse: one line saying what is wrong
};

// The arguments without the program's own name. A --help still reads the
// options behind it for a --language, and answers any mistake among them.
// The error is in the language of the translation installed when it is read.
CommandLine parseCommandLine(const QStringList &arguments);

// The options and the environment variables the station reads, in the
// language of the installed translation.
QString usageText();

// Why the station must not start as this user with this environment, in one
// line that says how to accept the risk; nothing when it may start. The
// browser engine refuses to run as root with its sandbox on, and switching
// the sandbox off is the user's decision, never the program's.
std::optional<QString> sandboxRefusal(bool runningAsRoot, const QString &disableSandbox, const QString &chromiumFlags);

} // namespace vorlinex
