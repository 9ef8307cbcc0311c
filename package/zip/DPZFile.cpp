/*
 * Presents a zip archive as one seekable, editable stream. The stream is a row of parts, each
 * deflated into its own entry, and at most two parts are unpacked at a time, each in a window
 * file. An access walks the part sizes to find the part at the position, unpacks it if no window
 * holds it and works on the window. A changed window is zipped back when it must take another
 * part, or at Close, which then writes the list of part ids and sizes that the next Open reads and
 * checks. The sizes in memory follow every edit at once, while the archive lags behind until a
 * flush.
 */
#include "package/zip/DPZFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/IntToText.h"
#include "platform/core/ZipErrors.h"

namespace {

constexpr char kPartListName[] = "ZipParts";
// A record is the part's id followed by its size, both u32 little-endian, in stream order.
constexpr uint32_t kPartRecordSize = 8;
constexpr int kDeflate = 8;
constexpr int kFastest = 1;

// "ID_" and the id in decimal.
struct PartName {
  // The longest name, "ID_2147483647", takes 14 bytes with its terminator.
  char text[16];
  explicit PartName(uint32_t id) {
    memcpy(text, "ID_", 3);
    char digits[12];
    // Ids fit an int: GetNextPartID never hands out more, and a loaded list with more is refused.
    BrmImplIToA(static_cast<int>(id), digits, 10);
    strcpy(text + 3, digits);
  }
};

// How the reader of a zip walks it: small reads and seeks between the directory's records.
enum class ZipAccess { kWriting, kReading };

// A zip I/O table over a VFile named by the working zip's path. A reading table goes through the
// file's buffer, so the directory walk of an open and a lookup costs a few system calls, not a few
// per entry.
struct ZipTable {
  VFile file;
  BrmZip::zlib_vfile_opaque_data_s opaque{};
  BrmZip::zlib_filefunc_def_s table{};
  ZipTable(const VFile& zip, ZipAccess access) {
    file.Init(&zip);
    if (access == ZipAccess::kReading) file.SetBufferSize(DPZFile::kStep);
    // The I/O table works through pointers into this object, so a ZipTable must stay where it was
    // built and outlive the zip handle opened on it.
    opaque.file = &file;
    BrmZip::fill_vfile_filefunc(&table, &opaque);
  }
};

BrmResult ZipResult(int result) { return result == BrmZip::kZipOk ? NO_ERROR : TranslateMiniZipErrToCoreErr(result); }

}  // namespace

// --- opening and closing -----------------------------------------------------------------------

BrmResult DPZFile::Open(VFile* zip, uint32_t size, VFile* windowA, VFile* windowB) {
  position = 0;
  if (zip == nullptr || size < 2) return generalErrInvalidParameter;
  if (IsOpen()) return generalErrInvalidParameter;
  BrmResult result = zipFile.Init(zip);
  if (result != NO_ERROR) return result;
  // Half is the size at which parts are cut. With a size of 200 it is 100: appending fills a part
  // up to 100 bytes, and insertions may stretch it to 200 before it is split. The minimum size of
  // 2 keeps half above 0, without which a split would make no progress.
  half = size >> 1;
  parts.Clear();
  bool content = false;
  result = ZipHasContent(&content);
  if (result == NO_ERROR && content) result = UnzipZipParts();
  if (result == NO_ERROR && parts.GetCount() > 0) result = CheckPartEntries();
  // The stream has at least one part even when empty, so that FindPart has a place for offset 0.
  // Id 0 marks a part that has no entry in the archive yet.
  if (result == NO_ERROR && parts.GetCount() == 0) result = parts.AddItem(PartiallyZippedPart{0, 0});
  VFile* given[2] = {windowA, windowB};
  for (int w = 0; w < 2 && result == NO_ERROR; ++w) {
    Window& window = windows[w];
    window.part = kNoPart;
    window.changed = false;
    result = given[w] != nullptr ? window.Edit().Init(given[w]) : window.Edit().Init();
    if (result == NO_ERROR) result = window.Edit().Create();
    if (result == NO_ERROR) result = window.Edit().Open(VFile::kReadWrite);
  }
  if (result != NO_ERROR) {
    half = 0;
    parts.Clear();
  }
  return result;
}

