#include "gui/interface_translations.h"

#include "base/station_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace vorlinex {

InterfaceTranslations::InterfaceTranslations(InterfaceLanguage language)
{
    const QString code = languageCode(language);
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    qtLoaded_ = qt_.load(QStringLiteral("qtbase_") + code, qtFolder) && QCoreApplication::installTranslator(&qt_);
    if (!qtLoaded_)
        stationLog().warning(
            QStringLiteral("Qts Übersetzung qtbase_%1.qm fehlt in %2: Qts eigene Texte bleiben englisch")
                .arg(code, qtFolder));
    if (language == InterfaceLanguage::English) {
        stationLoaded_ = station_.load(QStringLiteral(":/i18n/vorlinex_en.qm"))
            && QCoreApplication::installTranslator(&station_);
        // Built into the program: missing, it is a broken build.
        if (!stationLoaded_)
            stationLog().error(QStringLiteral("Die englische Übersetzung fehlt im Programm"));
    }
}

InterfaceTranslations::~InterfaceTranslations()
{
    if (stationLoaded_)
        QCoreApplication::removeTranslator(&station_);
    if (qtLoaded_)
        QCoreApplication::removeTranslator(&qt_);
}

} // namespace vorlinex
