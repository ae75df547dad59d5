/*
 * Exercises the INI codec from raw bytes up to files on disk. The first tests pin the Windows-1252
 * conversion in both directions. The next ones parse byte strings with IniFile::fromBytes, read or
 * change single values and compare the complete output of toBytes, so an unwanted change anywhere
 * in the file fails too. Random input is then checked against withCrlfLineEnds, an independent
 * statement of the line-end rule. The last tests load and save in a temporary folder, including
 * targets that cannot be written.
 */
#include "base/ini_file.h"
#include "support/temp_station.h"
#include "support/translated_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace vorlinex;
using namespace Qt::StringLiterals;

namespace {

// Hex on both sides of a comparison keeps control characters, NUL and bytes above 0x7F readable in
// a failure message; a stray CR shows up as 0d.
QString bytesOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// What the codec must give back for a file it only reads and rewrites, put
// another way than the codec's line loop: an unfinished last line is
// finished, then every LF becomes CRLF, one CR already in front of it kept.
QByteArray withCrlfLineEnds(QByteArray bytes)
{
    // Empty input stays empty instead of gaining a line. A file ending in a lone CR gets its LF
    // here, so "a\r" becomes "a\r\n" and that CR counts as part of the line end.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    // CRLF is reduced to LF first, otherwise the second replacement would double the CR. Only one
    // CR per LF is taken away: "a\r\r\n" becomes "a\r\n" and then "a\r\r\n" again.
    return bytes.replace("\r\n", "\n").replace("\n", "\r\n");
}

} // namespace

TEST(Windows1252, EveryByteHasOneCharacterAndComesBack)
{
    QByteArray all;
    // The counter is an int because a one-byte type could not reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromWindows1252(all);
    // Stops the test on a wrong length, since the checks below index the text up to 0x9F.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toWindows1252(text), all);

    EXPECT_EQ(text[0x80], QChar(0x20AC)); // euro sign
    EXPECT_EQ(text[0x9F], QChar(0x0178)); // Y with diaeresis
    EXPECT_EQ(text[0xE4], QChar(u'ä'));
    // Windows-1252 assigns no character to these five bytes. They map to the code point of the
    // same number, which lets them survive the round trip above.
    for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[undefined], QChar(undefined));
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // U+0080 has no byte of its own: 0x80 is the euro sign.
    EXPECT_EQ(toWindows1252(u"a\u0080b\u4E2D€"_s), QByteArray("a?b?\x80"));
}

// One lookup in a small file; the name is printed when the case fails.
struct ReadCase {
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    QString expected; // "<default>" when the default must come back
};

