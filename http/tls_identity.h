#pragma once

// What the HTTP server shows of itself over HTTPS: a certificate with its
// private key, either named by the user or made by the station for itself,
// and the TLS settings every connection shares.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace boost::asio::ssl {
class context;
}

namespace vorlinex {

// A certificate or key that cannot serve: missing, unreadable, malformed,
// or not belonging to each other.
class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static constexpr const char *kind = "TlsError";
};

struct TlsFiles {
    QString certificate; // PEM, the server's certificate first, then its chain
    QString privateKey;  // PEM
};

// The station's own certificate and key in folder (their station file
// names). Made when either is missing: a self-signed certificate for the
// host names and addresses, its key readable by the owner only; kept as it
// is otherwise. Throws TlsError when they cannot be made or written.
TlsFiles ensureSelfSignedCertificate(const QString &folder, const QStringList &hostNames, const QStringList &addresses);

// The SHA-256 fingerprint of the certificate's first entry as colon-separated
// hex pairs in capitals ("AB:01:..."); throws TlsError.
QString certificateFingerprint(const QString &certificatePath);

// A server context with the files loaded: TLS 1.2 and 1.3 only, forward-secret
// AEAD cipher suites, sessions resumable by ticket and by the server's cache.
// Throws TlsError naming the file at fault.
std::unique_ptr<boost::asio::ssl::context> serverTlsContext(const TlsFiles &files);

} // namespace vorlinex
