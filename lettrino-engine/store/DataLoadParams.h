// What the model hands every stored structure when it loads a document: the shared objects of the
// document and how the structures' working files are to be opened.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DFib.h"

class DListenerManager;
class IPlatformExtender;

namespace lettrino {

class DFib;
class DDomainManager;
class DGenericChange;
class DStream;
class DDataChangeMessage;
class LTNLocale;

struct DataLoadParams {
  DFib* fib = nullptr;
  // Stream buffers announce their size and shift notices on channel 2002 here.
  DListenerManager* listenerManager = nullptr;
  DDomainManager* domainManager = nullptr;
  // The general change log; its save-state pointer is set once every object is loaded.
  DGenericChange* genericChange = nullptr;
  IPlatformExtender* extender = nullptr;
  // The working copy of the table stream ("0Table" or "1Table").
  DStream* tableStream = nullptr;
  // The document's working-file identifier in decimal, which begins every working-file name; not owned.
  const char* workingFilePrefix = nullptr;
  // 0 for a document opened now; the saved current change number when working files are reopened.
  uint32_t changeNumber = 0;
  DDataChangeMessage* dataChangeMessage = nullptr;
  // True when the working files are created afresh, false when a suspended document's are reopened.
  bool create = true;
  const LTNLocale* locale = nullptr;
  // The directory of the table stream that the plexes and caches read when it is not the binary
  // block (a word package keeps its own); null: fib.
  IFib* fileInformation = nullptr;
  IFib* FileInformation() const { return fileInformation != nullptr ? fileInformation : fib; }
};

}  // namespace lettrino
