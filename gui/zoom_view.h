#pragma once

// The picture browser's large view: one picture, fitted into the view when
// shown, a left click zooms in and a right click zooms out around the
// pointer, smoothed at every scale. Instead of a picture it can show a text,
// for a file that cannot be read.

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

namespace vorlinex {

class ZoomView final : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomView(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void setMessage(const QString &text);
    void clear();

    bool hasPicture() const;
    QString message() const;
    // 1.0 is the picture at its own size.
    double zoom() const { return transform().m11(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void zoomBy(double factor);

    QGraphicsPixmapItem *picture_ = nullptr;
    QGraphicsSimpleTextItem *message_ = nullptr;
};

} // namespace vorlinex
