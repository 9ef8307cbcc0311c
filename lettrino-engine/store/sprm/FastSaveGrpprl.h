// The grpprls a fast save leaves in the piece table: a piece's property modifier (prm) names either
// one sprm of a fixed table with a one-byte operand (simple) or one of the CLX's property-modifier
// entries (complex). The paragraph and table sprms of such a grpprl go to the paragraph pages, the
// character and picture sprms to the character pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/ResultCodes.h"

namespace lettrino {

// The opcode of a simple prm's isprm; 0 for an isprm the table lacks.
uint16_t FastSaveSprmOfIsprm(unsigned isprm);
// The property-modifier entries of the CLX's leading bytes (the entries before the piece table),
// walked once so that each piece finds its entry at once.
class ClxModifiers {
 public:
  explicit ClxModifiers(const std::vector<uint8_t>& modifiers);
  // The index-th entry's grpprl. An index past the entries gives wdmErrCantFindGrpprlInClx, or
  // wdmErrUnknowCLXType when the walk stopped at an entry of another type or one running past the
  // bytes.
  BrmResult Find(unsigned index, std::vector<uint8_t>* grpprl) const;

 private:
  const std::vector<uint8_t>& bytes;
  std::vector<std::pair<std::size_t, std::size_t>> entries;  // each grpprl's offset and length
  BrmResult past = wdmErrCantFindGrpprlInClx;
};

// The index-th property-modifier entry's grpprl (see ClxModifiers::Find).
BrmResult FindGrpprlInClx(const std::vector<uint8_t>& modifiers, unsigned index, std::vector<uint8_t>* grpprl);
// The 3-byte grpprl of a simple prm; empty for an isprm the table lacks.
void FindGrpprlInRgsprm(unsigned isprm, uint8_t operand, std::vector<uint8_t>* grpprl);
// The grpprl a prm stands for (empty for prm 0).
BrmResult GetGrpprlFromPrm(uint16_t prm, const std::vector<uint8_t>& modifiers, std::vector<uint8_t>* grpprl);
BrmResult GetGrpprlFromPrm(uint16_t prm, const ClxModifiers& modifiers, std::vector<uint8_t>* grpprl);
// The paragraph and table sprms of a grpprl, in order, each whole; the walk stops at a sprm that
// runs past the grpprl's end.
void ExtractPapxGrpprlFromFastSaveGrpprl(const std::vector<uint8_t>& grpprl, std::vector<uint8_t>* out);
// The character and picture sprms, as long as their operands together stay within 253 bytes.
void ExtractChpxGrpprlFromFastSaveGrpprl(const std::vector<uint8_t>& grpprl, std::vector<uint8_t>* out);

}  // namespace lettrino
