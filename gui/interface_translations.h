#pragma once

// The interface's translations for as long as this object lives: Qt's own
// texts (standard buttons, file and print dialogs) from Qt's catalogues, and
// for English the station's catalogue built into the program. German is the
// station's own source language and needs only Qt's part.

#include "settings/interface_language.h"

#include <QTranslator>

namespace vorlinex {

class InterfaceTranslations {
public:
    explicit InterfaceTranslations(InterfaceLanguage language);
    ~InterfaceTranslations();
    InterfaceTranslations(const InterfaceTranslations &) = delete;
    InterfaceTranslations &operator=(const InterfaceTranslations &) = delete;

    // False when Qt's catalogue for the language is not installed; the
    // standard texts then stay English.
    bool qtTextsLoaded() const { return qtLoaded_; }

private:
    QTranslator qt_;
    QTranslator station_;
    bool qtLoaded_ = false;
    bool stationLoaded_ = false;
};

} // namespace vorlinex
