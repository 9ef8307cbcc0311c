// The few values of a document's properties block (in the table stream, at the position of pair 31)
// that the model needs: the first numbers and number formats of footnote and endnote references, the
// revision-marking flag, the flag of offset 6 and the fixed automatic spacing flag (offset 512); and
// the two flags the model changes in place. The block's position is taken from the file information
// block at every access, so it follows every move of the table stream.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"

namespace lettrino {

class DFib;
class DStream;
struct DataLoadParams;

class DDop : public DDataObject {
 public:
  DDop() = default;
  DDop(const DDop&) = delete;
  DDop& operator=(const DDop&) = delete;

  // Reads the seven words. A block reaching past the table stream gives wdmErrUnknown; a word beyond
  // the block's stored length keeps its default (-1, or 0 for the flags).
  BrmResult Load(const DataLoadParams* params);
  BrmResult SetProtectionEnabled(bool enabled);
  // Writes the flag in the block; the value read at load stays.
  BrmResult SetRevisionMarking(bool enabled);
  BrmResult Flush() override { return NO_ERROR; }
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

  int16_t GetFootnoteNumberFormat() const { return footnoteNumberFormat; }
  int16_t GetFootnoteStart() const { return footnoteStart; }
  int16_t GetEndnoteNumberFormat() const { return endnoteNumberFormat; }
  int16_t GetEndnoteStart() const { return endnoteStart; }
  uint8_t GetDisplayFlag() const { return displayFlag; }
  bool GetRevisionMarking() const { return revisionMarking; }
  // Set when automatic paragraph spacing is a fixed amount rather than a browser's.
  bool GetFixedAutoSpacing() const { return fixedAutoSpacing; }

 private:
  // present is false (and the word untouched) for an offset beyond the block's length.
  BrmResult ReadWord(uint32_t offset, uint16_t* word, bool* present);
  BrmResult WriteWord(uint32_t offset, uint16_t word);
  BrmResult SetBit(uint32_t offset, uint16_t bit, bool set);

  DStream* tableStream = nullptr;
  DFib* fib = nullptr;
  int16_t footnoteNumberFormat = -1;
  int16_t footnoteStart = -1;
  int16_t endnoteNumberFormat = -1;
  int16_t endnoteStart = -1;
  uint8_t displayFlag = 0;
  bool revisionMarking = false;
  bool fixedAutoSpacing = false;
};

}  // namespace lettrino
