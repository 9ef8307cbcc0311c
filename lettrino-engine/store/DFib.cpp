/*
 * Turns the stored bytes of the file information block into a wdFIB in memory and back. Read fills
 * the block, adds the extended pairs that the stored count announces and checks the story lengths.
 * The getters, setters and change notices then work on that copy, and Write puts it back at the
 * stream and position Read kept. Decode and the two Swap methods must agree on the offset of each
 * field. Kind 95 is an exception throughout, because its position and length are spread over two
 * pairs.
 */
#include "lettrino-engine/store/DFib.h"

#include <new>

#include "lettrino-engine/store/DStream.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {

// A pair is stored as two 32-bit values, fc and then lcb.
constexpr uint32_t kPairSize = 8;
// Kind 95 keeps its position and length in the position fields of these two pairs.
constexpr uint32_t kLvcPosPair = IFib::kFcLcbPlcfLvcPre10;
constexpr uint32_t kLvcLenPair = IFib::kFcLcbPlcfAsumy;
constexpr uint32_t kDroppedPairs[] = {8, 14, 30, 63, 64, 88};

// Reads exactly n bytes at offset of the stream; a short stream gives wdmErrUnknown.
BrmResult ReadFibBytes(DStream* stream, uint32_t offset, uint32_t n, uint8_t* into) {
  BrmResult result = stream->Seek(offset, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  unsigned got = 0;
  result = stream->Read(n, into, &got);
  // An end-of-file error and a short count both mean that the stream ended early, so they share
  // one code; other errors pass through.
  if (result == vfileErrEOF || (result == NO_ERROR && got != n)) return wdmErrUnknown;
  return result;
}

BrmResult WriteFibBytes(DStream* stream, uint32_t offset, uint32_t n, const uint8_t* from) {
  BrmResult result = stream->Seek(offset, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  unsigned written = 0;
  result = stream->Write(n, from, &written);
  // A short write that reports no error is turned into one, so Write does not take a partly
  // written block for a saved one.
  if (result == NO_ERROR && written != n) result = vfileErrOutOfStorageSpace;
  return result;
}

// The range is half open: a pair at 100 with length 20 holds 100 to 119 but not 120, and a pair of
// length 0 holds nothing. The sum is formed in 64 bits, so it cannot overflow.
bool Holds(const wdFIBPair& pair, int32_t position) {
  const int64_t start = static_cast<int32_t>(pair.fc);
  return start <= position && position < start + static_cast<int32_t>(pair.lcb);
}

}  // namespace

// The extended array hangs on the block and has to be released before it. The stream is not
// deleted here; it must outlive any later Write.
DFib::~DFib() {
  if (fib != nullptr) delete[] fib->extended;
  delete fib;
}

BrmResult DFib::HandleMessage(uint32_t channel, IMessage* message) {
  (void)channel;
  if (message == nullptr) return generalErrNULLPointer;
  const unsigned type = message->GetType();
  // The type is tested before the cast below, which is valid for these two notices.
  if (type != kMessageShiftNotify && type != kMessageSizeNotify) return wdmErrBadDataListenerType;
  auto* notice = static_cast<DStreamNotifyMessage*>(message);
  const auto origin = static_cast<int32_t>(notice->GetOrigin());
  if (type == kMessageShiftNotify) ShiftOffsets(origin, notice->GetChange());
  else UpdateDataLengths(origin, notice->GetChange());
  return NO_ERROR;
}

BrmResult DFib::Flush() {
  if (fib == nullptr) return generalErrNotInitialized;
  // Both steps change the copy in memory, so they must precede Write to reach the stream. The
  // dropped lengths stay 0 in memory afterwards.
  RemoveUnsupportedData();
  Finish();
  return Write();
}

// Relies on the story indexes being consecutive: the loop covers 3 to 10, which includes kCcpMcr
// although this class has no getter for it.
int32_t DFib::GetTotalTextCount() const {
  if (fib == nullptr) return 0;
  int64_t sum = 0;
  for (uint32_t i = kCcpText; i <= kCcpHdrTxbx; ++i) sum += fib->longWords[i];
  return static_cast<int32_t>(sum);
}

// Leaves out the main text: with 500 characters there and 12 in footnotes the sum is 12 and the
// answer is true.
bool DFib::HasSubDocuments() const {
  if (fib == nullptr) return false;
  int64_t sum = 0;
  for (uint32_t i = kCcpFtn; i <= kCcpHdrTxbx; ++i) sum += fib->longWords[i];
  return sum > 0;
}

void DFib::AdjustStory(StoryIndex index, int32_t delta) {
  if (fib == nullptr) return;
  // Unsigned addition lets a negative delta work by wraparound without signed overflow: 100 and
  // -30 give 70. The result is not checked, so the caller must not take off more than the story
  // holds.
  fib->longWords[index] = static_cast<int32_t>(static_cast<uint32_t>(fib->longWords[index]) + delta);
}

uint32_t DFib::GetDataPos(uint32_t kind) const {
  if (fib == nullptr || kind >= wdFIB::kDefinedPairs) return 0;
  return kind == kFcLcbLvc ? fib->defined[kLvcPosPair].fc : fib->defined[kind].fc;
}

// For kind 95 the length is the fc of the second pair; the lcb of that pair plays no part. An
// unknown kind gives 0, the same answer as an empty structure.
uint32_t DFib::GetDataLength(uint32_t kind) const {
  if (fib == nullptr || kind >= wdFIB::kDefinedPairs) return 0;
  return kind == kFcLcbLvc ? fib->defined[kLvcLenPair].fc : fib->defined[kind].lcb;
}

void DFib::SetDataPos(uint32_t kind, uint32_t value) {
  if (fib == nullptr || kind >= wdFIB::kDefinedPairs) return;
  if (kind == kFcLcbLvc) fib->defined[kLvcPosPair].fc = value;
  else fib->defined[kind].fc = value;
}

// Mirrors GetDataLength, including the detour for kind 95. An unknown kind or a missing block is
// ignored without an error.
void DFib::SetDataLength(uint32_t kind, uint32_t value) {
  if (fib == nullptr || kind >= wdFIB::kDefinedPairs) return;
  if (kind == kFcLcbLvc) fib->defined[kLvcLenPair].fc = value;
  else fib->defined[kind].lcb = value;
}

BrmResult DFib::Read(DStream* wordStream, uint32_t at) {
  if (wordStream == nullptr) return generalErrNULLPointer;
  // Write uses these two values later, so the block returns to where it came from.
  stream = wordStream;
  position = at;
  uint8_t* bytes = new (std::nothrow) uint8_t[wdFIB::kStoredSize];
  if (bytes == nullptr) return wdmErrMemoryError;
  if (fib == nullptr) fib = new (std::nothrow) wdFIB;
  BrmResult result = fib == nullptr ? wdmErrMemoryError : ReadFibBytes(stream, at, wdFIB::kStoredSize, bytes);
  if (result == NO_ERROR) result = Decode(bytes);
  delete[] bytes;
  // The stored count includes the fixed pairs, so just the excess lies behind the block:
  // kStoredPairs + 15 announces 15 extended pairs, or 120 bytes.
  if (result == NO_ERROR && fib->storedPairCount > wdFIB::kStoredPairs)
    result = ReadExtended(fib->storedPairCount - wdFIB::kStoredPairs);
  if (result == NO_ERROR) result = CheckStories();
  return result;
}

BrmResult DFib::Decode(const uint8_t* bytes) {
  const DByteView view(bytes, wdFIB::kStoredSize);
  fib->wIdent = view.U16(0);
  fib->nFib = view.U16(2);
  fib->nProduct = view.U16(4);
  fib->lid = view.U16(6);
  fib->pnNext = static_cast<int16_t>(view.U16(8));
  fib->flags = view.U16(10);
  fib->nFibBack = view.U16(12);
  fib->lKey = static_cast<int32_t>(view.U32(14));
  fib->envr = view.U8(18);
  fib->flags2 = view.U8(19);
  fib->chs = view.U16(20);
  fib->chsTables = view.U16(22);
  fib->fcMin = static_cast<int32_t>(view.U32(24));
  fib->fcMac = static_cast<int32_t>(view.U32(28));
  // The arrays join without a gap: sixteen 16-bit words fill 32 to 63, twenty-two 32-bit values
  // fill 64 to 151, and the pair count follows at 152. kCcpText, index 3, is thus at 64 + 12 = 76.
  for (uint32_t i = 0; i < wdFIB::kShortWords; ++i) fib->shortWords[i] = view.U16(32 + 2 * i);
  for (uint32_t i = 0; i < wdFIB::kLongWords; ++i) fib->longWords[i] = static_cast<int32_t>(view.U32(64 + 4 * i));
  fib->storedPairCount = view.U16(152);
  fib->definedCount = wdFIB::kDefinedPairs;
  for (uint32_t i = 0; i < wdFIB::kDefinedPairs; ++i) {
    const uint32_t offset = wdFIB::kPairsOffset + kPairSize * i;
    // Pairs from kStoredPairs up have no place in the fixed block. They start empty, live in
    // memory and are not written back.
    fib->defined[i] = i < wdFIB::kStoredPairs ? wdFIBPair{view.U32(offset), view.U32(offset + 4)} : wdFIBPair{0, 0};
  }
  // A repeated Read reuses the block, so the old array is released here; if ReadExtended then
  // fails, no pairs of the earlier read remain.
  delete[] fib->extended;
  fib->extended = nullptr;
  fib->extendedCount = 0;
  return NO_ERROR;
}

BrmResult DFib::ReadExtended(uint32_t count) {
  const uint32_t size = count * kPairSize;
  unsigned streamSize = 0;
  BrmResult result = stream->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  // Tested before the allocations, so a wrong count is refused before memory is requested for it.
  if (uint64_t{position} + wdFIB::kStoredSize + size > streamSize) return wdmErrUnknown;
  uint8_t* bytes = new (std::nothrow) uint8_t[size];
  auto* pairs = new (std::nothrow) wdFIBPair[count];
  if (bytes == nullptr || pairs == nullptr) result = wdmErrMemoryError;
  if (result == NO_ERROR) result = ReadFibBytes(stream, position + wdFIB::kStoredSize, size, bytes);
  if (result == NO_ERROR) {
    const DByteView view(bytes, size);
    for (uint32_t e = 0; e < count; ++e) pairs[e] = wdFIBPair{view.U32(kPairSize * e), view.U32(kPairSize * e + 4)};
    fib->extended = pairs;
    fib->extendedCount = count;
    // The block owns the array from here on. Clearing the local pointer makes the delete below
    // harmless; after a failure that delete releases the array.
    pairs = nullptr;
  }
  delete[] pairs;
  delete[] bytes;
  return result;
}

// A negative length is refused even if the others would outweigh it. The bound on the sum lets
// GetTotalTextCount narrow its result to 32 bits after a successful Read.
BrmResult DFib::CheckStories() const {
  int64_t sum = 0;
  for (uint32_t i = kCcpText; i <= kCcpHdrTxbx; ++i) {
    if (fib->longWords[i] < 0) return wdmErrUnknown;
    sum += fib->longWords[i];
  }
  return sum <= INT32_MAX ? NO_ERROR : wdmErrUnknown;
}

BrmResult DFib::CheckDataRange(uint32_t kind, uint32_t streamSize) const {
  if (fib == nullptr || kind >= wdFIB::kDefinedPairs) return wdmErrUnknown;
  // In 32 bits, position 0xFFFFFFF0 with length 0x20 would wrap to 0x10 and pass; here the end is
  // 0x100000010 and is refused.
  const uint64_t end = uint64_t{GetDataPos(kind)} + GetDataLength(kind);
  return end <= streamSize ? NO_ERROR : wdmErrUnknown;
}

// The counterpart of Decode: a field moved in one must move in the other. The pair count goes out
// as it was read, so it still matches the extended pairs written behind the block.
void DFib::SwapDefined97DataToFileFormat(const wdFIB* from, uint8_t* out) {
  DByteWriter writer(out, wdFIB::kStoredSize);
  writer.Put16(0, from->wIdent);
  writer.Put16(2, from->nFib);
  writer.Put16(4, from->nProduct);
  writer.Put16(6, from->lid);
  writer.Put16(8, static_cast<uint16_t>(from->pnNext));
  writer.Put16(10, from->flags);
  writer.Put16(12, from->nFibBack);
  writer.Put32(14, static_cast<uint32_t>(from->lKey));
  writer.Put8(18, from->envr);
  writer.Put8(19, from->flags2);
  writer.Put16(20, from->chs);
  writer.Put16(22, from->chsTables);
  writer.Put32(24, static_cast<uint32_t>(from->fcMin));
  writer.Put32(28, static_cast<uint32_t>(from->fcMac));
  for (uint32_t i = 0; i < wdFIB::kShortWords; ++i) writer.Put16(32 + 2 * i, from->shortWords[i]);
  for (uint32_t i = 0; i < wdFIB::kLongWords; ++i) writer.Put32(64 + 4 * i, static_cast<uint32_t>(from->longWords[i]));
  writer.Put16(152, from->storedPairCount);
  for (uint32_t i = 0; i < wdFIB::kStoredPairs; ++i) {
    writer.Put32(wdFIB::kPairsOffset + kPairSize * i, from->defined[i].fc);
    writer.Put32(wdFIB::kPairsOffset + kPairSize * i + 4, from->defined[i].lcb);
  }
}

void DFib::SwapPost97DataToFileFormat(const wdFIB* from, uint8_t* out) {
  DByteWriter writer(out, size_t{from->extendedCount} * kPairSize);
  for (uint32_t e = 0; e < from->extendedCount; ++e) {
    writer.Put32(kPairSize * e, from->extended[e].fc);
    writer.Put32(kPairSize * e + 4, from->extended[e].lcb);
  }
}

BrmResult DFib::Write() {
  if (fib == nullptr || stream == nullptr) return generalErrNotInitialized;
  uint8_t* bytes = new (std::nothrow) uint8_t[wdFIB::kStoredSize];
  if (bytes == nullptr) return wdmErrMemoryError;
  SwapDefined97DataToFileFormat(fib, bytes);
  BrmResult result = WriteFibBytes(stream, position, wdFIB::kStoredSize, bytes);
  delete[] bytes;
  if (result != NO_ERROR || fib->extendedCount == 0) return result;
  const uint32_t size = fib->extendedCount * kPairSize;
  bytes = new (std::nothrow) uint8_t[size];
  if (bytes == nullptr) return wdmErrMemoryError;
  SwapPost97DataToFileFormat(fib, bytes);
  result = WriteFibBytes(stream, position + wdFIB::kStoredSize, size, bytes);
  delete[] bytes;
  return result;
}

void DFib::Finish() {
  if (fib == nullptr) return;
  fib->flags |= kFlagComplex;
  // Offsets 36 and 40 are the third and fifth of the sixteen words at 32.
  fib->shortWords[2] = kCreatorMark;
  fib->shortWords[4] = kCreatorMark;
}

// Clears lengths and keeps positions. A pair of length 0 holds no position, so UpdateDataLengths
// does not make it grow again.
void DFib::RemoveUnsupportedData() {
  if (fib == nullptr) return;
  // Pairs 63 and 64 may be listed although they carry kind 95, because that kind uses their fc
  // halves and only lcb is cleared.
  for (uint32_t index : kDroppedPairs) fib->defined[index].lcb = 0;
  for (uint32_t e = 0; e < fib->extendedCount; ++e)
    if (e != kFcLcbExtendedInWordDocument) fib->extended[e].lcb = 0;
}

// Gives the pair as stored, without the detour GetDataPos makes for kind 95. Either output may be
// null.
void DFib::get_fc_lcb(FcLcbDefined index, uint32_t* fc, uint32_t* lcb) const {
  const wdFIBPair pair = fib != nullptr && index < wdFIB::kDefinedPairs ? fib->defined[index] : wdFIBPair{0, 0};
  if (fc != nullptr) *fc = pair.fc;
  if (lcb != nullptr) *lcb = pair.lcb;
}

void DFib::get_fc_lcb(FcLcbExtended index, uint32_t* fc, uint32_t* lcb) const {
  const wdFIBPair pair = fib != nullptr && index < fib->extendedCount ? fib->extended[index] : wdFIBPair{0, 0};
  if (fc != nullptr) *fc = pair.fc;
  if (lcb != nullptr) *lcb = pair.lcb;
}

// Pairs 63 and 64 carry kind 95, and 77 to 79 lie in the "WordDocument" stream.
bool DFib::Adjusted(uint32_t index) {
  // The fc of pair 64 is a length, so shifting it like a position would corrupt kind 95; the
  // callers treat that kind separately.
  return index != kLvcPosPair && index != kLvcLenPair && (index < 77 || index > 79);
}

// Moves structures that start strictly after the given position. With position 500 and delta 20,
// an fc of 501 becomes 521, while 500 stays, since that structure changes in length and not in
// place.
void DFib::ShiftOffsets(int32_t at, int32_t delta) {
  if (fib == nullptr || delta == 0) return;
  auto shift = [at, delta](uint32_t* fc) {
    if (static_cast<int32_t>(*fc) > at) *fc += static_cast<uint32_t>(delta);
  };
  for (uint32_t i = 0; i < wdFIB::kDefinedPairs; ++i)
    if (Adjusted(i)) shift(&fib->defined[i].fc);
  for (uint32_t e = 0; e < fib->extendedCount; ++e)
    if (e != kFcLcbExtendedInWordDocument) shift(&fib->extended[e].fc);
  shift(&fib->defined[kLvcPosPair].fc);
}

// Changes the length of a structure that contains the position: at 100 with length 20, a delta of
// 8 at 110 gives 28, while one at 120 changes nothing.
void DFib::UpdateDataLengths(int32_t at, int32_t delta) {
  if (fib == nullptr || delta == 0) return;
  for (uint32_t i = 0; i < wdFIB::kDefinedPairs; ++i)
    if (Adjusted(i) && Holds(fib->defined[i], at)) fib->defined[i].lcb += static_cast<uint32_t>(delta);
  for (uint32_t e = 0; e < fib->extendedCount; ++e)
    if (e != kFcLcbExtendedInWordDocument && Holds(fib->extended[e], at))
      fib->extended[e].lcb += static_cast<uint32_t>(delta);
  // Kind 95 is assembled into an ordinary pair so that Holds can test it; the new length goes back
  // to the fc it came from.
  const wdFIBPair lvc{fib->defined[kLvcPosPair].fc, fib->defined[kLvcLenPair].fc};
  if (Holds(lvc, at)) fib->defined[kLvcLenPair].fc += static_cast<uint32_t>(delta);
}

}  // namespace lettrino
