// The floating shapes of a word document and their ties to the text: the shape anchors of the main
// and of the header story, the text-box stories of both (one range per text box, each with its
// FTXBXS) and their break tables, and the drawing record tree over the document's drawing data. One
// data object over the six plexes, so that the model's messenger reaches them as one. It answers
// what kind of shape is anchored at a CP and how large it is, where a picture's bytes lie, which
// text-box story belongs to a shape, keeps anchors and stories in step with text edits and finds
// linked text boxes.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/shapes/DSpa.h"
#include "lettrino-engine/store/shapes/ShapeRecords.h"

class DStreamBuffer;

namespace lettrino {

class DCommonContainer;
class DDomainManager;
class DEscherLayer;
class DStream;
struct DataLoadParams;

class DShapeMgr : public DDataObject {
 public:
  static constexpr uint32_t kMainAnchorKind = 40;
  static constexpr uint32_t kHeaderAnchorKind = 41;
  static constexpr uint32_t kMainStoryKind = 56;
  static constexpr uint32_t kHeaderStoryKind = 58;
  static constexpr uint32_t kMainBreakKind = 75;
  static constexpr uint32_t kHeaderBreakKind = 76;
  static constexpr uint32_t kDrawingKind = 50;
  // A picture offset or blip index that does not exist.
  static constexpr uint32_t kNoGraphic = 0x7FFF7FFF;
  // A break that must be recomputed.
  static constexpr uint16_t kBreakDirty = 0x0800;

  DShapeMgr();
  ~DShapeMgr() override;
  DShapeMgr(const DShapeMgr&) = delete;
  DShapeMgr& operator=(const DShapeMgr&) = delete;

  // The six plexes, then the drawing record tree when the drawing data has a length.
  BrmResult Load(const DataLoadParams* params);

  // Whether an anchor sits at cp of the main (0) or header (2) story.
  BrmResult CheckForShape(DomainType story, uint32_t cp, bool* exists) const;
  // The kind of the shape anchored at cp and (spid may be null) its shape id. A shape the drawing
  // records do not describe, or a document without drawing data, is kShapeOther.
  BrmResult GetShapeType(DomainType story, uint32_t cp, IDataProvider::DShapeType* type, int32_t* spid) const;
  // The kind of the shape with that id.
  BrmResult GetShapeTypeById(int32_t spid, IDataProvider::DShapeType* type) const;
  // A picture's rectangle as its records give it; any other shape's size from its anchor.
  BrmResult GetShapeDimensions(DomainType story, uint32_t cp, uint32_t* width, uint32_t* height) const;
  // The file offset of the picture anchored at cp; kNoGraphic when it has none.
  BrmResult GetAPOGraphicOffset(DomainType story, uint32_t cp, uint32_t* offset) const;

  // Text-box stories of the main (stories 0 and 5) or header (2 and 6) story set. Ranges leave out
  // the story's closing mark. A CP in no range gives the plex's code.
  BrmResult GetTextboxIDByOffset(DomainType story, uint32_t cp, int32_t* id) const;
  BrmResult GetTextboxRangeByOffset(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const;
  // The story index of the text box that the shape (or the group) with that id shows.
  BrmResult GetTextboxStoryByID(DomainType story, int32_t spid, bool* found, uint32_t* index) const;
  // {0, 0} when no text-box story belongs to the id.
  BrmResult GetTextboxRangeByID(DomainType story, int32_t spid, uint32_t* start, uint32_t* end) const;
  // The range of the text box anchored at cp.
  BrmResult GetTextboxRangeByMarker(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const;
  // True when a text box of the main or header stories continues in another box.
  BrmResult SearchForTextboxLinks(bool* linked) const;

  // Text inserted at cp of the domain manager's current story, or [first, end) removed from it.
  BrmResult AddText(uint32_t cp, int32_t count);
  BrmResult RemoveText(uint32_t first, uint32_t end);
  // The last text-box ranges end at cp + 1; the breaks of edited text-box stories are to be recomputed.
  BrmResult Finish(uint32_t cp);

  // The story ranges of the text-box story (5) or header text-box story (6); null for other stories.
  const DRangePlex* GetStoryPlex(DomainType story) const;
  // The anchors of the main (0, 5) or header (2, 6) story set; null for other stories.
  const DSpa* GetAnchorPlex(DomainType story) const;
  bool HasDrawing() const { return layer != nullptr; }

  BrmResult UnLoad(bool remove) override;
  BrmResult Flush() override;
  BrmResult CheckData() override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

 private:
  template <typename Operation>
  BrmResult Each(Operation operation);
  BrmResult LoadDrawing(const DataLoadParams* params);
  DCommonContainer* ContainerOf(int32_t spid) const;
  DSpa* AnchorsOf(DomainType story);
  DRangePlex* StoriesOf(DomainType story);
  DRangePlex* BreaksOf(DomainType story);
  BrmResult AnchorAt(DomainType story, uint32_t cp, wdSPA* anchor) const;
  BrmResult FreeEmptiedStory(DRangePlex* stories, uint32_t cp);
  static BrmResult MarkBreaks(DRangePlex* breaks);

  DSpa mainAnchors;
  DSpa headerAnchors;
  DRangePlex mainStories;
  DRangePlex headerStories;
  DRangePlex mainBreaks;
  DRangePlex headerBreaks;
  DPlex* plexes[6];
  DStreamBuffer* drawing = nullptr;
  DEscherLayer* layer = nullptr;
  DStream* tableStream = nullptr;
  DDomainManager* domains = nullptr;
  bool mainTextboxesEdited = false;
  bool headerTextboxesEdited = false;
};

}  // namespace lettrino
