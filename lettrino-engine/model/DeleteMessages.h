// Deletions of whole story entries (notes, comments, headers, text boxes) that an edit causes, sent
// on channel 2001 for the delete queue to carry out after the edit.
#pragma once

#include <cstdint>

#include "package/messages/DMessage.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/DList.h"

namespace lettrino {

class DDeleteMessageBase : public DMessage {
 public:
  uint32_t GetStory() const { return story; }

 protected:
  DDeleteMessageBase(uint32_t type, uint32_t story) : DMessage(type), story(story) {}

 private:
  uint32_t story;
};

// A range of a note or comment story.
class DDeleteMessage : public DDeleteMessageBase {
 public:
  DDeleteMessage(uint32_t story, uint32_t start, uint32_t end)
      : DDeleteMessageBase(kMessageDelete, story), start(start), end(end) {}

  uint32_t GetStart() const { return start; }
  uint32_t GetEnd() const { return end; }
  void SetStart(uint32_t value) { start = value; }
  void SetEnd(uint32_t value) { end = value; }

 protected:
  DDeleteMessage(uint32_t type, uint32_t story, uint32_t start, uint32_t end)
      : DDeleteMessageBase(type, story), start(start), end(end) {}

 private:
  uint32_t start;
  uint32_t end;
};

// The header text of sections: which section, and how many sections the range covers.
class DDeleteHeaderMessage : public DDeleteMessage {
 public:
  DDeleteHeaderMessage(uint32_t story, uint32_t start, uint32_t end, uint32_t section)
      : DDeleteMessage(kMessageDeleteHeader, story, start, end), section(section) {}

  uint32_t GetSection() const { return section; }
  uint32_t GetSectionCount() const { return sectionCount; }
  // The deletion reaches one section further back.
  void GrowBackwards() {
    --section;
    ++sectionCount;
  }
  void GrowForwards() { ++sectionCount; }

 private:
  uint32_t section;
  uint32_t sectionCount = 1;
};

// Text boxes of a story, by identifier.
class DDeleteTxbxMessage : public DDeleteMessageBase {
 public:
  explicit DDeleteTxbxMessage(uint32_t story) : DDeleteMessageBase(kMessageDeleteTxbx, story) {}

  DList<uint32_t>& GetIdentifiers() { return identifiers; }

 private:
  DList<uint32_t> identifiers;
};

}  // namespace lettrino
