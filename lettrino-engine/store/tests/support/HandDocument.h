// Test support: a word document built by hand for the store's unit tests. The "WordDocument" stream
// holds only a file information block (story lengths and structure pairs as the test sets them),
// the table stream the structures' bytes one after another; the block listens on channel 2002 and
// shift notices reach every added object, as the model's data messenger passes them. A save state
// and the general change log number the changes; Start, End, Undo and Redo drive the added objects
// and then the save state, as the messenger does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/messages/IListener.h"

namespace lettrino {
class DStream;
}

namespace lettrino::test {

class HandDocument {
 public:
  // Working files go to folder (a private one).
  explicit HandDocument(const std::string& folder);
  ~HandDocument();
  HandDocument(const HandDocument&) = delete;
  HandDocument& operator=(const HandDocument&) = delete;

  // Before Open: a story length (DFib::StoryIndex) and a structure's bytes for pair kind.
  void SetStory(uint32_t index, int32_t length) { stories[index] = length; }
  void PutStructure(uint32_t kind, const std::vector<uint8_t>& bytes) { structures[kind] = bytes; }
  // Writes both streams, reads the block and loads the save state.
  BrmResult Open();

  // Objects driven by Start, End, Undo, Redo and Flush and told of shifts; not owned.
  void AddObject(DDataObject* object) { objects.push_back(object); }
  BrmResult Start();
  BrmResult End();
  BrmResult Undo();
  BrmResult Redo();
  // Flushes every object, then the block.
  BrmResult Flush();

  // The bytes the block records for kind in the table stream.
  std::vector<uint8_t> Structure(uint32_t kind);

  DataLoadParams* Params() { return &params; }
  DFib* Fib() { return &fib; }
  DStream* Table() { return table; }
  DGenericChange* Changes() { return &changes; }
  DWordState* State() { return &state; }
  FakeExtender* Extender() { return &extender; }

 private:
  class Messenger : public IListener {
   public:
    explicit Messenger(std::vector<DDataObject*>* objects) : objects(objects) {}
    BrmResult HandleMessage(uint32_t channel, IMessage* message) override;

   private:
    std::vector<DDataObject*>* objects;
  };

  FakeExtender extender;
  DStream* word;
  DStream* table;
  DFib fib;
  DDomainManager* domains = nullptr;
  DGenericChange changes;
  DWordState state;
  std::vector<DDataObject*> objects;
  Messenger messenger{&objects};
  std::map<uint32_t, int32_t> stories;
  std::map<uint32_t, std::vector<uint8_t>> structures;
  DataLoadParams params;
  bool registered = false;
};

}  // namespace lettrino::test
