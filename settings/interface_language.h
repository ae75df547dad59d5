#pragma once

// Which language the interface speaks: the stored choice, the command line's
// word for one run, and the desktop's locale when the choice is System.

#include "settings/station_settings.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vorlinex {

enum class InterfaceLanguage { German, English };

// "de", "en" or "system", as the settings file and the command line spell them.
QString languageChoiceText(LanguageChoice choice);
std::optional<LanguageChoice> parseLanguageChoice(QStringView text);

// The locale variables that name a language for messages, as the process has them.
struct LocaleEnvironment {
    QString language;   // LANGUAGE, a colon-separated list of preferences
    QString lcAll;      // LC_ALL
    QString lcMessages; // LC_MESSAGES
    QString lang;       // LANG
    static LocaleEnvironment fromProcess();
};

// The option, when given, wins over the stored choice. System takes the first
// of the variables that is set, in the order the C library honours them:
// German for a German locale, English for an English one and for any other.
InterfaceLanguage resolveInterfaceLanguage(LanguageChoice stored, std::optional<LanguageChoice> option,
                                           const LocaleEnvironment &environment);

} // namespace vorlinex
