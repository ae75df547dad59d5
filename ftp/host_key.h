#pragma once

// The check of an SSH server's host key on every SFTP connection: against
// the one pinned key when a fingerprint is set, else the key is unknown and
// refused. No key is ever accepted without a pin; the key last shown by the
// server is kept, so that a refusal can name it and a person can be asked to
// trust it.

#include <QString>

#include <cstddef>
#include <optional>

namespace vorlinex {

struct ServerHostKey {
    // SHA-256 of the key blob as the server sends it, 64 lower-case hex digits.
    QString fingerprint;
    // The key's type as the blob names it, e.g. "ssh-ed25519".
    QString type;
};

// The facts of a raw host key blob (the SSH wire form).
ServerHostKey hostKeyOf(const char *blob, std::size_t length);

class HostKeyCheck {
public:
    // Empty: every key is unknown.
    void setPinnedFingerprint(const QString &fingerprint);
    const QString &pinnedFingerprint() const { return pinned_; }

    // Forgets the key seen before the next step.
    void clearSeen() { seen_.reset(); }
    // The server's key of the last connection checked.
    const std::optional<ServerHostKey> &seen() const { return seen_; }

    // For CURLOPT_SSH_HOSTKEYFUNCTION with this object as
    // CURLOPT_SSH_HOSTKEYDATA. Runs on the thread of the transfer, which the
    // owner waits for before it reads seen().
    static int onHostKey(void *check, int keyType, const char *key, std::size_t length);

private:
    QString pinned_;
    std::optional<ServerHostKey> seen_;
};

} // namespace vorlinex
