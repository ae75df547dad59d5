#pragma once

// Shows one picture, fitted to the view or at 100 %, and is the station's
// region editor: the region is drawn over the picture and, when the view
// allows it, drawn, moved and resized with the mouse. Everything the caller
// sees is in picture pixels; only the painting and the mouse know the view's
// scale.

#include "image/region.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace vorlinex {

class PictureView final : public QWidget {
    Q_OBJECT
public:
    enum class Interaction { None, DrawRectangles };

    // How the region is drawn and what the mouse may do with it. A
    // default-constructed look is the view's own: black outline, white grips
    // with a black border, animated, resizable, movable, clipped to the picture.
    struct RegionLook {
        QColor outline = Qt::black;
        QColor gripFill = Qt::white;
        QColor gripBorder = Qt::black;
        bool animated = true;      // marching ants
        bool resizable = true;     // the eight grips resize the region
        bool movable = true;       // a press inside the region drags it
        bool clipToPicture = true; // the mouse cannot take the region past the picture's edges
        bool shadeOutside = false; // darkens the picture outside the region
        bool readOnly = false;     // shown only; the mouse changes nothing
    };

    explicit PictureView(const QString &name, QWidget *parent = nullptr);

    // The region stays when the picture changes; fitting it to a picture of
    // another size is the caller's (Region::fitTo).
    void setPicture(const QImage &picture);
    const QImage &picture() const { return picture_; }
    // A live stream replaces its picture many times a second: each is drawn
    // once, scaled on the way to the screen, instead of being smoothed first.
    void setLive(bool live);
    bool live() const { return live_; }
    void clear();

    void setFitToWindow(bool fit);
    bool fitToWindow() const { return fit_; }
    // The view knows two scales only, so 100 % is the end of fitting.
    void setZoom100();

    // Changes made here raise no signal: only the mouse "changes" the region.
    void setRegion(const Region &region);
    const Region &region() const { return region_; }
    // Removes the rectangles; the mask depth stays with the view.
    void removeRegion();
    // Replaces the region by this rectangle (picture pixels, right and bottom
    // inclusive), clipped to the picture.
    void selectRect(const QRect &pictureRect);
    void selectWholePicture();

    void setOutlineVisible(bool visible);
    bool outlineVisible() const { return outlineVisible_; }
    void setInteraction(Interaction interaction);
    Interaction interaction() const { return interaction_; }
    void setRegionLook(const RegionLook &look);
    const RegionLook &regionLook() const { return look_; }

    // Picture coordinates (continuous: pixel x spans x .. x + 1) of a point of
    // the view under the current scale, and back.
    QPointF mapToPicture(QPointF viewPoint) const;
    QPointF mapFromPicture(QPointF picturePoint) const;

signals:
    // While the region is drawn, moved or resized: the bounding box it will have.
    void selectionChanging(QRect boundingBox);
    // The pointer came to rest on a resizing grip.
    void mouseInResizingGrip(QRect boundingBox);
    // A change of the region made with the mouse has ended.
    void selectionChanged();
    // The view lost the input focus to another widget of the program.
    void focusLost();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Grips clockwise from the top left corner.
    enum Grip { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, GripCount, NoGrip = -1 };
    enum class DragKind { None, RubberBand, Move, Resize };
    struct Drag {
        DragKind kind = DragKind::None;
        bool adding = false;    // Shift held at the press: the rubber band adds a rectangle
        bool started = false;   // the pointer has left the click tolerance
        QPoint pressView;       // where the button went down, in view pixels
        QPointF pressPicture;   // the same in picture coordinates
        QPointF pointerPicture; // where the pointer is now, in picture coordinates
        Grip grip = NoGrip;
        Region original; // the region as it was at the press
    };

    bool mouseEditable() const;
    QSize workingSize() const;
    QRect pictureTarget() const;
    QRect viewRect(const QRect &pictureRect) const;
    QPoint gripCentre(const QRect &viewBox, Grip grip) const;
    Grip gripAt(QPoint viewPoint) const;
    bool insideRegion(QPoint viewPoint) const;
    void updateHover(QPoint viewPoint);

    // What the drag would make of the region if the button went up now.
    Region draggedRegion() const;
    QRect rubberBand() const;
    QPoint moveOffset() const;
    QRect resizedBox() const;
    // The rectangles shown for the region, during a drag those it would have;
    // unlike the region itself they may reach past the picture.
    QList<QRect> shownRects() const;
    void cancelDrag();

    void paintRegion(QPainter &painter, const QList<QRect> &rects) const;
    void refreshAnts();
    void advanceAnts();
    QRegion outlineArea() const;

    QImage picture_;
    bool fit_ = false;
    bool live_ = false;
    QPixmap shownPicture_; // the picture at the size it is drawn, made again when that changes

    Region region_;
    RegionLook look_;
    bool outlineVisible_ = true;
    Interaction interaction_ = Interaction::None;
    Drag drag_;
    Grip hoveredGrip_ = NoGrip;

    QTimer antsTimer_;
    int antsOffset_ = 0;
};

} // namespace vorlinex
