// Drives the engine through the shared library a program links, and checks that it exports its C
// interface and nothing else.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"
#include "testsupport/ElfSymbols.h"
#include "testsupport/TestSupport.h"

// Copies at most capacity entries but returns the full count it has, so a caller can tell a
// cut-off copy from a complete one.
extern "C" size_t ltn_c_record_layout(size_t* values, size_t capacity);

namespace {

// A C name of the interface, or the one function exported with C++ linkage.
bool Exported(const std::string& name) {
  // With the position fixed at 0, rfind tests the prefix alone and does not search the rest of the
  // name.
  if (name.rfind("ltn_", 0) == 0) return true;
  int status = 0;
  // A name that is not a mangled C++ one gives a null buffer and a status other than 0. The status
  // test comes first in the condition below so that no string is built from null. The buffer comes
  // from malloc, hence free, which accepts null too.
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  const bool selectAll = status == 0 && std::string(plain) == "ltn_file_select_all(ltn_file*, ltn_view_mode)";
  std::free(plain);
  return selectAll;
}

TEST(LtnModule, ExportsOnlyTheInterface) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(officina::test::ReadFileBytes(LTN_MODULE_PATH, &image));
  const std::vector<std::string> names = officina::test::DefinedDynamicSymbols(image);
  for (const std::string& name : names) EXPECT_TRUE(Exported(name)) << "exported: " << name;
  // The loop above would also pass on an empty symbol list, so these names are looked up in the
  // other direction.
  for (const char* function : {"ltn_get_file_instance", "ltn_release_file_instance", "ltn_get_version",
                               "ltn_file_register_callback", "ltn_file_release_memory", "ltn_release_memory",
                               "ltn_file_get_configuration_bool", "ltn_file_set_configuration_bool"}) {
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), function)) << function;
  }
}

TEST(LtnModule, RecordsAreLaidOutAlikeInCAndCxx) {
  // Both arrays pair up by position alone, so a record added here needs its entry at the same
  // place in the C function's array.
  const size_t layout[] = {
      sizeof(ltn_view_mode),
      sizeof(ltn_revision_type),
      sizeof(ofc_rect),
      sizeof(ofc_rgb_value),
      sizeof(ltn_pagination_settings),
      sizeof(ltn_update_command),
      offsetof(ltn_update_command, rect),
      sizeof(ltn_file_signature),
      sizeof(ltn_find_result),
      sizeof(ltn_clipboard),
      offsetof(ltn_clipboard, path),
      sizeof(ltn_click_info),
      offsetof(ltn_click_info, target),
      offsetof(ltn_click_info, textboxId),
      sizeof(ltn_click_region),
      offsetof(ltn_click_region, count),
  };
  size_t fromC[32] = {};
  // The counts are compared first and end the test when they differ, since the entries compared
  // below would no longer correspond.
  ASSERT_EQ(std::size(layout), ltn_c_record_layout(fromC, std::size(fromC)));
  for (size_t index = 0; index < std::size(layout); ++index) EXPECT_EQ(layout[index], fromC[index]) << index;
  EXPECT_EQ(4u, sizeof(ltn_view_mode));
  EXPECT_EQ(3u, sizeof(ofc_rgb_value));
  EXPECT_EQ(32u, sizeof(ltn_pagination_settings));
  EXPECT_EQ(sizeof(void*), sizeof(ltn_click_info::target)) << "the link address is a pointer";
}

void Cursor(bool, void*) {}

TEST(LtnModule, AnInstanceComesAndGoes) {
  const std::string base = officina::test::MakeTempDir();
  setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
  ltn_file* file = nullptr;
  ASSERT_EQ(0u, ltn_get_file_instance(nullptr, officina::test::U16(officina::test::Wide(base)), &file));
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0u, ltn_file_register_callback(file, LTN_CALLBACK_CURSOR_CHANGE,
                                           reinterpret_cast<ltn_callback>(&Cursor), nullptr));
  // A null file and, further down, a null place for the new instance are refused with the same
  // code.
  EXPECT_EQ(0x07370003u, ltn_file_register_callback(nullptr, LTN_CALLBACK_CURSOR_CHANGE,
                                                    reinterpret_cast<ltn_callback>(&Cursor), nullptr));
  EXPECT_EQ(0x07370011u, ltn_file_set_configuration_bool(file, LTN_CONFIGURATION_RENDER_SELECTIONS, false));
  // The release takes the address of the caller's pointer and is expected to null it.
  ltn_release_file_instance(&file);
  EXPECT_EQ(nullptr, file);
  EXPECT_EQ(0x07370003u, ltn_get_file_instance(nullptr, nullptr, nullptr));
  unsetenv("OFFICINA_WORK_DIR");
}

}  // namespace