// The windows must be flushed before the list is written: flushing gives new parts their ids, and
// a listed part with bytes but id 0 would be refused by the next Open. A failure up to the writing
// of the list returns with the windows still open, so their bytes are kept and Close can be called
// again.
BrmResult DPZFile::Close() {
  if (!IsOpen()) return NO_ERROR;
  for (Window& window : windows) {
    BrmResult result = FlushFile(&window);
    if (result != NO_ERROR) return result;
  }
  BrmResult result = ZipZipParts();
  if (result != NO_ERROR) return result;
  for (Window& window : windows) {
    // Both windows are emptied and closed even if one fails; the first error is the one returned.
    BrmResult cut = window.Edit().SetFileSize(0);
    BrmResult closed = window.Edit().Close();
    if (result == NO_ERROR) result = cut != NO_ERROR ? cut : closed;
    window.part = kNoPart;
    window.changed = false;
  }
  half = 0;
  position = 0;
  return result;
}

// Tells the zip writers whether to add to an existing archive (mode 2) or create one (mode 0). A
// missing file counts as empty and is no error.
BrmResult DPZFile::ZipHasContent(bool* content) {
  *content = false;
  bool exists = false;
  BrmResult result = zipFile.Exists(&exists);
  if (result != NO_ERROR || !exists) return result;
  result = zipFile.Open(VFile::kReadOnly);
  if (result != NO_ERROR) return result;
  unsigned size = 0;
  result = zipFile.GetFileSize(&size);
  zipFile.Close();
  *content = size > 0;
  return result;
}

BrmResult DPZFile::UnzipZipParts() {
  ZipTable io(zipFile, ZipAccess::kReading);
  BrmZip::unzFile u = BrmZip::unzOpen2("vfile:", &io.table);
  if (u == nullptr) return NO_ERROR;  // no archive yet: a new stream
  BrmResult result = NO_ERROR;
  // An archive without the list entry leaves the part list empty, and Open then starts with a
  // single empty part.
  if (BrmZip::unzLocateFile(u, kPartListName, 1) == BrmZip::kZipOk && BrmZip::unzOpenCurrentFile(u) == BrmZip::kZipOk) {
    uint64_t total = 0;
    for (;;) {
      char record[kPartRecordSize];
      int got = BrmZip::unzReadCurrentFile(u, record, kPartRecordSize);
      // The reader fills a record from the inflated data unless the entry ends inside it.
      if (got == 0) break;
      // This also catches a negative result, which is the reader's error code.
      if (got != static_cast<int>(kPartRecordSize)) {
        result = generalErrUnknownError;
        break;
      }
      PartiallyZippedPart part{static_cast<uint32_t>(get_le32(record)), static_cast<uint32_t>(get_le32(record + 4))};
      total += part.size;
      // The sum is kept in 64 bits so that it cannot wrap before the comparison. Later code relies
      // on the limit when it narrows the total size to 32 bits.
      if (total > VFile::kLargestOffset || part.id > INT32_MAX) {
        result = generalErrUnknownError;
        break;
      }
      result = parts.AddItem(part);
      if (result != NO_ERROR) break;
    }
    // Closing an entry that was read to its end also reports a checksum mismatch, so a list that
    // reads smoothly can still fail here.
    if (BrmZip::unzCloseCurrentFile(u) != BrmZip::kZipOk && result == NO_ERROR) result = generalErrUnknownError;
  }
  BrmZip::unzClose(u);
  if (result != NO_ERROR) parts.Clear();
  return result;
}

