/*
 * Loads one Qt translator to suit the interface language and installs it in the application; the
 * two flags carry the outcome from the constructor to the destructor, which takes out only what
 * was installed.
 */
#include "gui/interface_translations.h"

#include "base/station_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace vorlinex {

InterfaceTranslations::InterfaceTranslations(InterfaceLanguage language) : language_(language)
{
    // Qt's own texts are English already.
    if (language == InterfaceLanguage::German) {
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // The && stops at a failed load, so qtInstalled_ is true only after both steps;
        // qtTextsInLanguage() relies on that.
        qtInstalled_ = qt_.load(QStringLiteral("qtbase_de"), qtFolder) && QCoreApplication::installTranslator(&qt_);
        if (!qtInstalled_)
            stationLog().warning(
                QStringLiteral("Qts Übersetzung qtbase_de.qm fehlt in %1: Qts eigene Texte bleiben englisch")
                    .arg(qtFolder));
    } else {
        stationLoaded_ =
            station_.load(QStringLiteral(":/i18n/vorlinex_en.qm")) && QCoreApplication::installTranslator(&station_);
        // Built into the program: missing, it is a broken build.
        if (!stationLoaded_)
            stationLog().error(QStringLiteral("Die englische Übersetzung fehlt im Programm"));
    }
}

InterfaceTranslations::~InterfaceTranslations()
{
    // A language sets at most one of the two flags, so at most one translator is removed.
    if (stationLoaded_)
        QCoreApplication::removeTranslator(&station_);
    if (qtInstalled_)
        QCoreApplication::removeTranslator(&qt_);
}

} // namespace vorlinex
