// The bridge's operations while a document is open: find and replace, clipboard, undo, formats,
// text entry, caret, selection geometry and the view's pointer events.
#include <QtDebug>

#include <algorithm>
#include <limits>

#include "framework/bridge/EngineText.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LtnResults.h"

namespace {

// The engine's range locator answers at most three rectangles: first line, those between, last.
const uint32_t kRangeRectangles = 3;

// Adds in 64 bits, so two 32-bit values cannot overflow on the way, then limits the sum:
// 2147483647 + 10 stays 2147483647 and does not turn negative.
int32_t clampedSum(int64_t a, int64_t b) {
  const int64_t sum = a + b;
  return static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Null stands both for no record and for a record without a handle, so callers need one test.
ltn_pagination* DLTNFile::currentHandle() const { return mPagination != nullptr ? mPagination->handle : nullptr; }

// With cropTop 200, view row 30 is engine row 230. toViewRect is the way back, 230 to 30; x and
// the sizes are the same on both sides.
int32_t DLTNFile::toEngineY(int32_t viewY) const { return clampedSum(viewY, mCropTop); }

QRect DLTNFile::toViewRect(const ofc_rect& rect) const {
  // The crop is widened before it is negated, because the smallest 32-bit value has no positive
  // counterpart in 32 bits.
  return QRect(rect.x, clampedSum(rect.y, -int64_t{mCropTop}), rect.width, rect.height);
}

// Runs the edit with the mutex held and the engine known to be there, so the lambdas passed in
// need no check of their own. They may capture by reference, since the edit has finished before
// this returns. A failed edit emits nothing. If the caller has the bridge checked out itself, the
// mutex is still taken while the slots run.
uint32_t DLTNFile::selectionEdit(const std::function<uint32_t()>& edit, bool follow) {
  uint32_t result = ltnErrNullPointer;
  {
    Locker locker(mMutex);
    if (mEngine == nullptr) {
      return ltnErrNullPointer;
    }
    result = edit();
  }
  if (result == ltnOk) {
    emit selectionChanged(follow);
  }
  return result;
}

uint32_t DLTNFile::findStep(const std::function<uint32_t(ltn_find_status*)>& step, ltn_find_status* status) {
  // Starts as not found, so a step that succeeds without writing a status counts as no match.
  ltn_find_status found = LTN_FIND_NOT_FOUND;
  uint32_t result = ltnErrNullPointer;
  {
    Locker locker(mMutex);
    if (mEngine == nullptr) {
      return ltnErrNullPointer;
    }
    result = step(&found);
  }
  // The status is written before the signal goes out, so a slot connected directly can already
  // rely on it. On failure it stays untouched.
  if (status != nullptr && result == ltnOk) {
    *status = found;
  }
  // Without a status to report, the caller relies on the view following whatever was selected.
  if (result == ltnOk && (status == nullptr || found == LTN_FIND_FOUND)) {
    emit selectionChanged(true);
  }
  return result;
}

uint32_t DLTNFile::setFindReplaceParameters(const QString& find, const QString& replace, ltn_find_replace_flags flags) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_set_find_replace_parameters, mEngine, engineUnits(find), engineUnits(replace), flags);
}

uint32_t DLTNFile::initializeFindReplace(ltn_find_procedure_flags flags, uint32_t start) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_initialize_find_replace, mEngine, flags, start);
}

uint32_t DLTNFile::findNext(ltn_find_status* status) {
  return findStep([this](ltn_find_status* found) { return engineCall(ltn_file_find_next, mEngine, found); }, status);
}

uint32_t DLTNFile::replace(ltn_find_status* status) {
  return findStep([this](ltn_find_status* found) { return engineCall(ltn_file_replace, mEngine, found); }, status);
}

// The count reaches *replaced only after findStep has returned, and so after selectionChanged was
// emitted; a slot must not read it there. It is written only on success.
uint32_t DLTNFile::replaceAll(ltn_find_status* status, uint32_t* replaced) {
  uint32_t count = 0;
  uint32_t result = findStep(
      [this, &count](ltn_find_status* found) { return engineCall(ltn_file_do_replace_all, mEngine, found, &count); },
      status);
  if (result == ltnOk && replaced != nullptr) {
    *replaced = count;
  }
  return result;
}

uint32_t DLTNFile::endFindReplace() {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_end_find_replace, mEngine);
}

