// Reads arbitrary bytes as a block of drawing records: the tree is read over them twice (as a block of
// their own length, then as one claiming more than the buffer holds), and every question the store
// asks is put to it: containers by shape id (every id the tree holds and a few others), picture
// indexes and offsets, text boxes, rectangles, an inline picture's record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/drawing/DCommonContainer.h"
#include "lettrino-engine/store/drawing/DEscherLayer.h"
#include "lettrino-engine/store/drawing/DSpContainer.h"
#include "lettrino-engine/store/drawing/DrawingRecordMaker.h"
#include "package/stream/DStreamBuffer.h"

namespace {

using namespace lettrino;

// The shape ids of every shape container of the tree.
void CollectDrawingIds(const DContainer& container, std::vector<uint32_t>* ids) {
  for (uint32_t i = 0; i < container.GetChildCount(); ++i) {
    DShape* child = container.GetChild(i);
    if (!IsDrawingContainerType(child->GetShapeType())) continue;
    uint32_t spid = 0;
    if (child->GetShapeType() == escher::kSpContainer && static_cast<DSpContainer*>(child)->GetSpid(&spid) == NO_ERROR)
      ids->push_back(spid);
    CollectDrawingIds(*static_cast<DContainer*>(child), ids);
  }
}

void AskDrawingTree(DEscherLayer* layer) {
  std::vector<uint32_t> ids = {0, 1, 1024, 1025, 2048, escher::kUnset};
  CollectDrawingIds(*layer, &ids);
  for (uint32_t spid : ids) {
    DContainer* container = nullptr;
    layer->GetContainerById(spid, &container);
    if (container != nullptr && container->AsCommon() != nullptr) {
      DCommonContainer* common = container->AsCommon();
      bool flag = false;
      uint32_t value = 0;
      DRect rect{};
      common->IsAPOGraphic(&flag, &value);
      common->ContainsSingleTextbox(&flag);
      common->GetTextboxId(&value);
      common->GetAPOGraphicDimensions(&rect);
    }
    uint32_t blipIndex = 0, offset = 0;
    layer->GetAPOGraphicIndex(spid, &blipIndex);
    layer->GetAPOGraphicOffset(blipIndex, &offset);
    wdSPA anchor;
    anchor.spid = static_cast<int32_t>(spid);
    anchor.xaLeft = INT32_MIN;
    anchor.xaRight = INT32_MAX;
    DRect rect{};
    layer->GetAPOGraphicDimensions(anchor, &rect);
  }
  for (uint32_t blipIndex = 0; blipIndex < 6; ++blipIndex) {
    uint32_t offset = 0;
    layer->GetAPOGraphicOffset(blipIndex, &offset);
  }
  uint32_t word = 0, position = 0;
  layer->GetBlipHeader(&word);
  layer->GetBlipPosition(&position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  auto* stream = new DStream;
  VFile* file = stream->GetFile();
  unsigned written = 0;
  if (file->Init() == NO_ERROR && file->Create() == NO_ERROR && file->Open(VFile::kReadWrite) == NO_ERROR &&
      (size == 0 || file->Write(static_cast<unsigned>(size), data, &written) == NO_ERROR)) {
    DStreamBuffer buffer;
    if (buffer.Load(stream, nullptr, 50, 0, static_cast<uint32_t>(size), DStreamBuffer::kMinBufferSize, 100) == NO_ERROR) {
      DEscherLayer layer;
      wdMSOFBH block;
      block.length = static_cast<uint32_t>(size);
      if (layer.Init(&buffer, 0, 0, block) == NO_ERROR) AskDrawingTree(&layer);
      block.length = static_cast<uint32_t>(size) + 64;
      if (layer.Init(&buffer, 0, 0, block) == NO_ERROR) AskDrawingTree(&layer);
    }
  }
  file->Destroy();
  stream->ReleaseStream();
  return 0;
}
