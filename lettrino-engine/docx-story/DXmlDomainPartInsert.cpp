// Typing into a story part: the tracked byte primitives, the locators of paragraph and run
// properties, run and paragraph splits, and text and paragraph-mark insertion.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/DXMLGenerator.h"
#include "package/xmlpart/DXmlByteCache.h"

namespace lettrino {

namespace story_insert {

// The opening tags ask for preserved white space, because typed text may begin or end with a space
// that would not count as a character otherwise. Each opening is paired with the closing of the
// same element, and code that switches between w:t and w:instrText has to switch both together.
const char kPreserveTextOpen[] = "<w:t xml:space=\"preserve\">";
const char kTextClose[] = "</w:t>";
const char kInstrOpen[] = "<w:instrText xml:space=\"preserve\">";
const char kInstrClose[] = "</w:instrText>";

// An empty-element tag does not match here. Callers that go on to read the children can therefore
// rely on content and an end tag of the element still to come.
bool EditStartTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemStartTag && XmlItemIs(item, name);
}

// Checks the name alone, so an end tag or an empty element passes too. Callers that need an
// element with content test for the start tag themselves.
bool IsTextElementName(const DXMLTokenizerItem& item) {
  return XmlItemIs(item, "w:t") || XmlItemIs(item, "w:delText") || XmlItemIs(item, "w:instrText") ||
         XmlItemIs(item, "w:delInstrText");
}

// The special element of a character that EscapeString writes as markup; null for text.
const char* SpecialElement(uint16_t c) {
  // The two w:br forms differ by the type attribute, and the three w:fldChar forms mark the begin,
  // the separator and the end of a field. Code 13 is absent because EscapeString drops it before
  // it asks here.
  switch (c) {
    case 9: return "<w:tab/>";
    case 11: return "<w:br/>";
    case 12: return "<w:br w:type=\"page\"/>";
    case 19: return "<w:fldChar w:fldCharType=\"begin\"/>";
    case 20: return "<w:fldChar w:fldCharType=\"separate\"/>";
    case 21: return "<w:fldChar w:fldCharType=\"end\"/>";
    default: return nullptr;
  }
}

}  // namespace story_insert

using namespace story_insert;

// --- escaping --------------------------------------------------------------------------------------

BrmResult DXmlDomainPart::EscapeString(const uint16_t* text, uint32_t count, bool openTextElement, char** buffer,
                                       uint32_t* size, bool* markupEmitted) {
  // A null text is accepted together with a zero count, which gives success and a size of 0.
  if (buffer == nullptr || size == nullptr || (text == nullptr && count > 0)) return generalErrInvalidParameter;
  *buffer = nullptr;
  *size = 0;
  if (markupEmitted != nullptr) *markupEmitted = false;
  XmlFragment out;
  // The flag open means that a text element written here still waits for its closing tag; markup
  // means that at least one special element has been written; instruction means that the text lies
  // between a field's begin and its separator or end.
  bool open = false, markup = false, instruction = false;
  const char* opening = kPreserveTextOpen;
  const char* closing = kTextClose;
  BrmResult result = NO_ERROR;
  // With openTextElement false, the text a, tab, b first gives a bare a. The tab then wraps the a
  // in a preserved w:t and appends w:tab, and b opens a second w:t, closed after the loop. Without
  // the tab the result is the bare characters, ready to go inside the caller's element.
  for (uint32_t i = 0; i < count && result == NO_ERROR; ++i) {
    const uint16_t c = text[i];
    // Paragraph marks have no form inside a run; InsertParagraph builds the paragraph elements for
    // them.
    if (c == 13) continue;
    if (const char* special = SpecialElement(c)) {
      if (open) result = out.Append(closing);
      else if (!markup && out.length > 0) {
        // The characters so far were meant for the caller's open element: give them one of their own.
        result = out.Insert(0, opening);
        // No special element has come before this one, so opening and closing still hold their
        // initial w:t values and fit the text being wrapped.
        if (result == NO_ERROR) result = out.Append(closing);
      }
      if (result == NO_ERROR) result = out.Append(special);
      markup = true;
      open = false;
      if (c == 19) instruction = true;
      if (c == 20 || c == 21) instruction = false;
      // The pair changes after the open element has been closed above, so that element still gets
      // the closing tag that matches its opening. Text after code 19 goes into w:instrText, and
      // after code 20 or 21 into w:t again.
      opening = instruction ? kInstrOpen : kPreserveTextOpen;
      closing = instruction ? kInstrClose : kTextClose;
      continue;
    }
    // The element is opened when a character for it turns up. Two special characters in a row
    // therefore leave no empty text element between them. Once markup has been written, text needs
    // its own element even if the caller had one open.
    if (!open && (markup || openTextElement)) {
      result = out.Append(opening);
      open = true;
    }
    char bytes[8];
    uint32_t n = 0;
    EscapeXmlChar(c, bytes, &n, false);
    if (result == NO_ERROR) result = out.Append(bytes, n);
  }
  if (result == NO_ERROR && open) result = out.Append(closing);
  if (result != NO_ERROR) return result;
  *buffer = out.data;
  *size = out.length;
  // Ownership of the bytes passes to the caller, so the local fragment must let go of them before
  // it goes out of scope.
  out.data = nullptr;
  out.length = 0;
  if (markupEmitted != nullptr) *markupEmitted = markup;
  return NO_ERROR;
}

// --- tracked primitives ----------------------------------------------------------------------------

BrmResult DXmlDomainPart::StoryBounds(uint32_t* first, uint32_t* length) const {
  *first = 0;
  *length = 0;
  // With a domain manager the bounds are those of the current domain, so the result changes with
  // SetCurrentDomain. Without one the story starts at CP 0 and the end of the last paragraph range
  // is its length.
  if (domains != nullptr) {
    domains->DomainCP2DocumentCP(0, first);
    *length = domains->GetDomainSize();
    return NO_ERROR;
  }
  if (lvc == nullptr) return generalErrInvalidParameter;
  // A story without ranges is no error: length stays 0, and UpdateXmlByteOffsets then has nothing
  // to shift.
  if (lvc->GetCount() == 0) return NO_ERROR;
  return lvc->GetRangeByIndex(lvc->GetCount() - 1, nullptr, length, nullptr);
}

// True when cp is the first character of a story. The character at cp - 1 then belongs to another
// story or does not exist, so the insertion code must not take properties or elements from it.
bool DXmlDomainPart::StartsStory(uint32_t cp) const {
  if (cp == 0) return true;
  return domains != nullptr && domains->GetDomain(cp - 1) != domains->GetDomain(cp);
}

