// The engine object a lntr_file_instance points to: it owns the platform extender and the action
// manager, holds the document's file record, signature and cached properties and the caller's view
// buffers, converts the C interface's arguments and makes its checks, and forwards each operation
// to the action manager. DLNTREngine binds it to the platform.
#pragma once

#include <cstdint>

#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/ModelRecords.h"
#include "package/docprops/DocProps.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

class VString;

class ILinuxClassFactory;
class IBrmFontManager;

namespace lanternarium {

class DActionManager;
class DOrlaCanvasManager;
class DOrlaPlatformExtender;

// The caller's pixel buffer of one view mode.
struct LntrOffscreenBufferInfo {
  ofc_pixel_format format = 0;
  void* buffer = nullptr;
  DRect rect = {0, 0, 0, 0};
};

class DLNTREngineBase {
 public:
  // The steps of InitializeCoreCode, each of which a test may fail.
  enum CoreStep : uint32_t { kStepFontFolder, kStepClassFactory, kStepExtender, kStepActionManager };

  DLNTREngineBase() = default;
  DLNTREngineBase(const DLNTREngineBase&) = delete;
  DLNTREngineBase& operator=(const DLNTREngineBase&) = delete;
  virtual ~DLNTREngineBase();

  virtual BrmResult InitializeCoreCode(const uint16_t* fontFolder) = 0;
  virtual BrmResult CallSetBaseWorkingDirectory(const uint16_t* folder) = 0;
  virtual BrmResult CallCanvasManagerInit(lntr_view_mode mode) = 0;
  virtual BrmResult OpenOrCreateFile(VFile* file, const uint16_t* path, bool create) = 0;

  // Frees the font folder, destroys the action manager, releases the extender; in this order.
  void UnInit();

  DActionManager* GetActionManager() const { return actionManager; }
  // The view mode's canvas manager; none before InitializeCoreCode.
  DOrlaCanvasManager* GetCanvasManager(lntr_view_mode mode) const;
  DOrlaPlatformExtender* GetExtender() const { return extender; }

  // Files.
  BrmResult OpenFile(const uint16_t* path, const uint16_t* password, lntr_file_signature* signature,
                     lntr_file_format_type* format);
  void CloseFile();
  // Formats 0 and 1 only (else 0x07370004): the built-in template is written to the path and opened.
  BrmResult CreateFile(const uint16_t* path, lntr_file_format_type format, lntr_file_signature* signature);
  BrmResult FileSaveFile(lntr_file_signature* signature);
  BrmResult FileSaveFileAs(const uint16_t* path, bool deleteOld, lntr_file_signature* signature);
  BrmResult FileCopyFileAs(const uint16_t* path);
  BrmResult FileCreateSingleSlideFile(uint16_t slide, const uint16_t* path);
  BrmResult FileIsFileChanged(bool* changed);
  // No presentation open: 0 and nothing happens; on success the file record is closed.
  BrmResult FileSuspendFile();
  // The common resume under the recovery preference.
  BrmResult UnsuspendHelper(const uint16_t* path, const uint16_t* password, lntr_file_signature* signature,
                            DataRecoveryPrefType preference);
  // While the file record is open: 0 and nothing happens. A null signature counts as id 0, checksum 0.
  BrmResult FileCloseSuspendedFile(const uint16_t* path, const lntr_file_signature* signature, bool flag);
  BrmResult ReleaseMemory();

  // Document properties.
  BrmResult GetDocumentName(uint16_t* buffer, int32_t capacity, int32_t* needed);
  BrmResult GetDocumentAuthor(uint16_t* buffer, int32_t capacity, int32_t* needed);
  BrmResult GetDocumentDescription(uint16_t* buffer, int32_t capacity, int32_t* needed);
  BrmResult GetDocumentCreationDate(long* date);
  BrmResult GetDocumentLastSavedDate(long* date);
  // Reads the properties from the model and keeps their code (after an open or create).
  void CacheDocProperties();

