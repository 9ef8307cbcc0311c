// Every .xlsx and .xlsm of the corpus through xls_open, cell for cell against python3-openpyxl: once
// with the system's memory, once with swapping on under a budget that makes opening page cells out.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/io/tests/BudgetMem.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/open/tests/SwappingOn.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxKeptNames.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/tests/XlxOpenpyxlDifferences.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "testsupport/OracleCache.h"

namespace {

using open_test::Document;

std::string Hex(BrmResult rc) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", rc);
  return buffer;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Files the reader refuses, with the code and why.
struct Refusal {
  const char* file;
  BrmResult code;
  const char* reason;
};

const Refusal kRefusals[] = {
    {"50096.xlsx", sdmErrXLXCellPosExceeded, "cells beyond IV65536"},
    {"53105.xlsx", sdmErrXLXCellPosExceeded, "cells beyond IV65536"},
};

const Refusal* RefusalOf(const std::string& file) {
  for (const Refusal& r : kRefusals) {
    if (file == r.file) return &r;
  }
  return nullptr;
}

std::map<std::string, std::string> CellsOf(xls_file* wb) {
  std::map<std::string, std::string> cells;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    open_test::AddCells(&cel_wb_sheet(wb, s)->cells, cel_wb_sheet(wb, s)->name, &cells);
  }
  return cells;
}

// Booleans and errors agree by kind, texts exactly, numbers to about 15 significant digits (the
// equality of the comparison operators), dates to openpyxl's millisecond.
bool Same(const std::string& ours, const std::string& theirs) {
  if (theirs.rfind("D ", 0) == 0 && ours.rfind("N ", 0) == 0) {
    const double a = std::strtod(ours.c_str() + 2, nullptr);
    const double b = std::strtod(theirs.c_str() + 2, nullptr);
    return std::fabs(a - b) * 86400000.0 < 1.0;
  }
  // Formulas are recalculated at open: a result may differ from the writer's in the last bits.
  if (open_test::SameResult(ours, theirs)) return true;
  return ours.size() >= 2 && theirs.size() >= 2 && ours[0] == 'E' && theirs[0] == 'E';
}

// The document an open of the corpus run reads: with the system's memory, or, paged, with counted
// memory and a private swap stream as the command layer fills the pool when swapping is on. The
// available memory reported is fixed, so that an open with a budget and one without take the same
// road until the budget refuses.
struct CorpusDocument : Document {
  officina::test::BudgetMem mem;
  cel_os_file* swap_file = nullptr;
  explicit CorpusDocument(bool paged) {
    if (!paged) return;
    mem.available = uint64_t{64} << 20;
    pool.mem = mem.Mem();
    EXPECT_EQ(NO_ERROR, swap_file_open_private(&pool, &swap_file, &pool.swap));
  }
  ~CorpusDocument() { cel_os_file_close(&swap_file); }
};

// Whether a formula of the workbook uses a name kept as text: such a workbook opens locked.
bool UsesKeptName(xls_file* wb) {
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_cell_cache_t* cells = &cel_wb_sheet(wb, s)->cells;
    for (uint32_t i = 0; i < cel_cell_cache_count(cells); ++i) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(cells, i, &rc);
      if (cell == nullptr) continue;
      bool uses = false;
      if (cell->value.kind == XLS_KIND_FORMULA) {
        const xls_shared_expr* shared = expr_shared_expr_from_val(&cell->value);
        uses = cel_xlx_reaches_kept_name(shared != nullptr ? &shared->expr : &cell->value.formula.expr);
      }
      cel_cell_cache_release(cell);
      if (uses) return true;
    }
  }
  return false;
}

size_t CellCount(xls_file* wb) {
  size_t count = 0;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) count += cel_cell_cache_count(&cel_wb_sheet(wb, s)->cells);
  return count;
}

