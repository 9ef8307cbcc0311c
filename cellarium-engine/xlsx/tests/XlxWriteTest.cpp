// Saving Office Open XML workbooks: the writing toolkit's tables, and every corpus package saved
// unedited, checked by zipfile, xmllint and python3-openpyxl, with the parts the writer does not own
// carried over byte for byte; encrypted packages saved and decrypted by python3-msoffcrypto-tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cellarium-engine/io/EncIoXml.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

using open_test::Document;

std::string Text(const string_builder_t& b) { return b.data == nullptr ? "" : std::string(b.data, b.length); }

// --- the writing toolkit ------------------------------------------------------------------------

TEST(XlxWriteXml, TagDirectives) {
  struct Case {
    const char* directive;
    int32_t value;
    int32_t fallback;
    const char* expected;
  };
  const Case ints[] = {
      {"%D", 0, 0, "<e/>"},
      {"%D", 3, 0, "<e a=\"3\"/>"},
      {"%d", 0, 0, "<e a=\"0\"/>"},
      {"%d", -2147483647 - 1, 0, "<e a=\"-2147483648\"/>"},
  };
  for (const Case& c : ints) {
    string_builder_t b{};
    cel_xlx_attr_int a{"a", c.value, c.fallback};
    EXPECT_EQ(cel_xlx_write_tag(&b, true, "e", c.directive, &a), NO_ERROR);
    EXPECT_EQ(Text(b), c.expected) << c.directive << " " << c.value;
    sb_free(&b);
  }
  struct DoubleCase {
    double value;
    const char* expected;
  };
  // A degree of 1e300 needs more than the 48 bytes the directive used to reserve.
  const DoubleCase doubles[] = {{1.5, "<e a=\"1.50000\">"}, {-0.25, "<e a=\"-0.25000\">"}};
  for (const DoubleCase& c : doubles) {
    string_builder_t b{};
    cel_xlx_attr_double a{"a", c.value, 0};
    EXPECT_EQ(cel_xlx_write_tag(&b, false, "e", "%f", &a), NO_ERROR);
    EXPECT_EQ(Text(b), c.expected);
    sb_free(&b);
  }
  string_builder_t big{};
  cel_xlx_attr_double huge{"degree", 1e300, 0};
  EXPECT_EQ(cel_xlx_write_tag(&big, true, "g", "%f", &huge), NO_ERROR);
  EXPECT_EQ(Text(big).size(), std::string("<g degree=\"\"/>").size() + 301 + 6);
  sb_free(&big);
  string_builder_t quoted{};
  cel_xlx_attr_text s{"s", "a\"b<c", nullptr};
  EXPECT_EQ(cel_xlx_write_tag(&quoted, true, "e", "%s", &s), NO_ERROR);
  EXPECT_EQ(Text(quoted), "<e s=\"a&quot;b<c\"/>");
  sb_free(&quoted);
  for (const char* bad : {"%x", "%", "d", "%d%"}) {
    string_builder_t b{};
    cel_xlx_attr_int a{"a", 1, 0};
    EXPECT_EQ(cel_xlx_write_tag(&b, true, "e", bad, &a, &a), generalErrUnknownError) << bad;
    EXPECT_EQ(b.length, 0u);
    sb_free(&b);
  }
}

TEST(XlxWriteXml, RangeReferences) {
  struct Case {
    uint32_t c1, r1, c2, r2;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "A1"},          {2, 0, 2, 1048575, "C:C"},   {0, 4, 16383, 4, "5:5"},
      {0, 0, 2, 3, "A1:C4"},       {25, 0, 26, 0, "Z1:AA1"},    {255, 65535, 255, 65535, "IV65536"},
      {701, 0, 702, 0, "ZZ1:AAA1"}, {16383, 1048575, 16383, 1048575, "XFD1048576"},
  };
  for (const Case& c : cases) {
    char buffer[kXlxRefBuffer];
    EXPECT_STREQ(cel_xlx_format_range_ref(buffer, c.c1, c.r1, c.c2, c.r2), c.expected);
  }
}

