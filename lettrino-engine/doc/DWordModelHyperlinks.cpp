// Hyperlink fields of the binary document: the field written around a range (marks given the
// special-character property, the field registered in its story's field plex as a hyperlink, the
// result given the hyperlink look), the field taken away around its result, and what a field's code
// says it is.
#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/strings/StringTableText.h"

namespace lettrino {

namespace word_model_hyperlinks {

// The field type InsertHyperlinkInternal hands to AddField when it registers a new field.
constexpr uint8_t kLinkFieldType = 88;

// The words of a field code: quoted words keep their spaces, the quotes dropped.
std::vector<std::u16string> FieldCodeWords(const std::u16string& code) {
  // As an example, HYPERLINK "a b" \l x gives four words: HYPERLINK, a b, \l and x. Only the space
  // character separates words, so a tab stays inside its word.
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < code.size()) {
    while (i < code.size() && code[i] == u' ') ++i;
    // Trailing spaces end the split here, before an empty word could be added.
    if (i == code.size()) break;
    std::u16string word;
    if (code[i] == u'"') {
      // An opening quote without a partner takes the rest of the code as its word. A pair of
      // quotes with nothing between them gives an empty word, so callers must test for that before
      // reading a first character.
      const size_t close = code.find(u'"', i + 1);
      const size_t stop = close == std::u16string::npos ? code.size() : close;
      word = code.substr(i + 1, stop - i - 1);
      i = close == std::u16string::npos ? code.size() : close + 1;
    } else {
      // A quote in the middle of an unquoted word does not start a new one; it is kept as an
      // ordinary character up to the next space.
      const size_t stop = code.find(u' ', i);
      word = code.substr(i, stop == std::u16string::npos ? std::u16string::npos : stop - i);
      i = stop == std::u16string::npos ? code.size() : stop;
    }
    words.push_back(word);
  }
  return words;
}

// Compares without regard to case, folding only the letters a to z, so the result does not depend
// on a locale.
bool SameFieldWord(const std::u16string& word, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != '\0'; ++i) {
    if (i >= word.size()) return false;
    char16_t c = word[i];
    char16_t wanted = static_cast<char16_t>(ascii[i]);
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (wanted >= u'a' && wanted <= u'z') wanted = static_cast<char16_t>(wanted - u'a' + u'A');
    if (c != wanted) return false;
  }
  // The whole word has to match: HYPERLINKS agrees on nine characters but has a tenth, so it is
  // not HYPERLINK.
  return i == word.size();
}

}  // namespace word_model_hyperlinks

using namespace word_model_hyperlinks;

// Finds the field around cp, stores its mark positions as story offsets, then reads the code and
// lets its first word decide the kind. When no field is there the result is still NO_ERROR, and
// the field stays as Clear left it.
BrmResult DWordModel::GetFieldInformation(DomainType story, unsigned cp, DFieldInfo* field) {
  if (field == nullptr) return generalErrNULLPointer;
  if (GetDomainManager() == nullptr) return generalErrNotInitialized;
  field->Clear();
  DDomainManager* domains = GetDomainManager();
  // The conversion below takes no story, so the story must be made current first. It remains
  // current after the return.
  domains->SetCurrentDomain(story, nullptr);
  uint32_t documentCp = 0;
  domains->DomainCP2DocumentCP(cp, &documentCp);
  uint32_t begin = kFieldNotFound, separator = kFieldNotFound, end = kFieldNotFound;
  bool nested = false;
  BrmResult rc = LocateField(documentCp, nullptr, &begin, &separator, &end, &nested);
  if (rc != NO_ERROR || begin == kFieldNotFound) return rc;
  field->flag = nested ? 1 : 0;
  // A field without a separator has no result, and its code then runs up to the end mark.
  const uint32_t codeEnd = separator != kFieldNotFound ? separator : end;
  const DSelection storyRange = StoryRangeOf({begin, end});
  // The begin mark is left out and the end is exclusive: with begin 10 and separator 30 the code
  // is 11 to 30, 19 characters.
  const DSelection codeRange = StoryRangeOf({begin + 1, codeEnd});
  field->positions[0] = storyRange.start;
  field->positions[1] = separator != kFieldNotFound ? StoryRangeOf({separator, separator}).start : kFieldNotFound;
  field->positions[2] = storyRange.end;
  field->positions[3] = storyRange.end;
  VString text;
  std::u16string code;
  rc = GetText(story, codeRange.start, codeRange.end - codeRange.start, &text);
  if (rc == NO_ERROR) rc = StringTableUnits(text, &code);
  if (rc != NO_ERROR) return rc;
  const std::vector<std::u16string> words = FieldCodeWords(code);
  // An empty code keeps the positions already stored but gets no kind.
  if (words.empty()) return NO_ERROR;
  // Gives -1 when there is no bookmark table, the name cannot be converted or no bookmark bears
  // it. The field is still reported as a link or page reference, with that index.
  auto bookmarkIndex = [&](const std::u16string& name) {
    uint32_t index = 0;
    VString wanted;
    if (bookmarks == nullptr || StringTableSetUnits(name, &wanted) != NO_ERROR ||
        bookmarks->GetBookmarkIndexByName(wanted, &index) != NO_ERROR)
      return -1;
    return static_cast<int32_t>(index);
  };
  if (SameFieldWord(words[0], "HYPERLINK")) {
    // The \l switch is looked for through the whole code first, so a code with both an address and
    // \l counts as an internal link.
    for (size_t i = 1; i < words.size(); ++i) {
      if (SameFieldWord(words[i], "\\l") && i + 1 < words.size()) {
        field->SetInternalHyperlinkData(bookmarkIndex(words[i + 1]));
        return NO_ERROR;
      }
    }
    // In HYPERLINK \o "tip" "page.htm" the word at 1 is a switch, so 2 is passed over with it and
    // the word at 3 becomes the address.
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i].empty() || words[i][0] == u'\\') {
        ++i;  // a switch and its argument
        continue;
      }
      VString address;
      rc = StringTableSetUnits(words[i], &address);
      return rc == NO_ERROR ? field->SetExternalHyperlinkData(address) : rc;
    }
    return NO_ERROR;
  }
  if (SameFieldWord(words[0], "PAGEREF") && words.size() > 1) field->SetPageRefData(bookmarkIndex(words[1]));
  if (SameFieldWord(words[0], "TOC")) field->SetTableOfContentsData();
  return NO_ERROR;
}

