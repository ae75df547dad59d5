/*
 * Holds an INI file as a list of lines, each with its own bytes and what parseLine saw in them: a
 * section header, a key or something else. load and fromBytes fill the list, the read methods
 * decode a value from its line when asked, and the write methods change or add lines in memory,
 * which reach the disk only through save. Values are quoted where needed on the way in, and the
 * readers undo it on the way out.
 */
#include "base/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace vorlinex {

namespace {

// 0x80..0x9F of Windows-1252; the undefined codes stand for themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t charOfByte(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

// The inverse of charOfByte: outside the table's range the number itself is the byte, anything
// else must be found in the table. 0x20AC stands at index 0 and gives 0x80; a character found
// nowhere gives nothing, which toWindows1252 turns into '?'.
std::optional<unsigned char> byteOfChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

// A settings file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool isBlankByte(char c)
{
    return c == ' ' || c == '\t';
}

// Takes off spaces and tabs only, where QString::trimmed would also take a no-break space.
// needsQuoting tests the ends with the same isBlank, so a blank that would be lost here has been
// put between quotes before; the two must stay in step.
QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Values are stored as they stand, except those a line cannot hold as they
// stand: a value with a CR or LF, with a blank at either end (the reader
// trims blanks around values, as hand-edited files need), or starting with a
// double quote is stored between double quotes with \\, \", \r and \n
// escaped. A stored value that is not a well-formed quoted text is taken as
// it stands, so hand-written values like "C:\Bilder" keep their backslashes.
bool needsQuoting(const QString &value)
{
    // front and back below need at least one character. An empty value is stored as nothing after
    // the "=" and reads back empty.
    if (value.isEmpty())
        return false;
    if (value.contains(u'\r') || value.contains(u'\n'))
        return true;
    return isBlank(value.front()) || isBlank(value.back()) || value.front() == u'"';
}

// The backslash is escaped as well, so that unquotedValue can tell an escape from a plain one. The
// value blank, a, quote, b becomes " a\"b" with its outer quotes.
QString quotedValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'\r': out += u"\\r"; break;
        case u'\n': out += u"\\n"; break;
        default: out += c;
        }
    }
    out += u'"';
    return out;
}

std::optional<QString> unquotedValue(const QString &stored)
{
    if (stored.size() < 2 || stored.front() != u'"' || stored.back() != u'"')
        return std::nullopt;
    QString out;
    out.reserve(stored.size() - 2);
    for (qsizetype i = 1; i < stored.size() - 1; ++i) {
        const QChar c = stored[i];
        if (c == u'"')
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        // An escape must not use up the closing quote: in "ab\" the backslash stands right before
        // the last character, so the text is not well formed and valueOfStored returns it
        // unchanged, quotes included.
        if (++i == stored.size() - 1)
            return std::nullopt;
        switch (stored[i].unicode()) {
        case u'\\': out += u'\\'; break;
        case u'"': out += u'"'; break;
        case u'r': out += u'\r'; break;
        case u'n': out += u'\n'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

QString storedValue(const QString &value)
{
    return needsQuoting(value) ? quotedValue(value) : value;
}

QString valueOfStored(const QString &stored)
{
    return unquotedValue(stored).value_or(stored);
}

} // namespace

TranslatedText IniFile::cannotWriteMessage(const QString &path)
{
    return translatedText(tr, QT_TR_NOOP("In %1 kann nicht geschrieben werden"), path);
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(charOfByte(static_cast<unsigned char>(bytes[i])));
    return text;
}

QByteArray toWindows1252(const QString &text)
{
    // Goes by UTF-16 unit, so a character held as a surrogate pair becomes two '?'.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(byteOfChar(text[i].unicode()).value_or('?'));
    return bytes;
}

bool IniFile::load(const QString &path)
{
    lines_.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    *this = fromBytes(bytes);
    return true;
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    qsizetype start = 0;
    // Splits at LF and drops one CR before it, so CRLF and LF files give the same lines. A last
    // line without a line end still counts, while an LF at the very end adds no empty line.
    // toBytes ends each line with CRLF, whatever it had before.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        ini.lines_.push_back(parseLine(line));
        start = end + 1;
    }
    return ini;
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes;
    for (const Line &line : lines_) {
        bytes += line.bytes;
        bytes += "\r\n";
    }
    return bytes;
}

IniFile::Line IniFile::parseLine(const QByteArray &bytes)
{
    Line line{bytes, LineKind::Other, {}};
    qsizetype first = 0;
    while (first < bytes.size() && isBlankByte(bytes[first]))
        ++first;
    if (first == bytes.size())
        return line;
    const char lead = bytes[first];
    if (lead == '[') {
        const qsizetype close = bytes.indexOf(']', first + 1);
        // A "[" without a "]" stays Other, so it neither starts a section nor ends the one above.
        // Text after the "]" is kept in the bytes but is no part of the name.
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimmedBlanks(fromWindows1252(bytes.mid(first + 1, close - first - 1)));
        }
        return line;
    }
    if (lead == ';' || lead == '#')
        return line;
    const qsizetype equals = bytes.indexOf('=', first);
    // A line that starts with "=" has no name and stays Other. The first "=" splits the line, so a
    // value may hold more of them: a=b=c is the key a with the value b=c.
    if (equals > first) {
        line.kind = LineKind::Key;
        line.name = trimmedBlanks(fromWindows1252(bytes.mid(first, equals - first)));
    }
    return line;
}

