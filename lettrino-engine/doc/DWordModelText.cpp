// The text queries of the binary model: story ranges, the text of a range read piece by piece
// through the piece table and the text store (8-bit and UTF-16 pieces in any file order), single
// characters through the text cache, character kinds, and the ranges that may be shown or edited.
#include <cstring>
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace word_model_text {

// One entry of the table that GetCharType searches from the top; the first entry with a matching
// code decides the kind and the break bits.
struct CharKind {
  char16_t code;
  IDataProvider::DCharType type;
  unsigned breakBits;
};

// The kinds of the characters that are not ordinary, with their break bits.
constexpr CharKind kCharKinds[] = {
    {7, IDataProvider::kCharCellEnd, 3},        {9, IDataProvider::kCharTab, 2},
    {11, IDataProvider::kCharLineBreak, 3},     {12, IDataProvider::kCharPageBreak, 4},
    {13, IDataProvider::kCharParagraphEnd, 3},  {14, IDataProvider::kCharColumnBreak, 4},
    {30, IDataProvider::kCharNonBreakingHyphen, 0}, {31, IDataProvider::kCharZeroWidth, 0},
    {0x200C, IDataProvider::kCharZeroWidth, 0}, {0x200D, IDataProvider::kCharZeroWidth, 0},
    {32, IDataProvider::kCharSpace, 2},         {0x2005, IDataProvider::kCharSpace, 2},
    {150, IDataProvider::kCharEnDash, 0},       {0x2013, IDataProvider::kCharEnDash, 0},
    {151, IDataProvider::kCharEmDash, 0},       {0x2014, IDataProvider::kCharEmDash, 0},
    {160, IDataProvider::kCharNonBreakingSpace, 0},
};

}  // namespace word_model_text

using namespace word_model_text;

// Each bit empties one cache: 1 the text, 2 the displayable range, 4 and 8 the character and
// paragraph caches. Bit 2 also drops the record of open fields, since setting its story to
// kDomainNone makes FieldRange start again from the first mark.
void DWordModel::ClearDataCaches(unsigned bits) {
  if ((bits & 0x1) != 0) textCacheStart = textCacheEnd = kCacheEmpty;
  if ((bits & 0x2) != 0) {
    displayCacheStart = displayCacheEnd = kCacheEmpty;
    fieldStateStory = kDomainNone;
  }
  if ((bits & 0x4) != 0) charCacheStart = charCacheEnd = kCacheEmpty;
  if ((bits & 0x8) != 0) paraCacheStart = paraCacheEnd = kCacheEmpty;
}

BrmResult DWordModel::ClearCachesAfterUndo() {
  ClearDataCaches(0xF);
  return NO_ERROR;
}

// The current story is state shared by all the queries here, and position conversions and sizes
// refer to it. It stays switched after the call, so code that needs another story must set that
// one again.
BrmResult DWordModel::SetDataDomain(DomainType story) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr) return generalErrNotInitialized;
  // This check also bounds the index into the field tables, because GetDisplayableRange passes
  // through here before FieldRange uses the story.
  if (story >= kDomainNone) return generalErrInvalidParameter;
  domains->SetCurrentDomain(story, nullptr);
  return NO_ERROR;
}

// Positions are relative to the story, so the start is 0 and the end is the story's size. The call
// leaves that story current, even when both pointers are null.
BrmResult DWordModel::GetDomainRange(DomainType story, unsigned* start, unsigned* end) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = 0;
  if (end != nullptr) *end = GetDomainManager()->GetDomainSize();
  return NO_ERROR;
}

BrmResult DWordModel::GetFibTotalTextCount(unsigned* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = 0;
  if (fib == nullptr) return generalErrNULLPointer;
  *count = static_cast<unsigned>(fib->GetTotalTextCount());
  return NO_ERROR;
}

