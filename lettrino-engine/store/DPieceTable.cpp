/*
 * Maps character positions to byte positions in the text stream through an ordered list of pieces,
 * and records edits so that they can be undone and redone. Piece i runs from cps[i] to cps[i + 1],
 * so cps has one element more than pcds. An edit moves all later positions, which is held back as
 * one pending shift: RawCp adds it on reading and ShiftPieces writes it in. Edits run between
 * StartChange and EndChange and leave records in the change file, which Undo reads backwards and
 * Redo forwards from the current file position.
 */
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/host/IPlatformExtender.h"

#include <algorithm>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace piecetable {

// A full record is a token, a 4-byte position, 2 bytes of flags, a 4-byte file position and the
// token again: 12 bytes. A deletion split has only the two tokens and the position: 6.
constexpr uint32_t kRecordSize = 12;
constexpr uint32_t kSplitRecordSize = 6;

// The size of a record of the type a token names; 0 for a token no record has.
uint32_t RecordSize(uint8_t token) {
  // The mask takes off the first and last marks, so that the type alone decides the size.
  switch (token & 0x3F) {
    case DPieceTable::kInsertSplit:
    case DPieceTable::kInsert:
    case DPieceTable::kDelete:
      return kRecordSize;
    case DPieceTable::kDeletionSplit:
      return kSplitRecordSize;
    case DPieceTable::kEmpty:
      // The marker counts only as one exact byte; the same type with other marks has no size and
      // is refused by the readers.
      return token == DPieceTable::kEmptyChangeMarker ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace piecetable

// Only the change file is closed here. The table is not written, so Flush has to come first if it
// is to be kept.
DPieceTable::~DPieceTable() { UnLoad(false); }

BrmResult DPieceTable::Load(DataLoadParams* params, uint32_t textStreamSize) {
  if (!params || !params->fib || !params->tableStream) return generalErrInvalidParameter;
  clxPosition = params->fib->GetDataPos(IFib::kFcLcbClx);
  clxLength = params->fib->GetDataLength(IFib::kFcLcbClx);
  if (clxLength == 0) return wdmErrNoPieceTablePresentOnOpen;
  unsigned streamSize = 0;
  BrmResult result = params->tableStream->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  // Compared by subtraction, because position plus length could wrap in 32 bits.
  if (clxPosition > streamSize || clxLength > streamSize - clxPosition) return wdmErrUnknowCLXType;
  std::vector<uint8_t> clx(clxLength);
  unsigned got = 0;
  result = params->tableStream->Seek(clxPosition, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = params->tableStream->Read(clxLength, clx.data(), &got);
  if (result != NO_ERROR) return result;
  if (got != clxLength) return wdmErrUnknowCLXType;
  // The stream and FIB pointers are set only once the CLX is accepted. The change file comes last
  // and is placed just after change changeNumber, ready for the next undo or redo.
  result = LoadClx(clx.data(), clx.size(), textStreamSize);
  if (result != NO_ERROR) return result;
  tableStream = params->tableStream;
  fib = params->fib;
  genericChange = params->genericChange;
  changes.Place(params->extender, params->workingFilePrefix, kChangeFileName);
  result = changes.Open(params->create);
  return result == NO_ERROR ? SeekToChange(params->changeNumber) : result;
}

BrmResult DPieceTable::CreateDefaultPieceTable(DStream* stream, DFib* block) {
  if (stream == nullptr || block == nullptr || block->GetFib() == nullptr) return generalErrInvalidParameter;
  // The 21 bytes are a type byte, a 4-byte length, two 4-byte positions and one 8-byte descriptor.
  // The length field of 16 covers the positions and the descriptor.
  constexpr uint32_t kDefaultClxSize = 21;
  uint8_t clx[kDefaultClxSize] = {};
  DByteWriter writer(clx, sizeof clx);
  writer.Put8(0, 2);
  writer.Put32(1, 16);
  writer.Put32(5, 0);
  // The single piece is one character longer than the text count, so it is not empty even when
  // that count is 0.
  writer.Put32(9, static_cast<uint32_t>(block->GetTotalTextCount()) + 1);
  writer.Put16(13, 0x0060);
  // One-byte text is stored as twice its byte position plus the compressed bit: an fcMin of 2048
  // becomes 4096 with that bit set.
  writer.Put32(15, (static_cast<uint32_t>(block->GetFib()->fcMin) * 2) | 0x40000000u);
  writer.Put16(19, 0);
  uint32_t position = 0;
  unsigned written = 0;
  BrmResult result = stream->RequestSpace(kDefaultClxSize, false, false, &position);
  if (result == NO_ERROR) result = stream->Seek(position, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = stream->Write(kDefaultClxSize, clx, &written);
  if (result != NO_ERROR) return result;
  block->SetDataPos(IFib::kFcLcbClx, position);
  block->SetDataLength(IFib::kFcLcbClx, kDefaultClxSize);
  return NO_ERROR;
}

// Everything is parsed into new vectors and swapped in at the end, so a CLX that is refused leaves
// the current table as it was.
BrmResult DPieceTable::LoadClx(const uint8_t* clx, size_t size, uint32_t textStreamSize) {
  if (!clx && size) return generalErrInvalidParameter;
  const DByteView view(clx, size);
  size_t at = 0;
  for (;;) {
    const uint8_t* type = view.At(at, 1);
    if (!type) return wdmErrUnknowCLXType;
    if (*type == 2) break;
    if (*type != 1) return wdmErrUnknowCLXType;
    uint32_t skip = 0;
    // Type 1 blocks precede the piece table, each with a 16-bit length: one of length 10 takes 13
    // bytes. They are stepped over here and kept as raw bytes for SerializeClx.
    if (!view.U16(at + 1, &skip) || !view.Has(at + 3, skip)) return wdmErrUnknowCLXType;
    at += 3 + skip;
  }
  uint32_t length = 0;
  // n pieces need n + 1 positions of 4 bytes and n descriptors of 8, which is 12n + 4: 16 bytes
  // for one piece, 28 for two, and 4 for an empty table.
  if (!view.U32(at + 1, &length) || length < 4 || (length - 4) % 12 != 0) return wdmErrUnknowCLXType;
  const size_t array = at + 5;
  if (!view.Has(array, length)) return wdmErrUnknowCLXType;
  const uint32_t n = (length - 4) / 12;
  std::vector<uint32_t> newCps(size_t{n} + 1);
  std::vector<wdPCD> newPcds(n);
  for (uint32_t i = 0; i <= n; ++i) {
    newCps[i] = view.U32(array + 4 * size_t{i});
    // Equal positions are allowed and mean an empty piece; falling ones would break the binary
    // searches.
    if (i && newCps[i] < newCps[i - 1]) return wdmErrUnknowCLXType;
  }
  const size_t descriptors = array + 4 * (size_t{n} + 1);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t d = descriptors + 8 * size_t{i};
    wdPCD& pcd = newPcds[i];
    pcd.flags = view.U16(d);
    pcd.fc = view.U32(d + 2);
    pcd.prm = view.U16(d + 6);
    // Worked out in 64 bits, since a 32-bit sum could wrap and pass the test.
    const uint64_t end = uint64_t{pcd.FirstByte()} + uint64_t{newCps[i + 1] - newCps[i]} * pcd.BytesPerChar();
    if (end > textStreamSize) return wdmErrUnknowCLXType;
  }
  propertyModifiers.assign(clx, clx + at);
  propertyModifierSize = static_cast<uint32_t>(at);
  cps.swap(newCps);
  pcds.swap(newPcds);
  pieceCount = n;
  // A shift or cached index that belonged to the former table must not be applied to the new one.
  pendingIndex = kNotSet;
  pendingAmount = 0;
  cachedIndex = kNotSet;
  ComputeLowestTextPosition();
  return NO_ERROR;
}

BrmResult DPieceTable::BindChangeFile(VFile* file, uint32_t changeNumber) {
  BrmResult result = changes.Adopt(file);
  return result == NO_ERROR ? SeekToChange(changeNumber) : result;
}

BrmResult DPieceTable::UnLoad(bool remove) { return changes.Close(remove); }

// Positions are read through RawCp, so the output includes a shift that is still pending, and the
// table does not have to be settled first.
std::vector<uint8_t> DPieceTable::SerializeClx() const {
  const uint32_t length = GetPieceArrayLength();
  std::vector<uint8_t> out(propertyModifiers.size() + 5 + length);
  DByteWriter writer(out.data(), out.size());
  size_t at = 0;
  for (uint8_t byte : propertyModifiers) writer.Put8(at++, byte);
  writer.Put8(at, 2);
  writer.Put32(at + 1, length);
  at += 5;
  for (uint32_t i = 0; i <= pieceCount; ++i) writer.Put32(at + 4 * size_t{i}, RawCp(i));
  at += 4 * (size_t{pieceCount} + 1);
  for (uint32_t i = 0; i < pieceCount; ++i) {
    writer.Put16(at + 8 * size_t{i}, pcds[i].flags);
    writer.Put32(at + 8 * size_t{i} + 2, pcds[i].fc);
    writer.Put16(at + 8 * size_t{i} + 6, pcds[i].prm);
  }
  return out;
}

BrmResult DPieceTable::Flush() {
  BrmResult result = FlushChangeFile();
  if (result != NO_ERROR || !fib) return result;
  const std::vector<uint8_t> clx = SerializeClx();
  const auto size = static_cast<uint32_t>(clx.size());
  uint32_t position = clxPosition;
  // A table of the same size is rewritten in place. Otherwise new space is requested and written
  // before the old is freed, so a failed write leaves the FIB pointing at the old table.
  if (size != clxLength) {
    result = tableStream->RequestSpace(size, false, false, &position);
    if (result != NO_ERROR) return result;
  }
  unsigned written = 0;
  result = tableStream->Seek(position, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = tableStream->Write(size, clx.data(), &written);
  if (result != NO_ERROR) return result;
  if (position != clxPosition) {
    result = tableStream->FreeSpace(clxPosition, clxLength);
    clxPosition = position;
    clxLength = size;
    fib->SetDataPos(IFib::kFcLcbClx, position);
    fib->SetDataLength(IFib::kFcLcbClx, size);
  }
  return result;
}

BrmResult DPieceTable::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  // Only a CLX strictly behind the position in the same stream moves: for a shift of 50 at 100,
  // one at 200 goes to 250 and one at 100 stays.
  if (fib && stream == tableStream && clxPosition > position) clxPosition += delta;
  return NO_ERROR;
}

// --- the deferred shift -----------------------------------------------------------------------

uint32_t DPieceTable::RawCp(uint32_t index) const {
  const uint32_t cp = cps[index];
  // From pendingIndex on, cps alone is out of date, so positions are read through here. A negative
  // amount works too, because the unsigned addition wraps to the right value.
  return pendingIndex != kNotSet && index >= pendingIndex ? cp + static_cast<uint32_t>(pendingAmount) : cp;
}

void DPieceTable::StoreShift(uint32_t index, int32_t amount) {
  // Edits at the same index add up: three characters typed one by one become a single shift of 3.
  // Only one shift can be pending, so one at another index is written in first.
  if (pendingIndex == index) {
    pendingAmount += amount;
    return;
  }
  ShiftPieces();
  pendingIndex = index;
  pendingAmount = amount;
}

void DPieceTable::ShiftPieces() {
  if (pendingIndex != kNotSet) {
    // The loop includes pieceCount, because the end of the last piece is stored there.
    for (uint32_t i = pendingIndex; i <= pieceCount; ++i) cps[i] += static_cast<uint32_t>(pendingAmount);
  }
  pendingIndex = kNotSet;
  pendingAmount = 0;
  cachedIndex = kNotSet;
}

BrmResult DPieceTable::InsertAt(uint32_t index, uint32_t cp, const wdPCD& pcd) {
  if (index > pieceCount) return wdmErrPieceIndexOutOfRange;
  // The given cp is a current position and must not be shifted again. When it goes in at or before
  // the start of the shift, that start moves up by one; behind it, the shift has to be written in
  // first.
  if (pendingIndex != kNotSet) {
    if (pendingIndex < index) ShiftPieces();
    else ++pendingIndex;
  }
  cps.insert(cps.begin() + index, cp);
  pcds.insert(pcds.begin() + index, pcd);
  ++pieceCount;
  cachedIndex = kNotSet;
  if (pcd.FirstByte() < lowestTextPosition) lowestTextPosition = pcd.FirstByte();
  return NO_ERROR;
}

BrmResult DPieceTable::DeleteAt(uint32_t index) {
  if (index >= pieceCount) return wdmErrPieceIndexOutOfRange;
  if (pendingIndex != kNotSet) {
    // When the piece's start and end both lie before the shift, the shift's start just moves down
    // by one. The test for 2 keeps the subtraction from wrapping.
    if (pendingIndex >= 2 && index <= pendingIndex - 2) --pendingIndex;
    else ShiftPieces();
  }
  cps.erase(cps.begin() + index);
  pcds.erase(pcds.begin() + index);
  --pieceCount;
  cachedIndex = kNotSet;
  return NO_ERROR;
}

// last is included. Afterwards the piece before first reaches to where the piece after last
// begins.
BrmResult DPieceTable::DeleteEntries(uint32_t first, uint32_t last) {
  if (first > last || last >= pieceCount) return wdmErrPieceIndexOutOfRange;
  ShiftPieces();
  cps.erase(cps.begin() + first, cps.begin() + last + 1);
  pcds.erase(pcds.begin() + first, pcds.begin() + last + 1);
  pieceCount -= last - first + 1;
  cachedIndex = kNotSet;
  return NO_ERROR;
}

void DPieceTable::ComputeLowestTextPosition() {
  // kNotSet stands for no pieces and relies on being larger than the byte positions compared with
  // it. Deleting pieces does not raise the value again.
  lowestTextPosition = kNotSet;
  for (const wdPCD& pcd : pcds) {
    if (pcd.FirstByte() < lowestTextPosition) lowestTextPosition = pcd.FirstByte();
  }
}

// --- mapping ---------------------------------------------------------------------------------

uint32_t DPieceTable::CP2FC(uint32_t cp, const wdPCD& pcd, uint32_t firstCp) {
  // In a piece that starts at cp 10 and byte 2048, cp 14 maps to 2052 with one byte per character
  // and to 2056 with two.
  return pcd.FirstByte() + (cp - firstCp) * pcd.BytesPerChar();
}

BrmResult DPieceTable::GetPieceIndex(uint32_t cp, uint32_t* index) {
  if (!index) return generalErrInvalidParameter;
  if (pieceCount == 0) return wdmErrPieceIndexOutOfRange;
  // The cached piece is tested against cp again, so an outdated index costs a search but does not
  // give a wrong piece.
  if (cacheEnabled && cachedIndex < pieceCount && RawCp(cachedIndex) <= cp && cp < RawCp(cachedIndex + 1)) {
    *index = cachedIndex;
    return NO_ERROR;
  }
  // Binary search for the last piece beginning at or before cp that is not empty at cp.
  uint32_t low = 0, high = pieceCount;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    // Going on past pieces that end at or before cp skips the empty ones: with positions 0, 4, 4,
    // 10, cp 4 gives piece 2. The end of the last piece belongs to no piece and is out of range.
    if (RawCp(mid + 1) <= cp) low = mid + 1;
    else high = mid;
  }
  if (low >= pieceCount || RawCp(low) > cp) return wdmErrPieceIndexOutOfRange;
  *index = low;
  if (cacheEnabled) cachedIndex = low;
  return NO_ERROR;
}

BrmResult DPieceTable::GetPieceByIndex(uint32_t index, uint32_t* firstCp, uint32_t* endCp, uint32_t* firstFc,
                                       uint32_t* endFc, wdPCD* pcd) {
  if (index >= pieceCount) return wdmErrPieceIndexOutOfRange;
  const uint32_t first = RawCp(index);
  const uint32_t end = RawCp(index + 1);
  const wdPCD& piece = pcds[index];
  if (firstCp) *firstCp = first;
  if (endCp) *endCp = end;
  if (firstFc) *firstFc = piece.FirstByte();
  if (endFc) *endFc = CP2FC(end, piece, first);
  if (pcd) *pcd = piece;
  return NO_ERROR;
}

BrmResult DPieceTable::GetPieceByCharacter(uint32_t cp, uint32_t* index, uint32_t* firstCp, uint32_t* endCp,
                                           uint32_t* firstFc, uint32_t* endFc, wdPCD* pcd) {
  uint32_t i = 0;
  const BrmResult result = GetPieceIndex(cp, &i);
  if (result != NO_ERROR) return result;
  if (index) *index = i;
  return GetPieceByIndex(i, firstCp, endCp, firstFc, endFc, pcd);
}

BrmResult DPieceTable::CP2FC(uint32_t cp, uint32_t* fc) {
  if (!fc) return generalErrInvalidParameter;
  uint32_t first = 0;
  wdPCD pcd;
  const BrmResult result = GetPieceByCharacter(cp, nullptr, &first, nullptr, nullptr, nullptr, &pcd);
  if (result != NO_ERROR) return result;
  *fc = CP2FC(cp, pcd, first);
  return NO_ERROR;
}

BrmResult DPieceTable::GetPieceByFilePosition(uint32_t fc, uint32_t* index, uint32_t* firstCp, uint32_t* endCp) {
  // Pieces are in document order, which need not be file order, so there is no sorted key to
  // search by. The first match wins, and an empty piece cannot match.
  for (uint32_t i = 0; i < pieceCount; ++i) {
    uint32_t first = 0, end = 0, firstFc = 0, endFc = 0;
    GetPieceByIndex(i, &first, &end, &firstFc, &endFc, nullptr);
    if (firstFc <= fc && fc < endFc) {
      if (index) *index = i;
      if (firstCp) *firstCp = first;
      if (endCp) *endCp = end;
      return NO_ERROR;
    }
  }
  return wdmErrPieceIndexOutOfRange;
}

BrmResult DPieceTable::FC2CP(uint32_t fc, uint32_t* cp, bool atEnd) {
  if (!cp) return generalErrInvalidParameter;
  // With atEnd, fc is the end of a run, where another piece or none may begin. So the byte before
  // it is looked up and one character added: for a one-byte piece at cp 10 over bytes 2048 to
  // 2058, fc 2058 finds byte 2057 and gives 10 + 9 + 1 = 20.
  const bool back = atEnd && lowestTextPosition != kNotSet && fc > lowestTextPosition;
  const uint32_t asked = back ? fc - 1 : fc;
  uint32_t index = 0, first = 0;
  const BrmResult result = GetPieceByFilePosition(asked, &index, &first, nullptr);
  if (result != NO_ERROR) return result;
  const wdPCD& pcd = pcds[index];
  *cp = first + (asked - pcd.FirstByte()) / pcd.BytesPerChar() + (back ? 1 : 0);
  return NO_ERROR;
}

BrmResult DPieceTable::FindExactPiece(uint32_t cp, uint32_t fc, bool checkFc, uint32_t* index) {
  if (!index) return generalErrInvalidParameter;
  uint32_t low = 0, high = pieceCount;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (RawCp(mid) < cp) low = mid + 1;
    else high = mid;
  }
  // low is the first piece beginning at or after cp.
  for (uint32_t i = low; i < pieceCount && RawCp(i) == cp; ++i) {
    // Several pieces can begin at the same cp when some are empty, as they are during an undo, and
    // the byte position tells them apart. Without checkFc the first one is taken.
    if (!checkFc || pcds[i].FirstByte() == fc) {
      *index = i;
      return NO_ERROR;
    }
  }
  return wdmErrPieceIndexOutOfRange;
}

BrmResult DPieceTable::GetPieceTableRange(uint32_t* firstCp, uint32_t* lastCp) {
  if (pieceCount == 0) return wdmErrPieceIndexOutOfRange;
  if (firstCp) *firstCp = RawCp(0);
  if (lastCp) *lastCp = RawCp(pieceCount);
  return NO_ERROR;
}

BrmResult DPieceTable::UpdatePiece(uint32_t index, uint32_t bytePosition) {
  if (index >= pieceCount) return wdmErrPieceIndexOutOfRange;
  pcds[index].fc = pcds[index].PositionFor(bytePosition);
  return NO_ERROR;
}

void DPieceTable::DropPropertyModifiers() {
  // The length shrinks with the blocks, so that Flush compares the new size with the right one.
  // The min keeps the subtraction from wrapping.
  clxLength -= std::min(clxLength, propertyModifierSize);
  propertyModifiers.clear();
  propertyModifierSize = 0;
}

BrmResult DPieceTable::RemovePieceFormatting(uint32_t index) {
  if (index >= pieceCount) return wdmErrPieceIndexOutOfRange;
  pcds[index].prm = 0;
  return NO_ERROR;
}

// --- editing ---------------------------------------------------------------------------------

uint32_t DPieceTable::AddedInCurrentRecord() const { return genericChange ? genericChange->GetAdded() : 0; }

BrmResult DPieceTable::CheckForExistingPiece(uint32_t cp, uint32_t fc, bool wide, bool* found, uint32_t* index) {
  if (!found || !index) return generalErrInvalidParameter;
  *found = false;
  if (cp == 0) return NO_ERROR;
  uint32_t i = 0, first = 0, end = 0, endFc = 0;
  wdPCD pcd;
  if (GetPieceByCharacter(cp - 1, &i, &first, &end, nullptr, &endFc, &pcd) != NO_ERROR) return NO_ERROR;
  // The piece before cp can grow if it ends there, has the same character width, its bytes stop
  // exactly where the new text starts, and it is still below the length limit.
  if (end == cp && pcd.IsCompressed() != wide && endFc == fc && end - first < kMaxContinuedPiece) {
    *found = true;
    *index = i;
  }
  return NO_ERROR;
}

// Inserts at index + 1 the part of piece index from cp on.
BrmResult DPieceTable::SplitAt(uint32_t index, uint32_t cp) {
  uint32_t first = 0;
  wdPCD pcd;
  BrmResult result = GetPieceByIndex(index, &first, nullptr, nullptr, nullptr, &pcd);
  if (result != NO_ERROR) return result;
  wdPCD copy = pcd;
  // The second part keeps the flags and prm of the piece. A one-byte piece over 0 to 10 from byte
  // 2048, split at 4, goes on from byte 2052.
  copy.fc = pcd.PositionFor(CP2FC(cp, pcd, first));
  return InsertAt(index + 1, cp, copy);
}

BrmResult DPieceTable::AddText(uint32_t cp, uint32_t fc, uint32_t count, bool wide, bool deferShift) {
  if (count == 0) return NO_ERROR;
  // Once the current change has added text, more text gets no piece or record of its own and only
  // lengthens the piece before it, so it has to follow on both in the document and in the stream.
  const bool recordOpen = AddedInCurrentRecord() != 0;
  if (!recordOpen) {
    bool found = false;
    uint32_t candidate = 0;
    BrmResult result = CheckForExistingPiece(cp, fc, wide, &found, &candidate);
    if (result != NO_ERROR) return result;
    if (found) {
      // Moving the piece's end is all it takes to grow it. No record is written, and Undo takes
      // the growth back from the change's character counts alone.
      StoreShift(candidate + 1, static_cast<int32_t>(count));
      if (!deferShift) ShiftPieces();
      return NO_ERROR;
    }
  }
  uint32_t i = 0, first = 0;
  // cp has to lie within a piece, so the very end of the table is reachable only through the
  // growing case above.
  BrmResult result = GetPieceByCharacter(cp, &i, &first, nullptr, nullptr, nullptr, nullptr);
  if (result != NO_ERROR) return result;
  const bool split = cp != first;
  if (split) {
    result = SplitAt(i, cp);
    if (result != NO_ERROR) return result;
    ++i;
  }
  // The shift is stored first, because InsertAt then moves its start to i + 1, and the new piece
  // begins at cp and ends count later. With positions 0, 10 and 3 characters added at 4, the split
  // gives 0, 4, 10 and the result is 0, 4, 7, 13.
  StoreShift(i, static_cast<int32_t>(count));
  if (!recordOpen) {
    wdPCD piece;
    piece.fc = wide ? fc : ((fc << 1) | wdPCD::kCompressed);
    result = InsertAt(i, cp, piece);
    if (result == NO_ERROR) result = WriteRecord(split ? kInsertSplit : kInsert, cp, &piece);
    if (result != NO_ERROR) return result;
  }
  if (!deferShift) ShiftPieces();
  return NO_ERROR;
}

BrmResult DPieceTable::RemoveText(uint32_t firstCp, uint32_t endCp, bool deferShift) {
  if (endCp <= firstCp) return endCp == firstCp ? NO_ERROR : generalErrInvalidParameter;
  uint32_t i = 0, end = 0;
  BrmResult result = GetPieceByCharacter(endCp - 1, &i, nullptr, &end, nullptr, nullptr, nullptr);
  if (result != NO_ERROR) return result;
  // A piece that reaches past endCp is split there, so that the text behind the removed range
  // keeps a piece of its own.
  if (AddedInCurrentRecord() == 0 && endCp != end) {
    result = SplitAt(i, endCp);
    if (result == NO_ERROR) result = WriteRecord(kDeletionSplit, endCp, nullptr);
    if (result != NO_ERROR) return result;
  }
  // From here until DeleteEntries the positions can be out of order, so the table must not be
  // searched. With 0, 5, 10 and a removal of 3 to 7, the split gives 0, 5, 7, 10, the shift 0, 5,
  // 3, 6, and dropping piece 1 leaves 0, 3, 6. The first piece is shortened without a split or a
  // record.
  StoreShift(i + 1, static_cast<int32_t>(firstCp - endCp));
  uint32_t j = i + 1;
  // cps can be read directly, since the shift starts at i + 1. The records thus hold positions
  // from before the removal, which Undo and Redo count on.
  while (j > 0 && cps[j - 1] >= firstCp) {
    --j;
    result = WriteRecord(kDelete, cps[j], &pcds[j]);
    if (result != NO_ERROR) return result;
  }
  if (j <= i) {
    result = DeleteEntries(j, i);
    if (result != NO_ERROR) return result;
  }
  if (!deferShift) ShiftPieces();
  return NO_ERROR;
}

// --- the change file -------------------------------------------------------------------------

BrmResult DPieceTable::StartChange() {
  // The next record written carries the first mark, which is where Undo stops reading back.
  firstRecordPending = true;
  recordWritten = false;
  return NO_ERROR;
}

BrmResult DPieceTable::WriteRecord(RecordType type, uint32_t cp, const wdPCD* pcd) {
  VFile* changeFile = changes.File();
  // Without an open change file edits still work, but leave nothing to undo.
  if (!changes.IsOpen()) return NO_ERROR;
  // The same token opens and closes the record, so that the file can be read in both directions.
  const uint8_t token = static_cast<uint8_t>(type | (firstRecordPending ? kFirstOfChange : 0));
  uint8_t bytes[piecetable::kRecordSize] = {};
  DByteWriter writer(bytes, sizeof bytes);
  writer.Put8(0, token);
  writer.Put32(1, cp);
  uint32_t size = piecetable::kSplitRecordSize;
  if (pcd) {
    writer.Put16(5, pcd->flags);
    writer.Put32(7, pcd->fc);
    size = piecetable::kRecordSize;
  }
  writer.Put8(size - 1, token);
  unsigned position = 0, written = 0;
  BrmResult result = changeFile->Tell(&position);
  if (result == NO_ERROR) result = changeFile->Write(size, bytes, &written);
  if (result != NO_ERROR) return result;
  firstRecordPending = false;
  recordWritten = true;
  lastRecordStart = position;
  lastRecordSize = size;
  lastRecordToken = token;
  return NO_ERROR;
}

BrmResult DPieceTable::EndChange() {
  VFile* changeFile = changes.File();
  // A deferred shift lasts no longer than the change that stored it.
  ShiftPieces();
  firstRecordPending = false;
  if (!changes.IsOpen()) return NO_ERROR;
  unsigned written = 0;
  // A change with no records, such as text that only lengthened a piece, still leaves one byte for
  // Undo and Redo to step over.
  if (!recordWritten) return changeFile->Write(1, &kEmptyChangeMarker, &written);
  recordWritten = false;
  // The change's last record is marked as such at both ends (its token is known: it is not read back).
  const auto token = static_cast<uint8_t>(lastRecordToken | kLastOfChange);
  unsigned end = 0;
  // A 12-byte record at 40 gets its token rewritten at 40 and 51, and the position returns to 52
  // for the next change.
  BrmResult result = changeFile->Tell(&end);
  if (result == NO_ERROR) result = changeFile->Seek(lastRecordStart);
  if (result == NO_ERROR) result = changeFile->Write(1, &token, &written);
  if (result == NO_ERROR) result = changeFile->Seek(lastRecordStart + lastRecordSize - 1);
  if (result == NO_ERROR) result = changeFile->Write(1, &token, &written);
  if (result == NO_ERROR) result = changeFile->Seek(end);
  return result;
}

// One record starting at position; a damaged one (unknown token, tokens that differ, a record
// reaching past the file) is wdmErrUnknown.
BrmResult DPieceTable::ReadRecordAt(uint32_t position, ChangeRecord* record, uint32_t* size) {
  VFile* changeFile = changes.File();
  uint8_t bytes[piecetable::kRecordSize] = {};
  unsigned got = 0;
  // The token is read alone first, since it tells how long the record is. The second read then
  // checks that the same token closes it.
  BrmResult result = changeFile->ReadAt(position, 1, bytes, &got);
  if (result != NO_ERROR || got != 1) return wdmErrUnknown;
  *size = piecetable::RecordSize(bytes[0]);
  if (*size == 0) return wdmErrUnknown;
  if (*size > 1) {
    result = changeFile->ReadAt(position, *size, bytes, &got);
    if (result != NO_ERROR || got != *size || bytes[*size - 1] != bytes[0]) return wdmErrUnknown;
  }
  const DByteView view(bytes, *size);
  record->type = static_cast<RecordType>(bytes[0] & 0x3F);
  record->first = (bytes[0] & kFirstOfChange) != 0;
  record->last = (bytes[0] & kLastOfChange) != 0;
  record->cp = view.U32(1);
  record->pcd = wdPCD();
  if (*size == piecetable::kRecordSize) {
    record->pcd.flags = view.U16(5);
    record->pcd.fc = view.U32(7);
  }
  return NO_ERROR;
}

BrmResult DPieceTable::GetNextChange(ChangeRecord* record) {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen() || !record) return generalErrInvalidParameter;
  unsigned position = 0;
  BrmResult result = changeFile->Tell(&position);
  uint32_t size = 0;
  if (result == NO_ERROR) result = ReadRecordAt(position, record, &size);
  if (result == NO_ERROR) result = changeFile->Seek(position + size);
  return result;
}

