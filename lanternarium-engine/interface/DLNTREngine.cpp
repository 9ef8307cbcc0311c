/*
 * Puts a C-style interface in front of the presentation engine: calls are checked, their UTF-16
 * texts, rectangles and flags converted, and the work passed to one DActionManager.
 * InitializeCoreCode has to succeed first, since most methods use actionManager without testing
 * it. Each view mode indexes three parallel arrays, holding its pixel buffer, canvas manager and
 * font manager; a buffer must be attached to a view before it can be drawn. OpenFile also caches
 * the document properties, which the title, author, description and date getters answer from.
 * UnInit takes the engine down, and the destructors run it too.
 */
#include "lanternarium-engine/interface/DLNTREngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/interface/OutlineTree.h"
#include "package/docprops/DocProps.h"
#include "package/interface/OfcConvert.h"
#include "package/interface/TextBuffer.h"
#include "package/version/VersionString.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/VString.h"
#include "platform/fonts/DFontManagerOrla.h"

namespace lanternarium {

namespace {

// Largest index a uint16_t can carry. Slide numbers arrive as int32_t and some are narrowed on the
// way, so without this bound 65536 would turn into slide 0.
constexpr int32_t kMaxSlideIndex = 0xFFFF;

bool IsTextMode(lntr_view_mode mode) { return mode == LNTR_VIEW_OUTLINE || mode == LNTR_VIEW_NOTES; }

// The buffer rules of the interface with a signed capacity and needed count.
BrmResult TextOut(const VString& text, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  // Tested while still signed: a capacity of -1 cast to uint32_t would pass as a buffer of over
  // four billion units.
  if (buffer != nullptr && capacity < 1) return generalErrInvalidParameter;
  uint32_t length = 0;
  // The needed count is written only on success, so a caller's variable keeps its old value after
  // an error.
  BrmResult result = VstringToBuffer(text, buffer, buffer != nullptr ? static_cast<uint32_t>(capacity) : 0,
                                     needed != nullptr ? &length : nullptr);
  if (result == NO_ERROR && needed != nullptr) *needed = static_cast<int32_t>(length);
  return result;
}

// An engine region handed on to the caller and freed.
BrmResult HandOn(BrmResult result, DRect* region, uint32_t regionCount, ofc_rect* rects, uint32_t* count) {
  // Takes ownership of an array the action manager made with new[]. It is freed on failure as
  // well, and a null region is fine for delete[], so callers return this result directly and need
  // no cleanup of their own.
  if (result == NO_ERROR) result = CopyRegion(region, regionCount, rects, count);
  delete[] region;
  return result;
}

}  // namespace

// On entry *count is the room in rects, on return the number of rectangles. Three rectangles with
// *count at 2 are refused before anything is written, and *count stays 2. With rects null only the
// number is reported, which lets a caller ask for the size first.
BrmResult CopyRegion(const DRect* region, uint32_t regionCount, ofc_rect* rects, uint32_t* count) {
  if (rects != nullptr && count == nullptr) return generalErrInvalidParameter;
  if (rects != nullptr && regionCount > *count) return generalErrInvalidParameter;
  for (uint32_t i = 0; rects != nullptr && i < regionCount; ++i) {
    rects[i] = ToOfcRect(region[i]);
  }
  if (count != nullptr) *count = regionCount;
  return NO_ERROR;
}

// Inside a base destructor the derived part is already gone, so this cleans up only what the base
// owns. After DLNTREngine's destructor it finds null pointers and does nothing.
DLNTREngineBase::~DLNTREngineBase() { UnInit(); }

// Called by InitializeCoreCode ahead of its main steps. The default lets each one proceed; any
// other result stops the start-up at that point and is returned to the caller.
BrmResult DLNTREngineBase::BeforeCoreStep(CoreStep) { return NO_ERROR; }

// Can be run repeatedly, as each pointer is nulled once released. The action manager goes first,
// because it was initialised with the extender and ActivateView gave it the canvas managers. Font
// managers and the class factory are not touched here; the derived class keeps them until its
// destructor.
void DLNTREngineBase::UnInit() {
  std::free(fontFolder);
  fontFolder = nullptr;
  delete actionManager;
  actionManager = nullptr;
  if (extender != nullptr) extender->Release();
  extender = nullptr;
  for (DOrlaCanvasManager*& manager : canvasManagers) {
    delete manager;
    manager = nullptr;
  }
}

// A mode beyond LNTR_VIEW_NOTES yields null instead of reading past the array. Null is also the
// answer before the managers have been created.
DOrlaCanvasManager* DLNTREngineBase::GetCanvasManager(lntr_view_mode mode) const {
  return mode <= LNTR_VIEW_NOTES ? canvasManagers[mode] : nullptr;
}

// Null is treated as empty text: kEmpty holds just a terminator. Optional arguments such as a
// password or a replacement text rely on this.
BrmResult DLNTREngineBase::TextFromUtf16(const uint16_t* text, VString* out) {
  static const uint16_t kEmpty[] = {0};
  return out->SetString(text != nullptr ? text : kEmpty, VString::kUnknown, VString::kEncodingUTF16LE);
}

BrmResult DLNTREngineBase::Utf8FromUtf16(const uint16_t* text, VString* out) {
  BrmResult result = TextFromUtf16(text, out);
  return result != NO_ERROR ? result : out->Convert(VString::kEncodingUTF8);
}

// The signature and format are written only once the open has succeeded. Existence is tested
// before recognition, so a missing file is reported as not found and not as some recognition
// error. A null password is passed on as empty text.
BrmResult DLNTREngineBase::OpenFile(const uint16_t* path, const uint16_t* password, lntr_file_signature* out,
                                    lntr_file_format_type* format) {
  if (path == nullptr) return generalErrNULLPointer;
  BrmResult result = InitVFile(&file, path);
  if (result != NO_ERROR) return result;
  VString passwordText;
  result = Utf8FromUtf16(password, &passwordText);
  if (result != NO_ERROR) return result;
  bool exists = false;
  result = file.Exists(&exists);
  if (result != NO_ERROR) return result;
  if (!exists) return vfileErrFileNotFound;
  FileSignature opened;
  FileFormatType recognised = kFormatUnknown;
  result = DActionManager::RecognizeFile(&file, &recognised);
  if (result == NO_ERROR) result = actionManager->OpenFile(&file, recognised, &passwordText, &opened);
  if (result != NO_ERROR) return result;
  if (out != nullptr) *out = lntr_file_signature{opened.id, opened.checksum};
  if (format != nullptr) *format = static_cast<lntr_file_format_type>(recognised);
  // A failure to read the properties does not fail the open; it is kept in propertiesResult and
  // comes back from the property getters.
  CacheDocProperties();
  return NO_ERROR;
}

void DLNTREngineBase::CloseFile() {
  if (actionManager != nullptr) actionManager->CloseFile();
}

// Emptied first: a document without properties must not show the previous document's.
void DLNTREngineBase::CacheDocProperties() {
  clear_doc_prop(&properties);
  propertiesResult = actionManager->GetDocProperties(&properties);
}

// Passing null is accepted and asks nothing. The local value keeps *changed as it was if the query
// fails.
BrmResult DLNTREngineBase::FileIsFileChanged(bool* changed) {
  if (changed == nullptr) return NO_ERROR;
  bool value = false;
  BrmResult result = actionManager->IsFileChanged(&value);
  if (result == NO_ERROR) *changed = value;
  return result;
}

BrmResult DLNTREngineBase::ReleaseMemory() { return actionManager->ReleaseMemory(); }

// Unlike GetSlideTitle, a null buffer is an error here, so the needed length can't be queried on
// its own. The null test comes before the cached result, which means null is reported even when
// the properties could not be read. Author and description follow the same order.
BrmResult DLNTREngineBase::GetDocumentName(uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (buffer == nullptr) return generalErrNULLPointer;
  if (propertiesResult != NO_ERROR) return propertiesResult;
  return TextOut(properties.title, buffer, capacity, needed);
}

BrmResult DLNTREngineBase::GetDocumentAuthor(uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (buffer == nullptr) return generalErrNULLPointer;
  if (propertiesResult != NO_ERROR) return propertiesResult;
  return TextOut(properties.author, buffer, capacity, needed);
}

BrmResult DLNTREngineBase::GetDocumentDescription(uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (buffer == nullptr) return generalErrNULLPointer;
  if (propertiesResult != NO_ERROR) return propertiesResult;
  return TextOut(properties.description, buffer, capacity, needed);
}

BrmResult DLNTREngineBase::GetDocumentCreationDate(long* date) {
  if (date == nullptr) return generalErrNULLPointer;
  if (propertiesResult != NO_ERROR) return propertiesResult;
  *date = static_cast<long>(properties.created);
  return NO_ERROR;
}

BrmResult DLNTREngineBase::GetDocumentLastSavedDate(long* date) {
  if (date == nullptr) return generalErrNULLPointer;
  if (propertiesResult != NO_ERROR) return propertiesResult;
  *date = static_cast<long>(properties.last_saved);
  return NO_ERROR;
}

BrmResult DLNTREngineBase::GetSlideCount(int32_t* count) {
  if (count == nullptr) return generalErrNULLPointer;
  uint16_t value = 0;
  BrmResult result = actionManager->GetDisplayableSlideCount(&value);
  if (result == NO_ERROR) *count = value;
  return result;
}

// Capacity is checked here as well as in TextOut, so a useless buffer is refused before the title
// is fetched. A null buffer is allowed, for asking only the needed length.
BrmResult DLNTREngineBase::GetSlideTitle(int32_t slide, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (slide < 0 || slide > kMaxSlideIndex) return generalErrInvalidParameter;
  if (buffer != nullptr && capacity < 1) return generalErrInvalidParameter;
  VString title;
  BrmResult result = actionManager->GetSlideTitle(static_cast<uint16_t>(slide), &title);
  if (result != NO_ERROR) return result;
  return TextOut(title, buffer, capacity, needed);
}

// Either output may be null if the caller wants just one side. Both stay untouched on failure.
BrmResult DLNTREngineBase::GetSlideDimensions(int32_t slide, int32_t* width, int32_t* height) {
  if (slide < 0 || slide > kMaxSlideIndex) return generalErrInvalidParameter;
  uint32_t w = 0;
  uint32_t h = 0;
  BrmResult result = actionManager->GetSlideDimension(static_cast<uint16_t>(slide), &w, &h);
  if (result != NO_ERROR) return result;
  if (width != nullptr) *width = static_cast<int32_t>(w);
  if (height != nullptr) *height = static_cast<int32_t>(h);
  return NO_ERROR;
}

BrmResult DLNTREngineBase::SlideHasNote(int32_t slide, bool* has) {
  if (has == nullptr) return generalErrNULLPointer;
  bool value = false;
  BrmResult result = actionManager->HasNote(slide, &value);
  if (result == NO_ERROR) *has = value;
  return result;
}

// Works in two independent parts: the needed count is filled if asked for, then text is copied if
// there is a buffer. A null buffer therefore ends the call early with success, and start is not
// looked at in that case. With both given, a failed length query stops the call before any text is
// copied.
BrmResult DLNTREngineBase::GetSlideNote(int32_t slide, uint16_t* buffer, int32_t capacity, int32_t start,
                                        int32_t* needed) {
  if (buffer != nullptr && capacity < 1) return generalErrInvalidParameter;
  if (needed != nullptr) {
    *needed = 0;
    uint32_t length = 0;
    BrmResult result = actionManager->GetSlideNoteLength(slide, &length);
    if (result != NO_ERROR) return result;
    *needed = static_cast<int32_t>(length + 2);
  }
  if (buffer == nullptr) return NO_ERROR;
  if (start < 0) return generalErrInvalidParameter;
  uint32_t copied = 0;
  BrmResult result = actionManager->GetSlideNoteInParts(slide, static_cast<uint32_t>(start), buffer,
                                                        static_cast<uint32_t>(capacity), &copied);
  return result;
}

// *out is nulled first, so after a failed query the caller doesn't hold an old pointer. The
// finished tree belongs to the caller, who returns it through FreeSlideOutline.
BrmResult DLNTREngineBase::GetSlideOutline(int32_t slide, lntr_outline_element** out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  SlideOutlineData* items = nullptr;
  int32_t count = 0;
  BrmResult result = actionManager->GetSlideOutline(slide, &items, &count);
  if (result == NO_ERROR) result = BuildOutlineTree(items, count, out, DefaultOutlineAllocator());
  // Runs on success and failure alike. The flat items end here, so the tree must not depend on
  // their memory.
  actionManager->ReleaseSlideOutline(&items);
  return result;
}

void DLNTREngineBase::FreeSlideOutline(lntr_outline_element** outline) { FreeOutlineTree(outline); }

BrmResult DLNTREngineBase::FileInsertSlide(int32_t index) {
  if (index < 0 || index > kMaxSlideIndex) return generalErrInvalidParameter;
  uint16_t count = 0;
  BrmResult result = actionManager->GetDisplayableSlideCount(&count);
  if (result != NO_ERROR) return result;
  // An index equal to the count is accepted: with 5 slides, 0 to 5 are valid insert positions, 5
  // being the one after the last slide.
  if (index > count) return generalErrInvalidParameter;
  return actionManager->InsertSlideAtIndex(index);
}

// Duplicate and delete take no index in the action manager, so the target slide has to be made
// current first. Only existing slides qualify: with 5 slides, 0 to 4.
BrmResult DLNTREngineBase::GoToSlideToEdit(int32_t index) {
  if (index < 0 || index > kMaxSlideIndex) return generalErrInvalidParameter;
  uint16_t count = 0;
  BrmResult result = actionManager->GetDisplayableSlideCount(&count);
  if (result != NO_ERROR) return result;
  if (index >= count) return generalErrInvalidParameter;
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  bool has = false;
  // Asks only for the mode, to move within the view that holds the cursor; the caret rectangle
  // isn't wanted, hence the null. The slide view stays as the default if no mode is filled in.
  result = actionManager->GetCursor(&mode, nullptr, &has);
  if (result != NO_ERROR) return result;
  return actionManager->GoToSlide(mode, index);
}

BrmResult DLNTREngineBase::FileDuplicateSlide(int32_t index) {
  BrmResult result = GoToSlideToEdit(index);
  // Moving first is essential: after a failed move the current slide would be a different one, and
  // that slide would be duplicated.
  return result != NO_ERROR ? result : actionManager->DuplicateSlide();
}

BrmResult DLNTREngineBase::FileDeleteSlide(int32_t index) {
  BrmResult result = GoToSlideToEdit(index);
  return result != NO_ERROR ? result : actionManager->DeleteSlide();
}

// Accepts a permutation of 0 to count - 1. Since count entries are all in range and none repeats,
// none can be missing. For count 3, {2, 0, 1} passes, {0, 0, 2} fails on the repeat and {0, 1, 3}
// on the range. The range test must come first because it guards the index into seen.
bool DLNTREngineBase::VerifySlideOrder(const uint32_t* order, uint16_t count) const {
  std::vector<bool> seen(count, false);
  for (uint16_t i = 0; i < count; ++i) {
    if (order[i] >= count || seen[order[i]]) return false;
    seen[order[i]] = true;
  }
  return true;
}

// The list carries no length, so the caller must supply one entry for each displayable slide. Null
// is fine only for an empty presentation. A list that is no permutation changes nothing and also
// returns NO_ERROR.
BrmResult DLNTREngineBase::FileSetSlideOrder(const uint32_t* order) {
  uint16_t count = 0;
  BrmResult result = actionManager->GetDisplayableSlideCount(&count);
  if (result != NO_ERROR) return result;
  if (order == nullptr) return count > 0 ? generalErrNULLPointer : NO_ERROR;
  if (!VerifySlideOrder(order, count)) return NO_ERROR;
  return actionManager->SetSlideOrder(order);
}

// Attaches a caller-owned pixel buffer to a view, or detaches the current one when buffer is null.
// The memory is only pointed to, so it has to outlive its use by the view.
BrmResult DLNTREngineBase::FileSetViewBuffer(lntr_view_mode mode, ofc_pixel_format format, void* buffer,
                                             int32_t width, int32_t height) {
  if (mode > LNTR_VIEW_NOTES) return generalErrInvalidParameter;
  LntrOffscreenBufferInfo& view = views[mode];
  BrmResult result = NO_ERROR;
  if (view.buffer != nullptr) {
    // The view is deactivated before its canvas objects are released, so the action manager stops
    // using the canvas while it is still intact.
    result = actionManager->DeactivateView(mode);
    view.buffer = nullptr;
    view.rect = DRect{0, 0, 0, 0};
    if (canvasManagers[mode] != nullptr) canvasManagers[mode]->ReleaseCanvasObjects();
  }
  if (buffer == nullptr) return result;
  view.format = format;
  view.buffer = buffer;
  view.rect = DRect{0, 0, width, height};
  result = CallCanvasManagerInit(mode);
  // Each new buffer starts at 72 dpi, so a value from FileSetDpi must be set again after swapping
  // buffers. The view is activated last, when canvas and resolution are ready.
  if (result == NO_ERROR && canvasManagers[mode] != nullptr) result = canvasManagers[mode]->SetDpi(72);
  if (result != NO_ERROR) return result;
  return actionManager->ActivateView(mode, canvasManagers[mode], view.rect);
}

// Differs from FileSetViewBuffer in that a null buffer still activates the view: the action
// manager gets a size to lay out for, though nothing can be drawn. Deactivation is requested
// whether or not a buffer was attached.
BrmResult DLNTREngineBase::FileSetViewCanvas(lntr_view_mode mode, ofc_pixel_format format, void* buffer,
                                             int32_t width, int32_t height) {
  if (mode > LNTR_VIEW_NOTES) return generalErrInvalidParameter;
  const BrmResult kept = actionManager->DeactivateView(mode);
  LntrOffscreenBufferInfo& view = views[mode];
  if (view.buffer != nullptr && canvasManagers[mode] != nullptr) canvasManagers[mode]->ReleaseCanvasObjects();
  view.buffer = nullptr;
  view.format = format;
  view.rect = DRect{0, 0, width, height};
  if (buffer != nullptr) {
    view.buffer = buffer;
    BrmResult result = CallCanvasManagerInit(mode);
    if (result == NO_ERROR && canvasManagers[mode] != nullptr) result = canvasManagers[mode]->SetDpi(72);
    if (result != NO_ERROR) return result;
  }
  // A failed deactivation is reported only now, after the new buffer and size are recorded, and it
  // prevents the activation.
  if (kept != NO_ERROR) return kept;
  return actionManager->ActivateView(mode, canvasManagers[mode], view.rect);
}

// Draws one slide into the attached buffer. Without a buffer or an open presentation there is
// nothing to draw, and that counts as success; the buffer is tested first, so even a bad slide
// number succeeds without one.
BrmResult DLNTREngineBase::FileRenderSlide(int32_t slide) {
  const LntrOffscreenBufferInfo& view = views[LNTR_VIEW_SLIDE];
  if (view.buffer == nullptr) return NO_ERROR;
  if (slide < 0 || slide > kMaxSlideIndex) return generalErrInvalidParameter;
  bool open = false;
  BrmResult result = actionManager->IsPresentationOpen(&open);
  if (result == NO_ERROR && !open) return NO_ERROR;
  if (result != NO_ERROR) return result;
  DOrlaCanvasManager* canvas = canvasManagers[LNTR_VIEW_SLIDE];
  if (canvas != nullptr) canvas->SetDrawingActive(true);
  // The move itself must not paint, because the canvas still holds the old slide. The area is
  // erased next, then placed and refreshed with the new content. Steps are chained on result
  // instead of returning early, so drawing is switched off again on every path from here.
  result = actionManager->GoToSlideWithoutDrawing(LNTR_VIEW_SLIDE, slide);
  if (result == NO_ERROR && canvas != nullptr) result = canvas->EraseRect(kDrawWindowOnscreen, view.rect);
  if (result == NO_ERROR) result = actionManager->SetScreenLocation(LNTR_VIEW_SLIDE, view.rect);
  if (result == NO_ERROR) result = actionManager->RefreshArea(LNTR_VIEW_SLIDE, view.rect);
  if (canvas != nullptr) canvas->SetDrawingActive(false);
  return result;
}

BrmResult DLNTREngineBase::UpdateView(lntr_view_mode mode, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The mode test has to stand first, as it keeps the index into views within range. Slides are
  // drawn by FileRenderSlide instead.
  if (!IsTextMode(mode) || views[mode].buffer == nullptr) return generalErrInvalidParameter;
  DOrlaCanvasManager* canvas = canvasManagers[mode];
  if (canvas != nullptr) canvas->SetDrawingActive(true);
  const BrmResult result = actionManager->RefreshArea(mode, DRect{x, y, width, height});
  if (canvas != nullptr) canvas->SetDrawingActive(false);
  return result;
}

// Needs an attached buffer. The redraw comes after the canvas has taken the new resolution,
// otherwise the view would be repainted at the old one.
BrmResult DLNTREngineBase::FileSetDpi(lntr_view_mode mode, int32_t dpi) {
  if (mode > LNTR_VIEW_NOTES || views[mode].buffer == nullptr) return generalErrInvalidParameter;
  if (canvasManagers[mode] != nullptr) {
    const BrmResult result = canvasManagers[mode]->SetDpi(static_cast<uint32_t>(dpi));
    if (result != NO_ERROR) return result;
  }
  return actionManager->RedrawView(mode);
}

// Applies to the canvas managers that exist at the time of the call, whichever views have buffers.
BrmResult DLNTREngineBase::SetHighlightColor(const ofc_rgb_value* colour) {
  if (colour == nullptr) return generalErrNULLPointer;
  for (DOrlaCanvasManager* manager : canvasManagers) {
    if (manager != nullptr) manager->SetSelectionColor(DRGBValue{0, colour->red, colour->green, colour->blue});
  }
  return NO_ERROR;
}

// scrolled is optional and is written only on success.
BrmResult DLNTREngineBase::FileScroll(lntr_view_mode mode, uint32_t direction, int32_t pixels, int32_t* scrolled) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  int32_t value = 0;
  BrmResult result = actionManager->PixelScroll(mode, direction, pixels, kNone, &value);
  if (result == NO_ERROR && scrolled != nullptr) *scrolled = value;
  return result;
}

