/*
 * Builds and keeps an index of a numbering part: one pass over the XML records where each
 * numbering instance starts, which abstract definition it names, the highest ids in use and the
 * two positions where new elements go. Load, and an Undo or Redo that changed the file, go through
 * Rebuild, which drops the index and the cached levels before parsing again. Offsets in the index
 * are absolute in the working file, formed as readBase, set by ReadAt, plus the tokenizer's
 * relative offset. Instances stay sorted by numId, which the binary search in FindList depends on.
 */
#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"

#include <algorithm>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/PartPropertyReads.h"
#include "lettrino-engine/docx-parts/StylesPartText.h"
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"

namespace lettrino {

namespace numbers_part {

constexpr uint32_t kNumbersBufferSize = 8192;
constexpr uint32_t kNumbersBufferFill = 100;
constexpr char kNumberingEnd[] = "</w:numbering>";

uint32_t ValueOf(const DXMLTokenizerItem& item, const char* name) {
  return static_cast<uint32_t>(PartDecimalAttribute(item, name));
}

}  // namespace numbers_part

using namespace numbers_part;

DXmlNumbersPart::DXmlNumbersPart() {
  bufferSize = kNumbersBufferSize;
  bufferFill = kNumbersBufferFill;
}

DXmlNumbersPart::~DXmlNumbersPart() = default;

// Both parts are kept as plain pointers and not freed here, so they must outlive this object's use
// of them; resolving a level reads styles and fonts through them.
BrmResult DXmlNumbersPart::Load(XmlDataLoadParams* params, DXmlStylesPart* stylesPart, DXmlFontsPart* fontsPart) {
  styles = stylesPart;
  fonts = fontsPart;
  BrmResult result = DXmlDataObject::Load(params, kChangeFileKind);
  if (result != NO_ERROR) return result;
  return Rebuild();
}

// Setting cacheCount to 0 is what retires the cached levels. The highest ids are not reset, so ids
// taken by an undone definition are not given out again: after list 5 is undone, the next one is
// 6.
void DXmlNumbersPart::Clear() {
  instances.clear();
  for (CacheEntry& entry : cache) entry.text.clear();
  cacheCount = 0;
}

// Without a stream buffer the result is an empty index and no error.
BrmResult DXmlNumbersPart::Rebuild() {
  Clear();
  return GetStreamBuffer() != nullptr ? ParseNumbersPart() : NO_ERROR;
}

BrmResult DXmlNumbersPart::Flush() { return GetStreamBuffer() != nullptr ? GetStreamBuffer()->Flush() : NO_ERROR; }

// An undo can shift text under the stored offsets, so the index is rebuilt, but only when the base
// class reports a change.
BrmResult DXmlNumbersPart::Undo() {
  bool changed = false;
  BrmResult result = DXmlDataObject::Undo(&changed);
  if (result == NO_ERROR && changed) result = Rebuild();
  return result;
}

BrmResult DXmlNumbersPart::Redo() {
  bool changed = false;
  BrmResult result = DXmlDataObject::Redo(&changed);
  if (result == NO_ERROR && changed) result = Rebuild();
  return result;
}

// Resets the tokenizer, so the offsets of later items count from position and need readBase added.
// The tokenizer pulls its input from the same buffer, so moving the buffer's position ends the
// usable life of the current parse.
BrmResult DXmlNumbersPart::ReadAt(uint32_t position) {
  DStreamBuffer* buffer = GetStreamBuffer();
  if (buffer == nullptr) return wdmErrCorruptedLVLFData;
  BrmResult result = buffer->SetPosition(0, position);
  if (result != NO_ERROR) return result;
  ++partReads;
  readBase = position;
  return tokenizer.Reset(StreamBufferXMLCallback, buffer) == xmlTokenizerOK ? NO_ERROR : wdmErrMemoryError;
}

BrmResult DXmlNumbersPart::NextItem(DXMLTokenizerItem* item) { return PartTokenizerResult(tokenizer.ParseItem(item)); }

// Call this directly after a start tag has been read; it consumes everything through the matching
// end tag.
BrmResult DXmlNumbersPart::SkipCurrent() {
  unsigned start = 0, end = 0;
  return PartTokenizerResult(tokenizer.SkipElement(&start, &end));
}

// --- the index -------------------------------------------------------------------------------------

BrmResult DXmlNumbersPart::ParseNumbersPart() {
  // Zero means "not found yet". A part without any w:num, for example, gets its instance position
  // from the root's end tag.
  abstractInsertion = 0;
  instanceInsertion = 0;
  std::vector<AbstractNum> abstracts;
  BrmResult result = ReadAt(0);
  DXMLTokenizerItem item{};
  while (result == NO_ERROR) {
    result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEmptyElementTag, "w:numbering")) {
      // An empty root has no inside to insert into, so it is turned into a start and end tag pair.
      // The loop must stop here, because the rewrite has changed the text the tokenizer was
      // reading.
      result = RewriteEmptyNumbering(item);
      break;
    }
    if (IsXmlTag(item, xmlItemEndTag, "w:numbering")) {
      if (abstractInsertion == 0) abstractInsertion = readBase + item.startOffset;
      if (instanceInsertion == 0) instanceInsertion = readBase + item.startOffset;
      break;
    }
    if (IsXmlTag(item, xmlItemStartTag, "w:abstractNum")) {
      const uint32_t id = ValueOf(item, "w:abstractNumId");
      highestAbstractNumId = std::max(highestAbstractNumId, id);
      abstracts.push_back({id, readBase + item.startOffset});
      unsigned start = 0, end = 0;
      result = PartTokenizerResult(tokenizer.SkipElement(&start, &end));
      // Each definition moves the position on, so it ends up just behind the last w:abstractNum.
      if (result == NO_ERROR) abstractInsertion = readBase + end;
    } else if (IsXmlTag(item, xmlItemStartTag, "w:num")) {
      result = ParseNum(item);
    }
  }
  if (result != NO_ERROR) return result;
  // Offsets are filled in after the whole pass, so the order of definitions and instances in the
  // file does not matter. If two definitions share an id, the first one in the file wins.
  for (LfoMap& instance : instances) {
    auto at = std::find_if(abstracts.begin(), abstracts.end(),
                           [&](const AbstractNum& a) { return a.abstractNumId == instance.abstractNumId; });
    instance.abstractOffset = at != abstracts.end() ? at->offset : 0;
  }
  return NO_ERROR;
}

