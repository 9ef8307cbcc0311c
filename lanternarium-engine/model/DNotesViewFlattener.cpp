/*
 * Fills the notes flow and finds paragraph starts in it. The model gets the first chance to fill
 * the list; if that fails, the slides are walked in index order and their note lengths read. The
 * model pointer is kept because a paragraph lookup goes back from the flat offset to the entry's
 * slide.
 */
#include "lanternarium-engine/model/DNotesViewFlattener.h"

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium {

BrmResult DNotesViewFlattener::Initialize(IDataProvider* newModel) {
  if (newModel == nullptr) return generalErrNULLPointer;
  Reset();
  model = newModel;
  if (model->FlattenNoteText(GetBlocks()) == NO_ERROR) return NO_ERROR;
  // Drops whatever the failed call may have left in the list, since the walk only appends.
  Reset();
  return InitializeBruteForce(model);
}

BrmResult DNotesViewFlattener::InitializeBruteForce(IDataProvider* newModel) {
  if (newModel == nullptr) return generalErrNULLPointer;
  model = newModel;
  uint16_t slides = 0;
  BrmResult result = model->GetSlideCount(&slides, true);
  for (uint16_t i = 0; result == NO_ERROR && i < slides; ++i) {
    uint32_t id = 0, length = 0;
    ISlide* slide = nullptr;
    bool has = false;
    result = model->GetSlideID(i, &id, true);
    if (result == NO_ERROR) result = model->GetSlide(id, &slide);
    if (result == NO_ERROR && slide == nullptr) result = generalErrNULLPointer;
    if (result != NO_ERROR) return result;
    result = slide->HasNote(&has);
    if (result == NO_ERROR && has) result = slide->GetNote(nullptr, &length);
    // Released before the result is tested, so a failed read keeps no reference; the loop
    // condition then ends the walk.
    slide->Release();
    if (result == NO_ERROR) result = AddToList(id, i, kNotesBlock, kNoColumn, length);
  }
  return result;
}

BrmResult DNotesViewFlattener::MapCharOffsetToParaStartOffset(uint32_t offset, uint32_t* paragraphStart) {
  if (paragraphStart == nullptr) return generalErrNULLPointer;
  CharacterBlock* entry = nullptr;
  uint32_t start = 0;
  BrmResult result = FindOffset(offset, &entry, &start);
  if (result != NO_ERROR) return result;
  if (offset == start) {
    *paragraphStart = start;
    return NO_ERROR;
  }
  if (model == nullptr) return generalErrNotInitialized;
  ISlide* slide = nullptr;
  result = model->GetSlide(entry->slideId, &slide);
  if (result != NO_ERROR) return result;
  if (slide == nullptr) return generalErrNULLPointer;
  uint32_t first = 0, end = 0;
  // The slide counts from the note's own start: with an entry at 21, offset 30 asks about 9, and a
  // first of 5 gives 26.
  result = slide->GetNoteBlockParagraphBounds(kNotesBlock, offset - start, &first, &end);
  slide->Release();
  if (result == ssdmErrNotImplemented) return 0x07372AFE;
  if (result != NO_ERROR) return result;
  *paragraphStart = start + first;
  return NO_ERROR;
}

}  // namespace lanternarium
