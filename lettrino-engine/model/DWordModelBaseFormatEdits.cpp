// Formats applied to the selections as one format edit: character formats selection by selection
// (a caret right before its paragraph mark formats the mark as well), paragraph formats over whole
// paragraphs (a paragraph style by index gives the text the default paragraph font, hyperlink
// results the hyperlink style), clearing styles, and the indent step of 720 twips (list paragraphs
// move one level instead).
#include <algorithm>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

namespace format_edit_selections {

constexpr uint32_t kDefaultParagraphFontStyle = 65;
constexpr uint32_t kHyperlinkStyle = 85;
constexpr uint32_t kHyperlinkField = 88;
// Stands in for the default paragraph font's index when the style lookup in
// SetDefaultCharacterStyle fails.
constexpr int32_t kDefaultFontIndex = -3;
// Used together with an underline for hyperlink results when the hyperlink style cannot be looked
// up.
constexpr uint32_t kHyperlinkColour = 255;
constexpr int32_t kIndentStep = 720;
// Bounds the left indent on both sides, in twips, so negative indents down to -31680 are accepted.
constexpr int32_t kIndentLimit = 31680;
constexpr unsigned short kParagraphMark = 13;

// With first set, a is dropped rather than merged: the callers start from an empty {0, 0}, which
// would pull the start to 0. Merging {0, 0} with {40, 50} would give {0, 50} instead of {40, 50}.
DSelection Union(const DSelection& a, const DSelection& b, bool first) {
  return first ? b : DSelection{std::min(a.start, b.start), std::max(a.end, b.end)};
}

}  // namespace format_edit_selections

using namespace format_edit_selections;

// Puts the ends in order first, so a selection made backwards still gives start <= end. The
// conversion is told no story, so the callers make the selection's story current with
// SetDataDomain beforehand.
DSelection DWordModelBase::DocumentRangeOf(const DSelection& storyRange) const {
  const DSelection ordered = storyRange.Ordered();
  DSelection document{};
  domainManager->DomainCP2DocumentCP(ordered.start, &document.start);
  domainManager->DomainCP2DocumentCP(ordered.end, &document.end);
  return document;
}

// The way back from DocumentRangeOf, again for the current story. It does not order the ends, so
// the range passed in must be ordered already.
DSelection DWordModelBase::StoryRangeOf(const DSelection& documentRange) const {
  DSelection story{};
  domainManager->DocumentCP2DomainCP(documentRange.start, &story.start, true);
  domainManager->DocumentCP2DomainCP(documentRange.end, &story.end, true);
  return story;
}

BrmResult DWordModelBase::WholeParagraphs(const DSelection& documentRange, DSelection* paragraphs) {
  // The end is exclusive, so the last paragraph is looked up by the last character inside the
  // range. For 100..120 with a paragraph ending at 120, looking up 120 would take in the next
  // paragraph; 119 does not. An empty range has no last character and uses its start, which gives
  // the caret's own paragraph.
  const unsigned last = documentRange.end > documentRange.start ? documentRange.end - 1 : documentRange.start;
  BrmResult rc = GetParagraphFormat(documentRange.start, &paragraphs->start, nullptr, nullptr);
  if (rc == NO_ERROR) rc = GetParagraphFormat(last, nullptr, &paragraphs->end, nullptr);
  return rc;
}

BrmResult DWordModelBase::SetCharacterFormat(DCharFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  uint32_t startChange = 0;
  BrmResult rc = StartFormatEdit(&startChange);
  DSelection covered{};
  if (rc == NO_ERROR) rc = SetCharacterFormatMultipleSelection(format, &covered);
  // The edit is closed even when a step before it failed, and the earlier error is the one
  // returned.
  const BrmResult ended = EndFormatEdit(startChange, covered, false);
  return rc != NO_ERROR ? rc : ended;
}

