// The ltn_ find and replace functions. A replace-all sequence holds the engine's replace-all flag
// from its first step until a step reports the end of the document's search, the find is ended,
// or the document is closed or suspended; meanwhile every call whose state check includes the
// flag is refused.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "package/interface/TextBuffer.h"
#include "platform/core/VString.h"

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheckFile;

namespace lettrino {

namespace ltn_find {

// Checks and forwards the find and replace calls to the engine's action manager. A caller
// initializes the search, sets its texts, then steps through it with find, replace or replace-all
// and finally ends it; highlighting all matches is a separate pair of calls, MultiFind and
// EndMultiFind. Texts arrive as UTF-16 and are copied into local strings that last for the one
// call. The engine's replace-all flag is the state these functions share.
constexpr uint32_t kProcedureFlagsMax = 7;
constexpr uint32_t kFindReplaceFlagsMax = 3;

}  // namespace ltn_find

}  // namespace lettrino

extern "C" {

ltn_result ltn_file_initialize_find_replace(ltn_file* file, ltn_find_procedure_flags flags, uint32_t start) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileInitializeFindReplace, file, {});
  if (result != NO_ERROR) return result;
  // The limit itself is allowed: 7 passes and 8 is refused.
  if (flags > lettrino::ltn_find::kProcedureFlagsMax) return generalErrInvalidParameter;
  return EngineOf(file)->GetActionManager()->InitializeFindReplace(flags, start);
}

ltn_result ltn_file_set_find_replace_parameters(ltn_file* file, const uint16_t* find, const uint16_t* replace,
                                                ltn_find_replace_flags flags) {
  ltn_result result = LtnCheckFile(LtnCall::kFileSetFindReplaceParameters, file, {find});
  if (result != NO_ERROR) return result;
  // Reading the first unit relies on the null check just made. An empty search text is refused, as
  // are flags above 3.
  if (flags > lettrino::ltn_find::kFindReplaceFlagsMax || find[0] == 0) return generalErrInvalidParameter;
  VString findText;
  VString replaceText;
  result = findText.Copy(find, VString::kEncodingUTF16LE);
  if (result == NO_ERROR && replace != nullptr) result = replaceText.Copy(replace, VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // A null replacement stays null, while an empty one arrives as a pointer to an empty string, so
  // the manager can tell the two apart.
  return EngineOf(file)->GetActionManager()->SetFindReplaceParameters(
      &findText, replace != nullptr ? &replaceText : nullptr, flags);
}

ltn_result ltn_file_find_next(ltn_file* file, ltn_find_status* status) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileFindNext, file, {status});
  if (result != NO_ERROR) return result;
  uint32_t found = LTN_FIND_NOT_FOUND;
  const ltn_result step = EngineOf(file)->GetActionManager()->FindNext(&found);
  // The result goes through a local, so the caller's status keeps its old value when the step
  // fails.
  if (step == NO_ERROR) *status = static_cast<ltn_find_status>(found);
  return step;
}

ltn_result ltn_file_replace(ltn_file* file, ltn_find_status* status) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileReplace, file, {status});
  if (result != NO_ERROR) return result;
  uint32_t found = LTN_FIND_NOT_FOUND;
  const ltn_result step = EngineOf(file)->GetActionManager()->Replace(&found);
  if (step == NO_ERROR) *status = static_cast<ltn_find_status>(found);
  return step;
}

ltn_result ltn_file_do_replace_all(ltn_file* file, ltn_find_status* status, uint32_t* replaced) {
  ltn_result result = lettrino::LtnCheckPointers(LtnCall::kFileDoReplaceAll, file, {status, replaced});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = EngineOf(file);
  // The row of this call has to skip the replace-all check. The flag is still set from the
  // previous step, so the second step of a sequence would otherwise be refused with 0x07370A08.
  result = engine->VerifyEngineState(lettrino::LtnCheck(LtnCall::kFileDoReplaceAll).state);
  if (result != NO_ERROR) {
    // A refused step also ends a running sequence, so the flag does not go on blocking other
    // calls.
    engine->SetReplaceAllInProgress(false);
    return result;
  }
  // Set before the work starts, so the flag is already in force while the step runs.
  engine->SetReplaceAllInProgress(true);
  uint32_t found = LTN_FIND_NOT_FOUND;
  result = engine->GetActionManager()->ReplaceAll(&found, replaced);
  if (result == NO_ERROR) *status = static_cast<ltn_find_status>(found);
  // The action manager may have closed the document after a failure.
  if (result != NO_ERROR || found == LTN_FIND_COMPLETE || !engine->IsFileOpen()) engine->SetReplaceAllInProgress(false);
  // After a successful step with a status other than LTN_FIND_COMPLETE and the document still
  // open, the flag stays set. The caller then goes on with another step or calls
  // ltn_file_end_find_replace.
  return result;
}

ltn_result ltn_file_end_find_replace(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileEndFindReplace, file, {});
  if (result != NO_ERROR) return result;
  // Cleared before the manager is called, so the flag is dropped even if EndFindReplace fails. The
  // row has to skip the replace-all check, or a running sequence could not be ended here.
  EngineOf(file)->SetReplaceAllInProgress(false);
  return EngineOf(file)->GetActionManager()->EndFindReplace();
}

ltn_result ltn_file_get_default_find_string(ltn_file* file, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  ltn_result result = LtnCheckFile(LtnCall::kFileGetDefaultFindString, file, {});
  if (result != NO_ERROR) return result;
  VString text;
  result = EngineOf(file)->GetActionManager()->GetDefaultFindString(&text);
  // The buffer, its capacity and the needed size were not part of the null check above; they go to
  // the conversion as the caller gave them.
  return result != NO_ERROR ? result : ::VstringToBuffer(text, buffer, capacity, needed);
}

ltn_result ltn_file_find_highlight_all(ltn_file* file, const uint16_t* text, ltn_view_mode view, uint32_t* first,
                                       uint32_t* last, ltn_find_result** results, uint32_t* count) {
  ltn_result result = LtnCheckFile(LtnCall::kFileFindHighlightAll, file, {text, first, last, results, count});
  if (result != NO_ERROR) return result;
  VString findText;
  result = findText.Copy(text, VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // The manager writes straight into the caller's outputs, unlike in ltn_file_find_next, where a
  // local stands between.
  return EngineOf(file)->GetActionManager()->MultiFind(findText, view, first, last, results, count);
}

ltn_result ltn_file_stop_find(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileStopFind, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->EndMultiFind();
}

}  // extern "C"
