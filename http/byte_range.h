#pragma once

// The part of a file a request's "Range" header asks for.

#include <QByteArray>

namespace vorlinex {

struct ByteRange {
    enum class Kind {
        WholeFile,
        // The bytes from first, count of them.
        Part,
        // Nothing the file has: a start past its end, or an empty tail.
        Unsatisfiable,
    };
    Kind kind = Kind::WholeFile;
    qint64 first = 0;
    qint64 count = 0;
};

// Reads a header's value ("bytes=a-b", "bytes=a-" or "bytes=-n") against a
// file of this size; an end past the file's end stops at it. A header that
// names several ranges, another unit, or that cannot be read asks for the
// whole file: a server may always answer so, and one part or the whole file
// is all a visitor of pictures and videos needs.
ByteRange byteRangeOf(const QByteArray &header, qint64 fileSize);

} // namespace vorlinex
