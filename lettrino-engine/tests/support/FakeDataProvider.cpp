/*
 * Holds a document in memory as UTF-16 stories with lists of ranges and tables keyed by position,
 * and answers text, format, field, table, textbox, numbering and revision queries from them. Tests
 * fill these stores through the setup calls, and the queries search them afresh on each call.
 * Positions count UTF-16 units from the start of their own story. The text has to be in place
 * before SetParagraph or SetListNumber, since both look for paragraph marks in it as it stands.
 * EditText replaces text and shifts stored positions with it, and EditAndNotify also broadcasts
 * the change to listeners.
 */
#include "lettrino-engine/tests/support/FakeDataProvider.h"

#include "lettrino-engine/store/strings/DSttbfffn.h"

#include <algorithm>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/format/Revision.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VString.h"

namespace lettrino::testing {

namespace {

// A failed conversion returns an empty string, so a caller cannot tell it from empty input.
std::u16string Utf16(const std::string& utf8) {
  VString s;
  if (s.SetString(utf8.data(), static_cast<unsigned>(utf8.size()), VString::kEncodingUTF8) != NO_ERROR) return {};
  if (s.Convert(VString::kEncodingUTF16LE) != NO_ERROR) return {};
  std::u16string out;
  for (unsigned i = 0; i < s.GetNumChars(); ++i) out.push_back(static_cast<char16_t>(s.GetUCharAt(i)));
  return out;
}

// The added zero terminates the buffer and keeps its data pointer usable for an empty text; the
// length passed on does not count it.
BrmResult Store(const std::u16string& units, VString* out) {
  std::vector<unsigned short> buffer(units.begin(), units.end());
  buffer.push_back(0);
  return out->SetString(buffer.data(), static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE);
}

// The largest boundary at or before cp and the smallest after it.
void Around(const std::vector<unsigned>& edges, unsigned cp, unsigned* start, unsigned* end) {
  *start = 0;
  *end = 0xFFFFFFFFu;
  // With edges 0, 5, 9 and 20, position 5 gives 5 to 9: an edge equal to cp starts the stretch and
  // does not end it. Callers put 0 and the text size among the edges, which bounds the answer for
  // a position inside the text.
  for (unsigned edge : edges) {
    if (edge <= cp) *start = std::max(*start, edge);
    if (edge > cp) *end = std::min(*end, edge);
  }
}

}  // namespace

FakeDataProvider::FakeDataProvider(const std::string& utf8) { stories[kDomainMain] = Utf16(utf8); }

// A story never set reads as empty. The shared static string lets a reference be returned without
// adding an entry to the map.
const std::u16string& FakeDataProvider::StoryText(DomainType story) const {
  static const std::u16string kEmpty;
  const auto found = stories.find(story);
  return found == stories.end() ? kEmpty : found->second;
}

void FakeDataProvider::SetStory(DomainType story, const std::string& utf8) { stories[story] = Utf16(utf8); }

// Positions before the edit stay, those at or after the removed text shift by the difference in
// length, and those inside it fall to its start. Replacing 3 units at 10 by 5 moves 13 to 15 and
// 11 to 10, and leaves 9 alone.
BrmResult FakeDataProvider::EditText(DomainType story, unsigned start, unsigned removed, const std::string& utf8,
                                     DataChange* change) {
  std::u16string& text = stories[story];
  // Start is tested first so that the subtraction cannot wrap below zero.
  if (start > text.size() || removed > text.size() - start) return wpViewErrIndexOutOfRange;
  const std::u16string added = Utf16(utf8);
  const auto inserted = static_cast<unsigned>(added.size());
  text.replace(start, removed, added);
  // For a pure insertion the position start itself moves behind the new text. A range ending there
  // therefore grows to take the text in, while a range beginning there is pushed along.
  const auto move = [&](unsigned cp) {
    if (cp < start) return cp;
    return cp >= start + removed ? cp - removed + inserted : start;
  };
  const auto moveRanges = [&](std::vector<Range>* ranges) {
    for (Range& range : *ranges) range = Range{move(range.start), move(range.end)};
  };
  // The keys go into a new map because shifting them in place could overwrite an entry not yet
  // visited. When several keys fall on the same position, the one visited last remains.
  const auto moveKeys = [&](auto* map) {
    std::remove_reference_t<decltype(*map)> moved;
    for (auto& entry : *map) moved[move(entry.first)] = entry.second;
    map->swap(moved);
  };
  moveRanges(&hidden[story]);
  // Textbox ranges are positions in the textbox story, so an edit of another story leaves them
  // where they are.
  if (story == kDomainTextbox) moveRanges(&textboxes);
  // The tables below hold main story positions and must not shift for edits elsewhere.
  if (story == kDomainMain) {
    moveRanges(&protectedRuns);
    for (auto& entry : characters) entry.first = Range{move(entry.first.start), move(entry.first.end)};
    for (Row& row : rows) {
      row.start = move(row.start);
      row.end = move(row.end);
    }
    moveKeys(&paragraphs);
    moveKeys(&symbols);
    moveKeys(&specials);
    moveKeys(&numbers);
  }
  if (change != nullptr) {
    *change = DataChange(story);
    // Both versions share the start, and only the ends differ: replacing 3 units at 10 by 5
    // records an old end of 13, a new end of 15 and a delta of 2.
    change->preStart = change->postStart = start;
    change->preEnd = start + removed;
    change->postEnd = start + inserted;
    // The lengths are made signed before subtracting so that a deletion gives a negative delta.
    change->delta = static_cast<int32_t>(inserted) - static_cast<int32_t>(removed);
  }
  return NO_ERROR;
}

// The text is changed before the broadcast, so listeners that query the provider already read the
// new text. A failure while building or sending the message does not take the edit back.
BrmResult FakeDataProvider::EditAndNotify(DListenerManager* listeners, DomainType story, unsigned start,
                                          unsigned removed, const std::string& utf8) {
  if (listeners == nullptr) return generalErrInvalidParameter;
  DataChange change;
  BrmResult result = EditText(story, start, removed, utf8, &change);
  if (result != NO_ERROR) return result;
  auto* message = new DDataChangeMessage();
  message->SetKind(kChangeText);
  DataChange* record = nullptr;
  result = message->AddDataChangeForDomain(story, &record);
  if (result == NO_ERROR && record != nullptr) record->Copy(change);
  if (result == NO_ERROR) result = listeners->BroadcastMessage(kChannelDataChange, message);
  // This gives up the reference held since the message was created, on the failing paths as well.
  message->Release();
  return result;
}

void FakeDataProvider::AddTextbox(unsigned start, unsigned end) { textboxes.push_back(Range{start, end}); }

void FakeDataProvider::Protect(unsigned start, unsigned end) { protectedRuns.push_back(Range{start, end}); }

// The end of a hidden range is itself visible, and a story without ranges is visible throughout.
bool FakeDataProvider::IsHidden(DomainType story, unsigned cp) const {
  const auto found = hidden.find(story);
  if (found == hidden.end()) return false;
  for (const Range& range : found->second) {
    if (cp >= range.start && cp < range.end) return true;
  }
  return false;
}

// A paragraph includes the mark that ends it, be it a return or a cell mark. In "ab", return, "cd"
// position 2 gives 0 to 3, and position 5, the end of the text, gives 3 to 5. Positions past the
// end are treated as the end.
void FakeDataProvider::ParagraphBounds(unsigned cp, unsigned* start, unsigned* end) const {
  const std::u16string& text = Text();
  unsigned s = std::min<unsigned>(cp, static_cast<unsigned>(text.size()));
  while (s > 0 && text[s - 1] != u'\r' && text[s - 1] != u'\a') --s;
  unsigned e = std::min<unsigned>(cp, static_cast<unsigned>(text.size()));
  while (e < text.size() && text[e] != u'\r' && text[e] != u'\a') ++e;
  *start = s;
  *end = std::min<unsigned>(e + 1, static_cast<unsigned>(text.size()));
}

// Any position in the paragraph will do, because the properties are filed under its start, the key
// GetParagraphFormat looks up. The whole record is replaced.
void FakeDataProvider::SetParagraph(unsigned cp, const wdSmallPAP& pap) {
  unsigned start = 0, end = 0;
  ParagraphBounds(cp, &start, &end);
  paragraphs[start] = pap;
}

// Ranges may overlap; GetCharacterFormat takes the properties of the one added last.
void FakeDataProvider::SetCharacters(unsigned start, unsigned end, const wdSmallCHP& chp) {
  characters.push_back({Range{start, end}, chp});
}

void FakeDataProvider::Hide(unsigned start, unsigned end) { Hide(kDomainMain, start, end); }

void FakeDataProvider::Hide(DomainType story, unsigned start, unsigned end) {
  hidden[story].push_back(Range{start, end});
}

void FakeDataProvider::SetSymbol(unsigned cp, const std::string& utf8) { symbols[cp] = Utf16(utf8); }

BrmResult FakeDataProvider::GetTotalNumChars(unsigned* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  size_t total = 0;
  for (const auto& entry : stories) total += entry.second.size();
  *count = static_cast<unsigned>(total);
  return NO_ERROR;
}

// Each story is numbered from 0, so the end is simply its length, and a story never set gives 0 to
// 0.
BrmResult FakeDataProvider::GetDomainRange(DomainType story, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr) return generalErrInvalidParameter;
  *start = 0;
  *end = static_cast<unsigned>(StoryText(story).size());
  return NO_ERROR;
}

