/*
 * Moves the station's two settings blocks between their structs and one INI file. Each block has a
 * cached table of rows, and a row binds a key to the readValue and writeValue overloads picked by
 * its storage kind. Reading loads the file, runs the rows in read order and keeps the first
 * conversion warning. Writing loads the file again, overwrites the block's keys in table order and
 * saves, so a write always starts from what is on disk. The FTP password passes through a
 * reversible byte shift on its way in and out.
 */
#include "settings/settings_file.h"

#include "base/ini_file.h"
#include "base/locale_formats.h"
#include "base/station_files.h"
#include "settings/interface_language.h"
#include "settings/setting_keys.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vorlinex {

namespace {

// Where a key stands in the file.
struct KeyName {
    QString section;
    QString key;
};

// Each kind reads its key into the holder, a missing key giving the holder's
// default, and writes the holder back. Only the strictly converted kinds
// return a message from read: a malformed value of theirs gives the holder its
// default and a warning naming the value.

// The warnings, in the catalogue's context "vorlinex::SettingsFile".
struct ValueWarning {
    // The macro supplies a static tr() bound to this context and leaves the access private, hence
    // the public: after it. QT_TR_NOOP only marks the literals for extraction, and the offending
    // text replaces %1.
    Q_DECLARE_TR_FUNCTIONS(vorlinex::SettingsFile)
public:
    static TranslatedText notInteger(const QString &text)
    {
        return translatedText(tr, QT_TR_NOOP("'%1' ist kein gültiger Integerwert"), text);
    }
    static TranslatedText notDecimal(const QString &text)
    {
        return translatedText(tr, QT_TR_NOOP("'%1' ist kein gültiger Gleitkommawert"), text);
    }
    static TranslatedText notTimeOfDay(const QString &text)
    {
        return translatedText(tr, QT_TR_NOOP("'%1' ist keine gültige Uhrzeit"), text);
    }
};

std::optional<TranslatedText> readValue(stored::Text, const IniFile &ini, const KeyName &at,
                                        const QString &defaultValue, QString &out)
{
    out = ini.readString(at.section, at.key, defaultValue);
    return std::nullopt;
}

void writeValue(stored::Text, IniFile &ini, const KeyName &at, const QString &value)
{
    ini.writeString(at.section, at.key, value);
}

std::optional<TranslatedText> readValue(stored::Flag, const IniFile &ini, const KeyName &at, bool defaultValue,
                                        bool &out)
{
    out = ini.readBool(at.section, at.key, defaultValue);
    return std::nullopt;
}

void writeValue(stored::Flag, IniFile &ini, const KeyName &at, bool value)
{
    ini.writeBool(at.section, at.key, value);
}

std::optional<TranslatedText> readValue(stored::Integer, const IniFile &ini, const KeyName &at, int defaultValue,
                                        int &out)
{
    out = ini.readInteger(at.section, at.key, defaultValue);
    return std::nullopt;
}

std::optional<TranslatedText> readValue(const stored::Clamped &kind, const IniFile &ini, const KeyName &at,
                                        int defaultValue, int &out)
{
    // The default passes through the clamp too, so a default outside the range would be pulled to
    // its edge. A number out of range is corrected silently, without a warning.
    out = std::clamp(ini.readInteger(at.section, at.key, defaultValue), kind.minimum, kind.maximum);
    return std::nullopt;
}

std::optional<TranslatedText> readValue(stored::ListPosition, const IniFile &ini, const KeyName &at, int defaultValue,
                                        int &out)
{
    // Everything below -1 becomes -1, so -5 reads as -1. There is no upper limit here because the
    // list's length is not known at this point; whoever uses the position must check it against
    // the list.
    out = std::max(ini.readInteger(at.section, at.key, defaultValue), -1);
    return std::nullopt;
}

std::optional<TranslatedText> readValue(const stored::StrictInteger &kind, const IniFile &ini, const KeyName &at,
                                        int defaultValue, int &out)
{
    // The default goes in as text, so a missing key takes the same path as a stored one and
    // converts without a warning.
    const QString text = ini.readString(at.section, at.key, QString::number(defaultValue));
    bool ok = false;
    // The whole text must be a decimal integer: "1.5" or "12x" fails and gives the default with a
    // warning. A valid number outside the range is only clamped, with no warning.
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        out = defaultValue;
        return ValueWarning::notInteger(text);
    }
    out = std::clamp(value, kind.minimum, kind.maximum);
    return std::nullopt;
}

