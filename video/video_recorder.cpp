#include "video/video_recorder.h"

#include <algorithm>
#include <chrono>

namespace vorlinex {

namespace {

// A killed process loses at most about this much of its recording.
constexpr auto kFlushInterval = std::chrono::seconds(1);

} // namespace

struct VideoRecorder::Recording {
    explicit Recording(const QString &name) : writer(makeVideoWriter(name)), path(name) {}
    std::unique_ptr<VideoWriter> writer;
    QString path;
    // Set by close(); past it the writer takes no more frames of this file.
    // Under the queue's lock.
    std::optional<std::chrono::steady_clock::time_point> closeDeadline;
    // Used by the writer thread only.
    std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
    qint64 framesNotWritten = 0;
};

VideoRecorder::VideoRecorder(int queueFrames, StationLog &log, QObject *parent)
    : QObject(parent), queueFrames_(std::max(queueFrames, 1)), log_(log), thread_([this] { run(); })
{
}

VideoRecorder::~VideoRecorder()
{
    close();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::optional<TranslatedText> VideoRecorder::create(const QString &path, int framesPerSecond, const QString &code,
                                                    const CompressorOptions &options, FrameFlow flow)
{
    close();
    auto recording = std::make_shared<Recording>(path);
    if (auto error = recording->writer->open(path, framesPerSecond, code, options, flow))
        return error;
    // The writer thread sees the opened file only through the queue's lock.
    current_ = std::move(recording);
    currentDropped_ = 0;
    return std::nullopt;
}

bool VideoRecorder::isOpen() const
{
    return current_ != nullptr;
}

VideoRecorder::Handover VideoRecorder::append(const QImage &frame, std::optional<qint64> position)
{
    if (!current_)
        return Handover::NotOpen;
    {
        std::lock_guard lock(mutex_);
        if (queuedFrames_ < queueFrames_) {
            Job job;
            job.recording = current_;
            job.frame = frame;
            job.position = position;
            jobs_.push_back(std::move(job));
            ++queuedFrames_;
            wake_.notify_one();
            return Handover::Queued;
        }
    }
    if (currentDropped_++ == 0) {
        // A copy: a receiver that closes the file may end the recording that holds the name.
        const QString path = current_->path;
        emit framesDropping(path);
    }
    return Handover::Dropped;
}

void VideoRecorder::close()
{
    if (!current_)
        return;
    {
        std::lock_guard lock(mutex_);
        current_->closeDeadline = std::chrono::steady_clock::now() + kCloseWaitLimit;
        Job job;
        job.recording = std::move(current_);
        job.finish = true;
        job.dropped = currentDropped_;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void VideoRecorder::waitUntilWritten()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void VideoRecorder::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (!job.finish)
            --queuedFrames_;
        // Checked as the frame is taken: the frame being encoded when the
        // deadline passes is finished, since an encoder cannot be interrupted.
        const std::optional<std::chrono::steady_clock::time_point> &deadline = job.recording->closeDeadline;
        const bool tooLate = !job.finish && deadline && std::chrono::steady_clock::now() >= *deadline;
        busy_ = true;
        lock.unlock();
        if (tooLate)
            ++job.recording->framesNotWritten;
        else
            write(job);
        // The last reference to a frame or a file goes here, off the owner's thread.
        job = Job{};
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

void VideoRecorder::write(Job &job)
{
    Recording &recording = *job.recording;
    if (job.finish) {
        // Logged here rather than through a signal: at the end of the program
        // no receiver is left.
        if (recording.framesNotWritten > 0)
            log_.warning(QStringLiteral("Video: Encoder zu langsam, %1 Bilder beim Schließen nicht geschrieben (%2)")
                             .arg(recording.framesNotWritten)
                             .arg(recording.path));
        const qint64 frames = recording.writer->frameCount();
        if (auto error = recording.writer->close())
            QMetaObject::invokeMethod(
                this, [this, text = error->german] { emit writeFailed(text); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            this,
            [this, path = recording.path, frames, dropped = job.dropped] { emit fileFinished(path, frames, dropped); },
            Qt::QueuedConnection);
        return;
    }
    if (auto error = recording.writer->append(job.frame, job.position))
        QMetaObject::invokeMethod(
            this, [this, text = error->german] { emit writeFailed(text); }, Qt::QueuedConnection);

    // Hand the file to the system whenever the queue runs dry, and at least
    // once a second while the encoder is behind.
    const auto now = std::chrono::steady_clock::now();
    bool queueEmpty = false;
    {
        std::lock_guard lock(mutex_);
        queueEmpty = jobs_.empty();
    }
    if (queueEmpty || now - recording.lastFlush >= kFlushInterval) {
        recording.lastFlush = now;
        if (auto error = recording.writer->flush())
            QMetaObject::invokeMethod(
                this, [this, text = error->german] { emit writeFailed(text); }, Qt::QueuedConnection);
    }
}

} // namespace vorlinex