// Reading zero units at the very end is allowed, while a range running past the end is refused
// instead of being shortened.
BrmResult FakeDataProvider::GetText(DomainType story, unsigned start, unsigned count, VString* out) {
  const std::u16string& text = StoryText(story);
  if (out == nullptr || start > text.size() || count > text.size() - start) return generalErrInvalidParameter;
  // Only accepted reads are counted, so tests can check how often and in what sizes the text is
  // fetched.
  ++getTextCalls;
  largestTextRead = std::max(largestTextRead, count);
  return Store(text.substr(start, count), out);
}

BrmResult FakeDataProvider::GetCharacterFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                               wdSmallCHP* chp) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || chp == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  // Every range edge splits the answer, even between equal properties. With ranges 2 to 6 and 4 to
  // 9 in a longer text, position 5 gives 4 to 6 with the properties of the second.
  std::vector<unsigned> edges{0, static_cast<unsigned>(text.size())};
  *chp = wdSmallCHP{};
  for (const auto& [range, props] : characters) {
    // Character ranges belong to the main story; other stories report default properties over
    // their whole length.
    if (story != kDomainMain) break;
    edges.push_back(range.start);
    edges.push_back(range.end);
    if (cp >= range.start && cp < range.end) *chp = props;
  }
  Around(edges, cp, start, end);
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetParagraphFormat(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                               wdSmallPAP* pap) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || pap == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  // The paragraph of its own mark, hidden or not; its properties by its start.
  unsigned s = cp, e = cp;
  while (s > 0 && text[s - 1] != u'\r' && text[s - 1] != u'\a') --s;
  while (e < text.size() && text[e] != u'\r' && text[e] != u'\a') ++e;
  *start = s;
  *end = std::min<unsigned>(e + 1, static_cast<unsigned>(text.size()));
  // Paragraph properties exist for the main story only, and a paragraph without an entry gets a
  // default record.
  const auto found = story == kDomainMain ? paragraphs.find(*start) : paragraphs.end();
  *pap = found != paragraphs.end() ? found->second : wdSmallPAP{};
  return NO_ERROR;
}