// Items read back through the tokenizer and written again.
std::string Rewrite(const std::string& xml, cel_xlx_replacement* replacements) {
  struct Source {
    std::string data;
    size_t at = 0;
  } source{xml};
  DXMLTokenizer tokenizer;
  tokenizer.Initialize(
      [](void* c, unsigned maximum, char* buffer, unsigned* count) -> unsigned {
        auto* s = static_cast<Source*>(c);
        *count = static_cast<unsigned>(std::min<size_t>(maximum, s->data.size() - s->at));
        std::memcpy(buffer, s->data.data() + s->at, *count);
        s->at += *count;
        return 0;
      },
      &source);
  string_builder_t b{};
  DXMLTokenizerItem item{};
  bool first = true;
  while (tokenizer.ParseItem(&item) == 0) {
    if (first && item.type != xmlItemDeclaration) {
      first = false;
      EXPECT_EQ(cel_xlx_copy_element(&tokenizer, &item, nullptr, &b, replacements), NO_ERROR);
      continue;
    }
    EXPECT_EQ(cel_xlx_write_item(&item, &b, nullptr), NO_ERROR);
  }
  std::string out = Text(b);
  sb_free(&b);
  return out;
}

TEST(XlxWriteXml, ItemsWrittenBack) {
  cel_xlx_replacement replace[] = {{"count", "5"}, {"extra", "x"}, {nullptr, nullptr}};
  EXPECT_EQ(Rewrite("<e count=\"2\" ref=\"A1\"/>", replace), "<e count=\"5\" ref=\"A1\" extra=\"x\"/>");
  cel_xlx_replacement drop[] = {{"ref", nullptr}, {nullptr, nullptr}};
  EXPECT_EQ(Rewrite("<e count=\"2\" ref=\"A1\"/>", drop), "<e count=\"2\"/>");
  // A nested element of the same name does not end the copy; comments and CDATA come through.
  EXPECT_EQ(Rewrite("<a><a>x</a><!-- c --><![CDATA[<b>]]>&amp;</a><after/>", nullptr),
            "<a><a>x</a><!-- c --><![CDATA[<b>]]>&amp;</a><after/>");
  EXPECT_EQ(Rewrite("<e v='say \"hi\"'/>", nullptr), "<e v=\"say &quot;hi&quot;\"/>");
}

TEST(XlxWriteXml, EscapingAndUtf8) {
  brm_stack_str_t out;
  ASSERT_EQ(cel_xlx_escape_text("A&B \"q\" 'a' <t>", &out), NO_ERROR);
  EXPECT_STREQ(brm_stack_utf8(&out), "A&amp;B &quot;q&quot; &apos;a&apos; &lt;t&gt;");
  brm_stack_free(&out);
  string_builder_t b{};
  // U+1F600 as a surrogate pair is one four-byte sequence; a lone surrogate becomes U+FFFD.
  const uint16_t text[] = {'<', 0xD83D, 0xDE00, '&', 0xDC00, 0};
  ASSERT_EQ(cel_xlx_add_escaped_utf16(&b, text), NO_ERROR);
  EXPECT_EQ(Text(b), "&lt;\xF0\x9F\x98\x80&amp;\xEF\xBF\xBD");
  sb_free(&b);
}

TEST(XlxWriteXml, FormulaTextInThePackagesGrammar) {
  struct Case {
    const char* engine;
    const char* package;
  };
  const Case cases[] = {
      {"=A1+1", "A1+1"},
      {"=\"say \\\"hi\\\"\"", "\"say \"\"hi\"\"\""},
      {"=\"a\\\\b\"&'it''s'!A1", "\"a\\b\"&'it''s'!A1"},
      {"{=SUM(A1:B2*2)}", "SUM(A1:B2*2)"},
      {"=\"it's\"", "\"it's\""},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> in = open_test::Wide(c.engine);
    uint16_t* out = nullptr;
    ASSERT_EQ(cel_xlx_formula_from_engine_text(in.data(), &out), NO_ERROR);
    std::string narrow;
    for (uint16_t* p = out; *p != 0; ++p) narrow.push_back(static_cast<char>(*p));
    EXPECT_EQ(narrow, c.package) << c.engine;
    std::free(out);
  }
}

