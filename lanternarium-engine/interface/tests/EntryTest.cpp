/*
 * Checks C entry points of the engine, some static conversions and the outline tree builder. Tests
 * that need an instance create one on a temporary folder and call it with no presentation open, so
 * they pin which result comes back and which outputs keep their old values. The outline tests turn
 * a flat list of items into the builder's input, then either render the nested tree to a short
 * string or only build and free it. The failing allocators draw on one global budget, which has to
 * be set before each build.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lanternarium-engine/interface/DLNTREngine.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/interface/OutlineTree.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace {

using lanternarium::DLNTREngineBase;

// Widens byte by byte, so the text must be ASCII; a multi-byte UTF-8 character would become one
// unit per byte.
std::u16string U(const char* text) { return std::u16string(text, text + std::strlen(text)); }
// The pointer aims into the string and is good only while that string lives. P(U("x")) works as a
// call argument because the temporary lasts until the whole call expression ends.
const uint16_t* P(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// Owns one engine instance for the length of a test. A constructor cannot use ASSERT, so a failed
// creation is only recorded and the test body still runs, possibly with a null file.
struct Instance {
  Instance() : folder(officina::test::MakeTempDir()) {
    const std::u16string wide(folder.begin(), folder.end());
    EXPECT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, P(wide), &file));
  }
  ~Instance() { lntr_release_file_instance(&file); }
  std::string folder;
  lntr_file_instance file = nullptr;
};

// Each argument check, with no presentation open.
TEST(LntrEntries, ArgumentChecks) {
  Instance s;
  ASSERT_NE(nullptr, s.file);
  // The sevens here and the -1 below are markers: they differ from what a successful call would
  // plausibly store, so a write by a refused call shows up in the checks after the loop.
  uint16_t buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  int32_t needed = -1;
  bool possible = true;
  struct Case {
    const char* what;
    lntr_result got;
    lntr_result want;
  };
  // The calls run in this order while the array is being built; the loop below only compares
  // stored results. Index 0x10000 is 65536, the first value that no longer fits 16 bits. Inserting
  // there gives generalErrInvalidParameter, while index 0 gives ssActionErrInvalidParam, so the
  // range check comes before the check for an open presentation.
  const Case cases[] = {
      {"view mode 3", lntr_file_set_view_buffer(s.file, static_cast<lntr_view_mode>(3), 0, buffer, 1, 1),
       generalErrInvalidParameter},
      {"dpi mode 3", lntr_file_set_dpi(s.file, static_cast<lntr_view_mode>(3), 72), generalErrInvalidParameter},
      {"update slide view", lntr_update_view(s.file, LNTR_VIEW_SLIDE, 0, 0, 1, 1), generalErrInvalidParameter},
      {"title index 0x10000", lntr_get_slide_title(s.file, 0x10000, buffer, 8, &needed), generalErrInvalidParameter},
      {"dimensions index 0x10000", lntr_get_slide_dimensions(s.file, 0x10000, nullptr, nullptr),
       generalErrInvalidParameter},
      {"insert index 0x10000", lntr_file_insert_slide(s.file, 0x10000), generalErrInvalidParameter},
      {"insert without presentation", lntr_file_insert_slide(s.file, 0), ssActionErrInvalidParam},
      {"edit kind 7", lntr_file_is_edit_type_possible(s.file, static_cast<lntr_conditional_edit_type>(7), &possible),
       generalErrInvalidParameter},
      {"direction 6", lntr_file_move_insertion_point(s.file, static_cast<lntr_move_direction_type>(6), 0),
       generalErrInvalidParameter},
      {"empty search", lntr_file_set_find_replace_parameters(s.file, P(U("")), nullptr, 0),
       generalErrInvalidParameter},
      {"control character 4", lntr_file_enter_control_character(s.file, static_cast<lntr_control_char>(4), false),
       NO_ERROR},
      {"scroll in slide view", lntr_file_scroll_down(s.file, LNTR_VIEW_SLIDE, 1, nullptr), generalErrInvalidParameter},
      {"selectable range in slide view", lntr_file_get_selectable_range(s.file, LNTR_VIEW_SLIDE, 0, nullptr, nullptr),
       ssActionErrInvalidParam},
      {"top left mode 3", lntr_file_get_top_left_character(s.file, static_cast<lntr_view_mode>(3), nullptr),
       ssViewErrIndexOutOfRange},
      {"slide count without presentation", lntr_get_slide_count(s.file, &needed), ssActionErrInvalidParam},
      {"title capacity 0", lntr_get_slide_title(s.file, 0, buffer, 0, &needed), generalErrInvalidParameter},
      {"render without buffer", lntr_file_render_slide(s.file, 0), NO_ERROR},
      {"detach nothing", lntr_file_set_view_buffer(s.file, LNTR_VIEW_NOTES, 0, nullptr, 0, 0), NO_ERROR},
      {"create format 2", lntr_file_create_file(s.file, P(U("x.pptx")), LNTR_FORMAT_PPTX_ENCRYPTED, nullptr),
       generalErrNULLPointer},
      {"set slide order null without presentation", lntr_file_set_slide_order(s.file, nullptr),
       ssActionErrInvalidParam},
      {"document name capacity 0", lntr_get_document_name(s.file, buffer, 0, &needed), generalErrInvalidParameter},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, c.got) << c.what;
  // Starts as true, so false proves that the call stores an answer even though it also returns an
  // error.
  EXPECT_FALSE(possible) << "edit kind 7 reports false";
  EXPECT_EQ(7, buffer[0]) << "a refused buffer is not written";
  EXPECT_EQ(-1, needed);
}

TEST(LntrEntries, DocumentPropertiesBeforeAnyOpen) {
  Instance s;
  uint16_t buffer[4] = {9, 9, 9, 9};
  int32_t needed = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_document_name(s.file, buffer, 4, &needed));
  EXPECT_EQ(0, buffer[0]);
  // The needed size counts the terminator: an empty name still needs one unit.
  EXPECT_EQ(1, needed);
  long date = 5;
  EXPECT_EQ(NO_ERROR, lntr_get_document_creation_date(s.file, &date));
  EXPECT_EQ(0, date);
  // A null buffer with a capacity of 4 is reported as a null pointer, whereas a real buffer with
  // capacity 0 is an invalid parameter in ArgumentChecks.
  EXPECT_EQ(generalErrNULLPointer, lntr_get_document_name(s.file, nullptr, 4, &needed));
}

TEST(LntrEntries, MissingFileLeavesOutputsAlone) {
  Instance s;
  // 11 and 12 are arbitrary marks; the id must still be 11 after the failed open.
  lntr_file_signature signature = {11, 12};
  lntr_file_format_type format = LNTR_FORMAT_UNKNOWN;
  const std::string path = s.folder + "/absent.ppt";
  const std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(vfileErrFileNotFound, lntr_file_open_file(s.file, P(wide), nullptr, &signature, &format));
  EXPECT_EQ(11u, signature.id);
  EXPECT_EQ(LNTR_FORMAT_UNKNOWN, format);
}

TEST(LntrEntries, Version) {
  uint16_t version[5];
  uint16_t build[8];
  int32_t versionNeeded = 0;
  int32_t buildNeeded = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_version(version, 5, &versionNeeded, build, 8, &buildNeeded));
  EXPECT_EQ(U("2.4."), std::u16string(reinterpret_cast<char16_t*>(version)));
  EXPECT_EQ(10, versionNeeded);
  EXPECT_EQ(U("138"), std::u16string(reinterpret_cast<char16_t*>(build)));
  EXPECT_EQ(4, buildNeeded);
  EXPECT_EQ(generalErrInvalidParameter, lntr_get_version(version, 0, nullptr, nullptr, 0, nullptr));
}

TEST(LntrEntries, Conversions) {
  // The two lowest bits trade places, so 1 becomes 2 and 2 becomes 1. Higher bits are dropped,
  // which is why 0xFF gives 3.
  EXPECT_EQ(2u, DLNTREngineBase::ExchangeNavigationBits(1));
  EXPECT_EQ(1u, DLNTREngineBase::ExchangeNavigationBits(2));
  EXPECT_EQ(3u, DLNTREngineBase::ExchangeNavigationBits(0xFF));
  EXPECT_EQ(1u, DLNTREngineBase::TapKindOf(LNTR_MOUSE_SINGLE_TAP));
  EXPECT_EQ(2u, DLNTREngineBase::TapKindOf(LNTR_MOUSE_DOUBLE_TAP));
  EXPECT_EQ(3u, DLNTREngineBase::TapKindOf(LNTR_MOUSE_TRIPLE_TAP));
  EXPECT_EQ(0u, DLNTREngineBase::TapKindOf(static_cast<lntr_mouse_flags>(3)));
  EXPECT_EQ(-1, DLNTREngineBase::ConvertToNativeEditType(static_cast<lntr_conditional_edit_type>(7)));
}

TEST(LntrEntries, RegionsReadTheirCapacity) {
  const DRect region[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  ofc_rect rects[2] = {};
  // The count goes in as the capacity of rects. One slot for two rectangles is refused as a whole
  // instead of being filled with the first.
  uint32_t count = 1;
  EXPECT_EQ(generalErrInvalidParameter, lanternarium::CopyRegion(region, 2, rects, &count));
  EXPECT_EQ(0, rects[0].x) << "nothing written";
  EXPECT_EQ(generalErrInvalidParameter, lanternarium::CopyRegion(region, 2, rects, nullptr));
  count = 2;
  EXPECT_EQ(NO_ERROR, lanternarium::CopyRegion(region, 2, rects, &count));
  EXPECT_EQ(5, rects[1].x);
  EXPECT_EQ(8, rects[1].height);
}

// Outline trees.
struct Item {
  const char* text;
  int32_t level;
  uint32_t block;
};

// Writes siblings separated by commas and children in parentheses, so a with child b, followed by
// c, reads "a(b),c". An array ends at the element whose text is null, which is also why looking at
// e + 1 stays within the array. It recurses once per level and narrows each unit to a char, so it
// suits small ASCII trees.
std::string Render(const lntr_outline_element* array) {
  std::string out;
  for (const lntr_outline_element* e = array; e != nullptr && e->text != nullptr; ++e) {
    for (const uint16_t* c = e->text; *c != 0; ++c) out.push_back(static_cast<char>(*c));
    if (e->children != nullptr) out += "(" + Render(e->children) + ")";
    if ((e + 1)->text != nullptr) out += ",";
  }
  return out;
}

// Holds the builder's input together with the strings it points to. Both vectors get their full
// size before any address is taken and must not grow afterwards, or the text pointers in data
// would dangle. A copy would still point at the strings of its source.
struct Outline {
  explicit Outline(const std::vector<Item>& items) : data(items.size()), texts(items.size()) {
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(NO_ERROR, texts[i].SetString(items[i].text, VString::kUnknown, VString::kEncodingUTF8));
      data[i].text = &texts[i];
      data[i].level = items[i].level;
      data[i].textBlock = items[i].block;
    }
  }
  std::vector<lanternarium::SlideOutlineData> data;
  std::vector<VString> texts;
};

TEST(LntrOutline, TreeByDepthAndBlock) {
  struct TreeCase {
    std::vector<Item> items;
    const char* tree;
  };
  // In the first case b is deeper than a and in the same block, so it becomes a's child, and c at
  // level 1 returns to a's array. In the third, x is back at the title's level, which ends the
  // tree: y is lost as well, although its own level would fit. In the fourth, a is shallower than
  // the title and is left out.
  const TreeCase cases[] = {
      {{{"T", 0, 0}, {"a", 1, 1}, {"b", 2, 1}, {"c", 1, 1}}, "T(a(b),c)"},
      {{{"T", 0, 0}, {"a", 1, 1}, {"b", 2, 2}}, "T(a,b)"},  // another block below the top: a sibling
      {{{"T", 0, 0}, {"a", 1, 1}, {"x", 0, 1}, {"y", 1, 1}}, "T(a)"},  // leftovers dropped
      {{{"T", 2, 0}, {"a", 1, 1}}, "T"},
      {{{"T", 0, 0}}, "T"},
  };
  for (const TreeCase& c : cases) {
    Outline outline(c.items);
    lntr_outline_element* tree = nullptr;
    ASSERT_EQ(NO_ERROR, lanternarium::BuildOutlineTree(outline.data.data(), static_cast<int32_t>(outline.data.size()),
                                                       &tree, lanternarium::DefaultOutlineAllocator()));
    EXPECT_EQ(c.tree, Render(tree));
    EXPECT_EQ(nullptr, tree[1].text) << "the top array ends with a null element";
    lanternarium::FreeOutlineTree(&tree);
    EXPECT_EQ(nullptr, tree);
  }
  // A non-null junk value, so the check proves that the builder stores null for an empty list
  // rather than leaving the pointer alone.
  lntr_outline_element* tree = reinterpret_cast<lntr_outline_element*>(1);
  EXPECT_EQ(NO_ERROR, lanternarium::BuildOutlineTree(nullptr, 0, &tree, lanternarium::DefaultOutlineAllocator()));
  EXPECT_EQ(nullptr, tree);
}

// Number of allocator calls that may still succeed. It is global because the allocator is a pair
// of plain functions with no context argument. With 2, two calls succeed and the later ones fail,
// since the count then stays at or below zero.
int allocationsLeft = 0;
void* FailingAllocate(size_t bytes) { return allocationsLeft-- > 0 ? std::malloc(bytes) : nullptr; }
// On failure the old block is left allocated, as with realloc itself, so its owner still has to
// free it.
void* FailingReallocate(void* block, size_t bytes) { return allocationsLeft-- > 0 ? std::realloc(block, bytes) : nullptr; }

TEST(LntrOutline, AnAllocationFailingMidwayLeavesAFreeableTree) {
  const std::vector<Item> items = {{"T", 0, 0}, {"a", 1, 1}, {"b", 2, 1}, {"c", 3, 1}, {"d", 1, 1}};
  // Moves the failure point one call further each round, from the very first allocation on. Either
  // result is accepted because the number of allocations is not fixed here; what matters is that
  // the tree can be freed after both.
  for (int budget = 0; budget < 12; ++budget) {
    Outline outline(items);
    allocationsLeft = budget;
    lntr_outline_element* tree = nullptr;
    const BrmResult result = lanternarium::BuildOutlineTree(outline.data.data(), 5, &tree,
                                                            {FailingAllocate, FailingReallocate});
    EXPECT_TRUE(result == NO_ERROR || result == generalErrMemoryError) << budget;
    lanternarium::FreeOutlineTree(&tree);  // ASan reports any leak or double free
  }
}

// Each item is one level below the one before, giving a chain 20000 deep. Recursion per level
// while building or freeing could exhaust the stack. Render is not called here because it does
// recurse.
TEST(LntrOutline, DeepOutlineNeedsNoFramePerLevel) {
  std::vector<Item> items;
  for (int32_t depth = 0; depth < 20000; ++depth) items.push_back({"x", depth, depth == 0 ? 0u : 1u});
  Outline outline(items);
  lntr_outline_element* tree = nullptr;
  ASSERT_EQ(NO_ERROR, lanternarium::BuildOutlineTree(outline.data.data(), static_cast<int32_t>(items.size()), &tree,
                                                     lanternarium::DefaultOutlineAllocator()));
  lanternarium::FreeOutlineTree(&tree);
}

}  // namespace