// Adds delta to the cached paragraph offsets behind an edit at offset. The paragraph list turns
// CPs into indexes, and the byte cache holds an offset under the same index. The cp names the
// first paragraph that can be affected, and kAnyParagraph starts from the first one of the current
// story.
BrmResult DXmlDomainPart::UpdateXmlByteOffsets(uint32_t cp, uint32_t offset, int32_t delta) {
  if (lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t first = 0, length = 0;
  BrmResult result = StoryBounds(&first, &length);
  if (result != NO_ERROR || length == 0 || delta == 0) return result;
  // Without a domain manager the main and text-box stories are one: their paragraphs interleave in the
  // part, so every entry may lie after the offset.
  if (cp == kAnyParagraph || domains == nullptr) cp = first;
  uint32_t firstIndex = 0, lastIndex = 0;
  result = lvc->GetRangeIndex(cp, &firstIndex);
  // The range is inclusive, so the last index is that of the story's last character, not of the CP
  // after it.
  if (result == NO_ERROR) result = lvc->GetRangeIndex(first + length - 1, &lastIndex);
  if (result != NO_ERROR) return result;
  // Widening before the negation keeps the smallest int32_t value from overflowing.
  const uint32_t magnitude = delta < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(delta)) : 0;
  // Ten bytes inserted at 200 give the boundary 200. Ten bytes removed at 200 give 210, the first
  // byte that survives behind the gap, so an entry of 230 becomes 220.
  const uint32_t boundary = delta > 0 ? offset : offset + magnitude;
  return byteCache->ShiftOffsets(firstIndex, lastIndex, boundary, delta);
}

// Writes the bytes at offset and then brings the cached paragraph offsets into line. Edits to the
// part have to go through this method or RemoveAndTrack, or later lookups by CP would land on the
// wrong bytes. With kAnyParagraph all paragraphs of the story are considered; a real cp leaves the
// entries of earlier paragraphs alone.
BrmResult DXmlDomainPart::InsertAndTrack(uint32_t cp, uint32_t offset, const char* bytes, uint32_t count) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return generalErrInvalidParameter;
  if (count == 0) return NO_ERROR;
  // The count is passed on as a signed delta, so it has to fit int32_t.
  if (count > INT32_MAX) return generalErrInvalidParameter;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = DXmlDataObject::InsertAndTrack(bytes, count);
  if (result == NO_ERROR) result = UpdateXmlByteOffsets(cp, offset, static_cast<int32_t>(count));
  if (result != NO_ERROR || domains == nullptr) return result;
  // The main story and the text-box story share the main document part.
  const DomainType story = domains->GetCurrentDomain();
  if (story != kDomainMain && story != kDomainTextbox) return NO_ERROR;
  // StoryBounds works on the current domain, so the sibling story is made current for its own
  // shift and the former one is put back afterwards, whether or not the shift succeeded.
  domains->SetCurrentDomain(story == kDomainMain ? kDomainTextbox : kDomainMain, nullptr);
  // The given cp belongs to the story that was edited and says nothing about this one, so the
  // sibling story is shifted from its first paragraph.
  result = UpdateXmlByteOffsets(kAnyParagraph, offset, static_cast<int32_t>(count));
  domains->SetCurrentDomain(story, nullptr);
  return result;
}

// The counterpart of InsertAndTrack, with a negative delta. The order matters in the same way:
// first the bytes, then the offsets of the current story, then those of its sibling in the main
// document part.
BrmResult DXmlDomainPart::RemoveAndTrack(uint32_t cp, uint32_t offset, uint32_t count) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return generalErrInvalidParameter;
  if (count == 0) return NO_ERROR;
  if (count > INT32_MAX) return generalErrInvalidParameter;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result == NO_ERROR) result = DXmlDataObject::RemoveAndTrack(count);
  if (result == NO_ERROR) result = UpdateXmlByteOffsets(cp, offset, -static_cast<int32_t>(count));
  if (result != NO_ERROR || domains == nullptr) return result;
  const DomainType story = domains->GetCurrentDomain();
  if (story != kDomainMain && story != kDomainTextbox) return NO_ERROR;
  domains->SetCurrentDomain(story == kDomainMain ? kDomainTextbox : kDomainMain, nullptr);
  // As for insertion, the sibling story needs its own pass, because the first one covered the
  // index range of the current story alone.
  result = UpdateXmlByteOffsets(kAnyParagraph, offset, -static_cast<int32_t>(count));
  domains->SetCurrentDomain(story, nullptr);
  return result;
}

// Reads exactly count bytes without disturbing the stream position the caller was using. A short
// read counts as an error, so on success the whole of out is filled.
BrmResult DXmlDomainPart::ReadPartBytes(uint32_t offset, uint32_t count, char* out) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr || out == nullptr) return generalErrInvalidParameter;
  const uint64_t saved = buffer->GetRegionPosition();
  BrmResult result = buffer->SetPosition(0, offset);
  unsigned got = count;
  if (result == NO_ERROR && count > 0) result = buffer->ReadData(out, &got);
  if (result == NO_ERROR && got != count) result = wdmErrFilePositionError;
  // The position is restored after a failed read as well, and the read's error takes precedence
  // over one from the restoring.
  const BrmResult restored = buffer->SetPosition(0, static_cast<int64_t>(saved));
  return result != NO_ERROR ? result : restored;
}

// Moves *offset forward to the next opening angle bracket before end, reading 64 bytes at a time.
// If there is none, *offset ends up equal to end and the result is still success, so callers have
// to compare the two.
BrmResult DXmlDomainPart::SkipToMarkup(uint32_t* offset, uint32_t end) {
  char chunk[64];
  while (*offset < end) {
    const uint32_t count = std::min<uint32_t>(end - *offset, sizeof chunk);
    const BrmResult result = ReadPartBytes(*offset, count, chunk);
    if (result != NO_ERROR) return result;
    const void* tag = std::memchr(chunk, '<', count);
    if (tag != nullptr) {
      *offset += static_cast<uint32_t>(static_cast<const char*>(tag) - chunk);
      return NO_ERROR;
    }
    *offset += count;
  }
  return NO_ERROR;
}

// Copies bytes of the part into the fragment at the given position, not necessarily at its end.
// SplitAt uses this to place stored tags in the middle of what it has built so far.
BrmResult DXmlDomainPart::AppendPartBytes(uint32_t offset, uint32_t count, XmlFragment* fragment, uint32_t position) {
  if (count == 0) return NO_ERROR;
  char* bytes = static_cast<char*>(std::malloc(count));
  if (bytes == nullptr) return wdmErrMemoryError;
  BrmResult result = ReadPartBytes(offset, count, bytes);
  if (result == NO_ERROR) result = fragment->Insert(position, bytes, count);
  std::free(bytes);
  return result;
}

