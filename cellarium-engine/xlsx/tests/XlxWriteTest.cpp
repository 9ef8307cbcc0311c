// Saving Office Open XML workbooks: the writing toolkit's tables, and every corpus package saved
// unedited, checked by zipfile, xmllint and python3-openpyxl, with the parts the writer does not own
// carried over byte for byte; encrypted packages saved and decrypted by python3-msoffcrypto-tool.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/EncIoXml.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/tests/XlxOpenpyxlDifferences.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestFiles.h"

namespace {

using open_test::Document;

// An untouched builder holds a null data pointer, and a std::string may not be built from null, so
// that case reads as "". Otherwise the length decides, not a terminator. The result is a copy, so
// callers may compare it and then free the builder.
std::string Text(const string_builder_t& b) { return b.data == nullptr ? "" : std::string(b.data, b.length); }

// --- the writing toolkit ------------------------------------------------------------------------

TEST(XlxWriteXml, TagDirectives) {
  // One row per attribute pushed through one directive. With value 0 and fallback 0, "%D" leaves
  // the attribute out and the tag is a bare <e/>, while "%d" still writes a="0". A change that
  // merges the two directives shows up in the first and third rows.
  struct Case {
    const char* directive;
    int32_t value;
    int32_t fallback;
    const char* expected;
  };
  // The lowest int32 is spelled -2147483647 - 1 because 2147483648 does not fit an int, so its
  // negation would be a constant of a wider type. The row makes sure that the sign and all ten
  // digits come out.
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
  // Passing false as the second argument leaves the element open, so these tags end in ">" where
  // the integer rows, written with true, end in "/>". "%f" writes five decimals: 1.5 becomes
  // 1.50000 and -0.25 becomes -0.25000.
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
  // The empty tag <g degree=""/> has 14 characters. 1e300 has 301 digits before the decimal point,
  // and the point with five decimals adds 6, so 321 characters are expected. The length is
  // compared rather than the text, because the later digits of 1e300 are those of the nearest
  // binary value and not zeros.
  EXPECT_EQ(Text(big).size(), std::string("<g degree=\"\"/>").size() + 301 + 6);
  sb_free(&big);
  // "%s" turns the double quote, which would end the attribute, into &quot; and passes "<" through
  // as it is. That differs from cel_xlx_escape_text, tested further down, which turns "<" into
  // &lt; as well.
  string_builder_t quoted{};
  cel_xlx_attr_text s{"s", "a\"b<c", nullptr};
  EXPECT_EQ(cel_xlx_write_tag(&quoted, true, "e", "%s", &s), NO_ERROR);
  EXPECT_EQ(Text(quoted), "<e s=\"a&quot;b<c\"/>");
  sb_free(&quoted);
  // The malformed lists are an unknown letter, a percent sign with nothing after it, a letter
  // without a percent sign, and a valid "%d" followed by a lone percent sign. The attribute is
  // passed twice so that a second directive would find an argument to fetch.
  for (const char* bad : {"%x", "%", "d", "%d%"}) {
    string_builder_t b{};
    cel_xlx_attr_int a{"a", 1, 0};
    EXPECT_EQ(cel_xlx_write_tag(&b, true, "e", bad, &a, &a), generalErrUnknownError) << bad;
    // A failing call must leave the builder as it was. The "%d%" row is the telling one: its first
    // directive is valid, so a writer that appended while it parsed would have left part of a tag
    // behind.
    EXPECT_EQ(b.length, 0u);
    sb_free(&b);
  }
}

TEST(XlxWriteXml, RangeReferences) {
  // Columns and rows count from zero and the column comes first in each pair, so {25, 0, 26, 0}
  // runs from column Z to column AA in row 1.
  struct Case {
    uint32_t c1, r1, c2, r2;
    const char* expected;
  };
  // A range over rows 0 to 1048575 shrinks to the column form C:C, one over columns 0 to 16383 to
  // the row form 5:5, and equal corners to a single cell. The letters have no zero digit, so the
  // width changes after 25 (Z, then AA) and after 701 (ZZ, then AAA): 701 + 1 is 26 * 26 + 26,
  // which is ZZ.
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
  // The tokenizer pulls its text through the Read callback and keeps a pointer to this source. The
  // source is declared first so that it outlives the tokenizer.
  xlx_test::StringSource source{xml};
  DXMLTokenizer tokenizer;
  tokenizer.Initialize(xlx_test::StringSource::Read, &source);
  string_builder_t b{};
  DXMLTokenizerItem item{};
  bool first = true;
  while (tokenizer.ParseItem(&item) == 0) {
    // The first item that is not the XML declaration starts the element under test.
    // cel_xlx_copy_element takes it with everything up to its end tag and applies the
    // replacements. Whatever follows, such as <after/> in the nested case, comes back to this loop
    // and is written item by item without replacements.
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
  // The list ends at the pair of nulls. A name the element already has gets the new value in its
  // old place, so count stays ahead of ref, and a name it lacks is added after the existing
  // attributes. In the next list a null value with a name drops the attribute.
  cel_xlx_replacement replace[] = {{"count", "5"}, {"extra", "x"}, {nullptr, nullptr}};
  EXPECT_EQ(Rewrite("<e count=\"2\" ref=\"A1\"/>", replace), "<e count=\"5\" ref=\"A1\" extra=\"x\"/>");
  cel_xlx_replacement drop[] = {{"ref", nullptr}, {nullptr, nullptr}};
  EXPECT_EQ(Rewrite("<e count=\"2\" ref=\"A1\"/>", drop), "<e count=\"2\"/>");
  // A nested element of the same name does not end the copy; comments and CDATA come through.
  EXPECT_EQ(Rewrite("<a><a>x</a><!-- c --><![CDATA[<b>]]>&amp;</a><after/>", nullptr),
            "<a><a>x</a><!-- c --><![CDATA[<b>]]>&amp;</a><after/>");
  // Attributes are written back between double quotes whatever the source used, so a double quote
  // that was legal inside single quotes has to become &quot;.
  EXPECT_EQ(Rewrite("<e v='say \"hi\"'/>", nullptr), "<e v=\"say &quot;hi&quot;\"/>");
}

TEST(XlxWriteXml, EscapingAndUtf8) {
  // In text all five special characters are escaped, the apostrophe included. The result lives in
  // a stack string that must be freed after use, because a longer text may not fit its inline
  // room.
  brm_stack_str_t out;
  ASSERT_EQ(cel_xlx_escape_text("A&B \"q\" 'a' <t>", &out), NO_ERROR);
  EXPECT_STREQ(brm_stack_utf8(&out), "A&amp;B &quot;q&quot; &apos;a&apos; &lt;t&gt;");
  brm_stack_free(&out);
  string_builder_t b{};
  // U+1F600 as a surrogate pair is one four-byte sequence; a lone surrogate becomes U+FFFD.
  const uint16_t text[] = {'<', 0xD83D, 0xDE00, '&', 0xDC00, 0};
  // The pair D83D DE00 combines as 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600, written as
  // the bytes F0 9F 98 80. DC00 has no leading half before it, so it is replaced by U+FFFD, the
  // bytes EF BF BD. The zero unit ends the input.
  ASSERT_EQ(cel_xlx_add_escaped_utf16(&b, text), NO_ERROR);
  EXPECT_EQ(Text(b), "&lt;\xF0\x9F\x98\x80&amp;\xEF\xBF\xBD");
  sb_free(&b);
}

TEST(XlxWriteXml, FormulaTextInThePackagesGrammar) {
  // Pairs of the same formula in two grammars. The package form has no leading equals sign and no
  // braces around an array formula. Inside a string, the engine's backslash before a quote becomes
  // a doubled quote, and its doubled backslash becomes a single one. Apostrophes stay as they are,
  // in strings and in quoted sheet names alike.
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
    // Narrowing unit by unit is enough because the texts of this table are ASCII. The converted
    // text belongs to the caller and is released with std::free.
    std::string narrow;
    for (uint16_t* p = out; *p != 0; ++p) narrow.push_back(static_cast<char>(*p));
    EXPECT_EQ(narrow, c.package) << c.engine;
    std::free(out);
  }
}

TEST(XlxEncryption, PaddingOfTheStoredPackage) {
  // Sizes grow to a multiple of 16: 1 gives 16 and 4100 gives 4112. Plain rounding up does not
  // reproduce the table, though. 4112 is already 257 * 16 and still gains a block, to 4128, while
  // 4096, 256 and 0 stay as they are.
  const uint64_t sizes[][2] = {{4096, 4096}, {4100, 4112}, {4112, 4128}, {256, 256}, {1, 16}, {0, 0}};
  for (const auto& s : sizes) EXPECT_EQ(cel_encio_xml_padded_size(s[0]), s[1]) << s[0];
}

// --- saving the corpus --------------------------------------------------------------------------

// The model's cells in the oracle's form; a formula whose result is an array is saved with the
// array's first element.
std::map<std::string, std::string> CellsOf(xls_file* wb) {
  std::map<std::string, std::string> cells;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    // Sheets of another type than 0 add no lines, so what a save does to them is not covered by
    // comparisons built on this map.
    if (sheet->type != 0) continue;
    // The general form of each cell goes in first. The loop below then overwrites the entries of
    // formulas with array results, so the two steps may not change places.
    open_test::AddCells(&sheet->cells, sheet->name, &cells);
    const std::string prefix = open_test::Hex16(sheet->name) + " ";
    for (uint32_t k = 0; k < cel_cell_cache_count(&sheet->cells); ++k) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, k, &rc);
      if (cell == nullptr) continue;
      const xls_basic_value_t& result = cell->value.formula.cached;
      // The element pointer and both dimensions are tested before element 0 is read, so an array
      // result without elements keeps the form that AddCells gave it.
      if (cell->value.kind == XLS_KIND_FORMULA && result.type == XLS_VALUE_ARRAY && result.array->elements != nullptr &&
          result.array->rows > 0 && result.array->columns > 0) {
        // The temporary value only borrows the array's first element. It is turned into text at
        // once and must not be freed.
        xls_value_t first{};
        first.kind = XLS_KIND_CONSTANT;
        first.constant = result.array->elements[0];
        // The key is the sheet name in hex, then the row, then the column, both counted from zero.
        // It has to match the keys of AddCells and of the parsed oracle output exactly, or one
        // cell would count as two differences.
        cells[prefix + std::to_string(cell->row) + " " + std::to_string(cell->column)] = open_test::OracleForm(first);
      }
      // Every access that returned a cell is paired with a release. It comes last because the
      // reference to the cached result points into that cell.
      cel_cell_cache_release(cell);
    }
  }
  return cells;
}

// Decides whether a model value and an oracle value count as equal. The argument order matters:
// the date rule expects the oracle's "D " form on the right and the model's "N " form on the left.
bool Same(const std::string& ours, const std::string& theirs) {
  // A date from the oracle is compared with the model's plain number. They pass when they differ
  // by less than 1/86400000, about 1.2e-8, since a day-based serial number does not survive the
  // conversion to a date and back bit for bit.
  if (theirs.rfind("D ", 0) == 0 && ours.rfind("N ", 0) == 0) {
    return std::fabs(std::strtod(ours.c_str() + 2, nullptr) - std::strtod(theirs.c_str() + 2, nullptr)) * 86400000.0 < 1.0;
  }
  if (open_test::SameForm(ours, theirs)) return true;
  // Two errors are equal whatever their codes, so "E 23" and "E 42" pass here. Tests that care
  // about the code have to compare the text themselves.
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
  // The document owns the bytes and the pool the workbook works with, so it must live until the
  // workbook has been released below.
  Document document;
  if (!document.Load(path)) return vfileErrFileNotFound;
  xls_file* wb = nullptr;
  BrmResult rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, password);
  // A package that does not open returns before the cells are taken, which leaves the map empty.
  // The corpus test uses that to tell a package the reader refuses from one whose save failed.
  if (rc != NO_ERROR) return rc;
  *cells = CellsOf(wb);
  officina::test::MemStream out;
  brm_io io = out.Io(true);
  // With false as the last argument the workbook goes on reading the document it was opened from.
  // SwitchingSavesKeepTheTextsTheyAppended passes true, and there the workbook moves on to the
  // package just written.
  rc = xls_save_as(wb, &io, false);
  // The workbook goes on and saves a second time the same way.
  officina::test::MemStream again;
  brm_io io2 = again.Io(true);
  if (rc == NO_ERROR) rc = xls_save_as(wb, &io2, false);
  // Only the sizes of the two saves are compared, which is enough to notice a first save that left
  // something in the workbook, such as strings or formats appended twice.
  if (rc == NO_ERROR && out.bytes.size() != again.bytes.size()) rc = generalErrUnknownError;
  // The release comes before the check for working files, so that files the open workbook still
  // needs are not reported as left over.
  xls_open_release(&wb);
  if (rc == NO_ERROR && !officina::test::WriteFileBytes(target, out.bytes)) rc = generalErrUnknownError;
  if (document.WorkingFiles() != 0) ADD_FAILURE() << path << " left working files";
  return rc;
}

// One saved corpus package for the openpyxl comparison: what it is called in faults, the package it
// came from, the saved file and the model's cells when it was saved.
struct SavedCells {
  std::string what;
  std::string original;
  std::string saved;
  // Points at a map the caller owns. The vector that holds the map must be complete before these
  // are built, since a later push_back could move it.
  const std::map<std::string, std::string>* cells;
  std::set<std::string> linked;  // cells with a hyperlink in the save, keyed as the cells are
};

