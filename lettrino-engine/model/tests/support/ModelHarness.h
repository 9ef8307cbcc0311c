// Test support: what the model tells the views, and editing gestures on the fake model made the way
// the editing operations make them (one linked change per gesture, the selection stored before and
// after it).
#pragma once

#include <string>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/model/tests/support/FakeWordModel.h"
#include "package/messages/IListener.h"

namespace lettrino::test {

// Every message of channels 2001 to 2006, as a line of text.
class MessageSpy : public IListener {
 public:
  explicit MessageSpy(DListenerManager* listeners) : listeners(listeners) {
    for (uint32_t channel = kChannelDeletion; channel <= kChannelShowSelection; ++channel)
      listeners->RegisterListener(channel, this);
  }
  ~MessageSpy() override {
    for (uint32_t channel = kChannelDeletion; channel <= kChannelShowSelection; ++channel)
      listeners->UnregisterListener(channel, this);
  }
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    std::string line;
    switch (message->GetType()) {
      case kMessageSelectionChange: {
        auto* m = static_cast<DSelectionChangeMessage*>(message);
        line = "select " + std::to_string(m->GetStory());
        for (uint32_t i = 0; i < m->GetCount(); ++i)
          line += " " + std::to_string(m->GetRanges()[i].start) + ".." + std::to_string(m->GetRanges()[i].end);
        break;
      }
      case kMessageCursorChange: {
        auto* m = static_cast<DCursorChangeMessage*>(message);
        line = "cursor " + std::to_string(m->GetStory()) + " " + std::to_string(m->GetPosition()) +
               (m->GetFlag() ? " on" : " off");
        break;
      }
      case kMessageDataChange: {
        auto* m = static_cast<DDataChangeMessage*>(message);
        dataChanges.push_back(Describe(m));
        line = "data";
        break;
      }
      default:
        if (channel == kChannelChange) return NO_ERROR;
        line = "type " + std::to_string(message->GetType());
    }
    log.push_back(line);
    return NO_ERROR;
  }
  // "story:pre..pre>post..post" for every record, then the flags.
  static std::string Describe(DDataChangeMessage* m) {
    std::string out;
    for (uint32_t story = 0; story < DDataChangeMessage::kStories; ++story)
      for (uint32_t i = 0; i < m->GetNumChangesForDomain(story); ++i) {
        DataChange* r = nullptr;
        m->GetDataChangeForDomainAndIndex(story, i, false, &r);
        out += std::to_string(story) + ":" + std::to_string(r->preStart) + ".." + std::to_string(r->preEnd) + ">" +
               std::to_string(r->postStart) + ".." + std::to_string(r->postEnd) + " ";
      }
    return out + "flags " + std::to_string(m->GetFlags()) + " kind " + std::to_string(m->GetKind());
  }
  void Clear() {
    log.clear();
    dataChanges.clear();
  }

  std::vector<std::string> log;
  std::vector<std::string> dataChanges;

 private:
  DListenerManager* listeners;
};

// Editing gestures in the current story.
class Editor {
 public:
  explicit Editor(FakeWordModel* model) : model(model) {}

  // Types text at the position, with the format byte given.
  BrmResult Type(uint32_t position, const std::u16string& text, char look = '0');
  // Removes count characters before the position (the backspace key).
  BrmResult Backspace(uint32_t position, uint32_t count);
  // Deletes the range.
  BrmResult Delete(uint32_t from, uint32_t to);
  // Formats every range of the set (one formatting run).
  BrmResult FormatRanges(const std::vector<DSelection>& ranges, char look);
  // Replaces every occurrence range, last first, keeping the selection maintained.
  BrmResult Replace(const std::vector<DSelection>& ranges, const std::u16string& text);
  // Ends the gesture: the selection after it is stored and the run ends.
  BrmResult EndGesture();

 private:
  BrmResult Begin(DataChangeType kind);
  BrmResult Select(const std::vector<DSelection>& set);
  uint32_t Doc(uint32_t position) const;

  FakeWordModel* model;
  uint32_t gestureChange = 0;
  bool inGesture = false;
};

}  // namespace lettrino::test
