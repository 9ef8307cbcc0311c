/*
 * Shows a tile's image through a pixmap copy. What is drawn into the image appears only after
 * updatePixmap has copied it and the item is painted again.
 */
#include "framework/tiles/DImageGraphicsItem.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

DImageGraphicsItem::DImageGraphicsItem(QImage* image, int x, int y) : image(image), x(x), y(y) {}

DImageGraphicsItem::~DImageGraphicsItem() { delete image; }

QRectF DImageGraphicsItem::boundingRect() const {
    if (!image) return QRectF(0, 0, 0, 0);
    return QRectF(x, y, image->width(), image->height());
}

void DImageGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    if (!image || !painter) return;
    QRectF target = boundingRect();
    if (option) target = target.intersected(option->exposedRect);
    // The target is in item coordinates, the source in the pixmap's: with x = 256, a strip
    // starting at 300 is read from pixmap column 44.
    painter->drawPixmap(target, pixmap, target.translated(-x, -y));
}

void DImageGraphicsItem::updatePixmap() {
    if (image) pixmap = QPixmap::fromImage(*image);
}