// What a comparison found. Entries in faults fail the calling test, known is printed, and
// left_links is handed back separately so that the caller decides what a leftover link means.
struct OpenpyxlVerdict {
  size_t compared = 0;
  std::vector<std::string> faults;
  std::map<std::string, size_t> known;  // differences in the files openpyxl reads otherwise
  std::vector<std::string> left_links;  // hyperlinks that stayed on cells the edit emptied
};

// openpyxl reads every cell of each save equal to the model, and no other. A save that openpyxl
// refuses is a fault only when it reads the original; the differences in files that it reads
// otherwise (the reader's tests list them) are counted and reported, not failed on.
OpenpyxlVerdict CompareWithOpenpyxl(const std::vector<SavedCells>& saves) {
  OpenpyxlVerdict verdict;
  std::vector<std::string> files;
  // One interpreter run reads all saved files, and the output is sorted out by path afterwards.
  // Starting Python once per file would dominate the time of a corpus run.
  for (const SavedCells& s : saves) files.push_back(s.saved);
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/openpyxl_cells.py";
  std::string cells;
  if (!files.empty() && officina::test::RunPython(script, files, &cells) != 0) {
    verdict.faults.push_back("openpyxl_cells.py failed");
    return verdict;
  }
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(cells);
  std::vector<std::string> refused_originals;
  // A save that is absent from the output is treated like one openpyxl refused. Just the originals
  // of those saves are read in a second run, because they alone need the question whether openpyxl
  // ever accepted the package.
  for (const SavedCells& s : saves) {
    auto found = oracle.find(s.saved);
    if (found == oracle.end() || found->second.refused) refused_originals.push_back(s.original);
  }
  std::string originals;
  if (!refused_originals.empty() && officina::test::RunPython(script, refused_originals, &originals) != 0) {
    verdict.faults.push_back("openpyxl_cells.py failed on the originals");
  }
  const std::map<std::string, open_test::OracleFile> before = open_test::ParseOracle(originals);
  for (const SavedCells& s : saves) {
    auto found = oracle.find(s.saved);
    if (found == oracle.end() || found->second.refused) {
      auto was = before.find(s.original);
      // The save is at fault when the original is known to be readable. If the original was
      // refused as well, or is absent from the output, the save is passed over and none of its
      // cells are counted.
      if (was != before.end() && !was->second.refused) {
        verdict.faults.push_back(s.what + ": openpyxl refuses the saved package but reads the original: " +
                                 (found == oracle.end() ? std::string("?") : found->second.reason));
      }
      continue;
    }
    std::vector<std::string> differ;
    for (const auto& [key, form] : *s.cells) {
      ++verdict.compared;
      auto it = found->second.cells.find(key);
      const std::string theirs = it == found->second.cells.end() ? "" : it->second;
      // An empty text cell in the model has the form "T " and openpyxl may list no cell for it, so
      // that pair is accepted.
      if (!Same(form, theirs) && !(form == "T " && theirs.empty())) {
        differ.push_back(s.what + " " + key + ": model '" + form + "' openpyxl '" + theirs + "'");
      }
    }
    // The loop above starts from the model's cells and cannot see one that exists in the saved
    // file alone. This pass goes the other way and finds those.
    for (const auto& [key, theirs] : found->second.cells) {
      if (s.cells->count(key) != 0) continue;
      // openpyxl gives an empty cell with a hyperlink the link's target as its value.
      if (s.linked.count(key) != 0) {
        verdict.left_links.push_back(s.what + " " + key);
        continue;
      }
      differ.push_back(s.what + " " + key + ": only openpyxl reads '" + theirs + "'");
    }
    if (xlx_test::OpenpyxlDifferenceOf(s.original) != nullptr) {
      // The count is added even when it is zero, so a listed file appears in the report when it no
      // longer differs. Several saves of one original, as the edit table makes them, add up under
      // one entry.
      verdict.known[s.original] += differ.size();
    } else {
      verdict.faults.insert(verdict.faults.end(), differ.begin(), differ.end());
    }
  }
  return verdict;
}

// Entries get into known only when OpenpyxlDifferenceOf returned a reason for the file, so the
// lookup repeated here yields a text to print.
void PrintKnownDifferences(const OpenpyxlVerdict& verdict) {
  for (const auto& [file, count] : verdict.known) {
    std::printf("  %zu cells differ from openpyxl in %s: %s\n", count, file.c_str(), xlx_test::OpenpyxlDifferenceOf(file));
  }
}

TEST(XlxSave, CorpusSavedUneditedReadsBackEverywhere) {
  std::vector<std::string> paths = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  // Every sixth file keeps the run short; XLX_SAVE_ALL=1 saves them all, XLX_CORPUS_ONLY=<part of a
  // name> the files being looked into.
  const char* only = std::getenv("XLX_CORPUS_ONLY");
  const bool all = std::getenv("XLX_SAVE_ALL") != nullptr;
  std::vector<std::string> chosen;
  for (size_t k = 0; k < paths.size(); ++k) {
    // The conditional covers the whole right side: a name filter wins over XLX_SAVE_ALL, and
    // without a filter the choice is either everything or the indexes 0, 6, 12 and so on.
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
    // Encrypted packages are compound files and not zips, so they are told by their first byte and
    // left to the encryption test. They are in the number of files printed at the end, but neither
    // among the saved nor among those not opened.
    if (officina::test::ReadFileBytes(path, &head) && !head.empty() && head[0] == 0xD0) continue;  // encrypted: below
    Saved s{path, dir + "/" + std::to_string(saved.size()) + ".xlsx", {}};
    Document probe;
    const BrmResult rc = SaveCopy(path, s.saved, nullptr, &s.cells);
    // These codes, and any failure that came before a cell was read, mean that the package was not
    // opened. A failure with cells in hand is different: the package was read and the save or the
    // repeated save went wrong, which is a fault.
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
  std::vector<SavedCells> compared_saves;
  for (const Saved& s : saved) {
    pairs.push_back(s.original);
    pairs.push_back(s.saved);
    // The pointer to the cells stays good because saved is complete by now and does not grow
    // again.
    compared_saves.push_back(SavedCells{s.original, s.original, s.saved, &s.cells});
  }
  std::string checks;
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  if (!saved.empty()) ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", pairs, &checks), 0);
  std::string current;
  std::map<std::string, std::string> origin;
  for (const Saved& s : saved) origin[s.saved] = s.original;
  std::vector<std::string> damaged;  // entries of originals that zipfile and the checker can not read
  std::istringstream in(checks);
  for (std::string line; std::getline(in, line);) {
    // The checker prints "P " with the saved path ahead of what it found for that pair. "X " lines
    // are faults of the save and "D " lines are entries of the original that could not be read.
    // The origin map turns the path back into the corpus name, which is what a reader of the
    // report can use.
    if (line.rfind("P ", 0) == 0) current = origin[line.substr(2)];
    if (line.rfind("X ", 0) == 0) failures.push_back(current + ": " + line.substr(2));
    if (line.rfind("D ", 0) == 0) damaged.push_back(current + ": " + line.substr(2));
  }
  const OpenpyxlVerdict verdict = CompareWithOpenpyxl(compared_saves);
  failures.insert(failures.end(), verdict.faults.begin(), verdict.faults.end());
  const size_t compared = verdict.compared;
  PrintKnownDifferences(verdict);
  std::printf("xlsx saves: %zu files, %zu saved, %zu not opened, %zu cells compared, %zu original entries "
              "damaged, %zu faults\n",
              paths.size(), saved.size(), refused, compared, damaged.size(), failures.size());
  for (const std::string& d : damaged) std::printf("  not compared: %s\n", d.c_str());
  // The listing stops at 200 faults to keep the log readable. The assertion below still looks at
  // the whole list.
  for (size_t i = 0; i < failures.size() && i < 200; ++i) std::printf("  fault: %s\n", failures[i].c_str());
  EXPECT_TRUE(failures.empty());
}

// --- the package check itself -------------------------------------------------------------------

// Spoils the CRC of one entry in both its local header and its directory record, as damaged
// originals of the corpus have it.
void SpoilCrc(std::vector<uint8_t>* zip, const std::string& name) {
  // Searches the raw bytes for records with the given signature and changes the CRC of those whose
  // name matches. The offsets are relative to the record's start, which lets one routine serve
  // both kinds of header.
  const auto spoil = [zip, &name](const uint8_t* signature, size_t name_length_at, size_t name_at, size_t crc_at) {
    // The bound keeps the name inside the buffer. The length and CRC fields lie before the name in
    // both record kinds, so reading them is covered by the same bound.
    for (size_t k = 0; k + name_at + name.size() <= zip->size(); ++k) {
      if (std::memcmp(zip->data() + k, signature, 4) != 0) continue;
      // Zip fields are little-endian, so the low byte comes first. Comparing the length before the
      // name keeps a longer name with the same beginning from matching.
      const size_t length = (*zip)[k + name_length_at] | ((*zip)[k + name_length_at + 1] << 8);
      if (length == name.size() && std::memcmp(zip->data() + k + name_at, name.data(), length) == 0) {
        (*zip)[k + crc_at] ^= 0x5A;
      }
    }
  };
  // In a local header the CRC is at 14, the name length at 26 and the name at 30. In a directory
  // record they are at 16, 28 and 46. Both CRC copies get the same XOR, so they still agree with
  // each other and disagree with the data.
  const uint8_t local[] = {'P', 'K', 3, 4};
  const uint8_t central[] = {'P', 'K', 1, 2};
  spoil(local, 26, 30, 14);
  spoil(central, 28, 46, 16);
}

std::string TypesWith(const std::string& custom_type) {
  // The caller chooses just the type of docProps/custom.xml, which lets a case change that one
  // type. There is no Default for "dat" and no Override for misc/trash.dat, so that entry has no
  // content type at all.
  std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/docProps/custom.xml\" ContentType=\"" + custom_type + "\"/>";
  for (const char* part : {"/xl/worksheets/sheet1.xml", "/xl/worksheets/sheet2.xml"}) {
    types += std::string("<Override PartName=\"") + part +
             "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  return types + "</Types>";
}

std::string Relationships(const std::vector<std::pair<std::string, std::string>>& links) {
  // The first of each pair completes the relationship type, the second is the target as seen from
  // the part's folder. Ids follow the position in the list, starting at rId1.
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t k = 0; k < links.size(); ++k) {
    rels += "<Relationship Id=\"rId" + std::to_string(k + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + links[k].first +
            "\" Target=\"" + links[k].second + "\"/>";
  }
  return rels + "</Relationships>";
}

// A two-sheet package: each sheet has a drawing, both drawings show image1, the second also image2;
// custom properties and an entry without a content type travel beside them.
xlx_test::Parts CheckedOriginal() {
  const std::string custom_type = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
  return {
      {"[Content_Types].xml", TypesWith(custom_type)},
      {"_rels/.rels", Relationships({{"officeDocument", "xl/workbook.xml"}, {"custom-properties", "docProps/custom.xml"}})},
      {"docProps/custom.xml", "<Properties/>"},
      {"misc/trash.dat", "kept as it is"},
      {"xl/workbook.xml", "<workbook/>"},
      {"xl/_rels/workbook.xml.rels", Relationships({{"worksheet", "worksheets/sheet1.xml"}, {"worksheet", "worksheets/sheet2.xml"}})},
      {"xl/worksheets/sheet1.xml", "<worksheet/>"},
      {"xl/worksheets/sheet2.xml", "<worksheet/>"},
      {"xl/worksheets/_rels/sheet1.xml.rels", Relationships({{"drawing", "../drawings/drawing1.xml"}})},
      {"xl/worksheets/_rels/sheet2.xml.rels", Relationships({{"drawing", "../drawings/drawing2.xml"}})},
      {"xl/drawings/drawing1.xml", "<wsDr/>"},
      {"xl/drawings/drawing2.xml", "<wsDr/>"},
      {"xl/drawings/_rels/drawing1.xml.rels", Relationships({{"image", "../media/image1.png"}})},
      {"xl/drawings/_rels/drawing2.xml.rels", Relationships({{"image", "../media/image1.png"}, {"image", "../media/image2.png"}})},
      {"xl/media/image1.png", "png one"},
      {"xl/media/image2.png", "png two"},
  };
}

struct CheckCase {
  const char* name;
  std::function<void(xlx_test::Parts*)> save;  // what the save did to the original's entries
  std::vector<std::string> faults;              // the faults the check must find, and no others
};

// The package check finds what a save lost of the parts it carries over, and nothing in a save that
// dropped only a deleted sheet's parts; an original entry with a spoilt CRC is still compared.
TEST(XlxSave, PackageCheckFindsWhatASaveLost) {
  // Takes out the second sheet with its drawing and image2, which nothing else shows, and the
  // workbook's relationship to the sheet. image1 has to stay because the first drawing uses it
  // too. The content types are left as they were, and the check is expected to find nothing wrong
  // with the result.
  const auto drop_second_sheet = [](xlx_test::Parts* p) {
    for (const char* entry : {"xl/worksheets/sheet2.xml", "xl/worksheets/_rels/sheet2.xml.rels", "xl/drawings/drawing2.xml",
                              "xl/drawings/_rels/drawing2.xml.rels", "xl/media/image2.png"}) {
      p->erase(entry);
    }
    (*p)["xl/_rels/workbook.xml.rels"] = Relationships({{"worksheet", "worksheets/sheet1.xml"}});
  };
  // A case with an empty fault list must come out without findings. The expected texts follow the
  // check's wording, which gives the target of a lost relationship in lower case, hence
  // docprops/custom.xml.
  const CheckCase cases[] = {
      {"the same entries", [](xlx_test::Parts*) {}, {}},
      {"a carried-over part missing", [](xlx_test::Parts* p) { p->erase("docProps/custom.xml"); },
       {"docProps/custom.xml missing"}},
      {"a carried-over part changed", [](xlx_test::Parts* p) { (*p)["docProps/custom.xml"] = "<Properties> </Properties>"; },
       {"docProps/custom.xml changed"}},
      {"its content type changed", [](xlx_test::Parts* p) { (*p)["[Content_Types].xml"] = TypesWith("application/xml"); },
       {"docProps/custom.xml content type"}},
      {"the relationship to it lost",
       [](xlx_test::Parts* p) { (*p)["_rels/.rels"] = Relationships({{"officeDocument", "xl/workbook.xml"}}); },
       {"relationship custom-properties of the package to docprops/custom.xml lost"}},
      {"a deleted sheet's parts left out", drop_second_sheet, {}},
      {"a picture a kept sheet still shows left out",
       [drop_second_sheet](xlx_test::Parts* p) {
         drop_second_sheet(p);
         p->erase("xl/media/image1.png");
       },
       {"xl/media/image1.png missing"}},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<uint8_t> damaged = xlx_test::Zip(CheckedOriginal());
  SpoilCrc(&damaged, "docProps/custom.xml");
  const std::string original = dir + "/original.xlsx";
  const std::string spoilt = dir + "/spoilt.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(original, xlx_test::Zip(CheckedOriginal())));
  ASSERT_TRUE(officina::test::WriteFileBytes(spoilt, damaged));
  std::vector<std::string> pairs;
  // Every case starts from a fresh copy of the original, so one case's changes do not reach the
  // next. The paths go in as original, saved, which puts the saved file of case k at index 2k + 1.
  for (size_t k = 0; k < std::size(cases); ++k) {
    xlx_test::Parts parts = CheckedOriginal();
    cases[k].save(&parts);
    pairs.push_back(original);
    pairs.push_back(dir + "/saved" + std::to_string(k) + ".xlsx");
    ASSERT_TRUE(officina::test::WriteFileBytes(pairs.back(), xlx_test::Zip(parts)));
  }
  // The last pair turns the damage round: here the original has the spoilt CRC and the saved
  // package is intact.
  pairs.insert(pairs.end(), {spoilt, dir + "/clean.xlsx"});
  ASSERT_TRUE(officina::test::WriteFileBytes(pairs.back(), xlx_test::Zip(CheckedOriginal())));
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/saved_package_check.py",
                                      pairs, &checks),
            0);
  // The loop runs one step past the table for the spoilt pair appended after it. In that step
  // cases[k] does not exist, so everything taken from it is guarded by last.
  for (size_t k = 0; k <= std::size(cases); ++k) {
    const bool last = k == std::size(cases);
    SCOPED_TRACE(last ? "an original entry with a spoilt CRC" : cases[k].name);
    const std::string file = pairs[2 * k + 1];
    std::string block = checks.substr(checks.find("P " + file + "\n"));
    block = block.substr(0, block.find("\nP ", 1) + 1);
    const std::vector<std::string> expected = last ? std::vector<std::string>{} : cases[k].faults;
    size_t lines = 0;
    for (size_t at = block.find("\nX "); at != std::string::npos; at = block.find("\nX ", at + 1)) ++lines;
    // The number of fault lines is compared as well as their texts. Looking for the expected texts
    // alone would let additional false alarms pass.
    EXPECT_EQ(lines, expected.size()) << block;
    for (const std::string& fault : expected) EXPECT_NE(block.find("X " + fault), std::string::npos) << block;
    EXPECT_EQ(block.find("\nD "), std::string::npos) << block;
  }
}

TEST(XlxSave, EncryptedPackageStaysEncryptedWithItsPassword) {
  // The corpus lies beside the source tree and may be absent. The test then skips instead of
  // failing.
  const std::string source = officina::test::SourceDir() + "/../shared/corpus/poifs/protect.xlsx";
  std::vector<uint8_t> probe;
  if (!officina::test::ReadFileBytes(source, &probe)) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  const std::string target = dir + "/saved.xlsx";
  std::map<std::string, std::string> cells;
  // No password is given, either for opening or for saving. The save has to encrypt again by
  // itself, and the first byte checked below shows whether it did.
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
  // Both maps come from our own reader, so they are compared for full equality instead of through
  // the tolerant comparison used with other programs.
  EXPECT_EQ(CellsOf(wb), cells);
  xls_open_release(&wb);
  std::string listing;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/msoffcrypto_decrypt.py",
                                      {dir, target, "VelvetSweatshop"}, &listing),
            0);
  EXPECT_EQ(listing, "0 ok\n");
  std::string check;
  // The decrypted package is 0.zip, numbered after the first file the script was given. The dash
  // stands where the original's path goes: the encrypted original is no zip to compare with, so
  // the package is checked by itself.
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/saved_package_check.py",
                                      {"-", dir + "/0.zip"}, &check),
            0);
  EXPECT_EQ(check.find("X "), std::string::npos) << check;
}

