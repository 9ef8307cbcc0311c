// The document roads of the action manager: open and close, and the model and view they make.
#include <memory>
#include <new>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/action/FileRecognition.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/interchange/DTextLiason.h"
#include "lettrino-engine/view/DLTNView.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace action_roads {

// Opens, suspends, resumes and closes a document, and builds and destroys the objects that serve
// it. RecognizeFile yields a format, InitModel picks the model class for it, and InitView ties the
// view to that model; for text formats a liaison first supplies a working binary document that
// takes the place of the caller's file. The model has to exist before InitView or GiveModelLocale
// runs. IsTextFormat is a range test, so it relies on the enumerators between its two bounds being
// text formats.
bool IsTextFormat(ltn_file_format_type format) {
  return format >= LTN_FORMAT_TEXT && format <= LTN_FORMAT_TEXT_UTF16_BE;
}

}  // namespace action_roads

BrmResult DActionManager::InitModel(ltn_file_format_type format) {
  // A model already present is kept and the format is not looked at.
  if (model != nullptr) return NO_ERROR;
  switch (format) {
    case LTN_FORMAT_OOXML:
    case LTN_FORMAT_OOXML_PROTECTED:
      model = new (std::nothrow) DXmlWordModel();
      return model != nullptr ? NO_ERROR : wpActionErrMemoryError;
    // Text shares the binary model because OpenFile converts it to a Word document before the
    // model sees it.
    case LTN_FORMAT_WORD_97:
    case LTN_FORMAT_TEXT:
    case LTN_FORMAT_TEXT_UTF8_BOM:
    case LTN_FORMAT_TEXT_UTF16_LE:
    case LTN_FORMAT_TEXT_UTF16_BE:
      model = new (std::nothrow) DWordModel();
      return model != nullptr ? NO_ERROR : wpActionErrMemoryError;
    default:
      return wdmErrFileNotRecognized;
  }
}

BrmResult DActionManager::InitView() {
  if (model == nullptr) return wpActionErrInvalidParam;
  // A view already present is reused and initialized again with the current model.
  if (view == nullptr) view = new (std::nothrow) DLTNView();
  if (view == nullptr) return wpActionErrMemoryError;
  BrmResult result = view->Init(model, model->GetSelectionChanger(), extender);
  // The callbacks are kept in the manager and outlive the view, so a new view has to be told of
  // them again. Empty slots are skipped, and the first failure ends the loop and becomes the
  // result.
  for (uint32_t type = 0; result == NO_ERROR && type < kCallbackCount; ++type) {
    if (callbacks[type].function != nullptr)
      result = view->RegisterCallback(static_cast<ltn_callback_type>(type), callbacks[type].function,
                                      callbacks[type].user);
  }
  return result;
}

// The view goes first because it was initialized with the model and its selection changer. Setting
// the pointers to null makes a second call harmless and lets the null checks of the commands
// notice that no document is open.
void DActionManager::DestroyMemberClasses() {
  delete view;
  view = nullptr;
  delete model;
  model = nullptr;
  delete textLiaison;
  textLiaison = nullptr;
}

BrmResult DActionManager::HandleError(BrmResult code) {
  if (code == NO_ERROR || code == generalErrImproperMouseSeq) return code;
  // An operation this engine does not offer yet changed nothing: the document stays.
  if (code == generalErrNotImplemented) return code;
  // A code that has all the bits of the mask set keeps the document: 0x07370905 masks to
  // 0x07370900 and is returned, while 0x07370805 masks to 0x07370800 and goes on to the teardown.
  // wpViewErrMemoryError is torn down even if it has the bits.
  if ((code & 0x07370900u) == 0x07370900u && code != wpViewErrMemoryError) return code;
  DestroyMemberClasses();
  return code;
}

BrmResult DActionManager::OpenFile(VFile* file, const IOpenFileParams* params, ltn_file_signature* signature,
                                   VString* password) {
  openParams = params;
  isTextFile = false;
  if (file == nullptr) return wpActionErrInvalidParam;
  ltn_file_format_type format = LTN_FORMAT_NOT_RECOGNIZED;
  LineEndingType lineEnding = static_cast<LineEndingType>(0);
  BrmResult result = RecognizeFile(file, &format, &lineEnding);
  // Stored before the result is tested, so they describe the latest attempt even when recognition
  // fails.
  openFormat = format;
  openLineEnding = lineEnding;
  if (result != NO_ERROR) return result;
  result = InitModel(format);
  if (result == NO_ERROR) result = GiveModelLocale();
  // Plain text opens as a working binary document that the liaison writes from it.
  std::unique_ptr<VFile> workingFile;
  if (result == NO_ERROR && action_roads::IsTextFormat(format)) {
    VFile* made = nullptr;
    result = CreateTextLiason();
    if (result == NO_ERROR) result = textLiaison->TextToWord(file, format, lineEnding, &made);
    // Taken over before the result is looked at, so a file object made by a failed conversion is
    // still released.
    workingFile.reset(made);
    if (result == NO_ERROR) {
      // From here on the model and the liaison work on the converted document, not on the caller's
      // text file.
      file = workingFile.get();
      isTextFile = true;
    }
  }
  unsigned flags = 0;
  if (result == NO_ERROR) result = model->OpenFile(file, extender, password, nullptr, params, &flags);
  if (result == NO_ERROR && isTextFile) result = textLiaison->ReopenFile(file);
  if (result == NO_ERROR) result = InitView();
  // A press left over from an earlier document would make the new one refuse its commands.
  if (result == NO_ERROR) pointerDown = false;
  // This has to come before CloseFile, which deletes the model. The signature is therefore filled
  // after a failed open too, as long as a model was made.
  if (model != nullptr && signature != nullptr) model->GetFileSignature(signature);
  if (result != NO_ERROR) {
    CloseFile();
    // A working document the model never took is not left behind either.
    if (workingFile != nullptr) workingFile->Destroy();
  }
  return result;
}

