// Test support: a scripted slide drawn through the slide renderer onto a recording canvas with fixed
// font metrics, at 1:1 scale (the slide 640 units wide on a 640 × 480 target).
#pragma once

#include <gtest/gtest.h>

#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "lanternarium-engine/render/tests/support/ScriptedDrawSlide.h"
#include "testsupport/TextRecordingCanvas.h"

namespace lanternarium::test {

class RecordedSlide : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = new officina::canvastest::TextRecordingCanvas();
    canvas->Init(kCanvasTypeImage, DRect{0, 0, 640, 480}, nullptr);
    slide.width = 640;
    slide.height = 480;
    ASSERT_EQ(rendering.Init(nullptr, &model, &slide), NO_ERROR);
    ASSERT_EQ(rendering.SetTarget(canvas, 640, 480), NO_ERROR);
  }
  void TearDown() override { canvas->ReleaseCanvas(); }

  ScriptedDrawSlide slide;
  ScriptedDrawModel model;
  DPowerPointSlideRendering rendering;
  officina::canvastest::TextRecordingCanvas* canvas = nullptr;
};

}  // namespace lanternarium::test
