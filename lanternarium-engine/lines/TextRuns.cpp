#include "lanternarium-engine/lines/TextRuns.h"

namespace lanternarium {

void TrimTextRuns(std::vector<TextRun>* runs, uint32_t count) {
  if (runs == nullptr) return;
  uint32_t seen = 0;
  for (size_t i = 0; i < runs->size(); ++i) {
    TextRun& run = (*runs)[i];
    if (seen + run.Length() >= count) {
      run.end = run.start + (count - seen);
      runs->resize(i + 1);
      return;
    }
    seen += run.Length();
  }
}

BrmResult SplitTextRunByCharCount(std::vector<TextRun>* runs, uint32_t count, uint32_t* first) {
  if (runs == nullptr || first == nullptr) return ssViewErrInvalidParam;
  uint32_t seen = 0;
  for (size_t i = 0; i < runs->size(); ++i) {
    const TextRun run = (*runs)[i];
    if (seen == count) {
      *first = static_cast<uint32_t>(i);
      return NO_ERROR;
    }
    if (seen + run.Length() > count) {
      TextRun tail = run;
      tail.start = run.start + (count - seen);
      (*runs)[i].end = tail.start;
      runs->insert(runs->begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      *first = static_cast<uint32_t>(i + 1);
      return NO_ERROR;
    }
    seen += run.Length();
  }
  *first = static_cast<uint32_t>(runs->size());
  return NO_ERROR;
}

uint32_t CountTextRunCharacters(const std::vector<TextRun>& runs) {
  uint32_t count = 0;
  for (const TextRun& run : runs) count += run.Length();
  return count;
}

}  // namespace lanternarium
