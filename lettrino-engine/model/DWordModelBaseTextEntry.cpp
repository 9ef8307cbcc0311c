// Typing, the control keys and deletion, shared by both word formats: what a key means at the
// selection (characters, a paragraph mark with the return key's rules, a tab that indents or moves
// between cells, a page break where one may go, the character before or after the caret), the edit
// inside a linked change, the caret after it and the broadcast. Consecutive keystrokes form one undo
// step; a return, a forward delete and a deleted selection close theirs.
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace text_entry {

constexpr unsigned short kPageBreak = 0x0C;
constexpr unsigned short kParagraphMark = 0x0D;
// The two delete bits are consulted for empty text. Without the forward bit,
// SetTextSingleSelection adds the backward one before handing the flags to EditText.
constexpr unsigned kDeleteForwards = 0x1;
constexpr unsigned kDeleteBackwards = 0x2;
// The tab bits decide the path for a single character; with two or more characters
// SetTextSingleSelection takes the plain insertion path and does not test them.
constexpr unsigned kTab = 0x20;
constexpr unsigned kShiftTab = 0x40;

// How one edit joins the undo history: a new group or the open one, closed after it or left open.
struct Grouping {
  // Passed to StartLinkedChange: true starts a separate undo step, false joins the one still open.
  bool newGroup;
  // When false the linked change stays open after the edit, so the next keystroke can join it.
  bool close;
};

// The return key's rules found at the selection, with the character properties the list rule keeps.
struct ReturnRules {
  // The rules own preserveData, so copying is disabled: two copies would delete the same array.
  ReturnRules() = default;
  ReturnRules(const ReturnRules&) = delete;
  ReturnRules& operator=(const ReturnRules&) = delete;
  ~ReturnRules() { delete[] preserveData; }
  bool Any() const { return tableStart || followStyle || clearList || preserveList; }

  bool tableStart = false;
  bool followStyle = false;
  bool clearList = false;
  bool preserveList = false;
  // Filled by CheckPreserveAutoNumberFormatRule and released by the destructor on whichever return
  // path is taken, so it has to be allocated with new[].
  char* preserveData = nullptr;
  unsigned preserveLength = 0;
};

// The paragraph-level cache's record of the paragraph holding a document position, and its range.
BrmResult ParagraphAt(DWordModelBase* model, unsigned cp, unsigned* start, unsigned* end, LvcEntry* entry) {
  DLvc* cache = nullptr;
  BrmResult rc = model->GetLvcPointer(&cache);
  // A lookup that succeeds but yields no cache counts as an error, so callers need not test the
  // pointer themselves.
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  if (rc != NO_ERROR) return rc;
  uint32_t first = 0, after = 0;
  rc = cache->GetRangeByOffset(cp, &first, &after, entry);
  // The outputs are written even when the lookup failed, so the result must be checked before they
  // are used. The end is exclusive: a paragraph mark at 9 gives an end of 10.
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = after;
  return rc;
}

}  // namespace text_entry

// Runs the checks, selects the story's domain and hands over to the single or the multiple path. A
// null text is the same as an empty one and means deletion.
BrmResult DWordModelBase::SetText(const VString* text, unsigned flags) {
  if (selectionManager == nullptr || domainManager == nullptr || dataChangeMessage == nullptr || changeLog == nullptr)
    return generalErrNotInitialized;
  const unsigned length = text != nullptr ? text->GetNumChars() : 0;
  if (length == 1 && text->GetUCharAt(0) == text_entry::kPageBreak) {
    bool possible = false;
    BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_PAGE_BREAK, &possible);
    // A refused page break returns NO_ERROR with nothing inserted, so the caller sees no failure.
    if (rc != NO_ERROR || !possible) return rc;
  }
  // Without a caret there is nowhere to type.
  if (selectionManager->GetCount() == 0) return NO_ERROR;
  // The offset restriction and conversions further on take no story argument and work on the
  // current domain, so the selection's story must be set first.
  BrmResult rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  if (rc != NO_ERROR) return rc;
  BrmResult broadcast = NO_ERROR;
  // Deleting with several selections empties each of them, while typing uses one: with three
  // selections, "a" takes the single path and an empty text the multiple one.
  if (selectionManager->GetCount() <= 1 || length > 0)
    rc = SetTextSingleSelection(text, flags, &broadcast);
  else
    rc = SetTextMultipleSelection(text, &broadcast);
  // A failed edit returns here, but a failed broadcast does not: the text has changed by then, so
  // the spell check state is still reset before the broadcast's result is returned.
  if (rc != NO_ERROR) return rc;
  ConditionallyResetSpellCheck();
  return broadcast;
}

