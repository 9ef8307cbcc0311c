/*
 * Holds the level records of the list definitions and tells what a level looks like under a given
 * override. The records vary in length, so StoreOffsetsOnce walks them in the order of the
 * definitions and keeps each list's offset, sorted by lsid. A read goes from the override to its
 * lsid, to the list's offset, then over the lower levels, and the override's own changes are
 * applied last. Inserting or removing a list makes the offsets stale, so they are rebuilt or
 * emptied. SetSiblings and the load of the definitions must come before Load.
 */
#include "lettrino-engine/store/lists/DLvl.h"

#include <algorithm>
#include <new>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/LevelRecord.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

using namespace lists;

namespace {

constexpr uint32_t kDefaultBlockSize = 1024;
constexpr uint32_t kDefaultPapxSize = 16;
// Sprms of a default level's indents: left, first line, and their newer twins.
constexpr uint16_t kSprmPDxaLeft = 0x840F;
constexpr uint16_t kSprmPDxaLeft1 = 0x8411;
constexpr uint16_t kSprmPDxaLeftNew = 0x845E;
constexpr uint16_t kSprmPDxaLeft1New = 0x8460;

bool RomanDefaultLevel(uint32_t level) { return level % 3 == 2; }

// Builds one complete record: the fixed part, 16 bytes of paragraph sprms and the number text.
// Level 4, for example, gets lower-case letters (4 % 3 is 1), a left indent of 720 * 5 = 3600 and
// a first line of -360; level 5 gets roman numerals, 4320 and -180.
void WriteDefaultLevel(uint32_t level, uint8_t* record) {
  DByteWriter out(record, DLvl::kDefaultLevelSize);
  out.Fill(0, DLvl::kDefaultLevelSize, 0);
  static constexpr uint8_t kFormats[3] = {kFormatArabic, kFormatLowerLetter, kFormatLowerRoman};
  out.Put32(0, 1);
  out.Put8(4, kFormats[level % 3]);
  out.Put8(5, RomanDefaultLevel(level) ? 2 : 0);
  out.Put8(6, 1);
  out.Put8(25, kDefaultPapxSize);
  const auto left = static_cast<int32_t>(720 * (level + 1));
  const int32_t firstLine = RomanDefaultLevel(level) ? -180 : -360;
  const uint16_t sprms[4] = {kSprmPDxaLeft, kSprmPDxaLeft1, kSprmPDxaLeftNew, kSprmPDxaLeft1New};
  const int32_t values[4] = {left, firstLine, left, firstLine};
  for (uint32_t i = 0; i < 4; ++i) {
    out.Put16(kLvlfSize + 4 * i, sprms[i]);
    out.Put16(kLvlfSize + 4 * i + 2, static_cast<uint16_t>(values[i]));
  }
  // The text has two characters: the level's own number as the placeholder for its value, then a
  // full stop. It comes straight after the paragraph sprms because the record holds no character
  // sprms.
  out.Put16(kLvlfSize + kDefaultPapxSize, 2);
  out.Put16(kLvlfSize + kDefaultPapxSize + 2, static_cast<uint16_t>(level));
  out.Put16(kLvlfSize + kDefaultPapxSize + 4, '.');
}

BrmResult LvlMemory(BrmResult result) { return result == generalErrMemoryError ? wdmErrMemoryError : result; }

}  // namespace

DLvl::~DLvl() { ReleaseDefaultLVLF(); }

void DLvl::SetSiblings(DLst* definitions, DLfo* overrides) {
  lst = definitions;
  lfo = overrides;
}

BrmResult DLvl::GetListOffset(uint32_t index, offset_lsid_pair* pair) const {
  if (pair == nullptr) return generalErrNULLPointer;
  return offsets.GetItem(index, pair);
}

