// Hyperlinks over the selection: what the selection holds (one hyperlink, several fields, none),
// the link read back with its display text, a link set at a caret, over a selection or over an
// existing link (replaced in place), and a link taken away keeping its text; the link look (blue,
// underlined) a format model gives a new link's result and takes from a former one. Each command is one
// linked change of the hyperlink kind.
#include <string>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/WordCharacters.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace model_hyperlinks {

// Compared with the second byte of a field's plex entry; the first byte holds the mark bits.
constexpr uint32_t kLinkFieldType = 88;
// A field whose type a format model has not determined yet (one read from a package): it may be a link.
constexpr uint32_t kUndeterminedFieldType = 1;

// A pass here is not yet a link: callers go on to GetFieldInformation, which tells external and
// internal hyperlinks from the rest. Without the undetermined type, links read from a package
// would be passed over.
bool MayBeLink(uint8_t fieldType) { return fieldType == kLinkFieldType || fieldType == kUndeterminedFieldType; }
// Counted in UTF-16 units: a text of 510 units is still simple, one of 511 is complex.
constexpr unsigned kLinkTextLimit = 510;
constexpr char16_t kLinkParagraphMark = 13;
constexpr uint8_t kLinkUnderline = 1;
// ResetLinkLook recognises a link's look by this value and kLinkUnderline, so changing either one
// leaves links formatted with the former value as they are when the link is removed.
constexpr uint32_t kLinkColour = 0x0000FF;

