// The presentation engine's action manager: it owns the open document's model and, per view mode,
// the view that shows it, and carries out every operation of the engine object on them. Without a
// presentation every operation answers 0x07372B01 (text operations 0x07370009 where noted); without
// a view for the mode the view operations answer 0x07372B01. Its members live in sources by concern:
// recognition, the model factory, open and create, save, suspend and resume, the error policy, editing
// and slides, find; the views and the selection have their own.
#pragma once

#include <cstdint>

#include "lanternarium-engine/action/FindResultListMgr.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/ModelRecords.h"
#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

class VFile;
class VString;
struct doc_props_t;

namespace lanternarium {

class IModel;
class ISlide;
class IPlatformExtender;
class DCanvasManager;
class DEngineView;
class IPendingViewState;
class DPresViewState;
struct PptSelection;

// Makes a new model (one reference) for a recognised format; the tests give their own.
using ModelFactory = BrmResult (*)(FileFormatType format, IModel** model);
// The engine's own: the model of each format.
BrmResult MakeDocumentModel(FileFormatType format, IModel** model);
// Writes the built-in new presentation of the format (the package for 1, the binary file for any other)
// into the open file; a short write gives 0x07372B04.
BrmResult CreateNewFileRawData(VFile* file, FileFormatType format);

class DActionManager {
 public:
  // The conditional edits of IsEditTypePossible.
  enum ConditionalEditType : int32_t {
    kEditCut = 0,
    kEditCopy = 1,
    kEditUndo = 2,
    kEditRedo = 3,
    kEditDeleteSlide = 4,
    kEditPromote = 5,
    kEditDemote = 6,
  };

  DActionManager() = default;
  DActionManager(const DActionManager&) = delete;
  DActionManager& operator=(const DActionManager&) = delete;
  // Releases the views, the model, the pending view state and the extender reference.
  ~DActionManager();

  // Takes one reference on the extender.
  BrmResult Init(IPlatformExtender* extender);
  // Replaces the factory through which a model is made for a recognised format.
  void SetModelFactory(ModelFactory factory) { modelFactory = factory; }
  // Makes the model for the format through the factory; a model that exists already stays (0).
  BrmResult InitModel(FileFormatType format);
  // Adopts a model (one reference taken over); the tests and the file commands use it.
  void AttachModel(IModel* newModel);
  IModel* GetModel() const { return model; }
  FileFormatType GetFileFormatType() const { return fileFormat; }
  // The view state a resume restored, waiting for the next view that activates; null: none.
  const IPendingViewState* GetPendingViewState() const { return pendingViewState; }
  FindResultListMgr* GetFindResultList() { return &findResults; }

  // Recognition never fails: the answer is the format (3 for a file no model reads).
  static BrmResult RecognizeFile(VFile* file, FileFormatType* format);
  static BrmResult RecognizePowerPointBinaryFile(VFile* file, FileFormatType* format);
  static BrmResult RecognizePowerPoint2007File(VFile* file, FileFormatType* format);

  // Files.
  BrmResult OpenFile(VFile* file, FileFormatType format, VString* password, FileSignature* signature);
  // Writes the built-in presentation of the format into a new file; a failure leaves no file.
  BrmResult CreateFile(VFile* file, FileFormatType format);
  void CloseFile();
  BrmResult SaveFile(FileSignature* signature);
  BrmResult SaveFileAs(VFile* file, FileSignature* signature, bool deleteOld);
  BrmResult CopyFileAs(VFile* file);
  BrmResult CreateSingleSlideFile(uint16_t index, const uint16_t* path);
  BrmResult IsFileChanged(bool* changed);
  BrmResult SuspendFile();
  BrmResult UnsuspendFile(VFile* file, VString* password, FileSignature* signature, bool* notResumed, bool flag,
                          DataRecoveryPrefType preference, bool* tempFilesMissing, bool* recovered);
  BrmResult CloseSuspendedFile(const FileSignature& signature, VFile* file, bool flag);
  BrmResult ReleaseMemory();
  BrmResult GetDocProperties(doc_props_t* properties);
  // Whether a presentation is open: the model exists.
  BrmResult IsPresentationOpen(bool* open);