// Adds the offset of a new paragraph at index, which may be one past the last entry. A larger
// index fails, and so does index 0 on an empty cache, as there is no entry to copy.
BrmResult DXmlDomainPart::InsertByteCacheEntry(uint32_t index, uint32_t value) {
  if (index < byteCache->GetCount()) return byteCache->InsertEntry(index, value);
  if (index != byteCache->GetCount() || index == 0) return wdmErrEntryIndexOutOfRange;
  // Past the last entry: the last one is copied one on, and the copy before it takes the value.
  uint32_t last = 0;
  // With the entries 10 and 50 and the value 90 for index 2, inserting the copy at index 1 gives
  // 10, 50, 50, and the update at index 2 turns this into 10, 50, 90.
  BrmResult result = byteCache->GetEntry(index - 1, &last);
  if (result == NO_ERROR) result = byteCache->InsertEntry(index - 1, last);
  if (result == NO_ERROR) result = byteCache->UpdateEntry(index, value);
  return result;
}

// --- locators --------------------------------------------------------------------------------------

BrmResult DXmlDomainPart::FindPpr(uint32_t cp, uint32_t* offset, bool* has) {
  // There are three outcomes. With *has true, *offset is the start of the w:pPr. With *has false
  // and a nonzero *offset, it is the place right after the w:p start tag where a w:pPr can go. An
  // *offset of 0 means there is no such place, as in a paragraph written as an empty element.
  if (offset == nullptr || has == nullptr) return generalErrInvalidParameter;
  *offset = 0;
  *has = false;
  CharInfoCacheItem info;
  BrmResult result = GetCharacterInfo(cp, &info);
  if (result != NO_ERROR) return result;
  const uint32_t p = info.paragraph.start;
  if (p == 0 || p == info.paragraph.end) return NO_ERROR;
  DXMLTokenizerItem item;
  // The tokenizer restarts at the paragraph, so the offsets of its items count from there and p
  // has to be added to each.
  result = Restart(p);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR || !EditStartTag(item, "w:p")) return result;
  *offset = p + item.endOffset;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (EditStartTag(item, "w:pPr")) {
      *offset = p + item.startOffset;
      *has = true;
      return NO_ERROR;
    }
    // The paragraph properties come before the runs, so the first run or the paragraph's end tag
    // settles that there are none.
    if (EditStartTag(item, "w:r") || item.type == xmlItemEndTag) return NO_ERROR;
    if (item.type == xmlItemStartTag) {
      unsigned a = 0, b = 0;
      // Other children are skipped whole. Otherwise an end tag inside them would be taken for the
      // end of the paragraph.
      result = tokenizer.SkipElement(&a, &b);
      if (result != NO_ERROR) return result;
    }
  }
}

// The w:rPr of the container element whose start tag is at the offset. A run's w:rPr belongs first;
// a paragraph mark's belongs after the other paragraph properties, before w:sectPr and w:pPrChange.
BrmResult DXmlDomainPart::FindContainerRpr(uint32_t container, uint32_t* offset, bool* has) {
  DXMLTokenizerItem item;
  BrmResult result = Restart(container);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  // A container without content has no room for properties. The outputs stay as the caller set
  // them, which in FindRpr is 0 and false.
  if (item.type != xmlItemStartTag) return NO_ERROR;
  const bool mark = XmlItemIs(item, "w:pPr");
  *offset = container + item.endOffset;
  // For a run, *offset stays right behind its start tag when no w:rPr turns up. For a run at 500
  // with a bare five-byte start tag that is 505.
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (EditStartTag(item, "w:rPr")) {
      *offset = container + item.startOffset;
      *has = true;
      return NO_ERROR;
    }
    // The item type is not tested, since either element may also be written as an empty one and
    // still marks the place.
    if (mark && (XmlItemIs(item, "w:sectPr") || XmlItemIs(item, "w:pPrChange"))) {
      *offset = container + item.startOffset;
      return NO_ERROR;
    }
    // With neither of those two elements present, the mark's properties go last, directly before
    // the end tag of the w:pPr.
    if (mark && item.type == xmlItemEndTag) *offset = container + item.startOffset;
    if (item.type == xmlItemEndTag) return NO_ERROR;
    if (item.type == xmlItemStartTag) {
      unsigned a = 0, b = 0;
      result = tokenizer.SkipElement(&a, &b);
      if (result != NO_ERROR) return result;
    }
  }
}

// First finds the element that owns the run properties of the character at cp, then lets
// FindContainerRpr search it. The outputs read as in FindPpr, with 0 for no place. The owner is
// the w:pPr for a paragraph mark, a following run for the start of a hyperlink or simple field,
// and otherwise the character's own run.
BrmResult DXmlDomainPart::FindRpr(uint32_t cp, uint32_t* offset, bool* has) {
  if (offset == nullptr || has == nullptr) return generalErrInvalidParameter;
  *offset = 0;
  *has = false;
  CharInfoCacheItem info;
  BrmResult result = GetCharacterInfo(cp, &info);
  if (result != NO_ERROR) return result;
  uint32_t container = 0;
  DXMLTokenizerItem item;
  if (info.charType == 3) {
    // The mark's run properties live in the paragraph's w:pPr.
    const uint32_t p = info.paragraph.start;
    if (p == 0 || p == info.paragraph.end) return NO_ERROR;
    result = Restart(p);
    if (result == NO_ERROR) result = ReadItem(&item);
    if (result != NO_ERROR || !EditStartTag(item, "w:p")) return result;
    for (;;) {
      result = ReadItem(&item);
      if (result != NO_ERROR) return result;
      if (EditStartTag(item, "w:pPr")) {
        container = p + item.startOffset;
        break;
      }
      // Without a w:pPr there is nowhere to put a mark's run properties, so *offset stays 0.
      // EnsureParagraphTagIsSplit can create the missing element.
      if (EditStartTag(item, "w:r") || item.type == xmlItemEndTag) return NO_ERROR;
      if (item.type == xmlItemStartTag) {
        unsigned a = 0, b = 0;
        result = tokenizer.SkipElement(&a, &b);
        if (result != NO_ERROR) return result;
      }
    }
  } else if (info.charType == 5) {
    return NO_ERROR;
  } else if (info.charType == 21) {
    const uint32_t at = info.byteOffset;
    result = Restart(at);
    if (result == NO_ERROR) result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    // A w:fldChar sits inside a run and takes the properties of that run. The other starts of this
    // type enclose runs instead of lying in one.
    if (item.type == xmlItemEmptyElementTag && XmlItemIs(item, "w:fldChar")) {
      container = info.run.start;
    } else {
      // A hyperlink or simple field: the first run that follows in the paragraph.
      for (;;) {
        // Items are read without skipping elements here, because the wanted run may be nested in
        // the hyperlink or field.
        result = ReadItem(&item);
        if (result != NO_ERROR) return result;
        if (EditStartTag(item, "w:r")) {
          container = at + item.startOffset;
          break;
        }
        if (item.type == xmlItemEndTag && XmlItemIs(item, "w:p")) return NO_ERROR;
      }
    }
  } else {
    container = info.run.start;
  }
  if (container == 0) return NO_ERROR;
  return FindContainerRpr(container, offset, has);
}

