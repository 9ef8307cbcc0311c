// Removing characters of a story from the part's XML in place: whole paragraphs and rows go as
// elements, the ends of the range inside their paragraphs as the smallest pieces of markup that hold
// exactly the removed characters, and a paragraph mark by joining its paragraph with the next one.
// Every byte change goes through the tracked primitives, so one undo of the change restores the part.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "package/xmlpart/DXmlByteCache.h"

namespace lettrino {

namespace story_remove {

bool IsStartTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemStartTag && XmlItemIs(item, name);
}

bool IsEndTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEndTag && XmlItemIs(item, name);
}

// Matches the tags alone, so that removing them leaves the text between them in the paragraph.
bool IsSmartTagMarkup(const DXMLTokenizerItem& item) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEndTag) && XmlItemIs(item, "w:smartTag");
}

}  // namespace story_remove

// Passes on a signed change in characters, negative for a removal. Without a domain manager
// nothing happens.
void DXmlDomainPart::ResizeStory(int32_t delta) {
  if (domains != nullptr) domains->UpdateDomainSize(delta);
}

// Measures the element at offset from the start of its first tag to the end of its last. The
// optional first receives the tag that was read, even when it turns out not to open an element and
// the call fails.
BrmResult DXmlDomainPart::ElementExtent(uint32_t offset, uint32_t* length, DXMLTokenizerItem* first) {
  DXMLTokenizerItem item;
  BrmResult result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (first != nullptr) *first = item;
  if (item.type == xmlItemEmptyElementTag) {
    *length = item.endOffset - item.startOffset;
    return NO_ERROR;
  }
  if (item.type != xmlItemStartTag) return wdmErrFilePositionError;
  unsigned start = 0, end = 0;
  result = tokenizer.SkipElement(&start, &end);
  if (result != NO_ERROR) return result;
  *length = end - item.startOffset;
  return NO_ERROR;
}

