/*
 * Makes, reads and loads the certificate and private key that the HTTPS server presents. A
 * self-signed pair is built in memory with OpenSSL and written to the station folder once; later
 * calls find the files and keep them. The server context is then loaded from such a pair, or from
 * files the user named, and the fingerprint is taken from the certificate file alone. Steps that
 * fail a check here go through fail(), which throws a TlsError, often with the text from OpenSSL's
 * error queue.
 */
#include "http/tls_identity.h"

#include "base/atomic_file.h"
#include "base/station_files.h"

#include <QFile>
#include <QFileInfo>

#include <boost/asio/ssl/context.hpp>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vorlinex {

namespace ssl = boost::asio::ssl;

namespace {

// The free function is a template argument, so the deleter holds no state and the pointers stay as
// small as raw ones. It must return void, which is why BIO uses BIO_free_all: BIO_free returns an
// int.
template <typename T, void (*Free)(T *)>
struct Freer {
    void operator()(T *p) const { Free(p); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePointer = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPointer = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using NumberPointer = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using NamesPointer = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;
using ExtensionPointer = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// The library's latest complaint, and its queue emptied for the next step.
QString libraryError()
{
    // The queue belongs to the calling thread, so this has to run on the thread whose call failed,
    // before another OpenSSL call adds to it.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

[[noreturn]] void fail(const QString &message)
{
    throw TlsError(message.toStdString());
}

// The sessions the server keeps for clients without tickets; the oldest go first.
constexpr long kSessionCacheSize = 4096;

// Ten years: the station runs unattended, and its visitors pin the fingerprint rather than trust a date.
constexpr long kValidDays = 3650;

// Appends one subject alternative name, as an IP address or a DNS name. On failure it frees what
// it made and leaves the list as it was.
bool addName(GENERAL_NAMES *names, const QString &text, bool address)
{
    GENERAL_NAME *name = GENERAL_NAME_new();
    if (!name)
        return false;
    const QByteArray bytes = text.toUtf8();
    ASN1_STRING *value = nullptr;
    if (address) {
        value = a2i_IPADDRESS(bytes.constData());
    } else if ((value = ASN1_IA5STRING_new()) && !ASN1_STRING_set(value, bytes.constData(), int(bytes.size()))) {
        ASN1_STRING_free(value);
        value = nullptr;
    }
    if (!value) {
        GENERAL_NAME_free(name);
        return false;
    }
    // From here the name owns the value, and after a successful push the list owns the name.
    // Freeing the name in the failure branch therefore frees both, and freeing the value
    // separately would be a double free.
    GENERAL_NAME_set0_value(name, address ? GEN_IPADD : GEN_DNS, value);
    if (!sk_GENERAL_NAME_push(names, name)) {
        GENERAL_NAME_free(name);
        return false;
    }
    return true;
}

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is its own issuer, so it stands for both. The "hash" value of the subject
    // key identifier is computed from this certificate's public key, which must be set before.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const ExtensionPointer extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the extension made here is still freed on return.
    return extension && X509_add_ext(certificate, extension.get(), -1);
}

// The certificate and the key in PEM, or a TlsError.
std::pair<QByteArray, QByteArray> makeSelfSigned(const QStringList &hostNames, const QStringList &addresses)
{
    // P-256: as widely understood as RSA, and its handshakes are far cheaper.
    const KeyPointer key(EVP_EC_gen("P-256"));
    const CertificatePointer certificate(X509_new());
    const NumberPointer serial(BN_new());
    if (!key || !certificate || !serial)
        fail(QStringLiteral("Could not make a key: %1").arg(libraryError()));
    X509 *c = certificate.get();
    // X.509 limits a common name to 64 characters. Browsers match the alternative names below,
    // which carry the host names in full.
    const QString commonName = hostNames.value(0, QStringLiteral("localhost")).left(64);
    // The chain stops at the first failing step, and the later steps are skipped through the same
    // flag, so the error reported belongs to the step that failed. The issuer name is copied from
    // the subject and must follow it.
    bool made = X509_set_version(c, X509_VERSION_3) && BN_rand(serial.get(), 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY)
        && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(c))
        // An hour back: a visitor whose clock is a little behind still accepts it.
        && X509_gmtime_adj(X509_getm_notBefore(c), -3600)
        && X509_time_adj_ex(X509_getm_notAfter(c), int(kValidDays), 0, nullptr) && X509_set_pubkey(c, key.get())
        && X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>(commonName.toUtf8().constData()), -1, -1,
                                      0)
        && X509_set_issuer_name(c, X509_get_subject_name(c));
    const NamesPointer names(sk_GENERAL_NAME_new_null());
    made = made && names;
    for (const QString &host : hostNames)
        made = made && addName(names.get(), host, false);
    for (const QString &address : addresses)
        made = made && addName(names.get(), address, true);
    // Signing comes last because the signature covers the names and extensions; a change after it
    // would make it invalid. X509_sign returns the signature's length, hence the test for more
    // than 0, while X509_add1_ext_i2d can return a negative value, hence the test for exactly 1.
    made = made && X509_add1_ext_i2d(c, NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT) == 1
        && addExtension(c, NID_basic_constraints, "critical,CA:FALSE")
        && addExtension(c, NID_key_usage, "critical,digitalSignature")
        && addExtension(c, NID_ext_key_usage, "serverAuth") && addExtension(c, NID_subject_key_identifier, "hash")
        && X509_sign(c, key.get(), EVP_sha256()) > 0;
    if (!made)
        fail(QStringLiteral("Could not make a certificate: %1").arg(libraryError()));