// --- paragraph tags and preserved white space ------------------------------------------------------

BrmResult DXmlDomainPart::EnsureParagraphTagIsSplit(uint32_t cp) {
  // Makes sure the paragraph of cp has separate start and end tags and a w:pPr, so that a run can
  // be inserted behind the properties. It may change bytes, so element stacks fetched earlier have
  // to be fetched again.
  uint32_t p = 0;
  BrmResult result = GetParagraphByteOffset(cp, &p);
  DXMLTokenizerItem item;
  if (result == NO_ERROR) result = Restart(p);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (item.type == xmlItemEmptyElementTag && XmlItemIs(item, "w:p")) {
    const uint32_t oldLength = item.endOffset - item.startOffset;
    DXMLGenerator generator;
    XmlFragment tag;
    // The generator starts from the parsed tag, so the new start tag is built from the stored one,
    // not from a bare w:p.
    if (generator.Initialize(&item) != 0) return wdmErrMemoryError;
    if (generator.GenerateXML(xmlItemStartTag, &tag.data, &tag.length) != 0) return wdmErrMemoryError;
    result = tag.Append("<w:pPr></w:pPr></w:p>");
    if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, p, oldLength);
    if (result == NO_ERROR) result = InsertAndTrack(cp, p, tag.data, tag.length);
    uint32_t index = 0;
    // The new bytes go in at the very offset the paragraph's entry holds. The paragraph still
    // starts at p, so its entry is set to p explicitly and does not depend on how the shift
    // treated it.
    if (result == NO_ERROR) result = lvc->GetRangeIndex(cp, &index);
    if (result == NO_ERROR) result = byteCache->UpdateEntry(index, p);
    ClearCache();
    return result;
  }
  if (!EditStartTag(item, "w:p")) return NO_ERROR;
  uint32_t offset = 0;
  bool has = false;
  result = FindPpr(cp, &offset, &has);
  // Nothing to do if the properties exist, and an offset of 0 means that no place for them was
  // found.
  if (result != NO_ERROR || has || offset == 0) return result;
  static const char kEmptyPpr[] = "<w:pPr></w:pPr>";
  // The size of the array includes the terminating zero, which must not reach the part.
  return InsertAndTrack(kAnyParagraph, offset, kEmptyPpr, sizeof kEmptyPpr - 1);
}

// Marks the text element around the character at cp as keeping its white space. Callers use it
// before a split puts a space at the edge of an element, where it would stop counting as a
// character. The start tag can grow, so element stacks fetched before the call no longer match the
// bytes.
BrmResult DXmlDomainPart::SetPreserveSpaceAttr(uint32_t cp, bool) {
  DXmlElementStack stack;
  BrmResult result = GetElementStack(cp, &stack);
  if (result != NO_ERROR) return result;
  // The search goes from the innermost element outwards, and the first text element found decides.
  // If there is none, nothing changes and the result is success.
  for (uint32_t i = stack.GetCount(); i-- > 0;) {
    const DXmlElement& element = stack.GetElement(i);
    if (element.start == 0 || element.end == element.start) continue;
    DXMLTokenizerItem item;
    result = Restart(element.start);
    if (result == NO_ERROR) result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (item.type != xmlItemStartTag || !IsTextElementName(item)) continue;
    if (XmlAttributeValueIs(FindXmlAttribute(item, "xml:space"), "preserve")) return NO_ERROR;
    DXMLGenerator generator;
    XmlFragment tag;
    if (generator.Initialize(&item) != 0 || generator.AddOrUpdateAttribute("xml:space", 9, "preserve", 8) != 0)
      return wdmErrMemoryError;
    if (generator.GenerateXML(xmlItemStartTag, &tag.data, &tag.length) != 0) return wdmErrMemoryError;
    // The tag is replaced at the same offset. The generator worked from the parsed item, so the
    // old bytes can go before the new ones are written.
    result = RemoveAndTrack(kAnyParagraph, element.start, element.startEnd - element.start);
    if (result == NO_ERROR) result = InsertAndTrack(kAnyParagraph, element.start, tag.data, tag.length);
    ClearCache();
    return result;
  }
  return NO_ERROR;
}

// --- splits ----------------------------------------------------------------------------------------

// The start tag that reopens a text element split before cp: the element's own start tag as stored
// when it does not keep white space and the character at cp is not white space (so that its trailing
// white space stays uncounted), else a preserved one of the same name.
BrmResult DXmlDomainPart::ReopenTextTag(const DXmlElement& element, bool beforeSpace, XmlFragment* tag) {
  DXMLTokenizerItem item;
  BrmResult result = Restart(element.start);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  // The check that end lies behind startEnd guarantees a content byte to read at end - 1.
  if (element.preserve == 0 && !beforeSpace && element.end > element.startEnd) {
    char last = 0;
    result = ReadPartBytes(element.end - 1, 1, &last);
    if (result != NO_ERROR) return result;
    // Take a w:t without preserving that holds a, b and a trailing space, split before b. The
    // space was no character so far. Reopening with the stored tag keeps it that way, whereas a
    // preserved tag would add a character that the paragraph list does not know.
    if (last == ' ' || last == '\t' || last == '\n' || last == '\r')
      return AppendPartBytes(element.start, element.startEnd - element.start, tag, tag->length);
  }
  if (XmlItemIs(item, "w:instrText")) return tag->Append(kInstrOpen);
  if (XmlItemIs(item, "w:delText")) return tag->Append("<w:delText xml:space=\"preserve\">");
  if (XmlItemIs(item, "w:delInstrText")) return tag->Append("<w:delInstrText xml:space=\"preserve\">");
  return tag->Append(kPreserveTextOpen);
}

