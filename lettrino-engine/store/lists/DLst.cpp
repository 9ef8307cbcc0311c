/*
 * Keeps the list definitions as a count followed by fixed-size records, and finds, reads, widens,
 * appends and removes them through the table's stream buffer. Inserting or removing a record
 * updates the count in the stream and then the member, through SetCount. A lookup by lsid leaves
 * the buffer at the record found, and the style and flag readers step on from there. WriteNewLst
 * logs a new record and then passes it to InsertEntryAtOffset, which edits the table.
 */
#include "lettrino-engine/store/lists/DLst.h"

#include <new>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

using namespace lists;

BrmResult DLst::Load(const DataLoadParams* params) {
  BrmResult result = LoadTable(params, kKindLst);
  if (result != NO_ERROR) return result;
  uint32_t position = 0, length = 0;
  result = BindStoredTable(kLstCountSize, &position, &length);
  if (result != NO_ERROR) return result;
  count = 0;
  if (length != 0) {
    result = ReadU16(buffer, &count, wdmErrUnknown);
    if (result != NO_ERROR) return result;
    // The product is taken in 64 bits so that no count can wrap it. Three records need 2 + 3 * 28
    // = 86 bytes.
    const uint64_t needed = kLstCountSize + uint64_t{kLstfSize} * count;
    // A count whose records do not fit the table is damage, not a reason to read on.
    if (needed > length) return wdmErrUnknown;
    // A table that reaches right up to the overrides also spans the level records, so its length
    // is cut to what the count needs. With position 100, length 500 and three records, the
    // overrides start at 600 and the table now ends at 186, which is where DLvl::Load starts the
    // levels.
    if (uint64_t{position} + length == fib->GetDataPos(kKindLfo) && length > needed) {
      fib->SetDataLength(kKindLst, static_cast<uint32_t>(needed));
      result = buffer->SetEndFileOffset(position + static_cast<uint32_t>(needed));
      if (result != NO_ERROR) return result;
    }
  }
  return LoadChangeFile(params->changeNumber);
}

BrmResult DLst::SetCount(uint16_t newCount) {
  const BrmResult result = WriteCount(newCount);
  if (result == NO_ERROR) count = newCount;
  return result;
}

BrmResult DLst::GetList(uint32_t index, wdLSTF* lstf) {
  if (lstf == nullptr) return generalErrNULLPointer;
  // lstf stays as it was in this case, so the methods here check the index or the count before
  // they call.
  if (index >= count) return NO_ERROR;
  if (buffer == nullptr) return generalErrNotInitialized;
  uint8_t bytes[kLstfSize] = {};
  BrmResult result = buffer->SetPosition(0, kLstCountSize + uint64_t{kLstfSize} * index);
  if (result == NO_ERROR) result = ReadExact(buffer, bytes, kLstfSize, wdmErrUnknown);
  if (result != NO_ERROR) return result;
  const DByteView view(bytes, kLstfSize);
  lstf->lsid = static_cast<int32_t>(view.U32(0));
  lstf->templateCode = view.U32(4);
  for (uint32_t level = 0; level < kListLevels; ++level)
    lstf->linkedStyles[level] = view.U16(kLstfLinkedStyles + 2 * level);
  lstf->flags = view.U8(kLstfFlags);
  lstf->reserved = view.U8(kLstfFlags + 1);
  return NO_ERROR;
}

// Scans from the first record, so with a repeated lsid the earliest one is found.
BrmResult DLst::FindListByLsid(int32_t lsid) {
  if (buffer == nullptr) return generalErrNotInitialized;
  for (uint32_t index = 0; index < count; ++index) {
    const uint64_t at = kLstCountSize + uint64_t{kLstfSize} * index;
    uint32_t value = 0;
    BrmResult result = buffer->SetPosition(0, at);
    if (result == NO_ERROR) result = ReadU32(buffer, &value, wdmErrUnknown);
    if (result != NO_ERROR) return result;
    // Reading the lsid moved the buffer on by four bytes. Going back to the record's start lets
    // callers skip by offsets counted from there.
    if (static_cast<int32_t>(value) == lsid) return buffer->SetPosition(0, at);
  }
  // A definition that is not there: the level data cannot be trusted for it.
  return wdmErrCorruptedLVLFData;
}

BrmResult DLst::GetLinkedStyle(int32_t lsid, uint32_t level, uint16_t* istd) {
  if (istd == nullptr) return generalErrNULLPointer;
  if (level >= kListLevels) return generalErrInvalidParameter;
  BrmResult result = FindListByLsid(lsid);
  if (result == NO_ERROR) result = SkipBytes(buffer, kLstfLinkedStyles + 2 * level, wdmErrUnknown);
  if (result == NO_ERROR) result = ReadU16(buffer, istd, wdmErrUnknown);
  return result;
}

BrmResult DLst::IsSimpleList(int32_t lsid, bool* simple) {
  if (simple == nullptr) return generalErrNULLPointer;
  uint8_t flags = 0;
  BrmResult result = FindListByLsid(lsid);
  if (result == NO_ERROR) result = SkipBytes(buffer, kLstfFlags, wdmErrUnknown);
  if (result == NO_ERROR) result = ReadU8(buffer, &flags, wdmErrUnknown);
  if (result == NO_ERROR) *simple = (flags & kLstfSimpleList) != 0;
  return result;
}