  // The error policy: 0x07372B05 passes, a view failure a redraw cures is 0, anything else closes the
  // document (every later call answers as with none open) and is returned.
  BrmResult HandleError(BrmResult code);

  // Slides.
  BrmResult GetDisplayableSlideCount(uint16_t* count);
  BrmResult GetSlideTitle(uint16_t index, VString* title);
  BrmResult GetSlideDimension(uint16_t index, uint32_t* width, uint32_t* height);
  BrmResult HasNote(int32_t index, bool* has);
  BrmResult GetSlideNoteLength(int32_t index, uint32_t* length);
  BrmResult GetSlideNoteInParts(int32_t index, uint32_t start, uint16_t* buffer, uint32_t capacity,
                                uint32_t* copied);
  BrmResult GetSlideOutline(int32_t index, SlideOutlineData** items, int32_t* count);
  void ReleaseSlideOutline(SlideOutlineData** items);
  BrmResult InsertSlideAtIndex(int32_t index);
  BrmResult GoToSlide(lntr_view_mode mode, int32_t index);
  BrmResult DuplicateSlide();
  BrmResult DeleteSlide();
  // The new order as slide indexes, one per slide.
  BrmResult SetSlideOrder(const uint32_t* order);

  // Views.
  BrmResult ActivateView(lntr_view_mode mode, DCanvasManager* canvas, const DRect& rect);
  BrmResult DeactivateView(lntr_view_mode mode);
  BrmResult RedrawView(lntr_view_mode mode);
  BrmResult GoToSlideWithoutDrawing(lntr_view_mode mode, int32_t index);
  BrmResult SetScreenLocation(lntr_view_mode mode, const DRect& rect);
  BrmResult RefreshArea(lntr_view_mode mode, const DRect& rect);
  BrmResult PixelScroll(lntr_view_mode mode, uint32_t direction, int32_t pixels, uint32_t scrollbar,
                        int32_t* scrolled);
  // Regions are arrays of DRect allocated with new[] the caller frees with delete[].
  BrmResult ScrollToSelection(lntr_view_mode mode, DRect** rects, uint32_t* count);
  BrmResult ScrollToCharacterRange(lntr_view_mode mode, uint32_t first, uint32_t end, DRect** rects,
                                   uint32_t* count);
  BrmResult GetViewCharacterRange(lntr_view_mode mode, uint32_t* first, uint32_t* last);
  BrmResult GetViewCharacterCount(lntr_view_mode mode, uint32_t* count);
  BrmResult GetSlideCharacterRange(lntr_view_mode mode, int32_t slide, uint32_t* first, uint32_t* end);
  BrmResult GetPlainText(lntr_view_mode mode, uint32_t offset, uint16_t* buffer, uint32_t capacity,
                         uint32_t* copied);
  BrmResult GetSelectableRange(lntr_view_mode mode, uint32_t offset, uint32_t* first, uint32_t* end);
  BrmResult SetSelection(lntr_view_mode mode, uint32_t first, uint32_t end);
  BrmResult GetSelection(lntr_view_mode* mode, int32_t* slide, uint32_t* first, uint32_t* end);
  BrmResult GetSelectionRegion(DRect** rects, uint32_t* count);
  BrmResult GetCharOffsetRegion(lntr_view_mode mode, uint32_t first, uint32_t end, DRect** rects, uint32_t* count);
  // The caret of the view holding the selection and that view's mode; no caret: 0 with has false.
  BrmResult GetCursor(lntr_view_mode* mode, DRect* caret, bool* has);
  BrmResult MoveInsertionPoint(uint32_t direction, uint32_t flags);
  BrmResult MouseDown(lntr_view_mode mode, uint32_t button, uint32_t clickKind, uint32_t modifiers, DPoint point,
                      bool* redraw);
  BrmResult MouseMove(lntr_view_mode mode, uint32_t button, uint32_t clickKind, uint32_t modifiers, DPoint point,
                      bool* redraw);
  BrmResult MouseUp(lntr_view_mode mode, uint32_t button, uint32_t clickKind, uint32_t modifiers, DPoint point,
                    bool* redraw);
  BrmResult LineScroll(lntr_view_mode mode, uint32_t direction, uint32_t scrollbar);
  BrmResult PageScroll(lntr_view_mode mode, uint32_t direction, uint32_t scrollbar);
  BrmResult JumpScroll(lntr_view_mode mode, uint32_t scrollbar, uint32_t position);
  BrmResult MouseOver(lntr_view_mode mode, DPoint point);
  BrmResult GetCurrentSlideIndex(lntr_view_mode mode, uint32_t* index);
  BrmResult RunPageDownTest(lntr_view_mode mode, bool* atEnd);
  // A pending press ends with a release at the last pointer point; nothing pending: 0.
  BrmResult EnsureProperMouseEventSequence();
  // The view state a resume leaves for the first view that activates (owned from now on).
  void SetPendingViewState(IPendingViewState* state);
  // The view of the mode; none: null.
  DEngineView* GetView(lntr_view_mode mode) const;

