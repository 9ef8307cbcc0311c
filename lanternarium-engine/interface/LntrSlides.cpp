// The lntr_ entries of one family. Slides: counts, titles, sizes, notes, outlines, and slide edits.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// Reads slide data and edits the slide list through the engine. Each entry has its handle checked,
// and some also a required output pointer, before the arguments go on unchanged; slide numbers and
// capacities are not examined here, so range errors come from the engine. Inserting, duplicating
// or deleting a slide can make slide numbers and counts fetched earlier out of date.
lntr_result lntr_get_slide_count(lntr_file_instance file, int32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetSlideCount, file, {count});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetSlideCount(count);
}

lntr_result lntr_get_slide_title(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  // Just the handle is checked, unlike in lntr_get_document_name: a null buffer reaches
  // GetSlideTitle, which decides the result.
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetSlideTitle, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetSlideTitle(slide, buffer, capacity, needed);
}

lntr_result lntr_get_slide_dimensions(lntr_file_instance file, int32_t slide, int32_t* width, int32_t* height) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetSlideDimensions, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetSlideDimensions(slide, width, height);
}

lntr_result lntr_slide_has_note(lntr_file_instance file, int32_t slide, bool* has) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kSlideHasNote, file, {has});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->SlideHasNote(slide, has);
}

lntr_result lntr_get_slide_note(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity, int32_t start, int32_t* needed) {
  // A note of 10 units reports 12 in needed, one more than the other text calls would, because a
  // carriage return is added before the 0.
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetSlideNote, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetSlideNote(slide, buffer, capacity, start, needed);
}

lntr_result lntr_get_slide_outline(lntr_file_instance file, int32_t slide, lntr_outline_element** out) {
  // Free the outline before releasing the instance: lntr_free_slide_outline needs the handle too
  // and returns without freeing anything when it is null.
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetSlideOutline, file, {out});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetSlideOutline(slide, out);
}

lntr_result lntr_file_insert_slide(lntr_file_instance file, int32_t index) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileInsertSlide, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileInsertSlide(index);
}

lntr_result lntr_file_duplicate_slide(lntr_file_instance file, int32_t index) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileDuplicateSlide, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileDuplicateSlide(index);
}

lntr_result lntr_file_delete_slide(lntr_file_instance file, int32_t index) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileDeleteSlide, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileDeleteSlide(index);
}

lntr_result lntr_file_set_slide_order(lntr_file_instance file, const uint32_t* order) {
  // The array carries no length, so it must hold as many entries as there are slides at the time
  // of the call. With three slides {2, 0, 1} is a valid order, while {0, 0, 1} repeats a slide and
  // {0, 1, 3} goes past the last one; both are ignored.
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSetSlideOrder, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSetSlideOrder(order);
}

}  // extern "C"
