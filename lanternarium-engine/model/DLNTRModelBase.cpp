/*
 * Runs find and replace over the slides of a presentation, their text blocks and their notes.
 * SetFindReplaceParameters stores the strings, InitializeFindReplace sets the start and the range,
 * and FindNext, DoReplace or DoReplaceAll may then be called until EndFindReplace. The search runs
 * in legs: from the start to the end of the range, on to the end of the presentation, then from
 * the first slide back to the start. SearchRange covers one leg and UpdateState chooses the next;
 * both work on currentPosition, rangeEnd and searchState, which replacing has to keep in step with
 * the changed text.
 */
#include "lanternarium-engine/model/DLNTRModelBase.h"

#include <cwctype>
#include <memory>
#include <new>

#include "lanternarium-engine/model/DNotesViewFlattener.h"
#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/DPresFindResult.h"
#include "lanternarium-engine/model/ISlide.h"

namespace lanternarium {

namespace {

// A block with this bit is left out when textboxes are skipped, whatever its type.
constexpr uint32_t kTextboxFlag = 0x1;

// The slide decides first, then the block, then the offset: slide 1, block 5, offset 0 comes after
// slide 1, block 2, offset 90.
bool Before(const PptOffset& a, const PptOffset& b) {
  if (a.slide != b.slide) return a.slide < b.slide;
  if (a.block != b.block) return a.block < b.block;
  return a.offset < b.offset;
}

// Equal positions count as reached, so the end of a range does not belong to it.
bool Reached(const PptOffset& position, const PptOffset& end) { return !Before(position, end); }

bool IsOrigin(const PptOffset& p) { return p.slide == 0 && p.block == 0 && p.offset == 0; }

// Characters that belong to words but still allow a word boundary beside them.
bool IsJoiner(uint16_t c) {
  return c == 0x0027 || c == 0x002D || c == 0x002E || c == 0x00AD || (c >= 0x2010 && c <= 0x2014) ||
         c == 0x2019 || c == 0x02BC || c == 0x275C;
}

// Works on single UTF-16 units and follows the C locale, so the length of a text stays the same.
uint16_t Upper(uint16_t c) { return static_cast<uint16_t>(towupper(c)); }

// Releases the slide on each way out, including the early returns on errors.
struct SlideRef {
  ISlide* slide = nullptr;
  ~SlideRef() {
    if (slide != nullptr) slide->Release();
  }
};

// Owns the array that GetTextBlockText or GetNote hands out.
struct TextRef {
  uint16_t* text = nullptr;
  ~TextRef() { delete[] text; }
};

// Switches the mode off again on each return from DoReplaceAll, after a failure too.
class ReplaceAllSwitch {
 public:
  explicit ReplaceAllSwitch(IModel* model) : model(model) { model->SetReplaceAllMode(true); }
  ~ReplaceAllSwitch() { model->SetReplaceAllMode(false); }

