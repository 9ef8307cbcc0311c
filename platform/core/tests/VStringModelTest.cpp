// Random operation sequences on VString checked against a plain vector of UTF-16 units.
#include "platform/core/VString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Units = std::vector<unsigned short>;

// Goes through GetUCharAt rather than the raw block. For UTF-16 text one character is one unit, so
// the result can be compared with the model directly.
Units Read(const VString& s) {
  Units out;
  for (unsigned i = 0; i < s.GetNumChars(); ++i) out.push_back(s.GetUCharAt(i));
  return out;
}

// Builds the expected bytes with VString's own encoder, so these tests check where bytes land, not
// how a unit is encoded. seq holds at most three bytes plus the zero that strlen relies on. Unit 0
// encodes as one zero byte, which strlen would count as none, hence the special case.
std::string Utf8Of(const Units& units) {
  std::string out;
  for (unsigned short u : units) {
    char seq[4];
    VString::EncodeUTF8Char(u, seq);
    out.append(seq, u == 0 ? 1 : strlen(seq));
  }
  return out;
}

// One engine per seed drives all choices, so a failing seed can be replayed. Adding or reordering
// a draw changes every later step of that seed.
class Generator {
public:
  explicit Generator(unsigned seed) : rng(seed) {}
  // Returns 0 to n - 1. Without the check, n == 0 would wrap n - 1 to the largest unsigned value.
  unsigned Below(unsigned n) { return n == 0 ? 0 : std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
  // Few distinct letters, so that searches find something; a few units of 2 and 3 UTF-8 bytes.
  unsigned short Unit() {
    static const unsigned short kPool[] = {'a', 'b', 'c', 'A', 'B', 0xE9, 0x20AC, 0x0416};
    return kPool[Below(sizeof(kPool) / sizeof(kPool[0]))];
  }
  Units Text(unsigned maxLength) {
    // The + 1 makes the limit inclusive: Text(3) yields 0 to 3 units, so empty pieces and needles
    // come up too.
    Units t(Below(maxLength + 1));
    for (auto& u : t) u = Unit();
    return t;
  }

private:
  std::mt19937 rng;
};

void SetWide(VString* s, const Units& units) {
  ASSERT_EQ(s->SetString(units.data(), static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE),
            NO_ERROR);
}

TEST(VStringModel, Utf16EditsMatchAVector) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Generator g(seed);
    VString s;
    Units model;
    // Setting empty wide text first fixes the encoding as UTF-16LE before the random edits start.
    SetWide(&s, model);
    for (int step = 0; step < 300; ++step) {
      const unsigned size = static_cast<unsigned>(model.size());
      switch (g.Below(7)) {
        case 0: {
          const unsigned short u = g.Unit();
          ASSERT_EQ(s.Concat(u, VString::kEncodingUTF16LE), NO_ERROR);
          model.push_back(u);
          break;
        }
        case 1: {
          const Units piece = g.Text(4);
          VString p;
          SetWide(&p, piece);
          // Reaches size + 2, so refusals are drawn too. With size 5, index 4 and count 2 give 6
          // and must fail, while index 5 with count 0 appends.
          const unsigned index = g.Below(size + 3);
          const unsigned count = g.Below(4);
          const BrmResult r = s.Replace(index, p, count);
          if (index + count > size) {
            ASSERT_EQ(r, vstringErrSizeComputationErr);
          } else {
            ASSERT_EQ(r, NO_ERROR);
            model.erase(model.begin() + index, model.begin() + index + count);
            model.insert(model.begin() + index, piece.begin(), piece.end());
          }
          break;
        }
        case 2: {
          const unsigned index = g.Below(size + 2);
          const unsigned short u = g.Unit();
          const BrmResult r = s.SetUCharAt(index, u);
          if (index >= size) {
            ASSERT_EQ(r, vstringErrInvalidParam);
          } else {
            ASSERT_EQ(r, NO_ERROR);
            model[index] = u;
          }
          break;
        }
        case 3: {
          if (g.Below(4) != 0) break;  // shortening rarely keeps the texts long enough to matter
          // The limit is in bytes and may be odd: with 4 units, 5 bytes keep 5 / 2 = 2 units, and
          // 8 or more change nothing.
          const unsigned bytes = g.Below(2 * size + 3);
          ASSERT_EQ(s.TruncateString(bytes), NO_ERROR);
          if (bytes / 2 < size) model.resize(bytes / 2);
          break;
        }
        case 4: {
          const unsigned start = g.Below(size + 1);
          const unsigned count = g.Below(4);
          VString part;
          const BrmResult r = part.Copy(s, start, count);
          // An empty range at the very end (start == size, count 0) is valid and gives an empty
          // copy.
          if (start + count > size) {
            ASSERT_EQ(r, generalErrInvalidParameter);
          } else {
            ASSERT_EQ(r, NO_ERROR);
            ASSERT_EQ(Read(part), Units(model.begin() + start, model.begin() + start + count));
          }
          break;
        }
        case 5: {
          const Units needle = g.Text(3);
          VString n;
          SetWide(&n, needle);
          const unsigned start = g.Below(size + 1);
          // A marker value that shows whether a refused Find wrote to pos.
          unsigned pos = 12345;
          const BrmResult r = s.Find(n, true, start, &pos);
          // A start at the end is refused, so on an empty text each search takes this path. The
          // break leaves only the switch, and the checks below it still run.
          if (start >= size) {
            ASSERT_EQ(r, vstringErrSizeComputationErr);
            ASSERT_EQ(pos, 12345u);
            break;
          }
          ASSERT_EQ(r, NO_ERROR);
          auto it = std::search(model.begin() + start, model.end(), needle.begin(), needle.end());
          // std::search reports an empty needle as found at start, whereas Find reports kUnknown,
          // so that case is split off. Positions count from the beginning of the text, not from
          // start.
          const unsigned expected = (needle.empty() || it == model.end())
                                        ? VString::kUnknown
                                        : static_cast<unsigned>(it - model.begin());
          ASSERT_EQ(pos, expected);
          break;
        }
        default: {
          const Units piece = g.Text(3);
          VString p;
          SetWide(&p, piece);
          ASSERT_EQ(s.Concat(p), NO_ERROR);
          model.insert(model.end(), piece.begin(), piece.end());
          break;
        }
      }
      // Runs after refused operations as well, so a failed call that altered the text is caught at
      // that step.
      ASSERT_EQ(s.GetNumBytes(), model.size() * 2) << "seed " << seed << " step " << step;
      ASSERT_EQ(Read(s), model) << "seed " << seed << " step " << step;
    }
  }
}

