// The view of a word document: the framework's tiled view over the bridge's current pagination.
// The content is as wide as the view and as high as the laid-out view mode (the height the window
// passes to heightChangeSlot as the layout grows).
#pragma once

#include "framework/tiles/DScrollViewPane.h"
#include "lettrino-engine/interface/LtnInterface.h"

class DLTNFile;

class DLTNScrollViewPane : public DScrollViewPane {
  Q_OBJECT

 public:
  DLTNScrollViewPane(QWidget* parent, ltn_view_mode view);

  ltn_view_mode viewMode() const { return view; }

  int32_t GetContentsSize(unsigned int* width, unsigned int* height) override;
  int32_t DrawOverlays(QPaintEvent* event) override;

 private:
  const ltn_view_mode view;
};
