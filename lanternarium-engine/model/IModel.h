// The presentation document model: the binary model and the Office Open XML model both implement
// it, over their common base. The action manager holds one reference to the open document's model
// and drives every file, edit and find operation through it. Every operation returns a result code
// unless its line says otherwise.
#pragma once

#include <cstdint>

#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ModelRecords.h"
#include "platform/core/ResultCodes.h"

class VFile;
class VString;
struct doc_props_t;

namespace lanternarium {

class IPlatformExtender;
class IFindEngine;
class DPresViewState;
class DPresFindResult;

class IModel : public IDataProvider {
 public:
  // Opens the document into its working files. The second text is carried along for the package
  // model; the engine passes null.
  virtual BrmResult OpenFile(VFile* file, IPlatformExtender* extender, VString* password, VString* second) = 0;
  virtual BrmResult CloseFile() = 0;
  // Saves the view state and keeps the working files for a later resume.
  virtual BrmResult SuspendFile(DPresViewState* viewState) = 0;
  virtual BrmResult UnsuspendFile(VFile* file, VString* password, IPlatformExtender* extender,
                                  DataRecoveryPrefType preference, const FileSignature* signature,
                                  DPresViewState* viewState, bool* notResumed, bool* tempFilesMissing,
                                  bool* recovered, bool* viewStateRestored) = 0;
  // Removes a suspended document's working files.
  virtual BrmResult CloseSuspendedFile(IPlatformExtender* extender, const FileSignature& signature,
                                       bool keepInLeakFile) = 0;
  virtual BrmResult GetFileSignature(FileSignature* signature) = 0;
  virtual BrmResult Repoint(const VFile* file) = 0;

  // 0x07372C16 when the storage is full.
  virtual BrmResult SaveFile() = 0;
  virtual BrmResult SaveFileAs(VFile* file, bool deleteOld) = 0;
  virtual BrmResult CopyFileAs(VFile* file) = 0;
  // Writes one slide as a new presentation at the UTF-16 path.
  virtual BrmResult CreateSingleSlideFile(uint16_t index, const uint16_t* path) = 0;
  virtual BrmResult GetFileEdited(bool* edited) = 0;
  // Sets the bits of the mask that are possible: 0x80000000 undo, 0x40000000 redo, 0x20000000 more
  // than one slide, 0x10000000 promote, 0x08000000 demote, 0x04000000 range selection.
  virtual BrmResult GetOptionalDataActions(uint32_t mask, uint32_t* actions) = 0;

  // Kind 0 inserts the text at the selection (replacing a range), 1 deletes forward, 2 backward.
  virtual BrmResult SetText(const uint16_t* text, uint32_t length, uint32_t kind) = 0;
  virtual BrmResult InsertSlide() = 0;
  virtual BrmResult InsertSlideAtIndex(int32_t index) = 0;
  // Both on the selection's slide.
  virtual BrmResult DuplicateSlide() = 0;
  virtual BrmResult DeleteSlide() = 0;
  // The slide ids in the new order, one per slide.
  virtual BrmResult SetSlideOrder(const uint32_t* slideIds) = 0;
  virtual BrmResult Promote() = 0;
  virtual BrmResult Demote() = 0;
  virtual BrmResult Cut(VFile* clipboard) = 0;
  virtual BrmResult Copy(VFile* clipboard) = 0;
  virtual BrmResult Paste(VFile* clipboard) = 0;
  // Replaces the selection with the text.
  virtual BrmResult Replace(VString* text) = 0;
  virtual BrmResult ReplaceAll(IFindEngine* engine, VString* find, VString* replacement, uint16_t* count) = 0;
  virtual BrmResult Undo() = 0;
  virtual BrmResult Redo() = 0;
  // Whether the selection lies in editable text.
  virtual BrmResult CheckCanEditInSelection(bool* can, bool forDelete) = 0;
  virtual void SetPredictiveTextMode(bool on) = 0;
  virtual void SetReplaceAllMode(bool on) = 0;

  // The slide's paragraphs in order; released with ReleaseSlideOutline.
  virtual BrmResult GetSlideOutline(int32_t slide, SlideOutlineData** items, int32_t* count) = 0;
  virtual BrmResult ReleaseSlideOutline(SlideOutlineData** items) = 0;
  virtual BrmResult GetDocProperties(doc_props_t* properties) = 0;
  // Frees what the model can rebuild.
  virtual BrmResult ReleaseMemory() = 0;
  virtual BrmResult GetNoteCharacterCount(uint32_t* count) = 0;
  virtual BrmResult GetOutlineCharacterCount(uint32_t* count) = 0;
  virtual BrmResult GetSlideCharacterRange(uint32_t mode, int32_t slide, uint32_t* first, uint32_t* end) = 0;

  virtual BrmResult InitializeFindReplace(uint32_t mode, int32_t startSlide, lntr_find_procedure_flags flags) = 0;
  virtual BrmResult SetFindReplaceParameters(const VString* search, const VString* replacement,
                                             lntr_find_replace_flags flags) = 0;
  virtual BrmResult FindNext(lntr_find_status* status, lntr_find_result* result) = 0;
  virtual BrmResult DoReplace(lntr_find_status* status, lntr_find_result* result, bool* replaced) = 0;
  virtual BrmResult DoReplaceAll(lntr_find_status* status, uint32_t* count) = 0;
  virtual BrmResult EndFindReplace() = 0;
  // The find state, or null.
  virtual DPresFindResult* GetFindResult() = 0;
  virtual VString* GetSearchString() = 0;

 protected:
  ~IModel() = default;
};

}  // namespace lanternarium
