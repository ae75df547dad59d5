#include "settings/settings_file.h"

#include "base/ini_file.h"
#include "base/locale_formats.h"
#include "base/station_files.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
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

// The kinds of value a key holds. Each reads its key into the holder, a
// missing key giving the holder's default, and writes the holder back. Only
// the strictly converted kinds return a message from read: a malformed value
// of theirs gives the holder its default and a warning naming the value.

struct Text {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, const QString &defaultValue, QString &out) const
    {
        out = ini.readString(at.section, at.key, defaultValue);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, const QString &value) const
    {
        ini.writeString(at.section, at.key, value);
    }
};

struct Flag {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, bool defaultValue, bool &out) const
    {
        out = ini.readBool(at.section, at.key, defaultValue);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, bool value) const { ini.writeBool(at.section, at.key, value); }
};

// Any integer the file holds, as a colour may be.
struct Integer {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, int defaultValue, int &out) const
    {
        out = ini.readInteger(at.section, at.key, defaultValue);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, int value) const { ini.writeInteger(at.section, at.key, value); }
};

// The holders clamp to their ranges, so a hand-edited value out of range
// cannot reach the capture code.
struct Clamped {
    int lo;
    int hi;
    std::optional<QString> read(const IniFile &ini, const KeyName &at, int defaultValue, int &out) const
    {
        out = std::clamp(ini.readInteger(at.section, at.key, defaultValue), lo, hi);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, int value) const { ini.writeInteger(at.section, at.key, value); }
};

// A list position; every negative index selects nothing.
struct ListPosition {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, int defaultValue, int &out) const
    {
        out = std::max(ini.readInteger(at.section, at.key, defaultValue), -1);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, int value) const { ini.writeInteger(at.section, at.key, value); }
};

struct Source {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, SourceKind defaultValue, SourceKind &out) const
    {
        const int index = ini.readInteger(at.section, at.key, int(defaultValue));
        const bool known = index >= int(SourceKind::WebPage) && index <= int(SourceKind::Desktop);
        out = known ? SourceKind(index) : defaultValue;
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, SourceKind value) const
    {
        ini.writeInteger(at.section, at.key, int(value));
    }
};

// An integer kept as text and converted strictly, clamped as above.
struct StrictInteger {
    int lo;
    int hi;
    std::optional<QString> read(const IniFile &ini, const KeyName &at, int defaultValue, int &out) const
    {
        const QString text = ini.readString(at.section, at.key, QString::number(defaultValue));
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (!ok) {
            out = defaultValue;
            return u"'%1' ist kein gültiger Integerwert"_s.arg(text);
        }
        out = std::clamp(value, lo, hi);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, int value) const { ini.writeInteger(at.section, at.key, value); }
};

// A decimal number in the system locale's text, clamped as above.
struct Decimal {
    double lo;
    double hi;
    std::optional<QString> read(const IniFile &ini, const KeyName &at, double defaultValue, double &out) const
    {
        const QLocale locale = QLocale::system();
        const QString text = ini.readString(at.section, at.key, decimalText(defaultValue, locale));
        const std::optional<double> value = parseDecimal(text, locale);
        if (!value || !std::isfinite(*value)) {
            out = defaultValue;
            return u"'%1' ist kein gültiger Gleitkommawert"_s.arg(text);
        }
        out = std::clamp(*value, lo, hi);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, double value) const
    {
        ini.writeString(at.section, at.key, decimalText(value, QLocale::system()));
    }
};

// A time of day in the system locale's long time format.
struct TimeOfDay {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, const QTime &defaultValue, QTime &out) const
    {
        const QLocale locale = QLocale::system();
        const QString text = ini.readString(at.section, at.key, timeOfDayText(defaultValue, locale));
        const std::optional<QTime> value = parseTimeOfDay(text, locale);
        if (!value) {
            out = defaultValue;
            return u"'%1' ist keine gültige Uhrzeit"_s.arg(text);
        }
        out = *value;
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, const QTime &value) const
    {
        ini.writeString(at.section, at.key, timeOfDayText(value, QLocale::system()));
    }
};

