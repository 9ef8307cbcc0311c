// One slide, notes page or main master of a .ppt document as the rest of the engine sees it. The
// object keeps stream positions of the records that hold its text and small copies of its atoms; the
// text itself is read from the working document stream on request, through a one-entry cache. It
// follows every change of the stream through the model's channel (data shift, reload, delete).
//
// Text blocks come from the slide's entry in the slide list, from the slide container's own
// placeholders (with the id of the shape holding each), from the drawing's text boxes (once asked,
// AddTextboxesAsTextBlocks) and, apart, the notes page's body.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/ppt-slide/ISlideTextboxSink.h"
#include "lanternarium-engine/ppt-slide/PrvTextBlockInfo.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "package/DVector.h"
#include "package/messages/IListener.h"

class DListenerManager;
class VFile;

namespace lanternarium {

class IPowerPointParentFile;
class ISlideFormatting;
struct PSR_SlidePersistAtom;

constexpr unsigned kSlideAtomSize = 24;
constexpr unsigned kSlideshowSlideInfoSize = 16;
constexpr unsigned kSchemeColourCount = 8;

// A placeholder of the drawing that shows a text of the slide list.
struct PrvOutlineRef {
  uint32_t textIndex;  // the slide-list text
  uint32_t shapeId;
};

// An animation of a placeholder's text: its VisualShapeAtom and the time nodes around it at depths 2
// and 4 (record positions, 0 = none).
struct PrvAnimationTarget {
  uint32_t visualShapeAtom;
  uint32_t shapeId;
  uint32_t timeNode2;
  uint32_t timeNode4;
};

// The walk bounds of ParsePowerPointStream besides a byte length.
constexpr uint32_t kBoundFirstRecord = 0xFFFFFFFF;
constexpr uint32_t kBoundSlideEntry = 0xFFFFFFFE;

class DPowerPointSlide final : public ISlide, public IListener, public ISlideTextboxSink {
 public:
  DPowerPointSlide();
  DPowerPointSlide(const DPowerPointSlide&) = delete;
  DPowerPointSlide& operator=(const DPowerPointSlide&) = delete;

  // Binds the object to its file and reads its text blocks and notes; slideListPosition is the
  // SlidePersistAtom of the slide's entry, extParaAtoms the entry's extended paragraph atoms (may be
  // null).
  BrmResult Init(IPowerPointParentFile* parent, DListenerManager* listeners, uint32_t slideListPosition,
                 const DVector<PrvExtParaAtom>* extParaAtoms);

  ISlide* AddRef() override;
  void Release() override;
  BrmResult GetSlideID(uint32_t* id) override;
  BrmResult GetMasterSlideID(uint32_t* id) override;
  BrmResult GetTitleTextBlock(uint32_t* block) override;
  BrmResult GetTextBlockCount(uint32_t* count) override;
  BrmResult GetTextBlockType(uint32_t block, uint32_t* type) override;
  BrmResult GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) override;
  BrmResult GetTextBlockParaFmtRun(uint32_t block, uint32_t textType, uint16_t run, uint32_t* runLength,
                                   uint16_t* indentLevel, PowerPointParaFormat* format) override;
  BrmResult GetTextBlockCharFmtRun(uint32_t block, uint32_t textType, uint16_t run, uint32_t* runLength,
                                   PowerPointCharFormat* format) override;
  BrmResult GetTextBlockAutoNumber(uint32_t block, uint32_t textType, uint32_t offset, VString* text,
                                   bool* isBullet) override;
  BrmResult GetTextBlockFlags(uint32_t block, uint32_t* flags) override;
  BrmResult GetNoteBlockParagraphBounds(uint32_t block, uint32_t offset, uint32_t* start, uint32_t* end) override;
  BrmResult GetSlideLayout(uint32_t* layout) override;
  BrmResult GetLayoutPlaceholderType(uint32_t index, uint32_t* type) override;
  BrmResult AddTextboxesAsTextBlocks() override;
  BrmResult HasNote(bool* has) override;
  BrmResult GetNote(uint16_t** text, uint32_t* length) override;
  BrmResult GetNoteInParts(uint32_t start, uint16_t* buffer, uint32_t capacity, uint32_t* copied) override;
  BrmResult GetDimensions(uint32_t* width, uint32_t* height) override;
  BrmResult UsesMasterSlideBackground(bool* uses) override;
  BrmResult LoadMasterTextStyles() override;
  BrmResult HasDrawing(bool* has) override;
  BrmResult GetRGB(uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green, uint8_t* blue) override;
  BrmResult RenderSlideBackground(IPowerPointModelDrawCallback* callback) override;
  BrmResult RenderSlideObjects(IPowerPointModelDrawCallback* callback, bool parseOnly) override;
  BrmResult SetBackgroundRenderCache(DPowerPointSlideRenderingCache* cache) override;
  BrmResult GetTextBlockParagraphBoundaries(uint32_t block, uint32_t offset, uint32_t* start, uint32_t* end) override;

  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  // The block of the drawing's ClientTextbox whose header lies at position: a text box's own text (its
  // StyleTextProp9Atom, when the shape's tags hold one, as its extended runs), the slide-list text its
  // OutlineTextRefAtom names, or a placeholder text of the shape; none: 0xFFFFFFFF. Text boxes are
  // added as blocks first (AddTextboxesAsTextBlocks).
  BrmResult AddDrawingTextbox(uint32_t position, uint32_t shapeId, uint32_t* block) override;

