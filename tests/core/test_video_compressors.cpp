/*
 * Looks up compressor names one by one, then builds whole lists from them and checks that names
 * and codes stay side by side. A lookup answers an unknown name with an empty code, and the list
 * drops such names while putting an entry for no compression first. The last test feeds the names
 * installed on this system into the same list, so its expected values depend on the encoders
 * FFmpeg was built with.
 */
#include "video/compressors.h"

#include <gtest/gtest.h>

namespace vorlinex {
namespace {

// The name becomes the end of the test's name, so it must be unique and made of letters and
// digits. An empty code stands for a compressor that is not known.
struct CodeCase {
    const char *name;
    const char *compressor;
    const char *code;
};

class KnownCompressorTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(KnownCompressorTest, GivesTheCodeOfAKnownName)
{
    // The name is read as UTF-8 because the Indeo names hold a registered sign, while the codes
    // are plain ASCII.
    EXPECT_EQ(knownCompressorCode(QString::fromUtf8(GetParam().compressor)), QString::fromLatin1(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Names, KnownCompressorTest,
                         ::testing::Values(CodeCase{"Cinepak", "Cinepak Codec by Radius", "cvid"},
                                           CodeCase{"Divx", "DivX 6.8.5 Codec", "divx"},
                                           // DivX alone matches as a part of the name.
                                           CodeCase{"DivxWithMore", "DivX 6.8.5 Codec (2 Logical CPUs)", "divx"},
                                           CodeCase{"Ffdshow", "ffdshow Video Codec", "ffds"},
                                           CodeCase{"Indeo32", "Ligos Indeo\u00ae Video 3.2", "iv32"},
                                           CodeCase{"Indeo45", "Ligos Indeo\u00ae Video 4.5", "iv41"},
                                           CodeCase{"Indeo511", "Ligos Indeo\u00ae Video 5.11", "iv50"},
                                           CodeCase{"MsMpeg4V2", "Microsoft MPEG-4 Video Codec V2", "mp42"},
                                           CodeCase{"MsMpeg4V1", "Microsoft MPEG-4 Video Codec V1", "mpg4"},
                                           CodeCase{"MsVideo1", "Microsoft Video 1", "msvc"},
                                           CodeCase{"Xvid", "Xvid MPEG-4 Codec", "xvid"},
                                           CodeCase{"Yv12", "Helix YV12 YUV Codec", "yv12"},
                                           // Every other name must match exactly.
                                           CodeCase{"XvidInOtherCase", "Xvid MPEG-4 codec", ""},
                                           CodeCase{"CinepakWithMore", "Cinepak Codec by Radius 2", ""},
                                           CodeCase{"IndeoWithoutSign", "Ligos Indeo Video 5.11", ""},
                                           CodeCase{"Unknown", "Intel IYUV codec", ""}, CodeCase{"Empty", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CompressorList, WithoutKnownCompressorsHoldsOnlyNoCompression)
{
    // The second name differs from a known one only in the small c of "codec", so neither name
    // gets a code and neither reaches the list.
    const CompressorList list =
        compressorList({QStringLiteral("Intel IYUV codec"), QStringLiteral("Xvid MPEG-4 codec")});
    EXPECT_EQ(list.names, QStringList{QStringLiteral("keine Kompression")});
    // The blank at the end belongs to the code, which is four characters long like the others.
    EXPECT_EQ(list.codes, QStringList{QStringLiteral("DIB ")});
}

TEST(CompressorList, KeepsTheKnownInThePlatformsOrderWithTheirCodes)
{
    const QString divx = QStringLiteral("DivX 6.8.5 Codec (2 Logical CPUs)");
    // The input is neither sorted nor free of unknown names. The unknown one must vanish from both
    // lists at once, or every later code would belong to the wrong name. The DivX entry keeps its
    // full text, although only a part of it led to the code.
    const CompressorList list = compressorList({QStringLiteral("Microsoft Video 1"), QStringLiteral("Intel IYUV codec"),
                                                divx, QStringLiteral("Cinepak Codec by Radius")});
    EXPECT_EQ(list.names,
              (QStringList{QStringLiteral("keine Kompression"), QStringLiteral("Microsoft Video 1"), divx,
                           QStringLiteral("Cinepak Codec by Radius")}));
    EXPECT_EQ(
        list.codes,
        (QStringList{QStringLiteral("DIB "), QStringLiteral("msvc"), QStringLiteral("divx"), QStringLiteral("cvid")}));
}

TEST(CompressorList, HasNoMoreEntriesThanCodeSlots)
{
    // Forty equal names are not merged into one, so they are enough to reach the limit, which
    // includes the entry for no compression.
    const CompressorList list = compressorList(QStringList(40, QStringLiteral("Microsoft Video 1")));
    EXPECT_EQ(list.names.size(), kCompressorSlots);
    EXPECT_EQ(list.codes.size(), kCompressorSlots);
}

// FFmpeg 5.1 has no encoder for the first Microsoft MPEG-4 version nor for Indeo.
TEST(InstalledCompressors, AreTheKnownOnesWithAnEncoderHere)
{
    EXPECT_EQ(installedCompressorNames(),
              (QStringList{QStringLiteral("Cinepak Codec by Radius"), QStringLiteral("DivX 6.8.5 Codec"),
                           QStringLiteral("ffdshow Video Codec"), QStringLiteral("Microsoft MPEG-4 Video Codec V2"),
                           QStringLiteral("Microsoft Video 1"), QStringLiteral("Xvid MPEG-4 Codec"),
                           QStringLiteral("Helix YV12 YUV Codec")}));
    // The list the settings dialog shows on this system.
    const CompressorList list = compressorList(installedCompressorNames());
    // Seven names give eight codes, because the entry for no compression comes first.
    EXPECT_EQ(
        list.codes,
        (QStringList{QStringLiteral("DIB "), QStringLiteral("cvid"), QStringLiteral("divx"), QStringLiteral("ffds"),
                     QStringLiteral("mp42"), QStringLiteral("msvc"), QStringLiteral("xvid"), QStringLiteral("yv12")}));
    // This question takes a code, not a name. A code can be known to the lookup and still have no
    // encoder, as the last two show.
    EXPECT_TRUE(hasEncoder(QStringLiteral("DIB ")));
    EXPECT_FALSE(hasEncoder(QStringLiteral("mpg4")));
    EXPECT_FALSE(hasEncoder(QStringLiteral("iv50")));
}

} // namespace
} // namespace vorlinex
