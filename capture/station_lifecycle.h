#pragma once

// The steps of start-up and close that belong to the station rather than to
// its windows. The main window asks for them at its first activation and
// when it closes; the application carries them out.

#include "base/translated_text.h"

#include <QString>

#include <optional>

namespace vorlinex {

class StationLifecycle {
public:
    virtual ~StationLifecycle() = default;

    // Reads the settings file. A text is a warning to show: the settings are
    // complete all the same and the first activation goes on.
    virtual std::optional<TranslatedText> readSettings() = 0;
    // The one-shot restart asked for at the last run: true once, and the
    // request is cleared so that the restarted station does not repeat it.
    virtual bool takeRebootOncePending() = 0;
    // "START" on the command line: the delay in minutes before the start
    // (0 for none); nothing without "START".
    virtual std::optional<int> commandLineStartDelay() const = 0;
    // The OK buttons: the main block of the settings file.
    virtual std::optional<TranslatedText> writeSettings() = 0;
    // The close after the session has stopped: writes the settings and, only
    // when that worked, removes the temporary desktop picture and carries out
    // the power requests. The write error otherwise.
    virtual std::optional<TranslatedText> close() = 0;
};

} // namespace vorlinex