// Works out the range and the undo grouping for the key, edits inside a linked change, applies the
// return rules, places the caret and broadcasts. The return value reports the edit, and the
// broadcast's result goes out separately through the pointer.
BrmResult DWordModelBase::SetTextSingleSelection(const VString* text, unsigned flags, BrmResult* broadcast) {
  using namespace text_entry;
  if (broadcast == nullptr) return generalErrNULLPointer;
  *broadcast = NO_ERROR;
  const unsigned count = selectionManager->GetCount();
  DSelection story{0, 0}, last{0, 0};
  BrmResult rc = selectionManager->GetAt(0, &story, true);
  if (rc == NO_ERROR && count > 1) rc = selectionManager->GetAt(count - 1, &last, true);
  if (rc != NO_ERROR) return rc;
  // The stored order may run either way through the story, so the earlier of the two outermost
  // selections is the one typed into.
  if (count > 1 && last.start < story.start) story = last;
  // Both ends are restricted as story positions before they are converted to document positions;
  // from here on the two ranges must describe the same characters.
  domainManager->RestrictOffset(&story.start, true);
  domainManager->RestrictOffset(&story.end, true);
  DSelection document{0, 0};
  domainManager->DomainCP2DocumentCP(story.start, &document.start);
  domainManager->DomainCP2DocumentCP(story.end, &document.end);

  const unsigned length = text != nullptr ? text->GetNumChars() : 0;
  const unsigned short first = length > 0 ? text->GetUCharAt(0) : 0;
  // In predictive text mode an edit that would normally stand alone joins the open step and leaves
  // it open.
  const Grouping ownGroup = predictiveTextMode ? Grouping{false, false} : Grouping{true, true};
  // This default serves plain typed characters, including a tab typed inside a paragraph: they
  // join the open step, so a typed word is undone together.
  Grouping grouping{false, false};
  ReturnRules rules;
  if (length == 0) {
    const bool forwards = (flags & kDeleteForwards) != 0;
    if (!forwards) flags |= kDeleteBackwards;
    const bool caret = story.IsInsertionPoint();
    // A caret has nothing to delete yet, so it is first widened over one neighbouring character,
    // and the model's selection follows it before the edit starts.
    if (caret) {
      bool moved = false;
      rc = CreateBackspaceSelection(&document, &story, forwards, &moved);
      if (rc == NO_ERROR && moved) rc = SetSelectionInternal(1, &story, false);
      if (rc != NO_ERROR) return rc;
    }
    // Still a caret means there is no character that may be deleted: the pending data changes are
    // reset and no linked change is started.
    if (story.IsInsertionPoint()) return dataChangeMessage->InitDataChanges();
    // Repeated backspaces share the open step, a forward delete gets a step of its own, and a
    // deleted selection uses ownGroup.
    grouping = forwards ? Grouping{true, true} : caret ? Grouping{false, false} : ownGroup;
  } else if (length >= 2) {
    grouping = ownGroup;
  } else if ((flags & (kTab | kShiftTab)) != 0) {
    unsigned paragraphStart = 0;
    LvcEntry entry;
    rc = ParagraphAt(this, document.start, &paragraphStart, nullptr, &entry);
    if (rc != NO_ERROR) return rc;
    // A nonzero depth means the paragraph lies in a table, where the key navigates instead of
    // inserting a character.
    if (entry.depth != 0) {
      rc = HandleTableTabNavigation(document, flags);
      return rc != NO_ERROR ? rc : dataChangeMessage->InitDataChanges();
    }
    const bool normal = InNormalEditMode();
    // At the very start of a paragraph, with one selection, the key changes the indent and no tab
    // is inserted; elsewhere it falls through to the ordinary insertion.
    if (document.start == paragraphStart && count == 1) {
      if (normal) rc = (flags & kTab) != 0 ? IncreaseIndent() : DecreaseIndent();
      return rc != NO_ERROR ? rc : dataChangeMessage->InitDataChanges();
    }
    if (!normal) return NO_ERROR;
  } else if (first == kParagraphMark) {
    // The order settles which rules can meet: the table start rule shuts out the other three, and
    // clearing the list shuts out preserving its format. Following the style and clearing the list
    // can both apply.
    rc = CheckTableStartRule(document, &rules.tableStart);
    if (rc == NO_ERROR && !rules.tableStart) rc = CheckFollowStyleRule(document, &rules.followStyle);
    if (rc == NO_ERROR && !rules.tableStart) rc = CheckClearAutoNumberRule(document, &rules.clearList);
    LvcEntry entry;
    if (rc == NO_ERROR && !rules.tableStart && !rules.clearList)
      rc = ParagraphAt(this, document.start, nullptr, nullptr, &entry);
    // The list format is kept only for a paragraph in a list.
    if (rc == NO_ERROR && !rules.tableStart && !rules.clearList && entry.InList())
      rc = CheckPreserveAutoNumberFormatRule(&document, &rules.preserveList, &rules.preserveData,
                                             &rules.preserveLength);
    if (rc != NO_ERROR) return rc;
    // The return joins the text typed before it and then closes the step, so both are undone
    // together.
    grouping = Grouping{false, true};
  }

  // EditText receives both ranges by pointer, so the positions the rules and the caret need are
  // copied beforehand.
  const DSelection before = document;
  const unsigned caretStart = story.start;
  rc = StartLinkedChange(kChangeText, grouping.newGroup);
  if (rc == NO_ERROR) rc = EditText(&document, &story, length > 0 ? text : nullptr, dataChangeMessage, flags);
  if (rc == NO_ERROR && rules.Any()) {
    // Undo and redo read this flag to decide whether the formatting ranges of a run are merged or
    // described apart; it is cleared before the rules apply their formatting.
    changeLog->SetFlag(DGenericChange::kSeveralSelections, false);
    if (rules.tableStart) rc = ApplyTableStartRule(before.end);
    if (rc == NO_ERROR && rules.preserveList)
      rc = ApplyPreserveAutoNumberFormatRule(before.start, rules.preserveData, rules.preserveLength);
    if (rc == NO_ERROR && rules.followStyle) rc = FollowStyle(before.end);
    if (rc == NO_ERROR && rules.clearList) rc = ApplyClearAutoNumberRule(before.end);
  }
  if (rc != NO_ERROR) return rc;
  if (changeLog->GetFlag(DGenericChange::kSeveralPlaces)) {
    changeLog->SetFlag(DGenericChange::kRepaginate, true);
    dataChangeMessage->AddFlags(DDataChangeMessage::kRepaginate);
  }
  // Typing "abc" at 20 puts the caret at 23. A backspace at 20 has already moved the start to 19,
  // and length 0 leaves it there. With the table start rule the caret stays in the new paragraph:
  // 20 + 1 - 1 = 20.
  const unsigned caret = caretStart + length - (rules.tableStart ? 1 : 0);
  const DSelection insertionPoint{caret, caret};
  rc = SetSelectionInternal(1, &insertionPoint, false);
  if (rc == NO_ERROR && grouping.close) rc = EndLinkedChange();
  if (rc != NO_ERROR) return rc;
  *broadcast = BroadcastDataChange();
  return NO_ERROR;
}