BrmResult DLNTREngineBase::FileScrollToSelection(lntr_view_mode mode, ofc_rect* rects, uint32_t* count) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  DRect* region = nullptr;
  uint32_t regionCount = 0;
  BrmResult result = actionManager->ScrollToSelection(mode, &region, &regionCount);
  // The scroll has already happened by now. If the caller's array is too small, the result is an
  // error although the view has moved.
  return HandOn(result, region, regionCount, rects, count);
}

BrmResult DLNTREngineBase::FileScrollToCharacterRange(lntr_view_mode mode, uint32_t first, uint32_t end,
                                                      ofc_rect* rects, uint32_t* count) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  // Here rects may be null, so a caller can scroll and learn just the number of rectangles, or
  // pass null for both.
  if (rects != nullptr && count == nullptr) return generalErrInvalidParameter;
  DRect* region = nullptr;
  uint32_t regionCount = 0;
  BrmResult result = actionManager->ScrollToCharacterRange(mode, first, end, &region, &regionCount);
  return HandOn(result, region, regionCount, rects, count);
}

BrmResult DLNTREngineBase::FileGetViewCharacter(lntr_view_mode mode, bool last, uint32_t* offset) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  if (mode > LNTR_VIEW_NOTES) return ssViewErrIndexOutOfRange;
  uint32_t first = 0;
  uint32_t end = 0;
  BrmResult result = actionManager->GetViewCharacterRange(mode, &first, &end);
  // Picks one end of the visible range: for a range of 120 to 480, last gives 480, otherwise 120.
  if (result == NO_ERROR && offset != nullptr) *offset = last ? end : first;
  return result;
}

