// The view keeps the caret or the selection in view when it changes.
#include <QScrollBar>

#include <algorithm>
#include <QtDebug>

#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LtnResults.h"
#include "lettrino/SelectionFollow.h"

namespace pane_follow {

// The room kept around what is brought into view.
constexpr int kMargin = 2;

}  // namespace pane_follow

int DLTNScrollViewPane::selectionChangedSlot(bool follow) {
  auto* file = static_cast<DLTNFile*>(bridge);
  if (file == nullptr) return static_cast<int>(ltnErrNullPointer);
  ltn_view_mode selected = LTN_VIEW_MODE_MAIN;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t result = file->getSelection(&selected, &start, &end, nullptr);
  if (result != ltnOk) return static_cast<int>(result);
  // Only the view showing the selection's story follows it (an edit dialog's view its note).
  if (selected != view) return 0;
  QRect place;
  ltn_view_mode caretMode = view;
  if (file->cursorRect(&place, &caretMode) == ltnOk && place.width() >= 0 && caretMode == view) {
    // A caret of width 0 is drawn one pixel wide.
    place.setWidth(std::max(place.width(), 1));
    ensureVisible(place, pane_follow::kMargin, pane_follow::kMargin);
    selectionRects = {place};
    return 0;
  }
  QList<QRect> now;
  result = file->selectionRectangles(&now);
  if (result != ltnOk) return static_cast<int>(result);
  if (now.isEmpty()) return 0;
  if (follow) {
    const QPoint point = selectionFollowPoint(selectionRects, now);
    selectionRects = now;
    ensureVisible(QRectF(point, QSizeF(1, 1)), pane_follow::kMargin, pane_follow::kMargin);
    return 0;
  }
  const QRect shown(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                    viewport()->height());
  QRect all;
  for (const QRect& rect : now) {
    if (rect.intersects(shown)) return 0;
    all = all.united(rect);
  }
  ensureVisible(all, pane_follow::kMargin, pane_follow::kMargin);
  return 0;
}