// --- edits saved ---------------------------------------------------------------------------------

std::vector<uint16_t> W(const char* utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes: one byte gives one unit and four bytes
  // give two. The length in bytes plus one for the terminator is therefore enough room, and unused
  // units stay zero.
  std::vector<uint16_t> out(std::strlen(utf8) + 1);
  utf8_to_utf16(out.data(), utf8);
  return out;
}

// Puts a value straight into the model, past the engine's edit commands. No formula is
// recalculated and no undo step is made, so a test sees what the writer does with the model it is
// given.
void PutCell(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, const xls_value_t& value, uint16_t xf) {
  BrmResult rc = NO_ERROR;
  bool found = false;
  // The position is where the cell is, or where it belongs when it is not there yet. Removing an
  // old cell and inserting at the same position keeps the cache in its sorted order.
  const uint32_t position = cel_cell_cache_find_pos(&sheet->cells, column, row, &rc, &found);
  ASSERT_EQ(rc, NO_ERROR);
  if (found) ASSERT_EQ(cel_cell_cache_remove(&sheet->cells, position), NO_ERROR);
  xls_cell_t cell{};
  cell.column = column;
  cell.row = row;
  cell.xf = xf;
  // The cell owns its value from here on. PutText relies on this: it duplicates the string and
  // does not free it.
  cell.flags = XLS_CELL_OWN_VALUE;
  cell.value = value;
  ASSERT_EQ(cel_cell_cache_insert(&sheet->cells, position, &cell), NO_ERROR);
  // The used range only grows here. A cell placed outside last_row and last_column without this
  // step would lie beyond what the sheet says it uses.
  if (row > sheet->last_row) sheet->last_row = row;
  if (column > sheet->last_column) sheet->last_column = column;
}

void PutText(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, const char* utf8) {
  xls_value_t value{};
  // The vector W returns is gone at the end of this statement, so the value needs a copy of its
  // own.
  xls_value_string(&value, ucs2_dup(W(utf8).data()));
  PutCell(sheet, column, row, value, 0);
}

// A bold font and an XF that uses it, appended as a format command would.
uint16_t BoldXf(xls_file* wb) {
  // Both records are copied out of their arrays before anything is inserted, because an insertion
  // may move the array they came from.
  cel_wb_cache_t* model = cel_cache_get(wb);
  cel_cache_font_t font = *static_cast<cel_cache_font_t*>(xls_array_slot(&model->fonts, 0));
  // Copying the struct copies just the pointer to the name. Without a duplicate, two fonts would
  // own one string and it would be freed twice.
  font.name = font.name != nullptr ? ucs2_dup(font.name) : nullptr;
  font.style |= kFontBold;
  EXPECT_EQ(xls_array_insert(&model->fonts, model->fonts.count, &font), NO_ERROR);
  cel_cache_xf_t xf = *static_cast<cel_cache_xf_t*>(xls_array_slot(&model->cell_xfs, 0));
  // The font was appended last, so its index is the count less one. The apply flag set next tells
  // that this format brings its own font rather than following the style below it.
  xf.font_id = model->fonts.count - 1;
  xf.protection |= kCacheXfApplyFont;
  EXPECT_EQ(xls_array_insert(&model->cell_xfs, model->cell_xfs.count, &xf), NO_ERROR);
  return static_cast<uint16_t>(model->cell_xfs.count - 1);
}

void AddComment(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, const char* utf8) {
  // The comment's text is duplicated for the same reason as in PutText: the converted vector does
  // not outlive the statement, while the comment stays in the sheet.
  cel_comment_t comment{column, row, ucs2_dup(W(utf8).data()), column, row, 1};
  ASSERT_EQ(xls_array_insert(&sheet->comments, sheet->comments.count, &comment), NO_ERROR);
}

// Reinterprets the pointer without checking it, so it may be used just for workbooks opened or
// made as .xlsx.
cel_xlx_file_t* Xlx(xls_file* wb) { return reinterpret_cast<cel_xlx_file_t*>(wb); }
xls_sheet_t* Handle(xls_file* wb, uint32_t index) { return cel_sheet_handle_of(cel_wb_sheet(wb, index)); }

// Removes a sheet from the model without the engine's own delete command. The pointer is fetched
// first because the indexes shift once the entry is gone. The active sheet is then set to the
// first one left, since it may have been the sheet just freed, so at least one other sheet must
// exist.
void DeleteSheet(xls_file* wb, uint32_t index) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  cel_sheet_cache_t* sheet = cel_wb_sheet(wb, index);
  xls_array_remove(&model->sheets, index);
  cel_sheet_cache_free(sheet);
  model->active = cel_wb_sheet(wb, 0);
}

std::string HexUtf16(const std::string& ascii) {
  std::vector<uint16_t> units(ascii.begin(), ascii.end());
  // Hex16 takes a pointer without a length and needs the zero unit to know where to stop. Each
  // byte becomes one unit, so names passed here must be ASCII.
  units.push_back(0);
  return open_test::Hex16(reinterpret_cast<const unsigned short*>(units.data()));
}

std::set<std::string> FormulasOf(xls_file* wb);

// Opens a package, edits its model, lets look take what it needs of the edited model, and saves it
// into target.
void SaveEdited(const std::string& source, const std::function<void(xls_file*)>& edit,
                const std::function<void(xls_file*)>& look, const std::string& target) {
  Document document;
  ASSERT_TRUE(document.Load(source));
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  {
    // The edit runs with this workbook as the current one. The scope ends before look is called,
    // so a look function that needs a current workbook has to set it up itself, as FormulasOf
    // does.
    current_wb_scope current(wb);
    edit(wb);
  }
  // The model is looked at after the edit and before the save, so the snapshot cannot take in
  // anything the save itself might change.
  look(wb);
  officina::test::MemStream out;
  brm_io io = out.Io(true);
  // The code is kept and the workbook released first, because a failing assertion returns from the
  // function at once and would leave the workbook open.
  const BrmResult rc = xls_save_as(wb, &io, false);
  xls_open_release(&wb);
  ASSERT_EQ(rc, NO_ERROR);
  ASSERT_TRUE(officina::test::WriteFileBytes(target, out.bytes));
}

struct EditCase {
  const char* name;
  const char* file;
  std::function<void(xls_file*)> edit;
  std::vector<std::string> extras;   // lines openpyxl_extras.py must print
  std::vector<std::string> absent;   // entries the saved package must not hold
  std::vector<std::string> present;  // entries it must still hold
};

