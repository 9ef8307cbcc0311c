// The ltn_ document-file functions.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckPointers;

extern "C" {

ltn_result ltn_file_open_file(ltn_file* file, const uint16_t* path, const uint16_t* password,
                              ltn_file_signature* signature, ltn_file_format_type* format) {
  const ltn_result result = LtnCheckPointers(LtnCall::kFileOpenFile, file, {path});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->OpenFile(path, password, signature, format);
}

ltn_result ltn_file_close_file(ltn_file* file) {
  if (file == nullptr) return NO_ERROR;
  return EngineOf(file)->CloseFile();
}

ltn_result ltn_file_is_file_changed(ltn_file* file, bool* changed) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileIsFileChanged, file, {changed});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = EngineOf(file);
  result = engine->VerifyEngineState(LtnCheck(LtnCall::kFileIsFileChanged).state);
  if (result != NO_ERROR) return result;
  return engine->GetActionManager()->IsFileChanged(changed);
}

}  // extern "C"
