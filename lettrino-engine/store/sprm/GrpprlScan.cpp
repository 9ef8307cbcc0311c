/*
 * Walks a grpprl front to back with SprmWalker; where a sprm repeats, the last one wins in the
 * revision and list readers. The extractor searches for the picture location first, because a
 * picture sprm may stand before the sprm that decides whether it is kept. The routines share no
 * state. Each returns the walker's result, so a sprm cut off at the end gives an error while the
 * outputs hold what came before it.
 */
#include "lettrino-engine/store/sprm/GrpprlScan.h"

#include <cstring>

#include "lettrino-engine/store/sprm/SprmDecoding.h"

namespace lettrino {

BrmResult ScanChpxGrpprlForRevisions(const uint8_t* grpprl, unsigned length, ChpxRevisions* revisions) {
  if (revisions == nullptr) return generalErrNULLPointer;
  *revisions = ChpxRevisions();
  bool inserted = false;
  bool deleted = false;
  const DByteView view(grpprl, length);
  SprmWalker walker(grpprl, length);
  SprmAt at;
  while (walker.Next(&at)) {
    const size_t op = at.position + 2;
    switch (at.opcode) {
      case 0x0801: inserted = true; break;
      case 0x0800: deleted = true; break;
      case 0x4804: revisions->insertAuthor = view.U16(op); break;
      case 0x4863: revisions->deleteAuthor = view.U16(op); break;
      case 0x6805: revisions->insertDate = view.U32(op); break;
      case 0x6864: revisions->deleteDate = view.U32(op); break;
      // operandLength counts the length byte as well, so 4 is the least that takes in both author
      // bytes at op + 2.
      case 0xCA57:
        if (at.operandLength >= 4) revisions->propertyAuthor = view.U16(op + 2);
        break;
      default: break;
    }
  }
  // An author counts only when its mark sprm was seen; the dates stay as read either way.
  if (!inserted) revisions->insertAuthor = kNoRevisionAuthor;
  if (!deleted) revisions->deleteAuthor = kNoRevisionAuthor;
  return walker.Result();
}

BrmResult ExtractPicAndTrackChangesSprms(const uint8_t* grpprl, unsigned length, uint8_t* out, unsigned* outLength) {
  if (out == nullptr || outLength == nullptr) return generalErrNULLPointer;
  *outLength = 0;
  unsigned where = 0;
  const BrmResult found = FindSprm(sprmCPicLocation, grpprl, length, false, &where, nullptr);
  const bool picture = found == NO_ERROR && where != kSprmNotFound;
  SprmWalker walker(grpprl, length);
  SprmAt at;
  while (walker.Next(&at)) {
    const unsigned size = at.End() - at.position;
    switch (at.opcode) {
      case 0x0800:
      case 0x0801:
      case 0x4804:
      case 0x4863:
      case 0x6805:
      case 0x6864:
      case 0xCA57: break;
      case 0x0802:
      case 0x0806:
      case 0x0855:
      case 0x6A03:
        if (picture) break;
        continue;
      case 0x2A83:
        // Starts out afresh with the whole prefix, which includes all that was gathered so far, so
        // nothing appears twice and out stays within length bytes.
        std::memcpy(out, grpprl, at.End());
        *outLength = at.End();
        continue;
      default: continue;
    }
    std::memcpy(out + *outLength, grpprl + at.position, size);
    *outLength += size;
  }
  return walker.Result();
}

BrmResult GetAutoListSprm(ISprmInfoProvider* provider, const uint8_t* grpprl, unsigned length, unsigned* ilfo,
                          unsigned* ilvl) {
  if (ilfo == nullptr || ilvl == nullptr) return generalErrNULLPointer;
  *ilfo = 0;
  *ilvl = 0;
  const DByteView view(grpprl, length);
  SprmWalker walker(grpprl, length);
  SprmAt at;
  while (walker.Next(&at)) {
    if (at.opcode == sprmPIlfo) *ilfo = view.U16(size_t(at.position + 2));
    else if (at.opcode == sprmPIlvl) *ilvl = view.U8(at.position + 2);
  }
  // 0x07FF is refused separately because a provider's maximum may lie above it.
  const unsigned maxIlfo = provider ? provider->GetMaxILfo() : 0x07FE;
  if (*ilfo == 0x07FF || *ilfo > maxIlfo) {
    *ilfo = 0;
    *ilvl = 0;
  }
  return walker.Result();
}

}  // namespace lettrino
