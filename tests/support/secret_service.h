#pragma once

// A real Secret Service (gnome-keyring-daemon, secrets only, its keyring
// unlocked) on a private session bus, in a temporary home. start() points
// this process's session bus at it: GLib keeps the first session bus it
// finds, so a suite uses at most one.

#include "support/helper_process.h"
#include "support/private_bus.h"

#include <QTemporaryDir>

namespace vorlinex::test {

class SecretService {
public:
    SecretService() = default;
    ~SecretService();
    SecretService(const SecretService &) = delete;
    SecretService &operator=(const SecretService &) = delete;

    bool start();
    QString errorString() const { return error_; }

private:
    PrivateBus bus_;
    QTemporaryDir home_;
    HelperProcess keyring_;
    QString error_;
};

} // namespace vorlinex::test