// Works between StartFormatEdit and EndFormatEdit, which the caller supplies. The formatting takes
// document positions, while *covered is collected in story positions; with no selection it is left
// as the caller set it.
BrmResult DWordModelBase::SetCharacterFormatMultipleSelection(DCharFormat* format, DSelection* covered) {
  const unsigned count = selectionManager->GetCount();
  const DSelection* selections = selectionManager->GetAll();
  BrmResult rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  if (rc != NO_ERROR || count == 0) return rc;
  bool markToo = false;
  // Only a lone caret can take the mark along. A failed peek, for instance with nothing after the
  // caret, counts as no mark and does not fail the edit.
  if (count == 1 && selections[0].IsInsertionPoint()) {
    unsigned short next = 0;
    const DSelection document = DocumentRangeOf(selections[0]);
    markToo = PeekText(document.start, &next, true) == NO_ERROR && next == kParagraphMark;
  }
  for (unsigned i = 0; i < count && rc == NO_ERROR; ++i) {
    const DSelection document = DocumentRangeOf(selections[i]);
    rc = SetCharacterFormatSingleSelection(format, &document);
    *covered = Union(*covered, selections[i].Ordered(), i == 0);
  }
  if (rc == NO_ERROR && markToo) {
    // The caret's own pass covered an empty range, so the mark needs a second one. With a caret at
    // 12 and the mark at 12, the first pass formats 12..12 and this one 12..13, and the covered
    // end grows to 13 in story positions.
    const DSelection document = DocumentRangeOf(selections[0]);
    const DSelection mark{document.start, document.start + 1};
    rc = SetCharacterFormatSingleSelection(format, &mark);
    covered->end = std::max(covered->end, selections[0].start + 1);
    if (rc == NO_ERROR) SetRedrawRangeUpParagraphExtension(true);
  }
  return rc;
}

BrmResult DWordModelBase::SetParagraphFormat(DParaFormat* format) {
  if (format == nullptr) return generalErrNULLPointer;
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  uint32_t startChange = 0;
  BrmResult rc = StartFormatEdit(&startChange);
  DSelection covered{};
  if (rc == NO_ERROR) rc = SetParagraphFormatMultipleSelection(format, &covered);
  const BrmResult ended = EndFormatEdit(startChange, covered, false);
  return rc != NO_ERROR ? rc : ended;
}

// Each selection is widened to its whole paragraphs on its own, so two selections in one paragraph
// format that paragraph twice. Like the character variant, it relies on the caller to open and
// close the format edit.
BrmResult DWordModelBase::SetParagraphFormatMultipleSelection(DParaFormat* format, DSelection* covered) {
  const unsigned count = selectionManager->GetCount();
  const DSelection* selections = selectionManager->GetAll();
  BrmResult rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  // kUnusedAttribute is read here purely as a signal: when it is marked, the character styles of
  // the text are left alone although the paragraph style changes.
  const bool defaultFont = format->GetAttributeChange(DParaFormat::kStyleIndex) &&
                           !format->GetAttributeChange(DParaFormat::kUnusedAttribute);
  for (unsigned i = 0; i < count && rc == NO_ERROR; ++i) {
    DSelection paragraphs{};
    rc = WholeParagraphs(DocumentRangeOf(selections[i]), &paragraphs);
    // Both forms of the range are needed: SetDefaultCharacterStyle and *covered work in story
    // positions, SetParagraphFormatSingleSelection in document positions.
    const DSelection story = StoryRangeOf(paragraphs);
    if (rc == NO_ERROR && defaultFont) rc = SetDefaultCharacterStyle(story);
    if (rc == NO_ERROR) rc = SetParagraphFormatSingleSelection(format, &paragraphs, false, false);
    *covered = Union(*covered, story, i == 0);
  }
  return rc;
}

