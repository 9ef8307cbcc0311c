// Test support: a scripted presentation model and its slides, for driving the engine object, the
// action manager and the views without a document. The test lays out slides (ids, sizes, titles,
// typed and flagged text blocks, notes, outlines), a selection and document properties, sets the
// result of any operation by name, and reads back the calls each object received in order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lanternarium-engine/model/DLNTRModelBase.h"
#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium::test {

// One text block of a slide.
struct FakeTextBlock {
  uint32_t type = 1;  // 0 title, 1 body, 2 notes, 4 other, ...
  uint32_t flags = 0;  // bit 0: a text box added from the drawing
  std::u16string text;
  // Paragraph format runs as (length, indent level); none: one run over the text at level 0.
  std::vector<std::pair<uint32_t, uint16_t>> paragraphs;
  // What GetTextBlockAutoNumber gives for every paragraph of the block.
  std::u16string autoNumber;
  bool bullet = false;
};

// One paragraph of a slide's outline.
struct FakeOutlineItem {
  std::u16string text;
  int32_t level = 0;
  uint32_t textBlock = 0;
};

struct FakeSlideData {
  uint32_t id = 0;
  uint32_t masterId = 0;
  uint32_t width = 5760;  // 10 inches in master units
  uint32_t height = 4320;
  std::u16string title;
  std::vector<FakeTextBlock> blocks;
  bool hasNote = false;
  std::u16string note;
  std::vector<FakeOutlineItem> outline;
};

// The selection as the models keep it: start slide, block, offset, then end slide, block, offset.
struct FakeSelection {
  uint16_t startSlide = 0x7FFE;
  uint16_t startBlock = 0x7FFE;
  uint32_t startOffset = 0x7FFE7FFE;
  uint16_t endSlide = 0x7FFE;
  uint16_t endBlock = 0x7FFE;
  uint32_t endOffset = 0x7FFE7FFE;
};

// Scripted results and the record of calls, shared by the model and its slides.
class FakeScript {
 public:
  // The result the named operation gives from now on (0 by default).
  void Fail(const std::string& operation, BrmResult result) { results[operation] = result; }
  BrmResult ResultOf(const std::string& operation) const;
  void Record(const std::string& call) { calls.push_back(call); }
  // How often the named operation was called.
  int Count(const std::string& operation) const;

  std::vector<std::string> calls;

 private:
  std::map<std::string, BrmResult> results;
};

class FakeSlide final : public ISlide {
 public:
  // live counts the slide objects not yet released.
  FakeSlide(const FakeSlideData& data, FakeScript* script, int* live) : data(data), script(script), live(live) {
    ++*live;
  }

  ISlide* AddRef() override;
  void Release() override;
  BrmResult GetSlideID(uint32_t* id) override;
  BrmResult GetMasterSlideID(uint32_t* id) override;
  BrmResult GetTitleTextBlock(uint32_t* block) override;
  BrmResult GetTextBlockCount(uint32_t* count) override;
  BrmResult GetTextBlockType(uint32_t block, uint32_t* type) override;
  BrmResult GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) override;
  BrmResult GetTextBlockParaFmtRun(uint32_t, uint32_t, uint16_t, uint32_t*, uint16_t*, PowerPointParaFormat*) override;
  BrmResult GetTextBlockCharFmtRun(uint32_t, uint32_t, uint16_t, uint32_t*, PowerPointCharFormat*) override;
  BrmResult GetTextBlockAutoNumber(uint32_t, uint32_t, uint32_t, VString*, bool*) override;
  BrmResult GetTextBlockFlags(uint32_t block, uint32_t* flags) override;
  BrmResult GetNoteBlockParagraphBounds(uint32_t, uint32_t, uint32_t*, uint32_t*) override;
  BrmResult GetSlideLayout(uint32_t* layout) override;
  BrmResult GetLayoutPlaceholderType(uint32_t, uint32_t*) override;
  BrmResult AddTextboxesAsTextBlocks() override;
  BrmResult HasNote(bool* has) override;
  BrmResult GetNote(uint16_t** text, uint32_t* length) override;
  BrmResult GetNoteInParts(uint32_t start, uint16_t* buffer, uint32_t capacity, uint32_t* copied) override;
  BrmResult GetDimensions(uint32_t* width, uint32_t* height) override;
  BrmResult UsesMasterSlideBackground(bool* uses) override;
  BrmResult LoadMasterTextStyles() override;
  BrmResult HasDrawing(bool* has) override;
  BrmResult GetRGB(uint32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*) override;
  BrmResult RenderSlideBackground(IPowerPointModelDrawCallback*) override;
  BrmResult RenderSlideObjects(IPowerPointModelDrawCallback*, bool) override;
  BrmResult SetBackgroundRenderCache(DPowerPointSlideRenderingCache*) override;
  BrmResult GetTextBlockParagraphBoundaries(uint32_t, uint32_t, uint32_t*, uint32_t*) override;

  int references = 1;

 private:
  ~FakeSlide() override { --*live; }
  // Records the call and gives its scripted result.
  BrmResult Call(const char* operation);

  FakeSlideData data;
  FakeScript* script;
  int* live;
};

class FakeModel final : public DLNTRModelBase {
 public:
  FakeModel() = default;