// Every part with bytes has an entry of its own holding exactly its recorded size.
BrmResult DPZFile::CheckPartEntries() {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < parts.GetCount(); ++i) {
    // Bytes without an id have no entry to come from.
    if (parts[i].id == 0 && parts[i].size != 0) return generalErrUnknownError;
    if (parts[i].id != 0) ids.push_back(parts[i].id);
  }
  std::sort(ids.begin(), ids.end());
  // Two parts with one id would share an entry, and zipping one of them would replace the bytes of
  // the other. Sorting puts equal ids side by side for this test.
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return generalErrUnknownError;
  if (ids.empty()) return NO_ERROR;
  ZipTable io(zipFile, ZipAccess::kReading);
  BrmZip::unzFile u = BrmZip::unzOpen2("vfile:", &io.table);
  if (u == nullptr) return generalErrUnknownError;
  BrmZip::unzEnableOptimizedFileLookup(u);
  BrmResult result = NO_ERROR;
  for (uint32_t i = 0; i < parts.GetCount() && result == NO_ERROR; ++i) {
    if (parts[i].id == 0) continue;
    BrmZip::unz_file_info info;
    // Only the size in the archive's directory is compared here; UnzipFilePart counts the real
    // bytes when the part is unpacked. A part with an id must have its entry even if its size is
    // 0, since ZipFilePart writes an entry for an empty part too.
    if (BrmZip::unzLocateFile(u, PartName(parts[i].id).text, 1) != BrmZip::kZipOk ||
        BrmZip::unzGetCurrentFileInfo(u, &info, nullptr, 0, nullptr, 0, nullptr, 0) != BrmZip::kZipOk ||
        info.uncompressed_size != parts[i].size)
      result = generalErrUnknownError;
  }
  BrmZip::unzClose(u);
  return result;
}

BrmResult DPZFile::ZipZipParts() {
  const uint32_t count = parts.GetCount();
  if (count == 0) return NO_ERROR;
  std::vector<char> list(static_cast<size_t>(count) * kPartRecordSize);
  for (uint32_t i = 0; i < count; ++i) {
    put_le32(static_cast<int>(parts[i].id), &list[i * kPartRecordSize]);
    put_le32(static_cast<int>(parts[i].size), &list[i * kPartRecordSize + 4]);
  }
  bool content = false;
  BrmResult result = ZipHasContent(&content);
  if (result != NO_ERROR) return result;
  ZipTable io(zipFile, ZipAccess::kWriting);
  BrmZip::zipFile z = BrmZip::zipOpen2("vfile:", content ? 2 : 0, nullptr, &io.table);
  if (z == nullptr) return generalErrUnknownError;
  // A list read at Open, or written by an earlier Close of this object, is replaced.
  int r = BrmZip::zipDeleteFileInZip(z, kPartListName);
  if (r == BrmZip::kZipOk)
    r = BrmZip::zipOpenNewFileInZip(z, kPartListName, nullptr, nullptr, 0, nullptr, 0, nullptr, kDeflate, kFastest);
  if (r == BrmZip::kZipOk) r = BrmZip::zipWriteInFileInZip(z, list.data(), static_cast<unsigned>(list.size()));
  if (r == BrmZip::kZipOk) r = BrmZip::zipCloseFileInZip(z);
  // The archive is closed even after an error, because that ends the use of the handle. The
  // earlier error is the one reported.
  const int closed = BrmZip::zipClose(z, nullptr);
  if (closed != BrmZip::kZipOk) BrmZip::zipDiscard(z);
  return ZipResult(r != BrmZip::kZipOk ? r : closed);
}

// --- parts and windows -------------------------------------------------------------------------

uint64_t DPZFile::TotalSize() const {
  uint64_t total = 0;
  for (uint32_t i = 0; i < parts.GetCount(); ++i) total += parts[i].size;
  return total;
}

// An offset on a boundary belongs to the later part, and the end of the stream to the last part.
// With parts of 100 and 50 bytes, offset 99 is in part 0, 100 is in part 1 with start 100, 150 is
// still in part 1, and 151 is beyond the data. Empty parts before the last one are passed over.
BrmResult DPZFile::FindPart(uint32_t offset, Place* place) const {
  uint64_t start = 0;
  const uint32_t count = parts.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t end = start + parts[i].size;
    if (end > offset || (i + 1 == count && end == offset)) {
      *place = Place{i, static_cast<uint32_t>(start)};
      return NO_ERROR;
    }
    start = end;
  }
  return streamErrBeyondData;
}

DPZFile::Window* DPZFile::WindowOf(uint32_t index) {
  for (Window& window : windows) {
    if (window.part == index) return &window;
  }
  return nullptr;
}

// The window returned is good only until the next call that loads or splits a part, since that may
// reuse it.
BrmResult DPZFile::GetWorkingFile(uint32_t offset, bool forWriting, Window** window, Place* place) {
  BrmResult result = FindPart(offset, place);
  if (result != NO_ERROR) return result;
  *window = WindowOf(place->index);
  if (*window == nullptr) result = LoadWorkingFile(place->index, window);
  // Marked before the caller edits, so that even an edit that fails halfway is zipped back rather
  // than dropped.
  if (result == NO_ERROR && forWriting) (*window)->changed = true;
  return result;
}

