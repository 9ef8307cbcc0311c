// The base of every XML part object of a presentation package: the part's working stream behind a
// stream buffer (no notices: the part re-bases its own offsets), a tokenizer over that buffer and, when
// changes are tracked, the part's change tracker. Every edit goes through InsertAndTrack and
// RemoveAndTrack, which journal the bytes in pieces of at most kPieceSize before changing the stream;
// Undo and Redo replay a change's diffs and tell the derived part after each one (ApplyUndoRedoShift).
// Destruction does not flush the buffer: the owner flushes what it keeps.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/parts/DDataObject.h"
#include "package/xml/DXMLTokenizer.h"

class DStreamBuffer;

namespace lanternarium {

class DXmlChangeTracker;
struct XmlDataLoadParams;

class DXmlDataObject : public DDataObject {
 public:
  static constexpr uint32_t kDefaultBufferSize = 4096;
  static constexpr uint32_t kDefaultFillPercent = 90;
  static constexpr uint32_t kPieceSize = 1024;
  // The buffer's channel: it sends nothing on it.
  static constexpr uint32_t kNoChannel = 0x7FFF7FFF;

  DXmlDataObject() = default;
  ~DXmlDataObject() override;

  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo(bool* changed) override;
  BrmResult Redo(bool* changed) override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult ShiftDataPosition(uint32_t, int32_t, IBrmShiftStream*) override { return NO_ERROR; }

  // Binds the part's stream (none: nothing is loaded), its buffer and, when tracking, its tracker.
  virtual BrmResult Load(XmlDataLoadParams* params);
  // Insert or remove bytes at the buffer's position, journalled first when tracking.
  virtual BrmResult InsertAndTrack(const char* bytes, uint32_t length);
  virtual BrmResult RemoveAndTrack(uint32_t length);
  // Called after each diff replayed by Undo or Redo: delta bytes inserted (> 0) or removed (< 0) at position.
  virtual BrmResult ApplyUndoRedoShift(uint32_t /*position*/, int32_t /*delta*/) { return NO_ERROR; }

  DStreamBuffer* GetStreamBuffer() const { return streamBuffer; }
  DXmlChangeTracker* GetChangeTracker() const { return tracker; }

 protected:
  DXMLTokenizer tokenizer;
  uint32_t bufferSize = kDefaultBufferSize;
  uint32_t fillPercent = kDefaultFillPercent;

 private:
  BrmResult CheckReplay(bool undo);
  BrmResult Replay(bool undo, bool* changed);

  DXmlChangeTracker* tracker = nullptr;
  DStreamBuffer* streamBuffer = nullptr;
  char* scratch = nullptr;
};

}  // namespace lanternarium
