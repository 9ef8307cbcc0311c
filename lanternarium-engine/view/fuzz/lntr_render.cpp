// Opens arbitrary bytes as a presentation through lntr_ and renders every slide, one index past the
// last and a scroll or two at two buffer sizes taken from the input. While the engine cannot open a
// file yet, a scripted model shaped by the bytes (slide count and sizes) stands in for it. Every
// input must give result codes, never a crash, a hang or a write outside the buffers.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/interface/LntrHandles.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "lanternarium-engine/view/IPresEditView.h"
#include "testsupport/ScratchFolder.h"

namespace {

constexpr uint32_t kCanary = 0xA5A5A5A5;
constexpr size_t kBand = 16;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
const uint16_t* Path16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

uint8_t ByteAt(const uint8_t* data, size_t size, size_t index) { return index < size ? data[index] : 0; }

// A stand-in model: up to 8 slides, their sizes from the input.
lanternarium::test::FakeModel* ScriptedModel(const uint8_t* data, size_t size) {
  auto* model = new lanternarium::test::FakeModel();
  const int count = ByteAt(data, size, 0) % 9;
  for (int i = 0; i < count; ++i) {
    lanternarium::test::FakeSlideData slide;
    slide.id = 256 + static_cast<uint32_t>(i);
    slide.width = 1u + ByteAt(data, size, 1 + i) * 64u;
    slide.height = 1u + ByteAt(data, size, 9 + i) * 48u;
    model->slides.push_back(slide);
  }
  return model;
}

void RenderAtSize(lntr_file_instance file, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height + 2 * kBand, kCanary);
  if (lntr_file_set_view_buffer(file, LNTR_VIEW_SLIDE, 0, pixels.data() + kBand, width, height) != NO_ERROR) return;
  int32_t count = 0;
  if (lntr_get_slide_count(file, &count) == NO_ERROR) {
    for (int32_t slide = 0; slide <= count; ++slide) lntr_file_render_slide(file, slide);
  }
  auto* actions = lanternarium::EngineOf(file)->GetActionManager();
  for (uint32_t direction = 0; direction < 4; ++direction) {
    actions->PageScroll(LNTR_VIEW_SLIDE, direction, lanternarium::kInterfaceScrollbar);
  }
  lntr_file_render_slide(file, 0);
  lntr_file_set_view_buffer(file, LNTR_VIEW_SLIDE, 0, nullptr, 0, 0);
  for (size_t i = 0; i < kBand; ++i) {
    if (pixels[i] != kCanary || pixels[pixels.size() - 1 - i] != kCanary) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string documents = officina::test::MakeScratchFolder("lntr_render_input");
  static const std::string working = officina::test::MakeScratchFolder("lntr_render_working");
  if (documents.empty() || working.empty()) abort();
  const std::string path = documents + "/input.ppt";
  if (!officina::test::WriteFuzzInput(path, data, size)) abort();
  lntr_file_instance file = nullptr;
  if (lntr_get_file_instance(nullptr, Path16(Wide(working)), &file) != NO_ERROR) abort();
  lntr_file_signature signature{};
  lntr_file_format_type format{};
  if (lntr_file_open_file(file, Path16(Wide(path)), nullptr, &signature, &format) != NO_ERROR) {
    lanternarium::EngineOf(file)->GetActionManager()->AttachModel(ScriptedModel(data, size));
  }
  RenderAtSize(file, 1 + ByteAt(data, size, 17) * 3, 1 + ByteAt(data, size, 18) * 3);
  RenderAtSize(file, 1 + ByteAt(data, size, 19), 1 + ByteAt(data, size, 20));
  lntr_release_file_instance(&file);
  return 0;
}
