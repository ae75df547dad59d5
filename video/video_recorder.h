#pragma once

// Recording on a writer thread of its own, so that no encoder ever runs on
// the thread that hands the frames over. Frames wait in a bounded queue in
// arrival order; when the encoder falls behind and the queue is full, new
// frames are dropped and counted instead of piling up, and the first drop of
// each file is reported once. A closed file's frames still waiting are written
// for a few seconds at most: a slow encoder must not hold a stop or the end of
// the program for the whole queue.
//
// All member functions are for the thread that owns the recorder; its signals
// arrive on that thread too.

#include "base/station_log.h"
#include "video/video_writer.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlinex {

class VideoRecorder : public QObject {
    Q_OBJECT

public:
    // A few frames of slack: enough to ride out a slow frame, little memory.
    static constexpr int kDefaultQueueFrames = 8;
    // How long after close() the frames still waiting are written. Once it is
    // over, the writer finishes the frame it is encoding and then the file;
    // the frames left are not written, and their number goes to the log.
    static constexpr std::chrono::seconds kCloseWaitLimit{5};

    explicit VideoRecorder(int queueFrames = kDefaultQueueFrames, StationLog &log = stationLog(),
                           QObject *parent = nullptr);
    // Closes the open file as close() does, waits until every closed file is
    // finished and ends the thread.
    ~VideoRecorder() override;

    // Creates the file at once, so that a failure is known before the first
    // frame (see VideoWriter::open(); the name chooses the container), and
    // sends later frames to it. A file still open is closed first, as by
    // close().
    std::optional<TranslatedText> create(const QString &path, int framesPerSecond, const QString &code,
                                         const CompressorOptions &options = {}, FrameFlow flow = FrameFlow::Sparse);
    bool isOpen() const;

    enum class Handover {
        Queued,  // the frame waits for the writer thread
        Dropped, // the queue was full: the frame is counted and left out
        NotOpen, // no file is open; nothing happens
    };
    // Hands the frame over and returns without waiting for the encoder. The
    // picture is shared, not copied: a caller that changes it afterwards
    // copies it then, as QImage does. `position` places it in the file as
    // VideoWriter::append() does, so a frame shown for many frame times is
    // handed over once.
    Handover append(const QImage &frame, std::optional<qint64> position = std::nullopt);

    // The open file is finished on the writer thread once its queued frames
    // are written, at the latest kCloseWaitLimit from now plus the frame then
    // being encoded; returns at once.
    void close();

    // Waits until every frame handed over is written (or left out by its
    // file's close) and every closed file finished; for the end of the program
    // and for tests.
    void waitUntilWritten();

signals:
    // The first frame dropped in this file: the encoder cannot keep up.
    void framesDropping(const QString &path);
    // A frame could not be written; the message, for the log, names the file.
    // Later frames try again.
    void writeFailed(const QString &message);
    // The file is complete: the frames it holds and those dropped.
    void fileFinished(const QString &path, qint64 frames, qint64 dropped);

private:
    struct Recording;
    struct Job {
        std::shared_ptr<Recording> recording;
        QImage frame; // a frame to append at its position, or
        std::optional<qint64> position;
        bool finish = false; // the end of the file, with the count of dropped frames
        qint64 dropped = 0;
    };

    void run();
    void write(Job &job);

    const int queueFrames_;
    StationLog &log_;
    // The open file as the owning thread sees it.
    std::shared_ptr<Recording> current_;
    qint64 currentDropped_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    int queuedFrames_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vorlinex
