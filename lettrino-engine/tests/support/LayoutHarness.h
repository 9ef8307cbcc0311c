// A device canvas manager over a fixed-metric recording canvas, for layout tests: a font of s
// points is s × zoom pixels high, a Latin character 6/10 of that wide.
#pragma once

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "testsupport/TextRecordingCanvas.h"

namespace lettrino::testing {

struct LayoutHarness {
  explicit LayoutHarness(double zoom = 1.0, int width = 800, int height = 480) {
    canvas = new officina::canvastest::TextRecordingCanvas();
    canvas->Init(kCanvasTypeImage, DRect{0, 0, 16, 16}, &fonts);
    manager = new DMaemoCanvasManager();
    manager->SetFontManager(&fonts);
    manager->fontZoom = zoom;
    initResult = manager->Init(canvas);
    if (initResult == NO_ERROR) initResult = manager->RunResolutionDiagnostics(width, height);
  }
  ~LayoutHarness() { manager->Release(); }
  LayoutHarness(const LayoutHarness&) = delete;
  LayoutHarness& operator=(const LayoutHarness&) = delete;

  int FontRequests() const {
    int n = 0;
    for (const auto& entry : canvas->log) n += entry.rfind("Font(", 0) == 0 ? 1 : 0;
    return n;
  }

  officina::canvastest::ScriptFontManager fonts;
  officina::canvastest::TextRecordingCanvas* canvas = nullptr;
  DMaemoCanvasManager* manager = nullptr;
  BrmResult initResult = NO_ERROR;
};

}  // namespace lettrino::testing
