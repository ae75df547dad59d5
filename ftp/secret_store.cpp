// GLib's headers use "signals" as a name, which Qt's keywords would turn
// into a macro: libsecret comes first.
// clang-format off
#include <libsecret/secret.h>
// clang-format on

#include "ftp/secret_store.h"

#include "base/station_log.h"

#include <memory>

namespace vorlinex {

namespace {

// Built once and kept for the whole run, so the returned pointer stays valid. The braces zero the
// unused attribute slots, and the null name after "station" ends the list.
const SecretSchema *ftpSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.vorlinex.FtpPassword";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"station", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Storing, lookup and clearing must all pass this same value, or they would not find each other's
// entry.
constexpr const char *kStation = "vorlinex";

struct ErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

// Unlike g_free, secret_password_free overwrites the password before it releases the memory.
struct SecretDeleter {
    void operator()(gchar *secret) const { secret_password_free(secret); }
};

// One line in the station's log, never the password itself.
void logUnreachable(const GError *error)
{
    stationLog().info(QStringLiteral("Kein Schlüsselbund erreichbar: ") + QString::fromUtf8(error->message));
}

} // namespace

// Three outcomes: an error gives reachable false, no error but a null secret gives reachable true
// without a password, and a found secret gives both.
SecretLookup lookupFtpPassword()
{
    GError *raw = nullptr;
    const std::unique_ptr<gchar, SecretDeleter> secret(
        secret_password_lookup_sync(ftpSchema(), nullptr, &raw, "station", kStation, nullptr));
    const Error error(raw);
    if (error) {
        logUnreachable(error.get());
        return {};
    }
    SecretLookup result{true, std::nullopt};
    if (secret)
        result.password = QString::fromUtf8(secret.get());
    return result;
}

bool storeFtpPassword(const QString &password)
{
    GError *raw = nullptr;
    const QByteArray bytes = password.toUtf8();
    // An entry with the same attributes is replaced, not doubled. The last null ends the attribute
    // list.
    const bool stored = secret_password_store_sync(ftpSchema(), SECRET_COLLECTION_DEFAULT, "Vorlinex FTP-Passwort",
                                                   bytes.constData(), nullptr, &raw, "station", kStation, nullptr);
    const Error error(raw);
    if (error)
        logUnreachable(error.get());
    return stored && !error;
}

bool clearFtpPassword()
{
    GError *raw = nullptr;
    // The call also returns false when there was nothing to remove, so its result is ignored and
    // the error alone decides.
    secret_password_clear_sync(ftpSchema(), nullptr, &raw, "station", kStation, nullptr);
    const Error error(raw);
    if (error)
        logUnreachable(error.get());
    return !error;
}

} // namespace vorlinex
