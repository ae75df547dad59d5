/*
 * Describes the settings as compile-time constants that generic code can walk. A kind type fixes
 * the C++ type of a value and carries its limits, a Setting joins it to the section, key, read
 * place and accessors, and the two key() helpers fill in the block type. Each namespace ends with
 * a tuple of references in write order, while the read order comes from the places stored in the
 * entries. A new key therefore needs both its constant and an entry in `all`; a constant left out
 * of the tuple still compiles but is not reached by code that walks it.
 */
#pragma once

// Every key of the settings file, each stated once: its section and name,
// its place in the order its block is read in, how its value is stored (with
// the range a hand-edited value is clamped to) and the field that holds it.
// The settings file reads and writes the blocks by these tables, and a
// window's control bound to a key offers the key's range. The defaults are
// those of the settings structs.

#include "settings/station_settings.h"

#include <QStringView>
#include <QTime>

#include <tuple>

namespace vorlinex {

// How a value is stored; settings_file.cpp reads and writes each kind.
namespace stored {

// Value must be the exact type of the field: Setting builds its accessor types from it, so a
// lambda returning a reference to some other type does not compile.
struct Text {
    using Value = QString;
};
struct Flag {
    using Value = bool;
};
// Any integer the file holds, as a colour may be.
struct Integer {
    using Value = int;
};
// Clamped to its range, so that a hand-edited value cannot reach the capture code.
struct Clamped {
    using Value = int;
    // The names minimum and maximum are what the Ranged concept looks for. Renaming them would
    // silently take the kind out of the concept.
    int minimum;
    int maximum;
};
// A list position; every negative index selects nothing.
struct ListPosition {
    using Value = int;
};
// One value of an enumeration numbered from 0 to `last`; any other number gives the default.
template <typename Enum, Enum last>
struct Choice {
    using Value = Enum;
};
// One of the LanguageChoice values as "de", "en" or "system"; any other text gives the default.
struct Language {
    using Value = LanguageChoice;
};
// An integer kept as text and converted strictly, then clamped; a malformed one gives the default and a warning.
struct StrictInteger {
    using Value = int;
    // The same limits as in Clamped, but a separate type, so code choosing by kind can tell a
    // number kept as text from a plain integer.
    int minimum;
    int maximum;
};
// A decimal number in the system locale's text, converted strictly, then clamped.
struct Decimal {
    using Value = double;
    // Limits are doubles, so a range such as 0.2 to 5.0 can be stated exactly as the setting needs
    // it.
    double minimum;
    double maximum;
};
// A time of day in the system locale's long time format, converted strictly.
struct TimeOfDay {
    using Value = QTime;
};
// The FTP password, unscrambled right after reading and written scrambled, or
// empty while "PW_On" is off; so its holder is the whole FTP block.
struct ScrambledPassword {
    using Value = FtpSettings;
};

// Met by Clamped, StrictInteger and Decimal, and by no other kind above. It tests only that both
// members exist, not their type, so code using it has to cope with int and double limits.
template <typename Kind>
concept Ranged = requires(Kind kind)
{
    kind.minimum;
    kind.maximum;
};

} // namespace stored

// One key of a block (StationSettings or FtpSettings).
template <typename Block, typename Kind>
struct Setting {
    using Value = typename Kind::Value;

    // `field` is a generic lambda giving the holder, so that one lambda serves
    // both the settings read into and the settings written from.
    template <typename Field>
    constexpr Setting(QStringView section, QStringView key, int readPlace, Kind kind, Field field)
        : section(section), key(key), readPlace(readPlace), kind(kind), field(field), constField(field)
    {
    }

