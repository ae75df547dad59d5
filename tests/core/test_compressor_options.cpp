/*
 * Checks how a video compressor's quality and the H.264 rate factor are stored in an INI file and
 * read back. The fixture gives its tests a temporary folder; they save through
 * saveCompressorOptions or write raw bytes, then load and compare. A quality belongs to the
 * section of its own code, while the rate factor sits in the H264 section and is returned for
 * other codes too. Loading falls back to defaults, whereas saving returns a text on failure and
 * nullopt on success.
 */
#include "video/compressor_options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vorlinex {
namespace {

class CompressorOptionsTest : public ::testing::Test {
protected:
    QString path() const { return dir_.filePath(kCompressorOptionsFileName); }
    // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test goes
    // on.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST(CompressorOptionsOffered, OnlyTheMpeg4EncodersTakeAQualityAndH264ARateFactor)
{
    for (const char *code : {"divx", "ffds", "xvid", "mp42", "H264"})
        EXPECT_TRUE(hasCompressorOptions(QString::fromLatin1(code))) << code;
    // Cinepak's and Video 1's encoders have neither a quality nor a bit rate.
    for (const char *code : {"DIB ", "yv12", "cvid", "msvc", "iv50", ""})
        EXPECT_FALSE(hasCompressorOptions(QString::fromLatin1(code))) << code;
}

TEST_F(CompressorOptionsTest, MissingFileGivesTheDefaults)
{
    EXPECT_EQ(loadCompressorOptions(path(), QStringLiteral("xvid")),
              (CompressorOptions{kDefaultCompressorQuality, kDefaultH264Crf}));
}

TEST_F(CompressorOptionsTest, EachCodeKeepsItsOwnSettingsAcrossSaves)
{
    // The saves are interleaved so that later ones must replace a value among other sections: xvid
    // goes from 12 to 31 and H264 from 30 to 18, with mp42 saved in between.
    ASSERT_EQ(saveCompressorOptions(path(), QStringLiteral("xvid"), {12}), std::nullopt);
    ASSERT_EQ(saveCompressorOptions(path(), kH264Code, {kDefaultCompressorQuality, 30}), std::nullopt);
    ASSERT_EQ(saveCompressorOptions(path(), QStringLiteral("mp42"), {1}), std::nullopt);
    ASSERT_EQ(saveCompressorOptions(path(), QStringLiteral("xvid"), {31}), std::nullopt);
    ASSERT_EQ(saveCompressorOptions(path(), kH264Code, {kDefaultCompressorQuality, 18}), std::nullopt);
    EXPECT_EQ(loadCompressorOptions(path(), QStringLiteral("xvid")).quality, 31);
    EXPECT_EQ(loadCompressorOptions(path(), QStringLiteral("mp42")).quality, 1);
    EXPECT_EQ(loadCompressorOptions(path(), QStringLiteral("divx")).quality, kDefaultCompressorQuality);
    // Whatever the compressor, a recording written as H.264 takes the stored rate factor.
    for (const QString &code : {QStringLiteral("xvid"), QStringLiteral("DIB "), kH264Code})
        EXPECT_EQ(loadCompressorOptions(path(), code).crf, 18) << qPrintable(code);
    // A second save changes the value in place: the sections keep the order of their first save,
    // and no key appears twice.
    EXPECT_EQ(readFile(), QByteArray("[xvid]\r\nQuality=31\r\n[H264]\r\nCRF=18\r\n[mp42]\r\nQuality=1\r\n"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kCompressorOptionsFileName})
        << "no temporary file is left";
}

// Quality 0 and 32 lie just outside the range whose ends, 1 and 31, come back unchanged in the
// saving test. A bad value affects its own section alone, so mp42 still gives 7.
TEST_F(CompressorOptionsTest, DamagedValuesGiveTheDefaultsAndKeepTheRest)
{
    struct Case {
        const char *code;
        int expected;
    };
    writeFile(QByteArray("\x00\xff garbage\r\n[divx]\r\nQuality=0\r\n[xvid]\r\nQuality=32\r\n[ffds]\r\nQuality=abc\r\n"
                         "[mp42]\r\nQuality=7\r\n[cvid]\r\nQuality=5\r\n",
                         90));
    for (const Case &c :
         {Case{"divx", kDefaultCompressorQuality}, Case{"xvid", kDefaultCompressorQuality},
          Case{"ffds", kDefaultCompressorQuality}, Case{"mp42", 7}, Case{"cvid", kDefaultCompressorQuality}})
        EXPECT_EQ(loadCompressorOptions(path(), QString::fromLatin1(c.code)).quality, c.expected) << c.code;
}

TEST_F(CompressorOptionsTest, RateFactorsOutsideZeroTo51GiveTheDefault)
{
    struct Case {
        const char *stored;
        int expected;
    };
    for (const Case &c : {Case{"0", 0}, Case{"51", 51}, Case{"52", kDefaultH264Crf}, Case{"-1", kDefaultH264Crf},
                          Case{"fast", kDefaultH264Crf}}) {
        writeFile(QByteArray("[xvid]\r\nQuality=9\r\n[H264]\r\nCRF=") + c.stored + "\r\n");
        // The load asks for xvid, so the factor has to come from another code's section. A bad
        // factor must not spoil the quality of 9 read in the same call.
        const CompressorOptions loaded = loadCompressorOptions(path(), QStringLiteral("xvid"));
        EXPECT_EQ(loaded.crf, c.expected) << c.stored;
        EXPECT_EQ(loaded.quality, 9) << c.stored;
    }
}

TEST_F(CompressorOptionsTest, UnreadableFileGivesTheDefaultsAndIsNotReplaced)
{
    // A folder in the file's place can be neither read nor replaced.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(kCompressorOptionsFileName));
    EXPECT_EQ(loadCompressorOptions(path(), QStringLiteral("xvid")).quality, kDefaultCompressorQuality);
    // The failure has to come back as a text that names the path, and the folder has to be left
    // standing.
    const std::optional<TranslatedText> failed = saveCompressorOptions(path(), QStringLiteral("xvid"), {9});
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->german.contains(QDir::toNativeSeparators(path()))) << failed->german.toStdString();
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

} // namespace
} // namespace vorlinex
