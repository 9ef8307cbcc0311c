// Character and paragraph formats of the binary model: the runs of the character pages and the
// paragraphs of the paragraph pages, resolved through the style sheet (a style's bases first) and
// the grpprls stored for them.
#include <algorithm>
#include <array>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/GrpprlScan.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/style/DStsh.h"

namespace lettrino {

namespace word_model_formats {

constexpr uint16_t kFibFlagComplex = 0x0004;
constexpr unsigned kIstdSize = 2;
constexpr unsigned kStyleSprmSize = 4;  // sprmPIstd and sprmCIstd: opcode and a 16-bit operand
constexpr uint16_t kDefaultCharStyle = 10;
// A grpprl that keeps changing the style: passes beyond this many are not taken.
constexpr unsigned kMaxStylePasses = 12;
constexpr uint32_t kBrowserAutoSpacing = 280;  // twips
constexpr uint32_t kFixedAutoSpacing = 100;

}  // namespace word_model_formats

using namespace word_model_formats;

IBrmShiftStream* DWordModel::SprmInfo::GetDataStream() { return model->copies.data; }

IBrmShiftStream* DWordModel::SprmInfo::CreateDataStream() {
  if (CreateDataStreamCopy(model->GetPlatformExtender(), model->IdText(), &model->copies) != NO_ERROR) return nullptr;
  return model->copies.data;
}

unsigned DWordModel::SprmInfo::GetMaxILfo() {
  return model->listOverrides != nullptr ? model->listOverrides->GetCount() : 0;
}

unsigned DWordModel::SprmInfo::GetMaxStyleIndex() {
  return model->styleSheet != nullptr ? model->styleSheet->GetCount() : 0;
}

BrmResult DWordModel::SprmInfo::FindFont(VString* name, unsigned int* index) {
  if (model->fontTable == nullptr) return generalErrNotInitialized;
  uint32_t found = 0;
  BrmResult rc = model->fontTable->FindFont(name, &found);
  if (rc == NO_ERROR && index != nullptr) *index = found;
  return rc;
}

BrmResult DWordModel::PieceOf(uint32_t cp, uint32_t* firstCp, uint32_t* endCp, wdPCD* pcd, uint32_t* fc) {
  if (pieceTable == nullptr) return generalErrNotInitialized;
  BrmResult rc = pieceTable->GetPieceByCharacter(cp, nullptr, firstCp, endCp, nullptr, nullptr, pcd);
  if (rc == NO_ERROR && (*endCp <= cp || cp < *firstCp)) rc = wdmErrPieceIndexOutOfRange;
  if (rc == NO_ERROR) *fc = DPieceTable::CP2FC(cp, *pcd, *firstCp);
  return rc;
}

BrmResult DWordModel::ComputeCharacterRun(unsigned cp, DRange* fileRange, DRange* cpRange) {
  if (characterPages == nullptr) return generalErrNotInitialized;
  uint32_t pieceFirst = 0, pieceEnd = 0, fc = 0;
  wdPCD pcd;
  BrmResult rc = PieceOf(cp, &pieceFirst, &pieceEnd, &pcd, &fc);
  if (rc != NO_ERROR) return rc;
  uint32_t run = 0, runStart = 0, runEnd = 0;
  rc = characterPages->SwitchFkpToOffset(fc, &run);
  if (rc == NO_ERROR) rc = characterPages->GetFkpEntryByIndex(run, &runStart, &runEnd, nullptr, nullptr, nullptr);
  if (rc != NO_ERROR || fc < runStart || fc >= runEnd) return wdmErrEntryIndexOutOfRange;
  runStart = std::max(runStart, pieceTable->GetLowestTextPosition());
  if (fc < runStart) runStart = fc;
  const uint32_t size = pcd.BytesPerChar();
  const uint32_t before = std::min((fc - runStart) / size, cp - pieceFirst);
  const uint32_t after = std::max(1u, std::min((runEnd - fc) / size, pieceEnd - cp));
  if (fileRange != nullptr) *fileRange = {fc - before * size, fc + after * size};
  if (cpRange != nullptr) *cpRange = {cp - before, cp + after};
  return NO_ERROR;
}

BrmResult DWordModel::GetCharacterRun(DomainType story, unsigned cp, DRange* run) {
  if (run == nullptr) return generalErrInvalidParameter;
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DDomainManager* domains = GetDomainManager();
  if (cp >= domains->GetDomainSize()) return wdmErrOffsetOutsideDomain;
  uint32_t documentCp = 0;
  domains->DomainCP2DocumentCP(cp, &documentCp);
  DRange cps{};
  rc = ComputeCharacterRun(documentCp, nullptr, &cps);
  if (rc != NO_ERROR) return rc;
  domains->RestrictRangeToDomain(&cps.start, &cps.end);
  *run = cps;
  return NO_ERROR;
}

// Pieces may lie in any file order in a complex document: the end is searched piece by piece.
BrmResult DWordModel::ComputeParagraphEndCP(unsigned cp, unsigned* end) {
  if (end == nullptr) return generalErrInvalidParameter;
  if (paragraphPages == nullptr || fib == nullptr) return generalErrNotInitialized;
  const bool complex = (fib->GetFib()->flags & kFibFlagComplex) != 0;
  uint32_t pieceFirst = 0, pieceEnd = 0, fc = 0;
  wdPCD pcd;
  BrmResult rc = PieceOf(cp, &pieceFirst, &pieceEnd, &pcd, &fc);
  for (uint32_t steps = 0; rc == NO_ERROR && steps <= pieceTable->GetPieceCount(); ++steps) {
    uint32_t run = 0, runStart = 0, runEnd = 0;
    rc = paragraphPages->SwitchFkpToOffset(fc, &run);
    if (rc == NO_ERROR) rc = paragraphPages->GetFkpEntryByIndex(run, &runStart, &runEnd, nullptr, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    const uint32_t size = pcd.BytesPerChar();
    const uint32_t pieceEndFc = DPieceTable::CP2FC(pieceEnd, pcd, pieceFirst);
    // A run past the piece's end goes on in the next piece: where that piece continues the text in
    // the file the run's end lies in it; an edited document's next piece holds other text (a typed
    // paragraph mark), and the paragraph's mark is looked for there, as in a complex document. The
    // last piece ends every run.
    uint32_t nextFirst = 0, nextEnd = 0, nextFc = 0;
    wdPCD nextPcd;
    const bool lastPiece = PieceOf(pieceEnd, &nextFirst, &nextEnd, &nextPcd, &nextFc) != NO_ERROR;
    if (runEnd <= pieceEndFc || (!complex && lastPiece)) {
      const uint32_t found = pieceFirst + (std::min(runEnd, pieceEndFc) - DPieceTable::CP2FC(pieceFirst, pcd, pieceFirst)) / size;
      *end = std::max(found, cp + 1);
      return NO_ERROR;
    }
    rc = PieceOf(pieceEnd, &pieceFirst, &pieceEnd, &pcd, &fc);
  }
  return rc == NO_ERROR ? wdmErrEntryIndexOutOfRange : rc;
}

BrmResult DWordModel::ParagraphStartCP(uint32_t cp, uint32_t* start) {
  for (uint32_t steps = 0; steps <= pieceTable->GetPieceCount(); ++steps) {
    uint32_t pieceFirst = 0, pieceEnd = 0, fc = 0;
    wdPCD pcd;
    BrmResult rc = PieceOf(cp, &pieceFirst, &pieceEnd, &pcd, &fc);
    uint32_t run = 0, runStart = 0;
    if (rc == NO_ERROR) rc = paragraphPages->SwitchFkpToOffset(fc, &run);
    if (rc == NO_ERROR) rc = paragraphPages->GetFkpEntryByIndex(run, &runStart, nullptr, nullptr, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    const uint32_t pieceFirstFc = DPieceTable::CP2FC(pieceFirst, pcd, pieceFirst);
    if (runStart > pieceFirstFc) {
      *start = std::min(cp, pieceFirst + (runStart - pieceFirstFc) / pcd.BytesPerChar());
      return NO_ERROR;
    }
    // The run begins before the piece: the paragraph begins here when the one before ends here.
    uint32_t previousEnd = 0;
    if (pieceFirst == 0 || ComputeParagraphEndCP(pieceFirst - 1, &previousEnd) != NO_ERROR ||
        previousEnd <= pieceFirst) {
      *start = pieceFirst;
      return NO_ERROR;
    }
    cp = pieceFirst - 1;
  }
  return wdmErrEntryIndexOutOfRange;
}

BrmResult DWordModel::ParagraphByMarks(uint32_t cp, uint32_t* start, uint32_t* end) {
  static constexpr uint32_t kStep = 256;
  const uint32_t total = fib != nullptr ? static_cast<uint32_t>(fib->GetTotalTextCount()) : 0;
  auto isMark = [](char16_t c) { return c == 13 || c == 7; };
  *end = total > cp ? total : cp + 1;
  for (uint32_t at = cp; at < total; at += kStep) {
    std::u16string text;
    BrmResult rc = ReadDocumentText(at, std::min(kStep, total - at), &text);
    if (rc != NO_ERROR) return rc;
    const auto mark = std::find_if(text.begin(), text.end(), isMark);
    if (mark == text.end()) continue;
    *end = at + static_cast<uint32_t>(mark - text.begin()) + 1;
    break;
  }
  *start = 0;
  for (uint32_t at = cp; at > 0;) {
    const uint32_t from = at > kStep ? at - kStep : 0;
    std::u16string text;
    BrmResult rc = ReadDocumentText(from, at - from, &text);
    if (rc != NO_ERROR) return rc;
    const auto mark = std::find_if(text.rbegin(), text.rend(), isMark);
    if (mark != text.rend()) {
      *start = from + static_cast<uint32_t>(text.rend() - mark);
      break;
    }
    at = from;
  }
  return NO_ERROR;
}

void DWordModel::InitChp(wdSmallCHP* chp) const {
  *chp = wdSmallCHP();
  chp->hps = 20;
  chp->istd = kDefaultCharStyle;
  chp->fcPic = 0xFFFFFFFFu;
  // Text no style or run gives a font is in the style sheet's standard fonts.
  if (styleSheet != nullptr) {
    chp->ftcAscii = styleSheet->StandardFont(0);
    chp->ftcFE = styleSheet->StandardFont(1);
    chp->ftcOther = styleSheet->StandardFont(2);
  }
}

BrmResult DWordModel::ApplyStyle(uint16_t istd, wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap) {
  if (styleSheet == nullptr) return generalErrNotInitialized;
  if (istd >= styleSheet->GetCount()) return NO_ERROR;
  // Resolving a format applies every style of its chain: the buffers stay off the heap.
  std::array<uint8_t, DStsh::kUpxBufferSize> papx, chpx, tapx;
  uint16_t papxSize = 0, chpxSize = 0, tapxSize = 0;
  BrmResult rc = styleSheet->GetUpx(istd, &papxSize, papx.data(), &chpxSize, chpx.data(), &tapxSize, tapx.data());
  if (rc != NO_ERROR) return rc;
  if (pap != nullptr) {
    pap->istd = static_cast<int16_t>(istd);
    if (papxSize > kIstdSize) rc = ApplyGrpprl(&sprmInfo, papx.data() + kIstdSize, papxSize - kIstdSize, pap, nullptr, nullptr, nullptr);
  }
  if (rc == NO_ERROR && chp != nullptr && chpxSize > 0)
    rc = ApplyGrpprl(&sprmInfo, chpx.data(), chpxSize, nullptr, chp, nullptr, nullptr);
  if (rc == NO_ERROR && tap != nullptr && tapxSize > 0)
    rc = ApplyGrpprl(&sprmInfo, tapx.data(), tapxSize, nullptr, nullptr, tap, nullptr);
  return rc;
}

BrmResult DWordModel::ApplyStyleChain(uint16_t istd, wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap) {
  if (styleSheet == nullptr) return generalErrNotInitialized;
  std::vector<uint16_t> chain;
  BrmResult rc = styleSheet->GetBaseChain(istd, &chain);
  if (rc != NO_ERROR) return rc;
  if (chain.size() > kMaxStyleBases + 1) chain.resize(kMaxStyleBases + 1);
  for (auto style = chain.rbegin(); rc == NO_ERROR && style != chain.rend(); ++style)
    rc = ApplyStyle(*style, pap, chp, tap);
  return rc;
}

// A list paragraph takes its list level's paragraph properties before its own; a level that cannot
// be read adds none.
void DWordModel::ApplyListLevel(const uint8_t* grpprl, uint32_t length, wdSmallPAP* pap) {
  unsigned ilfo = 0, ilvl = 0;
  if (listLevels == nullptr || length <= kIstdSize ||
      GetAutoListSprm(&sprmInfo, grpprl + kIstdSize, length - kIstdSize, &ilfo, &ilvl) != NO_ERROR || ilfo == 0) {
    return;
  }
  uint8_t* level = nullptr;
  uint16_t levelLength = 0;
  if (listLevels->GetGrpprlPapx(ilfo, ilvl, &level, &levelLength) == NO_ERROR && level != nullptr) {
    wdSmallPAP withLevel = *pap;
    if (ApplyGrpprl(&sprmInfo, level, levelLength, &withLevel, nullptr, nullptr, nullptr) == NO_ERROR) *pap = withLevel;
  }
  delete[] level;
}

// The paragraph properties of a stored PAPX (its istd first): the style's (its bases first), then the
// grpprl's; a style sprm in the grpprl starts a new pass with the new style, keeping the table bytes.
BrmResult DWordModel::ResolveParagraphFormat(const uint8_t* grpprl, uint32_t length, wdSmallPAP* out) {
  wdSmallPAP resolved;
  uint16_t style = static_cast<uint16_t>(grpprl[0] | grpprl[1] << 8);
  unsigned skip = kIstdSize;
  for (unsigned pass = 0; pass < kMaxStylePasses; ++pass) {
    const wdSmallPAP kept = resolved;
    resolved = wdSmallPAP();
    BrmResult rc = ApplyStyleChain(style, &resolved, nullptr, nullptr);
    if (rc == NO_ERROR) ApplyListLevel(grpprl, length, &resolved);
    if (pass > 0) {
      resolved.fInTable = kept.fInTable;
      resolved.fTtp = kept.fTtp;
      resolved.fInnerTableCell = kept.fInnerTableCell;
      resolved.fInnerTtp = kept.fInnerTtp;
      resolved.itap = kept.itap;
    }
    if (rc == NO_ERROR && skip < length)
      rc = ApplyGrpprl(&sprmInfo, grpprl + skip, length - skip, &resolved, nullptr, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    const uint16_t now = static_cast<uint16_t>(resolved.istd);
    if (now == style || now >= styleSheet->GetCount()) break;
    style = now;
    unsigned at = kSprmNotFound;
    if (FindParaStyleSprm(grpprl, length, &at) != NO_ERROR || at >= length) break;
    skip = at + kStyleSprmSize;
  }
  *out = resolved;
  return NO_ERROR;
}

// The paragraph holding cp, its range and its properties as stored (automatic spacing not applied).
BrmResult DWordModel::ReadParagraphFormat(unsigned cp, uint32_t* first, uint32_t* last, wdSmallPAP* pap) {
  BrmResult rc = ComputeParagraphEndCP(cp, last);
  if (rc == NO_ERROR) rc = ParagraphStartCP(cp, first);
  // Text the paragraph pages do not cover (a damaged bin table): its paragraphs end at their marks
  // and have no stored properties.
  if (rc == wdmErrCantFindAffectedFkpRange || rc == wdmErrEntryIndexOutOfRange) rc = ParagraphByMarks(cp, first, last);
  if (rc != NO_ERROR) return rc;
  uint32_t pieceFirst = 0, pieceEnd = 0, fc = 0;
  wdPCD pcd;
  rc = PieceOf(*last - 1, &pieceFirst, &pieceEnd, &pcd, &fc);
  uint8_t grpprl[DPx::kGrpprlBufferSize];
  uint32_t length = 0;
  if (rc == NO_ERROR) rc = paragraphPages->GetGrpprlByOffset(fc, nullptr, &length, grpprl);
  // A paragraph whose stored properties cannot be read (a damaged page, a PAPX longer than the
  // 488-byte buffer) keeps the initial ones.
  if (rc != NO_ERROR) length = 0;
  *pap = wdSmallPAP();
  // A PAPX of its istd alone gives its style's properties. A damaged stored grpprl gives the
  // paragraph its style's properties only; a damaged style sheet the initial ones.
  if (length >= kIstdSize && ResolveParagraphFormat(grpprl, length, pap) != NO_ERROR &&
      ResolveParagraphFormat(grpprl, kIstdSize, pap) != NO_ERROR) {
    *pap = wdSmallPAP();
  }
  return NO_ERROR;
}

// True when the paragraph after `previous` (ending at previousEnd) starts a table cell: the previous
// one ends a cell or a row, or the paragraph lies deeper in tables.
bool DWordModel::StartsCellAfter(const wdSmallPAP& previous, uint32_t previousEnd, const wdSmallPAP& pap) {
  if (pap.fInTable == 0) return false;
  if (previous.fInTable == 0 || pap.itap > previous.itap || previous.fTtp != 0 || previous.fInnerTtp != 0) return true;
  return EndsCell(previousEnd, previous);
}

// True when the paragraph ending at `last`, with these properties, ends a table cell.
bool DWordModel::EndsCell(uint32_t last, const wdSmallPAP& pap) {
  if (pap.fInTable == 0) return false;
  if (pap.fInnerTableCell != 0) return true;
  unsigned short mark = 0;
  return PeekText(last - 1, &mark, true) == NO_ERROR && mark == 7;
}

// Automatic space before or after is 14 pt, as browsers space paragraphs, or 5 pt when the document
// asks for fixed automatic spacing. With a browser's spacing, as there, in the main story: the
// document's first paragraph and a table cell's first have no automatic space before (a cell opening
// the document keeps it, as LibreOffice reads it), a cell's last none after; list items have none between them (an item after a list
// paragraph none before, an item none after), and the last item of a list, followed by a paragraph
// outside lists or by another list's, has the automatic space after whether it asks for it or not.
void DWordModel::ApplyAutomaticSpacing(uint32_t first, uint32_t last, wdSmallPAP* pap) {
  if (pap->fDyaBeforeAuto == 0 && pap->fDyaAfterAuto == 0) return;
  const bool fixed = dop != nullptr && dop->GetFixedAutoSpacing();
  const uint32_t amount = fixed ? kFixedAutoSpacing : kBrowserAutoSpacing;
  if (pap->fDyaBeforeAuto != 0) pap->dyaBefore = amount;
  if (pap->fDyaAfterAuto != 0) pap->dyaAfter = amount;
  if (fixed || fib == nullptr || fib->GetMainTextCount() <= 0) return;
  const uint32_t mainEnd = static_cast<uint32_t>(fib->GetMainTextCount());
  if (last > mainEnd) return;
  wdSmallPAP previous, next;
  uint32_t previousFirst = 0, previousEnd = 0, nextFirst = 0, nextEnd = 0;
  const bool hasPrevious =
      first > 0 && ReadParagraphFormat(first - 1, &previousFirst, &previousEnd, &previous) == NO_ERROR;
  const bool hasNext = last < mainEnd && ReadParagraphFormat(last, &nextFirst, &nextEnd, &next) == NO_ERROR;
  if (pap->fDyaBeforeAuto != 0 && (hasPrevious ? StartsCellAfter(previous, previousEnd, *pap) : pap->fInTable == 0))
    pap->dyaBefore = 0;
  if (pap->fDyaAfterAuto != 0 && EndsCell(last, *pap)) pap->dyaAfter = 0;
  if (pap->ilfo == 0) return;
  if (pap->fDyaBeforeAuto != 0 && hasPrevious && previous.ilfo != 0) pap->dyaBefore = 0;
  if (pap->fDyaAfterAuto != 0) pap->dyaAfter = 0;
  const bool nextAuto = next.fDyaBeforeAuto != 0 || next.fDyaAfterAuto != 0;
  if (hasNext && (next.ilfo == 0 || (next.ilfo != pap->ilfo && nextAuto))) pap->dyaAfter = amount;
}

BrmResult DWordModel::GetParagraphFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallPAP* pap) {
  if (paragraphPages == nullptr) return generalErrNotInitialized;
  if (!(paraCacheStart != kCacheEmpty && cp >= paraCacheStart && cp < paraCacheEnd)) {
    uint32_t first = 0, last = 0;
    wdSmallPAP resolved;
    BrmResult rc = ReadParagraphFormat(cp, &first, &last, &resolved);
    if (rc != NO_ERROR) return rc;
    ApplyAutomaticSpacing(first, last, &resolved);
    paraCache = resolved;
    paraCacheStart = first;
    paraCacheEnd = last;
  }
  if (start != nullptr) *start = paraCacheStart;
  if (end != nullptr) *end = paraCacheEnd;
  if (pap != nullptr) *pap = paraCache;
  return NO_ERROR;
}

// The character properties of a run: the paragraph style's, the character style's (a style sprm in
// the grpprl starts a new pass with the new style), then the grpprl's own.
BrmResult DWordModel::ResolveCharacterFormat(uint16_t paragraphStyle, const uint8_t* grpprl, uint32_t length,
                                             wdSmallCHP* out) {
  wdSmallCHP resolved;
  InitChp(&resolved);
  BrmResult rc = ApplyStyleChain(paragraphStyle, nullptr, &resolved, nullptr);
  uint16_t charStyle = resolved.istd;
  unsigned skip = 0;
  for (unsigned pass = 0; rc == NO_ERROR && pass < kMaxStylePasses; ++pass) {
    const wdSmallCHP kept = resolved;
    if (pass > 0) {
      InitChp(&resolved);
      rc = ApplyStyleChain(paragraphStyle, nullptr, &resolved, nullptr);
      resolved.istd = charStyle;
    }
    if (rc == NO_ERROR && charStyle != kDefaultCharStyle) rc = ApplyStyleChain(charStyle, nullptr, &resolved, nullptr);
    if (rc == NO_ERROR && skip < length)
      rc = ApplyGrpprl(&sprmInfo, grpprl + skip, length - skip, nullptr, &resolved, nullptr, nullptr);
    if (pass > 0) {
      resolved.fcPic = kept.fcPic;
      resolved.flags |= kept.flags & (kChpSpec | kChpRMarkDel);
    }
    if (rc != NO_ERROR || resolved.istd == charStyle) break;
    unsigned at = 0;
    if (FindCharStyleSprm(grpprl, length, resolved.istd, &at) != NO_ERROR || at + kStyleSprmSize <= skip) break;
    charStyle = resolved.istd;
    skip = at + kStyleSprmSize;
  }
  if (rc == NO_ERROR) *out = resolved;
  return rc;
}

BrmResult DWordModel::GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp) {
  return GetCharacterFormat(cp, start, end, chp, false);
}

// The insertion-point format is not kept yet: a pending one is never used.
BrmResult DWordModel::GetCharacterFormat(unsigned cp, unsigned* start, unsigned* end, wdSmallCHP* chp,
                                         bool insertionPoint) {
  (void)insertionPoint;
  if (characterPages == nullptr) return generalErrNotInitialized;
  if (!(charCacheStart != kCacheEmpty && cp >= charCacheStart && cp < charCacheEnd)) {
    DRange files{}, cps{};
    BrmResult rc = ComputeCharacterRun(cp, &files, &cps);
    // Text no character page covers has no direct properties: one run to its piece's end.
    bool direct = true;
    if (rc == wdmErrEntryIndexOutOfRange || rc == wdmErrCantFindAffectedFkpRange) {
      uint32_t pieceFirst = 0, pieceEnd = 0, fc = 0;
      wdPCD pcd;
      rc = PieceOf(cp, &pieceFirst, &pieceEnd, &pcd, &fc);
      cps = {cp, pieceEnd};
      direct = false;
    }
    uint32_t paraStart = 0, paraEnd = 0;
    wdSmallPAP pap;
    if (rc == NO_ERROR) rc = GetParagraphFormat(cp, &paraStart, &paraEnd, &pap);
    if (rc != NO_ERROR) return rc;
    uint8_t grpprl[DPx::kGrpprlBufferSize];
    uint32_t length = 0;
    rc = direct ? characterPages->GetGrpprlByOffset(files.start, nullptr, &length, grpprl) : NO_ERROR;
    if (rc != NO_ERROR) length = 0;
    wdSmallCHP resolved;
    rc = ResolveCharacterFormat(static_cast<uint16_t>(pap.istd), grpprl, length, &resolved);
    // A damaged stored grpprl gives the run no direct properties; a damaged style sheet no styles.
    if (rc != NO_ERROR) rc = ResolveCharacterFormat(static_cast<uint16_t>(pap.istd), grpprl, 0, &resolved);
    if (rc != NO_ERROR) InitChp(&resolved);
    charCache = resolved;
    charCacheStart = std::max(cps.start, paraStart);
    charCacheEnd = std::min(cps.end, paraEnd);
    if (charCacheEnd <= cp) charCacheEnd = cp + 1;
    if (charCacheStart > cp) charCacheStart = cp;
  }
  if (start != nullptr) *start = charCacheStart;
  if (end != nullptr) *end = charCacheEnd;
  if (chp != nullptr) *chp = charCache;
  return NO_ERROR;
}

}  // namespace lettrino