TEST(IniFileRead, FindsValuesByTheRulesOfTheFile)
{
    // The default is a text that occurs in none of the files, so a key that is present but empty
    // can be told from a key that was not found.
    const QString fallback = u"<default>"_s;
    // Names match without regard to letter case, umlauts included: byte 0xC4 in the file is found
    // through "ä". The value starts after the first "=", so "k=x=[y]" gives "x=[y]". Of two equal
    // keys the first wins, yet a section that appears twice is searched in both places: k=2 below
    // the second [a] is found although the first [A] lacks k. Quotes around a hand-written path
    // are returned as part of the value.
    const std::vector<ReadCase> cases = {
        {"exact names", "[Mask]\r\nInuse=1\r\n", u"Mask"_s, u"Inuse"_s, u"1"_s},
        {"other letter case", "[mASK]\r\nINUSE=1\r\n", u"Mask"_s, u"InUse"_s, u"1"_s},
        {"umlaut in other case", "[Video]\r\nGER\xC4T=3\r\n", u"video"_s, u"Gerät"_s, u"3"_s},
        {"blanks around names and value", "  [ Zeit ]  \r\n\t Wert  =  12 \t\r\n", u"Zeit"_s, u"Wert"_s, u"12"_s},
        {"LF line ends", "[A]\nk=v\n[B]\nk=w\n", u"B"_s, u"k"_s, u"w"_s},
        {"last line without line end", "[A]\r\nk=v", u"A"_s, u"k"_s, u"v"_s},
        {"value holding = and [", "[A]\r\nk=x=[y]\r\n", u"A"_s, u"k"_s, u"x=[y]"_s},
        {"present but empty", "[A]\r\nk=\r\n", u"A"_s, u"k"_s, u""_s},
        {"first of two keys", "[A]\r\nk=1\r\nK=2\r\n", u"A"_s, u"k"_s, u"1"_s},
        {"key in a repeated section", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n", u"A"_s, u"k"_s, u"2"_s},
        {"key of another section", "[A]\r\nk=1\r\n[B]\r\n", u"B"_s, u"k"_s, fallback},
        {"key before any section", "k=1\r\n[A]\r\n", u"A"_s, u"k"_s, fallback},
        {"commented key", "[A]\r\n;k=1\r\n#k=2\r\n", u"A"_s, u"k"_s, fallback},
        {"line without =", "[A]\r\nk\r\n", u"A"_s, u"k"_s, fallback},
        {"unclosed section header", "[A\r\nk=1\r\n", u"A"_s, u"k"_s, fallback},
        {"missing section", "", u"A"_s, u"k"_s, fallback},
        {"hand-written backslashes", "[A]\r\nk=\"C:\\Bilder\"\r\n", u"A"_s, u"k"_s, u"\"C:\\Bilder\""_s},
    };
    for (const ReadCase &c : cases) {
        const IniFile ini = IniFile::fromBytes(c.file);
        EXPECT_EQ(ini.readString(c.section, c.key, fallback), c.expected) << c.name;
    }
}

TEST(IniFileRead, IntegersAndBooleansFallBackToTheDefault)
{
    // Each entry is a different way to be or not to be an int: 99999999999 does not fit in 32
    // bits, and "1,5" is rejected as a whole rather than cut to 1. The default 42 used below
    // appears nowhere here, so getting it back proves the fallback.
    const IniFile ini = IniFile::fromBytes("[N]\r\nplain=12\r\nnegative=-3\r\nword=abc\r\nempty=\r\nhuge="
                                           "99999999999\r\ndecimal=1,5\r\ntwo=2\r\nzero=0\r\n");
    const std::vector<std::pair<QString, int>> integers = {
        {u"plain"_s, 12}, {u"negative"_s, -3}, {u"word"_s, 42},    {u"empty"_s, 42},
        {u"huge"_s, 42},  {u"decimal"_s, 42},  {u"missing"_s, 42},
    };
    for (const auto &[key, expected] : integers)
        EXPECT_EQ(ini.readInteger(u"N"_s, key, 42), expected) << key.toStdString();

    // A number other than zero counts as true, not just 1.
    EXPECT_TRUE(ini.readBool(u"N"_s, u"two"_s, false));
    EXPECT_FALSE(ini.readBool(u"N"_s, u"zero"_s, true));
    // The unreadable word is asked for with both defaults, because a fixed answer would pass one
    // of the two checks.
    EXPECT_TRUE(ini.readBool(u"N"_s, u"word"_s, true));
    EXPECT_FALSE(ini.readBool(u"N"_s, u"word"_s, false));
}

// One writeString call applied to a file; "after" is the whole expected file, not just the changed
// line.
struct WriteCase {
    const char *name;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    QByteArray after;
};

TEST(IniFileWrite, ReplacesInPlaceAndAppendsWhereTheKeyBelongs)
{
    // Replacing keeps everything up to and including the "=", so "INUSE = 0" becomes "INUSE =1". A
    // new key goes directly below the last key of its section, ahead of trailing blank lines and
    // comments, or below the header if there are no keys. The case with a NUL byte needs the _ba
    // literal, since a QByteArray built from a plain char pointer ends at the first NUL.
    const std::vector<WriteCase> cases = {
        {"empty file", "", u"Bild"_s, u"Name"_s, u"a.jpg"_s, "[Bild]\r\nName=a.jpg\r\n"},
        {"replace in place", "[A]\r\nx=1\r\nk=old\r\ny=2\r\n", u"A"_s, u"k"_s, u"new"_s,
         "[A]\r\nx=1\r\nk=new\r\ny=2\r\n"},
        {"replace keeps the file's spelling", "[mask]\r\nINUSE = 0\r\n", u"Mask"_s, u"Inuse"_s, u"1"_s,
         "[mask]\r\nINUSE =1\r\n"},
        {"append after the last key, before blank lines", "[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=2\r\n", u"A"_s, u"k"_s,
         u"v"_s, "[A]\r\nx=1\r\nk=v\r\n\r\n\r\n[B]\r\ny=2\r\n"},
        {"append before a closing comment", "[A]\r\nx=1\r\n; Ende\r\n", u"A"_s, u"k"_s, u"v"_s,
         "[A]\r\nx=1\r\nk=v\r\n; Ende\r\n"},
        {"section without keys", "[A]\r\n\r\n[B]\r\n", u"a"_s, u"k"_s, u"v"_s, "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n\r\n", u"B"_s, u"k"_s, u"v"_s, "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"umlaut written as 0xE4", "", u"Video"_s, u"Gerät"_s, u"-1"_s, "[Video]\r\nGer\xE4t=-1\r\n"},
        {"LF file gets CRLF", "[A]\nx=1\n", u"A"_s, u"x"_s, u"2"_s, "[A]\r\nx=2\r\n"},
        {"unknown lines kept byte for byte",
         "junk \x01\x81\xFF\r\n[A]\r\n\x00odd\rline\r\n;c=\x9D\r\nx=1\r\n[Z]\r\nq = \"w\" \r\n"_ba, u"A"_s, u"x"_s,
         u"2"_s, "junk \x01\x81\xFF\r\n[A]\r\n\x00odd\rline\r\n;c=\x9D\r\nx=2\r\n[Z]\r\nq = \"w\" \r\n"_ba},
    };
    for (const WriteCase &c : cases) {
        IniFile ini = IniFile::fromBytes(c.before);
        ASSERT_TRUE(ini.writeString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(bytesOf(ini.toBytes()), bytesOf(c.after)) << c.name;
    }
}

TEST(IniFileWrite, NamesThatALineCannotHoldAreRefused)
{
    IniFile ini = IniFile::fromBytes("[A]\r\nx=1\r\n");
    // Written out, these names would be read back as something else: "k=v" would split at its
    // first "=", "[k" would look like a header, ";k" like a comment, and " k" would lose its
    // blank.
    const std::vector<std::pair<QString, QString>> refused = {
        {u"A"_s, u"k=v"_s}, {u"A"_s, u"[k"_s}, {u"A"_s, u";k"_s}, {u"A"_s, u"k\r\n"_s}, {u"A"_s, u" k"_s},
        {u"A"_s, u""_s},    {u"A]"_s, u"k"_s}, {u""_s, u"k"_s},   {u"A\n"_s, u"k"_s},
    };
    for (const auto &[section, key] : refused)
        EXPECT_FALSE(ini.writeString(section, key, u"v"_s)) << section.toStdString() << "/" << key.toStdString();
    // The same object took all the refused calls, so this one comparison shows that none of them
    // left a trace.
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nx=1\r\n"));
}

TEST(IniFileWrite, ValuesALineCannotHoldAsTheyStandRoundTrip)
{
    // Blanks at the edges would be trimmed on reading and line breaks would end the line, so such
    // values need another written form; quotes and backslashes are here because they must not be
    // confused with that form.
    const std::vector<QString> values = {
        u""_s,          u" lead"_s,        u"trail "_s,
        u"\t"_s,        u"two\r\nlines"_s, u"lone\rcr"_s,
        u"\n"_s,        u"\"quoted\""_s,   u"\""_s,
        u"\"open"_s,    u"close\""_s,      u"back\\slash\\"_s,
        u"\\\"\\r"_s,   u"=[x];#"_s,       QString(QChar(0)) + u"nul"_s,
        u"ä€\u0081ÿ"_s,
    };
    for (const QString &value : values) {
        IniFile ini;
        ASSERT_TRUE(ini.writeString(u"A"_s, u"k"_s, value));
        // A second key behind the value reveals one that spills over into the following line.
        ASSERT_TRUE(ini.writeString(u"A"_s, u"after"_s, u"x"_s));
        const QByteArray bytes = ini.toBytes();
        // Header, k and after make exactly three lines. A higher count would mean that a line
        // break from the value reached the file unescaped.
        EXPECT_EQ(bytes.count("\r\n"), 3) << bytesOf(bytes).toStdString();
        const IniFile reread = IniFile::fromBytes(bytes);
        EXPECT_EQ(reread.readString(u"A"_s, u"k"_s, u"<missing>"_s), value) << bytesOf(bytes).toStdString();
        EXPECT_EQ(reread.readString(u"A"_s, u"after"_s, {}), u"x"_s);
    }
}

TEST(IniFileWrite, OrdinaryValuesAreStoredAsTheyStand)
{
    // Backslashes and quotes inside a value do not trigger the special form as long as the value
    // does not begin with a quote; paths stay readable in the file.
    IniFile ini;
    ini.writeString(u"Picture"_s, u"Directory"_s, u"C:\\Bilder\\\"x\""_s);
    ini.writeString(u"Text"_s, u"Text"_s, u"Hallo Welt"_s);
    EXPECT_EQ(ini.toBytes(), QByteArray("[Picture]\r\nDirectory=C:\\Bilder\\\"x\"\r\n[Text]\r\nText=Hallo Welt\r\n"));
}

TEST(IniFileBytes, LineEndsBecomeCrlfAndEverythingElseStays)
{
    // Pairs of input and expected output. Inputs with a NUL use _ba so that the bytes behind it
    // are not lost.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb", "a\rb\r\n"},   // a lone CR inside a line is no line end
        {"a\r\r\n", "a\r\r\n"}, // only the one CR before the LF belongs to the line end
        {"a\n\rb\n", "a\r\n\rb\r\n"},
        {"a\r", "a\r\n"}, // a CR ending the file ends the last line
        {"\r", "\r\n"},
        {"\r\r", "\r\r\n"},
        {"a\n\r", "a\r\n\r\n"},
        {"\x00\n\x00"_ba, "\x00\r\n\x00\r\n"_ba},
    };
    for (const auto &[in, out] : cases) {
        const QByteArray once = IniFile::fromBytes(in).toBytes();
        EXPECT_EQ(bytesOf(once), bytesOf(out)) << bytesOf(in).toStdString();
        // Output fed back in must come out unchanged, so repeated saving does not let a file grow.
        EXPECT_EQ(bytesOf(IniFile::fromBytes(once).toBytes()), bytesOf(once)) << bytesOf(in).toStdString();
    }
}

TEST(IniFileBytes, ArbitraryBytesSurviveAndStayWritable)
{
    // The fixed seed yields the same bytes on every run, so the round number in a failure message
    // is enough to reproduce it.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 399, which includes the empty file. The buffer may start
        // uninitialized because the loop below sets every byte.
        QByteArray bytes(random.bounded(400), Qt::Uninitialized);
        for (char &b : bytes) {
            // Plenty of the bytes that structure a file.
            static const char structural[] = "\r\n[]=;# \t\"\\";
            // About one byte in four is drawn from the structural characters; purely random bytes
            // would seldom form headers, keys or line ends.
            const quint32 pick = random.bounded(4u);
            // The size is reduced by one to leave out the literal's closing NUL, giving indexes 0
            // to 10 for the eleven characters.
            b = pick == 0 ? structural[random.bounded(quint32(sizeof structural - 1))] : char(random.bounded(256u));
        }
        IniFile ini = IniFile::fromBytes(bytes);
        const QByteArray once = ini.toBytes();
        ASSERT_EQ(bytesOf(once), bytesOf(withCrlfLineEnds(bytes))) << round;
        ASSERT_EQ(bytesOf(IniFile::fromBytes(once).toBytes()), bytesOf(once))
            << "a second pass changes nothing, " << round;
        // Even after arbitrary content a new entry must be found again. The value has a leading
        // blank and a line break, so it also takes the path for values a line cannot hold as they
        // stand.
        ASSERT_TRUE(ini.writeString(u"Neu"_s, u"Schlüssel"_s, u" wert\r\n"_s));
        const IniFile reread = IniFile::fromBytes(ini.toBytes());
        EXPECT_EQ(reread.readString(u"Neu"_s, u"Schlüssel"_s, {}), u" wert\r\n"_s) << round;
        EXPECT_EQ(bytesOf(reread.toBytes()), bytesOf(ini.toBytes())) << round;
    }
}

TEST(IniFileDisk, MissingFileIsEmptyAndSaveWritesCrlf)
{
    test::TempStation station;
    IniFile ini;
    // A file that does not exist counts as a successful load of an empty one; contrast the folder
    // in the next test, where load fails.
    ASSERT_TRUE(ini.load(station.file(u"fehlt.ini"_s)));
    EXPECT_TRUE(ini.toBytes().isEmpty());

    station.write(u"a.ini"_s, "[A]\nx=1\n");
    ASSERT_TRUE(ini.load(station.file(u"a.ini"_s)));
    ini.writeString(u"A"_s, u"y"_s, u"2"_s);
    // An empty optional means success; otherwise save returns the message to show.
    EXPECT_EQ(ini.save(station.file(u"a.ini"_s)), std::nullopt);
    EXPECT_EQ(station.read(u"a.ini"_s), QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
    // Saving must leave no helper file beside the target, and loading fehlt.ini must not have
    // created it.
    EXPECT_EQ(QDir(station.path()).entryList(QDir::Files), QStringList{u"a.ini"_s});
}

TEST(IniFileDisk, UnusableTargetsAreReported)
{
    test::TempStation station;
    // A folder bearing the target's name can be neither read nor replaced as a file.
    ASSERT_TRUE(QDir(station.path()).mkdir(u"ordner.ini"_s));
    const QString folderInPlace = station.file(u"ordner.ini"_s);
    // Here the parent folder is what is missing; save is expected to report that and not to create
    // it.
    const QString missingFolder = station.file(u"fehlt/vorlinex.ini"_s);

    IniFile ini;
    EXPECT_FALSE(ini.load(folderInPlace));
    ini.writeString(u"A"_s, u"k"_s, u"v"_s);
    for (const QString &path : {folderInPlace, missingFolder})
        EXPECT_EQ(test::germanOf(ini.save(path)), u"In %1 kann nicht geschrieben werden"_s.arg(path));
    EXPECT_TRUE(QFileInfo(folderInPlace).isDir());
    // Neither failed save may leave anything behind, be it a partial file or a new folder "fehlt".
    EXPECT_EQ(QDir(station.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"ordner.ini"_s});
}
