/*
 * Checks the font cache's order, eviction and reference counting with fonts that merely count
 * their references. The tests hold one reference to each font themselves, so any count above 1
 * belongs to the cache or to a GetFont result not yet released. CachedOrder reads the cache from
 * least to most recently used, which lets a test compare the whole order at once. Fixed cases come
 * first, then a long random run compares the cache with a simple vector model after every step.
 */
#include "platform/fonts/DBrmFontCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fonts/IBrmFont.h"

namespace {

// A font that only counts its references; it never destroys itself so that the test can look.
class CountingFont : public IBrmFont {
 public:
  // Starts at 1 for the test's own reference, so a font that the cache has let go of reads 1
  // again.
  int references = 1;
  BrmResult AddRefFont() override {
    ++references;
    return NO_ERROR;
  }
  // Nothing is deleted at zero, because the tests keep these fonts on the stack or in an array and
  // read the count afterwards.
  BrmResult ReleaseFont() override {
    --references;
    return NO_ERROR;
  }
  // The remaining overrides exist because the interface is pure virtual; the cache needs just the
  // two reference calls above.
  BrmResult GetName(VString**) override { return generalErrNotImplemented; }
  BrmResult GetIsScalable(bool*) override { return generalErrNotImplemented; }
  BrmResult GetAscent(unsigned short*) override { return generalErrNotImplemented; }
  BrmResult GetDescent(unsigned short*) override { return generalErrNotImplemented; }
  BrmResult GetAdvanceVert(unsigned short*) override { return generalErrNotImplemented; }
  BrmResult SetSize(short) override { return generalErrNotImplemented; }
  BrmResult GetSize(short*) override { return generalErrNotImplemented; }
  BrmResult SetSizeInTwips(int) override { return generalErrNotImplemented; }
  BrmResult GetSizeInTwips(int*) override { return generalErrNotImplemented; }
  BrmResult SetBold(bool) override { return generalErrNotImplemented; }
  BrmResult GetBold(bool*) override { return generalErrNotImplemented; }
  BrmResult SetItalics(bool) override { return generalErrNotImplemented; }
  BrmResult GetItalics(bool*) override { return generalErrNotImplemented; }
  BrmResult SetHorizontalScaleFactor(float) override { return generalErrNotImplemented; }
  BrmResult GetHorizontalScaleFactor(float*) override { return generalErrNotImplemented; }
  bool RendersViaGrayMap() override { return true; }
  BrmResult RenderUnicodeChar(unsigned short, bool, void**) override {
    return generalErrNotImplemented;
  }
  BrmResult GetGrayMap(unsigned short, void**) override { return generalErrNotImplemented; }
  BrmResult FreeGrayMap(void**) override { return generalErrNotImplemented; }
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
// cannot be used in a function that returns one. The pointers carry no references of their own, so
// callers must not release them.
std::vector<IBrmFont*> CachedOrder(DBrmFontCache& cache) {
  std::vector<IBrmFont*> order;
  uint32_t count = 0;
  EXPECT_EQ(cache.GetNumFontsCached(&count), NO_ERROR);
  for (uint32_t i = 0; i < count; ++i) {
    IBrmFont* font = nullptr;
    EXPECT_EQ(cache.GetCachedFontAtIndex(i, &font), NO_ERROR);
    order.push_back(font);
  }
  return order;
}

TEST(DBrmFontCache, EmptyCacheFindsNothingAndClearsTheOutput) {
  DBrmFontCache cache(4);
  CountingFont font;
  // Starts non-null so that the check below proves a miss overwrites the output; count starts at
  // 99 for the same reason.
  IBrmFont* out = &font;
  EXPECT_EQ(cache.GetFont(7, &out), generalErrItemNotFound);
  EXPECT_EQ(out, nullptr);
  uint32_t count = 99;
  EXPECT_EQ(cache.GetNumFontsCached(&count), NO_ERROR);
  EXPECT_EQ(count, 0u);
}

TEST(DBrmFontCache, NullArgumentsAreInvalid) {
  DBrmFontCache cache(2);
  EXPECT_EQ(cache.AddFont(1, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(cache.GetFont(1, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(cache.GetCachedFontAtIndex(0, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(cache.GetNumFontsCached(nullptr), generalErrInvalidParameter);
  IBrmFont* out = nullptr;
  // The cache is empty, so index 0 is already out of range; with a null output the invalid
  // parameter is reported instead.
  EXPECT_EQ(cache.GetCachedFontAtIndex(0, &out), generalErrIndexOutOfRange);
}

TEST(DBrmFontCache, HitMovesToTheEndAndEvictionTakesTheLeastRecentlyUsed) {
  // Declared outside the inner block so that the fonts outlive the cache and their counts can be
  // read after its destructor.
  CountingFont one, two, three;
  {
    DBrmFontCache cache(2);
    ASSERT_EQ(cache.AddFont(1, &one), NO_ERROR);
    ASSERT_EQ(cache.AddFont(2, &two), NO_ERROR);
    EXPECT_EQ(one.references, 2);
    IBrmFont* got = nullptr;
    // The hit changes the order from 1, 2 to 2, 1, so adding 3 to the full cache pushes out font 2
    // although font 1 was added earlier.
    ASSERT_EQ(cache.GetFont(1, &got), NO_ERROR);
    EXPECT_EQ(got, &one);
    EXPECT_EQ(one.references, 3);  // the cache's and the caller's
    got->ReleaseFont();
    ASSERT_EQ(cache.AddFont(3, &three), NO_ERROR);
    EXPECT_EQ(two.references, 1);  // evicted and released once
    EXPECT_EQ(CachedOrder(cache), (std::vector<IBrmFont*>{&one, &three}));
    EXPECT_EQ(cache.GetFont(2, &got), generalErrItemNotFound);
  }
  // The destructor gives back the cache's references.
  EXPECT_EQ(one.references, 1);
  EXPECT_EQ(two.references, 1);
  EXPECT_EQ(three.references, 1);
}

TEST(DBrmFontCache, CapacityZeroCachesNothing) {
  CountingFont font;
  DBrmFontCache cache(0);
  // A refused add must not keep a reference, so the count stays at 1.
  EXPECT_EQ(cache.AddFont(1, &font), generalErrIndexOutOfRange);
  EXPECT_EQ(font.references, 1);
  EXPECT_EQ(CachedOrder(cache).size(), 0u);
}

TEST(DBrmFontCache, DuplicateKeysFindTheMostRecentOne) {
  CountingFont first, second;
  DBrmFontCache cache(3);
  ASSERT_EQ(cache.AddFont(5, &first), NO_ERROR);
  ASSERT_EQ(cache.AddFont(5, &second), NO_ERROR);
  IBrmFont* got = nullptr;
  ASSERT_EQ(cache.GetFont(5, &got), NO_ERROR);
  EXPECT_EQ(got, &second);
  got->ReleaseFont();
  // Adding a key again replaces nothing: both entries stay, each taking a slot, and the lookup
  // finds the later one.
  EXPECT_EQ(CachedOrder(cache), (std::vector<IBrmFont*>{&first, &second}));
}

TEST(DBrmFontCache, GetCachedFontAtIndexAddsNoReference) {
  CountingFont font;
  DBrmFontCache cache(1);
  ASSERT_EQ(cache.AddFont(1, &font), NO_ERROR);
  IBrmFont* got = nullptr;
  ASSERT_EQ(cache.GetCachedFontAtIndex(0, &got), NO_ERROR);
  EXPECT_EQ(got, &font);
  // Two references are the test's and the cache's; unlike GetFont, reading by index leaves nothing
  // for the caller to release.
  EXPECT_EQ(font.references, 2);
  EXPECT_EQ(cache.Clear(), NO_ERROR);
  EXPECT_EQ(font.references, 1);
  EXPECT_EQ(CachedOrder(cache).size(), 0u);
}

// Random operations against a plain model of the same policy.
TEST(DBrmFontCache, RandomOperationsFollowTheModel) {
  constexpr int kFonts = 6;
  CountingFont fonts[kFonts];
  // Front is least recently used and back is most recently used, matching the index order of the
  // cache.
  std::vector<std::pair<uint32_t, IBrmFont*>> model;
  const size_t capacity = 4;
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // Takes the upper bits, since the lowest bit of such a generator simply alternates and next()
    // % 2 would then follow a fixed pattern. The constant seed makes a failing run repeatable.
    return (seed >> 16) & 0x7FFF;
  };
  {
    DBrmFontCache cache(static_cast<int>(capacity));
    for (int step = 0; step < 2000; ++step) {
      // Eight keys for four slots give both hits and misses, and repeated keys occur as well.
      uint32_t key = next() % 8;
      if (next() % 2 == 0) {
        IBrmFont* font = &fonts[next() % kFonts];
        ASSERT_EQ(cache.AddFont(key, font), NO_ERROR);
        if (model.size() >= capacity) model.erase(model.begin());
        model.emplace_back(key, font);
      } else {
        IBrmFont* got = nullptr;
        BrmResult result = cache.GetFont(key, &got);
        auto it = model.end();
        // Searches from the back so that the newest of several equal keys wins, as in the cache.
        for (auto m = model.rbegin(); m != model.rend(); ++m) {
          if (m->first == key) {
            // base() points one past the element of a reverse iterator, so one step back gives the
            // forward iterator that erase needs.
            it = std::prev(m.base());
            break;
          }
        }
        if (it == model.end()) {
          ASSERT_EQ(result, generalErrItemNotFound);
          ASSERT_EQ(got, nullptr);
        } else {
          ASSERT_EQ(result, NO_ERROR);
          ASSERT_EQ(got, it->second);
          // Copied before the erase, which invalidates the iterator; putting it at the back
          // mirrors the cache's move on a hit.
          auto item = *it;
          model.erase(it);
          model.push_back(item);
          // Returns the caller's reference before the counts are checked below.
          got->ReleaseFont();
        }
      }
      std::vector<IBrmFont*> expected;
      for (const auto& m : model) expected.push_back(m.second);
      ASSERT_EQ(CachedOrder(cache), expected);
      for (int f = 0; f < kFonts; ++f) {
        // One font can sit under several keys, and each entry holds its own reference: a font in
        // two slots must read 3.
        int held = 0;
        for (const auto& m : model) held += m.second == &fonts[f] ? 1 : 0;
        ASSERT_EQ(fonts[f].references, 1 + held);
      }
    }
  }
  // The cache is gone by now, so every font must be back to the test's single reference.
  for (auto& font : fonts) EXPECT_EQ(font.references, 1);
}

}  // namespace
