/*
 * Builds the byte records and the small document that the list table tests run on. The constructor
 * writes a FIB naming the two table ranges, reads it back, and ties the FIB, the change state and
 * the three tables together through shared parameters. When a table changes size, a shift message
 * reaches the FIB and, through the messenger, the three tables, so their positions stay in step.
 * Load comes first, edits go between Start and End, and Undo and Redo then move the tables and the
 * change state together. Table and Range flush before reading, so they return the bytes as stored.
 */
#include "lettrino-engine/store/lists/tests/ListTestDocument.h"

#include "package/stream/DStreamNotifyMessage.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/DByteView.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

namespace {

constexpr uint32_t kFibPairs = 93;
// The pairs follow directly behind their 2-byte count at 152.
constexpr uint32_t kFibPairsAt = 154;

// Pair n lies at 154 + 8 * n, position before length: the definitions (73) at 738, the overrides
// (74) at 746. Everything not written stays zero, so the other pairs are empty ranges.
std::vector<uint8_t> FibWithLists(uint32_t lstPosition, uint32_t lstLength, uint32_t lfoPosition,
                                  uint32_t lfoLength) {
  std::vector<uint8_t> bytes(kFibPairsAt + 8 * kFibPairs, 0);
  DByteWriter w(bytes.data(), bytes.size());
  w.Put16(0, DFib::kIdentWord97);
  w.Put16(2, 193);
  w.Put16(10, DFib::kFlagWhichTable);
  // The counts chain the blocks together: 34 + 14 * 2 = 62 is where the next count stands, and 64
  // + 22 * 4 = 152 is where the pair count stands.
  w.Put16(32, 14);
  w.Put16(62, 22);
  w.Put16(152, kFibPairs);
  w.Put32(kFibPairsAt + 8 * 73, lstPosition);
  w.Put32(kFibPairsAt + 8 * 73 + 4, lstLength);
  w.Put32(kFibPairsAt + 8 * 74, lfoPosition);
  w.Put32(kFibPairsAt + 8 * 74 + 4, lfoLength);
  return bytes;
}

}  // namespace

// Gives 28 bytes, with the lsid at 0, the nine styles from byte 8 and the flags at 26. Tests patch
// single styles by these offsets.
std::vector<uint8_t> Lstf(int32_t lsid, uint16_t istd, uint8_t flags) {
  TableBytes b;
  b.U32(static_cast<uint32_t>(lsid)).U32(0);
  for (int i = 0; i < 9; ++i) b.U16(istd);
  b.U8(flags).U8(0);
  return b.bytes;
}

std::vector<uint8_t> Lvl(int32_t start, uint8_t format, uint8_t flags, const std::u16string& text,
                         const std::vector<uint8_t>& papx, const std::vector<uint8_t>& chpx) {
  TableBytes b;
  b.U32(static_cast<uint32_t>(start)).U8(format).U8(flags);
  uint8_t positions[9] = {};
  size_t next = 0;
  for (size_t i = 0; i < text.size() && next < 9; ++i)
    if (text[i] < 9) positions[next++] = static_cast<uint8_t>(i + 1);
  for (uint8_t p : positions) b.U8(p);
  // The character grpprl's length comes first here, although the paragraph grpprl's data comes
  // first below. Both lengths are single bytes.
  b.U8(0).U32(0).U32(0).U8(static_cast<uint32_t>(chpx.size())).U8(static_cast<uint32_t>(papx.size())).U8(0).U8(0);
  // The text length counts characters, not bytes.
  b.Append(papx).Append(chpx).U16(static_cast<uint32_t>(text.size()));
  for (char16_t c : text) b.U16(c);
  return b.bytes;
}

// Gives 16 bytes with the override count at byte 12. The overrides themselves belong behind the
// last LFO, so the caller has to supply as many as announced here.
std::vector<uint8_t> Lfo(int32_t lsid, uint8_t overrides) {
  TableBytes b;
  b.U32(static_cast<uint32_t>(lsid)).Zeros(8).U8(overrides).Zeros(3);
  return b.bytes;
}

