/*
 * Checks how the station's settings, its FTP block and its toolbar layout get into ini files and
 * back, down to the exact bytes. A test stores a file, as literal bytes or through the write
 * functions, reads it into a settings object and checks the fields; several then write again and
 * compare the files. Settings objects are often filled with other values before a read, so that a
 * field the read leaves untouched shows up. An empty optional means success for the settings calls
 * and for saving a layout, but for loading a layout it means that nothing usable was found. File
 * tests create their own temporary station, so they share no state.
 */
#include "base/ini_file.h"
#include "settings/settings_file.h"
#include "settings/taskbar_layout.h"
#include "support/file_size_limit.h"
#include "support/temp_station.h"
#include "support/translated_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <ostream>
#include <tuple>

// Readable failure output for the messages the settings file returns.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace vorlinex;
using namespace Qt::StringLiterals;

namespace {

// Turns file contents into spaced hex pairs, for example "[B" into "5b 42". Line ends, control
// characters and single-byte umlauts then stay visible and distinct when a comparison fails.
QString bytesOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Every key of the main block away from its default.
StationSettings everyKeyChanged()
{
    // Start from the defaults and overwrite them. A new key in the main block needs a changed
    // value here, its line in kEveryKeyChangedFile and, if its position calls for it, a new entry
    // in the brace lists below, which are filled by order and not by name.
    StationSettings s;
    PictureSettings &p = s.picture;
    p.pictureName = u"/srv/bilder/Wetter.jpg"_s;
    p.stampedCopyName = u"Archiv/Wetter.jpg"_s;
    p.videoName = u"clip.avi"_s;
    p.captureVideoName = u"zeitraffer.avi"_s;
    p.browserDirectory = u"/srv/bilder"_s;
    p.fileCounter = p.stampedCopy = p.sharpen = p.softFrame = p.autoWhite = p.correctGamma = p.maskInUse = true;
    p.sharpenStrength = 7;
    // Inner, like hideWhileCapturing, dateTimeInVideo, liveStream and windowNormal further down,
    // is set to false and appears as 0 in the expected file.
    p.softInner = false;
    p.softWidth = 12;
    p.softOffsetX = -3;
    p.softOffsetY = 4;
    // The file holds colours as plain decimal numbers: 0x0080FF is 128 * 256 + 255 = 33023, the
    // Softcolor value expected below.
    p.softColor = 0x0080FF;
    p.gammaFactor = 1.5;
    p.jpegQuality = 95;
    p.maskBlur = 17;
    // Limit and Motion sit between the value 30 and the tolerance 2.5. The last member is
    // hideWhileCapturing, which the file keeps apart from [Zeit] as Hide in [Program].
    s.interval = {true, 30, true, true, 2.5, false};
    s.video = {true, 3, 0, 2, 9, 25, false};
    s.savedVideoDevice = 1;
    s.cameraAddress = u"http://10.0.0.7:8080/video"_s;
    // The text ends in a blank on purpose: the expected file puts it in quotes so that the blank
    // survives reading, while "DejaVu Sans", with a blank only inside, stays unquoted. The colour
    // 0xFFFFFF is stored as 16777215.
    s.text = {u"Wetterstation Süd "_s, u"DejaVu Sans"_s, u"14"_s, true, true, true, true, true, true, 0xFFFFFF};
    s.toolbarStyle = 9;
    // Desktop is stored as 2 under [Capture]. That section uses the same key name, Gerät, as
    // [Video], where it holds savedVideoDevice, so the section decides which of the two is meant.
    s.source = SourceKind::Desktop;
    s.recordCaptureVideo = true;
    s.schedule = {QTime(6, 30, 0), QTime(21, 15, 5), true, true, true, true, 1440};
    s.rebootOncePending = true;
    s.http = {u"/srv/bilder/"_s,        u"8080"_s, true, true, true, u"gast"_s, false, true, u"/etc/station/cert.pem"_s,
              u"/etc/station/key.pem"_s};
    s.windowNormal = false;
    s.language = LanguageChoice::English;
    return s;
}

// The file the main block writes from scratch for everyKeyChanged(): the
// sections and keys in write order, the German decimal comma and time.
const QByteArray kEveryKeyChangedFile =
    "[Bild]\r\nName=/srv/bilder/Wetter.jpg\r\nName1=Archiv/Wetter.jpg\r\nVideo=clip.avi\r\n"
    "CapVideo=zeitraffer.avi\r\nCounter=1\r\nZusCounter=1\r\nSharp=1\r\nSharpwidth=7\r\nSoftframe=1\r\n"
    "Inner=0\r\nSoftwidth=12\r\nXSoftVers=-3\r\nYSoftVers=4\r\nSoftcolor=33023\r\nAutoWhite=1\r\nGamma=1\r\n"
    "Gammawidth=1,5\r\nJPG_Quality=95\r\n"
    "[Picture]\r\nDirectory=/srv/bilder\r\n"
    "[Mask]\r\nValue=17\r\nInuse=1\r\n"
    "[Zeit]\r\nSecMin=1\r\nWert=30\r\nLimit=1\r\nMotion=1\r\nMotiontoleranz=2,5\r\n"
    "[Program]\r\nHide=0\r\nLanguage=en\r\n"
    "[Video]\r\nAVI=1\r\nGer\xE4t=1\r\nFormat=3\r\nSize=0\r\nCodec=2\r\nminSize=9\r\nFrames=25\r\n"
    "[Kamera]\r\nAddr=http://10.0.0.7:8080/video\r\n"
    "[Text]\r\nText=\"Wetterstation S\xFC"
    "d \"\r\nFont=DejaVu Sans\r\nSize=14\r\nBold=1\r\nItalic=1\r\n"
    "Underline=1\r\nPosition=1\r\nDate=1\r\nZweiz=1\r\nColor=16777215\r\n"
    "[FormStyle]\r\nWert=9\r\n"
    "[Capture]\r\nGer\xE4t=2\r\nVideo=1\r\n"
    "[Time]\r\nvon=06:30:00\r\nbis=21:15:05\r\n"
    "[ShutDown]\r\nAuto=1\r\n[Standby]\r\nAuto=1\r\n[RebootbyStart]\r\nAuto=1\r\n[RebootbyStart1]\r\nAuto=1\r\n"
    "[ReBoot]\r\nAuto=1\r\nMin=1440\r\n"
    "[DateTime]\r\nVideo=0\r\n"
    "[HTTP]\r\nRoot=/srv/bilder/\r\nPort=8080\r\nActivate=1\r\nAuthentication=1\r\nEnableLog=1\r\nUserName=gast\r\n"
    "LiveStream=0\r\nHTTPS=1\r\nCertificate=/etc/station/cert.pem\r\nPrivateKey=/etc/station/key.pem\r\n"
    "[WindowState]\r\nStatus=0\r\n";

// The messages' German forms, as the log keeps them.
std::optional<QString> readMain(StationSettings &s, const test::TempStation &station)
{
    // The program path goes in twice: once to build the file path and once by itself, because it
    // becomes the HTTP root when the file names none. The result is reduced to its German form; an
    // empty optional stays empty and means that no value was malformed.
    return test::germanOf(readSettingsFile(s, settingsFilePath(station.programPath()), station.programPath()));
}

// Changes only the main block's keys in whatever file is already there, so a test that expects an
// exact file must begin with an empty station or with known content.
std::optional<QString> writeMain(StationSettings &s, const test::TempStation &station)
{
    return test::germanOf(writeSettingsFile(s, settingsFilePath(station.programPath())));
}

// Returns the raw bytes without going through the ini code, so a mistake made alike in reading and
// writing cannot hide.
QByteArray settingsBytes(const test::TempStation &station)
{
    return station.read(u"vorlinex.ini"_s);
}

} // namespace