// Every integer kind is written as the number.
template <typename Kind>
requires std::same_as<typename Kind::Value, int>
void writeValue(const Kind &, IniFile &ini, const KeyName &at, int value)
{
    ini.writeInteger(at.section, at.key, value);
}

template <typename Enum, Enum last>
std::optional<TranslatedText> readValue(stored::Choice<Enum, last>, const IniFile &ini, const KeyName &at,
                                        Enum defaultValue, Enum &out)
{
    const int index = ini.readInteger(at.section, at.key, int(defaultValue));
    // An index out of range gives the default, not the nearest enumerator: with last = 2, both 3
    // and -1 do so. This relies on the enumerators running from 0 to last without gaps, and new
    // ones must go at the end or stored numbers change their meaning.
    out = index >= 0 && index <= int(last) ? Enum(index) : defaultValue;
    return std::nullopt;
}

template <typename Enum, Enum last>
void writeValue(stored::Choice<Enum, last>, IniFile &ini, const KeyName &at, Enum value)
{
    ini.writeInteger(at.section, at.key, int(value));
}

std::optional<TranslatedText> readValue(stored::Language, const IniFile &ini, const KeyName &at,
                                        LanguageChoice defaultValue, LanguageChoice &out)
{
    // Text that parseLanguageChoice does not recognise falls back to the default silently.
    out = parseLanguageChoice(ini.readString(at.section, at.key, QString())).value_or(defaultValue);
    return std::nullopt;
}

void writeValue(stored::Language, IniFile &ini, const KeyName &at, LanguageChoice value)
{
    ini.writeString(at.section, at.key, languageChoiceText(value));
}

std::optional<TranslatedText> readValue(const stored::Decimal &kind, const IniFile &ini, const KeyName &at,
                                        double defaultValue, double &out)
{
    // One locale serves both the default's text and the parsing, so a missing key's default is
    // read back in the notation it was written in. writeValue uses the system locale as well.
    const QLocale locale = QLocale::system();
    const QString text = ini.readString(at.section, at.key, decimalText(defaultValue, locale));
    const std::optional<double> value = parseDecimal(text, locale);
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it through unchanged. An infinity would silently turn into a limit instead of giving a
    // warning.
    if (!value || !std::isfinite(*value)) {
        out = defaultValue;
        return ValueWarning::notDecimal(text);
    }
    out = std::clamp(*value, kind.minimum, kind.maximum);
    return std::nullopt;
}

void writeValue(const stored::Decimal &, IniFile &ini, const KeyName &at, double value)
{
    ini.writeString(at.section, at.key, decimalText(value, QLocale::system()));
}

std::optional<TranslatedText> readValue(stored::TimeOfDay, const IniFile &ini, const KeyName &at,
                                        const QTime &defaultValue, QTime &out)
{
    const QLocale locale = QLocale::system();
    const QString text = ini.readString(at.section, at.key, timeOfDayText(defaultValue, locale));
    const std::optional<QTime> value = parseTimeOfDay(text, locale);
    if (!value) {
        out = defaultValue;
        return ValueWarning::notTimeOfDay(text);
    }
    out = *value;
    return std::nullopt;
}

void writeValue(stored::TimeOfDay, IniFile &ini, const KeyName &at, const QTime &value)
{
    ini.writeString(at.section, at.key, timeOfDayText(value, QLocale::system()));
}