BrmResult DLNTREngineBase::FileGetCharacterCount(lntr_view_mode mode, uint32_t* count) {
  return actionManager->GetViewCharacterCount(mode, count);
}

BrmResult DLNTREngineBase::FileGetSlideCharacterRange(lntr_view_mode mode, int32_t slide, uint32_t* first,
                                                      uint32_t* end) {
  return actionManager->GetSlideCharacterRange(mode, slide, first, end);
}

BrmResult DLNTREngineBase::FileGetPlainText(lntr_view_mode mode, uint32_t offset, uint16_t* buffer,
                                            uint32_t capacity, uint32_t* copied) {
  if (!IsTextMode(mode)) return ssActionErrInvalidParam;
  if (buffer != nullptr && capacity < 1) return generalErrInvalidParameter;
  return actionManager->GetPlainText(mode, offset, buffer, capacity, copied);
}

BrmResult DLNTREngineBase::FileGetSelectableRange(lntr_view_mode mode, uint32_t offset, uint32_t* first,
                                                  uint32_t* end) {
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  return actionManager->GetSelectableRange(mode, offset, first, end);
}

BrmResult DLNTREngineBase::FileSetSelection(lntr_view_mode mode, uint32_t first, uint32_t end) {
  if (!IsTextMode(mode)) return ssActionErrInvalidParam;
  return actionManager->SetSelection(mode, first, end);
}