  // Slides.
  BrmResult GetSlideCount(int32_t* count);
  BrmResult GetSlideTitle(int32_t slide, uint16_t* buffer, int32_t capacity, int32_t* needed);
  BrmResult GetSlideDimensions(int32_t slide, int32_t* width, int32_t* height);
  BrmResult SlideHasNote(int32_t slide, bool* has);
  BrmResult GetSlideNote(int32_t slide, uint16_t* buffer, int32_t capacity, int32_t start, int32_t* needed);
  BrmResult GetSlideOutline(int32_t slide, lntr_outline_element** out);
  void FreeSlideOutline(lntr_outline_element** outline);
  BrmResult FileInsertSlide(int32_t index);
  BrmResult FileDuplicateSlide(int32_t index);
  BrmResult FileDeleteSlide(int32_t index);
  BrmResult FileSetSlideOrder(const uint32_t* order);
  // One entry per slide, each below the count and none twice.
  bool VerifySlideOrder(const uint32_t* order, uint16_t count) const;

  // Views.
  BrmResult FileSetViewBuffer(lntr_view_mode mode, ofc_pixel_format format, void* buffer, int32_t width,
                              int32_t height);
  BrmResult FileSetViewCanvas(lntr_view_mode mode, ofc_pixel_format format, void* buffer, int32_t width,
                              int32_t height);
  // Not implemented: 0x073700FE.
  BrmResult RenderSlide(int32_t slide, ofc_pixel_format format, void* buffer, int32_t width, int32_t height);
  BrmResult FileRenderSlide(int32_t slide);
  BrmResult UpdateView(lntr_view_mode mode, int32_t x, int32_t y, int32_t width, int32_t height);
  BrmResult FileSetDpi(lntr_view_mode mode, int32_t dpi);
  BrmResult SetHighlightColor(const ofc_rgb_value* colour);

  // Text views.
  BrmResult FileScroll(lntr_view_mode mode, uint32_t direction, int32_t pixels, int32_t* scrolled);
  BrmResult FileScrollToSelection(lntr_view_mode mode, ofc_rect* rects, uint32_t* count);
  BrmResult FileScrollToCharacterRange(lntr_view_mode mode, uint32_t first, uint32_t end, ofc_rect* rects,
                                       uint32_t* count);
  BrmResult FileGetViewCharacter(lntr_view_mode mode, bool last, uint32_t* offset);
  BrmResult FileGetCharacterCount(lntr_view_mode mode, uint32_t* count);
  BrmResult FileGetSlideCharacterRange(lntr_view_mode mode, int32_t slide, uint32_t* first, uint32_t* end);
  BrmResult FileGetPlainText(lntr_view_mode mode, uint32_t offset, uint16_t* buffer, uint32_t capacity,
                             uint32_t* copied);
  BrmResult FileGetSelectableRange(lntr_view_mode mode, uint32_t offset, uint32_t* first, uint32_t* end);
  BrmResult FileSetSelection(lntr_view_mode mode, uint32_t first, uint32_t end);
  BrmResult FileGetSelection(lntr_view_mode* mode, int32_t* slide, uint32_t* first, uint32_t* end);
  BrmResult FileGetSelectionRegion(ofc_rect* rects, uint32_t* count);
  BrmResult FileGetCharacterRangeRegion(lntr_view_mode mode, uint32_t a, uint32_t b, ofc_rect* rects,
                                        uint32_t* count);
  BrmResult FileGetCursorLocation(lntr_view_mode* mode, ofc_rect* rect);
  BrmResult FileMoveInsertionPoint(lntr_move_direction_type direction, lntr_navigation_flags flags);
  BrmResult FileMouseDown(lntr_view_mode mode, lntr_mouse_flags flags, int32_t x, int32_t y, bool* redraw);
  BrmResult FileMouseMove(lntr_view_mode mode, int32_t x, int32_t y, bool* redraw);
  BrmResult FileMouseUp(lntr_view_mode mode, int32_t x, int32_t y, bool* redraw);

  // Editing.
  BrmResult FileEnterText(const uint16_t* text);
  BrmResult FileEnterControlCharacter(lntr_control_char character, bool shift);
  // Copies into every file but the last and cuts into the last; the first failure stops.
  BrmResult FileCut(int32_t count, lntr_clipboard* files);
  BrmResult FileCopy(int32_t count, lntr_clipboard* files);
  BrmResult FilePaste(lntr_clipboard* clipboard);
  BrmResult FileUndo();
  BrmResult FileRedo();
  BrmResult FilePromote();
  BrmResult FileDemote();
  BrmResult IsEditTypePossible(lntr_conditional_edit_type kind, bool* possible);
  // 0 to 6 keep their number; anything else -1.
  static int32_t ConvertToNativeEditType(lntr_conditional_edit_type kind);

