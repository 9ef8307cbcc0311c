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

// The paragraph-level entry of the paragraph holding cp follows a list or style the format set: a
// style drops the paragraph's own list, a list id and a level replace the entry's.
BrmResult FollowListChange(DLvc* lvc, uint32_t cp, const DParaFormat& format) {
  const bool styled = format.GetAttributeChange(DParaFormat::kStyleIndex) || format.GetAttributeChange(DParaFormat::kIstd);
  const bool list = format.GetAttributeChange(DParaFormat::kList);
  const bool level = format.GetAttributeChange(DParaFormat::kListLevel);
  if (!styled && !list && !level) return NO_ERROR;
  LvcEntry entry;
  BrmResult result = lvc->GetRangeByOffset(cp, nullptr, nullptr, &entry);
  if (result != NO_ERROR) return result;
  LvcEntry updated = entry;
  if (styled) {
    updated.lfo = 0;
    updated.SetLevel(0);
  }
  if (list) updated.lfo = format.list;
  if (level) updated.SetLevel(static_cast<uint8_t>(std::min<int>(std::max<int>(format.listLevel - 1, 0), LvcEntry::kMaxLevel)));
  if (updated.lfo == 0) updated.SetLevel(0);
  return updated == entry ? NO_ERROR : lvc->EditRangeData(DRangePlex::kAnyRange, cp, &updated, false);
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
        if (result == NO_ERROR && offset != 0) result = format_ranges::FollowListChange(lvc, rangeEnd - 1, *format);
      }
    }
    cp = rangeEnd;
  }
  // The cached formats were read from the bytes before the change.
  ClearCache();
  return result;
}

}  // namespace lettrino
