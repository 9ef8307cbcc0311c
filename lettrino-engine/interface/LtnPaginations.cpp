// The ltn_ pagination functions: making and releasing a pagination, laying it out chunk by chunk
// and drawing it into the caller's buffer.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/model/IModel.h"

using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckPointers;

namespace lettrino {

namespace ltn_paginations {

// The pagination handle's checks: its null pointers, then the engine state of the call's row.
ltn_result CheckPagination(LtnCall call, ltn_pagination* pagination, std::initializer_list<const void*> required) {
  ltn_result result = LtnCheckPointers(call, pagination, required);
  if (result != NO_ERROR) return result;
  if (pagination->engine == nullptr) return generalErrNULLPointer;
  return pagination->engine->VerifyEngineState(LtnCheck(call).state);
}

// The main-text character whose box holds the point: the offset at the point or the one before
// it (the offset at a point is the nearer edge of a character). False when neither holds it.
bool CharacterUnderPoint(DActionManager* manager, DPagination* pagination, int32_t x, int32_t y, uint32_t* hit) {
  uint32_t offset = 0;
  if (manager->GetCharOffsetAtPoint(pagination, LTN_VIEW_MODE_MAIN, x, y, &offset) != NO_ERROR) return false;
  for (uint32_t candidate : {offset, offset - 1}) {
    if (candidate == UINT32_MAX) continue;
    ofc_rect rects[3] = {};
    uint32_t count = 0;
    if (manager->LocateCharacterRange(pagination, LTN_VIEW_MODE_MAIN, candidate, candidate + 1, rects, &count) !=
        NO_ERROR) {
      continue;
    }
    for (uint32_t i = 0; i < count && i < 3; ++i) {
      const ofc_rect& r = rects[i];
      if (x >= r.x && x - r.x < r.width && y >= r.y && y - r.y < r.height) {
        *hit = candidate;
        return true;
      }
    }
  }
  return false;
}

// A note reference's kind, the note's view mode and its range in that view; false for any other
// character.
bool NoteUnderReference(IModel* model, uint32_t cp, ltn_click_info* info) {
  IDataProvider::DCharType type = IDataProvider::kCharNothing;
  if (model->GetCharType(kDomainMain, cp, &type, nullptr) != NO_ERROR) return false;
  unsigned start = 0, end = 0;
  BrmResult rc = NO_ERROR;
  switch (type) {
    case IDataProvider::kCharFootnoteReference:
      info->kind = LTN_CLICK_FOOTNOTE_REFERENCE;
      info->target = LTN_VIEW_MODE_FOOTNOTES;
      rc = model->GetFootnoteRange(kDomainMain, cp, &start, &end);
      break;
    case IDataProvider::kCharEndnoteReference:
      info->kind = LTN_CLICK_ENDNOTE_REFERENCE;
      info->target = LTN_VIEW_MODE_ENDNOTES;
      rc = model->GetEndnoteRange(kDomainMain, cp, &start, &end);
      break;
    case IDataProvider::kCharCommentReference:
      info->kind = LTN_CLICK_COMMENT_REFERENCE;
      info->target = LTN_VIEW_MODE_COMMENTS;
      rc = model->GetAnnotationRange(kDomainMain, cp, &start, &end);
      break;
    default:
      return false;
  }
  if (rc != NO_ERROR) return false;
  info->targetStart = start;
  info->targetEnd = end;
  return true;
}

}  // namespace ltn_paginations

}  // namespace lettrino

using lettrino::ltn_paginations::CheckPagination;

extern "C" {

ltn_result ltn_file_initialize_word_wrap_pagination(ltn_file* file, const ltn_pagination_settings* settings,
                                                    int32_t chunk, ltn_pagination** out) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileInitializeWordWrapPagination, file, {settings, out});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = lettrino::EngineOf(file);
  return lettrino::MakeHandle(
      engine, out,
      [&](ltn_pagination* record) { return engine->CreateWordWrapPagination(*settings, chunk, record); },
      [](ltn_pagination*) {});
}

ltn_result ltn_release_pagination(ltn_pagination** pagination) {
  return lettrino::ReleaseHandle(pagination, [](ltn_pagination* record) -> ltn_result {
    if (record->engine == nullptr || record->pagination == nullptr) return NO_ERROR;
    ltn_result result = record->engine->VerifyEngineState(LtnCheck(LtnCall::kReleasePagination).state);
    if (result != NO_ERROR) return result;
    return record->engine->GetActionManager()->ReleasePagination(&record->pagination);
  });
}

ltn_result ltn_pagination_process_chunk(ltn_pagination* pagination, uint32_t* progress) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationProcessChunk, pagination, {});
  if (result != NO_ERROR) return result;
  uint32_t ignored = 0;
  return pagination->engine->GetActionManager()->PaginateChunk(pagination->pagination,
                                                                progress != nullptr ? progress : &ignored);
}

ltn_result ltn_pagination_get_settings(ltn_pagination* pagination, ltn_pagination_settings* settings) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationGetSettings, pagination, {settings});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetPaginationSettings(pagination->pagination, settings);
}