// The stretch around cp ends wherever visibility may change or a field result begins or ends, so
// one answer holds for all of it. A hidden position is reported through displayable, not as an
// error.
BrmResult FakeDataProvider::GetDisplayableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                                bool* displayable, unsigned* kind) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || displayable == nullptr || kind == nullptr || cp >= text.size())
    return generalErrInvalidParameter;
  std::vector<unsigned> edges{0, static_cast<unsigned>(text.size())};
  *displayable = !IsHidden(story, cp);
  const auto found = hidden.find(story);
  if (found != hidden.end()) {
    for (const Range& range : found->second) {
      edges.push_back(range.start);
      edges.push_back(range.end);
    }
  }
  unsigned result = 0;
  if (story == kDomainMain) {
    for (const FieldSpec& field : fields) {
      // The separator is not part of the result, which starts one past it and stops before the end
      // mark.
      edges.push_back(field.separator + 1);
      edges.push_back(field.end);
      if (cp > field.separator && cp < field.end) result = 2;  // a field result
    }
  }
  Around(edges, cp, start, end);
  *kind = result;
  return NO_ERROR;
}

// Hiding the instruction with its separator, and the end mark, leaves the result as the visible
// part. AddField with 3, 8 and 12 hides 3 to 9 and 12 to 13, and GetDisplayableRange at 10 then
// gives 9 to 12 with kind 2.
void FakeDataProvider::AddField(unsigned begin, unsigned separator, unsigned end, uint32_t kind,
                                const std::string& address) {
  Hide(begin, separator + 1);
  Hide(end, end + 1);
  fields.push_back(FieldSpec{begin, separator, end, kind, address});
}