TEST(XlxSave, EditsReadBackEverywhere) {
  const std::string corpus = officina::test::SourceDir() + "/../shared/corpus/spreadsheet/";
  std::vector<uint8_t> probe;
  if (!officina::test::ReadFileBytes(corpus + "45544.xlsx", &probe)) GTEST_SKIP() << "corpus folder absent";
  const char* note = "Note & <remark> \xC3\xBC\xF0\x9F\x98\x80";
  // The edits cover values, shared texts, formulas, formats, comments, and sheet names and
  // structure. An empty list of extra lines means that the general checks suffice: the package
  // check, and all cells equal between model and openpyxl.
  const EditCase cases[] = {
      {"a value", "SampleSS.xlsx", [](xls_file* wb) {
         xls_value_t v{};
         xls_value_double(&v, 42.5);
         PutCell(cel_wb_sheet(wb, 0), 0, 0, v, 0);
       }, {}, {}, {}},
      {"new texts, two equal", "SampleSS.xlsx", [](xls_file* wb) {
         // The same text on two sheets exercises the lookup of shared strings. It carries markup
         // characters, a two-byte letter and a character outside the basic plane. The third text
         // begins with a blank, which is lost when the writer does not mark the space as
         // significant.
         PutText(cel_wb_sheet(wb, 0), 1, 7, "Neu & <text> \xC3\xBC\xF0\x9F\x98\x80");
         PutText(cel_wb_sheet(wb, 1), 2, 9, "Neu & <text> \xC3\xBC\xF0\x9F\x98\x80");
         PutText(cel_wb_sheet(wb, 1), 3, 9, " leading blank");
       }, {}, {}, {}},
      {"a formula kept as text", "SampleSS.xlsx", [](xls_file* wb) {
         // The cached result 3 is set by hand and is not what adding 1 to a text could give.
         // Reading 3 back therefore shows that the stored result was written and nothing was
         // calculated on the way.
         xls_basic_value_t cached{};
         cached.type = XLS_VALUE_NUMBER;
         cached.number = 3;
         xls_value_t v{};
         ASSERT_EQ(xls_create_unparsed_expr_value(&v, &cached, W("=1+\"a\"\"b\"").data(), 0), NO_ERROR);
         PutCell(cel_wb_sheet(wb, 0), 4, 4, v, 0);
       }, {}, {}, {}},
      {"a format", "SampleSS.xlsx", [](xls_file* wb) {
         xls_value_t v{};
         xls_value_double(&v, 7);
         PutCell(cel_wb_sheet(wb, 0), 1, 1, v, BoldXf(wb));
       }, {"B B2"}, {}, {}},
      {"a comment on a sheet without comments", "SampleSS.xlsx", [note](xls_file* wb) {
         AddComment(cel_wb_sheet(wb, 0), 2, 4, note);
       }, {"M C5 " + xlx_test::Hex(note)}, {}, {}},
      {"a sheet renamed", "SampleSS.xlsx", [](xls_file* wb) {
         cel_sheet_cache_set_name(cel_wb_sheet(wb, 1), W("A&B 'x'").data());
       }, {"S A&B 'x'"}, {}, {}},
      {"a very hidden sheet keeps its part and relationship", "SampleSS.xlsx", [](xls_file* wb) {
         // State 2 is written as veryHidden, as the expected "H" line shows. A new text is added
         // as well, so the hidden sheet's part has to be written anew and not merely carried over.
         cel_wb_sheet(wb, 2)->state = 2;
         PutText(cel_wb_sheet(wb, 2), 0, 3, "hidden");
       }, {"H veryHidden"}, {}, {"xl/worksheets/sheet3.xml"}},
      {"a protected sheet keeps its password and options", "workbookProtection-sheet_password-2013.xlsx",
       [](xls_file* wb) { PutText(cel_wb_sheet(wb, 0), 0, 0, "edited"); },
       {"P 1 5MANCkOK6IY02H1LhiJ+ucR5ZHvoV7BwbINSx52iIhe4Xfg986k2l32ONsYpt8JPiy8U8kqPRKXIr7G8hfMWOw=="}, {}, {}},
      {"two rows inserted", "SampleSS.xlsx", [](xls_file* wb) {
         // Two rows go in at index 1, so rows 2 and 3 of the sheet are new. The text is then put
         // at row index 1, the first of them, which shows that an inserted row takes cells like
         // any other.
         ASSERT_EQ(cel_sheet_insertrows(Xlx(wb), Handle(wb, 0), 1, 2, nullptr), NO_ERROR);
         PutText(cel_wb_sheet(wb, 0), 0, 1, "in a new row");
       }, {}, {}, {}},
      {"a column deleted", "SampleSS.xlsx", [](xls_file* wb) {
         ASSERT_EQ(cel_sheet_deletecols(Xlx(wb), Handle(wb, 0), 0, 1, nullptr), NO_ERROR);
       }, {}, {}, {}},
      {"sheets inserted before the first and after the last", "SampleSS.xlsx", [](xls_file* wb) {
         // A handle makes the new sheet go in before that sheet, a null handle puts it after the
         // last. The expected lines check the order at both ends of the workbook, and the three
         // old parts must still be there under their names.
         xls_sheet_t* made = nullptr;
         ASSERT_EQ(cel_sheet_insertnew(Xlx(wb), Handle(wb, 0), &made, 0, nullptr), NO_ERROR);
         PutText(cel_sheet_cast(made), 1, 2, "first of all");
         ASSERT_EQ(cel_sheet_insertnew(Xlx(wb), nullptr, &made, 0, nullptr), NO_ERROR);
       },
       {"S Sheet1\nS First Sheet", "S Sheet3\nS Sheet2"}, {},
       {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}},
      {"a sheet with comments, printer settings and a drawing deleted", "45544.xlsx", [](xls_file* wb) {
         // Deleting the sheet has to take along the parts that belong to it alone, and
         // calcChain.xml with them. The second sheet's comments, drawings, charts and printer
         // settings must stay under their old names.
         DeleteSheet(wb, 0);
       }, {}, {"xl/comments1.xml", "xl/drawings/vmlDrawing1.vml", "xl/printerSettings/printerSettings1.bin",
               "xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/calcChain.xml"},
       {"xl/comments2.xml", "xl/drawings/vmlDrawing2.vml", "xl/charts/chart1.xml", "xl/charts/chart2.xml",
        "xl/printerSettings/printerSettings2.bin"}},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> pairs;
  std::vector<std::string> files;
  std::vector<std::map<std::string, std::string>> models;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir + "/edit" + std::to_string(files.size()) + ".xlsx";
    // The model is recorded from inside SaveEdited, so models[k], files[k] and cases[k] belong
    // together as long as no case is skipped.
    SaveEdited(corpus + c.file, c.edit, [&models](xls_file* wb) { models.push_back(CellsOf(wb)); }, target);
    pairs.push_back(corpus + c.file);
    pairs.push_back(target);
    files.push_back(target);
  }
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string checks;
  std::string cells;
  std::string extras;
  std::string entries;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", pairs, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_cells.py", files, &cells), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_extras.py", files, &extras), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(cells);
  for (size_t k = 0; k < files.size(); ++k) {
    const EditCase& c = cases[k];
    SCOPED_TRACE(c.name);
    auto found = oracle.find(files[k]);
    ASSERT_TRUE(found != oracle.end() && !found->second.refused);
    for (const auto& [key, form] : models[k]) {
      auto it = found->second.cells.find(key);
      const std::string theirs = it == found->second.cells.end() ? "" : it->second;
      EXPECT_TRUE(Same(form, theirs) || (form == "T " && theirs.empty())) << key << " model " << form << " openpyxl " << theirs;
    }
    // The loop above goes through the model's cells. The equal count catches cells that exist in
    // the saved file alone.
    EXPECT_EQ(found->second.cells.size(), models[k].size());
    const std::string block = extras.substr(extras.find("F " + files[k]));
    for (const std::string& line : c.extras) {
      EXPECT_NE(block.find(line + "\n"), std::string::npos) << line << "\n" << block;
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(files[k], &bytes));
    // Entry names are stored uncompressed in a zip, so a search of the raw bytes finds them.
    // xl/worksheets/sheet1.xml is not part of xl/worksheets/_rels/sheet1.xml.rels, so looking for
    // one does not hit the other.
    const std::string zip(bytes.begin(), bytes.end());
    for (const std::string& entry : c.absent) EXPECT_EQ(zip.find(entry), std::string::npos) << entry;
    for (const std::string& entry : c.present) EXPECT_NE(zip.find(entry), std::string::npos) << entry;
  }
}

// Writers may declare the relationships prefix only on the elements that use it. A save adds such
// elements (a new sheet's entry in the workbook, a comments drawing in a sheet): the saved parts
// declare the prefix where those elements can see it, as xmllint's namespace check confirms.
TEST(XlxSave, AddedElementsSeeTheRelationshipsPrefix) {
  const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const xlx_test::Parts parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
       "PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
      {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
                          "<sheet name=\"S\" sheetId=\"1\" xmlns:r=\"" + r + "\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
       "<c r=\"A1\"><v>1</v></c></row></sheetData><hyperlinks><hyperlink ref=\"A1\" xmlns:r=\"" + r +
       "\" r:id=\"rId1\"/></hyperlinks></worksheet>"},
  };
  const std::string dir = officina::test::MakeTempDir();
  const std::string original = dir + "/local.xlsx";
  // Package adds the standard parts not given here, among them the workbook's relationships, which
  // connect rId1 with the worksheet.
  ASSERT_TRUE(officina::test::WriteFileBytes(original, xlx_test::Package(parts)));
  const std::string saved = dir + "/saved.xlsx";
  SaveEdited(original, [](xls_file* wb) {
    // The comment makes the save add a legacy drawing to the worksheet, and the new sheet makes it
    // add an entry to the workbook. Both added elements carry an r:id, while the originals declare
    // the prefix on a single hyperlink and a single sheet entry, where the new elements cannot see
    // it.
    AddComment(cel_wb_sheet(wb, 0), 1, 1, "a note");
    xls_sheet_t* made = nullptr;
    ASSERT_EQ(cel_sheet_insertnew(Xlx(wb), nullptr, &made, 0, nullptr), NO_ERROR);
  }, [](xls_file*) {}, saved);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(saved, &bytes));
  for (const auto& [part, element] : {std::pair{"xl/workbook.xml", "<workbook"}, {"xl/worksheets/sheet1.xml", "<worksheet"}}) {
    const std::string text = xlx_test::EntryText(bytes, part);
    // Takes the text up to the first ">" after the root's name, so a declaration found in it
    // stands on the root element, where all elements below see it. The local declarations further
    // down do not count.
    const std::string root = text.substr(0, text.find('>', text.find(element)));
    EXPECT_NE(root.find("xmlns:r=\"" + r + "\""), std::string::npos) << part << ": " << root;
  }
  EXPECT_NE(xlx_test::EntryText(bytes, "xl/worksheets/sheet1.xml").find("<legacyDrawing r:id="), std::string::npos);
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string checks;
  // The pattern names the parts that the save may write itself. The other parts are still held to
  // the rule that carried-over bytes do not change.
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py",
                                      {"--rewritten", "xl/(comments|drawings/vmlDrawing).*", original, saved}, &checks), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
}

// --- what LibreOffice reads of a save ----------------------------------------------------------

struct OfficeCase {
  const char* file;          // below the source folder's parent
  const char* known;         // why LibreOffice's values differ from ours there, or null
};

// The write fixtures and corpus packages, each with a value set on its first sheet, saved and read
// back by LibreOffice: every sheet's values equal the model's. The files where they differ say why.
TEST(XlxSave, LibreOfficeReadsTheSavedValues) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string root = officina::test::SourceDir() + "/";
  std::vector<uint8_t> probe;
  // One known file stands for the whole corpus folder. When it is absent the test still runs on
  // the two fixtures, and the line printed at the end says so.
  const bool corpus = officina::test::ReadFileBytes(root + "../shared/corpus/spreadsheet/SampleSS.xlsx", &probe);
  std::vector<OfficeCase> cases = {
      {"cellarium-engine/xlsx/tests/fixtures/groups.xlsx", nullptr},
      {"cellarium-engine/xlsx/tests/fixtures/comments.xlsx", nullptr},
  };
  if (corpus) {
    cases.insert(cases.end(), {
                                  {"../shared/corpus/spreadsheet/SampleSS.xlsx", nullptr},
                                  {"../shared/corpus/spreadsheet/45544.xlsx", nullptr},
                                  {"../shared/corpus/spreadsheet/55906-MultiSheetRefs.xlsx", nullptr},
                                  {"../shared/corpus/spreadsheet/57893-many-merges.xlsx", nullptr},
                                  {"../shared/corpus/spreadsheet/54084 - Greek - beyond BMP.xlsx", nullptr},
                                  {"../shared/corpus/spreadsheet/commentTest.xlsx", nullptr},
                              });
  }
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::vector<std::map<std::string, std::string>> models;
  for (const OfficeCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string target = dir + "/office" + std::to_string(files.size()) + ".xlsx";
    SaveEdited(root + c.file, [](xls_file* wb) {
      xls_value_t v{};
      xls_value_double(&v, 12.25);
      // The value goes to F41 so that every package has a changed first sheet. Without a change
      // the sheet's part could be carried over as it was, and LibreOffice would be reading the
      // original writer's XML.
      PutCell(cel_wb_sheet(wb, 0), 5, 40, v, 0);
    }, [&models](xls_file* wb) { models.push_back(CellsOf(wb)); }, target);
    files.push_back(target);
  }
  std::vector<std::string> args{"--cells"};
  args.insert(args.end(), files.begin(), files.end());
  std::string office;
  ASSERT_EQ(officina::test::RunPython(root + "cellarium-engine/xlsx/tests/lo_read.py", args, &office), 0);
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(office);
  size_t compared = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].file);
    auto found = oracle.find(files[k]);
    ASSERT_TRUE(found != oracle.end() && !found->second.refused);
    std::vector<std::string> differ;
    for (const auto& [key, form] : models[k]) {
      auto it = found->second.cells.find(key);
      const std::string theirs = it == found->second.cells.end() ? "" : it->second;
      ++compared;
      // Either comparison may accept the pair. Both are tried because LibreOffice gives some
      // results in another form than the model does.
      if (!open_test::SameResult(form, theirs) && !Same(form, theirs)) differ.push_back(key + " ours " + form + " LibreOffice " + theirs);
    }
    for (const auto& [key, form] : found->second.cells) {
      if (models[k].count(key) == 0) differ.push_back(key + " ours empty, LibreOffice " + form);
    }
    // A file with a reason is reported and then left out of the assertions. All entries of the
    // table have null here at present, so every file has to match.
    if (cases[k].known != nullptr) {
      std::printf("LibreOffice differs on %s (%zu cells): %s\n", cases[k].file, differ.size(), cases[k].known);
      continue;
    }
    // At most ten cells per file are listed, and the total follows in the assertion's message.
    for (size_t d = 0; d < differ.size() && d < 10; ++d) ADD_FAILURE() << differ[d];
    EXPECT_TRUE(differ.empty()) << differ.size() << " cells differ";
  }
  std::printf("LibreOffice check: %zu files saved, %zu cells compared%s\n", files.size(), compared,
              corpus ? "" : " (corpus folder absent: fixtures only)");
}

// --- formula groups ------------------------------------------------------------------------------

