/*
 * Lays the sprms of one grpprl over a copy of another. MergeFastSave copies base into out, then
 * walks add once: ordinary sprms replace their counterpart in out or are appended, protected ones
 * are passed over, except that a paragraph merge lets table-editing sprms change the row
 * definition in out. Both kinds of edit work on the same buffer and outLength, so each sees what
 * the earlier ones did.
 */
#include "lettrino-engine/store/sprm/FastSaveMerge.h"

#include <cstring>

#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/TableDefEditors.h"

namespace lettrino {

// An opcode is compared only with the list of its own group; the table group is protected as a
// whole.
bool IsProtectedFastSaveSprm(unsigned sprm, unsigned sgc) {
  switch (sgc) {
    case kSgcPara: return sprm == 0x2602 || sprm == 0x4610 || sprm == 0xC601 || sprm == 0xC615;
    case kSgcChar:
      return sprm == 0x2A32 || sprm == 0x2A33 || sprm == 0x2A44 || sprm == 0x2A46 || sprm == 0xCA31 ||
             sprm == 0xCA47;
    case kSgcPic: return sprm == 0xCE01;
    case kSgcTable: return true;
    default: return false;
  }
}

namespace {

BrmResult MergeFastSave(unsigned baseLength, const uint8_t* base, unsigned addLength, const uint8_t* add,
                        unsigned* outLength, uint8_t* out, unsigned outCapacity, bool paragraph) {
  if (out == nullptr || outLength == nullptr || (base == nullptr && baseLength) || (add == nullptr && addLength))
    return generalErrNULLPointer;
  if (baseLength > outCapacity) return generalErrInvalidParameter;
  if (baseLength) std::memmove(out, base, baseLength);
  *outLength = baseLength;
  // One byte is less than an opcode; for a paragraph it is ignored here and does not reach the
  // walker.
  if (paragraph && addLength <= 1) return NO_ERROR;
  GrpprlBuffer row(out, outLength, outCapacity);
  SprmWalker walker(add, addLength);
  SprmAt at;
  while (walker.Next(&at)) {
    const uint8_t* operand = add + at.position + 2;
    if (IsProtectedFastSaveSprm(at.opcode, DecodeSprm(at.opcode).sgc)) {
      if (!paragraph || !IsTableEditSprm(at.opcode)) continue;
      const BrmResult r = ApplyTableEditSprm(at.opcode, DByteView(operand, at.operandLength), row);
      if (r != NO_ERROR) return r;
      continue;
    }
    const BrmResult r = ReplaceSprm(at.opcode, operand, at.operandLength, out, outLength, outCapacity, paragraph);
    if (r != NO_ERROR) return r;
  }
  // A sprm cut off at the end of add is reported only here, with the whole sprms before it already
  // handled.
  return walker.Result();
}

}  // namespace

BrmResult MergeFastSaveChpx(unsigned baseLength, const uint8_t* base, unsigned addLength, const uint8_t* add,
                            unsigned* outLength, uint8_t* out, unsigned outCapacity) {
  return MergeFastSave(baseLength, base, addLength, add, outLength, out, outCapacity, false);
}

BrmResult MergeFastSavePapx(unsigned baseLength, const uint8_t* base, unsigned addLength, const uint8_t* add,
                            unsigned* outLength, uint8_t* out, unsigned outCapacity) {
  return MergeFastSave(baseLength, base, addLength, add, outLength, out, outCapacity, true);
}

}  // namespace lettrino
