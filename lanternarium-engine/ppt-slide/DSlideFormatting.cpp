/*
 * Answers a slide's requests for text runs, paragraph numbers, colours and drawing by gathering
 * stream positions from the DPowerPointSlide and handing them to the readers that decode them.
 * Text requests first go through GetBlockRuns, drawing requests through BindDrawing. Small adapter
 * classes let the readers call back for master styles, paragraph bounds and the master's colour
 * scheme. Adapters and readers are locals of each call, so nothing decoded here is carried over to
 * the next one.
 */
#include "lanternarium-engine/ppt-slide/DSlideFormatting.h"

#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"
#include "lanternarium-engine/ppt-slide/SlideAutoNumber.h"
#include "lanternarium-engine/ppt-slide/SlideColorScheme.h"
#include "lanternarium-engine/ppt/IPowerPointParentFile.h"

namespace lanternarium {

namespace {

// The model's master styles as the run walks ask for them.
class ParentMasterStyles final : public IMasterTextStyles {
 public:
  explicit ParentMasterStyles(IPowerPointParentFile* parent) : parent(parent) {}
  BrmResult GetMasterParaStyle(uint16_t textType, uint16_t level, PowerPointParaFormat* format) override {
    return parent->GetMasterParaStyle(textType, level, format);
  }
  BrmResult GetMasterCharStyle(uint16_t textType, uint16_t level, PowerPointCharFormat* format) override {
    return parent->GetMasterCharStyle(textType, level, format);
  }
  BrmResult GetMasterExtendedParaStyle(uint16_t textType, uint16_t level,
                                       PowerPointExtendedParaFormat* format) override {
    return parent->GetMasterExtendedParaStyle(textType, level, format);
  }

 private:
  IPowerPointParentFile* parent;
};

// The paragraphs of one block of the slide.
class BlockParagraphs final : public IParagraphBounds {
 public:
  BlockParagraphs(DPowerPointSlide* slide, uint32_t block) : slide(slide), block(block) {}
  BrmResult GetParagraphBounds(uint32_t character, uint32_t* start, uint32_t* end) override {
    // The notes body is held apart from the slide's numbered blocks, so its bounds come from a
    // separate method.
    if (block == kNotesTextBlock) return slide->GetNoteBlockParagraphBounds(block, character, start, end);
    return slide->GetTextBlockParagraphBoundaries(block, character, start, end);
  }

 private:
  DPowerPointSlide* slide;
  uint32_t block;
};

// The scheme of the slide's master (none for a slide whose master id is 0 or names no master).
class MasterScheme final : public IMasterColorSchemeSource {
 public:
  explicit MasterScheme(DPowerPointSlide* slide) : slide(slide) {}
  // Having no master is a normal answer: id 0 or a failed lookup gives NO_ERROR with hasMaster
  // false. An error comes back when the master id or the master's own scheme cannot be read.
  BrmResult GetMasterColorScheme(PowerPointColorScheme* scheme, bool* hasMaster) override {
    *hasMaster = false;
    uint32_t masterId = 0;
    BrmResult rc = slide->GetMasterSlideID(&masterId);
    if (rc != NO_ERROR || masterId == 0 || slide->Parent() == nullptr) return rc;
    ISlide* master = nullptr;
    if (slide->Parent()->GetSlideFromParent(masterId, &master) != NO_ERROR || master == nullptr) return NO_ERROR;
    DSlideColorScheme masterColours;
    // The cast relies on GetSlideFromParent handing out DPowerPointSlide objects.
    rc = DSlideFormatting::LoadColorScheme(static_cast<DPowerPointSlide*>(master), &masterColours);
    // Released before rc is looked at, so the reference is dropped on failure too; masterColours
    // is a separate object and stays usable.
    master->Release();
    if (rc != NO_ERROR) return rc;
    masterColours.GetColorScheme(scheme);
    *hasMaster = true;
    return NO_ERROR;
  }