// The address as the field code carries it: a quote or a control character (the field marks among
// them) would end the address or the field, so each is written as %XX.
std::u16string EscapedLinkAddress(const std::u16string& address) {
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  for (char16_t c : address) {
    // A quote (0x22) becomes %22 and a field begin mark (0x13) becomes %13. Two hex digits are
    // enough, since 0x22 is the highest unit escaped. A percent sign already in the address passes
    // unchanged, so existing escapes are not doubled.
    if (c == u'"' || c < 0x20) {
      out += u'%';
      out += static_cast<char16_t>(kHex[(c >> 4) & 0xF]);
      out += static_cast<char16_t>(kHex[c & 0xF]);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace model_hyperlinks

using namespace model_hyperlinks;

// Complex text is text that cannot be offered for editing as one plain line. Text whose units
// cannot be read counts as complex too, so a failure here leads to the text being left alone, not
// replaced.
bool DWordModelBase::IsHyperlinkTextComplex(const VString& text) {
  std::u16string units;
  if (StringTableUnits(text, &units) != NO_ERROR || units.size() > kLinkTextLimit) return true;
  // The control range takes in the paragraph mark (13) and the three field marks (0x13 to 0x15),
  // so a selection spanning paragraphs or showing field marks is complex.
  for (char16_t c : units)
    if (c < 0x20) return true;
  return false;
}

// Finds the first field whose begin mark lies in start up to, but not including, end, all in story
// positions. No match, or a story without a field plex, is NO_ERROR with kFieldNotFound, so the
// caller has to test cp as well as the result.
BrmResult DWordModelBase::ScanForFieldType(DomainType story, unsigned start, unsigned end, uint32_t fieldType,
                                           unsigned* cp) {
  if (cp == nullptr) return generalErrNULLPointer;
  *cp = kFieldNotFound;
  BrmResult rc = SetDataDomain(story);
  DPointPlex* plex = nullptr;
  if (rc == NO_ERROR) rc = GetFieldPlex(story, &plex);
  if (rc != NO_ERROR || plex == nullptr) return rc;
  for (uint32_t i = 0; i < plex->GetCount() && *cp == kFieldNotFound; ++i) {
    uint32_t point = 0;
    uint8_t fld[2] = {};
    rc = plex->GetPointByIndex(i, &point, fld);
    if (rc != NO_ERROR) return rc;
    // Stopping here relies on the plex keeping its points in ascending order.
    if (point >= end) break;
    if (point < start || (fld[0] & DFld::kMarkBits) != DFld::kBeginMark) continue;
    // Other types are matched by the stored byte alone. A link needs the field information as
    // well, because the stored type may still be undetermined.
    if (fld[1] == fieldType && fieldType != kLinkFieldType) {
      *cp = point;
    } else if (fieldType == kLinkFieldType && MayBeLink(fld[1])) {
      DFieldInfo info;
      rc = GetFieldInformation(story, point, &info);
      if (rc != NO_ERROR) return rc;
      if (info.GetType() == DFieldInfo::kExternalHyperlink || info.GetType() == DFieldInfo::kInternalHyperlink)
        *cp = point;
    }
  }
  return NO_ERROR;
}

// The tests run from the selection's shape to its content: several ranges, table structure, the
// end of a note or comment entry, then the fields inside. The first that applies decides the
// status. fieldPosition holds a story position for kLinkOne and kFieldNotFound for every other
// status.
BrmResult DWordModelBase::GetHyperlinkStatusInSelection(unsigned* fieldPosition, unsigned* status) {
  if (fieldPosition == nullptr || status == nullptr) return generalErrNULLPointer;
  *fieldPosition = kFieldNotFound;
  *status = kLinkNone;
  if (selectionManager == nullptr || selectionManager->GetCount() == 0) return generalErrNotInitialized;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (selectionManager->GetCount() > 1) {
    *status = kLinkCrossesStructure;
    return NO_ERROR;
  }
  DSelection first{};
  rc = selectionManager->GetAt(0, &first, true);
  const DSelection document = DocumentRangeOf(first);
  unsigned flags = 0;
  if (rc == NO_ERROR) rc = GetTableSelectionInformation(document.start, document.end, nullptr, nullptr, &flags);
  if (rc != NO_ERROR) return rc;
  // Zero flags pass. Otherwise the two bits under 0x18 must equal kTableInFirstCell exactly; a
  // selection with other table flags is reported as crossing structure.
  if (flags != 0 && (flags & 0x18) != kTableInFirstCell) {
    *status = kLinkCrossesStructure;
    return NO_ERROR;
  }
  if (story == kDomainFootnote || story == kDomainEndnote || story == kDomainComment) {
    unsigned entryStart = 0, entryEnd = 0;
    rc = GetSubdocEntryRange(first.start, &entryStart, &entryEnd);
    if (rc != NO_ERROR) return rc;
    // With an entry of 10 to 20, a selection of 12 to 19 goes on to the field scan, while 12 to 20
    // stops here. A caret at 20 stops here too.
    if (first.end >= entryEnd) {
      *status = kLinkAtEntryEnd;
      return NO_ERROR;
    }
  }
  // A caret covers no begin mark, so its status stays kLinkNone even when it stands inside a
  // link's text.
  if (first.IsInsertionPoint()) return NO_ERROR;
  DPointPlex* plex = nullptr;
  rc = GetFieldPlex(story, &plex);
  if (rc != NO_ERROR || plex == nullptr) return rc;
  unsigned fields = 0;
  // The scan ends as soon as the answer can no longer change. Begin marks at 5 and 20, both links,
  // give kLinkOne and then kLinkAndOthers. If the second is not a link, the status becomes
  // kLinkOtherField instead, and a first field that is not a link ends the scan at once.
  for (uint32_t i = 0; i < plex->GetCount() && *status != kLinkAndOthers && *status != kLinkOtherField; ++i) {
    uint32_t point = 0;
    uint8_t fld[2] = {};
    rc = plex->GetPointByIndex(i, &point, fld);
    if (rc != NO_ERROR) return rc;
    if (point >= first.end) break;
    if (point < first.start || (fld[0] & DFld::kMarkBits) != DFld::kBeginMark) continue;
    ++fields;
    DFieldInfo info;
    if (MayBeLink(fld[1])) {
      rc = GetFieldInformation(story, point, &info);
      if (rc != NO_ERROR) return rc;
    }
    const bool link =
        info.GetType() == DFieldInfo::kExternalHyperlink || info.GetType() == DFieldInfo::kInternalHyperlink;
    if (!link) {
      *status = kLinkOtherField;
    } else if (fields == 1) {
      *status = kLinkOne;
      *fieldPosition = point;
    } else {
      *status = kLinkAndOthers;
    }
  }
  // The position noted for the first link is withdrawn when a later field changed the status.
  if (*status != kLinkOne) *fieldPosition = kFieldNotFound;
  return NO_ERROR;
}

// Reads the link and its text, but may also move the user's selection: a caret in a word grows to
// the word, and a closing paragraph mark is dropped. Both strings are cleared before the status is
// asked, so a failure or an unsuitable selection never leaves old content in them.
BrmResult DWordModelBase::GetHyperlink(VString* address, VString* text, unsigned* status) {
  if (address == nullptr || text == nullptr || status == nullptr) return generalErrNULLPointer;
  address->Clear();
  text->Clear();
  unsigned position = kFieldNotFound;
  BrmResult rc = GetHyperlinkStatusInSelection(&position, status);
  if (rc != NO_ERROR) return rc;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  if (*status == kLinkOne) {
    DFieldInfo info;
    rc = GetFieldInformation(story, position, &info);
    if (rc == NO_ERROR) rc = info.GetExternalHyperlinkData(address);
    if (rc != NO_ERROR) return rc;
  }
  // These statuses are a valid answer, not an error: the caller gets empty strings and reads the
  // reason from status. What goes on from here is a single link or no field at all.
  if ((*status & (kLinkAndOthers | kLinkOtherField | kLinkCrossesStructure | kLinkAtEntryEnd)) != 0) return NO_ERROR;
  DSelection first{};
  rc = selectionManager->GetAt(0, &first, true);
  if (rc != NO_ERROR) return rc;
  DSelection adjusted = first;
  const DSelection document = DocumentRangeOf(first);
  unsigned short character = 0;
  if (first.IsInsertionPoint()) {
    // A caret grows only when the character after it belongs to a word. Before a word ender, or
    // where no character can be read, it stays a caret.
    if (PeekText(document.start, &character, true) == NO_ERROR && !IsWordEnder(character)) {
      rc = GetVisibleWordBounds(story, first.start, false, &adjusted.start, &adjusted.end);
      if (rc != NO_ERROR) return rc;
    }
  } else if (PeekText(document.end - 1, &character, true) == NO_ERROR && character == kLinkParagraphMark) {
    // A selection of 10 to 21 with the paragraph mark at 20 becomes 10 to 20. With the mark left
    // in, the text would count as complex and could not be offered for editing.
    adjusted.end = first.end - 1;
  }
  if (adjusted.start != first.start || adjusted.end != first.end) {
    // The adjusted range has to become the real selection, since GetDisplayableSelectedText takes
    // no range, and SetHyperlink later works from the selection too.
    rc = SetSelection(story, 1, &adjusted, static_cast<SelectionSourceType>(0), true, kFieldNotFound, kFieldNotFound);
    if (rc != NO_ERROR) return rc;
  }
  rc = GetDisplayableSelectedText(text);
  if (rc == NO_ERROR && IsHyperlinkTextComplex(*text)) {
    // The flag is added to the status, so kLinkOne and kLinkTextComplex can stand together; test
    // the bits instead of comparing for equality.
    text->Clear();
    *status |= kLinkTextComplex;
  }
  return rc;
}

// Wraps the text from start to end in a field with two insertions: the code with its begin mark
// and separator before the text, then the end mark after it. Positions are story positions, and
// start equal to end gives a field with an empty result.
BrmResult DWordModelBase::InsertHyperlinkText(unsigned start, unsigned end, const VString& address, unsigned* begin,
                                              unsigned* separator, unsigned* fieldEnd) {
  if (begin == nullptr || separator == nullptr || fieldEnd == nullptr) return generalErrNULLPointer;
  if (start > end) return generalErrInvalidParameter;
  std::u16string units;
  BrmResult rc = StringTableUnits(address, &units);
  if (rc != NO_ERROR) return rc;
  // The fixed parts take 16 units, so an address of 3 units makes a code of 19. With start 100 and
  // end 104, begin is 100, the separator 118, the text moves to 119 to 123, and the end mark goes
  // in at 123.
  const std::u16string code = u"\x13 HYPERLINK \"" + EscapedLinkAddress(units) + u"\" \x14";
  VString codeText;
  rc = StringTableSetUnits(code, &codeText);
  DSelection codeStory{start, start};
  DSelection codeDocument = DocumentRangeOf(codeStory);
  if (rc == NO_ERROR) rc = EditText(&codeDocument, &codeStory, &codeText, nullptr, kEditInternal);
  if (rc != NO_ERROR) return rc;
  const auto length = static_cast<unsigned>(code.size());
  *begin = start;
  *separator = start + length - 1;
  VString endText;
  rc = StringTableSetUnits(u"\x15", &endText);
  if (rc == NO_ERROR) rc = LinkChange(kChangeHyperlink);
  // Computed after the code is in the story, so both the shift by length and the mapping into the
  // document match the text as it now stands.
  DSelection story{end + length, end + length};
  DSelection document = DocumentRangeOf(story);
  if (rc == NO_ERROR) rc = EditText(&document, &story, &endText, nullptr, kEditInternal);
  if (rc == NO_ERROR) {
    *fieldEnd = end + length;
    return NO_ERROR;
  }
  // An end mark refused where it would go (a format model may refuse text there) would leave a field
  // without its end: the code written goes again, and the failure is reported.
  DSelection written{start, start + length};
  DSelection writtenDocument = DocumentRangeOf(written);
  EditText(&writtenDocument, &written, nullptr, nullptr, kEditInternal);
  return rc;
}

// Takes a range in story positions, selects it and formats it; the selection stays there. Only
// underline and colour are marked as changed in the format, which keeps the link look to those two
// attributes.
BrmResult DWordModelBase::ApplyLinkLook(const DSelection& result) {
  BrmResult rc = LinkChange(kChangeHyperlink);
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &result, false);
  DCharFormat format;
  format.underline = kLinkUnderline;
  format.SetAttributeChange(DCharFormat::kUnderline, true);
  format.colour = kLinkColour;
  format.SetAttributeChange(DCharFormat::kColour, true);
  DSelection document = DocumentRangeOf(result);
  return rc == NO_ERROR ? SetCharacterFormatSingleSelection(&format, &document) : rc;
}

// Unlike ApplyLinkLook, this takes its range in document positions and maps it to the story for
// the selection.
BrmResult DWordModelBase::ResetLinkLook(DomainType story, const DSelection& range) {
  BrmResult rc = LinkChange(kChangeHyperlink);
  const DSelection result = StoryRangeOf(range);
  // The format query below names a story but no range, so the range must be selected before it is
  // asked.
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &result, false);
  DCharFormat current;
  if (rc == NO_ERROR) rc = GetCharacterFormat(story, &current);
  if (rc != NO_ERROR) return rc;
  DCharFormat format;
  // A mixed value counts as the link look, for underline here and for colour below. A range partly
  // in the link colour and partly in another therefore ends with colour 0 throughout, while a
  // range wholly in another colour keeps it.
  if (current.GetAttributeIndeterminate(DCharFormat::kUnderline) || current.underline == kLinkUnderline) {
    format.underline = 0;
    format.SetAttributeChange(DCharFormat::kUnderline, true);
  }
  if (current.GetAttributeIndeterminate(DCharFormat::kColour) || current.colour == kLinkColour) {
    format.colour = 0;
    format.SetAttributeChange(DCharFormat::kColour, true);
  }
  DSelection document = range;
  // With neither attribute marked there is nothing to take away, and no format change is made.
  return format.changeMask != 0 ? SetCharacterFormatSingleSelection(&format, &document) : NO_ERROR;
}

// Works in a fixed order: replace the shown text if it differs, remove an old field that is still
// there, insert the new field, select it, then tell the views. An empty address, or a place where
// the edit is not possible, returns NO_ERROR and changes nothing.
BrmResult DWordModelBase::SetHyperlink(const VString* address, const VString* text) {
  if (address == nullptr) return generalErrNULLPointer;
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  bool possible = false;
  BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_INSERT_HYPERLINK, &possible);
  if (rc != NO_ERROR || !possible || address->GetNumChars() == 0) return rc;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  VString completed;
  rc = EnsureLinkHasProtocol(*address, &completed);
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  // A change still open is ended before the number is read, so startChange marks where this
  // command begins. The selections for undo and redo are both stored under it, the first before
  // the edits and the second after them.
  if (rc == NO_ERROR) rc = ConditionallyEndLinkedChange();
  const uint32_t startChange = changeLog->GetCurrentChangeNumber();
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeHyperlink, true);
  if (rc == NO_ERROR) rc = undoSelections->Store(startChange);
  std::u16string shown, selected;
  // A null or empty text makes the completed address the visible text.
  const VString& toShow = text != nullptr && text->GetNumChars() != 0 ? *text : completed;
  if (rc == NO_ERROR) rc = StringTableUnits(toShow, &shown);
  VString displayable;
  if (rc == NO_ERROR) rc = GetDisplayableSelectedText(&displayable);
  if (rc == NO_ERROR) rc = StringTableUnits(displayable, &selected);
  // Equal text is left alone and so keeps its own formatting; complex text is never overwritten.
  // At a caret the selected text is empty and differs from what is to be shown, so the new text is
  // inserted.
  const bool replace = rc == NO_ERROR && !IsHyperlinkTextComplex(displayable) && selected != shown;
  DSelection first{};
  if (rc == NO_ERROR) rc = selectionManager->GetAt(0, &first, true);
  const DSelection initial = first;
  unsigned position = kFieldNotFound, status = kLinkNone;
  if (rc == NO_ERROR) rc = GetHyperlinkStatusInSelection(&position, &status);
  uint32_t oldBegin = kFieldNotFound, oldSeparator = kFieldNotFound, oldEnd = kFieldNotFound;
  if (rc == NO_ERROR && status == kLinkOne)
    rc = LocateField(DocumentRangeOf({position, position}).start, nullptr, &oldBegin, &oldSeparator, &oldEnd, nullptr);
  // The end mark is part of the field, hence the plus one for the exclusive end.
  const DSelection oldField = rc == NO_ERROR && oldEnd != kFieldNotFound ? StoryRangeOf({oldBegin, oldEnd + 1})
                                                                          : DSelection{kFieldNotFound, kFieldNotFound};
  const bool exact = status == kLinkOne && oldSeparator != kFieldNotFound && first.start == oldField.start &&
                     first.end == oldField.end;
  // When the selection is exactly the old field, only its result is edited, so the marks stay
  // intact for RemoveHyperlinkInternal. With begin 10, separator 40 and end 46, the selection is
  // 10 to 47 and the edit 41 to 46. In other cases the whole selection is edited.
  DSelection edit = exact ? StoryRangeOf({oldSeparator + 1, oldEnd}) : first;
  const unsigned editLength = edit.end - edit.start;
  if (rc == NO_ERROR && replace) {
    char raw[256] = {};
    unsigned rawLength = sizeof raw;
    DSelection document = DocumentRangeOf(edit);
    VString replacement;
    // The formatting at the start of the range is read before its text is replaced, because
    // afterwards the characters that carried it are gone; it is put back at the same position.
    rc = GetRawCharFormat(document.start, raw, &rawLength);
    if (rc == NO_ERROR) rc = StringTableSetUnits(shown, &replacement);
    if (rc == NO_ERROR) rc = EditText(&document, &edit, &replacement, nullptr, kEditInternal);
    if (rc == NO_ERROR) rc = SetRawCharFormat(document.start, raw, rawLength);
    // Replacing the 5 units of 41 to 46 by 8 moves the end of the 10 to 47 selection to 50.
    first.end = first.end + static_cast<unsigned>(shown.size()) - editLength;
  }
  // When text beyond the exact field was replaced, the old field went with it and must not be
  // removed a second time.
  const bool oldStays = status == kLinkOne && (!replace || exact);
  if (rc == NO_ERROR && oldStays) {
    unsigned removed = 0;
    // Without a replacement, the linked change started above has no edit in it yet, so there is
    // nothing to link to.
    if (replace) rc = LinkChange(kChangeHyperlink);
    if (rc == NO_ERROR) rc = RemoveHyperlinkInternal(position, !exact, &removed);
    // The old marks and code lie after first.start, so only the end moves. If 32 units go, 10 to
    // 50 becomes 10 to 18, the 8 units of shown text.
    first.end -= removed;
  }
  // Needed only after an earlier edit of this command; a plain insertion around unchanged text
  // goes into the change as it was started.
  if (rc == NO_ERROR && (status == kLinkOne || replace)) rc = LinkChange(kChangeHyperlink);
  if (rc == NO_ERROR) rc = InsertHyperlinkInternal(first.start, first.end, completed, true);
  uint32_t begin = kFieldNotFound, end = kFieldNotFound;
  if (rc == NO_ERROR)
    rc = LocateField(DocumentRangeOf({first.start, first.start}).start, nullptr, &begin, nullptr, &end, nullptr);
  if (rc == NO_ERROR && end == kFieldNotFound) rc = wdmErrUnknown;
  const DSelection field = rc == NO_ERROR ? StoryRangeOf({begin, end + 1}) : DSelection{};
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &field, false);
  if (rc == NO_ERROR) rc = redoSelections->Store(startChange);
  if (rc != NO_ERROR) return rc;
  return FinishLinkEdit(story, initial, field, static_cast<int32_t>(field.end - field.start) -
                                                   static_cast<int32_t>(initial.end - initial.start));
}

