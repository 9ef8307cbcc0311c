// Text edits of the binary model: a selection replaced by a text, text inserted chunk by chunk into
// the text store, the piece table, the property pages and every position table, a range removed from
// them, and the decision when the change log's record may go on or a linked one begins.
#include <cstring>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/shapes/DShapeMgr.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DLvcx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sections/DHdd.h"
#include "lettrino-engine/store/sections/DSed.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace edit_text {

constexpr char16_t kParagraphMark = 13;
constexpr char16_t kCellMark = 7;

bool IsParagraphEnd(char16_t c) { return c == kParagraphMark || c == kCellMark; }

}  // namespace edit_text

// A null result is allowed; AddText and RemoveText test for it before they shift the story's note
// texts.
DRangePlex* DWordModel::NoteTextsOf(DomainType story) const {
  return Notes(story).texts;
}

// These tables hold positions in the whole document, so they are shifted with document positions
// and not with story positions. An entry may be null and is then skipped by the callers.
std::array<DPointPlex*, 3> DWordModel::NoteReferencePlexes() const {
  return {footnoteReferences, endnoteReferences, commentReferences};
}

// Keeps only the file offset of what PieceOf finds; the piece's bounds and descriptor are dropped.
BrmResult DWordModel::FilePositionOf(uint32_t cp, uint32_t* fc) {
  uint32_t first = 0, end = 0;
  wdPCD pcd;
  return PieceOf(cp, &first, &end, &pcd, fc);
}

// New paragraph marks take the properties of the mark that ends the paragraph of the position.
BrmResult DWordModel::ParagraphBaseFc(uint32_t cp, uint32_t* fc) {
  uint32_t end = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(cp, nullptr, &end, nullptr);
  if (rc != NO_ERROR) return rc;
  // An end of 0 would make end - 1 wrap to the largest unsigned value. Otherwise the mark is the
  // last character of the range: a paragraph from 10 to 25 has its mark at 24.
  if (end == 0) return wdmErrOffsetOutsideDomain;
  return FilePositionOf(end - 1, fc);
}

// New text takes the characters' properties of the first character it replaces, or at an insertion
// point those of the character before it, unless that one ends the previous paragraph.
BrmResult DWordModel::CharacterBaseFc(const DSelection& range, uint32_t* fc) {
  uint32_t base = range.start;
  // At the start of the story there is no earlier character in it to copy from, so the base stays
  // where it is.
  if (range.IsInsertionPoint() && base > GetDomainManager()->StoryStart(GetDomainManager()->GetCurrentDomain())) {
    uint32_t paragraphStart = 0;
    BrmResult rc = paragraphCache->GetRangeByOffset(base, &paragraphStart, nullptr, nullptr);
    if (rc != NO_ERROR) return rc;
    // With a paragraph that starts at 10, an insertion at 12 copies from character 11, while one
    // at 10 copies from 10 itself, because character 9 is the mark of the paragraph before.
    if (paragraphStart < base) base -= 1;
  }
  return FilePositionOf(base, fc);
}