 private:
  DPowerPointSlide* slide;
};

}  // namespace

// The positions copied here are offsets in the working stream, so the runs are good until the
// stream next shifts; the callers below build them anew for each request.
BrmResult DSlideFormatting::GetBlockRuns(DPowerPointSlide* slide, uint32_t block, uint32_t textType,
                                         TextBlockRuns* runs) {
  if (slide == nullptr || runs == nullptr) return generalErrNULLPointer;
  // kNotesTextBlock is a marker, not an index, and picks the notes body, which is a member and so
  // cannot be null.
  const PrvTextBlockInfo* info = block == kNotesTextBlock ? &slide->NotesBlock() : slide->TextBlock(block);
  if (info == nullptr) return ssdmErrInvalidTextBlockIndex;
  // kBlockOwnTextType stands for the type stored with the block; another value replaces it in the
  // runs, while the positions still come from the block.
  const uint32_t type = textType == kBlockOwnTextType ? info->textType : textType;
  *runs = TextBlockRuns{slide->Stream(),       info->stylePosition,   info->rulerPosition,
                        info->extendedStylePosition, info->characterCount, type};
  return NO_ERROR;
}

BrmResult DSlideFormatting::GetTextBlockParaFmtRun(DPowerPointSlide* slide, uint32_t block, uint32_t textType,
                                                   uint16_t run, uint32_t* runLength, uint16_t* indentLevel,
                                                   PowerPointParaFormat* format) {
  TextBlockRuns runs{};
  BrmResult rc = GetBlockRuns(slide, block, textType, &runs);
  if (rc != NO_ERROR) return rc;
  ParentMasterStyles masters(slide->Parent());
  return GetParaFmtRun(runs, &masters, run, runLength, indentLevel, format);
}

BrmResult DSlideFormatting::GetTextBlockCharFmtRun(DPowerPointSlide* slide, uint32_t block, uint32_t textType,
                                                   uint16_t run, uint32_t* runLength, PowerPointCharFormat* format) {
  TextBlockRuns runs{};
  BrmResult rc = GetBlockRuns(slide, block, textType, &runs);
  if (rc != NO_ERROR) return rc;
  ParentMasterStyles masters(slide->Parent());
  return GetCharFmtRun(runs, &masters, run, runLength, format);
}

BrmResult DSlideFormatting::GetTextBlockAutoNumber(DPowerPointSlide* slide, uint32_t block, uint32_t textType,
                                                   uint32_t offset, VString* text, bool* isBullet) {
  TextBlockRuns runs{};
  BrmResult rc = GetBlockRuns(slide, block, textType, &runs);
  if (rc != NO_ERROR) return rc;
  ParentMasterStyles masters(slide->Parent());
  BlockParagraphs paragraphs(slide, block);
  // The qualifier is needed: the plain name would find this class's own member, which hides the
  // namespace function.
  return lanternarium::GetTextBlockAutoNumber(runs, &masters, &paragraphs, offset, text, isBullet);
}

// Each read is made only if the steps before it succeeded. A slide without a container position or
// scheme atom is no error: scheme keeps its contents and just gets the usesMaster flag. The slide
// must have a parent, which GetRGB checks beforehand.
BrmResult DSlideFormatting::LoadColorScheme(DPowerPointSlide* slide, DSlideColorScheme* scheme) {
  bool usesMaster = false;
  BrmResult rc = slide->UsesMasterSlideColorScheme(&usesMaster);
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = slide->Parent()->GetStreamSize(&size);
  uint32_t position = 0;
  if (rc == NO_ERROR && slide->ContainerPosition() != 0)
    rc = DSlideColorScheme::FindColorSchemeAtom(slide->Stream(), size, slide->ContainerPosition(), &position);
  if (rc == NO_ERROR && position != 0) rc = scheme->ReadColorSchemeAtom(slide->Stream(), position);
  // Set even after a failure, so callers have to test rc before using scheme.
  scheme->SetUsesMasterScheme(usesMaster);
  return rc;
}

BrmResult DSlideFormatting::GetRGB(DPowerPointSlide* slide, uint32_t colour, uint8_t* flag, uint8_t* red,
                                   uint8_t* green, uint8_t* blue) {
  if (slide == nullptr) return generalErrNULLPointer;
  if (slide->Parent() == nullptr) return ssdmErrNULLPointer;
  DSlideColorScheme scheme;
  BrmResult rc = LoadColorScheme(slide, &scheme);
  if (rc != NO_ERROR) return rc;
  // Handed over as a source, so the master is looked up when the scheme asks for it, not before.
  MasterScheme master(slide);
  return scheme.GetRGB(&master, colour, flag, red, green, blue);
}

namespace {

// The slide's drawing, bound for a walk.
BrmResult BindDrawing(DPowerPointSlide* slide, DSlideDrawing* drawing) {
  if (slide == nullptr) return generalErrNULLPointer;
  if (slide->Parent() == nullptr) return ssdmErrNULLPointer;
  bool has = false;
  BrmResult rc = slide->HasDrawing(&has);
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = slide->Parent()->GetStreamSize(&size);
  // A slide with no drawing leaves the object unbound and returns NO_ERROR, so callers test
  // HasDrawing as well as rc.
  if (rc == NO_ERROR && has) rc = drawing->Bind(slide->Stream(), size, slide->DrawingPosition());
  return rc;
}

}  // namespace

BrmResult DSlideFormatting::RenderSlideBackground(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback) {
  DSlideDrawing drawing;
  const BrmResult rc = BindDrawing(slide, &drawing);
  if (rc != NO_ERROR || !drawing.HasDrawing()) return rc;
  // The slide is passed twice: as the ISlide for the callback and as the sink that gives the
  // drawing's text boxes their text blocks.
  return drawing.RenderSlideBackground(slide, callback, slide);
}

// The drawing is a local, so the shapes it keeps serve lookups within this walk and are gone on
// return. With parseOnly the callback is not used and may be null.
BrmResult DSlideFormatting::RenderSlideObjects(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback,
                                               bool parseOnly) {
  DSlideDrawing drawing;
  const BrmResult rc = BindDrawing(slide, &drawing);
  if (rc != NO_ERROR || !drawing.HasDrawing()) return rc;
  return drawing.RenderSlideObjects(slide, callback, slide, parseOnly);
}

}  // namespace lanternarium
