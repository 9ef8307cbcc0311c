// Every style sheet of the corpus's Word 97-2003 documents against a Python dump of its bytes
// (dump_stsh.py, olefile and struct only): each slot's fields, name and UPXs, and the style list's
// order and membership.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LTNLocale.h"
#include "lettrino-engine/store/style/DStsh.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// One slot as the dump gives it. empty stays true for an E line, and an S line clears it and fills
// the other fields.
struct DumpedStyle {
  bool empty = true;
  std::vector<long> fields;  // sti stk base next link hidden semi-hidden
  std::string nameHex;
  std::vector<std::string> upxs;
};

struct DumpedSheet {
  std::string refused;
  long cstd = 0;
  long baseSize = 0;
  std::vector<DumpedStyle> styles;
};

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline gives no part after a final separator, so it is added here. An S line with an empty
  // UPX column ends in a tab and needs this to reach the 11 parts ParseDump asks for.
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

// Slots are appended in the order of their lines, so an index into styles is the istd. Lines
// before the first F line belong to no document and are skipped.
std::map<std::string, DumpedSheet> ParseDump(const std::string& out) {
  std::map<std::string, DumpedSheet> sheets;
  DumpedSheet* current = nullptr;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> p = Split(line, '\t');
    if (p.empty()) continue;
    // The pointer stays valid while later documents are added, because inserting into a std::map
    // does not move its elements.
    if (p[0] == "F" && p.size() > 1) current = &sheets[p[1]];
    if (current == nullptr) continue;
    if (p[0] == "R") current->refused = p.size() > 1 ? p[1] : "?";
    if (p[0] == "H" && p.size() == 3) {
      current->cstd = std::stol(p[1]);
      current->baseSize = std::stol(p[2]);
    }
    if (p[0] == "E") current->styles.emplace_back();
    // The 11 parts are the S, one that is not read, seven numbers, the name in hex and the UPXs
    // separated by commas.
    if (p[0] == "S" && p.size() == 11) {
      DumpedStyle style;
      style.empty = false;
      for (size_t i = 2; i <= 8; ++i) style.fields.push_back(std::stol(p[i]));
      style.nameHex = p[9];
      if (!p[10].empty()) style.upxs = Split(p[10], ',');
      current->styles.push_back(style);
    }
  }
  return sheets;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// Writes each character low byte first, as the definition stores it, so that the text can be
// compared with the dump's directly: u"A" gives 4100.
std::string NameHex(const std::u16string& name) {
  std::string out;
  for (char16_t c : name) {
    const uint8_t b[2] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)};
    out += Hex(b, 2);
  }
  return out;
}

std::u16string English(uint16_t sti) {
  std::u16string out;
  for (const char* p = LTNLocale::EnglishStyleName(sti); p != nullptr && *p != 0; ++p) out.push_back(*p);
  return out;
}

// The UPXs of istd in stored order, as the style's kind orders them.
std::vector<std::string> StoredUpxs(DStsh* stsh, uint16_t istd, uint16_t stk, uint16_t cupx, BrmResult* result) {
  uint8_t buffers[3][DStsh::kUpxBufferSize];
  uint16_t sizes[3] = {};
  *result = stsh->GetUpx(istd, &sizes[0], buffers[0], &sizes[1], buffers[1], &sizes[2], buffers[2]);
  // Indexed by stk, with 0 for the PAPX, 1 for the CHPX and 2 for the TAPX, as the buffers are
  // passed to GetUpx. A table style stores its TAPX first, then PAPX and CHPX; a kind of 0 or
  // above 4 yields no UPXs.
  static const std::vector<int> kOrders[5] = {{}, {0, 1}, {1}, {2, 0, 1}, {0}};
  std::vector<std::string> upxs;
  const std::vector<int>& order = stk <= 4 ? kOrders[stk] : kOrders[0];
  // cupx cuts the list short when the definition stores fewer UPXs than its kind can have. The x
  // in front lets an empty UPX appear as "x" and so differ from one that is absent.
  for (size_t i = 0; i < order.size() && i < cupx; ++i) upxs.push_back("x" + Hex(buffers[order[i]], sizes[order[i]]));
  return upxs;
}