// Mixes reads with replacements that change the byte length, such as 'a' to 0x20AC (1 to 3 bytes),
// so a remembered position that went stale after an edit would show.
TEST(VStringModel, Utf8WalksAndEditsMatchAVector) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Generator g(seed);
    Units model = g.Text(40);
    const std::string bytes = Utf8Of(model);
    VString s;
    ASSERT_EQ(s.SetString(bytes.data(), static_cast<unsigned>(bytes.size()), VString::kEncodingUTF8),
              NO_ERROR);
    for (int step = 0; step < 200; ++step) {
      const unsigned size = static_cast<unsigned>(model.size());
      const unsigned index = g.Below(size + 1);
      if (g.Below(2) == 0) {
        // Reads in any order go through the position cache.
        ASSERT_EQ(s.GetUCharAt(index), index < size ? model[index] : 0) << seed << " " << index;
        unsigned pos = 0;
        ASSERT_EQ(s.GetCharPos(index, &pos), NO_ERROR);
        // The byte offset of a character equals the encoded length of all before it: for {0xE9,
        // 0x20AC, 'a'}, index 2 is at 2 + 3 = 5. An index equal to the length gives the total byte
        // count.
        ASSERT_EQ(pos, Utf8Of(Units(model.begin(), model.begin() + index)).size());
      } else {
        const unsigned short u = g.Unit();
        const BrmResult r = s.SetUCharAt(index, u);
        if (index >= size) {
          ASSERT_EQ(r, vstringErrInvalidParam);
        } else {
          ASSERT_EQ(r, NO_ERROR);
          model[index] = u;
        }
      }
      ASSERT_EQ(std::string(s.GetNarrowStringPointer(), s.GetNumBytes()), Utf8Of(model));
      ASSERT_EQ(s.GetNumChars(), model.size());
    }
    // Converts a copy of the edited text, which must decode back to the same units.
    VString wide;
    wide.Copy(s);
    ASSERT_EQ(wide.Convert(VString::kEncodingUTF16LE), NO_ERROR);
    ASSERT_EQ(Read(wide), model);
  }
}

}  // namespace
