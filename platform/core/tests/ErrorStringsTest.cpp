/*
 * Compares the error texts with a fixture of codes and names and with a second statement of the
 * fallback rules. In a code 0x0737MMNN, MM is the module and NN the index. A named code gives its
 * name, an unnamed one a text made from its module's group or its low 16 bits, and a number
 * outside that range a Linux error text. The later tests cover the native function and the single
 * table functions, which know fewer names or groups.
 */
#include "platform/core/ErrorStrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

// Every named code and its name, one "0x0737MMNN name" line each, kept apart from the library's
// own table so that a slip in either shows up here.
std::map<uint32_t, std::string> LoadNames() {
  std::map<uint32_t, std::string> names;
  std::ifstream in(officina::test::SourceDir() + "/platform/core/tests/fixtures/result_names.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Only the first space separates, because a name may hold spaces itself, as
    // "activeSyncErrDataReady (NOT ERROR)" does.
    size_t space = line.find(' ');
    names[static_cast<uint32_t>(std::stoul(line.substr(0, space), nullptr, 16))] = line.substr(space + 1);
  }
  return names;
}

typedef void (*TextFunction)(char*, unsigned int);

// Written into an exactly sized heap buffer, so that ASan catches any write past it.
std::string TextOf(TextFunction f, uint32_t code) {
  // The 'x' filling makes a missing terminating null visible: the string would run on into the
  // filling.
  std::vector<char> buffer(kErrorStringBufferSize, 'x');
  f(buffer.data(), code);
  return std::string(buffer.data());
}

std::string Get(uint32_t code) { return TextOf(GetErrorString, code); }

// Kept apart from TextOf because the native function returns a result, which is checked too.
std::string Native(uint32_t code) {
  std::vector<char> buffer(kErrorStringBufferSize, 'x');
  EXPECT_EQ(NativeGetErrorString(buffer.data(), code), NO_ERROR);
  return std::string(buffer.data());
}

uint32_t ModuleOf(uint32_t code) { return (code >> 8) & 0xFF; }

// The fallback rules, restated independently: the group named for the module with the index
// byte, else "Bramvel" with the low 16 bits; module 0x25's names belong to the native texts only.
std::string ExpectedFallback(uint32_t code) {
  static const std::map<uint32_t, std::string> groups = {
      {0x00, "General"},
      {0x01, "VFile"},
      {0x02, "OLE"},
      {0x03, "Word Data Manager"},
      {0x06, "VString"},
      {0x09, "WP View Layer"},
      {0x0A, "WP Action Manager"},
      {0x0B, "InternetConnectionLayer"},
      {0x0C, "HTTPLayer"},
      {0x0D, "ActiveSync Layer"},
      {0x0E, "Active Task Layer"},
      {0x0F, "Message Manager Layer"},
      {0x11, "ActiveSync Data Manager Layer"},
      {0xF0, "Custom"},
  };
  // 0x0737021F is module 0x02, index 0x1F, and gives "Undefined OLE Error (31)". 0x07371703 is
  // module 0x17, which has no group, so its low 16 bits, 0x1703, are printed as 5891.
  auto g = groups.find(ModuleOf(code));
  if (g != groups.end()) return "Undefined " + g->second + " Error (" + std::to_string(code & 0xFF) + ")";
  return "Undefined Bramvel Error (" + std::to_string(code & 0xFFFF) + ")";
}

TEST(ErrorStrings, FixtureHoldsEveryNamedCode) {
  auto names = LoadNames();
  // A fixture that cannot be opened gives an empty map, and EveryNamedCodeGivesItsName would then
  // pass without checking anything. This count is what fails in that case.
  ASSERT_EQ(names.size(), 409u);
  EXPECT_EQ(names.at(0), "NO_ERROR");
  EXPECT_EQ(names.at(0x0737027E), "oleErrNotFound");
}

TEST(ErrorStrings, EveryNamedCodeGivesItsName) {
  for (const auto& [code, name] : LoadNames()) {
    if (ModuleOf(code) == 0x25 && code != 0) {
      EXPECT_EQ(Get(code), ExpectedFallback(code)) << std::hex << code;
      EXPECT_EQ(Native(code), name) << std::hex << code;
    } else {
      EXPECT_EQ(Get(code), name) << std::hex << code;
    }
  }
}

// Every code of the system's range: its name when it has one, otherwise the fallback text.
TEST(ErrorStrings, EverySystemCodeHasItsNameOrFallback) {
  auto names = LoadNames();
  // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (uint32_t low = 0; low <= 0xFFFF; ++low) {
    uint32_t code = 0x07370000 | low;
    auto it = names.find(code);
    std::string expected = (it != names.end() && ModuleOf(code) != 0x25) ? it->second : ExpectedFallback(code);
    std::string text = Get(code);
    ASSERT_EQ(text, expected) << std::hex << code;
    // Strictly less, to leave room for the terminating null.
    ASSERT_LT(text.size(), kErrorStringBufferSize);
  }
}