// The neighbour of the requested part stays unpacked during sequential work.
BrmResult DPZFile::LoadWorkingFile(uint32_t index, Window** chosen) {
  // The second window is taken if only the first is in use, if the wanted part follows the first
  // window's part, or if it precedes that part without also following the second's. Otherwise the
  // first is taken. With parts 3 and 4 in the windows, a request for 5 replaces 3 and keeps 4; the
  // next, for 6, replaces 4 and keeps 5.
  Window& a = windows[0];
  Window& b = windows[1];
  const bool intoB =
      a.part != kNoPart && (b.part == kNoPart || index == a.part + 1 || (index + 1 == a.part && index != b.part + 1));
  Window* window = intoB ? &b : &a;
  // The old part's changes must reach the archive before its window is emptied. If that fails, the
  // window keeps its part and bytes.
  BrmResult result = FlushFile(window);
  if (result != NO_ERROR) return result;
  // Cleared before the file is overwritten, so a failed load leaves a window without a part
  // instead of one that claims half-loaded bytes.
  window->part = kNoPart;
  // An empty part may still have id 0 and so no entry to read.
  if (parts[index].size == 0) {
    result = window->Edit().SetFileSize(0);
  } else {
    result = UnzipFilePart(window, index);
  }
  if (result != NO_ERROR) return result;
  window->part = index;
  window->changed = false;
  *chosen = window;
  return NO_ERROR;
}

// The window stays assigned to its part afterwards. Its changed mark goes only on success, so a
// failed flush is tried again later.
BrmResult DPZFile::FlushFile(Window* window) {
  if (!window->changed || window->part == kNoPart) return NO_ERROR;
  BrmResult result = ZipFilePart(window, window->part);
  if (result == NO_ERROR) window->changed = false;
  return result;
}

// A part that is gone: a window holding it is left without a part, later parts move down one.
void DPZFile::InvalidateWorkingFile(uint32_t index) {
  for (Window& window : windows) {
    if (window.part == index) {
      window.part = kNoPart;
      // Unsaved changes are dropped on purpose, as their bytes are no longer in the stream.
      window.changed = false;
    } else if (window.part != kNoPart && window.part > index) {
      window.part -= 1;
    }
  }
}

BrmResult DPZFile::UnzipFilePart(Window* window, uint32_t index) {
  const PartiallyZippedPart part = parts[index];
  // A part with id 0 has never been zipped: if it has bytes, they exist only in a window.
  if (part.id == 0) return generalErrInvalidParameter;
  BrmResult result = window->Edit().SetFileSize(0);
  if (result == NO_ERROR) result = window->Edit().Seek(0u);
  if (result != NO_ERROR) return result;
  ZipTable io(zipFile, ZipAccess::kReading);
  BrmZip::unzFile u = BrmZip::unzOpen2("vfile:", &io.table);
  if (u == nullptr) return generalErrUnknownError;
  if (BrmZip::unzLocateFile(u, PartName(part.id).text, 1) != BrmZip::kZipOk ||
      BrmZip::unzOpenCurrentFile(u) != BrmZip::kZipOk) {
    BrmZip::unzClose(u);
    return generalErrUnknownError;
  }
  std::unique_ptr<uint8_t[]> step(new (std::nothrow) uint8_t[kStep]);
  if (!step) result = vfileErrMemoryError;
  uint64_t total = 0;
  while (result == NO_ERROR) {
    const int got = BrmZip::unzReadCurrentFile(u, step.get(), kStep);
    if (got == 0) break;
    total += got > 0 ? static_cast<uint64_t>(got) : 0;
    // Tested before writing, so an entry that inflates to more than its recorded size stops here
    // and its surplus does not reach the window file.
    if (got < 0 || total > part.size) {
      result = generalErrUnknownError;
      break;
    }
    result = window->Edit().Write(static_cast<unsigned>(got), step.get(), nullptr);
  }
  // A short or corrupt entry is damage, never bytes that disagree with the part list.
  if (BrmZip::unzCloseCurrentFile(u) != BrmZip::kZipOk && result == NO_ERROR) result = generalErrUnknownError;
  if (result == NO_ERROR && total != part.size) result = generalErrUnknownError;
  BrmZip::unzClose(u);
  return result;
}

