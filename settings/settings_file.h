#pragma once

// The settings file beside the station: the main window's block (every
// section but "FTP") and the FTP window's block. Each call loads the file,
// reads or writes its keys and, when writing, saves the whole file again, so
// keys of the other block and keys the station does not know survive.

#include "base/translated_text.h"
#include "settings/station_settings.h"

#include <QString>

#include <optional>

namespace vorlinex {

// programPath ends with a separator, as the station keeps it.
QString settingsFilePath(const QString &programPath);

// Every key of the main block into s, in the order the main window reads
// them; a missing file, section or key gives that key's default ("HTTP"
// "Root" defaults to programPath). A malformed value of a strictly converted
// key gives that key its default and every other key is read all the same;
// the result is then a warning to show, the conversion message with section
// and key of the first such key in read order, in German e.g. "'1.5' ist kein
// gültiger Gleitkommawert (Bild, Gammawidth)". s is complete and fit to use
// and to write back either way.
std::optional<TranslatedText> readSettingsFile(StationSettings &s, const QString &iniPath, const QString &programPath);
// Writes the main block; returns "In <file> kann nicht geschrieben werden"
// when the file cannot be written, the old file intact. std::nullopt means
// success.
std::optional<TranslatedText> writeSettingsFile(const StationSettings &s, const QString &iniPath);

// The interface language alone, wanted before any window exists; a missing
// file or key or an unknown value gives German.
LanguageChoice readLanguageSetting(const QString &iniPath);

// The FTP window's block, section "FTP". The password is unscrambled right
// after reading and scrambled right before writing; with "PW_On" off it is
// written empty.
std::optional<TranslatedText> readSettingsFile(FtpSettings &f, const QString &iniPath);
std::optional<TranslatedText> writeSettingsFile(const FtpSettings &f, const QString &iniPath);

// The stored FTP password's scrambling: every character as its Windows-1252
// code, moved forwards by one of two fixed amounts chosen by the parity of
// its position, modulo 256; unscrambling moves it back. Characters outside
// Windows-1252 become '?' (the file cannot hold them). Scrambled codes may be
// CR, LF, blanks or quotes; IniFile stores such values quoted, so every code
// survives the file.
QString scrambleFtpPassword(const QString &password);
QString unscrambleFtpPassword(const QString &scrambled);

} // namespace vorlinex