uint32_t DLTNFile::defaultFindString(QString* text) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  // The mutex is held around the whole helper, so the length and the text it reads belong to the
  // same selection however often it calls the reader.
  return readMeasuredEngineText(
      [this](uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
        return engineCall(ltn_file_get_default_find_string, mEngine, buffer, capacity, needed);
      },
      text);
}

// Finds where the range lies on the page and then plays a click, a move and a release there. For
// 10 to 4 it locates 4 to 10, presses at the bottom right and drags to the top left, which leaves
// the moving end at 4. No signal is emitted, so the caller must refresh the view.
uint32_t DLTNFile::selectRange(uint32_t from, uint32_t to) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  QList<QRect> rects;
  uint32_t result = selectionRectanglesLocked(LTN_VIEW_MODE_MAIN, std::min(from, to), std::max(from, to), &rects);
  // Without a pagination the locator succeeds with no rectangles, so this return also guarantees a
  // handle for the mouse calls below.
  if (result != ltnOk || rects.isEmpty()) {
    return result;
  }
  // A drag from the anchor to the moving end: inside the first line's top left, or at the last
  // line's bottom right.
  const QPoint first(rects.first().left() + 1, rects.first().top() + 1);
  // QRect's right and bottom lie inside the rectangle: left 100 and width 40 give 139, so the
  // point still falls on the last character's box. The first point is moved in by one pixel for
  // the same reason.
  const QPoint last(rects.last().right(), rects.last().bottom());
  const QPoint anchor = from < to ? first : last;
  const QPoint moving = from < to ? last : first;
  ltn_pagination* pagination = currentHandle();
  bool changed = false;
  // The points come from view rectangles, with the crop taken off, so each y goes through
  // toEngineY again. Each step runs only if the one before returned 0.
  result = engineCall(ltn_pagination_mouse_down, pagination, LTN_VIEW_MODE_MAIN, LTN_MOUSE_SINGLE_CLICK, anchor.x(),
                      toEngineY(anchor.y()), &changed);
  if (result == ltnOk) {
    result = engineCall(ltn_pagination_mouse_move, pagination, moving.x(), toEngineY(moving.y()), &changed);
  }
  if (result == ltnOk) {
    result = engineCall(ltn_pagination_mouse_up, pagination, moving.x(), toEngineY(moving.y()), &changed);
  }
  return result;
}

// The edits below that pass false leave the view to treat the change as a caret moved by typing or
// formatting, not as a jump to follow.
uint32_t DLTNFile::cut(uint32_t count, const ltn_clipboard* clipboards) {
  return selectionEdit([&] { return engineCall(ltn_file_cut, mEngine, count, clipboards); }, false);
}

// Copying leaves the selection as it is, so it goes without selectionEdit and its signal.
uint32_t DLTNFile::copy(uint32_t count, const ltn_clipboard* clipboards) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_copy, mEngine, count, clipboards);
}

uint32_t DLTNFile::paste(const ltn_clipboard* clipboard) {
  return selectionEdit([&] { return engineCall(ltn_file_paste, mEngine, clipboard); }, false);
}

uint32_t DLTNFile::canUndo(bool* possible) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_is_edit_type_possible, mEngine, LTN_EDIT_TYPE_UNDO, possible);
}

uint32_t DLTNFile::canRedo(bool* possible) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_is_edit_type_possible, mEngine, LTN_EDIT_TYPE_REDO, possible);
}

uint32_t DLTNFile::undo() {
  return selectionEdit([this] { return engineCall(ltn_file_undo, mEngine); }, false);
}

uint32_t DLTNFile::redo() {
  return selectionEdit([this] { return engineCall(ltn_file_redo, mEngine); }, false);
}

uint32_t DLTNFile::increaseIndent() {
  return selectionEdit([this] { return engineCall(ltn_file_increase_indent, mEngine); }, false);
}

uint32_t DLTNFile::decreaseIndent() {
  return selectionEdit([this] { return engineCall(ltn_file_decrease_indent, mEngine); }, false);
}

uint32_t DLTNFile::setParagraphFormat(ltn_para_format* format) {
  return selectionEdit([&] { return engineCall(ltn_file_set_paragraph_format, mEngine, format); }, false);
}

uint32_t DLTNFile::setCharacterFormat(ltn_char_format* format) {
  return selectionEdit([&] { return engineCall(ltn_file_set_character_format, mEngine, format); }, false);
}

