// Drives the engine through the shared library a program links, and checks that it exports its C
// interface, the glyph kit and the diagnostic formatters, and nothing else.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "testsupport/ElfSymbols.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::DefinedDynamicSymbols;
using officina::test::Wide;

// Checks the exported surface of the built library and then uses the library through its C
// interface. The first test reads the module's image, lists its defined dynamic symbols and passes
// each to Exported, which matches C names by prefix and C++ names after demangling. It then looks
// the other way, for names that have to be present. The second test creates an instance, reads an
// option, provokes two refusals and releases the instance.
bool StartsWithOneOf(const std::string& name, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// C names by prefix; C++ names (the formatter classes and dump functions) by their demangled prefix.
bool Exported(const std::string& name) {
  if (StartsWithOneOf(name, {"cel_", "brm_glyph_", "brmbit_", "str_hexdump", "xls_opcode_str", "xls_border_type_str",
                             "xls_halign_str", "xls_valign_str"})) {
    return true;
  }
  int status = 0;
  // A C name outside the list does not demangle: plain is then null and status nonzero, so status
  // is tested before plain becomes a std::string.
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  const bool formatter =
      status == 0 && StartsWithOneOf(plain, {"dbg_", "xlsdbg_", "celdbg_", "xls_dump_", "xls_expr_dump("});
  std::free(plain);
  return formatter;
}

TEST(CelModule, ExportsOnlyTheCInterfaceTheGlyphKitAndTheFormatters) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(officina::test::ReadFileBytes(CEL_MODULE_PATH, &image));
  const std::vector<std::string> names = DefinedDynamicSymbols(image);
  // An empty symbol list would let the loop below pass without checking a name.
  EXPECT_GT(names.size(), 5u);
  for (const std::string& name : names) EXPECT_TRUE(Exported(name)) << "exported: " << name;
  for (const char* kit : {"brm_glyph_cache_init", "brm_glyph_render", "brmbit_draw_glyph", "brmbit_get_pixel",
                          "str_hexdump", "xls_opcode_str", "cel_get_selection"}) {
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), kit)) << kit;
  }
  // These names are still mangled, with a length before the class name (10xlsdbg_ref), so the
  // search is for a substring.
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name.find("xlsdbg_ref") != std::string::npos;
  })) << "the formatter classes";
}

TEST(CelModule, InstanceThroughTheLibrary) {
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  // The temporary from Wide lives just until the call returns.
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, reinterpret_cast<const uint16_t*>(Wide(work).c_str()), &file));
  ASSERT_NE(nullptr, file);
  uint8_t value = 0;
  ASSERT_EQ(0u, cel_file_get_configuration_bool(file, CEL_OPTION_SWAP_CELLS, &value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(0x07370004u, cel_locale_set(file, 9));
  EXPECT_EQ(0x07370003u, cel_locale_set(nullptr, 0));
  uint16_t version[16];
  uint32_t needed = 0;
  ASSERT_EQ(0u, cel_get_version(version, 16, &needed, nullptr, 0, nullptr));
  EXPECT_EQ(u"2.4.13.106", std::u16string(reinterpret_cast<char16_t*>(version)));
  // Release takes the pointer's address and sets it to null.
  cel_release_file_instance(&file);
  EXPECT_EQ(nullptr, file);
}

}  // namespace
