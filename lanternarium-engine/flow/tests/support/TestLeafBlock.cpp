/*
 * Answers the view block interface from a table of rows, so that block managers can be tested
 * without text layout. Init picks the leaf's rows by offset, and the geometry methods then walk
 * those rows to turn offsets into pixels and back. DocTop and SetScrollFromDocY keep the two forms
 * of scroll position, document y and row plus pixel, in step. Input and update calls change no
 * layout; they are logged in the flow that the leaves share, which must outlive them.
 */
#include "lanternarium-engine/flow/tests/support/TestLeafBlock.h"

#include <algorithm>

#include "lanternarium-engine/flow/DViewBlockManager.h"

namespace lanternarium {
namespace test {

// The row counter runs on across leaves, so heights cycle over the whole flow. Two leaves of two
// rows with heights 10, 20, 30 give row starts 0, 3, 6, 9 with heights 10, 20, 30, 10, leaf starts
// 0 and 6, and end 12. The heights list must not be empty, because it is the divisor.
TestFlow TestFlow::Uniform(uint32_t leaves, uint32_t rowsPerLeaf, const std::vector<int>& heights) {
  TestFlow flow;
  uint32_t offset = 0;
  size_t row = 0;
  for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
    flow.leafStarts.push_back(offset);
    for (uint32_t r = 0; r < rowsPerLeaf; ++r, ++row) {
      flow.rows.push_back(TestRow{offset, heights[row % heights.size()]});
      offset += 3;
    }
  }
  flow.end = offset;
  return flow;
}

bool TestFlow::LeafRange(uint32_t offset, uint32_t* start, uint32_t* last) const {
  if (offset >= end || leafStarts.empty()) return false;
  // Finds the first leaf start beyond offset, so the leaf before it holds offset. With starts 0
  // and 6, offset 6 belongs to the second leaf. Stepping back is valid because the first start is
  // 0.
  const auto next = std::upper_bound(leafStarts.begin(), leafStarts.end(), offset);
  *start = *(next - 1);
  *last = next == leafStarts.end() ? end : *next;
  return true;
}

uint32_t TestFlow::RowColour(size_t row) {
  // The multiplication spreads neighbouring rows over different colours, and the OR keeps every
  // channel above zero, so a drawn row differs from the zeroed buffer.
  return static_cast<uint32_t>((row * 2654435761u) & 0xFFFFFF) | 0x010101;
}

// Live leaves rise here and fall in the destructor, while the created count only grows and the
// maximum keeps the peak.
TestLeafBlock::TestLeafBlock(TestFlow* flow) : flow(flow) {
  ++flow->liveLeaves;
  ++flow->createdLeaves;
  flow->maxLiveLeaves = std::max(flow->maxLiveLeaves, flow->liveLeaves);
}

TestLeafBlock::~TestLeafBlock() { --flow->liveLeaves; }

// Takes the rows whose start lies in [first, last) and passes their summed height to the base
// class in place of the caller's height. A leaf without rows still gets a height of 1.
BrmResult TestLeafBlock::Init(uint32_t first, uint32_t last, int layoutWidth, int, int left, ViewHelpers* viewHelpers,
                              DCanvasManager* canvasManager, IMidBlockShifter* parent, DPowerPointFlattener* flow2,
                              IParentWindow* window) {
  auto lower = std::lower_bound(flow->rows.begin(), flow->rows.end(), first,
                                [](const TestRow& row, uint32_t offset) { return row.start < offset; });
  auto upper = std::lower_bound(flow->rows.begin(), flow->rows.end(), last,
                                [](const TestRow& row, uint32_t offset) { return row.start < offset; });
  int height = 0;
  for (auto it = lower; it != upper; ++it) height += it->height;
  firstRow = static_cast<size_t>(lower - flow->rows.begin());
  rowEnd = static_cast<size_t>(upper - flow->rows.begin());
  const BrmResult result = DViewBlock::Init(first, last, layoutWidth, std::max(height, 1), left, viewHelpers,
                                            canvasManager, parent, flow2, window);
  // The window is asked only once the base Init has succeeded, and a null window counts as no
  // icons.
  if (result == NO_ERROR) showsNoteIcons = window != nullptr && window->DoIDisplayNoteIcons();
  return result;
}

BrmResult TestLeafBlock::SetLocation(const BlockLocation& on, const BlockLocation& off) {
  // Draw works in onscreen coordinates and adds this distance to reach the same row in the
  // offscreen window.
  offscreenDelta = off.y - on.y;
  return DViewBlock::SetLocation(on, off);
}

// Stops at the last row, so an offset past the leaf gives that row, and one before it gives the
// first row with top 0. With row starts 0 and 3 and heights 10 and 20, offset 4 gives the second
// row and top 10.
size_t TestLeafBlock::RowOf(uint32_t offset, int* top) const {
  int y = 0;
  size_t row = firstRow;
  while (row + 1 < rowEnd && flow->rows[row + 1].start <= offset) y += flow->rows[row++].height;
  if (top != nullptr) *top = y;
  return row;
}

// A known document y wins. With neither position known the answer is the full height, which places
// the view past the last row. Otherwise the scroll row's top plus its pixel is used, so top 10 and
// pixel 5 give 15.
int TestLeafBlock::DocTop() const {
  if (onscreen.docY != kUnknownPosition) return onscreen.docY;
  if (onscreen.scrollOffset == static_cast<uint32_t>(kUnknownPosition)) return docHeight;
  int top = 0;
  RowOf(onscreen.scrollOffset, &top);
  return top + std::max(0, onscreen.scrollPixel);
}

// The inverse of DocTop: with heights 10 and 20, a document y of 15 becomes the second row at
// pixel 5. The document y must already be known, and both windows get the same scroll position.
void TestLeafBlock::SetScrollFromDocY() {
  int top = 0;
  size_t row = firstRow;
  while (row + 1 < rowEnd && top + flow->rows[row].height <= onscreen.docY) top += flow->rows[row++].height;
  onscreen.scrollOffset = flow->rows[row].start;
  onscreen.scrollPixel = onscreen.docY - top;
  offscreen.scrollOffset = onscreen.scrollOffset;
  offscreen.scrollPixel = onscreen.scrollPixel;
}

// Paints document range [docFrom, docTo) with docFrom at windowY, into both windows. With heights
// 10 and 20, drawing 5 to 15 at 100 paints 5 pixels of the first row at 100 and 5 of the second at
// 105. An empty range paints nothing.
BrmResult TestLeafBlock::Draw(int docFrom, int docTo, int windowY) {
  int top = 0;
  for (size_t row = firstRow; row < rowEnd && top < docTo; ++row) {
    const int bottom = top + flow->rows[row].height;
    const int a = std::max(top, docFrom), b = std::min(bottom, docTo);
    if (a < b) {
      const uint32_t c = TestFlow::RowColour(row);
      BrmResult result = canvas->SetForeColor(DRGBValue{0, static_cast<uint8_t>(c >> 16),
                                                        static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      const int y = windowY + (a - docFrom);
      if (result == NO_ERROR) result = canvas->DrawFullRect(kDrawWindowOnscreen, DRect{onscreen.x, y, onscreen.width, b - a});
      if (result == NO_ERROR)
        result = canvas->DrawFullRect(kDrawWindowOffscreen, DRect{offscreen.x, y + offscreenDelta, offscreen.width, b - a});
      if (result != NO_ERROR) return result;
    }
    top = bottom;
  }
  return NO_ERROR;
}

// The sign and border choose between growing and shrinking, and the amount is cut to what the leaf
// can give and written back. With height 30, top 0 and 20 shown, a bottom shift of 15 becomes 10.
BrmResult TestLeafBlock::ShiftOnscreenBorder(BorderType border, int* amount, int) {
  if (amount == nullptr) return ssViewErrInvalidParam;
  const int top = DocTop();
  // Fixes the document y first, because the top border cases adjust it and SetScrollFromDocY reads
  // it.
  onscreen.docY = top;
  BrmResult result = NO_ERROR;
  if (border == kBorderBottom && *amount > 0) {
    *amount = std::min(*amount, std::max(0, docHeight - (top + onscreen.height)));
    // Draws before the height changes, since the old height marks where the new strip begins.
    result = Draw(top + onscreen.height, top + onscreen.height + *amount, onscreen.y + onscreen.height);
    onscreen.height += *amount;
  } else if (border == kBorderBottom) {
    *amount = std::max(*amount, -onscreen.height);
    onscreen.height += *amount;
  } else if (border == kBorderTop && *amount < 0) {
    *amount = std::max(*amount, -top);
    result = Draw(top + *amount, top, onscreen.y + *amount);
    // The amount is negative here, so the top moves up, the height grows and the document y falls
    // by the same distance.
    onscreen.y += *amount;
    onscreen.height -= *amount;
    onscreen.docY += *amount;
  } else if (border == kBorderTop) {
    *amount = std::min(*amount, onscreen.height);
    onscreen.y += *amount;
    onscreen.height -= *amount;
    onscreen.docY += *amount;
  } else {
    return ssViewErrInvalidParam;
  }
  SetScrollFromDocY();
  return result;
}

BrmResult TestLeafBlock::GetBottomVerticalScrollLocation(uint32_t* offset) {
  if (offset == nullptr) return ssViewErrInvalidParam;
  int y = 0;
  size_t row = firstRow;
  // The last visible pixel, not the one after it: a view from 0 with height 10 ends at 9 and still
  // names the first row.
  const int bottom = DocTop() + onscreen.height - 1;
  while (row + 1 < rowEnd && y + flow->rows[row].height <= bottom) y += flow->rows[row++].height;
  *offset = flow->rows[row].start;
  return NO_ERROR;
}

// Reports how far the view could move without moving it. Upward it stops at the document top, so
// from 12 a request of -20 gives -12. Preparing is limited by the pixels still hidden below the
// view.
BrmResult TestLeafBlock::PrepareForExpansion(ExpansionType type, AxisType axis, int amount, int* achieved, bool*,
                                             uint32_t) {
  if (achieved == nullptr || axis != kAxisVertical) return ssViewErrInvalidParam;
  const int top = DocTop();
  if (amount < 0) {
    *achieved = std::max(amount, -top);
    return NO_ERROR;
  }
  if (type == kExpandPrepare) {
    *achieved = std::min(amount, std::max(0, docHeight - (top + onscreen.height)));
    return NO_ERROR;
  }
  // Scrolling and paging stop with the last row at the top.
  *achieved = std::min(amount, std::max(0, docHeight - flow->rows[rowEnd - 1].height - top));
  return NO_ERROR;
}

BrmResult TestLeafBlock::PrepareBlockAtVerticalLocation(int docY, bool* found) {
  if (found == nullptr) return ssViewErrInvalidParam;
  *found = docY >= 0 && docY < docHeight;
  return NO_ERROR;
}

BrmResult TestLeafBlock::CalculateDocHeight(int* out, int) {
  if (out == nullptr) return ssViewErrInvalidParam;
  *out = docHeight;
  return NO_ERROR;
}

// Only the vertical overlap counts, and the full leaf width is redrawn. With the leaf at window y
// 100 and document top 5, a rectangle from 110 to 120 draws document 15 to 25.
BrmResult TestLeafBlock::RefreshOnscreenRect(const DRect& rect) {
  const int top = DocTop();
  const int from = std::max(rect.y, onscreen.y), to = std::min(rect.y + rect.height, onscreen.y + onscreen.height);
  if (from >= to) return NO_ERROR;
  return Draw(top + (from - onscreen.y), top + (to - onscreen.y), from);
}

BrmResult TestLeafBlock::DetermineSelectionVisibility(const PptCharOffsetSelection& selection,
                                                      ShowSelectionParams params, int, int,
                                                      SelectionVisibility* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  const uint32_t important = DViewBlockManager::GetImportantSelectionOffset(selection, params);
  int rowTop = 0;
  const size_t row = RowOf(important, &rowTop);
  const int top = DocTop();
  // The whole row must fit in the view; a partly shown row counts as not visible.
  const bool visible = rowTop >= top && rowTop + flow->rows[row].height <= top + onscreen.height;
  *out = visible ? kSelectionVisible : kSelectionNotVisible;
  Record("Visibility", static_cast<int>(*out));
  return NO_ERROR;
}

// Reads the window top and height from the parameters and writes back the smallest scroll that
// shows the row. In a window from 0 to 100, a row from 95 to 115 gives 15 and a row starting at -5
// gives -5.
BrmResult TestLeafBlock::LocateSelectionVertically(const PptCharOffsetSelection& selection,
                                                   ShowSelectionParams params, LocateSelectionVertParams* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  const uint32_t important = DViewBlockManager::GetImportantSelectionOffset(selection, params);
  int rowTop = 0;
  const size_t row = RowOf(important, &rowTop);
  // The row in window coordinates, against the asking manager's window.
  const int rowY = onscreen.y + rowTop - DocTop();
  const int rowBottom = rowY + flow->rows[row].height;
  if (rowY < out->windowTop) {
    out->scrollAmount = rowY - out->windowTop;
  } else if (rowBottom > out->windowTop + out->windowHeight) {
    out->scrollAmount = rowBottom - (out->windowTop + out->windowHeight);
  } else {
    out->scrollAmount = 0;
  }
  return NO_ERROR;
}

// Walks up from the last row, using up the pixels. With heights 10 and 20 and 25 pixels, the
// second row leaves 5, and the first then gives its own start with pixel 5 and a remainder of -5.
// A positive remainder means the leaf was too short, and with no pixels to go the outputs stay
// untouched.
BrmResult TestLeafBlock::ProjectJumpOffsetsFromBottom(int* pixels, uint32_t* offset, int* pixel) {
  if (pixels == nullptr || offset == nullptr || pixel == nullptr) return ssViewErrInvalidParam;
  for (size_t row = rowEnd; row > firstRow && *pixels > 0; --row) {
    const int h = flow->rows[row - 1].height;
    *offset = flow->rows[row - 1].start;
    *pixel = std::max(0, h - *pixels);
    *pixels -= h;
  }
  return NO_ERROR;
}

// Appends to the log shared by the leaves, so tests can check the order of calls across them.
void TestLeafBlock::Record(const std::string& what, int value) {
  flow->calls.push_back(what + " " + std::to_string(value));
}

BrmResult TestLeafBlock::MouseDown(uint32_t, uint32_t, uint32_t, const DPoint& point, bool* handled) {
  // The start offset tells which leaf received the event.
  Record("MouseDown", static_cast<int>(start));
  Record("MouseDownY", point.y);
  if (handled != nullptr) *handled = true;
  return NO_ERROR;
}

BrmResult TestLeafBlock::MouseUp(uint32_t, uint32_t, uint32_t, const DPoint&, bool* handled) {
  Record("MouseUp", static_cast<int>(start));
  if (handled != nullptr) *handled = true;
  return NO_ERROR;
}

// Logs the point's y rather than the leaf's start, unlike the button handlers.
BrmResult TestLeafBlock::MouseMove(uint32_t, uint32_t, uint32_t, const DPoint& point, bool* handled) {
  Record("MouseMove", point.y);
  if (handled != nullptr) *handled = true;
  return NO_ERROR;
}

BrmResult TestLeafBlock::MouseOver(const DPoint&) {
  Record("MouseOver", static_cast<int>(start));
  return NO_ERROR;
}

// Reports that the insertion point did not move, so the caller sees the request as unfulfilled
// here.
BrmResult TestLeafBlock::MoveInsertionPoint(uint32_t direction, uint32_t, bool* moved) {
  Record("Move", static_cast<int>(start));
  if (moved != nullptr) *moved = false;
  (void)direction;
  return NO_ERROR;
}

// Logs the delta alone; the row table and the leaf's range stay as they were.
BrmResult TestLeafBlock::UpdateAfterDataChange(const FlatDataChange& change) {
  Record("DataChange", change.delta);
  return NO_ERROR;
}

// Makes two log entries, one for each end of the range.
BrmResult TestLeafBlock::UpdateAfterSelectionChange(uint32_t first, uint32_t last) {
  Record("Selection", static_cast<int>(first));
  Record("SelectionEnd", static_cast<int>(last));
  return NO_ERROR;
}

BrmResult TestLeafBlock::UpdateAfterCursorChange(uint32_t offset) {
  Record("Cursor", static_cast<int>(offset));
  return NO_ERROR;
}

}  // namespace test
}  // namespace lanternarium