BrmResult DLst::WidenSimpleList(uint32_t index) {
  if (buffer == nullptr) return generalErrNotInitialized;
  if (index >= count) return generalErrIndexOutOfRange;
  wdLSTF lstf;
  BrmResult result = GetList(index, &lstf);
  if (result != NO_ERROR) return result;
  // Only the tail of the record is rewritten, from the linked styles to its end, so the lsid and
  // the template code keep their bytes.
  uint8_t bytes[kLstfSize - kLstfLinkedStyles] = {};
  DByteWriter out(bytes, sizeof bytes);
  for (uint32_t level = 0; level < kListLevels; ++level) out.Put16(2 * level, lstf.linkedStyles[0]);
  out.Put8(kLstfFlags - kLstfLinkedStyles, static_cast<uint8_t>(lstf.flags & ~kLstfSimpleList));
  out.Put8(kLstfFlags - kLstfLinkedStyles + 1, lstf.reserved);
  result = buffer->SetPosition(0, kLstCountSize + uint64_t{kLstfSize} * index + kLstfLinkedStyles);
  if (result == NO_ERROR) result = WriteExact(buffer, bytes, sizeof bytes);
  return result == NO_ERROR ? buffer->Flush() : result;
}

BrmResult DLst::Create() {
  if (fib == nullptr || tableStream == nullptr) return generalErrNotInitialized;
  uint32_t position = 0;
  BrmResult result = tableStream->RequestSpace(kLstCountSize, false, true, &position);
  if (result != NO_ERROR) return result;
  fib->SetDataPos(kKindLst, position);
  fib->SetDataLength(kKindLst, kLstCountSize);
  result = BindBuffer(position, kLstCountSize);
  if (result == NO_ERROR) result = SetCount(0);
  return result == NO_ERROR ? buffer->Flush() : result;
}

BrmResult DLst::WriteNewLst(const DListFormatWord* format, int32_t* lsid) {
  if (format == nullptr || lsid == nullptr) return generalErrNULLPointer;
  *lsid = 0;
  if (fib == nullptr) return generalErrNotInitialized;
  BrmResult result = NO_ERROR;
  if (fib->GetDataLength(kKindLst) == 0 || buffer == nullptr || GetDataLength() == 0) result = Create();
  if (result != NO_ERROR) return result;
  int32_t newLsid = 1;
  if (count != 0) {
    wdLSTF last;
    result = GetList(count - 1u, &last);
    if (result != NO_ERROR) return result;
    // The new lsid is one more than the last record's: 41 gives 42, and an empty table gives 1.
    // After -1 the sum would be 0, so 1 is kept.
    if (last.lsid != -1) newLsid = static_cast<int32_t>(static_cast<uint32_t>(last.lsid) + 1u);
  }
  // The template code and the flags stay zero. The simple-list flag is therefore clear and the
  // definition stands for nine levels, as many as DLvl::WriteNewLvl writes.
  uint8_t bytes[kLstfSize] = {};
  DByteWriter out(bytes, sizeof bytes);
  out.Put32(0, static_cast<uint32_t>(newLsid));
  for (uint32_t level = 0; level < kListLevels; ++level) {
    uint16_t istd = kNoLinkedStyle;
    result = format->GetLinkedStyle(level, &istd);
    if (result != NO_ERROR) return result;
    out.Put16(kLstfLinkedStyles + 2 * level, istd);
  }
  *lsid = newLsid;
  const uint32_t offset = GetDataLength();
  // The log entry comes first: if it fails, no record has been added, although lsid already holds
  // the new number.
  result = UpdateActiveChange(kInserted, offset, kLstfSize, reinterpret_cast<const char*>(bytes));
  return result == NO_ERROR ? InsertEntryAtOffset(offset, kLstfSize, reinterpret_cast<const char*>(bytes)) : result;
}

BrmResult DLst::InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) {
  if (data == nullptr && length != 0) return generalErrNULLPointer;
  if (buffer == nullptr) return generalErrNotInitialized;
  // An offset equal to the table's length appends. A count of 0xFFFF is refused because one more
  // would wrap the 16-bit field to 0.
  if (offset > GetDataLength() || count == 0xFFFF) return wdmErrEntryIndexOutOfRange;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->InsertData(length, data);
  if (result == NO_ERROR) result = SetCount(static_cast<uint16_t>(count + 1));
  return result == NO_ERROR ? buffer->Flush() : result;
}

BrmResult DLst::RemoveEntryAtOffset(uint32_t offset, uint16_t length) {
  if (buffer == nullptr) return generalErrNotInitialized;
  // The sum is taken in 64 bits, so a large offset cannot wrap past the check. The count drops by
  // one whatever the length, so length has to cover exactly one record.
  if (uint64_t{offset} + length > GetDataLength() || count == 0) return wdmErrEntryIndexOutOfRange;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->RemoveData(length);
  if (result == NO_ERROR) result = SetCount(static_cast<uint16_t>(count - 1));
  return result == NO_ERROR ? buffer->Flush() : result;
}

}  // namespace lettrino
