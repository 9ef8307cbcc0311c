/*
 * Fetches row or column labels from the engine and turns them into painted headers, tap hits and
 * menu actions. A load goes through loadLabelsAlong, which checks the engine out, gives back the
 * old lists, fetches the frozen labels and then the scrolled ones, since the second span depends
 * on frozenLength. paintLabels and indexAt then work on the stored lists without asking for labels
 * again, each list with its own content offset. A slot that changes what the labels show reloads
 * first and repaints afterwards.
 */
#include "cellarium/CELHeaderLabelView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <utility>

#include "cellarium/CellReferences.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineErrors.h"
#include "cellarium/EngineResults.h"
#include "cellarium/FrozenPanes.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"

const QColor CELHeaderLabelView::headerGradientStart(254, 254, 254, 255);
const QColor CELHeaderLabelView::headerGradientEnd(200, 200, 200, 255);
const QColor CELHeaderLabelView::selectedGradientStart(255, 255, 254, 255);
const QColor CELHeaderLabelView::selectedGradientEnd(250, 202, 115, 255);

namespace {

// Any answer but Yes gives false, closing the box included.
bool askDeleteStructure(QWidget* parent) {
  return QMessageBox::question(parent, translatedText("Delete"),
                               translatedText("Insertion and deletion of rows and columns cannot be undone.  Do you "
                                              "want to continue?"),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

CELHeaderLabelView::CELHeaderLabelView(DCELFile* bridge, HeaderAxis axis, QWidget* parent)
    : QWidget(parent), bridge(bridge), axis(axis) {
  // paintLabels draws with this font, and a size hint taken from the widget's font metrics follows
  // it too.
  setFont(QFont("Helvetica", 8));
}

// The lists belong to the engine, so they are given back under a checkout, as in a reload.
CELHeaderLabelView::~CELHeaderLabelView() {
  EngineCheckout checkout(bridge);
  if (checkout.held()) {
    releaseLabels();
  }
}

// Null lists are skipped, so a repeated call does no harm. A list whose release fails keeps its
// pointer and count, and the next call tries it again.
uint32_t CELHeaderLabelView::releaseLabels() {
  for (auto list : {std::make_pair(&labels, &count), std::make_pair(&frozenLabels, &frozenCount)}) {
    if (*list.first == nullptr) {
      continue;
    }
    uint32_t released = cel_release_label_info(*list.second, list.first);
    if (released != celOk) {
      return released;
    }
    *list.first = nullptr;
    *list.second = 0;
  }
  return celOk;
}

// Start and length are cleared first and set again only after a successful fetch, so a zero
// frozenLength tells paintLabels and indexAt that there is no frozen band. The caller must have
// released the old list, because the pointer is overwritten here.
uint32_t CELHeaderLabelView::loadFrozenLabels(cel_file* engine, int sheet, int last) {
  frozenStart = 0;
  frozenLength = 0;
  cel_frozen_pane_rect frozen{};
  if (bridge->frozenPaneInfo(sheet, &frozen) != celOk) {
    return celOk;
  }
  const bool columns = axis == HeaderAxis::Columns;
  const int length =
      FrozenPanes::keptLength(columns ? frozen.width : frozen.height, columns ? this->width() : this->height());
  if (length == 0) {
    return celOk;
  }
  const int start = std::min(std::max(0, columns ? frozen.x : frozen.y), last);
  // Both ends are inclusive content pixels: a start of 0 and a length of 120 ask for 0 to 119,
  // capped at last.
  const int end = std::min(start + length - 1, last);
  int32_t found = 0;
  cel_label_info* loaded = nullptr;
  uint32_t result = columns ? cel_get_column_label_info(engine, sheet, start, end, &found, &loaded)
                            : cel_get_row_label_info(engine, sheet, start, end, &found, &loaded);
  if (result == celOk) {
    frozenLabels = loaded;
    frozenCount = loaded != nullptr ? found : 0;
    frozenStart = start;
    frozenLength = length;
  }
  return result;
}

uint32_t CELHeaderLabelView::contentExtent(int* width, int* height) {
  int sheet = 0;
  uint32_t result = bridge->activeSheet(&sheet);
  return result != celOk ? result : bridge->contentExtent(sheet, width, height);
}

// The two ends of a selection may come in either order, so each axis is sorted by itself: D7 to B3
// gives B3 and D7. On failure the outputs stay untouched.
uint32_t CELHeaderLabelView::selectionBounds(cel_cell_reference* smallest, cel_cell_reference* largest) {
  cel_cell_reference first{}, second{};
  uint32_t result;
  {
    EngineCheckout checkout(bridge);
    result = checkout.held() ? bridge->selection(&first, &second) : celErrNullPointer;
  }
  if (result == celOk) {
    *smallest = cel_cell_reference{std::min(first.column, second.column), std::min(first.row, second.row)};
    *largest = cel_cell_reference{std::max(first.column, second.column), std::max(first.row, second.row)};
  }
  return result;
}

// The checkout must span the whole method, as the release and both fetches use the same engine.
// The old lists go first, so a fetch that fails afterwards leaves no scrolled labels, and
// paintLabels then fills the header black.
uint32_t CELHeaderLabelView::loadLabelsAlong(int position) {
  EngineCheckout checkout(bridge);
  if (!checkout.held()) {
    return celErrNullPointer;
  }
  uint32_t released = releaseLabels();
  if (released != celOk) {
    return released;
  }
  const bool columns = axis == HeaderAxis::Columns;
  int sheet = 0, width = 0, height = 0;
  uint32_t result = bridge->activeSheet(&sheet);
  if (result == celOk) {
    result = contentExtent(&width, &height);
  }
  if (result != celOk) {
    return result;
  }
  const int last = (columns ? width : height) - 1;
  result = loadFrozenLabels(checkout.engine(), sheet, last);
  if (result != celOk) {
    return result;
  }
  // Beside the frozen labels the header shows the sheet from the scroll position on, less what
  // they cover.
  const int from = std::min(position + frozenLength, last);
  // The frozen length is not added here, because scrolled labels are drawn at their content
  // position less the scroll position. With position 300, 80 frozen pixels and a header 600 long,
  // the request is 380 to 900, and pixel 900 falls at the header's end.
  const int to = std::min(position + (columns ? this->width() : this->height()), last);
  int32_t found = 0;
  cel_label_info* loaded = nullptr;
  result = columns ? cel_get_column_label_info(checkout.engine(), sheet, from, to, &found, &loaded)
                   : cel_get_row_label_info(checkout.engine(), sheet, from, to, &found, &loaded);
  if (result == celOk) {
    labels = loaded;
    count = loaded != nullptr ? found : 0;
    // The position moves only with a successful load, so labels and offset stay matched for
    // painting and hit testing.
    scrollPosition = position;
  }
  return result;
}

// The zoom value is not needed, as the reload asks the engine for the label positions anew.
void CELHeaderLabelView::zoomLevelSlot(int) { tableChangedSlot(); }

void CELHeaderLabelView::tableChangedSlot() {
  if (bridge == nullptr) {
    return;
  }
  loadLabels(scrollPosition);
  update();
}

// No reload is needed: paintLabels reads the selection afresh on each paint.
void CELHeaderLabelView::onChangeCellSelection() { update(); }

void CELHeaderLabelView::chartSheetModeSlot(bool chart) { setVisible(!chart); }

// The span fetched depends on the header's length, so a resize needs new labels at the same scroll
// position.
void CELHeaderLabelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (bridge != nullptr) {
    loadLabels(scrollPosition);
  }
}

void CELHeaderLabelView::paintLabels(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  if (labels == nullptr || count < 1) {
    painter.fillRect(exposed, Qt::black);
    return;
  }
  cel_cell_reference smallest{}, largest{};
  if (selectionBounds(&smallest, &largest) != celOk) {
    return;
  }
  const bool columns = axis == HeaderAxis::Columns;
  // The gradients run across the header's thickness: top to bottom for columns, left to right for
  // rows.
  const QPoint across = columns ? QPoint(0, height()) : QPoint(width(), 0);
  QLinearGradient normal(QPoint(0, 0), across);
  normal.setColorAt(0, headerGradientStart);
  normal.setColorAt(1, headerGradientEnd);
  QLinearGradient selected(QPoint(0, 0), across);
  selected.setColorAt(0, selectedGradientStart);
  selected.setColorAt(1, selectedGradientEnd);
  painter.setFont(font());

  // A span along the axis from start to end (inclusive), across the header's thickness.
  const int thickness = (columns ? height() : width()) - 2;
  // A one-pixel outline reaches one pixel beyond its rectangle at the right and bottom. At a
  // height of 30, thickness is 28, the rectangle covers rows 0 to 28 and the outline ends on row
  // 29, the last one.
  auto span = [&](int start, int end) {
    return columns ? QRect(QPoint(start, 0), QPoint(end, thickness)) : QRect(QPoint(0, start), QPoint(thickness, end));
  };
  const int length = columns ? width() : height();
  // The last entry's position closes the label before it, so the background ends there or at the
  // header's end, whichever comes first.
  const int labelledEnd = std::min(labels[count - 1].position - scrollPosition, length);
  painter.fillRect(span(0, labelledEnd - 1), normal);

  const int low = columns ? smallest.column : smallest.row;
  const int high = columns ? largest.column : largest.row;
  painter.setPen(Qt::black);
  // The labels of a list whose content position offset lies at the header's start.
  auto drawLabels = [&](const cel_label_info* shown, int shownCount, int offset) {
    // The last entry serves only as an end mark: n entries draw n − 1 labels.
    for (int i = 0; i + 1 < shownCount; ++i) {
      // Neighbours share one outline. With offset 100 and positions 100 and 164, the rectangle
      // runs from −1 to 62 and its outline ends at 63, where the next label's outline starts.
      QRect label = span(shown[i].position - offset - 1, shown[i + 1].position - offset - 2);
      if (shown[i].index >= low && shown[i].index <= high) {
        painter.fillRect(label, selected);
      }
      painter.drawRect(label);
      painter.drawText(label, Qt::AlignCenter, headerLabelText(axis, shown[i].index));
    }
  };
  if (frozenLength == 0) {
    drawLabels(labels, count, scrollPosition);
    return;
  }
  // The frozen labels stay at the start, the others scroll beside them, the split line between.
  const QRect frozenBand = columns ? QRect(0, 0, frozenLength, height()) : QRect(0, 0, width(), frozenLength);
  const QRect scrolledBand = columns ? QRect(frozenLength, 0, length - frozenLength, height())
                                     : QRect(0, frozenLength, width(), length - frozenLength);
  painter.save();
  // Clipping keeps a label that begins under the frozen band from being drawn over it.
  painter.setClipRect(scrolledBand);
  drawLabels(labels, count, scrollPosition);
  painter.restore();
  painter.save();
  painter.setClipRect(frozenBand);
  painter.fillRect(span(0, frozenLength - 1), normal);
  drawLabels(frozenLabels, frozenCount, frozenStart);
  // The clip must be lifted before the split line is drawn, since that line lies one pixel past
  // the frozen band.
  painter.restore();
  if (columns) {
    painter.drawLine(frozenLength, 0, frozenLength, height() - 1);
  } else {
    painter.drawLine(0, frozenLength, width() - 1, frozenLength);
  }
}

// The offset is turned into a content position of the list drawn there. With frozenStart 0,
// frozenLength 80 and scroll position 300, offset 50 looks up 50 among the frozen labels and
// offset 100 looks up 400 among the others.
int CELHeaderLabelView::indexAt(int offset) const {
  if (offset < frozenLength) {
    int i = headerLabelAt(frozenLabels, frozenCount, frozenStart + offset);
    return i < 0 ? -1 : frozenLabels[i].index;
  }
  int i = headerLabelAt(labels, count, scrollPosition + offset);
  return i < 0 ? -1 : labels[i].index;
}

HeaderChoice CELHeaderLabelView::runMenu(const QPoint& global, bool withFit) {
  QMenu menu(this);
  QAction* fit = withFit ? menu.addAction(translatedText("Fit")) : nullptr;
  QAction* hide = menu.addAction(translatedText("Hide"));
  QAction* unhide = menu.addAction(translatedText("Unhide"));
  QAction* insert = menu.addAction(translatedText("Insert"));
  QAction* remove = menu.addAction(translatedText("Delete"));
  QPoint at = global;
  if (withFit) {
    // The column menu opens beside the tap; near the desktop's right edge it goes to the left.
    QScreen* shown = QGuiApplication::screenAt(global);
    // Without a screen at that point the tap itself counts as the edge, so the menu goes to the
    // left.
    int right = shown != nullptr ? shown->geometry().right() : global.x();
    int menuWidth = menu.sizeHint().width();
    if (at.x() + menuWidth > right) {
      // A tap at 700 with a menu 150 wide and the edge at 799 would reach 850, so the menu opens
      // at 510.
      at.setX(at.x() - (menuWidth + 40));
    }
  }
  QAction* chosen = menu.exec(at);
  // This test must come first: without the Fit entry fit is null too, and a dismissed menu would
  // otherwise be taken for Fit.
  if (chosen == nullptr) return HeaderChoice::None;
  if (chosen == fit) return HeaderChoice::Fit;
  if (chosen == hide) return HeaderChoice::Hide;
  if (chosen == unhide) return HeaderChoice::Unhide;
  if (chosen == insert) return HeaderChoice::Insert;
  if (chosen == remove) return HeaderChoice::Delete;
  return HeaderChoice::None;
}

// The selection is only requested here, through the signal. Column 2 asks for column 2 from row 0
// to kLastGridRow.
void CELHeaderLabelView::selectWhole(int index) {
  if (axis == HeaderAxis::Columns) {
    emit doChangeCellSelection(cel_cell_reference{index, 0}, cel_cell_reference{index, kLastGridRow});
  } else {
    emit doChangeCellSelection(cel_cell_reference{0, index}, cel_cell_reference{kLastGridColumn, index});
  }
}

// The question is handed over as a callback, so runHeaderChoice decides whether to ask it. A
// dismissed menu arrives here as None.
void CELHeaderLabelView::carryOut(HeaderChoice choice, int index) {
  uint32_t result = runHeaderChoice(bridge, axis, choice, index, [this] { return askDeleteStructure(this); });
  if (result != celOk) {
    showEngineError(result);
  }
}
