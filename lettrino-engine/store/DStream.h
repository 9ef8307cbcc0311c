// The working copy of one stream of a word document ("WordDocument", the table stream or "Data"): a
// shift stream over a working file, and a small allocator of blocks for structures that are created
// or moved. Blocks given up are kept in a free list (in memory only) and handed out again whole.
#pragma once

#include <cstdint>

#include "package/messages/IListener.h"
#include "platform/core/IBrmShiftStream.h"
#include "platform/core/VFile.h"

namespace lettrino {

class DStream : public IBrmShiftStream, public IListener {
 public:
  struct FreeBlock {
    uint32_t start;
    uint32_t end;  // exclusive; {0, 0} once handed out again
  };

  DStream() = default;
  DStream(const DStream&) = delete;
  DStream& operator=(const DStream&) = delete;

  unsigned AddRefStream() override;
  // At the last reference the stream deletes itself: create it with new.
  unsigned ReleaseStream() override;
  BrmResult Read(unsigned n, void* data, unsigned* count) override;
  BrmResult Write(unsigned n, const void* data, unsigned* count) override;
  // Modes 1 and 2 are relative (the offset in two's complement); any other mode counts from the start.
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;
  BrmResult Insert(unsigned n, const void* data) override;
  BrmResult Delete(unsigned n) override;

  // A zero-filled block of size bytes; the stream is left at its start. A free block at least that
  // long (starting on a multiple of 512 when aligned) is used up whole unless appendOnly is set;
  // otherwise the block is appended, after padding to 512 when aligned.
  BrmResult RequestSpace(uint32_t size, bool aligned, bool appendOnly, uint32_t* position);
  BrmResult FreeSpace(uint32_t start, uint32_t length);
  // Takes back the free block of exactly that start and size, zero-filled; none found is no error.
  BrmResult ReclaimSpace(uint32_t size, uint32_t position);
  // Removes length bytes at position, moving the rest; the current position is kept.
  BrmResult RemoveSpace(uint32_t position, uint32_t length);
  // Appends zeros until the size is a multiple of alignment.
  BrmResult Pad(uint32_t alignment);

  // The working file, for the one who creates and opens it.
  VFile* GetFile() { return &file; }
  // Registered on the stream-shift channel, the free blocks follow every move of this stream's bytes
  // (those after the origin move by the change), so that a block never names live data.
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  uint32_t GetFreeBlockCount() const { return freeBlockCount; }
  const FreeBlock* GetFreeBlocks() const { return freeBlocks; }

 protected:
  // Frees the free list; the working file object closes its file.
  ~DStream() override;

 private:
  void MoveFreeBlocks(uint32_t origin, int32_t change);
  BrmResult WriteZeros(uint32_t size);

  int32_t refCount = 1;
  VFile file;
  FreeBlock* freeBlocks = nullptr;
  uint32_t freeBlockCount = 0;
};

}  // namespace lettrino
