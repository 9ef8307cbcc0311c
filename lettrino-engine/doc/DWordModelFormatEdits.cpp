// Character and paragraph formats written into the property pages of the binary model: the format
// becomes sprms, each character run or paragraph of the range keeps its old grpprl merged with them
// (a style change keeps only the table sprms of a paragraph, or the picture and revision sprms of a
// run), and the pages are rewritten run by run inside a linked format change. At an insertion
// point the character format waits on the character pages for the next typed text.
#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/sprm/ComputeGrpprl.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/GrpprlScan.h"
#include "lettrino-engine/store/sprm/RowPapx.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/style/DStsh.h"
#include "lettrino-engine/store/style/DStyleInfoBinary.h"

namespace lettrino {

namespace format_edits {

// Character grpprls hold at most a length byte's worth.
constexpr unsigned kChpxPart = 255;
constexpr unsigned kPapxPart = DPx::kGrpprlBufferSize;
// A merged paragraph grpprl may pass the page limit before it moves to the data stream.
constexpr unsigned kMergedPapxSize = 2 * kPapxPart + 16;
// A page split leaves the step to be taken again; more calls than this mean the pages are damaged.
constexpr int kMaxFormatSteps = 16;
// Looked for in a run's old properties during a style change, because losing it widens the set of
// caches to be emptied.
constexpr unsigned kSprmHidden = 0x083C;
constexpr unsigned kSprmKeepsTableSprms = 0x2664;
constexpr unsigned kSprmStyleAfterTable = 0x4600;
constexpr unsigned kSprmRevisionProperties = 0x2A83;
// A list level without a linked style names this istd.
constexpr uint16_t kNoLinkedStyle = 4095;
// Removed from the old properties before the merge, so that indents the same format asks for are
// still added.
const uint16_t kIndentSprms[] = {0x840F, 0x8411, 0x845E, 0x8460};

// Reports absence both when the opcode is not found and when the bytes cannot be walked.
bool HasSprm(unsigned sprm, const uint8_t* grpprl, unsigned length) {
  unsigned position = kSprmNotFound, operand = 0;
  return FindSprm(sprm, grpprl, length, false, &position, &operand) == NO_ERROR && position != kSprmNotFound;
}

// The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
uint16_t Le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The sprms a format adds and the opcodes it takes away.
struct NewSprms {
  // Borrowed, like removeList; the buffers belong to the method that fills them and must outlive
  // this object.
  const uint8_t* bytes = nullptr;
  unsigned length = 0;
  const uint16_t* removeList = nullptr;
  unsigned removeCount = 0;
};

}  // namespace format_edits

using namespace format_edits;

// Turns the format into sprms once and then merges them into old properties in one of two places.
// For an insertion point the result is left waiting on the character pages and no record is
// opened; for a range FormatCharacterRuns writes it run by run under a format record.
BrmResult DWordModel::SetCharacterFormatSingleSelection(DCharFormat* format, const DSelection* range) {
  if (format == nullptr || range == nullptr) return generalErrNULLPointer;
  if (characterPages == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  const DSelection ordered = range->Ordered();
  // One allocation split into three parts of 255 bytes: the new sprms, the old grpprl of the
  // current run and the merged result.
  std::vector<uint8_t> scratch(3 * kChpxPart);
  uint8_t* added = scratch.data();
  uint8_t* old = added + kChpxPart;
  uint8_t* merged = old + kChpxPart;
  uint16_t removeList[kComputeRemoveListSize];
  NewSprms sprms{added, 0, removeList, 0};
  BrmResult rc = ComputeGrpprl(format, &sprmInfo, added, &sprms.length, kChpxPart, removeList, &sprms.removeCount);
  if (rc != NO_ERROR) return rc;
  const bool styleChange = format->GetAttributeChange(DCharFormat::kStyle);
  bool hidden = false;
  // Captures by reference, so it reads whatever the caller last placed in old and leaves its
  // result in merged. FormatCharacterRuns has to be given these same two buffers.
  auto mergeRun = [&](uint32_t oldLength, unsigned* mergedLength) {
    if (!styleChange) return MergeGrpprl(old, oldLength, sprms.bytes, sprms.length, merged, mergedLength, kChpxPart,
                                         sprms.removeList, sprms.removeCount);
    // Collected over all runs, since one such run is enough to widen the cache clearing at the
    // end.
    hidden = hidden || HasSprm(kSprmHidden, old, oldLength);
    unsigned kept = 0;
    // The new style replaces direct formatting, so only the picture and revision sprms of the run
    // are carried over.
    BrmResult step = ExtractPicAndTrackChangesSprms(old, oldLength, merged, &kept);
    if (step != NO_ERROR) return step;
    if (!HasSprm(kSprmRevisionProperties, merged, kept))
      return MergeGrpprl(merged, kept, sprms.bytes, sprms.length, merged, mergedLength, kChpxPart, sprms.removeList,
                         sprms.removeCount);
    // Here the new sprms are placed behind the kept ones without a merge, so the limit has to be
    // tested by hand: 250 kept and 6 new bytes are refused.
    if (kept + sprms.length > kChpxPart) return generalErrInvalidParameter;
    std::memcpy(merged + kept, sprms.bytes, sprms.length);
    *mergedLength = kept + sprms.length;
    // The lambda's return type is deduced, so every return must have the same type.
    return static_cast<BrmResult>(NO_ERROR);
  };

  if (ordered.IsInsertionPoint()) {
    unsigned base = 0;
    uint32_t oldLength = 0;
    rc = GetCharacterFormatBase(ordered.start, ordered.end, &base);
    // A format already waiting is the base for the next one, so bold followed by italic gives
    // both. Otherwise the base is the text the position takes its properties from.
    if (rc == NO_ERROR && characterPages->IsInsertionPointPending())
      characterPages->GetInsertionPointFormat(old, &oldLength);
    else if (rc == NO_ERROR)
      rc = ReadGrpprlAt(characterPages, base, old, kChpxPart, &oldLength);
    unsigned mergedLength = 0;
    if (rc == NO_ERROR) rc = mergeRun(oldLength, &mergedLength);
    if (rc == NO_ERROR) rc = characterPages->SetInsertionPointFormat(merged, mergedLength, false);
    return rc;
  }

  rc = OpenFormatRecord(ordered.start, ordered.end);
  if (rc == NO_ERROR) rc = FormatCharacterRuns(ordered, old, merged, mergeRun);
  // Emptied after a failure too, as some runs may already be rewritten. Bit 0x2 joins in when a
  // style change met the hidden sprm.
  ClearDataCaches(hidden ? 0x6 : 0x4);
  return rc;
}

// Each character run of the ordered range gets the grpprl mergeRun makes from its old one (read into
// old, written to merged, both kChpxPart long).
BrmResult DWordModel::FormatCharacterRuns(const DSelection& ordered, uint8_t* old, uint8_t* merged,
                                          const std::function<BrmResult(uint32_t, unsigned*)>& mergeRun) {
  // The run is looked up again on every turn, because writing the pages can change where runs
  // begin and end.
  BrmResult rc = NO_ERROR;
  for (unsigned cp = ordered.start; rc == NO_ERROR && cp < ordered.end;) {
    DRange files{}, cps{};
    rc = ComputeCharacterRun(cp, &files, &cps);
    // The run must contain the position and hold bytes. This also keeps the loop moving and the
    // division below from meeting zero.
    if (rc == NO_ERROR && (cps.end <= cp || cps.start > cp || files.end <= files.start)) rc = wdmErrUnknown;
    uint32_t oldLength = 0;
    if (rc == NO_ERROR) rc = characterPages->GetGrpprlByOffset(files.start, nullptr, &oldLength, old, kChpxPart);
    unsigned mergedLength = 0;
    if (rc == NO_ERROR) rc = mergeRun(oldLength, &mergedLength);
    if (rc != NO_ERROR) break;
    // Bytes per character of this run, taken from its two lengths: 20 bytes for 10 characters give
    // 2.
    const uint32_t width = (files.end - files.start) / (cps.end - cps.start);
    const unsigned last = std::min<unsigned>(cps.end, ordered.end);
    // Only the selected part of the run is rewritten. For a run of characters 100 to 110 at bytes
    // 2000 to 2020 and a selection from 103 to 120, the bytes are 2006 to 2020, and the next turn
    // starts at 110.
    const uint32_t startFc = files.start + (cp - cps.start) * width;
    const uint32_t endFc = startFc + (last - cp) * width;
    bool done = false;
    // FormatRange may need several calls for one range; the old grpprl is passed each time, and
    // the limit turns endless repetition into an error.
    for (int step = 0; rc == NO_ERROR && !done; ++step) {
      if (step == kMaxFormatSteps) rc = wdmErrUnknown;
      if (rc == NO_ERROR)
        rc = characterPages->FormatRange(startFc, endFc, merged, mergedLength, old, oldLength, &done, nullptr);
    }
    cp = last;
  }
  return rc;
}

// The marks of a field (begin, separator, end; document positions, kFieldNotFound skipped) get the
// special-character property, each in a linked format record.
BrmResult DWordModel::FormatFieldDefinitionAsLinkedChange(const unsigned* marks, unsigned count) {
  // Takes positions in the whole document, in contrast to the overload with three named marks,
  // which converts story positions itself.
  if (marks == nullptr) return generalErrNULLPointer;
  if (characterPages == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  static const uint8_t kSpecial[] = {0x55, 0x08, 0x01};
  std::vector<uint8_t> scratch(2 * kChpxPart);
  uint8_t* old = scratch.data();
  uint8_t* merged = old + kChpxPart;
  auto mergeRun = [&](uint32_t oldLength, unsigned* mergedLength) {
    return MergeGrpprl(old, oldLength, kSpecial, sizeof kSpecial, merged, mergedLength, kChpxPart, nullptr, 0);
  };
  BrmResult rc = NO_ERROR;
  for (unsigned i = 0; i < count && rc == NO_ERROR; ++i) {
    // A field need not have all its marks; an absent one is passed over and the others are still
    // formatted.
    if (marks[i] == kFieldNotFound) continue;
    const DSelection mark{marks[i], marks[i] + 1};
    rc = OpenFormatRecord(mark.start, mark.end);
    if (rc == NO_ERROR) rc = FormatCharacterRuns(mark, old, merged, mergeRun);
  }
  ClearDataCaches(0x4);
  return rc;
}

// Works on whole paragraphs: each one the range touches is found in the paragraph cache, and its
// properties are read and written at the file position of its mark. The new grpprl is the two-byte
// istd, the old sprms that survive, and the sprms of the format merged on top.
BrmResult DWordModel::SetParagraphFormatSingleSelection(DParaFormat* format, const DSelection* range, bool rebuild,
                                                        bool leaveTable) {
  (void)rebuild;
  if (format == nullptr || range == nullptr) return generalErrNULLPointer;
  if (paragraphPages == nullptr || paragraphCache == nullptr || GetChangeLog() == nullptr)
    return generalErrNotInitialized;
  const DSelection ordered = range->Ordered();
  // Three parts of page size hold the new, old and surviving sprms. The two larger ones hold the
  // merged grpprl and the form in which it is stored.
  std::vector<uint8_t> scratch(3 * kPapxPart + 2 * kMergedPapxSize);
  uint8_t* added = scratch.data();
  uint8_t* old = added + kPapxPart;
  uint8_t* kept = old + kPapxPart;
  uint8_t* merged = kept + kPapxPart;
  uint8_t* stored = merged + kMergedPapxSize;
  uint16_t removeList[kComputeRemoveListSize];
  unsigned addedLength = 0, removeCount = 0;
  BrmResult rc = ComputeGrpprl(format, added, &addedLength, kPapxPart, removeList, &removeCount);
  if (rc != NO_ERROR) return rc;
  const bool byIndex = format->GetAttributeChange(DParaFormat::kStyleIndex);
  const bool styleChange = byIndex || format->GetAttributeChange(DParaFormat::kIstd);
  const bool listChange = format->GetAttributeChange(DParaFormat::kList);
  // Style, list and level changes affect what the paragraph cache holds about a paragraph, so its
  // entry has to be rebuilt after them.
  const bool regenerate = styleChange || listChange || format->GetAttributeChange(DParaFormat::kListLevel);
  uint16_t newIstd = 0;
  if (styleChange) {
    // The style index wins when the format carries both an index and an istd.
    const unsigned istd = byIndex ? GetIstdFromStyleIndex(static_cast<unsigned>(format->styleIndex))
                                  : static_cast<unsigned>(format->istd);
    // Refused before the record is opened, so an unusable style number leaves no trace in the
    // change log.
    if (istd >= DStyleInfoBinary::kNotInFile) return generalErrInvalidParameter;
    newIstd = static_cast<uint16_t>(istd);
  }
  rc = OpenFormatRecord(ordered.start, ordered.end);
  // A built-in style the document lacks is written into the style sheet first (in the same change);
  // a style that still is not there is refused before any paragraph names it.
  // A style named by istd is looked up in the style list the same way (Normal is always there).
  uint32_t listIndex = byIndex ? static_cast<uint32_t>(format->styleIndex) : DStsh::kNormalIndex;
  if (rc == NO_ERROR && styleChange && !byIndex && newIstd != 0 && styleSheet != nullptr &&
      !styleSheet->GetStyleIndexFromIstd(newIstd, &listIndex))
    rc = generalErrInvalidParameter;
  if (rc == NO_ERROR && styleChange && styleSheet != nullptr) {
    if (!styleSheet->DoesStyleExists(listIndex)) rc = styleSheet->AddStyle(listIndex);
    if (rc == NO_ERROR && !styleSheet->DoesStyleExists(listIndex)) rc = generalErrInvalidParameter;
  }
  unsigned cp = ordered.start;
  // The body runs before the test, so an insertion point still formats the paragraph it stands in.
  do {
    uint32_t start = 0, end = 0;
    LvcEntry entry;
    if (rc == NO_ERROR) rc = paragraphCache->GetRangeByOffset(cp, &start, &end, &entry);
    if (rc == NO_ERROR && end <= cp) rc = wdmErrEntryIndexOutOfRange;
    if (rc != NO_ERROR) break;
    // Advanced before the row-end test; otherwise its continue would meet the same paragraph again
    // and never leave the loop.
    cp = end;
    // The paragraph that ends a table row is passed over and keeps its properties.
    if (entry.Has(LvcEntry::kRowEnd)) continue;
    uint32_t fc = 0, oldLength = 0;
    rc = FilePositionOf(end - 1, &fc);
    if (rc == NO_ERROR) rc = paragraphPages->GetGrpprlByOffset(fc, nullptr, &oldLength, old, kPapxPart);
    if (rc != NO_ERROR) break;
    // The first two bytes of a stored grpprl are the istd and the sprms follow. Anything shorter
    // is read as istd 0 without sprms.
    uint16_t istd = oldLength >= 2 ? Le16(old) : 0;
    const uint8_t* body = oldLength >= 2 ? old + 2 : old;
    const unsigned bodyLength = oldLength >= 2 ? oldLength - 2 : 0;
    unsigned keptLength = 0;
    if (styleChange) {
      // When the paragraph leaves a table of depth 1 or less, no table sprms are kept. At depth 2
      // or more they are still extracted, with leaveTable passed on to the extraction.
      if (!(leaveTable && entry.depth <= 1)) rc = ExtractTableSprms(body, bodyLength, leaveTable, kept, &keptLength);
      // With this sprm among the kept ones the leading istd stays the old one, and the new style
      // is written as a sprm behind the table sprms instead.
      if (rc == NO_ERROR && HasSprm(kSprmKeepsTableSprms, kept, keptLength)) {
        const uint8_t operand[2] = {static_cast<uint8_t>(newIstd & 0xFF), static_cast<uint8_t>(newIstd >> 8)};
        // The addition takes four bytes, two for the opcode and two for the istd.
        if (keptLength + 4 > kPapxPart) rc = generalErrInvalidParameter;
        if (rc == NO_ERROR) {
          kept[keptLength] = kSprmStyleAfterTable & 0xFF;
          kept[keptLength + 1] = kSprmStyleAfterTable >> 8;
          std::memcpy(kept + keptLength + 2, operand, 2);
          keptLength += 4;
        }
      } else {
        istd = newIstd;
      }
    } else {
      // Without a style change all old sprms survive, and the merge alone decides which of them
      // are replaced or removed.
      std::memcpy(kept, body, bodyLength);
      keptLength = bodyLength;
      // The list's own indents apply to a paragraph that changes its list.
      for (uint16_t sprm : kIndentSprms)
        if (listChange && rc == NO_ERROR) rc = RemoveSprm(sprm, kept, &keptLength, false, true);
    }
    unsigned mergedLength = 0;
    // Written two bytes into the buffer, which leaves the front free for the istd; the capacity is
    // lowered by the same two bytes.
    if (rc == NO_ERROR)
      rc = MergeGrpprl(kept, keptLength, added, addedLength, merged + 2, &mergedLength, kMergedPapxSize - 2,
                       removeList, removeCount);
    if (rc != NO_ERROR) break;
    merged[0] = static_cast<uint8_t>(istd & 0xFF);
    merged[1] = static_cast<uint8_t>(istd >> 8);
    unsigned storedLength = 0;
    // Decides the form in which the grpprl goes to the pages. The length includes the istd, and
    // from here on only stored is used.
    rc = CheckHugePapx(&sprmInfo, true, merged, mergedLength + 2, stored, &storedLength, kMergedPapxSize);
    bool done = false;
    for (int step = 0; rc == NO_ERROR && !done; ++step) {
      if (step == kMaxFormatSteps) rc = wdmErrUnknown;
      if (rc == NO_ERROR) rc = paragraphPages->FormatParagraph(fc, stored, storedLength, old, oldLength, &done);
    }
    // Comes after the pages are written, so that the entry is rebuilt from the new properties.
    if (rc == NO_ERROR && regenerate) rc = RegenerateLvcEntry(start);
  } while (rc == NO_ERROR && cp < ordered.end);
  ClearDataCaches(styleChange ? 0xC : 0x8);
  return rc;
}

// Replaces the properties of the one character at cp with grpprl; nothing is merged, so the caller
// passes the complete set. The flag applied tells whether the pages were really rewritten.
BrmResult DWordModel::ApplyChpxGrpprlAsLinkedChange(int textboxId, unsigned cp, const uint8_t* grpprl,
                                                    uint32_t length, bool* applied) {
  if (applied == nullptr) return generalErrNULLPointer;
  *applied = false;
  // A missing grpprl is no error: there is nothing to apply, and applied stays false.
  if (grpprl == nullptr) return NO_ERROR;
  if (characterPages == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  if (length > kChpxPart) return generalErrInvalidParameter;
  uint32_t first = 0, end = 0, fc = 0;
  wdPCD pcd;
  BrmResult rc = PieceOf(cp, &first, &end, &pcd, &fc);
  uint8_t old[kChpxPart];
  uint32_t oldLength = 0;
  if (rc == NO_ERROR) rc = characterPages->GetGrpprlByOffset(fc, nullptr, &oldLength, old, kChpxPart);
  // Equal properties return before LinkChange, so a character that already has them adds no
  // record. Two empty grpprls count as equal without a call to memcmp.
  if (rc != NO_ERROR || (oldLength == length && (length == 0 || std::memcmp(old, grpprl, length) == 0))) return rc;
  rc = LinkChange(kChangeFormat);
  if (rc != NO_ERROR) return rc;
  // The range handed to the log is one character long, like the range rewritten below.
  GetChangeLog()->FormatText(textboxId, cp, cp + 1);
  bool done = false;
  for (int step = 0; rc == NO_ERROR && !done; ++step) {
    if (step == kMaxFormatSteps) rc = wdmErrUnknown;
    if (rc == NO_ERROR)
      rc = characterPages->FormatRange(fc, fc + pcd.BytesPerChar(), grpprl, length, old, oldLength, &done, nullptr);
  }
  ClearDataCaches(0x4);
  *applied = rc == NO_ERROR;
  return rc;
}

// Takes story positions and turns each into a document position. The property is merged into the
// mark's own grpprl first, because ApplyChpxGrpprlAsLinkedChange replaces the whole set; a mark
// that already has it is therefore left without a record.
BrmResult DWordModel::FormatFieldDefinitionAsLinkedChange(unsigned begin, unsigned separator, unsigned end) {
  static const uint8_t kSpecial[] = {0x55, 0x08, 0x01};
  DDomainManager* domains = GetDomainManager();
  BrmResult rc = NO_ERROR;
  for (unsigned mark : {begin, separator, end}) {
    if (mark == kNoFieldMark) continue;
    uint32_t cp = 0;
    domains->DomainCP2DocumentCP(mark, &cp);
    uint8_t old[kChpxPart], merged[kChpxPart];
    uint32_t oldLength = 0;
    unsigned mergedLength = 0;
    int textboxId = DGenericChange::kNoTextbox;
    bool applied = false;
    rc = ReadGrpprlAt(characterPages, cp, old, kChpxPart, &oldLength);
    if (rc == NO_ERROR)
      rc = MergeGrpprl(old, oldLength, kSpecial, sizeof kSpecial, merged, &mergedLength, kChpxPart, nullptr, 0);
    if (rc == NO_ERROR) rc = FormatTextboxId(cp, &textboxId);
    if (rc == NO_ERROR) rc = ApplyChpxGrpprlAsLinkedChange(textboxId, cp, merged, mergedLength, &applied);
    if (rc != NO_ERROR) return rc;
  }
  return rc;
}

// Saves the character properties of a list paragraph's mark, so that
// ApplyPreserveAutoNumberFormatRule can put them on another mark. Outside a list it succeeds with
// applies false and no data. When applies is true the caller owns the array and must free it with
// delete[].
BrmResult DWordModel::CheckPreserveAutoNumberFormatRule(const DSelection* selection, bool* applies, char** data,
                                                        unsigned* length) {
  if (selection == nullptr || applies == nullptr || data == nullptr || length == nullptr) return generalErrNULLPointer;
  if (paragraphCache == nullptr || characterPages == nullptr) return generalErrNotInitialized;
  *applies = false;
  *data = nullptr;
  *length = 0;
  uint32_t end = 0;
  LvcEntry entry;
  BrmResult rc = paragraphCache->GetRangeByOffset(selection->Ordered().start, nullptr, &end, &entry);
  // The test on end also keeps end - 1 from wrapping.
  if (rc != NO_ERROR || !entry.InList() || end == 0) return rc;
  std::unique_ptr<char[]> kept(new (std::nothrow) char[kChpxPart]);
  if (kept == nullptr) return wdmErrMemoryError;
  uint32_t keptLength = 0;
  // The mark is the last character of the paragraph's range.
  rc = ReadGrpprlAt(characterPages, end - 1, reinterpret_cast<uint8_t*>(kept.get()), kChpxPart, &keptLength);
  if (rc != NO_ERROR) return rc;
  bool changed = false;
  // Revision sprms belong to the old mark and must not travel with its look to another one.
  DChpx::RemoveTrackChangesFromGrpprl(reinterpret_cast<uint8_t*>(kept.get()), &keptLength, &changed);
  *applies = true;
  *length = keptLength;
  *data = kept.release();
  return NO_ERROR;
}

// Gives the character at position the saved properties and then leaves its former ones waiting for
// typed text, so that what is typed next does not take on the look copied to the mark.
BrmResult DWordModel::ApplyPreserveAutoNumberFormatRule(unsigned position, char* data, unsigned length) {
  if (data == nullptr && length > 0) return generalErrNULLPointer;
  if (length > kChpxPart) return generalErrInvalidParameter;
  if (characterPages == nullptr) return generalErrNotInitialized;
  int textboxId = DGenericChange::kNoTextbox;
  uint8_t previous[kChpxPart];
  uint32_t previousLength = 0;
  bool changed = false, applied = false;
  BrmResult rc = FormatTextboxId(position, &textboxId);
  // Read before the write below, which replaces them.
  if (rc == NO_ERROR) rc = ReadGrpprlAt(characterPages, position, previous, kChpxPart, &previousLength);
  if (rc != NO_ERROR) return rc;
  DChpx::RemoveTrackChangesFromGrpprl(previous, &previousLength, &changed);
  rc = ApplyChpxGrpprlAsLinkedChange(textboxId, position, reinterpret_cast<const uint8_t*>(data), length, &applied);
  // Reached also when the character already had the saved properties, since that case returns
  // without an error.
  if (rc == NO_ERROR) rc = characterPages->SetInsertionPointFormat(previous, previousLength, true);
  return rc;
}

// Fills in the list fields of a format for SetParagraphFormatSingleSelection to write. A style
// linked to the list level is requested along with them.
BrmResult DWordModel::PrepareAutoNumberFormat(unsigned short listOverride, bool markList, unsigned char level,
                                              bool markLevel, DParaFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  // Override 0 takes paragraphs out of lists: no list, so no linked style.
  uint16_t linked = kNoLinkedStyle;
  if (listOverride != 0) {
    if (listOverrides == nullptr || listDefinitions == nullptr) return generalErrNotInitialized;
    int32_t lsid = 0;
    BrmResult rc = listOverrides->GetLsid(listOverride, &lsid);
    if (rc == NO_ERROR) rc = listDefinitions->GetLinkedStyle(lsid, level, &linked);
    if (rc != NO_ERROR) return rc;
  }
  const bool styled = linked != kNoLinkedStyle;
  if (styled) format->istd = linked;
  // Also takes back an istd request the format came with when the level has no linked style.
  format->SetAttributeChange(DParaFormat::kIstd, styled);
  format->list = listOverride;
  // Stored one higher than the argument, so level 0 becomes 1.
  format->listLevel = static_cast<uint8_t>(level + 1);
  // A style change keeps only table sprms of the old properties. With a linked style, list and
  // level must therefore be written anew even if the caller did not ask for them, or the paragraph
  // would lose them.
  if (markList || styled) format->SetAttributeChange(DParaFormat::kList, true);
  if (markLevel || styled) format->SetAttributeChange(DParaFormat::kListLevel, true);
  return NO_ERROR;
}

// Drops a character format that waits for typed text, such as one set at an insertion point.
BrmResult DWordModel::ClearInsertionPointFormatting() {
  if (characterPages == nullptr) return generalErrNotInitialized;
  characterPages->ClearInsertionPointFormat(true);
  return NO_ERROR;
}

}  // namespace lettrino
