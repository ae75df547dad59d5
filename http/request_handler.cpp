/*
 * Decides what each request gets and fills in the reply, without sending anything itself.
 * answerRequest() logs the request, checks the credentials, counts the session view and then tries
 * the live pictures, the session page and the files in that order, with 404 as the last resort.
 * Files go through a quick route below an already opened root folder, then through a check of the
 * opened file's real path, and last through a lookup by name. A reply carries an open descriptor,
 * or callbacks that write the log line once sending is over. The run settings have no lock and
 * must be set while no request is being answered; credentials and the connection count have their
 * own mutexes.
 */
#include "http/request_handler.h"

#include "base/locale_formats.h"
#include "base/station_files.h"
#include "http/byte_range.h"
#include "http/mime_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorlinex {

namespace {

// The slash keeps a root of "/srv/web" from matching "/srv/web2/x" as a prefix. An empty path
// stays empty, since a folder that could not be resolved would otherwise become "/", which is a
// prefix of every absolute path.
QString withTrailingSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

const QByteArray kErrorPageStart = QByteArrayLiteral("<html><head><title>Error</title></head><body><h1>");

// Compares in time that depends only on the lengths, so that the answer's
// timing tells nothing about how much of a guessed password was right.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // The lengths go into the result because the shorter text is padded with zeros below: without
    // this, "ab" and "ab" followed by a zero byte would count as equal.
    unsigned difference = unsigned(a.size() ^ b.size());
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        difference |= unsigned(i < a.size() ? uchar(a[i]) : 0) ^ unsigned(i < b.size() ? uchar(b[i]) : 0);
    return difference == 0;
}

QByteArray html(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A visitor's text as one log line: control characters (a decoded line
// break would forge further lines) become '?'.
QString printable(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return text;
}

void replyAuthenticationFailed(HttpReply &reply)
{
    reply.status = 401;
    reply.contentType = QByteArrayLiteral("text/html");
    reply.body = kErrorPageStart
        + "Authentication failed</h1>\rCheck the password:<br><ul><li>Search for "
          "<b>AuthUsername</b> in <b>Main</b>!</ul></body></html>";
    // A 401 answer needs a challenge that names a realm; it is what makes a browser ask for the
    // name and password.
    reply.realm = QStringLiteral("Http Server Vorlinex");
}

void replyWithErrorPage(HttpReply &reply, int status)
{
    reply.status = status;
    reply.contentType = QByteArrayLiteral("text/html");
    reply.body = kErrorPageStart + reasonPhrase(status) + "</h1></body></html>";
}

void replyAccessDenied(HttpReply &reply)
{
    reply.status = 403;
    reply.contentType = QByteArrayLiteral("text/html");
    reply.body = kErrorPageStart
        + "Access denied</h1>\rYou do not have sufficient priviligies to access this "
          "document.</body></html>";
}

// The answer to a live picture while the station has none.
void replyNoLivePicture(HttpReply &reply)
{
    reply.status = 503;
    // The charset is named because the text contains umlauts and is sent as UTF-8.
    reply.contentType = QByteArrayLiteral("text/html; charset=utf-8");
    reply.body = kErrorPageStart
        + QStringLiteral("Kein Live-Bild</h1>\rDie Station hat gerade kein Live-Bild: die Bildquelle läuft nicht "
                         "oder das Video-Gerät fehlt. Bitte später noch einmal versuchen.</body></html>")
              .toUtf8();
}

} // namespace

RequestHandler::RequestHandler(HttpEventSink &sink, const Clock &clock) : sink_(sink), clock_(clock)
{
}

