#pragma once

// The desktop's secret store (the Secret Service on the session bus), where
// a kept FTP password lives when one is reachable; only without it does the
// password go, scrambled, into the settings file.

#include <QString>

#include <optional>

namespace vorlinex {

struct SecretLookup {
    bool reachable = false;
    // Nothing when the store holds no FTP password.
    std::optional<QString> password;
};

SecretLookup lookupFtpPassword();
// False when no store took it.
bool storeFtpPassword(const QString &password);
// Removes a kept password; false when no store was reachable.
bool clearFtpPassword();

} // namespace vorlinex
