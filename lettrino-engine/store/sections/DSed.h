// The section descriptors: one range of main-document positions per section, with the position of
// the section's property exceptions (SEPX: a 16-bit size and that many grpprl bytes) in the main stream.
// A section that goes with its break takes its header stories with it: the deletion is announced on
// the deletion channel for the model to carry out after the edit.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DRangePlex.h"

class DListenerManager;

namespace lettrino {

class DHdd;
class DStream;
struct DataLoadParams;

// A section descriptor in memory.
struct wdSED {
  uint16_t fn = 0;
  uint16_t reserved1 = 0;
  uint32_t fcSepx = 0;  // 0xFFFFFFFF: no property exceptions
  uint16_t fnMpr = 0;
  uint16_t reserved2 = 0;
  uint32_t fcMpr = 0;
};
static_assert(sizeof(wdSED) == 16, "the plex's memory form of a section descriptor");

class DSed : public DRangePlex {
 public:
  static constexpr uint32_t kDataKind = 6;
  static constexpr uint32_t kNoSepx = 0xFFFFFFFFu;
  // The largest grpprl a section's property exceptions may hold.
  static constexpr uint32_t kMaxSepxSize = 704;

  BrmResult Load(const DataLoadParams* params, DStream* mainStream);

  // Reads the grpprl stored at fc of the main stream: its size and bytes into buffer, which holds
  // capacity bytes. A size past the buffer or bytes past the stream: wdmErrUnknown, nothing copied.
  BrmResult GetGrpprlByOffset(uint32_t fc, uint16_t* size, uint8_t* buffer, uint32_t capacity) const;
  // The section's descriptor and its range of main-document positions.
  BrmResult GetSection(uint32_t index, uint32_t* first, uint32_t* end, wdSED* sed) const;

  // The header plex whose blocks belong to the sections (block i + 1 to section i); without one a
  // section goes alone.
  void SetHeaderStories(DHdd* plex) { headers = plex; }

  // Removes CP index (1 to n), so section index − 1 merges into the next one; when its header block
  // holds stories, their deletion is announced first (not while undo or redo replay it: the replay
  // restores the header plex itself). A failed announcement keeps the section.
  BrmResult DeleteAt(uint32_t index) override;
  // Announces the deletion of header block index: story, its CPs as stored, the block, one block.
  BrmResult EnqueueSubdocDelete(uint32_t index);
  BrmResult Undo() override;
  BrmResult Redo() override;

 private:
  using DRangePlex::Load;
  // The range plex's undo or redo, without announcements.
  BrmResult Replay(bool undo);

  DStream* main = nullptr;
  DHdd* headers = nullptr;
  DListenerManager* listeners = nullptr;
  bool replaying = false;
};

}  // namespace lettrino
