/*
 * Slides that answer colour queries with "not implemented" are given this object as their
 * formatting source, together with their masters when asked. Colour words then resolve through a
 * scheme table, and each background or object walk binds a fresh DSlideDrawing to the slide's
 * stream, so no drawing state passes from one walk to the next.
 */
#include "lanternarium-engine/render/tests/support/DrawingFormatting.h"

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"
#include "lanternarium-engine/ppt-slide/SlideColorScheme.h"

namespace lanternarium::test {

void DrawingFormatting::AttachWhereMissing(DPowerPointSlide* slide) {
  if (slide == nullptr) return;
  uint8_t flag = 0, red = 0, green = 0, blue = 0;
  // The probe asks for scheme colour 0. Other results, errors included, leave the slide's own
  // source in place.
  if (slide->GetRGB(0x08000000, &flag, &red, &green, &blue) == ssdmErrNotImplemented) slide->SetFormatting(this);
}

void DrawingFormatting::AttachWithMasters(IDataProvider* model, ISlide* slide, uint32_t id) {
  if (model == nullptr || slide == nullptr) return;
  AttachWhereMissing(static_cast<DPowerPointSlide*>(slide));
  // This extra reference lets the loop release each level alike, while the caller's own reference
  // stays untouched.
  ISlide* level = slide->AddRef();
  uint32_t masterId = 0;
  // Stops at master id 0 or a level naming itself as master; a longer cycle is ended by the depth
  // limit.
  for (int depth = 0; depth < 4 && level->GetMasterSlideID(&masterId) == NO_ERROR && masterId != 0 && masterId != id;
       ++depth) {
    ISlide* master = nullptr;
    if (model->GetSlide(masterId, &master) != NO_ERROR || master == nullptr) break;
    AttachWhereMissing(static_cast<DPowerPointSlide*>(master));
    level->Release();
    // The reference from GetSlide moves to level, so the release after the loop also balances an
    // early break.
    level = master;
    id = masterId;
  }
  level->Release();
}

BrmResult DrawingFormatting::GetRGB(DPowerPointSlide* slide, uint32_t colour, uint8_t* flag, uint8_t* red,
                                    uint8_t* green, uint8_t* blue) {
  const uint32_t* scheme = slide != nullptr && slide->ColourScheme() != nullptr ? slide->ColourScheme()
                                                                                : kDefaultColorScheme.colors;
  const uint32_t top = colour >> 24;
  // Both 0x08000003 and 0x03000000 select scheme[3]; entry 0 is reachable just through the 0x08
  // form. Other words are read as 0x00BBGGRR.
  if (top == 0x08 && (colour & 0xFFFFFF) < 8) colour = scheme[colour & 0xFF];
  else if (top >= 1 && top <= 7 && (colour & 0xFFFFFF) == 0) colour = scheme[top];
  *flag = 0;
  *red = colour & 0xFF;
  *green = (colour >> 8) & 0xFF;
  *blue = (colour >> 16) & 0xFF;
  return NO_ERROR;
}

BrmResult DrawingFormatting::RenderSlideBackground(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback) {
  DSlideDrawing drawing;
  BrmResult result = drawing.Bind(slide->Stream(), streamSize, slide->DrawingPosition());
  // A slide without a drawing succeeds with no callbacks.
  if (result == NO_ERROR && drawing.HasDrawing()) result = drawing.RenderSlideBackground(slide, callback, nullptr);
  return result;
}

BrmResult DrawingFormatting::RenderSlideObjects(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback,
                                                bool parseOnly) {
  DSlideDrawing drawing;
  BrmResult result = drawing.Bind(slide->Stream(), streamSize, slide->DrawingPosition());
  if (result == NO_ERROR && drawing.HasDrawing()) {
    result = drawing.RenderSlideObjects(slide, callback, nullptr, parseOnly);
  }
  return result;
}

}  // namespace lanternarium::test
