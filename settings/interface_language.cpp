/*
 * Settles the interface language in stages: the command line's option, then the stored choice,
 * then the process's locale variables. Locale names are cut down to their language part and
 * matched against the two supported languages; what matches neither ends as English. The
 * environment is passed in as a plain struct, so resolving reads no process state itself.
 */
#include "settings/interface_language.h"

#include <QStringList>

namespace vorlinex {

namespace {

// A locale name such as "de_AT.UTF-8@euro": its language is what stands before "_", "." or "@".
QStringView languageOf(QStringView locale)
{
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != u'_' && locale[end] != u'.' && locale[end] != u'@')
        ++end;
    return locale.left(end);
}

std::optional<InterfaceLanguage> knownLanguage(QStringView locale)
{
    const QStringView language = languageOf(locale);
    if (language == u"de")
        return InterfaceLanguage::German;
    if (language == u"en")
        return InterfaceLanguage::English;
    return std::nullopt;
}

InterfaceLanguage systemLanguage(const LocaleEnvironment &environment)
{
    // The C library ignores LANGUAGE under the "C" locale: then nothing is translated.
    const QString &locale = !environment.lcAll.isEmpty() ? environment.lcAll
        : !environment.lcMessages.isEmpty()              ? environment.lcMessages
                                                         : environment.lang;
    // Only these exact names count as plain; "C.UTF-8" does not, so LANGUAGE is still consulted
    // with it.
    const bool plainLocale = locale.isEmpty() || locale == u"C" || locale == u"POSIX";
    // With "fr:de:en" the unknown "fr" is passed over and "de" gives German. If no entry is known,
    // the locale below decides.
    if (!environment.language.isEmpty() && !plainLocale) {
        // The first preference the station has a language for.
        for (const QString &preference : environment.language.split(u':', Qt::SkipEmptyParts))
            if (const auto known = knownLanguage(preference))
                return *known;
    }
    return knownLanguage(locale).value_or(InterfaceLanguage::English);
}

} // namespace

QString languageChoiceText(LanguageChoice choice)
{
    switch (choice) {
    case LanguageChoice::German: return QStringLiteral("de");
    case LanguageChoice::English: return QStringLiteral("en");
    case LanguageChoice::System: break;
    }
    return QStringLiteral("system");
}

std::optional<LanguageChoice> parseLanguageChoice(QStringView text)
{
    // Compares with the texts languageChoiceText() writes, so both directions share one spelling.
    // The match is exact: "DE" is refused.
    for (const LanguageChoice choice : {LanguageChoice::German, LanguageChoice::English, LanguageChoice::System})
        if (text == languageChoiceText(choice))
            return choice;
    return std::nullopt;
}

LocaleEnvironment LocaleEnvironment::fromProcess()
{
    // An unset variable and one set to nothing both arrive as an empty string, and
    // systemLanguage() treats them alike.
    return {qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
            qEnvironmentVariable("LANG")};
}

InterfaceLanguage resolveInterfaceLanguage(LanguageChoice stored, std::optional<LanguageChoice> option,
                                           const LocaleEnvironment &environment)
{
    // An option of System also wins: it sends a stored German back to the locale.
    switch (option.value_or(stored)) {
    case LanguageChoice::German: return InterfaceLanguage::German;
    case LanguageChoice::English: return InterfaceLanguage::English;
    case LanguageChoice::System: break;
    }
    return systemLanguage(environment);
}

} // namespace vorlinex
