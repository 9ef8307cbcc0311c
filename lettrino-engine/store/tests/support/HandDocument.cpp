/*
 * Turns the story lengths and structure bytes a test has set into two real streams, then loads a
 * save state over them. Open lays the structures out in the table stream, records their positions
 * in the block, writes both and reads the block back. Stories and structures must therefore be set
 * before it. Afterwards shift notices go through the listener manager to the block and, by way of
 * the messenger, to the added objects. Change calls reach the objects in the order they were
 * added, then the save state, and stop at the first failure.
 */
#include "lettrino-engine/store/tests/support/HandDocument.h"

#include "lettrino-engine/store/DStream.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"
#include "platform/core/DByteView.h"

namespace lettrino::test {

namespace {
constexpr const char* kHandPrefix = "7";
constexpr uint32_t kShortCountAt = 32;
constexpr uint32_t kLongCountAt = 62;
constexpr uint32_t kLongsAt = 64;
constexpr uint32_t kPairCountAt = 152;
// The table stream starts with a few bytes no structure owns.
constexpr uint32_t kTableLead = 16;
}  // namespace

namespace {
// A stream over a new private temporary file.
DStream* NewHandStream() {
  // Returns null when the file cannot be set up; Open then reports generalErrNotInitialized.
  auto* stream = new DStream;
  VFile* file = stream->GetFile();
  if (file->Init() != NO_ERROR || file->Create() != NO_ERROR || file->Open(VFile::kReadWrite) != NO_ERROR) {
    stream->ReleaseStream();
    return nullptr;
  }
  return stream;
}

void DropHandStream(DStream* stream) {
  if (stream == nullptr) return;
  stream->GetFile()->Destroy();
  stream->ReleaseStream();
}
}  // namespace

HandDocument::HandDocument(const std::string& folder)
    : extender(folder), word(NewHandStream()), table(NewHandStream()) {}

// The listener manager belongs to the extender and holds plain pointers to the messenger and the
// block, so both are taken out before the members are destroyed.
HandDocument::~HandDocument() {
  DropHandStream(word);
  DropHandStream(table);
  if (registered) extender.GetListenerManager()->UnregisterListener(kChannelStreamShift, &messenger);
  if (registered) extender.GetListenerManager()->UnregisterListener(kChannelStreamShift, &fib);
  delete domains;
}

BrmResult HandDocument::Messenger::HandleMessage(uint32_t channel, IMessage* message) {
  (void)channel;
  if (message == nullptr) return generalErrNULLPointer;
  if (message->GetType() != kMessageShiftNotify) return NO_ERROR;
  auto* notice = static_cast<DStreamNotifyMessage*>(message);
  // The messenger points to the document's own vector, so objects added after Open are told of
  // shifts too. After a failure the remaining objects are not moved.
  for (DDataObject* object : *objects) {
    BrmResult result = object->ShiftDataPosition(notice->GetOrigin(), notice->GetChange(), notice->GetStream());
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult HandDocument::Open() {
  std::vector<uint8_t> block(wdFIB::kStoredSize, 0);
  DByteWriter writer(block.data(), block.size());
  writer.Put16(0, DFib::kIdentWord97);
  writer.Put16(2, 0xC1);
  writer.Put16(kShortCountAt, 14);
  writer.Put16(kLongCountAt, 22);
  for (const auto& story : stories) writer.Put32(kLongsAt + 4 * story.first, static_cast<uint32_t>(story.second));
  writer.Put16(kPairCountAt, wdFIB::kStoredPairs);
  std::vector<uint8_t> tableBytes(kTableLead, 0xEE);
  for (const auto& structure : structures) {
    const uint32_t at = wdFIB::kPairsOffset + 8 * structure.first;
    // The position is the table's size before the bytes are appended. With 16 lead bytes, a first
    // structure of 10 bytes gets position 16 and the next one 26. The map yields the structures in
    // order of kind, not in the order they were put.
    writer.Put32(at, static_cast<uint32_t>(tableBytes.size()));
    writer.Put32(at + 4, static_cast<uint32_t>(structure.second.size()));
    tableBytes.insert(tableBytes.end(), structure.second.begin(), structure.second.end());
  }
  if (word == nullptr || table == nullptr) return generalErrNotInitialized;
  unsigned written = 0;
  BrmResult result = word->GetFile()->Write(static_cast<unsigned>(block.size()), block.data(), &written);
  if (result == NO_ERROR)
    result = table->GetFile()->Write(static_cast<unsigned>(tableBytes.size()), tableBytes.data(), &written);
  if (result == NO_ERROR) result = fib.Read(word, 0);
  DListenerManager* listeners = extender.GetListenerManager();
  if (result == NO_ERROR) result = listeners->RegisterListener(kChannelStreamShift, &fib);
  if (result == NO_ERROR) result = listeners->RegisterListener(kChannelStreamShift, &messenger);
  // Set before the result is checked, so the destructor also unregisters after an Open that failed
  // halfway.
  registered = true;
  if (result != NO_ERROR) return result;
  domains = new DDomainManager(&fib);
  params.fib = &fib;
  params.listenerManager = listeners;
  params.domainManager = domains;
  params.genericChange = &changes;
  params.extender = &extender;
  params.tableStream = table;
  params.workingFilePrefix = kHandPrefix;
  params.changeNumber = 0;
  params.create = true;
  result = state.Load(&params, nullptr, nullptr);
  // The change log is already in params when the state loads, but is given the state only here,
  // after Load.
  changes.SetWordState(&state);
  return result;
}

BrmResult HandDocument::Start() {
  for (DDataObject* object : objects) {
    BrmResult result = object->StartChange();
    if (result != NO_ERROR) return result;
  }
  return state.StartChange();
}

BrmResult HandDocument::End() {
  for (DDataObject* object : objects) {
    BrmResult result = object->EndChange();
    if (result != NO_ERROR) return result;
  }
  return state.EndChange();
}

BrmResult HandDocument::Undo() {
  for (DDataObject* object : objects) {
    BrmResult result = object->Undo();
    if (result != NO_ERROR) return result;
  }
  return state.Undo();
}

BrmResult HandDocument::Redo() {
  for (DDataObject* object : objects) {
    BrmResult result = object->Redo();
    if (result != NO_ERROR) return result;
  }
  return state.Redo();
}

// Objects go first because flushing them can change the positions and lengths kept in the block,
// which is written last.
BrmResult HandDocument::Flush() {
  for (DDataObject* object : objects) {
    BrmResult result = object->Flush();
    if (result != NO_ERROR) return result;
  }
  return fib.Flush();
}

std::vector<uint8_t> HandDocument::Structure(uint32_t kind) {
  std::vector<uint8_t> out(fib.GetDataLength(kind));
  unsigned got = 0;
  // An empty structure is not read at all. After a short read the result is cut to the bytes
  // received, so a test sees the missing tail as a smaller size.
  if (!out.empty()) table->GetFile()->ReadAt(fib.GetDataPos(kind), static_cast<unsigned>(out.size()), out.data(), &got);
  out.resize(got);
  return out;
}

}  // namespace lettrino::test
