// The header story's ranges, six stories per section block: block s holds entries 6s to 6s + 5.
// A range as reported leaves out its closing mark. When sections go, their blocks are removed whole
// (RemoveSectionHeaders) in one logged batch that undo and redo replay around the text's own shift.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DRangePlex.h"

namespace lettrino {

struct DataLoadParams;

class DHdd : public DRangePlex {
 public:
  static constexpr uint32_t kDataKind = 11;
  static constexpr uint32_t kStoriesPerSection = 6;

  // Removed entries are logged with their index: empty ranges share their CPs.
  DHdd() { indexLogged = true; }

  BrmResult Load(const DataLoadParams* params) { return Load(params, kDataKind); }
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;

  // True when block has header stories of its own in the plex.
  bool CheckSectionForData(uint32_t block) const;
  // The number of section blocks the plex describes (0 for an empty plex).
  uint32_t ComputeNumSections();
  uint32_t GetNumSections() const { return sections; }
  // The six entries of block: their indexes, the start of the first and the end of the last, as stored.
  BrmResult GetRangeForSection(uint32_t block, uint32_t* firstIndex, uint32_t* lastIndex, uint32_t* firstCp,
                               uint32_t* lastCp) const;

  // As the range plex, a non-empty range one character shorter (its closing mark left out).
  BrmResult GetRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end, void* entry) const override;
  // The range as stored.
  BrmResult GetUnmodifiedRangeByIndex(uint32_t index, uint32_t* first, uint32_t* end) const;

  // Removes the entries of count blocks from block on, whose header text (removed characters long)
  // the model has just taken out of the story: the later ranges move back by removed. Every block
  // must lie inside the plex, and block 0 (the separators) never goes: otherwise
  // wdmErrEntryIndexOutOfRange and nothing is removed.
  BrmResult RemoveSectionHeaders(uint32_t block, uint32_t count, uint32_t removed);

  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult UndoData(uint32_t index, const void* entry) override;
  BrmResult UndoShift(uint32_t cp, int32_t amount) override;

 private:
  // The range plex's undo or redo, block removals replayed with their own shift.
  BrmResult Replay(bool undo);

  uint32_t sections = 0;
  // While a block removal is undone or redone: the first removed entry, from which the text's shift
  // applies (kNotSet otherwise).
  uint32_t replayedBlockStart = kNotSet;
};

}  // namespace lettrino