// Takes the range piece by piece, since neighbouring pieces may lie far apart in the file and
// differ in character width. Every piece adds its characters to out, so after an error out may
// hold the text of the pieces already read.
BrmResult DWordModel::ReadDocumentText(uint32_t documentStart, uint32_t count, std::u16string* out) {
  if (pieceTable == nullptr || textObject == nullptr) return generalErrNotInitialized;
  // Summed in 64 bits so that a large count cannot wrap to a small end: 0xFFFFFFF0 plus 0x20 is
  // held at 0xFFFFFFFF.
  const uint64_t end64 = static_cast<uint64_t>(documentStart) + count;
  const uint32_t end = end64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end64);
  for (uint32_t cp = documentStart; cp < end;) {
    uint32_t pieceFirst = 0, pieceEnd = 0;
    wdPCD pcd;
    BrmResult rc = pieceTable->GetPieceByCharacter(cp, nullptr, &pieceFirst, &pieceEnd, nullptr, nullptr, &pcd);
    if (rc != NO_ERROR) return rc;
    // Without progress past cp the loop would never end.
    if (pieceEnd <= cp) return wdmErrPieceIndexOutOfRange;
    const uint32_t stop = pieceEnd < end ? pieceEnd : end;
    // The length is in bytes: 8 characters are 8 bytes in a compressed piece and 16 in a UTF-16
    // one. The piece's first position is needed to find how far into the piece cp lies.
    rc = textObject->GetText(DPieceTable::CP2FC(cp, pcd, pieceFirst), (stop - cp) * pcd.BytesPerChar(),
                             !pcd.IsCompressed(), out);
    if (rc != NO_ERROR) return rc;
    cp = stop;
  }
  return NO_ERROR;
}

// Reads count characters at a story position, from the cache when it holds the whole range and
// otherwise through the piece table. The result may be shorter than asked, because the range is
// cut at the story's end.
BrmResult DWordModel::GetText(DomainType story, unsigned start, unsigned count, VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  if (count == 0) {
    text->Clear();
    return NO_ERROR;
  }
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  DDomainManager* domains = GetDomainManager();
  const uint32_t storyEnd = domains->GetDomainSize();
  if (start > storyEnd) return wdmErrOffsetOutsideDomain;
  // Compared by subtraction, which cannot overflow once start is known to be within the story. In
  // a story of 100 characters, 20 asked for at 95 become 5. A start exactly at the end gives empty
  // text and no error.
  if (count > storyEnd - start) count = storyEnd - start;
  if (count == 0) {
    text->Clear();
    return NO_ERROR;
  }
  // A request only partly inside the cached range is read again in full.
  if (textCacheStart != kCacheEmpty && story == textCacheStory && start >= textCacheStart &&
      start + count <= textCacheEnd) {
    return text->SetString(reinterpret_cast<const unsigned short*>(textCache + (start - textCacheStart)), count,
                           VString::kEncodingUTF16LE);
  }
  uint32_t documentStart = 0;
  domains->DomainCP2DocumentCP(start, &documentStart);
  std::u16string fetched;
  rc = ReadDocumentText(documentStart, count, &fetched);
  if (rc != NO_ERROR) return rc;
  // A fetch longer than the cache is returned without being cached.
  ClearDataCaches(0x1);
  // A read that came back short is not cached either, since the cached range would then claim
  // characters that were never copied.
  if (fetched.size() == count && count <= sizeof textCache / sizeof textCache[0]) {
    std::memcpy(textCache, fetched.data(), count * sizeof(char16_t));
    textCacheStory = story;
    textCacheStart = start;
    textCacheEnd = start + count;
  }
  return text->SetString(reinterpret_cast<const unsigned short*>(fetched.data()),
                         static_cast<unsigned>(fetched.size()), VString::kEncodingUTF16LE);
}

// Gets one character without building a string when the text cache holds it. With documentPosition
// set, the story containing cp is looked up and made current, and stays so afterwards; otherwise
// cp is a position in the current story.
BrmResult DWordModel::PeekText(unsigned cp, unsigned short* character, bool documentPosition) {
  if (character == nullptr) return generalErrInvalidParameter;
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr) return generalErrNotInitialized;
  if (documentPosition) {
    const DomainType story = domains->GetDomain(cp);
    domains->SetCurrentDomain(story, nullptr);
    domains->DocumentCP2DomainCP(cp, &cp, false);
  }
  const DomainType story = domains->GetCurrentDomain();
  if (textCacheStart != kCacheEmpty && story == textCacheStory && cp >= textCacheStart && cp < textCacheEnd) {
    *character = textCache[cp - textCacheStart];
    return NO_ERROR;
  }
  // On a miss GetText replaces the cached range with this single character. Reading ahead
  // character by character is therefore fast only after a longer GetText has filled the cache.
  VString one;
  BrmResult rc = GetText(story, cp, 1, &one);
  if (rc != NO_ERROR) return rc;
  // GetText answers with empty text at the story's end; for a single character that is an error.
  if (one.GetNumChars() == 0) return wdmErrOffsetOutsideDomain;
  *character = one.GetUCharAt(0);
  return NO_ERROR;
}