ltn_result ltn_pagination_get_view_height(ltn_pagination* pagination, ltn_view_mode view, int32_t* height) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationGetViewHeight, pagination, {height});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetViewHeight(pagination->pagination, view, height);
}

ltn_result ltn_pagination_render(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y, void* buffer,
                                 int32_t width, int32_t height, const ofc_rect* rect) {
  const ltn_result result = LtnCheckPointers(LtnCall::kPaginationRender, pagination);
  if (result != NO_ERROR) return result;
  if (pagination->engine == nullptr) return generalErrNULLPointer;
  return pagination->engine->Render(pagination, view, x, y, buffer, width, height, rect);
}

ltn_result ltn_pagination_get_cursor_location(ltn_pagination* pagination, ltn_view_mode* view, ofc_rect* rect) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationGetCursorLocation, pagination, {view, rect});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetCursorLocation(pagination->pagination, view, rect);
}

ltn_result ltn_pagination_get_character_offset_at_point(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                                        int32_t y, uint32_t* offset) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationGetCharacterOffsetAtPoint, pagination, {offset});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->GetCharOffsetAtPoint(pagination->pagination, view, x, y, offset);
}

ltn_result ltn_pagination_locate_character_range(ltn_pagination* pagination, ltn_view_mode view, uint32_t start,
                                                 uint32_t end, ofc_rect* rects, uint32_t* count) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationLocateCharacterRange, pagination, {rects, count});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->LocateCharacterRange(pagination->pagination, view, start, end, rects,
                                                                      count);
}

ltn_result ltn_pagination_move_insertion_point(ltn_pagination* pagination, ltn_move_direction_type direction,
                                               ltn_navigation_flags flags) {
  const ltn_result checked = LtnCheckPointers(LtnCall::kPaginationMoveInsertionPoint, pagination);
  if (checked != NO_ERROR) return checked;
  // Only the larger unit and extension are flags a caller may give.
  if (flags > 3) return generalErrInvalidParameter;
  const ltn_result result = CheckPagination(LtnCall::kPaginationMoveInsertionPoint, pagination, {});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->MoveInsertionPoint(pagination->pagination,
                                                                     static_cast<uint32_t>(direction), flags | 4u);
}

ltn_result ltn_file_set_highlight_color(ltn_file* file, const ofc_rgb_value* color) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileSetHighlightColor, file, {color});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = lettrino::EngineOf(file);
  result = engine->VerifyEngineState(LtnCheck(LtnCall::kFileSetHighlightColor).state);
  if (result != NO_ERROR) return result;
  // White has no secondary colour to show a selection over it.
  if (color->red == 255 && color->green == 255 && color->blue == 255) return generalErrInvalidParameter;
  engine->SetHighlightColor(*color);
  return NO_ERROR;
}

ltn_result ltn_pagination_mouse_down(ltn_pagination* pagination, ltn_view_mode view, ltn_mouse_flags flags, int32_t x,
                                     int32_t y, bool* changed) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationMouseDown, pagination, {changed});
  if (result != NO_ERROR) return result;
  // The highest click bit wins.
  const uint32_t clicks = (flags & 4) != 0 ? 3 : (flags & 2) != 0 ? 2 : (flags & 1) != 0 ? 1 : 0;
  if (clicks == 0) return generalErrInvalidParameter;
  return pagination->engine->GetActionManager()->MouseDown(pagination->pagination, view, 0, clicks, 0, DPoint{x, y},
                                                           changed);
}

ltn_result ltn_pagination_mouse_move(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationMouseMove, pagination, {changed});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->MouseMove(pagination->pagination, DPoint{x, y}, changed);
}

ltn_result ltn_pagination_mouse_up(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationMouseUp, pagination, {changed});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->MouseUp(pagination->pagination, DPoint{x, y}, changed);
}

ltn_result ltn_pagination_select_line(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationSelectLine, pagination, {});
  if (result != NO_ERROR) return result;
  return pagination->engine->GetActionManager()->SelectLine(pagination->pagination, view, DPoint{x, y});
}

// What lies under a point: the note, endnote or comment whose reference is tapped in the main
// text; nothing (kind 0) elsewhere. Text boxes, links and objects are not reported yet.
ltn_result ltn_pagination_get_click_info(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y,
                                         ltn_click_info** info) {
  const ltn_result result = CheckPagination(LtnCall::kPaginationGetClickInfo, pagination, {info});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = pagination->engine;
  engine->ClearClickInfo();
  ltn_click_info* record = engine->GetClickInfo();
  *info = record;
  lettrino::DActionManager* manager = engine->GetActionManager();
  lettrino::IModel* model = manager != nullptr ? manager->GetModel() : nullptr;
  uint32_t cp = 0;
  if (view != LTN_VIEW_MODE_MAIN || model == nullptr ||
      !lettrino::ltn_paginations::CharacterUnderPoint(manager, pagination->pagination, x, y, &cp)) {
    return NO_ERROR;
  }
  ltn_click_info found{};
  if (lettrino::ltn_paginations::NoteUnderReference(model, cp, &found)) *record = found;
  return NO_ERROR;
}

}  // extern "C"