// Walks the range run by run and follows the field characters to tell a hyperlink's result from
// other text. With a hyperlink's begin at 5, separator at 20 and end at 26, and runs breaking
// there, the range 0..30 gets the default style on 0..5, 6..20 and 27..30, and the hyperlink style
// on 21..26. The three field characters themselves are not formatted.
BrmResult DWordModelBase::SetDefaultCharacterStyle(const DSelection& storyRange) {
  const DomainType story = static_cast<DomainType>(selectionManager->GetStory());
  BrmResult rc = SetDataDomain(story);
  unsigned found = 0;
  const int32_t defaultIndex = GetStyleIndexFromLocaleStyleId(kDefaultParagraphFontStyle, &found) == NO_ERROR
                                   ? static_cast<int32_t>(found)
                                   : kDefaultFontIndex;
  const bool hyperlinkStyle = GetStyleIndexFromLocaleStyleId(kHyperlinkStyle, &found) == NO_ERROR;
  // Only meaningful when hyperlinkStyle is true: found is shared by both lookups and may still
  // hold the value from the first.
  const int32_t hyperlinkIndex = static_cast<int32_t>(found);
  const DSelection range = storyRange.Ordered();
  bool inHyperlink = false, inResult = false;
  for (unsigned cp = range.start; rc == NO_ERROR && cp < range.end;) {
    DRange run{};
    DCharType type = kCharNothing;
    rc = GetCharacterRun(story, cp, &run);
    if (rc == NO_ERROR) rc = GetCharType(story, cp, &type, nullptr);
    // A run that does not reach past cp would keep the loop in place for good, so it ends the walk
    // with an error.
    if (rc == NO_ERROR && run.end <= cp) rc = wdmErrEntryIndexOutOfRange;
    if (rc != NO_ERROR) break;
    // The last run may go on beyond the range; clipping it keeps the text after the range
    // unformatted.
    const unsigned end = std::min<unsigned>(run.end, range.end);
    const DSelection document = DocumentRangeOf(DSelection{cp, end});
    if (type == kCharFieldBegin) {
      uint32_t fieldType = 0;
      // A field that cannot be located counts as not being a hyperlink, so its result gets the
      // default style.
      inHyperlink = LocateField(document.start, &fieldType, nullptr, nullptr, nullptr, nullptr) == NO_ERROR &&
                    fieldType == kHyperlinkField;
      inResult = false;
      cp += 1;
      continue;
    }
    if (type == kCharFieldSeparator || type == kCharFieldEnd) {
      // Only a separator inside a hyperlink opens a result; the end character closes both states,
      // so the text after the field is ordinary again.
      inResult = type == kCharFieldSeparator && inHyperlink;
      if (type == kCharFieldEnd) inHyperlink = false;
      cp += 1;
      continue;
    }
    // A new format for each run, so that a mark set for one kind of text does not carry over to
    // the next.
    DCharFormat format;
    if (inResult && hyperlinkStyle) {
      format.styleIndex = hyperlinkIndex;
      format.SetAttributeChange(DCharFormat::kStyle, true);
    } else if (inResult) {
      format.colour = kHyperlinkColour;
      format.underline = 1;
      format.SetAttributeChange(DCharFormat::kColour, true);
      format.SetAttributeChange(DCharFormat::kUnderline, true);
    } else {
      format.styleIndex = defaultIndex;
      format.SetAttributeChange(DCharFormat::kStyle, true);
    }
    rc = SetCharacterFormatSingleSelection(&format, &document);
    cp = end;
  }
  return rc;
}

// Opens no format edit of its own; ClearStyles has one open around the call. keepCharacters sets
// the mark that SetParagraphFormatMultipleSelection takes as a request to leave the character
// styles.
BrmResult DWordModelBase::ClearCurrentSelectionParagraphStyle(bool keepCharacters, DSelection* covered) {
  DParaFormat format;
  format.istd = 0;
  format.SetAttributeChange(DParaFormat::kIstd, true);
  if (keepCharacters) format.SetAttributeChange(DParaFormat::kUnusedAttribute, true);
  return SetParagraphFormatMultipleSelection(&format, covered);
}