BrmResult DPieceTable::GetPreviousChange(ChangeRecord* record) {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen() || !record) return generalErrInvalidParameter;
  unsigned position = 0;
  BrmResult result = changeFile->Tell(&position);
  if (result != NO_ERROR) return result;
  if (position == 0) return wdmErrUnknown;
  uint8_t token = 0;
  unsigned got = 0;
  // The byte before the position closes the previous record and gives its size, and so its start.
  // Reading it forwards must give the same size. The position is left at that start, so repeated
  // calls walk back through a change.
  result = changeFile->ReadAt(position - 1, 1, &token, &got);
  if (result != NO_ERROR || got != 1) return wdmErrUnknown;
  const uint32_t size = piecetable::RecordSize(token);
  if (size == 0 || size > position) return wdmErrUnknown;
  uint32_t readSize = 0;
  result = ReadRecordAt(position - size, record, &readSize);
  if (result != NO_ERROR || readSize != size) return wdmErrUnknown;
  return changeFile->Seek(position - size);
}

BrmResult DPieceTable::SeekToChange(uint32_t change) {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen()) return generalErrInvalidParameter;
  BrmResult result = changeFile->Seek(0u);
  // Counts records that carry the last mark, so the position ends just after that many changes; 0
  // gives the start of the file, and a file with fewer changes gives an error.
  for (uint32_t done = 0; result == NO_ERROR && done < change;) {
    ChangeRecord record;
    result = GetNextChange(&record);
    if (record.last) ++done;
  }
  return result;
}