TEST(SettingsFile, PathIsBesideTheStation)
{
    // The program path carries its own trailing slash, and the file name is appended directly to
    // it.
    EXPECT_EQ(settingsFilePath(u"/opt/vorlinex/"_s), u"/opt/vorlinex/vorlinex.ini"_s);
}

TEST(SettingsFile, MissingFileGivesEveryDefault)
{
    test::TempStation station;
    // Every field starts away from its default, so the defaults checked below must have been set
    // by the read. A missing file is not an error and yields no warning.
    StationSettings s = everyKeyChanged();
    ASSERT_EQ(readMain(s, station), std::nullopt);

    EXPECT_FALSE(s.interval.inSeconds);
    EXPECT_EQ(s.interval.value, 5);
    EXPECT_TRUE(s.interval.hideWhileCapturing);
    EXPECT_TRUE(s.windowNormal);
    EXPECT_EQ(s.language, LanguageChoice::German);
    EXPECT_EQ(s.schedule.from, QTime(7, 0, 0));
    EXPECT_EQ(s.schedule.to, QTime(19, 0, 0));
    EXPECT_EQ(s.toolbarStyle, 4);
    EXPECT_EQ(s.http.root, station.programPath());
    EXPECT_TRUE(s.http.liveStream);
    EXPECT_EQ(s.picture.pictureName, u"Vorlix.jpg"_s);
    EXPECT_DOUBLE_EQ(s.picture.gammaFactor, 1.0);
    EXPECT_EQ(s.picture.jpegQuality, 80);
    EXPECT_EQ(s.savedVideoDevice, 0);
    EXPECT_TRUE(s.video.dateTimeInVideo);
    EXPECT_FALSE(s.rebootOncePending);
    // Reading must not create the file.
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath(station.programPath())));

    // Every field at once: what was read writes the same file as the
    // defaults of the settings themselves, the HTTP root being the station.
    StationSettings defaults;
    defaults.http.root = station.programPath();
    test::TempStation fromRead, fromDefaults;
    ASSERT_EQ(writeMain(s, fromRead), std::nullopt);
    ASSERT_EQ(writeMain(defaults, fromDefaults), std::nullopt);
    EXPECT_EQ(bytesOf(settingsBytes(fromRead)), bytesOf(settingsBytes(fromDefaults)));
    // Makes sure the equality above means something: if the read had changed nothing, the file
    // would still be the one for everyKeyChanged().
    ASSERT_NE(bytesOf(settingsBytes(fromRead)), bytesOf(kEveryKeyChangedFile));

    // The FTP block gets the same treatment: its fields start away from the values expected after
    // reading a station without a file.
    FtpSettings f;
    f.server = u"ftp.wetter.example"_s;
    f.user = u"kamera"_s;
    f.password = u"alt"_s;
    f.keepPassword = true;
    f.directory = u"/web"_s;
    f.fileName1 = u"a.jpg"_s;
    f.fileName2 = u"b.jpg"_s;
    f.autoUpload = f.lastPicUpload = f.thread = f.internetCheck = f.autoQuit = true;
    // These two are true by default, unlike the flags above, so they have to start as false for
    // the read to show an effect.
    f.passive = f.errorLoad = false;
    ASSERT_EQ(readSettingsFile(f, settingsFilePath(station.programPath())), std::nullopt);
    EXPECT_TRUE(f.passive);
    EXPECT_TRUE(f.errorLoad);
    EXPECT_EQ(f.password, QString());
    EXPECT_EQ(f.directory, u"/"_s);
    // Written into the station that already holds the main block. The leading line end in the
    // expected text shows that [FTP] follows the earlier sections, and endsWith shows that nothing
    // comes after it.
    ASSERT_EQ(writeSettingsFile(f, settingsFilePath(fromRead.programPath())), std::nullopt);
    EXPECT_TRUE(settingsBytes(fromRead).endsWith(
        "\r\n[FTP]\r\nServer=ftp.example.org\r\nUser=Name\r\nPW=\r\nPW_On=0\r\nDirectory=/\r\nFilename=\r\n"
        "Filename1=\r\nUpload=0\r\nLastPicUpload=0\r\nThread=0\r\nInternetCheck=0\r\nAutoQuit=0\r\nPassiv=1\r\n"
        "ErrorLoad=1\r\nProtocol=0\r\nFingerprint=\r\nKeyFile=\r\n"))
        << settingsBytes(fromRead).toStdString();
}

