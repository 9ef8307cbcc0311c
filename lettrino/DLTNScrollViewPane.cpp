#include "lettrino/DLTNScrollViewPane.h"

#include <QGraphicsScene>
#include <QPaintEvent>

#include "framework/tiles/FirstTileProbe.h"

DLTNScrollViewPane::DLTNScrollViewPane(QWidget* parent, ltn_view_mode view) : DScrollViewPane(parent), view(view) {}

int32_t DLTNScrollViewPane::GetContentsSize(unsigned int* width, unsigned int* height) {
  // The height is the layout's, kept in the scene by heightChangeSlot.
  if (width != nullptr) *width = static_cast<unsigned int>(viewport()->width());
  if (height != nullptr) *height = scene != nullptr ? static_cast<unsigned int>(scene->sceneRect().height()) : 0u;
  return 0;
}

int32_t DLTNScrollViewPane::DrawOverlays(QPaintEvent* event) {
  if (FirstTileProbe::armed() && event != nullptr && QGraphicsView::scene() != nullptr &&
      !QGraphicsView::scene()->items(mapToScene(event->rect()).boundingRect()).isEmpty()) {
    FirstTileProbe::tileShown();
  }
  return 0;
}
