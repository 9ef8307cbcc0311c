// Text edits of the word-package model: a selection replaced by a text. The story part changes its
// XML in place (removal, paragraph joins, insertion); every position table of the document follows
// the edit (note, comment and text-box references and texts, bookmarks, fields, non-editable ranges,
// sections), and the change log records it so that one undo takes the whole edit back.
#include <new>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "platform/core/VString.h"

namespace lettrino {

// The open change goes on when the edit continues it in the same story; otherwise a linked change
// begins.
BrmResult DXmlWordModel::CheckChangeState(unsigned documentEnd, bool force) {
  DGenericChange* log = GetChangeLog();
  if (!log->IsInChange()) return StartLinkedChange(kChangeText, true);
  const bool sameStory = log->GetDomain() == GetDomainManager()->GetCurrentDomain();
  if (sameStory && !log->HasStart()) return NO_ERROR;
  if (sameStory && !force && documentEnd + log->GetRemoved() == log->GetStart() + log->GetAdded()) return NO_ERROR;
  return LinkChange(TextEditKindAfter(log->GetKind()));
}

BrmResult DXmlWordModel::ForceChangeState(unsigned, unsigned documentEnd) { return CheckChangeState(documentEnd, true); }

BrmResult DXmlWordModel::PropogateEdits() { return PropagateDeletions(deleteQueue); }

BrmResult DXmlWordModel::ClearPropogatedEdits() { return DropDeletions(deleteQueue); }

// Range markers are kept in place by every edit; the data has nothing to check or clean up.
BrmResult DXmlWordModel::CleanUpMarkers() { return NO_ERROR; }

BrmResult DXmlWordModel::VerifyData() { return NO_ERROR; }

// Every position table after [a, b) of the document (story positions [c, d)) went.
BrmResult DXmlWordModel::UpdateObjectsAfterTextRemoval(DomainType story, int textboxId, unsigned a, unsigned b,
                                                       unsigned c, unsigned d) {
  BrmResult rc = NO_ERROR;
  for (DPointPlex* plex : {static_cast<DPointPlex*>(commentReferences), static_cast<DPointPlex*>(footnoteReferences),
                           static_cast<DPointPlex*>(endnoteReferences), static_cast<DPointPlex*>(textboxAnchors)})
    if (rc == NO_ERROR && plex != nullptr) rc = plex->RemoveText(a, b);
  if (rc == NO_ERROR && bookmarks != nullptr) rc = bookmarks->RemoveText(a, b);
  if (rc == NO_ERROR && currentField != nullptr) rc = currentField->RemoveText(c, d);
  if (rc == NO_ERROR && editableRanges != nullptr) rc = editableRanges->RemoveText(a, b);
  if (rc == NO_ERROR && story == kDomainMain && sections != nullptr) rc = sections->RemoveText(a, b);
  DTrackChangePlex* const revisions[] = {trackInsertions, trackDeletions};
  for (DTrackChangePlex* plex : revisions)
    if (rc == NO_ERROR && plex != nullptr) rc = plex->RemoveText(a, b);
  DRangePlex* texts = story == kDomainTextbox ? textboxTexts : GetTxtObject(story);
  if (rc == NO_ERROR && texts != nullptr) rc = texts->RemoveText(c, d);
  ClearDataCaches();
  if (rc == NO_ERROR) GetChangeLog()->RemoveText(textboxId, a, b);
  return rc;
}

BrmResult DXmlWordModel::ForgetRemovedTextbox(unsigned documentStart, unsigned documentEnd) {
  uint32_t first = 0, countBefore = paragraphCache->GetCount();
  BrmResult rc = paragraphCache->GetRangeIndex(documentStart, &first);
  if (rc == NO_ERROR) rc = paragraphCache->RemoveText(documentStart, documentEnd);
  if (rc != NO_ERROR) return rc;
  for (uint32_t gone = countBefore - paragraphCache->GetCount(); gone > 0 && rc == NO_ERROR; --gone)
    rc = byteCache->DeleteEntry(first);
  if (rc == NO_ERROR) GetDomainManager()->UpdateDomainSize(-static_cast<int32_t>(documentEnd - documentStart));
  return rc;
}

BrmResult DXmlWordModel::RemoveText(unsigned documentStart, unsigned documentEnd, unsigned storyStart,
                                    unsigned storyEnd, int textboxId, DDataChangeMessage* message, unsigned flags) {
  if (paragraphCache == nullptr || byteCache == nullptr) return generalErrNotInitialized;
  if (documentEnd < documentStart || storyEnd < storyStart || documentEnd - documentStart != storyEnd - storyStart)
    return generalErrInvalidParameter;
  if (documentEnd == documentStart) return NO_ERROR;
  const DomainType story = GetDomainManager()->GetCurrentDomain();
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  uint32_t paragraphStart = 0, paragraphEnd = 0;
  BrmResult rc = paragraphCache->GetRangeByOffset(documentStart, &paragraphStart, &paragraphEnd, nullptr);
  // The mark of the paragraph the removal starts inside goes: the paragraph is joined with a later one.
  const bool joins = documentStart > paragraphStart && documentEnd >= paragraphEnd;
  if (rc == NO_ERROR) rc = CheckChangeState(documentEnd, documentEnd >= paragraphEnd);
  // A text box whose anchor went took its XML along: only the caches and the story length follow.
  if (rc == NO_ERROR && story == kDomainTextbox && (flags & kEditInternal) != 0)
    rc = ForgetRemovedTextbox(documentStart, documentEnd);
  else if (rc == NO_ERROR)
    rc = part->RemoveText(documentStart, documentEnd);
  if (rc == NO_ERROR) rc = UpdateObjectsAfterTextRemoval(story, textboxId, documentStart, documentEnd, storyStart, storyEnd);
  if (rc == NO_ERROR && story == kDomainMain && joins) rc = KeepSectionBreak(part, documentStart);
  if (rc != NO_ERROR || message == nullptr) return rc;
  const auto delta = -static_cast<int32_t>(documentEnd - documentStart);
  rc = message->UpdateDelta(story, textboxId, delta);
  if (rc == NO_ERROR) rc = message->UpdatePostEditRangeByDelta(story, textboxId, delta);
  return rc;
}

// The field marks after the typing shift by its length; the end characters that the typing moved
// (given in document CPs by the part) go to their new places.
BrmResult DXmlWordModel::ShiftFieldsAfterTyping(const DXmlDomainPart* part, unsigned documentStart,
                                                unsigned storyStart, int32_t added) {
  const std::vector<FieldMarkMove>& moved = part->MovedFieldEnds();
  if (moved.empty()) return currentField->AddText(storyStart, added);
  const uint32_t storyFirst = documentStart - storyStart;
  std::vector<FieldMarkMove> moves;
  try {
    for (const FieldMarkMove& move : moved) moves.push_back({move.from - storyFirst, move.to - storyFirst});
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  return currentField->AddTextMovingEnds(storyStart, added, moves);
}

BrmResult DXmlWordModel::AddText(unsigned documentStart, unsigned documentEnd, unsigned storyStart, int textboxId,
                                 const std::u16string& text, DDataChangeMessage* message) {
  const auto count = static_cast<uint32_t>(text.size());
  if (count == 0) return NO_ERROR;
  const DomainType story = GetDomainManager()->GetCurrentDomain();
  DXmlDomainPart* part = GetDomainPart(story);
  if (part == nullptr) return generalErrNotInitialized;
  // A paragraph mark typed inside a hyperlink or a simple field moves its end character before the
  // mark; the field plex logs that move at the CPs from before the edit, so the edit opens a change
  // of its own.
  const bool mayMoveFieldEnds = currentField != nullptr && currentField->GetCount() > 0 &&
                                text.find_first_of(u"\r\a") != std::u16string::npos;
  BrmResult rc = CheckChangeState(documentEnd, mayMoveFieldEnds);
  if (rc == NO_ERROR)
    rc = part->AddText(documentStart, reinterpret_cast<const uint16_t*>(text.data()), count);
  if (rc == NO_ERROR) rc = FormatTypedText(part, documentStart, text);
  ClearInsertionPointFormatting();
  const auto added = static_cast<int32_t>(count);
  for (DPointPlex* plex : {static_cast<DPointPlex*>(commentReferences), static_cast<DPointPlex*>(footnoteReferences),
                           static_cast<DPointPlex*>(endnoteReferences), static_cast<DPointPlex*>(textboxAnchors)})
    if (rc == NO_ERROR && plex != nullptr) rc = plex->AddText(documentStart, added);
  if (rc == NO_ERROR && bookmarks != nullptr) rc = bookmarks->AddText(documentStart, added);
  if (rc == NO_ERROR && currentField != nullptr) rc = ShiftFieldsAfterTyping(part, documentStart, storyStart, added);
  if (rc == NO_ERROR && editableRanges != nullptr) rc = editableRanges->AddText(documentStart, added);
  if (rc == NO_ERROR && story == kDomainMain && sections != nullptr) rc = sections->AddText(documentStart, added);
  DTrackChangePlex* const revisions[] = {trackInsertions, trackDeletions};
  for (DTrackChangePlex* plex : revisions)
    if (rc == NO_ERROR && plex != nullptr) rc = plex->AddText(documentStart, added);
  if (rc == NO_ERROR) GetChangeLog()->AddText(textboxId, documentStart, count);
  DRangePlex* texts = story == kDomainTextbox ? textboxTexts : GetTxtObject(story);
  if (rc == NO_ERROR && texts != nullptr) rc = texts->AddText(storyStart, added);
  ClearDataCaches();
  if (rc != NO_ERROR || message == nullptr) return rc;
  rc = message->UpdateDelta(story, textboxId, added);
  if (rc == NO_ERROR) rc = message->UpdatePostEditRangeByDelta(story, textboxId, added);
  if (rc == NO_ERROR) CheckAutoNumberFormatInsertion(documentStart, count, message);
  return rc;
}

// Typed text takes the format chosen at its insertion point; the paragraphs it began, and an empty one
// it filled, get their list data.
BrmResult DXmlWordModel::FormatTypedText(DXmlDomainPart* part, uint32_t documentStart, const std::u16string& text) {
  const auto end = documentStart + static_cast<uint32_t>(text.size());
  const DCharFormat* waiting = GetInsertionPointFormat(documentStart);
  BrmResult rc = NO_ERROR;
  if (waiting != nullptr) {
    AddCharacterStyleOf(*waiting);
    rc = part->SetCharacterFormat(documentStart, end, waiting);
  }
  // A paragraph of this story only (the story's last mark is never typed).
  const DDomainManager* domains = GetDomainManager();
  const DomainType story = domains->GetCurrentDomain();
  const uint32_t storyEnd = domains->StoryStart(story) + domains->GetDomainSize();
  for (uint32_t i = 0; rc == NO_ERROR && i < text.size(); ++i)
    if (text[i] == u'\r' && documentStart + i + 1 < storyEnd) rc = RegenerateLvcEntry(documentStart + i + 1, true);
  // A paragraph that held only a section break joins the list its properties name once it has text.
  uint32_t first = 0, last = 0;
  if (rc == NO_ERROR && paragraphCache->GetRangeByOffset(documentStart, &first, &last, nullptr) == NO_ERROR &&
      first == documentStart && last == end + 1)
    rc = RegenerateLvcEntry(documentStart, true);
  return rc;
}

BrmResult DXmlWordModel::EditText(DSelection* documentRange, DSelection* storyRange, const VString* text,
                                  DDataChangeMessage* message, unsigned flags) {
  if (documentRange == nullptr || storyRange == nullptr) return generalErrNULLPointer;
  if (paragraphCache == nullptr) return generalErrNotInitialized;
  DSelection document = documentRange->Ordered();
  DSelection story = storyRange->Ordered();
  DDomainManager* domains = GetDomainManager();
  const DomainType current = domains->GetCurrentDomain();
  const uint32_t storyFirst = domains->StoryStart(current);
  if (story.end > domains->GetDomainSize() || document.end - document.start != story.end - story.start ||
      document.start != storyFirst + story.start)
    return generalErrInvalidParameter;
  DXmlDomainPart* part = GetDomainPart(current);
  if (part == nullptr) return generalErrNotInitialized;
  // The story's last paragraph mark stays: a range that takes it ends before it.
  if ((flags & kEditInternal) == 0 && !story.IsInsertionPoint() && story.end == domains->GetDomainSize()) {
    --story.end;
    --document.end;
  }
  std::u16string characters;
  const unsigned count = text != nullptr ? text->GetNumChars() : 0;
  try {
    characters.reserve(count);
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  for (unsigned i = 0; i < count; ++i) characters.push_back(static_cast<char16_t>(text->GetUCharAt(i)));
  const bool hasText = !characters.empty();

  int textboxId = DGenericChange::kNoTextbox;
  BrmResult rc = NO_ERROR;
  if (current == kDomainTextbox) rc = GetTextboxIDByOffset(current, story.start, &textboxId);
  if (rc == NO_ERROR) rc = StoreDataChangeSelection(story, textboxId, message);
  const bool internal = (flags & kEditInternal) != 0;
  if (rc == NO_ERROR && !(internal && current == kDomainTextbox) && document.start < storyFirst + domains->GetDomainSize()) {
    rc = part->RemoveSmartTagsFromParagraph(document.start);
    if (rc == NO_ERROR && !document.IsInsertionPoint()) rc = part->RemoveSmartTagsFromParagraph(document.end - 1);
  }
  if (rc != NO_ERROR) return rc;
  if (!document.IsInsertionPoint()) {
    unsigned mode = kDeletePlain, depth = 0, tableFlags = 0;
    rc = GetTableSelectionInformation(document.start, document.end, &mode, &depth, &tableFlags);
    if (rc == NO_ERROR && (flags & kEditTableOverride) != 0) {
      mode = kDeletePlain;
      if (depth != 0) --depth;
    }
    if (rc == NO_ERROR && mode == kDeleteParagraphs && !internal)
      rc = CheckParaMerge(part, document.start, document.end);
    if (rc == NO_ERROR && mode != kDeleteCells)
      rc = RemoveText(document.start, document.end, story.start, story.end, textboxId, message, flags);
    else if (rc == NO_ERROR && hasText)
      rc = RemoveCellText(document.start, document, depth, textboxId, message, flags, nullptr, nullptr);
    else if (rc == NO_ERROR)
      rc = RemoveCellsBackward(document, depth, textboxId, message, flags);
    if (rc != NO_ERROR) return rc;
    document.end = document.start;
    story.end = story.start;
  }
  if (hasText) {
    rc = AddText(document.start, document.end, story.start, textboxId, characters, message);
    if (rc != NO_ERROR) return rc;
  }
  *documentRange = document;
  *storyRange = story;
  ClearDataCaches();
  if (internal) return NO_ERROR;
  return PropogateEdits();
}

}  // namespace lettrino