TEST(SettingsFile, WriteFromScratchFollowsTheWriteOrderAndReadsBack)
{
    test::TempStation station;
    StationSettings written = everyKeyChanged();
    ASSERT_EQ(writeMain(written, station), std::nullopt);
    // The comparison is exact, so it pins the order of sections and keys, the CRLF line ends and
    // the single-byte umlauts. Reordering a write call is enough to fail here.
    ASSERT_EQ(bytesOf(settingsBytes(station)), bytesOf(kEveryKeyChangedFile));

    // This object starts at its defaults, so the values checked next can come only from the file:
    // 1,5 and 2,5 are read with a decimal comma, and the quoted text keeps its trailing blank but
    // loses its quotes.
    StationSettings read;
    ASSERT_EQ(readMain(read, station), std::nullopt);
    EXPECT_DOUBLE_EQ(read.picture.gammaFactor, 1.5);
    EXPECT_DOUBLE_EQ(read.interval.motionTolerance, 2.5);
    EXPECT_EQ(read.text.text, u"Wetterstation Süd "_s);
    EXPECT_EQ(read.savedVideoDevice, 1);
    EXPECT_EQ(read.schedule.to, QTime(21, 15, 5));

    // Every value read lands where the next write takes it from.
    test::TempStation second;
    ASSERT_EQ(writeMain(read, second), std::nullopt);
    EXPECT_EQ(bytesOf(settingsBytes(second)), bytesOf(kEveryKeyChangedFile));
}

TEST(SettingsFile, NamesMatchWithoutRegardToLetterCase)
{
    test::TempStation station;
    // \xC4 is the capital Ä in the file's single-byte encoding. GERÄT has to match the key Gerät,
    // so folding only the letters A to Z would not be enough.
    station.write(u"vorlinex.ini"_s, "[mASK]\r\ninUSE=1\r\n[VIDEO]\r\nGER\xC4T=3\r\n[http]\r\nroot=/www\r\n");
    StationSettings s;
    ASSERT_EQ(readMain(s, station), std::nullopt);
    EXPECT_TRUE(s.picture.maskInUse);
    EXPECT_EQ(s.savedVideoDevice, 3);
    EXPECT_EQ(s.http.root, u"/www"_s);
}

