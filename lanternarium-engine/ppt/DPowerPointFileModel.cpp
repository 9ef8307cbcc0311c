// The .ppt file model as the engine holds it: reference counting, the open through the model
// interface, the selection, the outline and notes queries, the document properties, and the answers
// of the operations that come with saving in place, resuming and edits.
#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/DocumentCopy.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt-slide/SlideOutline.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/docprops/CompoundSummary.h"
#include "platform/core/VFile.h"

namespace lanternarium {

// The call that takes the count to zero destroys the model, so a caller must not touch the pointer
// after giving up its own reference.
void DPowerPointFile::Release() {
  if (--references == 0) delete this;
}

// Opens through the two-argument overload and builds the flatteners only once that has succeeded.
// The two strings are accepted but not used.
BrmResult DPowerPointFile::OpenFile(VFile* file, IPlatformExtender* platform, VString*, VString*) {
  BrmResult rc = OpenFile(file, static_cast<IPlatformModelExtender*>(platform));
  if (rc == NO_ERROR) rc = InitializeFlatteners();
  // A failure in either step closes the file again, so a model that opened but got no flatteners
  // is not left half usable. The caller still receives the error of the step that failed, because
  // nothing from CloseFile replaces rc.
  if (rc != NO_ERROR) CloseFile();
  return rc;
}

// The selection is stored as given, without comparing it with the slides, so GetSelection and
// GetOptionalDataActions see exactly what the caller passed.
BrmResult DPowerPointFile::SetSelection(const PptSelection* newSelection) {
  if (newSelection == nullptr) return generalErrNULLPointer;
  selection = *newSelection;
  return NO_ERROR;
}

BrmResult DPowerPointFile::GetSelection(PptSelection* out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = selection;
  return NO_ERROR;
}

// Goes from index to slide id to slide object, then lets CommonGetSlideOutline fill the caller's
// array and count from the outline flattener. The array goes back through ReleaseSlideOutline.
BrmResult DPowerPointFile::GetSlideOutline(int32_t slideIndex, SlideOutlineData** outline, int32_t* count) {
  if (outline == nullptr || count == nullptr) return generalErrNULLPointer;
  // The range is checked before the index is narrowed to 16 bits: 0x10000 would otherwise become 0
  // and answer for the first slide.
  if (slideIndex < 0 || slideIndex > 0xFFFF) return ssdmErrSlideNotFound;
  uint32_t id = 0;
  BrmResult rc = GetSlideID(static_cast<uint16_t>(slideIndex), &id, false);
  ISlide* slide = nullptr;
  if (rc == NO_ERROR) rc = GetSlide(id, &slide);
  if (rc == NO_ERROR) rc = CommonGetSlideOutline(slide, static_cast<uint16_t>(slideIndex), outlineFlattener, outline, count);
  // GetSlide hands out a reference, which is returned here even when the outline failed. The
  // pointer is still null if the id or the slide was not found.
  if (slide != nullptr) slide->Release();
  return rc;
}

BrmResult DPowerPointFile::ReleaseSlideOutline(SlideOutlineData** outline) {
  CommonReleaseSlideOutline(outline);
  return NO_ERROR;
}

BrmResult DPowerPointFile::GetDocProperties(doc_props_t* properties) {
  if (properties == nullptr) return generalErrNULLPointer;
  // The two codes differ on purpose of use: generalErrNULLPointer means a bad argument,
  // ssdmErrNULLPointer means there is no open storage to read the summary from.
  if (storage == nullptr) return ssdmErrNULLPointer;
  return ReadCompoundSummary(storage, properties);
}

// A missing flattener gives the same code as a null argument, so the caller cannot tell the two
// apart from the result.
BrmResult DPowerPointFile::GetNoteCharacterCount(uint32_t* count) {
  if (count == nullptr || notesFlattener == nullptr) return generalErrInvalidParameter;
  return notesFlattener->GetEndCharOffset(count);
}

BrmResult DPowerPointFile::GetOutlineCharacterCount(uint32_t* count) {
  if (count == nullptr || outlineFlattener == nullptr) return generalErrInvalidParameter;
  return outlineFlattener->GetEndCharOffset(count);
}

BrmResult DPowerPointFile::FlattenPlaceholderText(DList<CharacterBlock*>*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::FlattenNoteText(DList<CharacterBlock*>*) { return ssdmErrNotImplemented; }

// The index is the zero-based position in pictureList. On success the caller owns the returned
// stream and must release it.
BrmResult DPowerPointFile::GetPictureInfo(uint32_t index, uint16_t* type, IBrmStream** stream) {
  return pictureList.GetPictureInfo(index, type, stream);
}
BrmResult DPowerPointFile::GetVisibleWordBounds(uint16_t, uint16_t, uint32_t, bool, uint32_t*, uint32_t*) {
  return ssdmErrNotImplemented;
}
// The document cannot be suspended yet: it is closed with its working files, which no resume would read.
BrmResult DPowerPointFile::SuspendFile(DPresViewState*) {
  CloseFile();
  return ssdmErrNotImplemented;
}
BrmResult DPowerPointFile::UnsuspendFile(VFile*, VString*, IPlatformExtender*, DataRecoveryPrefType,
                                         const FileSignature*, DPresViewState*, bool*, bool*, bool*, bool*) {
  return ssdmErrNotImplemented;
}
BrmResult DPowerPointFile::CloseSuspendedFile(IPlatformExtender*, const FileSignature&, bool) {
  return ssdmErrNotImplemented;
}

// The signature pairs a number taken from uniqueId with the stored checksum.
BrmResult DPowerPointFile::GetFileSignature(FileSignature* signature) {
  if (signature == nullptr) return generalErrNULLPointer;
  uint32_t id = 0;
  // Only the leading decimal digits count: "12a7" gives 12, and text that starts with another
  // character gives 0. The arithmetic is unsigned, so a number above 4294967295 wraps round.
  for (const char* digit = uniqueId; *digit >= '0' && *digit <= '9'; ++digit) id = id * 10 + (*digit - '0');
  *signature = FileSignature{id, checksum};
  return NO_ERROR;
}

BrmResult DPowerPointFile::SaveFile() { return ssdmErrNotImplemented; }
// The document has no edits of its own yet: its file's bytes are the copy.
BrmResult DPowerPointFile::CopyFileAs(VFile* file) {
  if (file == nullptr) return generalErrNULLPointer;
  // Both the file and its open storage must be present, so a closed model answers
  // generalErrNotInitialized before the target is touched.
  if (documentFile == nullptr || storage == nullptr) return generalErrNotInitialized;
  return CopyDocumentBytes(documentFile, file);
}

// The copy becomes the document. The open storage goes on reading the file it opened, whose bytes the
// copy repeats; deleteOld removes that file's name unless the copy took its place.
BrmResult DPowerPointFile::SaveFileAs(VFile* file, bool deleteOld) {
  if (file == nullptr) return generalErrNULLPointer;
  if (documentFile == nullptr || storage == nullptr) return generalErrNotInitialized;
  return SaveDocumentBytesAs(documentFile, file, deleteOld);
}

BrmResult DPowerPointFile::CreateSingleSlideFile(uint16_t, const uint16_t*) { return ssdmErrNotImplemented; }

// The answer is a constant false, in step with the text and slide operations below, which refuse
// without changing anything.
BrmResult DPowerPointFile::GetFileEdited(bool* edited) {
  if (edited == nullptr) return generalErrNULLPointer;
  *edited = false;
  return NO_ERROR;
}

BrmResult DPowerPointFile::SetText(const uint16_t*, uint32_t, uint32_t) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::InsertSlide() { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::InsertSlideAtIndex(int32_t) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::DuplicateSlide() { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::DeleteSlide() { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::SetSlideOrder(const uint32_t*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Promote() { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Demote() { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Cut(VFile*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Copy(VFile*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Paste(VFile*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Replace(VString*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::ReplaceAll(IFindEngine*, VString*, VString*, uint16_t*) { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Undo() { return ssdmErrNotImplemented; }
BrmResult DPowerPointFile::Redo() { return ssdmErrNotImplemented; }

// This is a successful "no", not an error: callers must read the flag and not just the result. It
// agrees with the edit operations above, which return ssdmErrNotImplemented.
BrmResult DPowerPointFile::CheckCanEditInSelection(bool* can, bool) {
  if (can == nullptr) return generalErrNULLPointer;
  *can = false;
  return NO_ERROR;
}

}  // namespace lanternarium