BrmResult DLvl::Load(const DataLoadParams* params) {
  BrmResult result = LoadTable(params, kKindLvl);
  if (result != NO_ERROR) return result;
  if (lst == nullptr || lfo == nullptr) return generalErrNotInitialized;
  // Without definitions there are no levels: a new list makes room for them.
  const uint64_t start =
      fib->GetDataLength(kKindLst) != 0 ? uint64_t{fib->GetDataPos(kKindLst)} + fib->GetDataLength(kKindLst) : 0;
  // The levels are taken to fill the gap between the definitions and the overrides. Definitions at
  // 100 with 86 bytes and overrides at 600 give levels from 186 to 600. Without overrides the
  // region starts out empty.
  uint64_t end = fib->GetDataLength(kKindLfo) != 0 && start != 0 ? fib->GetDataPos(kKindLfo) : start;
  // Overrides stored before the definitions leave no room for levels between them.
  if (end < start) end = start;
  unsigned streamSize = 0;
  result = tableStream->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  if (end > streamSize) return wdmErrUnknown;
  result = BindBuffer(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
  if (result != NO_ERROR) return result;
  listCount = static_cast<uint16_t>(lst->GetCount());
  offsets.Clear();
  if (end > start) {
    result = StoreOffsetsOnce();
    if (result == wdmErrCorruptedLVLFData) result = RepairLevels();
    if (result != NO_ERROR) return result;
  }
  return LoadChangeFile(params->changeNumber);
}

// The lsids are compared as unsigned numbers, so negative ones sort last. A search key has to be
// cast in the same way, as SeekToLVLF does.
int DLvl::CompareByLsid(const offset_lsid_pair& a, const offset_lsid_pair& b) {
  if (a.lsid < b.lsid) return -1;
  return a.lsid > b.lsid ? 1 : 0;
}

// The block belongs to this object and lives until the next call or ReleaseDefaultLVLF, so callers
// use the records at once and do not delete them.
BrmResult DLvl::GetDefaultLVLF(uint32_t first, uint32_t count, const uint8_t** records, uint32_t* size) {
  if (records == nullptr || size == nullptr) return generalErrNULLPointer;
  if (first > kListLevels || count > kListLevels - first) return generalErrInvalidParameter;
  ReleaseDefaultLVLF();
  defaultRecords = new (std::nothrow) uint8_t[kDefaultBlockSize];
  if (defaultRecords == nullptr) return wdmErrMemoryError;
  for (uint32_t i = 0; i < count; ++i) WriteDefaultLevel(first + i, defaultRecords + kDefaultLevelSize * i);
  *records = defaultRecords;
  *size = kDefaultLevelSize * count;
  return NO_ERROR;
}

void DLvl::ReleaseDefaultLVLF() {
  delete[] defaultRecords;
  defaultRecords = nullptr;
}

BrmResult DLvl::SkipLevel(DStreamBuffer* from) { return SkipLevelRecord(from); }

BrmResult DLvl::SkipLevel() { return SkipLevelRecord(buffer); }

BrmResult DLvl::StoreOffsetsOnce() {
  offsets.Clear();
  if (buffer == nullptr || lst == nullptr) return generalErrNotInitialized;
  BrmResult result = buffer->SetPosition(0, 0);
  // The two counts change separately and can differ for a while; only lists that both cover are
  // walked.
  const uint32_t lists = std::min<uint32_t>(listCount, lst->GetCount());
  for (uint32_t index = 0; index < lists && result == NO_ERROR; ++index) {
    wdLSTF lstf;
    result = lst->GetList(index, &lstf);
    if (result != NO_ERROR) break;
    const offset_lsid_pair pair{static_cast<uint32_t>(buffer->GetRegionPosition()),
                                static_cast<uint32_t>(lstf.lsid)};
    result = LvlMemory(offsets.AddItem(pair, CompareByLsid));
    // Taken from the copy read above, because widening clears the flag in the stream while just
    // one level is stored.
    const bool simple = (lstf.flags & kLstfSimpleList) != 0;
    if (result == NO_ERROR && simple) result = lst->WidenSimpleList(index);
    for (uint32_t level = 0; level < (simple ? 1 : kListLevels) && result == NO_ERROR; ++level)
      result = SkipLevelRecord(buffer);
    if (result != NO_ERROR || !simple) continue;
    // The buffer now stands behind the single stored level, which is where levels 1 to 8 belong.
    // The definition has lost its simple flag, so a later walk expects nine records here and adds
    // nothing.
    const uint8_t* records = nullptr;
    uint32_t size = 0;
    result = GetDefaultLVLF(1, kListLevels - 1, &records, &size);
    if (result == NO_ERROR) result = buffer->InsertData(size, records);
    ReleaseDefaultLVLF();
  }
  return result == NO_ERROR ? buffer->Flush() : result;
}

// Gives every list nine default levels, written from the start of the region, since the records
// behind a damaged one can no longer be located. The closing walk is not followed by another
// repair, so a second failure goes to the caller instead of looping.
BrmResult DLvl::RepairLevels() {
  offsets.Clear();
  const uint32_t lists = lst->GetCount();
  BrmResult result = NO_ERROR;
  for (uint32_t index = 0; index < lists && result == NO_ERROR; ++index) {
    wdLSTF lstf;
    result = lst->GetList(index, &lstf);
    if (result == NO_ERROR && (lstf.flags & kLstfSimpleList)) result = lst->WidenSimpleList(index);
  }
  const uint8_t* records = nullptr;
  uint32_t size = 0;
  if (result == NO_ERROR) result = GetDefaultLVLF(0, kListLevels, &records, &size);
  if (result == NO_ERROR) result = buffer->SetPosition(0, 0);
  for (uint32_t index = 0; index < lists && result == NO_ERROR; ++index) result = WriteExact(buffer, records, size);
  ReleaseDefaultLVLF();
  if (result == NO_ERROR) result = buffer->Flush();
  return result == NO_ERROR ? StoreOffsetsOnce() : result;
}

BrmResult DLvl::StoreLVLFOffsets() {
  BrmResult result = StoreOffsetsOnce();
  return result == wdmErrCorruptedLVLFData ? RepairLevels() : result;
}

BrmResult DLvl::SeekToLVLF(uint32_t ilfo, uint32_t level) {
  if (level >= kListLevels) return generalErrInvalidParameter;
  if (lfo == nullptr || buffer == nullptr) return generalErrNotInitialized;
  int32_t lsid = 0;
  BrmResult result = lfo->GetLsid(ilfo, &lsid);
  if (result != NO_ERROR) return result;
  unsigned at = 0;
  if (!offsets.BinarySearch(CompareByLsid, offset_lsid_pair{0, static_cast<uint32_t>(lsid)}, &at))
    return wdmErrCorruptedLVLFData;
  result = buffer->SetPosition(0, offsets[at].offset);
  // Records have no fixed size, so level 3 is reached by skipping levels 0, 1 and 2.
  for (uint32_t i = 0; i < level && result == NO_ERROR; ++i) result = SkipLevelRecord(buffer);
  return result;
}

BrmResult DLvl::ReadLVLFData(DStreamBuffer* from, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx, uint16_t** text,
                             uint16_t* textLength) {
  return ReadLevelRecord(from, lvlf, papx, chpx, text, textLength);
}

// Callers pass null for the parts they do not want. On success the caller owns *text and frees it
// with delete[]; on failure it is null, even if the text had been allocated before the override
// failed.
BrmResult DLvl::GetFullLevelData(uint32_t ilfo, uint32_t level, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx,
                                 uint16_t** text, uint16_t* textLength, bool* startOverridden) {
  if (lvlf == nullptr) return generalErrNULLPointer;
  if (text != nullptr) *text = nullptr;
  BrmResult result = SeekToLVLF(ilfo, level);
  if (result == NO_ERROR) result = ReadLevelRecord(buffer, lvlf, papx, chpx, text, textLength);
  bool overridden = false;
  if (result == NO_ERROR) result = lfo->IsOverridden(ilfo, level, &overridden);
  if (result == NO_ERROR && overridden)
    result = lfo->ApplyLFOLVLData(ilfo, level, lvlf, papx, chpx, text, textLength, startOverridden);
  else if (result == NO_ERROR && startOverridden != nullptr)
    *startOverridden = false;
  if (result != NO_ERROR && text != nullptr) {
    delete[] *text;
    *text = nullptr;
  }
  return result;
}

BrmResult DLvl::GetBasicLevelData(uint32_t ilfo, uint32_t level, BasicAutoNumberData* data) {
  if (data == nullptr) return generalErrNULLPointer;
  wdLVLF lvlf;
  bool overridden = false;
  BrmResult result = GetFullLevelData(ilfo, level, &lvlf, nullptr, nullptr, nullptr, nullptr, &overridden);
  if (result != NO_ERROR) return result;
  data->startValue = lvlf.startValue;
  data->numberFormat = lvlf.numberFormat;
  data->flags = lvlf.flags;
  // The restart limit goes into the low byte and the reserved byte into the high one: 3 and 0x20
  // give 0x2003.
  data->restartWord = static_cast<uint16_t>(lvlf.restartLimit | (lvlf.reserved << 8));
  data->startOverridden = overridden;
  return NO_ERROR;
}

// On success the caller gets a block of kLvlGrpprlBuffer bytes and has to free it with delete[].
// Only the first length bytes count, and the block is handed over even when length is 0.
BrmResult DLvl::GetLevelGrpprl(uint32_t ilfo, uint32_t level, bool paragraph, uint8_t** grpprl, uint16_t* length) {
  if (grpprl == nullptr || length == nullptr) return generalErrNULLPointer;
  *grpprl = nullptr;
  *length = 0;
  auto* block = new (std::nothrow) uint8_t[kLvlGrpprlBuffer];
  if (block == nullptr) return wdmErrMemoryError;
  wdLVLF lvlf;
  BrmResult result = GetFullLevelData(ilfo, level, &lvlf, paragraph ? block : nullptr, paragraph ? nullptr : block,
                                      nullptr, nullptr, nullptr);
  if (result != NO_ERROR) {
    delete[] block;
    return result;
  }
  *grpprl = block;
  *length = paragraph ? lvlf.papxLength : lvlf.chpxLength;
  return NO_ERROR;
}

BrmResult DLvl::GetGrpprlPapx(uint32_t ilfo, uint32_t level, uint8_t** grpprl, uint16_t* length) {
  return GetLevelGrpprl(ilfo, level, true, grpprl, length);
}

BrmResult DLvl::GetGrpprlChpx(uint32_t ilfo, uint32_t level, uint8_t** grpprl, uint16_t* length) {
  return GetLevelGrpprl(ilfo, level, false, grpprl, length);
}

// Without the flag a level yields its own number. With it, the low four bits of the restart word
// decide: for a limit of 2, level 1 yields 0, while levels 2 and 5 yield 2.
uint32_t DLvl::GetRestartAfterLevel(uint32_t level, const BasicAutoNumberData& data) {
  if (level == 0) return 0;
  if (!(data.flags & kLvlNoRestart)) return level;
  const uint32_t limit = data.restartWord & 0x0F;
  return level < limit ? 0 : limit;
}

// A region of four bytes marks a table without levels. A level record is longer than that, so the
// writers below take a length of 4 or less as nothing stored yet.
BrmResult DLvl::Create() {
  if (tableStream == nullptr) return generalErrNotInitialized;
  uint32_t position = 0;
  BrmResult result = tableStream->RequestSpace(4, false, true, &position);
  return result == NO_ERROR ? BindBuffer(position, 4) : result;
}

BrmResult DLvl::WriteNewLvl(const DListFormatWord* format) {
  if (format == nullptr) return generalErrNULLPointer;
  uint32_t size = 0;
  BrmResult result = format->GetSize(&size);
  if (result != NO_ERROR) return result;
  // One logged entry carries all nine levels behind a 16-bit length.
  if (size > kMaxEntryLength) return generalErrInvalidParameter;
  result = format->CheckWritable();
  if (result != NO_ERROR) return result;
  if (buffer == nullptr || (listCount == 0 && GetDataLength() == 0)) result = Create();
  if (result != NO_ERROR) return result;
  // The first list overwrites the four bytes from Create; a later one is appended, so with 450
  // bytes stored it starts at 450.
  const uint32_t start = listCount == 0 && GetDataLength() <= 4 ? 0 : GetDataLength();
  result = buffer->SetPosition(0, start);
  if (result == NO_ERROR) result = format->SerializeOut(buffer);
  if (result == NO_ERROR) result = buffer->Flush();
  if (result != NO_ERROR) return result;
  // The log takes the entry as one block of bytes, but the format writes straight to the buffer,
  // so the bytes are read back for it.
  auto* written = new (std::nothrow) uint8_t[size];
  if (written == nullptr) return wdmErrMemoryError;
  result = buffer->SetPosition(0, start);
  if (result == NO_ERROR) result = ReadExact(buffer, written, size, wdmErrCorruptedLVLFData);
  if (result == NO_ERROR)
    result = UpdateActiveChange(kInserted, start, static_cast<uint16_t>(size), reinterpret_cast<const char*>(written));
  delete[] written;
  if (result != NO_ERROR) return result;
  ++listCount;
  result = StoreOffsetsOnce();
  return result == NO_ERROR ? KeepOverridesBehind() : result;
}

// Load ends the levels where the overrides start, so the overrides have to lie behind them. With
// overrides at 300 and levels at 900, the overrides are moved to the end of the stream.
BrmResult DLvl::KeepOverridesBehind() {
  if (lfo == nullptr || lfo->GetDataLength() == 0 || lfo->GetOrigin() >= GetOrigin()) return NO_ERROR;
  return lfo->MoveToStreamEnd();
}

BrmResult DLvl::InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) {
  if (data == nullptr && length != 0) return generalErrNULLPointer;
  if (buffer == nullptr) return generalErrNotInitialized;
  if (offset > GetDataLength() || listCount == 0xFFFF) return wdmErrEntryIndexOutOfRange;
  BrmResult result = buffer->SetPosition(0, offset);
  // The four bytes from Create are overwritten, not pushed back, or a later walk would read them
  // as part of a level.
  if (result == NO_ERROR && GetDataLength() > 4) result = buffer->InsertData(length, data);
  else if (result == NO_ERROR) result = WriteExact(buffer, data, length);
  if (result == NO_ERROR) result = buffer->Flush();
  if (result != NO_ERROR) return result;
  ++listCount;
  result = StoreOffsetsOnce();
  return result == NO_ERROR ? KeepOverridesBehind() : result;
}

BrmResult DLvl::RemoveEntryAtOffset(uint32_t offset, uint16_t length) {
  if (buffer == nullptr) return generalErrNotInitialized;
  if (uint64_t{offset} + length > GetDataLength() || listCount == 0) return wdmErrEntryIndexOutOfRange;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->RemoveData(length);
  if (result == NO_ERROR) result = buffer->Flush();
  if (result != NO_ERROR) return result;
  // An entry is the whole set of levels of one list, so the count drops by one however many bytes
  // went.
  --listCount;
  if (listCount == 0) {
    offsets.Clear();
    return NO_ERROR;
  }
  return StoreOffsetsOnce();
}

}  // namespace lettrino
