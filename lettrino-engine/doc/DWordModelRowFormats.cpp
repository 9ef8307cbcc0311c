// Row definitions rewritten in place: the PAPX of a row's row-end mark read twice (as stored and a
// copy to edit), edited from a row record and written back as one linked format change. A row that
// lives in the "Data" stream (or comes to), or whose table properties do, gets new records there;
// the old ones stay for undo.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"
#include "lettrino-engine/store/sprm/GrpprlBuffer.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/RowDescriptorUpdates.h"
#include "lettrino-engine/store/sprm/RowPapx.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace row_formats {

constexpr unsigned kSprmTableAlignment = 0x5400;
constexpr unsigned kSprmTableAlignmentLater = 0x548A;
constexpr unsigned kSprmRowHeight = 0x9407;

// A record the row editors can write: 1 to 63 cells whose boundaries never go back.
bool IsWritableRow(const wdSmallTAP* row) {
  if (row->itcMac < 1 || row->itcMac > int(kMaxTableCells)) return false;
  for (int i = 0; i < row->itcMac; ++i)
    if (row->rgdxaCenter[i] > row->rgdxaCenter[i + 1]) return false;
  return true;
}

bool StartsWithHugePapx(const uint8_t* grpprl, unsigned length) {
  return length >= 6 && DByteView(grpprl, length).U16(size_t(0)) == sprmPHugePapx;
}

// Alignment and height of the record in a row grpprl without istd, where they differ from the row's.
BrmResult WriteAlignmentAndHeight(const wdSmallTAP& row, const wdSmallTAP& current, GrpprlBuffer& grpprl) {
  uint8_t operand[2];
  BrmResult rc = NO_ERROR;
  if (row.jc != current.jc) {
    DByteWriter(operand, 2).Put16(0, uint16_t(row.jc));
    rc = RemoveSprm(kSprmTableAlignmentLater, grpprl.Data(), grpprl.LengthPointer(), false, true);
    if (rc == NO_ERROR)
      rc = ReplaceSprm(kSprmTableAlignment, operand, 2, grpprl.Data(), grpprl.LengthPointer(), grpprl.Capacity(),
                       false);
  }
  if (rc == NO_ERROR && row.dyaRowHeight != current.dyaRowHeight) {
    DByteWriter(operand, 2).Put16(0, uint16_t(row.dyaRowHeight));
    rc = ReplaceSprm(kSprmRowHeight, operand, 2, grpprl.Data(), grpprl.LengthPointer(), grpprl.Capacity(), false);
  }
  return rc;
}

}  // namespace row_formats

using namespace row_formats;

DWordModel::RowGrpprls::~RowGrpprls() {
  std::free(stored);
  std::free(copy);
}

BrmResult DWordModel::GetRowModificationGrpprls(unsigned cp, unsigned depth, RowGrpprls* row) {
  if (row == nullptr) return generalErrNULLPointer;
  if (paragraphCache == nullptr || paragraphPages == nullptr) return generalErrNotInitialized;
  unsigned end = 0;
  wdSmallTAP current;
  BrmResult rc = GetRowFormat(cp, depth, nullptr, &end, &current);
  if (rc != NO_ERROR) return rc;
  uint32_t mark = 0;
  rc = paragraphCache->GetRangeIndex(end - 1, &mark);
  if (rc != NO_ERROR) return rc;
  // A row without its row-end mark, or one whose definition cannot be read, cannot be rewritten.
  if (!IsRowMarkAt(mark, depth) || !IsWritableRow(&current)) return wdmErrEntryIndexOutOfRange;
  row->mark = end - 1;
  rc = FilePositionOf(row->mark, &row->fc);
  if (rc != NO_ERROR) return rc;
  std::free(row->stored);
  std::free(row->copy);
  row->stored = static_cast<uint8_t*>(std::malloc(kPapxCapacity));
  row->copy = static_cast<uint8_t*>(std::malloc(kPapxCapacity));
  if (row->stored == nullptr || row->copy == nullptr) return wdmErrMemoryError;
  uint32_t length = 0;
  rc = paragraphPages->GetGrpprlByOffset(row->fc, nullptr, &length, row->stored, kPapxCapacity);
  if (rc != NO_ERROR) return rc;
  if (length < 2) return wdmErrEntryIndexOutOfRange;
  std::memcpy(row->copy, row->stored, length);
  row->storedLength = row->length = length;
  return NO_ERROR;
}

// The new grpprl (istd included) over the row-end mark's old one, as a linked format change.
BrmResult DWordModel::WriteRowGrpprl(const RowGrpprls& row, const uint8_t* old, unsigned oldLength,
                                     const uint8_t* grpprl, unsigned length) {
  BrmResult rc = OpenFormatRecord(row.mark, row.mark + 1);
  for (bool done = false; !done && rc == NO_ERROR;)
    rc = paragraphPages->FormatParagraph(row.fc, grpprl, length, old, oldLength, &done);
  ClearDataCaches(0x8);
  return rc;
}

