/*
 * Cuts, splits and rejoins the runs of a line in place, by character count or by flat offset. A
 * split by offset can mark its left part, and CombineTextRuns later joins a marked run with the
 * one after it. UnmarkSelectedCharacters clears the selection and then combines, which undoes such
 * splits.
 */
#include "lanternarium-engine/lines/TextRuns.h"

namespace lanternarium {

void TrimTextRuns(std::vector<TextRun>* runs, uint32_t count) {
  if (runs == nullptr) return;
  uint32_t seen = 0;
  for (size_t i = 0; i < runs->size(); ++i) {
    TextRun& run = (*runs)[i];
    // Stopping at equality avoids an empty run at a boundary: [0,3), [3,5) cut to 3 keeps only the
    // first. A count of 0 leaves one empty run.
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
    // Splitting [0,3), [3,8) at 4 gives [3,4), [4,8) and first = 2.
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

void SplitTextRunByOffset(std::vector<TextRun>* runs, uint32_t offset, bool rejoin) {
  if (runs == nullptr) return;
  for (size_t i = 0; i < runs->size(); ++i) {
    TextRun& run = (*runs)[i];
    // Strict on both sides, so an offset on a run's edge splits nothing.
    if (run.start < offset && offset < run.end) {
      TextRun tail = run;
      tail.start = offset;
      run.end = offset;
      if (rejoin) run.word |= TextRun::kRejoin;
      runs->insert(runs->begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return;
    }
  }
}

void CombineTextRuns(std::vector<TextRun>* runs) {
  if (runs == nullptr) return;
  size_t kept = 0;
  for (size_t i = 0; i < runs->size(); ++i) {
    const TextRun run = (*runs)[i];
    if (kept > 0 && ((*runs)[kept - 1].word & TextRun::kRejoin) != 0) {
      TextRun& merged = (*runs)[kept - 1];
      merged.end = run.end;
      // The joined run takes over the mark of the run it absorbed, so a chain of splits collapses
      // into one.
      merged.word = (merged.word & ~TextRun::kRejoin) | (run.word & TextRun::kRejoin);
      continue;
    }
    (*runs)[kept++] = run;
  }
  runs->resize(kept);
}

void UnmarkSelectedCharacters(std::vector<TextRun>* runs) {
  if (runs == nullptr) return;
  bool cleared = false;
  for (TextRun& run : *runs) {
    cleared = cleared || (run.word & TextRun::kSelected) != 0;
    run.word &= ~TextRun::kSelected;
  }
  // If nothing was selected, the runs stay split as they are.
  if (cleared) CombineTextRuns(runs);
}

uint32_t CountTextRunCharacters(const std::vector<TextRun>& runs) {
  uint32_t count = 0;
  for (const TextRun& run : runs) count += run.Length();
  return count;
}

}  // namespace lanternarium