// The kind of a character marked special by its format.
IDataProvider::DCharType DWordModel::SpecialCharType(DomainType story, uint32_t documentCp, unsigned short code,
                                                    const wdSmallCHP& chp) const {
  switch (code) {
    case 0: return static_cast<DCharType>(24);
    // Footnote and endnote references share this code. Within a note story the story itself
    // decides; elsewhere the reference tables are asked, footnotes first.
    case 2:
      if (story == kDomainFootnote) return kCharFootnoteReference;
      if (story == kDomainEndnote) return kCharEndnoteReference;
      if (HasReferenceAt(footnoteReferences, documentCp)) return kCharFootnoteReference;
      return HasReferenceAt(endnoteReferences, documentCp) ? kCharEndnoteReference : kCharNothing;
    case 3: return static_cast<DCharType>(25);
    case 4: return static_cast<DCharType>(26);
    case 5:
      return story == kDomainComment || HasReferenceAt(commentReferences, documentCp) ? kCharCommentReference
                                                                                        : kCharNothing;
    case 6: return static_cast<DCharType>(27);
    case 7: return static_cast<DCharType>(28);
    case 8: return HasShapeAt(story, documentCp) ? kCharDrawnObject : kCharNothing;
    // Consecutive codes map to consecutive kinds: code 11 gives 29 + 11 - 10 = 30. The other
    // ranges work alike, so code 25 gives 35 + 25 - 22 = 38.
    case 10: case 11: case 12: return static_cast<DCharType>(29 + code - 10);
    case 14: case 15: case 16: return static_cast<DCharType>(32 + code - 14);
    case 19: return kCharFieldBegin;
    case 20: return kCharFieldSeparator;
    case 21: return kCharFieldEnd;
    case 40: return chp.xchSym != 0 ? kCharSymbol : kCharNothing;
    case 41: return static_cast<DCharType>(51);
    // Codes between and beyond the listed ranges, such as 17 or 31, have no special meaning and
    // give kCharNothing.
    default:
      if (code >= 22 && code <= 30) return static_cast<DCharType>(35 + code - 22);
      if (code >= 33 && code <= 39) return static_cast<DCharType>(44 + code - 33);
      return kCharNothing;
  }
}

// Finds the kind in two steps: a character that its format marks as special is judged by
// SpecialCharType or as a picture, and any other is looked up in kCharKinds. What neither step
// recognises stays ordinary with no break bits.
BrmResult DWordModel::GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) {
  DCharType kind = kCharOrdinary;
  unsigned bits = 0;
  BrmResult rc = SetDataDomain(story);
  const uint32_t storyEnd = rc == NO_ERROR ? GetDomainManager()->GetDomainSize() : 0;
  // In a story other than the main one, the position two before the end counts as a paragraph end
  // without being read: position 48 in a story of size 50.
  if (rc == NO_ERROR && story != kDomainMain && storyEnd >= 2 && cp == storyEnd - 2) {
    kind = kCharParagraphEnd;
    bits = 3;
  } else if (rc == NO_ERROR) {
    unsigned short character = 0;
    rc = PeekText(cp, &character, false);
    bool special = false;
    // SpecialCharType knows no code above 41, so higher characters skip the costlier format
    // lookup. Tab, paragraph end and space skip it too and go straight to the table.
    if (rc == NO_ERROR && character <= 41 && character != 9 && character != 13 && character != 32) {
      uint32_t documentCp = 0;
      GetDomainManager()->DomainCP2DocumentCP(cp, &documentCp);
      wdSmallCHP chp;
      // A character whose format cannot be read is taken as an ordinary one.
      if (GetCharacterFormat(documentCp, nullptr, nullptr, &chp) == NO_ERROR && (chp.flags & kChpSpec) != 0) {
        special = true;
        kind = character == 1 ? CheckPictureMarker(story, cp) : SpecialCharType(story, documentCp, character, chp);
      }
      // The format lookup works with document positions, so the caller's story is made current
      // again before anything else uses story positions.
      GetDomainManager()->SetCurrentDomain(story, nullptr);
    }
    // A special character is not looked up here, even if its code is in the table: a special 7
    // keeps the kind found above and break bits of 0.
    for (const CharKind& k : kCharKinds) {
      if (rc != NO_ERROR || special || k.code != character) continue;
      kind = k.type;
      bits = k.breakBits;
      break;
    }
  }
  // On an error the outputs are still written, as an ordinary character without break bits.
  if (rc != NO_ERROR) {
    kind = kCharOrdinary;
    bits = 0;
  }
  if (type != nullptr) *type = kind;
  if (breakBits != nullptr) *breakBits = bits;
  return rc;
}

