// The model interface of the package model: the read queries answered from the presentation part and
// the core properties, save-as and copy of the document's own bytes, and ssdmErrNotImplemented for what
// needs the slides themselves, editing or saving.
#include <cstdlib>
#include <string>
#include <vector>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/DocumentCopy.h"
#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/parts/DXmlDocPropsPart.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/SlideTitleText.h"
#include "package/docprops/DocProps.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lanternarium {

// Answers the model interface from what an open left in memory. Slide queries go to
// presentationPart, whose null pointer means that no document is open; the title query alone also
// checks a slide part out of the package and gives it back. Save-as and copy work from the
// caller's file, and the remaining operations refuse with ssdmErrNotImplemented. This first
// overload only converts the extender and passes on to the real open.
BrmResult DXmlPowerPointFile::OpenFile(VFile* file, IPlatformExtender* givenExtender, VString* password,
                                       VString* secondText) {
  return OpenFile(file, static_cast<IPlatformModelExtender*>(givenExtender), password, secondText);
}

// Stored without checking it against the slides, and accepted even with no document open. The next
// OpenFile invalidates it.
BrmResult DXmlPowerPointFile::SetSelection(const PptSelection* given) {
  if (given == nullptr) return ssdmErrNULLPointer;
  selection = *given;
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::GetSelection(PptSelection* out) {
  if (out == nullptr) return ssdmErrNULLPointer;
  // Having no document is no error here, unlike in the slide queries: the caller gets an
  // invalidated selection, and whatever SetSelection stored stays hidden.
  if (presentationPart == nullptr) {
    InvalidateSelection(out);
    return NO_ERROR;
  }
  *out = selection;
  return NO_ERROR;
}

// The displayable flag is ignored, so the count is the same for both values.
BrmResult DXmlPowerPointFile::GetSlideCount(uint16_t* count, bool) {
  if (count == nullptr) return ssdmErrNULLPointer;
  if (presentationPart == nullptr) return generalErrNotInitialized;
  *count = static_cast<uint16_t>(presentationPart->GetSlideCount());
  return NO_ERROR;
}

// The displayable flag plays no part here either; the index goes to the presentation part as
// given.
BrmResult DXmlPowerPointFile::GetSlideID(uint16_t index, uint32_t* id, bool) {
  if (id == nullptr) return ssdmErrNULLPointer;
  if (presentationPart == nullptr) return generalErrNotInitialized;
  return presentationPart->SlideIndexToId(index, id);
}

// Goes from slide id to part path, from path to stream, and from stream to UTF-16 text. The title
// is written only when all of these steps succeed.
BrmResult DXmlPowerPointFile::GetSlideTitle(uint32_t id, VString* title) {
  if (title == nullptr) return ssdmErrNULLPointer;
  if (presentationPart == nullptr) return generalErrNotInitialized;
  char* path = nullptr;
  BrmResult result = presentationPart->GetSlidePath(id, &path);
  // Null from the start, so that the release below is harmless when no stream was checked out.
  DXmlStream* stream = nullptr;
  // The title is read from the slide part alone, so relationships are neither required nor asked
  // for, and the part is read in place instead of as an editable copy.
  if (result == NO_ERROR) result = GetTempFiles(path, false, kReadInPlace, &stream, nullptr);
  std::free(path);
  std::vector<uint16_t> text;
  if (result == NO_ERROR) result = ReadSlideTitle(stream, &text);
  ReleaseTempFiles(&stream, nullptr);
  if (result != NO_ERROR) return result;
  // An empty vector may return a null data pointer; a slide without title text passes this valid
  // pointer with length 0 instead.
  static const unsigned short kEmpty[] = {0};
  return title->SetString(text.empty() ? kEmpty : text.data(), static_cast<unsigned>(text.size()),
                          VString::kEncodingUTF16LE);
}

// Both ends are zero-based and inclusive, while the stored range is one-based. With 10 slides and
// no range given the result is 0 and 9; a stored range of 3 to 7 gives 2 and 6.
BrmResult DXmlPowerPointFile::GetSlideshowRange(uint16_t* first, uint16_t* last) {
  if (first == nullptr || last == nullptr) return ssdmErrNULLPointer;
  if (presentationPart == nullptr) return generalErrNotInitialized;
  *first = 0;
  *last = static_cast<uint16_t>(presentationPart->GetSlideCount() - 1);
  // Without the flag the stored numbers are not looked at, and the whole show stands.
  if ((presentationProperties.flags & kSlideRangeGiven) == 0) return NO_ERROR;
  // Each end is replaced on its own: with 10 slides, a first slide of 3 and a last of kNone, the
  // result is 2 and 9.
  if (presentationProperties.firstSlide != kNone) *first = static_cast<uint16_t>(presentationProperties.firstSlide - 1);
  if (presentationProperties.lastSlide != kNone) *last = static_cast<uint16_t>(presentationProperties.lastSlide - 1);
  return NO_ERROR;
}

// The flag is set by default, so this also answers true before an open and after a close.
bool DXmlPowerPointFile::IsAutoRunEnabled() { return (presentationProperties.flags & kUseTimings) != 0; }

BrmResult DXmlPowerPointFile::GetDefaultSlideDimensions(uint32_t* width, uint32_t* height) const {
  if (presentationPart == nullptr) return generalErrNotInitialized;
  if (width != nullptr) *width = presentationPart->GetSlideWidth();
  if (height != nullptr) *height = presentationPart->GetSlideHeight();
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::GetDocProperties(doc_props_t* properties) {
  // Neither a null target nor a document without core properties counts as an error. The target is
  // then left untouched, so the caller should initialise it.
  if (properties == nullptr || docProps == nullptr) return NO_ERROR;
  return docProps->GetProperties(properties);
}

BrmResult DXmlPowerPointFile::GetFileSignature(FileSignature* signature) {
  if (signature == nullptr) return ssdmErrNULLPointer;
  // An empty id marks a model without an open document; Teardown empties it.
  if (uniqueId[0] == '\0') return generalErrNotInitialized;
  // The id text is read as a decimal number, so "1234" becomes 1234. The checksum beside it is the
  // file size taken at open, not a digest of the content.
  signature->id = static_cast<uint32_t>(std::strtoul(uniqueId, nullptr, 10));
  signature->checksum = checksum;
  return NO_ERROR;
}

// Constant, because the editing operations of this model all refuse.
BrmResult DXmlPowerPointFile::GetFileEdited(bool* edited) {
  if (edited == nullptr) return ssdmErrNULLPointer;
  *edited = false;
  return NO_ERROR;
}

// Copies from document, not packageFile: for an encrypted package the latter is the decrypted
// working copy, and using it would write the content out unprotected.
BrmResult DXmlPowerPointFile::CopyFileAs(VFile* file) {
  if (file == nullptr) return ssdmErrNULLPointer;
  if (document == nullptr) return generalErrNotInitialized;
  return CopyDocumentBytes(document, file);
}

// Takes the same source as CopyFileAs, for the same reason; deleteOld is passed on to the helper.
BrmResult DXmlPowerPointFile::SaveFileAs(VFile* file, bool deleteOld) {
  if (file == nullptr) return ssdmErrNULLPointer;
  if (document == nullptr) return generalErrNotInitialized;
  return SaveDocumentBytesAs(document, file, deleteOld);
}

// The mask is ignored: whatever is asked about, no optional action is reported.
BrmResult DXmlPowerPointFile::GetOptionalDataActions(uint32_t, uint32_t* actions) {
  if (actions == nullptr) return ssdmErrNULLPointer;
  *actions = 0;
  return NO_ERROR;
}

// Answers false for deletion as well, in line with the editing operations below.
BrmResult DXmlPowerPointFile::CheckCanEditInSelection(bool* can, bool) {
  if (can == nullptr) return ssdmErrNULLPointer;
  *can = false;
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::ReleaseMemory() { return NO_ERROR; }
// GetSlideOutline hands out no items, so there is nothing to free, and a caller may pair the two
// calls regardless of the outcome.
BrmResult DXmlPowerPointFile::ReleaseSlideOutline(SlideOutlineData**) { return NO_ERROR; }

// From here on the methods refuse without writing their out parameters. Callers must check the
// result before they read any of them.
BrmResult DXmlPowerPointFile::GetSlide(uint32_t, ISlide**) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::GetSlideTiming(uint32_t, uint32_t*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::GetFontInfo(uint32_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint32_t) {
  return ssdmErrNotImplemented;
}
BrmResult DXmlPowerPointFile::GetPictureInfo(uint32_t, uint16_t*, IBrmStream**) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::GetVisibleWordBounds(uint16_t, uint16_t, uint32_t, bool, uint32_t*, uint32_t*) {
  return ssdmErrNotImplemented;
}
BrmResult DXmlPowerPointFile::FlattenPlaceholderText(DList<CharacterBlock*>*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::FlattenNoteText(DList<CharacterBlock*>*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::SuspendFile(DPresViewState*) { return ssdmErrNotImplemented; }
// None of the four flags is set, so they tell nothing after this call.
BrmResult DXmlPowerPointFile::UnsuspendFile(VFile*, VString*, IPlatformExtender*, DataRecoveryPrefType,
                                            const FileSignature*, DPresViewState*, bool*, bool*, bool*, bool*) {
  return ssdmErrNotImplemented;
}
BrmResult DXmlPowerPointFile::CloseSuspendedFile(IPlatformExtender*, const FileSignature&, bool) {
  return ssdmErrNotImplemented;
}
BrmResult DXmlPowerPointFile::Repoint(const VFile*) { return ssdmErrNotImplemented; }
// Refuses although SaveFileAs works: that one only copies bytes, and needs no package written from
// the model.
BrmResult DXmlPowerPointFile::SaveFile() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::CreateSingleSlideFile(uint16_t, const uint16_t*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::SetText(const uint16_t*, uint32_t, uint32_t) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::InsertSlide() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::InsertSlideAtIndex(int32_t) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::DuplicateSlide() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::DeleteSlide() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::SetSlideOrder(const uint32_t*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Promote() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Demote() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Cut(VFile*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Copy(VFile*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Paste(VFile*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Replace(VString*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::ReplaceAll(IFindEngine*, VString*, VString*, uint16_t*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Undo() { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::Redo() { return ssdmErrNotImplemented; }
// Items and count keep whatever values the caller gave them.
BrmResult DXmlPowerPointFile::GetSlideOutline(int32_t, SlideOutlineData**, int32_t*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::GetNoteCharacterCount(uint32_t*) { return ssdmErrNotImplemented; }
BrmResult DXmlPowerPointFile::GetOutlineCharacterCount(uint32_t*) { return ssdmErrNotImplemented; }

}  // namespace lanternarium
