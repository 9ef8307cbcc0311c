// Operations on a line's array of text runs: each run covers the flat offsets [start, end) of one
// character format, and the line's characters are the runs' characters in order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

struct TextRun {
  static constexpr uint32_t kSelected = 1;
  static constexpr uint32_t kRejoin = 2;

  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t word = 0;  // bit 0 selected, bit 1 split off for a selection, bits 2 and up the format index

  uint32_t Length() const { return end - start; }
  uint32_t Format() const { return word >> 2; }
  static uint32_t WordOf(uint32_t format) { return format << 2; }
};

// Keeps the first `count` characters of the runs: the run holding the last of them is shortened and
// the runs after it are dropped.
void TrimTextRuns(std::vector<TextRun>* runs, uint32_t count);
// Splits the run holding line character `count` so that a run starts exactly there; nothing when a
// run already does or the count is past the runs' characters. `first` gets the index of the run that
// starts there.
BrmResult SplitTextRunByCharCount(std::vector<TextRun>* runs, uint32_t count, uint32_t* first);
// Splits the run strictly containing the flat offset into [start, offset) and [offset, end), marking
// the first for rejoining when asked; nothing when no run contains it strictly.
void SplitTextRunByOffset(std::vector<TextRun>* runs, uint32_t offset, bool rejoin);
// Merges every run marked for rejoining with the run after it; the merged run takes the later run's
// end and rejoin mark.
void CombineTextRuns(std::vector<TextRun>* runs);
// Clears every run's selected mark and then rejoins the runs split for a selection.
void UnmarkSelectedCharacters(std::vector<TextRun>* runs);
// The number of characters of the runs.
uint32_t CountTextRunCharacters(const std::vector<TextRun>& runs);

}  // namespace lanternarium
