// The lntr_ entries of one family. Text entry, clipboard, undo and redo, promote and demote.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// The checks come before EngineOf, so the handle is only used once its row has passed; any other
// answer goes back unchanged and the engine is not called. The text is not handed to the check, so
// a null one is not caught here and is left to FileEnterText.
lntr_result lntr_file_enter_text(lntr_file_instance file, const uint16_t* text) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileEnterText, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileEnterText(text);
}

lntr_result lntr_file_enter_control_character(lntr_file_instance file, lntr_control_char character, bool shift) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileEnterControlCharacter, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileEnterControlCharacter(character, shift);
}

// Neither count nor files is handed to the check, so a rule that ties the two together, such as a
// null array with a count of 0, has to be kept by FileCut. The same holds for the copy below.
lntr_result lntr_file_cut(lntr_file_instance file, int32_t count, lntr_clipboard* files) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileCut, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileCut(count, files);
}

lntr_result lntr_file_copy(lntr_file_instance file, int32_t count, lntr_clipboard* files) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileCopy, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileCopy(count, files);
}

// The clipboard stands in the required list, unlike the files of cut and copy: with a good handle
// and a null clipboard the row's check can answer 0x07370003 before FilePaste runs.
lntr_result lntr_file_paste(lntr_file_instance file, lntr_clipboard* clipboard) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFilePaste, file, {clipboard});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FilePaste(clipboard);
}

lntr_result lntr_file_undo(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileUndo, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileUndo();
}

lntr_result lntr_file_redo(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileRedo, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileRedo();
}

lntr_result lntr_file_promote(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFilePromote, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FilePromote();
}

lntr_result lntr_file_demote(lntr_file_instance file) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileDemote, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileDemote();
}

// Only the handle is handed to the check. The possible pointer goes on as given, so
// IsEditTypePossible must deal with a null one, and on a failed check the caller's bool keeps its
// old value.
lntr_result lntr_file_is_edit_type_possible(lntr_file_instance file, lntr_conditional_edit_type kind, bool* possible) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileIsEditTypePossible, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->IsEditTypePossible(kind, possible);
}

}  // extern "C"
