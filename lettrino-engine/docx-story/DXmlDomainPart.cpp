/*
 * Turns the XML of a story into characters numbered by CP, and answers later questions about a CP
 * by reading its paragraph again. ParseDomain walks the story and appends paragraphs and row ends
 * to the paragraph cache and their byte offsets to the byte cache in the same order, so that one
 * index finds both. The lookups restart the tokenizer at the stored offset and go through the same
 * ParseParagraph, so both passes must count characters alike. The tokenizer, the current story and
 * the text window are shared by these scans, hence each begins with Restart; Load has to succeed
 * before the lookups.
 */
#include "lettrino-engine/docx-story/DXmlDomainPart.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/AlternativeContents.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/ResolveEntity.h"
#include "package/xml/StreamBufferXMLCallback.h"
#include "package/xmlpart/DXmlByteCache.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace domain_part {

// The resume offset that stands for a story read through to its end tag.
constexpr uint32_t kNone = 0x7FFE7FFE;

bool IsStart(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemStartTag && XmlItemIs(item, name);
}

bool IsEnd(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEndTag && XmlItemIs(item, name);
}

// A content control's content is not edited in place: its start and end tags open and close a
// non-editable range at the CP of the next character.
BrmResult MarkContentControl(DXmlEditablePlex* editable, const DXMLTokenizerItem& item, uint32_t cp) {
  // Without a plex nothing is recorded. An empty w:sdt matches neither test below, so it opens no
  // range that would stay open.
  if (editable == nullptr) return NO_ERROR;
  if (IsStart(item, "w:sdt")) editable->StartNonEditableRange(cp);
  if (IsEnd(item, "w:sdt")) return editable->EndNonEditableRange(cp);
  return NO_ERROR;
}

bool IsEmpty(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEmptyElementTag && XmlItemIs(item, name);
}

// A heap copy of the attribute's value; null when there is none. *failed is set when the copy fails.
char* CopyValue(const DXMLTokenizerAttribute* attribute, bool* failed) {
  *failed = false;
  if (attribute == nullptr) return nullptr;
  // One byte more than the value, for the terminator: FindLatest measures the copies with strlen.
  // The caller owns the copy and releases it with free.
  char* copy = static_cast<char*>(std::malloc(attribute->valueLength + 1));
  if (copy == nullptr) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, attribute->value, attribute->valueLength);
  copy[attribute->valueLength] = '\0';
  return copy;
}

