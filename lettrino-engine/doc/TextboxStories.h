// The text-box stories of a document: the ranges of the main and of the header text-box story, one
// per text box, each with its FTXBXS (the shape id of the box that shows it), their break tables, and
// the shape anchors of the main and of the header story. One data object over the six plexes, so the
// model's messenger reaches them as one; text edits move each in its own story's positions.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DomainType.h"

namespace lettrino {

struct DataLoadParams;

// An FTXBXS in memory.
struct wdFTXBXS {
  int32_t cTxbx = 0;  // boxes in the chain, or the next free entry
  int32_t cReusable = 0;
  int16_t fReusable = 0;
  int32_t reserved = 0;
  int32_t lid = 0;  // the shape id
  int32_t txidUndo = 0;
};
static_assert(sizeof(wdFTXBXS) == 24, "the plex's memory form of an FTXBXS");

class TextboxStories : public DDataObject {
 public:
  static constexpr uint32_t kMainKind = 56;
  static constexpr uint32_t kHeaderKind = 58;
  static constexpr uint32_t kMainAnchorKind = 40;
  static constexpr uint32_t kHeaderAnchorKind = 41;
  static constexpr uint32_t kMainBreakKind = 75;
  static constexpr uint32_t kHeaderBreakKind = 76;

  BrmResult Load(const DataLoadParams* params);

  // The text box whose story range holds cp of the text-box story (5) or header text-box story (6):
  // its range without the closing mark. Other stories and positions in no range:
  // wdmErrEntryIndexOutOfRange. Outputs may be null.
  BrmResult RangeByOffset(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const;
  BrmResult IdByOffset(DomainType story, uint32_t cp, int32_t* id) const;
  // The range of the box with that shape id, without its closing mark; {0, 0} when no box has it.
  BrmResult RangeById(DomainType story, int32_t id, uint32_t* start, uint32_t* end) const;
  // The story ranges of the text-box story (5) or header text-box story (6); null for other stories.
  const DRangePlex* PlexOf(DomainType story) const;

  // Text inserted at cp of story (count characters; documentCp is cp in document positions) or the
  // range [first, end) removed: the anchors of the main or header story, the text-box ranges and
  // break tables of a text-box story move; every story other than the main one passes the edit to
  // the main anchors in document positions. A text box emptied down to its closing mark keeps its
  // entry (its shape still shows it).
  BrmResult AddText(DomainType story, uint32_t cp, uint32_t documentCp, int32_t count);
  BrmResult RemoveText(DomainType story, uint32_t first, uint32_t end, uint32_t documentFirst, uint32_t documentEnd);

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

  DPointPlex mainAnchors;
  DPointPlex headerAnchors;
  DRangePlex main;
  DRangePlex header;
  DRangePlex mainBreaks;
  DRangePlex headerBreaks;
};

}  // namespace lettrino
