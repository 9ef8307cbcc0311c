// The lntr_ entries of one family. Find and replace.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// Slide and outline searches have separate check rows and separate engine methods, so a change to
// one does not carry over to the other. The start position is not checked here.
lntr_result lntr_file_initialize_slide_find_replace(lntr_file_instance file, int32_t start, lntr_find_procedure_flags flags) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileInitializeSlideFindReplace, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileInitializeSlideFindReplace(start, flags);
}

lntr_result lntr_file_initialize_outline_find_replace(lntr_file_instance file, int32_t start, lntr_find_procedure_flags flags) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileInitializeOutlineFindReplace, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileInitializeOutlineFindReplace(start, flags);
}

// Neither text is handed to the check, so a null search or replacement is for the engine to accept
// or refuse.
lntr_result lntr_file_set_find_replace_parameters(lntr_file_instance file, const uint16_t* search, const uint16_t* replacement, lntr_find_replace_flags flags) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSetFindReplaceParameters, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSetFindReplaceParameters(search, replacement, flags);
}

// Status and result are not handed to the check, and neither are the outputs of the two replace
// entries below. When the check fails nothing is written to them, so read them only after
// NO_ERROR.
lntr_result lntr_file_find_next(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileFindNext, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileFindNext(status, result);
}

lntr_result lntr_file_replace(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileReplace, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileReplace(status, result);
}

lntr_result lntr_file_do_replace_all(lntr_file_instance file, lntr_find_status* status, int32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileDoReplaceAll, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileDoReplaceAll(status, count);
}

// The region is in the required list, so a null one can be refused before the engine is asked,
// unlike the outputs of the find and replace steps above.
lntr_result lntr_file_get_found_region(lntr_file_instance file, lntr_find_region* region) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileGetFoundRegion, file, {region});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileGetFoundRegion(region);
}

lntr_result lntr_file_end_find_replace(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileEndFindReplace, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileEndFindReplace();
}

// The list holds the three pointers in argument order and leaves out first and last, which are
// plain numbers. If both search and count are null, the search is the one that stops the call.
// Find judges the range.
lntr_result lntr_find(lntr_file_instance file, const uint16_t* search, int32_t first, int32_t last, lntr_find_info** info, int32_t* count) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFind, file, {search, info, count});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->Find(search, first, last, info, count);
}

// Count and regions are both handed to the check, so the engine need not be reached when either is
// null.
lntr_result lntr_get_found_regions(lntr_file_instance file, int32_t* count, lntr_find_region** regions) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetFoundRegions, file, {count, regions});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetFoundRegions(count, regions);
}

// The slide is a number and cannot be covered by the pointer check, so a slide out of range is for
// GetFoundNoteOffsets to judge.
lntr_result lntr_get_found_note_offsets(lntr_file_instance file, int32_t slide, int32_t* count, int32_t** offsets) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetFoundNoteOffsets, file, {count, offsets});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetFoundNoteOffsets(slide, count, offsets);
}

// The only error a caller can get here comes from the check. Once that passes the answer is
// NO_ERROR, so it does not tell whether a search was running.
lntr_result lntr_stop_find(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kStopFind, file);
  if (checked != NO_ERROR) return checked;
  EngineOf(file)->StopFind();  // its answer is not passed on
  return NO_ERROR;
}

}  // extern "C"
