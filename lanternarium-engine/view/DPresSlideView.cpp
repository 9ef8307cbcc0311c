/*
 * Shows one slide at a time: the slide is rendered whole into a canvas of its own, and a window of
 * that picture is copied to the output canvas. Init stores the collaborators, Draw binds and
 * renders a slide when needed, and Update composes the result. Scrolling and dragging within a
 * slide change only the pan offset, which the next Update reads, so they need no new rendering.
 * The rendered flag, the id of the bound slide and the picture size together decide whether Draw
 * can keep the picture.
 */
#include "lanternarium-engine/view/DPresSlideView.h"

#include "lanternarium-engine/canvas/DCanvasManager.h"
#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/view/DPresViewState.h"

namespace lanternarium {

namespace {

void ReleaseCanvas(ICanvas** canvas) {
  // The pointer is cleared after the release, so calling this again for the same canvas does
  // nothing.
  if (*canvas != nullptr) (*canvas)->ReleaseCanvas();
  *canvas = nullptr;
}

// The largest offset a view of this extent may be moved into a slide of that extent.
int LastOffset(int slide, int view) { return slide > view ? slide - view : 0; }

}  // namespace

DPresSlideView::~DPresSlideView() {
  ReleaseCanvas(&outputCanvas);
  ReleaseCanvas(&slideCanvas);
  // The rendering was initialised with the slide and the provider, so it goes before the
  // references to them are given up.
  delete rendering;
  if (slide != nullptr) slide->Release();
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  if (provider != nullptr) provider->Release();
}

int DPresSlideView::Release() {
  // The count is kept in a local because the object may be gone when it is returned.
  const int left = --references;
  if (left <= 0) delete this;
  return left;
}

BrmResult DPresSlideView::Init(IDataProvider* newProvider, const DRect& newLocation, IPlatformExtender* newExtender,
                               DCanvasManager* canvas, uint32_t initialSlide) {
  if (newExtender == nullptr || newProvider == nullptr || canvas == nullptr) return generalErrNULLPointer;
  IBrmFontManager* fonts = nullptr;
  // The one call that can fail comes first, so a failing Init leaves the earlier state untouched.
  const BrmResult result = canvas->GetFontMgrInstance(&fonts);
  if (result != NO_ERROR) return result;
  if (fontManager != nullptr) fontManager->ReleaseFontManager();
  fontManager = fonts;
  // The new reference is taken before the old one is dropped; with the same provider passed again,
  // the other order could free it in between.
  newProvider->AddRef();
  if (provider != nullptr) provider->Release();
  provider = newProvider;
  extender = newExtender;
  canvasManager = canvas;
  location = newLocation;
  currentSlide = initialSlide;
  return NO_ERROR;
}

// The same location again (every render call gives it) keeps the picture: a slide is rendered only
// when the slide, its data or its size change.
BrmResult DPresSlideView::SetOnScreenLocation(const DRect& newLocation) {
  if (newLocation.width <= 0 || newLocation.height <= 0) return ssViewErrInvalidParam;
  const bool sameColumns = newLocation.x == location.x && newLocation.width == location.width;
  const bool sameRows = newLocation.y == location.y && newLocation.height == location.height;
  if (sameColumns && sameRows) return NO_ERROR;
  // Each axis loses its pan only when its own position or extent changed, so a change of height
  // alone keeps the horizontal pan.
  if (!sameColumns) pan.x = 0;
  if (!sameRows) pan.y = 0;
  location = newLocation;
  rendered = false;
  // The output canvas was made for the old extent; EnsureOutputCanvas makes another on the next
  // use.
  ReleaseCanvas(&outputCanvas);
  return NO_ERROR;
}

BrmResult DPresSlideView::SuspendView(DPresViewState* state) {
  if (state == nullptr) return generalErrNULLPointer;
  state->slideIndex = currentSlide;
  return state->SetPanLocation(pan);
}

// The slide and pan the view had; a slide the document no longer has leaves the view where it is.
BrmResult DPresSlideView::UnsuspendView(DPresViewState* state) {
  if (state == nullptr) return generalErrNULLPointer;
  if (state->slideIndex < SlideCount()) currentSlide = state->slideIndex;
  DPoint location{0, 0};
  const BrmResult result = state->GetPanLocation(&location);
  if (result != NO_ERROR) return result;
  SetPanLocation(location);
  rendered = false;
  return NO_ERROR;
}

uint16_t DPresSlideView::SlideCount() {
  uint16_t count = 0;
  // No provider and a failed query both count as 0 slides, which makes forward scrolling and
  // restoring a saved index do nothing.
  if (provider == nullptr || provider->GetSlideCount(&count, true) != NO_ERROR) return 0;
  return count;
}

bool DPresSlideView::CanScroll(uint32_t direction) {
  // Direction 0 asks for a slide before the current one, every other value for one after it. With
  // 5 slides, index 4 gives 5 < 5, so there is none.
  if (direction == 0) return currentSlide != 0;
  return currentSlide + 1 < SlideCount();
}

BrmResult DPresSlideView::RedrawDocumentAfterDataChange() {
  // Drops the match with the bound slide's id, so the next Draw fetches the slide again and
  // renders it. Nothing is drawn here.
  renderedSlideId = 0;
  return NO_ERROR;
}

// Exchanges the bound slide and points the renderer at it. The rendering object is created once
// and initialised again for each slide. The current index moves to the requested slide even when
// binding fails.
BrmResult DPresSlideView::BindSlide(uint32_t id, uint32_t slideIndex) {
  rendered = false;
  if (slide != nullptr) slide->Release();
  slide = nullptr;
  BrmResult result = provider->GetSlide(id, &slide);
  if (result != NO_ERROR) {
    slide = nullptr;
    currentSlide = slideIndex;
    return result;
  }
  renderedSlideId = id;
  if (rendering == nullptr) {
    result = CreateSlideRendering(&rendering);
    if (result == NO_ERROR && rendering == nullptr) result = generalErrMemoryError;
  }
  currentSlide = slideIndex;
  if (result == NO_ERROR) result = rendering->Init(canvasManager, provider, slide);
  // Without a usable renderer the id must not match, so that the next Draw binds again.
  if (result != NO_ERROR) renderedSlideId = 0;
  return result;
}

BrmResult DPresSlideView::Draw(uint32_t slideIndex) {
  if (provider == nullptr || canvasManager == nullptr) return generalErrNULLPointer;
  // The provider takes 16-bit indices; without this check 0x10000 would be cut to 0 and show the
  // first slide.
  if (slideIndex > 0xFFFF) return ssViewErrIndexOutOfRange;
  uint32_t id = 0;
  BrmResult result = provider->GetSlideID(static_cast<uint16_t>(slideIndex), &id, true);
  if (result != NO_ERROR) return result;
  if (id != renderedSlideId) {
    result = BindSlide(id, slideIndex);
    if (result != NO_ERROR) return result;
  } else {
    currentSlide = slideIndex;
  }
  int width = 0, height = 0;
  result = canvasManager->GetSlideSize(location, &width, &height);
  if (result != NO_ERROR) return result;
  // Same slide, same data and same size: the existing picture stays, and Update can show it with a
  // new pan.
  if (rendered && width == slideWidth && height == slideHeight) return NO_ERROR;
  rendered = false;
  return RenderSlide();
}

BrmResult DPresSlideView::EnsureOutputCanvas() {
  if (outputCanvas != nullptr) return NO_ERROR;
  return canvasManager->GetCanvasInstance(&outputCanvas, true, location.width, location.height);
}

BrmResult DPresSlideView::RenderSlide() {
  ReleaseCanvas(&slideCanvas);
  BrmResult result = EnsureOutputCanvas();
  int width = 0, height = 0;
  if (result == NO_ERROR) result = canvasManager->GetSlideSize(location, &width, &height);
  if (result != NO_ERROR) return result;
  // A picture that shrank in either direction starts at its top left corner again, as the old pan
  // may lie outside it. A larger one keeps the pan.
  if (width < slideWidth || height < slideHeight) pan = DPoint{0, 0};
  slideWidth = width;
  slideHeight = height;
  result = canvasManager->GetCanvasInstance(&slideCanvas, false, width, height);
  if (result == NO_ERROR) result = rendering->SetTarget(slideCanvas, width, height);
  if (result == NO_ERROR) result = rendering->RenderSlideThruTransitions();
  if (result != NO_ERROR) return result;
  // Set only after every step succeeded; until then Update and Pan leave the slide canvas alone.
  rendered = true;
  return NO_ERROR;
}

// Works out which part of the picture is visible and where it goes. On an axis where the slide is
// smaller it is centred: 300 in a view of 400 starts 50 in. Where it is larger, the pan selects a
// part as large as the view.
BrmResult DPresSlideView::GetSlideLocation(DRect* source, DPoint* destination) {
  DRect size{0, 0, 0, 0};
  const BrmResult result = slideCanvas->GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  const int sw = size.width, sh = size.height;
  const int vw = location.width, vh = location.height;
  // Pulls the pan back to the far edge: for a view of 400, a slide of 600 and a pan of 250, 600 <
  // 650 holds and the pan becomes 200. Pan does not check this edge and relies on it being done
  // here.
  if (vw < sw && sw < vw + pan.x) pan.x = sw - vw;
  if (vh < sh && sh < vh + pan.y) pan.y = sh - vh;
  *destination = DPoint{location.x + (sw < vw ? (vw - sw) / 2 : 0), location.y + (sh < vh ? (vh - sh) / 2 : 0)};
  *source = DRect{pan.x, pan.y, sw > vw ? vw : sw, sh > vh ? vh : sh};
  return NO_ERROR;
}

BrmResult DPresSlideView::FillBackgroundBands(const DRect& shown) {
  BrmResult result = EnsureOutputCanvas();
  DRGBValue colour = kSlideViewBackground;
  if (result == NO_ERROR) result = outputCanvas->SetForegroundColor(&colour);
  if (result != NO_ERROR) return result;
  const int viewRight = location.x + location.width;
  const int viewBottom = location.y + location.height;
  const int slideRight = shown.x + shown.width;
  const int slideBottom = shown.y + shown.height;
  // Top and bottom bands span the whole width, left and right the whole height, so corners may be
  // filled twice in the same colour. A slide of 300 centred in a view of 400 leaves 50 on the left
  // and from 350 to 400 on the right.
  DRect bands[] = {
      {location.x, location.y, location.width, shown.y - location.y},
      {location.x, slideBottom, location.width, viewBottom - slideBottom},
      {location.x, location.y, shown.x - location.x, location.height},
      {slideRight, location.y, viewRight - slideRight, location.height},
  };
  for (DRect& band : bands) {
    // A side the slide touches gives a band of extent 0, which is skipped.
    if (band.width <= 0 || band.height <= 0) continue;
    result = outputCanvas->FillRect(&band, 0);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Composes the whole view, whatever the area asked for; nothing outside a render or update call.
BrmResult DPresSlideView::Update(const DRect*) {
  if (!rendered || slideCanvas == nullptr || canvasManager == nullptr) return NO_ERROR;
  if (!canvasManager->IsDrawingActive()) return NO_ERROR;
  DRect source{0, 0, 0, 0};
  DPoint destination{0, 0};
  BrmResult result = GetSlideLocation(&source, &destination);
  if (result == NO_ERROR) {
    result = FillBackgroundBands(DRect{destination.x, destination.y, source.width, source.height});
  }
  if (result == NO_ERROR) result = outputCanvas->CopyRect(slideCanvas, &source, &destination);
  return result;
}

// Moves by half a view and turns to another slide only when the pan already stood at the edge.
// With a view of 300 and a slide of 500 the pan goes down 0, 150, 200, and the next step opens the
// following slide at 0. A slide that fits has 0 as its last offset, so every vertical step turns
// the slide. Horizontal steps stop at the edges.
BrmResult DPresSlideView::PageScroll(uint32_t direction, uint32_t) {
  if (canvasManager == nullptr) return generalErrNULLPointer;
  int width = 0, height = 0;
  BrmResult result = canvasManager->GetSlideSize(location, &width, &height);
  if (result != NO_ERROR) return result;
  const int before = pan.y;
  const bool vertical = direction == 0 || direction == 1;
  const double half = (vertical ? location.height : location.width) / 2.0;
  // The cast cuts towards zero, so a height of 301 gives 150 both ways, and a height of 1 gives no
  // step.
  const int step = static_cast<int>(direction == 0 || direction == 2 ? -half : half);
  if (direction == 2 || direction == 3) {
    pan.x += step;
    if (pan.x < 0) pan.x = 0;
    if (location.width + pan.x > width) pan.x = LastOffset(width, location.width);
    return NO_ERROR;
  }
  if (!vertical || step == 0) return NO_ERROR;
  pan.y += step;
  if (pan.y <= 0) {
    pan.y = 0;
    if (before != 0 || !CanScroll(0)) return NO_ERROR;
    // Going back opens the previous slide at its lower end, so that reading upwards continues
    // without a jump.
    pan.y = LastOffset(height, location.height);
    return Draw(currentSlide - 1);
  }
  if (location.height + pan.y <= height) return NO_ERROR;
  pan.y = LastOffset(height, location.height);
  if (pan.y != before || !CanScroll(1)) return NO_ERROR;
  pan.y = 0;
  return Draw(currentSlide + 1);
}

// True for a point inside the view; the right and bottom edges are exclusive, so a view at 0 of
// width 400 ends at 399.
void DPresSlideView::SetRedraw(const DPoint& point, bool* redraw) const {
  if (redraw == nullptr) return;
  *redraw = point.x >= location.x && point.x < location.x + location.width && point.y >= location.y &&
            point.y < location.y + location.height;
}

BrmResult DPresSlideView::MouseDown(uint32_t, uint32_t, uint32_t, const DPoint& point, bool* redraw) {
  lastPointer = point;
  SetRedraw(point, redraw);
  return NO_ERROR;
}

BrmResult DPresSlideView::MouseMove(uint32_t, uint32_t, uint32_t, const DPoint& point, bool* redraw) {
  SetRedraw(point, redraw);
  // The pair (-1, -1) that MouseUp stores marks that no drag is running, so plain movement does
  // not pan.
  if (lastPointer.x == -1 && lastPointer.y == -1) return NO_ERROR;
  const BrmResult result = Pan(point.x - lastPointer.x, point.y - lastPointer.y);
  // Each move pans by the distance since the previous one, so the reference point has to follow
  // even if the pan was held at an edge.
  lastPointer = point;
  return result;
}

BrmResult DPresSlideView::MouseUp(uint32_t, uint32_t, uint32_t, const DPoint& point, bool* redraw) {
  lastPointer = DPoint{-1, -1};
  SetRedraw(point, redraw);
  return NO_ERROR;
}

BrmResult DPresSlideView::Pan(int dx, int dy) {
  if (!rendered || slideCanvas == nullptr) return NO_ERROR;
  DRect size{0, 0, 0, 0};
  const BrmResult result = slideCanvas->GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  // The pan goes against the pointer, so the picture follows the drag. A step past the left or top
  // edge is dropped whole, not shortened: with a pan of 5, a drag of 8 leaves 5.
  if (location.width >= size.width || pan.x - dx < 0) dx = 0;
  if (location.height >= size.height || pan.y - dy < 0) dy = 0;
  pan.x -= dx;
  pan.y -= dy;
  return NO_ERROR;
}

BrmResult DPresSlideView::MoveInsertionPoint(uint32_t direction, uint32_t) {
  if (direction == 1 || direction == 3) return CanScroll(1) ? GoToSlide(static_cast<uint16_t>(currentSlide + 1)) : NO_ERROR;
  if (direction == 0 || direction == 2) {
    // An index past the end, as after slides were removed or when the count could not be read,
    // stays where it is.
    if (currentSlide == 0 || currentSlide >= SlideCount()) return NO_ERROR;
    return GoToSlide(static_cast<uint16_t>(currentSlide - 1));
  }
  return NO_ERROR;
}

BrmResult DPresSlideView::RunPageDownTest(bool* atEnd) {
  if (atEnd == nullptr) return generalErrNULLPointer;
  *atEnd = !CanScroll(1);
  if (*atEnd) return NO_ERROR;
  return PageScroll(1, kInterfaceScrollbar);
}

}  // namespace lanternarium