TEST(SettingsFile, ValuesThatAreNotIntegersOrOutOfRangeGiveDefaultsOrLimits)
{
    struct Case {
        // Holds a section header and one key without the final line end, which the loop adds. Keys
        // not named in the line are missing from the file.
        const char *line;
        std::function<bool(const StationSettings &)> holds;
    };
    // None of these inputs gives a warning. A value that is no integer takes the default, as
    // Sharpwidth=stark gives 2, while a number outside its range moves to the nearest limit:
    // Wert=0 becomes 1, Wert=99999 becomes 10000 and a gamma of 0,01 becomes 0.2. Flags accept
    // other numbers than 1, so SecMin=7 counts as on. An unknown source number falls back to
    // WebPage, a negative colour is kept as it is, and a time may leave out its seconds.
    const std::vector<Case> cases = {
        {"[Bild]\r\nSharpwidth=stark", [](const auto &s) { return s.picture.sharpenStrength == 2; }},
        {"[Bild]\r\nSoftcolor=rot", [](const auto &s) { return s.picture.softColor == 0; }},
        {"[Bild]\r\nSoftcolor=-16777216", [](const auto &s) { return s.picture.softColor == -16777216; }},
        {"[Program]\r\nHide=nein", [](const auto &s) { return s.interval.hideWhileCapturing; }},
        {"[Program]\r\nHide=0", [](const auto &s) { return !s.interval.hideWhileCapturing; }},
        {"[Zeit]\r\nSecMin=7", [](const auto &s) { return s.interval.inSeconds; }},
        {"[Video]\r\nFormat=zwei", [](const auto &s) { return s.video.format == 0; }},
        {"[Video]\r\nCodec=-1", [](const auto &s) { return s.video.codec == -1; }},
        {"[Video]\r\nCodec=-9", [](const auto &s) { return s.video.codec == -1; }},
        {"[Capture]\r\nGer\xE4t=7", [](const auto &s) { return s.source == SourceKind::WebPage; }},
        {"[Capture]\r\nGer\xE4t=1", [](const auto &s) { return s.source == SourceKind::VideoDevice; }},
        {"[Zeit]\r\nWert=0", [](const auto &s) { return s.interval.value == 1; }},
        {"[Zeit]\r\nWert=99999", [](const auto &s) { return s.interval.value == 10000; }},
        {"[Bild]\r\nJPG_Quality=500", [](const auto &s) { return s.picture.jpegQuality == 100; }},
        {"[Bild]\r\nGammawidth=0,01", [](const auto &s) { return s.picture.gammaFactor == 0.2; }},
        {"[FormStyle]\r\nWert=11", [](const auto &s) { return s.toolbarStyle == 10; }},
        {"[ReBoot]\r\nMin=0", [](const auto &s) { return s.schedule.rebootMinutes == 1; }},
        {"[Time]\r\nvon=06:05", [](const auto &s) { return s.schedule.from == QTime(6, 5); }},
    };
    for (const Case &c : cases) {
        // A fresh station for each case keeps the previous line out of the file.
        test::TempStation station;
        station.write(u"vorlinex.ini"_s, QByteArray(c.line) + "\r\n");
        StationSettings s;
        ASSERT_EQ(readMain(s, station), std::nullopt) << c.line;
        EXPECT_TRUE(c.holds(s)) << c.line;
    }
}

TEST(SettingsFile, MalformedStrictValueTakesItsDefaultAndTheOtherKeysKeepTheirs)
{
    // One strict key with a malformed value. Strict keys differ from the lenient ones in the test
    // above in that the read reports them, although it still goes on to the end.
    struct Case {
        const char *section;
        const char *key;
        const char *value;
        QString warning;
        // The warning as the English interface shows it.
        QString english;
        // The default the bad key takes, as the next write stores it.
        const char *defaultText;
    };
    // The decimal separator is the comma, so "1.5" is malformed, and so is an empty value for a
    // decimal key. Each message quotes the rejected text and names the section and key.
    // defaultText uses the written form, in which a gamma of 1.0 is just "1".
    const std::vector<Case> cases = {
        {"Bild", "Gammawidth", "1.5", u"'1.5' ist kein gültiger Gleitkommawert (Bild, Gammawidth)"_s,
         u"'1.5' is not a valid decimal number (Bild, Gammawidth)"_s, "1"},
        {"Bild", "JPG_Quality", "8o", u"'8o' ist kein gültiger Integerwert (Bild, JPG_Quality)"_s,
         u"'8o' is not a valid whole number (Bild, JPG_Quality)"_s, "80"},
        {"Zeit", "Motiontoleranz", "", u"'' ist kein gültiger Gleitkommawert (Zeit, Motiontoleranz)"_s,
         u"'' is not a valid decimal number (Zeit, Motiontoleranz)"_s, "0"},
        {"Time", "von", "25:00:00", u"'25:00:00' ist keine gültige Uhrzeit (Time, von)"_s,
         u"'25:00:00' is not a valid time of day (Time, von)"_s, "07:00:00"},
        {"Time", "bis", "abends", u"'abends' ist keine gültige Uhrzeit (Time, bis)"_s,
         u"'abends' is not a valid time of day (Time, bis)"_s, "19:00:00"},
    };
    // Stored values that differ from the defaults and from what the
    // settings hold before the read.
    StationSettings stored = everyKeyChanged();
    stored.text.text = u"Hallo Welt"_s;
    // 7 is neither the default 5 nor the 30 from everyKeyChanged(), which s holds before the read
    // below, so finding 7 afterwards proves that it came from the file.
    stored.interval.value = 7;
    stored.http.port = u"8099"_s;
    stored.windowNormal = true;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString section = QString::fromLatin1(c.section), key = QString::fromLatin1(c.key);
        test::TempStation station;
        const QString path = settingsFilePath(station.programPath());
        ASSERT_EQ(writeMain(stored, station), std::nullopt);
        const QByteArray storedFile = settingsBytes(station);
        // Spoil exactly one value in a complete, correct file. Any other difference after the
        // later write then has to come from the read or the write.
        IniFile malformed = IniFile::fromBytes(storedFile);
        malformed.writeString(section, key, QString::fromLatin1(c.value));
        ASSERT_EQ(malformed.save(path), std::nullopt);

        {
            // The English interface shows the warning in English; the log keeps the German.
            const test::EnglishCatalogue english;
            StationSettings inEnglish;
            // Called directly because readMain() would drop the shown text, and both forms are
            // needed here. The enclosing block ends the catalogue's lifetime before the German
            // checks that follow.
            const std::optional<TranslatedText> warning = readSettingsFile(inEnglish, path, station.programPath());
            ASSERT_TRUE(warning);
            EXPECT_EQ(warning->shown, c.english);
            EXPECT_EQ(warning->german, c.warning);
        }
        // Starts with other values so that a bad key left untouched is noticed: JPG_Quality, for
        // one, would still be 95 here and be written as such, where 80 is expected.
        StationSettings s = everyKeyChanged();
        EXPECT_EQ(readMain(s, station), c.warning);
        // Read before every strict key, between them, and after all of them.
        EXPECT_EQ(s.interval.value, 7);
        EXPECT_EQ(s.text.text, u"Hallo Welt"_s);
        EXPECT_EQ(s.http.port, u"8099"_s);
        EXPECT_TRUE(s.windowNormal);

        // The close writes what was read: the stored file, the bad key now at its default.
        ASSERT_EQ(writeMain(s, station), std::nullopt);
        IniFile expected = IniFile::fromBytes(storedFile);
        expected.writeString(section, key, QString::fromLatin1(c.defaultText));
        // Compares whole files, so besides the repaired key this also shows that no other stored
        // value was lost or moved by the failed one.
        EXPECT_EQ(bytesOf(settingsBytes(station)), bytesOf(expected.toBytes()));
    }
}