// The peak of a paged open without a limit, less a third of the pages its cells fill: opening under it
// has to write cells out to the swap file. No limit where that open is refused or fills one page.
size_t BudgetOf(const std::string& path) {
  CorpusDocument document(true);
  xls_file* wb = nullptr;
  if (!document.Load(path) || xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr) != NO_ERROR) {
    return SIZE_MAX;
  }
  const size_t pages = CellCount(wb) / kCellPageSize;
  xls_open_release(&wb);
  return document.mem.peak - sizeof(xls_cell_t) * kCellPageSize * (pages / 3);
}

struct MemorySetting {
  const char* name;
  bool budget;
};

const MemorySetting kMemorySettings[] = {{"system memory", false}, {"memory budget", true}};

// One run over the corpus under one memory setting, against openpyxl's cells; one summary line.
void CompareCorpus(const std::vector<std::string>& paths, const std::map<std::string, open_test::OracleFile>& oracle,
                   const MemorySetting& setting) {
  size_t opened = 0;
  size_t compared = 0;
  size_t unread = 0;
  size_t paged = 0;
  std::vector<std::string> locked;  // by a formula using a name kept as text
  std::vector<std::string> mismatches;
  std::map<BrmResult, size_t> refused;
  for (const std::string& path : paths) {
    CorpusDocument document(setting.budget);
    if (setting.budget) document.mem.budget = BudgetOf(path);
    ASSERT_TRUE(document.Load(path)) << path;
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
    auto found = oracle.find(path);
    const bool openpyxl_reads = found != oracle.end() && !found->second.refused;
    const Refusal* listed = RefusalOf(BaseName(path));
    if (rc != NO_ERROR) {
      ++refused[rc];
      EXPECT_EQ(wb, nullptr);
      EXPECT_EQ(document.WorkingFiles(), 0u) << path;
      if (listed != nullptr) {
        EXPECT_EQ(Hex(rc), Hex(listed->code)) << path;
      } else if (openpyxl_reads) {
        mismatches.push_back(path + " refused with " + Hex(rc));
      } else {
        ++unread;
      }
      continue;
    }
    ++opened;
    paged += document.mem.refused > 0 ? 1 : 0;
    if (xls_has_unsupported_cells(wb) && UsesKeptName(wb)) locked.push_back(BaseName(path));
    EXPECT_LE(document.mem.peak, document.mem.budget) << path;
    EXPECT_EQ(listed, nullptr) << path << " opens although listed as refused";
    const char* difference = xlx_test::OpenpyxlDifferenceOf(path);
    if (openpyxl_reads && difference != nullptr) {
      if (!setting.budget) std::printf("  %s: differs from openpyxl, %s\n", BaseName(path).c_str(), difference);
    } else if (openpyxl_reads) {
      const std::map<std::string, std::string> ours = CellsOf(wb);
      for (const auto& [key, form] : found->second.cells) {
        ++compared;
        auto it = ours.find(key);
        const std::string mine = it == ours.end() ? "" : it->second;
        if (!Same(mine, form)) mismatches.push_back(path + " " + key + ": ours '" + mine + "' openpyxl '" + form + "'");
      }
      for (const auto& [key, form] : ours) {
        if (found->second.cells.count(key) == 0 && form != "T ") {
          mismatches.push_back(path + " " + key + ": ours '" + form + "' openpyxl none");
        }
      }
    }
    xls_open_release(&wb);
    if (setting.budget) EXPECT_EQ(document.mem.live, 0u) << path;
  }
  std::string codes;
  for (const auto& [rc, count] : refused) codes += " " + Hex(rc) + "x" + std::to_string(count);
  std::printf("xlsx corpus, %s: %zu files, %zu opened (%zu paging cells out), refused:%s (%zu read by neither), %zu cells "
              "compared, %zu mismatches\n",
              setting.name, paths.size(), opened, paged, codes.empty() ? " none" : codes.c_str(), unread, compared,
              mismatches.size());
  if (!setting.budget) {
    std::printf("  %zu locked by a formula using a name kept as text:", locked.size());
    for (const std::string& name : locked) std::printf(" %s", name.c_str());
    std::printf("\n");
  }
  std::map<std::string, size_t> per_file;
  for (const std::string& line : mismatches) ++per_file[line.substr(0, line.find(' '))];
  for (const auto& [file, count] : per_file) std::printf("  %zu mismatches in %s\n", count, file.c_str());
  for (size_t i = 0; i < mismatches.size() && i < 300; ++i) std::printf("  mismatch: %s\n", mismatches[i].c_str());
  EXPECT_TRUE(mismatches.empty()) << setting.name;
}

