// The Debian package as a user gets it: its control fields and files, the
// checks Debian and the desktops run on it, and the packaged program itself,
// unpacked and started without a display.

#include "image/picture_file.h"
#include "support/page_server.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

// The .deb under test. Both macros used for paths here must expand to string literals, as
// QStringLiteral accepts nothing else. The control-field test also checks this path's file name,
// so the path needs a folder in front of it.
const QString kPackage = QStringLiteral(VORLINEX_PACKAGE);
const QString kAppId = QStringLiteral("org.vorlinex.Vorlinex");

// A tool's result. exitCode stays -1 unless the tool ended by itself, so a comparison with 0 also
// fails for a tool that is not installed, crashed or ran out of time. What it had written by then
// is still kept for the failure message.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a tool to its end and blocks meanwhile, up to two minutes. No event loop turns during the
// wait, so a program that loads a page served by this process cannot be run through here;
// PackagedProgramTest starts its own QProcess for that.
ToolRun run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // The tools' reports in their own words, whatever the test's locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL takes precedence over LANG and the other LC_ variables. The tests compare words of
    // the reports, such as "Validation was successful", which a translated tool would not print.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun result;
    // waitForFinished also returns false when the program could not be started. After a timeout
    // the kill needs the second wait, so that the process has ended before its output is read and
    // the QProcess is destroyed.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
    } else {
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Asked for a single field, dpkg-deb prints the bare value without the field's name; trimming
// removes the closing line break. A field the package lacks gives an empty string, on which the
// Homepage check rests.
QString field(const QString &name)
{
    return QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), kPackage, name}).out)
        .trimmed();
}

// The package unpacked once for all tests, as dpkg would install it.
class PackageTest : public ::testing::Test {
protected:
    // GoogleTest calls this before the first test of a suite. PackagedProgramTest inherits it and
    // is a suite of its own, so the package is unpacked anew for it, after the first suite's
    // folder has been released.
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<QTemporaryDir>();
        const ToolRun unpacked = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), kPackage, root_->path()});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.toStdString();
    }
    static void TearDownTestSuite() { root_.reset(); }
    // Expects the path with its leading slash, as the package lists it: "/usr/bin/vorlinex"
    // becomes that path below the temporary folder. Valid only between the suite's set-up and
    // tear-down, while root_ is set.
    static QString installed(const QString &path) { return root_->path() + path; }

private:
    static inline std::unique_ptr<QTemporaryDir> root_;
};

TEST_F(PackageTest, ControlFieldsNameTheVersionAndTheLibrariesFound)
{
    // The architecture is asked of dpkg, not written down, so the test holds on other machines
    // too. With version 1.2.3 on amd64 the path must end in "/vorlinex_1.2.3_amd64.deb"; the slash
    // makes the whole file name count.
    const ToolRun architecture = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    EXPECT_TRUE(kPackage.endsWith(
        QStringLiteral("/vorlinex_" VORLINEX_VERSION "_%1.deb").arg(QString::fromUtf8(architecture.out.trimmed()))))
        << kPackage.toStdString();

    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("vorlinex"));
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(VORLINEX_VERSION));
    EXPECT_EQ(field(QStringLiteral("Architecture")), QString::fromUtf8(architecture.out.trimmed()));
    EXPECT_EQ(field(QStringLiteral("Section")), QStringLiteral("video"));
    // Found by dpkg-shlibdeps in the program itself: the browser engine it links and the C library;
    // beside them Qt's own translations, which no library links.
    const QString depends = field(QStringLiteral("Depends"));
    // The entries ending in " (>= " demand a minimum version beside the name; the other two ask
    // for the name alone.
    for (const char *library : {"libqt6webenginewidgets6 (>= ", "libc6 (>= ", "libsystemd0", "qt6-translations-l10n"})
        EXPECT_TRUE(depends.contains(QLatin1String(library))) << library << " in " << depends.toStdString();
    const QStringList description = field(QStringLiteral("Description")).split(QLatin1Char('\n'));
    // The first line is the synopsis, so three lines mean at least two of extended text. The fatal
    // check also guards front() below against an empty list.
    ASSERT_GE(description.size(), 3) << "a synopsis and an extended description";
    EXPECT_FALSE(description.front().isEmpty());
}