TEST(SettingsFile, SeveralMalformedValuesNameTheFirstReadAndAllTakeTheirDefaults)
{
    test::TempStation station;
    // "Time" stands first in the file, but "Bild" is read first.
    station.write(u"vorlinex.ini"_s, "[Time]\r\nvon=fr\xFCh\r\n[Bild]\r\nGammawidth=1.5\r\n[HTTP]\r\nPort=8099\r\n");
    // The gamma held here is already 1.5, the same number as the malformed text. Expecting 1.0
    // therefore rules out both a value left untouched and a decimal point that was accepted after
    // all.
    StationSettings s = everyKeyChanged();
    // Only one message is returned for the two bad values, and it follows the order in which keys
    // are read, not their order in the file. The later one, von, is replaced by its default
    // without being mentioned.
    EXPECT_EQ(readMain(s, station), u"'1.5' ist kein gültiger Gleitkommawert (Bild, Gammawidth)"_s);
    EXPECT_DOUBLE_EQ(s.picture.gammaFactor, 1.0);
    EXPECT_EQ(s.schedule.from, QTime(7, 0, 0));
    EXPECT_EQ(s.http.port, u"8099"_s);
}

TEST(SettingsFile, WriteKeepsUnknownKeysAndTheOtherBlock)
{
    test::TempStation station;
    // Contains a comment, a foreign section and, inside the known section [Bild], an unknown key
    // placed ahead of a known one.
    station.write(u"vorlinex.ini"_s, "; von Hand\r\n[Eigenes]\r\nWas=auch immer\r\n[Bild]\r\nAlt=1\r\nName=x.jpg\r\n");
    FtpSettings f;
    f.server = u"ftp.wetter.example"_s;
    // The FTP block is written first, so the write of the main block that follows has both foreign
    // content and the other block to preserve.
    ASSERT_EQ(writeSettingsFile(f, settingsFilePath(station.programPath())), std::nullopt);
    StationSettings s;
    ASSERT_EQ(writeMain(s, station), std::nullopt);

    const QByteArray bytes = settingsBytes(station);
    // Name is replaced on its existing line, Alt keeps its place before it, and the missing Name1
    // is added within the section instead of at the end of the file.
    EXPECT_TRUE(bytes.startsWith("; von Hand\r\n[Eigenes]\r\nWas=auch immer\r\n[Bild]\r\nAlt=1\r\nName=Vorlix.jpg\r\n"
                                 "Name1=\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[FTP]\r\nServer=ftp.wetter.example\r\n")) << bytes.toStdString();
    FtpSettings reread;
    ASSERT_EQ(readSettingsFile(reread, settingsFilePath(station.programPath())), std::nullopt);
    EXPECT_EQ(reread.server, u"ftp.wetter.example"_s);
}

TEST(SettingsFile, FailedWriteReportsThePathAndLeavesTheOldFile)
{
    test::TempStation station;
    StationSettings s = everyKeyChanged();

    // The folder does not exist, and the write must report that instead of creating it.
    const QString missingFolder = station.file(u"fehlt/vorlinex.ini"_s);
    EXPECT_EQ(test::germanOf(writeSettingsFile(s, missingFolder)),
              u"In %1 kann nicht geschrieben werden"_s.arg(missingFolder));

    // A folder occupies the target path, so the file cannot be put there even though its parent
    // folder is writable.
    ASSERT_TRUE(QDir(station.path()).mkdir(u"ordner.ini"_s));
    const QString folderInPlace = station.file(u"ordner.ini"_s);
    FtpSettings f;
    EXPECT_EQ(test::germanOf(writeSettingsFile(f, folderInPlace)),
              u"In %1 kann nicht geschrieben werden"_s.arg(folderInPlace));
    {
        // The English interface shows it in English; the log keeps the German.
        const test::EnglishCatalogue english;
        const std::optional<TranslatedText> failed = writeSettingsFile(f, folderInPlace);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->shown, u"%1 cannot be written"_s.arg(folderInPlace));
        EXPECT_EQ(failed->german, u"In %1 kann nicht geschrieben werden"_s.arg(folderInPlace));
    }

    // A disk that fills up in the middle of the write.
    const QByteArray old = "[Bild]\r\nName=alt.jpg\r\n[Eigenes]\r\nx=1\r\n";
    station.write(u"vorlinex.ini"_s, old);
    {
        // The limit of 200 bytes is well below the size of the main block but above the 38 bytes
        // of the old file, so the write starts and then fails partway through.
        test::FileSizeLimit fullDisk(200);
        EXPECT_EQ(writeMain(s, station),
                  u"In %1 kann nicht geschrieben werden"_s.arg(settingsFilePath(station.programPath())));
    }
    // The old content must be intact after the failure. This holds only if the new content does
    // not go straight into the existing file.
    EXPECT_EQ(settingsBytes(station), old);
    // No partly written helper file may remain. The listing covers files only, so the folder
    // ordner.ini made above does not count.
    EXPECT_EQ(QDir(station.path()).entryList(QDir::Files), QStringList{u"vorlinex.ini"_s});
}

