// The field marks of one story: a point plex of FLDs, one per begin, separator or end mark. Byte 0
// holds the mark (19 begin, 20 separator, 21 end in bits 0-4); byte 1 the field type at a begin
// mark, at an end mark the flags (0x40 nested in another field, 0x80 has a separator), 0 at a
// separator.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DPointPlex.h"

namespace lettrino {

struct wdFLD {
  uint8_t ch = 0;
  uint8_t flags = 0;
};

// An end mark that a paragraph mark typed inside its field moved: from its CP before the typing to
// its CP after it (the field closes before the new mark).
struct FieldMarkMove {
  uint32_t from = 0;
  uint32_t to = 0;
};

class DFld : public DPointPlex {
 public:
  static constexpr uint8_t kBeginMark = 19;
  static constexpr uint8_t kSeparatorMark = 20;
  static constexpr uint8_t kEndMark = 21;
  static constexpr uint8_t kMarkBits = 0x1F;
  static constexpr uint8_t kNested = 0x40;
  static constexpr uint8_t kHasSeparator = 0x80;
  static constexpr uint32_t kNoSeparator = 0x7FFE7FFE;

  // Inserts and deletions are logged with their indexes: marks often share a CP.
  DFld();

  // Inserts and logs the marks of a new field of type fieldType: begin at begin, a separator at
  // separator (unless kNoSeparator) and the end at end; a mark already at a position stays. The end
  // mark carries 0xC0 when the field lies inside another, else 0x80.
  BrmResult AddField(uint8_t fieldType, uint32_t begin, uint32_t separator, uint32_t end);

  // added characters typed at cp that moved the end marks of moves: the other marks after cp shift by
  // added, the moved ones go to their new CPs. Each move is logged as a deletion at its old CP
  // before the shift and an insertion at its new CP after it, so that undo and redo restore both;
  // the old CPs are those of the change's start, so the change must not hold earlier typing.
  BrmResult AddTextMovingEnds(uint32_t cp, int32_t added, const std::vector<FieldMarkMove>& moves);

  // A mark inserted or deleted makes the document's control table recorded as empty.
  BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) override;
  BrmResult DeleteAt(uint32_t index) override;
  // No marks: the plex is recorded as absent. Otherwise its final CP becomes the story's end.
  BrmResult CheckData() override;

 private:
  BrmResult AddMark(uint32_t cp, wdFLD mark);
  void DropControlTable();
};

}  // namespace lettrino
