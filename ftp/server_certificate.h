#pragma once

// The check of a TLS server's certificate on every connection libcurl opens
// for the upload (control and data): against the one pinned certificate when
// a fingerprint is set, else against the system's certificate store. The
// certificate last shown by the server is kept, so that a refusal can name it
// and a person can be asked to trust it.

#include <QDateTime>
#include <QString>

#include <optional>

namespace vorlinex {

struct ServerCertificate {
    // SHA-256 of the certificate's DER bytes, 64 lower-case hex digits.
    QString fingerprint;
    QString subject;
    QDateTime validFrom;
    QDateTime validUntil;
};

// A fingerprint as typed into the settings file (either case, with or
// without colons) in the stored form.
QString normalizedFingerprint(const QString &text);

class CertificateCheck {
public:
    // Empty: the system's store decides.
    void setPinnedFingerprint(const QString &fingerprint) { pinned_ = normalizedFingerprint(fingerprint); }
    const QString &pinnedFingerprint() const { return pinned_; }

    // Forgets the certificate seen before the next step.
    void clearSeen() { seen_.reset(); }
    // The server's own certificate of the last connection verified.
    const std::optional<ServerCertificate> &seen() const { return seen_; }

    // For CURLOPT_SSL_CTX_FUNCTION with this object as CURLOPT_SSL_CTX_DATA
    // (an OpenSSL SSL_CTX). Runs on the thread of the transfer, which the
    // owner waits for before it reads seen().
    static int onSslContext(void *curl, void *sslContext, void *check);

private:
    static int verify(int preverified, void *storeContext);

    QString pinned_;
    std::optional<ServerCertificate> seen_;
};

} // namespace vorlinex