BrmResult DPieceTable::FlushChangeFile() { return changes.Flush(); }

BrmResult DPieceTable::ResetChangeFile() { return changes.Reset(); }

BrmResult DPieceTable::TruncateChangeFile() { return changes.Truncate(); }

// --- undo and redo ---------------------------------------------------------------------------

// Reinserts the deleted pieces of the change ending at position, reading back to its first record.
BrmResult DPieceTable::UndoRecords(uint32_t position, bool* inserts, bool* splits) {
  VFile* changeFile = changes.File();
  BrmResult result = changeFile->Seek(position);
  for (bool first = false; result == NO_ERROR && !first;) {
    ChangeRecord record;
    result = GetPreviousChange(&record);
    if (result != NO_ERROR) break;
    first = record.first;
    if (record.type == kInsertSplit || record.type == kInsert) *inserts = true;
    if (record.type == kInsertSplit || record.type == kDeletionSplit) *splits = true;
    if (record.type != kDelete) continue;
    uint32_t holder = 0;
    // Undo has already moved the later text back, so the piece that holds cp spans the gap, and
    // the deleted piece goes in behind it: a record at 5 turns 0, 7, 10 into 0, 5, 7, 10. With no
    // holder, as when the first piece was deleted, it goes to the front.
    const bool held = GetPieceIndex(record.cp, &holder) == NO_ERROR;
    result = InsertAt(held ? holder + 1 : 0, record.cp, record.pcd);
  }
  return result;
}

