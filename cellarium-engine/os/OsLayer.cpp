/*
 * Gets canvases and the font manager from the platform's class factory, and holds the process-wide
 * state behind them: the cached font manager and the live-instance count. When the count falls to
 * 0, or on a direct call, shutdown drops the manager and the locale, after which font manager
 * pointers handed out earlier must not be used.
 */
#include "cellarium-engine/os/OsLayer.h"

#include "cellarium-engine/calc/LinuxCelLocale.h"
#include "platform/canvas/DCanvasMVCairo.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/fonts/DFontManagerOrla.h"

namespace {

uint32_t g_os_init = 0;
IBrmFontManager* g_font_mgr = nullptr;

// Releases the factory reference on every path.
class FactoryHold {
 public:
  FactoryHold() : factory_(BrmLinuxClassFactory()) {}
  ~FactoryHold() {
    if (factory_) factory_->Release();
  }
  // A copy would release the same factory reference twice.
  FactoryHold(const FactoryHold&) = delete;
  FactoryHold& operator=(const FactoryHold&) = delete;
  ILinuxClassFactory* get() const { return factory_; }

 private:
  ILinuxClassFactory* factory_;
};

}  // namespace

BrmResult cel_os_get_canvas(const DRect* rect, unsigned short depth, ICanvas** out) {
  if (!rect || !out) return generalErrNULLPointer;
  *out = nullptr;
  FactoryHold factory;
  if (!factory.get()) return generalErrMemoryError;
  return factory.get()->GetCanvasInstance(out, kCanvasTypeImage, *rect, depth, nullptr, nullptr);
}

BrmResult cel_os_get_canvas_data(ICanvas* canvas, unsigned char** pixels, unsigned* stride) {
  if (!canvas || !pixels || !stride) return generalErrNULLPointer;
  // The downcast is unchecked, so any other kind of canvas here is undefined behaviour.
  return static_cast<DCanvasMVCairo*>(canvas)->GetImageData(pixels, stride);
}

// On an error the out-parameter keeps its old value, unlike the canvas request, which nulls it
// first.
BrmResult cel_os_get_font_mgr(const char* font_folder, IBrmFontManager** out) {
  if (!out) return generalErrNULLPointer;
  if (g_font_mgr) {
    *out = g_font_mgr;
    return NO_ERROR;
  }
  FactoryHold factory;
  if (!factory.get()) return generalErrMemoryError;
  void* made = nullptr;
  BrmResult rc = factory.get()->GetInstance(kClassIdFontManager, &made);
  if (rc != NO_ERROR) return rc;
  g_font_mgr = static_cast<IBrmFontManager*>(made);
  // The font manager stays held when the folder cannot be scanned; the next request hands it out.
  if (font_folder) rc = static_cast<DFontManagerOrla*>(g_font_mgr)->SetFontPath(font_folder);
  if (rc != NO_ERROR) return rc;
  *out = g_font_mgr;
  return NO_ERROR;
}

void cel_os_instance_started() { ++g_os_init; }

void cel_os_instance_ended() {
  // Without the guard an unmatched call at 0 would wrap the count to 4294967295. Such a call still
  // runs shutdown.
  if (g_os_init > 0) --g_os_init;
  if (g_os_init == 0) cel_os_shutdown();
}

uint32_t cel_os_live_instances() { return g_os_init; }

void cel_os_shutdown() {
  if (g_font_mgr) g_font_mgr->ReleaseFontManager();
  // Nulling both globals lets shutdown run repeatedly and makes the next font request fetch a new
  // manager.
  g_font_mgr = nullptr;
  delete g_os_locale;
  g_os_locale = nullptr;
}
