#include "image/picture_folder_model.h"

#include "base/locale_formats.h"
#include "image/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace vorlinex {

namespace {

// Enough for the thumbnails of some ten thousand pictures.
constexpr int kCacheKiB = 512 * 1024;

int costOf(const QImage &image)
{
    return std::max(1, int(image.sizeInBytes() / 1024));
}

} // namespace

// The decoding work of the loaded folder, shared with the workers. Jobs keep
// their place for the whole load: removed rows only stop pointing at theirs.
struct PictureFolderModel::Work {
    enum State : std::uint8_t { Todo, Taken, Decoded, Done };
    struct Job {
        QString path;
        QString key;
    };
    struct Claim {
        quint64 generation;
        int index;
        QString path;
        QString key;
    };

    std::mutex mutex;
    quint64 generation = 0;
    std::vector<Job> jobs;
    std::vector<State> states;
    std::size_t cursor = 0;   // every job before it was taken in the order of the list
    int first = 0, last = -1; // the jobs in view, taken before the others
    int remaining = 0;        // jobs not done
    int running = 0;          // workers at work
    bool stopping = false;

    // Under the lock.
    std::optional<Claim> take()
    {
        if (stopping)
            return std::nullopt;
        auto takeAt = [this](int index) {
            states[index] = Taken;
            return Claim{generation, index, jobs[index].path, jobs[index].key};
        };
        for (int index = std::max(first, 0); index <= last && index < int(jobs.size()); ++index)
            if (states[index] == Todo)
                return takeAt(index);
        while (cursor < jobs.size() && states[cursor] != Todo)
            ++cursor;
        if (cursor < jobs.size())
            return takeAt(int(cursor++));
        return std::nullopt;
    }

    // Under the lock: the worker has the result; it counts once this thread has it.
    void decoded(const Claim &job)
    {
        if (job.generation == generation && states[job.index] == Taken)
            states[job.index] = Decoded;
    }

    // Under the lock; true when this was the folder's last outstanding job.
    bool delivered(quint64 jobGeneration, int index)
    {
        if (jobGeneration != generation || states[index] != Decoded)
            return false;
        states[index] = Done;
        return --remaining == 0;
    }
};

PictureFolderModel::PictureFolderModel(QObject *parent, int threads)
    : QAbstractListModel(parent), thumbnails_(kCacheKiB), work_(std::make_unique<Work>())
{
    pool_.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
}

PictureFolderModel::~PictureFolderModel()
{
    {
        const std::lock_guard lock(work_->mutex);
        work_->stopping = true;
    }
    // The workers post to this object: none may outlive it.
    pool_.waitForDone();
}

const QImage &PictureFolderModel::placeholder()
{
    static const QImage image = [] {
        QImage picture(kThumbnailSize, QImage::Format_RGB32);
        picture.fill(QColor(230, 230, 230));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(150, 150, 150), 2));
        painter.drawRect(picture.rect().adjusted(1, 1, -2, -2));
        painter.setPen(QPen(QColor(190, 60, 60), 4));
        const QRect cross = QRect(QPoint(0, 0), QSize(40, 40)).translated(52, 34);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        return picture;
    }();
    return image;
}

// The names and times straight from the directory: a folder of tens of
// thousands of pictures is listed while the user waits.
QList<PictureFolderModel::Entry> PictureFolderModel::listFolder(const QString &folder)
{
    QList<Entry> entries;
    if (folder.isEmpty())
        return entries;
    const QString absolute = QDir(folder).absolutePath();
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(absolute).constData()), ::closedir);
    if (!dir)
        return entries;
    const QString prefix = absolute.endsWith(u'/') ? absolute : absolute + u'/';
    while (const dirent *item = ::readdir(dir.get())) {
        if (item->d_type != DT_REG && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(item->d_name);
        if (!isPictureFileName(name))
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(dir.get()), item->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
            continue;
        const qint64 msecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
        QString path = prefix + name;
        QString key = path + u'|' + QString::number(msecs) + u'|' + QString::number(qint64(status.st_size));
        entries.append({std::move(path), msecs, std::move(key), 0});
    }
    return entries;
}

void PictureFolderModel::load(const QString &folder)
{
    QList<Entry> entries = listFolder(folder);
    // Newest first, compared to the second as the list shows them; equal times in any order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.msecs / 1000 > b.msecs / 1000; });

    std::vector<Work::Job> jobs;
    std::vector<Work::State> states;
    jobs.reserve(entries.size());
    states.reserve(entries.size());
    int remaining = 0;
    for (qsizetype row = 0; row < entries.size(); ++row) {
        entries[row].job = int(row);
        jobs.push_back({entries[row].path, entries[row].key});
        const bool done = known(entries[row].key);
        states.push_back(done ? Work::Done : Work::Todo);
        remaining += done ? 0 : 1;
    }

    beginResetModel();
    entries_ = std::move(entries);
    rowOfJob_.resize(entries_.size());
    std::iota(rowOfJob_.begin(), rowOfJob_.end(), 0);
    {
        const std::lock_guard lock(work_->mutex);
        generation_ = ++work_->generation;
        work_->jobs = std::move(jobs);
        work_->states = std::move(states);
        work_->cursor = 0;
        work_->first = 0;
        work_->last = -1;
        work_->remaining = remaining;
    }
    endResetModel();
    if (remaining == 0)
        emit thumbnailsDone();
    else
        // Once back in the event loop: a view that says what it shows right
        // after the load has those rows decoded first, not the list's top.
        QMetaObject::invokeMethod(this, &PictureFolderModel::startWorkers, Qt::QueuedConnection);
}

