#pragma once

// The video compressors the station knows: their names as the settings
// dialog lists them, their four-character codes, and which of them this
// system's FFmpeg can write. A recording asks for a code; the writer maps it
// onto an FFmpeg encoder or, where none exists, writes uncompressed frames.

#include <QString>
#include <QStringList>

namespace vorlinex {

// The code of uncompressed 24-bit frames (with its trailing blank).
inline const QString kUncompressedCode = QStringLiteral("DIB ");
// The first entry of the compressor list, standing for kUncompressedCode.
inline const QString kNoCompressionName = QStringLiteral("keine Kompression");
// The compressor list has at most this many entries, "keine Kompression" included.
inline constexpr int kCompressorSlots = 25;

// The code of a compressor name as a platform lists it, or an empty string
// for a compressor the station does not know. Names match exactly, except
// that a name containing "DivX 6.8.5 Codec" is the DivX compressor.
QString knownCompressorCode(const QString &name);

// Whether the writer has an encoder of its own for the code; a code without
// one is written as uncompressed frames.
bool hasEncoder(const QString &code);

// The compressors this system offers: the names of the known compressors
// whose code has an encoder here, in the order of the station's table.
QStringList installedCompressorNames();

// The compressor list of the settings dialog and the code of each entry.
struct CompressorList {
    QStringList names;
    QStringList codes;
};

// The list built from a platform's compressor names: the unknown ones
// removed, "keine Kompression" with kUncompressedCode in front, at most
// kCompressorSlots entries.
CompressorList compressorList(const QStringList &platformNames);

} // namespace vorlinex
