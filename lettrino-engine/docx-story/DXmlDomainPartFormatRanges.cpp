// Formats over a range of a story: the runs and paragraph marks of a character range take a
// character format (runs split only at the range's ends), the paragraphs of a range a paragraph format.
#include <algorithm>
#include <functional>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/format/DParaFormat.h"

namespace lettrino {

namespace format_ranges {

constexpr uint32_t kParagraphMarkType = 3;

// A format that sets a style, a list or a level changes the list data of the paragraph's entry.
bool TouchesListEntry(const DParaFormat& format) {
  return format.GetAttributeChange(DParaFormat::kStyleIndex) || format.GetAttributeChange(DParaFormat::kIstd) ||
         format.GetAttributeChange(DParaFormat::kList) || format.GetAttributeChange(DParaFormat::kListLevel);
}

}  // namespace format_ranges

BrmResult DXmlDomainPart::ForEachRunOfRange(uint32_t first, uint32_t end, const std::function<BrmResult(uint32_t)>& visit) {
  if (end <= first) return NO_ERROR;
  CharInfoCacheItem info;
  BrmResult result = GetCharacterInfo(first, &info);
  if (result == NO_ERROR && info.run.start != 0 && info.run.firstCp < first) result = SplitRun(first, nullptr, true);
  if (result == NO_ERROR) result = GetCharacterInfo(end - 1, &info);
  if (result == NO_ERROR && info.run.start != 0 && info.run.endCp > end) result = SplitRun(end, nullptr, true);
  for (uint32_t cp = first; cp < end && result == NO_ERROR;) {
    result = GetCharacterInfo(cp, &info);
    if (result != NO_ERROR) break;
    const bool mark = info.charType == format_ranges::kParagraphMarkType;
    const uint32_t next = info.run.start != 0 && cp < info.run.endCp ? info.run.endCp : cp + 1;
    // A character no run holds (the begin and separator of a hyperlink element) has no properties.
    if (!mark && info.run.start == 0) {
      cp = next;
      continue;
    }
    if (mark) result = EnsureParagraphTagIsSplit(cp);
    if (result == NO_ERROR) result = visit(cp);
    cp = next;
  }
  return result;
}

BrmResult DXmlDomainPart::SetCharacterFormat(uint32_t first, uint32_t end, const DCharFormat* format) {
  if (format == nullptr) return wdmErrMemoryError;
  const BrmResult result = ForEachRunOfRange(first, end, [this, format](uint32_t cp) {
    uint32_t offset = 0;
    bool has = false;
    BrmResult found = FindRpr(cp, &offset, &has);
    if (found == NO_ERROR && offset != 0) found = UpdateRpr(offset, format, has);
    return found;
  });
  // The cached formats were read from the bytes before the change.
  ClearCache();
  return result;
}

BrmResult DXmlDomainPart::SetParagraphFormat(uint32_t first, uint32_t end, const DParaFormat* format, bool) {
  if (format == nullptr) return generalErrNULLPointer;
  if (lvc == nullptr) return generalErrNotInitialized;
  BrmResult result = NO_ERROR;
  for (uint32_t cp = first; cp < end && result == NO_ERROR;) {
    uint32_t rangeFirst = 0, rangeEnd = 0;
    LvcEntry entry;
    result = lvc->GetRangeByOffset(cp, &rangeFirst, &rangeEnd, &entry);
    if (result != NO_ERROR) break;
    if (rangeEnd <= cp) return wdmErrEntryIndexOutOfRange;
    if (!entry.Has(LvcEntry::kRowEnd)) {
      CharInfoCacheItem info;
      result = GetCharacterInfo(rangeEnd - 1, &info);
      uint32_t offset = 0;
      bool has = false;
      if (result == NO_ERROR && info.charType == format_ranges::kParagraphMarkType) {
        result = EnsureParagraphTagIsSplit(rangeEnd - 1);
        if (result == NO_ERROR) result = FindPpr(rangeEnd - 1, &offset, &has);
        if (result == NO_ERROR && offset != 0) result = UpdatePpr(offset, format, has);
        if (result == NO_ERROR && offset != 0 && format_ranges::TouchesListEntry(*format))
          result = RegenerateListEntry(rangeEnd - 1, false, nullptr);
      }
    }
    cp = rangeEnd;
  }
  // The cached formats were read from the bytes before the change.
  ClearCache();
  return result;
}

}  // namespace lettrino
