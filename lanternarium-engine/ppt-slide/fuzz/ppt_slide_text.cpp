// Opens arbitrary bytes as a PowerPoint 97-2003 file and reads every slide, master and notes page the
// way the views do: blocks with the drawing's text boxes, their texts, types, flags and paragraph
// bounds, titles, notes in one piece and in parts, master styles of every text type, and as the renderer
// does: each block's runs and numbers, colours, the drawing walked to a callback. Every input must
// give result codes, never a crash or a hang, and the working folder must be empty afterwards.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

using lanternarium::ISlide;

void ReadBlocks(ISlide* slide) {
  slide->AddTextboxesAsTextBlocks();
  uint32_t count = 0;
  slide->GetTextBlockCount(&count);
  for (uint32_t block = 0; block <= count; ++block) {
    uint32_t type = 0;
    uint32_t flags = 0;
    slide->GetTextBlockType(block, &type);
    slide->GetTextBlockFlags(block, &flags);
    uint16_t* text = nullptr;
    uint32_t length = 0;
    if (slide->GetTextBlockText(block, &text, &length) != NO_ERROR) continue;
    delete[] text;
    for (uint32_t at : {0u, length / 2, length, length + 1}) {
      uint32_t start = 0;
      uint32_t end = 0;
      slide->GetTextBlockParagraphBoundaries(block, at, &start, &end);
    }
  }
  uint32_t title = 0;
  slide->GetTitleTextBlock(&title);
}

// Accepts every shape.
class IgnoringCallback final : public lanternarium::IPowerPointModelDrawCallback {
 public:
  BrmResult DrawShape(ISlide*, const lanternarium::ShapeRenderData*, lanternarium::ShapeRenderData*) override {
    return NO_ERROR;
  }
  BrmResult DrawContentForPlaceholder(ISlide*, const lanternarium::ShapeRenderData*,
                                      lanternarium::ShapeRenderData*) override {
    return NO_ERROR;
  }
};

constexpr uint16_t kMostRunsRead = 64;

void ReadFormats(ISlide* slide) {
  IgnoringCallback callback;
  slide->RenderSlideBackground(&callback);
  slide->RenderSlideObjects(&callback, false);
  slide->RenderSlideObjects(nullptr, true);
  uint32_t count = 0;
  slide->GetTextBlockCount(&count);
  for (uint32_t block = 0; block <= count; ++block) {
    uint32_t length = 0;
    uint16_t level = 0;
    lanternarium::PowerPointParaFormat para{};
    lanternarium::PowerPointCharFormat character{};
    for (uint16_t run = 0; run < kMostRunsRead; ++run)
      if (slide->GetTextBlockParaFmtRun(block, 0xFFFFFFFF, run, &length, &level, &para) != NO_ERROR) break;
    for (uint16_t run = 0; run < kMostRunsRead; ++run)
      if (slide->GetTextBlockCharFmtRun(block, 0xFFFFFFFF, run, &length, &character) != NO_ERROR) break;
    VString number;
    bool bullet = false;
    slide->GetTextBlockAutoNumber(block, 0xFFFFFFFF, 0, &number, &bullet);
  }
  uint8_t flag = 0, red = 0, green = 0, blue = 0;
  for (uint32_t colour : {0x00000000u, 0x08000003u, 0x08000009u, 0x05000000u, 0xFE123456u})
    slide->GetRGB(colour, &flag, &red, &green, &blue);
}

void ReadNotes(ISlide* slide) {
  bool has = false;
  slide->HasNote(&has);
  uint16_t* text = nullptr;
  uint32_t length = 0;
  if (slide->GetNote(&text, &length) == NO_ERROR) delete[] text;
  uint16_t buffer[16];
  uint32_t copied = 0;
  for (uint32_t start : {0u, length / 2, length, length + 5}) {
    slide->GetNoteInParts(start, buffer, 16, &copied);
    uint32_t first = 0;
    uint32_t end = 0;
    slide->GetNoteBlockParagraphBounds(0x8000, start, &first, &end);
  }
}

void ReadSlide(lanternarium::DPowerPointFile* model, uint32_t id) {
  ISlide* slide = nullptr;
  const BrmResult rc = model->GetSlide(id, &slide);
  if (slide == nullptr) return;
  if (rc == NO_ERROR) {
    ReadBlocks(slide);
    ReadFormats(slide);
    ReadNotes(slide);
    uint32_t value = 0;
    slide->GetMasterSlideID(&value);
    slide->GetSlideLayout(&value);
    slide->LoadMasterTextStyles();
    VString title;
    model->GetSlideTitle(id, &title);
    model->GetSlideTiming(id, &value);
  }
  slide->Release();
}

void ReadEverything(lanternarium::DPowerPointFile* model) {
  for (const auto* list : {&model->SlideList(), &model->MasterList()})
    for (unsigned k = 0; k < list->GetCount(); ++k) ReadSlide(model, (*list)[k].atom.slideId);
  for (uint16_t type = 0; type < 9; ++type) {
    for (uint16_t level = 0; level < 5; ++level) {
      lanternarium::PowerPointParaFormat para{};
      lanternarium::PowerPointCharFormat character{};
      lanternarium::PowerPointExtendedParaFormat extended{};
      model->GetMasterParaStyle(type, level, &para);
      model->GetMasterCharStyle(type, level, &character);
      model->GetMasterExtendedParaStyle(type, level, &extended);
    }
  }
  for (uint32_t k = 0; k <= model->Fonts().Count(); ++k) {
    uint16_t name[34];
    model->GetFontInfo(k, nullptr, nullptr, nullptr, name, sizeof name);
  }
  uint16_t first = 0;
  uint16_t last = 0;
  model->GetSlideshowRange(&first, &last);
  model->ReleaseMemory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string documents = officina::test::MakeScratchFolder("ppt_slide_text_input");
  static const std::string working = officina::test::MakeScratchFolder("ppt_slide_text_working");
  if (documents.empty() || working.empty()) abort();
  const std::string path = documents + "/input.ppt";
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, out) != size) abort();
  fclose(out);
  {
    officina::test::FakeExtender extender(working, false);
    lanternarium::DPowerPointFile model;
    VFile file;
    if (file.Init(path.c_str()) != NO_ERROR) abort();
    if (model.OpenFile(&file, &extender) == NO_ERROR) ReadEverything(&model);
    model.CloseFile();
  }
  if (!officina::test::IsFolderEmpty(working)) abort();
  return 0;
}