BrmResult DLNTREngineBase::FileGetSelection(lntr_view_mode* mode, int32_t* slide, uint32_t* first, uint32_t* end) {
  return actionManager->GetSelection(mode, slide, first, end);
}

BrmResult DLNTREngineBase::FileGetSelectionRegion(ofc_rect* rects, uint32_t* count) {
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  DRect* region = nullptr;
  uint32_t regionCount = 0;
  BrmResult result = actionManager->GetSelectionRegion(&region, &regionCount);
  return HandOn(result, region, regionCount, rects, count);
}

BrmResult DLNTREngineBase::FileGetCharacterRangeRegion(lntr_view_mode mode, uint32_t a, uint32_t b, ofc_rect* rects,
                                                       uint32_t* count) {
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  if (rects == nullptr || count == nullptr) return generalErrInvalidParameter;
  DRect* region = nullptr;
  uint32_t regionCount = 0;
  // The two offsets may come in either order, as from a backward selection: 9 and 4 are asked for
  // as 4 to 9.
  BrmResult result = actionManager->GetCharOffsetRegion(mode, a < b ? a : b, a < b ? b : a, &region, &regionCount);
  return HandOn(result, region, regionCount, rects, count);
}

// Without a cursor the call succeeds and leaves both outputs alone, so the caller should preset
// them to recognise that case.
BrmResult DLNTREngineBase::FileGetCursorLocation(lntr_view_mode* mode, ofc_rect* rect) {
  if (mode == nullptr || rect == nullptr) return generalErrInvalidParameter;
  lntr_view_mode held = LNTR_VIEW_SLIDE;
  DRect caret = {0, 0, 0, 0};
  bool has = false;
  BrmResult result = actionManager->GetCursor(&held, &caret, &has);
  if (result != NO_ERROR || !has) return result;
  *mode = held;
  *rect = ToOfcRect(caret);
  return NO_ERROR;
}