BrmResult DWordModelBase::ClearStyles() {
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  const unsigned count = selectionManager->GetCount();
  if (count == 0) return NO_ERROR;
  BrmResult rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
  DSelection combined{};
  if (rc == NO_ERROR) rc = selectionManager->GetAllCombined(&combined);
  if (rc != NO_ERROR) return rc;
  combined = combined.Ordered();
  // A caret clears its paragraph's style, keeps the characters as they are, and then drops the
  // formatting waiting at the insertion point.
  const bool caret = count == 1 && combined.IsInsertionPoint();
  bool paragraphs = caret;
  if (!caret) {
    const DSelection first = DocumentRangeOf(selectionManager->GetAll()[0]);
    DSelection own{};
    rc = WholeParagraphs(DSelection{first.start, first.start}, &own);
    if (rc != NO_ERROR) return rc;
    // Paragraph styles are cleared when the selection leaves its first paragraph or is exactly
    // that paragraph; otherwise only character styles are. With a paragraph at 100..120, selecting
    // 105..110 or 100..119 clears characters, while 100..120 or 105..130 clears paragraphs.
    paragraphs = DocumentRangeOf(combined).end > own.end || (first.start == own.start && first.end == own.end);
  }
  uint32_t startChange = 0;
  rc = StartFormatEdit(&startChange);
  // Starts as the combined selection because the character branch reports no range of its own; the
  // paragraph branch replaces it with the whole paragraphs.
  DSelection covered = combined;
  if (rc == NO_ERROR && paragraphs) rc = ClearCurrentSelectionParagraphStyle(caret, &covered);
  if (rc == NO_ERROR && !paragraphs) rc = SetDefaultCharacterStyle(combined);
  if (rc == NO_ERROR && caret) rc = ClearInsertionPointFormatting();
  const BrmResult ended = EndFormatEdit(startChange, covered, false);
  return rc != NO_ERROR ? rc : ended;
}

BrmResult DWordModelBase::IncreaseIndent() {
  BrmResult broadcast = NO_ERROR;
  const BrmResult rc = AdjustIndent(kIndentStep, &broadcast);
  // An error of the edit itself comes before one from the broadcast, which is reported only when
  // the edit succeeded.
  return rc != NO_ERROR ? rc : broadcast;
}

BrmResult DWordModelBase::DecreaseIndent() {
  BrmResult broadcast = NO_ERROR;
  const BrmResult rc = AdjustIndent(-kIndentStep, &broadcast);
  return rc != NO_ERROR ? rc : broadcast;
}

// The paragraph at documentCp one indent step further: a list paragraph one level deeper or
// shallower, another its left indent moved. changed stays false when the step leaves the range.
BrmResult DWordModelBase::IndentParagraph(unsigned start, unsigned end, int delta, bool* changed) {
  *changed = false;
  wdSmallPAP pap;
  BrmResult rc = GetParagraphFormat(start, nullptr, nullptr, &pap);
  DParaFormat format;
  if (rc == NO_ERROR) rc = ConvertPapToParaFormat(&pap, &format, false, nullptr);
  if (rc != NO_ERROR) return rc;
  // The list and level are taken out before the format is reused to carry the change.
  const unsigned short listOverride = format.list;
  const int level = static_cast<int>(format.listLevel);
  // The conversion filled in the paragraph's present values. Clearing the mask leaves only what is
  // marked from here on to be applied.
  format.changeMask = 0;
  if (level != 0) {
    // listLevel counts from 1, with 0 for no list, while next counts from 0. Level 3 gives 3 one
    // step deeper and 1 one step shallower; level 1 made shallower gives -1 and is left as it is.
    const int next = level - 1 + (delta > 0 ? 1 : -1);
    if (next < 0 || next > LvcEntry::kMaxLevel) return NO_ERROR;
    rc = PrepareAutoNumberFormat(listOverride, false, static_cast<unsigned char>(next), true, &format);
  } else {
    const int32_t left = format.leftIndent + delta;
    // A step that would cross the limit is dropped whole, not shortened: 31000 + 720 = 31720 is
    // over 31680, so the indent stays at 31000.
    if (left < -kIndentLimit || left > kIndentLimit) return NO_ERROR;
    format.leftIndent = left;
    format.SetAttributeChange(DParaFormat::kLeftIndent, true);
  }
  const DSelection paragraph{start, end};
  if (rc == NO_ERROR) rc = SetParagraphFormatSingleSelection(&format, &paragraph, false, false);
  *changed = rc == NO_ERROR;
  return rc;
}