// Applies the same edit to each selection within one new undo step. The step is opened once before
// the loop and closed after the caret is set, whatever the predictive text mode.
BrmResult DWordModelBase::SetTextMultipleSelection(const VString* text, BrmResult* broadcast) {
  if (broadcast == nullptr) return generalErrNULLPointer;
  *broadcast = NO_ERROR;
  // The caller must ensure there is at least one selection, since count - 1 would wrap at zero;
  // SetText comes here with two or more.
  const unsigned count = selectionManager->GetCount();
  DSelection first{0, 0}, last{0, 0};
  BrmResult rc = selectionManager->GetAt(0, &first, true);
  if (rc == NO_ERROR) rc = selectionManager->GetAt(count - 1, &last, true);
  // The furthest first, so that a deletion moves none of the selections still to come.
  if (rc == NO_ERROR)
    rc = selectionManager->ResetTraversal(first.start <= last.start ? DSelectionManager::kBackward
                                                                     : DSelectionManager::kForward);
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeText, true);
  if (rc != NO_ERROR) return rc;
  unsigned caret = 0;
  for (;;) {
    DSelection story{0, 0};
    rc = selectionManager->TraverseNext(&story);
    // The end of the traversal arrives as an error code and is the normal way out of the loop.
    if (rc == wdmErrSelectionTraversalFinished) break;
    if (rc != NO_ERROR) return rc;
    domainManager->RestrictOffset(&story.start, true);
    domainManager->RestrictOffset(&story.end, true);
    DSelection document{0, 0};
    domainManager->DomainCP2DocumentCP(story.start, &document.start);
    domainManager->DomainCP2DocumentCP(story.end, &document.end);
    // The last selection visited lies nearest the story's start, so its start needs no correction:
    // with 5 to 8 and 20 to 25, the second is emptied first and the caret ends at 5.
    caret = story.start;
    rc = EditText(&document, &story, text, dataChangeMessage, 0);
    if (rc != NO_ERROR) return rc;
  }
  const DSelection insertionPoint{caret, caret};
  rc = SetSelectionInternal(1, &insertionPoint, false);
  if (rc == NO_ERROR) rc = EndLinkedChange();
  if (rc != NO_ERROR) return rc;
  *broadcast = BroadcastDataChange();
  return NO_ERROR;
}