TEST(XlxOpen, CorpusCellsAgreeWithOpenpyxl) {
  std::vector<std::string> paths = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  // XLX_CORPUS_ONLY=<part of a name> narrows the run to the files being looked into.
  if (const char* only = std::getenv("XLX_CORPUS_ONLY")) {
    std::vector<std::string> chosen;
    for (const std::string& p : paths) {
      if (p.find(only) != std::string::npos) chosen.push_back(p);
    }
    paths = chosen;
  }
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  std::string listing;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/openpyxl_cells.py",
                                            paths, &listing),
            0);
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(listing);
  for (const MemorySetting& setting : kMemorySettings) {
    // Swapping is on only for the run with a budget: the other opens as it always has.
    std::optional<open_test::SwappingOn> swapping;
    if (setting.budget) swapping.emplace();
    CompareCorpus(paths, oracle, setting);
  }
}

std::string HexUtf8(const uint16_t* text) {
  std::u16string wide;
  for (; text != nullptr && *text != 0; ++text) wide.push_back(static_cast<char16_t>(*text));
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : officina::test::Utf8(wide)) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// The names of the workbook as the writer would write them, keyed "scope name-hex": a parsed
// formula printed back, an unparsed one as it was read ("?" marks it).
std::map<std::string, std::string> NamesOf(xls_file* wb) {
  std::map<std::string, std::string> out;
  cel_wb_cache_t* model = cel_cache_get(wb);
  for (uint32_t k = 0; model != nullptr && k < model->defined_names.count; ++k) {
    const auto* name = static_cast<const cel_cache_named_t*>(xls_array_slot(&model->defined_names, k));
    const std::string scope = name->local_sheet == 0 ? "-" : std::to_string(name->local_sheet - 1);
    uint16_t* text = nullptr;
    const BrmResult rc =
        cel_xlx_formula_text(cel_sheet_handle_of(cel_wb_sheet(wb, 0)), 0, 0, &name->named.expr, &text);
    out[scope + " " + HexUtf8(name->named.text)] = (name->in_use != 0 ? "" : "?") + (rc == NO_ERROR ? HexUtf8(text) : "!");
    std::free(text);
  }
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return out;
}

bool SimpleSheetName(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_' && c != '.' && c < 0x80) return false;
  }
  return true;
}