std::string Narrow(const uint16_t* text) {
  // Null reads as an empty text, so callers need not check for a formula that gave none. The upper
  // byte of each unit is dropped, which suits ASCII texts only.
  std::string out;
  for (const uint16_t* p = text; p != nullptr && *p != 0; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

// The formulas of the model as openpyxl_extras.py prints them: "G <cell> <text>" for every formula
// cell but an array's later cells, "A <cell> <range>" for an array's first cell; keyed by sheet.
std::set<std::string> FormulasOf(xls_file* wb) {
  std::set<std::string> lines;
  // The formula texts are made with this workbook as the current one. Setting it here spares the
  // callers, which run after their own scope has ended.
  current_wb_scope current(wb);
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    const std::string name = Narrow(sheet->name);
    for (uint32_t k = 0; k < cel_cell_cache_count(&sheet->cells); ++k) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, k, &rc);
      if (cell == nullptr) continue;
      char at[kXlxRefBuffer];
      cel_xlx_format_cell_ref(at, cell->column, cell->row);
      const xls_shared_expr* shared = expr_is_array(&cell->value) ? expr_shared_expr_from_val(&cell->value) : nullptr;
      // Cells of an array formula share one expression that records its first cell. A cell at any
      // other position is a later one and is left out, since the package holds the formula at the
      // first cell alone. For an array over C1:C2, C2 gives no line.
      const bool later = shared != nullptr &&
                         (shared->array_anchor.row != cell->row || shared->array_anchor.column != cell->column);
      uint16_t* text = nullptr;
      // Mind the order of the arguments: the formula call takes the row before the column, while
      // cel_xlx_format_cell_ref above takes the column first.
      if (cell->value.kind == XLS_KIND_FORMULA && !later &&
          cel_xlx_formula_text(cel_sheet_handle_of(sheet), static_cast<int32_t>(cell->row),
                               static_cast<int32_t>(cell->column), &cell->value.formula.expr, &text) == NO_ERROR) {
        // The line is led by the sheet's name, as in "Sheet1 G B1 A1*4", so equal formulas on two
        // sheets stay apart in the set. Array ranges are not entered here; OracleFormulas hands
        // its "A" lines out separately to match.
        lines.insert(name + " G " + at + " " + Narrow(text));
      }
      // The text is freed whether or not it was used. It starts as null, and freeing null does
      // nothing.
      std::free(text);
      cel_cell_cache_release(cell);
    }
  }
  return lines;
}

// The formula lines openpyxl_extras.py printed for one file, "A" lines apart.
std::set<std::string> OracleFormulas(const std::string& output, const std::string& file,
                                     std::set<std::string>* arrays) {
  std::set<std::string> lines;
  // The output must hold a block for the file, because a substr from a position that was not found
  // throws. The first line read is the header, and the loop ends at the next file's header.
  std::istringstream in(output.substr(output.find("F " + file + "\n")));
  std::string line;
  std::string sheet;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("F ", 0) != 0) {
    if (line.rfind("S ", 0) == 0) sheet = line.substr(2);
    if (line.rfind("G ", 0) == 0) lines.insert(sheet + " " + line);
    if (line.rfind("A ", 0) == 0) arrays->insert(sheet + " " + line);
  }
  return lines;
}

struct GroupCase {
  const char* name;
  std::function<void(xls_file*)> edit;
  std::vector<std::string> written;  // texts the saved first sheet holds
};

TEST(XlxSave, SharedAndArrayFormulasAreWrittenAsGroups) {
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/groups.xlsx";
  // Gives back an edit that puts the number 9 into one cell. Column and row are captured by value
  // because the edit runs long after this call has returned.
  const auto set_number = [](uint32_t column, uint32_t row) {
    return [column, row](xls_file* wb) {
      xls_value_t v{};
      xls_value_double(&v, 9);
      PutCell(cel_wb_sheet(wb, 0), column, row, v, 0);
    };
  };
  // Columns B and C of the fixture hold a shared group and an array. The group's first cell
  // carries the range and the text, the others just the index. When the first cell gets a value,
  // the next one takes over with the range B2:B5 and its own text A2*2. When a middle cell drops
  // out, the range stays B1:B5 and B3 is simply a value inside it.
  const GroupCase cases[] = {
      {"unedited", [](xls_file*) {},
       {"<c r=\"B1\"><f t=\"shared\" ref=\"B1:B5\" si=\"0\">A1*2</f><v>2</v></c>",
        "<c r=\"B5\"><f t=\"shared\" si=\"0\"/><v>10</v></c>", "<c r=\"D1\"><f>SUM(A1:A5)</f><v>15</v></c>"}},
      {"the master given a value", set_number(1, 0),
       {"<c r=\"B2\"><f t=\"shared\" ref=\"B2:B5\" si=\"0\">A2*2</f>", "<c r=\"B1\"><v>9</v></c>"}},
      {"a member given a value", set_number(1, 2),
       {"<f t=\"shared\" ref=\"B1:B5\" si=\"0\">A1*2</f>", "<c r=\"B3\"><v>9</v></c>",
        "<c r=\"B4\"><f t=\"shared\" si=\"0\"/>"}},
      {"all but one member given values", [set_number](xls_file* wb) {
         // Rows 0 to 3 get values, which leaves B5 as the last cell of the group. A group of one
         // is not worth sharing, so it is written as the plain formula A5*2.
         for (uint32_t row = 0; row < 4; ++row) set_number(1, row)(wb);
       }, {"<c r=\"B5\"><f>A5*2</f><v>10</v></c>"}},
      {"rows inserted inside the group (the edit gives each cell its own formula)", [](xls_file* wb) {
         // Two rows at index 2 push B5 down to B7, and its formula has to follow to A7*2. The
         // cached 10 stays, because the cell it depends on moved along with it.
         ASSERT_EQ(cel_sheet_insertrows(Xlx(wb), Handle(wb, 0), 2, 2, nullptr), NO_ERROR);
       }, {"<c r=\"B7\"><f>A7*2</f><v>10</v></c>"}},
      {"an array formula (the package's, read as one)", [](xls_file*) {},
       {"<c r=\"C1\"><f t=\"array\" ref=\"C1:C2\">A1:A2*10</f><v>10</v></c>", "<c r=\"C2\"><v>20</v></c>"}},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> pairs;
  std::vector<std::string> files;
  std::vector<std::set<std::string>> models;
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir + "/groups" + std::to_string(files.size()) + ".xlsx";
    SaveEdited(fixture, c.edit, [&models](xls_file* wb) { models.push_back(FormulasOf(wb)); }, target);
    pairs.push_back(fixture);
    pairs.push_back(target);
    files.push_back(target);
  }
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string checks;
  std::string formulas;
  std::string parts;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", pairs, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_extras.py", files, &formulas), 0);
  std::vector<std::string> entry_args{"xl/worksheets/sheet1.xml"};
  entry_args.insert(entry_args.end(), files.begin(), files.end());
  ASSERT_EQ(officina::test::RunPython(tests + "package_entry.py", entry_args, &parts), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    std::set<std::string> arrays;
    EXPECT_EQ(OracleFormulas(formulas, files[k], &arrays), models[k]);
    const std::string part = parts.substr(parts.find("F " + files[k] + "\n"));
    // Cuts the output at the next file's header. Otherwise a text that is missing from this save
    // could be found in a later one.
    const std::string sheet = part.substr(0, part.find("\nF "));
    for (const std::string& text : cases[k].written) {
      EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    }
    // The range of the array is checked for the one case made for it, picked by the beginning of
    // its name, so renaming that case would drop the check without notice.
    if (std::string(cases[k].name).rfind("an array formula", 0) == 0) EXPECT_EQ(arrays, std::set<std::string>{"Groups A C1 C1:C2"});
  }
}

// --- saving through the interface ----------------------------------------------------------------

const uint16_t* U16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }
// Widens byte by byte and is right for ASCII only. Texts with other letters go through
// officina::test::Wide, which decodes UTF-8.
std::u16string Wide16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Types into whichever sheet is active. xlx_test::Enter takes a sheet and switches to it first, so
// the two are not interchangeable after a test has changed tabs.
cel_result Enter(cel_file* file, int32_t column, int32_t row, const std::string& text) {
  const cel_cell_reference at{column, row};
  cel_result rc = cel_select_cell(file, &at);
  const std::u16string wide = Wide16(text);
  if (rc == 0) rc = cel_set_cell_contents(file, U16(wide), static_cast<int32_t>(wide.size()), nullptr);
  return rc;
}

// What a save must leave: the cells and formulas of the model, and the comments openpyxl_extras.py
// prints, as they stand when the file is saved.
struct Snapshot {
  std::string file;
  std::map<std::string, std::string> cells;
  std::set<std::string> formulas;
  std::vector<std::string> extras;
};

Snapshot Take(cel_file* file, const std::string& saved, const std::string& copy, std::vector<std::string> extras) {
  // The next save replaces the document, so its present state is copied aside. The model is read
  // in the same moment; an edit between the save and this call would make the copy and the
  // snapshot disagree.
  EXPECT_TRUE(officina::test::CopyFile(saved, copy));
  current_wb_scope current(file->workbook);
  return Snapshot{copy, CellsOf(file->workbook), FormulasOf(file->workbook), std::move(extras)};
}

size_t SaveLeftovers(const std::string& dir) {
  size_t count = 0;
  // Counts names that contain tmp_save. A folder that cannot be opened counts as zero, so the
  // result means something only for a folder that exists.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) count += std::strstr(e->d_name, "tmp_save") != nullptr ? 1 : 0;
    ::closedir(d);
  }
  return count;
}

// Checks every snapshot against the oracles, one run of each over all of them.
void CheckSnapshots(const std::vector<Snapshot>& shots, const std::string& original, const std::string& rewritten = "") {
  std::vector<std::string> pairs;
  // The option has to stand ahead of the file pairs and holds for the whole run. Without a
  // pattern, no carried-over part may change.
  if (!rewritten.empty()) pairs = {"--rewritten", rewritten};
  std::vector<std::string> files;
  for (const Snapshot& shot : shots) {
    pairs.push_back(original);
    pairs.push_back(shot.file);
    files.push_back(shot.file);
  }
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string checks, cells, extras;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", pairs, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_cells.py", files, &cells), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_extras.py", files, &extras), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(cells);
  for (const Snapshot& shot : shots) {
    SCOPED_TRACE(shot.file);
    auto found = oracle.find(shot.file);
    ASSERT_TRUE(found != oracle.end() && !found->second.refused);
    for (const auto& [key, form] : shot.cells) {
      auto it = found->second.cells.find(key);
      const std::string theirs = it == found->second.cells.end() ? "" : it->second;
      EXPECT_TRUE(Same(form, theirs)) << key << " model " << form << " openpyxl " << theirs;
    }
    EXPECT_EQ(found->second.cells.size(), shot.cells.size());
    std::set<std::string> arrays;
    EXPECT_EQ(OracleFormulas(extras, shot.file, &arrays), shot.formulas);
    std::string block = extras.substr(extras.find("F " + shot.file + "\n"));
    const size_t next = block.find("\nF ");
    // Keeps the line break before the next header, because each expected line is looked for
    // together with its line break and the last one would otherwise not be found.
    if (next != std::string::npos) block.resize(next + 1);
    for (const std::string& line : shot.extras) {
      EXPECT_NE(block.find(line + "\n"), std::string::npos) << line << "\n" << block;
    }
  }
}

// Every test gets a file instance and three folders of its own. The engine works in one, which is
// why leftovers are counted there; the documents lie in the second; the third takes copies of
// saves that a later save would overwrite.
class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string fonts = Wide16("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide16(work)), &file));
  }
  void TearDown() override {
    // Tests that have closed the file themselves come through here as well, so closing must be
    // allowed twice in a row.
    cel_close_file(file);
    cel_release_file_instance(&file);
  }
  std::string work = officina::test::MakeTempDir();
  std::string docs = officina::test::MakeTempDir();
  std::string keep = officina::test::MakeTempDir();
  cel_file* file = nullptr;
};

// Edits made through the entry points, saved over the document twice and then under a new name: each
// save is read back by openpyxl equal to the model, leaves no working file, and the saved copy opens
// again with the same cells.
TEST_F(SaveFile, SavedAndSavedAsThroughTheInterface) {
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/groups.xlsx";
  const std::string book = docs + "/book.xlsx";
  ASSERT_TRUE(officina::test::CopyFile(fixture, book));
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide16(book)), nullptr, signature));
  ASSERT_EQ(0u, Enter(file, 0, 6, "Saved & <sound>"));
  ASSERT_EQ(0u, Enter(file, 1, 6, "=SUM(A1:A5)*B2"));
  ASSERT_EQ(0u, cel_insert_rows(file, 0, 1));
  ASSERT_EQ(0u, cel_insert_sheet(file, 1));
  // Enter names no sheet, so this text goes to the sheet that is active after the insertion. The
  // comment made below is placed after an explicit switch to sheet index 2.
  ASSERT_EQ(0u, Enter(file, 2, 2, "on the new sheet"));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 2));
  const cel_cell_reference b3{1, 2};
  const std::u16string note = u"a note & more";
  ASSERT_EQ(0u, cel_set_comment(file, &b3, U16(note), static_cast<int32_t>(note.size())));
  std::vector<Snapshot> shots;
  ASSERT_EQ(0u, cel_save_file(file, signature));
  EXPECT_EQ(SaveLeftovers(work), 0u);
  // The inserted row moves the old comments and their notes with their cells.
  shots.push_back(Take(file, book, keep + "/first.xlsx",
                       {"S Sheet1", "M B3 " + xlx_test::Hex("a note & more"), "M A2 " + xlx_test::Hex("Author: first note"),
                        "M B3 " + xlx_test::Hex("Author: second note")}));
  // Saved again: the workbook still reads the file it had before, now replaced.
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  // The second round starts with a formula and then removes a column and a row, so the sheets are
  // read from the package of the first save, changed again and written over it.
  ASSERT_EQ(0u, Enter(file, 3, 8, "=D2*2"));
  ASSERT_EQ(0u, cel_delete_cols(file, 4, 1));
  ASSERT_EQ(0u, cel_delete_rows(file, 3, 1));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  EXPECT_EQ(SaveLeftovers(work), 0u);
  shots.push_back(Take(file, book, keep + "/second.xlsx", {"S Sheet1"}));
  const std::string copy = docs + "/copy.xlsx";
  // This edit exists in the copy alone. Saving under a new name must not touch the document, which
  // is compared byte for byte with its state after the second save.
  ASSERT_EQ(0u, Enter(file, 0, 0, "only in the copy"));
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide16(copy)), signature));
  shots.push_back(Take(file, copy, keep + "/copy.xlsx", {}));
  std::vector<uint8_t> second, now;
  ASSERT_TRUE(officina::test::ReadFileBytes(keep + "/second.xlsx", &second));
  ASSERT_TRUE(officina::test::ReadFileBytes(book, &now));
  EXPECT_EQ(now, second) << "saving as leaves the document as it was saved last";
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide16(copy)), nullptr, signature));
  EXPECT_EQ(FormulasOf(file->workbook), shots.back().formulas);
  EXPECT_EQ(CellsOf(file->workbook).size(), shots.back().cells.size());
  // The inserted row moved the comments, so their part and their drawing are expected to be new.
  // The pattern lists exactly these two, and the other carried-over parts must still match the
  // fixture.
  CheckSnapshots(shots, fixture, R"(xl/(comments1\.xml|drawings/vmlDrawing1\.vml)$)");
}

