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

    // Whether Qt's standard texts speak the language: false when Qt's German
    // catalogue is not installed, and they stay English.
    bool qtTextsInLanguage() const { return language_ == InterfaceLanguage::English || qtInstalled_; }

private:
    InterfaceLanguage language_;
    QTranslator qt_;
    QTranslator station_;
    bool qtInstalled_ = false;
    bool stationLoaded_ = false;
};

} // namespace vorlinex
