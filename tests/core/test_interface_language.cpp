// The interface language: the stored choice, the command line's option and
// the desktop's locale variables, read from a real settings file.

#include "app/command_line.h"
#include "settings/interface_language.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vorlinex;

namespace {

constexpr auto German = InterfaceLanguage::German;
constexpr auto English = InterfaceLanguage::English;

// The file is closed by its destructor on return, so the content is on disk before a reader opens
// the path. A failed open is only recorded with EXPECT: the ASSERT macros return without a value
// and cannot stand in a function that returns one.
QString writeIni(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("vorlinex.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

// Each row goes the whole way from file text, arguments and environment to one language. A named
// language on the command line decides first, then the stored one; the environment is consulted
// only when the choice in force is "system". With a stored "de" and the option "system" under
// en_GB the result is therefore English.
TEST(InterfaceLanguage, SettingOptionAndLocaleDecide)
{
    struct Case {
        const char *name;
        QByteArray ini; // the settings file; empty: none
        QStringList arguments;
        LocaleEnvironment environment;
        InterfaceLanguage expected;
    };
    // The four values stand in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, so these two
    // desktops set nothing but LANG.
    const LocaleEnvironment englishDesktop{{}, {}, {}, "en_GB.UTF-8"};
    const LocaleEnvironment germanDesktop{{}, {}, {}, "de_DE.UTF-8"};
    // Many rows pair a stored choice with a desktop of the other language, so that a lookup in the
    // wrong place shows up as the wrong result. Two defaults differ on purpose: without a usable
    // stored value the answer is German, while "system" with a locale that is neither German nor
    // English gives English.
    const Case cases[] = {
        {"no file: German, whatever the desktop", {}, {}, englishDesktop, German},
        {"file without the key", "[Program]\r\nHide=0\r\n", {}, englishDesktop, German},
        {"stored en", "[Program]\r\nLanguage=en\r\n", {}, germanDesktop, English},
        {"stored de", "[Program]\r\nLanguage=de\r\n", {}, englishDesktop, German},
        {"unknown stored value", "[Program]\r\nLanguage=fr\r\n", {}, englishDesktop, German},
        {"key matched without regard to case", "[program]\r\nlanguage=en\r\n", {}, germanDesktop, English},
        {"option wins over the file", "[Program]\r\nLanguage=en\r\n", {"--language", "de"}, englishDesktop, German},
        {"option joined with =", "[Program]\r\nLanguage=de\r\n", {"--language=en", "START"}, germanDesktop, English},
        {"option system over a stored de",
         "[Program]\r\nLanguage=de\r\n",
         {"--language", "system"},
         englishDesktop,
         English},
        {"system, German LANG", "[Program]\r\nLanguage=system\r\n", {}, germanDesktop, German},
        {"system, English LANG", "[Program]\r\nLanguage=system\r\n", {}, englishDesktop, English},
        {"system, Austrian LANG", "[Program]\r\nLanguage=system\r\n", {}, {{}, {}, {}, "de_AT"}, German},
        {"system, French LANG: English", "[Program]\r\nLanguage=system\r\n", {}, {{}, {}, {}, "fr_FR.UTF-8"}, English},
        {"system, nothing set: English", "[Program]\r\nLanguage=system\r\n", {}, {}, English},
        {"system, C locale: English", "[Program]\r\nLanguage=system\r\n", {}, {{}, {}, {}, "C"}, English},
        {"system, LC_MESSAGES over LANG",
         "[Program]\r\nLanguage=system\r\n",
         {},
         {{}, {}, "de_DE.UTF-8", "en_US.UTF-8"},
         German},
        {"system, LC_ALL over LC_MESSAGES",
         "[Program]\r\nLanguage=system\r\n",
         {},
         {{}, "en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"},
         English},
        {"system, LANGUAGE over the locale",
         "[Program]\r\nLanguage=system\r\n",
         {},
         {"en_GB:de", {}, {}, "de_DE.UTF-8"},
         English},
        {"system, first known LANGUAGE entry",
         "[Program]\r\nLanguage=system\r\n",
         {},
         {"fr:de:en", {}, {}, "en_US.UTF-8"},
         German},
        {"system, LANGUAGE without a known entry: the locale",
         "[Program]\r\nLanguage=system\r\n",
         {},
         {"fr:it", {}, {}, "de_DE.UTF-8"},
         German},
        {"system, LANGUAGE ignored under the C locale",
         "[Program]\r\nLanguage=system\r\n",
         {},
         {"de", {}, {}, "C"},
         English},
    };
    for (const Case &c : cases) {
        // Names the row in every failure below, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // For a row without content the path is only composed and no file is created, so the
        // reader meets a path that does not exist. Each row has its own directory, so no file is
        // left over from the row before.
        const QString iniPath = c.ini.isEmpty() ? dir.filePath(QStringLiteral("vorlinex.ini")) : writeIni(dir, c.ini);
        const CommandLine line = parseCommandLine(c.arguments);
        // The parsed language counts only when the arguments were accepted. The row with START
        // also shows that the option leaves room for other arguments.
        ASSERT_EQ(line.action, CommandLine::Action::Run);
        // For "fr:de:en" with LANG en_US the list is walked from the left: fr is unknown, de is
        // known, so German results and LANG is not reached. Under the locale "C" the same kind of
        // list is passed over and English results.
        EXPECT_EQ(resolveInterfaceLanguage(readLanguageSetting(iniPath), line.language, c.environment), c.expected);
    }
}

TEST(InterfaceLanguage, OptionRefusesAnUnknownLanguage)
{
    struct Case {
        QStringList arguments;
        QString error;
    };
    // A missing value gets the short message, while a given but unusable one is quoted, even when
    // it is empty as in "--language=". "EN" is refused: the values are compared with regard to
    // case, unlike the key in the settings file.
    const Case cases[] = {
        {{"--language"}, "--language braucht de, en oder system"},
        {{"--language", "fr"}, "--language braucht de, en oder system, nicht 'fr'"},
        {{"--language=EN"}, "--language braucht de, en oder system, nicht 'EN'"},
        {{"--language="}, "--language braucht de, en oder system, nicht ''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Refuse);
        EXPECT_EQ(line.error, c.error);
    }
    EXPECT_TRUE(usageText().contains(QLatin1String("--language de|en|system")));
}

// The choice goes through the whole settings file and back, under its key.
TEST(InterfaceLanguage, StoredChoiceSurvivesTheSettingsFile)
{
    // Each choice is paired with the exact line it must produce in the file.
    for (const auto &[choice, line] :
         {std::pair{LanguageChoice::German, "Language=de"}, std::pair{LanguageChoice::English, "Language=en"},
          std::pair{LanguageChoice::System, "Language=system"}}) {
        SCOPED_TRACE(line);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The file starts with Hide=0 and without a language, so the Hide=1 expected below can
        // only come from the settings being written, not from text left standing.
        const QString iniPath = writeIni(dir, "[Program]\r\nHide=0\r\n");
        StationSettings settings;
        settings.language = choice;
        ASSERT_EQ(writeSettingsFile(settings, iniPath), std::nullopt);
        QFile file(iniPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The language line must follow Hide directly within [Program], with CR LF line ends. On
        // failure the whole file is printed.
        EXPECT_TRUE(written.contains("[Program]\r\nHide=1\r\n" + QByteArray(line) + "\r\n")) << written.constData();
        // The choice is read back in two ways, by the reader for this one key and by the reader
        // for all settings; both must agree on what was written.
        EXPECT_EQ(readLanguageSetting(iniPath), choice);
        StationSettings read;
        EXPECT_EQ(readSettingsFile(read, iniPath, dir.path() + u'/'), std::nullopt);
        EXPECT_EQ(read.language, choice);
    }
}

} // namespace
