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

std::u16string U(const char* text) { return std::u16string(text, text + std::strlen(text)); }
const uint16_t* P(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// Every entry that takes a handle, called with a null one.
TEST(LntrEntries, NullHandle) {
  lntr_file_instance none = nullptr;
  uint16_t buffer[8] = {};
  int32_t i = 0;
  uint32_t u = 0;
  bool flag = false;
  long date = 0;
  ofc_rect rect = {};
  lntr_view_mode mode = LNTR_VIEW_SLIDE;
  lntr_find_status status = LNTR_FIND_FOUND;
  lntr_find_result found = {};
  lntr_find_region region = {};
  lntr_outline_element* tree = nullptr;
  lntr_clipboard clip = {0, P(U("x"))};
  lntr_file_signature signature = {};
  const ofc_rgb_value colour = {1, 2, 3};
  const uint32_t order[1] = {0};
  const std::vector<lntr_result> results = {
      lntr_file_open_file(none, P(U("x")), nullptr, nullptr, nullptr),
      lntr_file_create_file(none, P(U("x")), LNTR_FORMAT_PPT, &signature),
      lntr_file_save_file(none, nullptr),
      lntr_file_save_file_as(none, P(U("x")), false, nullptr),
      lntr_file_copy_file_as(none, P(U("x"))),
      lntr_file_create_single_slide_file(none, 0, P(U("x"))),
      lntr_file_is_file_changed(none, &flag),
      lntr_file_suspend_file(none),
      lntr_file_unsuspend_file(none, P(U("x")), nullptr, &signature),
      lntr_file_recover_suspended_edits(none, P(U("x")), nullptr, &signature),
      lntr_file_abandon_suspended_edits(none, P(U("x")), nullptr, &signature),
      lntr_file_close_suspended_file(none, P(U("x")), nullptr, false),
      lntr_get_document_name(none, buffer, 8, &i),
      lntr_get_document_author(none, buffer, 8, &i),
      lntr_get_document_description(none, buffer, 8, &i),
      lntr_get_document_creation_date(none, &date),
      lntr_get_document_last_saved_date(none, &date),
      lntr_get_slide_count(none, &i),
      lntr_get_slide_title(none, 0, buffer, 8, &i),
      lntr_get_slide_dimensions(none, 0, &i, &i),
      lntr_slide_has_note(none, 0, &flag),
      lntr_get_slide_note(none, 0, buffer, 8, 0, &i),
      lntr_get_slide_outline(none, 0, &tree),
      lntr_file_insert_slide(none, 0),
      lntr_file_duplicate_slide(none, 0),
      lntr_file_delete_slide(none, 0),
      lntr_file_set_slide_order(none, order),
      lntr_file_set_view_buffer(none, LNTR_VIEW_SLIDE, 0, buffer, 1, 1),
      lntr_file_set_canvas_buffer(none, LNTR_VIEW_SLIDE, buffer, 1, 1),
      lntr_file_set_dpi(none, LNTR_VIEW_SLIDE, 72),
      lntr_file_render_slide(none, 0),
      lntr_update_view(none, LNTR_VIEW_OUTLINE, 0, 0, 1, 1),
      lntr_render_slide(none, 0, 0, buffer, 1, 1),
      lntr_set_highlight_color(none, &colour),
      lntr_file_scroll_down(none, LNTR_VIEW_OUTLINE, 1, &i),
      lntr_file_scroll_up(none, LNTR_VIEW_OUTLINE, 1, &i),
      lntr_file_scroll_to_selection(none, LNTR_VIEW_OUTLINE, &rect, &u),
      lntr_file_scroll_to_character_range(none, LNTR_VIEW_OUTLINE, 0, 1, &rect, &u),
      lntr_file_get_top_left_character(none, LNTR_VIEW_OUTLINE, &u),
      lntr_file_get_bottom_right_character(none, LNTR_VIEW_OUTLINE, &u),
      lntr_file_get_character_count(none, LNTR_VIEW_OUTLINE, &u),
      lntr_file_get_slide_character_range(none, LNTR_VIEW_OUTLINE, 0, &u, &u),
      lntr_file_get_plain_text(none, LNTR_VIEW_OUTLINE, 0, buffer, 8, &u),
      lntr_file_get_selectable_range(none, LNTR_VIEW_OUTLINE, 0, &u, &u),
      lntr_file_set_selection(none, LNTR_VIEW_OUTLINE, 0, 0),
      lntr_file_get_selection(none, &mode, &i, &u, &u),
      lntr_file_get_selection_region(none, &rect, &u),
      lntr_file_get_character_range_region(none, LNTR_VIEW_OUTLINE, 0, 1, &rect, &u),
      lntr_file_get_cursor_location(none, &mode, &rect),
      lntr_file_move_insertion_point(none, LNTR_MOVE_UP, 0),
      lntr_file_mouse_down(none, LNTR_VIEW_OUTLINE, LNTR_MOUSE_SINGLE_TAP, 0, 0, &flag),
      lntr_file_mouse_move(none, LNTR_VIEW_OUTLINE, 0, 0, &flag),
      lntr_file_mouse_up(none, LNTR_VIEW_OUTLINE, 0, 0, &flag),
      lntr_file_enter_text(none, P(U("a"))),
      lntr_file_enter_control_character(none, LNTR_CHAR_RETURN, false),
      lntr_file_cut(none, 1, &clip),
      lntr_file_copy(none, 1, &clip),
      lntr_file_paste(none, &clip),
      lntr_file_undo(none),
      lntr_file_redo(none),
      lntr_file_promote(none),
      lntr_file_demote(none),
      lntr_file_is_edit_type_possible(none, LNTR_EDIT_UNDO, &flag),
      lntr_file_initialize_slide_find_replace(none, 0, 0),
      lntr_file_initialize_outline_find_replace(none, 0, 0),
      lntr_file_set_find_replace_parameters(none, P(U("a")), nullptr, 0),
      lntr_file_find_next(none, &status, &found),
      lntr_file_replace(none, &status, &found),
      lntr_file_do_replace_all(none, &status, &i),
      lntr_file_get_found_region(none, &region),
      lntr_file_end_find_replace(none),
      lntr_find(none, P(U("a")), 0, 0, nullptr, nullptr),
      lntr_get_found_regions(none, &i, nullptr),
      lntr_get_found_note_offsets(none, 0, &i, nullptr),
      lntr_stop_find(none),
  };
  for (size_t k = 0; k < results.size(); ++k) EXPECT_EQ(generalErrNULLPointer, results[k]) << "entry " << k;
  EXPECT_EQ(NO_ERROR, lntr_release_memory(none));
  EXPECT_EQ(generalErrObsolete, lntr_open_file());
  lntr_close_file(none);
  lntr_file_close_file(none);
  lntr_free_slide_outline(none, &tree);
  lntr_release_file_instance(nullptr);
  lntr_release_file_instance(&none);
}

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
  uint16_t buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  int32_t needed = -1;
  bool possible = true;
  struct Case {
    const char* what;
    lntr_result got;
    lntr_result want;
  };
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
  EXPECT_EQ(1, needed);
  long date = 5;
  EXPECT_EQ(NO_ERROR, lntr_get_document_creation_date(s.file, &date));
  EXPECT_EQ(0, date);
  EXPECT_EQ(generalErrNULLPointer, lntr_get_document_name(s.file, nullptr, 4, &needed));
}