// This kind is bound to the whole FtpSettings, not to one field, because writing also depends on
// keepPassword. Reading changes only the password and does not look at keepPassword, so the read
// order of the two keys does not matter.
std::optional<TranslatedText> readValue(stored::ScrambledPassword, const IniFile &ini, const KeyName &at,
                                        const FtpSettings &defaults, FtpSettings &out)
{
    // The default is unscrambled like a stored value, so it counts as scrambled text; the empty
    // default of FtpSettings stays empty.
    out.password = unscrambleFtpPassword(ini.readString(at.section, at.key, defaults.password));
    return std::nullopt;
}

void writeValue(stored::ScrambledPassword, IniFile &ini, const KeyName &at, const FtpSettings &f)
{
    // With keepPassword off the key is still written, as empty. Leaving it out would keep an
    // earlier password in the file, since writeBlock preserves whatever it does not overwrite.
    ini.writeString(at.section, at.key, f.keepPassword ? scrambleFtpPassword(f.password) : QString());
}

// One key of a block's table, its kind and field bound in.
template <typename Block>
struct Row {
    KeyName at;
    // Sort key for readBlock; the position in the table itself gives the write order.
    int readPlace;
    std::function<std::optional<TranslatedText>(const IniFile &, const KeyName &, Block &, const Block &defaults)> read;
    std::function<void(IniFile &, const KeyName &, const Block &)> write;
};

// Erases the kind's type, so that settings of different kinds fit into one vector. Both lambdas
// hold the setting by reference, and the rows live in function statics, so every setting in a
// table must live as long as the program uses the rows.
template <typename Block, typename Kind>
Row<Block> rowOf(const Setting<Block, Kind> &setting)
{
    return {{setting.section.toString(), setting.key.toString()},
            setting.readPlace,
            [&setting](const IniFile &ini, const KeyName &at, Block &s, const Block &defaults) {
                return readValue(setting.kind, ini, at, setting.constField(defaults), setting.field(s));
            },
            [&setting](IniFile &ini, const KeyName &at, const Block &s) {
                writeValue(setting.kind, ini, at, setting.constField(s));
            }};
}

// A block's rows in write order.
template <typename Block, typename... Kinds>
std::vector<Row<Block>> rowsOf(const std::tuple<const Setting<Block, Kinds> &...> &table)
{
    // The braces evaluate rowOf from left to right, which carries the tuple's order over into the
    // vector.
    return std::apply([](const auto &...setting) { return std::vector<Row<Block>>{rowOf(setting)...}; }, table);
}

const std::vector<Row<StationSettings>> &stationRows()
{
    // Built on the first call and reused afterwards; the language guarantees a single
    // initialisation even if several threads call at once.
    static const std::vector<Row<StationSettings>> rows = rowsOf(stationKeys::all);
    return rows;
}

const std::vector<Row<FtpSettings>> &ftpRows()
{
    static const std::vector<Row<FtpSettings>> rows = rowsOf(ftpKeys::all);
    return rows;
}

// Reads every key of the table in its read order. A file that cannot be
// read reads like a missing one; the next write refuses to replace it, so
// nothing in it is lost. A malformed value does not end the reading: the
// next write would otherwise store defaults over every key after it. The
// warning names the first such key in read order.
template <typename Block>
std::optional<TranslatedText> readBlock(const std::vector<Row<Block>> &rows, Block &s, const Block &defaults,
                                        const QString &iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    std::vector<const Row<Block> *> readOrder;
    // Pointers are sorted instead of rows, so the shared table keeps its write order.
    for (const Row<Block> &row : rows)
        readOrder.push_back(&row);
    // The sort is not stable: rows with equal readPlace would come in no fixed order, and with
    // them the choice of the first warning.
    std::ranges::sort(readOrder, {}, [](const Row<Block> *row) { return row->readPlace; });
    std::optional<TranslatedText> warning;
    for (const Row<Block> *row : readOrder) {
        const std::optional<TranslatedText> malformed = row->read(ini, row->at, s, defaults);
        if (malformed && !warning) {
            // The three-argument arg() replaces all markers in one pass, so a "%2" inside the
            // malformed value stays as it is. Both texts of the warning get the same section and
            // key appended.
            const QString where = u"%1 (%2, %3)"_s;
            warning = {where.arg(malformed->shown, row->at.section, row->at.key),
                       where.arg(malformed->german, row->at.section, row->at.key)};
        }
    }
    return warning;
}

