#include "base/station_files.h"

namespace vorlinex {

QString stationFileName(StationFile file)
{
    // No default: a file without a name here does not build.
    switch (file) {
    case StationFile::Settings: return QStringLiteral("vorlinex.ini");
    case StationFile::ToolbarLayout: return QStringLiteral("Taskbar.ini");
    case StationFile::CaptureRegion: return QStringLiteral("Vorlix.sel");
    case StationFile::MaskRegion: return QStringLiteral("CaptureMask.sel");
    case StationFile::MotionRegion: return QStringLiteral("VorlixMotion.sel");
    case StationFile::DesktopPicture: return QStringLiteral("Vorlixtmp.jpg");
    case StationFile::FtpErrorLog: return QStringLiteral("FTP_Error.log");
    case StationFile::HttpLog: return QStringLiteral("HttpLogs.txt");
    case StationFile::CompressorOptions: return QStringLiteral("Compressor.ini");
    case StationFile::HttpsCertificate: return QStringLiteral("HttpsCertificate.pem");
    case StationFile::HttpsKey: return QStringLiteral("HttpsKey.pem");
    }
    return {};
}

const QStringList &stationFileNames()
{
    // The files count up from 0 without gaps; past the last one there is no name.
    static const QStringList names = [] {
        QStringList all;
        for (int i = 0; !stationFileName(StationFile(i)).isEmpty(); ++i)
            all.append(stationFileName(StationFile(i)));
        return all;
    }();
    return names;
}

} // namespace vorlinex