ListTestDocument::ListTestDocument(const std::vector<uint8_t>& tableBytes, uint32_t lstPosition,
                                   uint32_t lstLength, uint32_t lfoPosition, uint32_t lfoLength)
    : extender(officina::test::MakeTempDir()),
      word(FibWithLists(lstPosition, lstLength, lfoPosition, lfoLength)),
      table(tableBytes) {
  EXPECT_EQ(fib.Read(word.stream, 0), NO_ERROR);
  EXPECT_EQ(extender.GetListenerManager()->RegisterListener(kChannelStreamShift, &fib), NO_ERROR);
  EXPECT_EQ(extender.GetListenerManager()->RegisterListener(kChannelStreamShift, &messenger), NO_ERROR);
  params.fib = &fib;
  params.listenerManager = extender.GetListenerManager();
  params.extender = &extender;
  params.tableStream = table.stream;
  params.workingFilePrefix = "7";
  params.genericChange = &changes;
  state = std::make_unique<DWordState>();
  EXPECT_EQ(state->Load(&params, nullptr, nullptr), NO_ERROR);
  changes.SetWordState(state.get());
  // A level query goes from the LFO to its lsid and on to that list's records, so the level table
  // needs both siblings before it is used.
  lvl.SetSiblings(&lst, &lfo);
}

ListTestDocument::~ListTestDocument() {
  // The listener manager was given pointers to these two members, so they are taken off before the
  // members are destroyed.
  extender.GetListenerManager()->UnregisterListener(kChannelStreamShift, &messenger);
  extender.GetListenerManager()->UnregisterListener(kChannelStreamShift, &fib);
}

BrmResult ListTestDocument::Messenger::HandleMessage(uint32_t, IMessage* message) {
  // Other messages on the channel are none of the tables' business and count as handled.
  if (message == nullptr || message->GetType() != kMessageShiftNotify) return NO_ERROR;
  auto* notice = static_cast<DStreamNotifyMessage*>(message);
  DDataObject* objects[] = {&document->lfo, &document->lst, &document->lvl};
  for (DDataObject* object : objects) {
    BrmResult result = object->ShiftDataPosition(notice->GetOrigin(), notice->GetChange(), notice->GetStream());
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// The level table comes last: its data lies between the other two tables and is divided by their
// definitions. The first failure ends the loading and is returned.
BrmResult ListTestDocument::Load() {
  BrmResult result = lfo.Load(&params);
  if (result == NO_ERROR) result = lst.Load(&params);
  if (result == NO_ERROR) result = lvl.Load(&params);
  return result;
}

// The change state is started after the three tables, and not at all if one of them fails. End,
// Undo and Redo keep the same order.
BrmResult ListTestDocument::Start() {
  BrmResult result = lfo.StartChange();
  if (result == NO_ERROR) result = lst.StartChange();
  if (result == NO_ERROR) result = lvl.StartChange();
  return result == NO_ERROR ? state->StartChange() : result;
}

BrmResult ListTestDocument::End() {
  BrmResult result = lfo.EndChange();
  if (result == NO_ERROR) result = lst.EndChange();
  if (result == NO_ERROR) result = lvl.EndChange();
  return result == NO_ERROR ? state->EndChange() : result;
}

BrmResult ListTestDocument::Undo() {
  BrmResult result = lfo.Undo();
  if (result == NO_ERROR) result = lst.Undo();
  if (result == NO_ERROR) result = lvl.Undo();
  return result == NO_ERROR ? state->Undo() : result;
}

BrmResult ListTestDocument::Redo() {
  BrmResult result = lfo.Redo();
  if (result == NO_ERROR) result = lst.Redo();
  if (result == NO_ERROR) result = lvl.Redo();
  return result == NO_ERROR ? state->Redo() : result;
}

BrmResult ListTestDocument::Flush() {
  BrmResult result = lfo.Flush();
  if (result == NO_ERROR) result = lst.Flush();
  if (result == NO_ERROR) result = lvl.Flush();
  return result;
}

std::vector<uint8_t> ListTestDocument::Table() {
  EXPECT_EQ(Flush(), NO_ERROR);
  return table.Bytes(0, table.Size());
}

// Serves 73 and 74. The levels have no pair, so they can't be fetched this way. The FIB is read
// after the flush, when position and length match the stored bytes.
std::vector<uint8_t> ListTestDocument::Range(uint32_t kind) {
  EXPECT_EQ(Flush(), NO_ERROR);
  return table.Bytes(fib.GetDataPos(kind), fib.GetDataLength(kind));
}

}  // namespace lettrino::test