// Copies the tag's raw bytes so that its attributes, such as namespace declarations, survive. The
// edit goes straight to the buffer, not through the tracked insert that new definitions use.
BrmResult DXmlNumbersPart::RewriteEmptyNumbering(const DXMLTokenizerItem& item) {
  DStreamBuffer* buffer = GetStreamBuffer();
  const uint32_t start = readBase + item.startOffset;
  const uint32_t length = item.endOffset - item.startOffset;
  std::string tag(length, '\0');
  unsigned got = length;
  BrmResult result = buffer->SetPosition(0, start);
  if (result == NO_ERROR) result = buffer->ReadData(&tag[0], &got);
  if (result != NO_ERROR) return result;
  // The search runs from the end because an attribute value may itself contain the same two
  // characters.
  const size_t slash = tag.rfind("/>");
  if (got != length || slash == std::string::npos) return wdmErrCorruptedLVLFData;
  const std::string startTag = tag.substr(0, slash) + ">";
  const std::string replacement = startTag + kNumberingEnd;
  result = buffer->SetPosition(0, start);
  if (result == NO_ERROR) result = buffer->RemoveData(length);
  if (result == NO_ERROR) result = buffer->InsertData(static_cast<uint32_t>(replacement.size()), replacement.data());
  if (result != NO_ERROR) return result;
  // Both positions lie between the two tags: a tag at 100 whose start form is 40 bytes long gives
  // 140.
  abstractInsertion = instanceInsertion = start + static_cast<uint32_t>(startTag.size());
  return NO_ERROR;
}

// Only the direct w:abstractNumId child matters here. Nested elements such as level overrides are
// skipped whole and read later from numOffset, when a level is resolved.
BrmResult DXmlNumbersPart::ParseNum(const DXMLTokenizerItem& start) {
  LfoMap entry{ValueOf(start, "w:numId"), 0, readBase + start.startOffset, 0};
  highestNumId = std::max(highestNumId, entry.numId);
  DXMLTokenizerItem item{};
  for (;;) {
    BrmResult result = NextItem(&item);
    if (result != NO_ERROR) return result;
    if (IsXmlTag(item, xmlItemEndTag, "w:num")) break;
    if (IsXmlTag(item, xmlItemEmptyElementTag, "w:abstractNumId")) entry.abstractNumId = ValueOf(item, "w:val");
    if (item.type == xmlItemStartTag) result = SkipCurrent();
    if (result != NO_ERROR) return result;
  }
  instanceInsertion = readBase + item.endOffset;
  StoreLfoEntry(entry);
  return NO_ERROR;
}

// Inserting behind equal ids keeps duplicates in file order, and FindList then returns the first
// of them.
void DXmlNumbersPart::StoreLfoEntry(const LfoMap& entry) {
  auto at = std::upper_bound(instances.begin(), instances.end(), entry.numId,
                             [](uint32_t id, const LfoMap& e) { return id < e.numId; });
  instances.insert(at, entry);
}

// The index is optional, is written only on success, and holds until the instances are next
// rebuilt.
BrmResult DXmlNumbersPart::FindList(uint32_t numId, unsigned* index) const {
  auto at = std::lower_bound(instances.begin(), instances.end(), numId,
                             [](const LfoMap& e, uint32_t id) { return e.numId < id; });
  if (at == instances.end() || at->numId != numId) return wdmErrCorruptedLVLFData;
  if (index != nullptr) *index = static_cast<unsigned>(at - instances.begin());
  return NO_ERROR;
}

BrmResult DXmlNumbersPart::GetLstIDFromLfoID(uint32_t numId, uint32_t* abstractNumId) const {
  unsigned index = 0;
  BrmResult result = FindList(numId, &index);
  if (result == NO_ERROR && abstractNumId != nullptr) *abstractNumId = instances[index].abstractNumId;
  return result;
}

}  // namespace lettrino