// NO_ERROR without a new record means that the edit may join the current one: it must be in the
// same story and either be the record's first edit or touch the end of its run. An insertion also
// needs room in the text store's current space.
BrmResult DWordModel::CheckChangeState(unsigned documentStart, unsigned documentEnd, const std::u16string* text,
                                       bool force) {
  (void)documentStart;
  DGenericChange* log = GetChangeLog();
  if (!log->IsInChange()) return StartLinkedChange(kChangeText, true);
  const bool sameStory = log->GetDomain() == GetDomainManager()->GetCurrentDomain();
  // A record without a start has no run yet, so its first edit may be anywhere in the story, even
  // when force is set.
  bool goesOn = sameStory && !log->HasStart();
  if (sameStory && log->HasStart() && !force) {
    // A start of 100 with 8 characters added and 3 removed gives a run end of 105. Typing at 105
    // and removing a range that ends at 105 both carry the run on; an edit elsewhere needs a new
    // record.
    const unsigned runEnd = log->GetStart() + log->GetAdded() - log->GetRemoved();
    const bool atRunEnd = documentEnd == runEnd;
    if (text != nullptr && !text->empty()) {
      // This unsigned difference wraps if more is used than the size allows. The comparison of the
      // two sizes in the next statement rejects that case, so a wrapped value never lets the
      // record go on. Two bytes are one UTF-16 character, the least that can be appended.
      const uint32_t room = textObject->GetAppendSize() - textObject->GetAppendUsed();
      goesOn = atRunEnd && textObject->GetAppendSize() >= textObject->GetAppendUsed() && room >= 2;
    } else {
      // A removal stores no characters, so the room left in the text store does not matter.
      goesOn = atRunEnd;
    }
  }
  if (goesOn) return NO_ERROR;
  return LinkChange(TextEditKindAfter(log->GetKind()));
}

