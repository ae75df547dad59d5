#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlinex {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return fd_; }
    // Some file systems (NFS, quotas) report a failed write only at close.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The messages, in the catalogue's context "vorlinex::AtomicFile".
struct Failure {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::AtomicFile)
public:
    static TranslatedText notWritten(const QString &path, const QString &reason)
    {
        return translatedText(tr, QT_TR_NOOP("Datei \"%1\" konnte nicht geschrieben werden: %2"),
                              QDir::toNativeSeparators(path), reason);
    }
    static TranslatedText invalidName(const QString &path)
    {
        return translatedText(tr, QT_TR_NOOP("Datei \"%1\" konnte nicht geschrieben werden: kein gültiger Dateiname"),
                              QDir::toNativeSeparators(path));
    }
    static TranslatedText notRenamed(const QString &from, const QString &to, int error)
    {
        return translatedText(tr, QT_TR_NOOP("Datei \"%1\" konnte nicht nach \"%2\" umbenannt werden: %3"),
                              QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), qt_error_string(error));
    }
};

TranslatedText writeFailure(const QString &path, int error)
{
    return Failure::notWritten(path, qt_error_string(error));
}

// Returns 0 or the errno of the failing call.
int writeAll(int fd, QByteArrayView bytes)
{
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        next += written;
        left -= written;
    }
    return 0;
}

// Returns 0 or the errno of the failing call; a file it created is removed again on failure.
int writeNewFile(const QByteArray &name, int extraOpenFlags, QByteArrayView bytes, Durability durability,
                 mode_t mode = 0666)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | extraOpenFlags, mode);
    if (fd < 0)
        return errno;
    FileDescriptor file(fd);
    int error = writeAll(file.get(), bytes);
    if (error == 0 && durability == Durability::Lasting && ::fsync(file.get()) != 0)
        error = errno;
    if (file.close() != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

// An empty name or one ending in a separator cannot become a file.
std::optional<TranslatedText> checkFileName(const QString &path)
{
    if (QFileInfo(path).fileName().isEmpty())
        return Failure::invalidName(path);
    return std::nullopt;
}

// Gives the new file the name `to` in one step, so that the name never
// stands empty; nothing is deleted first. Returns 0 or the errno of rename().
int moveOver(const QByteArray &from, const QString &toPath, Durability durability)
{
    const QByteArray to = QFile::encodeName(toPath);
    struct stat old;
    if (durability == Durability::Transient && ::lstat(to.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Renaming over an existing file makes ext4 start writing the new
        // data out at once (its auto_da_alloc safeguard), which costs about a
        // tenth of encoding the picture. Swapping the two names instead
        // leaves the write-out to the system, and a picture replaced within
        // seconds often never reaches the disk. The old file, now under the
        // temporary name, goes afterwards.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            ::unlink(from.constData());
            return 0;
        }
        // File systems without name swapping take the plain rename below.
    }
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

namespace {

std::optional<TranslatedText> writeAtomically(const QString &path, QByteArrayView bytes, Durability durability,
                                              mode_t mode)
{
    if (auto problem = checkFileName(path))
        return problem;
    const QString folder = QFileInfo(path).path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString tempPath = folder
            + QStringLiteral("/.vorlinex-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray tempName = QFile::encodeName(tempPath);
        const int error = writeNewFile(tempName, O_EXCL, bytes, durability, mode);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return writeFailure(path, error);
        if (const int moveError = moveOver(tempName, path, durability)) {
            ::unlink(tempName.constData());
            return writeFailure(path, moveError);
        }
        return std::nullopt;
    }
    return writeFailure(path, EEXIST);
}

} // namespace

std::optional<TranslatedText> writeFileAtomically(const QString &path, QByteArrayView bytes, Durability durability)
{
    return writeAtomically(path, bytes, durability, 0666);
}

std::optional<TranslatedText> writePrivateFileAtomically(const QString &path, QByteArrayView bytes)
{
    // Created with the owner's rights only: there is no moment in which others could open it.
    return writeAtomically(path, bytes, Durability::Lasting, 0600);
}

std::optional<TranslatedText> writeFileVia(const QString &tempPath, const QString &finalPath, QByteArrayView bytes)
{
    if (auto problem = checkFileName(tempPath))
        return problem;
    if (auto problem = checkFileName(finalPath))
        return problem;
    const QByteArray tempName = QFile::encodeName(tempPath);
    if (const int error = writeNewFile(tempName, O_TRUNC, bytes, Durability::Transient))
        return writeFailure(tempPath, error);
    if (const int error = moveOver(tempName, finalPath, Durability::Transient))
        return Failure::notRenamed(tempPath, finalPath, error);
    return std::nullopt;
}

} // namespace vorlinex
