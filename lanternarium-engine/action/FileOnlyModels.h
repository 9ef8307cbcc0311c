// The model the factory makes for package presentations while their document model does not yet
// implement the model interface: it opens and closes the file through the package's file model (with
// its working files), answers the signature and the edited flag, copies the document's bytes for
// save-as and copy, and answers every other operation ssdmErrNotImplemented (0x07372CF8).
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/DLNTRModelBase.h"
#include "platform/core/VFile.h"

namespace lanternarium {

// Only a pointer to this type is held below, so a declaration is enough here; code that calls into
// it needs the full definition.
class DXmlPowerPointFile;

// The public operations work on the state shared by every format, while the protected virtuals
// supply what differs per format. Callers hold the model by reference count and cannot delete it,
// because the destructor is protected.
class DFileOnlyModel : public DLNTRModelBase {
 public:
  // The count is a plain int, so AddRef and Release coming from different threads need locking
  // outside this class.
  void AddRef() override { ++references; }
  void Release() override;

  BrmResult OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString* second) override;
  BrmResult CloseFile() override;
  BrmResult GetFileSignature(FileSignature* signature) override;
  BrmResult GetFileEdited(bool* edited) override;
  // The document's bytes written beside the target and renamed over it.
  BrmResult CopyFileAs(VFile* file) override;
  // A copy, which then becomes the document; deleteOld removes the file it was.
  BrmResult SaveFileAs(VFile* file, bool deleteOld) override;
  BrmResult GetSlideCount(uint16_t* count, bool displayable) override;
  BrmResult GetSelection(PptSelection* selection) override;