TEST(SettingsFile, OneShotRebootStoresTheIndexReadUntilTheDeviceIsApplied)
{
    test::TempStation station;
    // Device index 2 stands in the file together with a pending one-shot reboot, the state in
    // which the program starts before it has selected any device.
    station.write(u"vorlinex.ini"_s,
                  "[Video]\r\nGer\xE4t=2\r\n[Text]\r\nPosition=1\r\nDate=1\r\n[RebootbyStart1]\r\nAuto=1\r\n");
    StationSettings s;
    ASSERT_EQ(readMain(s, station), std::nullopt);
    ASSERT_TRUE(s.rebootOncePending);

    // The first activation clears the request and closes before it applies the device.
    s.rebootOncePending = false;
    ASSERT_EQ(writeMain(s, station), std::nullopt);
    StationSettings afterReboot;
    ASSERT_EQ(readMain(afterReboot, station), std::nullopt);
    EXPECT_FALSE(afterReboot.rebootOncePending);
    EXPECT_EQ(afterReboot.savedVideoDevice, 2);
    EXPECT_TRUE(afterReboot.text.atBottom);
    EXPECT_TRUE(afterReboot.text.on);

    // Applied with no device present: nothing is selected, and that is stored as such.
    afterReboot.savedVideoDevice = -1;
    ASSERT_EQ(writeMain(afterReboot, station), std::nullopt);
    EXPECT_TRUE(settingsBytes(station).contains("\r\nGer\xE4t=-1\r\n"));
}

TEST(Password, ScramblingMovesByTheTwoAmountsAndBack)
{
    const QString scrambled = scrambleFtpPassword(u"AAAA"_s);
    // "A" is 65, so 65 + 7 = 72 gives "H" and 65 + 13 = 78 gives "N". Positions count from 0.
    EXPECT_EQ(scrambled, u"HNHN"_s); // +7 at even, +13 at odd positions
    EXPECT_EQ(unscrambleFtpPassword(scrambled), u"AAAA"_s);

    // The shift works on Windows-1252 bytes and wraps at 256: 0xFE + 7 = 0x105 leaves 0x05, 0xFF +
    // 13 = 0x10C leaves 0x0C, and 0xF9 + 7 and 0xF3 + 13 both leave 0x00. The _ba literal keeps
    // the zero byte at the front, where a conversion from a plain C string would stop.
    const QString nearEdges = fromWindows1252("\x00\x01\xFE\xFF\xF9\xF3"_ba);
    const QString scrambledNearEdges = scrambleFtpPassword(nearEdges);
    EXPECT_EQ(toWindows1252(scrambledNearEdges), "\x07\x0E\x05\x0C\x00\x00"_ba);
    EXPECT_EQ(unscrambleFtpPassword(scrambledNearEdges), nearEdges);
}

TEST(Password, EveryByteSurvivesTheFileAtEveryPosition)
{
    test::TempStation station;
    const QString path = settingsFilePath(station.programPath());
    // Three equal characters put every scrambled value first, in the middle
    // and last, where blanks and quotes matter to the file; all bytes in a
    // row add every value at both parities inside.
    std::vector<QByteArray> passwords;
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        // The three positions are shifted by 7, 13 and 7. For b = 25 the first and last characters
        // become 32, a blank; for b = 27 they become 34, a quote; for b = 3 and b = 6 they become
        // line feed and carriage return, which would break the line if written as they are.
        passwords.push_back(QByteArray(3, char(b)));
        all.append(char(b));
    }
    passwords.push_back(all);

    for (const QByteArray &bytes : passwords) {
        FtpSettings f;
        f.keepPassword = true;
        f.password = fromWindows1252(bytes);
        // Directory follows PW and PW_On in the file. Reading it back shows that the scrambled
        // password did not spill into the lines after it; its value differs from the default "/",
        // which a lost key would give.
        f.directory = u"/nach"_s;
        ASSERT_EQ(writeSettingsFile(f, path), std::nullopt);
        FtpSettings reread;
        ASSERT_EQ(readSettingsFile(reread, path), std::nullopt);
        // Compared as bytes in hex, since many of these characters cannot be printed.
        ASSERT_EQ(bytesOf(toWindows1252(reread.password)), bytesOf(bytes));
        ASSERT_EQ(reread.directory, u"/nach"_s);
    }
}