// A styles part that holds no cell formats (written empty, or with lists that leave cellXfs out) is
// saved with every format the written cells name: openpyxl reads the save and sees the bold cell.
TEST_F(SaveFile, StylesWithoutCellFormatsGainTheOnesTheCellsUse) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  // Three ways in which a styles part can lack cell formats: a self-closed root, a root with
  // nothing inside, and a root with a font list but no cellXfs. The save has to create the missing
  // lists in all three.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"an empty root", "<styleSheet " + ns + " xml:space=\"preserve\"/>"},
      {"a root without children", "<styleSheet " + ns + "></styleSheet>"},
      {"fonts only", "<styleSheet " + ns + "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                     "</fonts></styleSheet>"},
  };
  const xlx_test::Parts styled = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/></Relationships>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook " + ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                   "</sheetData></worksheet>"}};
  std::vector<std::string> saved;
  for (size_t k = 0; k < cases.size(); ++k) {
    xlx_test::Parts parts = styled;
    parts["xl/styles.xml"] = cases[k].second;
    const std::string book = docs + "/" + std::to_string(k) + ".xlsx";
    ASSERT_TRUE(officina::test::WriteFileBytes(book, xlx_test::Package(parts)));
    uint32_t signature[2] = {0, 0};
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide16(book)), nullptr, signature)) << cases[k].first;
    // Types into A2, which leaves A1 with the default format. The saved sheet then needs two
    // formats, and the bold one must not spread to A1.
    ASSERT_EQ(0u, xlx_test::Enter(file, 0, 0, 1, "7")) << cases[k].first;
    cel_cell_format* format = nullptr;
    // The format is read from the selected cell, changed and set again, so attributes other than
    // bold keep their values. The handle belongs to the test and is released even when setting it
    // failed.
    ASSERT_EQ(0u, cel_get_cell_format(file, &format)) << cases[k].first;
    EXPECT_EQ(0u, cel_cell_format_set_boolean_value(format, cel_attr_bold, 1)) << cases[k].first;
    EXPECT_EQ(0u, cel_set_cell_format(file, format)) << cases[k].first;
    cel_release_cell_format(&format);
    ASSERT_EQ(0u, cel_save_file(file, signature)) << cases[k].first;
    cel_close_file(file);
    saved.push_back(book);
  }
  std::string extras;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/openpyxl_extras.py",
                                      saved, &extras),
            0);
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string block = xlx_test::Block(extras, saved[k], "SBR");
    // The whole block is compared. An "R" line for a refused file or a second bold cell would make
    // it differ, just as a missing "B A2" would.
    EXPECT_EQ(block, "S Sheet1\nB A2\n") << cases[k].first << "\n" << extras;
  }
}

// --- new workbooks --------------------------------------------------------------------------------

// A workbook made as .xlsx is written as the package's minimal entry list, and saves again after an
// edit; openpyxl reads both.
TEST(XlxSave, NewWorkbookIsTheMinimalPackage) {
  // Nothing is loaded into the document. Opening it in the .xlsx format makes a new workbook,
  // which the checks below expect to have three sheets.
  Document document;
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  ASSERT_TRUE(xls_is_xlx(wb));
  ASSERT_EQ(cel_wb_sheet_count(wb), 3u);
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::vector<std::map<std::string, std::string>> models;
  // One workbook is saved twice: as it was made, then after a text, a bold number and a comment on
  // three different sheets. The second save starts from what the first one left in the workbook.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      current_wb_scope current(wb);
      PutText(cel_wb_sheet(wb, 1), 2, 3, "second & <sheet>");
      xls_value_t v{};
      xls_value_double(&v, 0.1);
      PutCell(cel_wb_sheet(wb, 0), 0, 0, v, BoldXf(wb));
      AddComment(cel_wb_sheet(wb, 2), 1, 1, "made here");
    }
    // Recorded after the round's edits and before its save, so models[k] describes files[k].
    models.push_back(CellsOf(wb));
    officina::test::MemStream out;
    brm_io io = out.Io(true);
    ASSERT_EQ(xls_save_as(wb, &io, false), NO_ERROR);
    files.push_back(dir + "/new" + std::to_string(round) + ".xlsx");
    ASSERT_TRUE(officina::test::WriteFileBytes(files.back(), out.bytes));
  }
  xls_open_release(&wb);
  EXPECT_EQ(document.WorkingFiles(), 0u);
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string checks, cells, names, extras;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", {"-", files[0], "-", files[1]}, &checks), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_cells.py", files, &cells), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_extras.py", files, &extras), 0);
  std::vector<std::string> args{"-"};
  args.insert(args.end(), files.begin(), files.end());
  ASSERT_EQ(officina::test::RunPython(tests + "package_entry.py", args, &names), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  // The expected names follow the file's header directly and end with a line break, so an
  // additional entry anywhere in the list, or another order, makes the search fail.
  EXPECT_NE(names.find("F " + files[0] + "\n[Content_Types].xml xl/_rels/workbook.xml.rels _rels/.rels xl/styles.xml "
                       "xl/workbook.xml xl/worksheets/sheet1.xml xl/worksheets/sheet2.xml xl/worksheets/sheet3.xml\n"),
            std::string::npos)
      << names;
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(cells);
  for (size_t k = 0; k < files.size(); ++k) {
    auto found = oracle.find(files[k]);
    ASSERT_TRUE(found != oracle.end() && !found->second.refused) << files[k];
    // The maps are compared for exact equality. That works because the few values here have the
    // same form on both sides; 0.1 was chosen by the test and not read from a foreign file.
    EXPECT_EQ(found->second.cells, models[k]);
  }
  EXPECT_NE(cells.find("S " + HexUtf16("Sheet1")), std::string::npos);
  const std::string second = extras.substr(extras.find("F " + files[1]));
  for (const char* line : {"S Sheet1\n", "S Sheet2\n", "S Sheet3\n", "B A1\n", "M B2 "}) {
    EXPECT_NE(second.find(line), std::string::npos) << line << second;
  }
}