// The character and font of a symbol character: its format's symbol code, moved out of the symbol
// font range, and the format's symbol font.
BrmResult DWordModel::GetSymbolInfo(DomainType story, unsigned cp, VString* symbol, unsigned* font) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  uint32_t documentCp = 0;
  GetDomainManager()->DomainCP2DocumentCP(cp, &documentCp);
  wdSmallCHP chp;
  rc = GetCharacterFormat(documentCp, nullptr, nullptr, &chp);
  // Set back before the error test, so that a failed lookup also leaves the caller's story
  // current.
  GetDomainManager()->SetCurrentDomain(story, nullptr);
  if (rc != NO_ERROR) return rc;
  if (symbol != nullptr) {
    // Copy gets the one symbol character followed by a terminating zero.
    const unsigned short units[2] = {DTextObject::NormalizeSymbolChar(chp.xchSym), 0};
    rc = symbol->Copy(units, VString::kEncodingUTF16LE);
  }
  // The cast keeps the font index between 0 and 65535.
  if (rc == NO_ERROR && font != nullptr) *font = static_cast<uint16_t>(chp.ftcSym);
  return rc;
}

// Field marks split a story: a mark itself and a field's code are not shown, its result is. Nested
// fields are followed through the marks before the position (one open field per begin mark, in its
// code until its separator), so a code holding another field stays hidden up to its own separator.
BrmResult DWordModel::FieldRange(DomainType story, uint32_t cp, uint32_t storyEnd, uint32_t* start, uint32_t* end,
                                 bool* displayable, unsigned* reasons) {
  *start = 0;
  *end = storyEnd;
  *displayable = true;
  *reasons = 0;
  DPointPlex* plex = fields[story];
  // Without field marks the whole story is one displayable range, as the defaults above already
  // say.
  if (plex == nullptr || plex->GetCount() == 0) return NO_ERROR;
  const uint32_t count = plex->GetCount();
  bool found = false;
  uint32_t next = count;
  // next is the index of the first mark at or after cp. A failed search counts as no such mark,
  // and the range can then run to the story's end.
  if (plex->FindNextPointForward(cp, &found, &next) != NO_ERROR || next > count) next = count;
  uint32_t markCp = 0;
  // A position on a mark gives a range of just that character.
  if (next < count && plex->GetPointByIndex(next, &markCp, nullptr) == NO_ERROR && markCp == cp) {
    *start = cp;
    *end = cp + 1;
    *displayable = false;
    *reasons = kReasonFieldCode;
    return NO_ERROR;
  }
  if (next < count && markCp < *end) *end = markCp;
  // fieldState describes the marks before fieldStateIndex, so moving forward reads only the marks
  // in between: from 6 to 9 it reads marks 6, 7 and 8. Going back, or changing story, starts over,
  // because closed fields cannot be restored from the stack.
  if (fieldStateStory != story || fieldStateIndex > next) {
    fieldStateStory = story;
    fieldStateIndex = 0;
    fieldState.clear();
  }
  for (; fieldStateIndex < next; ++fieldStateIndex) {
    uint8_t fld[2] = {};
    BrmResult rc = plex->GetPointByIndex(fieldStateIndex, nullptr, fld);
    // The index still points at the unread mark here and the stack matches the marks before it, so
    // a later call can resume.
    if (rc != NO_ERROR) return rc;
    // The low five bits give the kind of mark: 0x93 & 0x1F is 19, a begin mark. The stack holds
    // one entry per open field, true while in its code. A separator changes only the innermost
    // field, and a separator or end mark without an open field is ignored.
    switch (fld[0] & 0x1F) {
      case 19: fieldState.push_back(true); break;
      case 20: if (!fieldState.empty()) fieldState.back() = false; break;
      case 21: if (!fieldState.empty()) fieldState.pop_back(); break;
      default: break;
    }
  }
  // The range starts just past the previous mark. With a begin mark at 10, a separator at 20 and
  // an end mark at 30, position 15 gives the hidden range 11-20 and position 25 the displayable
  // result 21-30.
  if (next > 0 && plex->GetPointByIndex(next - 1, &markCp, nullptr) == NO_ERROR && markCp < cp) *start = markCp + 1;
  bool inCode = false;
  // One enclosing field still in its code is enough to hide the text: the result of a field nested
  // in another's code has the state true, false and is not shown.
  for (bool code : fieldState) inCode = inCode || code;
  *displayable = !inCode;
  *reasons = inCode ? kReasonFieldCode : fieldState.empty() ? 0 : kReasonFieldResult;
  return NO_ERROR;
}

