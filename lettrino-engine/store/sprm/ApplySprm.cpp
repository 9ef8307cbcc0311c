/*
 * Applies byte-coded formatting changes, called sprms, to paragraph, character, table and section
 * records owned by the caller. ApplySprm handles one and reports how many bytes it took, while
 * ApplyGrpprl walks a run of them in order, so later ones act on what earlier ones left. Both go
 * through ApplySprmAt, which decodes the opcode, measures the operand and calls the routine of its
 * group if the caller passed a record for it. A paragraph sprm may refer to a further run in the
 * data stream, which takes the same path one level deeper.
 */
#include "lettrino-engine/store/sprm/ApplySprm.h"

#include <cstdlib>

#include "lettrino-engine/store/format/WdColors.h"
#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"

namespace lettrino {

namespace {

// A grpprl fetched from the data stream is applied at depth 1; a reference met there is not
// followed again.
constexpr int kMaxHugePapxDepth = 1;

// Lives for one sprm. The operand is a view into the caller's bytes or a fetched buffer, so it
// must not outlive them. The provider may be null.
struct SprmContext {
  ISprmInfoProvider* provider;
  DByteView operand;  // exactly the operand's bytes
  unsigned opcode;
  unsigned ispmd;
  int depth;
};

// The first index that is no longer valid. Without a provider, 0xFFFF leaves every paragraph style
// alone, because a signed 16-bit value can't reach it.
unsigned MaxStyleIndex(ISprmInfoProvider* provider) { return provider ? provider->GetMaxStyleIndex() : 0xFFFF; }

// New istd of a style permutation, or the old one when it is outside the permuted range or its
// entry lies outside the operand.
unsigned PermuteIstd(const DByteView& operand, unsigned istd, bool asSigned) {
  // The first and last index of the range are at bytes 3 and 5, and the new indexes start at byte
  // 7.
  const unsigned first = operand.U16(size_t(3));
  const unsigned last = operand.U16(size_t(5));
  // Paragraph indexes are compared as signed and character indexes as unsigned, so 0xFFFF counts
  // as -1 in one case and 65535 in the other.
  const long value = asSigned ? long(int16_t(istd)) : long(istd & 0xFFFF);
  const long lo = asSigned ? long(int16_t(first)) : long(first);
  const long hi = asSigned ? long(int16_t(last)) : long(last);
  // The first index itself is not permuted, the last one is. With a range of 20 to 22, style 20
  // stays as it is and style 21 takes the entry at 7 + 2 * 1 = 9.
  if (!(lo < value && value <= hi)) return istd;
  const size_t at = 7 + 2 * size_t(value - lo);
  if (!operand.Has(at, 2)) return istd;
  return operand.U16(at);
}

// Byte 1 counts the tabs to delete and their positions follow. Then come a count of tabs to add,
// all their positions, and after those one descriptor byte each. With one deletion and two
// additions, the second count is at 4, the positions at 5 and 7, and the descriptors at 9 and 10.
void ApplyTabChanges(const DByteView& op, wdSmallPAP* pap) {
  const unsigned cDel = op.U8(1);
  size_t at = 2;
  for (unsigned i = 0; i < cDel && op.Has(at, 2); ++i, at += 2) RemoveTabStop(int16_t(op.U16(at)), pap);
  // Computed from the count, not from where the loop stopped. If the deletions were cut short,
  // this lies past the end and nothing is added.
  at = 2 + 2 * size_t(cDel);
  if (!op.Has(at, 1)) return;
  const unsigned cAdd = op.U8(at);
  const size_t positions = at + 1;
  const size_t descriptors = positions + 2 * size_t(cAdd);
  for (unsigned i = 0; i < cAdd; ++i) {
    // A tab needs both its position and its descriptor. At the first one that lacks either, the
    // work stops and the tabs already inserted stay.
    if (!op.Has(positions + 2 * i, 2) || !op.Has(descriptors + i, 1)) return;
    InsertTabStop(int16_t(op.U16(positions + 2 * i)), op.U8(descriptors + i), pap);
  }
}

// Applies a grpprl at a nesting depth of data-stream references.
BrmResult ApplyGrpprlAt(ISprmInfoProvider* provider, const uint8_t* grpprl, unsigned length, wdSmallPAP* pap,
                        wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep, int depth);

BrmResult ApplyHugePapx(const SprmContext& c, wdSmallPAP* pap, wdSmallTAP* tap) {
  // A reference inside a fetched run is skipped as a success, so a run that refers to itself can't
  // recurse without end.
  if (c.depth >= kMaxHugePapxDepth) return NO_ERROR;
  IBrmShiftStream* stream = c.provider ? c.provider->GetDataStream() : nullptr;
  if (stream == nullptr) return wdmErrMissingHugePapx;
  uint8_t* grpprl = nullptr;
  unsigned length = 0;
  BrmResult r = ReadDataStreamGrpprl(stream, c.operand.U32(size_t(0)), &grpprl, &length);
  if (r != NO_ERROR) return r;
  // Character and section records are passed as null, so sprms of those groups in the fetched run
  // are stepped over. The paragraph record may be null too when only table properties are wanted.
  r = ApplyGrpprlAt(c.provider, grpprl, length, pap, nullptr, tap, nullptr, c.depth + 1);
  // The buffer belongs to this function once the read succeeds, and is released whether or not
  // applying it worked.
  std::free(grpprl);
  return r;
}

// Needs a paragraph record; the table record may be null and is used only for a data-stream
// reference, the one case that can fail. Numbers that share a case write the same field, and
// unknown ones are ignored.
BrmResult ApplyParaSprm(const SprmContext& c, wdSmallPAP* pap, wdSmallTAP* tap) {
  const DByteView& op = c.operand;
  const uint8_t byte = op.U8(0);
  switch (c.ispmd) {
    case 0:
    case 1: {
      unsigned istd = c.ispmd == 0 ? op.U16(size_t(0)) : PermuteIstd(op, uint16_t(pap->istd), true);
      // An index at or above the limit falls back to style 0. The comparison is signed, so 0xFFFF
      // is kept as -1.
      if (int16_t(istd) >= long(MaxStyleIndex(c.provider))) istd = 0;
      pap->istd = int16_t(istd);
      break;
    }
    case 3:
    case 97: pap->jc = byte; break;
    case 4: pap->fSideBySide = byte; break;
    case 5: pap->fKeep = byte; break;
    case 6: pap->fKeepFollow = byte; break;
    case 7: pap->fPageBreakBefore = byte; break;
    case 10:
      // List levels run from 0 to 8; a larger value leaves the old level.
      if (byte <= 8) pap->ilvl = byte;
      break;
    case 11: {
      const unsigned ilfo = op.U16(size_t(0));
      const unsigned maxIlfo = c.provider ? c.provider->GetMaxILfo() : 0x07FE;
      // 0x07FF is refused whatever the provider's limit is, and a refused value leaves the old
      // one.
      if (ilfo != 0x07FF && ilfo <= maxIlfo) pap->ilfo = uint16_t(ilfo);
      break;
    }
    case 12: pap->fNoLnn = byte; break;
    case 13: ApplyTabChanges(op, pap); break;
    case 14:
    case 93: pap->dxaRight = int16_t(op.U16(size_t(0))); break;
    case 15:
    case 94: pap->dxaLeft = int16_t(op.U16(size_t(0))); break;
    case 16:
      // Relative to the current indent and held at zero: 100 with an operand of -300 would give
      // -200 and ends as 0.
      pap->dxaLeft += int16_t(op.U16(size_t(0)));
      if (pap->dxaLeft < 0) pap->dxaLeft = 0;
      break;
    case 17:
    case 96: pap->dxaLeft1 = int16_t(op.U16(size_t(0))); break;
    case 18:
      pap->dyaLine = int16_t(op.U16(size_t(0)));
      pap->fMultLinespace = int16_t(op.U16(size_t(2)));
      break;
    case 19: pap->dyaBefore = op.U16(size_t(0)); break;
    case 20: pap->dyaAfter = op.U16(size_t(0)); break;
    case 22:
      pap->fInTable = byte;
      if (pap->itap == 0) pap->itap = 1;
      break;
    case 23: pap->fTtp = byte; break;
    case 42: pap->fNoAutoHyph = byte; break;
    case 49: pap->fWidowControl = byte; break;
    case 70: return ApplyHugePapx(c, pap, tap);
    case 73: pap->itap = int32_t(op.U32(size_t(0))); break;
    case 75: pap->fInnerTableCell = byte; break;
    case 76: pap->fInnerTtp = byte; break;
    case 91: pap->fDyaBeforeAuto = byte; break;
    case 92: pap->fDyaAfterAuto = byte; break;
    default: break;
  }
  return NO_ERROR;
}

void SetFlag(uint16_t* flags, uint16_t bit, bool on) {
  if (on) *flags |= bit;
  else *flags &= uint16_t(~bit);
}

// 0 clears, 1 sets, 0x81 inverts, anything else leaves the bit.
void Toggle(uint16_t* flags, uint16_t bit, uint8_t operand) {
  if (operand == 0) *flags &= uint16_t(~bit);
  else if (operand == 1) *flags |= bit;
  else if (operand == 0x81) *flags ^= bit;
}

void ApplyCharSprm(const SprmContext& c, wdSmallCHP* chp) {
  // Indexed by sprm number minus 53, so the order is fixed: 55 picks entry 2, strike.
  static const uint16_t kToggled[8] = {kChpBold,   kChpItalic,    kChpStrike, kChpOutline,
                                       kChpShadow, kChpSmallCaps, kChpCaps,   kChpVanish};
  const DByteView& op = c.operand;
  const uint8_t byte = op.U8(0);
  switch (c.ispmd) {
    case 0: SetFlag(&chp->flags, kChpRMarkDel, byte != 0); break;
    case 2: chp->flags |= kChpFldVanish; break;
    // Sets the offset and also marks the character as special; case 14 sets the offset alone.
    case 3:
      chp->fcPic = op.U32(size_t(0));
      chp->flags |= kChpSpec;
      break;
    case 6: SetFlag(&chp->flags, kChpData, byte != 0); break;
    case 9:
      // Reads four operand bytes, whose presence ApplySprmAt has checked for this sprm.
      chp->flags |= kChpSpec;
      chp->ftcSym = int16_t(op.U16(size_t(0)));
      chp->xchSym = op.U16(size_t(2));
      break;
    case 10: SetFlag(&chp->flags, kChpOle2, byte != 0); break;
    // A non-zero colour also gets bit 0x20, so 7 is stored as 0x27, while 0 stays 0.
    case 12: chp->icoHighlight = uint16_t(byte | (byte ? 0x20 : 0)); break;
    case 14: chp->fcPic = op.U32(size_t(0)); break;
    case 48:
    case 49: {
      unsigned istd = c.ispmd == 48 ? op.U16(size_t(0)) : PermuteIstd(op, chp->istd, false);
      // Character styles fall back to 10, not to 0 as paragraph styles do.
      if (istd >= MaxStyleIndex(c.provider)) istd = 10;
      chp->istd = uint16_t(istd);
      break;
    }
    case 50:
      chp->flags &= uint16_t(~(kChpBold | kChpItalic | kChpOutline | kChpSmallCaps | kChpCaps | kChpVanish |
                               kChpStrike | kChpShadow));
      // Clears bits 3 to 6 and 8 to 12, which include the colour index of case 66. The low three
      // bits, written by case 72, survive.
      chp->issIco &= uint16_t(~0x1F78);
      chp->kul = 0;
      break;
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60: Toggle(&chp->flags, kToggled[c.ispmd - 53], byte); break;
    case 62: chp->kul = byte; break;
    case 63:
      // A zero size is ignored here, whereas case 67 stores its 16-bit value as it is.
      if (byte != 0) chp->hps = byte;
      break;
    case 66:
      // The colour index goes into bits 8 to 12, so 6 becomes 0x0600. The full colour is zeroed
      // with it, so one set earlier doesn't remain beside the new index.
      chp->issIco = uint16_t((chp->issIco & ~0x1F00) | ((byte & 0x1F) << 8));
      chp->cv = 0;
      break;
    case 67: chp->hps = op.U16(size_t(0)); break;
    case 72: chp->issIco = uint16_t((chp->issIco & ~0x7) | (byte & 0x7)); break;
    case 79: chp->ftcAscii = op.U16(size_t(0)); break;
    case 80: chp->ftcFE = op.U16(size_t(0)); break;
    case 81: chp->ftcOther = op.U16(size_t(0)); break;
    case 83: Toggle(&chp->flags2, kChpDStrike, byte); break;
    case 84: SetFlag(&chp->flags2, kChpImprint, byte != 0); break;
    case 85: SetFlag(&chp->flags, kChpSpec, byte != 0); break;
    case 86: SetFlag(&chp->flags, kChpObj, byte != 0); break;
    case 88: SetFlag(&chp->flags2, kChpEmboss, byte != 0); break;
    case 102: chp->shd80 = op.U16(size_t(0)); break;
    case 112: chp->cv = SwapColourBytes(op.U32(size_t(0))); break;
    case 113:
      // The first byte counts the rest: two 4-byte colours and a 2-byte pattern make 10. Any other
      // count leaves the shading unchanged.
      if (byte == 10) {
        chp->cvFore = SwapColourBytes(op.U32(size_t(1)));
        chp->cvBack = SwapColourBytes(op.U32(size_t(5)));
        chp->ipat = op.U16(size_t(9));
      }
      break;
    default: break;
  }
}

BrmResult ApplyTableDefinition(const DByteView& op, wdSmallTAP* tap) {
  const unsigned cb = op.U16(size_t(0));
  const unsigned itcMac = op.U8(2);
  // Checked before anything is written, so a refused definition leaves the record untouched and
  // the arrays are not overrun.
  if (itcMac > kMaxTableCells) return wdmErrBadTableDefinition;
  tap->itcMac = int16_t(itcMac);
  // A row of n cells has n + 1 edges, hence the <=. With two cells the edges are at 3, 5 and 7,
  // and the descriptors start at 9.
  for (unsigned i = 0; i <= itcMac; ++i) tap->rgdxaCenter[i] = int16_t(op.U16(3 + 2 * size_t(i)));
  const size_t first = 3 + 2 * size_t(itcMac + 1);
  unsigned count = GetTableDefDescriptorCount(cb, itcMac);
  if (count > kMaxTableCells) count = kMaxTableCells;
  for (unsigned i = 0; i < count; ++i) {
    const size_t at = first + 20 * size_t(i);
    // Descriptors are 20 bytes each. At the first incomplete one the loop ends, and the remaining
    // cells keep what they had.
    if (!op.Has(at, 20)) break;
    for (unsigned w = 0; w < 10; ++w) tap->rgtc[i].words[w] = op.U16(at + 2 * w);
  }
  return NO_ERROR;
}

BrmResult ApplyTableSprm(const SprmContext& c, wdSmallTAP* tap) {
  const DByteView& op = c.operand;
  switch (c.ispmd) {
    case 0: tap->jc = int16_t(op.U16(size_t(0))); break;
    case 3: tap->fCantSplit = op.U8(0); break;
    case 4: tap->fTableHeader = op.U8(0); break;
    case 7: tap->dyaRowHeight = int16_t(op.U16(size_t(0))); break;
    case 8: return ApplyTableDefinition(op, tap);
    case 9: {
      // The first byte is a length in bytes with two per cell, so 6 gives three cells, read at 1,
      // 3 and 5. Cells beyond that keep their shading.
      const unsigned count = op.U8(0) / 2;
      for (unsigned i = 0; i < count && i < kMaxTableCells; ++i) tap->rgshd80[i] = op.U16(1 + 2 * size_t(i));
      break;
    }
    default: break;
  }
  return NO_ERROR;
}

void ApplySectionSprm(const SprmContext& c, wdSmallSEP* sep) {
  if (c.ispmd == 31) sep->xaPage = int16_t(c.operand.U16(size_t(0)));
  else if (c.ispmd == 32) sep->yaPage = int16_t(c.operand.U16(size_t(0)));
}

// A data-stream reference belongs to the paragraph group but may bring table properties, so a
// table record alone is enough for it.
bool GroupRecordPresent(const SprmFields& f, unsigned opcode, const wdSmallPAP* pap, const wdSmallCHP* chp,
                        const wdSmallTAP* tap, const wdSmallSEP* sep) {
  switch (f.sgc) {
    case kSgcPara: return pap != nullptr || (opcode == sprmPHugePapx && tap != nullptr);
    case kSgcChar: return chp != nullptr;
    case kSgcTable: return tap != nullptr;
    case kSgcSection: return sep != nullptr;
    default: return false;
  }
}

// On return, consumed is 0 if not even the opcode fits, 2 if the operand's length can't be found,
// and otherwise the opcode plus the operand.
BrmResult ApplySprmAt(ISprmInfoProvider* provider, const uint8_t* sprm, unsigned available, unsigned* consumed,
                      wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep, int depth) {
  *consumed = 0;
  const DByteView bytes(sprm, available);
  if (!bytes.Has(0, 2)) return sprmErrOperandPastEnd;
  const unsigned opcode = bytes.U16(size_t(0));
  const SprmFields f = DecodeSprm(opcode);
  *consumed = 2;
  const DByteView rest(bytes.At(2, 0), available - 2);
  unsigned length = 0;
  BrmResult r = GetSprmLength(opcode, rest, f.size, &length);
  if (r != NO_ERROR) return r;
  // This one sprm has four operand bytes whatever length was worked out above, so the length is
  // replaced before it is counted.
  if (f.sgc == kSgcChar && f.ispmd == 9) {
    if (!rest.Has(0, 4)) return sprmErrOperandPastEnd;
    length = 4;
  }
  *consumed += length;
  // The size has been counted by now, so a caller without a record for this group still steps over
  // the sprm correctly.
  if (!GroupRecordPresent(f, opcode, pap, chp, tap, sep)) return NO_ERROR;
  const SprmContext c{provider, DByteView(rest.At(0, length), length), opcode, f.ispmd, depth};
  switch (f.sgc) {
    case kSgcPara:
      if (pap == nullptr) return f.ispmd == 70 ? ApplyHugePapx(c, nullptr, tap) : NO_ERROR;
      return ApplyParaSprm(c, pap, tap);
    case kSgcChar: ApplyCharSprm(c, chp); return NO_ERROR;
    case kSgcTable: return ApplyTableSprm(c, tap);
    case kSgcSection: ApplySectionSprm(c, sep); return NO_ERROR;
    default: return NO_ERROR;
  }
}

BrmResult ApplyGrpprlAt(ISprmInfoProvider* provider, const uint8_t* grpprl, unsigned length, wdSmallPAP* pap,
                        wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep, int depth) {
  if (grpprl == nullptr) return length == 0 ? NO_ERROR : generalErrNULLPointer;
  unsigned at = 0;
  // An opcode needs two bytes, so a single leftover byte is ignored. Every successful step
  // consumes at least two, which ensures progress.
  while (length - at >= 2) {
    unsigned consumed = 0;
    const BrmResult r = ApplySprmAt(provider, grpprl + at, length - at, &consumed, pap, chp, tap, sep, depth);
    // The first error ends the walk, and changes made by earlier sprms stay in the records.
    if (r != NO_ERROR) return r;
    at += consumed;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult ApplySprm(ISprmInfoProvider* provider, const uint8_t* sprm, unsigned available, unsigned* consumed,
                    wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep) {
  // The records and the provider may be null; only the bytes and the counter are required.
  if (sprm == nullptr || consumed == nullptr) return generalErrNULLPointer;
  return ApplySprmAt(provider, sprm, available, consumed, pap, chp, tap, sep, 0);
}

BrmResult ApplyGrpprl(ISprmInfoProvider* provider, const uint8_t* grpprl, unsigned length, wdSmallPAP* pap,
                      wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep) {
  return ApplyGrpprlAt(provider, grpprl, length, pap, chp, tap, sep, 0);
}

}  // namespace lettrino