// Swaps the two lowest bits, which the interface and the action manager number the other way
// round: 1 becomes 2, 2 becomes 1 and 3 stays 3. Higher bits are dropped, so 4 becomes 0.
uint32_t DLNTREngineBase::ExchangeNavigationBits(lntr_navigation_flags flags) {
  return ((flags & 1u) << 1) | ((flags & 2u) >> 1);
}

uint32_t DLNTREngineBase::TapKindOf(lntr_mouse_flags flags) {
  switch (flags) {
    case LNTR_MOUSE_SINGLE_TAP:
      return 1;
    case LNTR_MOUSE_DOUBLE_TAP:
      return 2;
    case LNTR_MOUSE_TRIPLE_TAP:
      return 3;
    default:
      return 0;
  }
}

BrmResult DLNTREngineBase::FileMoveInsertionPoint(lntr_move_direction_type direction, lntr_navigation_flags flags) {
  if (direction > 5) return generalErrInvalidParameter;
  return actionManager->MoveInsertionPoint(direction, ExchangeNavigationBits(flags));
}

// With no presentation open the event is ignored: the call returns NO_ERROR and redraw is not
// written, so it needs a starting value. Move and up behave alike, but pass a fixed 1 where this
// one passes the tap kind.
BrmResult DLNTREngineBase::FileMouseDown(lntr_view_mode mode, lntr_mouse_flags flags, int32_t x, int32_t y,
                                         bool* redraw) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  bool open = false;
  BrmResult result = actionManager->IsPresentationOpen(&open);
  if (result != NO_ERROR || !open) return result;
  return actionManager->MouseDown(mode, 0, TapKindOf(flags), 4, DPoint{x, y}, redraw);
}