// Resolves the folders once per activation, so that requests need not. It takes no lock:
// HttpServerControl calls it before listen().
void RequestHandler::setRunSettings(const HttpRunSettings &settings)
{
    settings_ = settings;
    canonicalRoot_ = withTrailingSlash(QFileInfo(settings_.root).canonicalFilePath());
    canonicalStationFolder_ = withTrailingSlash(QFileInfo(settings_.stationFolder).canonicalFilePath());
    // The handler is kept from one activation to the next, so the old list has to go first. A file
    // that does not exist has no canonical path and is left out.
    canonicalPrivateFiles_.clear();
    for (const QString &file : settings_.privateFiles)
        if (const QString canonical = QFileInfo(file).canonicalFilePath(); !canonical.isEmpty())
            canonicalPrivateFiles_.append(canonical);
    // Cleaned but with links unresolved, because answerBelowRoot() compares it with request paths
    // that are built from settings_.root and cleaned the same way.
    cleanRoot_ = QDir::cleanPath(settings_.root);
    // O_PATH gives a handle that serves only as the starting point for openBelow(). If it cannot
    // be had, answerBelowRoot() declines and answerWithFile() goes by the full name.
    rootFolder_ = canonicalRoot_.isEmpty()
        ? FileDescriptor()
        : FileDescriptor(::open(QFile::encodeName(canonicalRoot_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

void RequestHandler::setCredentials(const QString &userName, const QString &password)
{
    // Name and password change under one lock, so no request is checked against the new name with
    // the old password.
    std::lock_guard guard(credentialsMutex_);
    userName_ = userName;
    password_ = password;
}

bool RequestHandler::credentialsMatch(const QString &userName, const QString &password) const
{
    std::lock_guard guard(credentialsMutex_);
    // With no password set, an empty one typed by anybody must not open the door.
    if (password_.isEmpty())
        return false;
    // The name is compared without regard to case, the password exactly. The password comparison
    // stands first in the && below, so it also runs when the name is wrong and the timing does not
    // give that away.
    const bool nameMatches = userName.compare(userName_, Qt::CaseInsensitive) == 0;
    return equalInConstantTime(password.toUtf8(), password_.toUtf8()) && nameMatches;
}

// The lamp is red while a client is connected: with several connections
// open at once it turns green when the last of them ends, and it does not
// flicker once per connection under load.
void RequestHandler::connectionOpened()
{
    std::lock_guard guard(connectionsMutex_);
    // Two clients give the counts 1, 2, 1, 0: red at the first and green at the last. The sink is
    // called under the lock so that the colours are queued in the order in which the count
    // changed.
    if (openConnections_++ == 0)
        sink_.setHttpLamp(LampColor::Red);
}

void RequestHandler::connectionClosed()
{
    std::lock_guard guard(connectionsMutex_);
    if (--openConnections_ == 0)
        sink_.setHttpLamp(LampColor::Green);
}

void RequestHandler::otherMethodReceived(const HttpRequest &request)
{
    // The method name is the client's own text, so it is cleaned before it goes into the log.
    sink_.addLogLine(QStringLiteral("Command other: ") + printable(request.method));
}

void RequestHandler::statusReported(const QString &message)
{
    sink_.addLogLine(QStringLiteral("Status: ") + message);
}

QString RequestHandler::dateTimeText(const QDateTime &at) const
{
    const QLocale locale = QLocale::system();
    // sessionEnded() reads this text back: it splits at the first space and parses both halves
    // with the system locale, so the two must change together.
    return shortDateText(at.date(), locale) + QLatin1Char(' ') + timeOfDayText(at.time(), locale);
}

void RequestHandler::sessionStarted(HttpSession &session)
{
    const QDateTime now = clock_.now();
    {
        // Requests on several connections can share a session, so its values are touched only
        // under its lock, which is released before the sink is called.
        std::lock_guard guard(session.lock());
        session.setValue(QStringLiteral("StartTime"), dateTimeText(now));
    }
    sink_.addLogLine(
        QStringLiteral("Starting session %1 at %2").arg(session.id(), timeOfDayText(now.time(), QLocale::system())));
    sink_.updateSessionList(session.id(), true);
}

void RequestHandler::sessionEnded(HttpSession &session)
{
    const QDateTime now = clock_.now();
    const QLocale locale = QLocale::system();
    sink_.addLogLine(QStringLiteral("Ending session %1 at %2").arg(session.id(), timeOfDayText(now.time(), locale)));
    QString startText;
    {
        std::lock_guard guard(session.lock());
        startText = session.value(QStringLiteral("StartTime")).trimmed();
    }
    // Without a space the whole text is tried as the date, and the time below stays unset.
    const qsizetype space = startText.indexOf(QLatin1Char(' '));
    QDate date = locale.toDate(startText.left(space), locale.dateFormat(QLocale::ShortFormat));
    // Two-digit years read as 19xx; the session started in this century.
    while (date.isValid() && date.year() < now.date().year() - 50)
        date = date.addYears(100);
    const std::optional<QTime> time = space > 0 ? parseTimeOfDay(startText.mid(space + 1), locale) : std::nullopt;
    // The session page can overwrite any value, StartTime included, so the text may not parse; the
    // duration line is then left out.
    if (date.isValid() && time)
        sink_.addLogLine(QStringLiteral("Session duration was: %1 seconds").arg(QDateTime(date, *time).secsTo(now)));
    sink_.updateSessionList(session.id(), false);
}

void RequestHandler::countSessionView(HttpRequest &request)
{
    // The callback may be unset or leave no session behind, so request.session is checked again
    // afterwards.
    if (!request.session && request.startSession)
        request.startSession();
    if (!request.session)
        return;
    HttpSession &session = *request.session;
    // Held from reading the count to writing it back, so that two requests at once do not both
    // store the same number.
    std::lock_guard guard(session.lock());
    bool isNumber = false;
    const int views = session.value(QStringLiteral("NumViews")).toInt(&isNumber);
    // A new session has no count yet and starts at 1; text that is not a number is treated the
    // same way.
    session.setValue(QStringLiteral("NumViews"), QString::number((isNumber ? views : 0) + 1));
    session.setValue(QStringLiteral("UserName"), request.userName);
}

void RequestHandler::buildSessionsPage(HttpRequest &request, HttpReply &reply)
{
    reply.contentType = QByteArrayLiteral("text/HTML");
    QByteArray page = "<html><head><title>Virtual folder</title></head><body>";
    if (parameterValue(request.parameters, QStringLiteral("action"))
            .compare(QLatin1String("close"), Qt::CaseInsensitive)
        == 0) {
        // No session lock is held at this point, which leaves sessionEnded() free to take it.
        if (request.endSession)
            request.endSession();
        page += "<h1>Session cleared</h1><p><a href=\"/sessions\">Back</a></p>";
    } else if (request.session) {
        HttpSession &session = *request.session;
        const QString name = parameterValue(request.parameters, QStringLiteral("ParamName"));
        // Held until the page is complete, so the table shows a single state of the session.
        std::lock_guard guard(session.lock());
        // Stored before the table is built, so a value just sent by the form already appears in
        // this answer.
        if (!name.isEmpty())
            session.setValue(name, parameterValue(request.parameters, QStringLiteral("Param")));
        page += "<h1>Session informations</h1>";
        page += "<table border=1>";
        page += "<tr><td>SessionID</td><td>" + html(session.id()) + "</td></tr>";
        page += "<tr><td>Number of page requested during this session</td><td>"
            + html(session.value(QStringLiteral("NumViews"))) + "</td></tr>";
        page += "<tr><td>Session data (raw)</td><td><pre>";
        // Names and values can come from the visitor's form, so each pair is escaped before it
        // goes into the page.
        for (const auto &[n, v] : session.values())
            page += html(n + QLatin1Char('=') + v) + "\r\n";
        page += "</pre></td></tr>";
        page += "</table>";
        page += "<h1>Tools:</h1>";
        page += "<h2>Add new parameter</h2>";
        page += "<form method=\"POST\">";
        page += "<p>Name: <input type=\"text\" Name=\"ParamName\"></p>";
        page += "<p>value: <input type=\"text\" Name=\"Param\"></p>";
        page += "<p><input type=\"Submit\"><input type=\"reset\"></p>";
        page += "</form>";
        page += "<h2>Other:</h2>";
        page += "<p><a href=\"";
        // Links back to the address that was asked for, since answerRequest() brings every path
        // starting with "/session" here.
        page += html(request.document);
        page += "?action=close\">Close current session</a></p>";
    } else {
        page += "<p color=#FF000>No session</p>";
    }
    page += "</body></html>";
    reply.body = page;
}

QString RequestHandler::localPath(const QString &document) const
{
    // cleanPath() resolves ".." by text alone, so the result can lie outside the root; the caller
    // has to check with insideRoot().
    const QString path = QDir::cleanPath(settings_.root + document);
    const QFileInfo info(path);
    if (!info.isFile() && info.isDir()) {
        // A folder without its index file comes back as the folder itself, which the caller then
        // turns down because it is no file.
        const QString index = path + QLatin1Char('/') + settings_.index;
        if (QFileInfo(index).isFile())
            return QDir::cleanPath(index);
    }
    return path;
}

bool RequestHandler::insideRoot(const QString &canonicalPath) const
{
    // Both sides with symlinks resolved and compared exactly: a request must
    // not reach a sibling folder whose name differs only in letter case.
    return !canonicalRoot_.isEmpty() && canonicalPath.startsWith(canonicalRoot_);
}

// Expects a resolved path below the root, because the last check cuts off the root by its length.
// Callers test insideRoot() first or build the path from canonicalRoot_.
bool RequestHandler::keptPrivate(const QString &canonicalPath) const
{
    if (canonicalPrivateFiles_.contains(canonicalPath))
        return true;
    // Points just behind the last slash, so the part to its left keeps the slash and compares
    // directly with canonicalStationFolder_. Only files lying directly in that folder match, not
    // those in its subfolders.
    const qsizetype nameStart = canonicalPath.lastIndexOf(QLatin1Char('/')) + 1;
    if (!canonicalStationFolder_.isEmpty() && canonicalPath.left(nameStart) == canonicalStationFolder_
        && stationFileNames().contains(canonicalPath.mid(nameStart)))
        return true;
    // Only names below the root count: with the root "/srv/.site/", "/srv/.site/a/b.jpg" may be
    // served, while "/srv/.site/a/.key" is held back.
    const QStringList below = canonicalPath.mid(canonicalRoot_.size()).split(QLatin1Char('/'));
    return std::any_of(below.cbegin(), below.cend(),
                       [](const QString &name) { return name.startsWith(QLatin1Char('.')); });
}

void RequestHandler::replyWithFile(const HttpRequest &request, HttpReply &reply, const QString &path,
                                   const QString &canonicalPath)
{
    // A resolved path does not end in a link; if one has been put there since, O_NOFOLLOW makes
    // the open fail instead of following it.
    FileDescriptor file(::open(QFile::encodeName(canonicalPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    int error = 0;
    // errno is taken directly after the failed call, before anything else can overwrite it. A
    // successful open of something other than a regular file is reported as EISDIR.
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EISDIR;
    if (error != 0) {
        reply.status = 500;
        reply.contentType = QByteArrayLiteral("text/html");
        reply.body =
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))).toHtmlEscaped().toUtf8();
        return;
    }
    // The size comes from the opened file itself, so it belongs to the bytes that will be sent.
    replyWithOpenFile(request, reply, path, std::move(file), status.st_size);
}

void RequestHandler::replyWithOpenFile(const HttpRequest &request, HttpReply &reply, const QString &path,
                                       FileDescriptor file, qint64 size)
{
    // Parts are given for GET only: HEAD announces the whole file, and the
    // protocol defines no parts for POST.
    const ByteRange range = request.method == QLatin1String("GET") ? byteRangeOf(request.range, size) : ByteRange{};
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        replyWithErrorPage(reply, 416);
        // The star stands for "no range", and the size tells the client which ranges it may ask
        // for.
        reply.contentRange = "bytes */" + QByteArray::number(size);
        return;
    }
    // The reply is sent from this descriptor, so a picture renamed over
    // meanwhile is served whole, old or new.
    reply.status = 200;
    reply.contentType = mimeTypeOf(path);
    // The descriptor now belongs to the reply; it is moved only after the 416 case has been dealt
    // with.
    reply.file = std::move(file);
    reply.fileLength = size;
    if (range.kind == ByteRange::Kind::Part) {
        reply.status = 206;
        reply.fileOffset = range.first;
        reply.fileLength = range.count;
        // The last position is inclusive: 300 bytes from offset 200 of a 1000-byte file give
        // "bytes 200-499/1000".
        reply.contentRange = "bytes " + QByteArray::number(range.first) + '-'
            + QByteArray::number(range.first + range.count - 1) + '/' + QByteArray::number(size);
    }
    // HEAD sends no content, so there is no serving to log; with logging off the callback is not
    // even made.
    if (request.method == QLatin1String("HEAD") || !sink_.logging())
        return;
    // Runs after this function has returned, so it keeps copies of the path, length and peer
    // instead of references to the request or reply. It also uses the handler, which therefore has
    // to outlive the connections.
    reply.fileSent = [this, path, length = reply.fileLength, address = request.peerAddress,
                      port = request.peerPort](qint64 sent) {
        sink_.addLogLine(QStringLiteral("Serving file %1 (%2 bytes / %3 bytes sent) to %4:%5")
                             .arg(path)
                             .arg(sent)
                             .arg(length)
                             .arg(address)
                             .arg(port));
    };
}

// The slower route for what the descriptor routes could not settle. True means the reply is filled
// in, be it with a file or an error; false lets answerRequest() send 404.
bool RequestHandler::answerWithFileByName(const HttpRequest &request, HttpReply &reply)
{
    const QString path = localPath(request.document);
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString canonical = info.canonicalFilePath();
    if (!insideRoot(canonical)) {
        replyAccessDenied(reply);
        return true;
    }
    // A private file is answered as if it did not exist, whereas a path outside the root gets a
    // plain 403 above.
    if (keptPrivate(canonical))
        return false;
    replyWithFile(request, reply, path, canonical);
    return true;
}

namespace {

// A file opened for sending, or the error that kept it closed.
struct Opened {
    FileDescriptor file;
    int error = 0;
};

// Non-blocking: opening a named pipe must not wait for a writer.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

Opened openByName(const QString &name)
{
    Opened opened{FileDescriptor(::open(QFile::encodeName(name).constData(), kOpenFlags))};
    // Saved at once, because the caller chooses between 404 and another attempt by this value.
    opened.error = opened.file.valid() ? 0 : errno;
    return opened;
}

// Opens a path below the folder without following any link and without
// leaving the folder: what is opened is exactly the folder's path plus this.
Opened openBelow(int folder, const QString &relative)
{
    // Zeroed first, because the kernel rejects a call whose unused fields are not zero.
    open_how how{};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // An empty name would fail with ENOENT, so the folder itself is asked for as ".".
    const QByteArray name = relative.isEmpty() ? QByteArray(".") : QFile::encodeName(relative);
    Opened opened{FileDescriptor(int(::syscall(SYS_openat2, folder, name.constData(), &how, sizeof how)))};
    opened.error = opened.file.valid() ? 0 : errno;
    return opened;
}

} // namespace

// Has three outcomes: true when the reply is filled in, false when there is nothing to serve, and
// nullopt when this route cannot tell and answerWithFile() has to go on by name.
std::optional<bool> RequestHandler::answerBelowRoot(const HttpRequest &request, HttpReply &reply, QString path)
{
    // The comparison includes the slash, so a sibling such as "/srv/web2" is not taken for
    // something below "/srv/web".
    if (!rootFolder_.valid() || !(path == cleanRoot_ || path.startsWith(cleanRoot_ + QLatin1Char('/'))))
        return std::nullopt;
    // "/srv/web/a/b.jpg" below "/srv/web" gives "a/b.jpg"; for the root itself nothing is left,
    // which openBelow() handles.
    QString relative = path.mid(cleanRoot_.size() + 1);
    Opened opened = openBelow(rootFolder_.get(), relative);
    struct stat status {};
    bool statusRead = opened.file.valid() && ::fstat(opened.file.get(), &status) == 0;
    if (statusRead && S_ISDIR(status.st_mode)) {
        relative = QDir::cleanPath(relative + QLatin1Char('/') + settings_.index);
        path = QDir::cleanPath(path + QLatin1Char('/') + settings_.index);
        opened = openBelow(rootFolder_.get(), relative);
        // status still describes the folder, so clearing this forces a new fstat() on the index
        // file below.
        statusRead = false;
    }
    if (!opened.file.valid()) {
        if (opened.error == ENOENT || opened.error == ENOTDIR)
            return false;
        return std::nullopt; // a link on the way, or a system without this call
    }
    if (!statusRead && ::fstat(opened.file.get(), &status) != 0)
        return std::nullopt;
    // No link was followed on the way, so the canonical root plus the relative name is already the
    // real path, and insideRoot() is not needed.
    if (!S_ISREG(status.st_mode) || keptPrivate(canonicalRoot_ + relative))
        return false;
    replyWithOpenFile(request, reply, path, std::move(opened.file), status.st_size);
    return true;
}

// The file is opened by the name asked for, and the checks look at the file
// actually opened (its real path, through the descriptor): no link or
// rename between the checks and the answer can change what is sent. Fewer
// system calls than resolving the name step by step, too.
bool RequestHandler::answerWithFile(const HttpRequest &request, HttpReply &reply)
{
    QString path = QDir::cleanPath(settings_.root + request.document);
    // Most requests name a plain file below the root: no link to resolve.
    if (const std::optional<bool> answered = answerBelowRoot(request, reply, path))
        return *answered;
    Opened opened = openByName(path);
    struct stat status {};
    // A folder can be opened for reading too, so it is recognised by its status and replaced with
    // its index file.
    if (opened.file.valid() && ::fstat(opened.file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        path = QDir::cleanPath(path + QLatin1Char('/') + settings_.index);
        opened = openByName(path);
    }
    FileDescriptor &file = opened.file;
    // Other errors go on to the lookup by name, so that a file which exists but may not be read
    // ends in the error page of replyWithFile() and not in a 404.
    if (!file.valid())
        return opened.error == ENOENT || opened.error == ENOTDIR ? false : answerWithFileByName(request, reply);
    char link[32];
    char target[4096];
    // The kernel shows the path of an open descriptor as the target of this link, with all links
    // on the way resolved.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.get());
    const ssize_t length = ::readlink(link, target, sizeof target);
    // readlink() cuts a long path without saying so; a result that fills the buffer may be
    // incomplete and is not used for the checks.
    if (length <= 0 || std::size_t(length) == sizeof target || ::fstat(file.get(), &status) != 0)
        return answerWithFileByName(request, reply);
    QString canonical = QFile::decodeName(QByteArray(target, length));
    // Replaced by a rename since it was opened: still the file of that name.
    const QLatin1String deleted(" (deleted)");
    // Linux adds this ending to the path of a file that has lost its name. The link count is
    // checked as well, so a file really called "x (deleted)" keeps its full name.
    if (status.st_nlink == 0 && canonical.endsWith(deleted))
        canonical.chop(deleted.size());
    // Pipes, devices and an index name that turns out to be a folder end here as not found.
    if (!S_ISREG(status.st_mode))
        return false;
    // Has to come before keptPrivate(), which relies on the path lying below the root.
    if (!insideRoot(canonical)) {
        replyAccessDenied(reply);
        return true;
    }
    if (keptPrivate(canonical))
        return false;
    replyWithOpenFile(request, reply, path, std::move(file), status.st_size);
    return true;
}

bool RequestHandler::answerLive(const HttpRequest &request, HttpReply &reply)
{
    const bool stream = request.document == QLatin1String(kLiveStreamDocument);
    // False means that the address is not a live one, and answerRequest() goes on with its other
    // answers.
    if (!stream && request.document != QLatin1String(kLivePictureDocument))
        return false;
    if (!liveStreamAllowed_ || !liveStream_) {
        replyWithErrorPage(reply, 404);
        return true;
    }
    // A stream waits for its pictures; a single one is wanted now.
    replyNoLivePicture(reply);
    // The 503 page is already filled in, so returning here leaves it as the answer.
    if (!stream && !liveStream_->hasLiveFrame())
        return true;
    // The 503 status and page stay in the reply beside this mark.
    reply.live = stream ? LiveReply::Stream : LiveReply::Picture;
    if (request.method == QLatin1String("HEAD") || !sink_.logging())
        return true;
    // Made into text now, because the callbacks run after the request has been dealt with.
    const QString peer = QStringLiteral("%1:%2").arg(request.peerAddress).arg(request.peerPort);
    if (stream)
        reply.liveSent = [this, peer](std::chrono::milliseconds open, qint64 pictures, qint64) {
            // Milliseconds are shown as seconds with one decimal: 12345 becomes "12.3".
            sink_.addLogLine(QStringLiteral("Live stream to %1 ended after %2 seconds (%3 pictures sent)")
                                 .arg(peer, QString::number(double(open.count()) / 1000, 'f', 1))
                                 .arg(pictures));
        };
    else
        reply.liveSent = [this, peer](std::chrono::milliseconds, qint64 pictures, qint64 bytes) {
            // When no picture went out there is nothing to report.
            if (pictures > 0)
                sink_.addLogLine(QStringLiteral("Serving live picture (%1 bytes) to %2").arg(bytes).arg(peer));
        };
    return true;
}

void RequestHandler::answerRequest(HttpRequest &request, HttpReply &reply)
{
    // Logged before the password check, so refused requests appear too. Asking logging() first
    // saves building the text when nobody wants it.
    if (sink_.logging())
        sink_.addLogLine(QStringLiteral("Command %1 %2 received from %3:%4")
                             .arg(request.method, printable(request.document), request.peerAddress)
                             .arg(request.peerPort));
    // Comes before the session count, so a refused request neither starts a session nor adds to
    // one.
    if (settings_.authentication && !credentialsMatch(request.userName, request.password)) {
        replyAuthenticationFailed(reply);
        return;
    }
    if (settings_.manageSessions)
        countSessionView(request);
    // Tried ahead of the files, so a file of the same name below the root does not hide the live
    // pictures.
    if (answerLive(request, reply))
        return;
    // Matches by prefix and without regard to case, so "/sessions" and "/Session1" both lead here,
    // and files whose path starts like this are not served.
    if (request.document.toLower().startsWith(QLatin1String("/session"))) {
        buildSessionsPage(request, reply);
        return;
    }
    // The system calls end a name at the first zero byte, so such a document would open a
    // different file from the one its full name says.
    if (!request.document.contains(QChar(0)) && answerWithFile(request, reply))
        return;
    replyWithErrorPage(reply, 404);
}

// The variable with the password itself goes before the one that names a file. If neither yields
// anything the result is empty, and credentialsMatch() then refuses everybody.
QString configuredHttpPassword()
{
    const QByteArray direct = qgetenv("VORLINEX_HTTP_PASSWORD");
    if (!direct.isEmpty())
        return QString::fromLocal8Bit(direct);
    const QString fileName = qEnvironmentVariable("VORLINEX_HTTP_PASSWORD_FILE");
    if (fileName.isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first line counts, read up to a fixed limit, so a wrongly named large file is not
    // loaded whole.
    const QByteArray line = file.readLine(4096);
    // Only line break characters are dropped; spaces at either end remain part of the password.
    return QString::fromLocal8Bit(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

} // namespace vorlinex