TEST(StyleSheetCorpus, EveryStyleEqualsThePythonDump) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".doc"});
  if (files.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/store/style/tests/dump_stsh.py", files, &out));
  const std::map<std::string, DumpedSheet> dumps = ParseDump(out);
  int loaded = 0, refused = 0, notOpened = 0, styles = 0, replaced = 0, damagedUpx = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const auto found = dumps.find(path);
    ASSERT_NE(found, dumps.end());
    const DumpedSheet& dump = found->second;
    test::StoreDocument doc;
    // A document the store cannot open is counted and passed over, since this test judges only the
    // style sheet.
    if (doc.Open(path, officina::test::MakeTempDir()) != NO_ERROR) {
      ++notOpened;
      continue;
    }
    DStsh stsh;
    doc.AddObject(&stsh);
    const BrmResult result = stsh.Load(doc.Params());
    doc.RemoveObject(&stsh);
    if (!dump.refused.empty()) {
      // A sheet the dump cannot read is refused, or absent and replaced by the default one.
      EXPECT_TRUE(result == wdmErrUnknown || dump.refused == "no style sheet") << dump.refused << " " << std::hex << result;
      ++refused;
      continue;
    }
    ASSERT_EQ(result, NO_ERROR);
    ++loaded;
    uint32_t count = 0;
    ASSERT_EQ(stsh.GetStyleCount(&count), NO_ERROR);
    ASSERT_EQ(count, dump.styles.size());
    for (uint16_t istd = 0; istd < count; ++istd) {
      SCOPED_TRACE(istd);
      const DumpedStyle& want = dump.styles[istd];
      StyleDefinition got;
      ASSERT_EQ(stsh.GetStyleDefinition(istd, &got), NO_ERROR);
      // The numbers are sti, stk, hidden and semi-hidden. A visible paragraph or character style
      // with an sti above 167 in slots 0 to 3 is replaced during Load, so the dump of the original
      // bytes no longer describes that slot.
      if (istd <= 3 && !want.empty && want.fields[0] > 167 && (want.fields[1] == 1 || want.fields[1] == 2) &&
          want.fields[5] == 0 && want.fields[6] == 0) {
        ++replaced;  // a user style in a default slot gave way to the default style
        continue;
      }
      ASSERT_EQ(got.cbStd == 0, want.empty);
      if (want.empty) continue;
      ++styles;
      // The order must match DumpedStyle::fields.
      EXPECT_EQ((std::vector<long>{got.sti, got.stk, got.istdBase, got.istdNext, got.istdLink, got.hidden,
                                   got.semiHidden}),
                want.fields);
      // Load stores a built-in style under its locale name, so the expected name comes from the
      // sti and not from the dump. A name that does not fit in its definition is compared with the
      // dump instead.
      if (got.IsBuiltIn() && got.nameInside)
        EXPECT_EQ(got.name, English(got.sti));
      else
        EXPECT_EQ(NameHex(got.name), want.nameHex);
      BrmResult upxResult = NO_ERROR;
      const std::vector<std::string> upxs = StoredUpxs(&stsh, istd, got.stk, got.cupx, &upxResult);
      const bool renamed = got.IsBuiltIn() && got.nameInside && NameHex(got.name) != want.nameHex;
      // A last part of "!" marks a UPX that reaches past its definition. After a rename the dump
      // no longer tells how GetUpx ends, so neither outcome is demanded.
      if (!want.upxs.empty() && want.upxs.back() == "!" && renamed) continue;  // its count word was rewritten
      if (!want.upxs.empty() && want.upxs.back() == "!") {
        EXPECT_EQ(upxResult, wdmErrUnknown);  // a UPX reaching past its definition
        ++damagedUpx;
        continue;
      }
      EXPECT_EQ(upxs, want.upxs);
      EXPECT_EQ(upxResult, NO_ERROR);
    }
    // The list: sorted by name, nothing hidden, every entry in the file where it says so.
    for (uint32_t i = 0; i < stsh.GetStyleListSize(); ++i) {
      const DStyleInfoBinary* entry = stsh.GetStyleEntry(i);
      if (i + 1 < stsh.GetStyleListSize())
        EXPECT_LE(DStsh::CompareNames(entry->name, stsh.GetStyleEntry(i + 1)->name), 0);
      // An entry that is not in the file can only be one of the four default styles, sti 0 to 3,
      // offered although the document lacks it.
      if (!entry->inFile) {
        EXPECT_LE(entry->sti, 3);
        continue;
      }
      // An entry in the file must lead back through its istd to a visible paragraph or character
      // style with the same sti.
      StyleDefinition listed;
      ASSERT_EQ(stsh.GetStyleDefinition(entry->istd, &listed), NO_ERROR);
      EXPECT_EQ(listed.sti, entry->sti);
      EXPECT_FALSE(listed.IsHidden());
      EXPECT_TRUE(listed.stk == 1 || listed.stk == 2);
    }
  }
  std::printf("style sheets: %d loaded (%d styles equal the dump, %d user styles in default slots replaced), "
              "%d UPXs past their definition refused, %d refused as the dump refuses them, %d documents not opened "
              "by the store\n",
              loaded, styles, replaced, damagedUpx, refused, notOpened);
  // Keeps the test from passing when nearly all documents were refused or not opened and the
  // comparisons above hardly ran.
  EXPECT_GT(loaded, 50);
}

}  // namespace
}  // namespace lettrino