  // This stub and the other inline ones that return ssdmErrNotImplemented leave their out
  // parameters untouched. A caller must check the result before it reads a count, an id or a
  // pointer, or it reads whatever it put there itself.
  BrmResult SetSelection(const PptSelection*) override { return ssdmErrNotImplemented; }
  BrmResult GetSlideID(uint16_t, uint32_t*, bool) override { return ssdmErrNotImplemented; }
  BrmResult GetSlide(uint32_t, ISlide**) override { return ssdmErrNotImplemented; }
  BrmResult GetSlideTitle(uint32_t, VString*) override { return ssdmErrNotImplemented; }
  BrmResult GetSlideTiming(uint32_t, uint32_t*) override { return ssdmErrNotImplemented; }
  BrmResult GetSlideshowRange(uint16_t*, uint16_t*) override { return ssdmErrNotImplemented; }
  // A bool return has no room for a result code, so the unimplemented answer is simply that the
  // presentation does not run by itself.
  bool IsAutoRunEnabled() override { return false; }
  BrmResult GetFontInfo(uint32_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint32_t) override {
    return ssdmErrNotImplemented;
  }
  BrmResult GetPictureInfo(uint32_t, uint16_t*, IBrmStream**) override { return ssdmErrNotImplemented; }
  BrmResult GetVisibleWordBounds(uint16_t, uint16_t, uint32_t, bool, uint32_t*, uint32_t*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult FlattenPlaceholderText(DList<CharacterBlock*>*) override { return ssdmErrNotImplemented; }
  BrmResult FlattenNoteText(DList<CharacterBlock*>*) override { return ssdmErrNotImplemented; }
  BrmResult SuspendFile(DPresViewState*) override { return ssdmErrNotImplemented; }
  BrmResult UnsuspendFile(VFile*, VString*, IPlatformExtender*, DataRecoveryPrefType, const FileSignature*,
                          DPresViewState*, bool*, bool*, bool*, bool*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult CloseSuspendedFile(IPlatformExtender*, const FileSignature&, bool) override {
    return ssdmErrNotImplemented;
  }
  BrmResult Repoint(const VFile*) override { return ssdmErrNotImplemented; }
  // Saving in place is refused while SaveFileAs and CopyFileAs are not stubs, so a caller cannot
  // treat the three as interchangeable on this model.
  BrmResult SaveFile() override { return ssdmErrNotImplemented; }
  BrmResult CreateSingleSlideFile(uint16_t, const uint16_t*) override { return ssdmErrNotImplemented; }
  BrmResult GetOptionalDataActions(uint32_t, uint32_t* actions) override;
  // Text entry, slide changes, clipboard, replace, undo and redo are all refused, so none of these
  // calls can change the document through this model.
  BrmResult SetText(const uint16_t*, uint32_t, uint32_t) override { return ssdmErrNotImplemented; }
  BrmResult InsertSlide() override { return ssdmErrNotImplemented; }
  BrmResult InsertSlideAtIndex(int32_t) override { return ssdmErrNotImplemented; }
  BrmResult DuplicateSlide() override { return ssdmErrNotImplemented; }
  BrmResult DeleteSlide() override { return ssdmErrNotImplemented; }
  BrmResult SetSlideOrder(const uint32_t*) override { return ssdmErrNotImplemented; }
  BrmResult Promote() override { return ssdmErrNotImplemented; }
  BrmResult Demote() override { return ssdmErrNotImplemented; }
  BrmResult Cut(VFile*) override { return ssdmErrNotImplemented; }
  BrmResult Copy(VFile*) override { return ssdmErrNotImplemented; }
  BrmResult Paste(VFile*) override { return ssdmErrNotImplemented; }
  BrmResult Replace(VString*) override { return ssdmErrNotImplemented; }
  BrmResult ReplaceAll(IFindEngine*, VString*, VString*, uint16_t*) override { return ssdmErrNotImplemented; }
  BrmResult Undo() override { return ssdmErrNotImplemented; }
  BrmResult Redo() override { return ssdmErrNotImplemented; }
  BrmResult CheckCanEditInSelection(bool* can, bool) override;
  BrmResult GetSlideOutline(int32_t, SlideOutlineData**, int32_t*) override { return ssdmErrNotImplemented; }
  // GetSlideOutline never hands out items, so there is nothing to free. Success lets callers
  // release unconditionally after a refused outline; the caller's pointer is not reset.
  BrmResult ReleaseSlideOutline(SlideOutlineData**) override { return NO_ERROR; }
  BrmResult GetDocProperties(doc_props_t*) override { return ssdmErrNotImplemented; }
  // Reports success without freeing anything, so a caller that asks for memory back does not have
  // to handle a refusal.
  BrmResult ReleaseMemory() override { return NO_ERROR; }
  BrmResult GetNoteCharacterCount(uint32_t*) override { return ssdmErrNotImplemented; }
  BrmResult GetOutlineCharacterCount(uint32_t*) override { return ssdmErrNotImplemented; }

 protected:
  DFileOnlyModel() = default;
  // Protected, so that outside code cannot delete a model to which others still hold references.
  ~DFileOnlyModel() override = default;

  // The format's own open and close; the slides it found.
  virtual BrmResult OpenDocument(VFile* file, IPlatformExtender* extender, VString* password) = 0;
  // The base destructor cannot reach this override, since the derived part is already gone by
  // then. A subclass therefore has to give up its own file in its own destructor.
  virtual BrmResult CloseDocument() = 0;
  // May be refused: the package model below answers ssdmErrNotImplemented and leaves the count
  // unset, so the result has to be checked first.
  virtual BrmResult CountSlides(uint16_t* count) const = 0;
  virtual uint32_t Checksum() const = 0;
  virtual const char* UniqueId() const = 0;

 private:
  // Starts at 1 for whoever creates the model. The creator calls Release once to balance it and
  // needs no AddRef of its own.
  int references = 1;
  bool open = false;
  VFile document;  // the document's file
};

// The package presentation's file model (DXmlPowerPointFile), plain or encrypted.
class DPackageFileOnlyModel final : public DFileOnlyModel {
 public:
  DPackageFileOnlyModel();

 private:
  // Private in a final class, so even code that names this type can neither delete it nor place it
  // on the stack.
  ~DPackageFileOnlyModel() override;
  BrmResult OpenDocument(VFile* file, IPlatformExtender* extender, VString* password) override;
  BrmResult CloseDocument() override;
  BrmResult CountSlides(uint16_t*) const override { return ssdmErrNotImplemented; }
  uint32_t Checksum() const override;
  const char* UniqueId() const override;

  // The pointer has no default initialiser, so the constructor has to set it before any other
  // method reads it.
  DXmlPowerPointFile* file;  // one reference
};

}  // namespace lanternarium
