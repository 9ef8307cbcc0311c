/*
 * Keeps the tab stops of a wdSmallPAP sorted by position in two parallel arrays, rgdxaTab and
 * rgtbd, with itbdMac as their shared count. Insertion and removal both locate their slot through
 * FindTabStop, whose binary search needs ascending positions.
 */
#include "lettrino-engine/store/sprm/ApplySprm.h"

#include <algorithm>
#include <cstring>

namespace lettrino {

namespace {
int TabCount(const wdSmallPAP* pap) { return std::min<int>(std::max<int>(pap->itbdMac, 0), kMaxTabStops); }
}  // namespace

// On a miss, index receives the slot that keeps the order: with stops at 100 and 300, position 200
// gives 1.
int FindTabStop(int position, const wdSmallPAP* pap, int* index) {
  int low = 0;
  int high = TabCount(pap);
  while (low < high) {
    const int mid = (low + high) / 2;
    const int at = pap->rgdxaTab[mid];
    if (at == position) {
      *index = mid;
      return 1;
    }
    if (at < position) low = mid + 1;
    else high = mid;
  }
  *index = low;
  return 0;
}

void InsertTabStop(int position, uint8_t descriptor, wdSmallPAP* pap) {
  int index = 0;
  if (FindTabStop(position, pap, &index)) {
    pap->rgtbd[index] = descriptor;
    return;
  }
  const int count = TabCount(pap);
  // A full array drops a new position without notice; an existing position has already taken its
  // new descriptor above.
  if (count >= kMaxTabStops) return;
  std::memmove(pap->rgdxaTab + index + 1, pap->rgdxaTab + index, sizeof(int16_t) * (count - index));
  std::memmove(pap->rgtbd + index + 1, pap->rgtbd + index, count - index);
  pap->rgdxaTab[index] = static_cast<int16_t>(position);
  pap->rgtbd[index] = descriptor;
  pap->itbdMac = static_cast<int16_t>(count + 1);
}

void RemoveTabStop(int position, wdSmallPAP* pap) {
  int index = 0;
  if (!FindTabStop(position, pap, &index)) return;
  const int count = TabCount(pap);
  std::memmove(pap->rgdxaTab + index, pap->rgdxaTab + index + 1, sizeof(int16_t) * (count - index - 1));
  std::memmove(pap->rgtbd + index, pap->rgtbd + index + 1, count - index - 1);
  pap->itbdMac = static_cast<int16_t>(count - 1);
}

}  // namespace lettrino
