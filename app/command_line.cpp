/*
 * Turns the raw argument list into a CommandLine in one pass from left to right, and supplies the
 * usage text and the root refusal that can end a start early. A mistake or --version ends the pass
 * at once. After --help the action stays Help, and a mistake ends the pass without changing it. No
 * result is kept between calls, so a caller can parse the same list again once a translation is
 * installed and get the error in that language.
 */
#include "app/command_line.h"

#include "settings/interface_language.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace vorlinex {

namespace {

// Accepts digits with an optional sign, over the whole word: "-4" and "+10" pass, "-4x", "1.5" and
// a lone "-" do not.
bool isNumber(const QString &argument)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+$"));
    return number.match(argument).hasMatch();
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    // Hands back a copy of what was read so far, so "--help --language en --bogus" still answers
    // with the help in English.
    const auto refuse = [&line](const QString &error) {
        // Options after --help are read for --language alone: the help answers any mistake among them.
        if (line.action == CommandLine::Action::Help)
            return line;
        line.action = CommandLine::Action::Refuse;
        line.error = error;
        return line;
    };
    // The index also moves inside the body, when an option takes the following word as its value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A delay such as "-4" is a value, not an option.
        if (!argument.startsWith(QLatin1Char('-')) || isNumber(argument)) {
            // Collected in order and unchecked, while options may still follow: "START -4
            // --station /x" gives the arguments START and -4 and the folder /x.
            line.arguments << argument;
            continue;
        }
        // The help goes on reading for a --language behind it, in which it then speaks.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            // Behind --help it is skipped. Otherwise it wins over all that follows, so "--version
            // --bogus" is no mistake.
            if (line.action == CommandLine::Action::Help)
                continue;
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (argument == QLatin1String("--language") || argument.startsWith(QLatin1String("--language="))) {
            // Only "--language" itself or "--language=..." gets here, so an equals sign is enough
            // to tell the two spellings apart.
            const bool joined = argument.contains(QLatin1Char('='));
            if (!joined && i + 1 >= arguments.size())
                return refuse(
                    QCoreApplication::translate("vorlinex::CommandLine", "--language braucht de, en oder system"));
            // Everything behind the first equals sign counts: "--language=a=b" gives "a=b". In the
            // separate spelling the next word is taken even if it starts with a dash, so
            // "--language --help" does not ask for the help.
            const QString word = joined ? argument.section(QLatin1Char('='), 1) : arguments.at(++i);
            line.language = parseLanguageChoice(word);
            if (!line.language)
                return refuse(QCoreApplication::translate("vorlinex::CommandLine",
                                                          "--language braucht de, en oder system, nicht '%1'")
                                  .arg(word));
            continue;
        }
        if (argument == QLatin1String("--station")) {
            if (i + 1 >= arguments.size())
                return refuse(QCoreApplication::translate("vorlinex::CommandLine", "--station braucht einen Ordner"));
            line.stationFolder = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--station="))) {
            // sizeof counts the closing zero byte, hence 11 - 1 = 10 characters to cut:
            // "--station=/srv/cam" leaves "/srv/cam".
            line.stationFolder = argument.mid(qsizetype(sizeof "--station=" - 1));
        } else {
            return refuse(QCoreApplication::translate("vorlinex::CommandLine", "unbekannte Option '%1'").arg(argument));
        }
        // Checked for both spellings. An empty folder is also what a line without --station
        // yields, so letting it through would silently select the default folder.
        if (line.stationFolder.isEmpty())
            return refuse(QCoreApplication::translate("vorlinex::CommandLine", "--station braucht einen Ordner"));
    }
    return line;
}

// Looked up at each call, so the translation has to be installed before it; without one the German
// source text comes back.
QString usageText()
{
    return QCoreApplication::translate(
        "vorlinex::CommandLine",
        "Aufruf: vorlinex [--station ORDNER] [--language de|en|system] [START [Minuten]]\n"
        "\n"
        "  --station ORDNER  der Stationsordner mit vorlinex.ini, den Auswahldateien und den\n"
        "                    Logs; ohne ihn der Ordner des Programms, wenn er beschreibbar ist,\n"
        "                    sonst $XDG_DATA_HOME/vorlinex\n"
        "  --language de|en|system\n"
        "                    die Sprache der Oberfläche für diesen Lauf, vor der Einstellung;\n"
        "                    system folgt LANGUAGE, LC_ALL, LC_MESSAGES und LANG\n"
        "  START [Minuten]   Capture nach dem Start beginnen, auf Wunsch nach so vielen Minuten\n"
        "  --help, -h        diese Hilfe\n"
        "  --version         die Version\n"
        "\n"
        "Umgebung:\n"
        "  VORLINEX_FTP_PASSWORD        das FTP-Passwort, für den Betrieb als Dienst\n"
        "  VORLINEX_FTP_PASSWORD_FILE   eine Datei, deren erste Zeile das FTP-Passwort ist\n"
        "  VORLINEX_HTTP_PASSWORD       das Passwort des eingebauten HTTP-Servers\n"
        "  VORLINEX_HTTP_PASSWORD_FILE  eine Datei, deren erste Zeile dieses Passwort ist\n"
        "  VORLINEX_SIMULATED_VIDEO     N simulierte Video-Geräte \"Vorlinex Testbild\" nach den\n"
        "                               echten, zum Vorführen und Testen ohne Kamera\n"
        "  QTWEBENGINE_DISABLE_SANDBOX  1 erlaubt den Start als root ohne die Sandbox der\n"
        "                               Browser-Engine\n");
}

// A returned text means the start must end. An empty disableSandbox or "0" leaves the sandbox on;
// any other value, even "no", counts as switching it off.
std::optional<QString> sandboxRefusal(bool runningAsRoot, const QString &disableSandbox, const QString &chromiumFlags)
{
    if (!runningAsRoot)
        return std::nullopt;
    // The flags are compared as whole words, so a longer flag that merely contains --no-sandbox
    // does not count.
    const bool disabled = (!disableSandbox.isEmpty() && disableSandbox != QLatin1String("0"))
        || chromiumFlags.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QLatin1String("--no-sandbox"));
    if (disabled)
        return std::nullopt;
    return QStringLiteral("vorlinex: als root läuft die Browser-Engine nur ohne ihre Sandbox; wer das Risiko "
                          "annimmt, startet mit QTWEBENGINE_DISABLE_SANDBOX=1, sonst als gewöhnlicher Benutzer");
}

} // namespace vorlinex
