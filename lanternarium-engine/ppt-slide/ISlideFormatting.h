// The reader of a .ppt slide's runs, automatic numbers, shapes and colours: the slide object hands
// these ISlide operations to it. A slide without one answers ssdmErrNotImplemented.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lanternarium {

class DPowerPointSlide;
class IPowerPointModelDrawCallback;
struct PowerPointParaFormat;
struct PowerPointCharFormat;

// The slide comes with each call, so an implementation can do without state of its own and serve
// several slides.
class ISlideFormatting {
 public:
  // The text type picks the master styles the run is laid over; DSlideFormatting takes 0xFFFFFFFF
  // for the block's own type.
  virtual BrmResult GetTextBlockParaFmtRun(DPowerPointSlide* slide, uint32_t block, uint32_t textType, uint16_t run,
                                           uint32_t* runLength, uint16_t* indentLevel,
                                           PowerPointParaFormat* format) = 0;
  virtual BrmResult GetTextBlockCharFmtRun(DPowerPointSlide* slide, uint32_t block, uint32_t textType, uint16_t run,
                                           uint32_t* runLength, PowerPointCharFormat* format) = 0;
  // The offset is a character of the block, and isBullet tells a bullet from a number.
  virtual BrmResult GetTextBlockAutoNumber(DPowerPointSlide* slide, uint32_t block, uint32_t textType,
                                           uint32_t offset, VString* text, bool* isBullet) = 0;
  virtual BrmResult GetRGB(DPowerPointSlide* slide, uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green,
                           uint8_t* blue) = 0;
  virtual BrmResult RenderSlideBackground(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback) = 0;
  virtual BrmResult RenderSlideObjects(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback,
                                       bool parseOnly) = 0;

 protected:
  // Protected and not virtual, so an object cannot be deleted through this interface; it must be
  // destroyed as its concrete type.
  ~ISlideFormatting() = default;
};

}  // namespace lanternarium
