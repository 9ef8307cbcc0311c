/*
 * Takes a compound file apart into working streams, keeps those streams in step with edits, and
 * puts them back into a copy of the file. Open copies the main stream first, because its header
 * names the table stream to copy next, and only then reads the information block and registers the
 * two listeners. From there on shift notices run through the messenger to the added objects. To
 * save, Flush comes first and WriteCopy second, since WriteCopy takes the streams as they are.
 * Close undoes it all and also runs at the start of each Open.
 */
#include "lettrino-engine/store/tests/support/StoreDocument.h"

#include <cstring>
#include <strings.h>
#include <new>

#include "lettrino-engine/store/DStream.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {
namespace test {

namespace {

constexpr char kWordDocument[] = "WordDocument";
constexpr char kData[] = "Data";
constexpr char kPrefix[] = "1";
constexpr unsigned kCopyBuffer = 65536;

// The root storage of a compound file, closed when it goes.
class OpenStorage {
 public:
  // The body runs before the members are destroyed, so the storage is closed while its file still
  // exists.
  ~OpenStorage() {
    if (root != nullptr) OleCloseStorage(root);
  }
  BrmResult Open(const std::string& path, unsigned long mode) {
    BrmResult result = file.Init(path.c_str());
    return result == NO_ERROR ? OleOpenDocFile(&file, mode, &root) : result;
  }
  // Compound-file names are compared without regard to letter case; actual receives the stored one.
  bool Has(const char* name, std::string* actual = nullptr) {
    _oledir dir;
    // The walk ends at the first element that cannot be got, so an error on the way counts as "not
    // there".
    for (unsigned long n = 0; OleGetElement(root, n, &dir) == NO_ERROR; ++n) {
      if (dir.type != 2 || strncasecmp(dir.name, name, sizeof dir.name) != 0) continue;
      // The name may fill its array without a closing zero, hence the bounded length here and the
      // bounded comparison above.
      if (actual != nullptr) actual->assign(dir.name, strnlen(dir.name, sizeof dir.name));
      return true;
    }
    return false;
  }
  DHandleStruct* Root() { return root; }

