// The kept FTP password in a real Secret Service, and what happens without one.

#include "ftp/secret_store.h"
#include "support/secret_service.h"

#include <gtest/gtest.h>

using namespace vorlinex;

namespace {

TEST(SecretStoreTest, KeepsReplacesAndClearsThePasswordAndSaysWhenNoStoreIsThere)
{
    // No socket exists at this path, so the first two calls meet a session bus that cannot be
    // reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlinex-bus");
    EXPECT_FALSE(lookupFtpPassword().reachable);
    EXPECT_FALSE(storeFtpPassword(QStringLiteral("geheim")));

    vorlinex::test::SecretService service;
    ASSERT_TRUE(service.start()) << service.errorString().toStdString();
    // A store that answers but holds no password must differ from an absent one: reachable is true
    // while the password is empty.
    const SecretLookup empty = lookupFtpPassword();
    EXPECT_TRUE(empty.reachable);
    EXPECT_EQ(empty.password, std::nullopt);

    // The second password overwrites the first and has non-ASCII letters and spaces, which must
    // come back unchanged.
    for (const QString &password : {QStringLiteral("geheim"), QStringLiteral("Grüße ß€ mit Leerzeichen")}) {
        ASSERT_TRUE(storeFtpPassword(password));
        EXPECT_EQ(lookupFtpPassword().password, std::optional<QString>(password)) << "the newest one replaces";
    }
    EXPECT_TRUE(clearFtpPassword());
    EXPECT_EQ(lookupFtpPassword().password, std::nullopt);
}

} // namespace
