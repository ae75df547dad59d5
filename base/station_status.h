#pragma once

// What the station tells a person about itself: the three status texts, the
// four lamps, and the messages. The core sets them; the windows subscribe to
// the signals and show them. Messages are logged here, so that a station
// with no window (or with its window hidden) still leaves them in the log.

#include "base/lamp_colors.h"
#include "base/translated_text.h"

#include <QObject>
#include <QString>

namespace vorlinex {

// The status bar's panels, by what they tell.
enum class StatusPanel {
    Activity, // what the station is doing or waiting for
    Count,    // the pictures made or uploaded
    Source,   // which source the pictures come from
};

class StationStatus final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setText(StatusPanel panel, const QString &text) { emit textChanged(panel, text); }
    void setLamp(Lamp lamp, LampColor color) { emit lampChanged(lamp, color); }

    // A message that waits for a person's OK before the caller goes on; where
    // nobody shows it, it is only logged.
    void showMessage(const QString &text);
    // The same for a text in the interface's language: the person reads its
    // shown form, the log keeps its German form, as scripts that read it expect.
    void showMessage(const TranslatedText &text);
    // A failed request: shown without holding the caller, and logged. The
    // caption says which window it came from.
    void reportError(const QString &text, const QString &caption = {});
    // The same for a text in the interface's language, logged in its German form.
    void reportError(const TranslatedText &text, const QString &caption = {});
    // Long work under way (a busy cursor), or over.
    void setBusy(bool busy);

signals:
    void textChanged(StatusPanel panel, const QString &text);
    void lampChanged(Lamp lamp, LampColor color);
    void messageShown(const QString &text);
    void errorReported(const QString &text, const QString &caption);
    void busyChanged(bool busy);
};

} // namespace vorlinex
