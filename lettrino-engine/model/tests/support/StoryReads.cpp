/*
 * Drives a word model through its read accessors and aborts the process when an answer breaks a
 * rule, while ordinary error codes only end a read or are passed over. ReadStory crosses one story
 * four times: displayable ranges over its whole length, then character runs, paragraphs and single
 * characters up to a limit, handing each character to ReadEntries. ReadRevisions makes one walk in
 * each direction, and each walk sets the model's selection before it asks for a revision.
 */
#include "lettrino-engine/model/tests/support/StoryReads.h"

#include <cstdlib>

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"

namespace lettrino::test {

namespace {

// The note, comment, text-box, drawn-object and symbol queries of the character at cp, and its visible word, which
// must hold cp.
void ReadEntries(DWordModelBase* model, DomainType story, unsigned cp, IDataProvider::DCharType type) {
  VString text;
  unsigned first = 0, last = 0, back = 0;
  if (type == IDataProvider::kCharFootnoteReference) {
    model->GetFootnoteReferenceText(story, cp, &text);
    // The start of the note's own range goes back through the reverse lookup, so both directions
    // of the mapping run; back is not compared with cp. Endnotes and comments below follow the
    // same pattern.
    if (model->GetFootnoteRange(story, cp, &first, &last) == NO_ERROR)
      model->GetFootnoteReferenceOffset(kDomainFootnote, first, &back);
  } else if (type == IDataProvider::kCharEndnoteReference) {
    model->GetEndnoteReferenceText(story, cp, &text);
    if (model->GetEndnoteRange(story, cp, &first, &last) == NO_ERROR)
      model->GetEndnoteReferenceOffset(kDomainEndnote, first, &back);
  } else if (type == IDataProvider::kCharCommentReference) {
    model->GetAnnotationReferenceText(story, cp, &text);
    if (model->GetAnnotationRange(story, cp, &first, &last) == NO_ERROR)
      model->GetAnnotationReferenceOffset(kDomainComment, first, &back);
  } else if (type == IDataProvider::kCharSymbol) {
    unsigned font = 0;
    model->GetSymbolInfo(story, cp, &text, &font);
  } else if (type == IDataProvider::kCharDrawnObject) {
    IDataProvider::DShapeType shape = IDataProvider::kShapeOther;
    // An empty range (first == last) passes; only a reversed one aborts.
    if (model->GetShapeInformation(story, cp, &shape) == NO_ERROR && shape <= IDataProvider::kShapeTextbox &&
        model->GetTextboxRange(story, cp, &first, &last) == NO_ERROR && first > last)
      std::abort();
  }
  if (story == kDomainTextbox || story == kDomainHeaderTextbox) {
    int id = 0;
    if (model->GetTextboxIDByOffset(story, cp, &id) == NO_ERROR) {
      bool exists = false;
      model->DoesTextboxExist(story, id, &exists);
    }
    if (model->GetTextboxRangeByOffset(story, cp, &first, &last) == NO_ERROR && first > last) std::abort();
  }
  // The word is half-open: for cp 7 the bounds 5-8 pass, while 5-7 abort because last must lie
  // beyond cp.
  if (model->GetVisibleWordBounds(story, cp, true, &first, &last) == NO_ERROR && (first > cp || last <= cp))
    std::abort();
}

// One walk: each revision found is shown before the next is asked for.
void WalkRevisionsOnce(DWordModelBase* model, bool forwards, unsigned steps) {
  unsigned total = 0, end = 0;
  if (model->GetTotalNumChars(&total) != NO_ERROR || model->GetDomainRange(kDomainMain, nullptr, &end) != NO_ERROR)
    return;
  // Equal ends make an empty selection, so the forward walk starts at 0 and the backward one at
  // the main story's end.
  const DSelection caret{forwards ? 0 : end, forwards ? 0 : end};
  if (model->SetSelection(kDomainMain, 1, &caret, static_cast<SelectionSourceType>(0), true, kNoLimit, kNoLimit) !=
      NO_ERROR)
    return;
  Revision before;
  for (unsigned step = 0; step < steps; ++step) {
    Revision revision;
    const BrmResult rc = forwards ? model->GetNextRevision(&revision) : model->GetPreviousRevision(&revision);
    if (rc != NO_ERROR) {
      // Whatever the failure code, a search without a result must leave the revision as kNone.
      if (revision.kind != Revision::kNone) std::abort();
      return;
    }
    // Subtracting avoids unsigned wrap: with total 100, start 90 and length 4294967290 a sum would
    // wrap to 84 and pass, whereas here the length exceeds 10 and aborts. The first test keeps the
    // subtraction from going below zero.
    if (revision.start > total || revision.length > total - revision.start) std::abort();
    // The same start and kind twice running means the walk stands still; a different kind at the
    // same start is accepted. On step 0 there is nothing in before to compare with.
    if (step > 0 && revision.start == before.start && revision.kind == before.kind) std::abort();
    DomainType story = kDomainMain;
    unsigned first = 0, last = 0;
    VString text;
    if (model->GetDomainAndCharRangeOfRevision(revision, &story, &first, &last) == NO_ERROR && first < last)
      model->GetText(story, first, last - first, &text);
    if (model->ShowRevision(revision) != NO_ERROR) return;
    CopyRevision(revision, &before);
  }
}

}  // namespace

void ReadRevisions(DWordModelBase* model, unsigned steps) {
  bool has = false;
  if (model->HasTrackedChange(&has) != NO_ERROR || !has) return;
  WalkRevisionsOnce(model, true, steps);
  WalkRevisionsOnce(model, false, steps);
}

void ReadStory(DWordModelBase* model, DomainType story, unsigned kinds) {
  unsigned start = 0, end = 0;
  if (model->GetDomainRange(story, &start, &end) != NO_ERROR) return;
  // Not limited by kinds. cp jumps to the end of each answered range, so a range that did not pass
  // cp would loop forever, hence the abort.
  for (unsigned cp = start; cp < end;) {
    unsigned rangeStart = 0, rangeEnd = 0, reasons = 0;
    bool displayable = false;
    if (model->GetDisplayableRange(story, cp, &rangeStart, &rangeEnd, &displayable, &reasons) != NO_ERROR) return;
    if (rangeEnd <= cp) std::abort();
    VString text;
    if (displayable && model->GetText(story, cp, rangeEnd - cp, &text) != NO_ERROR) return;
    cp = rangeEnd;
  }
  unsigned steps = 0;
  // The limit counts runs, not characters. An error breaks out instead of returning, so paragraphs
  // and characters are still read.
  for (unsigned cp = start; cp < end && steps < kinds; ++steps) {
    wdSmallCHP chp;
    unsigned runStart = 0, runEnd = 0;
    if (model->GetCharacterFormat(story, cp, &runStart, &runEnd, &chp) != NO_ERROR) break;
    if (runEnd <= cp) std::abort();
    cp = runEnd;
  }
  steps = 0;
  for (unsigned cp = start; cp < end && steps < kinds; ++steps) {
    wdSmallPAP pap;
    unsigned paraStart = 0, paraEnd = 0;
    if (model->GetParagraphFormat(story, cp, &paraStart, &paraEnd, &pap) != NO_ERROR) break;
    if (paraEnd <= cp) std::abort();
    cp = paraEnd;
  }
  // Here the limit counts characters, measured from start so that a story not beginning at 0 gets
  // just as many.
  for (unsigned cp = start; cp < end && cp - start < kinds; ++cp) {
    IDataProvider::DCharType type{};
    unsigned bits = 0;
    if (model->GetCharType(story, cp, &type, &bits) != NO_ERROR) return;
    bool editable = false;
    model->GetEditableRange(story, cp, nullptr, nullptr, &editable);
    ReadEntries(model, story, cp, type);
  }
}

}  // namespace lettrino::test
