// The non-editable ranges of a word package: a range plex (kind 99) over document CPs whose 16-bit
// entry says whether the range may be edited in place (1) or not (0). The story scan opens and closes
// ranges around content controls and fields (nested ones give one range for the outermost); a new
// hyperlink marks its field; text edits keep the ranges in step. Text typed inside a non-editable range
// stays non-editable; text typed at its start joins the editable text before it or, where there is
// none, forms an editable range of its own.
//
// Every CP shift this plex makes is logged in its change file as an extended entry {u32 boundary
// index, i32 amount}, in order with its other entries, so that undo and redo replay the shifts
// exactly instead of rebuilding them from the change's text positions (an insertion joined to the
// range before it moves a boundary the generic rebuild would leave).
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DRangePlex.h"

namespace lettrino {

class DXmlEditablePlex : public DRangePlex {
 public:
  static constexpr uint32_t kKind = 99;
  static constexpr uint16_t kNotEditable = 0;
  static constexpr uint16_t kEditable = 1;

  // Empty, of kind 99, with no range open.
  DXmlEditablePlex();

  // Loads kind 99 and refuses (wdmErrUnknown, the plex left empty) stored ranges whose CPs go
  // backwards or whose flags are neither 0 nor 1; another kind gives generalErrInvalidParameter.
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;
  // The same with another file information block than the load context's.
  BrmResult LoadChecked(IFib* block, const DataLoadParams* params);
  // The same checks for ranges already in memory.
  BrmResult CheckRanges() const;

  // While a story is scanned: ranges open and close strictly nested; only the outermost one is
  // recorded, appended after the ranges recorded so far (the gap before it as an editable range). An
  // end without an open range, or one that leaves an empty range, changes nothing.
  void StartNonEditableRange(uint32_t cp);
  BrmResult EndNonEditableRange(uint32_t cp);
  uint32_t GetOpenDepth() const { return depth; }

  // Marks [first, end) of an existing plex not editable, logged for undo. first > end gives
  // generalErrInvalidParameter; CPs outside the plex wdmErrEntryIndexOutOfRange.
  BrmResult CreateNonEditableRange(uint32_t first, uint32_t end);

  BrmResult AddText(uint32_t cp, int32_t added) override;
  BrmResult RemoveText(uint32_t first, uint32_t end) override;
  BrmResult UndoChange(const ChangeEntry& change) override;
  BrmResult RedoChange(const ChangeEntry& change) override;
  // The logged shifts replay the change's movement; the change's own shift is not applied again.
  BrmResult UndoShift(uint32_t cp, int32_t amount) override;

 private:
  uint16_t FlagOf(uint32_t index) const;
  // Logs the shift the last edit left pending (nothing when none is).
  BrmResult LogPendingShift();
  // Applies a logged shift (negated for undo); a shift that names no boundary or would put the
  // boundaries out of order is a damaged change file.
  BrmResult ReplayShift(const ChangeEntry& change, bool undo);

  uint32_t depth = 0;
  uint32_t openStart = 0;
};

}  // namespace lettrino