TEST(LntrEntries, MissingFileLeavesOutputsAlone) {
  Instance s;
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

std::string Render(const lntr_outline_element* array) {
  std::string out;
  for (const lntr_outline_element* e = array; e != nullptr && e->text != nullptr; ++e) {
    for (const uint16_t* c = e->text; *c != 0; ++c) out.push_back(static_cast<char>(*c));
    if (e->children != nullptr) out += "(" + Render(e->children) + ")";
    if ((e + 1)->text != nullptr) out += ",";
  }
  return out;
}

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
  lntr_outline_element* tree = reinterpret_cast<lntr_outline_element*>(1);
  EXPECT_EQ(NO_ERROR, lanternarium::BuildOutlineTree(nullptr, 0, &tree, lanternarium::DefaultOutlineAllocator()));
  EXPECT_EQ(nullptr, tree);
}

int allocationsLeft = 0;
void* FailingAllocate(size_t bytes) { return allocationsLeft-- > 0 ? std::malloc(bytes) : nullptr; }
void* FailingReallocate(void* block, size_t bytes) { return allocationsLeft-- > 0 ? std::realloc(block, bytes) : nullptr; }

TEST(LntrOutline, AnAllocationFailingMidwayLeavesAFreeableTree) {
  const std::vector<Item> items = {{"T", 0, 0}, {"a", 1, 1}, {"b", 2, 1}, {"c", 3, 1}, {"d", 1, 1}};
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