BrmResult DWordModelBase::AdjustIndent(int delta, BrmResult* broadcast) {
  *broadcast = NO_ERROR;
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  // Ending the linked change comes before the change number is read, so that startChange marks
  // where this edit begins.
  BrmResult rc = ConditionallyEndLinkedChange();
  const uint32_t startChange = changeLog->GetCurrentChangeNumber();
  const DomainType story = static_cast<DomainType>(selectionManager->GetStory());
  if (rc == NO_ERROR) rc = SetDataDomain(story);
  DLvc* paragraphs = nullptr;
  if (rc == NO_ERROR) rc = GetLvcPointer(&paragraphs);
  if (rc == NO_ERROR && paragraphs == nullptr) rc = generalErrNotInitialized;
  const unsigned count = selectionManager->GetCount();
  const DSelection* selections = selectionManager->GetAll();
  bool handled = false;
  DSelection covered{};
  for (unsigned i = 0; i < count && rc == NO_ERROR; ++i) {
    const DSelection document = DocumentRangeOf(selections[i]);
    unsigned cp = document.start;
    // The body runs before the test, so a caret, whose start equals its end, still moves its
    // paragraph. For a selection 105..130 over paragraphs 100..120 and 120..140, cp goes from 105
    // to 120 to 140 and both are indented once; a selection ending at 120 stops after the first.
    do {
      uint32_t start = 0, end = 0;
      LvcEntry entry;
      rc = paragraphs->GetRangeByOffset(cp, &start, &end, &entry);
      // Guards the walk: an entry ending at or before cp would be visited again without end.
      if (rc == NO_ERROR && end <= cp) rc = wdmErrEntryIndexOutOfRange;
      bool changed = false;
      // Row-end entries are stepped over without an indent, but the walk still moves past them.
      if (rc == NO_ERROR && !entry.Has(LvcEntry::kRowEnd)) rc = IndentParagraph(start, end, delta, &changed);
      if (rc != NO_ERROR) break;
      handled = true;
      cp = end;
    } while (cp < document.end);
    DSelection whole{};
    if (rc == NO_ERROR) rc = WholeParagraphs(document, &whole);
    covered = Union(covered, StoryRangeOf(whole), i == 0);
  }
  if (rc == NO_ERROR) rc = ConditionallyEndLinkedChange();
  // Without any selection there is nothing to announce, and *broadcast keeps NO_ERROR.
  if (rc != NO_ERROR || !handled) return rc;
  // Several selections are stored for undo and redo under the edit's first change number, and only
  // if the log moved on, since otherwise there is no change to attach them to.
  if (count > 1 && changeLog->GetCurrentChangeNumber() != startChange) {
    rc = undoSelections->Store(startChange);
    if (rc == NO_ERROR) rc = redoSelections->Store(startChange);
    if (rc != NO_ERROR) return rc;
  }
  int textboxId = DGenericChange::kNoTextbox;
  // Other stories keep kNoTextbox; in the textbox story the box is the one holding the start of
  // the covered range.
  if (story == kDomainTextbox) rc = GetTextboxIDByOffset(story, covered.start, &textboxId);
  dataChangeMessage->SetKind(kChangeFormat);
  if (rc == NO_ERROR) rc = dataChangeMessage->StoreInitialSelection(story, textboxId, covered.start, covered.end);
  // Kept apart from rc because the formats are already applied by now: the caller can tell a
  // failed edit from a failed notification.
  if (rc == NO_ERROR) *broadcast = BroadcastDataChange();
  return rc;
}

}  // namespace lettrino
