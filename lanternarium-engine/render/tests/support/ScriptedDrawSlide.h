// Test support for the slide renderer: a slide that hands a scripted list of shapes to the draw
// callback and answers text, runs and colours from tables, and a presentation model holding such
// slides by id. Colour words resolve as 0x00BBGGRR, scheme colours from the slide's scheme.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/model/ShapeRenderData.h"

namespace lanternarium::test {

// A stretch of UTF-16 units sharing one paragraph format. Paragraph breaks count too: on "a\rb" a
// length of 3 covers both paragraphs.
struct ScriptedParaRun {
  uint32_t length;
  PowerPointParaFormat format;
};

// Character runs are scripted apart from paragraph runs, so their boundaries need not coincide.
struct ScriptedCharRun {
  uint32_t length;
  PowerPointCharFormat format;
};

// A block's position in the slide's blocks vector is its number, the one a shape names in
// textBlock.
struct ScriptedTextBlock {
  std::u16string text;
  std::vector<ScriptedParaRun> paras;  // empty: one run over the text without formats
  // When empty, one unformatted run covers the text, as with paras.
  std::vector<ScriptedCharRun> chars;
  std::u16string autoNumber;           // what GetTextBlockAutoNumber gives
};

// A shape as the renderer receives it, starting from the defaults the models give.
ShapeRenderData MakeShape(uint16_t type, int16_t left, int16_t top, int16_t right, int16_t bottom);
// The second value lands in the property's mask field and is cleared when left out.
void SetProp(ShapeRenderData* shape, int slot, uint32_t value, uint32_t second = 0);

// The public fields are the script and are read afresh at each call, so a test can change them
// between two renders. The slide must outlive the renderer and models that point to it, since its
// reference count does not keep it alive.
class ScriptedDrawSlide final : public ISlide {
 public:
  uint32_t id = 256;
  // Zero means no master, but GetMasterSlideID still returns NO_ERROR, so callers have to check
  // the value.
  uint32_t masterId = 0;
  // Slide units. The default is nine times 640 × 480 in each direction; a fixture wanting 1:1
  // scale sets 640 and 480 instead.
  uint32_t width = 5760;
  uint32_t height = 4320;
  bool usesMaster = true;
  // This flag and usesMaster are merely reported: the walks below run over their lists whatever
  // these say.
  bool hasDrawing = true;
  // All ones makes GetTitleTextBlock fail. Another value is returned as it stands, without a check
  // that such a block exists.
  uint32_t titleBlock = 0xFFFFFFFFu;
  uint32_t layout = 0;
  // Stored as 0x00BBGGRR, so entry 4, 0x00CC99, comes out as red 0x99, green 0xCC and blue 0.
  uint32_t scheme[8] = {0xFFFFFF, 0x000000, 0x808080, 0x000000, 0x00CC99, 0x3333CC, 0xFFCC00, 0x808000};
  // These go to DrawShape with a null parent, even when a placeholder type is set.
  std::vector<ShapeRenderData> background;
  std::vector<ShapeRenderData> shapes;  // a placeholder type set goes to DrawContentForPlaceholder
  std::vector<ScriptedTextBlock> blocks;
  // The three counters rise once per walk, not per shape, so a walk over an empty list shows up as
  // well.
  int backgroundWalks = 0;
  int objectWalks = 0;
  int parseOnlyWalks = 0;
  // Starts at 1 for the test's own hold; back at 1 after a render means that references taken and
  // released balance.
  int references = 1;