TEST(XlxEncryption, PaddingOfTheStoredPackage) {
  const uint64_t sizes[][2] = {{4096, 4096}, {4100, 4112}, {4112, 4128}, {256, 256}, {1, 16}, {0, 0}};
  for (const auto& s : sizes) EXPECT_EQ(cel_encio_xml_padded_size(s[0]), s[1]) << s[0];
}

// --- saving the corpus --------------------------------------------------------------------------

std::map<std::string, std::string> CellsOf(xls_file* wb) {
  std::map<std::string, std::string> cells;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    if (cel_wb_sheet(wb, s)->type != 0) continue;
    open_test::AddCells(&cel_wb_sheet(wb, s)->cells, cel_wb_sheet(wb, s)->name, &cells);
  }
  return cells;
}

bool Same(const std::string& ours, const std::string& theirs) {
  if (theirs.rfind("D ", 0) == 0 && ours.rfind("N ", 0) == 0) {
    return std::fabs(std::strtod(ours.c_str() + 2, nullptr) - std::strtod(theirs.c_str() + 2, nullptr)) * 86400000.0 < 1.0;
  }
  if (open_test::SameForm(ours, theirs)) return true;
  return ours.size() >= 2 && theirs.size() >= 2 && ours[0] == 'E' && theirs[0] == 'E';
}

struct Saved {
  std::string original;
  std::string saved;
  std::map<std::string, std::string> cells;
};

// Opens a package, saves it into a new file and keeps the model's cells.
BrmResult SaveCopy(const std::string& path, const std::string& target, const uint16_t* password,
                   std::map<std::string, std::string>* cells) {
  Document document;
  if (!document.Load(path)) return vfileErrFileNotFound;
  xls_file* wb = nullptr;
  BrmResult rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, password);
  if (rc != NO_ERROR) return rc;
  *cells = CellsOf(wb);
  officina::test::MemStream out;
  brm_io io = out.Io(true);
  rc = xls_save_as(wb, &io, false);
  // The workbook goes on and saves a second time the same way.
  officina::test::MemStream again;
  brm_io io2 = again.Io(true);
  if (rc == NO_ERROR) rc = xls_save_as(wb, &io2, false);
  if (rc == NO_ERROR && out.bytes.size() != again.bytes.size()) rc = generalErrUnknownError;
  xls_open_release(&wb);
  if (rc == NO_ERROR && !officina::test::WriteFileBytes(target, out.bytes)) rc = generalErrUnknownError;
  if (document.WorkingFiles() != 0) ADD_FAILURE() << path << " left working files";
  return rc;
}