// Works in two stages. Each chunk the text store accepts has file positions of its own, so pages,
// piece table, paragraph cache and log follow it chunk by chunk. The tables that hold only
// character positions are then shifted once by the total length. The first error returns at once
// and skips all later steps.
BrmResult DWordModel::AddText(unsigned documentCp, unsigned documentEnd, unsigned storyCp, int textboxId,
                              unsigned characterBaseFc, unsigned paragraphBaseFc, std::u16string* text,
                              DDataChangeMessage* message) {
  // Taken before the loop because the text store shortens the string as it accepts chunks.
  const auto total = static_cast<uint32_t>(text->size());
  if (total == 0) return NO_ERROR;
  DGenericChange* log = GetChangeLog();
  uint32_t done = 0;
  bool finished = false;
  while (!finished) {
    // Asked again for each chunk, since the chunk before may have filled the store. For a text
    // inserted at 50 whose first chunk held 20 characters, the second is checked at 70, which is
    // where the record's run now ends.
    BrmResult rc = CheckChangeState(documentCp + done, documentEnd + done, text, false);
    const size_t before = text->size();
    uint32_t fc = 0, bytes = 0;
    bool paragraphEnd = false;
    if (rc == NO_ERROR) rc = textObject->AddText(text, &fc, &bytes, &finished, &paragraphEnd);
    if (rc != NO_ERROR) return rc;
    // On the last chunk the whole remainder counts, whatever length the string reports afterwards.
    // Before that the loss in length is the chunk: 30 characters before and 18 after make 12.
    const auto chunk = static_cast<uint32_t>(finished ? before : before - text->size());
    // An empty chunk would keep the loop going without progress, and two bytes per character is
    // what keeps file and character positions in step below.
    if (chunk == 0 || bytes != 2 * chunk) return wdmErrUnknown;
    const uint32_t fcEnd = fc + bytes;
    // Only a chunk that closes a paragraph gets an entry with the base paragraph's properties;
    // other text is covered and leaves its paragraph to a later mark.
    rc = paragraphEnd ? paragraphPages->AddText(fc, fcEnd, paragraphBaseFc)
                      : paragraphPages->CoverTextWithoutMark(fc, fcEnd);
    if (rc == NO_ERROR) {
      uint8_t override[DPx::kGrpprlBufferSize];
      uint32_t overrideLength = 0;
      characterPages->GetBaseOverrideFormat(override, &overrideLength);
      // Text that follows earlier text of the same record can simply be appended to the character
      // pages. A waiting override, or the first chunk of a record, needs the properties worked out
      // from the base position instead.
      rc = log->GetAdded() > 0 && overrideLength == 0 ? characterPages->AppendText(fc, fcEnd)
                                                      : characterPages->AddText(fc, fcEnd, characterBaseFc);
    }
    if (rc == NO_ERROR) rc = levelPages->AppendText(fc, fcEnd);
    if (rc == NO_ERROR) rc = pieceTable->AddText(documentCp + done, fc, chunk, true, true);
    if (rc == NO_ERROR) rc = paragraphCache->AddText(documentCp + done, static_cast<int32_t>(chunk));
    if (rc != NO_ERROR) return rc;
    // Logged only after the stores took the chunk. The added count feeds the run end in
    // CheckChangeState and the choice between AppendText and AddText for the next chunk.
    log->AddText(textboxId, documentCp + done, chunk);
    done += chunk;
    // The count has already been advanced, so the new paragraph starts right behind the mark: a
    // chunk of 6 characters put in at 50 opens a range at 56.
    if (paragraphEnd && (rc = paragraphCache->CreateNewRange(documentCp + done)) != NO_ERROR) return rc;
  }
  const DomainType story = GetDomainManager()->GetCurrentDomain();
  BrmResult rc = NO_ERROR;
  const auto count = static_cast<int32_t>(total);
  for (DPointPlex* references : NoteReferencePlexes())
    if (rc == NO_ERROR && references != nullptr) rc = references->AddText(documentCp, count);
  if (rc == NO_ERROR && sections != nullptr) rc = sections->AddText(documentCp, count);
  // A story's own field table counts from the start of the story.
  if (rc == NO_ERROR && fields[story] != nullptr) rc = fields[story]->AddText(storyCp, count);
  // For other stories the main field table is moved as well, with document positions. The test on
  // the story keeps the main story's table from being shifted twice.
  if (rc == NO_ERROR && story != kDomainMain && fields[kDomainMain] != nullptr)
    rc = fields[kDomainMain]->AddText(documentCp, count);
  if (rc == NO_ERROR && bookmarks != nullptr) rc = bookmarks->AddText(documentCp, count);
  if (rc == NO_ERROR && shapes != nullptr) rc = shapes->AddText(storyCp, count);
  if (rc == NO_ERROR && story == kDomainHeader && headerStories != nullptr)
    rc = headerStories->AddText(storyCp, count);
  DRangePlex* texts = NoteTextsOf(story);
  if (rc == NO_ERROR && texts != nullptr) rc = texts->AddText(storyCp, count);
  for (DTrackChangePlex* revisions : {GetTrackChangePlex(false), GetTrackChangePlex(true)})
    if (rc == NO_ERROR && revisions != nullptr) rc = revisions->AddText(documentCp, count);
  if (rc != NO_ERROR) return rc;
  if (message != nullptr) {
    rc = message->UpdateDelta(story, textboxId, static_cast<int32_t>(total));
    if (rc == NO_ERROR) rc = message->UpdatePostEditRangeByDelta(story, textboxId, static_cast<int32_t>(total));
    if (rc == NO_ERROR) rc = CheckAutoNumberFormatInsertion(documentCp, total, message);
    if (rc != NO_ERROR) return rc;
  }
  // The story's size changes only after every table and the message have accepted the text.
  GetDomainManager()->UpdateDomainSize(static_cast<int32_t>(total));
  return NO_ERROR;
}