  ISlide* AddRef() override;
  void Release() override;
  BrmResult GetSlideID(uint32_t* out) override;
  BrmResult GetMasterSlideID(uint32_t* out) override;
  BrmResult GetTitleTextBlock(uint32_t* block) override;
  BrmResult GetTextBlockCount(uint32_t* count) override;
  BrmResult GetTextBlockType(uint32_t block, uint32_t* type) override;
  BrmResult GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) override;
  BrmResult GetTextBlockParaFmtRun(uint32_t block, uint32_t, uint16_t run, uint32_t* runLength, uint16_t* level,
                                   PowerPointParaFormat* format) override;
  BrmResult GetTextBlockCharFmtRun(uint32_t block, uint32_t, uint16_t run, uint32_t* runLength,
                                   PowerPointCharFormat* format) override;
  BrmResult GetTextBlockAutoNumber(uint32_t block, uint32_t, uint32_t, VString* text, bool* isBullet) override;
  BrmResult GetTextBlockFlags(uint32_t, uint32_t* flags) override;
  BrmResult GetNoteBlockParagraphBounds(uint32_t, uint32_t, uint32_t*, uint32_t*) override;
  BrmResult GetSlideLayout(uint32_t* out) override;
  BrmResult GetLayoutPlaceholderType(uint32_t, uint32_t* type) override;
  // Reports success without adding blocks: a test lists text box contents in blocks itself.
  BrmResult AddTextboxesAsTextBlocks() override { return NO_ERROR; }
  BrmResult HasNote(bool* has) override;
  BrmResult GetNote(uint16_t**, uint32_t*) override { return ssdmErrNotImplemented; }
  BrmResult GetNoteInParts(uint32_t, uint16_t*, uint32_t, uint32_t*) override { return ssdmErrNotImplemented; }
  BrmResult GetDimensions(uint32_t* w, uint32_t* h) override;
  BrmResult UsesMasterSlideBackground(bool* uses) override;
  BrmResult LoadMasterTextStyles() override { return NO_ERROR; }
  BrmResult HasDrawing(bool* has) override;
  BrmResult GetRGB(uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green, uint8_t* blue) override;
  BrmResult RenderSlideBackground(IPowerPointModelDrawCallback* callback) override;
  BrmResult RenderSlideObjects(IPowerPointModelDrawCallback* callback, bool parseOnly) override;
  BrmResult SetBackgroundRenderCache(DPowerPointSlideRenderingCache*) override { return NO_ERROR; }
  BrmResult GetTextBlockParagraphBoundaries(uint32_t, uint32_t, uint32_t*, uint32_t*) override {
    return ssdmErrNotImplemented;
  }
};

// Answers slide lookups and font queries; selection, timing and outline queries are declined, and
// reference calls do nothing because the test owns the model.
class ScriptedDrawModel final : public IDataProvider {
 public:
  // Lookup goes by the key and never compares it with the slide's own id, so a test keeps the two
  // equal.
  std::map<uint32_t, ScriptedDrawSlide*> slides;  // not owned
  // Given for every font index, so changing it renames the text and bullet fonts together.
  std::u16string fontName = u"Arial";

  BrmResult SetSelection(const PptSelection*) override { return NO_ERROR; }
  BrmResult GetSelection(PptSelection*) override { return ssdmErrNotImplemented; }
  void AddRef() override {}
  void Release() override {}
  BrmResult GetSlideCount(uint16_t* count, bool) override;
  BrmResult GetSlideID(uint16_t index, uint32_t* out, bool) override;
  BrmResult GetSlide(uint32_t slideId, ISlide** out) override;
  BrmResult GetSlideTitle(uint32_t, VString*) override { return ssdmErrNotImplemented; }
  BrmResult GetSlideTiming(uint32_t, uint32_t*) override { return ssdmErrNotImplemented; }
  BrmResult GetSlideshowRange(uint16_t*, uint16_t*) override { return ssdmErrNotImplemented; }
  bool IsAutoRunEnabled() override { return false; }
  BrmResult GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family, uint16_t* name,
                        uint32_t size) override;
  BrmResult GetPictureInfo(uint32_t, uint16_t*, IBrmStream**) override { return generalErrItemNotFound; }
  BrmResult GetVisibleWordBounds(uint16_t, uint16_t, uint32_t, bool, uint32_t*, uint32_t*) override {
    return ssdmErrNotImplemented;
  }
  BrmResult FlattenPlaceholderText(DList<CharacterBlock*>*) override { return ssdmErrNotImplemented; }
  BrmResult FlattenNoteText(DList<CharacterBlock*>*) override { return ssdmErrNotImplemented; }
  DOutlineViewFlattener* GetOutlineViewFlattener() override { return nullptr; }
  DNotesViewFlattener* GetNotesViewFlattener() override { return nullptr; }
};

}  // namespace lanternarium::test