// Checks that both ends of [first, end) lie in known paragraphs and in one story. An empty range
// passes without any lookup. The end is tested through end - 1, as end itself may already belong
// to the next story.
BrmResult DXmlDomainPart::CheckEditRange(uint32_t first, uint32_t end) {
  if (lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  if (end < first) return generalErrInvalidParameter;
  if (first == end) return NO_ERROR;
  uint32_t index = 0;
  BrmResult result = lvc->GetRangeIndex(first, &index);
  if (result == NO_ERROR) result = lvc->GetRangeIndex(end - 1, &index);
  if (result != NO_ERROR) return result;
  return StoryOf(first) == StoryOf(end - 1) ? NO_ERROR : wdmErrOffsetOutsideDomain;
}

// Both checks run before the first change, so a refused range leaves the part untouched. Floaters
// are dealt with around the removal: collected in markers before it and handled again at first
// after it. FreeFloaters and ClearCache run on failure too.
BrmResult DXmlDomainPart::RemoveText(uint32_t first, uint32_t end) {
  BrmResult result = CheckEditRange(first, end);
  if (result != NO_ERROR || first == end) return result;
  result = CheckCellMarks(first, end);
  if (result == NO_ERROR) result = CheckFieldTags(first, end);
  if (result != NO_ERROR) return result;
  DVector<DXmlFloaterElement> markers;
  result = HandleFloatersBeforeDelete(first, end, &markers);
  if (result == NO_ERROR) result = RemoveRanges(first, end);
  if (result == NO_ERROR) result = HandleFloatersAfterDelete(first, &markers);
  FreeFloaters(&markers);
  ClearCache();
  return result;
}

// A cell's last paragraph mark goes only with its row: a cell never loses every paragraph.
BrmResult DXmlDomainPart::CheckCellMarks(uint32_t first, uint32_t end) {
  uint32_t index = 0, last = 0;
  BrmResult result = lvc->GetRangeIndex(first, &index);
  if (result == NO_ERROR) result = lvc->GetRangeIndex(end - 1, &last);
  if (result != NO_ERROR) return result;
  for (uint32_t i = index; i <= last; ++i) {
    uint32_t paragraphFirst = 0, paragraphEnd = 0;
    LvcEntry entry;
    result = lvc->GetRangeByIndex(i, &paragraphFirst, &paragraphEnd, &entry);
    if (result != NO_ERROR) return result;
    // Passes over paragraphs that keep their mark, paragraphs that do not end a cell, and row
    // ends.
    if (paragraphEnd > end || !entry.Has(LvcEntry::kCellEnd) || entry.Has(LvcEntry::kRowEnd)) continue;
    // The mark is removed: the row end that owns the cell must go too.
    bool rowGoes = false;
    for (uint32_t j = i + 1; j <= last && !rowGoes; ++j) {
      LvcEntry later;
      uint32_t laterEnd = 0;
      result = lvc->GetRangeByIndex(j, nullptr, &laterEnd, &later);
      if (result != NO_ERROR) return result;
      // With a cell paragraph [0, 5) and its row end [5, 6) at the same depth, removing [0, 5)
      // finds no row end and is refused, while removing [0, 6) passes. Row ends of deeper, nested
      // tables do not count; one at this depth or shallower ends the search.
      if (later.Has(LvcEntry::kRowEnd) && later.depth == entry.depth) rowGoes = laterEnd <= end;
      if (later.Has(LvcEntry::kRowEnd) && later.depth <= entry.depth) break;
    }
    if (!rowGoes) return wdmErrBadTableDefinition;
  }
  return NO_ERROR;
}

// A hyperlink or simple field goes whole or keeps its tags: its begin and end characters are its start
// and end tags, and one without the other would leave the part unreadable.
BrmResult DXmlDomainPart::CheckFieldTags(uint32_t first, uint32_t end) {
  std::vector<uint16_t> text;
  BrmResult result = GetText(first, end - first, &text);
  if (result != NO_ERROR) return result;
  for (uint32_t i = 0; i < text.size(); ++i) {
    // The codes 19 and 21 are the begin and end characters of a field.
    if (text[i] != 19 && text[i] != 21) continue;
    DXmlElementStack stack;
    result = GetElementStack(first + i, &stack);
    if (result != NO_ERROR) return result;
    if (stack.GetCount() == 0) continue;
    const DXmlElement& inner = stack.GetElement(stack.GetCount() - 1);
    // The character is the element's own tag only if it sits exactly at the element's start or at
    // its end tag. This sets a hyperlink or simple field apart from one built of separate field
    // characters.
    const bool ownTag = stack.ByteOffset() == inner.start || stack.ByteOffset() == inner.end;
    // For a hyperlink over [10, 20) and a removal of [10, 15), the begin character is in the range
    // but endCp 20 is greater than 15, so the removal is refused.
    if (inner.kind == DXmlElement::kOther && ownTag && (inner.firstCp < first || inner.endCp > end))
      return kFieldCut;
  }
  return NO_ERROR;
}

// Works from the back so that earlier positions stay valid. With paragraphs [0, 10), [10, 20) and
// [20, 30), removing [5, 25) first takes [20, 25), then the whole paragraph [10, 20), then joins
// the first paragraph at mark 9 with the rest, and last takes [5, 9).
BrmResult DXmlDomainPart::RemoveRanges(uint32_t first, uint32_t end) {
  uint32_t firstEnd = 0;
  BrmResult result = lvc->GetRangeByOffset(first, nullptr, &firstEnd, nullptr);
  if (result != NO_ERROR) return result;
  // The range ends before the first paragraph's mark, so no paragraph is lost and only text goes.
  if (end < firstEnd) {
    result = RemoveTextInParagraph(first, end);
    if (result == NO_ERROR) result = lvc->RemoveText(first, end);
    if (result == NO_ERROR) ResizeStory(-static_cast<int32_t>(end - first));
    return result;
  }
  // The start of a later paragraph up to end.
  uint32_t endStart = end;
  // When end is already the start of a paragraph or belongs to another story, endStart equals end
  // and there is no such piece.
  if (StoryOf(end) == StoryOf(first) && lvc->GetRangeByOffset(end, &endStart, nullptr, nullptr) != NO_ERROR)
    endStart = end;
  if (endStart < end) {
    result = RemoveTextInParagraph(endStart, end);
    if (result == NO_ERROR) result = lvc->RemoveText(endStart, end);
    if (result != NO_ERROR) return result;
    ResizeStory(-static_cast<int32_t>(end - endStart));
    end = endStart;
  }
  // Whole paragraphs and rows from the last one back, then the mark of the first paragraph.
  while (first < end) {
    const uint32_t mark = end - 1;
    uint32_t start = 0;
    LvcEntry entry;
    result = lvc->GetRangeByOffset(mark, &start, nullptr, &entry);
    if (result != NO_ERROR) return result;
    if (entry.Has(LvcEntry::kRowEnd)) {
      // A row-end mark stands for its whole row, so start moves back to the row's first character.
      result = lvc->GetRowBounds(mark, entry.depth, &start, nullptr);
      if (result == NO_ERROR) result = RemoveWholeElement(start, end, true, entry.depth);
    } else if (start < first) {
      result = MergeParagraphs(mark);
      // The mark lies behind the remaining characters, so [first, mark) still names the same text
      // after the join. Only these characters are counted here.
      if (result == NO_ERROR && mark > first) {
        result = RemoveTextInParagraph(first, mark);
        if (result == NO_ERROR) result = lvc->RemoveText(first, mark);
        if (result == NO_ERROR) ResizeStory(-static_cast<int32_t>(mark - first));
      }
      return result;
    } else {
      result = RemoveWholeElement(start, end, false, entry.depth);
    }
    if (result != NO_ERROR) return result;
    end = start;
  }
  return NO_ERROR;
}

// The paragraph or row [first, end) with its element: the row's w:tr, or its whole w:tbl when the
// table has no other row.
BrmResult DXmlDomainPart::RemoveWholeElement(uint32_t first, uint32_t end, bool row, uint32_t depth) {
  uint32_t markIndex = 0, firstIndex = 0, endIndex = 0, offset = 0, length = 0;
  BrmResult result = lvc->GetRangeIndex(end - 1, &markIndex);
  if (result == NO_ERROR) result = lvc->GetRangeIndex(first, &firstIndex);
  // The byte cache and lvc share their index, so the entry of the last mark gives the byte offset
  // of the element. It must be read before the entries are deleted.
  if (result == NO_ERROR) result = byteCache->GetEntry(markIndex, &offset);
  if (result == NO_ERROR && row) {
    uint32_t tableFirst = 0, table = 0, rows = 0;
    result = lvc->GetTableBounds(first, depth, DLvc::kNotSet, DLvc::kNotSet, &tableFirst, nullptr);
    if (result == NO_ERROR) result = LocateTableTag(tableFirst, depth, &table);
    if (result == NO_ERROR) result = CountRows(table, &rows);
    // Taking just the row would leave a table without rows, so the element to remove becomes the
    // table itself.
    if (result == NO_ERROR && rows == 1) offset = table;
  }
  if (result == NO_ERROR) result = ElementExtent(offset, &length, nullptr);
  if (result != NO_ERROR) return result;
  endIndex = markIndex + 1;
  // Each deletion moves the later entries down by one, so the same index is deleted every time:
  // for the entries 4 to 6, index 4 three times.
  for (uint32_t i = firstIndex; i < endIndex && result == NO_ERROR; ++i) result = byteCache->DeleteEntry(firstIndex);
  if (result == NO_ERROR) result = lvc->RemoveText(first, end);
  if (result != NO_ERROR) return result;
  ResizeStory(-static_cast<int32_t>(end - first));
  // The offset and length were taken before the bookkeeping changed, and the bytes are still as
  // they were then, so both still fit here.
  return RemoveAndTrack(kAnyParagraph, offset, length);
}

// Counts the w:tr elements directly below the w:tbl. Each child is skipped whole, so rows of
// nested tables are not counted, and the first end tag seen is the table's own.
BrmResult DXmlDomainPart::CountRows(uint32_t tableOffset, uint32_t* rows) {
  *rows = 0;
  DXMLTokenizerItem item;
  BrmResult result = Restart(tableOffset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (!story_remove::IsStartTag(item, "w:tbl")) return wdmErrBadTableDefinition;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (item.type == xmlItemEndTag) return NO_ERROR;
    if (item.type != xmlItemStartTag) continue;
    if (XmlItemIs(item, "w:tr")) ++*rows;
    unsigned start = 0, end = 0;
    result = tokenizer.SkipElement(&start, &end);
    if (result != NO_ERROR) return result;
  }
}

// White space at the edges of a text element that does not keep it is no character. Before the
// element is marked to keep its white space, those bytes go, so that the characters stay as they are.
BrmResult DXmlDomainPart::DropUncountedWhiteSpace(uint32_t cp) {
  DXmlElementStack stack;
  const DXmlElement* element = nullptr;
  BrmResult result = GetElementStack(cp, &stack);
  if (result == NO_ERROR) result = TextHolder(stack, &element);
  // Nothing to do if the element already keeps its white space, since its edges are then
  // characters, or if it has no content.
  if (result != NO_ERROR || element == nullptr || element->preserve != 0 || element->end <= element->startEnd)
    return result;
  const uint32_t start = element->startEnd;
  const uint32_t end = element->end;
  XmlFragment content;
  result = AppendPartBytes(start, end - start, &content, 0);
  if (result != NO_ERROR) return result;
  const auto white = [&content](uint32_t i) {
    const char c = content.data[i];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  uint32_t lead = 0, trail = 0;
  while (lead < content.length && white(lead)) ++lead;
  while (trail < content.length - lead && white(content.length - 1 - trail)) ++trail;
  // The trailing bytes go first, so that start still holds for the leading ones. Content of two
  // spaces, ab and one space at [200, 205) loses [204, 205), then [200, 202). Content of white
  // space alone is counted wholly as lead, so no byte is removed twice.
  if (trail > 0) result = RemoveAndTrack(kAnyParagraph, end - trail, trail);
  if (result == NO_ERROR && lead > 0) result = RemoveAndTrack(kAnyParagraph, start, lead);
  if (lead + trail > 0) ClearCache();
  return result;
}

// Removes the markup of the characters [first, end) of one paragraph. Only bytes change here: the
// caller must update lvc and the story size itself, as RemoveRanges does after each call.
BrmResult DXmlDomainPart::RemoveTextInParagraph(uint32_t first, uint32_t end) {
  if (first >= end) return NO_ERROR;
  // This must come before the attribute is set: once the element keeps its white space, the
  // uncounted bytes would turn into characters. Both steps can change bytes, so the element stacks
  // are read only after them.
  BrmResult result = DropUncountedWhiteSpace(first);
  if (result == NO_ERROR) result = SetPreserveSpaceAttr(first, true);
  DXmlElementStack from, to;
  if (result == NO_ERROR) result = GetElementStack(first, &from);
  if (result == NO_ERROR) result = GetElementStack(end - 1, &to);
  if (result != NO_ERROR) return result;
  if (from.GetCount() == 0 || to.GetCount() == 0 || !from.Found() || !to.Found() ||
      from.GetElement(0).start != to.GetElement(0).start)
    return NO_ERROR;
  // The deepest element both characters lie in.
  uint32_t common = 0;
  while (common + 1 < from.GetCount() && common + 1 < to.GetCount() &&
         from.GetElement(common + 1).start == to.GetElement(common + 1).start)
    ++common;
  // Both characters lie directly in the same element, so one stretch of bytes covers the range.
  if (from.GetCount() == common + 1 && to.GetCount() == common + 1) {
    uint32_t start = from.ByteOffset();
    uint32_t stop = to.ByteOffset() + to.ByteLength();
    // An enclosing element goes along when it holds exactly the removed characters, so no empty
    // shell is left. If a w:t and its w:r both hold just [10, 13), removing that range takes the
    // run; removing [11, 12) takes only the character. Element 0 is never included.
    for (uint32_t k = common; k > 0; --k) {
      const DXmlElement& element = from.GetElement(k);
      if (element.firstCp != first || element.endCp != end || element.endEnd == 0) break;
      start = element.start;
      stop = element.endEnd;
    }
    if (stop <= start) return wdmErrFilePositionError;
    return RemoveAndTrack(first, start, stop - start);
  }
  // Piece by piece, later CPs first, so that the pieces still to come keep their CPs.
  uint32_t limit = end;
  // Cuts the range at the starts of the elements around the last character, innermost first. With
  // runs [0, 5) and [5, 10) and the range [3, 8), this removes [5, 8) and leaves [3, 5) for the
  // last call.
  for (uint32_t k = to.GetCount(); k-- > common + 1;) {
    const uint32_t x = to.GetElement(k).firstCp;
    if (x < first || x >= limit) continue;
    result = RemoveTextInParagraph(x, limit);
    if (result != NO_ERROR) return result;
    limit = x;
  }
  // Then come the ends of the elements around the first character, outermost first, so limit keeps
  // moving down towards first.
  for (uint32_t k = common + 1; k < from.GetCount(); ++k) {
    const uint32_t y = from.GetElement(k).endCp;
    if (y <= first || y >= limit) continue;
    result = RemoveTextInParagraph(y, limit);
    if (result != NO_ERROR) return result;
    limit = y;
  }
  // A limit below end shows that a piece has gone already. Without that test the call would repeat
  // itself with the same range forever.
  if (first < limit && limit < end) return RemoveTextInParagraph(first, limit);
  return NO_ERROR;
}

// Takes a field's markup away and keeps its result. Positions must be in the order begin,
// separator, end. As in RemoveTextInParagraph, only bytes change, not lvc or the story size.
BrmResult DXmlDomainPart::RemoveFieldChars(uint32_t begin, uint32_t separator, uint32_t end) {
  if (begin > separator || separator > end) return generalErrInvalidParameter;
  uint32_t offset = 0;
  BrmResult result = GetCharacterByteLocation(begin, &offset);
  DXMLTokenizerItem item;
  if (result == NO_ERROR) result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (item.type == xmlItemEmptyElementTag && XmlItemIs(item, "w:fldChar")) {
    // The end character goes first because it lies behind the others. The second call takes
    // everything from begin through the separator, the field's instruction included.
    result = RemoveTextInParagraph(end, end + 1);
    if (result == NO_ERROR) result = RemoveTextInParagraph(begin, separator + 1);
    return result;
  }
  if (!story_remove::IsStartTag(item, "w:hyperlink") && !story_remove::IsStartTag(item, "w:fldSimple"))
    return NO_ERROR;
  // Kept now, because the loop overwrites item with later tags before the start tag is removed.
  const uint32_t startLength = item.endOffset - item.startOffset;
  const int32_t depth = item.depth;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (item.type == xmlItemEndTag && item.depth <= depth) break;
  }
  // Only the two tags go and the content between them stays. The end tag is removed first, so that
  // the offset of the start tag still holds.
  result = RemoveAndTrack(kAnyParagraph, offset + item.startOffset, item.endOffset - item.startOffset);
  if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, offset, startLength);
  return result;
}

