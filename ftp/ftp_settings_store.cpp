/*
 * Layers the FTP password from up to three sources over the settings read from the ini file, and
 * takes the layers apart again on writing. Reading remembers what each source gave; write() and
 * passwordOrigin() compare the password in use with those values, so both depend on read() having
 * run.
 */
#include "ftp/ftp_settings_store.h"

#include "ftp/ftp_password.h"
#include "ftp/secret_store.h"
#include "settings/settings_file.h"

#include <QFile>

namespace vorlinex {

FtpSettingsStore::FtpSettingsStore(FtpSettings &settings, QString iniPath)
    : settings_(settings), iniPath_(std::move(iniPath))
{
}

std::optional<TranslatedText> FtpSettingsStore::read()
{
    std::optional<TranslatedText> failed = readSettingsFile(settings_, iniPath_);
    // Saved before the two overrides below; write() puts this value back into the file while the
    // environment's password is in use.
    filePassword_ = settings_.password;
    secretStorePassword_ = settings_.keepPassword ? lookupFtpPassword().password : std::nullopt;
    if (secretStorePassword_)
        settings_.password = *secretStorePassword_;
    outsidePassword_ = ftpPasswordFromEnvironment();
    if (outsidePassword_)
        settings_.password = *outsidePassword_;
    return failed;
}

FtpSettingsStore::PasswordOrigin FtpSettingsStore::passwordOrigin() const
{
    // Tested first, so a value both sources share counts as Environment; an edited password that
    // matches neither is Typed.
    if (outsidePassword_ && settings_.password == *outsidePassword_)
        return PasswordOrigin::Environment;
    if (secretStorePassword_ && settings_.password == *secretStorePassword_)
        return PasswordOrigin::SecretStore;
    return PasswordOrigin::Typed;
}

std::optional<TranslatedText> FtpSettingsStore::write() const
{
    // A copy, so that clearing the password for the file leaves the one in use intact.
    FtpSettings toWrite = settings_;
    if (outsidePassword_ && toWrite.password == *outsidePassword_) {
        toWrite.password = filePassword_;
    } else if (!toWrite.keepPassword || toWrite.password.isEmpty()) {
        clearFtpPassword();
    } else if (storeFtpPassword(toWrite.password)) {
        toWrite.password.clear();
    }
    if (auto failed = writeSettingsFile(toWrite, iniPath_))
        return failed;
    // A stored password, however scrambled, is for the owner's eyes only.
    if (toWrite.keepPassword && !toWrite.password.isEmpty())
        QFile::setPermissions(iniPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::nullopt;
}

} // namespace vorlinex