BrmResult DActionManager::SuspendFile() {
  BrmResult result = NO_ERROR;
  if (model != nullptr) {
    model->EndFindReplace();  // nothing to end is no failure of the suspension
    result = model->SuspendFile(view);
  }
  // The objects go whether or not the suspension worked; the result still tells which.
  DestroyMemberClasses();
  return result;
}

BrmResult DActionManager::UnsuspendFile(VFile* file, ltn_file_signature* signature,
                                        ltn_data_recovery_preference preference, VString* password,
                                        bool* filesMissing, bool* recoveryOk) {
  if (file == nullptr || signature == nullptr) return wpActionErrInvalidParam;
  isTextFile = false;
  BrmResult result = NO_ERROR;
  if (model != nullptr) {
    ltn_file_signature open{};
    result = model->GetFileSignature(&open);
    // The document never left memory and is the one asked for, so the view just takes the model's
    // selection changer again and nothing is read from the file.
    if (result == NO_ERROR && open.id == signature->id) {
      if (view != nullptr) view->SetSelectionChanger(model->GetSelectionChanger());
      pointerDown = false;
      return NO_ERROR;
    }
    // Another document is open. The caller gets an error and the signature of the document that
    // was open, not the one it asked for.
    if (result == NO_ERROR) result = wpActionErrUnsuspendingMultipleFiles;
    // The open document is discarded with its working files: nothing would ever reopen them.
    *signature = open;
    model->CloseFile();
    DestroyMemberClasses();
    return result;
  } else {
    ltn_file_format_type format = LTN_FORMAT_NOT_RECOGNIZED;
    LineEndingType lineEnding = static_cast<LineEndingType>(0);
    result = RecognizeFile(file, &format, &lineEnding);
    if (result == NO_ERROR) {
      openFormat = format;
      openLineEnding = lineEnding;
      result = InitModel(format);
    }
    // Unlike in OpenFile, the view is made before the model reads the file, because the model's
    // UnsuspendFile takes it as an argument.
    if (result == NO_ERROR) result = InitView();
    if (result == NO_ERROR) result = GiveModelLocale();
    // A suspended text document lives on in the working document of its id.
    VFile workingFile;
    if (result == NO_ERROR && action_roads::IsTextFormat(format)) {
      result = CreateTextLiason();
      if (result == NO_ERROR) result = textLiaison->FindSuspendedWordFile(file, *signature, &workingFile);
      if (result == NO_ERROR) {
        // The object is declared outside this block so that it still exists for the calls below.
        file = &workingFile;
        isTextFile = true;
      }
    }
    if (result == NO_ERROR)
      result = model->UnsuspendFile(file, extender, *signature, view, preference, password, filesMissing,
                                    recoveryOk);
    if (result == wdmErrWorkingFileIsTooNew) result = wpActionErrWorkingFilesTooNew;
    if (result == NO_ERROR && isTextFile) result = textLiaison->ReopenFile(file);
    if (result == NO_ERROR) {
      // InitView took the changer before the document was restored, so the view is given the
      // current one.
      view->SetSelectionChanger(model->GetSelectionChanger());
      pointerDown = false;
    }
  }
  // Returns before the signature is written below.
  if (result == wdmErrPasswordProtected) {
    DestroyMemberClasses();
    return result;
  }
  if (model != nullptr) model->GetFileSignature(signature);
  if (result != NO_ERROR) DestroyMemberClasses();
  return result;
}

// The model is not checked here; both callers call it only after InitModel has succeeded.
BrmResult DActionManager::GiveModelLocale() { return model->SetLTNLocale(locale); }

BrmResult DActionManager::CloseFile() {
  // A text document's working binary document goes with it.
  VFile workingDocument;
  // The file is noted down before the close, since the model is deleted afterwards, and destroyed
  // only once the model has closed it.
  const bool dropWorkingDocument = isTextFile && model != nullptr && model->GetFile() != nullptr &&
                                   workingDocument.Init(model->GetFile()) == NO_ERROR;
  const BrmResult result = model != nullptr ? model->CloseFile() : NO_ERROR;
  if (dropWorkingDocument) workingDocument.Destroy();
  isTextFile = false;
  DestroyMemberClasses();
  return result;
}

}  // namespace lettrino
