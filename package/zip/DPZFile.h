// A byte stream kept compressed in a working zip, cut into numbered parts of which at most two are
// unpacked at a time into working files (the windows).
//
// The stream's contents are its parts in order; every read, write, insertion and deletion works
// across part boundaries. The zip holds one deflated entry "ID_<id>" per part and the part list
// "ZipParts" (8 bytes per part: id, size, little-endian). A window is packed back only when it
// changed and its part is evicted, or at Close, so editing inside one part costs no compression.
// After Close the zip alone holds the contents and a new object opened on it reproduces them.
//
// Parts grow to m (half the configured size) by appending and to 2m by insertions before they are
// split. A zip whose part list does not agree with its entries is refused with
// generalErrUnknownError: after a crash the working zip is outside input.
//
// Small reads are served from a read-ahead block of each window (kReadAhead bytes read in one call
// of the file), so a reader walking a part a few kilobytes at a time costs one system call per block.
// Every change of a window's file goes through Window::Edit, which drops the block first.
#pragma once

#include <cstdint>
#include <memory>

#include "package/DVector.h"
#include "platform/core/IBrmShiftStream.h"
#include "platform/core/VFile.h"

struct PartiallyZippedPart {
  uint32_t id;  // 0: never written to the zip
  uint32_t size;
};

class DPZFile : public IBrmShiftStream {
 public:
  // The part index of a window that holds no part.
  static constexpr uint32_t kNoPart = 0x7ffe7ffe;
  // Bytes moved between windows, the zip and the stream at a time.
  static constexpr uint32_t kStep = 16384;
  // Bytes a window reads ahead for smaller reads; a read at least this long goes to the file directly.
  static constexpr uint32_t kReadAhead = 65536;

  DPZFile() = default;
  // Writes nothing back: Close first when the contents must survive.
  ~DPZFile() override = default;
  DPZFile(const DPZFile&) = delete;
  DPZFile& operator=(const DPZFile&) = delete;

  // Binds the working zip (the path of zip) and the two windows (null: a private temporary file)
  // and reads the part list. size is twice the largest part an append makes; at least 2.
  BrmResult Open(VFile* zip, uint32_t size, VFile* windowA, VFile* windowB);
  // Packs the changed windows, writes the part list, empties and closes the windows.
  BrmResult Close();

  unsigned AddRefStream() override;
  unsigned ReleaseStream() override;
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;
  BrmResult Insert(unsigned n, const void* data) override;
  BrmResult Delete(unsigned n) override;

  const DVector<PartiallyZippedPart>& GetParts() const { return parts; }
  // The part indexes the two windows hold (kNoPart for none).
  uint32_t GetWindowPart(int window) const { return windows[window].part; }

 private:
  struct Window {
    VFile file;
    uint32_t part = kNoPart;
    bool changed = false;
    // File bytes [aheadStart, aheadStart + aheadLength) as last read; valid until the file changes.
    std::unique_ptr<uint8_t[]> ahead;
    uint32_t aheadStart = 0;
    uint32_t aheadLength = 0;
    // The file, for a change of its bytes, size or position: the read-ahead block is dropped.
    VFile& Edit() {
      aheadLength = 0;
      return file;
    }
  };
  // Where a stream offset lies: the part's index and the offset of its first byte.
  struct Place {
    uint32_t index;
    uint32_t start;
  };

  bool IsOpen() const { return half != 0; }
  uint64_t TotalSize() const;
  BrmResult FindPart(uint32_t offset, Place* place) const;
  // The window holding the part of offset, unpacked when needed; marked changed for writing.
  BrmResult GetWorkingFile(uint32_t offset, bool forWriting, Window** window, Place* place);
  BrmResult LoadWorkingFile(uint32_t index, Window** window);
  Window* WindowOf(uint32_t index);
  BrmResult FlushFile(Window* window);
  void InvalidateWorkingFile(uint32_t index);
  BrmResult SplitZipPart(uint32_t index);
  BrmResult UnzipFilePart(Window* window, uint32_t index);
  BrmResult ZipFilePart(Window* window, uint32_t index);
  BrmResult UnzipZipParts();
  BrmResult CheckPartEntries();
  BrmResult ZipZipParts();
  BrmResult RemoveFileFromArchive(uint32_t id);
  BrmResult ZipHasContent(bool* content);
  BrmResult GetNextPartID(uint32_t* id) const;
  BrmResult FillN(uint32_t n);
  BrmResult WindowRead(Window* window, uint32_t at, uint32_t n, void* data);
  BrmResult ReadAhead(Window* window, uint32_t at, uint32_t n);
  BrmResult WindowWrite(Window* window, uint32_t at, uint32_t n, const void* data);

  unsigned references = 1;
  VFile zipFile;
  DVector<PartiallyZippedPart> parts;
  uint32_t position = 0;
  Window windows[2];
  uint32_t half = 0;  // m: the largest part an append makes
};