// The latest identifier equal to the attribute's value, searched from the last back; -1 when none.
int32_t FindLatest(const std::vector<char*>& ids, const DXMLTokenizerAttribute* attribute) {
  // A list of 32768 or more identifiers finds nothing, and the callers then pass over the end
  // mark.
  if (attribute == nullptr || ids.size() >= 32768) return -1;
  for (size_t i = ids.size(); i-- > 0;) {
    // The attribute's value is compared by its stated length, not as a terminated string. With the
    // ids 1, 2, 1 a search for 1 gives index 2, which the end handlers use as the number of the
    // start mark.
    if (std::strlen(ids[i]) == attribute->valueLength && std::memcmp(ids[i], attribute->value, attribute->valueLength) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// The vector owns its copies. Clearing it afterwards keeps a second call from freeing them twice.
void FreeIds(std::vector<char*>* ids) {
  for (char* id : *ids) std::free(id);
  ids->clear();
}

// The value of a special empty element inside a run; 0 for none.
uint16_t SpecialValue(const DXMLTokenizerItem& item) {
  // Several elements share a value, so the value alone does not tell which element a character
  // came from; EmitReference therefore looks at the name again.
  static const struct {
    const char* name;
    uint16_t value;
  } kSpecials[] = {{"w:tab", 9},
                   {"w:cr", 11},
                   {"w:continuationSeparator", 15},
                   {"w:separator", 15},
                   {"w:dayLong", 15},
                   {"w:dayShort", 15},
                   {"w:monthLong", 15},
                   {"w:monthShort", 15},
                   {"w:yearLong", 15},
                   {"w:yearShort", 15},
                   {"w:pgNum", 15},
                   {"w:footnoteRef", 16},
                   {"w:footnoteReference", 16},
                   {"w:endnoteRef", 17},
                   {"w:endnoteReference", 17},
                   {"w:annotationRef", 18},
                   {"w:commentReference", 18},
                   {"w:sym", 24},
                   {"w:ptab", 25},
                   {"w:noBreakHyphen", 30},
                   {"w:softHyphen", 31}};
  // A break's value depends on its type: page and column breaks give 12, another type gives 11,
  // the same as w:cr.
  if (XmlItemIs(item, "w:br")) {
    const DXMLTokenizerAttribute* type = FindXmlAttribute(item, "w:type");
    return XmlAttributeValueIs(type, "page") || XmlAttributeValueIs(type, "column") ? 12 : 11;
  }
  for (const auto& s : kSpecials)
    if (XmlItemIs(item, s.name)) return s.value;
  return 0;
}

// One character of text at bytes[i]: its value and the bytes it takes; false for malformed UTF-8.
bool DecodeCharacter(const char* bytes, uint32_t available, uint16_t* value, uint32_t* used) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead == '&') {
    *used = ResolveEntity(bytes, available, value);
    // An entity counts as one character whatever its length in bytes; a length of 0 makes the text
    // malformed.
    return *used > 0;
  }
  uint32_t length = 1;
  uint32_t code = lead;
  if (lead < 0x80) {
    *value = lead;
    *used = 1;
    return true;
  }
  // Bytes 0x80 to 0xBF only continue a character and cannot begin one.
  if (lead < 0xC0 || lead >= 0xFC) return false;
  if (lead < 0xE0) {
    length = 2;
    // The mask keeps the lead byte's value bits. For the bytes C3 A9 the code starts as 3, and the
    // loop makes it (3 << 6) | 0x29, which is 0xE9.
    code = lead & 0x1F;
  } else if (lead < 0xF0) {
    length = 3;
    code = lead & 0x0F;
  } else {
    // The code of these longer sequences is not masked because it goes unused: the length alone
    // decides their value below.
    length = lead < 0xF8 ? 4 : 5;
  }
  // A sequence cut off by the end of the data fails here, before the loop would read past it.
  if (length > available) return false;
  for (uint32_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(bytes[k]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  *used = length;
  // More than three bytes do not fit one 16-bit value, so such a character becomes a single
  // underscore and still takes one CP. A three-byte code from 0xF000 to 0xF0FF keeps its low byte:
  // EF 82 B7 is 0xF0B7 and is stored as 0xB7.
  if (length > 3) *value = '_';
  else if (length == 3 && code >= 0xF000 && code <= 0xF0FF) *value = static_cast<uint16_t>(code & 0xFF);
  else *value = static_cast<uint16_t>(code);
  return true;
}

}  // namespace domain_part

using namespace domain_part;

// ParseDomain leaves the identifiers in the objects, so that a range begun in one piece of a story
// can be closed in a later one. Whoever holds the objects calls this once the pieces are read.
void FreeParseIdentifiers(ParseDataObjects* objects) {
  if (objects == nullptr) return;
  FreeIds(&objects->footnoteIds);
  FreeIds(&objects->endnoteIds);
  FreeIds(&objects->commentIds);
  FreeIds(&objects->commentRangeIds);
  FreeIds(&objects->bookmarkIds);
}

// The direct properties of one run (or of a paragraph mark) as read.
struct DXmlDomainPart::RunFormat {
  wdSmallCHP chp;
  wdSmallCHP mask = EmptyChpMask();
};

// The state of one paragraph scan.
struct DXmlDomainPart::ParagraphScan {
  // Borrowed from the caller of ParseParagraph, and read by the helpers through the scan.
  const ParaParseParams* params;
  DomainType story;
  uint32_t count = 0;
  // Where the next character goes in the text window. It is signed because a paragraph may begin
  // before the window: first CP 100 with a window from 130 starts at -30, and Emit stores from
  // index 0 on.
  int64_t textIndex = 0;
  uint16_t lastFieldValue = 0;
  // Format mode: the paragraph's style (0x7FFF for none) and the runs cached so far.
  short paragraphStyle = 0x7FFF;
  // Counts this scan's entries alone, whatever the cache held before; CacheRunFormat stops the
  // scan's caching by it.
  uint32_t cachedFormats = 0;
  // Format mode: the CP and (relative) byte offset just after the last run cached, and whether a
  // run was left out because this scan's share of the cache was taken.
  uint32_t cachedEndCp = 0;
  uint32_t cachedEndOffset = 0;
  bool cachedEnd = false;
  bool stopped = false;
  // The alternatives of the paragraph's mc:AlternateContent elements read past.
  AlternativeContents alternatives;
  // The CP the next emitted character will get. In a scan that reads on, count starts with the
  // characters already passed, so this holds there too.
  uint32_t Cp() const { return params->firstCp + count; }
};

DXmlDomainPart::~DXmlDomainPart() { delete[] textCache; }

// The base class loads first, and its failure leaves the members set below as they were. The
// lookups depend on the paragraph cache, byte cache and text window set up here.
BrmResult DXmlDomainPart::Load(XmlDataLoadParams* params, unsigned kind, DXmlByteCache* cache,
                               DDomainManager* domainManager) {
  if (params == nullptr) return generalErrInvalidParameter;
  const BrmResult result = DXmlDataObject::Load(params, kind);
  if (result != NO_ERROR) return result;
  lvc = params->lvc;
  byteCache = cache;
  domains = domainManager;
  // Allocated without throwing, so that a lack of memory comes back as a result code like the
  // other failures.
  textCache = new (std::nothrow) uint16_t[kTextCacheSize];
  if (textCache == nullptr) return wdmErrMemoryError;
  ClearCache();
  return NO_ERROR;
}

BrmResult DXmlDomainPart::Flush() { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }

// Equal bounds make the text window empty, so the next LoadTextCache fills it again; the array
// itself is left as it is. The resume point goes too, because its byte offset belongs to the state
// being dropped.
void DXmlDomainPart::ClearCache() {
  cacheFirst = 0;
  cacheEnd = 0;
  charFormatCount = 0;
  paraFormatCount = 0;
  formatResume.valid = false;
  tableCount = 0;
}

// Places the stream at a byte offset of the part and starts the tokenizer afresh there. From then
// on item offsets count from this position, which is why callers add the origin they passed: an
// item at 40 after a restart at 1000 lies at 1040.
BrmResult DXmlDomainPart::Restart(uint32_t offset) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return generalErrInvalidParameter;
  ++partReads;
  BrmResult result = buffer->SetPosition(0, offset);
  if (result != NO_ERROR) return result;
  return tokenizer.Reset(StreamBufferXMLCallback, buffer);
}

BrmResult DXmlDomainPart::ReadItem(DXMLTokenizerItem* item) { return tokenizer.ParseItem(item); }

// Without a domain manager the whole text counts as the main story.
DomainType DXmlDomainPart::StoryOf(uint32_t cp) const {
  return domains != nullptr ? domains->GetDomain(cp) : kDomainMain;
}

// --- the story scan -------------------------------------------------------------------------------

namespace domain_part {

// Paragraphs waiting for the paragraph-level cache: CPs[0..n] and n entries.
struct Batch {
  std::vector<uint32_t> cps;
  std::vector<LvcEntry> entries;
  BrmResult Flush(DLvc* lvc) {
    // No entries means no complete range, although the first CP is already there.
    if (entries.empty()) return NO_ERROR;
    if (lvc != nullptr) {
      const BrmResult result = lvc->AppendRawData(static_cast<uint32_t>(entries.size()), cps.data(), entries.data());
      if (result != NO_ERROR) return result;
    }
    // The end of the last paragraph is also the start of the next, so it is kept as the new first
    // boundary: CPs 0, 5, 9 with two entries become just 9. Without a paragraph cache the batch is
    // emptied all the same, which bounds its memory.
    const uint32_t last = cps.back();
    cps.assign(1, last);
    entries.clear();
    return NO_ERROR;
  }
  // Room for one more paragraph, handing a full batch on first.
  BrmResult Reserve(DLvc* lvc, uint32_t batchSize) {
    return entries.size() >= batchSize ? Flush(lvc) : NO_ERROR;
  }
};

}  // namespace domain_part

// Reads one piece of a story, from the byte offset origin to endTag or, with a nonzero limit, to
// the first paragraph outside tables that starts at least limit bytes after the first item. In the
// latter case resume receives that paragraph's offset, to be passed as the next call's origin. CPs
// continue from piece to piece through storyProgress.
BrmResult DXmlDomainPart::ParseDomain(DomainType story, uint32_t origin, uint32_t limit, const char* endTag,
                                      ParseDataObjects* objects, bool* finished, uint32_t* resume) {
  if (endTag == nullptr || objects == nullptr) return generalErrInvalidParameter;
  if (finished != nullptr) *finished = false;
  BrmResult result = Restart(origin);
  if (result != NO_ERROR) return result;
  currentStory = story;
  fieldDepth = 0;
  // With a domain manager the story's earlier pieces are already counted in the text counts, so the
  // story's own start is the base; without one the counts stop before the story.
  const uint32_t storyFirst =
      (objects->domains != nullptr ? objects->domains->StoryStart(story)
       : objects->fib != nullptr   ? static_cast<uint32_t>(objects->fib->GetTotalTextCount())
                                   : 0) +
      storyProgress;
  // Characters of this piece alone; storyFirst + running is the CP of whatever comes next.
  uint32_t running = 0;
  Batch batch;
  std::vector<uint32_t> sectionCps;
  // The byte offset of the row being read at each table depth. It must wait for the row's end tag,
  // and rows of nested tables come in between.
  uint32_t rowStarts[kRowSlots] = {};
  // The tracked insertion and deletion of the row being read at each table depth.
  struct RowMarks {
    TrackedElement insertion[kRowSlots];
    TrackedElement deletion[kRowSlots];
    void Clear(uint32_t slot) {
      FreeTrackedElement(&insertion[slot]);
      FreeTrackedElement(&deletion[slot]);
    }
    // Tracked elements own memory that has to be freed by hand. The destructor does it on every
    // way out, an error in the middle of a row included.
    ~RowMarks() {
      for (uint32_t slot = 0; slot < kRowSlots; ++slot) Clear(slot);
    }
  } rowMarks;
  // Row properties are read for their revisions only when somebody collects them; otherwise w:trPr
  // is skipped.
  const bool rowRevisions = objects->insertions != nullptr || objects->deletions != nullptr;
  uint32_t tableDepth = 0;
  AlternativeContents alternatives;
  try {
    // Room for a full batch and its closing CP is taken once. Reserve flushes before the batch
    // would outgrow it, so the later appends to the batch, which stand outside this try, do not
    // allocate.
    batch.cps.reserve(kBatchSize + 1);
    batch.entries.reserve(kBatchSize);
    batch.cps.push_back(storyFirst);
    // Section boundaries: the story's start, then the CP after each paragraph with a section
    // break. Three CPs thus describe two sections.
    if (story == kDomainMain) sectionCps.push_back(storyFirst);
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  bool reachedEnd = false;
  bool firstItem = true;
  uint32_t firstStart = 0;
  uint32_t lastStart = 0;
  DXMLTokenizerItem item;
  while (result == NO_ERROR) {
    result = ReadItem(&item);
    if (result != NO_ERROR) break;
    const bool afterRestart = firstItem;
    // The limit is measured from the first item, so that item itself can never meet it and a call
    // with a limit does not stop where it began.
    if (firstItem) firstStart = item.startOffset;
    firstItem = false;
    lastStart = item.startOffset;
    if (item.type == xmlItemEndTag && XmlItemIs(item, endTag)) {
      reachedEnd = true;
      break;
    }
    const uint32_t nextCp = storyFirst + running;
    if (IsStart(item, "w:p") || IsEmpty(item, "w:p")) {
      // A piece ends only outside tables, because the table depth, row offsets and row revisions
      // are local to this call and would be lost between two pieces.
      if (tableDepth == 0 && limit != 0 && item.startOffset >= firstStart + limit) break;
      // The first item after the restart starts where the restart did, before any text the tokenizer
      // passed over (white space after w:body): the entry is the tag itself, as a later scan finds it.
      uint32_t tagOffset = origin + item.startOffset;
      if (afterRestart) result = SkipToMarkup(&tagOffset, origin + item.endOffset);
      if (result == NO_ERROR && objects->byteCache != nullptr) result = objects->byteCache->AppendEntry(tagOffset);
      // A full batch goes out before the new paragraph is read, not after: its entry then stays
      // within reach for the end tag of its cell.
      if (result == NO_ERROR) result = batch.Reserve(objects->lvc, kBatchSize);
      if (result != NO_ERROR) break;
      LvcEntry entry;
      uint32_t count = 0;
      bool section = false;
      // With no flags and no stack, the paragraph is read for its length, its entry and its marks
      // alone; no text or format is cached at open.
      ParaParseParams params;
      params.item = &item;
      params.firstCp = nextCp;
      params.objects = objects;
      params.count = &count;
      params.entry = reinterpret_cast<uint8_t*>(&entry);
      params.sectionBreak = story == kDomainMain ? &section : nullptr;
      result = ParseParagraph(params);
      if (result != NO_ERROR) break;
      running += count;
      // Set after the call, since ParseParagraph clears the whole entry first.
      entry.depth = static_cast<uint8_t>(tableDepth);
      // A count of 1 means that the paragraph holds nothing but its mark. This comes before the
      // list test below, which looks at the entry as it is left here.
      if (section && count == 1) LeaveSectionBreakOutOfLists(&entry);
      if (entry.InList()) {
        // Waiting entries are not in the paragraph cache yet, so they are handed over beside the
        // number of those that are.
        result = NameEntryList(objects->lvc, objects->lvc != nullptr ? objects->lvc->GetCount() : 0, batch.entries, &entry);
        if (result != NO_ERROR) break;
      }
      batch.entries.push_back(entry);
      batch.cps.push_back(storyFirst + running);
      // The break belongs to this paragraph, so the next section begins just after its mark.
      if (section) sectionCps.push_back(storyFirst + running);
    } else if (IsStart(item, "w:tbl")) {
      // Deeper nesting than the entry's byte holds stays at the deepest depth.
      if (tableDepth < 255) ++tableDepth;
    } else if (IsEnd(item, "w:tbl")) {
      if (tableDepth > 0) --tableDepth;
    } else if (IsStart(item, "w:tr")) {
      // Depth 1 uses slot 0 and depth 3 slot 2. The clamps keep the index inside the arrays for a
      // row outside any table and for one nested deeper than the slots.
      const uint32_t slot = std::min<uint32_t>(std::max<uint32_t>(tableDepth, 1), kRowSlots) - 1;
      rowStarts[slot] = origin + item.startOffset;
    } else if (rowRevisions && IsStart(item, "w:trPr")) {
      const uint32_t slot = std::min<uint32_t>(std::max<uint32_t>(tableDepth, 1), kRowSlots) - 1;
      // Frees what an earlier w:trPr left in the slot before it is filled again.
      rowMarks.Clear(slot);
      result = ReadRowRevisions(&rowMarks.insertion[slot], &rowMarks.deletion[slot]);
    } else if (IsStart(item, "w:trPr") || IsStart(item, "w:sectPr")) {
      // These properties hold no characters of the story, so they are passed over whole.
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
    } else if (IsEnd(item, "w:tc")) {
      // The end tag follows the cell's last paragraph, whose entry is still in the batch: a flush
      // happens just before another entry is added.
      if (!batch.entries.empty()) batch.entries.back().Set(LvcEntry::kCellEnd, true);
    } else if (IsEnd(item, "w:tr")) {
      // A row outside any table is read at depth 1 with its own offset.
      const uint32_t depth = std::max<uint32_t>(tableDepth, 1);
      const uint32_t slot = std::min<uint32_t>(depth, kRowSlots) - 1;
      // The stored offset is that of the row's start tag, although the entry stands for its end.
      // ScanStoredParagraph recognizes a row end by finding w:tr there.
      if (objects->byteCache != nullptr) result = objects->byteCache->AppendEntry(rowStarts[slot]);
      if (result == NO_ERROR && rowRevisions)
        result = AddMarkRevisions(objects, storyFirst + running, rowMarks.insertion[slot], rowMarks.deletion[slot]);
      rowMarks.Clear(slot);
      if (result == NO_ERROR) result = batch.Reserve(objects->lvc, kBatchSize);
      if (result != NO_ERROR) break;
      LvcEntry entry;
      entry.depth = static_cast<uint8_t>(depth);
      entry.Set(LvcEntry::kRowEnd, true);
      batch.entries.push_back(entry);
      // A row end takes one CP, like a character. Its revisions were recorded above with the CP it
      // had before this step.
      ++running;
      batch.cps.push_back(storyFirst + running);
    } else if (XmlItemIs(item, "w:sdt")) {
      result = MarkContentControl(objects->editable, item, nextCp);
    } else if (IsEmpty(item, "w:bookmarkStart")) {
      result = HandleBookmarkStart(objects, item, nextCp);
    } else if (IsEmpty(item, "w:bookmarkEnd")) {
      result = HandleBookmarkEnd(objects, item, nextCp);
    } else if (IsEmpty(item, "w:commentRangeStart")) {
      result = HandleCommentStart(objects, item, nextCp);
    } else if (IsEmpty(item, "w:commentRangeEnd")) {
      result = HandleCommentEnd(objects, item, nextCp);
    } else if (alternatives.Skip(item)) {
      // The start tag is already read; the tokenizer goes on behind the matching end tag, so that
      // no paragraph of this alternative gets a CP.
      unsigned skippedStart = 0, skippedEnd = 0;
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
    }
  }
  if (finished != nullptr) *finished = reachedEnd;
  // True at the end tag and at the limit, false after an error; then the waiting paragraphs and
  // the section breaks are not handed on.
  const bool stopped = reachedEnd || result == NO_ERROR;
  // At the limit the last item is the paragraph that was not read, so the next piece begins
  // exactly with its tag.
  if (resume != nullptr) *resume = reachedEnd ? kNone : origin + lastStart;
  resumeOffset = reachedEnd ? kNone : origin + lastStart;
  if (stopped) {
    result = batch.Flush(objects->lvc);
    // More section breaks than a fixed array holds simply grow the vector.
    if (result == NO_ERROR && story == kDomainMain && objects->sections != nullptr && sectionCps.size() > 1)
      result = objects->sections->AppendRawData(static_cast<uint32_t>(sectionCps.size() - 1), sectionCps.data(), nullptr);
    // The progress moves only once the paragraphs and sections were accepted, so it matches what
    // the caches hold.
    if (result == NO_ERROR) storyProgress += running;
    if (result == NO_ERROR && objects->domains != nullptr) {
      // UpdateDomainSize takes no story, so this one is made current first. The size grows after
      // the piece is read; until then StoryStart and storyProgress give the base all its CPs were
      // counted from.
      objects->domains->SetCurrentDomain(story, nullptr);
      objects->domains->UpdateDomainSize(static_cast<int32_t>(running));
    }
  }
  return result;
}

// --- one paragraph --------------------------------------------------------------------------------

namespace domain_part {

// The single place where a character is counted. It goes to the element stack, its offset is noted
// when it is the one sought, and it is stored when it falls into the window; then both counters
// move on. Callers that record a character's CP must therefore do so before emitting it.
void Emit(const ParaParseParams& params, uint16_t* cache, int64_t* textIndex, uint32_t* count,
          uint16_t value, uint32_t start, uint32_t length) {
  if (params.stack != nullptr) params.stack->HandleChar(value, start, length);
  // The offset is noted relative to the paragraph's start tag; ScanStoredParagraph adds the
  // paragraph's own offset.
  if (params.locateOffset != nullptr && params.firstCp + *count == params.locateCp)
    *params.locateOffset = start - params.item->startOffset;
  // Characters outside the window are still counted, otherwise the CPs after them would be wrong.
  if ((params.flags & DXmlDomainPart::kStoreText) != 0 && cache != nullptr) {
    if (*textIndex >= 0 && *textIndex < DXmlDomainPart::kTextCacheSize) cache[*textIndex] = value;
  }
  ++*textIndex;
  ++*count;
}

}  // namespace domain_part

#define EMIT(value, start, length) \
  Emit(*scan->params, textCache, &scan->textIndex, &scan->count, (value), (start), (length))

// The tokenizer passes the end tag without returning it as an item, so the stack has to be told
// separately to close the element. The start tag must have been handed to the stack before.
BrmResult DXmlDomainPart::SkipWithStack(ParagraphScan* scan, uint32_t* end) {
  unsigned skippedStart = 0, skippedEnd = 0;
  const BrmResult result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
  if (end != nullptr) *end = skippedEnd;
  if (result == NO_ERROR && scan->params->stack != nullptr) scan->params->stack->SkipElement();
  return result;
}

// Reads from behind the start tag of a text element through its end tag, emitting its characters.
// Without xml:space="preserve", white space at either end is dropped: a, two spaces and b inside
// outer spaces give four characters.
BrmResult DXmlDomainPart::ScanText(ParagraphScan* scan, const DXMLTokenizerItem& start) {
  const DXMLTokenizerAttribute* space = FindXmlAttribute(start, "xml:space");
  const bool preserve = XmlAttributeValueIs(space, "preserve");
  // True until the first character that is not white space; white space before it is dropped at
  // once instead of waiting.
  bool onlyWhite = true;
  // White space of an element that does not keep it counts only when more text follows: it waits here
  // (offsets) until then, so that nothing past the element's last character is ever reported.
  std::vector<uint32_t> waiting;
  DXMLTokenizerItem item;
  for (;;) {
    BrmResult result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    // Child elements are skipped whole below, so the first end tag met here is the text element's
    // own.
    if (item.type == xmlItemEndTag) {
      if (scan->params->stack != nullptr) scan->params->stack->HandleParsedItem(&item);
      return NO_ERROR;
    }
    if (item.type == xmlItemStartTag) {
      if (scan->params->stack != nullptr) scan->params->stack->HandleParsedItem(&item);
      result = SkipWithStack(scan, nullptr);
      if (result != NO_ERROR) return result;
      continue;
    }
    if (item.type != xmlItemCharacterData) continue;
    for (uint32_t i = 0; i < item.length;) {
      const auto byte = static_cast<uint8_t>(item.text[i]);
      // A carriage return takes no CP, even where white space is kept, so a CR LF pair counts
      // once.
      if (byte == 13) {
        ++i;
        continue;
      }
      if (byte == ' ' || byte == '\t' || byte == '\n') {
        if (!preserve) {
          if (!onlyWhite) {
            try {
              waiting.push_back(item.startOffset + i);
            } catch (const std::bad_alloc&) {
              return wdmErrMemoryError;
            }
          }
          ++i;
          continue;
        }
        // With white space kept, a line feed is stored as a space and a tab stays a tab. In the
        // other mode a tab that waited comes out as a space as well.
        EMIT(byte == '\t' ? 9 : 32, item.startOffset + i, 1);
        ++i;
        continue;
      }
      uint16_t value = 0;
      uint32_t used = 0;
      // Malformed text ends the paragraph with an error, since the CPs after it could not be told.
      if (!DecodeCharacter(item.text + i, item.length - i, &value, &used)) return kMalformedText;
      // More text has come, so the waiting white space counts now, ahead of the new character and
      // with its own offsets, which keeps CPs and bytes in the same order.
      for (uint32_t at : waiting) EMIT(32, at, 1);
      waiting.clear();
      EMIT(value, item.startOffset + i, used);
      onlyWhite = false;
      // Advances by bytes, not characters: an entity or a longer sequence is one CP but several
      // bytes.
      i += used;
    }
  }
}

// Emits the character of a special element and, at open, records note and comment references of
// the main story first. The name decides the list, since w:footnoteRef has the same value as
// w:footnoteReference but refers to nothing.
BrmResult DXmlDomainPart::EmitReference(ParagraphScan* scan, const DXMLTokenizerItem& item, uint16_t value) {
  ParseDataObjects* objects = scan->params->objects;
  if (objects != nullptr && scan->story == kDomainMain) {
    DPlex* plex = nullptr;
    std::vector<char*>* ids = nullptr;
    if (XmlItemIs(item, "w:footnoteReference")) {
      plex = objects->footnoteRefs;
      ids = &objects->footnoteIds;
    } else if (XmlItemIs(item, "w:endnoteReference")) {
      plex = objects->endnoteRefs;
      ids = &objects->endnoteIds;
    } else if (XmlItemIs(item, "w:commentReference")) {
      plex = objects->commentRefs;
      ids = &objects->commentIds;
    }
    if (ids != nullptr) {
      // The range of the one character about to be emitted, taken while Cp() still points at it.
      const uint32_t cps[2] = {scan->Cp(), scan->Cp() + 1};
      if (plex != nullptr) {
        const BrmResult result = plex->AppendRawData(1, cps, nullptr);
        if (result != NO_ERROR) return result;
      }
      bool failed = false;
      // The identifier is kept even when there is no plex for the reference; a reference without
      // w:id adds none.
      char* id = CopyValue(FindXmlAttribute(item, "w:id"), &failed);
      if (failed) return kCopyFailed;
      if (id != nullptr) {
        try {
          ids->push_back(id);
        } catch (const std::bad_alloc&) {
          // The list owns the copy only after a successful append; until then it must be freed
          // here.
          std::free(id);
          return kCopyFailed;
        }
      }
    }
  }
  // The character's bytes are the whole tag.
  EMIT(value, item.startOffset, item.endOffset - item.startOffset);
  return NO_ERROR;
}

// Reads from behind the start tag of a run through its end tag. Characters go out through Emit; in
// format mode the run's properties are collected on the way and cached at the end, when its last
// CP is known.
BrmResult DXmlDomainPart::ScanRun(ParagraphScan* scan) {
  const bool formats = (scan->params->flags & kCacheFormats) != 0 && styles != nullptr;
  const uint32_t runFirst = scan->Cp();
  RunFormat run;
  DXMLTokenizerItem item;
  for (;;) {
    BrmResult result = ReadItem(&item);
    if (result != NO_ERROR) return result;
    DXmlElementStack* stack = scan->params->stack;
    // Run properties are consumed with their end tag and never reach the stack, so it sees neither
    // half of the element.
    if (IsStart(item, "w:rPr")) {
      if (formats) {
        result = ParseCharacterProperties(&tokenizer, styles, fontLookup.Get(), &run.chp, &run.mask, nullptr, nullptr);
      } else {
        unsigned a = 0, b = 0;
        result = tokenizer.SkipElement(&a, &b);
      }
      if (result != NO_ERROR) return result;
      continue;
    }
    if (stack != nullptr) stack->HandleParsedItem(&item);
    // The branches below consume their elements through the end tag, so an end tag met here closes
    // the run.
    if (item.type == xmlItemEndTag) {
      if (!formats) return NO_ERROR;
      // Tells whether the call really added an entry. An empty run, or one before the CP of
      // interest, must not move the point to read on from.
      const uint32_t before = scan->cachedFormats;
      result = CacheRunFormat(scan, runFirst, run);
      // A scan reads on only from outside alternative contents, whose choice it would not know.
      if (result == NO_ERROR && scan->cachedFormats > before && !scan->alternatives.Inside()) {
        scan->cachedEndCp = scan->Cp();
        scan->cachedEndOffset = item.endOffset;
        scan->cachedEnd = true;
      }
      return result;
    }
    if (IsStart(item, "w:t") || IsStart(item, "w:instrText") || IsStart(item, "w:delText")) {
      result = ScanText(scan, item);
    } else if (IsStart(item, "w:pict") || IsStart(item, "w:object") || IsStart(item, "w:drawing") ||
               IsStart(item, "mc:AlternateContent")) {
      // Saved now because the call below puts the element's closing tag into item.
      const uint32_t start = item.startOffset;
      uint16_t value = 15;
      result = ParsePictObjectDrawing(item, &value, nullptr, nullptr, &item);
      if (result != NO_ERROR) return result;
      ParseDataObjects* objects = scan->params->objects;
      // A value of 8 is additionally listed among the text boxes, while the others are just
      // characters; both happen before the CP moves on.
      if (value == 8 && objects != nullptr && objects->textboxRefs != nullptr && scan->story == kDomainMain) {
        const uint32_t cps[2] = {scan->Cp(), scan->Cp() + 1};
        result = objects->textboxRefs->AppendRawData(1, cps, nullptr);
        if (result != NO_ERROR) return result;
      }
      // The whole element, whatever it contains, is one character.
      EMIT(value, start, item.endOffset - start);
      // The stack got the start tag above and now gets the closing one, so the element does not
      // stay open on it.
      if (stack != nullptr) stack->HandleParsedItem(&item);
    } else if (XmlItemIs(item, "w:fldChar") && (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag)) {
      const DXMLTokenizerAttribute* type = FindXmlAttribute(item, "w:fldCharType");
      if (XmlAttributeValueIs(type, "begin")) scan->lastFieldValue = 19;
      else if (XmlAttributeValueIs(type, "separate")) scan->lastFieldValue = 20;
      else if (XmlAttributeValueIs(type, "end")) scan->lastFieldValue = 21;
      const uint32_t start = item.startOffset;
      uint32_t end = item.endOffset;
      // A w:fldChar with content is skipped to its end tag, and its character then covers the
      // bytes up to there.
      if (item.type == xmlItemStartTag) result = SkipWithStack(scan, &end);
      // The field mark is recorded before the character is emitted, since it needs that
      // character's CP.
      if (result == NO_ERROR && scan->params->objects != nullptr)
        result = AddFieldChar(scan->Cp(), scan->lastFieldValue, scan->params->objects);
      if (result == NO_ERROR) EMIT(scan->lastFieldValue, start, end - start);
    } else if (item.type == xmlItemEmptyElementTag) {
      // Empty elements that have no value take no CP and are ignored.
      const uint16_t value = SpecialValue(item);
      if (value != 0) result = EmitReference(scan, item, value);
    } else if (item.type == xmlItemStartTag) {
      result = SkipWithStack(scan, nullptr);
    }
    if (result != NO_ERROR) return result;
  }
}

// Format mode: the final format of the run [first, scan position) goes to the character format cache
// when the run has characters at or after the CP of interest; a scan caches at most one entry less than
// the cache holds, so the run asked for stays.
BrmResult DXmlDomainPart::CacheRunFormat(ParagraphScan* scan, uint32_t first, const RunFormat& run) {
  const uint32_t end = scan->Cp();
  // The end is exclusive: for a CP of interest 9 the run from 4 to 9 is left out, while for 8 it
  // is cached.
  if (end <= first || end <= scan->params->firstCpOfInterest) return NO_ERROR;
  if (scan->cachedFormats >= kCharFormatSlots - 1) {
    // Lets ParseParagraph keep a resume point, from which a later scan can cache the runs left out
    // here.
    scan->stopped = true;
    return NO_ERROR;
  }
  wdSmallCHP final;
  const BrmResult result = ConstructFinalCharFormat(styles, scan->paragraphStyle, run.chp, run.mask, &final);
  if (result != NO_ERROR) return result;
  CacheCharFormat(first, end, final);
  ++scan->cachedFormats;
  return NO_ERROR;
}

// Reads one paragraph whose w:p tag the caller has already read, and reports its length, mark
// included, in count. Both the open scan and the lookups use it: objects and entry are given at
// open, while flags, stack and locateOffset serve the lookups. None of these may change which
// characters are counted.
BrmResult DXmlDomainPart::ParseParagraph(const ParaParseParams& params) {
  if (params.item == nullptr) return generalErrInvalidParameter;
  ParagraphScan state;
  ParagraphScan* scan = &state;
  state.params = &params;
  state.story = currentStory;
  state.textIndex = static_cast<int64_t>(params.firstCp) - static_cast<int64_t>(cacheFirst);
  // Cleared here even for an empty w:p, so the caller must fill in its own members afterwards.
  if (params.entry != nullptr) std::memset(params.entry, 0, sizeof(LvcEntry));
  if (params.sectionBreak != nullptr) *params.sectionBreak = false;
  ParseDataObjects* objects = params.objects;
  BrmResult result = NO_ERROR;
  RunFormat mark;
  FormatResume* resume = (params.flags & kCacheFormats) != 0 && styles != nullptr ? params.resume : nullptr;
  if (resume != nullptr && resume->valid) {
    // Reading on inside the paragraph: what the scan that stopped there had read.
    state.count = resume->cp - params.firstCp;
    // With a paragraph at CP 200 and a resume point at 260, the count starts at 60 and the window
    // index moves by the same 60.
    state.textIndex += state.count;
    // The paragraph's properties lie before the resume point and will not be met again, so the
    // style and the mark's format come from the earlier scan.
    state.paragraphStyle = resume->paragraphStyle;
    mark.chp = resume->markChp;
    mark.mask = resume->markMask;
  }
  // The paragraph mark's tracked insertion and deletion, read at open.
  TrackedElement markInsertion, markDeletion;
  const bool markRevisions = objects != nullptr && (objects->insertions != nullptr || objects->deletions != nullptr);
  // For an empty w:p this copy stays the tag itself, and otherwise it ends as the w:p end tag;
  // either way the mark takes its bytes from it.
  DXMLTokenizerItem item = *params.item;
  if (params.item->type == xmlItemStartTag) {
    for (;;) {
      result = ReadItem(&item);
      if (result != NO_ERROR) break;
      if (IsStart(item, "w:pPr")) {
        // Format mode needs the paragraph's style and the mark's own properties; the open scan
        // needs the list fields and section break; other scans skip the element. In all three it
        // is consumed before the stack could see it.
        if ((params.flags & kCacheFormats) != 0 && styles != nullptr) {
          wdSmallPAP pap;
          wdSmallPAP papMask = EmptyPapMask();
          result = ParseParagraphProperties(&tokenizer, styles, fontLookup.Get(), &pap, &papMask, &mark.chp, &mark.mask, nullptr,
                                            nullptr, nullptr, nullptr);
          if (result != NO_ERROR) break;
          // The mask tells whether the paragraph names a style; if not, 0x7FFF stays for none.
          if (papMask.istd != 0) state.paragraphStyle = pap.istd;
        } else if (params.entry != nullptr) {
          wdSmallPAP pap;
          wdSmallPAP papMask = EmptyPapMask();
          wdSmallSEP sep;
          wdSmallSEP sepMask = EmptySepMask();
          wdSmallCHP markChp;
          wdSmallCHP markMask = EmptyChpMask();
          // The mark's character properties are asked for only when revisions are collected,
          // because the tracked insertion and deletion are found in them.
          result = ParseParagraphProperties(&tokenizer, styles, nullptr, &pap, &papMask,
                                            markRevisions ? &markChp : nullptr, markRevisions ? &markMask : nullptr,
                                            &sep, &sepMask, markRevisions ? &markInsertion : nullptr,
                                            markRevisions ? &markDeletion : nullptr);
          if (result != NO_ERROR) break;
          TakeListFields(pap, papMask, reinterpret_cast<LvcEntry*>(params.entry));
          // A section break is noted only when the section properties set xaPage or yaPage.
          if (params.sectionBreak != nullptr && (sepMask.xaPage != 0 || sepMask.yaPage != 0)) *params.sectionBreak = true;
        } else {
          unsigned a = 0, b = 0;
          result = tokenizer.SkipElement(&a, &b);
          if (result != NO_ERROR) break;
        }
        continue;
      }
      if (params.stack != nullptr) params.stack->HandleParsedItem(&item);
      // Tested after the stack got the end tag, so that the stack has seen it when the paragraph
      // mark is emitted.
      if (IsEnd(item, "w:p")) break;
      if (IsStart(item, "w:r")) {
        result = ScanRun(scan);
      } else if (IsStart(item, "w:fldSimple") || IsStart(item, "w:hyperlink")) {
        // These elements have no w:fldChar, so their tags supply the field's characters: 19 and 20
        // from the start tag, 21 from the end tag. A hyperlink around two letters takes five CPs.
        // Each mark is recorded before its character moves the CP.
        if (objects != nullptr) result = AddFieldChar(scan->Cp(), 19, objects);
        if (result == NO_ERROR) EMIT(19, item.startOffset, item.endOffset - item.startOffset);
        if (result == NO_ERROR && objects != nullptr) result = AddFieldChar(scan->Cp(), 20, objects);
        if (result == NO_ERROR) EMIT(20, item.startOffset, item.endOffset - item.startOffset);
      } else if (IsEnd(item, "w:fldSimple") || IsEnd(item, "w:hyperlink")) {
        if (objects != nullptr) result = AddFieldChar(scan->Cp(), 21, objects);
        if (result == NO_ERROR) EMIT(21, item.startOffset, item.endOffset - item.startOffset);
      } else if (objects != nullptr && XmlItemIs(item, "w:sdt")) {
        result = MarkContentControl(objects->editable, item, scan->Cp());
      } else if (objects != nullptr && IsEmpty(item, "w:bookmarkStart")) {
        result = HandleBookmarkStart(objects, item, scan->Cp());
      } else if (objects != nullptr && IsEmpty(item, "w:bookmarkEnd")) {
        result = HandleBookmarkEnd(objects, item, scan->Cp());
      } else if (objects != nullptr && IsEmpty(item, "w:commentRangeStart")) {
        result = HandleCommentStart(objects, item, scan->Cp());
      } else if (objects != nullptr && IsEmpty(item, "w:commentRangeEnd")) {
        result = HandleCommentEnd(objects, item, scan->Cp());
      } else if (state.alternatives.Skip(item)) {
        // An alternative not taken is skipped with its runs. The taken one needs no step of its
        // own, since this loop reads its runs as if they stood directly in the paragraph.
        result = SkipWithStack(scan, nullptr);
      } else if (objects != nullptr && (XmlItemIs(item, "w:ins") || XmlItemIs(item, "w:del"))) {
        // Only the tag is handled; the runs inside a tracked change are read by the next rounds
        // and keep their CPs.
        result = HandleTrackedChange(objects, item, scan->Cp());
      }
      if (result != NO_ERROR) break;
    }
  }
  // Kept for the mark's revisions and format, because the emit below moves Cp() past it.
  const uint32_t markCp = scan->Cp();
  if (result == NO_ERROR) EMIT(13, item.startOffset, item.endOffset - item.startOffset);
  if (result == NO_ERROR && markRevisions) result = AddMarkRevisions(objects, markCp, markInsertion, markDeletion);
  // Freed on the failing paths too, as the loop leaves by break and not by return.
  FreeTrackedElement(&markInsertion);
  FreeTrackedElement(&markDeletion);
  if (result == NO_ERROR && (params.flags & kCacheFormats) != 0 && styles != nullptr)
    result = CacheRunFormat(scan, markCp, mark);
  if (resume != nullptr) {
    // Reading on is possible only when the cache share ran out and some run ended outside
    // alternative contents. Any other outcome drops the old point.
    resume->valid = result == NO_ERROR && state.stopped && state.cachedEnd;
    resume->cp = state.cachedEndCp;
    // The item's offset counts from this scan's restart, so the origin makes it an offset in the
    // part.
    resume->offset = params.origin + state.cachedEndOffset;
    resume->paragraphStyle = state.paragraphStyle;
    resume->markChp = mark.chp;
    resume->markMask = mark.mask;
  }
  if (params.count != nullptr) *params.count = state.count;
  return result;
}

#undef EMIT

// --- handlers -------------------------------------------------------------------------------------

BrmResult DXmlDomainPart::HandleBookmarkStart(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp) {
  // The identifier's index in bookmarkIds must stay the number of the bookmark start, as
  // HandleBookmarkEnd passes that index on. Both are therefore appended here, in the same order.
  if (objects == nullptr) return generalErrInvalidParameter;
  bool failed = false;
  char* id = CopyValue(FindXmlAttribute(item, "w:id"), &failed);
  if (failed) return kCopyFailed;
  const DXMLTokenizerAttribute* name = FindXmlAttribute(item, "w:name");
  // A missing name fails the scan, whereas a missing w:id just leaves the bookmark out.
  if (name == nullptr) {
    std::free(id);
    return kBookmarkWithoutName;
  }
  if (id == nullptr) return NO_ERROR;
  try {
    objects->bookmarkIds.push_back(id);
  } catch (const std::bad_alloc&) {
    std::free(id);
    return kCopyFailed;
  }
  if (objects->bookmarks == nullptr) return NO_ERROR;
  VString text;
  const BrmResult result = text.SetString(name->value, name->valueLength, VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  return objects->bookmarks->AppendRawBookmarkStart(cp, text);
}

BrmResult DXmlDomainPart::HandleBookmarkEnd(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp) {
  if (objects == nullptr) return generalErrInvalidParameter;
  const int32_t k = FindLatest(objects->bookmarkIds, FindXmlAttribute(item, "w:id"));
  // An end without a known start is ignored and does not fail the scan.
  if (k < 0 || objects->bookmarks == nullptr) return NO_ERROR;
  return objects->bookmarks->AppendRawBookmarkEnd(cp, static_cast<uint32_t>(k));
}

BrmResult DXmlDomainPart::HandleCommentStart(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp) {
  if (objects == nullptr) return generalErrInvalidParameter;
  bool failed = false;
  char* id = CopyValue(FindXmlAttribute(item, "w:id"), &failed);
  if (failed) return kCopyFailed;
  if (id == nullptr) return NO_ERROR;
  // The start is recorded before its identifier; if it is refused, no identifier is added and the
  // two stay in step.
  if (objects->commentRefs != nullptr) {
    const BrmResult result = objects->commentRefs->AppendRawCommentStart(cp);
    if (result != NO_ERROR) {
      std::free(id);
      return result;
    }
  }
  try {
    objects->commentRangeIds.push_back(id);
  } catch (const std::bad_alloc&) {
    std::free(id);
    return kCopyFailed;
  }
  return NO_ERROR;
}

BrmResult DXmlDomainPart::HandleCommentEnd(ParseDataObjects* objects, const DXMLTokenizerItem& item, uint32_t cp) {
  if (objects == nullptr) return generalErrInvalidParameter;
  const int32_t k = FindLatest(objects->commentRangeIds, FindXmlAttribute(item, "w:id"));
  // As with bookmarks, an end that matches no start is passed over.
  if (k < 0 || objects->commentRefs == nullptr) return NO_ERROR;
  return objects->commentRefs->AppendRawCommentEnd(cp, static_cast<uint32_t>(k));
}

// Records one field character and keeps the nesting depth and the non-editable range along with
// it. It must be called in document order, once per field character.
BrmResult DXmlDomainPart::AddFieldChar(uint32_t cp, uint16_t value, ParseDataObjects* objects) {
  if (objects == nullptr) return generalErrInvalidParameter;
  wdFLD descriptor;
  descriptor.ch = static_cast<uint8_t>(value);
  if (value == 19) {
    descriptor.flags = 1;
    ++fieldDepth;
    if (objects->editable != nullptr) objects->editable->StartNonEditableRange(cp);
  } else if (value == 21) {
    // Lowered before the test, so the depth tells what still surrounds the field: of two nested
    // fields the inner end leaves 1 and is marked nested, the outer leaves 0 and is not.
    --fieldDepth;
    descriptor.flags = fieldDepth > 0 ? DFld::kNested : 0;
    // A field is not editable from its begin character through its end character.
    const BrmResult result = objects->editable != nullptr ? objects->editable->EndNonEditableRange(cp + 1) : NO_ERROR;
    if (result != NO_ERROR) return result;
  }
  // Depth and editable ranges are kept up even when no field list is wanted.
  if (objects->fields == nullptr) return NO_ERROR;
  uint32_t storyCp = cp;
  // The domain manager's current story may still be the one scanned before.
  if (objects->domains != nullptr) storyCp = cp - objects->domains->StoryStart(currentStory);
  else if (objects->fib != nullptr) storyCp = cp - static_cast<uint32_t>(objects->fib->GetTotalTextCount());
  // Fields are stored with CPs relative to their story: in a story starting at 500, the character
  // at 512 is stored as 12 to 13.
  const uint32_t cps[2] = {storyCp, storyCp + 1};
  return objects->fields->AppendRawData(1, cps, &descriptor);
}

// --- lookups --------------------------------------------------------------------------------------

BrmResult DXmlDomainPart::GetParagraphByteOffset(uint32_t cp, uint32_t* offset) {
  // The paragraph cache's index is used directly in the byte cache, which works because
  // ParseDomain appends to both in step.
  if (offset == nullptr || lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  const BrmResult result = lvc->GetRangeIndex(cp, &index);
  if (result != NO_ERROR) return result;
  return byteCache->GetEntry(index, offset);
}

// Reads one stored paragraph or row end again, for its text, its formats, the element stack at a
// CP or the byte offset of a CP. The callers check beforehand that the paragraph and byte caches
// exist.
BrmResult DXmlDomainPart::ScanStoredParagraph(uint32_t index, uint32_t first, uint32_t end, uint32_t interest,
                                              uint32_t flags, DXmlElementStack* stack, uint32_t* locateOffset) {
  uint32_t offset = 0;
  BrmResult result = byteCache->GetEntry(index, &offset);
  if (result != NO_ERROR) return result;
  // A format scan further on in the paragraph the last one stopped in reads on from there.
  FormatResume* resume = (flags & kCacheFormats) != 0 && stack == nullptr && locateOffset == nullptr ? &formatResume
                                                                                                      : nullptr;
  // The point is used only for the very same paragraph, offset and CP range, and for a CP at or
  // after it; an earlier CP needs the paragraph from its start.
  const bool readOn = resume != nullptr && resume->valid && resume->paragraph == index &&
                      resume->paragraphOffset == offset && resume->first == first && resume->end == end &&
                      resume->cp <= interest && interest < end;
  if (resume != nullptr && !readOn) resume->valid = false;
  const uint32_t origin = readOn ? resume->offset : offset;
  result = Restart(origin);
  DXMLTokenizerItem item{};
  if (readOn) item.type = xmlItemStartTag;  // the paragraph's w:p, read before
  else if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR) return result;
  if (stack != nullptr) {
    // The stack must know the CP of interest and where counting starts before it gets the first
    // tag.
    result = stack->Initialize(interest, first, offset);
    if (result != NO_ERROR) return result;
  }
  if (!readOn && IsStart(item, "w:tr")) {
    // A row end mark: its character is the row's end tag.
    if (stack != nullptr) stack->HandleParsedItem(&item);
    // Nested rows lie deeper, so the first end tag at this depth or above is the row's own.
    const int32_t depth = item.depth;
    for (;;) {
      result = ReadItem(&item);
      if (result != NO_ERROR) return result;
      if (item.type == xmlItemEndTag && item.depth <= depth) break;
    }
    if (stack != nullptr) {
      stack->HandleParsedItem(&item);
      stack->HandleChar(7, item.startOffset, item.endOffset - item.startOffset);
    }
    // The first test protects the unsigned subtraction, which would wrap for a row end before the
    // window.
    if ((flags & kStoreText) != 0 && first >= cacheFirst && first - cacheFirst < kTextCacheSize)
      textCache[first - cacheFirst] = 7;
    if (locateOffset != nullptr) *locateOffset = offset;
    return NO_ERROR;
  }
  // The stored offset has to lead to a paragraph tag; anything else means that offsets and part no
  // longer agree.
  if (!readOn && !(IsStart(item, "w:p") || IsEmpty(item, "w:p"))) return wdmErrFilePositionError;
  if (stack != nullptr) stack->HandleParsedItem(&item);
  // ParseParagraph takes the story from this member, so it is set for the scan and put back
  // afterwards.
  const DomainType saved = currentStory;
  currentStory = StoryOf(first);
  ParaParseParams params;
  params.item = &item;
  params.firstCp = first;
  params.endCp = end;
  params.firstCpOfInterest = interest;
  params.flags = flags;
  params.stack = stack;
  params.locateCp = interest;
  params.resume = resume;
  params.origin = origin;
  // Stays 0 when the CP is not met, which yields the paragraph's own offset.
  uint32_t relative = 0;
  params.locateOffset = locateOffset != nullptr ? &relative : nullptr;
  // A scan that reads on starts its count with the characters before the resume point, so the
  // length test below covers the whole paragraph in both cases.
  uint32_t count = 0;
  params.count = &count;
  result = ParseParagraph(params);
  currentStory = saved;
  if (resume != nullptr && resume->valid) {
    // ParseParagraph fills in the position and formats but does not know the index, so the
    // paragraph's identity is added here for the next comparison.
    resume->paragraph = index;
    resume->paragraphOffset = offset;
    resume->first = first;
    resume->end = end;
  }
  if (locateOffset != nullptr) *locateOffset = offset + relative;
  // A paragraph that reads to another length than at open: the part changed under the cache.
  if (result == NO_ERROR && stack == nullptr && count != end - first) return wdmErrFilePositionError;
  return result;
}

BrmResult DXmlDomainPart::GetCharacterByteLocation(uint32_t cp, uint32_t* offset) {
  if (offset == nullptr || lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0, first = 0, end = 0;
  BrmResult result = lvc->GetRangeIndex(cp, &index);
  // The paragraph's first CP is needed as well, because counting must start there to reach the one
  // asked for.
  if (result == NO_ERROR) result = lvc->GetRangeByIndex(index, &first, &end, nullptr);
  if (result != NO_ERROR) return result;
  return ScanStoredParagraph(index, first, end, cp, 0, nullptr, offset);
}

// Reads the paragraphs firstParagraph through lastParagraph into the window, which must already
// start at its new cacheFirst. Paragraphs reaching over either edge store just the part inside.
BrmResult DXmlDomainPart::FillWindow(uint32_t firstParagraph, uint32_t lastParagraph) {
  for (uint32_t p = firstParagraph; p <= lastParagraph; ++p) {
    uint32_t first = 0, end = 0;
    BrmResult result = lvc->GetRangeByIndex(p, &first, &end, nullptr);
    if (result == NO_ERROR) result = ScanStoredParagraph(p, first, end, cacheFirst, kStoreText, nullptr);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// Makes sure that the characters from cp on lie in the text window; callers then index it with cp
// - cacheFirst. A range inside the current window costs nothing, and any other moves the window to
// begin at cp.
BrmResult DXmlDomainPart::LoadTextCache(uint32_t cp, uint32_t count) {
  if (lvc == nullptr || byteCache == nullptr || textCache == nullptr) return generalErrInvalidParameter;
  if (count == 0) count = 1;
  // The second test keeps cp + count from wrapping around.
  if (count > kTextCacheSize || cp > UINT32_MAX - count) return generalErrInvalidParameter;
  const uint32_t end = cp + count;
  if (cacheFirst <= cp && end <= cacheEnd) return NO_ERROR;
  // The window is refilled from cp: characters of one story, at most a window's worth.
  cacheFirst = cacheEnd = cp;
  const DomainType story = StoryOf(cp);
  uint32_t firstIndex = 0, lastIndex = 0;
  BrmResult result = lvc->GetRangeIndex(cp, &firstIndex);
  // The end is exclusive, so the last character's paragraph is looked up with end - 1.
  if (result == NO_ERROR) result = lvc->GetRangeIndex(end - 1, &lastIndex);
  if (result != NO_ERROR) return result;
  if (StoryOf(end - 1) != story) return wdmErrFilePositionError;
  // Whole paragraphs up to a window's worth beyond cp.
  uint32_t windowEnd = 0;
  // Begins with the last paragraph asked for and then takes in following ones while they start
  // inside the window and in the same story, so that reading forward rarely needs a refill.
  for (uint32_t p = lastIndex;; ++p) {
    uint32_t first = 0, paragraphEnd = 0;
    if (lvc->GetRangeByIndex(p, &first, &paragraphEnd, nullptr) != NO_ERROR || first >= cp + kTextCacheSize ||
        StoryOf(first) != story)
      break;
    lastIndex = p;
    windowEnd = paragraphEnd;
  }
  result = FillWindow(firstIndex, lastIndex);
  if (result != NO_ERROR) {
    // A partly filled window must not be served later. This drops the cached formats as well.
    ClearCache();
    return result;
  }
  // The last paragraph may run past the array, so the end is cut to what was really stored.
  cacheEnd = std::min(windowEnd, cp + kTextCacheSize);
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetText(uint32_t cp, uint32_t count, std::vector<uint16_t>* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  text->clear();
  if (cp > UINT32_MAX - count) return generalErrInvalidParameter;
  try {
    text->reserve(count);
    for (uint32_t done = 0; done < count;) {
      // A range longer than the window is read in pieces, each of which LoadTextCache accepts;
      // count - done makes the last one shorter.
      const uint32_t piece = std::min(count - done, kTextCacheSize);
      const BrmResult result = LoadTextCache(cp + done, piece);
      if (result != NO_ERROR) return result;
      // Computed anew for each piece, because a refill moves cacheFirst.
      const uint16_t* from = textCache + (cp + done - cacheFirst);
      text->insert(text->end(), from, from + piece);
      done += piece;
    }
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetText(uint32_t cp, uint32_t count, VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  std::vector<uint16_t> units;
  const BrmResult result = GetText(cp, count, &units);
  if (result != NO_ERROR) return result;
  return text->SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                         VString::kEncodingUTF16LE);
}

// Maps the values the scan emits to character types; values not listed, letters among them, give
// 1.
uint32_t DXmlDomainPart::CharValueToCharType(uint16_t value) {
  switch (value) {
    case 1: return 15;
    case 7: return 5;
    case 8: return 16;
    case 9: return 6;
    case 11: return 4;
    case 12: return 8;
    case 13: return 3;
    case 15: return 0;
    case 16: return 18;
    case 17: return 19;
    case 18: return 20;
    case 19: return 21;
    case 20: return 22;
    case 21: return 23;
    case 24: return 17;
    case 25: return 7;
    case 30: return 11;
    case 31: return 10;
    case 32: return 2;
    default: return 1;
  }
}

BrmResult DXmlDomainPart::GetCharType(uint32_t cp, uint32_t* type, uint32_t* breakClass) {
  if (type == nullptr || breakClass == nullptr) return generalErrInvalidParameter;
  *type = 1;
  *breakClass = 0;
  const BrmResult result = LoadTextCache(cp, 1);
  if (result != NO_ERROR) return result;
  *type = CharValueToCharType(textCache[cp - cacheFirst]);
  // The class follows from the type: a space (32) has type 2 and class 2, a paragraph mark (13)
  // type 3 and class 3, a page break (12) type 8 and class 4. A letter keeps class 0.
  if (*type == 2 || *type == 6 || *type == 7) *breakClass = 2;
  else if (*type == 3 || *type == 4 || *type == 5) *breakClass = 3;
  else if (*type == 8 || *type == 9) *breakClass = 4;
  return NO_ERROR;
}

BrmResult DXmlDomainPart::GetElementStack(uint32_t cp, DXmlElementStack* stack) {
  if (stack == nullptr || lvc == nullptr || byteCache == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0, first = 0, end = 0;
  BrmResult result = lvc->GetRangeIndex(cp, &index);
  if (result == NO_ERROR) result = lvc->GetRangeByIndex(index, &first, &end, nullptr);
  if (result != NO_ERROR) return result;
  // The scan initializes the stack itself and feeds it the paragraph's items, with cp as the CP of
  // interest.
  return ScanStoredParagraph(index, first, end, cp, 0, stack);
}

BrmResult DXmlDomainPart::GetCharacterInfo(uint32_t cp, CharInfoCacheItem* info) {
  if (info == nullptr) return generalErrInvalidParameter;
  *info = CharInfoCacheItem();
  DXmlElementStack stack;
  const BrmResult result = GetElementStack(cp, &stack);
  if (result != NO_ERROR) return result;
  stack.GetCharInfo(info);
  // Set last, from the character the stack holds, so that GetCharInfo cannot overwrite it.
  info->charType = CharValueToCharType(stack.Character());
  return NO_ERROR;
}

}  // namespace lettrino