// Does nothing, and returns NO_ERROR, unless the selection holds exactly one link and the edit is
// possible.
BrmResult DWordModelBase::RemoveHyperlink() {
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  bool possible = false;
  BrmResult rc = IsEditTypePossible(LTN_EDIT_TYPE_EDIT_HYPERLINK, &possible);
  unsigned position = kFieldNotFound, status = kLinkNone;
  if (rc == NO_ERROR && possible) rc = GetHyperlinkStatusInSelection(&position, &status);
  if (rc != NO_ERROR || !possible || status != kLinkOne) return rc;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  rc = ConditionallyEndLinkedChange();
  const uint32_t startChange = changeLog->GetCurrentChangeNumber();
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeHyperlink, true);
  if (rc == NO_ERROR) rc = undoSelections->Store(startChange);
  DSelection initial{};
  if (rc == NO_ERROR) rc = selectionManager->GetAt(0, &initial, true);
  uint32_t begin = kFieldNotFound, separator = kFieldNotFound, end = kFieldNotFound;
  if (rc == NO_ERROR)
    rc = LocateField(DocumentRangeOf({position, position}).start, nullptr, &begin, &separator, &end, nullptr);
  if (rc == NO_ERROR && (separator == kFieldNotFound || end == kFieldNotFound)) rc = wdmErrUnknown;
  if (rc == NO_ERROR) rc = RemoveHyperlinkInternal(position, true, nullptr);
  // With begin 10, separator 40 and end 46, the five units of text slide down to 10 to 15. The
  // delta is then -32: 31 units from begin mark through separator, and the end mark.
  const DSelection result = rc == NO_ERROR ? StoryRangeOf({begin, begin + end - separator - 1}) : DSelection{};
  if (rc == NO_ERROR) rc = SetSelectionInternal(1, &result, false);
  if (rc == NO_ERROR) rc = redoSelections->Store(startChange);
  if (rc != NO_ERROR) return rc;
  return FinishLinkEdit(story, initial, result, -static_cast<int32_t>(separator - begin + 2));
}

// Ends a hyperlink command: the linked change closes, and the views hear of the range it changed.
BrmResult DWordModelBase::FinishLinkEdit(DomainType story, const DSelection& before, const DSelection& after,
                                         int32_t delta) {
  // The change is closed before the broadcast, so the views react to a finished edit.
  BrmResult rc = EndLinkedChange();
  DataChange* record = nullptr;
  if (rc == NO_ERROR) rc = dataChangeMessage->AddDataChangeForDomain(story, &record);
  if (rc == NO_ERROR && record != nullptr) {
    // The earlier selection is put in order for the record; the later range is built start first
    // by both callers.
    const DSelection ordered = before.Ordered();
    record->preStart = ordered.start;
    record->preEnd = ordered.end;
    record->postStart = after.start;
    record->postEnd = after.end;
    record->delta = delta;
  }
  if (rc == NO_ERROR) {
    dataChangeMessage->SetKind(kChangeHyperlink);
    rc = BroadcastDataChange();
  }
  return rc;
}

}  // namespace lettrino
