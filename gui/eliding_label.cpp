/*
 * Keeps the whole text apart from the shown one and cuts it anew whenever the text, width, font or
 * style changes. Each cut starts from the whole text, so a widened label regains its words.
 */
#include "gui/eliding_label.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace vorlinex {

ElidingLabel::ElidingLabel(QWidget *parent) : QLabel(parent)
{
    // Markup is shown literally, so a cut cannot fall inside a tag.
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::setFullText(const QString &text)
{
    fullText_ = text;
    setToolTip(text);
    elide();
}

QSize ElidingLabel::sizeHint() const
{
    // The part of the width lost to frame and margins.
    const int frame = width() - contentsRect().width();
    return {std::max(minimumWidth(), fontMetrics().horizontalAdvance(fullText_) + frame), minimumSizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    // The elided text is all QLabel knows, so its own hints would follow the cut rather than the panel.
    return {minimumWidth(), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidingLabel::elide()
{
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, contentsRect().width()));
}

} // namespace vorlinex
