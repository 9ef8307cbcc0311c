// Fast-saved documents: a document saved fast (marked complex, and not written by this program)
// keeps formatting in its pieces' property modifiers and may let pieces share bytes of
// "WordDocument". The model formats only through the character and paragraph pages, so at open the
// modifiers are folded into the pages, every piece gets bytes of its own, and the modifier entries
// leave the table stream. None of it is recorded: there is nothing to undo.
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <new>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DLvcx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sprm/FastSaveGrpprl.h"
#include "lettrino-engine/store/sprm/FastSaveMerge.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DShiftNotifyMessage.h"
#include "package/stream/DSizeNotifyMessage.h"

namespace lettrino {

namespace word_model_fast_save {

// Minus the 32 bytes in front of the short words and halved, this gives index (36 - 32) / 2 = 2.
constexpr unsigned kFastSaveMarkOffset = 36;
constexpr uint32_t kFastSaveClxKind = 33;
constexpr uint32_t kFastSaveContinue = 0x7FFF7FFF;
constexpr unsigned kFastSavePapxLimit = DPx::kGrpprlBufferSize;
constexpr unsigned kFastSaveChpxLimit = 255;
// More room than a character grpprl may take, so a merge that grows too long can still finish and
// be judged by its length.
constexpr unsigned kFastSaveMergedCapacity = 2048;
// Upper bound on the calls for one run or paragraph, so that pages which never report completion
// end in an error and not in an endless loop.
constexpr int kFastSaveFormatSteps = 16;
constexpr unsigned kFastSaveJustification = 0x2403;
constexpr unsigned kFastSaveLogicalJustification = 0x2461;

// Whether the walkable sprms of grpprl hold opcode.
bool FastSaveHasSprm(const std::vector<uint8_t>& grpprl, unsigned opcode) {
  unsigned position = kSprmNotFound, length = 0;
  // A grpprl that cannot be walked counts as one without the opcode.
  return FindSprm(opcode, grpprl.data(), static_cast<unsigned>(grpprl.size()), false, &position, &length) ==
             NO_ERROR &&
         position != kSprmNotFound;
}

// The pages' edits go unrecorded while it lives.
class FastSaveUnlogged {
 public:
  explicit FastSaveUnlogged(std::initializer_list<DPx*> list) : pages(list) {
    for (DPx* p : pages) p->SetLogging(false);
  }
  // Logging comes back on every way out of the scope, early returns included. It is set to true
  // and not to its former state, so two of these must not be nested over the same pages.
  ~FastSaveUnlogged() {
    for (DPx* p : pages) p->SetLogging(true);
  }
  // The destructor of a copy would switch logging on while the first object still needs it off.
  FastSaveUnlogged(const FastSaveUnlogged&) = delete;
  FastSaveUnlogged& operator=(const FastSaveUnlogged&) = delete;

