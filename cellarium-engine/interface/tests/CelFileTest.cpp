/*
 * Tests the life of a cel_file and the settings it carries: defaults, working folder, options,
 * locale, overlay strings and version text, plus the font manager, system locale and canvas of the
 * OS layer. The fixture makes one instance per test and wants the live count back at zero after
 * releasing it. Tests without the fixture manage instances themselves, since they watch what
 * happens between the first and the last one. Two process-wide values, the active configuration
 * and g_current_wb, are dirtied before calls and must be null after them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "cellarium-engine/calc/LinuxCelLocale.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/os/OsLayer.h"
#include "platform/canvas/ICanvas.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::Wide;
using officina::test::U16;

// Leaves garbage in the per-call state, so that a call that forgets to clear it is seen.
cel_file_configuration g_stray_configuration{1, 1, 1};
// Both globals get the address of one static object, so they are not null and stay valid as
// addresses. As a workbook that address means nothing: it serves the null check in
// ExpectNoCallState and must not be read as an xls_file.
void LeaveStrayState() {
  cel_config_set_active_configuration(&g_stray_configuration);
  g_current_wb = reinterpret_cast<xls_file*>(&g_stray_configuration);
}

// Besides the two pointers, three options are read with no configuration active and must give
// false. The stray configuration holds 1 in its fields, so a leftover one does not pass for the
// cleared state.
void ExpectNoCallState() {
  EXPECT_EQ(nullptr, cel_config_get_active_configuration());
  EXPECT_EQ(nullptr, g_current_wb);
  for (cel_configuration_types option : {CEL_CONFIG_SELECTION_FILL, CEL_CONFIG_SWAP_CELLS, CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS})
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(option));
}

class CelFileTest : public ::testing::Test {
 protected:
  // An assertion that fails here makes gtest skip the test body, so the tests can use file without
  // checking it for null first.
  void SetUp() override {
    // The font manager scans a fallback folder when it is made: an empty one of the test's own.
    setenv("OFFICINA_FALLBACK_FONT_DIR", officina::test::MakeTempDir().c_str(), 1);
    work = officina::test::MakeTempDir();
    ASSERT_EQ(NO_ERROR, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  }
  // The count is taken after the release, so a test that makes further instances has to release
  // them before it ends.
  void TearDown() override {
    cel_release_file_instance(&file);
    EXPECT_EQ(0u, cel_os_live_instances());
  }
  // Kept as a member because NewInstanceDefaults compares the instance's working_directory with
  // it.
  std::string work;
  cel_file* file = nullptr;
};

// Holds one entry point wrapped to take just the instance, so that calls with different arguments
// run through the same loop.
struct EntryCase {
  const char* name;
  std::function<cel_result(cel_file*)> call;
  // Expected code for a null instance. It differs per call: cel_release_memory accepts null with
  // NO_ERROR, the other four refuse it.
  cel_result on_null;
};

// Each entry point runs twice, with null and with the live instance. The stray state is set again
// before the second run, because the first has just cleared it and a second call that forgot to
// clear would go unseen.
TEST_F(CelFileTest, EveryEntryPointChecksItsInstanceAndClearsTheCallState) {
  uint8_t value = 0;
  // UTF-16 units written out one by one; the closing 0 ends the string "/x".
  const uint16_t path[] = {'/', 'x', 0};
  const EntryCase cases[] = {
      {"cel_locale_set", [](cel_file* f) { return cel_locale_set(f, 0); }, generalErrNULLPointer},
      {"cel_locale_load_overlay_string_file",
       [&](cel_file* f) { return cel_locale_load_overlay_string_file(f, path); }, generalErrNULLPointer},
      {"cel_file_get_configuration_bool", [&](cel_file* f) { return cel_file_get_configuration_bool(f, 1, &value); },
       generalErrNULLPointer},
      {"cel_file_set_configuration_bool", [](cel_file* f) { return cel_file_set_configuration_bool(f, 1, 1); },
       generalErrNULLPointer},
      {"cel_release_memory", [](cel_file* f) { return cel_release_memory(f); }, NO_ERROR},
  };
  for (const EntryCase& c : cases) {
    // Adds the entry point's name to a failure, since the expectations below are the same lines
    // for each row.
    SCOPED_TRACE(c.name);
    LeaveStrayState();
    EXPECT_EQ(c.on_null, c.call(nullptr));
    ExpectNoCallState();
    LeaveStrayState();
    // The path names no file: the loader's code comes back.
    EXPECT_EQ(c.name == std::string("cel_locale_load_overlay_string_file") ? vfileErrFileNotFound : NO_ERROR,
              c.call(file));
    ExpectNoCallState();
  }
  // Making and releasing an instance must clear the state as well, even when they are given null
  // and have nothing to work on.
  LeaveStrayState();
  EXPECT_EQ(generalErrNULLPointer, cel_get_file_instance(nullptr, nullptr, nullptr));
  ExpectNoCallState();
  LeaveStrayState();
  cel_release_file_instance(nullptr);
  ExpectNoCallState();
  // Here the instance is good and the other pointer is null, which must be refused with the same
  // code as a null instance.
  EXPECT_EQ(generalErrNULLPointer, cel_locale_load_overlay_string_file(file, nullptr));
  EXPECT_EQ(generalErrNULLPointer, cel_file_get_configuration_bool(file, 1, nullptr));
}

TEST_F(CelFileTest, NewInstanceDefaults) {
  EXPECT_EQ(kCelDefaultDpi, file->dpi);
  ASSERT_NE(nullptr, file->locale);
  EXPECT_EQ('.', file->locale->decimal_separator);
  EXPECT_EQ(nullptr, file->workbook);
  EXPECT_EQ(0u, file->journal_id);
  ASSERT_NE(nullptr, file->mem.alloc);
  // The one instance is the fixture's own; an instance left over from an earlier test would raise
  // the count.
  EXPECT_EQ(1u, cel_os_live_instances());
  // The caller's folder is private already: it is used as it is.
  EXPECT_EQ(Wide(work), std::u16string(reinterpret_cast<char16_t*>(file->working_directory)));
}

// Covers fresh values, normalising of what is set, and the option that is locked while a workbook
// is attached.
TEST_F(CelFileTest, ConfigurationOptions) {
  const struct {
    uint32_t option;
    // Value expected before anything is set. Option 2 starts at 1; the numbers 0 and 4 can be read
    // and give 0.
    uint8_t fresh;
  } options[] = {{1, 0}, {2, 1}, {3, 0}, {4, 0}, {0, 0}};
  for (const auto& o : options) {
    SCOPED_TRACE(o.option);
    // Starts as neither 0 nor 1, so a call that returns NO_ERROR without writing the result fails
    // the comparison.
    uint8_t value = 0xEE;
    ASSERT_EQ(NO_ERROR, cel_file_get_configuration_bool(file, o.option, &value));
    EXPECT_EQ(o.fresh, value);
  }
  // Reading option 4 succeeds in the loop above, but setting it is refused.
  EXPECT_EQ(generalErrInvalidParameter, cel_file_set_configuration_bool(file, 4, 1));
  // A value other than 0 is stored as 1: 7 goes in and 1 is read back below.
  ASSERT_EQ(NO_ERROR, cel_file_set_configuration_bool(file, 1, 7));
  uint8_t value = 0;
  ASSERT_EQ(NO_ERROR, cel_file_get_configuration_bool(file, 1, &value));
  EXPECT_EQ(1, value);
  // Swapping is fixed while a document is open; the others are not.
  ASSERT_EQ(NO_ERROR, cel_file_set_configuration_bool(file, 2, 0));
  // Any non-null pointer serves as the open document here; this one is the address of a local
  // byte, not a workbook.
  file->workbook = reinterpret_cast<xls_file*>(&value);
  EXPECT_EQ(generalErrInvalidParameter, cel_file_set_configuration_bool(file, 2, 1));
  EXPECT_EQ(NO_ERROR, cel_file_set_configuration_bool(file, 3, 1));
  // Must go back to null before TearDown, or the release would be handed the local byte as the
  // instance's workbook. The read below then shows that the refused set left option 2 at 0.
  file->workbook = nullptr;
  ASSERT_EQ(NO_ERROR, cel_file_get_configuration_bool(file, 2, &value));
  EXPECT_EQ(0, value);
  ExpectNoCallState();
}

TEST_F(CelFileTest, LocaleTypes) {
  ASSERT_EQ(NO_ERROR, cel_locale_set(file, ofc_locale_germany));
  EXPECT_EQ(',', file->locale->decimal_separator);
  // A copy of the struct, taken so that the refused types 9 and -1 can be shown to leave the
  // locale byte for byte as it was, pointers included.
  xls_locale before = *file->locale;
  EXPECT_EQ(generalErrInvalidParameter, cel_locale_set(file, 9));
  EXPECT_EQ(generalErrInvalidParameter, cel_locale_set(file, -1));
  EXPECT_EQ(0, std::memcmp(&before, file->locale, sizeof before));
  EXPECT_EQ(NO_ERROR, cel_locale_set(file, ofc_locale_united_states));
  EXPECT_EQ('.', file->locale->decimal_separator);
}

// Loads three files in turn: one for the component "cel", one for "ltn" and a malformed one. After
// the first, true_word must stay WAHR.
TEST_F(CelFileTest, LocalisationFileReplacesTheWords) {
  ASSERT_EQ(NO_ERROR, cel_locale_set(file, ofc_locale_germany));
  const std::string dir = officina::test::MakeTempDir();
  // Writes a one-component localisation file around the given body and returns its path as UTF-16.
  // The callers keep that string in a named variable, so the pointer they pass stays good during
  // the load.
  auto write = [&](const std::string& name, const std::string& component, const std::string& body) {
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    fprintf(f, "<localization component=\"%s\" locale=\"de_DE\">%s</localization>", component.c_str(), body.c_str());
    fclose(f);
    return Wide(path);
  };
  const std::u16string german = write("cel_de_DE.xml", "cel", "<string id=\"true\">WAHR</string>");
  ASSERT_EQ(NO_ERROR, cel_locale_load_overlay_string_file(file, U16(german)));
  ASSERT_NE(nullptr, file->locale->true_word);
  EXPECT_EQ(std::u16string(u"WAHR"), reinterpret_cast<const char16_t*>(file->locale->true_word));
  EXPECT_EQ(',', file->locale->decimal_separator);  // the regional formats stay

  // A file for another component loads with NO_ERROR, yet VRAI must not replace the word; the last
  // check of the test proves it.
  const std::u16string words = write("ltn_de_DE.xml", "ltn", "<string id=\"true\">VRAI</string>");
  EXPECT_EQ(NO_ERROR, cel_locale_load_overlay_string_file(file, U16(words)));
  // The inner string element sits inside another one, which the loader rejects with a code of its
  // own.
  const std::u16string broken = write("bad.xml", "cel", "<string id=\"true\"><string/></string>");
  EXPECT_EQ(0x07373801u, cel_locale_load_overlay_string_file(file, U16(broken)));
  EXPECT_EQ(std::u16string(u"WAHR"), reinterpret_cast<const char16_t*>(file->locale->true_word));
}

// Capacities and needed sizes count the closing zero: "106" needs 4. The text needs 11 but has
// room for 4, so it is cut to "2.4" and its zero, and the call still succeeds.
TEST(CelVersion, TextAndBuildNumber) {
  uint16_t text[4];
  uint16_t build[8];
  uint32_t text_needed = 0, build_needed = 0;
  ASSERT_EQ(NO_ERROR, cel_get_version(text, 4, &text_needed, build, 8, &build_needed));
  EXPECT_EQ(u"2.4", std::u16string(reinterpret_cast<char16_t*>(text)));
  EXPECT_EQ(11u, text_needed);
  EXPECT_EQ(u"106", std::u16string(reinterpret_cast<char16_t*>(build)));
  EXPECT_EQ(4u, build_needed);
  // build is not initialised above, so zeros from index 3 to 7 show that the call fills the rest
  // of the buffer.
  for (int k = 3; k < 8; ++k) EXPECT_EQ(0, build[k]);
  // With null buffers of capacity 0 the call just reports the size; a null pointer for the build
  // size is accepted too.
  EXPECT_EQ(NO_ERROR, cel_get_version(nullptr, 0, &text_needed, nullptr, 0, nullptr));
  EXPECT_EQ(11u, text_needed);
}

TEST(CelInstance, WorkingFolderIsResolvedOrRefused) {
  const std::string shared = officina::test::MakeTempDir();
  // chmod sets the mode exactly, while a mode given to mkdir is cut by the umask. World-writable
  // with the sticky bit is the mode of a shared folder such as /tmp.
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  cel_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, cel_get_file_instance(nullptr, U16(Wide(shared)), &file));
  // In a shared folder the instance works in a subfolder named after the effective user: for user
  // 1000 it is Cellarium-1000.
  const std::string inside = shared + "/Cellarium-" + std::to_string(::geteuid());
  EXPECT_EQ(Wide(inside), std::u16string(reinterpret_cast<char16_t*>(file->working_directory)));
  cel_release_file_instance(&file);
  // Someone else's folder in its place: the instance is handed out with the failure and released.
  ASSERT_EQ(0, ::chmod(inside.c_str(), 0777));
  EXPECT_EQ(vfileErrFileAccesDenied, cel_get_file_instance(nullptr, U16(Wide(shared)), &file));
  // A failed call can still hand out an instance, which counts as live; the caller has to release
  // it as after a success.
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(1u, cel_os_live_instances());
  cel_release_file_instance(&file);
  EXPECT_EQ(nullptr, file);
  EXPECT_EQ(0u, cel_os_live_instances());
}

// Follows the shared objects through three instances: two that overlap and one made after both are
// gone.
TEST(CelInstance, FontManagerIsSharedAndReleasedWithTheLastInstance) {
  setenv("OFFICINA_FALLBACK_FONT_DIR", officina::test::MakeTempDir().c_str(), 1);
  const std::string first_folder = officina::test::MakeTempDir();
  const std::string second_folder = officina::test::MakeTempDir();
  cel_file* first = nullptr;
  cel_file* second = nullptr;
  ASSERT_EQ(NO_ERROR, cel_get_file_instance(U16(Wide(first_folder)), nullptr, &first));
  ASSERT_EQ(NO_ERROR, cel_get_file_instance(U16(Wide(second_folder)), nullptr, &second));
  EXPECT_EQ(first_folder, first->font_folder);
  IBrmFontManager* a = nullptr;
  IBrmFontManager* b = nullptr;
  ASSERT_EQ(NO_ERROR, cel_os_get_font_mgr(first->font_folder, &a));
  ASSERT_EQ(NO_ERROR, cel_os_get_font_mgr(second->font_folder, &b));
  // The second instance names another folder but gets the same manager, which keeps the path it
  // was first made with.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(first_folder.c_str(), static_cast<DFontManagerOrla*>(b)->GetFontPath());
  // The locale of the system is made on demand and goes with the last instance too.
  xls_locale* system_locale = nullptr;
  ASSERT_EQ(NO_ERROR, cel_os_get_locale(&system_locale));
  cel_release_file_instance(&first);
  // One instance is still alive, so the shared locale must survive the release of the first.
  EXPECT_NE(nullptr, g_os_locale);
  cel_release_file_instance(&second);
  EXPECT_EQ(nullptr, g_os_locale);
  // A new first instance gets a new manager, as the path of the second folder shows. b is fetched
  // again because the pointer from before belongs to the old manager.
  ASSERT_EQ(NO_ERROR, cel_get_file_instance(U16(Wide(second_folder)), nullptr, &second));
  ASSERT_EQ(NO_ERROR, cel_os_get_font_mgr(second->font_folder, &b));
  EXPECT_STREQ(second_folder.c_str(), static_cast<DFontManagerOrla*>(b)->GetFontPath());
  cel_release_file_instance(&second);
}

// The canvas is asked for without any cel_file, at two pixel depths.
TEST(CelInstance, CanvasOfItsOwn) {
  setenv("OFFICINA_FALLBACK_FONT_DIR", officina::test::MakeTempDir().c_str(), 1);
  const DRect rect{0, 0, 30, 20};
  for (unsigned short depth : {32, 16}) {
    SCOPED_TRACE(depth);
    ICanvas* canvas = nullptr;
    ASSERT_EQ(NO_ERROR, cel_os_get_canvas(&rect, depth, &canvas));
    unsigned char* pixels = nullptr;
    unsigned stride = 0;
    ASSERT_EQ(NO_ERROR, cel_os_get_canvas_data(canvas, &pixels, &stride));
    EXPECT_NE(nullptr, pixels);
    // The lower bound is the bytes of one row of 30 pixels: 120 at depth 32 and 60 at depth 16. A
    // longer row, padded for alignment, passes as well.
    EXPECT_GE(stride, 30u * depth / 8);
    canvas->ReleaseCanvas();
  }
  EXPECT_EQ(generalErrNULLPointer, cel_os_get_canvas(nullptr, 32, nullptr));
  // No instance was made here whose release could end the OS layer, so the test shuts it down
  // itself.
  cel_os_shutdown();
}

}  // namespace
