// What channel 2004 tells the views of the selection, and channel 2006 of bringing it into view.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "lettrino-engine/model/DSelection.h"
#include "package/messages/DMessage.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// The ranges of a story whose look changed with the selection; they are ordered.
class DSelectionChangeMessage : public DMessage {
 public:
  DSelectionChangeMessage() : DMessage(kMessageSelectionChange) {}

  uint32_t GetStory() const { return story; }
  void SetStory(uint32_t newStory) { story = newStory; }
  uint32_t GetSource() const { return source; }
  void SetSource(uint32_t newSource) { source = newSource; }
  uint32_t GetCount() const { return count; }
  const DRange* GetRanges() const { return ranges; }
  // Appends a range, growing the storage by 10 at a time up to limit ranges.
  BrmResult AddRange(DRange range, uint32_t limit);

 protected:
  ~DSelectionChangeMessage() override { std::free(ranges); }

 private:
  uint32_t story = 0;
  uint32_t count = 0;
  uint32_t room = 0;
  DRange* ranges = nullptr;
  uint32_t source = 0;
};

// Where the single insertion point is; the flag is false before a change that leaves none.
class DCursorChangeMessage : public DMessage {
 public:
  DCursorChangeMessage(uint32_t story, uint32_t position, bool flag, uint32_t source)
      : DMessage(kMessageCursorChange), story(story), position(position), flag(flag), source(source) {}

  uint32_t GetStory() const { return story; }
  uint32_t GetPosition() const { return position; }
  bool GetFlag() const { return flag; }
  uint32_t GetSource() const { return source; }

 private:
  uint32_t story;
  uint32_t position;
  bool flag;
  uint32_t source;
};

class DShowSelectionMessage : public DMessage {
 public:
  static constexpr uint32_t kShowSelection = 3;
  DShowSelectionMessage() : DMessage(kMessageShowSelection) {}
  uint32_t GetValue() const { return value; }

 private:
  uint32_t value = kShowSelection;
};

}  // namespace lettrino