// Closes the elements around the end of the character before cp and reopens them, innermost first: a
// run with the given run properties, a text element preserved, a tracked change as it was, the
// paragraph (when asked) with the given paragraph properties; any other element's end tag moves to the
// split point. *splitPoint and *slot give where the fragment went and the place between the halves;
// *movedEnds gets the CPs of the field end characters (of hyperlinks and simple fields, innermost
// first) whose end tags moved to the split point, which now come before the place.
BrmResult DXmlDomainPart::SplitAt(const DXmlElementStack& stack, uint32_t cp, bool paragraphToo,
                                  const XmlFragment& runProperties, const XmlFragment& paragraphProperties,
                                  uint32_t* splitPoint, uint32_t* slot, std::vector<uint32_t>* movedEnds) {
  // The split starts right behind the bytes of the character before cp and can move outwards past
  // end tags in the loop.
  uint32_t split = stack.ByteOffset() + stack.ByteLength();
  // The fragment has two parts: up to at stand the closing tags of the first half, behind it the
  // opening tags of the second. The count removed tells how many bytes of end tags have already
  // been taken out behind the split point.
  uint32_t at = 0, removed = 0;
  std::vector<uint32_t> moved;
  XmlFragment fragment;
  uint32_t curType = 0, breakClass = 0;
  BrmResult result = GetCharType(cp, &curType, &breakClass);
  const uint32_t stop = paragraphToo ? 0 : 1;
  // The paragraph is element 0, so a stop of 1 leaves it whole and splits just what lies inside
  // it.
  for (uint32_t i = stack.GetCount(); result == NO_ERROR && i-- > stop;) {
    const DXmlElement& element = stack.GetElement(i);
    if (element.endEnd == 0) return wdmErrFilePositionError;
    // The element ends before cp, so it belongs wholly to the first half. It needs no reopening,
    // and the split point moves behind its end tag.
    if (cp >= element.endCp) {
      split = element.endEnd;
      continue;
    }
    switch (element.kind) {
      case DXmlElement::kParagraph:
        // Only the outermost paragraph is split; one deeper in the stack is left as it is.
        if (i != 0) break;
        result = fragment.Insert(at, paragraphProperties.data, paragraphProperties.length);
        if (result == NO_ERROR) result = fragment.Insert(at, "</w:p><w:p>");
        at += 6;
        break;
      case DXmlElement::kRun:
        // Insertions at the same place push earlier ones to the right, so the properties go in
        // first and the tags then land before them. Starting from a text close, a text open and at
        // 6, this gives text close, run close, run open, properties, text open, with at 12. Both
        // closes are six bytes long.
        result = fragment.Insert(at, runProperties.data, runProperties.length);
        if (result == NO_ERROR) result = fragment.Insert(at, "</w:r><w:r>");
        at += 6;
        break;
      case DXmlElement::kText: {
        XmlFragment reopen;
        result = ReopenTextTag(element, curType == 2, &reopen);
        if (result == NO_ERROR) result = fragment.Insert(at, reopen.data, reopen.length);
        if (result == NO_ERROR) result = fragment.Insert(at, "</w:t>");
        at += 6;
        break;
      }
      case DXmlElement::kInsertion:
      case DXmlElement::kDeletion:
      case DXmlElement::kDeletedText: {
        const uint32_t endLength = element.endEnd - element.end;
        // The start tag is copied from the part so that both halves of the tracked change carry
        // the same attributes. The end tag is inserted second and so lands before it.
        result = AppendPartBytes(element.start, element.startEnd - element.start, &fragment, at);
        if (result == NO_ERROR) result = AppendPartBytes(element.end, endLength, &fragment, at);
        at += endLength;
        break;
      }
      default: {
        // A field instruction is reopened like text; any other element ends at the split point.
        DXMLTokenizerItem item;
        result = Restart(element.start);
        if (result == NO_ERROR) result = ReadItem(&item);
        if (result != NO_ERROR) break;
        if (XmlItemIs(item, "w:instrText") || XmlItemIs(item, "w:delInstrText")) {
          const bool deleted = XmlItemIs(item, "w:delInstrText");
          XmlFragment reopen;
          result = ReopenTextTag(element, curType == 2, &reopen);
          if (result == NO_ERROR) result = fragment.Insert(at, reopen.data, reopen.length);
          if (result == NO_ERROR) result = fragment.Insert(at, deleted ? "</w:delInstrText>" : "</w:instrText>");
          // These are the lengths of the two closing tags, 17 and 14 bytes, so at stays on the
          // border between closing and opening tags.
          at += deleted ? 17 : 14;
          break;
        }
        // The element's end tag is its end character: endCp is the CP after it.
        if (XmlItemIs(item, "w:hyperlink") || XmlItemIs(item, "w:fldSimple")) {
          try {
            moved.push_back(element.endCp - 1);
          } catch (const std::bad_alloc&) {
            return wdmErrMemoryError;
          }
        }
        const uint32_t endLength = element.endEnd - element.end;
        // The recorded end dates from before the removals, and inner end tags lie before outer
        // ones. After a 14-byte end tag has gone, an outer one recorded at 900 is found at 886.
        // The split point itself needs no correction, since these tags lie behind it.
        result = AppendPartBytes(element.end - removed, endLength, &fragment, at);
        if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, element.end - removed, endLength);
        at += endLength;
        removed += endLength;
        break;
      }
    }
  }
  // The whole fragment goes in at once, so the offsets taken from the stack were not disturbed by
  // partial insertions before the split point.
  if (result == NO_ERROR && fragment.length > 0) result = InsertAndTrack(kAnyParagraph, split, fragment.data, fragment.length);
  if (splitPoint != nullptr) *splitPoint = split;
  if (slot != nullptr) *slot = at;
  if (movedEnds != nullptr) movedEnds->swap(moved);
  return result;
}

// Splits the run around cp within one paragraph and returns in *offset the place between the
// halves, where InsertTextAt puts a new run. CP 0 is refused because the split is anchored to the
// character before cp.
BrmResult DXmlDomainPart::SplitRun(uint32_t cp, uint32_t* offset, bool withinRun) {
  if (cp == 0) return generalErrInvalidParameter;
  uint32_t type = 0, breakClass = 0;
  BrmResult result = GetCharType(cp - 1, &type, &breakClass);
  // The split puts the characters on both sides at the edge of a text element, so a space there
  // has to be preserved first. This may rewrite tags and must therefore come before the element
  // stack is fetched.
  if (result == NO_ERROR && type == 2) result = SetPreserveSpaceAttr(cp - 1);
  if (result == NO_ERROR) result = GetCharType(cp, &type, &breakClass);
  if (result == NO_ERROR && type == 2) result = SetPreserveSpaceAttr(cp);
  DXmlElementStack stack;
  XmlFragment runProperties, none;
  if (result == NO_ERROR) result = GetElementStack(cp - 1, &stack);
  // The stack is narrowed here because SplitAt closes and reopens what is left on it.
  if (result == NO_ERROR && withinRun) stack.KeepParagraphAndRun();
  else if (result == NO_ERROR) stack.KeepParagraphAndRevision();
  // The second half begins with the character at cp, so it is reopened with the run properties of
  // that character.
  if (result == NO_ERROR) result = GetRpr(cp, &runProperties.data, &runProperties.length, 0, false, false);
  uint32_t split = 0, slot = 0;
  if (result == NO_ERROR) result = SplitAt(stack, cp, false, runProperties, none, &split, &slot, nullptr);
  ClearCache();
  if (offset != nullptr) *offset = split + slot;
  return result;
}