    // Views do not own their text. The keys below pass string literals, which live as long as the
    // program; a temporary QString here would leave the view dangling.
    QStringView section;
    QStringView key;
    // Independent of the position in `all`: browserDirectory stands fifth in its tuple but has
    // place 42. Moving an entry in the tuple changes the write order and leaves the read order as
    // it is.
    int readPlace;
    Kind kind;
    // Plain function pointers keep the lambda's own type out of Setting, so two keys of the same
    // block and kind have the same type. Only a lambda without captures converts to them.
    Value &(*field)(Block &);
    // The same lambda instantiated for a const block. Code that only writes the file can thus
    // reach the field without being able to change it.
    const Value &(*constField)(const Block &);
};

// clang-format off

// The main window's block: every section but "FTP". The numbers are the order
// the main window reads the keys in.
namespace stationKeys {

using namespace stored;

// Fixes the block to StationSettings, so that an entry states just its kind and lambda and the
// compiler deduces the rest.
template <typename Kind, typename Field>
constexpr Setting<StationSettings, Kind> key(QStringView section, QStringView name, int readPlace, Kind kind, Field field)
{
    return {section, name, readPlace, kind, field};
}

// The trailing `auto &` matters in every entry: it makes the lambda return the field itself, where
// plain `auto` would return a copy and not convert to the accessor pointers. `inline` gives each
// constant one address across all translation units, which the references in `all` rely on.
inline constexpr auto pictureName           = key(u"Bild",          u"Name",           0,  Text{},               [](auto &s) -> auto & { return s.picture.pictureName; });
// Section and key texts are the file's format. The constant and the field can be renamed freely,
// but a changed text here would no longer find the value in existing files.
inline constexpr auto stampedCopyName       = key(u"Bild",          u"Name1",          1,  Text{},               [](auto &s) -> auto & { return s.picture.stampedCopyName; });
inline constexpr auto videoName             = key(u"Bild",          u"Video",          2,  Text{},               [](auto &s) -> auto & { return s.picture.videoName; });
inline constexpr auto captureVideoName      = key(u"Bild",          u"CapVideo",       3,  Text{},               [](auto &s) -> auto & { return s.picture.captureVideoName; });
// Place 42 puts this read between stampOn (41) and stampTwoLines (43), far from the neighbours it
// is written with.
inline constexpr auto browserDirectory      = key(u"Picture",       u"Directory",      42, Text{},               [](auto &s) -> auto & { return s.picture.browserDirectory; });
inline constexpr auto fileCounter           = key(u"Bild",          u"Counter",        4,  Flag{},               [](auto &s) -> auto & { return s.picture.fileCounter; });
inline constexpr auto stampedCopy           = key(u"Bild",          u"ZusCounter",     5,  Flag{},               [](auto &s) -> auto & { return s.picture.stampedCopy; });
inline constexpr auto sharpen               = key(u"Bild",          u"Sharp",          6,  Flag{},               [](auto &s) -> auto & { return s.picture.sharpen; });
// The number is kept under its own key, apart from the flag above, so it is still there when the
// flag is switched off. A stored 0 becomes 1.
inline constexpr auto sharpenStrength       = key(u"Bild",          u"Sharpwidth",     7,  Clamped{1, 100},      [](auto &s) -> auto & { return s.picture.sharpenStrength; });
inline constexpr auto softFrame             = key(u"Bild",          u"Softframe",      8,  Flag{},               [](auto &s) -> auto & { return s.picture.softFrame; });
inline constexpr auto softInner             = key(u"Bild",          u"Inner",          9,  Flag{},               [](auto &s) -> auto & { return s.picture.softInner; });
inline constexpr auto softWidth             = key(u"Bild",          u"Softwidth",      10, Clamped{2, 100},      [](auto &s) -> auto & { return s.picture.softWidth; });
// Offsets are signed: -30 stays as it is, while -150 becomes -100.
inline constexpr auto softOffsetX           = key(u"Bild",          u"XSoftVers",      11, Clamped{-100, 100},   [](auto &s) -> auto & { return s.picture.softOffsetX; });
inline constexpr auto softOffsetY           = key(u"Bild",          u"YSoftVers",      12, Clamped{-100, 100},   [](auto &s) -> auto & { return s.picture.softOffsetY; });
// Integer has no limits and so does not meet Ranged: negative numbers come through unchanged, and
// a control bound to this key gets no range from it.
inline constexpr auto softColor             = key(u"Bild",          u"Softcolor",      13, Integer{},            [](auto &s) -> auto & { return s.picture.softColor; });
inline constexpr auto autoWhite             = key(u"Bild",          u"AutoWhite",      14, Flag{},               [](auto &s) -> auto & { return s.picture.autoWhite; });
inline constexpr auto correctGamma          = key(u"Bild",          u"Gamma",          15, Flag{},               [](auto &s) -> auto & { return s.picture.correctGamma; });
// Text in the system locale: one and a half is 1,5 under a German locale and 1.5 under an English
// one. The limits mirror each other, as 1 / 0.2 = 5.
inline constexpr auto gammaFactor           = key(u"Bild",          u"Gammawidth",     16, Decimal{0.2, 5.0},    [](auto &s) -> auto & { return s.picture.gammaFactor; });
// A stored 0 is well formed and is clamped to 1, whereas "85x" is malformed and gives the default.
inline constexpr auto jpegQuality           = key(u"Bild",          u"JPG_Quality",    17, StrictInteger{1, 100},[](auto &s) -> auto & { return s.picture.jpegQuality; });
inline constexpr auto maskBlur              = key(u"Mask",          u"Value",          18, Clamped{1, 200},      [](auto &s) -> auto & { return s.picture.maskBlur; });
// Read back as "InUse": names match without regard to letter case.
inline constexpr auto maskInUse             = key(u"Mask",          u"Inuse",          19, Flag{},               [](auto &s) -> auto & { return s.picture.maskInUse; });

inline constexpr auto intervalInSeconds     = key(u"Zeit",          u"SecMin",         20, Flag{},               [](auto &s) -> auto & { return s.interval.inSeconds; });
// The limits are the same whichever way intervalInSeconds is set; they bound the bare number, not
// a length of time.
inline constexpr auto intervalValue         = key(u"Zeit",          u"Wert",           21, Clamped{1, 10000},    [](auto &s) -> auto & { return s.interval.value; });
inline constexpr auto useTimeWindow         = key(u"Zeit",          u"Limit",          22, Flag{},               [](auto &s) -> auto & { return s.interval.useTimeWindow; });
inline constexpr auto motion                = key(u"Zeit",          u"Motion",         23, Flag{},               [](auto &s) -> auto & { return s.interval.motion; });
inline constexpr auto motionTolerance       = key(u"Zeit",          u"Motiontoleranz", 24, Decimal{0.0, 90.0},   [](auto &s) -> auto & { return s.interval.motionTolerance; });
inline constexpr auto hideWhileCapturing    = key(u"Program",       u"Hide",           25, Flag{},               [](auto &s) -> auto & { return s.interval.hideWhileCapturing; });
// Shares its section with hideWhileCapturing, yet its field lies directly in StationSettings and
// not in `interval`. Sections of the file and structs in memory need not line up.
inline constexpr auto language              = key(u"Program",       u"Language",       65, Language{},           [](auto &s) -> auto & { return s.language; });

inline constexpr auto recordSourceVideo     = key(u"Video",         u"AVI",            26, Flag{},               [](auto &s) -> auto & { return s.video.recordSourceVideo; });
// The key contains a letter outside ASCII. The compiler must read this header in its real
// encoding, or the name would differ from the one in existing files.
inline constexpr auto videoDevice           = key(u"Video",         u"Gerät",          27, ListPosition{},       [](auto &s) -> auto & { return s.savedVideoDevice; });
inline constexpr auto videoFormat           = key(u"Video",         u"Format",         28, ListPosition{},       [](auto &s) -> auto & { return s.video.format; });
// Zero is allowed here, unlike in the other two clamped keys of this section, which begin at 1.
inline constexpr auto clipMinutes           = key(u"Video",         u"Size",           29, Clamped{0, 150},      [](auto &s) -> auto & { return s.video.clipMinutes; });
// A list position has no upper limit in its kind, so code that indexes a list with it must compare
// it with the list's length first.
inline constexpr auto compressor            = key(u"Video",         u"Codec",          30, ListPosition{},       [](auto &s) -> auto & { return s.video.codec; });
inline constexpr auto minSecondsAfterMotion = key(u"Video",         u"minSize",        31, Clamped{1, 600},      [](auto &s) -> auto & { return s.video.minSecondsAfterMotion; });
// Clamping rules out 0, so a value read this way can serve as a divisor.
inline constexpr auto framesPerSecond       = key(u"Video",         u"Frames",         32, Clamped{1, 25},       [](auto &s) -> auto & { return s.video.framesPerSecond; });

inline constexpr auto cameraAddress         = key(u"Kamera",        u"Addr",           33, Text{},               [](auto &s) -> auto & { return s.cameraAddress; });

inline constexpr auto stampText             = key(u"Text",          u"Text",           34, Text{},               [](auto &s) -> auto & { return s.text.text; });
inline constexpr auto stampFont             = key(u"Text",          u"Font",           35, Text{},               [](auto &s) -> auto & { return s.text.font; });
// A number held as text: it is not clamped by its kind and must be converted before it can become
// StampFont::pointSize, which is an int.
inline constexpr auto stampSize             = key(u"Text",          u"Size",           36, Text{},               [](auto &s) -> auto & { return s.text.size; });
inline constexpr auto stampBold             = key(u"Text",          u"Bold",           37, Flag{},               [](auto &s) -> auto & { return s.text.bold; });
inline constexpr auto stampItalic           = key(u"Text",          u"Italic",         38, Flag{},               [](auto &s) -> auto & { return s.text.italic; });
inline constexpr auto stampUnderline        = key(u"Text",          u"Underline",      39, Flag{},               [](auto &s) -> auto & { return s.text.underline; });
inline constexpr auto stampAtBottom         = key(u"Text",          u"Position",       40, Flag{},               [](auto &s) -> auto & { return s.text.atBottom; });
// The key is "Date", but the field is the `on` member of the text settings; go by the field when
// looking for its use.
inline constexpr auto stampOn               = key(u"Text",          u"Date",           41, Flag{},               [](auto &s) -> auto & { return s.text.on; });
inline constexpr auto stampTwoLines         = key(u"Text",          u"Zweiz",          43, Flag{},               [](auto &s) -> auto & { return s.text.twoLines; });
inline constexpr auto stampColor            = key(u"Text",          u"Color",          44, Integer{},            [](auto &s) -> auto & { return s.text.color; });

inline constexpr auto toolbarStyle          = key(u"FormStyle",     u"Wert",           45, Clamped{0, 10},       [](auto &s) -> auto & { return s.toolbarStyle; });
// `last` has to follow the enumeration: a value added after Desktop would count as out of range
// and give the default until it is named here. Reordering the enumerators would change the meaning
// of numbers already stored.
inline constexpr auto source                = key(u"Capture",       u"Gerät",          46, Choice<SourceKind, SourceKind::Desktop>{}, [](auto &s) -> auto & { return s.source; });
// The section "Bild" has a "Video" key too. Only section and key together identify a setting.
inline constexpr auto recordCaptureVideo    = key(u"Capture",       u"Video",          47, Flag{},               [](auto &s) -> auto & { return s.recordCaptureVideo; });

// Both ends depend on the system locale's long time format, so text stored under one locale may
// not convert under another. An invalid QTime handed to insideTimeWindow() admits nothing.
inline constexpr auto windowStart           = key(u"Time",          u"von",            48, TimeOfDay{},          [](auto &s) -> auto & { return s.schedule.from; });
inline constexpr auto windowEnd             = key(u"Time",          u"bis",            49, TimeOfDay{},          [](auto &s) -> auto & { return s.schedule.to; });
// Five keys from here on are all named "Auto" and differ by section alone; "RebootbyStart" and
// "RebootbyStart1" are one character apart.
inline constexpr auto autoShutdown          = key(u"ShutDown",      u"Auto",           50, Flag{},               [](auto &s) -> auto & { return s.schedule.autoShutdown; });
inline constexpr auto autoStandby           = key(u"Standby",       u"Auto",           51, Flag{},               [](auto &s) -> auto & { return s.schedule.autoStandby; });
inline constexpr auto autoRebootStart       = key(u"RebootbyStart", u"Auto",           52, Flag{},               [](auto &s) -> auto & { return s.schedule.autoRebootStart; });
// Its field lies outside `schedule`, so replacing that struct as a whole leaves this flag
// untouched.
inline constexpr auto rebootOncePending     = key(u"RebootbyStart1",u"Auto",           53, Flag{},               [](auto &s) -> auto & { return s.rebootOncePending; });
inline constexpr auto autoReboot            = key(u"ReBoot",        u"Auto",           54, Flag{},               [](auto &s) -> auto & { return s.schedule.autoReboot; });
// 1450 minutes are 24 hours and 10 minutes, so the upper limit lies just past a full day.
inline constexpr auto rebootMinutes         = key(u"ReBoot",        u"Min",            55, Clamped{1, 1450},     [](auto &s) -> auto & { return s.schedule.rebootMinutes; });
inline constexpr auto dateTimeInVideo       = key(u"DateTime",      u"Video",          56, Flag{},               [](auto &s) -> auto & { return s.video.dateTimeInVideo; });

inline constexpr auto httpRoot              = key(u"HTTP",          u"Root",           57, Text{},               [](auto &s) -> auto & { return s.http.root; });
// Kept as text without a range; whoever turns it into a port number has to check it.
inline constexpr auto httpPort              = key(u"HTTP",          u"Port",           58, Text{},               [](auto &s) -> auto & { return s.http.port; });
inline constexpr auto httpActivateByStart   = key(u"HTTP",          u"Activate",       59, Flag{},               [](auto &s) -> auto & { return s.http.activateByStart; });
inline constexpr auto httpAuthentication    = key(u"HTTP",          u"Authentication", 60, Flag{},               [](auto &s) -> auto & { return s.http.authentication; });
inline constexpr auto httpEnableLog         = key(u"HTTP",          u"EnableLog",      61, Flag{},               [](auto &s) -> auto & { return s.http.enableLog; });
inline constexpr auto httpUserName          = key(u"HTTP",          u"UserName",       62, Text{},               [](auto &s) -> auto & { return s.http.userName; });
inline constexpr auto httpLiveStream        = key(u"HTTP",          u"LiveStream",     64, Flag{},               [](auto &s) -> auto & { return s.http.liveStream; });
inline constexpr auto httpsOn               = key(u"HTTP",          u"HTTPS",          65, Flag{},               [](auto &s) -> auto & { return s.http.https; });
inline constexpr auto httpsCertificate      = key(u"HTTP",          u"Certificate",    66, Text{},               [](auto &s) -> auto & { return s.http.certificate; });
inline constexpr auto httpsPrivateKey       = key(u"HTTP",          u"PrivateKey",     67, Text{},               [](auto &s) -> auto & { return s.http.privateKey; });

// Place 63 comes before httpLiveStream's 64, although this key is written last.
inline constexpr auto windowNormal          = key(u"WindowState",   u"Status",         63, Flag{},               [](auto &s) -> auto & { return s.windowNormal; });

// The write order: a file written from scratch has its sections and keys in this order.
inline constexpr auto all = std::tie(
    pictureName, stampedCopyName, videoName, captureVideoName, browserDirectory, fileCounter, stampedCopy, sharpen,
    sharpenStrength, softFrame, softInner, softWidth, softOffsetX, softOffsetY, softColor, autoWhite, correctGamma,
    gammaFactor, jpegQuality, maskBlur, maskInUse,
    intervalInSeconds, intervalValue, useTimeWindow, motion, motionTolerance, hideWhileCapturing, language,
    recordSourceVideo, videoDevice, videoFormat, clipMinutes, compressor, minSecondsAfterMotion, framesPerSecond,
    cameraAddress,
    stampText, stampFont, stampSize, stampBold, stampItalic, stampUnderline, stampAtBottom, stampOn, stampTwoLines,
    stampColor,
    toolbarStyle, source, recordCaptureVideo,
    windowStart, windowEnd, autoShutdown, autoStandby, autoRebootStart, rebootOncePending, autoReboot, rebootMinutes,
    dateTimeInVideo,
    httpRoot, httpPort, httpActivateByStart, httpAuthentication, httpEnableLog, httpUserName, httpLiveStream,
    httpsOn, httpsCertificate, httpsPrivateKey,
    windowNormal);

} // namespace stationKeys

// The FTP window's block, section "FTP".
namespace ftpKeys {

using namespace stored;

// Needs no section argument, as the whole block lives in "FTP". Read places start again at 0
// because this block is numbered on its own.
template <typename Kind, typename Field>
constexpr Setting<FtpSettings, Kind> key(QStringView name, int readPlace, Kind kind, Field field)
{
    return {u"FTP", name, readPlace, kind, field};
}

inline constexpr auto server        = key(u"Server",        0,  Text{},              [](auto &f) -> auto & { return f.server; });
inline constexpr auto user          = key(u"User",          1,  Text{},              [](auto &f) -> auto & { return f.user; });
// Returns the whole block where the other entries return one member, because ScrambledPassword
// also needs keepPassword. Its place 2 lies before that flag's 3, so in a read by place the flag
// has not been filled in yet.
inline constexpr auto password      = key(u"PW",            2,  ScrambledPassword{}, [](auto &f) -> auto & { return f; });
inline constexpr auto keepPassword  = key(u"PW_On",         3,  Flag{},              [](auto &f) -> auto & { return f.keepPassword; });
inline constexpr auto directory     = key(u"Directory",     4,  Text{},              [](auto &f) -> auto & { return f.directory; });
// The numbering is shifted between memory and file: fileName1 is stored as "Filename" and
// fileName2 as "Filename1". Pairing them by their digits would exchange the two names.
inline constexpr auto fileName1     = key(u"Filename",      5,  Text{},              [](auto &f) -> auto & { return f.fileName1; });
inline constexpr auto fileName2     = key(u"Filename1",     6,  Text{},              [](auto &f) -> auto & { return f.fileName2; });
inline constexpr auto autoUpload    = key(u"Upload",        8,  Flag{},              [](auto &f) -> auto & { return f.autoUpload; });
inline constexpr auto lastPicUpload = key(u"LastPicUpload", 9,  Flag{},              [](auto &f) -> auto & { return f.lastPicUpload; });
// Read at place 7, before autoUpload (8) and lastPicUpload (9), though it is written after both.
inline constexpr auto thread        = key(u"Thread",        7,  Flag{},              [](auto &f) -> auto & { return f.thread; });
inline constexpr auto internetCheck = key(u"InternetCheck", 10, Flag{},              [](auto &f) -> auto & { return f.internetCheck; });
inline constexpr auto autoQuit      = key(u"AutoQuit",      11, Flag{},              [](auto &f) -> auto & { return f.autoQuit; });
inline constexpr auto passive       = key(u"Passiv",        12, Flag{},              [](auto &f) -> auto & { return f.passive; });
inline constexpr auto errorLoad     = key(u"ErrorLoad",     13, Flag{},              [](auto &f) -> auto & { return f.errorLoad; });
// As with the capture source, `last` must name the final enumerator: a protocol added behind Sftp
// would be read back as the default until this is changed.
inline constexpr auto protocol      = key(u"Protocol",      14, Choice<FtpProtocol, FtpProtocol::Sftp>{}, [](auto &f) -> auto & { return f.protocol; });
inline constexpr auto fingerprint   = key(u"Fingerprint",   15, Text{},              [](auto &f) -> auto & { return f.fingerprint; });
inline constexpr auto keyFile       = key(u"KeyFile",       16, Text{},              [](auto &f) -> auto & { return f.keyFile; });

// The write order.
inline constexpr auto all = std::tie(server, user, password, keepPassword, directory, fileName1, fileName2, autoUpload,
                                     lastPicUpload, thread, internetCheck, autoQuit, passive, errorLoad, protocol,
                                     fingerprint, keyFile);

} // namespace ftpKeys

// clang-format on

} // namespace vorlinex