// Takes the range out of the piece table, the paragraph cache and every position table, in the
// reverse sense of AddText. Both ranges must describe the same characters, one counted in the
// document and one in the story; an empty range is a success that records nothing.
BrmResult DWordModel::RemoveText(unsigned documentStart, unsigned documentEnd, unsigned storyStart, unsigned storyEnd,
                                 int textboxId, DDataChangeMessage* message, unsigned flags) {
  if (pieceTable == nullptr || paragraphCache == nullptr) return generalErrNotInitialized;
  if (documentEnd < documentStart || storyEnd < storyStart || documentEnd - documentStart != storyEnd - storyStart)
    return generalErrInvalidParameter;
  if (documentEnd == documentStart) return NO_ERROR;
  BrmResult rc = CheckChangeState(documentStart, documentEnd, nullptr, false);
  if (rc != NO_ERROR) return rc;
  DGenericChange* log = GetChangeLog();
  // Text added under this record is also taken back from the pages and the text store. A record
  // without added text leaves them alone and only unlinks the range from the piece table.
  if (log->GetAdded() > 0) {
    uint32_t fc = 0;
    // The file position has to be found while the piece table still maps the range.
    rc = FilePositionOf(documentStart, &fc);
    if (rc == NO_ERROR) rc = paragraphPages->RemoveLastChar(fc);
    if (rc == NO_ERROR) rc = characterPages->RemoveLastChar(fc);
    if (rc == NO_ERROR) rc = levelPages->RemoveLastChar(fc);
    if (rc != NO_ERROR) return rc;
    textObject->RemoveLastChar(fc);
  }
  rc = pieceTable->RemoveText(documentStart, documentEnd, true);
  if (rc == NO_ERROR) rc = paragraphCache->RemoveText(documentStart, documentEnd);
  if (rc == NO_ERROR && sections != nullptr) rc = sections->RemoveText(documentStart, documentEnd);
  for (DPointPlex* references : NoteReferencePlexes())
    if (rc == NO_ERROR && references != nullptr) rc = references->RemoveText(documentStart, documentEnd);
  const DomainType story = GetDomainManager()->GetCurrentDomain();
  if (rc == NO_ERROR && shapes != nullptr) rc = shapes->RemoveText(storyStart, storyEnd);
  if (rc == NO_ERROR && fields[story] != nullptr) rc = fields[story]->RemoveText(storyStart, storyEnd);
  if (rc == NO_ERROR && story != kDomainMain && fields[kDomainMain] != nullptr)
    rc = fields[kDomainMain]->RemoveText(documentStart, documentEnd);
  if (rc == NO_ERROR && bookmarks != nullptr) rc = bookmarks->RemoveText(documentStart, documentEnd);
  // The header blocks of sections that went are removed whole after their text; every other header
  // removal, internal ones too (field codes), moves the descriptors.
  if (rc == NO_ERROR && story == kDomainHeader && headerStories != nullptr && (flags & kEditHeaderBlocks) == 0)
    rc = headerStories->RemoveText(storyStart, storyEnd);
  DRangePlex* texts = NoteTextsOf(story);
  if (rc == NO_ERROR && texts != nullptr) rc = texts->RemoveText(storyStart, storyEnd);
  for (DTrackChangePlex* revisions : {GetTrackChangePlex(false), GetTrackChangePlex(true)})
    if (rc == NO_ERROR && revisions != nullptr) rc = revisions->RemoveText(documentStart, documentEnd);
  if (rc != NO_ERROR) return rc;
  // The record learns of the removal only when every table has followed it.
  log->RemoveText(textboxId, documentStart, documentEnd);
  // The helpers for insertions take the same signed change, so removing 5 characters passes -5.
  const auto delta = -static_cast<int32_t>(documentEnd - documentStart);
  if (message != nullptr) {
    rc = message->UpdateDelta(story, textboxId, delta);
    if (rc == NO_ERROR) rc = message->UpdatePostEditRangeByDelta(story, textboxId, delta);
    if (rc != NO_ERROR) return rc;
  }
  GetDomainManager()->UpdateDomainSize(delta);
  return NO_ERROR;
}

// The selection in document and story positions must describe the same range of the current story.
BrmResult DWordModel::CheckEditRanges(const DSelection& document, const DSelection& story) {
  DDomainManager* domains = GetDomainManager();
  const uint32_t storyStart = domains->StoryStart(domains->GetCurrentDomain());
  // With a story that starts at 200, story range 10 to 15 needs document range 210 to 215. Equal
  // starts and equal lengths make the ends agree too.
  if (story.end > domains->GetDomainSize() || document.end - document.start != story.end - story.start ||
      document.start != storyStart + story.start)
    return generalErrInvalidParameter;
  return NO_ERROR;
}

