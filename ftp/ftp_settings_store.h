#pragma once

// The "FTP" section of the settings file together with the password's other
// homes: the desktop's secret store and the environment of a service.

#include "base/translated_text.h"
#include "settings/station_settings.h"

#include <QString>

#include <optional>

namespace vorlinex {

class FtpSettingsStore {
public:
    FtpSettingsStore(FtpSettings &settings, QString iniPath);

    // Reads the section; a kept password then comes from the secret store
    // where it is there, and a password from the environment wins over both.
    // An error text when the section could not be read.
    std::optional<TranslatedText> read();
    // Writes the section. A kept password goes to the secret store when one
    // is reachable (the file then holds none), else scrambled into the file,
    // which is then readable by its owner only. A password from the
    // environment is written nowhere: file and store keep what they had.
    std::optional<TranslatedText> write() const;

    // Where the password in use came from. The environment and the secret
    // store give theirs for the whole run; any other password was typed
    // (and perhaps kept, scrambled, in the settings file since).
    enum class PasswordOrigin { Typed, Environment, SecretStore };
    PasswordOrigin passwordOrigin() const;

private:
    FtpSettings &settings_;
    QString iniPath_;
    // The password as read from the file, kept there while an outside one is used.
    QString filePassword_;
    std::optional<QString> outsidePassword_;
    std::optional<QString> secretStorePassword_;
};

} // namespace vorlinex
