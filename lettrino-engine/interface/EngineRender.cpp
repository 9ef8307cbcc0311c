// The device engine's drawing: a canvas manager per pagination, and a render call that binds the
// caller's buffer, sets the selection colours, draws and releases the buffer.
#include <cstdint>
#include <new>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/interface/DLTNEngine.h"
#include "lettrino-engine/interface/RenderChecks.h"
#include "lettrino-engine/layout/DPaginationRender.h"

namespace lettrino {

namespace enginerender {

// The render buffer fields hold the caller's buffer only while a render runs.
class BufferHold {
 public:
  BufferHold(void** buffer, int32_t* width, int32_t* height) : buffer(buffer), width(width), height(height) {}
  ~BufferHold() {
    *buffer = nullptr;
    *width = 0;
    *height = 0;
  }
  BufferHold(const BufferHold&) = delete;
  BufferHold& operator=(const BufferHold&) = delete;

 private:
  void** buffer;
  int32_t* width;
  int32_t* height;
};

// The column right of an update rectangle, kept while the rectangle is drawn one column wider and
// put back afterwards. The canvas drops a glyph whose origin falls on its clip's last column; drawn
// one column wider, the rectangle's own last column gets that glyph's ink, as a whole render does.
class RightColumnKeeper {
 public:
  RightColumnKeeper(void* buffer, int32_t width, const ofc_rect& rect) : pixels(static_cast<uint32_t*>(buffer)) {
    const int64_t column = static_cast<int64_t>(rect.x) + rect.width;
    if (rect.width <= 0 || rect.height <= 0 || column >= width) return;
    x = static_cast<int32_t>(column);
    stride = width;
    top = rect.y;
    kept.resize(static_cast<size_t>(rect.height));
    for (size_t row = 0; row < kept.size(); ++row) kept[row] = *At(row);
  }
  ~RightColumnKeeper() {
    for (size_t row = 0; row < kept.size(); ++row) *At(row) = kept[row];
  }
  RightColumnKeeper(const RightColumnKeeper&) = delete;
  RightColumnKeeper& operator=(const RightColumnKeeper&) = delete;

  // The rectangle to draw: one column wider when a column is kept.
  ofc_rect Widened(const ofc_rect& rect) const {
    return kept.empty() ? rect : ofc_rect{rect.x, rect.y, rect.width + 1, rect.height};
  }

 private:
  uint32_t* At(size_t row) const {
    return pixels + (static_cast<size_t>(top) + row) * static_cast<size_t>(stride) + static_cast<size_t>(x);
  }

  uint32_t* pixels;
  int32_t x = 0;
  int32_t stride = 0;
  int32_t top = 0;
  std::vector<uint32_t> kept;
};

}  // namespace enginerender

BrmResult DLTNEngine::CreateCanvasManager(DCanvasManager** canvas) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  *canvas = nullptr;
  auto* made = new (std::nothrow) DMaemoCanvasManager(resourceManager);
  if (made == nullptr) return generalErrMemoryError;
  const BrmResult result = made->Init(renderBuffer, kPixelFormatARGB32, DRect{0, 0, renderWidth, renderHeight},
                                      fontManager, classFactory);
  if (result != NO_ERROR) {
    made->Release();
    return result;
  }
  made->renderSelections = renderSelections;
  *canvas = made;
  return NO_ERROR;
}

BrmResult DLTNEngine::SetRenderingCanvas(DCanvasManager* canvas) {
  auto* device = dynamic_cast<DMaemoCanvasManager*>(canvas);
  if (device == nullptr) return generalErrInvalidParameter;
  return device->InitRenderingCanvas(renderBuffer, kPixelFormatARGB32, DRect{0, 0, renderWidth, renderHeight});
}

BrmResult DLTNEngine::ReleaseRenderingCanvas(DCanvasManager* canvas) {
  auto* device = dynamic_cast<DMaemoCanvasManager*>(canvas);
  if (device == nullptr) return generalErrInvalidParameter;
  return device->UnInitRenderingCanvas();
}

BrmResult DLTNEngine::Render(DPagination* pagination, IDataProvider* model, uint32_t viewMode, int32_t x, int32_t y,
                             void* buffer, int32_t width, int32_t height, const ofc_rect* rect) {
  const BrmResult result = VerifyEngineState(0);
  if (result != NO_ERROR) return result;
  return RenderChecked(pagination, model, viewMode, x, y, buffer, width, height, rect);
}

// The buffer is released on every path: left bound after a failure, the canvas would point into
// a tile image the program frees.
BrmResult DLTNEngine::RenderChecked(DPagination* pagination, IDataProvider* model, uint32_t viewMode, int32_t x,
                                    int32_t y, void* buffer, int32_t width, int32_t height, const ofc_rect* rect) {
  enginerender::BufferHold hold(&renderBuffer, &renderWidth, &renderHeight);
  if (pagination == nullptr || model == nullptr || buffer == nullptr || width <= 0 || height <= 0)
    return generalErrInvalidParameter;
  renderBuffer = buffer;
  renderWidth = width;
  renderHeight = height;
  const ofc_rect whole{0, 0, width, height};
  if (rect != nullptr && !IsRenderRectInside(*rect, width, height)) return wpViewErrInvalidParam;
  // Put back once the canvas has let the buffer go.
  const ofc_rect& asked = rect != nullptr ? *rect : whole;
  enginerender::RightColumnKeeper keeper(buffer, width, asked);
  DCanvasManager* canvas = nullptr;
  BrmResult result = pagination->GetCanvasManager(&canvas);
  if (result == NO_ERROR && canvas == nullptr) result = wpViewErrPaginationNotInitialized;
  if (result == NO_ERROR) result = SetRenderingCanvas(canvas);
  if (result != NO_ERROR) return result;
  SelectionColors colours{};
  result = ComputeSelectionColors(highlightColor, &colours);
  if (result == NO_ERROR) {
    canvas->selectionColour = colours.fill;
    canvas->secondarySelectionColour = colours.secondary;
    canvas->selectionTextColour = colours.selectedText;
    DPaginationRender render(pagination, model);
    const ofc_rect drawn = keeper.Widened(asked);
    result = render.Render(viewMode, x, y, &drawn);
  }
  const BrmResult released = ReleaseRenderingCanvas(canvas);
  return result != NO_ERROR ? result : released;
}

}  // namespace lettrino
