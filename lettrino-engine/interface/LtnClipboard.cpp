// The ltn_ clipboard functions: the caller names one file per representation; the model writes
// or reads them.
#include <memory>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "package/DVector.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace ltn_clipboard_calls {

// Cut or copy: one file object per entry, handed to the action manager, released afterwards.
ltn_result Transfer(LtnCall call, ltn_file* file, uint32_t count, const ltn_clipboard* clipboards) {
  // The pointer check comes first because the loop below reads the array through this pointer; the
  // handle must also be known good before EngineOf uses it.
  ltn_result result = LtnCheckPointers(call, file, {clipboards});
  if (result != NO_ERROR) return result;
  if (count == 0) return generalErrInvalidParameter;
  DLTNEngineBase* engine = EngineOf(file);
  // Checked after the count, so a call with no entries gets generalErrInvalidParameter even when
  // no document is open.
  result = engine->VerifyEngineState(LtnCheck(call).state);
  if (result != NO_ERROR) return result;
  // The vector owns the file objects while the requests hold bare pointers to them, so it has to
  // live until Cut or Copy returns. Holding them through unique_ptr keeps each address fixed when
  // the vector grows.
  std::vector<std::unique_ptr<VFile>> files;
  DVector<CoreClipboard> requests;
  for (uint32_t i = 0; i < count && result == NO_ERROR; ++i) {
    // One null path refuses the whole call. With three entries and a null path in the second, the
    // first is already bound, but the manager is never reached and the vector releases that file
    // object.
    if (clipboards[i].path == nullptr) return generalErrNULLPointer;
    files.push_back(std::make_unique<VFile>());
    result = DLTNEngineBase::BindFile(clipboards[i].path, files.back().get());
    if (result == NO_ERROR) result = requests.AddItem(CoreClipboard{clipboards[i].format, files.back().get()});
  }
  if (result != NO_ERROR) return result;
  DActionManager* manager = engine->GetActionManager();
  return call == LtnCall::kFileCut ? manager->Cut(&requests) : manager->Copy(&requests);
}

}  // namespace ltn_clipboard_calls

}  // namespace lettrino

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::ltn_clipboard_calls::Transfer;

extern "C" {

ltn_result ltn_file_cut(ltn_file* file, uint32_t count, const ltn_clipboard* clipboards) {
  return Transfer(LtnCall::kFileCut, file, count, clipboards);
}

ltn_result ltn_file_copy(ltn_file* file, uint32_t count, const ltn_clipboard* clipboards) {
  return Transfer(LtnCall::kFileCopy, file, count, clipboards);
}

ltn_result ltn_file_paste(ltn_file* file, const ltn_clipboard* clipboard) {
  ltn_result result = lettrino::LtnCheckPointers(LtnCall::kFilePaste, file, {clipboard});
  if (result != NO_ERROR) return result;
  lettrino::DLTNEngineBase* engine = EngineOf(file);
  result = engine->VerifyEngineState(lettrino::LtnCheck(LtnCall::kFilePaste).state);
  if (result != NO_ERROR) return result;
  if (clipboard->path == nullptr) return generalErrNULLPointer;
  VFile data;
  result = lettrino::DLTNEngineBase::BindFile(clipboard->path, &data);
  bool exists = false;
  // Asked only after a successful bind; a missing file then turns into vfileErrFileNotFound here,
  // before the action manager is involved.
  if (result == NO_ERROR) result = data.Exists(&exists);
  if (result == NO_ERROR && !exists) result = vfileErrFileNotFound;
  // The request points at the local file object, so it is good only for the duration of the Paste
  // call.
  const lettrino::CoreClipboard request{clipboard->format, &data};
  return result != NO_ERROR ? result : engine->GetActionManager()->Paste(&request);
}

}  // extern "C"
