// The base of every XML part of a word document's model: the part's stream behind a stream buffer,
// its change tracker and a tokenizer for the derived parts' parsing (through
// StreamBufferXMLCallback). Every edit of the part's XML passes through InsertAndTrack and
// RemoveAndTrack, which journal the bytes so that whole document changes can be undone and redone.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"
#include "package/xml/DXMLTokenizer.h"

class DStreamBuffer;

namespace lettrino {

class DXmlChangeTracker;
struct XmlDataLoadParams;

class DXmlDataObject : public DDataObject {
 public:
  static constexpr uint32_t kDefaultBufferSize = 4096;
  static constexpr uint32_t kDefaultBufferFill = 90;
  // The longest diff the tracker keeps, and the piece size of recorded edits.
  static constexpr uint32_t kPieceSize = 1024;
  // The stream buffer's data identifier in its notices.
  static constexpr uint32_t kDataIdentifier = 0x7fff7fff;

  DXmlDataObject() = default;
  ~DXmlDataObject() override;
  DXmlDataObject(const DXmlDataObject&) = delete;
  DXmlDataObject& operator=(const DXmlDataObject&) = delete;

  BrmResult UnLoad(bool discard) override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override { return Undo(nullptr); }
  BrmResult Redo() override { return Redo(nullptr); }
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  // A part owns its stream alone: no other object's bytes move it.
  BrmResult ShiftDataPosition(unsigned, int, const IBrmShiftStream*) override { return NO_ERROR; }

  // Binds the part's stream (none: only the kind is set), its stream buffer and its change file.
  virtual BrmResult Load(XmlDataLoadParams* params, unsigned kind);
  // *changed tells whether this part had edits in the change undone or redone.
  virtual BrmResult Undo(bool* changed);
  virtual BrmResult Redo(bool* changed);
  // Insert or remove bytes at the stream buffer's position, journalled in the open change.
  virtual BrmResult InsertAndTrack(const char* bytes, uint32_t length);
  virtual BrmResult RemoveAndTrack(uint32_t length);

  unsigned GetKind() const { return kind; }
  DStreamBuffer* GetStreamBuffer() const { return streamBuffer; }
  DXmlChangeTracker* GetChangeTracker() const { return tracker; }

 protected:
  DXMLTokenizer tokenizer;
  uint32_t bufferSize = kDefaultBufferSize;
  uint32_t bufferFill = kDefaultBufferFill;

 private:
  BrmResult Replay(bool undo, bool* changed);

  unsigned kind = 0;
  DXmlChangeTracker* tracker = nullptr;
  DStreamBuffer* streamBuffer = nullptr;
  char* removalBuffer = nullptr;
};

}  // namespace lettrino
