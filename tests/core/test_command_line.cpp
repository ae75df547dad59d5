// The program's command line and the start refused as root with the browser
// engine's sandbox on.

#include "app/command_line.h"

#include <gtest/gtest.h>

using namespace vorlinex;

namespace {

// Each row gives the arguments and the full expected result, so a line that is refused or asks for
// help is also checked for what was gathered before: "START", "-x" is refused with START already
// among the arguments.
TEST(CommandLine, OptionsStartAndMistakes)
{
    using Action = CommandLine::Action;
    struct Case {
        QStringList given;
        Action action;
        QString stationFolder;
        QStringList arguments;
        QString error;
        // The default lets a row leave the language out and then expects no value. In -h, --bogus,
        // --language en the unknown option comes first, so the English behind it is not taken
        // over.
        std::optional<LanguageChoice> language = {};
    };
    // A dash before a digit does not make an option: "-4" is passed on as an argument while "-x"
    // is refused. --version wins over the unknown option behind it, which draws no error.
    const Case cases[] = {
        {{}, Action::Run, {}, {}, {}},
        {{"START"}, Action::Run, {}, {"START"}, {}},
        {{"--station", "/srv/cam", "start", "3"}, Action::Run, "/srv/cam", {"start", "3"}, {}},
        {{"--station=/srv/cam", "START"}, Action::Run, "/srv/cam", {"START"}, {}},
        {{"START", "-4"}, Action::Run, {}, {"START", "-4"}, {}},
        {{"--help"}, Action::Help, {}, {}, {}},
        {{"START", "-h"}, Action::Help, {}, {"START"}, {}},
        {{"--version", "--bogus"}, Action::Version, {}, {}, {}},
        {{"--bogus"}, Action::Refuse, {}, {}, "unbekannte Option '--bogus'"},
        {{"START", "-x"}, Action::Refuse, {}, {"START"}, "unbekannte Option '-x'"},
        {{"--station"}, Action::Refuse, {}, {}, "--station braucht einen Ordner"},
        {{"--station="}, Action::Refuse, {}, {}, "--station braucht einen Ordner"},
        // The help reads on for the language it speaks in, and answers any mistake behind it.
        {{"--help", "--language", "en"}, Action::Help, {}, {}, {}, LanguageChoice::English},
        {{"--language=system", "-h"}, Action::Help, {}, {}, {}, LanguageChoice::System},
        {{"-h", "--bogus", "--language", "en"}, Action::Help, {}, {}, {}},
        {{"--help", "--language"}, Action::Help, {}, {}, {}},
        {{"--help", "--version"}, Action::Help, {}, {}, {}},
        {{"--language", "fr"}, Action::Refuse, {}, {}, "--language braucht de, en oder system, nicht 'fr'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given.join(u' ').toStdString());
        const CommandLine line = parseCommandLine(c.given);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.stationFolder, c.stationFolder);
        EXPECT_EQ(line.arguments, c.arguments);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.language, c.language);
    }
}

TEST(CommandLine, UsageNamesEveryOptionAndEnvironmentVariable)
{
    const QString usage = usageText();
    // The space after the two password names is part of the match. Without it the longer
    // VORLINEX_FTP_PASSWORD_FILE would satisfy the search for VORLINEX_FTP_PASSWORD, and a missing
    // entry would go unnoticed.
    for (const char *name : {"--station", "START", "--help", "--version", "VORLINEX_FTP_PASSWORD ",
                             "VORLINEX_FTP_PASSWORD_FILE", "VORLINEX_HTTP_PASSWORD ", "VORLINEX_HTTP_PASSWORD_FILE",
                             "VORLINEX_SIMULATED_VIDEO", "QTWEBENGINE_DISABLE_SANDBOX"})
        EXPECT_TRUE(usage.contains(QLatin1String(name))) << name;
}

TEST(CommandLine, RootStartsOnlyWithTheSandboxSwitchedOffByTheUser)
{
    struct Case {
        bool root;
        const char *disable;
        const char *flags;
        bool refused;
    };
    // A refusal needs root and a sandbox left on by both settings. The variable at 0 counts as
    // left on, and --no-sandbox is also found behind another flag.
    const Case cases[] = {
        {false, "", "", false},
        {true, "", "", true},
        {true, "1", "", false},
        {true, "0", "", true},
        {true, "", "--no-sandbox", false},
        {true, "", "--disable-gpu", true},
        {true, "", "--disable-gpu --no-sandbox", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.root << " '" << c.disable << "' '" << c.flags << "'");
        const std::optional<QString> refusal = sandboxRefusal(c.root, QLatin1String(c.disable), QLatin1String(c.flags));
        EXPECT_EQ(refusal.has_value(), c.refused);
        // An empty optional means the start may go ahead and must not be dereferenced; a wrong one
        // has already been reported by the line above.
        if (refusal) {
            EXPECT_FALSE(refusal->contains(u'\n')) << "one line";
            EXPECT_TRUE(refusal->contains(QLatin1String("QTWEBENGINE_DISABLE_SANDBOX=1")));
        }
    }
}

} // namespace