// The FTP password is unscrambled right after reading and written scrambled,
// or empty while "PW_On" is off; so its holder is the whole FTP block.
struct ScrambledPassword {
    std::optional<QString> read(const IniFile &ini, const KeyName &at, const FtpSettings &defaults,
                                FtpSettings &out) const
    {
        out.password = ini.readString(at.section, at.key, defaults.password);
        pw(out.password, true);
        return std::nullopt;
    }
    void write(IniFile &ini, const KeyName &at, const FtpSettings &f) const
    {
        QString scrambled;
        if (f.keepPassword) {
            scrambled = f.password;
            pw(scrambled, false);
        }
        ini.writeString(at.section, at.key, scrambled);
    }
};

// One row of a block's table: the key, its place in the order the block is
// read in, the kind of its value and its holder. The holder is a generic
// lambda giving the field, so that one lambda serves the settings read
// into, the default-constructed settings that give the default, and the
// settings written from.
template <typename Settings>
struct Key {
    template <typename Kind, typename Holder>
    Key(QString section, QString key, int readPlace, Kind kind, Holder holder)
        : at{std::move(section), std::move(key)}, readPlace(readPlace),
          read([kind, holder](const IniFile &ini, const KeyName &at, Settings &s, const Settings &defaults) {
              return kind.read(ini, at, holder(defaults), holder(s));
          }),
          write([kind, holder](IniFile &ini, const KeyName &at, const Settings &s) { kind.write(ini, at, holder(s)); })
    {
    }

    KeyName at;
    int readPlace;
    std::function<std::optional<QString>(const IniFile &, const KeyName &, Settings &, const Settings &defaults)> read;
    std::function<void(IniFile &, const KeyName &, const Settings &)> write;
};

