/*
 * Edits row grpprls in place, without changing their length, so that their vertical merges match a
 * row record or suit a duplicated row. The two update routines work on the caller's work copy and
 * leave the other buffer as loaded; UpdateCellDescriptorSprms reports the table-properties
 * position that UpdateExtendedCellDescriptorSprms then takes. Duplication has no record to follow:
 * PrepareAt and CopyReferenced call each other, so that grpprls in the data stream are copied and
 * edited too.
 */
#include "lettrino-engine/store/sprm/RowDescriptorUpdates.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/TableDefEditors.h"

namespace lettrino {

namespace {

constexpr unsigned kVertMergeSprm = 0xD62B;

// Replaces both buffers by copies of the grpprl at the data-stream position.
BrmResult LoadBoth(ISprmInfoProvider* provider, unsigned position, uint8_t** grpprl, unsigned* length,
                   uint8_t** work, unsigned* workLength) {
  IBrmShiftStream* stream = provider ? provider->GetDataStream() : nullptr;
  if (stream == nullptr) return wdmErrMissingHugePapx;
  uint8_t* loaded = nullptr;
  unsigned size = 0;
  const BrmResult r = ReadDataStreamGrpprl(stream, position, &loaded, &size);
  if (r != NO_ERROR) return r;
  // An empty grpprl still asks for one byte, so that a null result can only mean that memory is
  // short.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (copy == nullptr) {
    std::free(loaded);
    return wdmErrMemoryError;
  }
  if (size) std::memcpy(copy, loaded, size);
  // The old buffers are freed only now that both new ones exist; after any failure above, the
  // caller still owns its buffers unchanged.
  std::free(*grpprl);
  std::free(*work);
  *grpprl = loaded;
  *length = size;
  *work = copy;
  *workLength = size;
  return NO_ERROR;
}

// Gives 3 for a cell that starts a vertical merge, 1 for one that continues it and 0 for one
// outside; the restart bit without the merge bit counts as 0.
uint8_t MergeKind(uint16_t rgf) {
  if ((rgf & kTcVertMerge) && (rgf & kTcVertRestart)) return 3;
  return (rgf & kTcVertMerge) ? 1 : 0;
}

}  // namespace

BrmResult UpdateCellDescriptorSprms(ISprmInfoProvider* provider, const wdSmallTAP* tap, uint8_t** grpprl,
                                    unsigned* length, uint8_t** work, unsigned* workLength, bool* inDataStream,
                                    unsigned* dataStreamPosition, bool* hasTableProps, unsigned* tablePropsPosition) {
  if (tap == nullptr || grpprl == nullptr || length == nullptr || work == nullptr || workLength == nullptr ||
      inDataStream == nullptr || dataStreamPosition == nullptr || hasTableProps == nullptr ||
      tablePropsPosition == nullptr || *work == nullptr)
    return generalErrNULLPointer;
  *inDataStream = false;
  *hasTableProps = false;
  // Skips the two istd bytes. A grpprl from the data stream has no istd, so the walk then starts
  // at 0.
  unsigned start = 2;
  const DByteView paragraph(*work, *workLength);
  // The reference is followed only as the first sprm after the istd: 2 bytes of istd, 2 of opcode
  // and 4 of position make the 8 bytes asked for.
  if (*workLength >= 8 && paragraph.U16(size_t(2)) == sprmPHugePapx) {
    const unsigned position = paragraph.U32(size_t(4));
    const BrmResult r = LoadBoth(provider, position, grpprl, length, work, workLength);
    if (r != NO_ERROR) return r;
    *inDataStream = true;
    *dataStreamPosition = position;
    start = 0;
  }
  // Made after LoadBoth, which may have freed the buffer that the paragraph view points into.
  DByteWriter writer(*work, *workLength);
  SprmWalker walker(*work, *workLength, start);
  SprmAt at;
  while (walker.Next(&at)) {
    if (at.opcode == sprmPTableProps) {
      *hasTableProps = true;
      *tablePropsPosition = writer.U32(size_t(at.position + 2));
    }
    if (at.opcode != sprmTDefTable) continue;
    TableDefAt def;
    if (!FindTableDef(*work, at.End(), at.position, &def)) continue;
    // Descriptors are 20 bytes apart with rgf in the first two, so cell 2 is written at
    // descriptors + 40. The count stops at kMaxTableCells to stay inside the record's rgtc,
    // whatever the grpprl claims.
    for (unsigned i = 0; i < std::min<unsigned>(def.present, kMaxTableCells); ++i)
      writer.Put16(def.descriptors + 20 * i, tap->rgtc[i].rgf());
  }
  return walker.Result();
}