int IniFile::findSection(const QString &section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && lines_[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int IniFile::sectionEnd(int headerIndex) const
{
    int i = headerIndex + 1;
    while (i < int(lines_.size()) && lines_[i].kind != LineKind::Section)
        ++i;
    return i;
}

// Walks the whole file instead of stopping at the end of the first matching section, so a key in a
// later section of the same name is found too. Keys above the first header belong to no section
// and are not found.
int IniFile::findKey(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line &line = lines_[i];
        if (line.kind == LineKind::Section)
            inSection = line.name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && line.kind == LineKind::Key && line.name.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int index = findKey(section, key);
    if (index < 0)
        return defaultValue;
    const QByteArray &bytes = lines_[index].bytes;
    const QByteArray raw = bytes.mid(bytes.indexOf('=') + 1);
    return valueOfStored(trimmedBlanks(fromWindows1252(raw)));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as empty text, which is no integer, so it ends at defaultValue just like
    // "12a" or a number too large for int.
    const int value = readString(section, key, {}).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::isValidSectionName(const QString &name)
{
    return !name.isEmpty() && trimmedBlanks(name) == name && !name.contains(u']') && !name.contains(u'\r')
        && !name.contains(u'\n');
}

bool IniFile::isValidKeyName(const QString &name)
{
    if (name.isEmpty() || trimmedBlanks(name) != name)
        return false;
    // parseLine would take a line with one of these leads for a header or a comment, and an "="
    // inside would end the name early.
    const QChar lead = name.front();
    return lead != u'[' && lead != u';' && lead != u'#' && !name.contains(u'=') && !name.contains(u'\r')
        && !name.contains(u'\n');
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (!isValidSectionName(section) || !isValidKeyName(key))
        return false;
    const QByteArray storedBytes = toWindows1252(storedValue(value));

    const int existing = findKey(section, key);
    if (existing >= 0) {
        // Keep the key as spelled in the file, with any blanks before "=".
        Line &line = lines_[existing];
        // Only what follows the "=" changes, so the line's kind and name stay valid: "Port = 80"
        // set to 81 becomes "Port =81".
        line.bytes.truncate(line.bytes.indexOf('=') + 1);
        line.bytes += storedBytes;
        return true;
    }

    // Parsed from the encoded bytes, so the line in memory gets the kind and name that a reload
    // would give it.
    const Line keyLine = parseLine(toWindows1252(key) + '=' + storedBytes);
    const int header = findSection(section);
    if (header < 0) {
        lines_.push_back(parseLine('[' + toWindows1252(section) + ']'));
        lines_.push_back(keyLine);
        return true;
    }
    // After the section's last key, so blank lines and comments that end
    // the section stay where they are.
    int insertAt = header + 1;
    // With the header at 4, keys at 5 and 6 and a blank line at 7, insertAt ends as 7 and the
    // blank line moves down. A section without keys takes the new one right below its header.
    for (int i = header + 1; i < sectionEnd(header); ++i) {
        if (lines_[i].kind == LineKind::Key)
            insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + insertAt, keyLine);
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<TranslatedText> IniFile::save(const QString &path) const
{
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    // Flush before commit: Qt 6.4's commit() flushes the write buffer itself
    // but ignores a failure there and renames a truncated file over the old
    // one (seen with a full disk). Returning without commit discards it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        return cannotWriteMessage(path);
    return std::nullopt;
}

} // namespace vorlinex
