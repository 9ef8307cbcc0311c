/*
 * Applies bookmark and text edits to plain vectors, giving tests an expected state to compare with
 * the real tables. Firsts and names share an index, and a first's link selects its last, so each
 * edit must renumber links along with the vectors. Callers pass valid indices and links, as
 * nothing here is range-checked.
 */
#include "lettrino-engine/store/bookmarks/tests/BookmarkModel.h"

#include <algorithm>

namespace lettrino::test {

void BookmarkModel::Add(uint32_t first, uint32_t last, const std::u16string& name) {
  const auto i1 = static_cast<size_t>(
      std::upper_bound(firsts.begin(), firsts.end(), first, [](uint32_t cp, const First& f) { return cp < f.cp; }) -
      firsts.begin());
  // Upper bound puts a new entry after equal ones, in lasts as in firsts.
  const auto i2 = static_cast<int32_t>(std::upper_bound(lasts.begin(), lasts.end(), last) - lasts.begin());
  for (First& f : firsts)
    if (f.ibkl >= i2) ++f.ibkl;
  firsts.insert(firsts.begin() + static_cast<long>(i1), First{first, i2});
  lasts.insert(lasts.begin() + i2, last);
  names.insert(names.begin() + static_cast<long>(i1), name);
}

void BookmarkModel::Remove(uint32_t i) {
  // Copied first because the loop lowers this entry's own link too, and the erase below needs the
  // old value.
  const int32_t ibkl = firsts[i].ibkl;
  for (First& f : firsts)
    if (f.ibkl >= ibkl) --f.ibkl;
  firsts.erase(firsts.begin() + i);
  lasts.erase(lasts.begin() + ibkl);
  names.erase(names.begin() + i);
}

void BookmarkModel::Insert(uint32_t cp, uint32_t count) {
  for (First& f : firsts)
    if (f.cp > cp) f.cp += count;
  for (uint32_t& l : lasts)
    if (l > cp) l += count;
  if (finalCp > cp) finalCp += count;
}

void BookmarkModel::RemoveText(uint32_t a, uint32_t b, bool storyStart) {
  if (firsts.empty()) return;
  std::vector<uint32_t> gone;
  std::vector<int32_t> goneLasts;
  for (uint32_t i = 0; i < firsts.size(); ++i) {
    const uint32_t g = firsts[i].cp;
    if (g < a || g > b) continue;
    const uint32_t h = LastOf(i);
    const bool empty = g == h;
    if ((h <= b && !empty) || (empty && a < g && h < b) || (empty && g == a && storyStart)) {
      gone.push_back(i);
      goneLasts.push_back(firsts[i].ibkl);
    }
  }
  std::sort(goneLasts.begin(), goneLasts.end());
  for (First& f : firsts) {
    // Entries about to be erased keep their links; the others drop by the number of removed lasts
    // below them.
    if (std::binary_search(goneLasts.begin(), goneLasts.end(), f.ibkl)) continue;
    f.ibkl -= static_cast<int32_t>(std::lower_bound(goneLasts.begin(), goneLasts.end(), f.ibkl) - goneLasts.begin());
  }
  for (size_t k = gone.size(); k-- > 0;) {
    firsts.erase(firsts.begin() + gone[k]);
    names.erase(names.begin() + gone[k]);
  }
  for (size_t k = goneLasts.size(); k-- > 0;) lasts.erase(lasts.begin() + goneLasts[k]);
  if (firsts.empty()) {
    lasts.clear();
    names.clear();
    return;
  }
  const uint32_t removed = b - a;
  // With a = 10 and b = 20, 15 and 20 become 10, and 30 becomes 20.
  auto move = [a, b, removed](uint32_t* cp) {
    if (*cp > a && *cp <= b) *cp = a;
    else if (*cp > b) *cp -= removed;
  };
  for (First& f : firsts) move(&f.cp);
  for (uint32_t& l : lasts) move(&l);
  move(&finalCp);
}

}  // namespace lettrino::test