 private:
  VFile file;
  DHandleStruct* root = nullptr;
};

// Copies the named stream of the storage into a new working file of that name.
BrmResult CopyIntoStream(OpenStorage* storage, const char* name, IPlatformExtender* extender, const std::string& fileName,
                         DStream** out) {
  // Holds the name as the file spells it, which may differ in case from the one asked for; the
  // flattening call is given this spelling.
  std::string streamName;
  if (!storage->Has(name, &streamName)) return wdmErrFileNotRecognized;
  auto* stream = new (std::nothrow) DStream;
  if (stream == nullptr) return wdmErrMemoryError;
  VFile* file = stream->GetFile();
  BrmResult result = extender->InitWorkingFile(file, fileName.c_str());
  if (result == NO_ERROR) result = file->Create();
  if (result == NO_ERROR) result = file->Open(VFile::kReadWrite);
  char* buffer = new (std::nothrow) char[kCopyBuffer];
  if (result == NO_ERROR && buffer == nullptr) result = wdmErrMemoryError;
  if (result == NO_ERROR) result = OleFlattenStream(storage->Root(), file, &streamName[0], buffer, kCopyBuffer);
  delete[] buffer;
  // The copying leaves the file position behind the data; Recognize reads from the current
  // position and needs the start.
  if (result == NO_ERROR) result = file->Seek(0u);
  if (result != NO_ERROR) {
    // On failure the working file goes too and *out stays untouched, so the member it points to
    // remains null and Close passes over it.
    file->Destroy();
    stream->ReleaseStream();
    return result;
  }
  *out = stream;
  return NO_ERROR;
}

void DropStream(DStream** stream) {
  if (*stream == nullptr) return;
  (*stream)->GetFile()->Destroy();
  (*stream)->ReleaseStream();
  *stream = nullptr;
}

}  // namespace

StoreDocument::StoreDocument() = default;

StoreDocument::~StoreDocument() { Close(); }

// Listeners are removed first, because their manager is reached through the extender deleted at
// the end. Each pointer is set to null, so a second call does nothing. The list of added objects
// is left as it is.
void StoreDocument::Close() {
  if (registered) {
    Listeners()->UnregisterListener(kChannelStreamShift, &messenger);
    Listeners()->UnregisterListener(kChannelStreamShift, &fib);
    registered = false;
  }
  DropStream(&wordStream);
  DropStream(&tableStream);
  DropStream(&dataStream);
  delete domains;
  domains = nullptr;
  delete extender;
  extender = nullptr;
}

// Size notices are accepted without action and other unknown types refused, so the cast below only
// sees shift notices. The first object that fails ends the round, and the objects behind it are
// not shifted.
BrmResult StoreDocument::Messenger::HandleMessage(uint32_t channel, IMessage* message) {
  (void)channel;
  if (message == nullptr) return generalErrNULLPointer;
  if (message->GetType() == kMessageSizeNotify) return NO_ERROR;
  if (message->GetType() != kMessageShiftNotify) return wdmErrBadDataListenerType;
  auto* notice = static_cast<DStreamNotifyMessage*>(message);
  for (DDataObject* object : *objects) {
    BrmResult result = object->ShiftDataPosition(notice->GetOrigin(), notice->GetChange(), notice->GetStream());
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult StoreDocument::Open(const std::string& path, const std::string& folder) {
  Close();
  documentPath = path;
  extender = new (std::nothrow) FakeExtender(folder);
  if (extender == nullptr) return wdmErrMemoryError;
  BrmResult result = CopyStreams(path);
  // Needs the word stream in place. The domain manager is made from this block further down, so it
  // comes after the read.
  if (result == NO_ERROR) result = fib.Read(wordStream, 0);
  if (result == NO_ERROR) result = Listeners()->RegisterListener(kChannelStreamShift, &fib);
  if (result == NO_ERROR) result = Listeners()->RegisterListener(kChannelStreamShift, &messenger);
  registered = true;
  if (result == NO_ERROR && (domains = new (std::nothrow) DDomainManager(&fib)) == nullptr) result = wdmErrMemoryError;
  // Filled in on failure too, when the table stream or domain manager may be null; use them only
  // if Open returned NO_ERROR.
  params.fib = &fib;
  params.listenerManager = Listeners();
  params.domainManager = domains;
  params.extender = extender;
  params.tableStream = tableStream;
  params.workingFilePrefix = kPrefix;
  params.changeNumber = 0;
  params.create = true;
  return result;
}

BrmResult StoreDocument::CopyStreams(const std::string& path) {
  OpenStorage storage;
  if (storage.Open(path, 0) != NO_ERROR) return wdmErrFileNotRecognized;
  if (!storage.Has(kWordDocument)) return storage.Has("Workbook") ? wdmErrFileIsWorkbook : wdmErrFileNotRecognized;
  const std::string base = std::string(kPrefix);
  BrmResult result = CopyIntoStream(&storage, kWordDocument, extender, base + "WdDoc.brm", &wordStream);
  // Sets tableName, so it must run before the table stream is looked up. A missing table stream is
  // an error, while a missing "Data" stream just leaves dataStream null.
  if (result == NO_ERROR) result = Recognize();
  if (result == NO_ERROR && !storage.Has(tableName)) result = wdmErrFileNotRecognized;
  if (result == NO_ERROR) result = CopyIntoStream(&storage, tableName, extender, base + "Table.brm", &tableStream);
  if (result == NO_ERROR && storage.Has(kData))
    result = CopyIntoStream(&storage, kData, extender, base + "Data.brm", &dataStream);
  return result;
}

// Reads 12 bytes because the flags are the 16-bit value at offset 10. The identifier is judged
// before the flags, so an old document is reported as too old even if its encryption bit is set.
BrmResult StoreDocument::Recognize() {
  uint8_t head[12] = {};
  unsigned got = 0;
  BrmResult result = wordStream->Read(sizeof head, head, &got);
  if (result == vfileErrEOF || (result == NO_ERROR && got < sizeof head)) return wdmErrFileNotRecognized;
  if (result != NO_ERROR) return result;
  const DByteView view(head, got);
  const uint16_t ident = view.U16(0);
  const uint16_t flags = view.U16(10);
  if (ident == DFib::kIdentWord6 || ident == DFib::kIdentWord95) return wdmErrFileIsTooOld;
  if (ident != DFib::kIdentWord97) return wdmErrFileNotRecognized;
  if ((flags & DFib::kFlagEncrypted) != 0) return wdmErrPasswordProtected;
  tableName = (flags & DFib::kFlagWhichTable) != 0 ? "1Table" : "0Table";
  return NO_ERROR;
}

// Null is dropped here, which lets Flush and the messenger use the entries unchecked.
void StoreDocument::AddObject(DDataObject* object) {
  if (object != nullptr) objects.push_back(object);
}

// Takes out one entry only, so an object added twice must be removed twice. Returning at once
// matters, as the erase invalidates the iterator.
void StoreDocument::RemoveObject(DDataObject* object) {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (*it != object) continue;
    objects.erase(it);
    return;
  }
}

// The information block comes last, and is not flushed at all if an object fails.
BrmResult StoreDocument::Flush() {
  for (DDataObject* object : objects) {
    BrmResult result = object->Flush();
    if (result != NO_ERROR) return result;
  }
  return fib.Flush();
}

BrmResult StoreDocument::WriteCopy(const std::string& copyPath) {
  if (wordStream == nullptr || tableStream == nullptr) return generalErrNotInitialized;
  VFile original;
  VFile copy;
  BrmResult result = original.Init(documentPath.c_str());
  if (result == NO_ERROR) result = copy.Init(copyPath.c_str());
  if (result == NO_ERROR) result = original.CopyTo(&copy);
  // Both files are closed before the copy is opened again as a compound file.
  original.Close();
  copy.Close();
  if (result != NO_ERROR) return result;
  OpenStorage storage;
  result = storage.Open(copyPath, 1);
  struct Replacement {
    const char* name;
    DStream* stream;
  };
  const Replacement replacements[] = {{kWordDocument, wordStream}, {tableName, tableStream}, {kData, dataStream}};
  for (const Replacement& r : replacements) {
    // Passes over an absent "Data" stream and, once a step has failed, everything that remains, so
    // the first error is the one returned.
    if (result != NO_ERROR || r.stream == nullptr) continue;
    std::string stored = r.name;
    storage.Has(r.name, &stored);
    // Writes out bytes still buffered in the working file before it is used as the source of the
    // new stream.
    result = r.stream->GetFile()->FlushBuffer();
    if (result == NO_ERROR) result = OleDeleteStream(storage.Root(), stored.c_str());
    if (result == NO_ERROR) result = OleCreateStream(storage.Root(), stored.c_str(), r.stream->GetFile());
  }
  return result;
}

}  // namespace test
}  // namespace lettrino
