#include "ftp/server_certificate.h"

#include <curl/curl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace vorlinex {

namespace {

// Where an SSL_CTX keeps its check: a slot of our own, clear of any data
// libcurl may keep on the context.
int checkIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

QDateTime timeOf(const ASN1_TIME *time)
{
    tm parts{};
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString subjectOf(X509 *certificate)
{
    struct BioDeleter {
        void operator()(BIO *bio) const { BIO_free(bio); }
    };
    std::unique_ptr<BIO, BioDeleter> out(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *text = nullptr;
    const long length = BIO_get_mem_data(out.get(), &text);
    return QString::fromUtf8(text, length);
}

ServerCertificate factsOf(X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    return {QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), length).toHex()),
            subjectOf(certificate), timeOf(X509_get0_notBefore(certificate)), timeOf(X509_get0_notAfter(certificate))};
}

} // namespace

QString normalizedFingerprint(const QString &text)
{
    QString hex = text.trimmed().toLower();
    hex.remove(QLatin1Char(':'));
    return hex;
}

int CertificateCheck::onSslContext(void *, void *sslContext, void *check)
{
    auto *context = static_cast<SSL_CTX *>(sslContext);
    SSL_CTX_set_ex_data(context, checkIndex(), check);
    // libcurl has asked for the peer's verification already; this keeps that
    // and adds the pin to it.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER,
                       [](int preverified, X509_STORE_CTX *store) { return verify(preverified, store); });
    return CURLE_OK;
}

int CertificateCheck::verify(int preverified, void *storeContext)
{
    auto *store = static_cast<X509_STORE_CTX *>(storeContext);
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *self = static_cast<CertificateCheck *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), checkIndex()));
    // Called for each certificate of the chain, the server's own (the one
    // the pin names) last; every call judges by the server's own.
    X509 *own = X509_STORE_CTX_get0_cert(store);
    if (!self || !own)
        return 0;
    self->seen_ = factsOf(own);
    if (self->pinned_.isEmpty())
        return preverified;
    if (self->seen_->fingerprint != self->pinned_) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    // The pinned certificate needs no issuer the store knows.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

} // namespace vorlinex