TEST_F(PackageTest, InstallsTheProgramItsDesktopFilesManualAndService)
{
    // Each line of the listing starts with the file's mode, where a leading "d" marks a folder,
    // and ends with its path. The last field "./usr/bin/vorlinex" loses its dot and becomes
    // "/usr/bin/vorlinex". This works for paths without spaces.
    const ToolRun listed = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), kPackage});
    ASSERT_EQ(listed.exitCode, 0);
    QStringList files;
    for (const QString &line : QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('d')))
            files << line.section(QLatin1Char(' '), -1).mid(1);
    files.sort();
    // The complete list of files, compared as a whole: a missing file fails the test and so does
    // an additional one, so a newly installed file needs its entry here. Both lists are sorted
    // first, since the order in the archive does not matter.
    QStringList expected{
        QStringLiteral("/usr/bin/vorlinex"),
        QStringLiteral("/usr/lib/systemd/user/vorlinex.service"),
        QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId),
        QStringLiteral("/usr/share/doc/vorlinex/changelog.gz"),
        QStringLiteral("/usr/share/doc/vorlinex/copyright"),
        QStringLiteral("/usr/share/icons/hicolor/scalable/apps/vorlinex.svg"),
        QStringLiteral("/usr/share/man/de/man1/vorlinex.1.gz"),
        QStringLiteral("/usr/share/man/man1/vorlinex.1.gz"),
        QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId),
    };
    // Used twice, for the expected paths and for the pictures themselves. Both %1 marks take the
    // same number: 16 gives "16x16".
    const int sizes[] = {16, 32, 48, 64, 128, 256};
    for (const int size : sizes)
        expected << QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/vorlinex.png").arg(size);
    expected.sort();
    EXPECT_EQ(files, expected);

    for (const int size : sizes) {
        // Decoding the picture shows more than its presence: an unreadable file gives a null image
        // of size 0x0, which matches none of the sizes.
        const QImage icon(installed(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/vorlinex.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << "the icon in the folder of size " << size;
    }
    const ToolRun version = run(installed(QStringLiteral("/usr/bin/vorlinex")), {QStringLiteral("--version")});
    EXPECT_EQ(version.out, "vorlinex " VORLINEX_VERSION "\n");
}

TEST_F(PackageTest, DebianAndTheDesktopsAcceptItsFiles)
{
    // With "--fail-on error" lintian's exit code reports errors, while warnings alone let the
    // package pass.
    const ToolRun lintian =
        run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), kPackage});
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out.toStdString();
    // The second condition is for a report whose very first line is an error, which has no line
    // break before it.
    EXPECT_FALSE(lintian.out.contains("\nE: ") || lintian.out.startsWith("E: ")) << lintian.out.toStdString();

    const QString desktop = installed(QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId));
    const ToolRun desktopCheck = run(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(desktopCheck.exitCode, 0);
    // Hints need not change the exit code, so both output streams must be empty as well.
    EXPECT_EQ(desktopCheck.out + desktopCheck.err, QByteArray()) << "not even a hint";
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The leading line break ties each key to the start of a line, so "GenericName=" cannot stand
    // in for "Name=". Where a line break also closes the text, the value must match in full: Exec
    // allows no arguments.
    for (const char *line : {"\nName=", "\nName[de]=", "\nComment=", "\nComment[de]=", "\nIcon=vorlinex\n",
                             "\nExec=vorlinex\n", "\nCategories=AudioVideo;Video;"})
        EXPECT_TRUE(text.contains(line)) << line;

    const QString metainfo = installed(QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId));
    // Without the network the result does not depend on whether outside addresses can be reached.
    const ToolRun metainfoCheck =
        run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(metainfoCheck.exitCode, 0) << metainfoCheck.out.toStdString();
    EXPECT_TRUE(metainfoCheck.out.contains("Validation was successful")) << metainfoCheck.out.toStdString();
    // Only notes that the validator keeps for the pedantic.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("^[EWI]: "), QRegularExpression::MultilineOption)
                     .match(QString::fromUtf8(metainfoCheck.out))
                     .hasMatch())
        << metainfoCheck.out.toStdString();
    QFile component(metainfo);
    ASSERT_TRUE(component.open(QIODevice::ReadOnly));
    const QByteArray xml = component.readAll();
    // This entry ties the metadata to the desktop file, so its id must be the name under which
    // that file is installed.
    EXPECT_TRUE(xml.contains("<launchable type=\"desktop-id\">" + kAppId.toUtf8() + ".desktop</launchable>"));
    EXPECT_TRUE(xml.contains("<release version=\"" VORLINEX_VERSION "\"")) << "the newest release is this one";
}