    // Runs one PEM writer against a memory buffer and returns the text it wrote.
    const auto pem = [](auto write) {
        const BioPointer bio(BIO_new(BIO_s_mem()));
        if (!bio || !write(bio.get()))
            fail(QStringLiteral("Could not write a certificate: %1").arg(libraryError()));
        char *data = nullptr;
        // The data pointer leads into the buffer's own memory, so the bytes are copied before the
        // buffer is freed on return.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, qsizetype(size));
    };
    // The null cipher writes the key without a passphrase, so the server can load it with nobody
    // present to type one.
    return {pem([&](BIO *bio) { return PEM_write_bio_X509(bio, c); }), pem([&](BIO *bio) {
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
}

// Only the first certificate in the file is read. In a chain file that is the server's own, the
// one visitors see the fingerprint of.
CertificatePointer readCertificate(const QString &path)
{
    const BioPointer bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    CertificatePointer certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate)
        fail(QStringLiteral("Could not read the certificate %1: %2").arg(path, libraryError()));
    return certificate;
}

// Checks the plain causes first, so the user gets a message naming the file instead of an OpenSSL
// code. A folder counts as not existing here.
void requireFile(const QString &what, const QString &path)
{
    if (path.isEmpty())
        fail(QStringLiteral("No %1 file named").arg(what));
    const QFileInfo info(path);
    if (!info.isFile())
        fail(QStringLiteral("The %1 file %2 does not exist").arg(what, path));
    if (!info.isReadable())
        fail(QStringLiteral("The %1 file %2 cannot be read").arg(what, path));
}

} // namespace

TlsFiles ensureSelfSignedCertificate(const QString &folder, const QStringList &hostNames, const QStringList &addresses)
{
    // Folder and file name are joined as they stand; no separator is added here.
    TlsFiles files{folder + stationFileName(StationFile::HttpsCertificate),
                   folder + stationFileName(StationFile::HttpsKey)};
    // An existing pair is kept whatever names are passed now, so the fingerprint visitors pinned
    // stays the same. If either file is missing, both are made anew, since a key fits only its own
    // certificate.
    if (QFileInfo(files.certificate).isFile() && QFileInfo(files.privateKey).isFile())
        return files;
    QStringList names = hostNames;
    // Empty entries would become empty alternative names. With {"", "station"} the list becomes
    // {"station", "localhost"}, and "station", being first, is also the common name.
    names.removeAll(QString());
    if (!names.contains(QStringLiteral("localhost")))
        names.append(QStringLiteral("localhost"));
    QStringList numbers = addresses;
    numbers.removeAll(QString());
    if (!numbers.contains(QStringLiteral("127.0.0.1")))
        numbers.append(QStringLiteral("127.0.0.1"));
    const auto [certificate, key] = makeSelfSigned(names, numbers);
    // The key first: a certificate is never there without its key.
    if (auto error = writePrivateFileAtomically(files.privateKey, key))
        fail(error->german);
    if (auto error = writeFileAtomically(files.certificate, certificate, Durability::Lasting))
        fail(error->german);
    return files;
}

QString certificateFingerprint(const QString &certificatePath)
{
    const CertificatePointer certificate = readCertificate(certificatePath);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!X509_digest(certificate.get(), EVP_sha256(), digest, &length))
        fail(QStringLiteral("Could not take the fingerprint of %1: %2").arg(certificatePath, libraryError()));
    // SHA-256 gives 32 bytes, so the text has 64 hex digits and 31 colons, 95 characters in the
    // form "0A:FF:...". The digest covers the binary certificate, so line breaks in the PEM file
    // do not change it.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), length).toHex(':').toUpper());
}

// Builds the context in a fixed order: protocol limits and session reuse first, then certificate,
// key and the check that they match. The caller gets a context only when all of it succeeded.
std::unique_ptr<ssl::context> serverTlsContext(const TlsFiles &files)
{
    requireFile(QStringLiteral("certificate"), files.certificate);
    requireFile(QStringLiteral("private key"), files.privateKey);
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    SSL_CTX *native = context->native_handle();
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3
                         | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    // Without renegotiation, a TLS 1.2 connection keeps the parameters of its first handshake; TLS
    // 1.3 has no renegotiation at all.
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    // TLS 1.2 with ephemeral keys and AEAD only; TLS 1.3 has no other suites.
    SSL_CTX_set_cipher_list(native,
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    // A returning visitor skips the key exchange: by ticket (the library's
    // default) or by the id the server keeps in its cache.
    static constexpr unsigned char kSessionContext[] = "vorlinex-http";
    // A stored session resumes only under the same context id. The -1 leaves out the terminating
    // zero, so the id is the 13 visible characters, within OpenSSL's limit of 32.
    SSL_CTX_set_session_id_context(native, kSessionContext, sizeof kSessionContext - 1);
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_SERVER);
    SSL_CTX_sess_set_cache_size(native, kSessionCacheSize);
    // A visitor opens one connection per request: one ticket serves its next one.
    SSL_CTX_set_num_tickets(native, 1);

    boost::system::error_code ec;
    // The file may hold intermediate certificates after the server's own, which must come first.
    // The error-code overload does not throw, so the message can name the file.
    if (context->use_certificate_chain_file(QFile::encodeName(files.certificate).toStdString(), ec); ec)
        fail(QStringLiteral("The certificate file %1 is unusable: %2")
                 .arg(files.certificate, QString::fromStdString(ec.message())));
    if (context->use_private_key_file(QFile::encodeName(files.privateKey).toStdString(), ssl::context::pem, ec); ec)
        fail(QStringLiteral("The private key file %1 is unusable: %2")
                 .arg(files.privateKey, QString::fromStdString(ec.message())));
    // Two readable files can still come from different pairs; this finds it at start instead of in
    // a visitor's handshake.
    if (SSL_CTX_check_private_key(native) != 1)
        fail(QStringLiteral("The private key %1 does not belong to the certificate %2")
                 .arg(files.privateKey, files.certificate));
    // Entries left in this thread's queue could be taken for the failure of a later TLS call on
    // it.
    ERR_clear_error();
    return context;
}

} // namespace vorlinex