bool PictureFolderModel::known(const QString &key) const
{
    return thumbnails_.contains(key) || failures_.contains(key);
}

void PictureFolderModel::prioritize(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, int(entries_.size()) - 1);
    if (first > last)
        return;
    {
        const std::lock_guard lock(work_->mutex);
        // Rows in view are contiguous in the list, and so are their jobs unless rows were removed.
        work_->first = entries_[first].job;
        work_->last = entries_[last].job;
        for (int row = first; row <= last; ++row) {
            // A thumbnail the memory limit took back is made again.
            const int job = entries_[row].job;
            if (work_->states[job] == Work::Done && !known(entries_[row].key)) {
                work_->states[job] = Work::Todo;
                ++work_->remaining;
            }
        }
    }
    startWorkers();
}

void PictureFolderModel::startWorkers()
{
    int toStart = 0;
    {
        const std::lock_guard lock(work_->mutex);
        toStart = std::min(pool_.maxThreadCount() - work_->running, work_->remaining);
        work_->running += std::max(toStart, 0);
    }
    for (int i = 0; i < toStart; ++i)
        pool_.start([this] { runWorker(); });
}

void PictureFolderModel::runWorker()
{
    for (;;) {
        std::optional<Work::Claim> job;
        {
            const std::lock_guard lock(work_->mutex);
            job = work_->take();
            if (!job) {
                --work_->running;
                return;
            }
        }
        QString error;
        const QImage thumbnail = decodeThumbnail(job->path, kThumbnailSize, &error);
        {
            const std::lock_guard lock(work_->mutex);
            work_->decoded(*job);
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation = job->generation, index = job->index, key = job->key, thumbnail, error] {
                accept(generation, index, key, thumbnail, error);
            },
            Qt::QueuedConnection);
    }
}

void PictureFolderModel::accept(quint64 generation, int job, const QString &key, const QImage &thumbnail,
                                const QString &error)
{
    // Also a thumbnail of a folder loaded before: it is right for its file and saves a decoding later.
    if (thumbnail.isNull())
        failures_.insert(key, error);
    else
        thumbnails_.insert(key, new QImage(thumbnail), costOf(thumbnail));
    if (generation == generation_ && rowOfJob_[job] >= 0) {
        const QModelIndex changed = index(rowOfJob_[job]);
        emit dataChanged(changed, changed, {Qt::DecorationRole, StateRole, ErrorRole});
    }
    bool lastOfFolder = false;
    {
        const std::lock_guard lock(work_->mutex);
        lastOfFolder = work_->delivered(generation, job);
    }
    if (lastOfFolder)
        emit thumbnailsDone();
}

void PictureFolderModel::removeEntries(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool nothingLeft = false;
    for (int row : rows) {
        if (row < 0 || row >= entries_.size())
            continue;
        {
            // A removed row's thumbnail is no longer wanted.
            const std::lock_guard lock(work_->mutex);
            auto &state = work_->states[entries_[row].job];
            if (state != Work::Done) {
                state = Work::Done;
                nothingLeft = --work_->remaining == 0;
            }
        }
        beginRemoveRows({}, row, row);
        entries_.removeAt(row);
        endRemoveRows();
    }
    std::fill(rowOfJob_.begin(), rowOfJob_.end(), -1);
    for (qsizetype row = 0; row < entries_.size(); ++row)
        rowOfJob_[entries_[row].job] = int(row);
    if (nothingLeft)
        emit thumbnailsDone();
}

QString PictureFolderModel::path(int row) const
{
    return entries_.value(row).path;
}

QDateTime PictureFolderModel::fileTime(int row) const
{
    return QDateTime::fromMSecsSinceEpoch(entries_.value(row).msecs);
}

QString PictureFolderModel::dateText(int row) const
{
    const QDateTime time = fileTime(row);
    const QLocale locale = QLocale::system();
    return shortDateText(time.date(), locale) + u' ' + timeOfDayText(time.time(), locale);
}

PictureFolderModel::Thumbnail PictureFolderModel::state(int row) const
{
    const QString key = entries_.value(row).key;
    if (thumbnails_.contains(key))
        return Thumbnail::Ready;
    return failures_.contains(key) ? Thumbnail::Failed : Thumbnail::Pending;
}

QString PictureFolderModel::error(int row) const
{
    return failures_.value(entries_.value(row).key);
}

QImage PictureFolderModel::thumbnail(int row) const
{
    const QString key = entries_.value(row).key;
    if (const QImage *image = thumbnails_.object(key))
        return *image;
    return failures_.contains(key) ? placeholder() : QImage();
}

int PictureFolderModel::pendingCount() const
{
    const std::lock_guard lock(work_->mutex);
    return work_->remaining;
}

int PictureFolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant PictureFolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return dateText(index.row());
    case Qt::DecorationRole: return thumbnail(index.row());
    case Qt::ToolTipRole:
    case PathRole: return path(index.row());
    case StateRole: return int(state(index.row()));
    case ErrorRole: return error(index.row());
    default: return {};
    }
}

} // namespace vorlinex
