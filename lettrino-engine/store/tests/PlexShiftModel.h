// Test support: where the positions of a point plex and of a range plex go when text is inserted or
// removed, worked out apart from the plex classes (the final CP of each list included).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lettrino::test {

// A file may close a plex with a final CP below its last point (LibreOffice closes the bookmark plexes
// at the main text's end while a bookmark lies in a footnote): an insertion moves every position from
// the first one at or after the insertion point, the final CP with them; a removal moves back the
// positions at or after its end, and a final CP inside it to its start.

// The first point at or after cp (the count when none).
inline size_t FirstPointFrom(const std::vector<uint32_t>& points, uint32_t cp) {
  size_t i = 0;
  while (i < points.size() && points[i] < cp) ++i;
  return i;
}

// A point at or after the insertion point moves, and every one after it; a range bound only after it
// (the range before the insertion point grows).
inline void InsertIntoPoints(std::vector<uint32_t>& points, uint32_t at, uint32_t count) {
  for (size_t i = FirstPointFrom(points, at); i < points.size(); ++i) points[i] += count;
}

inline void InsertIntoBounds(std::vector<uint32_t>& bounds, uint32_t at, uint32_t count) {
  for (size_t i = 1; i < bounds.size(); ++i)
    if (bounds[i] > at) bounds[i] += count;
}

// The points from the first at or after first up to end go (never the final CP); the positions at or
// after end move back, a final CP inside the range to its start. The indexes
// of those that went, last first. A point plex whose last point goes is cleared, its final CP with it.
inline std::vector<size_t> RemoveFromPoints(std::vector<uint32_t>& points, uint32_t first, uint32_t end) {
  std::vector<size_t> gone;
  if (points.empty()) return gone;
  const size_t from = FirstPointFrom(points, first);
  size_t to = from;
  while (to + 1 < points.size() && points[to] < end) ++to;
  for (size_t i = to; i-- > from;) gone.push_back(i);
  points.erase(points.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
               points.begin() + static_cast<std::ptrdiff_t>(to));
  for (size_t i = std::min(from, points.size()); i < points.size(); ++i)
    points[i] = points[i] >= end ? points[i] - (end - first) : std::min(points[i], first);
  if (!gone.empty() && points.size() == 1) points.clear();
  return gone;
}

// A range whose end lies inside (first, end] merges into the next; the indexes of the entries that
// went, last first.
inline std::vector<size_t> RemoveFromBounds(std::vector<uint32_t>& bounds, uint32_t first, uint32_t end) {
  std::vector<size_t> gone;
  if (bounds.size() < 2) return gone;
  for (size_t i = bounds.size() - 1; i-- > 1;)
    if (bounds[i] > first && bounds[i] <= end) {
      bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(i));
      gone.push_back(i - 1);
    }
  for (size_t i = 1; i < bounds.size(); ++i)
    if (bounds[i] > end) bounds[i] -= end - first;
  return gone;
}

}  // namespace lettrino::test
