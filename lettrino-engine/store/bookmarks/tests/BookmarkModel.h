// A model of a document's bookmarks as the three parallel tables hold them: the first positions
// with their links into the last positions, the last positions, and the names, each in plex order,
// with the rules by which text edits and bookmark edits change them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lettrino::test {

struct BookmarkModel {
  struct First {
    uint32_t cp;
    int32_t ibkl;
    bool operator==(const First& other) const { return cp == other.cp && ibkl == other.ibkl; }
  };

  std::vector<First> firsts;
  std::vector<uint32_t> lasts;
  std::vector<std::u16string> names;
  // The final CP of both plexes (unused while there are no bookmarks).
  uint32_t finalCp = 0;

  void Add(uint32_t first, uint32_t last, const std::u16string& name);
  void Remove(uint32_t i);
  // Text typed at cp: points at cp stay, later ones move.
  void Insert(uint32_t cp, uint32_t count);
  // Removal of [a, b); storyStart tells whether a is the first CP of its story (or text box).
  void RemoveText(uint32_t a, uint32_t b, bool storyStart);
  uint32_t LastOf(uint32_t i) const { return lasts[static_cast<size_t>(firsts[i].ibkl)]; }
  bool operator==(const BookmarkModel& other) const {
    return firsts == other.firsts && lasts == other.lasts && names == other.names &&
           (firsts.empty() || finalCp == other.finalCp);
  }
};

}  // namespace lettrino::test