BrmResult DPZFile::RemoveFileFromArchive(uint32_t id) {
  bool content = false;
  BrmResult result = ZipHasContent(&content);
  // An archive that is missing or empty has nothing to remove, which counts as success.
  if (result != NO_ERROR || !content) return result;
  ZipTable io(zipFile, ZipAccess::kWriting);
  BrmZip::zipFile z = BrmZip::zipOpen2("vfile:", 2, nullptr, &io.table);
  if (z == nullptr) return generalErrUnknownError;
  const int r = BrmZip::zipDeleteFileInZip(z, PartName(id).text);
  const int closed = BrmZip::zipClose(z, nullptr);
  if (closed != BrmZip::kZipOk) BrmZip::zipDiscard(z);
  return ZipResult(r != BrmZip::kZipOk ? r : closed);
}

// One more than the largest id in use: ids 1, 7 and 3 give 8. Once part 7 is deleted the next id
// is 4, and 7 can come up again later; that works because Delete removes the entry before it drops
// the part from the list.
BrmResult DPZFile::GetNextPartID(uint32_t* id) const {
  uint32_t largest = 0;
  for (uint32_t i = 0; i < parts.GetCount(); ++i) largest = std::max(largest, parts[i].id);
  if (largest >= INT32_MAX) return generalErrUnknownError;
  *id = largest + 1;
  return NO_ERROR;
}

BrmResult DPZFile::ZipFilePart(Window* window, uint32_t index) {
  uint32_t id = parts[index].id;
  // A part keeps its id for life, so its old entry must go before one of the same name is added.
  // From here until the new entry is finished, the window holds the only copy of the part.
  BrmResult result = id != 0 ? RemoveFileFromArchive(id) : GetNextPartID(&id);
  bool content = false;
  if (result == NO_ERROR) result = ZipHasContent(&content);
  if (result != NO_ERROR) return result;
  std::unique_ptr<uint8_t[]> step(new (std::nothrow) uint8_t[kStep]);
  if (!step) return vfileErrMemoryError;
  ZipTable io(zipFile, ZipAccess::kWriting);
  BrmZip::zipFile z = BrmZip::zipOpen2("vfile:", content ? 2 : 0, nullptr, &io.table);
  if (z == nullptr) return generalErrUnknownError;
  const PartName name(id);
  int r = BrmZip::zipOpenNewFileInZip(z, name.text, nullptr, nullptr, 0, nullptr, 0, nullptr, kDeflate, kFastest);
  // The length comes from the part list, not from the window file, so every edit of a window must
  // update the part's size before the next flush.
  const uint32_t size = parts[index].size;
  for (uint32_t at = 0; r == BrmZip::kZipOk && result == NO_ERROR && at < size; at += kStep) {
    const uint32_t n = std::min(kStep, size - at);
    result = WindowRead(window, at, n, step.get());
    if (result == NO_ERROR) r = BrmZip::zipWriteInFileInZip(z, step.get(), n);
  }
  if (r == BrmZip::kZipOk && result == NO_ERROR) r = BrmZip::zipCloseFileInZip(z);
  if (r != BrmZip::kZipOk || result != NO_ERROR) {
    // The partly written entry goes again; the window stays changed for a later try.
    BrmZip::zipDeleteFileInZip(z, name.text);
  }
  const int closed = BrmZip::zipClose(z, nullptr);
  if (closed != BrmZip::kZipOk) BrmZip::zipDiscard(z);
  if (result == NO_ERROR) result = ZipResult(r != BrmZip::kZipOk ? r : closed);
  // Stored only after the archive is closed without error. A new part whose zipping failed keeps
  // id 0 and asks for an id again on the next try.
  if (result == NO_ERROR) parts[index].id = id;
  return result;
}

