// The graphics item that shows one tile's image in the view's scene. It owns the image once made;
// the tile keeps drawing into it, and the GUI thread refreshes the pixmap from it.
#pragma once

#include <QGraphicsItem>
#include <QPixmap>

class QImage;

class DImageGraphicsItem : public QGraphicsItem {
public:
    DImageGraphicsItem(QImage* image, int x, int y);
    ~DImageGraphicsItem() override;
    DImageGraphicsItem(const DImageGraphicsItem&) = delete;
    DImageGraphicsItem& operator=(const DImageGraphicsItem&) = delete;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void updatePixmap();

private:
    QImage* image;
    QPixmap pixmap;
    int x;
    int y;
};