// Removes, reading back from position to the change's first record, the piece each record of type a
// or b names.
BrmResult DPieceTable::WalkBack(uint32_t position, RecordType a, RecordType b, bool checkFc) {
  VFile* changeFile = changes.File();
  BrmResult result = changeFile->Seek(position);
  for (bool first = false; result == NO_ERROR && !first;) {
    ChangeRecord record;
    result = GetPreviousChange(&record);
    if (result != NO_ERROR) break;
    first = record.first;
    if (record.type != a && record.type != b) continue;
    uint32_t index = 0;
    result = FindExactPiece(record.cp, record.pcd.FirstByte(), checkFc, &index);
    // Dropping a piece drops its start position, so the piece before it reaches to the next start.
    // That is how split halves become one again.
    if (result == NO_ERROR) result = DeleteAt(index);
  }
  return result;
}

BrmResult DPieceTable::Undo() {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen() || !genericChange) return generalErrInvalidParameter;
  // The cache stays off until the end. Errors from here on are carried in result and not returned
  // at once, so that each path reaches the line that turns it on again.
  cacheEnabled = false;
  cachedIndex = kNotSet;
  ShiftPieces();
  unsigned position = 0;
  BrmResult result = changeFile->Tell(&position);
  const uint32_t added = genericChange->GetAdded(), removed = genericChange->GetRemoved();
  if (result == NO_ERROR && genericChange->HasStart() && !IsFormattingChange(genericChange->GetKind()) &&
      added != removed) {
    // Records hold positions from before the change, so the later text is moved back before they
    // are used. For 3 characters added at 4, at is 7 and the shift -3: 0, 4, 7, 13 becomes 0, 4,
    // 4, 10. If at is the end of the table, only that end moves.
    const uint32_t at = genericChange->GetStart() + added - removed;
    uint32_t index = 0;
    if (FindExactPiece(at, 0, false, &index) != NO_ERROR) index = RawCp(pieceCount) == at ? pieceCount : kNotSet;
    if (index == kNotSet) result = wdmErrPieceIndexOutOfRange;
    else StoreShift(index, static_cast<int32_t>(removed - added));
    ShiftPieces();
  }
  bool inserts = false, splits = false;
  if (result == NO_ERROR) result = UndoRecords(position, &inserts, &splits);
  unsigned start = 0;
  if (result == NO_ERROR) result = changeFile->Tell(&start);
  // Inserted pieces have to go before splits are joined. In 0, 4, 4, 10 two pieces start at 4, and
  // the file position picks the inserted one. The piece then left at 4 is the split half, which is
  // found by cp alone because a deletion split stores no file position.
  if (result == NO_ERROR && inserts) result = WalkBack(position, kInsertSplit, kInsert, true);
  if (result == NO_ERROR && splits) result = WalkBack(position, kInsertSplit, kDeletionSplit, false);
  // The position is left in front of the undone change, so another Undo goes further back and a
  // Redo reads this change again.
  if (result == NO_ERROR) result = changeFile->Seek(start);
  cacheEnabled = true;
  return result;
}