// --- text ------------------------------------------------------------------------------------------

BrmResult DXmlDomainPart::AddText(uint32_t cp, const uint16_t* text, uint32_t count) {
  movedFieldEnds.clear();
  if (text == nullptr && count > 0) return generalErrInvalidParameter;
  uint32_t at = cp, stretch = 0;
  // The loop runs one step past the text so that the last stretch is flushed without code of its
  // own. For a, b, mark, c at CP 10, it inserts the first two at 10, the mark at 12 and, if no
  // field ends moved, c at 13.
  for (uint32_t i = 0; i <= count; ++i) {
    const bool mark = i < count && (text[i] == 13 || text[i] == 7);
    if (i < count && !mark) continue;
    if (i > stretch) {
      const BrmResult result = InsertText(at, text + stretch, i - stretch);
      if (result != NO_ERROR) return result;
      at += i - stretch;
    }
    if (mark) {
      // Remembers how many moves earlier marks have recorded, so that just those of this mark are
      // converted below.
      const size_t earlier = movedFieldEnds.size();
      const BrmResult result = InsertParagraph(at, &movedFieldEnds);
      if (result != NO_ERROR) return result;
      // The field ends lay after the i characters typed so far: their CPs before the whole typing.
      for (size_t k = earlier; k < movedFieldEnds.size(); ++k) movedFieldEnds[k].from -= i;
      // The text after the mark follows it, past the moved field ends before it.
      at += 1 + static_cast<uint32_t>(movedFieldEnds.size() - earlier);
    }
    // The next stretch starts behind the mark, which keeps marks out of InsertText; that method
    // refuses them.
    stretch = i + 1;
  }
  return HandleFloatersAfterInsert(cp, count);
}

// A new run for the text: "<w:r>", the run properties of the character at rprCp, the text in
// preserved text elements, "</w:r>".
BrmResult DXmlDomainPart::NewRun(uint32_t rprCp, const uint16_t* text, uint32_t count, XmlFragment* fragment) {
  XmlFragment body;
  BrmResult result = GetRpr(rprCp, &fragment->data, &fragment->length, fragment->length, true, true);
  // The new run has no text element yet, so EscapeString is told to open one itself.
  if (result == NO_ERROR) result = EscapeString(text, count, true, &body.data, &body.length, nullptr);
  if (result == NO_ERROR) result = fragment->Append(body.data, body.length);
  if (result == NO_ERROR) result = PrependAndAppendToBuffer("<w:r>", 5, "</w:r>", 6, &fragment->data, &fragment->length);
  return result;
}

// Finds the text element whose content holds the stack's character, or leaves *element null with
// success. The pointer refers into the given stack, so it can be used only while that stack lives
// unchanged.
BrmResult DXmlDomainPart::TextHolder(const DXmlElementStack& stack, const DXmlElement** element) {
  *element = nullptr;
  if (stack.GetCount() < 2) return NO_ERROR;
  const DXmlElement& inner = stack.GetElement(stack.GetCount() - 1);
  // The character must lie between the element's tags. A character that stands for a tag itself
  // does not count as text.
  if (inner.start == 0 || inner.end == 0 || stack.ByteOffset() < inner.startEnd || stack.ByteOffset() >= inner.end)
    return NO_ERROR;
  if (inner.kind == DXmlElement::kText || inner.kind == DXmlElement::kDeletedText) {
    *element = &inner;
    return NO_ERROR;
  }
  // Field instructions have no kind of their own in the stack, so their start tag has to be read
  // to recognise them.
  if (inner.kind != DXmlElement::kOther) return NO_ERROR;
  DXMLTokenizerItem item;
  BrmResult result = Restart(inner.start);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result == NO_ERROR && item.type == xmlItemStartTag && IsTextElementName(item)) *element = &inner;
  return result;
}

// Typing into the text element that holds the character before cp.
BrmResult DXmlDomainPart::InsertIntoText(const DXmlElementStack& prev, const DXmlElement& textElement, uint32_t cp, const uint16_t* text,
                                         uint32_t count, XmlFragment* fragment, uint32_t* place, bool* inPlace) {
  // Chooses between three results: bare characters put into the element, a new element next to it,
  // or the element cut in two around markup. It fills the fragment and the place, and the caller
  // does the insertion. *inPlace is set just for the first case.
  const DXmlElement* element = &textElement;
  bool markup = false;
  BrmResult result = EscapeString(text, count, false, &fragment->data, &fragment->length, &markup);
  if (result != NO_ERROR) return result;
  const uint32_t prevEnd = prev.ByteOffset() + prev.ByteLength();
  // The character before cp is the element's last when the character at cp lies elsewhere (trailing
  // white space of an element that does not keep it is not a character).
  DXmlElementStack cur;
  result = GetElementStack(cp, &cur);
  if (result != NO_ERROR) return result;
  const DXmlElement* curElement = nullptr;
  result = TextHolder(cur, &curElement);
  if (result != NO_ERROR) return result;
  const bool last = curElement == nullptr || curElement->start != element->start;
  // The element's own tags (w:t, w:instrText...).
  DXMLTokenizerItem item;
  result = Restart(element->start);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  const bool instruction = XmlItemIs(item, "w:instrText");
  const char* opening = instruction ? kInstrOpen : kPreserveTextOpen;
  const char* closing = instruction ? kInstrClose : kTextClose;
  if (!markup) {
    const bool endsWithSpace = count > 0 && text[count - 1] == ' ';
    const bool beginsWithSpace = count > 0 && text[0] == ' ';
    // Spaces are harmless in an element that keeps them, and in front of characters that still
    // follow in the same element. The remaining case is text with a space at either end, typed
    // behind the last character of an element that does not keep it.
    if (element->preserve != 0 || !last || !(endsWithSpace || beginsWithSpace)) {
      *place = prevEnd;
      *inPlace = true;
      return NO_ERROR;
    }
    // White space at the end of an element that does not keep it: a preserved element of its own.
    *place = element->end;
    // Typing a space after ab gives a closing tag, a preserved opening tag and the space, all
    // placed before the old end tag, which then closes the new element.
    result = fragment->Insert(0, opening);
    if (result == NO_ERROR) result = fragment->Insert(0, closing);
    return result;
  }
  // Text with markup comes back from EscapeString as complete elements, so behind the last
  // character it can follow the element's end tag as it is.
  if (last) {
    *place = element->endEnd;
    return NO_ERROR;
  }
  uint32_t type = 0, breakClass = 0;
  result = GetCharType(cp - 1, &type, &breakClass);
  if (result != NO_ERROR) return result;
  // The cut makes the space before cp the last character of its element. Preserving it rewrites
  // the start tag and moves the bytes behind it, so the place is taken from a freshly fetched
  // stack.
  if (type == 2 && element->preserve == 0) {
    result = SetPreserveSpaceAttr(cp - 1);
    DXmlElementStack again;
    if (result == NO_ERROR) result = GetElementStack(cp - 1, &again);
    if (result != NO_ERROR) return result;
    *place = again.ByteOffset() + again.ByteLength();
  } else {
    *place = prevEnd;
  }
  XmlFragment reopen;
  uint32_t curType = 0;
  result = GetCharType(cp, &curType, &breakClass);
  if (result == NO_ERROR) result = ReopenTextTag(*element, curType == 2, &reopen);
  if (result != NO_ERROR) return result;
  // A tab typed between a and b of a plain w:t becomes a closing tag, w:tab and a preserved
  // opening tag. The old end tag then closes the element with b.
  return PrependAndAppendToBuffer(closing, static_cast<uint32_t>(std::strlen(closing)), reopen.data, reopen.length,
                                  &fragment->data, &fragment->length);
}

