// A layout suspend record read back: the line table, the view-block manager and a whole
// pagination (all five view modes) each read the input from its start, then answer look-ups,
// follow an edit and lay the rest out. Damaged records must answer a code, never crash.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "lettrino-engine/tests/support/LayoutHarness.h"
#include "platform/core/VFile.h"

namespace {

using namespace lettrino;

void Exercise(DLineManager& lines) {
  DLineInfo info;
  uint32_t index = 0;
  lines.GetLineInfo(lines.GetNumChars() / 2, &info, &index);
  int32_t change = 0;
  lines.ApplyCharacterDelta(lines.GetNumChars() / 3, -2, &change);
  lines.AddLineHeight(1, 5, 9, &change);
}

void Exercise(DViewBlockListManager& blocks) {
  uint32_t index = 0;
  int32_t top = 0;
  blocks.GetIndexForPixelPosAtLevelZero(40, &index);
  blocks.GetBlockLocationForIndexAtLevelZero(index, &top);
  blocks.GetIndexForCharOffset(0, 7, &index, true);
  blocks.InvalidateViewBlocks(5, -3);
  blocks.UpdateViewBlock(1, kBlockParagraph, 2, 9, 13, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  VFile file;
  if (file.OpenTemp() != NO_ERROR) return 0;
  unsigned written = 0;
  if (size != 0 && file.Write(static_cast<unsigned>(size), data, &written) != NO_ERROR) return 0;

  testing::FakeDataProvider doc("Main text of the record.\rSecond paragraph\r");
  doc.SetStory(kDomainFootnote, "A note\r");
  doc.SetStory(kDomainTextbox, "box\r");
  doc.AddTextbox(0, 3);

  DLineManager lines;
  file.Seek(0u);
  if (lines.SerializeIn(&file) == NO_ERROR) Exercise(lines);

  DViewBlockListManager blocks;
  blocks.Init(&doc);
  file.Seek(0u);
  if (blocks.SerializeIn(&file) == NO_ERROR) Exercise(blocks);

  testing::LayoutHarness harness;
  DPagination pagination;
  if (pagination.Init(nullptr, &doc, nullptr, harness.manager) != NO_ERROR) return 0;
  const ltn_pagination_settings settings{0, 320, 31, 480, 300, 1, 72, 0};
  if (pagination.SetWordWrapLayout(settings) != NO_ERROR) return 0;
  file.Seek(0u);
  if (pagination.SerializeIn(&file) == NO_ERROR) {
    for (uint32_t mode = 0; mode < kNumViewModes; ++mode) {
      int32_t height = 0;
      pagination.GetViewHeight(mode, &height);
      DLineInfo info;
      pagination.GetLineInfoForChar(mode, 3, &info);
    }
    pagination.SetCharacterRange(8);
    uint32_t progress = 0;
    for (int i = 0; i < 50 && pagination.PaginateNextChunk(&progress) == NO_ERROR; ++i) {
    }
  }
  return 0;
}