// The end mark counts as inside the field. Of several fields around cp the one that begins last
// wins, which for nested fields is the innermost.
const FakeDataProvider::FieldSpec* FakeDataProvider::FieldAt(unsigned cp) const {
  const FieldSpec* found = nullptr;
  for (const FieldSpec& field : fields) {
    if (cp < field.begin || cp > field.end) continue;
    if (found == nullptr || field.begin > found->begin) found = &field;
  }
  return found;
}

BrmResult FakeDataProvider::GetFieldInformation(DomainType story, unsigned cp, DFieldInfo* field) {
  if (field == nullptr) return generalErrNULLPointer;
  field->Clear();
  const FieldSpec* found = story == kDomainMain ? FieldAt(cp) : nullptr;
  // A position outside any field is no error: the caller receives the cleared record.
  if (found == nullptr) return NO_ERROR;
  field->positions[0] = found->begin;
  field->positions[1] = found->separator;
  field->positions[2] = field->positions[3] = found->end;
  field->flag = found->begin > 0 && FieldAt(found->begin - 1) != nullptr ? 1 : 0;
  if (found->kind == DFieldInfo::kExternalHyperlink) {
    VString address;
    const BrmResult result =
        address.SetString(found->address.data(), static_cast<unsigned>(found->address.size()), VString::kEncodingUTF8);
    return result == NO_ERROR ? field->SetExternalHyperlinkData(address) : result;
  }
  if (found->kind == DFieldInfo::kPageReference) field->SetPageRefData(0);
  if (found->kind == DFieldInfo::kTableOfContents) field->SetTableOfContentsData();
  return NO_ERROR;
}

// The position found is the lowest begin mark in the half-open range, whatever order the fields
// were added in. If nothing matches, cp keeps the value 0x7FFE7FFE and the call still succeeds.
BrmResult FakeDataProvider::ScanForFieldType(DomainType story, unsigned start, unsigned end, uint32_t type,
                                             unsigned* cp) {
  if (cp == nullptr) return generalErrNULLPointer;
  *cp = 0x7FFE7FFE;
  if (story != kDomainMain) return NO_ERROR;
  // The type numbers of the query differ from the kinds stored by AddField, hence this
  // translation; types other than 37 and 88 are searched as kind 99.
  const uint32_t kind = type == 37 ? DFieldInfo::kPageReference : type == 88 ? DFieldInfo::kExternalHyperlink : 99;
  for (const FieldSpec& field : fields) {
    if (field.begin >= start && field.begin < end && field.kind == kind && field.begin < *cp) *cp = field.begin;
  }
  return NO_ERROR;
}

// Reports either the whole table around cp or the text between tables. Depth counts the tables
// already entered: at depth 0 the rows of level 1 form the tables, and at depth 1 those of level 2
// inside a cell.
BrmResult FakeDataProvider::GetDataRange(DomainType story, unsigned cp, unsigned depth, unsigned* start,
                                         unsigned* end, DDataType* type) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || type == nullptr || cp > text.size() || (depth != 0 && rows.empty()))
    return generalErrInvalidParameter;
  // Start and end carry the caller's limits on entry, so they must be set before the call; they
  // are recorded for tests here, before being overwritten.
  dataRangeLimits.emplace_back(*start, *end);
  *start = 0;
  *end = static_cast<unsigned>(text.size());
  *type = kDataText;
  if (story != kDomainMain) return NO_ERROR;
  // A table: the rows of the level next to each other; text: up to the next such row.
  if (const Row* row = RowAt(story, cp, depth + 1)) {
    *type = kDataTable;
    *start = row->start;
    *end = row->end;
    // Rows may have been added in any order, so passes repeat until one adds nothing. Rows 5 to
    // 10, 10 to 15 and 15 to 20 give 5 to 20 for position 12.
    for (bool grown = true; grown;) {
      grown = false;
      for (const Row& r : rows) {
        if (r.level != depth + 1) continue;
        if (r.start == *end) *end = r.end, grown = true;
        if (r.end == *start) *start = r.start, grown = true;
      }
    }
    return NO_ERROR;
  }
  // Text reaches from the last row ending at or before cp to the first row starting after it:
  // between rows 5 to 10 and 20 to 25, position 12 gives 10 to 20.
  for (const Row& r : rows) {
    if (r.level != depth + 1) continue;
    if (r.start > cp) *end = std::min(*end, r.start);
    if (r.end <= cp) *start = std::max(*start, r.end);
  }
  // Inside a table the text must not run over into the neighbouring cells. The cell ends come in
  // ascending order, so the first one past cp closes its cell and those before it raise the start.
  if (depth > 0) {
    if (const Row* outer = RowAt(story, cp, depth)) {
      for (unsigned cellEnd : CellEnds(*outer)) {
        if (cellEnd > cp) {
          *end = std::min(*end, cellEnd);
          break;
        }
        *start = std::max(*start, cellEnd);
      }
    }
  }
  return NO_ERROR;
}

