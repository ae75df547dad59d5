#pragma once

// The FTP password for unattended service use: from the environment variable
// VORLINEX_FTP_PASSWORD, or from the file that VORLINEX_FTP_PASSWORD_FILE
// names (as a service manager's credentials hand it over). Such a password
// wins over the stored one and is never written to the settings file.

#include <QString>

#include <optional>

namespace vorlinex {

// The variable first, then the file (one trailing line break dropped);
// nothing when neither is set or the file cannot be read.
std::optional<QString> ftpPasswordFromEnvironment();

} // namespace vorlinex