uint32_t DLTNFile::paragraphFormat(ltn_para_format** format) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_get_paragraph_format, mEngine, format);
}

uint32_t DLTNFile::characterFormat(ltn_char_format** format) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_get_character_format, mEngine, format);
}

uint32_t DLTNFile::fontCount(uint32_t* count) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_get_num_fonts, mEngine, count);
}

uint32_t DLTNFile::fontName(uint32_t index, QString* name) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return readMeasuredEngineText(
      [this, index](uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
        return engineCall(ltn_file_get_font_name, mEngine, index, buffer, capacity, needed);
      },
      name);
}

uint32_t DLTNFile::enterText(const QString& text) {
  return selectionEdit([&] { return engineCall(ltn_file_enter_text, mEngine, engineUnits(text)); }, false);
}

uint32_t DLTNFile::enterControlCharacter(ltn_control_char character, bool flag) {
  return selectionEdit([&] { return engineCall(ltn_file_enter_control_character, mEngine, character, flag); }, false);
}

// Works on the pagination the caller passes, not on the current one, and asks the view to follow
// the caret.
uint32_t DLTNFile::moveInsertionPoint(ltn_pagination* pagination, ltn_move_direction_type direction,
                                      ltn_navigation_flags flags) {
  return selectionEdit([&] { return engineCall(ltn_pagination_move_insertion_point, pagination, direction, flags); },
                       true);
}

// Hands on the two ends as the engine gives them; selectionRectangles sorts them before use, and a
// caller that needs start before end must do the same.
uint32_t DLTNFile::getSelection(ltn_view_mode* view, uint32_t* start, uint32_t* end, int32_t* textbox) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_file_get_selection, mEngine, view, start, end, textbox);
}

// The array must have room for three rectangles, because the engine is not told its size.
uint32_t DLTNFile::locateCharacterRange(ltn_pagination* pagination, ltn_view_mode view, uint32_t start, uint32_t end,
                                        ofc_rect* rects, uint32_t* count) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_pagination_locate_character_range, pagination, view, start, end, rects, count);
}

// The caller holds the mutex and has checked the engine, which lets selectRange and
// selectionRectangles join this to their other engine calls under one lock. Found rectangles are
// added to the list without clearing it. The list may be null, and then only the result code
// matters.
uint32_t DLTNFile::selectionRectanglesLocked(ltn_view_mode view, uint32_t start, uint32_t end, QList<QRect>* rects) {
  ltn_pagination* pagination = currentHandle();
  if (pagination == nullptr) {
    return ltnOk;
  }
  ofc_rect found[kRangeRectangles] = {};
  uint32_t count = 0;
  uint32_t result = engineCall(ltn_pagination_locate_character_range, pagination, view, start, end, found, &count);
  if (result != ltnOk) {
    qDebug() << "DLTNFile::getSelectionRectangles left with error code " << result;
    return result;
  }
  // The limit keeps the loop inside the array even if the engine reports a larger count than it
  // had room for.
  for (uint32_t i = 0; i < std::min(count, kRangeRectangles); ++i) {
    if (rects != nullptr) {
      rects->append(toViewRect(found[i]));
    }
  }
  return ltnOk;
}

uint32_t DLTNFile::getSelectionRectangles(ltn_view_mode view, uint32_t start, uint32_t end, QList<QRect>* rects) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return selectionRectanglesLocked(view, start, end, rects);
}

// Selection and rectangles are read under one lock, so an edit on another thread cannot come
// between them.
uint32_t DLTNFile::selectionRectangles(QList<QRect>* rects) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  ltn_view_mode view = LTN_VIEW_MODE_MAIN;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t result = engineCall(ltn_file_get_selection, mEngine, &view, &start, &end, nullptr);
  if (result != ltnOk) {
    return result;
  }
  // A selection made backward can have its start after its end, and the locator is given the
  // smaller offset first: 10 and 4 are asked as 4 to 10.
  return selectionRectanglesLocked(view, std::min(start, end), std::max(start, end), rects);
}

