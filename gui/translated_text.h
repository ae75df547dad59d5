#pragma once

// A message a person reads in the interface's language while the log keeps
// its German form, as scripts that read the log expect.

#include <QCoreApplication>
#include <QString>

namespace vorlinex {

struct TranslatedText {
    QString shown;
    QString german;
};

// `source` is marked with QT_TRANSLATE_NOOP(context, ...); the arguments fill
// %1, %2... of both forms alike.
template <typename... Args>
TranslatedText translatedText(const char *context, const char *source, const Args &...args)
{
    TranslatedText text{QCoreApplication::translate(context, source), QString::fromUtf8(source)};
    ((text.shown = text.shown.arg(args), text.german = text.german.arg(args)), ...);
    return text;
}

} // namespace vorlinex