BrmResult DLNTREngineBase::FileMouseMove(lntr_view_mode mode, int32_t x, int32_t y, bool* redraw) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  bool open = false;
  BrmResult result = actionManager->IsPresentationOpen(&open);
  if (result != NO_ERROR || !open) return result;
  return actionManager->MouseMove(mode, 0, 1, 4, DPoint{x, y}, redraw);
}

BrmResult DLNTREngineBase::FileMouseUp(lntr_view_mode mode, int32_t x, int32_t y, bool* redraw) {
  if (mode == LNTR_VIEW_SLIDE) return generalErrInvalidParameter;
  bool open = false;
  BrmResult result = actionManager->IsPresentationOpen(&open);
  if (result != NO_ERROR || !open) return result;
  return actionManager->MouseUp(mode, 0, 1, 4, DPoint{x, y}, redraw);
}

BrmResult DLNTREngineBase::FileEnterText(const uint16_t* text) {
  VString string;
  BrmResult result = TextFromUtf16(text, &string);
  if (result != NO_ERROR) return result;
  return actionManager->EnterText(&string);
}

// shift matters for the tab alone. Unknown characters are ignored without an error.
BrmResult DLNTREngineBase::FileEnterControlCharacter(lntr_control_char character, bool shift) {
  switch (character) {
    case LNTR_CHAR_BACKSPACE:
      return actionManager->EnterBackspace();
    case LNTR_CHAR_DELETE:
      return actionManager->EnterForwardDelete();
    case LNTR_CHAR_RETURN:
      return actionManager->EnterReturn();
    case LNTR_CHAR_SOFT_RETURN:
      return actionManager->EnterSoftReturn();
    case LNTR_CHAR_TAB:
      return actionManager->EnterTab(shift);
    default:
      return NO_ERROR;
  }
}

BrmResult DLNTREngineBase::FileCut(int32_t count, lntr_clipboard* files) { return Clipboard(count, files, true); }
BrmResult DLNTREngineBase::FileCopy(int32_t count, lntr_clipboard* files) { return Clipboard(count, files, false); }
BrmResult DLNTREngineBase::FileUndo() { return actionManager->Undo(); }
BrmResult DLNTREngineBase::FileRedo() { return actionManager->Redo(); }
BrmResult DLNTREngineBase::FilePromote() { return actionManager->PromoteItem(); }
BrmResult DLNTREngineBase::FileDemote() { return actionManager->DemoteItem(); }

