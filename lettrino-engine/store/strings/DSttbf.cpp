/*
 * Edits one counted string table, held both as a byte vector for lookups and in a stream buffer
 * for writing. Loading fills the vector and checks every entry; after that, positions are found by
 * walking from the header, since entries differ in size. An edit goes to the buffer first, then to
 * the vector, then to the count in the header. The entry-number functions turn a number into an
 * offset, call the offset functions and, when asked, log the change. An empty vector means that
 * there is no table.
 */
#include "lettrino-engine/store/strings/DSttbf.h"

#include <new>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {
constexpr uint32_t kSttbfBufferSize = 4096;
constexpr uint32_t kSttbfFill = 100;
// A logged entry travels with a 16-bit length that also counts its 4-byte offset.
constexpr uint32_t kLargestLoggedEntry = UINT16_MAX - 4;
}  // namespace

DSttbf::~DSttbf() { delete buffer; }

// Bookmark names, comment initials, revision authors and list names (112, 113 and 120: a word
// package's comment bookmarks, bookmark names and revision authors).
bool DSttbf::Creatable(uint32_t kind) {
  return kind == 21 || kind == 37 || kind == 51 || kind == 91 || kind == 112 || kind == 113 || kind == 120;
}

// The buffer object is made once and used again for later loads and for a table created after a
// clear. The non-throwing allocation turns lack of memory into an error code.
BrmResult DSttbf::OpenBuffer(uint32_t position, uint32_t length) {
  if (buffer == nullptr) buffer = new (std::nothrow) DStreamBuffer;
  if (buffer == nullptr) return wdmErrMemoryError;
  return buffer->Load(tableStream, listeners, GetDataKind(), position, length, kSttbfBufferSize, kSttbfFill);
}

// Binds the object to the stream and file information, dropping what it held of an earlier table.
// The buffer is opened even when the length is 0, because Create does nothing without one. The
// change file is loaded last, once the table is in place.
BrmResult DSttbf::Load(const DataLoadParams* newParams, uint32_t kind) {
  if (newParams == nullptr || newParams->FileInformation() == nullptr || newParams->tableStream == nullptr)
    return generalErrNULLPointer;
  BrmResult result = DListObject::Load(newParams, kind);
  if (result != NO_ERROR) return result;
  params = newParams;
  fib = newParams->FileInformation();
  tableStream = newParams->tableStream;
  listeners = newParams->listenerManager;
  bytes.clear();
  extended = false;
  count = 0;
  extraSize = 0;
  uint32_t position = fib->GetDataPos(kind);
  uint32_t length = fib->GetDataLength(kind);
  // Such a short list-name table is treated as absent: with length 6, both the recorded and the
  // local position and length become 0, and ReadTable is skipped.
  if (kind == 91 && length <= kListNamesMinimum && length > 0) {
    fib->SetDataPos(kind, 0);
    fib->SetDataLength(kind, 0);
    position = 0;
    length = 0;
  }
  if (length > 0) {
    unsigned streamSize = 0;
    result = tableStream->GetSize(&streamSize);
    if (result == NO_ERROR && uint64_t{position} + length > streamSize) result = wdmErrUnknown;
    if (result != NO_ERROR) return result;
  }
  result = OpenBuffer(position, length);
  if (result == NO_ERROR && length > 0) result = ReadTable(position, length);
  if (result == NO_ERROR) result = LoadChangeFile(newParams->changeNumber);
  return result;
}

BrmResult DSttbf::ReadTable(uint32_t position, uint32_t length) {
  (void)position;
  if (length < kNarrowHeader) return wdmErrUnknown;
  bytes.resize(length);
  unsigned got = length;
  BrmResult result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = buffer->ReadData(bytes.data(), &got);
  if (result != NO_ERROR) return result;
  if (got != length) return wdmErrUnknown;
  const DByteView view(bytes.data(), bytes.size());
  // The first word picks the form. FF FF 02 00 00 00 is an extended header with count 2 and no
  // extra data; 02 00 0A 00 is an 8-bit header with count 2 and 10 extra bytes.
  extended = view.U16(0) == kExtendedMark;
  if (extended && length < kExtendedHeader) return wdmErrUnknown;
  const uint32_t at = extended ? 2 : 0;
  count = view.U16(at);
  extraSize = view.U16(at + 2);
  return CheckEntries();
}

