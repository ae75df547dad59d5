#pragma once

// The files the station writes into its folder for itself, each named here
// and nowhere else. They hold the FTP password (scrambled only), the regions,
// and the servers and visitors of the logs, none of it for the visitors of
// the pictures: the HTTP server answers every one of them as absent, so a
// file that takes its name from here cannot be published by being forgotten.

#include <QString>
#include <QStringList>

namespace vorlinex {

enum class StationFile {
    Settings,
    ToolbarLayout,
    CaptureRegion,
    MaskRegion,
    MotionRegion,
    DesktopPicture,
    FtpErrorLog,
    HttpLog,
    CompressorOptions,
    HttpsCertificate,
    HttpsKey,
};

// The file's name in the station folder.
QString stationFileName(StationFile file);

// The names of all of them.
const QStringList &stationFileNames();

} // namespace vorlinex