uint32_t DLTNFile::cursorRect(QRect* rect, ltn_view_mode* view) {
  Locker locker(mMutex);
  // Written before anything can return, so a missing engine, a missing pagination and a failed
  // call all leave the width of -1. The view mode is written only when a caret was located, so the
  // caller should preset it.
  const QRect none(0, 0, -1, 0);
  if (rect != nullptr) {
    *rect = none;
  }
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  ltn_pagination* pagination = currentHandle();
  // State 0 means that nothing has been laid out yet, so the engine is not asked for a caret even
  // if a handle exists.
  if (pagination == nullptr || mPaginationState == 0) {
    return ltnOk;
  }
  ofc_rect caret{};
  ltn_view_mode mode = LTN_VIEW_MODE_MAIN;
  uint32_t result = engineCall(ltn_pagination_get_cursor_location, pagination, &mode, &caret);
  if (result != ltnOk) {
    qDebug() << "Failed to get cursor location: " << result;
    return result;
  }
  if (rect != nullptr) {
    *rect = toViewRect(caret);
  }
  if (view != nullptr) {
    *view = mode;
  }
  return ltnOk;
}

uint32_t DLTNFile::scrollToCharacter(ltn_pagination* pagination, ltn_view_mode view, uint32_t offset, bool lock) {
  // The lock is created open and taken only on request. With lock false it never owns the mutex,
  // so the unlock further down is skipped and the caller's hold stays in place while scrollTo is
  // emitted.
  Locker locker(mMutex, std::defer_lock);
  if (lock) {
    locker.lock();
  }
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  // The character is located as the range offset to offset + 1, and for the largest value that sum
  // would wrap to 0.
  if (offset == std::numeric_limits<uint32_t>::max()) {
    return ltnErrUnknown;
  }
  ofc_rect found[kRangeRectangles] = {};
  uint32_t count = 0;
  uint32_t result =
      engineCall(ltn_pagination_locate_character_range, pagination, view, offset, offset + 1, found, &count);
  // A call that succeeds without a rectangle is still a failure here, since there is no line to
  // scroll to; an engine error is passed on as it is.
  if (count == 0 || result != ltnOk) {
    return result != ltnOk ? result : ltnErrUnknown;
  }
  // Worked out before the unlock, because the conversion reads the crop, which another thread may
  // change. The first rectangle is enough for a single character.
  const int32_t top = toViewRect(found[0]).top();
  if (locker.owns_lock()) {
    locker.unlock();
  }
  emit scrollTo(0, top);
  return result;
}

// Without a pagination the click is dropped and reported as success. No signal is emitted here, so
// the caller has to update the view after a successful press.
uint32_t DLTNFile::mouseDown(ltn_view_mode view, int32_t x, int32_t y, int clickCount) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  ltn_pagination* pagination = currentHandle();
  if (pagination == nullptr) {
    return ltnOk;
  }
  bool changed = false;
  // Any count other than 1 is sent as a double click, so a third click in a row still selects as
  // the second did.
  const ltn_mouse_flags flags = clickCount == 1 ? LTN_MOUSE_SINGLE_CLICK : LTN_MOUSE_DOUBLE_CLICK;
  return engineCall(ltn_pagination_mouse_down, pagination, view, flags, x, toEngineY(y), &changed);
}

// Shared by move and release, whose engine entries take the same arguments. The engine's changed
// flag is not handed on, and no signal follows; the result code alone reaches the caller.
uint32_t DLTNFile::dragStep(DragEntry step, int32_t x, int32_t y) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  ltn_pagination* pagination = currentHandle();
  bool changed = false;
  return pagination == nullptr ? ltnOk : engineCall(step, pagination, x, toEngineY(y), &changed);
}

uint32_t DLTNFile::mouseMove(int32_t x, int32_t y) { return dragStep(ltn_pagination_mouse_move, x, y); }

uint32_t DLTNFile::mouseUp(int32_t x, int32_t y) { return dragStep(ltn_pagination_mouse_up, x, y); }

// Without a pagination this returns 0 and leaves *info unwritten, so the caller must preset it to
// null and test it as well as the result.
uint32_t DLTNFile::clickInfo(ltn_view_mode view, int32_t x, int32_t y, ltn_click_info** info) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  ltn_pagination* pagination = currentHandle();
  return pagination == nullptr ? ltnOk
                               : engineCall(ltn_pagination_get_click_info, pagination, view, x, toEngineY(y), info);
}

// Uses the caller's pagination, yet y is still a view coordinate and gets the current crop added:
// with cropTop 200, a point at y 30 is looked up at 230.
uint32_t DLTNFile::characterOffsetAtPoint(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y,
                                          uint32_t* offset) {
  Locker locker(mMutex);
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  return engineCall(ltn_pagination_get_character_offset_at_point, pagination, view, x, toEngineY(y), offset);
}
