#include "lettrino-engine/model/TableColumnGeometry.h"

#include <algorithm>

#include "lettrino-engine/view/ViewUtilities.h"
#include "package/geometry/ConvertFraction.h"

namespace lettrino {

namespace column_geometry {

// A row holds at most this many cells.
constexpr int kMaxCells = 63;

int16_t ClampTwips(int value) { return static_cast<int16_t>(std::min(std::max(value, -32768), 32767)); }

}  // namespace column_geometry

BrmResult ApplyColumnRatio(const int16_t* oldBoundaries, unsigned oldCount, int16_t* newBoundaries, unsigned newCount) {
  if (oldBoundaries == nullptr || newBoundaries == nullptr) return generalErrNULLPointer;
  if (oldCount > kMaxTableCells || newCount > kMaxTableCells) return generalErrInvalidParameter;
  const int allowed = std::max<int>(oldBoundaries[oldCount], kDefaultRowWidth);
  const int newRight = newBoundaries[newCount];
  if (newRight <= allowed) return NO_ERROR;
  const int origin = newBoundaries[0];
  for (unsigned i = 1; i <= newCount; ++i) {
    // A boundary left of the first, or past the right edge (a row starting left of 0), is taken at
    // the nearest end of that range.
    const int offset = std::min(std::max(newBoundaries[i] - origin, 0), newRight);
    int boundary = origin + static_cast<int>(ConvertFraction(static_cast<uint32_t>(offset),
                                                             static_cast<uint32_t>(newRight),
                                                             static_cast<uint32_t>(allowed)));
    if (boundary - newBoundaries[i - 1] < kNarrowestCell) boundary = newBoundaries[i - 1] + kNarrowestCell;
    newBoundaries[i] = column_geometry::ClampTwips(boundary);
  }
  return NO_ERROR;
}

BrmResult ApplyColumnInsertionAlgorithm(wdSmallTAP* tap, int16_t left, int16_t right, unsigned* first,
                                        unsigned* count) {
  using namespace column_geometry;
  if (tap == nullptr || first == nullptr || count == nullptr) return generalErrNULLPointer;
  *first = 0;
  *count = 0;
  // Row records of damaged files may claim any count.
  const int cells = std::min(std::max<int>(tap->itcMac, 0), kMaxCells);
  const wdSmallTAP old = *tap;
  int firstCell = -1, copies = 0;
  for (int i = 1; i <= cells; ++i) {
    const int16_t* b = old.rgdxaCenter;
    if (b[i - 1] < left || b[i] > right) continue;
    if (cells + copies + 1 > kMaxCells) break;
    if (firstCell < 0) firstCell = i - 1;
    // The copied block is the run of wholly covered cells from the first one.
    if (i - 1 != firstCell + copies) break;
    ++copies;
  }
  if (copies == 0) return NO_ERROR;
  const int blockEnd = firstCell + copies;  // index of the boundary after the copied block
  const int copiedWidth = old.rgdxaCenter[blockEnd] - old.rgdxaCenter[firstCell];
  for (int m = 0; m < copies; ++m) {
    const int source = firstCell + m;
    tap->rgdxaCenter[blockEnd + m + 1] = ClampTwips(tap->rgdxaCenter[blockEnd + m] + old.rgdxaCenter[source + 1] -
                                                    old.rgdxaCenter[source]);
    tap->rgtc[blockEnd + m] = old.rgtc[source];
    tap->rgshd80[blockEnd + m] = old.rgshd80[source];
  }
  for (int j = blockEnd; j < cells; ++j) {
    tap->rgtc[j + copies] = old.rgtc[j];
    tap->rgshd80[j + copies] = old.rgshd80[j];
    tap->rgdxaCenter[j + 1 + copies] = ClampTwips(old.rgdxaCenter[j + 1] + copiedWidth);
  }
  const BrmResult rc = ApplyColumnRatio(old.rgdxaCenter, static_cast<unsigned>(cells), tap->rgdxaCenter,
                                        static_cast<unsigned>(cells + copies));
  if (rc != NO_ERROR) return rc;
  tap->itcMac = static_cast<int16_t>(cells + copies);
  *first = static_cast<unsigned>(firstCell);
  *count = static_cast<unsigned>(copies);
  return NO_ERROR;
}

}  // namespace lettrino
