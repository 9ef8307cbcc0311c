/*
 * Builds the paragraph grpprls of table rows and cells, and rewrites a row's definition sprms from
 * a row record. Finished rows pass through CheckHugePapx, which alone decides between keeping the
 * bytes inline and leaving a six-byte reference to the data stream. Rewriting is done in a larger
 * malloc buffer, because the definitions can outgrow the page limit before that decision is made.
 * The caller's grpprl is written only after the rewriting has succeeded.
 */
#include "lettrino-engine/store/sprm/RowPapx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/TableDefEditors.h"

namespace lettrino {

BrmResult CheckHugePapx(ISprmInfoProvider* provider, bool hasIstd, const uint8_t* grpprl, unsigned length,
                        uint8_t* out, unsigned* outLength, unsigned outCapacity) {
  if (grpprl == nullptr || out == nullptr || outLength == nullptr) return generalErrNULLPointer;
  if (hasIstd && length < 2) return generalErrInvalidParameter;
  // The limit counts the istd even when the grpprl comes without it: 485 bytes without istd count
  // as 487 and stay inline, 486 count as 488 and move out.
  const unsigned counted = length + (hasIstd ? 0 : 2);
  if (counted < kInlinePapxLimit) {
    if (length > outCapacity) return generalErrInvalidParameter;
    std::memmove(out, grpprl, length);
    *outLength = length;
    return NO_ERROR;
  }
  // The istd stays in the paragraph and is not written to the data stream; out then needs 2 bytes
  // for the opcode and 4 for the position behind it.
  const unsigned head = hasIstd ? 2 : 0;
  if (outCapacity < head + 6 || length - head > 0xFFFF) return generalErrInvalidParameter;
  if (provider == nullptr) return wdmErrMemoryError;
  // The document gets a data stream only here, when a grpprl is really too long for the page.
  IBrmShiftStream* stream = provider->GetDataStream();
  if (stream == nullptr) stream = provider->CreateDataStream();
  if (stream == nullptr) return wdmErrMemoryError;
  unsigned position = 0;
  const BrmResult r = AppendDataStreamGrpprl(stream, grpprl + head, length - head, &position);
  if (r != NO_ERROR) return r;
  if (hasIstd) std::memmove(out, grpprl, 2);
  DByteWriter w(out, head + 6);
  w.Put16(head, sprmPHugePapx);
  w.Put32(head + 2, position);
  *outLength = head + 6;
  return NO_ERROR;
}

BrmResult CreateRowPapx(ISprmInfoProvider* provider, int itap, unsigned cellCount, int left, int right, uint8_t* out,
                        unsigned* outLength, unsigned outCapacity) {
  if (out == nullptr || outLength == nullptr) return generalErrNULLPointer;
  if (cellCount == 0 || cellCount > kMaxTableCells) return generalErrInvalidParameter;
  uint8_t work[kRowWorkSize];
  unsigned length = 2;
  work[0] = work[1] = 0;
  GrpprlBuffer row(work, &length, sizeof(work));
  const uint8_t one = 1;
  uint8_t value[4];
  row.AppendSprm(sprmPFInTable, &one, 1);
  row.AppendSprm(sprmPFTtp, &one, 1);
  DByteWriter(value, 4).Put32(0, uint32_t(itap));
  row.AppendSprm(sprmPItap, value, 4);
  // From depth 2 on, the row is nested and carries the inner flags besides the outer ones.
  if (itap >= 2) {
    row.AppendSprm(sprmPFInnerTableCell, &one, 1);
    row.AppendSprm(sprmPFInnerTtp, &one, 1);
  }
  DByteWriter(value, 2).Put16(0, 108);
  row.AppendSprm(0x9602, value, 2);
  // The first byte is the length of what follows: six entries of 4 bytes, 24 in all. Entry i
  // starts at 1 + 4 * i, and its last two bytes stay zero.
  uint8_t borders[25] = {24};
  for (unsigned i = 0; i < 6; ++i) {
    borders[1 + 4 * i] = 4;
    borders[2 + 4 * i] = 1;
  }
  row.AppendSprm(0xD605, borders, sizeof(borders));
  const int start = left == kRowEdgeNotGiven ? -108 : 5;
  int width = right == kRowEdgeNotGiven ? 8748 : right - left - 226;
  // Keeps the right boundary beyond start, so that the division below never works on a negative
  // width.
  if (start >= width) width = start + 1;
  const int cell = (width - start) / int(cellCount);
  // A cell is at least 236 wide, even if the row then runs past the width asked for.
  const int step = std::max(cell, 236);
  const unsigned n = cellCount;
  uint8_t def[22 * kMaxTableCells + 5] = {};
  DByteWriter w(def, sizeof(def));
  // The operand has 2 bytes of count, 1 of cell count, 2 * (n + 1) of boundaries and 20 * n of
  // zeroed descriptors, 22 * n + 5 in all. The count holds one less, as GetSprmLength expects: two
  // cells give 49 bytes and a count of 48.
  w.Put16(0, uint16_t(22 * n + 4));
  w.Put8(2, uint8_t(n));
  for (unsigned i = 0; i <= n; ++i) {
    // The last boundary takes up the rounding rest. With left 0, right 9000 and 4 cells, start is
    // 5, width 8774 and step 2192; the boundaries are 5, 2197, 4389, 6581 and 8774, not 8773.
    // Cells held at the minimum keep the even step to the end.
    const int boundary = (i == n && cell > 236) ? width : start + int(i) * step;
    w.Put16(3 + 2 * i, uint16_t(boundary));
  }
  row.AppendSprm(sprmTDefTable, def, 22 * n + 5);
  const uint8_t widths[7] = {0x06, 0x00, 0x01, 0x0A, 0x03, 0x6C, 0x00};
  const BrmResult r = row.AppendSprm(0xD634, widths, sizeof(widths));
  if (r != NO_ERROR) return r;
  return CheckHugePapx(provider, true, work, length, out, outLength, outCapacity);
}

BrmResult CreateCellPapx(int itap, uint8_t* out, unsigned* outLength, unsigned outCapacity) {
  if (out == nullptr || outLength == nullptr) return generalErrNULLPointer;
  unsigned length = 0;
  GrpprlBuffer cell(out, &length, outCapacity);
  const uint8_t istd[2] = {0, 0};
  const uint8_t one = 1;
  uint8_t depth[4];
  DByteWriter(depth, 4).Put32(0, uint32_t(itap));
  // The istd must come first, as readers of a paragraph grpprl skip two bytes before the first
  // sprm. The length is counted locally, so a failure leaves *outLength untouched.
  BrmResult r = cell.Append(istd, 2);
  if (r == NO_ERROR) r = cell.AppendSprm(sprmPFInTable, &one, 1);
  if (r == NO_ERROR) r = cell.AppendSprm(sprmPItap, depth, 4);
  if (r == NO_ERROR && itap >= 2) r = cell.AppendSprm(sprmPFInnerTableCell, &one, 1);
  if (r != NO_ERROR) return r;
  *outLength = length;
  return NO_ERROR;
}

BrmResult ExtractTableSprms(const uint8_t* grpprl, unsigned length, bool outerOnly, uint8_t* out,
                            unsigned* outLength) {
  if (out == nullptr || outLength == nullptr) return generalErrNULLPointer;
  *outLength = 0;
  const DByteView view(grpprl, length);
  SprmWalker walker(grpprl, length);
  SprmAt at;
  while (walker.Next(&at)) {
    const unsigned size = at.End() - at.position;
    // The prefix replaces what was gathered so far, so its table sprms are not doubled.
    if (at.opcode == 0x2664) {
      std::memcpy(out, grpprl, at.End());
      *outLength = at.End();
      continue;
    }
    const bool wanted = at.opcode == sprmPFInTable || at.opcode == sprmPItap ||
                        (at.opcode == sprmPFInnerTableCell && !outerOnly);
    if (!wanted) continue;
    std::memcpy(out + *outLength, grpprl + at.position, size);
    if (outerOnly && at.opcode == sprmPItap) {
      const int32_t depth = int32_t(view.U32(size_t(at.position + 2)));
      // The depth is lowered in the copy, behind its opcode, as the input is const: 3 becomes 2,
      // while 1 stays 1.
      if (depth > 1) DByteWriter(out + *outLength + 2, 4).Put32(0, uint32_t(depth - 1));
    }
    *outLength += size;
  }
  return walker.Result();
}

namespace {

// The definition sprms of a row grpprl without istd rewritten in a work buffer. The result may pass
// a property page's limit: it then moves to the data stream.
BrmResult RegenerateDefinitions(const wdSmallTAP* tap, GrpprlBuffer& work) {
  // The grpprl has no istd to skip here. Each step runs on the bytes the one before left, and the
  // first failure ends the sequence.
  BrmResult r = RemoveSprm(sprmPTableProps, work.Data(), work.LengthPointer(), false, false);
  if (r == NO_ERROR) r = RegenerateTableDef(tap, work, work.Capacity());
  if (r == NO_ERROR) r = RegenerateTableShadeDef(tap, work, work.Capacity());
  return r;
}

// A work buffer of RowWorkCapacity(length) bytes holding a copy of the bytes; null when memory is
// short.
uint8_t* WorkCopy(const uint8_t* bytes, unsigned length) {
  // The size is never zero, so null can only mean a failed allocation. The caller frees the
  // buffer.
  uint8_t* work = static_cast<uint8_t*>(std::malloc(RowWorkCapacity(length)));
  if (work && length) std::memcpy(work, bytes, length);
  return work;
}

// The row kept in the data stream: regenerated and brought back inline when short enough, otherwise
// written as a new record of the data stream that the reference then names (the old record stays
// for the pages' undo).
BrmResult RegenerateHugeRow(ISprmInfoProvider* provider, const wdSmallTAP* tap, GrpprlBuffer& grpprl) {
  IBrmShiftStream* stream = provider ? provider->GetDataStream() : nullptr;
  if (stream == nullptr) return wdmErrMemoryError;
  uint8_t* loaded = nullptr;
  unsigned workLength = 0;
  // The position follows the two opcode bytes at once, since this grpprl has no istd.
  BrmResult r = ReadDataStreamGrpprl(stream, grpprl.View().U32(size_t(2)), &loaded, &workLength);
  if (r != NO_ERROR) return r;
  // The loaded bytes are copied because the definitions may grow and need the extra room of
  // RowWorkCapacity.
  uint8_t* work = WorkCopy(loaded, workLength);
  std::free(loaded);
  if (work == nullptr) return wdmErrMemoryError;
  // The capacity is taken from the length before the rewriting, which is the size WorkCopy
  // allocated; workLength changes afterwards through the pointer.
  GrpprlBuffer inner(work, &workLength, RowWorkCapacity(workLength));
  r = RegenerateDefinitions(tap, inner);
  unsigned outLength = 0;
  if (r == NO_ERROR) r = CheckHugePapx(provider, false, work, workLength, grpprl.Data(), &outLength, grpprl.Capacity());
  if (r == NO_ERROR) *grpprl.LengthPointer() = outLength;
  std::free(work);
  return r;
}

}  // namespace

BrmResult RegenerateRowDef(ISprmInfoProvider* provider, const wdSmallTAP* tap, GrpprlBuffer& grpprl) {
  if (tap == nullptr || !grpprl.Valid()) return generalErrNULLPointer;
  // A reference takes 6 bytes, opcode and position, and is recognised only as the first sprm.
  if (grpprl.Length() >= 6 && grpprl.View().U16(size_t(0)) == sprmPHugePapx)
    return RegenerateHugeRow(provider, tap, grpprl);
  unsigned workLength = grpprl.Length();
  uint8_t* work = WorkCopy(grpprl.Data(), workLength);
  if (work == nullptr) return wdmErrMemoryError;
  GrpprlBuffer copy(work, &workLength, RowWorkCapacity(workLength));
  BrmResult r = RegenerateDefinitions(tap, copy);
  unsigned outLength = 0;
  if (r == NO_ERROR)
    r = CheckHugePapx(provider, false, work, workLength, grpprl.Data(), &outLength, grpprl.Capacity());
  // The length is set only after success, so a failed call leaves the grpprl at its old length.
  if (r == NO_ERROR) *grpprl.LengthPointer() = outLength;
  std::free(work);
  return r;
}

}  // namespace lettrino
