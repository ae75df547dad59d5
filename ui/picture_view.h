/*
 * Declares a widget that keeps its own QImage and fit flag, and reports a double click as a signal
 * instead of acting on it.
 */
#pragma once

// Shows one picture, fitted to the view or at 100 %.

#include <QImage>
#include <QWidget>

namespace vorlinex {

class PictureView final : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(const QString &name, QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    // The reference shows whatever picture is set later; copy it to keep the present one.
    const QImage &picture() const { return picture_; }
    void clear();

    void setFitToWindow(bool fit);
    bool fitToWindow() const { return fit_; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage picture_;
    bool fit_ = false;
};

} // namespace vorlinex
