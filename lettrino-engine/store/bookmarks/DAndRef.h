// The comment references of the main story (a point plex of ATRDs) with the structures that tie a
// comment to the text it comments on: the comment-range first and last positions (kept in step like
// bookmarks) and the comment-range table, whose entry i carries the tag of first position i. An
// ATRD's lTagBkmk names its range's tag (-1: no range). Deleting a reference first announces, on
// channel 2001, that its comment text must go, and takes its range with it.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/bookmarks/DBkmk.h"
#include "lettrino-engine/store/strings/DSttbfAtnbkmk.h"

class DListenerManager;

namespace lettrino {

class DRangePlex;

// An ATRD in memory: initials (count and nine characters), the author index, two words not used
// here and the range's tag.
struct wdATRD {
  uint16_t initials[10] = {};
  int16_t ibst = 0;
  int16_t unused1 = 0;
  uint16_t unused2 = 0;
  int32_t lTagBkmk = -1;
};
static_assert(sizeof(wdATRD) == 32, "the plex's memory form of an ATRD");

class DAndRef : public DPointPlex {
 public:
  static constexpr uint32_t kReferenceKind = 4;
  static constexpr uint32_t kFirstKind = 42;
  static constexpr uint32_t kLastKind = 43;
  static constexpr uint32_t kTableKind = 37;

  // The data kinds the two range plexes and the table are kept under: a word document's by default; a
  // word package keeps them under kinds of its own table stream.
  struct RangeKinds {
    uint32_t first;
    uint32_t last;
    uint32_t table;
  };
  static constexpr RangeKinds kDocumentRangeKinds = {kFirstKind, kLastKind, kTableKind};

  DAndRef();

  // Loads the references, the two range plexes and the table (kind is the references').
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override {
    return Load(params, kind, kDocumentRangeKinds);
  }
  BrmResult Load(const DataLoadParams* params, uint32_t kind, const RangeKinds& kinds);
  // The comment story's text plex, set once loaded; not owned.
  void SetTextPlex(DRangePlex* plex) { textPlex = plex; }

  // True when the ranges follow edits: both range plexes are loaded, the first has entries (unless
  // relaxed) and the main story is current.
  bool UpdateBookmarks(bool relaxed) const;
  // The table entry carrying tag, or 0x7FFE7FFE.
  BrmResult FindBookmark(uint32_t tag, uint32_t* index) const;
  // Removes the range whose tag the reference names (nothing for -1 or a tag not found), logged.
  BrmResult RemoveAssociatedBookmark(const wdATRD& reference);

  // While an Office Open XML story is read (nothing logged): a range start at cp with a table entry
  // whose tag is its index, the end of start id, and the final CP of all three plexes, which drops
  // every start still without an end.
  BrmResult AppendRawCommentStart(uint32_t cp);
  BrmResult AppendRawCommentEnd(uint32_t cp, uint32_t id);
  BrmResult SetLastOffset(uint32_t cp);

  BrmResult DeleteAt(uint32_t index) override;
  BrmResult AddText(uint32_t cp, int32_t count) override;
  BrmResult RemoveText(uint32_t first, uint32_t end) override;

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

  const DBkmk& FirstPlex() const { return rangeFirst; }
  const DBkmk& LastPlex() const { return rangeLast; }
  const DSttbfAtnbkmk& Table() const { return table; }

 private:
  template <typename Operation>
  BrmResult WithRanges(BrmResult own, Operation operation);
  BrmResult ClearRangesWhenEmpty();

  DBkmk rangeFirst;
  DBkmk rangeLast;
  DSttbfAtnbkmk table;
  DListenerManager* listeners = nullptr;
  DRangePlex* textPlex = nullptr;
  bool rangesLoaded = false;
};

}  // namespace lettrino