// Writes the selection once per clipboard file, presumably one per format in the caller's list; a
// count of zero or less does nothing, even for a cut.
BrmResult DLNTREngineBase::Clipboard(int32_t count, lntr_clipboard* files, bool cutLast) {
  if (count > 0 && files == nullptr) return generalErrNULLPointer;
  for (int32_t i = 0; i < count; ++i) {
    VFile clipboard;
    BrmResult result = OpenOrCreateFile(&clipboard, files[i].path, true);
    if (result != NO_ERROR) return result;
    // Only the last file may cut, since cutting removes the selection that the earlier files still
    // need. With three files, 0 and 1 are copied and 2 is cut; if an earlier one fails, the loop
    // ends with the document unchanged by the cut.
    result = cutLast && i == count - 1 ? actionManager->Cut(&clipboard) : actionManager->Copy(&clipboard);
    clipboard.Close();
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// The source must already exist, as create is false here. It is closed before returning, whether
// or not the paste worked.
BrmResult DLNTREngineBase::FilePaste(lntr_clipboard* clipboard) {
  if (clipboard == nullptr) return generalErrNULLPointer;
  VFile source;
  BrmResult result = OpenOrCreateFile(&source, clipboard->path, false);
  if (result != NO_ERROR) return result;
  result = actionManager->Paste(&source);
  source.Close();
  return result;
}

// Relies on both enumerations using the same numbers up to LNTR_EDIT_DEMOTE, so a kind added to
// one must be added to the other at the same place. -1 marks a kind with no counterpart.
int32_t DLNTREngineBase::ConvertToNativeEditType(lntr_conditional_edit_type kind) {
  return kind <= LNTR_EDIT_DEMOTE ? static_cast<int32_t>(kind) : -1;
}

BrmResult DLNTREngineBase::IsEditTypePossible(lntr_conditional_edit_type kind, bool* possible) {
  // Cleared first, so a caller who overlooks the error still reads the edit as not possible.
  if (possible != nullptr) *possible = false;
  const int32_t native = ConvertToNativeEditType(kind);
  if (native < 0) return generalErrInvalidParameter;
  bool value = false;
  BrmResult result = actionManager->IsEditTypePossible(static_cast<DActionManager::ConditionalEditType>(native), &value);
  if (result == NO_ERROR && possible != nullptr) *possible = value;
  return result;
}

// An empty search text is refused, while a null replacement is allowed and means replacing with
// nothing.
BrmResult DLNTREngineBase::FileSetFindReplaceParameters(const uint16_t* search, const uint16_t* replacement,
                                                        lntr_find_replace_flags flags) {
  if (search == nullptr || search[0] == 0) return generalErrInvalidParameter;
  VString searchText;
  VString replacementText;
  BrmResult result = TextFromUtf16(search, &searchText);
  if (result == NO_ERROR) result = TextFromUtf16(replacement, &replacementText);
  if (result != NO_ERROR) return result;
  return actionManager->SetFindReplaceParameters(&searchText, &replacementText, flags);
}

// Hands the caller a malloc'ed copy, to be released with free, while the engine's new[] array is
// freed here. region is filled only on success, and its former rects pointer is overwritten, not
// freed.
BrmResult DLNTREngineBase::FileGetFoundRegion(lntr_find_region* region) {
  if (region == nullptr) return generalErrNULLPointer;
  DRect* rects = nullptr;
  uint32_t count = 0;
  BrmResult result = actionManager->GetFoundRegion(&rects, &count);
  if (result != NO_ERROR) {
    delete[] rects;
    return result;
  }
  // No matches give a null pointer with count 0, which the next test keeps apart from a failed
  // allocation.
  ofc_rect* copy = count > 0 ? static_cast<ofc_rect*>(std::malloc(count * sizeof(ofc_rect))) : nullptr;
  if (count > 0 && copy == nullptr) result = generalErrMemoryError;
  for (uint32_t i = 0; copy != nullptr && i < count; ++i) copy[i] = ToOfcRect(rects[i]);
  delete[] rects;
  if (result != NO_ERROR) return result;
  region->rects = copy;
  region->count = count;
  return NO_ERROR;
}

BrmResult DLNTREngineBase::FileInitializeSlideFindReplace(int32_t start, lntr_find_procedure_flags flags) {
  return actionManager->InitializeFindReplace(LNTR_VIEW_SLIDE, start, flags);
}

BrmResult DLNTREngineBase::FileInitializeOutlineFindReplace(int32_t start, lntr_find_procedure_flags flags) {
  return actionManager->InitializeFindReplace(LNTR_VIEW_OUTLINE, start, flags);
}

BrmResult DLNTREngineBase::FileFindNext(lntr_find_status* status, lntr_find_result* result) {
  return actionManager->FindNext(status, result);
}

BrmResult DLNTREngineBase::FileReplace(lntr_find_status* status, lntr_find_result* result) {
  return actionManager->Replace(status, result);
}

BrmResult DLNTREngineBase::FileDoReplaceAll(lntr_find_status* status, int32_t* count) {
  return actionManager->ReplaceAll(status, count);
}

BrmResult DLNTREngineBase::FileEndFindReplace() { return actionManager->EndFindReplace(); }

BrmResult DLNTREngineBase::Find(const uint16_t* search, int32_t, int32_t, lntr_find_info** info, int32_t* count) {
  if (search == nullptr || info == nullptr || count == nullptr) return generalErrNULLPointer;
  return generalErrNotImplemented;
}

BrmResult DLNTREngineBase::GetFoundRegions(int32_t* count, lntr_find_region** regions) {
  if (count == nullptr || regions == nullptr) return generalErrNULLPointer;
  return generalErrNotImplemented;
}

BrmResult DLNTREngineBase::GetFoundNoteOffsets(int32_t, int32_t* count, int32_t** offsets) {
  if (count == nullptr || offsets == nullptr) return generalErrNULLPointer;
  return generalErrNotImplemented;
}

BrmResult DLNTREngineBase::StopFind() { return generalErrNotImplemented; }

BrmResult DLNTREngineBase::RenderSlide(int32_t, ofc_pixel_format, void*, int32_t, int32_t) {
  return generalErrNotImplemented;
}

BrmResult DLNTREngineBase::GetVersion(const uint32_t (&numbers)[4], uint16_t* version, int32_t versionCapacity,
                                      int32_t* versionNeeded, uint16_t* build, int32_t buildCapacity,
                                      int32_t* buildNeeded) {
  // A buffer needs room for its terminator: refused before anything is written.
  if ((version != nullptr && versionCapacity < 1) || (build != nullptr && buildCapacity < 1)) {
    return generalErrInvalidParameter;
  }
  uint32_t versionLength = 0;
  uint32_t buildLength = 0;
  // A missing buffer goes in with capacity 0. Lengths are collected in locals, so the caller's
  // needed counts change only when the whole call succeeds.
  BrmResult result = GetVersionString(numbers, version, version != nullptr ? static_cast<uint32_t>(versionCapacity) : 0,
                                      &versionLength, build, build != nullptr ? static_cast<uint32_t>(buildCapacity) : 0,
                                      &buildLength);
  if (result != NO_ERROR) return result;
  if (versionNeeded != nullptr) *versionNeeded = static_cast<int32_t>(versionLength);
  if (buildNeeded != nullptr) *buildNeeded = static_cast<int32_t>(buildLength);
  return NO_ERROR;
}

// Canvas managers hold font managers passed to their Init, so UnInit must delete them before the
// fonts are released. The factory that made the fonts goes last.
DLNTREngine::~DLNTREngine() {
  UnInit();
  for (IBrmFontManager* fonts : fontManagers) {
    if (fonts != nullptr) fonts->ReleaseFontManager();
  }
  if (classFactory != nullptr) classFactory->Release();
}

// Builds the engine in dependency order: font folder, class factory, extender, canvas managers,
// action manager. A failure leaves the earlier pieces in place for UnInit. The extender and action
// manager are assigned without looking at an old value, so UnInit has to run before a second call.
BrmResult DLNTREngine::InitializeCoreCode(const uint16_t* folder) {
  BrmResult result = BeforeCoreStep(kStepFontFolder);
  if (result != NO_ERROR) return result;
  std::free(fontFolder);
  fontFolder = nullptr;
  if (folder != nullptr) {
    VString text;
    result = Utf8FromUtf16(folder, &text);
    if (result != NO_ERROR) return result;
    // strdup allocates with malloc, which is why this field is released with free and not delete.
    // A null folder leaves the field null, and font managers then get no path.
    fontFolder = ::strdup(text.GetNarrowStringPointer() != nullptr ? text.GetNarrowStringPointer() : "");
    if (fontFolder == nullptr) return generalErrMemoryError;
  }
  result = BeforeCoreStep(kStepClassFactory);
  if (result != NO_ERROR) return result;
  // The factory outlives UnInit, so a restarted engine uses the one it already has.
  if (classFactory == nullptr) classFactory = BrmLinuxClassFactory();
  if (classFactory == nullptr) return generalErrMemoryError;
  result = BeforeCoreStep(kStepExtender);
  if (result != NO_ERROR) return result;
  extender = new (std::nothrow) DOrlaPlatformExtender();
  if (extender == nullptr) return generalErrMemoryError;
  result = extender->Init(classFactory, nullptr);
  if (result != NO_ERROR) return result;
  result = CreateCanvasManagers();
  if (result != NO_ERROR) return result;
  result = BeforeCoreStep(kStepActionManager);
  if (result != NO_ERROR) return result;
  actionManager = new (std::nothrow) DActionManager();
  if (actionManager == nullptr) return generalErrMemoryError;
  return actionManager->Init(extender);
}

BrmResult DLNTREngine::CallSetBaseWorkingDirectory(const uint16_t* folder) {
  if (extender == nullptr) return generalErrNotInitialized;
  return extender->SetBaseWorkingDirectory(folder);
}

// Needs the extender, whose resource manager each canvas manager receives. Managers that already
// exist are kept, so a run that stopped half way can be continued.
BrmResult DLNTREngine::CreateCanvasManagers() {
  for (DOrlaCanvasManager*& manager : canvasManagers) {
    if (manager != nullptr) continue;
    manager = new (std::nothrow) DOrlaCanvasManager(extender->GetResourceManager());
    if (manager == nullptr) return generalErrMemoryError;
  }
  return NO_ERROR;
}

// A font manager that cannot be made leaves the canvas manager without one: its Init then refuses.
BrmResult DLNTREngine::CallCanvasManagerInit(lntr_view_mode mode) {
  if (mode > LNTR_VIEW_NOTES || canvasManagers[mode] == nullptr) return generalErrInvalidParameter;
  // Font managers are made on first use, one per view, and reused for later buffers. The font
  // folder is applied at that moment only, so it must be set before the view gets its first
  // buffer.
  if (fontManagers[mode] == nullptr && classFactory != nullptr) {
    void* made = nullptr;
    if (classFactory->GetInstance(kClassIdFontManager, &made) == NO_ERROR && made != nullptr) {
      auto* fonts = static_cast<IBrmFontManager*>(made);
      // The cast holds only as long as the factory answers kClassIdFontManager with a
      // DFontManagerOrla.
      if (fonts->Init() == NO_ERROR && fontFolder != nullptr) static_cast<DFontManagerOrla*>(fonts)->SetFontPath(fontFolder);
      fontManagers[mode] = fonts;
    }
  }
  DOrlaCanvasManager* canvas = canvasManagers[mode];
  // Objects from the previous buffer are dropped before Init binds the canvas to the new pixels
  // and size.
  canvas->ReleaseCanvasObjects();
  const LntrOffscreenBufferInfo& view = views[mode];
  const BrmResult result = canvas->Init(view.buffer, kPixelFormatARGB32, view.rect.width, view.rect.height,
                                        fontManagers[mode]);
  canvas->SetZoom(result == NO_ERROR && mode == LNTR_VIEW_SLIDE ? 0 : 1000);
  return result;
}

// Opens a clipboard file for reading and writing, creating it only when create is set.
BrmResult DLNTREngine::OpenOrCreateFile(VFile* target, const uint16_t* path, bool create) {
  if (target == nullptr || path == nullptr) return generalErrNULLPointer;
  VString text;
  BrmResult result = Utf8FromUtf16(path, &text);
  if (result != NO_ERROR) return result;
  const char* utf8 = text.GetNarrowStringPointer() != nullptr ? text.GetNarrowStringPointer() : "";
  result = target->Init(utf8);
  if (result != NO_ERROR) return result;
  struct stat st;
  // lstat looks at the path itself, so a symbolic link is seen as a link and refused, where stat
  // would report its target. Of the errors, only ENOENT means the file is absent; others, such as
  // an unreadable folder, count as access denied.
  if (::lstat(utf8, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return vfileErrFileAccesDenied;  // no link, folder or device
  } else if (errno != ENOENT) {
    return vfileErrFileAccesDenied;
  } else if (!create) {
    return vfileErrFileNotFound;
  } else {
    // O_EXCL makes creation fail if something has appeared at the path since the lstat, and 0600
    // limits the new file to its owner. The descriptor serves only to create the file; the VFile
    // opens it again below.
    const int made = ::open(utf8, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0) return vfileErrCantCreateFile;
    ::close(made);
  }
  return target->Open(VFile::kReadWrite);
}

}  // namespace lanternarium