// A formula text compared the way its meaning is: outside string literals, ASCII letters upper case,
// no blanks, and sheet names quoted only where they need it.
std::string Canonical(const std::string& text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '"') {
      const size_t end = text.find('"', k + 1);
      const size_t stop = end == std::string::npos ? text.size() : end + 1;
      out += text.substr(k, stop - k);
      k = stop - 1;
    } else if (c == '\'') {
      std::string name;
      size_t at = k + 1;
      for (; at < text.size(); ++at) {
        if (text[at] == '\'' && at + 1 < text.size() && text[at + 1] == '\'') {
          name += '\'';
          ++at;
        } else if (text[at] == '\'') {
          break;
        } else {
          name += text[at];
        }
      }
      for (char& n : name) n = static_cast<char>(std::toupper(static_cast<unsigned char>(n)));
      out += SimpleSheetName(name) ? name : "'" + name + "'";
      k = at;
    } else if (c != ' ') {
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

// openpyxl's defined names of one file, keyed "scope name-hex"; empty when it has none or openpyxl
// refuses the file.
std::map<std::string, std::string> OpenpyxlNames(const std::string& listing, const std::string& path) {
  std::map<std::string, std::string> theirs;
  std::istringstream in(xlx_test::Block(listing, path, "NR"));
  std::string kind, scope, name, text;
  bool refused = false;
  while (in >> kind) {
    if (kind == "R") refused = true;
    if (kind != "N") {
      std::getline(in, text);
      continue;
    }
    in >> scope >> name;
    std::getline(in, text);
    theirs[scope + " " + name] = text.size() > 1 ? text.substr(1) : "";
  }
  if (refused) theirs.clear();
  return theirs;
}

// The names of an opened workbook against openpyxl's.
void CompareNames(const std::string& path, xls_file* wb, const std::map<std::string, std::string>& theirs,
                  size_t* names, size_t* parsed, std::vector<std::string>* mismatches) {
  const std::map<std::string, std::string> ours = NamesOf(wb);
  for (const auto& [key, formula] : theirs) {
    ++*names;
    auto it = ours.find(key);
    if (it == ours.end()) {
      mismatches->push_back(BaseName(path) + " " + key + ": missing");
      continue;
    }
    const bool unparsed = !it->second.empty() && it->second[0] == '?';
    if (!unparsed) ++*parsed;
    const std::string mine = unparsed ? it->second.substr(1) : it->second;
    if (Canonical(FromHex(mine)) != Canonical(FromHex(formula))) {
      mismatches->push_back(BaseName(path) + " " + FromHex(key.substr(key.find(' ') + 1)) +
                            (unparsed ? " (text)" : "") + ": ours '" + FromHex(mine) + "' openpyxl '" +
                            FromHex(formula) + "'");
    }
  }
}

// A cell name ("IW1") as column and row; false for a text that is none.
bool ParseCell(const std::string& cell, uint32_t* column, uint32_t* row) {
  size_t k = 0;
  uint64_t c = 0, r = 0;
  for (; k < cell.size() && std::isupper(static_cast<unsigned char>(cell[k])); ++k) c = c * 26 + (cell[k] - 'A' + 1);
  if (k == 0 || k == cell.size()) return false;
  for (; k < cell.size() && std::isdigit(static_cast<unsigned char>(cell[k])); ++k) r = r * 10 + (cell[k] - '0');
  if (k != cell.size() || c == 0 || r == 0 || c > UINT32_MAX || r > UINT32_MAX) return false;
  *column = static_cast<uint32_t>(c - 1);
  *row = static_cast<uint32_t>(r - 1);
  return true;
}

// openpyxl's comments of one file within the engine's grid by "sheet cell", each its text and author
// lines; empty when it has none or openpyxl refuses the file. Counts the comments beyond the grid.
std::map<std::string, std::string> OpenpyxlComments(const std::string& listing, const std::string& path,
                                                    size_t* beyond) {
  std::map<std::string, std::string> theirs;
  std::istringstream in(xlx_test::Block(listing, path, "SMWR"));
  std::string line, sheet;
  bool refused = false;
  while (std::getline(in, line)) {
    if (line.rfind("R ", 0) == 0) refused = true;
    if (line.rfind("S ", 0) == 0) sheet = line.substr(2);
    if (line.size() < 2 || (line[0] != 'M' && line[0] != 'W')) continue;
    const std::string cell = line.substr(2, line.find(' ', 2) - 2);
    uint32_t column = 0, row = 0;
    if (!ParseCell(cell, &column, &row)) continue;
    if (column > 255 || row > 65535) {
      *beyond += line[0] == 'M';
      continue;
    }
    theirs[sheet + " " + cell] += line + "\n";
  }
  if (refused) theirs.clear();
  return theirs;
}

// The comments of an opened workbook, through the entry the engine hands comments out by, against
// openpyxl's.
void CompareComments(const std::string& path, xls_file* wb, const std::map<std::string, std::string>& theirs,
                     size_t* comments, std::vector<std::string>* mismatches) {
  std::map<std::string, std::string> ours;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* cache = cel_wb_sheet(wb, s);
    if (cache->type != 0) continue;
    std::u16string wide;
    for (const uint16_t* t = cache->name; *t != 0; ++t) wide.push_back(static_cast<char16_t>(*t));
    const std::string name = officina::test::Utf8(wide);
    for (uint32_t k = 0; k < cache->comments.count; ++k) {
      const auto* c = static_cast<const cel_comment_t*>(xls_array_slot(&cache->comments, k));
      xls_note_t* note = nullptr;
      if (cel_xls_get_note_text(cel_sheet_handle_of(cache), c->column, c->row, &note) != NO_ERROR || note == nullptr) {
        mismatches->push_back(BaseName(path) + " " + name + ": a comment the engine does not hand out");
        continue;
      }
      char cell[32];
      cel_xlx_format_cell_ref(cell, c->column, c->row);
      const std::string author = HexUtf8(note->author);
      ours[name + " " + cell] = std::string("M ") + cell + " " + HexUtf8(note->text) + "\nW " + cell + " " +
                                (author.empty() ? "4e6f6e65" : author) + "\n";
      xls_note_free(note);
    }
  }
  for (const auto& [key, lines] : theirs) {
    ++*comments;
    auto it = ours.find(key);
    if (it == ours.end() || it->second != lines) {
      mismatches->push_back(BaseName(path) + " " + key + ": ours '" + (it == ours.end() ? "none" : it->second) +
                            "' openpyxl '" + lines + "'");
    }
  }
  for (const auto& [key, lines] : ours) {
    if (theirs.count(key) == 0) mismatches->push_back(BaseName(path) + " " + key + ": openpyxl has none");
  }
}