BrmResult DWordModel::UpdateRowFormat(wdSmallTAP* tap, unsigned cp, unsigned depth) {
  if (tap == nullptr) return generalErrNULLPointer;
  if (!IsWritableRow(tap)) return generalErrInvalidParameter;
  RowGrpprls row;
  BrmResult rc = GetRowModificationGrpprls(cp, depth, &row);
  if (rc != NO_ERROR) return rc;
  // The descriptor update may replace both buffers by the row's record in the data stream: keep what
  // is written over first.
  uint8_t old[kPapxCapacity];
  const unsigned oldLength = row.storedLength;
  std::memcpy(old, row.stored, oldLength);
  bool inDataStream = false, hasTableProps = false;
  unsigned dataPosition = 0, propsPosition = 0;
  rc = UpdateCellDescriptorSprms(&sprmInfo, tap, &row.stored, &row.storedLength, &row.copy, &row.length,
                                 &inDataStream, &dataPosition, &hasTableProps, &propsPosition);
  if (rc != NO_ERROR) return rc;
  const unsigned head = inDataStream ? 0 : 2;
  if (hasTableProps) {
    uint8_t* props = nullptr;
    uint8_t* propsCopy = nullptr;
    unsigned propsLength = 0, propsCopyLength = 0, at = 0, operandLength = 0, position = 0;
    rc = UpdateExtendedCellDescriptorSprms(&sprmInfo, tap, propsPosition, &props, &propsLength, &propsCopy,
                                           &propsCopyLength);
    if (rc == NO_ERROR) rc = AppendDataStreamGrpprl(sprmInfo.GetDataStream(), propsCopy, propsCopyLength, &position);
    if (rc == NO_ERROR) rc = FindSprm(sprmPTableProps, row.copy + head, row.length - head, false, &at, &operandLength);
    if (rc == NO_ERROR && at != kSprmNotFound && operandLength >= 4)
      DByteWriter(row.copy, row.length).Put32(head + at + 2, position);
    std::free(props);
    std::free(propsCopy);
    if (rc != NO_ERROR) return rc;
  }
  uint8_t grpprl[kPapxCapacity];
  unsigned length = row.length;
  if (inDataStream) {
    std::memcpy(grpprl, old, 2);
    rc = CheckHugePapx(&sprmInfo, false, row.copy, row.length, grpprl + 2, &length, kPapxCapacity - 2);
    length += 2;
  } else {
    std::memcpy(grpprl, row.copy, length);
  }
  if (rc != NO_ERROR) return rc;
  return WriteRowGrpprl(row, old, oldLength, grpprl, length);
}

// The row's sprms (without istd) into work, grown to leave the editors their room: the page's own, or
// the record in the data stream that they refer to.
BrmResult DWordModel::ReadRowSprms(const RowGrpprls& row, std::vector<uint8_t>* work, unsigned* length) {
  const uint8_t* sprms = row.copy + 2;
  const unsigned sprmsLength = row.length - 2;
  if (!StartsWithHugePapx(sprms, sprmsLength)) {
    std::memcpy(work->data(), sprms, sprmsLength);
    *length = sprmsLength;
    return NO_ERROR;
  }
  uint8_t* record = nullptr;
  unsigned recordLength = 0;
  BrmResult rc = ReadDataStreamGrpprl(sprmInfo.GetDataStream(), DByteView(sprms, sprmsLength).U32(size_t(2)), &record,
                                      &recordLength);
  if (rc == NO_ERROR) {
    work->resize(RowWorkCapacity(recordLength));
    std::memcpy(work->data(), record, recordLength);
    *length = recordLength;
  }
  std::free(record);
  return rc;
}

BrmResult DWordModel::SetRowFormat(const wdSmallTAP* tap, unsigned cp, unsigned depth) {
  if (tap == nullptr) return generalErrNULLPointer;
  if (!IsWritableRow(tap)) return generalErrInvalidParameter;
  wdSmallTAP current;
  BrmResult rc = GetRowFormat(cp, depth, nullptr, nullptr, &current);
  RowGrpprls row;
  if (rc == NO_ERROR) rc = GetRowModificationGrpprls(cp, depth, &row);
  if (rc != NO_ERROR) return rc;
  // Edited in full, whether the page holds the sprms or a reference to them in the data stream; a
  // result too long for the page goes to the data stream as a new record (the old one stays for
  // undo).
  std::vector<uint8_t> work(RowWorkCapacity(row.length));
  unsigned workLength = 0;
  rc = ReadRowSprms(row, &work, &workLength);
  GrpprlBuffer sprms(work.data(), &workLength, unsigned(work.size()));
  if (rc == NO_ERROR) rc = WriteAlignmentAndHeight(*tap, current, sprms);
  if (rc == NO_ERROR) rc = RegenerateRowDef(&sprmInfo, tap, sprms);
  if (rc != NO_ERROR) return rc;
  if (workLength + 2 > kPapxCapacity) return wdmErrUnknown;
  uint8_t grpprl[kPapxCapacity];
  std::memcpy(grpprl, row.copy, 2);
  std::memcpy(grpprl + 2, work.data(), workLength);
  return WriteRowGrpprl(row, row.stored, row.storedLength, grpprl, workLength + 2);
}

}  // namespace lettrino