// The project has no web site: neither a control field nor a file of the
// package may point to one, only to the standards the files follow.
TEST_F(PackageTest, PointsToNoWebAddressOfItsOwn)
{
    EXPECT_EQ(field(QStringLiteral("Homepage")), QString());
    const QStringList standards{
        QStringLiteral("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
        QStringLiteral("https://www.gnu.org/licenses/"),
    };
    const QRegularExpression address(QStringLiteral("[a-z]+://[^\\s<>\"')]+"));
    const QStringList files{
        QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId),
        QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId),
        QStringLiteral("/usr/share/doc/vorlinex/copyright"),
        QStringLiteral("/usr/share/doc/vorlinex/changelog.gz"),
        QStringLiteral("/usr/share/man/man1/vorlinex.1.gz"),
        QStringLiteral("/usr/share/man/de/man1/vorlinex.1.gz"),
        QStringLiteral("/usr/lib/systemd/user/vorlinex.service"),
    };
    for (const QString &file : files) {
        // With -f beside -dc, gzip passes input that is not compressed through unchanged, so one
        // call reads the .gz files and the plain ones alike.
        const ToolRun text = run(QStringLiteral("gzip"), {QStringLiteral("-dcf"), installed(file)});
        ASSERT_EQ(text.exitCode, 0) << file.toStdString();
        // An empty text holds no address and would pass the loop below without having been
        // checked.
        ASSERT_FALSE(text.out.isEmpty()) << file.toStdString();
        for (auto found = address.globalMatch(QString::fromUtf8(text.out)); found.hasNext();) {
            const QString url = found.next().captured();
            EXPECT_TRUE(standards.contains(url)) << url.toStdString() << " in " << file.toStdString();
        }
    }
}

// One licence everywhere: the copyright file Debian shows, the metadata the
// software centres show, and the full text beside the sources.
TEST_F(PackageTest, CopyrightMetadataAndSourcesNameOneLicence)
{
    QFile copyright(installed(QStringLiteral("/usr/share/doc/vorlinex/copyright")));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(copyright.readAll());
    EXPECT_TRUE(
        text.startsWith(QLatin1String("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")))
        << "machine-readable: " << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\n\nFiles: *\nCopyright: "))) << text.toStdString();
    // The Files paragraph names the licence and a stand-alone paragraph holds its notice.
    QStringList licences;
    // The multiline option lets ^ and $ match at each line. Continuation lines in this format
    // begin with a space, so the licence's own text adds no matches.
    auto lines =
        QRegularExpression(QStringLiteral("^License: (.*)$"), QRegularExpression::MultilineOption).globalMatch(text);
    while (lines.hasNext())
        licences << lines.next().captured(1);
    // Exactly two entries, in the order described above; a further licence for some of the files
    // would lengthen the list and fail here.
    EXPECT_EQ(licences, QStringList({QStringLiteral("GPL-3.0+"), QStringLiteral("GPL-3.0+")}));
    EXPECT_TRUE(
        text.contains(QLatin1String("either version 3 of the License, or\n (at your option) any later version.")));
    EXPECT_TRUE(text.contains(QLatin1String("\"/usr/share/common-licenses/GPL-3\"")));

    QFile metainfo(installed(QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId)));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(metainfo.readAll().contains("<project_license>GPL-3.0-or-later</project_license>"));

    QFile sources(QStringLiteral(VORLINEX_LICENSE_FILE));
    // Read from the machine that runs the test, not from the unpacked package, so the test needs a
    // system that provides Debian's common licences.
    QFile common(QStringLiteral("/usr/share/common-licenses/GPL-3"));
    ASSERT_TRUE(sources.open(QIODevice::ReadOnly));
    ASSERT_TRUE(common.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps two full licence texts out of the failure message.
    EXPECT_TRUE(sources.readAll() == common.readAll()) << "LICENSE holds the text the notice points to";
}

// The unpacked program on a station folder, without a display.
class PackagedProgramTest : public PackageTest {
protected:
    // Takes bytes instead of a QString, so that a test can hand over text in Windows-1252. Both
    // tests write the settings before they start the program.
    void writeSettings(const QByteArray &lines) { station.write(QStringLiteral("vorlinex.ini"), lines); }

