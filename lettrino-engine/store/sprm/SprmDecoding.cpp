/*
 * Takes sprm opcodes apart, measures their operands and walks grpprls on that basis. DecodeSprm
 * gives a fixed operand size or 0, GetSprmLength turns 0 into a length read from the operand and
 * checks it against the bytes left, and SprmWalker::Next steps by the result. The Find routines
 * are loops over the walker, so a wrong length here shifts every sprm after it for all of them.
 */
#include "lettrino-engine/store/sprm/SprmDecoding.h"

namespace lettrino {

SprmFields DecodeSprm(unsigned sprm) {
  SprmFields f;
  // Example: 0xD62B gives ispmd 0x2B, fSpec 1, sgc 5 and spra 6, hence size 0.
  sprm &= 0xFFFF;
  f.ispmd = sprm & 0x01FF;
  f.fSpec = (sprm >> 9) & 1;
  f.sgc = (sprm >> 10) & 7;
  f.spra = (sprm >> 13) & 7;
  if (sprm < 0x4000) {
    f.size = 1;
    return f;
  }
  switch (f.spra) {
    case 0:
    case 1: f.size = 1; break;
    case 2:
    case 4:
    case 5: f.size = 2; break;
    case 3: f.size = 4; break;
    case 7: f.size = 3; break;
    // Size 0 means that the operand states its own length.
    default: f.size = 0; break;
  }
  return f;
}

BrmResult GetSprmValues(unsigned sprm, unsigned* ispmd, unsigned* fSpec, unsigned* sgc, unsigned* spra,
                        unsigned* size) {
  const SprmFields f = DecodeSprm(sprm);
  if (ispmd) *ispmd = f.ispmd;
  if (fSpec) *fSpec = f.fSpec;
  if (sgc) *sgc = f.sgc;
  if (spra) *spra = f.spra;
  if (size) *size = f.size;
  return NO_ERROR;
}

BrmResult GetSprmPChgTabsLen(const DByteView& operand, unsigned* length) {
  if (!operand.Has(0, 1)) return sprmErrOperandPastEnd;
  const unsigned b0 = operand.U8(0);
  if (b0 != 0xFF) {
    *length = b0;
    return NO_ERROR;
  }
  if (!operand.Has(1, 1)) return sprmErrOperandPastEnd;
  const unsigned cDel = operand.U8(1);
  // After 0xFF the length follows from two counts: 4 bytes for each of cDel, then 3 for each of
  // cAdd. With cDel 2 and cAdd 3, cAdd is read at 10 and the length is 2 + 8 + 9 = 19, the first
  // byte not counted.
  const unsigned addAt = 2 + 4 * cDel;
  if (!operand.Has(addAt, 1)) return sprmErrOperandPastEnd;
  const unsigned cAdd = operand.U8(addAt);
  *length = 2 + 4 * cDel + 3 * cAdd;
  return NO_ERROR;
}

BrmResult GetSprmLength(unsigned sprm, const DByteView& operand, unsigned size, unsigned* length) {
  unsigned n = size;
  if (n == 0) {
    sprm &= 0xFFFF;
    if (sprm == sprmTDefTable10 || sprm == sprmTDefTable) {
      if (!operand.Has(0, 2)) return sprmErrOperandPastEnd;
      // The 16-bit count is one less than the whole operand, its own two bytes included.
      n = operand.U16(size_t(0)) + 1u;
    } else if (sprm == sprmPChgTabs) {
      unsigned rest = 0;
      const BrmResult r = GetSprmPChgTabsLen(operand, &rest);
      if (r != NO_ERROR) return r;
      n = rest + 1;
    } else {
      if (!operand.Has(0, 1)) return sprmErrOperandPastEnd;
      n = operand.U8(0) + 1u;
    }
  }
  // Fixed sizes are checked here too, so a length handed out always lies within the operand view.
  if (!operand.Has(0, n)) return sprmErrOperandPastEnd;
  *length = n;
  return NO_ERROR;
}

BrmResult SkipSprm(unsigned sprm, const DByteView& operand, unsigned size, unsigned* position) {
  unsigned n = 0;
  const BrmResult r = GetSprmLength(sprm, operand, size, &n);
  // Moves past the operand only; the caller has already stepped over the opcode.
  if (r == NO_ERROR) *position += n;
  return r;
}

unsigned GetTableDefDescriptorCount(unsigned cb, unsigned itcMac) {
  // Inverts the size of a table definition: cb 48 with 2 cells gives (48 - 4 - 3) / 20 = 2. cb
  // must be at least 2 * itcMac + 3, as the subtraction is unsigned.
  return ((cb - 2 * itcMac - 3) / 20) & 0xFFFF;
}

bool SprmWalker::Next(SprmAt* sprm) {
  // An error is final for the walker. Fewer than two bytes left end the walk without an error.
  if (mResult != NO_ERROR || !mView.Has(mPosition, 2)) return false;
  const unsigned opcode = mView.U16(size_t(mPosition));
  const uint8_t* rest = mView.At(mPosition + 2, 0);
  const DByteView operand(rest, mView.Size() - (mPosition + 2));
  unsigned length = 0;
  mResult = GetSprmLength(opcode, operand, DecodeSprm(opcode).size, &length);
  if (mResult != NO_ERROR) return false;
  sprm->opcode = opcode;
  sprm->position = mPosition;
  sprm->operandLength = length;
  mPosition += 2 + length;
  return true;
}

BrmResult FindSprm(unsigned sprm, const uint8_t* grpprl, unsigned length, bool fSkipIstd, unsigned* position,
                   unsigned* operandLength) {
  *position = kSprmNotFound;
  if (operandLength) *operandLength = 0;
  SprmWalker walker(grpprl, length, fSkipIstd ? 2 : 0);
  SprmAt at;
  while (walker.Next(&at)) {
    if (at.opcode != (sprm & 0xFFFF)) continue;
    *position = at.position;
    if (operandLength) *operandLength = at.operandLength;
    return NO_ERROR;
  }
  // An absent sprm gives NO_ERROR with kSprmNotFound, so callers must look at the position as well
  // as the result.
  return walker.Result();
}

BrmResult FindParaStyleSprm(const uint8_t* grpprl, unsigned length, unsigned* position) {
  const BrmResult r = FindSprm(sprmPIstd, grpprl, length, true, position, nullptr);
  // Without a style sprm the position is that of the first sprm, right behind the istd.
  if (*position == kSprmNotFound) *position = 2;
  return r;
}

BrmResult FindCharStyleSprm(const uint8_t* grpprl, unsigned length, unsigned istd, unsigned* position) {
  *position = 0;
  const DByteView view(grpprl, length);
  SprmWalker walker(grpprl, length);
  SprmAt at;
  while (walker.Next(&at)) {
    // Character style sprms naming another istd are passed over; when none matches, the position
    // stays 0.
    if (at.opcode != sprmCIstd || view.U16(size_t(at.position + 2)) != (istd & 0xFFFF)) continue;
    *position = at.position;
    return NO_ERROR;
  }
  return walker.Result();
}

}  // namespace lettrino