TEST(XlxSave, CorpusSavedUneditedReadsBackEverywhere) {
  std::vector<std::string> paths = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  // Every sixth file keeps the run short; XLX_SAVE_ALL=1 saves them all, XLX_CORPUS_ONLY=<part of a
  // name> the files being looked into.
  const char* only = std::getenv("XLX_CORPUS_ONLY");
  const bool all = std::getenv("XLX_SAVE_ALL") != nullptr;
  std::vector<std::string> chosen;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (only != nullptr ? paths[k].find(only) != std::string::npos : all || k % 6 == 0) chosen.push_back(paths[k]);
  }
  paths = chosen;
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  std::vector<Saved> saved;
  std::vector<std::string> failures;
  size_t refused = 0;
  for (const std::string& path : paths) {
    std::vector<uint8_t> head;
    if (officina::test::ReadFileBytes(path, &head) && !head.empty() && head[0] == 0xD0) continue;  // encrypted: below
    Saved s{path, dir + "/" + std::to_string(saved.size()) + ".xlsx", {}};
    Document probe;
    const BrmResult rc = SaveCopy(path, s.saved, nullptr, &s.cells);
    if (rc == sdmErrXLXCellPosExceeded || rc == sdmErrFilePasswordWrong || rc == generalErrXMLEncryption ||
        rc == sdmFileFormatNotSupported || (rc != NO_ERROR && s.cells.empty())) {
      ++refused;  // not opened: the reader's tests list why
      continue;
    }
    if (rc != NO_ERROR) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", rc);
      failures.push_back(path + " save failed " + code);
      continue;
    }
    saved.push_back(s);
  }
  std::vector<std::string> pairs;
  std::vector<std::string> files;
  for (const Saved& s : saved) {
    pairs.push_back(s.original);
    pairs.push_back(s.saved);
    files.push_back(s.saved);
  }
  std::string checks;
  std::string cells;
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  if (!saved.empty()) {
    ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", pairs, &checks), 0);
    ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_cells.py", files, &cells), 0);
  }
  std::string current;
  std::map<std::string, std::string> origin;
  for (const Saved& s : saved) origin[s.saved] = s.original;
  std::istringstream in(checks);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("P ", 0) == 0) current = origin[line.substr(2)];
    if (line.rfind("X ", 0) == 0) failures.push_back(current + ": " + line.substr(2));
  }
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(cells);
  size_t compared = 0;
  for (const Saved& s : saved) {
    // The early format's namespace, which openpyxl reads as empty (the reader's tests list it too).
    if (s.original.find("sample-beta.xlsx") != std::string::npos) continue;
    auto found = oracle.find(s.saved);
    if (found == oracle.end() || found->second.refused) {
      failures.push_back(s.original + ": openpyxl refuses the saved package: " +
                         (found == oracle.end() ? std::string("?") : found->second.reason));
      continue;
    }
    for (const auto& [key, form] : s.cells) {
      ++compared;
      auto it = found->second.cells.find(key);
      const std::string theirs = it == found->second.cells.end() ? "" : it->second;
      if (!Same(form, theirs) && !(form == "T " && theirs.empty())) {
        failures.push_back(s.original + " " + key + ": model '" + form + "' openpyxl '" + theirs + "'");
      }
    }
  }
  std::printf("xlsx saves: %zu files, %zu saved, %zu not opened, %zu cells compared, %zu faults\n", paths.size(),
              saved.size(), refused, compared, failures.size());
  for (size_t i = 0; i < failures.size() && i < 200; ++i) std::printf("  fault: %s\n", failures[i].c_str());
  EXPECT_TRUE(failures.empty());
}

TEST(XlxSave, EncryptedPackageStaysEncryptedWithItsPassword) {
  const std::string source = officina::test::SourceDir() + "/../shared/corpus/poifs/protect.xlsx";
  std::vector<uint8_t> probe;
  if (!officina::test::ReadFileBytes(source, &probe)) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  const std::string target = dir + "/saved.xlsx";
  std::map<std::string, std::string> cells;
  ASSERT_EQ(SaveCopy(source, target, nullptr, &cells), NO_ERROR);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(target, &bytes));
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[0], 0xD0) << "a compound file";
  // Our own reader opens it with the default password and finds the same cells.
  Document document;
  ASSERT_TRUE(document.Load(target));
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  EXPECT_EQ(CellsOf(wb), cells);
  xls_open_release(&wb);
  std::string listing;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/msoffcrypto_decrypt.py",
                                      {dir, target, "VelvetSweatshop"}, &listing),
            0);
  EXPECT_EQ(listing, "0 ok\n");
  std::string check;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/saved_package_check.py",
                                      {"-", dir + "/0.zip"}, &check),
            0);
  EXPECT_EQ(check.find("X "), std::string::npos) << check;
}

}  // namespace