    // Started with "START" on a computer without a display, with the platform
    // named as the user would ("offscreen") or none named, as on a server.
    void startWithoutDisplay(const QString &platform)
    {
        // The variables of the desktop on which the tests run are removed first. QT_QPA_PLATFORM
        // goes too, so that an empty platform really means that none is named.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        program.setProcessEnvironment(environment);
        program.start(installed(QStringLiteral("/usr/bin/vorlinex")),
                      {QStringLiteral("--station"), station.path(), QStringLiteral("START")});
        // Waits for the process to exist, not for the station to be ready; the tests then wait for
        // a picture or a line in the log.
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Runs the event loop (the page is served from this process) until the log holds the text.
    bool awaitLog(const QByteArray &text, int milliseconds)
    {
        // Each poll appends new output to log, so a text that arrives in two pieces is still
        // found, and one that arrived earlier counts at once. Polling also stops when the program
        // ends; the second look at log then tells success from an early exit or a timeout.
        return waitUntil(
                   [&] {
                       log += program.readAllStandardError();
                       return log.contains(text) || program.state() != QProcess::Running;
                   },
                   milliseconds)
            && log.contains(text);
    }

    void TearDown() override
    {
        // A test may have ended the program itself or failed while it ran. It is asked to close
        // first and killed after 20 seconds, and the last wait sees it gone before station and
        // program are destroyed.
        if (program.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
            if (!program.waitForFinished(20000))
                program.kill();
            program.waitForFinished();
        }
    }

    TempStation station;
    QProcess program;
    // Standard error gathered so far. Reading takes the bytes out of the process, so whoever reads
    // while the program runs must append them here for later checks.
    QByteArray log;
};

TEST_F(PackagedProgramTest, CapturesAServedPageWithoutADisplay)
{
    PageServer page("<html><body style='margin:0;background:#c00000'></body></html>");
    writeSettings("[Zeit]\r\nSecMin=1\r\nWert=1\r\n[Program]\r\nHide=0\r\n[Kamera]\r\nAddr=" + page.url().toUtf8()
                  + "\r\n");
    startWithoutDisplay(QStringLiteral("offscreen"));

    const QString picture = station.file(QStringLiteral("Vorlix.jpg"));
    // waitUntil keeps the event loop turning, which the page server in this process needs to
    // answer the program.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(picture); }, 60000))
        << (log + program.readAllStandardError()).toStdString();
    const auto saved = readPictureFile(picture, nullptr);
    ASSERT_TRUE(saved.has_value());
    // JPEG changes colours slightly, hence the tolerance: red 0xc0 is 192 and may lie between 180
    // and 204, while green and blue, 0 on the page, may reach 12. The centre lies well away from
    // the picture's edges.
    const QRgb centre = saved->pixel(saved->width() / 2, saved->height() / 2);
    EXPECT_NEAR(qRed(centre), 0xc0, 12) << "the served page's colour";
    EXPECT_LE(qGreen(centre), 12);
    EXPECT_LE(qBlue(centre), 12);
}

// Follows the program from start to close: the reason must appear in the log, the station must go
// on running without a picture, and the repeats must be summed up at the end. In "Ger\xE4t" the
// escape ends by itself before the "t", which is no hexadecimal digit.
TEST_F(PackagedProgramTest, OnAServerTheDesktopSourceSaysWhyNoPictureComes)
{
    // The desktop chosen as source; "Gerät" in the settings file's Windows-1252.
    writeSettings("[Zeit]\r\nSecMin=1\r\nWert=1\r\n[Program]\r\nHide=0\r\n[Capture]\r\nGer\xE4t=2\r\n");
    // No platform named: the station finds itself that there is no display.
    startWithoutDisplay({});

    const QByteArray needsDisplay = "Fehler: Desktop Capture braucht eine Anzeige";
    ASSERT_TRUE(awaitLog(needsDisplay, 60000)) << log.toStdString();
    EXPECT_TRUE(log.contains("Info: Keine Anzeige (weder DISPLAY noch WAYLAND_DISPLAY)")) << log.toStdString();
    // The order of the two messages does not matter, as awaitLog also finds text already gathered.
    EXPECT_TRUE(awaitLog("Station bereit", 30000)) << "the station runs on: " << log.toStdString();
    // Three ticks that each find no desktop.
    waitUntil([] { return false; }, 3500);
    // Nothing has emptied the program's output during the pause, so it is fetched here.
    log += program.readAllStandardError();
    // A program that had ended would leave no picture either; the check below means something only
    // while it runs.
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(station.file(QStringLiteral("Vorlix.jpg"))))
        << "no picture of the station's own memory-drawn windows";

    // Said at start-up; the ticks' repeats are counted, and the count is written at the close.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // The summary line is written at the close, so the rest of the output is read after the
    // program has ended, when the last line is complete too.
    ASSERT_TRUE(program.waitForFinished(20000));
    log += program.readAllStandardError();
    // Lines with the message are sorted by their ending: one with "-mal wiederholt)" is a summary,
    // any other a message of its own. If each tick logged the message afresh, said would exceed 1.
    qsizetype said = 0;
    qsizetype counted = 0;
    for (const QByteArray &line : log.split('\n')) {
        if (line.contains(needsDisplay))
            ++(line.contains("-mal wiederholt)") ? counted : said);
    }
    EXPECT_EQ(said, 1) << log.toStdString();
    EXPECT_EQ(counted, 1) << "the capture's repeats are counted: " << log.toStdString();
}

} // namespace