  // Find and replace.
  BrmResult FileSetFindReplaceParameters(const uint16_t* search, const uint16_t* replacement,
                                         lntr_find_replace_flags flags);
  BrmResult FileGetFoundRegion(lntr_find_region* region);
  BrmResult FileInitializeSlideFindReplace(int32_t start, lntr_find_procedure_flags flags);
  BrmResult FileInitializeOutlineFindReplace(int32_t start, lntr_find_procedure_flags flags);
  // Status and result are written also after a failure.
  BrmResult FileFindNext(lntr_find_status* status, lntr_find_result* result);
  BrmResult FileReplace(lntr_find_status* status, lntr_find_result* result);
  // The status is written also after a failure, the count on success only.
  BrmResult FileDoReplaceAll(lntr_find_status* status, int32_t* count);
  BrmResult FileEndFindReplace();
  // The whole-document search is not implemented: 0x073700FE after the pointer checks.
  BrmResult Find(const uint16_t* search, int32_t first, int32_t last, lntr_find_info** info, int32_t* count);
  BrmResult GetFoundRegions(int32_t* count, lntr_find_region** regions);
  BrmResult GetFoundNoteOffsets(int32_t slide, int32_t* count, int32_t** offsets);
  BrmResult StopFind();
  // Does nothing; no entry calls it.
  void SetZoom(uint32_t) {}

  // lntr_get_version: the version text and the build number by the buffer rules.
  static BrmResult GetVersion(const uint32_t (&numbers)[4], uint16_t* version, int32_t versionCapacity,
                              int32_t* versionNeeded, uint16_t* build, int32_t buildCapacity, int32_t* buildNeeded);

  // Conversions shared by the entries.
  static uint32_t ExchangeNavigationBits(lntr_navigation_flags flags);
  static uint32_t TapKindOf(lntr_mouse_flags flags);

 protected:
  // Called before each step of InitializeCoreCode; a failure ends it with that code (tests).
  virtual BrmResult BeforeCoreStep(CoreStep step);
  // A null text counts as empty.
  static BrmResult TextFromUtf16(const uint16_t* text, VString* out);
  static BrmResult Utf8FromUtf16(const uint16_t* text, VString* out);
  // The index checked against the slide count, then the view holding the selection moved to it.
  BrmResult GoToSlideToEdit(int32_t index);
  BrmResult Clipboard(int32_t count, lntr_clipboard* files, bool cutLast);
  // Binds a file record to a UTF-16 path, converted to UTF-8.
  static BrmResult InitVFile(VFile* target, const uint16_t* path);

  DActionManager* actionManager = nullptr;
  DOrlaPlatformExtender* extender = nullptr;
  VFile file;
  FileSignature signature;
  doc_props_t properties = {};
  BrmResult propertiesResult = NO_ERROR;
  char* fontFolder = nullptr;  // malloc
  LntrOffscreenBufferInfo views[3];
  DOrlaCanvasManager* canvasManagers[3] = {nullptr, nullptr, nullptr};  // owned, one per view mode
};

class DLNTREngine : public DLNTREngineBase {
 public:
  DLNTREngine() = default;
  ~DLNTREngine() override;

  BrmResult InitializeCoreCode(const uint16_t* fontFolder) override;
  BrmResult CallSetBaseWorkingDirectory(const uint16_t* folder) override;
  BrmResult CallCanvasManagerInit(lntr_view_mode mode) override;
  BrmResult CreateCanvasManagers();
  // Opens a caller's file read-write, never through a symbolic link; with create a missing file is
  // made with mode 0600. A missing file without create gives 0x07370103.
  BrmResult OpenOrCreateFile(VFile* file, const uint16_t* path, bool create) override;

 private:
  ILinuxClassFactory* classFactory = nullptr;
  IBrmFontManager* fontManagers[3] = {nullptr, nullptr, nullptr};  // one reference each
};

// Copies a region of the action layer into the caller's rectangles: *count is their capacity; a
// larger region, or rectangles without a count, give 0x07370004 and nothing is written.
BrmResult CopyRegion(const DRect* region, uint32_t regionCount, ofc_rect* rects, uint32_t* count);

}  // namespace lanternarium