// Widens the document and story ranges together by one character. When that character may not be
// deleted, the result is NO_ERROR with moved left false and both ranges unchanged.
BrmResult DWordModelBase::CreateBackspaceSelection(DSelection* documentRange, DSelection* selection, bool forwards,
                                                   bool* moved) {
  using namespace text_entry;
  if (documentRange == nullptr || selection == nullptr || moved == nullptr) return generalErrNULLPointer;
  *moved = false;
  const unsigned cp = documentRange->start;
  unsigned entryStart = 0, entryEnd = 0;
  BrmResult rc = GetSubdocEntryRange(selection->start, &entryStart, &entryEnd);
  if (rc != NO_ERROR) return rc;
  const auto story = static_cast<DomainType>(domainManager->GetCurrentDomain());
  LvcEntry here;
  if (forwards) {
    // The last character of the entry stays: with an exclusive end of 50, a caret at 48 may delete
    // forwards and one at 49 may not.
    if (selection->start + 1 >= entryEnd) return NO_ERROR;
    rc = ParagraphAt(this, cp, nullptr, nullptr, &here);
    if (rc == NO_ERROR && here.depth != 0) {
      unsigned cellEnd = 0;
      rc = GetCellRange(cp, here.depth, nullptr, &cellEnd);
      // The character that closes a cell is kept as well, because deleting forwards must not run
      // one cell into the next.
      if (rc == NO_ERROR && cp + 1 == cellEnd) return NO_ERROR;
    }
    bool editable = false;
    // The character about to go is the one tested: the one at the caret here, the one before it
    // for a backspace.
    if (rc == NO_ERROR) rc = GetEditableRange(story, selection->start, nullptr, nullptr, &editable);
    if (rc != NO_ERROR || !editable) return rc;
    documentRange->end += 1;
    selection->end += 1;
    *moved = true;
    return NO_ERROR;
  }
  // Past this test a character precedes the caret in the same entry, which the lookups at cp - 1
  // rely on.
  if (selection->start <= entryStart) return NO_ERROR;
  LvcEntry previous;
  rc = ParagraphAt(this, cp, nullptr, nullptr, &here);
  if (rc == NO_ERROR) rc = ParagraphAt(this, cp - 1, nullptr, nullptr, &previous);
  // Different depths mean the caret stands at a table's edge, and a backspace does not cross it.
  if (rc != NO_ERROR || here.depth != previous.depth) return rc;
  if (here.depth != 0) {
    unsigned cellStart = 0;
    rc = GetCellRange(cp, here.depth, &cellStart, nullptr);
    // At the start of a cell the character before belongs outside it, so the caret stays.
    if (rc != NO_ERROR || cellStart == cp) return rc;
  }
  bool editable = false;
  rc = GetEditableRange(story, selection->start - 1, nullptr, nullptr, &editable);
  if (rc != NO_ERROR || !editable) return rc;
  documentRange->start -= 1;
  selection->start -= 1;
  *moved = true;
  return NO_ERROR;
}

// Detects a caret in front of a table that has no paragraph before it to type in, either at the
// story's start or at the start of an enclosing cell.
BrmResult DWordModelBase::CheckTableStartRule(const DSelection& documentRange, bool* applies) {
  using namespace text_entry;
  if (applies == nullptr) return generalErrNULLPointer;
  *applies = false;
  if (!documentRange.IsInsertionPoint()) return NO_ERROR;
  const unsigned cp = documentRange.start;
  LvcEntry here;
  BrmResult rc = ParagraphAt(this, cp, nullptr, nullptr, &here);
  if (rc != NO_ERROR || here.depth == 0) return rc;
  const uint32_t storyStart = domainManager->StoryStart(domainManager->GetCurrentDomain());
  if (cp == storyStart) {
    *applies = true;
    return NO_ERROR;
  }
  LvcEntry previous;
  rc = ParagraphAt(this, cp - 1, nullptr, nullptr, &previous);
  // The second case needs a nested table entered at this point, for example depth 2 here after
  // depth 1 in the previous paragraph.
  if (rc != NO_ERROR || here.depth < 2 || here.depth <= previous.depth) return rc;
  // The nested table opens a cell of the enclosing table: the character before ends that table's cell.
  unsigned cellEnd = 0;
  rc = GetCellRange(cp - 1, here.depth - 1, nullptr, &cellEnd);
  if (rc != NO_ERROR) return rc;
  bool endOfCell = false;
  rc = IsEndOfCell(cp - 1, &endOfCell);
  *applies = rc == NO_ERROR && endOfCell;
  return rc;
}