// Plain turns false inside a protected run. The edges of all runs split the answer, so the value
// holds for the whole stretch returned.
BrmResult FakeDataProvider::GetEditableRange(DomainType story, unsigned cp, unsigned* start, unsigned* end,
                                             bool* plain) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || plain == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  std::vector<unsigned> edges{0, static_cast<unsigned>(text.size())};
  *plain = true;
  for (const Range& range : protectedRuns) {
    if (story != kDomainMain) break;
    edges.push_back(range.start);
    edges.push_back(range.end);
    if (cp >= range.start && cp < range.end) *plain = false;
  }
  Around(edges, cp, start, end);
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetVisibleParagraphBounds(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  // A hidden mark does not end the paragraph here, unlike in GetParagraphFormat. In "ab", return,
  // "cd", return with the first mark hidden, position 0 gives 0 to 6.
  auto isMark = [&](unsigned i) { return (text[i] == u'\r' || text[i] == u'\a') && !IsHidden(story, i); };
  unsigned s = cp;
  while (s > 0 && !isMark(s - 1)) --s;
  unsigned e = cp;
  while (e < text.size() && !isMark(e)) ++e;
  *start = s;
  *end = std::min<unsigned>(e + 1, static_cast<unsigned>(text.size()));
  return NO_ERROR;
}

