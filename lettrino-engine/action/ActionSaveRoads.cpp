// The save roads of the action manager: save in place, save under another name, write a copy. Disk
// and permission problems leave the document open so that the program can tell the user and keep
// it; other failures tear it down.
#include "lettrino-engine/action/DActionManager.h"

#include <new>

#include "lettrino-engine/interchange/DTextLiason.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/view/DLTNView.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace action_saves {

// A problem of the target file (it cannot be made, written or reached: a folder that cannot be
// written, say) or of storage: nothing of the document was touched, so it stays open as it was.
bool IsTargetProblem(BrmResult result) {
  return result == wdmErrLowStorageCannotSave || (result >= vfileErrInitError && result <= vfileErrUnknown);
}

bool IsTextFormat(ltn_file_format_type format) {
  return format >= LTN_FORMAT_TEXT && format <= LTN_FORMAT_TEXT_UTF16_BE;
}

}  // namespace action_saves

using action_saves::IsTargetProblem;
using action_saves::IsTextFormat;

BrmResult DActionManager::SaveFile(ltn_file_signature* signature) {
  BrmResult result = EnsureProperMouseEventSequence();
  if (result != NO_ERROR) return result;
  if (model == nullptr) return wpActionErrInvalidParam;
  if (view != nullptr) result = view->PrepareForSave();
  if (result == NO_ERROR) result = model->SaveFile();
  if (signature != nullptr) model->GetFileSignature(signature);
  if (result == vfileErrInvalidOpenMode) return wpActionErrReadOnlyFile;
  if (result == wdmErrLowStorageCannotSave || result == wdmErrWriteReserved) return result;
  result = HandleError(result);
  // A text document's working binary document is saved; the text file is written from it.
  if (result != NO_ERROR || !isTextFile) return result;
  result = CreateTextLiason();
  if (result == NO_ERROR) result = textLiaison->WordToText(openFormat, openLineEnding);
  if (result == vfileErrOutOfStorageSpace) result = wdmErrLowStorageCannotSave;
  return result;
}

BrmResult DActionManager::SaveFileAs(VFile* file, ltn_file_signature* signature, bool deleteOld,
                                     ltn_file_format_type format) {
  BrmResult result = EnsureProperMouseEventSequence();
  if (result != NO_ERROR) return result;
  if (file == nullptr || model == nullptr) return wpActionErrInvalidParam;
  if (IsTextFormat(format)) {
    result = SaveTextFileAs(file, format);
  } else {
    // A text document saved in a document format: its working binary document becomes the document.
    if (isTextFile) {
      isTextFile = false;
      deleteOld = true;
    }
    result = model->SaveFileAs(file, deleteOld);
  }
  if (signature != nullptr && model != nullptr) model->GetFileSignature(signature);
  if (result == NO_ERROR) {
    // Format 0 asks for the document's own format, which stays as it was.
    if (format != LTN_FORMAT_NOT_RECOGNIZED) openFormat = format;
    return NO_ERROR;
  }
  if (IsTargetProblem(result)) return result;
  if (extender == nullptr || extender->IsDiskOverflowError(result)) return result;
  return HandleError(result);
}

// The text into file, which then opens as the document (a text document from now on).
BrmResult DActionManager::SaveTextFileAs(VFile* file, ltn_file_format_type format) {
  BrmResult result = CreateTextLiason();
  if (result == NO_ERROR) result = textLiaison->WordToText(file, format, openLineEnding);
  if (result == vfileErrOutOfStorageSpace) result = wdmErrLowStorageCannotSave;
  if (result != NO_ERROR) return result;
  // The file object may be the caller's own; the document is opened from a copy of its name.
  VFile text;
  result = text.Init(file);
  if (result == NO_ERROR) result = CloseFile();
  const IOpenFileParams* params = openParams;
  if (result == NO_ERROR) result = OpenFile(&text, params, nullptr, nullptr);
  return result;
}

BrmResult DActionManager::CreateTextLiason() {
  if (textLiaison != nullptr) return NO_ERROR;
  textLiaison = new (std::nothrow) DTextLiason(*this);
  return textLiaison != nullptr ? NO_ERROR : wpActionErrMemoryError;
}

BrmResult DActionManager::CopyFileAs(VFile* file, ltn_file_format_type format) {
  BrmResult result = EnsureProperMouseEventSequence();
  if (result != NO_ERROR) return result;
  if (file == nullptr || model == nullptr) return wpActionErrInvalidParam;
  if (IsTextFormat(format) || (isTextFile && format == LTN_FORMAT_NOT_RECOGNIZED)) {
    // The main text as plain text; the document stays as it is.
    result = CreateTextLiason();
    const ltn_file_format_type textFormat = format == LTN_FORMAT_NOT_RECOGNIZED ? openFormat : format;
    if (result == NO_ERROR) result = textLiaison->WordToText(file, textFormat, openLineEnding);
    if (result == vfileErrOutOfStorageSpace) result = wdmErrLowStorageCannotSave;
  } else {
    result = model->CopyFileAs(file);
  }
  if (IsTargetProblem(result)) return result;
  return HandleError(result);
}

}  // namespace lettrino
