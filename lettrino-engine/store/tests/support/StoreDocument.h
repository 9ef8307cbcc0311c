// Test support: a Word 97-2003 document opened into the store the way the model will open it. Its
// "WordDocument", table and "Data" streams are copied through the platform's compound-file functions
// into DStream working files, the file information block is read and listens on channel 2002, and
// shift notices reach every object added here as ShiftDataPosition, as the model's data messenger
// passes them on. WriteCopy puts the flushed streams into a copy of the document, keeping its other
// streams.
#pragma once

#include <string>
#include <vector>

#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/IListener.h"

namespace lettrino {

class DStream;

namespace test {

class StoreDocument {
 public:
  StoreDocument();
  ~StoreDocument();
  StoreDocument(const StoreDocument&) = delete;
  StoreDocument& operator=(const StoreDocument&) = delete;

  // Opens the document at path with its working files in folder (a private one), which the fake
  // extender serves. A file that is no
  // compound file or has no "WordDocument" stream gives wdmErrFileNotRecognized (a workbook
  // wdmErrFileIsWorkbook), a Word 6 or Word 95 document wdmErrFileIsTooOld, another identifier
  // wdmErrFileNotRecognized, an encrypted one wdmErrPasswordProtected; a damaged block its reader's code.
  BrmResult Open(const std::string& path, const std::string& folder);
  // Objects whose stream positions follow shift notices; not owned, removed before they go.
  void AddObject(DDataObject* object);
  void RemoveObject(DDataObject* object);
  // Flushes every added object, then the file information block.
  BrmResult Flush();
  // Copies the document to copyPath and replaces its three streams there with the working copies.
  BrmResult WriteCopy(const std::string& copyPath);

  DFib* Fib() { return &fib; }
  DStream* WordStream() { return wordStream; }
  DStream* TableStream() { return tableStream; }
  // Null when the document has no "Data" stream.
  DStream* DataStream() { return dataStream; }
  const char* TableStreamName() const { return tableName; }
  DListenerManager* Listeners() { return extender ? extender->GetListenerManager() : nullptr; }
  // Null before Open.
  FakeExtender* Extender() { return extender; }
  DDomainManager* Domains() { return domains; }
  // The load context: its file information block, listener manager, domain manager, extender, table
  // stream and prefix set, the change number 0 and the create flag.
  DataLoadParams* Params() { return &params; }

 private:
  class Messenger : public IListener {
   public:
    explicit Messenger(std::vector<DDataObject*>* objects) : objects(objects) {}
    BrmResult HandleMessage(uint32_t channel, IMessage* message) override;

   private:
    std::vector<DDataObject*>* objects;
  };

  BrmResult CopyStreams(const std::string& path);
  BrmResult Recognize();
  void Close();

  std::string documentPath;
  const char* tableName = "0Table";
  FakeExtender* extender = nullptr;
  DDomainManager* domains = nullptr;
  DFib fib;
  DStream* wordStream = nullptr;
  DStream* tableStream = nullptr;
  DStream* dataStream = nullptr;
  std::vector<DDataObject*> objects;
  Messenger messenger{&objects};
  bool registered = false;
  DataLoadParams params;
};

}  // namespace test
}  // namespace lettrino