// The spaces after a word belong to it: in "ab", two spaces, "cd" position 1 gives 0 to 4.
BrmResult FakeDataProvider::GetVisibleWordBounds(DomainType story, unsigned cp, bool, unsigned* start,
                                                 unsigned* end) {
  const std::u16string& text = StoryText(story);
  if (start == nullptr || end == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  auto isLetter = [&](unsigned i) { return text[i] != u' ' && text[i] != u'\r' && text[i] != u'\t'; };
  unsigned s = cp, e = cp;
  while (s > 0 && isLetter(s - 1)) --s;
  while (e < text.size() && isLetter(e)) ++e;
  while (e < text.size() && text[e] == u' ') ++e;
  *start = s;
  *end = e == s ? s + 1 : e;
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetTextboxRangeByOffset(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr || story != kDomainTextbox) return generalErrInvalidParameter;
  for (const Range& box : textboxes) {
    // The end is included, so the position just after a box's last character still finds it. Where
    // two boxes touch, the one added first is taken.
    if (cp >= box.start && cp <= box.end) {
      *start = box.start;
      *end = box.end;
      return NO_ERROR;
    }
  }
  return generalErrInvalidParameter;
}

// Links a drawn object in the main story to its text by order: the second textbox shape in
// specials owns the second range passed to AddTextbox. A shape without a matching range is
// refused.
BrmResult FakeDataProvider::GetTextboxRange(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  if (start == nullptr || end == nullptr || story != kDomainMain) return generalErrInvalidParameter;
  size_t index = 0;
  for (const auto& [at, special] : specials) {
    // Pictures, references and other shapes must not advance the index, or later boxes would get
    // the wrong text.
    if (special.type != kCharDrawnObject || special.shape != kShapeTextbox) continue;
    if (at == cp) {
      if (index >= textboxes.size()) break;
      *start = textboxes[index].start;
      *end = textboxes[index].end;
      return NO_ERROR;
    }
    ++index;
  }
  return generalErrInvalidParameter;
}

// Identifiers are the order of AddTextbox counted from 1, so the first box is 1.
BrmResult FakeDataProvider::GetTextboxIDByOffset(DomainType story, unsigned cp, int* id) {
  if (id == nullptr || story != kDomainTextbox) return generalErrInvalidParameter;
  for (size_t i = 0; i < textboxes.size(); ++i) {
    if (cp >= textboxes[i].start && cp <= textboxes[i].end) {
      *id = static_cast<int>(i + 1);
      return NO_ERROR;
    }
  }
  return generalErrInvalidParameter;
}

// A special set for the position takes precedence over a symbol, and both over the character in
// the text. Those two cases are limited to the main story and leave the break bits at 0.
BrmResult FakeDataProvider::GetCharType(DomainType story, unsigned cp, DCharType* type, unsigned* breakBits) {
  const std::u16string& text = StoryText(story);
  if (type == nullptr || breakBits == nullptr || cp >= text.size()) return generalErrInvalidParameter;
  *breakBits = 0;
  const auto special = specials.find(cp);
  if (story == kDomainMain && special != specials.end()) {
    *type = special->second.type;
    return NO_ERROR;
  }
  if (story == kDomainMain && symbols.count(cp) != 0) {
    *type = kCharSymbol;
    return NO_ERROR;
  }
  // Characters that set no break bits here keep the 0 assigned above.
  switch (text[cp]) {
    case u' ': *type = kCharSpace; *breakBits = 2; break;
    case u'\t': *type = kCharTab; *breakBits = 2; break;
    case u'\r': *type = kCharParagraphEnd; *breakBits = 3; break;
    case u'\v': *type = kCharLineBreak; *breakBits = 3; break;
    case u'\a': *type = kCharCellEnd; *breakBits = 3; break;
    case u'\f': *type = kCharPageBreak; *breakBits = 4; break;
    case u'\x0e': *type = kCharColumnBreak; *breakBits = 4; break;
    case u'\x1f': *type = kCharZeroWidth; break;
    case u'\x1e': *type = kCharNonBreakingHyphen; break;
    case u'\xa0': *type = kCharNonBreakingSpace; break;
    case u'\x2014': *type = kCharEmDash; break;
    case u'\x2013': *type = kCharEnDash; break;
    default: *type = kCharOrdinary; break;
  }
  return NO_ERROR;
}

// The font index reported is always 0; only the symbol's text can be set.
BrmResult FakeDataProvider::GetSymbolInfo(DomainType story, unsigned cp, VString* symbol, unsigned* font) {
  if (symbol == nullptr || font == nullptr) return generalErrInvalidParameter;
  const auto found = symbols.find(cp);
  if (story != kDomainMain || found == symbols.end()) return generalErrInvalidParameter;
  *font = 0;
  return Store(found->second, symbol);
}

// A position holds one special at a time, so a later picture, shape or reference replaces this
// one.
void FakeDataProvider::SetPicture(unsigned cp, const GraphicType& graphic) {
  specials[cp] = Special{kCharPicture, kShapePicture, graphic, {}};
}

void FakeDataProvider::SetShape(unsigned cp, DShapeType shape, const GraphicType& graphic) {
  specials[cp] = Special{kCharDrawnObject, shape, graphic, {}};
}

void FakeDataProvider::SetReference(unsigned cp, DCharType type, const std::string& utf8) {
  // A shape is needed to fill the record, and kShapeOther keeps it from passing for a textbox.
  specials[cp] = Special{type, kShapeOther, GraphicType{0, 0, 0, 0, nullptr}, Utf16(utf8)};
}

BrmResult FakeDataProvider::GetShapeInformation(DomainType, unsigned cp, DShapeType* type) {
  const auto found = specials.find(cp);
  if (type == nullptr || found == specials.end()) return generalErrInvalidParameter;
  *type = found->second.shape;
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetGraphic(DomainType, unsigned cp, bool, GraphicType* graphic) {
  const auto found = specials.find(cp);
  if (graphic == nullptr || found == specials.end()) return generalErrInvalidParameter;
  *graphic = found->second.graphic;
  // The caller receives a reference of its own to the stream and has to release it; the provider
  // keeps its pointer.
  if (graphic->stream != nullptr) graphic->stream->AddRefStream();
  return NO_ERROR;
}

// The result points into the provider's own list, so it holds only until that list changes. With
// no selection the count is 0 and the pointer null.
BrmResult FakeDataProvider::GetSelection(DomainType, unsigned* count, const DSelection** out) {
  if (count == nullptr || out == nullptr) return generalErrInvalidParameter;
  *count = static_cast<unsigned>(selections.size());
  *out = selections.empty() ? nullptr : selections.data();
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetMultiFindResults(DVector<ltn_find_result>** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = &findResults;
  return NO_ERROR;
}

// The type has to match as well, so asking for a footnote's text at an endnote reference fails.
BrmResult FakeDataProvider::Reference(unsigned cp, DCharType type, VString* out) const {
  const auto found = specials.find(cp);
  if (out == nullptr || found == specials.end() || found->second.type != type) return generalErrInvalidParameter;
  return Store(found->second.reference, out);
}

BrmResult FakeDataProvider::GetFootnoteReferenceText(DomainType, unsigned cp, VString* out) {
  return Reference(cp, kCharFootnoteReference, out);
}

BrmResult FakeDataProvider::GetEndnoteReferenceText(DomainType, unsigned cp, VString* out) {
  return Reference(cp, kCharEndnoteReference, out);
}

BrmResult FakeDataProvider::GetAnnotationReferenceText(DomainType, unsigned cp, VString* out) {
  return Reference(cp, kCharCommentReference, out);
}

// The end must lie just past the row-end mark, because CellEnds skips the row's last character and
// GetCellRange treats it as a range of its own. The outermost table has level 1.
void FakeDataProvider::AddRow(unsigned start, unsigned end, unsigned level, const wdSmallTAP& row) {
  rows.push_back(Row{start, end, level, row});
}

const FakeDataProvider::Row* FakeDataProvider::RowAt(DomainType story, unsigned cp, unsigned level) const {
  if (story != kDomainMain) return nullptr;
  for (const Row& row : rows)
    if (row.level == level && cp >= row.start && cp < row.end) return &row;
  return nullptr;
}

// Returns the position after each cell mark of this row, in ascending order. For "a", mark, "b",
// mark, row-end mark at 0 to 5 the ends are 2 and 4.
std::vector<unsigned> FakeDataProvider::CellEnds(const Row& row) const {
  const std::u16string& text = StoryText(kDomainMain);
  std::vector<unsigned> ends;
  for (unsigned i = row.start; i + 1 < row.end && i < text.size(); ++i) {
    if (text[i] != u'\a') continue;
    bool deeper = false;
    // Cell marks that lie in a row of a deeper level belong to the nested table and must not split
    // this row.
    for (const Row& r : rows) deeper = deeper || (r.level > row.level && i >= r.start && i < r.end);
    if (!deeper) ends.push_back(i + 1);
  }
  return ends;
}

BrmResult FakeDataProvider::GetRowFormat(DomainType story, unsigned cp, unsigned depth, unsigned* start,
                                         unsigned* end, wdSmallTAP* tap) {
  // This is answered before the pointers are checked; once a row exists, a position outside the
  // rows of that depth is an error instead.
  if (rows.empty()) return kNo;  // a document without tables
  const Row* row = RowAt(story, cp, depth);
  if (start == nullptr || end == nullptr || tap == nullptr || row == nullptr) return generalErrInvalidParameter;
  *start = row->start;
  *end = row->end;
  *tap = row->tap;
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetCellRange(DomainType story, unsigned cp, unsigned depth, unsigned* start,
                                         unsigned* end) {
  if (rows.empty()) return kNo;  // a document without tables
  const Row* row = RowAt(story, cp, depth);
  if (start == nullptr || end == nullptr || row == nullptr) return generalErrInvalidParameter;
  *start = row->start;
  *end = row->end;
  // The start follows each cell end passed until one lies beyond cp. With ends 2 and 4 in a row of
  // 0 to 5, position 2 gives 2 to 4, and position 4 passes both and gives 4 to 5.
  for (unsigned cellEnd : CellEnds(*row)) {
    if (cellEnd > cp) {
      *end = cellEnd;
      return NO_ERROR;
    }
    *start = cellEnd;
  }
  *start = row->end - 1;  // the row-end mark
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetCellRangeFromCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned index,
                                                      unsigned* start, unsigned* end) {
  if (rows.empty()) return kNo;  // a document without tables
  const Row* row = RowAt(story, cp, depth);
  if (start == nullptr || end == nullptr || row == nullptr) return generalErrInvalidParameter;
  // The position only selects the row; the cell comes from the index, which must be below the
  // number of ends.
  const std::vector<unsigned> ends = CellEnds(*row);
  if (index >= ends.size()) return generalErrInvalidParameter;
  *start = index == 0 ? row->start : ends[index - 1];
  *end = ends[index];
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetCellIndex(DomainType story, unsigned cp, unsigned depth, unsigned* index) {
  if (rows.empty()) return kNo;  // a document without tables
  const Row* row = RowAt(story, cp, depth);
  if (index == nullptr || row == nullptr) return generalErrInvalidParameter;
  *index = 0;
  // The index is the number of cell ends at or before cp, so on the row-end mark it equals the
  // number of cells.
  for (unsigned cellEnd : CellEnds(*row)) {
    if (cellEnd > cp) return NO_ERROR;
    ++*index;
  }
  return NO_ERROR;
}

void FakeDataProvider::SetFont(unsigned index, const std::string& utf8, uint8_t family) {
  fonts[index] = {Utf16(utf8), family};
}

// Counts the fonts set, not the highest index; where the indexes have gaps, GetFont answers kNo.
BrmResult FakeDataProvider::GetNumFonts(unsigned* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = static_cast<unsigned>(fonts.size());
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetFont(unsigned index, wdSmallFFN* font) {
  const auto found = fonts.find(index);
  if (font == nullptr) return generalErrInvalidParameter;
  if (found == fonts.end()) return kNo;
  font->ff = found->second.second;
  return Store(found->second.first, &font->name);
}

// The start must be the first position of a paragraph, since the lookups search by that key and it
// is not adjusted here.
void FakeDataProvider::SetListNumber(unsigned start, const ListNumberSpec& number) {
  numbers[start] = number;
  wdSmallPAP pap;
  const auto found = paragraphs.find(start);
  if (found != paragraphs.end()) pap = found->second;
  // A nonzero ilfo marks the paragraph as a list item; its other properties are kept. A later
  // SetParagraph on it replaces the record, ilfo included.
  pap.ilfo = 1;
  SetParagraph(start, pap);
}

// Any position in the paragraph finds its number, and kNo means the paragraph has none. The story
// is not looked at: bounds come from the main text.
BrmResult FakeDataProvider::GetAutoNumber(DomainType, unsigned cp, VString* text, unsigned* alignment, unsigned* follow,
                                          signed char* style, VString* levelTemplate) {
  if (text == nullptr || alignment == nullptr || follow == nullptr || style == nullptr || levelTemplate == nullptr)
    return generalErrInvalidParameter;
  unsigned start = 0, end = 0;
  ParagraphBounds(cp, &start, &end);
  const auto found = numbers.find(start);
  if (found == numbers.end()) return kNo;
  *alignment = found->second.alignment;
  *follow = found->second.follow;
  *style = found->second.style;
  BrmResult result = Store(Utf16(found->second.text), text);
  if (result == NO_ERROR) result = Store(Utf16(found->second.levelTemplate), levelTemplate);
  return result;
}

BrmResult FakeDataProvider::GetAutoNumberCharacterFormat(DomainType, unsigned cp, unsigned, unsigned, wdSmallCHP* chp) {
  unsigned start = 0, end = 0;
  ParagraphBounds(cp, &start, &end);
  const auto found = numbers.find(start);
  if (chp == nullptr || found == numbers.end()) return generalErrInvalidParameter;
  *chp = found->second.chp;
  return NO_ERROR;
}

BrmResult FakeDataProvider::GetRevision(DomainType, unsigned cp, Revision* revision) {
  if (revision == nullptr) return generalErrInvalidParameter;
  ClearRevision(revision);
  // The first matching entry wins where revisions overlap. Without a match the revision stays
  // cleared and the call still succeeds.
  for (const RevisionSpec& spec : revisions) {
    if (cp < spec.start || cp >= spec.end) continue;
    revision->kind = spec.kind;
    revision->authorIndex = spec.author;
    revision->start = spec.start;
    revision->length = spec.end - spec.start;
    break;
  }
  return NO_ERROR;
}

// Turns start and length back into a range: a revision of 4 to 9 is kept as start 4 and length 5,
// and comes out as 4 to 9 of the main story.
BrmResult FakeDataProvider::GetDomainAndCharRangeOfRevision(const Revision& revision, DomainType* story,
                                                            unsigned* start, unsigned* end) {
  if (story == nullptr || start == nullptr || end == nullptr) return generalErrInvalidParameter;
  *story = kDomainMain;
  *start = revision.start;
  *end = revision.start + revision.length;
  return NO_ERROR;
}

}  // namespace lettrino::testing