// A save that switches the workbook to the package it wrote carries unchanged sheets over from that
// package: the texts it appended to the shared strings keep their indexes in the next save, where
// a new text met first on an earlier sheet must not take them.
TEST(XlxSave, SwitchingSavesKeepTheTextsTheyAppended) {
  Document document;
  ASSERT_TRUE(document.Load(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/defaults.xlsx"));
  officina::test::MemStream first;  // read by the workbook once it switched
  // Both streams are declared before the workbook is opened and outlive its release, because after
  // each switching save the workbook reads from the stream it has just written.
  officina::test::MemStream second;
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  {
    current_wb_scope current(wb);
    PutText(cel_wb_sheet(wb, 2), 0, 2, "alpha");
  }
  brm_io first_io = first.Io(true);
  ASSERT_EQ(xls_save_as(wb, &first_io, true), NO_ERROR);
  {
    current_wb_scope current(wb);
    // The first sheet is written ahead of the third, so "beta" is met before the strings of the
    // sheet that is carried over. If it took the index that "alpha" had in the first save, the
    // untouched third sheet would show "beta".
    PutText(cel_wb_sheet(wb, 0), 3, 0, "beta");
  }
  brm_io second_io = second.Io(true);
  ASSERT_EQ(xls_save_as(wb, &second_io, true), NO_ERROR);
  xls_open_release(&wb);
  const std::string dir = officina::test::MakeTempDir();
  const std::vector<std::string> files{dir + "/first.xlsx", dir + "/second.xlsx"};
  ASSERT_TRUE(officina::test::WriteFileBytes(files[0], first.bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(files[1], second.bytes));
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string cells, third;
  ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_cells.py", {files[1]}, &cells), 0);
  ASSERT_EQ(officina::test::RunPython(tests + "package_entry.py", {"xl/worksheets/sheet3.xml", files[0], files[1]}, &third),
            0);
  EXPECT_NE(cells.find("C 0 3 T " + HexUtf16("beta") + "\n"), std::string::npos) << cells;
  EXPECT_NE(cells.find("C 2 0 T " + HexUtf16("alpha") + "\n"), std::string::npos) << cells;
  std::istringstream parts(third);
  std::vector<std::string> lines;
  for (std::string line; std::getline(parts, line);) lines.push_back(line);
  // For each file the script prints a header and then the part, which is a single line here. That
  // makes four lines, with the part's text at indexes 1 and 3.
  ASSERT_EQ(lines.size(), 4u) << third;
  EXPECT_EQ(lines[3], lines[1]) << "the third sheet is carried over by the second save";
}

// --- every edit on the corpus --------------------------------------------------------------------

constexpr cel_result kNotApplicable = 0xFFFFFFFFu;

// Takes the column first, both counted from zero, and gives the name used in the oracles' lines:
// column 1 and row 6 make B7.
std::string Ref(int32_t column, int32_t row) {
  char at[kXlxRefBuffer];
  return cel_xlx_format_cell_ref(at, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
}

std::string Code(cel_result rc) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", rc);
  return code;
}

std::string Title(cel_file* file, int32_t sheet) {
  uint16_t buffer[64] = {};
  int32_t length = 0;
  // The buffer starts as zeros and one unit less than its size is offered, so the title is
  // terminated in any case. A failing call gives an empty name, which SheetLines takes as the
  // first sheet.
  if (cel_get_sheet_title(file, sheet, buffer, 63, &length) != 0) return "";
  return officina::test::Utf8(std::u16string(reinterpret_cast<const char16_t*>(buffer)));
}

// The first listed sheet whose cells can be edited, made active; -1 when there is none.
int32_t FirstEditableSheet(cel_file* file) {
  int32_t count = 0;
  if (cel_get_sheet_count(file, &count) != 0) return -1;
  for (int32_t s = 0; s < count; ++s) {
    uint8_t possible = 0;
    // The question about edits refers to the active sheet, so each sheet is activated before it is
    // asked. The sheet that is returned stays active, and the edits of the table rely on that.
    if (cel_set_active_sheet(file, s) == 0 && cel_file_is_edit_type_possible(file, 4, &possible) == 0 && possible != 0) {
      return s;
    }
  }
  return -1;
}

// The model's sheet behind a listed sheet.
cel_sheet_cache_t* ListedSheet(cel_file* file, int32_t sheet) {
  int32_t index = 0;
  // The position in the list of tabs need not be the position in the model, so it is translated by
  // the engine. Null comes back when that fails, and callers have to check for it.
  if (cel_get_workbook_sheet_index(file, sheet, &index) != 0) return nullptr;
  return cel_wb_sheet(file->workbook, static_cast<uint32_t>(index));
}

bool IsFormula(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row) {
  BrmResult rc = NO_ERROR;
  bool found = false;
  // For a null sheet the position is a placeholder that is never used, because the next line
  // returns before the cache is touched.
  const uint32_t position = sheet == nullptr ? 0 : cel_cell_cache_find_pos(&sheet->cells, column, row, &rc, &found);
  if (sheet == nullptr || rc != NO_ERROR || !found) return false;
  xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, position, &rc);
  const bool formula = cell != nullptr && cell->value.kind == XLS_KIND_FORMULA;
  if (cell != nullptr) cel_cell_cache_release(cell);
  return formula;
}

// The row below the last used one of a listed sheet.
int32_t FreeRow(cel_file* file, int32_t sheet) {
  int32_t used[2] = {0, 0};
  int32_t maximum[2] = {0, 0};
  if (cel_get_sheet_dimensions(file, sheet, used, maximum) != 0) return 0;
  // Index 1 of both arrays is the row. A sheet whose last used row is already the last possible
  // one gives that row itself, so the edit then overwrites a cell instead of leaving the sheet. An
  // error gives row 0.
  return used[1] < maximum[1] ? used[1] + 1 : used[1];
}

// What one edit of the corpus table leaves for the oracles to find: a line openpyxl_extras.py prints
// in the sheet's block, a line it must not print there.
struct EditMarks {
  // An empty present or absent means that there is nothing to look for. present is matched up to
  // the end of its line, while absent is a beginning of a line, because the rest of it is unknown.
  std::string sheet;
  std::string present;
  std::string absent;
};

struct CorpusEdit {
  const char* name;
  // Edits the open file, whose first editable sheet (given) is active.
  std::function<cel_result(cel_file*, int32_t sheet, EditMarks*)> edit;
  bool rewrites_comments = false;  // comments parts and their drawings are written anew
  bool rewrites_tables = false;    // and table parts, whose ranges move with rows and columns
};

cel_result EnterText(cel_file* file, int32_t sheet, int32_t column, int32_t row, const std::string& text) {
  return xlx_test::Enter(file, sheet, column, row, text);
}

// Holds characters that XML must escape, a letter of two UTF-8 bytes and a character that needs a
// surrogate pair in UTF-16, so one text covers the escaping and both conversions.
const char kEditText[] = "Neu & <text> \xC3\xBC\xF0\x9F\x98\x80";

std::vector<CorpusEdit> CorpusEdits() {
  return {
      {"a value over A1", [](cel_file* f, int32_t s, EditMarks*) { return EnterText(f, s, 0, 0, "42.5"); }},
      {"a formula in a new row",
       [](cel_file* f, int32_t s, EditMarks* m) {
         const int32_t row = FreeRow(f, s);
         // Typed in the engine's grammar, written in the package's.
         m->present = "G " + Ref(1, row) + " A1&\"a\"\"b\"";
         const cel_result rc = EnterText(f, s, 1, row, "=A1&\"a\\\"b\"");
         // A column formatted as text keeps what is typed as text.
         if (rc == 0 && !IsFormula(ListedSheet(f, s), 1, static_cast<uint32_t>(row))) m->present.clear();
         // Clearing the mark above keeps a legitimate refusal to parse from being reported as a
         // fault. The cell itself is still compared between model and openpyxl.
         return rc;
       }},
      {"the same new text on two sheets",
       [](cel_file* f, int32_t s, EditMarks*) {
         int32_t count = 0;
         cel_result rc = EnterText(f, s, 2, FreeRow(f, s), kEditText);
         if (rc == 0) rc = cel_get_sheet_count(f, &count);
         uint8_t possible = 0;
         // The last sheet is used when it comes after the given one and can be edited. If it
         // cannot, the edit still counts, with the text on a single sheet.
         if (rc == 0 && count > s + 1 && cel_set_active_sheet(f, count - 1) == 0 &&
             cel_file_is_edit_type_possible(f, 4, &possible) == 0 && possible != 0) {
           rc = EnterText(f, count - 1, 3, FreeRow(f, count - 1), kEditText);
         }
         // Puts the tab back where it was, so the save is made with the same active sheet as the
         // other edits of the table.
         cel_set_active_sheet(f, s);
         return rc;
       }},
      {"a bold number",
       [](cel_file* f, int32_t s, EditMarks* m) {
         const int32_t row = FreeRow(f, s);
         cel_result rc = EnterText(f, s, 0, row, "7");
         cel_cell_format* format = nullptr;
         // The cell typed into is still selected, so the format read and set here is its own. The
         // steps are chained through rc, and the release below runs on every path.
         if (rc == 0) rc = cel_get_cell_format(f, &format);
         if (rc == 0) rc = cel_cell_format_set_boolean_value(format, cel_attr_bold, 1);
         if (rc == 0) rc = cel_set_cell_format(f, format);
         cel_release_cell_format(&format);
         m->present = "B " + Ref(0, row);
         return rc;
       }},
      {"a comment set",
       [](cel_file* f, int32_t s, EditMarks* m) {
         const cel_cell_reference at{4, FreeRow(f, s)};
         const std::u16string note = officina::test::Wide("Note & <remark> \xC3\xBC\xF0\x9F\x98\x80");
         m->present = "M " + Ref(at.column, at.row) + " " + xlx_test::Hex(officina::test::Utf8(note));
         return cel_set_comment(f, &at, officina::test::U16(note), static_cast<int32_t>(note.size()));
       }, true},
      {"a comment deleted",
       [](cel_file* f, int32_t, EditMarks* m) {
         int32_t count = 0;
         cel_get_sheet_count(f, &count);
         for (int32_t s = 0; s < count; ++s) {
           cel_sheet_cache_t* sheet = ListedSheet(f, s);
           if (sheet == nullptr || sheet->type != 0 || sheet->comments.count == 0) continue;
           const auto* comment = static_cast<const cel_comment_t*>(xls_array_slot(&sheet->comments, 0));
           // The position is copied before the deletion, since the comment's record does not
           // survive it.
           const cel_cell_reference at{static_cast<int32_t>(comment->column), static_cast<int32_t>(comment->row)};
           m->sheet = Title(f, s);
           // The blank at the end closes the reference. Without it, looking for a comment at A1
           // would also hit one at A10.
           m->absent = "M " + Ref(at.column, at.row) + " ";
           const cel_result rc = cel_set_active_sheet(f, s);
           return rc == 0 ? cel_delete_comment(f, &at) : rc;
         }
         return kNotApplicable;
       }, true},
      {"a sheet renamed",
       [](cel_file* f, int32_t s, EditMarks* m) {
         const std::u16string name = officina::test::Wide("A&B 'x' \xC3\xBC");
         // The mark has to follow the new name. The lines are looked up under it after the save,
         // and not finding it counts as a failed rename.
         m->sheet = "A&B 'x' \xC3\xBC";
         return cel_rename_sheet(f, s, officina::test::U16(name), static_cast<int32_t>(name.size()));
       }},
      {"two rows inserted", [](cel_file* f, int32_t, EditMarks*) { return cel_insert_rows(f, 1, 2); }, true, true},
      {"a column deleted", [](cel_file* f, int32_t, EditMarks*) { return cel_delete_cols(f, 0, 1); }, true, true},
      {"a sheet inserted first",
       [](cel_file* f, int32_t, EditMarks* m) {
         cel_result rc = cel_insert_sheet(f, 0);
         // The title is read after the insertion, so it names the new sheet. A2 is made bold
         // there, which also checks that a sheet without an original part refers to formats
         // correctly.
         m->sheet = Title(f, 0);
         m->present = "B A2";
         if (rc == 0) rc = EnterText(f, 0, 0, 1, "on the new sheet");
         cel_cell_format* format = nullptr;
         if (rc == 0) rc = cel_get_cell_format(f, &format);
         if (rc == 0) rc = cel_cell_format_set_boolean_value(format, cel_attr_bold, 1);
         if (rc == 0) rc = cel_set_cell_format(f, format);
         cel_release_cell_format(&format);
         return rc;
       }},
      {"the first sheet deleted",
       [](cel_file* f, int32_t, EditMarks* m) {
         int32_t count = 0;
         cel_get_sheet_count(f, &count);
         // A workbook must keep one sheet, so a package with a single sheet is passed over. The
         // title read next is that of the sheet that has moved up to the first place.
         const cel_result rc = count < 2 ? kNotApplicable : cel_delete_sheet(f, 0);
         m->sheet = Title(f, 0);
         return rc;
       }},
  };
}

// The cells openpyxl_extras.py lists with a hyperlink in a file, keyed as the cell oracle keys them.
std::set<std::string> LinkedCells(const std::string& extras, const std::string& file) {
  std::set<std::string> keys;
  std::istringstream in(xlx_test::Block(extras, file, "SL"));
  std::string sheet;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("S ", 0) == 0) {
      // The cell oracle identifies sheets by the hex of their UTF-16 name, while these lines carry
      // the name as UTF-8. It is converted so that the keys of both can be compared.
      const std::u16string title = officina::test::Wide(line.substr(2));
      sheet = open_test::Hex16(reinterpret_cast<const unsigned short*>(title.c_str()));
      continue;
    }
    uint32_t column = 0;
    size_t k = 2;
    // Reads the column letters as digits from 1 to 26. For AB12, A gives 1 and B gives 1 * 26 + 2
    // = 28; less one for counting from zero, the key ends in row 11 and column 27.
    for (; k < line.size() && line[k] >= 'A' && line[k] <= 'Z'; ++k) column = column * 26 + (line[k] - 'A' + 1);
    const long row = std::strtol(line.c_str() + k, nullptr, 10);
    if (column > 0 && row > 0) keys.insert(sheet + " " + std::to_string(row - 1) + " " + std::to_string(column - 1));
  }
  return keys;
}

// The lines of one sheet's part of a file's block of an oracle's output, of the kinds given.
std::string SheetLines(const std::string& output, const std::string& file, const std::string& sheet,
                       const std::string& kinds) {
  const std::string block = xlx_test::Block(output, file, "S" + kinds);
  // An empty name stands for the first sheet of the block. A name that is not there gives an empty
  // text. A sheet that is found gives at least its "S" line, so callers can tell a missing sheet
  // from one without matching lines.
  const size_t at = sheet.empty() ? 0 : block.find("S " + sheet + "\n");
  if (at == std::string::npos) return "";
  const size_t next = block.find("\nS ", at + 1);
  return block.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
}

// Each edit of the table on corpus packages opened through the interface, saved over a copy:
// the saved package passes the package checks against its original, openpyxl reads every cell equal
// to the model (no more, no fewer) and finds the edit's mark. Every eighteenth package (and the few
// listed) keeps the run short; XLX_SAVE_ALL=1 takes them all, XLX_CORPUS_ONLY=<part of a name> the
// ones being looked into.
TEST_F(SaveFile, EachEditOfTheCorpusReadsBack) {
  std::vector<std::string> paths = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  const char* only = std::getenv("XLX_CORPUS_ONLY");
  const bool all = std::getenv("XLX_SAVE_ALL") != nullptr;
  std::vector<std::string> chosen;
  // Edited saves the engine still gets wrong, by package and edit (empty: every edit), with why: they
  // are listed as known, not counted as faults, and stay in the sample so the run shows them.
  struct KnownFault {
    const char* package;
    const char* edit;
    const char* reason;
  };
  const std::vector<KnownFault> known = {};
  // Packages whose edited saves were once broken are always in the sample.
  const std::vector<std::string> always = {"/47889.xlsx", "/60825.xlsx", "/64450.xlsx"};
  // Compares the end of the path, slash included, so /47889.xlsx does not match a file whose
  // longer name ends in the same digits.
  const auto named = [&always](const std::string& path) {
    return std::any_of(always.begin(), always.end(), [&path](const std::string& end) {
      return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    });
  };
  for (size_t k = 0; k < paths.size(); ++k) {
    if (only != nullptr ? paths[k].find(only) != std::string::npos : all || k % 18 == 0 || named(paths[k])) {
      chosen.push_back(paths[k]);
    }
  }
  if (chosen.empty()) GTEST_SKIP() << "corpus folder absent";
  const std::vector<CorpusEdit> edits = CorpusEdits();
  struct Save {
    std::string original;
    std::string edit;
    Snapshot shot;
    EditMarks marks;
    bool rewrites_comments;
    bool rewrites_tables;
  };
  std::vector<Save> saves;
  std::vector<std::string> refused, declined, failures;
  size_t opened = 0, not_applicable = 0;
  for (size_t k = 0; k < chosen.size(); ++k) {
    std::vector<uint8_t> bytes;
    if (!officina::test::ReadFileBytes(chosen[k], &bytes)) continue;
    if (!bytes.empty() && bytes[0] == 0xD0) {
      refused.push_back(chosen[k] + ": encrypted (the encryption tests save it)");
      continue;
    }
    for (size_t e = 0; e < edits.size(); ++e) {
      // Each edit gets a fresh copy of the package under a name of its own. Edits therefore do not
      // build on one another, and a fault belongs to exactly one of them.
      const std::string book = docs + "/" + std::to_string(k) + "-" + std::to_string(e) + ".xlsx";
      ASSERT_TRUE(officina::test::WriteFileBytes(book, bytes));
      uint32_t signature[2] = {0, 0};
      const cel_result open = cel_open_file(file, U16(officina::test::Wide(book)), nullptr, signature);
      uint8_t protect = 0;
      int32_t locked = 0;
      const int32_t sheet = open == 0 ? FirstEditableSheet(file) : -1;
      if (open == 0) cel_file_is_write_protected(file, &protect);
      if (open == 0) cel_locked_by_unsupported_feature(file, &locked);
      // These reasons lie in the package and not in the edit, so the first one found ends the loop
      // over the edits. The package is then listed once instead of once per edit.
      if (open != 0 || protect != 0 || locked != 0 || sheet < 0) {
        refused.push_back(chosen[k] + ": " + (open != 0 ? "not opened " + Code(open)
                                              : protect != 0 ? "write-protected"
                                              : locked != 0 ? "locked by unsupported content"
                                                            : "no editable sheet"));
        cel_close_file(file);
        break;
      }
      if (e == 0) ++opened;
      EditMarks marks{Title(file, sheet), "", ""};
      const cel_result rc = edits[e].edit(file, sheet, &marks);
      // An edit that has nothing to work on is counted apart from one the engine declines. Neither
      // is a fault. A save that fails after an accepted edit is one.
      if (rc == kNotApplicable) {
        ++not_applicable;
        cel_close_file(file);
        continue;
      }
      if (rc != 0) {
        declined.push_back(chosen[k] + " " + edits[e].name + ": " + Code(rc));
        cel_close_file(file);
        continue;
      }
      const cel_result saved = cel_save_file(file, signature);
      if (saved != 0) {
        failures.push_back(chosen[k] + " " + edits[e].name + ": save failed " + Code(saved));
        cel_close_file(file);
        continue;
      }
      {
        current_wb_scope current(file->workbook);
        // The model is recorded while the file is still open, right after the save. The formulas
        // are left empty since the marks, and not full formula lists, are checked in this test.
        saves.push_back(Save{chosen[k], edits[e].name, Snapshot{book, CellsOf(file->workbook), {}, {}}, marks,
                             edits[e].rewrites_comments, edits[e].rewrites_tables});
      }
      cel_close_file(file);
    }
  }
  std::vector<std::string> pairs, comment_pairs{"--rewritten", R"(xl/(comments[^/]*\.xml|drawings/vmlDrawing[^/]*\.vml)$)"};
  // A pattern holds for a whole run of the checker, so the saves are split into three runs.
  // Keeping them apart means that a plain value edit which rewrites a comments part is still
  // reported.
  std::vector<std::string> table_pairs{"--rewritten",
                                       R"(xl/(comments[^/]*\.xml|drawings/vmlDrawing[^/]*\.vml|tables/[^/]*\.xml)$)"};
  std::vector<std::string> files;
  std::vector<SavedCells> compared_saves;
  for (const Save& s : saves) {
    // The table group is asked first because its pattern covers comments and drawings too, and the
    // edits that move tables set both flags.
    std::vector<std::string>& group = s.rewrites_tables ? table_pairs : s.rewrites_comments ? comment_pairs : pairs;
    group.insert(group.end(), {s.original, s.shot.file});
    files.push_back(s.shot.file);
    compared_saves.push_back(SavedCells{s.original + " " + s.edit, s.original, s.shot.file, &s.shot.cells});
  }
  std::string checks, comment_checks, table_checks, extras;
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  if (!saves.empty()) {
    ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", pairs, &checks), 0);
    ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", comment_pairs, &comment_checks), 0);
    ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", table_pairs, &table_checks), 0);
    checks += comment_checks + table_checks;
    ASSERT_EQ(officina::test::RunPython(tests + "openpyxl_extras.py", files, &extras), 0);
  }
  std::map<std::string, const Save*> by_file;
  for (const Save& s : saves) by_file[s.shot.file] = &s;
  const Save* current = nullptr;
  std::istringstream in(checks);
  for (std::string line; std::getline(in, line);) {
    // A path that is not among the saves gives a null entry, and the line below then ignores its
    // faults instead of following the pointer.
    if (line.rfind("P ", 0) == 0) current = by_file[line.substr(2)];
    if (line.rfind("X ", 0) == 0 && current != nullptr) {
      failures.push_back(current->original + " " + current->edit + ": " + line.substr(2));
    }
  }
  // The links have to be filled in before the comparison, which uses them to tell a link's target
  // shown as a value from a cell that should not be there.
  for (SavedCells& s : compared_saves) s.linked = LinkedCells(extras, s.saved);
  const OpenpyxlVerdict verdict = CompareWithOpenpyxl(compared_saves);
  failures.insert(failures.end(), verdict.faults.begin(), verdict.faults.end());
  // Hyperlinks move with the rows and columns of their cells: one on a cell the edit emptied stayed.
  for (const std::string& l : verdict.left_links) failures.push_back(l + ": hyperlink left behind");
  const size_t compared = verdict.compared;
  for (const Save& s : saves) {
    const std::string what = s.original + " " + s.edit;
    // Refused packages are judged above; openpyxl reads the listed files otherwise.
    if (xlx_test::Block(extras, s.shot.file, "R").size() > 0 || xlx_test::OpenpyxlDifferenceOf(s.original) != nullptr) {
      continue;
    }
    const std::string lines = SheetLines(extras, s.shot.file, s.marks.sheet, "MWBGAHP");
    if (lines.empty()) failures.push_back(what + ": openpyxl lists no sheet " + s.marks.sheet);
    if (!s.marks.present.empty() && lines.find(s.marks.present + "\n") == std::string::npos) {
      failures.push_back(what + ": openpyxl does not read " + s.marks.present);
    }
    if (!s.marks.absent.empty() && lines.find(s.marks.absent) != std::string::npos) {
      failures.push_back(what + ": openpyxl still reads " + s.marks.absent);
    }
  }
  std::vector<std::string> known_faults;
  // A known fault has to name the package and, right after it, a blank and the edit, which is how
  // the fault texts are put together. With an empty edit in the table, all faults of that package
  // match.
  const auto is_known = [&known, &known_faults](const std::string& fault) {
    for (const KnownFault& k : known) {
      const size_t at = fault.find(k.package);
      const std::string rest = at == std::string::npos ? "" : fault.substr(at + std::strlen(k.package));
      if (at == std::string::npos || rest.rfind(std::string(" ") + k.edit, 0) != 0) continue;
      known_faults.push_back(fault + " (known: " + k.reason + ")");
      return true;
    }
    return false;
  };
  // The predicate also collects what it removes. That is sound because remove_if asks it exactly
  // once for each element.
  failures.erase(std::remove_if(failures.begin(), failures.end(), is_known), failures.end());
  PrintKnownDifferences(verdict);
  std::printf("xlsx edits: %zu files, %zu opened editable, %zu saves, %zu edits not applicable, %zu declined, "
              "%zu cells compared, %zu hyperlinks left behind, %zu known faults, %zu faults\n",
              chosen.size(), opened, saves.size(), not_applicable, declined.size(), compared,
              verdict.left_links.size(), known_faults.size(), failures.size());
  for (const std::string& r : refused) std::printf("  refused: %s\n", r.c_str());
  for (const std::string& d : declined) std::printf("  declined: %s\n", d.c_str());
  for (const std::string& k : known_faults) std::printf("  known fault: %s\n", k.c_str());
  for (size_t i = 0; i < failures.size() && i < 200; ++i) std::printf("  fault: %s\n", failures[i].c_str());
  EXPECT_TRUE(failures.empty());
}

