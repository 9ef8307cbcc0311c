// The text-box stories of a document: the ranges of the main and of the header text-box story, one
// per text box, each with its FTXBXS (the shape id of the box that shows it). One data object over
// both plexes, so the model's messenger reaches them as one.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"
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

  BrmResult Load(const DataLoadParams* params);

  // The text box whose story range holds cp of the text-box story (5) or header text-box story (6):
  // its range without the closing mark. Other stories and positions in no range:
  // wdmErrEntryIndexOutOfRange. Outputs may be null.
  BrmResult RangeByOffset(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const;
  BrmResult IdByOffset(DomainType story, uint32_t cp, int32_t* id) const;
  // The range of the box with that shape id, without its closing mark; {0, 0} when no box has it.
  BrmResult RangeById(DomainType story, int32_t id, uint32_t* start, uint32_t* end) const;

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
  const DRangePlex* PlexOf(DomainType story) const;
  template <typename Operation>
  BrmResult Each(Operation operation);

  DRangePlex main;
  DRangePlex header;
};

}  // namespace lettrino