TEST(Password, StoredScrambledOnlyWhenKept)
{
    test::TempStation station;
    const QString path = settingsFilePath(station.programPath());
    FtpSettings f;
    f.password = u"geheim"_s;
    f.keepPassword = true;
    ASSERT_EQ(writeSettingsFile(f, path), std::nullopt);
    QByteArray bytes = settingsBytes(station);
    EXPECT_FALSE(bytes.contains("geheim"));
    EXPECT_TRUE(bytes.contains("\r\nPW_On=1\r\n"));

    // The password is still in memory, but the second write has to clear the scrambled text that
    // the first one left in the file, not merely set PW_On to 0.
    f.keepPassword = false;
    ASSERT_EQ(writeSettingsFile(f, path), std::nullopt);
    bytes = settingsBytes(station);
    EXPECT_TRUE(bytes.contains("\r\nPW=\r\nPW_On=0\r\n")) << bytes.toStdString();
    FtpSettings reread;
    ASSERT_EQ(readSettingsFile(reread, path), std::nullopt);
    EXPECT_TRUE(reread.password.isEmpty());
}

TEST(FtpBlock, WritesInItsOrderAndReadsBack)
{
    test::TempStation station;
    const QString path = settingsFilePath(station.programPath());
    FtpSettings f;
    f.server = u"192.168.1.2"_s;
    f.user = u"kamera"_s;
    // Two characters cover both shifts, so the file must show PW=HN.
    f.password = u"AA"_s;
    f.keepPassword = true;
    f.directory = u"/web/cam"_s;
    f.fileName1 = u"/srv/bilder/Wetter.jpg"_s;
    f.fileName2 = u"/srv/bilder/Wetter2.jpg"_s;
    f.autoUpload = f.lastPicUpload = f.thread = f.internetCheck = f.autoQuit = true;
    // Set against their defaults of true, so that reading back false proves the keys Passiv and
    // ErrorLoad were used.
    f.passive = f.errorLoad = false;
    f.protocol = FtpProtocol::FtpsExplicit;
    f.fingerprint = QString(64, u'a');
    f.keyFile = u"/home/kamera/.ssh/id_ed25519"_s;
    ASSERT_EQ(writeSettingsFile(f, path), std::nullopt);
    // The station had no file before, so the FTP block is the whole content and can be compared
    // exactly.
    EXPECT_EQ(settingsBytes(station),
              QByteArray("[FTP]\r\nServer=192.168.1.2\r\nUser=kamera\r\nPW=HN\r\nPW_On=1\r\nDirectory=/web/cam\r\n"
                         "Filename=/srv/bilder/Wetter.jpg\r\nFilename1=/srv/bilder/Wetter2.jpg\r\nUpload=1\r\n"
                         "LastPicUpload=1\r\nThread=1\r\nInternetCheck=1\r\nAutoQuit=1\r\nPassiv=0\r\nErrorLoad=0\r\n"
                         "Protocol=1\r\nFingerprint="
                         + QByteArray(64, 'a') + "\r\nKeyFile=/home/kamera/.ssh/id_ed25519\r\n"));

    FtpSettings reread;
    ASSERT_EQ(readSettingsFile(reread, path), std::nullopt);
    EXPECT_EQ(reread.server, f.server);
    EXPECT_EQ(reread.user, f.user);
    EXPECT_EQ(reread.password, u"AA"_s);
    EXPECT_TRUE(reread.keepPassword);
    EXPECT_EQ(reread.directory, f.directory);
    EXPECT_EQ(reread.fileName1, f.fileName1);
    EXPECT_EQ(reread.fileName2, f.fileName2);
    EXPECT_TRUE(reread.autoUpload && reread.lastPicUpload && reread.thread && reread.internetCheck && reread.autoQuit);
    EXPECT_FALSE(reread.passive || reread.errorLoad);
    EXPECT_EQ(reread.protocol, FtpProtocol::FtpsExplicit);
    EXPECT_EQ(reread.fingerprint, f.fingerprint);
    EXPECT_EQ(reread.keyFile, f.keyFile);
}

TEST(FtpBlock, ProtocolOutsideTheThreeChoicesIsPlainFtp)
{
    // Numbers outside 0 to 2, text and a missing key all give plain FTP. The last case leaves
    // Protocol out by giving only a server.
    const std::pair<const char *, FtpProtocol> cases[] = {
        {"Protocol=0", FtpProtocol::Ftp}, {"Protocol=1", FtpProtocol::FtpsExplicit}, {"Protocol=2", FtpProtocol::Sftp},
        {"Protocol=3", FtpProtocol::Ftp}, {"Protocol=-1", FtpProtocol::Ftp},         {"Protocol=TLS", FtpProtocol::Ftp},
        {"Server=x", FtpProtocol::Ftp},
    };
    for (const auto &[line, expected] : cases) {
        test::TempStation station;
        station.write(u"vorlinex.ini"_s, QByteArray("[FTP]\r\n") + line + "\r\n");
        FtpSettings f;
        // Preset to Sftp so that a result of Ftp must have been set by the read.
        f.protocol = FtpProtocol::Sftp;
        ASSERT_EQ(readSettingsFile(f, settingsFilePath(station.programPath())), std::nullopt) << line;
        EXPECT_EQ(f.protocol, expected) << line;
    }
}