  // False when a notes page exists whose notes block has no text header.
  BrmResult GetNoteEditSupport(bool* supported);
  // The 16 bytes of the SlideShowSlideInfoAtom (zero when the slide has none).
  BrmResult GetSlideshowInfoAtom(uint8_t* info);
  BrmResult UsesMasterSlideColorScheme(bool* uses);
  // Every cached text is read again on the next request.
  void ClearTextCache();

  int References() const { return references; }
  // What the formatting and drawing readers read of the object.
  const PrvTextBlockInfo* TextBlock(uint32_t block) const;
  const PrvTextBlockInfo& NotesBlock() const { return notesBlock; }
  uint32_t ContainerPosition() const { return containerPosition; }
  uint32_t DrawingPosition() const { return drawingPosition; }
  uint32_t DrawingLength() const { return drawingLength; }
  bool IsMaster() const { return isMaster; }
  const uint32_t* ColourScheme() const { return colourScheme; }
  IPowerPointParentFile* Parent() const { return parent; }
  VFile* Stream() const { return stream; }
  const DVector<PrvOutlineRef>& OutlineReferences() const { return outlineRefs; }
  const DVector<PrvAnimationTarget>& AnimationTargets() const { return animationTargets; }
  // The reader of runs, numbers, shapes and colours; null answers ssdmErrNotImplemented.
  void SetFormatting(ISlideFormatting* reader) { formatting = reader; }

 private:
  ~DPowerPointSlide() override;

  struct PendingBlock;

  BrmResult Walker(PptRecordWalker** walker);
  BrmResult ParsePowerPointStream(uint32_t start, uint32_t bound, uint32_t kind, uint32_t shapeId);
  BrmResult ReadAtoms(const PptRecord& record);
  BrmResult CollectTextRecord(const PptRecord& record, PrvTextBlockInfo* block);
  BrmResult AddTextBlockInfo(uint32_t kind, PrvTextBlockInfo* block);
  BrmResult AddNoteTextBlockInfo(PrvTextBlockInfo* block);
  BrmResult FlushBlock(uint32_t kind, PrvTextBlockInfo* block);
  BrmResult ExamineSlideContainerForTextInfo();
  BrmResult ParseSlideContainerForText(uint32_t start);
  void ValidateSlideContainerTextBlocks();
  BrmResult ParseSlideContainer();
  BrmResult LocateContainer();
  BrmResult AddTextboxesFrom(uint32_t start, uint32_t length);
  // The outline references and animation targets of the slide container (SlideAnimationWalk.cpp).
  BrmResult ParseSlideContainerForAnimation();
  BrmResult CheckBlock(uint32_t block) const;
  // The text of a text record through the one-entry cache.
  BrmResult LoadText(const PrvTextBlockInfo& block);
  BrmResult CopyText(const PrvTextBlockInfo& block, uint16_t** text, uint32_t* length);
  void BlankSlideNumbers(const PrvTextBlockInfo& block, uint32_t first, uint16_t* text, uint32_t count);
  void Shift(uint32_t offset, int32_t delta);
  void FreeTextBlocks();
  BrmResult Reload(uint32_t slideListPosition, const DVector<PrvExtParaAtom>* extParaAtoms);

  int references = 1;
  IPowerPointParentFile* parent = nullptr;
  DListenerManager* listeners = nullptr;
  VFile* stream = nullptr;
  ISlideFormatting* formatting = nullptr;
  PSR_SlidePersistAtom* slideAtomCopy = nullptr;
  PSR_SlidePersistAtom* notesAtomCopy = nullptr;
  uint32_t entryPosition = 0;
  uint8_t slideshowInfo[kSlideshowSlideInfoSize] = {};
  uint8_t slideAtom[kSlideAtomSize] = {};
  bool slideAtomRead = false;
  bool isMaster = false;
  uint32_t colourScheme[kSchemeColourCount];
  DVector<PrvTextBlockInfo> blocks;
  uint32_t textBoxCount = 0;
  bool textBoxesAdded = false;
  PrvTextBlockInfo notesBlock = {};
  bool slideTextExamined = false;
  DVector<PrvOutlineRef> outlineRefs;
  DVector<PrvAnimationTarget> animationTargets;
  uint32_t currentShapeId = 0x7FFF7FFF;
  uint32_t containerPosition = 0;
  uint32_t drawingPosition = 0;
  uint32_t drawingLength = 0;
  bool containerParsed = false;
  // The one-entry text cache.
  uint16_t* cacheText = nullptr;
  uint32_t cacheCount = 0;
  uint16_t cacheType = 0;
  uint32_t cachePosition = 0;
  uint32_t cacheLength = 0;
};

// The paragraph around pos: end is one past the first paragraph mark at or after pos (count + 1 when
// there is none), start one past the nearest mark before pos (0 when none).
BrmResult FindParagraphBoundaries(const uint16_t* text, uint32_t count, uint32_t pos, uint32_t* start, uint32_t* end);

}  // namespace lanternarium
