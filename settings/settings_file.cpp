#include "settings/settings_file.h"

#include "base/ini_file.h"
#include "base/locale_formats.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vorlinex {

namespace {

// The holders clamp to their ranges, so a hand-edited value out of range
// cannot reach the capture code.
int readClamped(const IniFile &ini, const QString &section, const QString &key, int defaultValue, int lo, int hi)
{
    return std::clamp(ini.readInteger(section, key, defaultValue), lo, hi);
}

// A list position; every negative index selects nothing.
int readListPosition(const IniFile &ini, const QString &section, const QString &key, int defaultValue)
{
    return std::max(ini.readInteger(section, key, defaultValue), -1);
}

SourceKind readSource(const IniFile &ini, SourceKind defaultValue)
{
    const int index = ini.readInteger(u"Capture"_s, u"Gerät"_s, int(defaultValue));
    if (index < int(SourceKind::WebPage) || index > int(SourceKind::Desktop))
        return defaultValue;
    return SourceKind(index);
}

// The strictly converted keys: a missing key converts its default text, a
// malformed value is an error naming the value.
std::optional<QString> readDecimal(const IniFile &ini, const QString &section, const QString &key,
                                   double defaultValue, double lo, double hi, double &out)
{
    const QLocale locale = QLocale::system();
    const QString text = ini.readString(section, key, decimalText(defaultValue, locale));
    const std::optional<double> value = parseDecimal(text, locale);
    if (!value || !std::isfinite(*value))
        return u"'%1' ist kein gültiger Gleitkommawert"_s.arg(text);
    out = std::clamp(*value, lo, hi);
    return std::nullopt;
}

std::optional<QString> readStrictInteger(const IniFile &ini, const QString &section, const QString &key,
                                         int defaultValue, int lo, int hi, int &out)
{
    const QString text = ini.readString(section, key, QString::number(defaultValue));
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return u"'%1' ist kein gültiger Integerwert"_s.arg(text);
    out = std::clamp(value, lo, hi);
    return std::nullopt;
}

std::optional<QString> readTime(const IniFile &ini, const QString &section, const QString &key,
                                const QTime &defaultValue, QTime &out)
{
    const QLocale locale = QLocale::system();
    const QString text = ini.readString(section, key, timeOfDayText(defaultValue, locale));
    const std::optional<QTime> value = parseTimeOfDay(text, locale);
    if (!value)
        return u"'%1' ist keine gültige Uhrzeit"_s.arg(text);
    out = *value;
    return std::nullopt;
}

std::optional<QString> readMainBlock(StationSettings &s, const QString &iniPath, const QString &programPath)
{
    // A file that cannot be read reads like a missing one; the next write
    // refuses to replace it, so nothing in it is lost.
    IniFile ini;
    ini.load(iniPath);
    const StationSettings d;

    PictureSettings &p = s.picture;
    const QString bild = u"Bild"_s;
    p.pictureName = ini.readString(bild, u"Name"_s, d.picture.pictureName);
    p.pictureName2 = ini.readString(bild, u"Name1"_s, d.picture.pictureName2);
    p.videoName = ini.readString(bild, u"Video"_s, d.picture.videoName);
    p.capVideoName = ini.readString(bild, u"CapVideo"_s, d.picture.capVideoName);
    p.counter = ini.readBool(bild, u"Counter"_s, d.picture.counter);
    p.zusCounter = ini.readBool(bild, u"ZusCounter"_s, d.picture.zusCounter);
    p.sharp = ini.readBool(bild, u"Sharp"_s, d.picture.sharp);
    p.sharpWidth = readClamped(ini, bild, u"Sharpwidth"_s, d.picture.sharpWidth, 1, 100);
    p.softFrame = ini.readBool(bild, u"Softframe"_s, d.picture.softFrame);
    p.softInner = ini.readBool(bild, u"Inner"_s, d.picture.softInner);
    p.softWidth = readClamped(ini, bild, u"Softwidth"_s, d.picture.softWidth, 2, 100);
    p.softOffsetX = readClamped(ini, bild, u"XSoftVers"_s, d.picture.softOffsetX, -100, 100);
    p.softOffsetY = readClamped(ini, bild, u"YSoftVers"_s, d.picture.softOffsetY, -100, 100);
    p.softColor = ini.readInteger(bild, u"Softcolor"_s, d.picture.softColor);
    p.autoWhite = ini.readBool(bild, u"AutoWhite"_s, d.picture.autoWhite);
    p.gamma = ini.readBool(bild, u"Gamma"_s, d.picture.gamma);
    if (auto error = readDecimal(ini, bild, u"Gammawidth"_s, d.picture.gammaWidth, 0.2, 5.0, p.gammaWidth))
        return error;
    if (auto error = readStrictInteger(ini, bild, u"JPG_Quality"_s, d.picture.jpegQuality, 1, 100, p.jpegQuality))
        return error;
    p.maskBlur = readClamped(ini, u"Mask"_s, u"Value"_s, d.picture.maskBlur, 1, 200);
    p.maskInUse = ini.readBool(u"Mask"_s, u"InUse"_s, d.picture.maskInUse);

    IntervalSettings &iv = s.interval;
    const QString zeit = u"Zeit"_s;
    iv.seconds = ini.readBool(zeit, u"SecMin"_s, d.interval.seconds);
    iv.value = readClamped(ini, zeit, u"Wert"_s, d.interval.value, 1, 10000);
    iv.limit = ini.readBool(zeit, u"Limit"_s, d.interval.limit);
    iv.motion = ini.readBool(zeit, u"Motion"_s, d.interval.motion);
    if (auto error = readDecimal(ini, zeit, u"Motiontoleranz"_s, d.interval.motionTolerance, 0.0, 90.0,
                                 iv.motionTolerance))
        return error;
    iv.hideWhileCapturing = ini.readBool(u"Program"_s, u"Hide"_s, d.interval.hideWhileCapturing);

    VideoSettings &v = s.video;
    const QString video = u"Video"_s;
    v.avi = ini.readBool(video, u"AVI"_s, d.video.avi);
    s.savedVideoDevice = readListPosition(ini, video, u"Gerät"_s, d.savedVideoDevice);
    v.format = readListPosition(ini, video, u"Format"_s, d.video.format);
    v.clipMinutes = readClamped(ini, video, u"Size"_s, d.video.clipMinutes, 0, 150);
    v.codec = readListPosition(ini, video, u"Codec"_s, d.video.codec);
    v.minSeconds = readClamped(ini, video, u"minSize"_s, d.video.minSeconds, 1, 600);
    v.frames = readClamped(ini, video, u"Frames"_s, d.video.frames, 1, 25);

    s.cameraAddress = ini.readString(u"Kamera"_s, u"Addr"_s, d.cameraAddress);

    TextStampSettings &t = s.text;
    const QString text = u"Text"_s;
    t.text = ini.readString(text, u"Text"_s, d.text.text);
    t.font = ini.readString(text, u"Font"_s, d.text.font);
    t.size = ini.readString(text, u"Size"_s, d.text.size);
    t.bold = ini.readBool(text, u"Bold"_s, d.text.bold);
    t.italic = ini.readBool(text, u"Italic"_s, d.text.italic);
    t.underline = ini.readBool(text, u"Underline"_s, d.text.underline);
    t.atBottom = ini.readBool(text, u"Position"_s, d.text.atBottom);
    t.on = ini.readBool(text, u"Date"_s, d.text.on);
    p.browserDirectory = ini.readString(u"Picture"_s, u"Directory"_s, d.picture.browserDirectory);
    t.twoLines = ini.readBool(text, u"Zweiz"_s, d.text.twoLines);
    t.color = ini.readInteger(text, u"Color"_s, d.text.color);

    s.toolbarStyle = readClamped(ini, u"FormStyle"_s, u"Wert"_s, d.toolbarStyle, 0, 10);
    s.source = readSource(ini, d.source);
    s.capVideo = ini.readBool(u"Capture"_s, u"Video"_s, d.capVideo);

    ScheduleSettings &sc = s.schedule;
    if (auto error = readTime(ini, u"Time"_s, u"von"_s, d.schedule.from, sc.from))
        return error;
    if (auto error = readTime(ini, u"Time"_s, u"bis"_s, d.schedule.to, sc.to))
        return error;
    const QString autoKey = u"Auto"_s;
    sc.autoShutdown = ini.readBool(u"ShutDown"_s, autoKey, d.schedule.autoShutdown);
    sc.autoStandby = ini.readBool(u"Standby"_s, autoKey, d.schedule.autoStandby);
    sc.autoRebootStart = ini.readBool(u"RebootbyStart"_s, autoKey, d.schedule.autoRebootStart);
    s.rebootOncePending = ini.readBool(u"RebootbyStart1"_s, autoKey, d.rebootOncePending);
    sc.autoReboot = ini.readBool(u"ReBoot"_s, autoKey, d.schedule.autoReboot);
    sc.rebootMinutes = readClamped(ini, u"ReBoot"_s, u"Min"_s, d.schedule.rebootMinutes, 1, 1450);
    v.dateTimeInVideo = ini.readBool(u"DateTime"_s, u"Video"_s, d.video.dateTimeInVideo);

    HttpSettings &h = s.http;
    const QString http = u"HTTP"_s;
    h.root = ini.readString(http, u"Root"_s, programPath);
    h.port = ini.readString(http, u"Port"_s, d.http.port);
    h.activateByStart = ini.readBool(http, u"Activate"_s, d.http.activateByStart);
    h.authentication = ini.readBool(http, u"Authentication"_s, d.http.authentication);
    h.enableLog = ini.readBool(http, u"EnableLog"_s, d.http.enableLog);
    h.userName = ini.readString(http, u"UserName"_s, d.http.userName);

    s.windowNormal = ini.readBool(u"WindowState"_s, u"Status"_s, d.windowNormal);
    return std::nullopt;
}

// A file written from scratch gets its sections and keys in this order.
void writeMainKeys(const StationSettings &s, IniFile &ini)
{
    const QLocale locale = QLocale::system();
    const PictureSettings &p = s.picture;
    const QString bild = u"Bild"_s;
    ini.writeString(bild, u"Name"_s, p.pictureName);
    ini.writeString(bild, u"Name1"_s, p.pictureName2);
    ini.writeString(bild, u"Video"_s, p.videoName);
    ini.writeString(bild, u"CapVideo"_s, p.capVideoName);
    ini.writeString(u"Picture"_s, u"Directory"_s, p.browserDirectory);
    ini.writeBool(bild, u"Counter"_s, p.counter);
    ini.writeBool(bild, u"ZusCounter"_s, p.zusCounter);
    ini.writeBool(bild, u"Sharp"_s, p.sharp);
    ini.writeInteger(bild, u"Sharpwidth"_s, p.sharpWidth);
    ini.writeBool(bild, u"Softframe"_s, p.softFrame);
    ini.writeBool(bild, u"Inner"_s, p.softInner);
    ini.writeInteger(bild, u"Softwidth"_s, p.softWidth);
    ini.writeInteger(bild, u"XSoftVers"_s, p.softOffsetX);
    ini.writeInteger(bild, u"YSoftVers"_s, p.softOffsetY);
    ini.writeInteger(bild, u"Softcolor"_s, p.softColor);
    ini.writeBool(bild, u"AutoWhite"_s, p.autoWhite);
    ini.writeBool(bild, u"Gamma"_s, p.gamma);
    ini.writeString(bild, u"Gammawidth"_s, decimalText(p.gammaWidth, locale));
    ini.writeString(bild, u"JPG_Quality"_s, QString::number(p.jpegQuality));
    ini.writeInteger(u"Mask"_s, u"Value"_s, p.maskBlur);
    ini.writeBool(u"Mask"_s, u"Inuse"_s, p.maskInUse);

    const IntervalSettings &iv = s.interval;
    const QString zeit = u"Zeit"_s;
    ini.writeBool(zeit, u"SecMin"_s, iv.seconds);
    ini.writeInteger(zeit, u"Wert"_s, iv.value);
    ini.writeBool(zeit, u"Limit"_s, iv.limit);
    ini.writeBool(zeit, u"Motion"_s, iv.motion);
    ini.writeString(zeit, u"Motiontoleranz"_s, decimalText(iv.motionTolerance, locale));
    ini.writeBool(u"Program"_s, u"Hide"_s, iv.hideWhileCapturing);

    const VideoSettings &v = s.video;
    const QString video = u"Video"_s;
    ini.writeBool(video, u"AVI"_s, v.avi);
    ini.writeInteger(video, u"Gerät"_s, s.savedVideoDevice);
    ini.writeInteger(video, u"Format"_s, v.format);
    ini.writeInteger(video, u"Size"_s, v.clipMinutes);
    ini.writeInteger(video, u"Codec"_s, v.codec);
    ini.writeInteger(video, u"minSize"_s, v.minSeconds);
    ini.writeInteger(video, u"Frames"_s, v.frames);

    ini.writeString(u"Kamera"_s, u"Addr"_s, s.cameraAddress);

    const TextStampSettings &t = s.text;
    const QString text = u"Text"_s;
    ini.writeString(text, u"Text"_s, t.text);
    ini.writeString(text, u"Font"_s, t.font);
    ini.writeString(text, u"Size"_s, t.size);
    ini.writeBool(text, u"Bold"_s, t.bold);
    ini.writeBool(text, u"Italic"_s, t.italic);
    ini.writeBool(text, u"Underline"_s, t.underline);
    ini.writeBool(text, u"Position"_s, t.atBottom);
    ini.writeBool(text, u"Date"_s, t.on);
    ini.writeBool(text, u"Zweiz"_s, t.twoLines);
    ini.writeInteger(text, u"Color"_s, t.color);

    ini.writeInteger(u"FormStyle"_s, u"Wert"_s, s.toolbarStyle);
    ini.writeInteger(u"Capture"_s, u"Gerät"_s, int(s.source));
    ini.writeBool(u"Capture"_s, u"Video"_s, s.capVideo);

    const ScheduleSettings &sc = s.schedule;
    ini.writeString(u"Time"_s, u"von"_s, timeOfDayText(sc.from, locale));
    ini.writeString(u"Time"_s, u"bis"_s, timeOfDayText(sc.to, locale));
    const QString autoKey = u"Auto"_s;
    ini.writeBool(u"ShutDown"_s, autoKey, sc.autoShutdown);
    ini.writeBool(u"Standby"_s, autoKey, sc.autoStandby);
    ini.writeBool(u"RebootbyStart"_s, autoKey, sc.autoRebootStart);
    ini.writeBool(u"RebootbyStart1"_s, autoKey, s.rebootOncePending);
    ini.writeBool(u"ReBoot"_s, autoKey, sc.autoReboot);
    ini.writeInteger(u"ReBoot"_s, u"Min"_s, sc.rebootMinutes);
    ini.writeBool(u"DateTime"_s, u"Video"_s, v.dateTimeInVideo);

    const HttpSettings &h = s.http;
    const QString http = u"HTTP"_s;
    ini.writeString(http, u"Root"_s, h.root);
    ini.writeString(http, u"Port"_s, h.port);
    ini.writeBool(http, u"Activate"_s, h.activateByStart);
    ini.writeBool(http, u"Authentication"_s, h.authentication);
    ini.writeBool(http, u"EnableLog"_s, h.enableLog);
    ini.writeString(http, u"UserName"_s, h.userName);

    ini.writeBool(u"WindowState"_s, u"Status"_s, s.windowNormal);
}

void readFtpBlock(FtpSettings &f, const QString &iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    const FtpSettings d;
    const QString ftp = u"FTP"_s;
    f.server = ini.readString(ftp, u"Server"_s, d.server);
    f.user = ini.readString(ftp, u"User"_s, d.user);
    f.password = ini.readString(ftp, u"PW"_s, d.password);
    pw(f.password, true);
    f.keepPassword = ini.readBool(ftp, u"PW_On"_s, d.keepPassword);
    f.directory = ini.readString(ftp, u"Directory"_s, d.directory);
    f.fileName1 = ini.readString(ftp, u"Filename"_s, d.fileName1);
    f.fileName2 = ini.readString(ftp, u"Filename1"_s, d.fileName2);
    f.thread = ini.readBool(ftp, u"Thread"_s, d.thread);
    f.autoUpload = ini.readBool(ftp, u"Upload"_s, d.autoUpload);
    f.lastPicUpload = ini.readBool(ftp, u"LastPicUpload"_s, d.lastPicUpload);
    f.internetCheck = ini.readBool(ftp, u"InternetCheck"_s, d.internetCheck);
    f.autoQuit = ini.readBool(ftp, u"AutoQuit"_s, d.autoQuit);
    f.passive = ini.readBool(ftp, u"Passiv"_s, d.passive);
    f.errorLoad = ini.readBool(ftp, u"ErrorLoad"_s, d.errorLoad);
}

void writeFtpKeys(const FtpSettings &f, IniFile &ini)
{
    const QString ftp = u"FTP"_s;
    QString scrambled;
    if (f.keepPassword) {
        scrambled = f.password;
        pw(scrambled, false);
    }
    ini.writeString(ftp, u"Server"_s, f.server);
    ini.writeString(ftp, u"User"_s, f.user);
    ini.writeString(ftp, u"PW"_s, scrambled);
    ini.writeBool(ftp, u"PW_On"_s, f.keepPassword);
    ini.writeString(ftp, u"Directory"_s, f.directory);
    ini.writeString(ftp, u"Filename"_s, f.fileName1);
    ini.writeString(ftp, u"Filename1"_s, f.fileName2);
    ini.writeBool(ftp, u"Upload"_s, f.autoUpload);
    ini.writeBool(ftp, u"LastPicUpload"_s, f.lastPicUpload);
    ini.writeBool(ftp, u"Thread"_s, f.thread);
    ini.writeBool(ftp, u"InternetCheck"_s, f.internetCheck);
    ini.writeBool(ftp, u"AutoQuit"_s, f.autoQuit);
    ini.writeBool(ftp, u"Passiv"_s, f.passive);
    ini.writeBool(ftp, u"ErrorLoad"_s, f.errorLoad);
}

// Loads the file first so that everything this block does not write stays;
// a file that exists but cannot be read is not replaced.
template <typename Settings, typename WriteKeys>
std::optional<QString> writeBlock(const Settings &settings, const QString &iniPath, WriteKeys writeKeys)
{
    IniFile ini;
    if (!ini.load(iniPath))
        return cannotWriteMessage(iniPath);
    writeKeys(settings, ini);
    return ini.save(iniPath);
}

} // namespace

QString settingsFilePath(const QString &programPath)
{
    return programPath + u"vorlinex.ini"_s;
}

std::optional<QString> RW_Ini(StationSettings &s, const QString &iniPath, const QString &programPath, bool read)
{
    if (read)
        return readMainBlock(s, iniPath, programPath);
    return writeBlock(s, iniPath, writeMainKeys);
}

std::optional<QString> RW_Ini(FtpSettings &f, const QString &iniPath, bool read)
{
    if (!read)
        return writeBlock(f, iniPath, writeFtpKeys);
    readFtpBlock(f, iniPath);
    return std::nullopt;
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