// One forward pass over the change starting at position: pass 0 splits again, pass 1 reinserts the
// inserted pieces, pass 2 removes the deleted ones.
BrmResult DPieceTable::WalkForward(uint32_t position, uint32_t* end, bool* inserts, bool* deletes, int pass) {
  // Pass 0 has to run first: it makes the piece boundaries that the later passes look for, and
  // reports through inserts and deletes whether they have work.
  VFile* changeFile = changes.File();
  BrmResult result = changeFile->Seek(position);
  for (bool last = false; result == NO_ERROR && !last;) {
    ChangeRecord record;
    result = GetNextChange(&record);
    if (result != NO_ERROR) break;
    last = record.last;
    const RecordType type = record.type;
    if (pass == 0) {
      *inserts = *inserts || type == kInsertSplit || type == kInsert;
      *deletes = *deletes || type == kDelete;
      if (type != kInsertSplit && type != kDeletionSplit) continue;
      uint32_t index = 0, first = 0;
      result = GetPieceByCharacter(record.cp, &index, &first, nullptr, nullptr, nullptr, nullptr);
      // A boundary that is already there is left alone, since a split at a piece's start would add
      // an empty piece.
      if (result == NO_ERROR && first != record.cp) result = SplitAt(index, record.cp);
    } else if (pass == 1 && (type == kInsertSplit || type == kInsert)) {
      uint32_t index = 0, first = 0;
      if (GetPieceByCharacter(record.cp, &index, &first, nullptr, nullptr, nullptr, nullptr) != NO_ERROR) {
        index = pieceCount;
        first = record.cp;
      }
      // With 0, 4, 10 and a record at 4, the new piece goes in front of the one starting there and
      // is empty for now: 0, 4, 4, 10. Redo gives it its length afterwards.
      result = InsertAt(first == record.cp ? index : index + 1, record.cp, record.pcd);
    } else if (pass == 2 && type == kDelete) {
      uint32_t index = 0;
      result = FindExactPiece(record.cp, record.pcd.FirstByte(), true, &index);
      if (result == NO_ERROR) result = DeleteAt(index);
    }
  }
  if (result == NO_ERROR) result = changeFile->Tell(end);
  return result;
}

