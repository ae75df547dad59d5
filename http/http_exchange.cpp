/*
 * Holds the parts of the HTTP exchange types that need more than a line: name lookup without
 * regard to letter case, ownership of file descriptors and the wording of status codes. Session
 * data uses the same name matching for reading and writing, so a value is found again under any
 * letter case.
 */
#include "http/http_exchange.h"

#include <unistd.h>

namespace vorlinex {

// An absent name and one with an empty value give the same result.
QString parameterValue(const HttpParameters &parameters, const QString &name)
{
    for (const auto &[n, v] : parameters)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

void HttpSession::setValue(const QString &name, const QString &value)
{
    for (auto &[n, v] : values_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            // The name keeps the spelling it was first stored with.
            v = value;
            return;
        }
    values_.append({name, value});
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Zero is a valid descriptor; only negative values, as left by a move, mean nothing to close.
FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 206: return QByteArrayLiteral("Partial Content");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Nicht autorisiert");
    case 403: return QByteArrayLiteral("Verboten");
    case 404: return QByteArrayLiteral("Nicht gefunden");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 416: return QByteArrayLiteral("Range Not Satisfiable");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 500: return QByteArrayLiteral("Internal Server Error");
    case 503: return QByteArrayLiteral("Service Unavailable");
    // A status newly used in a reply needs its own case, or it goes out as "Unknown".
    default: return QByteArrayLiteral("Unknown");
    }
}

} // namespace vorlinex
