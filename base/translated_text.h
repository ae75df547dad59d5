#pragma once

// A message a person reads in the interface's language while the log keeps
// its German form, as scripts that read the log expect. Layers below the
// windows hand such a message up whole, both forms filled alike, so the
// window shows one form and the log writes the other.

#include <QCoreApplication>
#include <QString>

namespace vorlinex {

struct TranslatedText {
    QString shown;
    QString german;

    // A text that is the same in every language: a file name, the system's
    // own error text.
    static TranslatedText unchanged(const QString &text) { return {text, text}; }
};

namespace translated_text_detail {

template <typename T>
const T &form(const T &value, QString TranslatedText::*)
{
    return value;
}

inline const QString &form(const TranslatedText &value, QString TranslatedText::*which)
{
    return value.*which;
}

} // namespace translated_text_detail

// The translate function of the text's context: a class's tr(), from
// Q_OBJECT or Q_DECLARE_TR_FUNCTIONS.
using TranslateFunction = QString (*)(const char *source, const char *disambiguation, int n);

// Called in a member of that class as translatedText(tr, QT_TR_NOOP("..."), ...),
// so the context is the class's and named nowhere else. The arguments fill
// %1, %2... of both forms; a TranslatedText argument gives each form its own.
template <typename... Args>
TranslatedText translatedText(TranslateFunction translate, const char *source, const Args &...args)
{
    using translated_text_detail::form;
    TranslatedText text{translate(source, nullptr, -1), QString::fromUtf8(source)};
    ((text.shown = text.shown.arg(form(args, &TranslatedText::shown)),
      text.german = text.german.arg(form(args, &TranslatedText::german))),
     ...);
    return text;
}

} // namespace vorlinex
