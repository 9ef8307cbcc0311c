// The lntr_ entries of one family. View buffers and rendering.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// The pointer check runs first because EngineOf must not be reached with a null handle; a failed
// check is returned as it is. Only the handle is checked here, so mode, format, size and a null
// buffer go on to the engine, whose code becomes the result.
lntr_result lntr_file_set_view_buffer(lntr_file_instance file, lntr_view_mode mode, ofc_pixel_format format, void* buffer, int32_t width, int32_t height) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSetViewBuffer, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSetViewBuffer(mode, format, buffer, width, height);
}

// Hands the engine 0 in a format's place, since this entry takes no pixel format from the caller.
lntr_result lntr_file_set_canvas_buffer(lntr_file_instance file, lntr_view_mode mode, void* buffer, int32_t width, int32_t height) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSetCanvasBuffer, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSetViewCanvas(mode, 0, buffer, width, height);
}

lntr_result lntr_file_set_dpi(lntr_file_instance file, lntr_view_mode mode, int32_t dpi) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileSetDpi, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileSetDpi(mode, dpi);
}

lntr_result lntr_file_render_slide(lntr_file_instance file, int32_t slide) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kFileRenderSlide, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->FileRenderSlide(slide);
}

lntr_result lntr_update_view(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, int32_t width, int32_t height) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kUpdateView, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->UpdateView(mode, x, y, width, height);
}

// Takes its slide, format and buffer in the one call. The buffer is not among the checked
// pointers, so a null one is left to the engine to judge.
lntr_result lntr_render_slide(lntr_file_instance file, int32_t slide, ofc_pixel_format format, void* buffer, int32_t width, int32_t height) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kRenderSlide, file);
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->RenderSlide(slide, format, buffer, width, height);
}

// The braces list the pointers required besides the handle. A null colour therefore ends in the
// check, and the engine can count on a colour to read.
lntr_result lntr_set_highlight_color(lntr_file_instance file, const ofc_rgb_value* colour) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kSetHighlightColor, file, {colour});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->SetHighlightColor(colour);
}

}  // extern "C"
