#pragma once

// The pictures of one folder, newest first, for the picture browser's
// thumbnail list. Names and file times are read at once when a folder is
// loaded; the thumbnails are decoded on worker threads, the rows in view
// first, and kept for the session (up to a memory limit, so that a folder of
// many thousands of pictures cannot take all memory; a row that lost its
// thumbnail is decoded again when it comes into view). Loading again while
// thumbnails are still decoded drops the old folder's outstanding work.

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace vorlinex {

class PictureFolderModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, StateRole, ErrorRole };
    enum class Thumbnail { Pending, Ready, Failed };

    static constexpr QSize kThumbnailSize{144, 108};

    // threads: how many workers decode thumbnails; 0 takes one per core.
    explicit PictureFolderModel(QObject *parent = nullptr, int threads = 0);
    ~PictureFolderModel() override;

    // Lists the folder's pictures (a missing folder lists none) and starts
    // decoding what the session has not decoded yet.
    void load(const QString &folder);
    // The rows the view shows now: their thumbnails are decoded next.
    void prioritize(int first, int last);
    // Removes the rows from the list; the files are the caller's.
    void removeEntries(QList<int> rows);

    QString path(int row) const;
    QDateTime fileTime(int row) const;
    // The file time as the list shows it: the locale's short date and long time.
    QString dateText(int row) const;
    Thumbnail state(int row) const;
    // Why the thumbnail of a failed row could not be made.
    QString error(int row) const;
    QImage thumbnail(int row) const;
    // Decodings still outstanding for the current folder.
    int pendingCount() const;
    int threadCount() const { return pool_.maxThreadCount(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // What an undecodable file shows in the list.
    static const QImage &placeholder();

signals:
    // Every thumbnail of the current folder is made (or found undecodable).
    void thumbnailsDone();

private:
    struct Entry {
        QString path;
        qint64 msecs; // last modified
        QString key;  // the file as it was: path, time and size
        int job;      // its decoding in the current work list
    };
    struct Work;

    static QList<Entry> listFolder(const QString &folder);
    void startWorkers();
    void runWorker();
    void accept(quint64 generation, int job, const QString &key, const QImage &thumbnail, const QString &error);
    bool known(const QString &key) const;

    QList<Entry> entries_;
    std::vector<int> rowOfJob_;                  // -1: the row was removed
    quint64 generation_ = 0;                     // of the loaded folder's work
    mutable QCache<QString, QImage> thumbnails_; // cost in KiB
    QHash<QString, QString> failures_;
    std::unique_ptr<Work> work_;
    QThreadPool pool_;
};

} // namespace vorlinex