// Large reads go straight to the file; small ones are served from a block kept per window. With a
// block of 512 bytes from offset 1000, a read of 100 at 1400 is copied from byte 400 of the block,
// while a read of 200 there ends at 1600, past 1512, and loads a new block. The block is right
// only while the file's bytes stay as they were read.
BrmResult DPZFile::WindowRead(Window* window, uint32_t at, uint32_t n, void* data) {
  if (n >= kReadAhead) {
    unsigned got = 0;
    BrmResult result = window->file.ReadAt(at, n, data, &got);
    if (result == NO_ERROR && got != n) result = generalErrUnknownError;
    return result;
  }
  const bool held = window->aheadLength > 0 && at >= window->aheadStart &&
                    static_cast<uint64_t>(at) + n <= static_cast<uint64_t>(window->aheadStart) + window->aheadLength;
  if (!held) {
    BrmResult result = ReadAhead(window, at, n);
    if (result != NO_ERROR) return result;
  }
  if (n > 0) memcpy(data, window->ahead.get() + (at - window->aheadStart), n);
  return NO_ERROR;
}

// The block from at, as far as the file goes; it must hold n bytes.
BrmResult DPZFile::ReadAhead(Window* window, uint32_t at, uint32_t n) {
  // The old block is given up first, so a failed read cannot leave a length that vouches for
  // overwritten bytes.
  window->aheadLength = 0;
  if (!window->ahead) {
    window->ahead.reset(new (std::nothrow) uint8_t[kReadAhead]);
    if (!window->ahead) return vfileErrMemoryError;
  }
  unsigned got = 0;
  BrmResult result = window->file.ReadAt(at, kReadAhead, window->ahead.get(), &got);
  // A block that meets the end of the file is shorter; only the bytes asked for must be there.
  if (result != NO_ERROR && result != vfileErrEOF) return result;
  if (got < n) return vfileErrEOF;
  window->aheadStart = at;
  window->aheadLength = got;
  return NO_ERROR;
}

// Leaves the part's recorded size alone; the caller adjusts it.
BrmResult DPZFile::WindowWrite(Window* window, uint32_t at, uint32_t n, const void* data) {
  BrmResult result = window->Edit().Seek(at);
  if (result == NO_ERROR) result = window->Edit().Write(n, data, nullptr);
  return result;
}

// The bytes beyond m move to a new part after index, held by the other window.
BrmResult DPZFile::SplitZipPart(uint32_t index) {
  // The part to split must already be unpacked. Its tail goes into the other window, whose own
  // part is therefore flushed first.
  Window* source = WindowOf(index);
  if (source == nullptr) return generalErrInvalidParameter;
  Window* target = source == &windows[0] ? &windows[1] : &windows[0];
  BrmResult result = FlushFile(target);
  if (result != NO_ERROR) return result;
  target->part = kNoPart;
  const uint32_t size = parts[index].size;
  // With half at 100, a part of 250 bytes becomes 100 and 150. A part of exactly 100 has no tail:
  // it stays as it is and an empty part is added after it, which is how Write gets room to append.
  const uint32_t tail = size > half ? size - half : 0;
  result = target->Edit().SetFileSize(0);
  if (result == NO_ERROR) result = target->Edit().Seek(0u);
  std::unique_ptr<uint8_t[]> step(new (std::nothrow) uint8_t[kStep]);
  if (result == NO_ERROR && !step) result = vfileErrMemoryError;
  for (uint32_t at = 0; result == NO_ERROR && at < tail; at += kStep) {
    const uint32_t n = std::min(kStep, tail - at);
    result = WindowRead(source, half + at, n, step.get());
    if (result == NO_ERROR) result = target->Edit().Write(n, step.get(), nullptr);
  }
  // The source is cut only after its tail has been copied to the other window.
  if (result == NO_ERROR && tail > 0) result = source->Edit().SetFileSize(half);
  if (result == NO_ERROR) result = parts.InsertItem(index + 1, PartiallyZippedPart{0, tail});
  if (result != NO_ERROR) return result;
  parts[index].size = size - tail;
  source->changed = source->changed || tail > 0;
  // Later parts move up one index here, but no window needs renumbering: there are only two, and
  // they now hold index and index + 1.
  target->part = index + 1;
  // The new part has id 0 and lives only in this window, so it must be zipped before the window is
  // reused.
  target->changed = true;
  return NO_ERROR;
}

// --- the stream --------------------------------------------------------------------------------

unsigned DPZFile::AddRefStream() { return ++references; }

unsigned DPZFile::ReleaseStream() {
  if (references == 0) return 0;
  if (--references == 0) {
    // The object is gone after this, so 0 is returned as a constant instead of reading the counter
    // again.
    delete this;
    return 0;
  }
  return references;
}

