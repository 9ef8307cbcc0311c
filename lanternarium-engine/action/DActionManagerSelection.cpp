// The action manager's selection and pointer: flat character offsets of the outline and notes views
// turned into the model's selection and back, the text of one block, regions, the caret, and pointer
// events routed so that a press and its release reach the same view.
#include <algorithm>
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/action/ViewModes.h"
#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/view/DEngineView.h"

namespace lanternarium {

namespace {

constexpr uint16_t kTitlePlaceholder = DPowerPointFlattener::kTitlePlaceholder;

// The flattener of a text view; null for other modes or a model without one.
const DPowerPointFlattener* FlattenerOf(IModel* model, lntr_view_mode mode) {
  if (mode == LNTR_VIEW_OUTLINE) return model->GetOutlineViewFlattener();
  if (mode == LNTR_VIEW_NOTES) return model->GetNotesViewFlattener();
  return nullptr;
}

// The flat range of a slide's block: the outline by block, the notes by slide (one entry a slide).
BrmResult BlockRange(const DPowerPointFlattener* flattener, lntr_view_mode mode, uint16_t slide, uint16_t block,
                     uint32_t* start, uint32_t* end) {
  if (mode == LNTR_VIEW_NOTES) return flattener->MapSlideIdToCharOffset(slide, start, end);
  return flattener->MapSlideIdToCharOffset(slide, block, start, end);
}

// The slide, block and flat range of the block holding the offset.
struct FlatBlock {
  uint16_t slide = 0;
  uint16_t block = 0;
  uint32_t start = 0;
  // Exclusive: a block covering offsets 10 to 14 has start 10 and end 15.
  uint32_t end = 0;
};

// Looks up the slide and block first, then asks for that block's range. A failure can leave out
// partly filled, so its fields count only after NO_ERROR.
BrmResult BlockAt(const DPowerPointFlattener* flattener, lntr_view_mode mode, uint32_t offset, FlatBlock* out) {
  uint32_t column = 0;
  BrmResult result = flattener->MapCharOffsetToSlideId(offset, &out->slide, &out->block, &column);
  if (result == NO_ERROR) result = BlockRange(flattener, mode, out->slide, out->block, &out->start, &out->end);
  return result;
}

}  // namespace

// Tells the view from the block number of the selection's start alone. The model is used without a
// check, so callers must have ruled out null first; mode is written only on success.
BrmResult DActionManager::SelectionViewMode(lntr_view_mode* mode) {
  PptSelection selection{};
  const BrmResult result = model->GetSelection(&selection);
  if (result != NO_ERROR) return result;
  if (!IsValidSelection(&selection)) return ssActionErrNoSelection;
  *mode = selection.start.block == kNotesTextBlock ? LNTR_VIEW_NOTES : LNTR_VIEW_OUTLINE;
  return NO_ERROR;
}

// Turns a flat range into offsets relative to one block. Both ends must map to the same block,
// except that the end may also be the exclusive end of the start block. With a block at 10 to 15,
// the range 12 to 15 becomes offsets 2 to 5, even though 15 already maps to the next block.
BrmResult DActionManager::SetSelection(lntr_view_mode mode, uint32_t first, uint32_t end) {
  if (model == nullptr) return generalErrNotInitialized;
  const DPowerPointFlattener* flattener = FlattenerOf(model, mode);
  if (flattener == nullptr) return generalErrInvalidParameter;
  FlatBlock start;
  uint16_t endSlide = 0, endBlock = 0;
  uint32_t column = 0;
  BrmResult result = flattener->MapCharOffsetToSlideId(first, &start.slide, &start.block, &column);
  if (result == NO_ERROR) result = flattener->MapCharOffsetToSlideId(end, &endSlide, &endBlock, &column);
  if (result == NO_ERROR) result = BlockRange(flattener, mode, start.slide, start.block, &start.start, &start.end);
  const bool sameBlock = result == NO_ERROR && endSlide == start.slide && endBlock == start.block;
  if (!sameBlock) {
    // The end may sit on the first position of the block right after the start block.
    FlatBlock next;
    // Accepts the end only where the two blocks touch: it must equal the start block's end and be
    // the very start of the block it maps to. An end further into the next block is refused, so a
    // selection set here does not span blocks.
    const bool atNext = result == NO_ERROR && end == start.end && BlockAt(flattener, mode, end, &next) == NO_ERROR &&
                        next.start == start.end;
    if (!atNext) return result != NO_ERROR && endSlide == start.slide && endBlock == start.block
                            ? result
                            : generalErrInvalidParameter;
  }
  // The offsets below are unsigned, so a start before its block would wrap round to a huge value.
  if (first < start.start) return generalErrInvalidParameter;
  // Both positions name the start block; the clamp keeps an end taken from the next block's first
  // position within it.
  PptSelection selection{{start.slide, start.block, first - start.start},
                         {start.slide, start.block, std::min(end, start.end) - start.start}};
  return model->SetSelection(&selection);
}

// The way back from SetSelection: the range start of each end's block plus the offset inside it. A
// block starting at 10 with offsets 2 to 5 gives 12 to 15. Each output pointer may be null, and
// the flat range is worked out only if first or end is asked for.
BrmResult DActionManager::GetSelection(lntr_view_mode* mode, int32_t* slide, uint32_t* first, uint32_t* end) {
  PptSelection selection{};
  BrmResult result = model != nullptr ? model->GetSelection(&selection) : ssActionErrNoSelection;
  uint16_t count = 0;
  if (result == NO_ERROR && !IsValidSelection(&selection)) result = ssActionErrNoSelection;
  if (result == NO_ERROR && model->GetSlideCount(&count, true) != NO_ERROR) result = ssActionErrNoSelection;
  // The slide is checked against the current count, and a selection that runs over two slides
  // counts as none, because the flat range below is computed for one slide.
  if (result == NO_ERROR && (selection.start.slide >= count || selection.start.slide != selection.end.slide)) {
    result = ssActionErrNoSelection;
  }
  // Whatever failed so far, a missing model included, reaches the caller as this one code.
  if (result != NO_ERROR) result = ssActionErrNoSelection;
  if (result == NO_ERROR && slide != nullptr) *slide = selection.start.slide;
  const lntr_view_mode holder = selection.start.block == kNotesTextBlock ? LNTR_VIEW_NOTES : LNTR_VIEW_OUTLINE;
  // Written on failure too, so the caller must check the result before using mode.
  if (mode != nullptr) *mode = holder;
  // Leaving on failure also keeps a null model away from FlattenerOf, which uses it unchecked.
  if (result != NO_ERROR || (first == nullptr && end == nullptr)) return result;
  const DPowerPointFlattener* flattener = FlattenerOf(model, holder);
  if (flattener == nullptr) return generalErrNotInitialized;
  uint32_t startFrom = 0, endFrom = 0, unused = 0;
  // Start and end are looked up separately because they may lie in different blocks of the slide.
  result = BlockRange(flattener, holder, selection.start.slide, selection.start.block, &startFrom, &unused);
  if (result == NO_ERROR) {
    result = BlockRange(flattener, holder, selection.start.slide, selection.end.block, &endFrom, &unused);
  }
  if (result != NO_ERROR) return result;
  if (first != nullptr) *first = startFrom + selection.start.offset;
  if (end != nullptr) *end = endFrom + selection.end.offset;
  return NO_ERROR;
}

// Gives the block around the offset as an inclusive range: a block from 10 to 15 yields 10 and 14.
// A mode without a flattener, other than the slide view, succeeds with 0 and 0.
BrmResult DActionManager::GetSelectableRange(lntr_view_mode mode, uint32_t offset, uint32_t* first, uint32_t* last) {
  if (model == nullptr) return generalErrNotInitialized;
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  uint32_t a = 0, b = 0;
  const DPowerPointFlattener* flattener = FlattenerOf(model, mode);
  if (flattener != nullptr) {
    FlatBlock block;
    const BrmResult result = BlockAt(flattener, mode, offset, &block);
    if (result != NO_ERROR) return result;
    a = block.start;
    // The test keeps an end of 0 from wrapping when one is subtracted.
    b = block.end > 0 ? block.end - 1 : 0;
  }
  if (first != nullptr) *first = a;
  if (last != nullptr) *last = b;
  return NO_ERROR;
}

// The text of the block holding the offset, from the offset on; the empty title placeholder and
// empty blocks read as one carriage return.
BrmResult DActionManager::GetPlainText(lntr_view_mode mode, uint32_t offset, uint16_t* buffer, uint32_t capacity,
                                       uint32_t* copied) {
  if (buffer == nullptr) return generalErrInvalidParameter;
  if (model == nullptr) return generalErrNotInitialized;
  const DPowerPointFlattener* flattener = FlattenerOf(model, mode);
  if (flattener == nullptr) return generalErrInvalidParameter;
  FlatBlock block;
  BrmResult result = BlockAt(flattener, mode, offset, &block);
  uint32_t id = 0;
  if (result == NO_ERROR) result = model->GetSlideID(block.slide, &id, true);
  ISlide* slide = nullptr;
  if (result == NO_ERROR) result = model->GetSlide(id, &slide);
  if (result == NO_ERROR && slide == nullptr) result = ssActionErrInvalidParam;
  if (result != NO_ERROR) return result;
  uint16_t* text = nullptr;
  uint32_t length = 0;
  if (mode == LNTR_VIEW_NOTES) {
    result = slide->GetNote(&text, &length);
  } else if (block.block != kTitlePlaceholder) {
    // The title placeholder skips this call, so length stays 0 and the branch for empty text below
    // handles it.
    result = slide->GetTextBlockText(block.block, &text, &length);
  }
  // The text has been fetched by now, so the slide reference can go on success and failure alike.
  slide->Release();
  uint32_t count = 0;
  if (result == NO_ERROR && length == 0 && capacity > 0) {
    buffer[0] = 13;
    count = 1;
  } else if (result == NO_ERROR && length > 0) {
    // For a block starting at 10, offset 12 skips two characters; with length 6 and capacity 3 it
    // copies three, with capacity 10 the remaining four. An offset at or past the text's end
    // copies nothing, which also keeps length - from from wrapping.
    const uint32_t from = offset - block.start;
    count = from < length ? std::min(capacity, length - from) : 0;
    std::copy(text + from, text + from + count, buffer);
  }
  // The text array belongs to this method once fetched; when none was fetched the pointer is still
  // null and the delete does nothing.
  delete[] text;
  if (result == NO_ERROR && copied != nullptr) *copied = count;
  return result;
}

BrmResult DActionManager::GetSelectionRegion(DRect** rects, uint32_t* count) {
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  if (model == nullptr) return generalErrNotInitialized;
  lntr_view_mode mode = kNoViewMode;
  BrmResult result = SelectionViewMode(&mode);
  if (result != NO_ERROR) return result;
  if (views[mode] == nullptr) return ssActionErrInvalidParam;
  return views[mode]->GetSelectionRegion(rects, count);
}

BrmResult DActionManager::GetCharOffsetRegion(lntr_view_mode mode, uint32_t first, uint32_t end, DRect** rects,
                                              uint32_t* count) {
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  if (model == nullptr) return generalErrNotInitialized;
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  uint32_t characters = 0;
  const BrmResult result = GetViewCharacterCount(mode, &characters);
  if (result != NO_ERROR) return result;
  // For a mode it doesn't know, GetViewCharacterCount succeeds and leaves the count at 0, so such
  // a mode already fails the first test. Both offsets must lie below the count, which is stricter
  // than ScrollToCharacterRange, where the count itself is accepted. IsViewMode has to come before
  // the array access.
  if (first >= characters || end >= characters || !IsViewMode(mode) || views[mode] == nullptr) {
    return ssActionErrInvalidParam;
  }
  return views[mode]->GetCharOffsetSelectionRegion(PptCharOffsetSelection{first, end}, rects, count);
}

// No view has a caret yet: the view that holds the selection is reported without one.
BrmResult DActionManager::GetCursor(lntr_view_mode* mode, DRect*, bool* has) {
  if (has != nullptr) *has = false;
  if (model == nullptr) return ssActionErrNoSelection;
  lntr_view_mode holder = kNoViewMode;
  const BrmResult result = SelectionViewMode(&holder);
  if (result != NO_ERROR) {
    if (mode != nullptr) *mode = kNoViewMode;
    return result;
  }
  if (views[holder] == nullptr) return ssActionErrInvalidParam;
  if (mode != nullptr) *mode = holder;
  return NO_ERROR;
}

// Goes to the active view, which a successful MouseDown or a restored view state sets; with none
// active the call is refused.
BrmResult DActionManager::MoveInsertionPoint(uint32_t direction, uint32_t flags) {
  if (model == nullptr) return ssActionErrInvalidParam;
  if (!IsViewMode(activeView) || views[activeView] == nullptr) return ssActionErrInvalidParam;
  return HandleError(views[activeView]->MoveInsertionPoint(direction, flags));
}

// Ends a press still open by sending its release to the view that took it, at the last point that
// view accepted. If the release fails, pressPending stays set and the error goes back to the
// caller, which then drops its own action in the mouse and scroll methods.
BrmResult DActionManager::EnsureProperMouseEventSequence() {
  if (!pressPending) return NO_ERROR;
  return MouseUp(activeView, 0, 1, 0, lastPointer, nullptr);
}

BrmResult DActionManager::MouseDown(lntr_view_mode mode, uint32_t button, uint32_t clickKind, uint32_t modifiers,
                                    DPoint point, bool* redraw) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  // Must run before activeView and lastPointer change, since the release of an earlier press is
  // aimed with both.
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = views[mode]->MouseDown(button, clickKind, modifiers, point, redraw);
  if (result == NO_ERROR) {
    // Recorded only once the view has accepted the press, so a refused press leaves no release
    // owed.
    activeView = mode;
    lastPointer = point;
    pressPending = true;
  }
  return HandleError(result);
}