  // The model's content.
  std::vector<FakeSlideData> slides;
  FakeSelection selection;
  std::u16string title;
  std::u16string author;
  std::u16string description;
  uint32_t created = 0;
  uint32_t lastSaved = 0;
  bool edited = false;
  uint32_t optionalActions = 0;  // the bits GetOptionalDataActions reports possible
  FileSignature signature;
  uint32_t outlineCharacters = 0;
  uint32_t noteCharacters = 0;
  FakeScript script;
  int references = 1;
  // Slide objects handed out and not yet released.
  int liveSlides = 0;
  // Replace puts the text in place of the selection (inside one block or the notes); this call of it
  // (counting from 1) fails instead with generalErrUnknownError, 0: none.
  int failReplaceOnCall = 0;
  int replaceCalls = 0;
  // The first unit of the last text SetText received.
  uint16_t lastCharacter = 0;
  // CheckCanEditInSelection's answer.
  bool canEdit = true;
  // What a resume finds of the suspended presentation; UnsuspendFile answers by the recovery preference
  // as the document models do (resume, recover, abandon).
  enum class Suspension { kClean, kFileChanged, kWorkingFilesMissing, kNeedsRecovery, kOther };
  Suspension suspension = Suspension::kClean;
  // A clean resume restores the view state SuspendFile saved when the signature's id still matches.
  bool viewStateMatches = true;
  uint32_t suspendedMode = 3;
  PptSelection suspendedSelection{};

  void AddRef() override;
  void Release() override;
  BrmResult SetSelection(const PptSelection* newSelection) override;
  BrmResult GetSelection(PptSelection* out) override;
  BrmResult GetSlideCount(uint16_t* count, bool displayable) override;
  BrmResult GetSlideID(uint16_t index, uint32_t* id, bool displayable) override;
  BrmResult GetSlide(uint32_t id, ISlide** slide) override;
  BrmResult GetSlideTitle(uint32_t id, VString* out) override;
  BrmResult GetSlideTiming(uint32_t, uint32_t*) override;
  BrmResult GetSlideshowRange(uint16_t* first, uint16_t* last) override;
  bool IsAutoRunEnabled() override { return false; }
  BrmResult GetFontInfo(uint32_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint32_t) override;
  BrmResult GetPictureInfo(uint32_t, uint16_t*, IBrmStream**) override;
  BrmResult GetVisibleWordBounds(uint16_t, uint16_t, uint32_t, bool, uint32_t*, uint32_t*) override;
  BrmResult FlattenPlaceholderText(DList<CharacterBlock*>*) override;
  BrmResult FlattenNoteText(DList<CharacterBlock*>*) override;
  BrmResult OpenFile(VFile*, IPlatformExtender*, VString*, VString*) override;
  BrmResult CloseFile() override;
  BrmResult SuspendFile(DPresViewState*) override;
  BrmResult UnsuspendFile(VFile*, VString*, IPlatformExtender*, DataRecoveryPrefType, const FileSignature*,
                          DPresViewState*, bool*, bool*, bool*, bool*) override;
  BrmResult CloseSuspendedFile(IPlatformExtender*, const FileSignature&, bool) override;
  BrmResult GetFileSignature(FileSignature* out) override;
  BrmResult Repoint(const VFile*) override;
  BrmResult SaveFile() override;
  BrmResult SaveFileAs(VFile*, bool) override;
  BrmResult CopyFileAs(VFile*) override;
  BrmResult CreateSingleSlideFile(uint16_t index, const uint16_t* path) override;
  BrmResult GetFileEdited(bool* out) override;
  BrmResult GetOptionalDataActions(uint32_t mask, uint32_t* actions) override;
  BrmResult SetText(const uint16_t* text, uint32_t length, uint32_t kind) override;
  BrmResult InsertSlide() override;
  BrmResult InsertSlideAtIndex(int32_t index) override;
  BrmResult DuplicateSlide() override;
  BrmResult DeleteSlide() override;
  BrmResult SetSlideOrder(const uint32_t* slideIds) override;
  BrmResult Promote() override;
  BrmResult Demote() override;
  BrmResult Cut(VFile*) override;
  BrmResult Copy(VFile*) override;
  BrmResult Paste(VFile*) override;
  BrmResult Replace(VString*) override;
  BrmResult ReplaceAll(IFindEngine*, VString*, VString*, uint16_t*) override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult CheckCanEditInSelection(bool* can, bool) override;
  // Scripted: (slide * 10, slide * 10 + 10), for the engine object's pass-through.
  BrmResult GetSlideCharacterRange(uint32_t mode, int32_t slide, uint32_t* first, uint32_t* end) override;
  BrmResult GetSlideOutline(int32_t slide, SlideOutlineData** items, int32_t* count) override;
  BrmResult ReleaseSlideOutline(SlideOutlineData** items) override;
  BrmResult GetDocProperties(doc_props_t* properties) override;
  BrmResult ReleaseMemory() override;
  BrmResult GetNoteCharacterCount(uint32_t* count) override;
  BrmResult GetOutlineCharacterCount(uint32_t* count) override;

 private:
  ~FakeModel() = default;
  BrmResult Call(const std::string& operation);
  const FakeSlideData* SlideById(uint32_t id) const;
  // Outlines handed out: the texts of each array, freed with it.
  std::map<SlideOutlineData*, std::vector<VString*>> outlines;
};

}  // namespace lanternarium::test
