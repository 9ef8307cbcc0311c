// Operations the line engines share on a line's array of text runs. A run covers the offsets
// [start, end) of one character format; bit 0 of its flag word `packed` marks it selected and bit 1
// marks it as split off for a selection, to be joined again with the run after it. The other bits
// (the format index) belong to each engine and are kept as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kTextRunSelected = 1;
constexpr uint32_t kTextRunRejoin = 2;

// The number of characters of the runs.
template <class Run>
uint32_t CountTextRunCharacters(const std::vector<Run>& runs) {
  uint32_t count = 0;
  for (const Run& run : runs) count += run.end - run.start;
  return count;
}

// Splits run r `length` characters in: the tail keeps the run's marks, the head is marked for
// rejoining when asked (and unmarked otherwise).
template <class Run>
void SplitTextRunAt(std::vector<Run>* runs, size_t r, uint32_t length, bool rejoin) {
  Run tail = (*runs)[r];
  tail.start = (*runs)[r].start + length;
  (*runs)[r].end = tail.start;
  if (rejoin) {
    (*runs)[r].packed |= kTextRunRejoin;
  } else {
    (*runs)[r].packed &= ~kTextRunRejoin;
  }
  runs->insert(runs->begin() + static_cast<std::ptrdiff_t>(r) + 1, tail);
}

// Splits the run strictly containing the offset; nothing when none does.
template <class Run>
void SplitTextRunByOffset(std::vector<Run>* runs, uint32_t offset, bool rejoin) {
  for (size_t r = 0; r < runs->size(); ++r) {
    if (offset > (*runs)[r].start && offset < (*runs)[r].end) {
      SplitTextRunAt(runs, r, offset - (*runs)[r].start, rejoin);
      return;
    }
  }
}

// Splits the run in which the first n characters end, when they end strictly inside it.
template <class Run>
void SplitTextRunByCharCount(std::vector<Run>* runs, uint32_t n, bool rejoin) {
  uint32_t before = 0;
  for (size_t r = 0; r < runs->size(); ++r) {
    const uint32_t length = (*runs)[r].end - (*runs)[r].start;
    if (n > before && n < before + length) {
      SplitTextRunAt(runs, r, n - before, rejoin);
      return;
    }
    before += length;
  }
}

// Joins every run marked for rejoining with the run after it; the joined run takes the later run's
// end and rejoin mark.
template <class Run>
void CombineTextRuns(std::vector<Run>* runs) {
  for (size_t r = 0; r + 1 < runs->size();) {
    if (((*runs)[r].packed & kTextRunRejoin) == 0) {
      ++r;
      continue;
    }
    (*runs)[r].end = (*runs)[r + 1].end;
    (*runs)[r].packed = ((*runs)[r].packed & ~kTextRunRejoin) | ((*runs)[r + 1].packed & kTextRunRejoin);
    runs->erase(runs->begin() + static_cast<std::ptrdiff_t>(r) + 1);
  }
}

// Clears every run's selected mark; when any was set, joins the runs split for the selection.
template <class Run>
void UnmarkSelectedCharacters(std::vector<Run>* runs) {
  bool any = false;
  for (Run& run : *runs) {
    any = any || (run.packed & kTextRunSelected) != 0;
    run.packed &= ~kTextRunSelected;
  }
  if (any) CombineTextRuns(runs);
}

// Keeps the first runs holding n characters in all, the last of them shortened; nothing when n is
// not below the runs' total.
template <class Run>
void TrimTextRuns(std::vector<Run>* runs, uint32_t n) {
  uint32_t before = 0;
  for (size_t r = 0; r < runs->size(); ++r) {
    const uint32_t length = (*runs)[r].end - (*runs)[r].start;
    if (before + length >= n) {
      (*runs)[r].end = (*runs)[r].start + (n - before);
      runs->resize(r + 1);
      return;
    }
    before += length;
  }
}