TEST(ToolbarLayoutFile, SavesEachBarAfterItsNameAndLoadsItBack)
{
    test::TempStation station;
    const QString path = station.file(u"Taskbar.ini"_s);
    // A missing file gives no layout at all, which a caller can tell apart from a layout without
    // bars.
    EXPECT_EQ(loadToolbarLayout(path), std::nullopt);

    // The members after the name are row, left, top, width, height and visible. In the file the
    // names are numbered from 1, and each name then serves as the prefix of its bar's own keys, as
    // in Text_AdvToolBar.Left=11.
    const ToolbarLayout layout{
        2, {{u"Capture_AdvToolBar"_s, 0, 0, 0, 640, 30, true}, {u"Text_AdvToolBar"_s, 1, 11, 30, 420, 28, false}}};
    ASSERT_EQ(saveToolbarLayout(layout, path), std::nullopt);
    EXPECT_EQ(station.read(u"Taskbar.ini"_s),
              QByteArray("[Top]\r\nToolBarCount=2\r\nRowCount=2\r\n"
                         "Name1=Capture_AdvToolBar\r\nCapture_AdvToolBar.Row=0\r\nCapture_AdvToolBar.Left=0\r\n"
                         "Capture_AdvToolBar.Top=0\r\nCapture_AdvToolBar.Width=640\r\nCapture_AdvToolBar.Height=30\r\n"
                         "Capture_AdvToolBar.Visible=1\r\n"
                         "Name2=Text_AdvToolBar\r\nText_AdvToolBar.Row=1\r\nText_AdvToolBar.Left=11\r\n"
                         "Text_AdvToolBar.Top=30\r\nText_AdvToolBar.Width=420\r\nText_AdvToolBar.Height=28\r\n"
                         "Text_AdvToolBar.Visible=0\r\n"));

    const std::optional<ToolbarLayout> loaded = loadToolbarLayout(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rowCount, 2);
    ASSERT_EQ(loaded->bars.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ToolbarPlacement &bar = loaded->bars[i], &saved = layout.bars[i];
        EXPECT_EQ(bar.name, saved.name) << i;
        EXPECT_EQ(std::tie(bar.row, bar.left, bar.top, bar.width, bar.height, bar.visible),
                  std::tie(saved.row, saved.left, saved.top, saved.width, saved.height, saved.visible))
            << bar.name.toStdString();
    }
}

TEST(ToolbarLayoutFile, DamagedEntriesAreLeftOut)
{
    test::TempStation station;
    const QString path = station.file(u"Taskbar.ini"_s);
    // The count claims two billion bars while four names follow, so it cannot be taken as the
    // number of bars present. Only Gut is usable: Kaputt has a row that is no number, the third
    // name is empty, and row 999999 of Weit is out of range.
    station.write(
        u"Taskbar.ini"_s,
        "[Top]\r\nToolBarCount=2000000000\r\nRowCount=1\r\n"
        "Name1=Gut\r\nGut.Row=3\r\nGut.Left=5\r\nGut.Top=6\r\nGut.Width=7\r\nGut.Height=8\r\n"
        "Name2=Kaputt\r\nKaputt.Row=x\r\nKaputt.Left=1\r\nKaputt.Top=1\r\nKaputt.Width=1\r\nKaputt.Height=1\r\n"
        "Name3=\r\n"
        "Name4=Weit\r\nWeit.Row=999999\r\nWeit.Left=1\r\nWeit.Top=1\r\nWeit.Width=1\r\nWeit.Height=1\r\n");
    const std::optional<ToolbarLayout> loaded = loadToolbarLayout(path);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->bars.size(), 1u);
    const ToolbarPlacement &bar = loaded->bars[0];
    EXPECT_EQ(bar.name, u"Gut"_s);
    // Without a visibility key the bar is shown.
    EXPECT_EQ(std::make_tuple(bar.row, bar.left, bar.top, bar.width, bar.height, bar.visible),
              std::make_tuple(3, 5, 6, 7, 8, true));
    // Rows count from 0, so row 3 needs 3 + 1 = 4 rows although the file says 1.
    EXPECT_EQ(loaded->rowCount, 4); // widened to hold row 3

    // The only bar has a name but no position or size. With no usable bar left the result is
    // empty, as for a missing file.
    station.write(u"Taskbar.ini"_s, "[Top]\r\nToolBarCount=1\r\nName1=Leer\r\n");
    EXPECT_EQ(loadToolbarLayout(path), std::nullopt);
}

TEST(ToolbarLayoutFile, NamesThatCannotFormKeysAreRefused)
{
    test::TempStation station;
    const QString path = station.file(u"Taskbar.ini"_s);
    station.write(u"Taskbar.ini"_s, "[Top]\r\nToolBarCount=0\r\n");
    // An equals sign would end the key early, so "a=b.Row=0" would read back as key "a". Leiste
    // and LEISTE differ only in letter case, which key names ignore, so their keys would collide.
    for (const ToolbarLayout &layout :
         {ToolbarLayout{1, {{u"a=b"_s}}}, ToolbarLayout{1, {{u"Leiste"_s}, {u"LEISTE"_s}}}}) {
        const std::optional<QString> error = saveToolbarLayout(layout, path);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(u"Werkzeugleiste"_s)) << error->toStdString();
    }
    // A refused layout must leave the existing file as it was, even when an earlier bar in the
    // list was acceptable.
    EXPECT_EQ(station.read(u"Taskbar.ini"_s), QByteArray("[Top]\r\nToolBarCount=0\r\n"));

    const QString missingFolder = station.file(u"fehlt/Taskbar.ini"_s);
    // The bar name is valid here, so the error comes from the missing folder, with the same
    // wording that the settings file uses.
    EXPECT_EQ(saveToolbarLayout(ToolbarLayout{1, {{u"Leiste"_s}}}, missingFolder),
              u"In %1 kann nicht geschrieben werden"_s.arg(missingFolder));
}
