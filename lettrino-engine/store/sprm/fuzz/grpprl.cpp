// Grpprls from the input applied to all four property records (the input's tail standing for the
// "Data" stream), merged into a capacity-bound buffer, and edited as a table row by every row editor
// and by the grpprl editors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/FastSaveMerge.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/GrpprlScan.h"
#include "lettrino-engine/store/sprm/RowDescriptorUpdates.h"
#include "lettrino-engine/store/sprm/RowPapx.h"
#include "lettrino-engine/store/sprm/TableDefEditors.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"

using namespace lettrino;

namespace {

// Exact-size copies, so that the sanitizers see any access past the end.
std::vector<uint8_t> Slice(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }

// The first four calls pass one record and null for the others, so the sprms of the three absent
// records have to be passed over. The last call gets the four records as those calls left them,
// and so decodes onto values that are no longer the defaults.
void ApplyEverywhere(test::FakeSprmProvider& provider, const std::vector<uint8_t>& g) {
  wdSmallPAP pap;
  wdSmallCHP chp;
  wdSmallTAP tap;
  wdSmallSEP sep;
  ApplyGrpprl(&provider, g.data(), unsigned(g.size()), &pap, nullptr, nullptr, nullptr);
  ApplyGrpprl(&provider, g.data(), unsigned(g.size()), nullptr, &chp, nullptr, nullptr);
  ApplyGrpprl(&provider, g.data(), unsigned(g.size()), nullptr, nullptr, &tap, nullptr);
  ApplyGrpprl(&provider, g.data(), unsigned(g.size()), nullptr, nullptr, nullptr, &sep);
  ApplyGrpprl(&provider, g.data(), unsigned(g.size()), &pap, &chp, &tap, &sep);
}

void Merge(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  uint8_t out[kPapxCapacity];
  unsigned outLength = 0;
  const uint16_t remove[2] = {0x2A0C, 0x6646};
  // The count of opcodes in remove is the size modulo 3, so 0, 1 or 2 of the two entries are used
  // and the count stays within the array.
  MergeGrpprl(a.data(), unsigned(a.size()), b.data(), unsigned(b.size()), out, &outLength, kChpxCapacity, remove,
              a.size() % 3);
  unsigned n = 0;
  MergeFastSaveChpx(unsigned(a.size()), a.data(), unsigned(b.size()), b.data(), &n, out, kChpxCapacity);
  MergeFastSavePapx(unsigned(a.size()), a.data(), unsigned(b.size()), b.data(), &n, out, kPapxCapacity);
  ChpxRevisions revisions;
  ScanChpxGrpprlForRevisions(a.data(), unsigned(a.size()), &revisions);
  // The two extractors are told no capacity, so they only get an input that is itself no longer
  // than out.
  if (a.size() <= sizeof(out)) {
    ExtractPicAndTrackChangesSprms(a.data(), unsigned(a.size()), out, &n);
    ExtractTableSprms(a.data(), unsigned(a.size()), true, out, &n);
  }
}

// The row grpprl begins with its istd. The edit sequence changes it in place, and the edited bytes
// then go on to the decoder, the definition parser and the row editors below.
void EditRow(test::FakeSprmProvider& provider, const std::vector<uint8_t>& row, const std::vector<uint8_t>& edits) {
  std::vector<uint8_t> buffer(kPapxCapacity + 64, 0);
  unsigned length = unsigned(std::min(row.size(), size_t(kPapxCapacity)));
  if (length) std::memcpy(buffer.data(), row.data(), length);
  // This block ends exactly at the capacity told to GrpprlBuffer, while buffer runs 64 bytes
  // further; a write one byte past the capacity leaves the allocation.
  std::vector<uint8_t> exact(buffer.begin(), buffer.begin() + kPapxCapacity);
  GrpprlBuffer grpprl(exact.data(), &length, kPapxCapacity);
  // Each edit: opcode selector, then up to 16 operand bytes of its own.
  for (size_t at = 0; at + 2 <= edits.size();) {
    // The selector byte is taken modulo the 11 opcodes: 13 gives index 2, sprmTDxaCol.
    static const uint16_t kOps[] = {sprmTInsert,   sprmTDelete,   sprmTDxaCol, sprmTMerge,
                                    sprmTSplit,    sprmTSetShd80, sprmTSetBrc80, sprmTVertMerge,
                                    sprmTSetShd,   sprmTSetBrc,   sprmTCellWidth};
    const unsigned opcode = kOps[edits[at] % (sizeof(kOps) / sizeof(kOps[0]))];
    // The size byte gives 0 to 16, cut to what is left: with 10 bytes of edits and at = 6, a size
    // byte of 9 yields 2. The loop condition keeps the subtraction from wrapping below zero.
    const size_t size = std::min<size_t>(edits[at + 1] % 17, edits.size() - at - 2);
    const std::vector<uint8_t> operand = Slice(edits.data() + at + 2, size);
    ApplyTableEditSprm(opcode, DByteView(operand.data(), operand.size()), grpprl);
    at += 2 + size;
  }
  wdSmallPAP pap;
  wdSmallTAP tap;
  if (length >= 2) ApplyGrpprl(&provider, exact.data() + 2, length - 2, &pap, nullptr, &tap, nullptr);
  unsigned itcMac = 0, position = 0;
  ParseGrrprlToTableDefCellWidths(exact.data(), length, &itcMac, &position);
  if (length >= 2) {
    // RegenerateRowDef works on a grpprl without istd, so bare covers the same bytes from offset
    // 2, with 2 less capacity and a length of its own.
    unsigned inner = length - 2;
    GrpprlBuffer bare(exact.data() + 2, &inner, kPapxCapacity - 2);
    RegenerateRowDef(&provider, &tap, bare);
  }
  if (length >= 2) {
    // The update functions take the addresses of both pointers and may replace the blocks. Hence
    // malloc rather than a vector, and free on whatever the pointers hold afterwards.
    uint8_t* grpprlCopy = static_cast<uint8_t*>(std::malloc(length));
    uint8_t* work = static_cast<uint8_t*>(std::malloc(length));
    std::memcpy(grpprlCopy, exact.data(), length);
    std::memcpy(work, exact.data(), length);
    unsigned copyLength = length, workLength = length, position = 0, props = 0;
    bool inData = false, hasProps = false;
    UpdateCellDescriptorSprms(&provider, &tap, &grpprlCopy, &copyLength, &work, &workLength, &inData, &position,
                              &hasProps, &props);
    if (hasProps)
      UpdateExtendedCellDescriptorSprms(&provider, &tap, props, &grpprlCopy, &copyLength, &work, &workLength);
    std::free(grpprlCopy);
    std::free(work);
    PrepareRowSprmsForDuplication(&provider, length, exact.data(), row.size() % 2 == 0, true);
  }
  uint8_t out[kPapxCapacity];
  unsigned outLength = 0;
  // The arguments vary with the row's size alone: 100 bytes give 2, 37 and 3700. The first stays
  // within 1 to 3 and the second within 1 to 64.
  CreateRowPapx(&provider, 1 + int(row.size() % 3), 1 + unsigned(row.size() % 64), 0, int(row.size() * 37), out,
                &outLength, sizeof(out));
}

}  // namespace

// The first two bytes, low byte first, say how many of the following bytes form the grpprl; the
// rest serves as data stream, second merge operand and edit sequence. For 10 bytes starting 03 00
// that is 3 and 5; a larger count is cut to size - 2, which leaves the rest empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without two bytes there is no split to read, and size - 2 would wrap.
  if (size < 2) return 0;
  const size_t split = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 2);
  const std::vector<uint8_t> grpprl = Slice(data + 2, split);
  const std::vector<uint8_t> rest = Slice(data + 2 + split, size - 2 - split);
  test::FakeSprmProvider provider;
  provider.CreateDataStream();
  provider.data.bytes = rest;
  ApplyEverywhere(provider, grpprl);
  Merge(grpprl, rest);
  EditRow(provider, grpprl, rest);
  return 0;
}
