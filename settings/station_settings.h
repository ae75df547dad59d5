#pragma once

// Every persistent setting of the station, in one place. The defaults here
// are the defaults of a missing key; settings/setting_keys.h gives each
// field its key, its range and how it is stored.

#include <QRgb>
#include <QString>
#include <QTime>

#include <cstdint>

namespace vorlinex {

// Colours as stored in the settings file: red in bits 0-7, green 8-15, blue 16-23.
using StoredColor = std::int32_t;

inline QRgb storedColorToRgb(StoredColor stored)
{
    const auto bits = static_cast<std::uint32_t>(stored);
    return qRgb(static_cast<int>(bits & 0xff), static_cast<int>((bits >> 8) & 0xff),
                static_cast<int>((bits >> 16) & 0xff));
}

inline StoredColor rgbToStoredColor(QRgb rgb)
{
    return static_cast<StoredColor>(static_cast<std::uint32_t>(qRed(rgb))
                                    | (static_cast<std::uint32_t>(qGreen(rgb)) << 8)
                                    | (static_cast<std::uint32_t>(qBlue(rgb)) << 16));
}

enum class SourceKind : int { WebPage = 0, VideoDevice = 1, Desktop = 2 };

// The interface language as chosen; System follows the desktop's locale.
enum class LanguageChoice { German, English, System };

// The example address of a network camera on the local network.
inline constexpr const char *kDefaultCameraAddress = "http://192.168.0.100:80/";

struct PictureSettings {
    QString pictureName = QStringLiteral("Vorlix.jpg");        // replaced on every capture
    QString stampedCopyName;                                   // the time-stamped copies
    QString videoName = QStringLiteral("cap.avi");             // the source video
    QString captureVideoName = QStringLiteral("capvideo.avi"); // the video of the saved pictures
    QString browserDirectory;                                  // the picture browser's folder
    bool fileCounter = false;                                  // stored only
    bool stampedCopy = false;
    bool sharpen = false;
    int sharpenStrength = 2;
    bool softFrame = false;
    bool softInner = true;
    int softWidth = 10;
    int softOffsetX = 0;
    int softOffsetY = 0;
    StoredColor softColor = 0;
    bool autoWhite = false;
    bool correctGamma = false;
    double gammaFactor = 1.0;
    int jpegQuality = 80;
    int maskBlur = 5;
    bool maskInUse = false;
};

struct IntervalSettings {
    bool inSeconds = false; // the unit of value: seconds, else minutes
    int value = 5;
    bool useTimeWindow = false;
    bool motion = false;
    double motionTolerance = 0.0; // percent
    bool hideWhileCapturing = true;
};

struct VideoSettings {
    bool recordSourceVideo = false;
    int format = 0;      // list position in the device's format list
    int clipMinutes = 5; // 0 = one continuous video
    int codec = 0;       // list position
    int minSecondsAfterMotion = 1;
    int framesPerSecond = 10;
    bool dateTimeInVideo = true;
};

struct TextStampSettings {
    QString text;
    QString font = QStringLiteral("Arial");
    QString size = QStringLiteral("10");
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool atBottom = false;
    bool on = false;
    bool twoLines = false; // the date in a second line below the text
    StoredColor color = 0;
};

struct ScheduleSettings {
    QTime from{7, 0, 0};
    QTime to{19, 0, 0};
    bool autoShutdown = false;
    bool autoStandby = false;
    bool autoRebootStart = false;
    bool autoReboot = false;
    int rebootMinutes = 180;
};

struct HttpSettings {
    QString root; // default: the station folder
    QString port = QStringLiteral("80");
    bool activateByStart = false;
    bool authentication = false;
    bool enableLog = false;
    QString userName = QStringLiteral("HprwTounj");
    bool liveStream = true;
    bool https = false;
    // Empty: the station's own self-signed certificate.
    QString certificate;
    QString privateKey;
};

// How the upload job reaches its server; stored as the number.
enum class FtpProtocol : int { Ftp = 0, FtpsExplicit = 1, Sftp = 2 };

// The FTP window's block.
struct FtpSettings {
    QString server = QStringLiteral("ftp.example.org");
    QString user = QStringLiteral("Name");
    QString password; // in the clear at run time, scrambled on disk
    bool keepPassword = false;
    QString directory = QStringLiteral("/");
    QString fileName1;
    QString fileName2;
    bool autoUpload = false;
    bool lastPicUpload = false;
    bool thread = false;
    bool internetCheck = false;
    bool autoQuit = false;
    bool passive = true;
    bool errorLoad = true;
    FtpProtocol protocol = FtpProtocol::Ftp;
    // The SHA-256 of the one server certificate trusted without the system's store, in hex; empty: none.
    QString fingerprint;
    // SFTP: the private key file to log in with; empty: the password.
    QString keyFile;

    // Whether a login can do without the password: an SFTP key file's own
    // login, where the password only unlocks a locked key.
    bool logsInWithKey() const { return protocol == FtpProtocol::Sftp && !keyFile.isEmpty(); }
};

// The main window's block.
struct StationSettings {
    PictureSettings picture;
    IntervalSettings interval;
    VideoSettings video;
    TextStampSettings text;
    ScheduleSettings schedule;
    HttpSettings http;

    QString cameraAddress = QString::fromLatin1(kDefaultCameraAddress);
    int toolbarStyle = 4;
    SourceKind source = SourceKind::WebPage;
    bool recordCaptureVideo = false;
    bool rebootOncePending = false;
    bool windowNormal = true; // else maximized
    // Read at start-up only: a change applies at the next start.
    LanguageChoice language = LanguageChoice::German;

    // The index read from the file until the first activation applies it to
    // the device list; from then on the list's selection (-1 for none).
    int savedVideoDevice = 0;

    // The capture interval in milliseconds, as the capture timer runs it.
    int captureIntervalMs() const { return interval.value * (interval.inSeconds ? 1000 : 60000); }
};

} // namespace vorlinex