// Replaces a selection in a fixed order: check, read what the removal will destroy, remove, apply
// the merge rule, insert, empty the caches. On success both selections come back ordered, and
// collapsed to their start if text was removed; inserted text does not move them. On an error they
// are left as the caller passed them.
BrmResult DWordModel::EditText(DSelection* documentRange, DSelection* storyRange, const VString* text,
                               DDataChangeMessage* message, unsigned flags) {
  if (documentRange == nullptr || storyRange == nullptr) return generalErrNULLPointer;
  if (pieceTable == nullptr || paragraphCache == nullptr || textObject == nullptr) return generalErrNotInitialized;
  DSelection document = documentRange->Ordered();
  DSelection story = storyRange->Ordered();
  BrmResult rc = CheckEditRanges(document, story);
  if (rc != NO_ERROR) return rc;
  std::u16string characters;
  const unsigned count = text != nullptr ? text->GetNumChars() : 0;
  characters.reserve(count);
  // A private copy is needed because AddText uses the string up while it stores it.
  for (unsigned i = 0; i < count; ++i) characters.push_back(static_cast<char16_t>(text->GetUCharAt(i)));
  const bool hasText = !characters.empty();
  const DomainType current = GetDomainManager()->GetCurrentDomain();

  ParagraphMergeRule merge;
  // The rule has to look at the paragraphs before the removal joins them; its answer is kept in
  // merge and applied afterwards.
  if (!document.IsInsertionPoint()) rc = CheckParaMergeExceptionRule(document, &merge);
  if (rc == NO_ERROR && merge.applies) rc = LinkChange(kChangeText);
  int textboxId = DGenericChange::kNoTextbox;
  if (rc == NO_ERROR && current == kDomainTextbox) rc = GetTextboxIDByOffset(current, story.start, &textboxId);
  if (rc == NO_ERROR) rc = StoreDataChangeSelection(story, textboxId, message);
  uint32_t paragraphBase = 0, characterBase = 0;
  // Both bases are found through the characters and marks of the unedited text, so they are read
  // before the removal. RemoveSelection gets the paragraph base by pointer and may replace it.
  if (rc == NO_ERROR && hasText) rc = ParagraphBaseFc(document.start, &paragraphBase);
  if (rc == NO_ERROR && hasText) rc = CharacterBaseFc(document, &characterBase);
  if (rc != NO_ERROR) return rc;

  if (!document.IsInsertionPoint()) {
    rc = RemoveSelection(document, story, hasText, textboxId, message, flags, &paragraphBase);
    if (rc != NO_ERROR) return rc;
    // The range becomes an insertion point, so AddText receives the same position as start and
    // end.
    document.end = document.start;
    story.end = story.start;
    if (merge.applies) {
      bool applied = false;
      rc = ApplyParaMergeExceptionRule(document.start, textboxId, merge, &applied);
      if (rc != NO_ERROR) return rc;
      if (applied) {
        SetRedrawRangeUpParagraphExtension(true);
        SetRedrawRangeDownParagraphExtension(true);
      }
    }
  }
  if (hasText) {
    // The merge may have written paragraph formats, so the inserted text starts in a record of its
    // own.
    if (merge.applies && (rc = LinkChange(kChangeText)) != NO_ERROR) return rc;
    const uint32_t storyStart = GetDomainManager()->StoryStart(current);
    rc = AddText(document.start, document.end, document.start - storyStart, textboxId, characterBase, paragraphBase,
                 &characters, message);
    if (rc != NO_ERROR) return rc;
  }
  *documentRange = document;
  *storyRange = story;
  // The caches hold positions the edit moved; they are emptied after every edit, internal ones too.
  ClearDataCaches(0xF);
  if ((flags & kEditInternal) != 0) return NO_ERROR;
  // Begins a fresh record after a merge, so that the next edit does not join the one just written.
  if (merge.applies && (rc = LinkChange(kChangeText)) != NO_ERROR) return rc;
  return PropogateEdits();
}

}  // namespace lettrino
