/*
 * Holds the position and length of each of the 26 data kinds in a table stream, and the text
 * counts of the stories, between a Load and a Flush. Load either reads them from the header at the
 * start of the stream or sets up a new one. From then on notices about shifted or resized data,
 * and the setters, change only the values in memory. Flush writes them back, so changes made after
 * the last Flush are not in the stream.
 */
#include "lettrino-engine/docx-parts/DXmlFib.h"

#include "package/messages/IMessage.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/IBrmShiftStream.h"

namespace lettrino {

namespace xml_fib {

// The kinds in the order of the header's pairs, which is also the order of their initial positions.
constexpr uint32_t kHeaderKinds[DXmlFib::kKindCount] = {98,  99,  110, 111, 113, 106, 107, 112, 100,
                                                        101, 102, 103, 104, 105, 108, 109, 114, 115,
                                                        116, 117, 118, 121, 119, 120, 96,  97};
// The counts follow the pairs: 26 * 8 = 208.
constexpr unsigned kCountsOffset = 8 * DXmlFib::kKindCount;

uint32_t ReadU32(const char* p) { return static_cast<uint32_t>(get_le32(p)); }
void WriteU32(uint32_t value, char* p) { put_le32(static_cast<int>(value), p); }

}  // namespace xml_fib

using namespace xml_fib;

BrmResult DXmlFib::Load(IBrmShiftStream* tableStream) {
  if (tableStream == nullptr) return generalErrInvalidParameter;
  stream = tableStream;
  char header[kHeaderSize] = {};
  unsigned size = 0;
  BrmResult rc = stream->GetSize(&size);
  if (rc == NO_ERROR) rc = stream->Seek(0, IBrmStream::kFromStart);
  if (rc != NO_ERROR) return rc;
  // A stream that can't hold a full header counts as new, and what it held is overwritten.
  if (size >= kHeaderSize) {
    unsigned count = 0;
    rc = stream->Read(kHeaderSize, header, &count);
    if (rc == NO_ERROR && count != kHeaderSize) rc = generalErrUnknownError;
    if (rc != NO_ERROR) return rc;
    Fill(header);
    // Added in 64 bits, because position 0xFFFFFFF0 with length 0x20 would wrap to 16 in 32 bits
    // and pass. A pair may end exactly at the end of the stream.
    for (uint32_t i = 0; i < kKindCount; ++i)
      if (static_cast<uint64_t>(positions[i]) + lengths[i] > size) return generalErrUnknownError;
    return NO_ERROR;
  }
  for (uint32_t i = 0; i < kKindCount; ++i) positions[i] = lengths[i] = 0;
  for (uint32_t& count : counts) count = 0;
  unsigned written = 0;
  // The header is still all zeros here; the initial positions reach the stream with the first
  // Flush.
  rc = stream->Write(kHeaderSize, header, &written);
  if (rc == NO_ERROR && written != kHeaderSize) rc = vfileErrOutOfStorageSpace;
  if (rc != NO_ERROR) return rc;
  SetInitialLayout();
  // Room for one byte for each kind after the header, matching the initial positions.
  return stream->SetSize(kNewStreamSize);
}

void DXmlFib::SetInitialLayout() {
  // Kinds get successive bytes in header order, not by number: 98 at 236, 110 at 238, 97 at 261.
  for (uint32_t i = 0; i < kKindCount; ++i) positions[kHeaderKinds[i] - kFirstKind] = kHeaderSize + i;
}

// Pairs stand in header order, the arrays are indexed by kind: the third pair, at byte 16, is kind
// 110 and goes to index 14. Layout is the exact reverse, so the two must change together.
void DXmlFib::Fill(const char* header) {
  for (uint32_t i = 0; i < kKindCount; ++i) {
    positions[kHeaderKinds[i] - kFirstKind] = ReadU32(header + 8 * i);
    lengths[kHeaderKinds[i] - kFirstKind] = ReadU32(header + 8 * i + 4);
  }
  for (uint32_t i = 0; i < kStoryCount; ++i) counts[i] = ReadU32(header + kCountsOffset + 4 * i);
}

void DXmlFib::Layout(char* header) const {
  for (uint32_t i = 0; i < kKindCount; ++i) {
    WriteU32(positions[kHeaderKinds[i] - kFirstKind], header + 8 * i);
    WriteU32(lengths[kHeaderKinds[i] - kFirstKind], header + 8 * i + 4);
  }
  for (uint32_t i = 0; i < kStoryCount; ++i) WriteU32(counts[i], header + kCountsOffset + 4 * i);
}

// Rewrites the whole header, whatever changed; before a Load has set the stream it gives
// generalErrNotInitialized.
BrmResult DXmlFib::Flush() {
  if (stream == nullptr) return generalErrNotInitialized;
  char header[kHeaderSize] = {};
  Layout(header);
  BrmResult rc = stream->Seek(0, IBrmStream::kFromStart);
  unsigned written = 0;
  if (rc == NO_ERROR) rc = stream->Write(kHeaderSize, header, &written);
  if (rc == NO_ERROR && written != kHeaderSize) rc = vfileErrOutOfStorageSpace;
  return rc;
}

BrmResult DXmlFib::HandleMessage(uint32_t channel, IMessage* message) {
  (void)channel;
  if (message == nullptr) return NO_ERROR;
  const unsigned type = message->GetType();
  if (type != kMessageShiftNotify && type != kMessageSizeNotify) return NO_ERROR;
  const auto* notice = static_cast<DStreamNotifyMessage*>(message);
  const uint32_t kind = notice->GetDataIdentifier();
  if (!ValidKind(kind)) return NO_ERROR;
  const uint32_t index = kind - kFirstKind;
  // A negative change works through unsigned wraparound: -4 becomes 0xFFFFFFFC, and 10 plus that
  // is 6.
  const auto delta = static_cast<uint32_t>(notice->GetChange());
  if (type == kMessageSizeNotify) {
    // A size notice moves no other kind, and a shift notice changes no length, so data that grows
    // needs both.
    lengths[index] += delta;
    return NO_ERROR;
  }
  const uint32_t from = positions[index];
  // Compared by current position, not by header order. Kinds at the same position as the shifted
  // one move as well, which the >= is for; the shifted kind itself stays.
  for (uint32_t i = 0; i < kKindCount; ++i)
    if (i != index && positions[i] >= from) positions[i] += delta;
  return NO_ERROR;
}

int32_t DXmlFib::GetTotalTextCount() const {
  uint32_t sum = 0;
  // Summed unsigned, where overflow wraps instead of being undefined.
  for (uint32_t count : counts) sum += count;
  return static_cast<int32_t>(sum);
}

// An unknown kind reads as 0, the same as a kind whose stored value is 0.
uint32_t DXmlFib::GetDataPos(uint32_t kind) const { return ValidKind(kind) ? positions[kind - kFirstKind] : 0; }
uint32_t DXmlFib::GetDataLength(uint32_t kind) const { return ValidKind(kind) ? lengths[kind - kFirstKind] : 0; }

void DXmlFib::SetDataPos(uint32_t kind, uint32_t value) {
  if (ValidKind(kind)) positions[kind - kFirstKind] = value;
}

void DXmlFib::SetDataLength(uint32_t kind, uint32_t value) {
  if (ValidKind(kind)) lengths[kind - kFirstKind] = value;
}

}  // namespace lettrino