 private:
  IModel* model;
};

}  // namespace

DLNTRModelBase::~DLNTRModelBase() {
  if (findResult != nullptr) findResult->Release();
  if (outlineFlattener != nullptr) outlineFlattener->Release();
  if (notesFlattener != nullptr) notesFlattener->Release();
}

// A second call keeps the flatteners that exist and initialises them again. If one allocation
// fails, the other object stays and is released by the destructor.
BrmResult DLNTRModelBase::InitializeFlatteners() {
  if (outlineFlattener == nullptr) outlineFlattener = new (std::nothrow) DOutlineViewFlattener;
  if (notesFlattener == nullptr) notesFlattener = new (std::nothrow) DNotesViewFlattener;
  if (outlineFlattener == nullptr || notesFlattener == nullptr) return generalErrMemoryError;
  BrmResult result = outlineFlattener->Initialize(this);
  return result == NO_ERROR ? notesFlattener->Initialize(this) : result;
}

// The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs, which sit among the
// Latin letters.
bool DLNTRModelBase::IsWordCharacter(uint16_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x241) || (c >= 0x1E00 && c <= 0x1EFF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FBF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Mode 1 asks the outline and mode 2 the notes. A mode above 2 succeeds without writing first or
// end, so the caller has to set them beforehand.
BrmResult DLNTRModelBase::GetSlideCharacterRange(uint32_t mode, int32_t slide, uint32_t* first, uint32_t* end) {
  if (mode == 0) return ssActionErrInvalidParam;
  if (mode > 2) return NO_ERROR;
  // The slide is narrowed to 16 bits below; a larger number would come out as a different slide.
  if (slide < 0 || slide > 0xFFFF) return ssViewErrInvalidParam;
  DPowerPointFlattener* flattener = mode == 1 ? static_cast<DPowerPointFlattener*>(outlineFlattener) : notesFlattener;
  if (flattener == nullptr) return generalErrNotInitialized;
  return flattener->MapSlideIdToCharOffset(static_cast<uint16_t>(slide), first, end);
}

// A null string counts as an empty one. The options take effect after both strings have been
// copied and converted, so a failure on the way keeps the old options.
BrmResult DLNTRModelBase::SetFindReplaceParameters(const VString* newSearch, const VString* replacement,
                                                   lntr_find_replace_flags options) {
  BrmResult result = newSearch != nullptr ? searchString.Copy(*newSearch) : searchString.Copy("", VString::kEncodingWindows1252);
  if (result != NO_ERROR) return result;
  result = replacement != nullptr ? replacementString.Copy(*replacement)
                                  : replacementString.Copy("", VString::kEncodingWindows1252);
  if (result != NO_ERROR) return result;
  // Texts are compared as UTF-16 units, so the search string is kept in that form too. An empty
  // string skips the conversion.
  VString wide;
  result = wide.Copy(searchString);
  if (result == NO_ERROR && wide.GetNumBytes() != 0) result = wide.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const auto* units = reinterpret_cast<const char16_t*>(wide.GetWideStringPointer());
  search.assign(units != nullptr ? units : u"", units != nullptr ? wide.GetNumBytes() / 2 : 0);
  findOptions = options;
  if (findResult != nullptr) findResult->Reset();
  return NO_ERROR;
}

BrmResult DLNTRModelBase::SlideCount(uint16_t* count) { return GetSlideCount(count, true); }

// Needs a selection that can be read, even when the start slide is given. With ten slides and a
// selection starting on slide 2, the range runs from there to slide 10, offset 0, just past the
// last slide; with kCurrentSlideFirst it ends at slide 3, offset 0.
BrmResult DLNTRModelBase::InitializeFindReplace(uint32_t mode, int32_t startSlide, lntr_find_procedure_flags flags) {
  if (findResult == nullptr) {
    findResult = new (std::nothrow) DPresFindResult;
    if (findResult == nullptr) return generalErrMemoryError;
  }
  PptSelection selection;
  BrmResult result = GetSelection(&selection);
  if (result != NO_ERROR) return result;
  startPosition = startSlide == kFromSelection ? selection.start
                                               : PptOffset{static_cast<uint16_t>(startSlide), 0, 0};
  procedureFlags = flags;
  searchViewMode = mode;
  startSlideArgument = startSlide;
  currentPosition = startPosition;
  findResult->Reset();
  searchState = kFirstLeg;
  uint16_t count = 0;
  result = SlideCount(&count);
  if (result != NO_ERROR) return result;
  rangeEnd = PptOffset{count, 0, 0};
  // An insertion point has no extent to search, so it leaves the range at the end of the
  // presentation.
  if ((flags & kSelectionFirst) != 0 && IsValidSelection(&selection) && !IsSelectionInsertionPoint(selection)) {
    rangeEnd = selection.end;
  }
  if ((flags & kCurrentSlideFirst) != 0) {
    const PptOffset slideEnd{static_cast<uint16_t>(currentPosition.slide + 1), 0, 0};
    // The slide's end can shorten the range but not lengthen it, so a selection that ends within
    // the slide keeps its own end.
    if (Before(slideEnd, rangeEnd)) rangeEnd = slideEnd;
  }
  return NO_ERROR;
}

// Decides by block type, flags and options. Types 2 and 4 are searched in view mode 0 alone, and
// unknown types are passed over.
bool DLNTRModelBase::IsSearched(uint32_t type, uint32_t flags) const {
  if ((flags & kTextboxFlag) != 0 && (procedureFlags & kSkipTextboxesAndOther) != 0) return false;
  switch (type) {
    case 0: case 1: case 5: case 6: case 7: case 8: return true;
    case 2: return searchViewMode == 0 && (procedureFlags & kSkipNotes) == 0;
    case 3: return (procedureFlags & kSkipUnusedBlocks) == 0;
    case 4: return searchViewMode == 0 && (procedureFlags & kSkipTextboxesAndOther) == 0;
    default: return false;
  }
}

// counted limits where a hit may start, length where it must end. Looking for "cat" in "the cat"
// with counted 5 succeeds: the hit starts at 4, before 5, and ends at 7, the length.
bool DLNTRModelBase::SearchText(const uint16_t* text, uint32_t length, uint32_t from, uint32_t counted,
                                uint32_t* at) const {
  const bool exact = (findOptions & kMatchCase) != 0;
  const size_t n = search.size();
  if (counted > length) counted = length;
  for (uint32_t i = from; i < counted && i + n <= length; ++i) {
    size_t k = 0;
    while (k < n && (exact ? text[i + k] == search[k] : Upper(text[i + k]) == Upper(search[k]))) ++k;
    if (k != n) continue;
    if ((findOptions & kWholeWord) != 0) {
      // "cat" in "concatenate cat" is refused at 3, after an "n", and accepted at 12. Characters
      // at or past counted are not looked at, so the end of the range acts as a word boundary.
      const bool wordBefore = i > 0 && IsWordCharacter(text[i - 1]) && !IsJoiner(text[i - 1]);
      const bool wordAfter = i + n < counted && IsWordCharacter(text[i + n]) && !IsJoiner(text[i + n]);
      if (wordBefore || wordAfter) continue;  // later occurrences may still stand alone
    }
    *at = i;
    return true;
  }
  return false;
}

// Goes through the blocks from the current position and then the note, and stops at the first hit.
// reached tells SearchRange that the range ends on this slide, so it must not go on to the next
// one.
BrmResult DLNTRModelBase::SearchSlide(ISlide* slide, bool* reached) {
  const uint16_t index = currentPosition.slide;
  const bool endSlide = index == rangeEnd.slide;
  uint32_t blocks = 0;
  BrmResult result = slide->GetTextBlockCount(&blocks);
  if (result != NO_ERROR) return result;
  // Block numbers stay below kNotesBlock, which marks the note. A search that resumes in the note
  // starts with that value, skips this loop and goes straight on to the note.
  for (uint32_t block = currentPosition.block; block < blocks && block < kNotesBlock; ++block) {
    if (endSlide && block > rangeEnd.block) {
      *reached = true;
      return NO_ERROR;
    }
    uint32_t type = 0, flags = 0;
    result = slide->GetTextBlockType(block, &type);
    if (result == NO_ERROR) result = slide->GetTextBlockFlags(block, &flags);
    if (result != NO_ERROR) return result;
    // The stored offset holds for the block where the search resumes; later blocks start at 0.
    const uint32_t from = block == currentPosition.block ? currentPosition.offset : 0;
    // If the range ends in a block that is passed over here, the check at the top of the next turn
    // or the code after the loop ends the search.
    if (!IsSearched(type, flags)) continue;
    TextRef text;
    uint32_t length = 0;
    result = slide->GetTextBlockText(block, &text.text, &length);
    if (result != NO_ERROR) return result;
    uint32_t counted = length;
    if (endSlide && block == rangeEnd.block) {
      // The stored end may lie beyond the text, so it is cut to the length.
      counted = rangeEnd.offset < length ? rangeEnd.offset : length;
      *reached = true;
    }
    uint32_t at = 0;
    if (text.text != nullptr && SearchText(text.text, length, from, counted, &at)) {
      findResult->found = true;
      findResult->viewKind = type == 2 ? 2 : searchViewMode;
      findResult->slide = index;
      findResult->block = block;
      findResult->start = at;
      return NO_ERROR;
    }
    if (*reached) return NO_ERROR;
  }
  // Notes are searched as part of view mode 0, after the slide's own blocks.
  if (searchViewMode != 0 || (procedureFlags & kSkipNotes) != 0) return NO_ERROR;
  // A range that ends in an ordinary block of this slide ends before the note.
  if (endSlide && rangeEnd.block != kNotesBlock) {
    *reached = true;
    return NO_ERROR;
  }
  bool has = false;
  result = slide->HasNote(&has);
  if (result != NO_ERROR || !has) return result;
  TextRef text;
  uint32_t length = 0;
  result = slide->GetNote(&text.text, &length);
  if (result != NO_ERROR) return result;
  uint32_t counted = length;
  if (endSlide) {
    counted = rangeEnd.offset < length ? rangeEnd.offset : length;
    *reached = true;
  }
  const uint32_t from = currentPosition.block == kNotesBlock ? currentPosition.offset : 0;
  uint32_t at = 0;
  if (text.text != nullptr && SearchText(text.text, length, from, counted, &at)) {
    findResult->found = true;
    findResult->viewKind = 2;
    findResult->slide = index;
    findResult->block = kNotesBlock;
    findResult->start = at;
  }
  return NO_ERROR;
}

// Searches from the current position to the end of the range. Afterwards the position stands just
// behind the hit, or at rangeEnd if there was none; UpdateState relies on both.
BrmResult DLNTRModelBase::SearchRange() {
  findResult->found = false;
  findResult->length = static_cast<uint32_t>(search.size());
  uint16_t count = 0;
  BrmResult result = SlideCount(&count);
  if (result != NO_ERROR) return result;
  bool reached = false;
  while (!findResult->found && !reached) {
    // Covers an empty range and a position past the last slide, which can arise when the slide
    // count has gone down.
    if (Reached(currentPosition, rangeEnd) || currentPosition.slide >= count) break;
    uint32_t id = 0;
    result = GetSlideID(currentPosition.slide, &id, true);
    // Declared inside the loop, so one slide is released before the next is fetched.
    SlideRef slide;
    if (result == NO_ERROR) result = GetSlide(id, &slide.slide);
    if (result == NO_ERROR && slide.slide == nullptr) result = generalErrNULLPointer;
    // Has to come before SearchSlide asks for the number of blocks, or the textboxes would not be
    // counted.
    if (result == NO_ERROR && (procedureFlags & kSkipTextboxesAndOther) == 0) result = slide.slide->AddTextboxesAsTextBlocks();
    if (result == NO_ERROR) result = SearchSlide(slide.slide, &reached);
    if (result != NO_ERROR) return result;
    // Block and offset go back to 0; otherwise the beginning of the next slide would be missed.
    if (!findResult->found && !reached) currentPosition = PptOffset{static_cast<uint16_t>(currentPosition.slide + 1), 0, 0};
  }
  if (findResult->found) {
    // Going on behind the hit keeps hits from overlapping: "aa" is found once in "aaa".
    currentPosition = PptOffset{static_cast<uint16_t>(findResult->slide), static_cast<uint16_t>(findResult->block),
                                findResult->start + findResult->length};
  } else {
    currentPosition = rangeEnd;
  }
  return NO_ERROR;
}

// With five slides, a start at slide 2 and a range up to slide 3, the first miss extends the range
// to slide 5. The next miss moves the position to the first slide and starts the second leg, which
// ends at slide 2. wrapped asks FindNext to search that leg at once, unless kStopAtEnd is set.
BrmResult DLNTRModelBase::UpdateState(uint32_t stateBefore, bool* wrapped) {
  *wrapped = false;
  uint16_t count = 0;
  BrmResult result = SlideCount(&count);
  if (result != NO_ERROR) return result;
  // The next search starts where this one ended; only the end of the presentation moves on, to the start.
  bool wrap = false;
  if (!findResult->found && currentPosition.slide >= count) {
    currentPosition = PptOffset{0, 0, 0};
    wrap = true;
  }
  if (searchState == kFirstLeg || searchState == kFirstLegExtended) {
    if (wrap) {
      // A search that began at the very start has seen the whole presentation, so there is no
      // second leg.
      if (IsOrigin(startPosition)) {
        searchState = kFinished;
        return NO_ERROR;
      }
      rangeEnd = startPosition;
      searchState = kSecondLeg;
    } else if (Reached(currentPosition, rangeEnd)) {
      rangeEnd = PptOffset{count, 0, 0};
      searchState = kFirstLegExtended;
    }
  } else if (searchState == kSecondLeg && Reached(currentPosition, startPosition)) {
    searchState = kFinished;
  }
  *wrapped = wrap && !findResult->found && ((procedureFlags & kStopAtEnd) == 0 || stateBefore == kSecondLeg);
  return NO_ERROR;
}

// Selects the hit and describes it to the caller. In view mode 0 a hit in a note is reported as
// view 2, other hits as view 0 with both offsets 0.
BrmResult DLNTRModelBase::FillResult(lntr_find_result* result) {
  PptSelection hit;
  hit.start = PptOffset{static_cast<uint16_t>(findResult->slide), static_cast<uint16_t>(findResult->block),
                        findResult->start};
  hit.end = hit.start;
  hit.end.offset += findResult->length;
  BrmResult code = SetSelection(&hit);
  if (code != NO_ERROR) return code;
  const bool notes = findResult->block == kNotesBlock;
  result->slide = findResult->slide;
  result->view = searchViewMode == 0 ? (notes ? 2 : 0) : searchViewMode;
  result->first = 0;
  result->end = 0;
  if (result->view == 0) return NO_ERROR;
  // In the text views the hit is placed in its flow; a model without flatteners gives block offsets.
  DPowerPointFlattener* flattener =
      result->view == 1 ? static_cast<DPowerPointFlattener*>(outlineFlattener) : notesFlattener;
  // Offsets in the flow count from the start of the block's entry: an entry at 120 with a hit of
  // three units at 4 gives 124 to 127.
  uint32_t entryStart = 0;
  if (flattener != nullptr) {
    code = flattener->MapSlideIdToCharOffset(static_cast<uint16_t>(findResult->slide),
                                             static_cast<uint16_t>(findResult->block), &entryStart, nullptr);
    if (code != NO_ERROR) return code;
  }
  result->first = entryStart + findResult->start;
  result->end = result->first + findResult->length;
  return NO_ERROR;
}

BrmResult DLNTRModelBase::FindNext(lntr_find_status* status, lntr_find_result* result) {
  if (status == nullptr) return generalErrNULLPointer;
  if (findResult == nullptr) {
    *status = LNTR_FIND_NOT_FOUND;
    return generalErrNotInitialized;
  }
  // Kept because the status below depends on which leg the call began in, and UpdateState changes
  // it.
  const uint32_t stateBefore = searchState;
  // An empty string would match at the current offset with length 0, and the search would not move
  // on.
  if (search.empty()) {
    *status = LNTR_FIND_NOT_FOUND;
    if (result != nullptr) result->view = DPresFindResult::kViewNone;
    return NO_ERROR;
  }
  BrmResult code = SearchRange();
  bool wrapped = false;
  if (code == NO_ERROR) code = UpdateState(stateBefore, &wrapped);
  // The second leg runs within the same call, so the caller sees no miss at the end of the
  // presentation. Passing kSecondLeg tells UpdateState that this leg is under way.
  if (code == NO_ERROR && wrapped) {
    code = SearchRange();
    if (code == NO_ERROR) code = UpdateState(kSecondLeg, &wrapped);
  }
  if (code != NO_ERROR) return code;
  if (findResult->found) {
    *status = LNTR_FIND_FOUND;
    return result != nullptr ? FillResult(result) : NO_ERROR;
  }
  *status = LNTR_FIND_NOT_FOUND;
  const bool currentSlide = (procedureFlags & kCurrentSlideFirst) != 0;
  // No hit: the status says which part has been used up, so the caller can ask whether to go on.
  // Except when finished, another FindNext continues with the leg already set up.
  switch (searchState) {
    case kFirstLeg:
      if (currentSlide) *status = LNTR_FIND_RANGE_EXHAUSTED_1;
      break;
    case kFirstLegExtended:
      if (stateBefore == kFirstLeg && (procedureFlags & kSelectionFirst) != 0) *status = LNTR_FIND_RANGE_EXHAUSTED_2;
      else if (currentSlide) *status = LNTR_FIND_RANGE_EXHAUSTED_1;
      break;
    case kSecondLeg:
      // Reported when the end of the presentation has just been passed; the call that ends the
      // second leg gives LNTR_FIND_FINISHED.
      if (stateBefore != kSecondLeg && (procedureFlags & kStopAtEnd) != 0) *status = LNTR_FIND_RANGE_EXHAUSTED_3;
      break;
    default: *status = LNTR_FIND_FINISHED; break;
  }
  return NO_ERROR;
}

// Replacing "cat" at 4 by "horse" has hitEnd 7 and delta 2, so offset 7 becomes 9 while 5 stays.
// Positions in other blocks or slides are not affected.
void DLNTRModelBase::MoveAfterReplace(PptOffset* position, uint32_t hitEnd, int64_t delta) const {
  if (position->slide != findResult->slide || position->block != findResult->block || position->offset < hitEnd) return;
  const int64_t moved = static_cast<int64_t>(position->offset) + delta;
  position->offset = moved < 0 ? 0 : static_cast<uint32_t>(moved);
}

// Replaces the hit that is waiting, if there is one, and then looks for the next. Without a
// waiting hit the call merely finds, and replaced stays false.
BrmResult DLNTRModelBase::DoReplace(lntr_find_status* status, lntr_find_result* result, bool* replaced) {
  if (status == nullptr) return generalErrNULLPointer;
  if (replaced != nullptr) *replaced = false;
  if (findResult == nullptr) {
    *status = LNTR_FIND_NOT_FOUND;
    return generalErrNotInitialized;
  }
  if (search.empty()) {
    *status = LNTR_FIND_NOT_FOUND;
    if (result != nullptr) result->view = DPresFindResult::kViewNone;
    return NO_ERROR;
  }
  if (findResult->found) {
    PptSelection hit;
    hit.start = PptOffset{static_cast<uint16_t>(findResult->slide), static_cast<uint16_t>(findResult->block),
                          findResult->start};
    hit.end = hit.start;
    hit.end.offset += findResult->length;
    // Replace gets no position, so the hit is selected again in case the selection has moved since
    // it was found.
    BrmResult code = SetSelection(&hit);
    if (code == NO_ERROR) code = Replace(&replacementString);
    if (code != NO_ERROR) return code;
    if (replaced != nullptr) *replaced = true;
    // The hit's length counts UTF-16 units, so the replacement is measured in the same units
    // whatever encoding it is stored in.
    VString wide;
    code = wide.Copy(replacementString);
    if (code == NO_ERROR && wide.GetNumBytes() != 0) code = wide.Convert(VString::kEncodingUTF16LE);
    if (code != NO_ERROR) return code;
    const int64_t delta = static_cast<int64_t>(wide.GetNumBytes() / 2) - findResult->length;
    const uint32_t hitEnd = hit.end.offset;
    // All three positions may lie in the changed block. Without the move the search could resume
    // inside the new text, or a leg could end too early or too late.
    MoveAfterReplace(&currentPosition, hitEnd, delta);
    MoveAfterReplace(&rangeEnd, hitEnd, delta);
    MoveAfterReplace(&startPosition, hitEnd, delta);
    // Keeps the same hit from being replaced twice if the search below fails.
    findResult->found = false;
  }
  return FindNext(status, result);
}

// A finished search that is asked again goes round the presentation for ever; replace-all starts one
// more pass from where the search stands, so that it never searches the text it has put in.
BrmResult DLNTRModelBase::StartPassFromHere() {
  uint16_t count = 0;
  const BrmResult result = SlideCount(&count);
  if (result != NO_ERROR) return result;
  // A position past the last slide would make the new pass empty, so it starts over at the first
  // one.
  if (currentPosition.slide >= count) currentPosition = PptOffset{0, 0, 0};
  // A hit waiting to be replaced is where the pass starts, so that the pass ends before its replacement.
  startPosition = findResult->found ? PptOffset{static_cast<uint16_t>(findResult->slide),
                                                static_cast<uint16_t>(findResult->block), findResult->start}
                                    : currentPosition;
  rangeEnd = PptOffset{count, 0, 0};
  searchState = kFirstLeg;
  return NO_ERROR;
}

// With no hit waiting, three hits take four rounds: the first finds, the next three replace and
// look on, and the last of them finds nothing more. count is written after the loop alone, so a
// caller can't rely on it after an error or with an empty search string.
BrmResult DLNTRModelBase::DoReplaceAll(lntr_find_status* status, uint32_t* count) {
  if (status == nullptr || count == nullptr) return generalErrNULLPointer;
  if (findResult == nullptr) {
    *status = LNTR_FIND_NOT_FOUND;
    return generalErrNotInitialized;
  }
  if (search.empty()) {
    *status = LNTR_FIND_NOT_FOUND;
    return NO_ERROR;
  }
  ReplaceAllSwitch on(this);
  if (searchState == kFinished) {
    const BrmResult code = StartPassFromHere();
    if (code != NO_ERROR) return code;
  }
  uint32_t replacements = 0;
  lntr_find_status last = LNTR_FIND_FOUND;
  do {
    bool replaced = false;
    const BrmResult code = DoReplace(&last, nullptr, &replaced);
    // Counted before the error check, since DoReplace can replace a hit and then fail in the
    // search that follows.
    if (replaced) ++replacements;
    if (code != NO_ERROR) {
      *status = last;
      return code;
    }
  } while (last == LNTR_FIND_FOUND);
  *status = last;
  *count = replacements;
  return NO_ERROR;
}

// Drops the result object, so FindNext and both replace methods return generalErrNotInitialized
// until InitializeFindReplace is called again.
BrmResult DLNTRModelBase::EndFindReplace() {
  searchString.Copy("", VString::kEncodingWindows1252);
  replacementString.Copy("", VString::kEncodingWindows1252);
  search.clear();
  findOptions = 0;
  procedureFlags = 0;
  startSlideArgument = 0;
  startPosition = currentPosition = rangeEnd = PptOffset{0, 0, 0};
  searchState = kFirstLeg;
  if (findResult != nullptr) findResult->Release();
  findResult = nullptr;
  return NO_ERROR;
}

}  // namespace lanternarium
