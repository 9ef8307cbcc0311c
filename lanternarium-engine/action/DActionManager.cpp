#include "lanternarium-engine/action/DActionManager.h"

#include <new>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/view/DPresViewState.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

constexpr BrmResult kNoPresentation = ssActionErrInvalidParam;
constexpr BrmResult kNoView = ssActionErrInvalidParam;

bool IsViewMode(lntr_view_mode mode) { return mode <= LNTR_VIEW_NOTES; }

}  // namespace

DActionManager::~DActionManager() {
  DestroyMemberClasses();
  delete pendingViewState;
  if (extender != nullptr) extender->Release();
}

BrmResult DActionManager::Init(IPlatformExtender* newExtender) {
  if (newExtender == nullptr) return generalErrNULLPointer;
  if (extender != nullptr) extender->Release();
  extender = newExtender;
  extender->AddRef();
  return NO_ERROR;
}

void DActionManager::AttachModel(IModel* newModel) {
  if (model != nullptr) model->Release();
  model = newModel;
}

BrmResult DActionManager::GoToSlide(lntr_view_mode mode, int32_t) {
  if (model == nullptr) return kNoPresentation;
  return IsViewMode(mode) && viewActive[mode] ? generalErrNotImplemented : kNoView;
}

BrmResult DActionManager::ActivateView(lntr_view_mode mode, DOrlaCanvasManager*, const DRect&) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr) return kNoPresentation;
  viewActive[mode] = true;
  // The first view after a resume takes the restored view state over.
  delete pendingViewState;
  pendingViewState = nullptr;
  return NO_ERROR;
}

BrmResult DActionManager::DeactivateView(lntr_view_mode mode) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  viewActive[mode] = false;
  return NO_ERROR;
}

BrmResult DActionManager::RedrawView(lntr_view_mode mode) {
  if (model == nullptr) return kNoPresentation;
  return IsViewMode(mode) && viewActive[mode] ? NO_ERROR : kNoView;
}

BrmResult DActionManager::GoToSlideWithoutDrawing(lntr_view_mode mode, int32_t index) {
  uint32_t id = 0;
  BrmResult result = SlideIdOf(index, &id);
  if (result != NO_ERROR) return HandleError(result);
  return IsViewMode(mode) && viewActive[mode] ? NO_ERROR : kNoView;
}

BrmResult DActionManager::SetScreenLocation(lntr_view_mode mode, const DRect&) { return RedrawView(mode); }
BrmResult DActionManager::RefreshArea(lntr_view_mode mode, const DRect&) { return RedrawView(mode); }

BrmResult DActionManager::PixelScroll(lntr_view_mode mode, uint32_t, int32_t, uint32_t, int32_t*) {
  return model == nullptr ? kNoPresentation : (IsViewMode(mode) && viewActive[mode] ? generalErrNotImplemented : kNoView);
}

BrmResult DActionManager::ScrollToSelection(lntr_view_mode mode, DRect**, uint32_t*) { return PixelScroll(mode, 0, 0, 0, nullptr); }
BrmResult DActionManager::ScrollToCharacterRange(lntr_view_mode mode, uint32_t, uint32_t, DRect**, uint32_t*) {
  return PixelScroll(mode, 0, 0, 0, nullptr);
}

BrmResult DActionManager::GetViewCharacterRange(lntr_view_mode mode, uint32_t* first, uint32_t* last) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || !viewActive[mode]) {
    if (first != nullptr) *first = 0;
    if (last != nullptr) *last = 0;
    return NO_ERROR;
  }
  return generalErrNotImplemented;
}

BrmResult DActionManager::GetViewCharacterCount(lntr_view_mode mode, uint32_t* count) {
  if (model == nullptr) return kNoPresentation;
  uint32_t value = 0;
  BrmResult result = NO_ERROR;
  if (mode == LNTR_VIEW_OUTLINE) {
    result = model->GetOutlineCharacterCount(&value);
  } else if (mode == LNTR_VIEW_NOTES) {
    result = model->GetNoteCharacterCount(&value);
  } else if (mode == LNTR_VIEW_SLIDE) {
    return ssActionErrInvalidParam;
  }
  if (result == NO_ERROR && count != nullptr) *count = value;
  return result;
}

BrmResult DActionManager::GetSlideCharacterRange(lntr_view_mode mode, int32_t slide, uint32_t* first, uint32_t* end) {
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr) return kNoPresentation;
  uint32_t a = 0;
  uint32_t b = 0;
  BrmResult result = model->GetSlideCharacterRange(mode, slide, &a, &b);
  if (result != NO_ERROR) return result;
  if (first != nullptr) *first = a;
  if (end != nullptr) *end = b;
  return NO_ERROR;
}

BrmResult DActionManager::GetPlainText(lntr_view_mode mode, uint32_t, uint16_t*, uint32_t, uint32_t*) {
  if (model == nullptr) return generalErrNotInitialized;
  return viewActive[mode] ? generalErrNotImplemented : kNoView;
}

BrmResult DActionManager::GetSelectableRange(lntr_view_mode mode, uint32_t, uint32_t*, uint32_t*) {
  return GetPlainText(mode, 0, nullptr, 0, nullptr);
}

BrmResult DActionManager::SetSelection(lntr_view_mode mode, uint32_t, uint32_t) {
  return GetPlainText(mode, 0, nullptr, 0, nullptr);
}

BrmResult DActionManager::GetSelection(lntr_view_mode*, int32_t*, uint32_t*, uint32_t*) {
  return model == nullptr ? kNoPresentation : generalErrNotImplemented;
}

BrmResult DActionManager::GetSelectionRegion(DRect**, uint32_t*) {
  return model == nullptr ? kNoPresentation : generalErrNotImplemented;
}

BrmResult DActionManager::GetCharOffsetRegion(lntr_view_mode mode, uint32_t, uint32_t, DRect**, uint32_t*) {
  return GetPlainText(mode, 0, nullptr, 0, nullptr);
}

BrmResult DActionManager::GetCursor(lntr_view_mode* mode, DRect*, bool* has) {
  if (has != nullptr) *has = false;
  if (model == nullptr) return kNoPresentation;
  if (mode != nullptr) *mode = activeView;
  return NO_ERROR;
}

BrmResult DActionManager::MoveInsertionPoint(uint32_t, uint32_t) {
  return model == nullptr ? kNoPresentation : generalErrNotImplemented;
}

BrmResult DActionManager::MouseDown(lntr_view_mode mode, uint32_t, uint32_t, uint32_t, DPoint, bool*) {
  if (model == nullptr) return kNoPresentation;
  return IsViewMode(mode) && viewActive[mode] ? generalErrNotImplemented : kNoView;
}
BrmResult DActionManager::MouseMove(lntr_view_mode mode, uint32_t b, uint32_t c, uint32_t m, DPoint p, bool* r) {
  return MouseDown(mode, b, c, m, p, r);
}
BrmResult DActionManager::MouseUp(lntr_view_mode mode, uint32_t b, uint32_t c, uint32_t m, DPoint p, bool* r) {
  return MouseDown(mode, b, c, m, p, r);
}

}  // namespace lanternarium