// If a smart tag encloses cp, the smart-tag markup of the whole paragraph is removed, not just the
// tags around cp. Otherwise the part is left as it is.
BrmResult DXmlDomainPart::RemoveSmartTagsFromParagraph(uint32_t cp) {
  DXmlElementStack stack;
  BrmResult result = GetElementStack(cp, &stack);
  if (result != NO_ERROR) return result;
  bool inside = false;
  for (uint32_t k = 0; k + 1 < stack.GetCount(); ++k)
    inside = inside || stack.GetElement(k).kind == DXmlElement::kSmartTag;
  if (!inside) return NO_ERROR;
  uint32_t offset = 0;
  result = GetParagraphByteOffset(cp, &offset);
  DXMLTokenizerItem item;
  if (result == NO_ERROR) result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (!story_remove::IsStartTag(item, "w:p")) return wdmErrFilePositionError;
  const int32_t depth = item.depth;
  // The smart-tag markup of the paragraph in reading order; removed from the last piece back, so
  // that the offsets read stay true.
  std::vector<std::pair<uint32_t, uint32_t>> pieces;
  for (;;) {
    result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    if (item.type == xmlItemEndTag && item.depth <= depth) break;
    uint32_t length = item.endOffset - item.startOffset;
    // The properties of a smart tag go with their content, whereas for w:smartTag itself only the
    // tags are listed.
    if (story_remove::IsStartTag(item, "w:smartTagPr")) {
      unsigned start = 0, stop = 0;
      result = tokenizer.SkipElement(&start, &stop);
      if (result != NO_ERROR) return result;
      length = stop - item.startOffset;
    } else if (!story_remove::IsSmartTagMarkup(item) &&
               !(item.type == xmlItemEmptyElementTag && XmlItemIs(item, "w:smartTagPr"))) {
      continue;
    }
    try {
      pieces.emplace_back(offset + item.startOffset, length);
    } catch (const std::bad_alloc&) {
      // No byte has been changed yet while the pieces are gathered, so running out of memory here
      // leaves the paragraph as it was.
      return wdmErrMemoryError;
    }
  }
  for (size_t i = pieces.size(); i-- > 0 && result == NO_ERROR;)
    result = RemoveAndTrack(kAnyParagraph, pieces[i].first, pieces[i].second);
  return result;
}

}  // namespace lettrino