// Gives the full size, count field included. Three characters take 2 + 6 + 0 = 8 bytes in an
// extended table without extra data, and 1 + 3 + 10 = 14 in an 8-bit one with 10 extra bytes. On
// failure the output is left alone.
BrmResult DSttbf::EntrySize(uint32_t position, uint32_t* size) const {
  const DByteView view(bytes.data(), bytes.size());
  if (position < HeaderSize() || !view.Has(position, extended ? 2 : 1)) return wdmErrUnknown;
  const uint64_t total = extended ? 2 + 2 * uint64_t{view.U16(position)} + extraSize
                                  : 1 + uint64_t{view.U8(position)} + extraSize;
  if (!view.Has(position, total)) return wdmErrUnknown;
  *size = static_cast<uint32_t>(total);
  return NO_ERROR;
}

BrmResult DSttbf::CheckEntries() const {
  uint32_t position = HeaderSize();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 0;
    BrmResult result = EntrySize(position, &size);
    if (result != NO_ERROR) return result;
    position += size;
  }
  return NO_ERROR;
}

// Walks entry by entry until it meets the offset or runs out of entries. In an 8-bit table with
// entries of 3 and 5 bytes, 4, 7 and 12 are boundaries; 8 is stepped over, so the walk ends with
// false.
bool DSttbf::IsBoundary(uint32_t offset) const {
  uint32_t at = HeaderSize();
  for (uint32_t i = 0; at != offset; ++i) {
    uint32_t size = 0;
    if (i == count || EntrySize(at, &size) != NO_ERROR) return false;
    at += size;
  }
  return true;
}

BrmResult DSttbf::FindEntry(uint32_t n, uint32_t* position, bool* found) const {
  if (position == nullptr) return generalErrNULLPointer;
  if (found != nullptr) *found = false;
  // Without a table this succeeds with position 0, so success alone does not prove that there is a
  // place to insert; InsertEntry tests for a table first.
  if (bytes.empty()) {
    *position = 0;
    return NO_ERROR;
  }
  uint32_t at = HeaderSize();
  const uint32_t stop = n < count ? n : count;
  for (uint32_t i = 0; i < stop; ++i) {
    uint32_t size = 0;
    BrmResult result = EntrySize(at, &size);
    if (result != NO_ERROR) return result;
    at += size;
  }
  *position = at;
  if (found != nullptr) *found = n < count;
  return NO_ERROR;
}

// Either output may be null when the caller needs only one part. For an 8-bit entry of 14 bytes
// with 10 extra, the characters are bytes 1 to 3 and the extra data bytes 4 to 13.
BrmResult DSttbf::GetEntry(uint32_t n, std::vector<uint8_t>* characters, std::vector<uint8_t>* extra) const {
  if (n >= count) return wdmErrEntryIndexOutOfRange;
  uint32_t position = 0;
  uint32_t size = 0;
  BrmResult result = FindEntry(n, &position);
  if (result == NO_ERROR) result = EntrySize(position, &size);
  if (result != NO_ERROR) return result;
  const uint32_t lead = extended ? 2 : 1;
  const auto first = bytes.begin() + position;
  if (characters != nullptr) characters->assign(first + lead, first + (size - extraSize));
  if (extra != nullptr) extra->assign(first + (size - extraSize), first + size);
  return NO_ERROR;
}

// Keeps the three copies of the count equal: the buffer's, the vector's and the member. The low
// byte comes first, as the view reads it back.
BrmResult DSttbf::WriteCount(uint16_t value) {
  const uint32_t at = extended ? 2 : 0;
  BrmResult result = buffer->SetPosition(0, at);
  if (result == NO_ERROR) result = buffer->WriteWord(value);
  if (result != NO_ERROR) return result;
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  count = value;
  return NO_ERROR;
}

