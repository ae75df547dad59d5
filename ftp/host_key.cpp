/*
 * Turns an SSH host key into a SHA-256 fingerprint in hex and a type name, and answers libcurl's
 * question whether to go on with that key. Only the pinned fingerprint is accepted.
 */
#include "ftp/host_key.h"

#include "ftp/server_certificate.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <curl/curl.h>

namespace vorlinex {

ServerHostKey hostKeyOf(const char *blob, std::size_t length)
{
    const QByteArray bytes(blob, static_cast<qsizetype>(length));
    // The blob opens with its type: a 32-bit big-endian length, then the name.
    QString type;
    if (bytes.size() >= 4) {
        const quint32 nameLength = qFromBigEndian<quint32>(bytes.constData());
        // Compared with what is left after the 4 length bytes, so an oversized length leaves the
        // type empty. A length of 11 followed by "ssh-ed25519" passes.
        if (nameLength <= quint32(bytes.size() - 4))
            type = QString::fromLatin1(bytes.mid(4, qsizetype(nameLength)));
    }
    return {QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), type};
}

void HostKeyCheck::setPinnedFingerprint(const QString &fingerprint)
{
    pinned_ = normalizedFingerprint(fingerprint);
}

int HostKeyCheck::onHostKey(void *check, int, const char *key, std::size_t length)
{
    auto *self = static_cast<HostKeyCheck *>(check);
    if (!self || !key || length == 0)
        return CURLKHMATCH_MISMATCH;
    // Recorded before the verdict, so a refused key can still be shown.
    self->seen_ = hostKeyOf(key, length);
    // An empty pin matches no key.
    return !self->pinned_.isEmpty() && self->seen_->fingerprint == self->pinned_ ? CURLKHMATCH_OK
                                                                                 : CURLKHMATCH_MISMATCH;
}

} // namespace vorlinex