// cel_create_file makes an .xlsx that the program then edits and saves like any opened one.
TEST_F(SaveFile, CreatedAsXlsxEditedAndSaved) {
  const std::string book = docs + "/new.xlsx";
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_create_file(file, U16(Wide16(book)), 1, signature));
  ASSERT_TRUE(xls_is_xlx(file->workbook));
  // The file is read before the first save, so creating a document must already have written a zip
  // to the disk, told by its first two letters.
  std::vector<uint8_t> head;
  ASSERT_TRUE(officina::test::ReadFileBytes(book, &head));
  ASSERT_GT(head.size(), 4u);
  EXPECT_EQ(head[0], 'P');
  EXPECT_EQ(head[1], 'K');
  ASSERT_EQ(0u, Enter(file, 0, 0, "12.5"));
  ASSERT_EQ(0u, Enter(file, 1, 0, "=A1*4"));
  ASSERT_EQ(0u, Enter(file, 0, 1, "text & more"));
  const cel_cell_reference c3{2, 2};
  const std::u16string note = u"new note";
  ASSERT_EQ(0u, cel_set_comment(file, &c3, U16(note), static_cast<int32_t>(note.size())));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  std::vector<Snapshot> shots;
  shots.push_back(Take(file, book, keep + "/created.xlsx", {"M C3 " + xlx_test::Hex("new note")}));
  EXPECT_EQ(shots[0].formulas, std::set<std::string>{"Sheet1 G B1 A1*4"});
  // A created workbook has no original to compare with, so the dash takes that place and the
  // package is checked by itself.
  CheckSnapshots(shots, "-");
}

// A workbook made through cel_create_file, given values, formulas, formats and comments on two
// sheets and saved, is read by LibreOffice: every cell equal to the model, and the formulas, the bold
// font, the number format and the comments where they were made.
TEST_F(SaveFile, CreatedAsXlsxReadByLibreOffice) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string book = docs + "/made.xlsx";
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_create_file(file, U16(Wide16(book)), 1, signature));
  struct Typed {
    int32_t sheet, column, row;
    const char* text;
  };
  // Ten cells on two sheets: numbers, formulas over them, an error, a text with special characters
  // and a formula that returns a text, and finally a formula that reaches across sheets. The count
  // is checked again below, once for the model and once for LibreOffice.
  const Typed typed[] = {
      {0, 0, 0, "12.5"},          {0, 0, 1, "0.25"},     {0, 0, 2, "-3"},
      {0, 1, 0, "=A1*4"},         {0, 1, 1, "=SUM(A1:A3)"}, {0, 1, 2, "=1/0"},
      {0, 2, 0, "Text & <more> \xC3\xBC\xF0\x9F\x98\x80"}, {0, 2, 1, "=C1&\"!\""},
      {1, 0, 0, "7"},             {1, 1, 0, "=Sheet1!A1+A1"},
  };
  for (const Typed& t : typed) ASSERT_EQ(0u, xlx_test::Enter(file, t.sheet, t.column, t.row, t.text)) << t.text;
  struct Formatted {
    int32_t column, row;
    uint32_t kind;
    const char* number_format;
  };
  // A null number format marks the rows that set a yes-or-no attribute; the other row sets a text
  // attribute. The branch below picks the setter accordingly.
  const Formatted formats[] = {{0, 0, cel_attr_bold, nullptr}, {2, 0, cel_attr_bold, nullptr},
                               {0, 1, cel_attr_number_format, "0.00%"}};
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  for (const Formatted& f : formats) {
    const cel_cell_reference at{f.column, f.row};
    ASSERT_EQ(0u, cel_select_cell(file, &at));
    cel_cell_format* format = nullptr;
    ASSERT_EQ(0u, cel_get_cell_format(file, &format));
    const std::u16string text = f.number_format != nullptr ? Wide16(f.number_format) : u"";
    const cel_result rc = f.number_format != nullptr
                              ? cel_cell_format_set_string_value(format, f.kind, U16(text), static_cast<int32_t>(text.size()))
                              : cel_cell_format_set_boolean_value(format, f.kind, 1);
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(cel_set_cell_format(file, format), 0u);
    cel_release_cell_format(&format);
  }
  struct Note {
    int32_t sheet, column, row;
    const char* text;
  };
  const Note notes[] = {{0, 3, 3, "a note & <more> \xC3\xBC"}, {1, 1, 1, "second sheet's note"}};
  for (const Note& n : notes) {
    ASSERT_EQ(0u, cel_set_active_sheet(file, n.sheet));
    const cel_cell_reference at{n.column, n.row};
    const std::u16string text = officina::test::Wide(n.text);
    ASSERT_EQ(0u, cel_set_comment(file, &at, officina::test::U16(text), static_cast<int32_t>(text.size())));
  }
  ASSERT_EQ(0u, cel_save_file(file, signature));
  std::map<std::string, std::string> model;
  {
    current_wb_scope current(file->workbook);
    model = CellsOf(file->workbook);
  }
  std::string office;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/lo_read.py",
                                      {"--book", book}, &office),
            0);
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(office);
  auto found = oracle.find(book);
  ASSERT_TRUE(found != oracle.end() && !found->second.refused) << office;
  EXPECT_EQ(model.size(), 10u);
  for (const auto& [key, form] : model) {
    auto it = found->second.cells.find(key);
    const std::string theirs = it == found->second.cells.end() ? "" : it->second;
    EXPECT_TRUE(open_test::SameResult(form, theirs) || Same(form, theirs)) << key << " ours " << form << " LibreOffice " << theirs;
  }
  EXPECT_EQ(found->second.cells.size(), model.size());
  // Formulas appear in LibreOffice's own notation, which is why the reference to the other sheet
  // reads $Sheet1.A1. The blank after a comment's hex text marks its end, so a comment with
  // something appended would not match.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Sheet1",
       {"G B1 A1*4", "G B2 SUM(A1:A3)", "G B3 1/0", "G C2 C1&\"!\"", "B A1", "B C1", "K A2 0.00%",
        "M D4 " + xlx_test::Hex(notes[0].text) + " "}},
      {"Sheet2", {"G B1 $Sheet1.A1+A1", "M B2 " + xlx_test::Hex(notes[1].text) + " "}},
  };
  // The formula =A1*4 exists on one sheet only, but both sheets have a formula in B1. Looking
  // inside the block of the right sheet keeps the lines of one from standing in for the other.
  for (const auto& [sheet, lines] : expected) {
    const std::string block = SheetLines(office, book, HexUtf16(sheet), "GBKM");
    for (const std::string& line : lines) EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;
  }
}

// A target that fills up at every point of the save: the save fails with the disk's code, leaves no
// working file, keeps the document as it was, and the next save into room succeeds.
TEST(XlxSave, AFullDiskFailsTheSaveAndTheNextOneWorks) {
  const std::string corpus = officina::test::SourceDir() + "/../shared/corpus/";
  std::vector<uint8_t> probe;
  if (!officina::test::ReadFileBytes(corpus + "spreadsheet/SampleSS.xlsx", &probe)) GTEST_SKIP() << "corpus folder absent";
  // A plain and an encrypted package are both tried, since the encrypted one goes through a
  // further step between building the package and writing it to the target.
  for (const char* file : {"spreadsheet/SampleSS.xlsx", "poifs/protect.xlsx"}) {
    SCOPED_TRACE(file);
    Document document;
    ASSERT_TRUE(document.Load(corpus + file));
    const std::vector<uint8_t> original = document.file.bytes;
    xls_file* wb = nullptr;
    ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
    officina::test::MemStream whole;
    brm_io whole_io = whole.Io(true);
    ASSERT_EQ(xls_save_as(wb, &whole_io, false), NO_ERROR);
    // The open workbook may have working files of its own. Their number after a good save is the
    // measure, so a failed save is checked for adding none and for removing none.
    const size_t working = document.WorkingFiles();
    // The limits stop the target at the very first byte, near the start, in the middle and one
    // byte before the end. The last one matters most: all the content but one byte was accepted,
    // and the save must still report the failure.
    for (size_t limit : {size_t(0), size_t(100), whole.bytes.size() / 2, whole.bytes.size() - 1}) {
      officina::test::MemStream full;
      full.limit = limit;
      brm_io io = full.Io(true);
      EXPECT_EQ(xls_save_as(wb, &io, false), vfileErrOutOfStorageSpace) << limit;
      EXPECT_EQ(document.WorkingFiles(), working) << limit;
    }
    EXPECT_EQ(document.file.bytes, original);
    officina::test::MemStream again;
    brm_io again_io = again.Io(true);
    EXPECT_EQ(xls_save_as(wb, &again_io, false), NO_ERROR);
    // After four failed saves the workbook still produces a package of the same size as before, so
    // the failures did not leave half-made changes in the model.
    EXPECT_EQ(again.bytes.size(), whole.bytes.size());
    xls_open_release(&wb);
  }
}

}  // namespace