// The main block, every section but "FTP", in write order: a file written
// from scratch has its sections and keys in this order. The numbers give the
// order the main window reads the keys in.
const std::vector<Key<StationSettings>> &mainKeys()
{
    static const std::vector<Key<StationSettings>> keys = {
        {u"Bild"_s, u"Name"_s, 0, Text{}, [](auto &s) -> auto &{return s.picture.pictureName;
}
} // namespace
, {u"Bild"_s, u"Name1"_s, 1, Text{}, [](auto &s) -> auto &{return s.picture.pictureName2;
} // namespace vorlinex
}
, {u"Bild"_s, u"Video"_s, 2, Text{}, [](auto &s) -> auto &{return s.picture.videoName;
}
}
, {u"Bild"_s, u"CapVideo"_s, 3, Text{}, [](auto &s) -> auto &{return s.picture.capVideoName;
}
}
, {u"Picture"_s, u"Directory"_s, 42, Text{}, [](auto &s) -> auto &{return s.picture.browserDirectory;
}
}
, {u"Bild"_s, u"Counter"_s, 4, Flag{}, [](auto &s) -> auto &{return s.picture.counter;
}
}
, {u"Bild"_s, u"ZusCounter"_s, 5, Flag{}, [](auto &s) -> auto &{return s.picture.zusCounter;
}
}
, {u"Bild"_s, u"Sharp"_s, 6, Flag{}, [](auto &s) -> auto &{return s.picture.sharp;
}
}
, {u"Bild"_s, u"Sharpwidth"_s, 7, Clamped{1, 100}, [](auto &s) -> auto &{return s.picture.sharpWidth;
}
}
, {u"Bild"_s, u"Softframe"_s, 8, Flag{}, [](auto &s) -> auto &{return s.picture.softFrame;
}
}
, {u"Bild"_s, u"Inner"_s, 9, Flag{}, [](auto &s) -> auto &{return s.picture.softInner;
}
}
, {u"Bild"_s, u"Softwidth"_s, 10, Clamped{2, 100}, [](auto &s) -> auto &{return s.picture.softWidth;
}
}
, {u"Bild"_s, u"XSoftVers"_s, 11, Clamped{-100, 100}, [](auto &s) -> auto &{return s.picture.softOffsetX;
}
}
, {u"Bild"_s, u"YSoftVers"_s, 12, Clamped{-100, 100}, [](auto &s) -> auto &{return s.picture.softOffsetY;
}
}
, {u"Bild"_s, u"Softcolor"_s, 13, Integer{}, [](auto &s) -> auto &{return s.picture.softColor;
}
}
, {u"Bild"_s, u"AutoWhite"_s, 14, Flag{}, [](auto &s) -> auto &{return s.picture.autoWhite;
}
}
, {u"Bild"_s, u"Gamma"_s, 15, Flag{}, [](auto &s) -> auto &{return s.picture.gamma;
}
}
, {u"Bild"_s, u"Gammawidth"_s, 16, Decimal{0.2, 5.0}, [](auto &s) -> auto &{return s.picture.gammaWidth;
}
}
, {u"Bild"_s, u"JPG_Quality"_s, 17, StrictInteger{1, 100}, [](auto &s) -> auto &{return s.picture.jpegQuality;
}
}
, {u"Mask"_s, u"Value"_s, 18, Clamped{1, 200}, [](auto &s) -> auto &{return s.picture.maskBlur;
}
}
,
    // Read back as "InUse": names match without regard to letter case.
    {u"Mask"_s, u"Inuse"_s, 19, Flag{}, [](auto &s) -> auto &{return s.picture.maskInUse;
}
}
,

    {u"Zeit"_s, u"SecMin"_s, 20, Flag{}, [](auto &s) -> auto &{return s.interval.seconds;
}
}
, {u"Zeit"_s, u"Wert"_s, 21, Clamped{1, 10000}, [](auto &s) -> auto &{return s.interval.value;
}
}
, {u"Zeit"_s, u"Limit"_s, 22, Flag{}, [](auto &s) -> auto &{return s.interval.limit;
}
}
, {u"Zeit"_s, u"Motion"_s, 23, Flag{}, [](auto &s) -> auto &{return s.interval.motion;
}
}
, {u"Zeit"_s, u"Motiontoleranz"_s, 24, Decimal{0.0, 90.0}, [](auto &s) -> auto &{return s.interval.motionTolerance;
}
}
, {u"Program"_s, u"Hide"_s, 25, Flag{}, [](auto &s) -> auto &{return s.interval.hideWhileCapturing;
}
}
,

    {u"Video"_s, u"AVI"_s, 26, Flag{}, [](auto &s) -> auto &{return s.video.avi;
}
}
, {u"Video"_s, u"Gerät"_s, 27, ListPosition{}, [](auto &s) -> auto &{return s.savedVideoDevice;
}
}
, {u"Video"_s, u"Format"_s, 28, ListPosition{}, [](auto &s) -> auto &{return s.video.format;
}
}
, {u"Video"_s, u"Size"_s, 29, Clamped{0, 150}, [](auto &s) -> auto &{return s.video.clipMinutes;
}
}
, {u"Video"_s, u"Codec"_s, 30, ListPosition{}, [](auto &s) -> auto &{return s.video.codec;
}
}
, {u"Video"_s, u"minSize"_s, 31, Clamped{1, 600}, [](auto &s) -> auto &{return s.video.minSeconds;
}
}
, {u"Video"_s, u"Frames"_s, 32, Clamped{1, 25}, [](auto &s) -> auto &{return s.video.frames;
}
}
,

    {u"Kamera"_s, u"Addr"_s, 33, Text{}, [](auto &s) -> auto &{return s.cameraAddress;
}
}
,

    {u"Text"_s, u"Text"_s, 34, Text{}, [](auto &s) -> auto &{return s.text.text;
}
}
, {u"Text"_s, u"Font"_s, 35, Text{}, [](auto &s) -> auto &{return s.text.font;
}
}
, {u"Text"_s, u"Size"_s, 36, Text{}, [](auto &s) -> auto &{return s.text.size;
}
}
, {u"Text"_s, u"Bold"_s, 37, Flag{}, [](auto &s) -> auto &{return s.text.bold;
}
}
, {u"Text"_s, u"Italic"_s, 38, Flag{}, [](auto &s) -> auto &{return s.text.italic;
}
}
, {u"Text"_s, u"Underline"_s, 39, Flag{}, [](auto &s) -> auto &{return s.text.underline;
}
}
, {u"Text"_s, u"Position"_s, 40, Flag{}, [](auto &s) -> auto &{return s.text.atBottom;
}
}
, {u"Text"_s, u"Date"_s, 41, Flag{}, [](auto &s) -> auto &{return s.text.on;
}
}
, {u"Text"_s, u"Zweiz"_s, 43, Flag{}, [](auto &s) -> auto &{return s.text.twoLines;
}
}
, {u"Text"_s, u"Color"_s, 44, Integer{}, [](auto &s) -> auto &{return s.text.color;
}
}
,

    {u"FormStyle"_s, u"Wert"_s, 45, Clamped{0, 10}, [](auto &s) -> auto &{return s.toolbarStyle;
}
}
, {u"Capture"_s, u"Gerät"_s, 46, Source{}, [](auto &s) -> auto &{return s.source;
}
}
, {u"Capture"_s, u"Video"_s, 47, Flag{}, [](auto &s) -> auto &{return s.capVideo;
}
}
,

    {u"Time"_s, u"von"_s, 48, TimeOfDay{}, [](auto &s) -> auto &{return s.schedule.from;
}
}
, {u"Time"_s, u"bis"_s, 49, TimeOfDay{}, [](auto &s) -> auto &{return s.schedule.to;
}
}
, {u"ShutDown"_s, u"Auto"_s, 50, Flag{}, [](auto &s) -> auto &{return s.schedule.autoShutdown;
}
}
, {u"Standby"_s, u"Auto"_s, 51, Flag{}, [](auto &s) -> auto &{return s.schedule.autoStandby;
}
}
, {u"RebootbyStart"_s, u"Auto"_s, 52, Flag{}, [](auto &s) -> auto &{return s.schedule.autoRebootStart;
}
}
, {u"RebootbyStart1"_s, u"Auto"_s, 53, Flag{}, [](auto &s) -> auto &{return s.rebootOncePending;
}
}
, {u"ReBoot"_s, u"Auto"_s, 54, Flag{}, [](auto &s) -> auto &{return s.schedule.autoReboot;
}
}
, {u"ReBoot"_s, u"Min"_s, 55, Clamped{1, 1450}, [](auto &s) -> auto &{return s.schedule.rebootMinutes;
}
}
, {u"DateTime"_s, u"Video"_s, 56, Flag{}, [](auto &s) -> auto &{return s.video.dateTimeInVideo;
}
}
,

    {u"HTTP"_s, u"Root"_s, 57, Text{}, [](auto &s) -> auto &{return s.http.root;
}
}
, {u"HTTP"_s, u"Port"_s, 58, Text{}, [](auto &s) -> auto &{return s.http.port;
}
}
, {u"HTTP"_s, u"Activate"_s, 59, Flag{}, [](auto &s) -> auto &{return s.http.activateByStart;
}
}
, {u"HTTP"_s, u"Authentication"_s, 60, Flag{}, [](auto &s) -> auto &{return s.http.authentication;
}
}
, {u"HTTP"_s, u"EnableLog"_s, 61, Flag{}, [](auto &s) -> auto &{return s.http.enableLog;
}
}
, {u"HTTP"_s, u"UserName"_s, 62, Text{}, [](auto &s) -> auto &{return s.http.userName;
}
}
,

    {u"WindowState"_s, u"Status"_s, 63, Flag{}, [](auto &s) -> auto &{return s.windowNormal;
}
}
,
}
;
return keys;
}

