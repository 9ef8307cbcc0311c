// A place in the presentation's text and a selection between two places, shared by both presentation
// models, the views and the saved view state.
#pragma once

#include <cstdint>

namespace lanternarium {

// The text block of a slide's notes.
constexpr uint16_t kNotesTextBlock = 0x8000;
// The invalid marker of each 16-bit field and of each offset.
constexpr uint16_t kInvalidSelectionIndex = 0x7FFE;
constexpr uint32_t kInvalidSelectionOffset = 0x7FFE7FFE;

struct PptOffset {
  uint16_t slide;
  uint16_t block;
  uint32_t offset;
};

struct PptSelection {
  PptOffset start;
  PptOffset end;
};

// Writes the invalid marker into all six fields; returns the selection.
PptSelection* InvalidateSelection(PptSelection* selection);
// True when none of the six fields holds the invalid marker (a null selection is not valid).
bool IsValidSelection(const PptSelection* selection);
// True when all six fields are equal.
bool IsSelectionEqual(const PptSelection& a, const PptSelection& b);
// True when start and end name the same slide, block and offset.
bool IsSelectionInsertionPoint(const PptSelection& selection);

}  // namespace lanternarium