// Writes the field's text, formats its three marks, registers the field and, if asked, gives the
// result its look. Each step runs only if the ones before it succeeded. The story is the current
// domain, which the caller must have set.
BrmResult DWordModel::InsertHyperlinkInternal(unsigned start, unsigned end, const VString& address, bool look) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  const DomainType story = domains->GetCurrentDomain();
  // The plex is looked up before any text is written, so a story without one is refused with the
  // document unchanged.
  DFld* plex = story < kStoryCount ? fields[story] : nullptr;
  if (plex == nullptr) return generalErrNotInitialized;
  unsigned begin = 0, separator = 0, fieldEnd = 0;
  BrmResult rc = InsertHyperlinkText(start, end, address, &begin, &separator, &fieldEnd);
  // The positions from InsertHyperlinkText are story offsets. The formatting step works on
  // document positions, while AddField below takes the story offsets as they are.
  const DSelection marks = DocumentRangeOf({begin, fieldEnd});
  const unsigned documentMarks[3] = {marks.start, DocumentRangeOf({separator, separator}).start, marks.end};
  if (rc == NO_ERROR) rc = FormatFieldDefinitionAsLinkedChange(documentMarks, 3);
  if (rc == NO_ERROR) rc = LinkChange(kChangeHyperlink);
  if (rc == NO_ERROR) rc = plex->AddField(kLinkFieldType, begin, separator, fieldEnd);
  if (rc != NO_ERROR || !look) return rc;
  // The look covers the result alone, from after the separator up to the end mark.
  return ApplyLinkLook({separator + 1, fieldEnd});
}

// Deletes the code with its begin mark and separator, then the end mark, and leaves the result as
// plain text. With begin 10, separator 30 and end 40, the first edit removes 10 to 31.
BrmResult DWordModel::RemoveHyperlinkInternal(unsigned fieldPosition, bool resetLook, unsigned* removed) {
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  uint32_t documentCp = 0;
  domains->DomainCP2DocumentCP(fieldPosition, &documentCp);
  uint32_t begin = kFieldNotFound, separator = kFieldNotFound, end = kFieldNotFound;
  BrmResult rc = LocateField(documentCp, nullptr, &begin, &separator, &end, nullptr);
  if (rc != NO_ERROR) return rc;
  // Without a separator there is no result to keep, so such a field is refused before any edit.
  if (begin == kFieldNotFound || separator == kFieldNotFound || end == kFieldNotFound) return wdmErrUnknown;
  DSelection head{begin, separator + 1};
  DSelection headStory = StoryRangeOf(head);
  rc = EditText(&head, &headStory, nullptr, nullptr, 0);
  // The first edit pulled the end mark forward: 40 less the 21 characters removed is 19. The story
  // range of the tail must likewise be worked out after that edit, not before.
  const unsigned movedEnd = end - (separator + 1 - begin);
  DSelection tail{movedEnd, movedEnd + 1};
  DSelection tailStory = StoryRangeOf(tail);
  if (rc == NO_ERROR) rc = LinkChange(kChangeHyperlink);
  if (rc == NO_ERROR) rc = EditText(&tail, &tailStory, nullptr, nullptr, 0);
  // The kept result now starts where the field began: 10 to 19 in the example, nine characters.
  if (rc == NO_ERROR && resetLook)
    rc = ResetLinkLook(domains->GetCurrentDomain(), {begin, begin + end - separator - 1});
  // Counts the head and the end mark: 30 - 10 + 2 = 22. It is written only when every step
  // succeeded.
  if (rc == NO_ERROR && removed != nullptr) *removed = separator - begin + 2;
  return rc;
}

}  // namespace lettrino
