// The text-selection shape of a region held as one rectangle per run of lines (first line, optional
// middle block, last line), shared by the engines whatever rectangle type they keep: the first line
// runs to the right edge, the last from the left edge, the middle block spans both; rectangles that
// come to line up (same x and width) are merged and *count shrinks. unite(a, b) gives their union.
#pragma once

#include <cstdint>

template <class Rect, class Unite>
void PadRectangles(Rect* r, uint32_t* count, int32_t left, int32_t right, Unite unite) {
  if (r == nullptr || count == nullptr || *count == 0) return;
  r[0].width = right - r[0].x;
  if (*count >= 2) {
    Rect& last = r[*count - 1];
    last.width = last.x + last.width - left;
    last.x = left;
  }
  if (*count == 3) {
    r[1].x = left;
    r[1].width = right - left;
  }
  const uint32_t initial = *count;
  if (*count >= 2 && r[0].x == r[1].x && r[0].width == r[1].width) {
    r[0] = unite(r[0], r[1]);
    for (uint32_t i = 1; i + 1 < *count; ++i) r[i] = r[i + 1];
    --*count;
  }
  if (initial == 3 && *count >= 2) {
    Rect& a = r[*count - 2];
    const Rect& b = r[*count - 1];
    if (a.x == b.x && a.width == b.width) {
      a = unite(a, b);
      --*count;
    }
  }
}