// The FTP window's block in write order, with the order it reads the keys in.
const std::vector<Key<FtpSettings>> &ftpKeys()
{
    static const std::vector<Key<FtpSettings>> keys = {
        {u"FTP"_s, u"Server"_s, 0, Text{}, [](auto &f) -> auto &{return f.server;
}
}
, {u"FTP"_s, u"User"_s, 1, Text{}, [](auto &f) -> auto &{return f.user;
}
}
, {u"FTP"_s, u"PW"_s, 2, ScrambledPassword{}, [](auto &f) -> auto &{return f;
}
}
, {u"FTP"_s, u"PW_On"_s, 3, Flag{}, [](auto &f) -> auto &{return f.keepPassword;
}
}
, {u"FTP"_s, u"Directory"_s, 4, Text{}, [](auto &f) -> auto &{return f.directory;
}
}
, {u"FTP"_s, u"Filename"_s, 5, Text{}, [](auto &f) -> auto &{return f.fileName1;
}
}
, {u"FTP"_s, u"Filename1"_s, 6, Text{}, [](auto &f) -> auto &{return f.fileName2;
}
}
, {u"FTP"_s, u"Upload"_s, 8, Flag{}, [](auto &f) -> auto &{return f.autoUpload;
}
}
, {u"FTP"_s, u"LastPicUpload"_s, 9, Flag{}, [](auto &f) -> auto &{return f.lastPicUpload;
}
}
, {u"FTP"_s, u"Thread"_s, 7, Flag{}, [](auto &f) -> auto &{return f.thread;
}
}
, {u"FTP"_s, u"InternetCheck"_s, 10, Flag{}, [](auto &f) -> auto &{return f.internetCheck;
}
}
, {u"FTP"_s, u"AutoQuit"_s, 11, Flag{}, [](auto &f) -> auto &{return f.autoQuit;
}
}
, {u"FTP"_s, u"Passiv"_s, 12, Flag{}, [](auto &f) -> auto &{return f.passive;
}
}
, {u"FTP"_s, u"ErrorLoad"_s, 13, Flag{}, [](auto &f) -> auto &{return f.errorLoad;
}
}
,
}
;
return keys;
}