// Forwards only the moves of a drag: a move without a press succeeds and does nothing, and a move
// over another view than the pressed one is an error. The accepted point is kept for a release
// made later by EnsureProperMouseEventSequence.
BrmResult DActionManager::MouseMove(lntr_view_mode mode, uint32_t button, uint32_t clickKind, uint32_t modifiers,
                                    DPoint point, bool* redraw) {
  if (model == nullptr) return ssActionErrInvalidParam;
  if (mode != activeView) return HandleError(ssActionErrNoSelection);
  if (!pressPending) return NO_ERROR;
  if (!IsViewMode(mode) || views[mode] == nullptr) return ssActionErrInvalidParam;
  const BrmResult result = views[mode]->MouseMove(button, clickKind, modifiers, point, redraw);
  if (result == NO_ERROR) lastPointer = point;
  return HandleError(result);
}

// Only the view that took the press may get the release. A second release finds nothing pending
// and succeeds without reaching the view; a failed one leaves the press open.
BrmResult DActionManager::MouseUp(lntr_view_mode mode, uint32_t button, uint32_t clickKind, uint32_t modifiers,
                                  DPoint point, bool* redraw) {
  if (!IsViewMode(mode) || model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  if (mode != activeView) return HandleError(ssActionErrNoSelection);
  if (!pressPending) return NO_ERROR;
  const BrmResult result = views[mode]->MouseUp(button, clickKind, modifiers, point, redraw);
  if (result == NO_ERROR) {
    lastPointer = point;
    pressPending = false;
  }
  return HandleError(result);
}

// Hovering with a press still open first ends that press, possibly in a different view.
BrmResult DActionManager::MouseOver(lntr_view_mode mode, DPoint point) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = views[mode]->MouseOver(point);
  return HandleError(result);
}

}  // namespace lanternarium