BrmResult DPZFile::Read(unsigned n, void* data, unsigned* count) {
  if (count != nullptr) *count = 0;
  if (!IsOpen()) return generalErrNotInitialized;
  if (data == nullptr && n != 0) return generalErrInvalidParameter;
  unsigned done = 0;
  BrmResult result = NO_ERROR;
  // Each pass serves the bytes that lie in one part. If a later pass fails, the position and count
  // still cover the bytes already delivered.
  while (done < n) {
    Window* window = nullptr;
    Place place{};
    result = GetWorkingFile(position, false, &window, &place);
    if (result != NO_ERROR) break;
    const uint32_t left = place.start + parts[place.index].size - position;
    const uint32_t take = std::min(n - done, left);
    // At the end of the stream FindPart still gives the last part, with nothing left in it. The
    // read then ends without an error and with a smaller count.
    if (take == 0) break;
    result = WindowRead(window, position - place.start, take, static_cast<uint8_t*>(data) + done);
    if (result != NO_ERROR) break;
    position += take;
    done += take;
  }
  if (count != nullptr) *count = done;
  return result;
}

BrmResult DPZFile::Write(unsigned n, const void* data, unsigned* count) {
  if (count != nullptr) *count = 0;
  if (!IsOpen()) return generalErrNotInitialized;
  if (data == nullptr && n != 0) return generalErrInvalidParameter;
  if (TotalSize() < position) return streamErrBeyondData;
  if (static_cast<uint64_t>(position) + n > VFile::kLargestOffset) return vfileErrOutOfStorageSpace;
  const auto* from = static_cast<const uint8_t*>(data);
  unsigned done = 0;
  BrmResult result = NO_ERROR;
  while (done < n) {
    Window* window = nullptr;
    Place place{};
    result = GetWorkingFile(position, true, &window, &place);
    if (result != NO_ERROR) break;
    PartiallyZippedPart& part = parts[place.index];
    const bool last = place.index + 1 == parts.GetCount();
    // The last part takes appended bytes up to m; a part made longer by insertions is split first.
    const uint32_t limit = last ? std::max(part.size, half) : part.size;
    // With half at 100 and a last part of 60 bytes, writing 70 at its end takes 40, finds no room
    // at 100, splits off an empty part and puts the other 30 there. In an earlier part the limit
    // is its own size, so the write goes on by overwriting the next part.
    const uint32_t take = std::min(n - done, place.start + limit - position);
    if (take == 0) {
      result = SplitZipPart(place.index);
      if (result != NO_ERROR) break;
      // The split inserted an item into the part list, so the part, its window and its start are
      // looked up again.
      continue;
    }
    result = WindowWrite(window, position - place.start, take, from + done);
    if (result != NO_ERROR) break;
    // Overwriting inside a part leaves its size alone; only writing past its end raises it.
    part.size = std::max(part.size, position + take - place.start);
    position += take;
    done += take;
  }
  if (count != nullptr) *count = done;
  return result;
}