  // Editing.
  // entered (or null) receives whether the model took the text.
  BrmResult EnterText(VString* text, bool* entered = nullptr);
  BrmResult EnterBackspace();
  BrmResult EnterForwardDelete();
  BrmResult EnterReturn();
  BrmResult EnterSoftReturn();
  BrmResult EnterTab(bool shift);
  BrmResult Cut(VFile* clipboard);
  BrmResult Copy(VFile* clipboard);
  BrmResult Paste(VFile* clipboard);
  BrmResult Undo();
  BrmResult Redo();
  BrmResult PromoteItem();
  BrmResult DemoteItem();
  BrmResult IsEditTypePossible(ConditionalEditType kind, bool* possible);

  // Find and replace.
  BrmResult InitializeFindReplace(lntr_view_mode mode, int32_t startSlide, lntr_find_procedure_flags flags);
  BrmResult SetFindReplaceParameters(VString* search, VString* replacement, lntr_find_replace_flags flags);
  BrmResult FindNext(lntr_find_status* status, lntr_find_result* result);
  BrmResult Replace(lntr_find_status* status, lntr_find_result* result);
  BrmResult ReplaceAll(lntr_find_status* status, int32_t* count);
  BrmResult GetFoundRegion(DRect** rects, uint32_t* count);
  BrmResult EndFindReplace();

 private:
  // The model's slide id of a displayable slide; an index not below the count gives 0x07372B01.
  BrmResult SlideIdOf(int32_t index, uint32_t* id);
  // One reference to the displayable slide, which the caller releases.
  BrmResult SlideAt(int32_t index, ISlide** slide);
  // A view-range code makes every view redraw: the last redraw's result; another code unchanged.
  BrmResult AttemptViewErrorRecovery(BrmResult code);
  // Releases the views and the model: no presentation is open after it.
  void DestroyMemberClasses();
  // Whether the application's edit mode lets text change.
  bool IsEditingAllowed() const;
  // The model's selection; 0x07372B05 when it is not valid.
  BrmResult ReadSelection(PptSelection* selection);
  // The model's CheckCanEditInSelection after the selection and the edit gate: 0 with can false when
  // the gate is shut.
  BrmResult CanEditText(bool* can);
  BrmResult InsertControlCharacter(uint16_t character);
  BrmResult CopyOrCut(VFile* clipboard, bool cut);
  // Broadcasts the show-selection message on the selection channel.
  BrmResult SendShowSelection();

  IPlatformExtender* extender = nullptr;  // one reference
  IModel* model = nullptr;                // one reference
  ModelFactory modelFactory = MakeDocumentModel;
  FileFormatType fileFormat = kFormatUnknown;
  FindResultListMgr findResults;
  lntr_view_mode activeView = static_cast<lntr_view_mode>(3);

  // Views (DActionManagerViews.cpp, DActionManagerSelection.cpp).
  // Deletes the views and the pending view state; the active view mode becomes 3.
  void DestroyViews();
  // The view that holds the model's selection: notes when it starts in the notes, else outline.
  BrmResult SelectionViewMode(lntr_view_mode* mode);
  DEngineView* views[3] = {nullptr, nullptr, nullptr};  // owned
  IPendingViewState* pendingViewState = nullptr;        // owned
  bool pressPending = false;
  DPoint lastPointer{0, 0};
};

}  // namespace lanternarium