// Loads the file first so that everything this block does not write stays;
// a file that exists but cannot be read is not replaced.
template <typename Block>
std::optional<TranslatedText> writeBlock(const std::vector<Row<Block>> &rows, const Block &s, const QString &iniPath)
{
    IniFile ini;
    if (!ini.load(iniPath))
        return IniFile::cannotWriteMessage(iniPath);
    for (const Row<Block> &row : rows)
        row.write(ini, row.at, s);
    return ini.save(iniPath);
}

// Both directions share this loop, so a change to the shifts applies to scrambling and
// unscrambling alike, but passwords already stored would no longer read back correctly.
QString shiftedPassword(const QString &password, bool back)
{
    constexpr int kEvenShift = 7;
    constexpr int kOddShift = 13;
    QByteArray codes = toWindows1252(password);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const int shift = i % 2 == 0 ? kEvenShift : kOddShift;
        // char may be signed; without the cast, codes from 128 up could be negative and the
        // remainder with them.
        const int code = static_cast<unsigned char>(codes[i]);
        // Moving back adds 256 - shift, which keeps the sum from going negative. 'A' (65) at
        // position 0 becomes 72, and back (72 + 249) % 256 = 65. At position 1, code 250 wraps to
        // 263 % 256 = 7, and 7 + 243 gives 250 again.
        codes[i] = static_cast<char>((code + (back ? 256 - shift : shift)) % 256);
    }
    return fromWindows1252(codes);
}

} // namespace

QString settingsFilePath(const QString &programPath)
{
    return programPath + stationFileName(StationFile::Settings);
}

std::optional<TranslatedText> readSettingsFile(StationSettings &s, const QString &iniPath, const QString &programPath)
{
    // Defaults come from a fresh object, so whatever s held before the call never stands in for a
    // missing key.
    StationSettings defaults;
    // A file without "HTTP" "Root" serves the station's own folder.
    defaults.http.root = programPath;
    return readBlock(stationRows(), s, defaults, iniPath);
}

LanguageChoice readLanguageSetting(const QString &iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    const auto &key = stationKeys::language;
    LanguageChoice choice = StationSettings{}.language;
    // choice can be both default and target because the default is passed by value. The result is
    // dropped since this kind returns no warning. The key comes from stationKeys::language itself,
    // so a renamed key is followed here too.
    readValue(key.kind, ini, {key.section.toString(), key.key.toString()}, choice, choice);
    return choice;
}

std::optional<TranslatedText> writeSettingsFile(const StationSettings &s, const QString &iniPath)
{
    return writeBlock(stationRows(), s, iniPath);
}

std::optional<TranslatedText> readSettingsFile(FtpSettings &f, const QString &iniPath)
{
    // The temporary defaults live until the end of this full expression, which covers the whole of
    // readBlock.
    return readBlock(ftpRows(), f, FtpSettings{}, iniPath);
}

std::optional<TranslatedText> writeSettingsFile(const FtpSettings &f, const QString &iniPath)
{
    return writeBlock(ftpRows(), f, iniPath);
}

QString scrambleFtpPassword(const QString &password)
{
    return shiftedPassword(password, false);
}

QString unscrambleFtpPassword(const QString &scrambled)
{
    return shiftedPassword(scrambled, true);
}

} // namespace vorlinex