// Every defined name of the corpus is read, parsed where the engine's grammar reaches, and written
// back with the formula text openpyxl reads from the original; every comment within the engine's grid
// reads with openpyxl's text and author (openpyxl names an empty author "None"). Each workbook with
// names or comments is opened once for both.
TEST(XlxOpen, CorpusDefinedNamesAndCommentsAgreeWithOpenpyxl) {
  const std::vector<std::string> paths = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  std::string nameListing;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/openpyxl_names.py",
                                            paths, &nameListing),
            0);
  std::vector<std::string> args{"--comments"};
  args.insert(args.end(), paths.begin(), paths.end());
  std::string commentListing;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/openpyxl_extras.py",
                                            args, &commentListing),
            0);
  size_t names = 0, parsed = 0;
  size_t files = 0, comments = 0, beyond = 0;
  std::vector<std::string> nameMismatches, commentMismatches;
  for (const std::string& path : paths) {
    const std::map<std::string, std::string> theirNames = OpenpyxlNames(nameListing, path);
    const std::map<std::string, std::string> theirComments = OpenpyxlComments(commentListing, path, &beyond);
    if (theirNames.empty() && theirComments.empty()) continue;
    Document document;
    ASSERT_TRUE(document.Load(path)) << path;
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
    if (rc != NO_ERROR) {
      if (!theirComments.empty()) commentMismatches.push_back(BaseName(path) + " refused with " + Hex(rc));
      continue;
    }
    if (!theirNames.empty()) CompareNames(path, wb, theirNames, &names, &parsed, &nameMismatches);
    if (!theirComments.empty()) {
      ++files;
      CompareComments(path, wb, theirComments, &comments, &commentMismatches);
    }
    xls_open_release(&wb);
  }
  std::printf("xlsx corpus names: %zu names, %zu parsed, %zu differ\n", names, parsed, nameMismatches.size());
  for (const std::string& line : nameMismatches) std::printf("  %s\n", line.c_str());
  EXPECT_TRUE(nameMismatches.empty());
  std::printf("xlsx corpus comments: %zu files, %zu comments compared (%zu beyond the grid), %zu mismatches\n", files,
              comments, beyond, commentMismatches.size());
  for (const std::string& m : commentMismatches) std::printf("  %s\n", m.c_str());
  EXPECT_TRUE(commentMismatches.empty());
}

}  // namespace