// The position stays in front of the inserted bytes, unlike Write, which moves past what it wrote.
// On a boundary between two parts the bytes go to the start of the later one.
BrmResult DPZFile::Insert(unsigned n, const void* data) {
  if (!IsOpen()) return generalErrNotInitialized;
  if (n == 0 || data == nullptr) return generalErrInvalidParameter;
  if (TotalSize() + n > VFile::kLargestOffset) return vfileErrOutOfStorageSpace;
  Window* window = nullptr;
  Place place{};
  BrmResult result = GetWorkingFile(position, true, &window, &place);
  if (result == NO_ERROR) result = window->Edit().Seek(position - place.start);
  if (result == NO_ERROR) result = window->Edit().Insert(data, n);
  if (result != NO_ERROR) return result;
  parts[place.index].size += n;
  // With half at 100, a part grown to 450 is split into 100 and 350, then 350 into 100 and 250,
  // then 250 into 100 and 150. The last is not above 200, so the loop ends with parts of 100, 100,
  // 100 and 150.
  for (uint32_t index = place.index; parts[index].size > 2 * static_cast<uint64_t>(half); ++index) {
    result = SplitZipPart(index);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DPZFile::Delete(unsigned n) {
  if (!IsOpen()) return generalErrNotInitialized;
  const uint64_t total = TotalSize();
  if (position > total) return streamErrBeyondData;
  // A count that reaches past the end is cut down to the bytes that exist.
  n = static_cast<unsigned>(std::min<uint64_t>(n, total - position));
  // The position stays put, because the bytes behind the gap move up to it. With three parts of
  // 100, deleting 200 at position 50 takes 50 from the first, then the whole second part, now
  // starting at 50, and then the first 50 of the third.
  while (n > 0) {
    Place place{};
    BrmResult result = FindPart(position, &place);
    if (result != NO_ERROR) return result;
    const uint32_t size = parts[place.index].size;
    const uint32_t d = std::min(n, place.start + size - position);
    if (position == place.start && d == size) {
      // The whole part goes without being unpacked.
      if (parts[place.index].id != 0) result = RemoveFileFromArchive(parts[place.index].id);
      if (result == NO_ERROR) result = parts.DeleteItem(place.index);
      if (result != NO_ERROR) return result;
      // The window numbers must follow the list at once, or a window would be taken for the part
      // that moved into this index.
      InvalidateWorkingFile(place.index);
      // Without parts the stream is a new one again.
      if (parts.GetCount() == 0) result = parts.AddItem(PartiallyZippedPart{0, 0});
      if (result != NO_ERROR) return result;
    } else {
      Window* window = nullptr;
      result = GetWorkingFile(position, true, &window, &place);
      if (result == NO_ERROR) result = window->Edit().Seek(position - place.start);
      if (result == NO_ERROR) result = window->Edit().Remove(d);
      if (result != NO_ERROR) return result;
      // Never reaches 0: a deletion of all the part's bytes takes the other branch.
      parts[place.index].size -= d;
    }
    n -= d;
  }
  return NO_ERROR;
}

BrmResult DPZFile::FillN(uint32_t n) {
  // The empty parentheses make the array all zeros.
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[kStep]());
  if (!zeros) return vfileErrMemoryError;
  while (n > 0) {
    const uint32_t take = std::min(n, kStep);
    BrmResult result = Write(take, zeros.get(), nullptr);
    if (result != NO_ERROR) return result;
    n -= take;
  }
  return NO_ERROR;
}

BrmResult DPZFile::SetSize(unsigned size) {
  if (!IsOpen()) return generalErrNotInitialized;
  const uint32_t total = static_cast<uint32_t>(TotalSize());
  const uint32_t old = position;
  BrmResult result = NO_ERROR;
  if (size > total) {
    // Growing writes zeros from the old end, so the position is moved there first and restored
    // below.
    position = total;
    result = FillN(size - total);
  } else if (size < total) {
    position = size;
    result = Delete(total - size);
  }
  // The caller's position is kept unless it lies past the new end: shrinking from 300 to 120 with
  // the position at 200 leaves it at 120.
  position = std::min(old, size);
  return result;
}

BrmResult DPZFile::Seek(unsigned offset, SeekMode mode) {
  if (!IsOpen()) return generalErrNotInitialized;
  const uint32_t total = static_cast<uint32_t>(TotalSize());
  uint32_t base;
  switch (mode) {
    case kFromStart:
      base = 0;
      break;
    case kFromCurrent:
      base = position;
      break;
    case kFromEnd:
      base = total;
      break;
    default:
      return generalErrInvalidParameter;
  }
  // The addition wraps in 32 bits, so a backward move is passed as a negative number converted to
  // unsigned: at position 10, an offset of 0xFFFFFFFC leads to 6.
  const uint32_t target = base + offset;
  // Seeking past the end extends the stream with zeros, so the position does not pass the last
  // byte's end.
  if (target > total) {
    BrmResult result = SetSize(target);
    if (result != NO_ERROR) return result;
  }
  position = target;
  return NO_ERROR;
}

BrmResult DPZFile::Tell(unsigned* out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = position;
  return NO_ERROR;
}

// Needs no open stream: Close keeps the part list, so the size can be asked for until another Open
// replaces the list.
BrmResult DPZFile::GetSize(unsigned* size) {
  if (size == nullptr) return generalErrInvalidParameter;
  *size = static_cast<unsigned>(TotalSize());
  return NO_ERROR;
}

BrmResult DPZFile::Copy(IBrmStream*) { return generalErrNotImplemented; }