TEST(ErrorStrings, ExamplesAndEdges) {
  // Neighbouring codes show where the rules change. 0x0737FFFF has a name, while 0x0737FFFE falls
  // back to 65534. Module 0xF0 has a group and 0xF1 has none, so 0x0737F100 prints 0xF100, which
  // is 61696. Numbers outside 0x0737xxxx are printed whole as signed 32-bit values, so 0xFFFFFFFF
  // becomes -1.
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0, "NO_ERROR"},
      {0x07370000, "Undefined General Error (0)"},
      {0x073700FF, "generalErrUnknownError"},
      {0x073701FF, "vfileErrUnknown"},
      {0x0737FFFF, "customErrUnknown"},
      {0x0737FFFE, "Undefined Bramvel Error (65534)"},
      {0x0737F0FF, "Undefined Custom Error (255)"},
      {0x0737F012, "Undefined Custom Error (18)"},
      {0x0737F100, "Undefined Bramvel Error (61696)"},
      {0x0737027F, "oleErrDifChainNotSupported"},
      {0x0737021F, "Undefined OLE Error (31)"},
      {0x07370300, "Undefined Word Data Manager Error (0)"},
      {0x07372D05, "Undefined Bramvel Error (11525)"},
      {0x07371703, "Undefined Bramvel Error (5891)"},
      {0x0737110E, "Undefined ActiveSync Data Manager Layer Error (14)"},
      {0x073711FF, "Undefined ActiveSync Data Manager Layer Error (255)"},
      {0x07372501, "Undefined Bramvel Error (9473)"},
      {0x07370D03, "activeSyncErrDataReady (NOT ERROR)"},
      {0x07371C01, "Undefined Bramvel Error (7169)"},
      {0x07372F01, "Undefined Bramvel Error (12033)"},
      {0x07373201, "Undefined Bramvel Error (12801)"},
      {1, "Linux Error (1)"},
      {0xFFFFFFFF, "Linux Error (-1)"},
      {0x80000000, "Linux Error (-2147483648)"},
      {0x07380001, "Linux Error (121110529)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.code), c.text) << std::hex << c.code;
  // The longest group name with a three-digit index takes 51 characters and fills the buffer up to
  // its terminating null. A longer group name needs a larger kErrorStringBufferSize.
  EXPECT_EQ(std::string("Undefined ActiveSync Data Manager Layer Error (255)").size(), kErrorStringBufferSize - 1);
}

TEST(ErrorStrings, NativeTexts) {
  EXPECT_EQ(Native(0x07372501), "linuxUtilsErrDirCreateError");
  EXPECT_EQ(Native(0x07372504), "linuxUtilsErrMemoryError");
  // The native function has no group fallback: an unnamed code in module 0x25 is printed whole in
  // decimal. So is 0x07370001 below, which the table functions call generalErrMemoryError.
  EXPECT_EQ(Native(0x07372505), "Linux Error (121054469)");
  EXPECT_EQ(Native(0x07370001), "Linux Error (121044993)");
  EXPECT_EQ(Native(2), "Linux Error (2)");
  EXPECT_EQ(Native(0xFFFFFFFE), "Linux Error (-2)");
  // A null buffer is reported as an error here, while the table functions, which return nothing,
  // ignore it.
  EXPECT_EQ(NativeGetErrorString(nullptr, 2), generalErrInvalidParameter);
}

// Each table function answers its own rows and group fallbacks and hands every other code on.
TEST(ErrorStrings, TableFunctionsPassForeignCodesOn) {
  const TextFunction tables[] = {GetSubstratumErrorString,   GetLettrinoErrorString, GetCellariumErrorString,
                                 GetLanternariumErrorString, GetMailtideErrorString, GetPagelightErrorString};
  // These codes must give the same text whichever of the six tables is asked first.
  for (TextFunction f : tables) {
    EXPECT_EQ(TextOf(f, 0x07370001), "generalErrMemoryError");
    EXPECT_EQ(TextOf(f, 0), "NO_ERROR");
    EXPECT_EQ(TextOf(f, 7), "Linux Error (7)");
    EXPECT_EQ(TextOf(f, 0x0737F001), "Undefined Custom Error (1)");
    f(nullptr, 0x07370001);  // ignored
  }
  EXPECT_EQ(TextOf(GetLettrinoErrorString, 0x07370301), "wdmErrFileNotRecognized");
  // This table knows the group of module 0x09, so the index 0x42 is printed as 66. Module 0x19 on
  // the next line has no group, and 0x1942 is printed as 6466.
  EXPECT_EQ(TextOf(GetLettrinoErrorString, 0x07370942), "Undefined WP View Layer Error (66)");
  EXPECT_EQ(TextOf(GetLettrinoErrorString, 0x07371942), "Undefined Bramvel Error (6466)");
  EXPECT_EQ(TextOf(GetCellariumErrorString, 0x07371732), "sdmErrFilePasswordWrong");
  EXPECT_EQ(TextOf(GetLanternariumErrorString, 0x07372CFD), "ssdmErrNULLPointer");
  EXPECT_EQ(TextOf(GetMailtideErrorString, 0x07370C0A), "Undefined HTTPLayer Error (10)");
  EXPECT_EQ(TextOf(GetMailtideErrorString, 0x07370E03), "activeTaskNoTaskReady");
  // Rows live in one table only: another table's module gets its plain fallback.
  EXPECT_EQ(TextOf(GetSubstratumErrorString, 0x07370301), "Undefined Bramvel Error (769)");
  EXPECT_EQ(TextOf(GetCellariumErrorString, 0x07370301), "Undefined Bramvel Error (769)");
  EXPECT_EQ(TextOf(GetPagelightErrorString, 0x07371732), "Undefined Bramvel Error (5938)");
}

}  // namespace
