#pragma once

// Checking a message that a lower layer hands up in both forms: the English
// catalogue as the English interface installs it, and the German form that
// the log keeps.

#include "base/translated_text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <optional>
#include <ostream>

namespace vorlinex {

inline void PrintTo(const TranslatedText &text, std::ostream *out)
{
    *out << "shown \"" << text.shown.toStdString() << "\", German \"" << text.german.toStdString() << '"';
}

namespace test {

// The German form, byte for byte the text the layer gave before it had an English one.
inline std::optional<QString> germanOf(const std::optional<TranslatedText> &text)
{
    return text ? std::optional<QString>(text->german) : std::nullopt;
}

// The station's English catalogue, installed for as long as this lives. The
// build puts it beside the suites.
class EnglishCatalogue {
public:
    EnglishCatalogue()
    {
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/vorlinex_en.qm");
        EXPECT_TRUE(translator_.load(path)) << path.toStdString();
        QCoreApplication::installTranslator(&translator_);
    }
    ~EnglishCatalogue() { QCoreApplication::removeTranslator(&translator_); }
    EnglishCatalogue(const EnglishCatalogue &) = delete;
    EnglishCatalogue &operator=(const EnglishCatalogue &) = delete;

private:
    QTranslator translator_;
};

} // namespace test
} // namespace vorlinex
