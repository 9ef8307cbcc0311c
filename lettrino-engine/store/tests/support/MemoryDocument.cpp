/*
 * Turns bytes laid out by hand into file-backed streams that store code can load from. Build
 * writes a header over the start of the word bytes, fills both streams, has the DFib read that
 * header back, registers it as a listener and then fills the load parameters. Those parameters
 * point into the object itself, so they hold only after a successful Build and while the object
 * lives.
 */
#include "lettrino-engine/store/tests/support/MemoryDocument.h"

#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/wdFIB.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lettrino::test {

namespace {

// The stream is returned even when a step failed, so the caller must keep and release it whatever
// the result says.
DStream* NewStream(const std::vector<uint8_t>& bytes, BrmResult* result) {
  auto* stream = new DStream;
  VFile* file = stream->GetFile();
  unsigned written = 0;
  *result = file->Init();
  if (*result == NO_ERROR) *result = file->Create();
  if (*result == NO_ERROR) *result = file->Open(VFile::kReadWrite);
  if (*result == NO_ERROR && !bytes.empty())
    *result = file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
  return stream;
}

void ReleaseStream(DStream* stream) {
  if (stream == nullptr) return;
  stream->GetFile()->Destroy();
  stream->ReleaseStream();
}

std::vector<uint8_t> StreamBytes(DStream* stream) {
  unsigned size = 0;
  stream->GetSize(&size);
  std::vector<uint8_t> bytes(size);
  unsigned got = 0;
  if (size > 0) stream->GetFile()->ReadAt(0, size, bytes.data(), &got);
  // Cut to the bytes really read, so a short read does not show up as trailing zeros.
  bytes.resize(got);
  return bytes;
}

}  // namespace

MemoryDocument::MemoryDocument(const std::string& folder) : extender(folder) {}

MemoryDocument::~MemoryDocument() {
  if (registered) extender.GetListenerManager()->UnregisterListener(2002, &fib);
  ReleaseStream(word);
  ReleaseStream(table);
}

BrmResult MemoryDocument::Build(std::vector<uint8_t> wordBytes, const std::vector<uint8_t>& tableBytes,
                                const std::map<uint32_t, wdFIBPair>& pairs, uint32_t fcMin, uint32_t fcMac) {
  if (wordBytes.size() < wdFIB::kStoredSize) wordBytes.resize(wdFIB::kStoredSize, 0);
  DByteWriter writer(wordBytes.data(), wdFIB::kStoredSize);
  // Whatever the caller put in the first 898 bytes is cleared here; only the bytes behind them
  // survive.
  for (size_t i = 0; i < wdFIB::kStoredSize; ++i) writer.Put8(i, 0);
  writer.Put16(0, 0xA5EC);
  writer.Put16(2, 0x00C1);
  writer.Put16(10, 0x0200);  // the table stream is "1Table"
  writer.Put32(24, fcMin);
  writer.Put32(28, fcMac);
  writer.Put16(32, 14);
  writer.Put16(62, 22);
  writer.Put16(152, wdFIB::kStoredPairs);
  for (const auto& pair : pairs) {
    // Pair 1 has its position at 154 + 8 = 162 and its length at 166. Pair 92, the last one let
    // through, ends at 154 + 8 * 93 = 898, exactly the end of the block.
    if (pair.first >= wdFIB::kStoredPairs) continue;
    writer.Put32(wdFIB::kPairsOffset + 8 * pair.first, pair.second.fc);
    writer.Put32(wdFIB::kPairsOffset + 8 * pair.first + 4, pair.second.lcb);
  }
  BrmResult result = NO_ERROR;
  word = NewStream(wordBytes, &result);
  if (result == NO_ERROR) table = NewStream(tableBytes, &result);
  if (result == NO_ERROR) result = fib.Read(word, 0);
  if (result == NO_ERROR) result = extender.GetListenerManager()->RegisterListener(2002, &fib);
  if (result != NO_ERROR) return result;
  registered = true;
  params.fib = &fib;
  params.listenerManager = extender.GetListenerManager();
  params.extender = &extender;
  params.tableStream = table;
  params.workingFilePrefix = "7";
  return NO_ERROR;
}

std::vector<uint8_t> MemoryDocument::WordBytes() { return StreamBytes(word); }
std::vector<uint8_t> MemoryDocument::TableBytes() { return StreamBytes(table); }

}  // namespace lettrino::test
