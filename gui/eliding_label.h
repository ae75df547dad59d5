#pragma once

// A label for a panel of fixed width: a text longer than the panel ends in
// "…" instead of being cut off, and the whole text is the tooltip.

#include <QLabel>

namespace vorlinex {

class ElidingLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    // The text as given, whatever part of it fits.
    QString fullText() const { return fullText_; }
    void setFullText(const QString &text);

    // Asks for room for the whole text but gives way down to the minimum width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString fullText_;
};

} // namespace vorlinex