// Takes a whole entry, count field included, in the table's own form.
BrmResult DSttbf::InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) {
  if (data == nullptr) return generalErrNULLPointer;
  if (bytes.empty() || buffer == nullptr || count == UINT16_MAX) return wdmErrUnknown;
  // The offset must be an entry's start (or the end of the entries) and the bytes one whole entry.
  const bool atEntry = IsBoundary(offset);
  const auto* entry = reinterpret_cast<const uint8_t*>(data);
  const DByteView view(entry, length);
  // The entry's own count and the table's extra size must add up to the given length; otherwise
  // later walks would lose the entry boundaries.
  const uint64_t expected = extended ? 2 + 2 * uint64_t{view.U16(0)} + extraSize : 1 + uint64_t{view.U8(0)} + extraSize;
  if (!atEntry || length < (extended ? 2u : 1u) || expected != length) return wdmErrUnknown;
  // The buffer is changed first, so if it refuses, the vector and the count still describe the old
  // table.
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->InsertData(length, entry);
  if (result != NO_ERROR) return result;
  bytes.insert(bytes.begin() + offset, entry, entry + length);
  result = WriteCount(static_cast<uint16_t>(count + 1));
  // Called even when writing the count failed, because the entry is already in the table by then.
  EntriesChanged();
  return result;
}

BrmResult DSttbf::RemoveEntryAtOffset(uint32_t offset, uint16_t length) {
  if (bytes.empty() || buffer == nullptr || count == 0) return wdmErrUnknown;
  uint32_t size = 0;
  // The length must be exactly the size of the entry found there, so one call cannot cut an entry
  // short or take part of the next.
  if (!IsBoundary(offset) || EntrySize(offset, &size) != NO_ERROR || size != length) return wdmErrUnknown;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = buffer->RemoveData(length);
  if (result != NO_ERROR) return result;
  bytes.erase(bytes.begin() + offset, bytes.begin() + offset + length);
  result = WriteCount(static_cast<uint16_t>(count - 1));
  EntriesChanged();
  return result;
}

// The size covers characters and extra data but not the count field, which is added here. In an
// extended table without extra data, 4 bytes for "Ab" give a count of 2 and the entry 02 00 41 00
// 62 00.
BrmResult DSttbf::InsertEntry(uint32_t n, uint32_t size, const uint8_t* data, bool log) {
  if (data == nullptr && size > 0) return generalErrNULLPointer;
  if (bytes.empty()) return generalErrNotInitialized;
  // Keeps the subtraction below from wrapping around.
  if (size < extraSize) return generalErrInvalidParameter;
  const uint32_t characters = size - extraSize;
  if (extended && characters % 2 != 0) return generalErrInvalidParameter;
  const uint32_t cch = extended ? characters / 2 : characters;
  const uint32_t lead = extended ? 2 : 1;
  if (cch > (extended ? UINT16_MAX : UINT8_MAX) || size + lead > kLargestLoggedEntry)
    return generalErrInvalidParameter;
  std::vector<uint8_t> entry(lead + size);
  entry[0] = static_cast<uint8_t>(cch);
  if (extended) entry[1] = static_cast<uint8_t>(cch >> 8);
  for (uint32_t i = 0; i < size; ++i) entry[lead + i] = data[i];
  uint32_t position = 0;
  BrmResult result = FindEntry(n, &position);
  const auto length = static_cast<uint16_t>(entry.size());
  const char* raw = reinterpret_cast<const char*>(entry.data());
  if (result == NO_ERROR) result = InsertEntryAtOffset(position, length, raw);
  // Logged only after the table has changed, so a refused insertion leaves no record. The change
  // type carries the table's form, which UnClear needs to build the right header.
  if (result == NO_ERROR && log) result = UpdateActiveChange(extended ? kInsertedExtended : kInserted, position, length, raw);
  return result;
}

