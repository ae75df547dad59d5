#pragma once

// Reads recorded videos (AVI, MP4, Matroska) back with FFmpeg's own tools:
// what ffprobe says of the video stream and its packets, and the decoded
// frames as 24-bit pictures.

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vorlinex::test {

struct AviStream {
    // The container as ffprobe names it: "avi", "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm".
    QString container;
    QString codec;
    QString tag;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    QString frameRate;
    // The count the file's header states; the writer puts it there when it
    // finishes the file.
    int headerFrames = 0;
    // Seconds of playing time, held frames included: the stream's, else the file's.
    double duration = 0;
    int packets = 0;
    int keyPackets = 0;
    // The key packets' numbers, counted from 0.
    std::vector<int> keyPacketNumbers;
    // Where each packet begins, in frame times: held frames leave gaps.
    std::vector<qint64> packetTimes;
};

inline QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

inline std::optional<AviStream> probeAvi(const QString &path)
{
    const QByteArray output =
        runTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,codec_tag_string,pix_fmt,width,height,time_base,r_frame_rate,"
                                "nb_frames,duration"),
                 QStringLiteral("-show_entries"), QStringLiteral("format=format_name,duration"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts,flags"), QStringLiteral("-of"),
                 QStringLiteral("json"), path});
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty())
        return std::nullopt;
    const QJsonObject stream = streams.first().toObject();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    AviStream result;
    result.container = format.value(QStringLiteral("format_name")).toString();
    result.codec = stream.value(QStringLiteral("codec_name")).toString();
    result.tag = stream.value(QStringLiteral("codec_tag_string")).toString();
    result.pixelFormat = stream.value(QStringLiteral("pix_fmt")).toString();
    result.width = stream.value(QStringLiteral("width")).toInt();
    result.height = stream.value(QStringLiteral("height")).toInt();
    // The rate an AVI states is its time base turned over: a clip with held
    // frames leaves gaps between packets, from which ffprobe would guess
    // another. The other containers count in finer units, and their frames
    // follow each other without gaps at the rate ffprobe reads from them.
    const QStringList timeBase = stream.value(QStringLiteral("time_base")).toString().split(QLatin1Char('/'));
    if (result.container != QLatin1String("avi"))
        result.frameRate = stream.value(QStringLiteral("r_frame_rate")).toString();
    else if (timeBase.size() == 2)
        result.frameRate = timeBase[1] + QLatin1Char('/') + timeBase[0];
    result.headerFrames = stream.value(QStringLiteral("nb_frames")).toString().toInt();
    const QString duration = stream.value(QStringLiteral("duration")).toString();
    result.duration = (duration.isEmpty() ? format.value(QStringLiteral("duration")).toString() : duration).toDouble();
    for (const QJsonValue &packet : root.value(QStringLiteral("packets")).toArray()) {
        if (packet.toObject().value(QStringLiteral("flags")).toString().startsWith(QLatin1Char('K'))) {
            ++result.keyPackets;
            result.keyPacketNumbers.push_back(result.packets);
        }
        ++result.packets;
        result.packetTimes.push_back(packet.toObject().value(QStringLiteral("pts")).toInteger());
    }
    return result;
}

// Every frame FFmpeg decodes from the file, as Format_RGB888: one for each
// packet, a held frame once.
inline std::vector<QImage> decodeAvi(const QString &path)
{
    const std::optional<AviStream> stream = probeAvi(path);
    if (!stream || stream->width <= 0 || stream->height <= 0)
        return {};
    const QByteArray bytes =
        runTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-fps_mode"),
                 QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                 QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    const qsizetype frameBytes = qsizetype(stream->width) * stream->height * 3;
    std::vector<QImage> frames;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        QImage frame(stream->width, stream->height, QImage::Format_RGB888);
        for (int y = 0; y < stream->height; ++y)
            std::copy_n(bytes.constData() + at + qsizetype(y) * stream->width * 3, stream->width * 3,
                        frame.scanLine(y));
        frames.push_back(frame);
    }
    return frames;
}

// Peak signal-to-noise ratio in dB over all samples; infinite for equal pictures.
inline double psnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != QImage::Format_RGB888 || b.format() != QImage::Format_RGB888)
        return 0.0;
    double squares = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int x = 0; x < 3 * a.width(); ++x)
            squares += double(p[x] - q[x]) * double(p[x] - q[x]);
    }
    if (squares == 0.0)
        return std::numeric_limits<double>::infinity();
    const double meanSquare = squares / (3.0 * a.width() * a.height());
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

} // namespace vorlinex::test
