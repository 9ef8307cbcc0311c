// Test support: a drawing reader for .ppt slides whose model does not hand them one, so that the
// renderer's corpus tests walk the real drawings. Shapes and backgrounds come from the slide's Drawing
// record, colour words resolve against the slide's scheme; runs and numbers are left to the model.
#pragma once

#include <cstdint>

#include "lanternarium-engine/ppt-slide/ISlideFormatting.h"

namespace lanternarium {
class DPowerPointSlide;
class IDataProvider;
class ISlide;
}

namespace lanternarium::test {

class DrawingFormatting final : public ISlideFormatting {
 public:
  explicit DrawingFormatting(uint32_t streamSize) : streamSize(streamSize) {}
  virtual ~DrawingFormatting() = default;

  // Gives the slide this reader when it has none of its own (its colours are not answered).
  void AttachWhereMissing(DPowerPointSlide* slide);
  // The same for the slide with that id and the masters behind it (a title master has a master of its
  // own), a few levels at most; the model keeps the slides it hands out.
  void AttachWithMasters(IDataProvider* model, ISlide* slide, uint32_t id);

  BrmResult GetTextBlockParaFmtRun(DPowerPointSlide*, uint32_t, uint32_t, uint16_t, uint32_t*, uint16_t*,
                                   PowerPointParaFormat*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult GetTextBlockCharFmtRun(DPowerPointSlide*, uint32_t, uint32_t, uint16_t, uint32_t*,
                                   PowerPointCharFormat*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult GetTextBlockAutoNumber(DPowerPointSlide*, uint32_t, uint32_t, uint32_t, VString*, bool*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult GetRGB(DPowerPointSlide* slide, uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green,
                   uint8_t* blue) override;
  BrmResult RenderSlideBackground(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback) override;
  BrmResult RenderSlideObjects(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback,
                               bool parseOnly) override;

 private:
  uint32_t streamSize;
};

}  // namespace lanternarium::test