// The character format narrows a displayable range to its run: deleted revision text shows only
// while revisions are shown, hidden text only when the document shows it, field-vanished text never.
// A run whose format cannot be read is shown.
void DWordModel::FormatRange(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end, bool* displayable,
                             unsigned* reasons) {
  DDomainManager* domains = GetDomainManager();
  uint32_t documentCp = 0, runStart = 0, runEnd = 0;
  domains->DomainCP2DocumentCP(cp, &documentCp);
  wdSmallCHP chp;
  if (GetCharacterFormat(documentCp, &runStart, &runEnd, &chp) != NO_ERROR) return;
  // RestrictRangeToDomain works on the current story, so that is set back first; it turns the run
  // from document positions into positions of this story, which the comparisons below need.
  domains->SetCurrentDomain(story, nullptr);
  domains->RestrictRangeToDomain(&runStart, &runEnd);
  // The run can only make the range smaller, and cp stays inside. For a field range of 21-30, a
  // run of 24-40 and cp 25 the outcome is 24-30.
  if (runStart > *start && runStart <= cp) *start = runStart;
  if (runEnd < *end && runEnd > cp) *end = runEnd;
  const bool showHidden = dop != nullptr && dop->GetDisplayFlag() != 0;
  // Reasons add up: text that is both deleted and hidden carries both bits, along with a field
  // result bit set earlier. Without document properties hidden text counts as not shown.
  if ((chp.flags & kChpRMarkDel) != 0 && !showTrackDeletions) {
    *displayable = false;
    *reasons |= kReasonDeleted;
  }
  if ((chp.flags & kChpVanish) != 0 && !showHidden) {
    *displayable = false;
    *reasons |= kReasonHidden;
  }
  if ((chp.flags & kChpFldVanish) != 0) {
    *displayable = false;
    *reasons |= kReasonFieldVanished;
  }
}