BrmResult UpdateExtendedCellDescriptorSprms(ISprmInfoProvider* provider, const wdSmallTAP* tap,
                                            unsigned tablePropsPosition, uint8_t** grpprl, unsigned* length,
                                            uint8_t** work, unsigned* workLength) {
  if (tap == nullptr || grpprl == nullptr || length == nullptr || work == nullptr || workLength == nullptr)
    return generalErrNULLPointer;
  const BrmResult r = LoadBoth(provider, tablePropsPosition, grpprl, length, work, workLength);
  if (r != NO_ERROR) return r;
  DByteWriter writer(*work, *workLength);
  SprmWalker walker(*work, *workLength);
  SprmAt at;
  while (walker.Next(&at)) {
    // The operand is a length byte at position + 2, the cell index at + 3 and the merge kind at +
    // 4, hence at least 3 bytes.
    if (at.opcode != kVertMergeSprm || at.operandLength < 3) continue;
    const unsigned itc = writer.U8(at.position + 3);
    // A negative itcMac is raised to 0 before the unsigned comparison, where it would otherwise
    // pass as a huge count.
    if (itc < unsigned(std::max<int>(tap->itcMac, 0)) && itc < kMaxTableCells)
      writer.Put8(at.position + 4, MergeKind(tap->rgtc[itc].rgf()));
  }
  return walker.Result();
}

namespace {

BrmResult PrepareAt(ISprmInfoProvider* provider, unsigned length, uint8_t* grpprl, unsigned start, bool below,
                    bool above, int depth);

// Gives the reference at the operand a copy of its grpprl of its own, prepared the same way.
BrmResult CopyReferenced(ISprmInfoProvider* provider, uint8_t* operand, bool below, bool above, int depth) {
  // Ends the mutual recursion after one level, even for a grpprl that refers to itself; a
  // reference inside a copied grpprl keeps its position.
  if (depth > 0) return NO_ERROR;
  IBrmShiftStream* stream = provider ? provider->GetDataStream() : nullptr;
  if (stream == nullptr) return wdmErrMissingHugePapx;
  DByteWriter reference(operand, 4);
  uint8_t* loaded = nullptr;
  unsigned size = 0;
  BrmResult r = ReadDataStreamGrpprl(stream, reference.U32(size_t(0)), &loaded, &size);
  if (r != NO_ERROR) return r;
  // The copy is edited before it is appended, and the reference is redirected last, so a failure
  // on the way leaves it naming the old grpprl.
  r = PrepareAt(provider, size, loaded, 0, below, above, depth + 1);
  unsigned position = 0;
  if (r == NO_ERROR) r = AppendDataStreamGrpprl(stream, loaded, size, &position);
  if (r == NO_ERROR) reference.Put32(0, position);
  std::free(loaded);
  return r;
}

BrmResult PrepareAt(ISprmInfoProvider* provider, unsigned length, uint8_t* grpprl, unsigned start, bool below,
                    bool above, int depth) {
  DByteWriter writer(grpprl, length);
  SprmWalker walker(grpprl, length, start);
  SprmAt at;
  while (walker.Next(&at)) {
    if ((at.opcode == sprmPTableProps || at.opcode == sprmPHugePapx) && at.operandLength >= 4) {
      const BrmResult r = CopyReferenced(provider, grpprl + at.position + 2, below, above, depth);
      if (r != NO_ERROR) return r;
    } else if (at.opcode == sprmTDefTable) {
      TableDefAt def;
      if (!FindTableDef(grpprl, at.End(), at.position, &def)) continue;
      for (unsigned i = 0; i < def.present; ++i) {
        const size_t rgf = def.descriptors + 20 * i;
        const uint16_t value = writer.U16(rgf);
        // Only cells that start a merge change. Below, the merge bit stays and the cell continues
        // the merge; above, both bits go. below wins when both are set, and with neither set only
        // the references are copied.
        if (!(value & kTcVertRestart)) continue;
        if (below) writer.Put16(rgf, uint16_t(value & ~kTcVertRestart));
        else if (above) writer.Put16(rgf, uint16_t(value & ~(kTcVertMerge | kTcVertRestart)));
      }
    } else if (at.opcode == kVertMergeSprm && at.operandLength >= 3 && writer.U8(at.position + 4) == 3) {
      // The same change in merge kinds: 3 becomes 1 below and 0 above.
      if (below) writer.Put8(at.position + 4, 1);
      else if (above) writer.Put8(at.position + 4, 0);
    }
  }
  return walker.Result();
}

}  // namespace

// The walk starts behind the istd. An error stops it midway, and edits already made in grpprl
// stay.
BrmResult PrepareRowSprmsForDuplication(ISprmInfoProvider* provider, unsigned length, uint8_t* grpprl, bool below,
                                        bool above) {
  if (grpprl == nullptr) return generalErrNULLPointer;
  return PrepareAt(provider, length, grpprl, 2, below, above, 0);
}

}  // namespace lettrino
