// The engine object's file commands: create, save, copy, suspend and resume.
#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/interface/DLNTREngine.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// A null target is skipped, so a save still succeeds for a caller who does not want the signature
// back.
void SignatureOut(const FileSignature& from, lntr_file_signature* to) {
  if (to != nullptr) *to = lntr_file_signature{from.id, from.checksum};
}

}  // namespace

BrmResult DLNTREngineBase::InitVFile(VFile* target, const uint16_t* path) {
  VString text;
  BrmResult result = Utf8FromUtf16(path, &text);
  if (result != NO_ERROR) return result;
  // Init gets an empty string, not a null pointer, when the converted text has no narrow buffer.
  return target->Init(text.GetNarrowStringPointer() != nullptr ? text.GetNarrowStringPointer() : "");
}

// Works in two steps on the engine's own file record: the action manager first makes the file,
// then opens it through the same record. The caller's signature is written only once both have
// succeeded.
BrmResult DLNTREngineBase::CreateFile(const uint16_t* path, lntr_file_format_type format,
                                      lntr_file_signature* out) {
  if (path == nullptr || out == nullptr) return generalErrNULLPointer;
  if (format != LNTR_FORMAT_PPT && format != LNTR_FORMAT_PPTX) return generalErrInvalidParameter;
  bool open = false;
  actionManager->IsPresentationOpen(&open);
  if (open) return ssActionErrInvalidParam;  // no file is made while another presentation is open
  BrmResult result = InitVFile(&file, path);
  if (result != NO_ERROR) return result;
  FileSignature made;
  const auto native = static_cast<FileFormatType>(format);
  result = actionManager->CreateFile(&file, native);
  if (result == NO_ERROR) result = actionManager->OpenFile(&file, native, nullptr, &made);
  if (result != NO_ERROR) return result;
  SignatureOut(made, out);
  // Returns nothing, so a failure to read the properties does not turn a successful create into an
  // error.
  CacheDocProperties();
  return NO_ERROR;
}

// The action manager works on the engine's signature member; the caller gets a copy on success,
// and its struct stays untouched on failure.
BrmResult DLNTREngineBase::FileSaveFile(lntr_file_signature* out) {
  BrmResult result = actionManager->SaveFile(&signature);
  if (result == NO_ERROR) SignatureOut(signature, out);
  return result;
}

// Binds the engine's own file record to the new path, unlike FileCopyFileAs, so later calls that
// use the record work with the new file.
BrmResult DLNTREngineBase::FileSaveFileAs(const uint16_t* path, bool deleteOld, lntr_file_signature* out) {
  if (path == nullptr) return generalErrNULLPointer;
  BrmResult result = InitVFile(&file, path);
  if (result == NO_ERROR) result = actionManager->SaveFileAs(&file, &signature, deleteOld);
  if (result == NO_ERROR) SignatureOut(signature, out);
  return result;
}

BrmResult DLNTREngineBase::FileCopyFileAs(const uint16_t* path) {
  if (path == nullptr) return generalErrNULLPointer;
  // A local record keeps the engine's file record bound to the open document.
  VFile copy;
  BrmResult result = InitVFile(&copy, path);
  if (result != NO_ERROR) return result;
  return actionManager->CopyFileAs(&copy);
}

BrmResult DLNTREngineBase::FileCreateSingleSlideFile(uint16_t slide, const uint16_t* path) {
  if (path == nullptr) return generalErrNULLPointer;
  return actionManager->CreateSingleSlideFile(slide, path);
}

BrmResult DLNTREngineBase::FileSuspendFile() {
  bool open = false;
  BrmResult result = actionManager->IsPresentationOpen(&open);
  if (result != NO_ERROR || !open) return result;
  result = actionManager->SuspendFile();
  // FileCloseSuspendedFile acts only while this record is closed, so a successful suspend has to
  // close it.
  if (result == NO_ERROR) file.Close();
  return result;
}

BrmResult DLNTREngineBase::UnsuspendHelper(const uint16_t* path, const uint16_t* password,
                                           lntr_file_signature* inOut, DataRecoveryPrefType preference) {
  if (path == nullptr || inOut == nullptr) return generalErrInvalidParameter;
  VString passwordText;
  BrmResult result = password != nullptr ? Utf8FromUtf16(password, &passwordText) : NO_ERROR;
  if (result != NO_ERROR) return result;
  bool open = false;
  result = file.IsOpen(&open);
  // A record still open from an earlier file is closed before it is bound to the new path; if
  // closing fails, the resume stops here.
  if (result == NO_ERROR && open) result = file.Close();
  if (result == NO_ERROR) result = InitVFile(&file, path);
  if (result != NO_ERROR) return result;
  // The caller's signature goes in as the one to resume and is overwritten with the resulting one
  // on success.
  FileSignature resumed{inOut->id, inOut->checksum};
  bool notResumed = false;
  bool tempFilesMissing = false;
  bool recovered = false;
  // A null password is passed on as null, while an empty one is passed as a pointer to an empty
  // text.
  result = actionManager->UnsuspendFile(&file, password != nullptr ? &passwordText : nullptr, &resumed, &notResumed,
                                        false, preference, &tempFilesMissing, &recovered);
  if (result != NO_ERROR) return result;
  SignatureOut(resumed, inOut);
  CacheDocProperties();
  // The presentation is open; the code tells how the suspended edits fared.
  if (preference == kRecoveryRecover && !recovered) return ssdmErrFailedRecovery;
  // Missing temporary files count only outside recovery: with kRecoveryRecover and recovered true,
  // the result is NO_ERROR even if tempFilesMissing is set.
  if (preference != kRecoveryRecover && tempFilesMissing) return ssdmErrMissingTempFiles;
  return NO_ERROR;
}

BrmResult DLNTREngineBase::FileCloseSuspendedFile(const uint16_t* path, const lntr_file_signature* given, bool flag) {
  bool open = false;
  BrmResult result = file.IsOpen(&open);
  if (result != NO_ERROR) return result;
  if (open) return NO_ERROR;
  result = InitVFile(&file, path);
  if (result != NO_ERROR) return result;
  const FileSignature suspended = given != nullptr ? FileSignature{given->id, given->checksum} : FileSignature{};
  return actionManager->CloseSuspendedFile(suspended, &file, flag);
}

}  // namespace lanternarium