 private:
  std::vector<DPx*> pages;
};

// Sends one notice about the table stream on the stream-shift channel.
template <typename Notice>
BrmResult FastSaveAnnounce(DListenerManager* listeners, uint32_t origin, int32_t change, DStream* stream) {
  // Without a listener manager there is no one to tell, which counts as success.
  if (listeners == nullptr) return NO_ERROR;
  auto* notice = new (std::nothrow) Notice();
  if (notice == nullptr) return wdmErrMemoryError;
  notice->Set(origin, change, stream, kFastSaveClxKind);
  const BrmResult rc = listeners->BroadcastMessage(kChannelStreamShift, notice);
  // The reference held here is given up whether or not the broadcast succeeded; its result was
  // stored first.
  notice->Release();
  return rc;
}

}  // namespace word_model_fast_save

using namespace word_model_fast_save;

// Runs two passes over the pieces. The pages are keyed by file position, so as long as two pieces
// share bytes, formatting one would format the other; the first pass therefore separates them. The
// second folds each piece's modifier into the pages and clears it, after which the modifier
// entries have no user and can leave the table stream.
BrmResult DWordModel::MergeFastSavedFormatting() {
  const wdFIB* block = fib != nullptr ? fib->GetFib() : nullptr;
  if (block == nullptr || pieceTable == nullptr || characterPages == nullptr || paragraphPages == nullptr ||
      levelPages == nullptr || copies.main == nullptr || copies.table == nullptr)
    return generalErrNotInitialized;
  if ((block->flags & DFib::kFlagComplex) == 0 || block->shortWords[(kFastSaveMarkOffset - 32) / 2] == DFib::kCreatorMark)
    return NO_ERROR;
  const uint32_t count = pieceTable->GetPieceCount();
  BrmResult rc = NO_ERROR;
  for (uint32_t i = 0; rc == NO_ERROR && i < count; ++i) {
    uint32_t firstCp = 0, endCp = 0, firstFc = 0, endFc = 0;
    wdPCD pcd;
    bool shared = false;
    rc = pieceTable->GetPieceByIndex(i, &firstCp, &endCp, &firstFc, &endFc, &pcd);
    // Only earlier pieces are compared, and those have already been moved if they had to be. The
    // first piece to use some bytes thus keeps them and later ones get copies.
    if (rc == NO_ERROR) rc = CheckDuplicateFcSpace(i, firstFc, endFc, &shared);
    if (rc == NO_ERROR && shared) rc = FixDuplicateFcSpace(i, pcd, firstCp, endCp, &firstFc, &endFc);
  }
  std::vector<uint8_t> grpprl, part;
  // Built once for all pieces, and before DestroyFastSavedFormatting drops the entries it is made
  // from.
  const ClxModifiers modifiers(pieceTable->GetPropertyModifiers());
  for (uint32_t j = 0; rc == NO_ERROR && j < count; ++j) {
    uint32_t firstCp = 0, endCp = 0;
    wdPCD pcd;
    rc = pieceTable->GetPieceByIndex(j, &firstCp, &endCp, nullptr, nullptr, &pcd);
    // A modifier of 0 means there is nothing to fold. After an error this also skips the piece,
    // and the loop condition then ends the pass.
    if (rc != NO_ERROR || pcd.prm == 0) continue;
    rc = GetGrpprlFromPrm(pcd.prm, modifiers, &grpprl);
    if (rc != NO_ERROR) break;
    if (!grpprl.empty()) {
      // One buffer serves both halves, so the paragraph sprms are applied before the character
      // sprms are extracted over them.
      ExtractPapxGrpprlFromFastSaveGrpprl(grpprl, &part);
      if (!part.empty()) rc = ApplyFastSavePapx(firstCp, endCp, part);
      if (rc == NO_ERROR) ExtractChpxGrpprlFromFastSaveGrpprl(grpprl, &part);
      if (rc == NO_ERROR && !part.empty()) rc = ApplyFastSaveChpx(firstCp, endCp, part);
    }
    // Cleared even when the modifier expanded to nothing, so that no piece still refers to the
    // entries about to be deleted.
    if (rc == NO_ERROR) rc = pieceTable->RemovePieceFormatting(j);
  }
  if (rc == NO_ERROR) rc = DestroyFastSavedFormatting();
  // Done after a failure too, since some pieces may already have been changed.
  ClearDataCaches(0xF);
  return rc;
}

// Whether the bytes [fc, fcEnd) overlap those of a piece before index.
BrmResult DWordModel::CheckDuplicateFcSpace(uint32_t index, uint32_t fc, uint32_t fcEnd, bool* shared) {
  *shared = false;
  // The ranges are half open: 100 to 200 and 200 to 300 only touch and do not count, while 100 to
  // 200 and 150 to 180 do. The search ends at the first overlap.
  for (uint32_t i = 0; i < index && !*shared; ++i) {
    uint32_t firstFc = 0, endFc = 0;
    const BrmResult rc = pieceTable->GetPieceByIndex(i, nullptr, nullptr, &firstFc, &endFc, nullptr);
    if (rc != NO_ERROR) return rc;
    *shared = firstFc < fcEnd && fc < endFc;
  }
  return NO_ERROR;
}

// Copies the piece's bytes to the end of "WordDocument" (on an even position), gives the copy the
// runs and paragraph entries of the original and points the piece at it. A paragraph that goes on
// past the piece gets an entry reaching one character beyond the copy, so that its end is looked for
// in the next piece; that character is left as a zero.
BrmResult DWordModel::FixDuplicateFcSpace(uint32_t index, const wdPCD& pcd, uint32_t firstCp, uint32_t endCp,
                                          uint32_t* fcStart, uint32_t* fcEnd) {
  unsigned size = 0;
  BrmResult rc = copies.main->GetSize(&size);
  if (rc != NO_ERROR) return rc;
  const uint32_t width = pcd.BytesPerChar();
  const uint64_t length = uint64_t{*fcEnd} - *fcStart;
  // Rounded up to an even position in 64 bits, so the sums in the next test cannot wrap: a stream
  // of 1001 bytes puts the copy at 1002.
  const uint64_t start = uint64_t{size} + (size % 2);
  // Refuses a reversed range, a copy whose end plus one spare character passes 32 bits, and a
  // distance that does not fit MoveData's int. If the copy would start below the original, the
  // unsigned difference is huge and fails the last test as well.
  if (*fcEnd < *fcStart || start + length + width > UINT32_MAX || start - *fcStart > INT_MAX)
    return wdmErrFilePositionError;
  const uint8_t zeros[2] = {0, 0};
  unsigned written = 0;
  if (size % 2 != 0) {
    // An odd stream gets one zero byte, so the gap before the copy has a defined content.
    rc = copies.main->Seek(size, IBrmStream::kFromStart);
    if (rc == NO_ERROR) rc = copies.main->Write(1, zeros, &written);
  }
  // Added to an old file position this gives its place in the copy: with the original at 400 and
  // the copy at 1002 it is 602.
  const auto delta = static_cast<uint32_t>(start - *fcStart);
  VFile* file = copies.main->GetFile();
  if (rc == NO_ERROR) rc = file->Seek(*fcStart);
  if (rc == NO_ERROR && length > 0) rc = file->MoveData(static_cast<int>(delta), static_cast<unsigned>(length));
  if (rc != NO_ERROR) return rc;
  const FastSaveUnlogged unlogged({characterPages, paragraphPages, levelPages});
  // The piece still points at the old bytes here, so each run is found at its original position,
  // and its copy takes the properties read from there.
  for (uint32_t cp = firstCp; rc == NO_ERROR && cp < endCp;) {
    DRange files{}, cps{};
    rc = ComputeCharacterRun(cp, &files, &cps);
    // A run that does not pass the current position would repeat forever.
    if (rc == NO_ERROR && cps.end <= cp) rc = wdmErrEntryIndexOutOfRange;
    if (rc == NO_ERROR) rc = characterPages->AddText(files.start + delta, files.end + delta, files.start);
    cp = cps.end;
  }
  uint32_t cp = firstCp, copyEnd = static_cast<uint32_t>(start + length);
  while (rc == NO_ERROR && cp < endCp) {
    uint32_t end = 0, first = 0, last = 0, markFc = 0;
    wdPCD markPcd;
    rc = ComputeParagraphEndCP(cp, &end);
    // The mark may lie in a later piece; its file position names the paragraph's properties in
    // either case.
    if (rc == NO_ERROR) rc = PieceOf(end - 1, &first, &last, &markPcd, &markFc);
    if (rc != NO_ERROR) break;
    // No other paragraph can begin inside the piece after this one, so the walk ends here. With a
    // piece from 10 to 20 and a paragraph that ends at 25, the entry reaches one character width
    // past the copied bytes.
    if (end > endCp) {
      copyEnd += width;
      rc = copies.main->Seek(static_cast<uint32_t>(start + length), IBrmStream::kFromStart);
      if (rc == NO_ERROR) rc = copies.main->Write(width, zeros, &written);
      if (rc == NO_ERROR) rc = paragraphPages->AddText(kFastSaveContinue, copyEnd, markFc);
      break;
    }
    // The entry ends just behind the copied mark: a mark at 450, moved by 602 with two bytes per
    // character, gives 1054.
    rc = paragraphPages->AddText(kFastSaveContinue, markFc + delta + width, markFc);
    cp = end;
  }
  if (rc == NO_ERROR) rc = levelPages->AppendText(kFastSaveContinue, copyEnd);
  // Must come after the page entries. The lookups above depend on the piece's old position, and
  // from here on its characters are found only in the copy.
  if (rc == NO_ERROR) rc = pieceTable->UpdatePiece(index, static_cast<uint32_t>(start));
  if (rc != NO_ERROR) return rc;
  *fcStart = static_cast<uint32_t>(start);
  *fcEnd = static_cast<uint32_t>(start + length);
  return NO_ERROR;
}

// The piece's alignment wins over the logical alignment a later writer left in the paragraph's own
// properties (read after it, that one would undo the merge).
BrmResult DWordModel::ApplyFastSavePapx(uint32_t firstCp, uint32_t endCp, const std::vector<uint8_t>& sprms) {
  std::vector<uint8_t> old(kFastSavePapxLimit), merged(kFastSaveMergedCapacity);
  // The logical alignment is removed only if the modifier sets the plain one and does not bring a
  // logical one itself.
  const bool aligns = FastSaveHasSprm(sprms, kFastSaveJustification) &&
                      !FastSaveHasSprm(sprms, kFastSaveLogicalJustification);
  const FastSaveUnlogged unlogged({paragraphPages});
  for (uint32_t cp = firstCp; cp < endCp;) {
    uint32_t end = 0, first = 0, last = 0, fc = 0, oldLength = 0;
    unsigned mergedLength = 0;
    wdPCD pcd;
    BrmResult rc = ComputeParagraphEndCP(cp, &end);
    if (rc != NO_ERROR) return rc;
    // A paragraph belongs to the piece that holds its mark. For a piece from 10 to 20 with
    // paragraphs that end at 15 and 25, the first is formatted and the walk stops at the second.
    if (end == 0 || end - 1 < firstCp || end - 1 >= endCp) return NO_ERROR;
    rc = PieceOf(end - 1, &first, &last, &pcd, &fc);
    if (rc == NO_ERROR) rc = paragraphPages->GetGrpprlByOffset(fc, nullptr, &oldLength, old.data(), kFastSavePapxLimit);
    if (rc == NO_ERROR)
      rc = MergeFastSavePapx(oldLength, old.data(), static_cast<unsigned>(sprms.size()), sprms.data(), &mergedLength,
                             merged.data(), kFastSaveMergedCapacity);
    if (rc == NO_ERROR && aligns) rc = RemoveSprm(kFastSaveLogicalJustification, merged.data(), &mergedLength, true, true);
    if (rc != NO_ERROR) return rc;
    // A result longer than the limit is not written; the walk over this piece ends without an
    // error, so the document still opens.
    if (mergedLength > kFastSavePapxLimit) return NO_ERROR;
    bool done = false;
    // One call may do only part of the work, so the same call is repeated until done is set. After
    // sixteen tries the paragraph fails with wdmErrUnknown.
    for (int step = 0; rc == NO_ERROR && !done; ++step) {
      rc = step < kFastSaveFormatSteps
               ? paragraphPages->FormatParagraph(fc, merged.data(), mergedLength, old.data(), oldLength, &done)
               : wdmErrUnknown;
    }
    if (rc != NO_ERROR) return rc;
    cp = end;
  }
  return NO_ERROR;
}

// Follows the scheme of ApplyFastSavePapx, but by character runs: each run's old grpprl is read,
// merged with the piece's sprms and written back over the run's file range.
BrmResult DWordModel::ApplyFastSaveChpx(uint32_t firstCp, uint32_t endCp, const std::vector<uint8_t>& sprms) {
  std::vector<uint8_t> old(kFastSaveChpxLimit), merged(kFastSaveMergedCapacity);
  const FastSaveUnlogged unlogged({characterPages});
  for (uint32_t cp = firstCp; cp < endCp;) {
    DRange files{}, cps{};
    uint32_t oldLength = 0;
    unsigned mergedLength = 0;
    BrmResult rc = ComputeCharacterRun(cp, &files, &cps);
    // An empty run, in characters or in bytes, would give no progress or nothing to format.
    if (rc == NO_ERROR && (cps.end <= cp || files.end <= files.start)) rc = wdmErrEntryIndexOutOfRange;
    if (rc == NO_ERROR)
      rc = characterPages->GetGrpprlByOffset(files.start, nullptr, &oldLength, old.data(), kFastSaveChpxLimit);
    if (rc == NO_ERROR)
      rc = MergeFastSaveChpx(oldLength, old.data(), static_cast<unsigned>(sprms.size()), sprms.data(), &mergedLength,
                             merged.data(), kFastSaveMergedCapacity);
    if (rc != NO_ERROR) return rc;
    // Character properties above 255 bytes are not written, and the piece's remaining runs are
    // left as they are.
    if (mergedLength > kFastSaveChpxLimit) return NO_ERROR;
    bool done = false;
    for (int step = 0; rc == NO_ERROR && !done; ++step) {
      rc = step < kFastSaveFormatSteps ? characterPages->FormatRange(files.start, files.end, merged.data(), mergedLength,
                                                                     old.data(), oldLength, &done, nullptr)
                                       : wdmErrUnknown;
    }
    if (rc != NO_ERROR) return rc;
    cp = cps.end;
  }
  return NO_ERROR;
}

// The property-modifier entries leave the table stream; the holders of its positions hear of it.
BrmResult DWordModel::DestroyFastSavedFormatting() {
  const uint32_t length = pieceTable->GetPropertyModifierSize();
  // With no entries the stream is not touched and no notice goes out.
  if (length == 0) return NO_ERROR;
  const uint32_t position = pieceTable->GetClxPosition();
  BrmResult rc = copies.table->Seek(position, IBrmStream::kFromStart);
  if (rc == NO_ERROR) rc = copies.table->Delete(length);
  if (rc != NO_ERROR) return rc;
  // The table in memory follows only once the bytes are gone from the stream, so a failed deletion
  // leaves both as they were described.
  pieceTable->DropPropertyModifiers();
  DListenerManager* listeners = GetPlatformExtender() != nullptr ? GetPlatformExtender()->GetListenerManager() : nullptr;
  const auto change = -static_cast<int32_t>(length);
  // The size notice goes first, and the shift notice follows only if it succeeded. Both name the
  // same origin and a negative change, so 40 deleted bytes are announced as -40.
  rc = FastSaveAnnounce<DSizeNotifyMessage>(listeners, position, change, copies.table);
  if (rc == NO_ERROR) rc = FastSaveAnnounce<DShiftNotifyMessage>(listeners, position, change, copies.table);
  return rc;
}

}  // namespace lettrino