BrmResult DWordModelBase::ApplyTableStartRule(unsigned position) {
  DParaFormat format;
  format.istd = 0;
  // Marking the style as the changed attribute limits the format to it, so the other fields of the
  // format are not taken as changes.
  format.SetAttributeChange(DParaFormat::kIstd, true);
  const DSelection insertionPoint{position, position};
  BrmResult rc = SetParagraphFormatSingleSelection(&format, &insertionPoint, true, true);
  if (rc != NO_ERROR) return rc;
  // The flag is set twice: the log keeps it for later undo and redo, and the message carries it to
  // the coming broadcast.
  changeLog->SetFlag(DGenericChange::kRepaginate, true);
  dataChangeMessage->AddFlags(DDataChangeMessage::kRepaginate);
  return NO_ERROR;
}

BrmResult DWordModelBase::CheckFollowStyleRule(const DSelection& documentRange, bool* applies) {
  if (applies == nullptr) return generalErrNULLPointer;
  *applies = false;
  unsigned paragraphEnd = 0;
  BrmResult rc = text_entry::ParagraphAt(this, documentRange.start, nullptr, &paragraphEnd, nullptr);
  if (rc != NO_ERROR) return rc;
  unsigned endParagraphEnd = 0;
  // The end of the selection decides. In a paragraph from 5 to 10 the mark is at 9, so a range
  // ending at 9 qualifies and one ending at 7 does not.
  rc = text_entry::ParagraphAt(this, documentRange.end, nullptr, &endParagraphEnd, nullptr);
  *applies = rc == NO_ERROR && endParagraphEnd > 0 && documentRange.end + 1 == endParagraphEnd;
  return rc;
}

BrmResult DWordModelBase::FollowStyle(unsigned position) {
  wdSmallPAP pap;
  BrmResult rc = GetParagraphFormat(position, nullptr, nullptr, &pap);
  unsigned follow = 0;
  if (rc == NO_ERROR) rc = GetFollowStyle(static_cast<unsigned short>(pap.istd), &follow);
  // A style that is followed by itself needs no change, since the new paragraph already has it.
  if (rc != NO_ERROR || follow == static_cast<unsigned>(static_cast<unsigned short>(pap.istd))) return rc;
  DParaFormat format;
  format.istd = static_cast<int32_t>(follow);
  format.SetAttributeChange(DParaFormat::kIstd, true);
  // With a caret at 9 the typed mark takes 9 and the old mark moves to 10, so the range 10 to 11
  // lies in the new paragraph.
  const DSelection paragraph{position + 1, position + 2};
  rc = SetDefaultCharacterStyle(StoryRangeOf(paragraph));
  if (rc == NO_ERROR) rc = SetParagraphFormatSingleSelection(&format, &paragraph, true, false);
  return rc;
}

// Applies to a list item left with no text of its own: a caret at 30 in a paragraph from 30 to 31,
// or a selection from 30 to 35 in one from 30 to 36.
BrmResult DWordModelBase::CheckClearAutoNumberRule(const DSelection& documentRange, bool* applies) {
  if (applies == nullptr) return generalErrNULLPointer;
  *applies = false;
  unsigned paragraphStart = 0, paragraphEnd = 0;
  LvcEntry entry;
  BrmResult rc = text_entry::ParagraphAt(this, documentRange.start, &paragraphStart, &paragraphEnd, &entry);
  if (rc != NO_ERROR) return rc;
  *applies = entry.InList() && documentRange.start == paragraphStart && documentRange.end + 1 == paragraphEnd;
  return NO_ERROR;
}

// Only the normal edit mode types tabs, indents or adds rows; without an application state nothing does.
bool DWordModelBase::InNormalEditMode() const {
  DAppState* state = extender != nullptr ? extender->GetAppState() : nullptr;
  return state != nullptr && state->GetAppEditMode() == DAppState::kEditModeNormal;
}

}  // namespace lettrino
