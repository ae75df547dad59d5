/*
 * Turns the text of a Range header into a first byte and a count inside a file of known size. The
 * unit is checked first, then the list is reduced to its one non-empty element, which is split at
 * its first dash into two numbers. Unreadable text falls back to the default result, the whole
 * file.
 */
#include "http/byte_range.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <optional>

namespace vorlinex {

namespace {

// A run of digits; a number too large for the type reads as its largest
// value, which lies past the end of any file.
std::optional<qint64> position(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // The limit is tested before multiplying, so the sum cannot overflow; once at kLargest,
        // the value stays there whatever digits follow.
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return value;
}

QByteArrayView withoutBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

} // namespace

ByteRange byteRangeOf(const QByteArray &header, qint64 fileSize)
{
    const QByteArrayView value = withoutBlanks(header);
    const qsizetype equals = value.indexOf('=');
    if (equals < 0 || value.first(equals).compare("bytes", Qt::CaseInsensitive) != 0)
        return {};
    // Empty elements of the list are allowed and stand for nothing.
    const QList<QByteArray> elements = value.sliced(equals + 1).toByteArray().split(',');
    // Points into the bytes of elements, which must outlive it.
    QByteArrayView spec;
    int specs = 0;
    for (const QByteArray &element : elements) {
        const QByteArrayView trimmed = withoutBlanks(element);
        if (!trimmed.isEmpty()) {
            spec = trimmed;
            ++specs;
        }
    }
    const qsizetype dash = spec.indexOf('-');
    if (specs != 1 || dash < 0)
        return {};
    const std::optional<qint64> start = position(spec.first(dash));
    const std::optional<qint64> end = position(spec.sliced(dash + 1));
    if (!start) {
        // The last n bytes.
        if (!end || dash != 0)
            return {};
        if (*end == 0 || fileSize == 0)
            return {ByteRange::Kind::Unsatisfiable};
        // Of 1000 bytes, "-300" gives first 700 and count 300; "-5000" is cut to 1000 and starts
        // at 0.
        const qint64 count = std::min(*end, fileSize);
        return {ByteRange::Kind::Part, fileSize - count, count};
    }
    // An empty end is the open form "a-"; only a non-empty one that is no number voids the header.
    if (dash + 1 < spec.size() && (!end || *end < *start))
        return {};
    if (*start >= fileSize)
        return {ByteRange::Kind::Unsatisfiable};
    // The start lies below fileSize here, so the count is at least 1: "900-5000" of 1000 bytes
    // ends at 999, count 100.
    const qint64 last = end ? std::min(*end, fileSize - 1) : fileSize - 1;
    return {ByteRange::Kind::Part, *start, last - *start + 1};
}

} // namespace vorlinex
