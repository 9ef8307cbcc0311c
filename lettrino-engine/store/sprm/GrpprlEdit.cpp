/*
 * Replaces, removes and merges sprms in grpprls held in plain byte buffers. ReplaceSprm and
 * RemoveSprm find one opcode and edit in place through a GrpprlBuffer that shares the caller's
 * length. MergeGrpprl instead walks base twice, first to measure and then to copy what neither add
 * nor the remove list names, and puts add behind it.
 */
#include "lettrino-engine/store/sprm/GrpprlEdit.h"

#include <bitset>
#include <cstring>

#include "lettrino-engine/store/sprm/GrpprlBuffer.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"

namespace lettrino {

BrmResult ReplaceSprm(unsigned sprm, const uint8_t* operand, unsigned operandLength, uint8_t* grpprl,
                      unsigned* length, unsigned capacity, bool fSkipIstd) {
  if (grpprl == nullptr || length == nullptr || (operand == nullptr && operandLength != 0))
    return generalErrNULLPointer;
  GrpprlBuffer buffer(grpprl, length, capacity);
  if (!buffer.Valid()) return generalErrInvalidParameter;
  unsigned position = 0;
  unsigned oldLength = 0;
  const BrmResult r = FindSprm(sprm, grpprl, *length, fSkipIstd, &position, &oldLength);
  if (r != NO_ERROR) return r;
  if (position == kSprmNotFound) {
    // With fSkipIstd the grpprl begins with a 2-byte istd; appended to a shorter one, the sprm
    // would land in its place.
    if (fSkipIstd && *length < 2) return generalErrInvalidParameter;
    return buffer.AppendSprm(sprm, operand, operandLength);
  }
  const unsigned at = position + 2;
  // Checked here because the results of Insert and Erase are not looked at. Going from a 2-byte to
  // a 4-byte operand opens 2 bytes after the old operand, and the copy below then overwrites all
  // 4.
  if (!buffer.Fits((unsigned long long)(*length) - oldLength + operandLength)) return generalErrInvalidParameter;
  if (operandLength > oldLength) buffer.Insert(at + oldLength, operandLength - oldLength);
  else buffer.Erase(at + operandLength, oldLength - operandLength);
  if (operandLength) std::memcpy(grpprl + at, operand, operandLength);
  return NO_ERROR;
}

BrmResult RemoveSprm(unsigned sprm, uint8_t* grpprl, unsigned* length, bool fSkipIstd, bool fAll) {
  if (grpprl == nullptr || length == nullptr) return generalErrNULLPointer;
  GrpprlBuffer buffer(grpprl, length, *length);
  // Each round searches from the start again, because the removal moved what follows; the length
  // shrinks by at least 2, so the loop ends.
  do {
    unsigned position = 0;
    unsigned operandLength = 0;
    const BrmResult r = FindSprm(sprm, grpprl, *length, fSkipIstd, &position, &operandLength);
    if (r != NO_ERROR) return r;
    if (position == kSprmNotFound) return NO_ERROR;
    buffer.Erase(position, 2 + operandLength);
  } while (fAll);
  return NO_ERROR;
}

namespace {

bool InList(unsigned opcode, const uint16_t* list, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (list[i] == opcode) return true;
  return false;
}

// The opcodes a grpprl holds, gathered in one walk, so that a merge asks of each base sprm in constant
// time: a merge stays linear in the lengths of both lists.
class MergedOpcodes {
 public:
  MergedOpcodes(const uint8_t* grpprl, unsigned length) {
    SprmWalker walker(grpprl, length);
    SprmAt at;
    while (walker.Next(&at)) bits_.set(at.opcode & 0xFFFF);
    // A last sprm that runs past the end still names its opcode.
    const DByteView view(grpprl, length);
    if (walker.Result() != NO_ERROR) bits_.set(view.U16(size_t(walker.Position())));
  }
  bool Has(unsigned opcode) const { return opcode <= 0xFFFF && bits_.test(opcode); }

 private:
  std::bitset<0x10000> bits_;
};

bool Overlap(const uint8_t* a, unsigned aLength, const uint8_t* b, unsigned bLength) {
  return aLength != 0 && bLength != 0 && a < b + bLength && b < a + aLength;
}

}  // namespace

BrmResult MergeGrpprl(const uint8_t* base, unsigned baseLength, const uint8_t* add, unsigned addLength, uint8_t* out,
                      unsigned* outLength, unsigned outCapacity, const uint16_t* removeList, unsigned removeCount) {
  if (out == nullptr || outLength == nullptr || (base == nullptr && baseLength != 0) ||
      (add == nullptr && addLength != 0) || (removeList == nullptr && removeCount != 0))
    return generalErrNULLPointer;
  // add is read last, after out has been written, so it must lie outside the whole capacity. base
  // may be out itself: what is kept moves only toward the front, behind the walker.
  if (Overlap(add, addLength, out, outCapacity)) return generalErrInvalidParameter;
  const MergedOpcodes added(add, addLength);
  // A dry run first: how long the result is and whether a data-stream reference stays.
  unsigned kept = 0;
  bool hugeKept = false;
  {
    SprmWalker walker(base, baseLength);
    SprmAt at;
    while (walker.Next(&at)) {
      if (InList(at.opcode, removeList, removeCount) || added.Has(at.opcode)) continue;
      // For a base with 0x2403 and 0x0835, 3 bytes each, and an add with a new 0x0835, 3 bytes
      // stay and the total is 6.
      kept += at.End() - at.position;
      if (at.opcode == sprmPHugePapx) hugeKept = true;
    }
  }
  // With a data-stream reference kept, add is not appended, so its length does not count.
  const unsigned long long total = kept + (hugeKept ? 0ull : addLength);
  if (total > outCapacity) return generalErrInvalidParameter;
  unsigned written = 0;
  SprmWalker walker(base, baseLength);
  SprmAt at;
  while (walker.Next(&at)) {
    if (InList(at.opcode, removeList, removeCount) || added.Has(at.opcode)) continue;
    const unsigned size = at.End() - at.position;
    std::memmove(out + written, base + at.position, size);
    written += size;
  }
  *outLength = written;
  // The caller gets the kept base sprms and their length along with the error.
  if (hugeKept) return wdmErrCantMergeHugePapx;
  if (addLength) std::memcpy(out + written, add, addLength);
  *outLength = written + addLength;
  return NO_ERROR;
}

}  // namespace lettrino
