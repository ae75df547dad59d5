#pragma once

// The station's INI codec. It keeps the rules of the settings file exactly:
// Windows-1252 text, CRLF line ends, section and key names matched without
// regard to letter case, values replaced in place, new keys appended at the
// end of their section and new sections at the end of the file, and every
// line it does not write kept byte for byte. A value a line cannot hold as
// it stands (CR or LF inside, a blank at either end, a leading double quote)
// is stored quoted and escaped, so every value comes back as written.

#include "base/translated_text.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace vorlinex {

// Windows-1252 with the five codes it leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) mapped to the control characters of the same number, so every
// byte has exactly one character and decoding then encoding gives the bytes
// back. Characters outside the code page encode as '?'.
QString fromWindows1252(const QByteArray &bytes);
QByteArray toWindows1252(const QString &text);

class IniFile {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::IniFile)
public:
    // The station's message for a settings file that cannot be written.
    static TranslatedText cannotWriteMessage(const QString &path);

    // Reads the file at path. A file that does not exist is an empty file.
    // Returns false, leaving this object empty, when the file exists but
    // cannot be read in full (no permission, a folder, absurdly large).
    bool load(const QString &path);
    static IniFile fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // The value of the first matching key, or defaultValue when the section
    // or the key is missing. A key that is present but empty gives "".
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value as a decimal integer; missing or not an integer gives defaultValue.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer value, any value but 0 being true; otherwise as readInteger.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Replaces the value in place or appends the key (and its section).
    // Returns false, changing nothing, when section or key cannot be a name
    // in a line of this file (see isValidSectionName/isValidKeyName).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

    static bool isValidSectionName(const QString &name);
    static bool isValidKeyName(const QString &name);

    // Writes the file atomically: a temporary file in the same folder,
    // synced, then renamed over the old one, so a crash, a kill or a full
    // disk leaves the old file whole. Returns cannotWriteMessage on failure.
    std::optional<TranslatedText> save(const QString &path) const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        QByteArray bytes; // as in the file, without the line end
        LineKind kind = LineKind::Other;
        QString name; // the section or key name, blanks trimmed
    };

    static Line parseLine(const QByteArray &bytes);
    // Index of the first line of the first section with that name, or -1.
    int findSection(const QString &section) const;
    // One past the last line belonging to the section whose header is at headerIndex.
    int sectionEnd(int headerIndex) const;
    // Index of the first matching key line in any section of that name, or -1.
    int findKey(const QString &section, const QString &key) const;

    std::vector<Line> lines_;
};

} // namespace vorlinex
