// The slide queries (count, title, size, notes, outline) and the slide edits: insert, duplicate,
// delete and reorder.
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PptSelection.h"

namespace lanternarium {

// Answers questions about single slides and carries out edits on the slide list. Queries take a
// position among the displayable slides, which SlideIdOf checks and turns into the model's slide
// id; SlideAt goes on to fetch the slide object, which the caller must release. Query failures are
// returned as they are, while the results of the model's edits pass through HandleError, which may
// close the presentation.
BrmResult DActionManager::GetDisplayableSlideCount(uint16_t* count) {
  if (count == nullptr || model == nullptr) return ssActionErrInvalidParam;
  return model->GetSlideCount(count, true);
}

BrmResult DActionManager::SlideIdOf(int32_t index, uint32_t* id) {
  if (model == nullptr) return ssActionErrInvalidParam;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return result;
  // With three displayable slides, indexes 0 to 2 pass and 3 is refused. The check also makes the
  // cast to 16 bits below lossless.
  if (index < 0 || index >= count) return ssActionErrInvalidParam;
  return model->GetSlideID(static_cast<uint16_t>(index), id, true);
}

// If the index is refused, slide is not written, so callers set their pointer to null beforehand.
// A model that reports success but gives no slide is turned into an error, so success here means a
// usable pointer.
BrmResult DActionManager::SlideAt(int32_t index, ISlide** slide) {
  uint32_t id = 0;
  BrmResult result = SlideIdOf(index, &id);
  if (result != NO_ERROR) return result;
  *slide = nullptr;
  result = model->GetSlide(id, slide);
  if (result == NO_ERROR && *slide == nullptr) result = ssActionErrInvalidParam;
  return result;
}

BrmResult DActionManager::GetSlideTitle(uint16_t index, VString* title) {
  if (title == nullptr) return ssActionErrInvalidParam;
  uint32_t id = 0;
  BrmResult result = SlideIdOf(index, &id);
  if (result != NO_ERROR) return result;
  return model->GetSlideTitle(id, title);
}

BrmResult DActionManager::GetSlideDimension(uint16_t index, uint32_t* width, uint32_t* height) {
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  uint32_t w = 0;
  uint32_t h = 0;
  result = slide->GetDimensions(&w, &h);
  slide->Release();
  // The sizes are written only on success, and either output may be null if the caller does not
  // want it.
  if (result == NO_ERROR && width != nullptr) *width = w;
  if (result == NO_ERROR && height != nullptr) *height = h;
  return result;
}

BrmResult DActionManager::HasNote(int32_t index, bool* has) {
  if (index < 0 || index > 0xFFFF) return ssActionErrInvalidParam;
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  result = slide->HasNote(has);
  slide->Release();
  return result;
}

BrmResult DActionManager::GetSlideNoteLength(int32_t index, uint32_t* length) {
  if (length == nullptr) return generalErrNULLPointer;
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  if (result != NO_ERROR) return result;
  // With a null buffer the call asks only for the length of the note.
  result = slide->GetNote(nullptr, length);
  slide->Release();
  return result;
}

BrmResult DActionManager::GetSlideNoteInParts(int32_t index, uint32_t start, uint16_t* buffer, uint32_t capacity,
                                              uint32_t* length) {
  if (model == nullptr || index < 0 || index > 0xFFFF) return ssActionErrInvalidParam;
  ISlide* slide = nullptr;
  BrmResult result = SlideAt(index, &slide);
  uint32_t copied = 0;
  uint32_t noteLength = 0;
  // A null buffer is passed on with capacity 0, whatever capacity the caller gave.
  if (result == NO_ERROR) result = slide->GetNoteInParts(start, buffer, buffer != nullptr ? capacity : 0, &copied);
  if (result == NO_ERROR) result = slide->GetNote(nullptr, &noteLength);
  bool returnWritten = false;
  if (result == NO_ERROR && buffer != nullptr) {
    // The carriage return and the terminating 0 after the note, where they fall inside this part and
    // inside the buffer.
    if (start <= noteLength && noteLength - start < copied && noteLength - start < capacity) {
      // With noteLength 5, start 0, copied 6 and capacity 10, the carriage return goes to
      // buffer[5], the 0 below goes to buffer[6] and the reported length is 7. The tests for start
      // come first because the subtraction is unsigned and would wrap for a part that begins past
      // the note.
      buffer[noteLength - start] = 13;
      returnWritten = true;
    }
    if (start <= noteLength + 1 && noteLength + 1 - start <= copied && noteLength + 1 - start < capacity) {
      buffer[noteLength + 1 - start] = 0;
    }
  }
  // The extra one counts the terminating 0 after a written carriage return. It is also added when
  // there is no buffer.
  if (length != nullptr) *length = buffer == nullptr || returnWritten ? copied + 1 : copied;
  // slide is still null if the index was refused, and the steps above were then skipped.
  if (slide != nullptr) slide->Release();
  return result;
}

BrmResult DActionManager::GetSlideOutline(int32_t index, SlideOutlineData** items, int32_t* count) {
  if (model == nullptr) return ssActionErrInvalidParam;
  return model->GetSlideOutline(index, items, count);
}

// The items go back to the model that filled them, so call this while the same presentation is
// open.
void DActionManager::ReleaseSlideOutline(SlideOutlineData** items) {
  if (model != nullptr) model->ReleaseSlideOutline(items);
}

BrmResult DActionManager::InsertSlideAtIndex(int32_t index) {
  if (model == nullptr) return ssActionErrInvalidParam;
  // A failed insert other than the no-selection code, or a view error cured by a redraw, closes
  // the presentation.
  return HandleError(model->InsertSlideAtIndex(index));
}

BrmResult DActionManager::DuplicateSlide() {
  if (model == nullptr) return ssActionErrInvalidParam;
  PptSelection selection{};
  BrmResult result = model->GetSelection(&selection);
  // Failing to read the selection goes through the error policy, unlike an invalid selection,
  // which is refused below without it.
  if (result != NO_ERROR) return HandleError(result);
  // Without a slide to act on the request is refused; the document stays open.
  if (!IsValidSelection(&selection)) return ssActionErrInvalidParam;
  return HandleError(model->DuplicateSlide());
}

BrmResult DActionManager::DeleteSlide() {
  if (model == nullptr) return ssActionErrInvalidParam;
  PptSelection selection{};
  BrmResult result = model->GetSelection(&selection);
  if (result != NO_ERROR) return HandleError(result);
  // Without a slide to act on the request is refused; the document stays open.
  if (!IsValidSelection(&selection)) return ssActionErrInvalidParam;
  return HandleError(model->DeleteSlide());
}

BrmResult DActionManager::SetSlideOrder(const uint32_t* order) {
  if (model == nullptr) return HandleError(ssActionErrInvalidParam);
  // A null order is returned directly and leaves the presentation open, while failures further
  // down go through HandleError.
  if (order == nullptr) return generalErrNULLPointer;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result != NO_ERROR) return HandleError(result);
  uint32_t* ids = new (std::nothrow) uint32_t[count + 1u];
  if (ids == nullptr) return HandleError(ssResourcesErrMemoryError);
  for (uint16_t position = 0; position < count && result == NO_ERROR; ++position) {
    // Positions are turned into slide ids, which is what the model's SetSlideOrder takes. If the
    // slides have ids 10, 11 and 12, the order {2, 0, 1} becomes {12, 10, 11}. The caller must
    // supply one entry for each displayable slide, because count entries are read. The first
    // failed lookup stops the loop, and the model's order is then left alone.
    result = model->GetSlideID(static_cast<uint16_t>(order[position]), &ids[position], true);
  }
  if (result == NO_ERROR) result = model->SetSlideOrder(ids);
  delete[] ids;
  return HandleError(result);
}

}  // namespace lanternarium