BrmResult DSttbf::RemoveEntry(uint32_t n, bool log) {
  if (n >= count) return wdmErrEntryIndexOutOfRange;
  uint32_t position = 0;
  uint32_t size = 0;
  BrmResult result = FindEntry(n, &position);
  if (result == NO_ERROR) result = EntrySize(position, &size);
  if (result != NO_ERROR) return result;
  // Must come before the cast to 16 bits, which would silently shorten a larger size.
  if (size > kLargestLoggedEntry) return generalErrInvalidParameter;
  // Copied before the removal, since the log needs the bytes that are about to go.
  const std::vector<uint8_t> entry(bytes.begin() + position, bytes.begin() + position + size);
  const auto length = static_cast<uint16_t>(size);
  result = RemoveEntryAtOffset(position, length);
  if (result == NO_ERROR && log)
    result = UpdateActiveChange(extended ? kRemovedExtended : kRemoved, position, length,
                                reinterpret_cast<const char*>(entry.data()));
  return result;
}

// Empties the table, header included. The recorded length of 0 makes the next Load find no table.
// The form and extra size keep their old values until Create sets them.
BrmResult DSttbf::Clear() {
  if (bytes.empty() || buffer == nullptr) {
    count = 0;
    return NO_ERROR;
  }
  BrmResult result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = buffer->RemoveData(static_cast<uint32_t>(bytes.size()));
  // The stream and the block's recorded length follow at once, so that a table created again
  // later finds them consistent.
  if (result == NO_ERROR) result = buffer->Flush();
  if (result != NO_ERROR) return result;
  bytes.clear();
  count = 0;
  fib->SetDataLength(GetDataKind(), 0);
  return NO_ERROR;
}

// Brings back an empty table in the form that the change type names; an existing table is left
// alone.
BrmResult DSttbf::UnClear(ChangeType type) {
  if (!bytes.empty()) return NO_ERROR;
  return Create(type == kInsertedExtended || type == kRemovedExtended);
}

// Also returns success when it makes nothing: for a kind that may not be created, without a
// buffer, or when a table exists. A caller that needs a table must ask HasTable afterwards.
BrmResult DSttbf::Create(bool makeExtended) {
  const uint32_t kind = GetDataKind();
  if (!Creatable(kind) || buffer == nullptr) return NO_ERROR;
  if (!bytes.empty()) return NO_ERROR;
  const uint32_t length = makeExtended ? kExtendedHeader : kNarrowHeader;
  uint32_t position = 0;
  BrmResult result = tableStream->RequestSpace(length, false, false, &position);
  if (result == NO_ERROR) result = OpenBuffer(position, length);
  if (result != NO_ERROR) return result;
  // Recorded only once the space is granted and the buffer is open, so a failure up to here leaves
  // the file information as it was.
  fib->SetDataPos(kind, position);
  fib->SetDataLength(kind, length);
  extended = makeExtended;
  extraSize = kind == 37 ? 10 : 0;
  bytes.assign(length, 0);
  DByteWriter header(bytes.data(), bytes.size());
  if (extended) header.Put16(0, kExtendedMark);
  // The extra size is the last header word: offset 4 in the extended form, 2 in the 8-bit form.
  header.Put16(HeaderSize() - 2, extraSize);
  unsigned written = length;
  result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = buffer->WriteData(bytes.data(), &written);
  if (result == NO_ERROR) result = WriteCount(0);
  return result;
}

// The change file is flushed only if the table itself was written.
BrmResult DSttbf::Flush() {
  BrmResult result = buffer != nullptr ? buffer->Flush() : NO_ERROR;
  return result == NO_ERROR ? FlushChangeFile() : result;
}

BrmResult DSttbf::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  // Shifts in other streams do not move this table.
  if (buffer == nullptr || stream != tableStream) return NO_ERROR;
  return buffer->UpdateLocation(position, delta);
}

}  // namespace lettrino