// Answers from the cached range when cp lies in it; otherwise FieldRange sets the range and
// FormatRange narrows it. The answer depends on showTrackDeletions and on the document's display
// flag, so a change of either needs ClearDataCaches with bit 2, or old ranges are still returned.
BrmResult DWordModel::GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                          bool* displayable, unsigned* reasons) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const uint32_t storyEnd = GetDomainManager()->GetDomainSize();
  if (cp > storyEnd) return wdmErrOffsetOutsideDomain;
  if (!(displayCacheStart != kCacheEmpty && story == displayCacheStory && cp >= displayCacheStart &&
        cp < displayCacheEnd)) {
    // These defaults stand when cp is the story's end: a range of one position, not displayable,
    // with no reason given.
    uint32_t rangeStart = cp, rangeEnd = cp + 1;
    bool shown = false;
    unsigned why = 0;
    if (cp < storyEnd) {
      rc = FieldRange(story, cp, storyEnd, &rangeStart, &rangeEnd, &shown, &why);
      if (rc != NO_ERROR) return rc;
      // The range must contain cp and end past it; a caller that steps from range to range would
      // otherwise stop advancing.
      if (rangeStart > cp) rangeStart = cp;
      if (rangeEnd <= cp) rangeEnd = cp + 1;
      // Text already hidden by a field keeps the field's range and reason, and its character
      // format is not read.
      if (shown) FormatRange(story, cp, &rangeStart, &rangeEnd, &shown, &why);
    }
    displayCacheStory = story;
    displayCacheStart = rangeStart;
    displayCacheEnd = rangeEnd;
    displayCacheFlag = shown;
    displayCacheReasons = why;
  }
  if (start != nullptr) *start = displayCacheStart;
  if (end != nullptr) *end = displayCacheEnd;
  if (displayable != nullptr) *displayable = displayCacheFlag;
  if (reasons != nullptr) *reasons = displayCacheReasons;
  return NO_ERROR;
}

// At or after the story's end nothing is editable. Before it, a run the display tells nothing of is
// ordinary editable text; any other run is not, and a field's code or result (or a mark) takes the
// whole outermost field around it, from its begin mark to past its end mark.
BrmResult DWordModel::GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                       bool* editable) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  const uint32_t storyEnd = GetDomainManager()->GetDomainSize();
  // The answer for a position at or past the story's end: one position from the end on, not
  // editable.
  uint32_t first = storyEnd, last = storyEnd + 1;
  unsigned reasons = 0;
  bool plain = false;
  if (cp < storyEnd) {
    rc = GetDisplayableRange(story, cp, &first, &last, nullptr, &reasons);
    // The displayable range covers only the stretch between two field marks, so it is widened to
    // the whole field. The reason bits stay, which is why a displayable field result is still not
    // plain text.
    if (rc == NO_ERROR && (reasons & (kReasonFieldCode | kReasonFieldResult)) != 0)
      rc = OutermostFieldRange(story, cp, &first, &last);
    if (rc != NO_ERROR) return rc;
    plain = reasons == 0;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  if (editable != nullptr) *editable = plain;
  return NO_ERROR;
}

// A note or comment story's entries are the ranges of its text plex; any other story is one entry.
BrmResult DWordModel::GetSubdocEntryRange(unsigned cp, unsigned* start, unsigned* end) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr) return generalErrNotInitialized;
  // Works on the current story, so the caller must have set the right one; cp is a position in it.
  const uint32_t size = domains->GetDomainSize();
  if (cp > size) return wdmErrOffsetOutsideDomain;
  uint32_t first = 0, last = size;
  const DRangePlex* texts = NoteTextsOf(domains->GetCurrentDomain());
  uint32_t entryFirst = 0, entryEnd = 0;
  // An entry is used only if it contains cp and ends within the story. Otherwise, and at the
  // story's very end, the whole story is returned.
  if (texts != nullptr && cp < size && texts->GetRangeByOffset(cp, &entryFirst, &entryEnd, nullptr) == NO_ERROR &&
      entryFirst <= cp && cp < entryEnd && entryEnd <= size) {
    first = entryFirst;
    last = entryEnd;
  }
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

// The caret's waiting character format goes when the selection moves.
BrmResult DWordModel::SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) {
  // Whether the caret stays in place must be found out before ReplaceSelectionSet runs, while the
  // old selection is still there to compare with. Without a selection manager the caret counts as
  // moved and the waiting format is dropped.
  bool stationary = false;
  if (GetSelectionManager() != nullptr)
    IsStationaryInsertionPoint(GetDomainManager()->GetCurrentDomain(), count, selections, &stationary);
  if (!stationary && characterPages != nullptr) characterPages->ClearInsertionPointFormat(false);
  return ReplaceSelectionSet(count, selections, userChange);
}

}  // namespace lettrino
