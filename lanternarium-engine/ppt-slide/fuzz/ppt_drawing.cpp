// Takes arbitrary bytes as the body of a slide's Drawing record: the drawing is walked to a recording
// callback and a text-box sink, parse-only, for its backgrounds, and for its shape ids with their
// rewrite: every input must give result codes, never a crash, a hang or a write outside the drawing.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"
#include "lanternarium-engine/ppt-slide/DSlideShapeIds.h"
#include "platform/core/VFile.h"
#include "testsupport/ScratchFolder.h"

namespace {

class Counting final : public lanternarium::IPowerPointModelDrawCallback, public lanternarium::ISlideTextboxSink {
 public:
  BrmResult DrawShape(lanternarium::ISlide*, const lanternarium::ShapeRenderData* parent,
                      lanternarium::ShapeRenderData* shape) override {
    return Note(parent, shape);
  }
  BrmResult DrawContentForPlaceholder(lanternarium::ISlide*, const lanternarium::ShapeRenderData* parent,
                                      lanternarium::ShapeRenderData* shape) override {
    return Note(parent, shape);
  }
  BrmResult AddDrawingTextbox(uint32_t, uint32_t shapeId, uint32_t* block) override {
    *block = shapeId % 3 == 0 ? 0xFFFFFFFFu : shapeId;
    return NO_ERROR;
  }
  unsigned drawn = 0;
  uint32_t lastParent = 0;

 private:
  BrmResult Note(const lanternarium::ShapeRenderData* parent, lanternarium::ShapeRenderData* shape) {
    if (shape == nullptr) abort();
    if (parent != nullptr) lastParent = parent->shapeId;
    ++drawn;
    return NO_ERROR;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const std::string folder = officina::test::MakeScratchFolder("ppt_drawing");
  if (folder.empty()) abort();
  std::vector<uint8_t> stream(8, 0);
  const uint32_t length = static_cast<uint32_t>(size);
  const uint8_t header[8] = {0x0F, 0x00, 0x0C, 0x04, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), 0};
  stream.insert(stream.end(), header, header + 8);
  stream.insert(stream.end(), data, data + size);
  const std::string path = folder + "/drawing.bin";
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr || fwrite(stream.data(), 1, stream.size(), out) != stream.size()) abort();
  fclose(out);
  VFile file;
  if (file.Init(path.c_str()) != NO_ERROR || file.Open(VFile::kReadWrite) != NO_ERROR) abort();
  const uint32_t streamSize = static_cast<uint32_t>(stream.size());
  Counting counting;
  lanternarium::DSlideDrawing drawing;
  if (drawing.Bind(&file, streamSize, 8) != NO_ERROR) abort();
  drawing.RenderSlideObjects(nullptr, &counting, &counting, false);
  drawing.RenderSlideBackground(nullptr, &counting, &counting);
  lanternarium::DSlideDrawing parsed;
  parsed.Bind(&file, streamSize, 8);
  const unsigned before = counting.drawn;
  parsed.RenderSlideObjects(nullptr, &counting, &counting, true);
  if (counting.drawn != before) abort();
  lanternarium::ShapeRenderData shape;
  for (unsigned k = 0; k < parsed.Shapes().GetCount(); ++k)
    if (parsed.FindShape(parsed.Shapes()[k].shapeId, &shape) != NO_ERROR) abort();
  lanternarium::DSlideShapeIds ids;
  if (ids.ParseSlideContainerForShapeInfo(&file, streamSize, 8, 0x7FFF7FFF, false) == NO_ERROR) {
    ids.CreateNewShapeIDArray(1000);
    ids.ParseSlideContainerForShapeInfo(&file, streamSize, 8, 0x7FFF7FFF, true);
    ids.UpdateShapeList();
  }
  unsigned grown = 0;
  if (file.GetFileSize(&grown) != NO_ERROR || grown != streamSize) abort();
  file.Close();
  return 0;
}