BrmResult DPieceTable::Redo() {
  VFile* changeFile = changes.File();
  if (!changes.IsOpen() || !genericChange) return generalErrInvalidParameter;
  cacheEnabled = false;
  cachedIndex = kNotSet;
  ShiftPieces();
  unsigned position = 0, end = 0;
  bool inserts = false, deletes = false;
  BrmResult result = changeFile->Tell(&position);
  if (result == NO_ERROR) result = WalkForward(position, &end, &inserts, &deletes, 0);
  if (result == NO_ERROR && inserts) result = WalkForward(position, &end, &inserts, &deletes, 1);
  if (result == NO_ERROR && deletes) result = WalkForward(position, &end, &inserts, &deletes, 2);
  const uint32_t added = genericChange->GetAdded(), removed = genericChange->GetRemoved();
  if (result == NO_ERROR && genericChange->HasStart() && !IsFormattingChange(genericChange->GetKind()) &&
      added != removed) {
    // The shift comes last here, because the passes above need the positions from before the
    // change. In 0, 4, 4, 10 with a start of 4, the search finds the empty inserted piece and the
    // loop below steps past it to index 2. A shift of 3 then gives 0, 4, 7, 13.
    uint32_t index = 0;
    if (FindExactPiece(genericChange->GetStart(), 0, false, &index) != NO_ERROR) {
      index = RawCp(pieceCount) == genericChange->GetStart() ? pieceCount : kNotSet;
    }
    while (index < pieceCount && RawCp(index) == RawCp(index + 1)) ++index;
    if (index == kNotSet) result = wdmErrPieceIndexOutOfRange;
    else StoreShift(index, static_cast<int32_t>(added - removed));
    ShiftPieces();
  }
  // The position is left behind the redone change, where the next Redo starts reading.
  if (result == NO_ERROR) result = changeFile->Seek(end);
  cacheEnabled = true;
  return result;
}

}  // namespace lettrino