// Decides from the characters on both sides of cp where the new bytes go and whether they need a
// run, a text element or nothing around them. It changes the XML and the cached offsets; the
// character counts are left to InsertText.
BrmResult DXmlDomainPart::InsertTextAt(uint32_t cp, const uint16_t* text, uint32_t count, bool* keepCaches) {
  *keepCaches = false;
  DXmlElementStack prevStack, curStack;
  CharInfoCacheItem prev, cur;
  const bool atStart = StartsStory(cp);
  BrmResult result = NO_ERROR;
  if (atStart) {
    // The start of a story is handled like the place after a paragraph mark, so the text goes to
    // the front of the paragraph at cp.
    prev.charType = 3;
  } else {
    result = GetElementStack(cp - 1, &prevStack);
    if (result != NO_ERROR) return result;
    prevStack.GetCharInfo(&prev);
    prev.charType = CharValueToCharType(prevStack.Character());
  }
  result = GetElementStack(cp, &curStack);
  if (result != NO_ERROR) return result;
  curStack.GetCharInfo(&cur);
  cur.charType = CharValueToCharType(curStack.Character());
  // There is no place behind a field or hyperlink start, or before a character of type 5. This is
  // found before anything is changed, so the caller can give up without undoing.
  if (prev.charType == 21 || cur.charType == 5) return kNoPlaceForText;
  XmlFragment fragment;
  uint32_t place = 0;
  bool inPlace = false;
  const DXmlElement* prevText = nullptr;
  if (!atStart) result = TextHolder(prevStack, &prevText);
  if (result != NO_ERROR) return result;
  const bool prevInText = prevText != nullptr;
  // Two characters share a run if their runs end at the same byte. A zero end means that there is
  // no run.
  const bool sameRun = prev.run.endEnd != 0 && prev.run.endEnd == cur.run.endEnd;
  const uint32_t prevEnd = prev.byteOffset + prev.byteLength;
  if (prev.charType == 3 || prev.charType == 5) {
    result = EnsureParagraphTagIsSplit(cp);
    DXmlElementStack stack;
    // The previous call may have added bytes, so the stack fetched at the top cannot be used for
    // the place.
    if (result == NO_ERROR) result = GetElementStack(cp, &stack);
    if (result == NO_ERROR) result = NewRun(cp, text, count, &fragment);
    if (result != NO_ERROR) return result;
    // The outermost element inside the paragraph is taken, so the new run lands before a hyperlink
    // or tracked change that holds cp, not within it.
    place = stack.GetCount() > 1 && stack.GetElement(1).start != 0 ? stack.GetElement(1).start : stack.ByteOffset();
  } else if (prev.inRevision != 0 || (cur.inRevision != 0 && !(prevInText && prev.charType == 1))) {
    result = SplitRun(cp, &place);
    if (result == NO_ERROR) result = NewRun(cp - 1, text, count, &fragment);
  } else if (prevInText) {
    result = InsertIntoText(prevStack, *prevText, cp, text, count, &fragment, &place, &inPlace);
  } else if (prev.charType == 15 || prev.charType == 16 || prev.charType == 18 || prev.charType == 19 ||
             prev.charType == 20 || prev.charType == 22 || prev.charType == 23) {
    // Without a run around the previous character, or when cp lies in another run, the text gets a
    // run of its own. Between two characters of the same run a text element inside that run is
    // enough, and it shares the run's properties.
    if (prev.run.start == 0) {
      result = NewRun(cp - 1, text, count, &fragment);
      place = prevEnd;
    } else if (!sameRun) {
      result = NewRun(cp - 1, text, count, &fragment);
      place = prev.run.endEnd;
    } else {
      result = EscapeString(text, count, true, &fragment.data, &fragment.length, nullptr);
      place = prevEnd;
    }
  } else if (prev.run.start != 0) {
    result = EscapeString(text, count, true, &fragment.data, &fragment.length, nullptr);
    place = prevEnd;
  } else {
    result = NewRun(cp - 1, text, count, &fragment);
    place = prevEnd;
  }
  if (result != NO_ERROR) return result;
  if (place == 0) return kNoPlaceForText;
  result = InsertAndTrack(cp, place, fragment.data, fragment.length);
  if (result != NO_ERROR) return result;
  *keepCaches = inPlace && count == 1 && fragment.length <= 2;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::InsertText(uint32_t cp, const uint16_t* text, uint32_t count) {
  if ((text == nullptr && count > 0) || lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  if (count == 0) return NO_ERROR;
  // Marks need new paragraphs, not text. AddText cuts its input at them before it calls this
  // method.
  for (uint32_t i = 0; i < count; ++i)
    if (text[i] == 13 || text[i] == 7) return generalErrInvalidParameter;
  bool keep = false;
  // The XML is edited first, because the lookups inside still need the CPs of the old text. The
  // paragraph list and the domain size grow afterwards, once the bytes are in.
  BrmResult result = InsertTextAt(cp, text, count, &keep);
  if (result == NO_ERROR) result = lvc->AddText(cp, static_cast<int32_t>(count));
  if (result == NO_ERROR && domains != nullptr) domains->UpdateDomainSize(static_cast<int32_t>(count));
  // The caches are adjusted for a single character of at most two bytes typed into an existing
  // text element. Anything else, failure included, drops them.
  if (result == NO_ERROR && keep) AddCharsToCache(cp, text, count);
  else ClearCache();
  return result;
}

// Brings the caches up to date after typing, so that consecutive keystrokes need not rebuild them.
void DXmlDomainPart::AddCharsToCache(uint32_t cp, const uint16_t* text, uint32_t count) {
  if (cp < cacheFirst) {
    cacheFirst += count;
    // Typing right at the end of the cached window extends it. With a window from 100 to 110 and
    // one character at 104, six units move up and the end becomes 111.
    cacheEnd += count;
  } else if (cp <= cacheEnd) {
    // A window that would reach the size of the array is emptied and has to be read again.
    if (cacheEnd - cacheFirst + count >= kTextCacheSize) {
      cacheFirst = cacheEnd = 0;
    } else {
      std::memmove(textCache + (cp - cacheFirst) + count, textCache + (cp - cacheFirst),
                   (cacheEnd - cp) * sizeof(uint16_t));
      std::memcpy(textCache + (cp - cacheFirst), text, count * sizeof(uint16_t));
      cacheEnd += count;
    }
  }
  for (uint32_t i = 0; i < charFormatCount; ++i) {
    // Entries from 0 to 5 and from 5 to 9 become 0 to 6 and 6 to 10 for a character typed at 5.
    // The typed character joins the format before it, which fits, as it went into the text element
    // of the character before cp.
    if (charFormats[i].first >= cp) charFormats[i].first += count;
    if (charFormats[i].end >= cp) charFormats[i].end += count;
  }
  for (uint32_t i = 0; i < paraFormatCount; ++i)
    if (paraFormats[i].cp >= cp) paraFormats[i].cp += count;
  formatResume.valid = false;  // its byte offsets moved
  // The cached tables are dropped, not shifted.
  tableCount = 0;
}

// Inserts a paragraph mark in one of two ways. Behind other content of the paragraph it splits the
// paragraph at cp; at the front it puts a new empty paragraph before the present one. The XML
// comes first, then the paragraph list, the domain size and the byte cache. *moves gets the field
// ends whose CPs changed.
BrmResult DXmlDomainPart::InsertParagraph(uint32_t cp, std::vector<FieldMarkMove>* moves) {
  if (lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t type = 0, breakClass = 0;
  BrmResult result = GetCharType(cp, &type, &breakClass);
  if (result != NO_ERROR) return result;
  if (type == 5) return kNoPlaceForText;
  uint32_t prevType = 3;
  const bool atStart = StartsStory(cp);
  if (!atStart) {
    result = GetCharType(cp - 1, &prevType, &breakClass);
    if (result != NO_ERROR) return result;
  }
  // As for text: a mark directly after a field's begin character has no place in the XML.
  if (prevType == 21) return kNoPlaceForText;
  // A space that begins the new paragraph must be kept (other text keeps its element's own setting).
  if (type == 2) result = SetPreserveSpaceAttr(cp);
  if (result != NO_ERROR) return result;
  // A split needs something of the same paragraph before cp, which is not so at the start of a
  // story or after a character of type 3 or 5.
  const bool split = !atStart && prevType != 3 && prevType != 5;
  uint32_t newOffset = 0;
  // Field ends whose end tags the split moved: the first half ends with them before its new mark.
  std::vector<uint32_t> movedEnds;
  if (split) {
    if (prevType == 2) result = SetPreserveSpaceAttr(cp - 1);
    DXmlElementStack stack;
    XmlFragment runProperties, paragraphProperties;
    uint32_t end = 0;
    if (result == NO_ERROR) result = GetElementStack(cp - 1, &stack);
    // The paragraph's end less one is its mark, whose paragraph properties are copied for the
    // second half.
    if (result == NO_ERROR) result = lvc->GetRangeByOffset(cp - 1, nullptr, &end, nullptr);
    if (result == NO_ERROR)
      result = GetPpr(end - 1, &paragraphProperties.data, &paragraphProperties.length, false, false, true);
    if (result == NO_ERROR) result = GetRpr(cp, &runProperties.data, &runProperties.length, 0, false, false);
    uint32_t point = 0, slot = 0;
    if (result == NO_ERROR)
      result = SplitAt(stack, cp, true, runProperties, paragraphProperties, &point, &slot, &movedEnds);
    // The slot skips the closing tags in the fragment, so this is the byte where the second
    // paragraph's start tag begins.
    newOffset = point + slot;
  } else {
    uint32_t p = 0;
    XmlFragment fragment;
    result = GetParagraphByteOffset(cp, &p);
    if (result == NO_ERROR) result = GetPpr(cp, &fragment.data, &fragment.length, true, true, true);
    if (result == NO_ERROR) result = PrependAndAppendToBuffer("<w:p>", 5, "</w:p>", 6, &fragment.data, &fragment.length);
    if (result == NO_ERROR) result = InsertAndTrack(kAnyParagraph, p, fragment.data, fragment.length);
    // The new paragraph takes over the offset of the old one, which now follows it.
    newOffset = p;
  }
  const auto moved = static_cast<uint32_t>(movedEnds.size());
  if (result == NO_ERROR && moves != nullptr) {
    try {
      // With cp 10 and one moved hyperlink end, that end gets CP 10, the mark 11, and the second
      // paragraph begins at 12, which is cp + 1 + moved.
      for (uint32_t k = 0; k < moved; ++k) moves->push_back({movedEnds[k], cp + k});
    } catch (const std::bad_alloc&) {
      result = wdmErrMemoryError;
    }
  }
  // One character is added, however many field ends moved, since those only changed their place.
  // The list has to grow before the new range can be cut from it.
  if (result == NO_ERROR) result = lvc->AddText(cp, 1);
  if (result == NO_ERROR) result = lvc->CreateNewRange(cp + 1 + moved);
  if (result == NO_ERROR && domains != nullptr) domains->UpdateDomainSize(1);
  // The caches describe the text before the mark, and the steps below look characters up by the
  // new CPs.
  ClearCache();
  uint32_t index = 0;
  // After a split the new entry belongs to the second half, and the first keeps its offset.
  // Otherwise it belongs to the new paragraph at cp, and the old one's entry moves one index on.
  if (result == NO_ERROR) result = lvc->GetRangeIndex(split ? cp + 1 + moved : cp, &index);
  if (result == NO_ERROR) result = InsertByteCacheEntry(index, newOffset);
  if (result == NO_ERROR) result = ReplaceEOPRpr(split ? cp - 1 : cp);
  ClearCache();
  // The split paragraph's mark ends the second half: a section break goes with it.
  if (result == NO_ERROR && split) result = MoveSectPr(cp - 1, cp + 1 + moved);
  return result;
}

}  // namespace lettrino
