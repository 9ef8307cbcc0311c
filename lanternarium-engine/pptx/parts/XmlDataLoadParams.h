// The load contexts of the presentation package's part objects.
#pragma once

#include <cstdint>

class DListenerManager;
class IPlatformModelExtender;

namespace lanternarium {

class DXmlStream;
class IXmlChangeFiles;
class IXmlChangeJournal;

// The model's load context of one part.
struct DataLoadParams {
  // The model listener manager (the platform extender's).
  DListenerManager* listenerManager = nullptr;
  IPlatformModelExtender* extender = nullptr;
  // The part's working stream, the key under which the working-file manager keeps its change file;
  // null: nothing to load.
  DXmlStream* stream = nullptr;
  // The journal's active change id when the part is loaded.
  uint32_t activeChangeId = 0;
  // The document's working-file prefix.
  const char* uniqueId = nullptr;
  uint32_t flag = 1;
};

struct XmlDataLoadParams {
  DataLoadParams* dataLoadParams = nullptr;
  IXmlChangeJournal* journal = nullptr;
  // Finds and creates the part's change file (the working-file manager).
  IXmlChangeFiles* changeFiles = nullptr;
  // The part's name in the package, borrowed.
  const char* partName = nullptr;
  // Edits are journalled; without, they only change the stream.
  bool trackChanges = true;
};

}  // namespace lanternarium