// Reads every key of the table in its read order. A file that cannot be
// read reads like a missing one; the next write refuses to replace it, so
// nothing in it is lost. A malformed value does not end the reading: the
// next write would otherwise store defaults over every key after it. The
// warning names the first such key in read order.
template <typename Settings>
std::optional<QString> readBlock(const std::vector<Key<Settings>> &keys, Settings &s, const Settings &defaults,
                                 const QString &iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    std::vector<const Key<Settings> *> readOrder;
    for (const Key<Settings> &key : keys)
        readOrder.push_back(&key);
    std::ranges::sort(readOrder, {}, [](const Key<Settings> *key) { return key->readPlace; });
    std::optional<QString> warning;
    for (const Key<Settings> *key : readOrder) {
        const std::optional<QString> malformed = key->read(ini, key->at, s, defaults);
        if (malformed && !warning)
            warning = u"%1 (%2, %3)"_s.arg(*malformed, key->at.section, key->at.key);
    }
    return warning;
}

// Loads the file first so that everything this block does not write stays;
// a file that exists but cannot be read is not replaced.
template <typename Settings>
std::optional<QString> writeBlock(const std::vector<Key<Settings>> &keys, const Settings &s, const QString &iniPath)
{
    IniFile ini;
    if (!ini.load(iniPath))
        return cannotWriteMessage(iniPath);
    for (const Key<Settings> &key : keys)
        key.write(ini, key.at, s);
    return ini.save(iniPath);
}

} // namespace

QString settingsFilePath(const QString &programPath)
{
    return programPath + stationFileName(StationFile::Settings);
}

std::optional<QString> RW_Ini(StationSettings &s, const QString &iniPath, const QString &programPath, bool read)
{
    if (!read)
        return writeBlock(mainKeys(), s, iniPath);
    StationSettings defaults;
    // A file without "HTTP" "Root" serves the station's own folder.
    defaults.http.root = programPath;
    return readBlock(mainKeys(), s, defaults, iniPath);
}

std::optional<QString> RW_Ini(FtpSettings &f, const QString &iniPath, bool read)
{
    if (!read)
        return writeBlock(ftpKeys(), f, iniPath);
    return readBlock(ftpKeys(), f, FtpSettings{}, iniPath);
}

void pw(QString &s, bool unscramble)
{
    constexpr int kEvenShift = 7;
    constexpr int kOddShift = 13;
    QByteArray codes = toWindows1252(s);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const int shift = i % 2 == 0 ? kEvenShift : kOddShift;
        const int code = static_cast<unsigned char>(codes[i]);
        codes[i] = static_cast<char>((code + (unscramble ? 256 - shift : shift)) % 256);
    }
    s = fromWindows1252(codes);
}

} // namespace vorlinex
