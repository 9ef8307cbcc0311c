// The same workbook in both formats reads the same through the public workbook operations. One
// headless LibreOffice stores a listed set of corpus workbooks (chosen for styles, merges, comments,
// panes, names and hidden sheets) as .xls and as .xlsx; both files are opened and compared sheet by
// sheet and cell by cell, with their merged ranges and comments (text and author). Where the two
// formats legitimately differ the difference is listed below with its reason; anything else fails.
// Skips with a message without the corpus or LibreOffice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

// The test has a script store every source twice, opens each pair and hands it to a Comparison,
// which reduces each property to two strings and passes them to Check. Check counts the comparison
// in a shared Tally and files an inequality as a listed difference or as a mismatch; only
// mismatches become failures, grouped by kind at the end. The helpers before the class turn cells,
// notes and ranges into strings, so something unreadable becomes a value to compare and does not
// stop the run.
const char* const kSources[] = {
    "Formatting.xlsx",      "SimpleWithComments.xlsx", "TwoSheetsOneHidden.xlsx", "WidthsAndHeights.xlsx",
    "simple-table-named-range.xlsx", "57523.xlsx",     "ShrinkToFit.xlsx",        "Formatting.xls",
    "SimpleWithComments.xls", "55341_CellStyleBorder.xls", "colwidth.xls",         "testNames.xls",
    "12561-1.xls",          "ColumnStyle1dpColoured.xls", "TwoSheetsNoneHidden.xls",
};

// What the two formats are allowed to disagree on, and why.
const struct {
  // Matched as a substring of "file: attribute". A short entry such as "active pane" therefore
  // covers every workbook, while one that starts with a file name covers a single cell. Changing a
  // label passed to Check can detach it from its entry here.
  const char* what;
  // Kept for the reader; the comparison uses only the other field.
  const char* reason;
} kListedDifferences[] = {
    {"default column width",
     "where neither file gives the column a width of its own: the binary DEFCOLWIDTH counts whole "
     "characters without the cell margins (8), the package's defaultColWidth counts them in (9.05)"},
    {"name in other case",
     "a binary workbook looks sheet names up without case, a package with case: the name with its case "
     "turned round names the sheet in the first only"},
    {"active pane",
     "the cached model numbers panes top-left 0 to bottom-right 3, the binary PANE record the other way"},
    {"active cell",
     "LibreOffice's binary copies read back with A1 active where the package names the source's active cell"},
    {"testNames.xls: sheet 1 cell 0:7 value",
     "LibreOffice's two copies store different results for INDEX over a name of an array constant (0 and "
     "\"A\"); the package's name is kept as text, so the formula keeps its stored result"},
    {"simple-table-named-range.xlsx: sheet 1 cell 1:7 value",
     "a name over a table column: the binary workbook recomputes it to #N/A, the package's name is kept as "
     "text and the formula its stored 9"},
};

// One Tally gathers the results of all pairs. The compared count includes equal, listed and
// mismatched attributes alike, and listed counts the hits of each allowed difference by its text.
struct Tally {
  size_t compared = 0;
  size_t merged = 0;    // merged ranges of the binary copies compared
  size_t comments = 0;  // comments of the binary copies compared
  std::map<std::string, size_t> listed;
  std::vector<std::string> mismatches;
};

// The prefix keeps types apart: the number 1 gives "n1", while text gives "t" and its characters
// in hex, so a number stored as text does not pass as equal.
std::string Describe(const xls_value_t& value) {
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&value, &basic) != NO_ERROR || basic == nullptr) return "empty";
  char text[64];
  switch (basic->type) {
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER:
      // Integers and doubles share this form, since the two formats may store the same number
      // differently. Twelve significant digits also hide rounding in the last bits:
      // 0.30000000000000004 and 0.3 both print as "n0.3".
      std::snprintf(text, sizeof text, "n%.12g", xls_basic_value_todouble(basic));
      return text;
    case XLS_VALUE_BOOLEAN:
      return basic->boolean ? "TRUE" : "FALSE";
    case XLS_VALUE_ERROR:
      std::snprintf(text, sizeof text, "e%d", static_cast<int>(basic->error));
      return text;
    case XLS_VALUE_TEXT:
      return "t" + open_test::Hex16(basic->text);
    default:
      return "empty";
  }
}

std::string CellValue(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  auto_value_t value{};
  if (xls_get_cell_value(sheet, column, row, &value) != NO_ERROR || value.cell == nullptr) return "empty";
  std::string out = Describe(value.cell->value);
  // The description is built first because it reads from the cell that this call releases.
  auto_value_release(&value);
  // A bare "t" is a text of no characters, which is treated as the same thing as an empty cell.
  return out == "t" ? "empty" : out;
}

std::string Rgb(const DRGBValue& c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

// The sheet's merged ranges as "first row,first column:last row,last column" lines.
std::set<std::string> MergedRanges(xls_sheet_t* sheet) {
  // A set makes the comparison independent of the order in which each format lists its ranges.
  std::set<std::string> out;
  xls_simple_array merged{};
  // A failed read leaves this one entry, so it shows up in the merged count and not as a sheet
  // without merges.
  if (xls_get_merged_cells(sheet, &merged) != NO_ERROR) out.insert("unreadable");
  const auto* ranges = static_cast<const cell_rect_t*>(merged.data);
  for (uint32_t k = 0; k < merged.count; ++k) {
    out.insert(std::to_string(ranges[k].first_row) + "," + std::to_string(ranges[k].first_column) + ":" +
               std::to_string(ranges[k].last_row) + "," + std::to_string(ranges[k].last_column));
  }
  xls_simple_array_free(&merged);
  return out;
}

// The sheet's comments by cell ("row,column"), each as its text and its author.
std::map<std::string, std::pair<std::string, std::string>> Comments(xls_sheet_t* sheet) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  xls_array notes{};
  bool caller_frees = false;
  if (xls_get_notes(sheet, &notes, &caller_frees) != NO_ERROR) {
    out["unreadable"] = {"", ""};
    return out;
  }
  for (uint32_t k = 0; k < notes.count; ++k) {
    const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_access(&notes, k));
    const std::string at = std::to_string(entry->row) + "," + std::to_string(entry->column);
    xls_note_t* note = nullptr;
    // The cell keeps its entry even when its note cannot be read, so the comment count stays right
    // and the text comparison shows the problem.
    if (cel_xls_get_note_text(sheet, entry->column, entry->row, &note) != NO_ERROR || note == nullptr) {
      out[at] = {"unreadable", ""};
    } else {
      out[at] = {open_test::Hex16(note->text), open_test::Hex16(note->author)};
    }
    xls_note_free(note);
  }
  // The store says through the flag whether the list belongs to the caller; a list it keeps for
  // itself must not be freed here.
  if (caller_frees) xls_array_free(&notes);
  return out;
}

// Everything a cell shows, as one line per attribute.
std::map<std::string, std::string> CellLook(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  std::map<std::string, std::string> look;
  look["value"] = CellValue(sheet, column, row);
  xls_read_cell_info info{};
  info.flags = kReadNumberFormat | kReadFont | kReadXf | kReadFill;
  const BrmResult rc = xls_read_cell(sheet, column, row, &info, nullptr);
  if (rc != NO_ERROR) {
    // After a failed read the map holds just the value and the result code, because none of the
    // fields in info can be relied on.
    look["read"] = std::to_string(rc);
    return look;
  }
  const bool has_value = look["value"] != "empty";
  // The format counts only where there is a value to show; on an empty cell a difference in format
  // is not compared.
  if (has_value) look["number format"] = info.format != nullptr ? open_test::Hex16(info.format) : "none";
  if (info.font != nullptr) {
    // Height, weight, one option bit and underline go into a single string, so a font difference
    // counts once per cell however many of these parts differ.
    look["font"] = std::to_string(info.font->height) + "/" + std::to_string(info.font->weight) + "/" +
                   std::to_string(info.font->options & 0x02) + "/" + std::to_string(info.font->underline);
    look["font name"] = info.font->name != nullptr ? open_test::Hex16(info.font->name) : "none";
  }
  look["alignment"] = std::to_string(info.alignment & 0x0F);
  // With pattern 0 the colours are left out, so two unfilled cells agree whatever colours their
  // records carry.
  look["fill"] = info.fill_pattern != 0 ? Rgb(info.background_colour) + "/" + Rgb(info.pattern_colour) : "none";
  look["borders"] = std::to_string(info.border_top) + std::to_string(info.border_bottom) +
                    std::to_string(info.border_left) + std::to_string(info.border_right);
  look["locked"] = std::to_string(info.type_protection & 1);
  return look;
}

// Whether the sheet's name with the case of its letters turned round finds the sheet; "same" when
// the name has no letter whose case turns.
std::string Lookup(xls_sheet_t* sheet) {
  // Only ASCII letters are turned, by the distance of 32 between the cases: "Sheet1" becomes
  // "sHEET1". Other characters stay as they are.
  std::vector<uint16_t> name;
  bool turned = false;
  for (const uint16_t* c = xls_sheet_name(sheet); c != nullptr && *c != 0; ++c) {
    const bool lower = *c >= 'a' && *c <= 'z';
    const bool upper = *c >= 'A' && *c <= 'Z';
    turned = turned || lower || upper;
    name.push_back(static_cast<uint16_t>(lower ? *c - 32 : upper ? *c + 32 : *c));
  }
  name.push_back(0);
  if (!turned) return "same";
  // The result must be this very sheet; finding another sheet or none counts as absent.
  return xls_find_sheet_by_name(xls_wb_from_sheet(sheet), name.data(), -1) == sheet ? "found" : "absent";
}

struct Pair {
  std::string name;
  xls_file* binary = nullptr;
  xls_file* cached = nullptr;
};

// Compares one pair of workbooks under the source's file name. The tally is borrowed and outlives
// each Comparison, so the counts add up over all pairs.
class Comparison {
 public:
  Comparison(const std::string& name, Tally* tally) : name_(name), tally_(tally) {}

  void Check(const std::string& what, const std::string& binary, const std::string& cached) {
    ++tally_->compared;
    if (binary == cached) return;
    const std::string full = name_ + ": " + what;
    // The first entry that matches takes the difference, so each one is counted under a single
    // entry.
    for (const auto& listed : kListedDifferences) {
      if (full.find(listed.what) != std::string::npos) {
        ++tally_->listed[listed.what];
        return;
      }
    }
    // The ": xls " between label and values is also what the test searches for when it cuts the
    // values off to group mismatches.
    tally_->mismatches.push_back(name_ + ": " + what + ": xls " + binary + " / xlsx " + cached);
  }

  void Sheet(xls_sheet_t* binary, xls_sheet_t* cached, const std::string& at) {
    Check(at + " name", open_test::Hex16(xls_sheet_name(binary)), open_test::Hex16(xls_sheet_name(cached)));
    Check(at + " type", std::to_string(xls_sheet_type(binary)), std::to_string(xls_sheet_type(cached)));
    Check(at + " visibility", std::to_string(xls_sheet_visibility(binary)),
          std::to_string(xls_sheet_visibility(cached)));
    Check(at + " name in other case", Lookup(binary), Lookup(cached));
    // The rest applies to sheets of type 0 only. If either side is of another type, the checks
    // above have already recorded any difference in type.
    if (xls_sheet_type(binary) != 0 || xls_sheet_type(cached) != 0) return;
    Check(at + " protected", std::to_string(xls_is_sheet_protected(binary)),
          std::to_string(xls_is_sheet_protected(cached)));
    // This must run before the selections are reset below, since it compares the active cell that
    // each file stored.
    View(binary, cached, at);
    MergedAndComments(binary, cached, at);
    // The used area counts the selection in: both start from A1 for it.
    xls_sheet_set_sel(binary, 0, 0, 0, 0);
    xls_sheet_set_sel(cached, 0, 0, 0, 0);
    xls_orange used_binary{};
    xls_orange used_cached{};
    xls_sheet_dimensions(binary, &used_binary);
    xls_sheet_dimensions(cached, &used_cached);
    Check(at + " used area", std::to_string(used_binary.last_row) + ":" + std::to_string(used_binary.last_column),
          std::to_string(used_cached.last_row) + ":" + std::to_string(used_cached.last_column));
    // The larger of the two areas is walked, so cells that only one workbook has are compared too.
    const uint32_t last_row = std::max(used_binary.last_row, used_cached.last_row);
    const uint32_t last_column = std::max(used_binary.last_column, used_cached.last_column);
    Check(at + " default row height", std::to_string(xls_get_default_row_height(binary)),
          std::to_string(xls_get_default_row_height(cached)));
    for (uint32_t row = 0; row <= last_row; ++row) {
      const std::string where = at + " row " + std::to_string(row + 1);
      Check(where + " hidden", std::to_string(xls_is_row_hidden(binary, row)), std::to_string(xls_is_row_hidden(cached, row)));
      bool binary_default = true;
      bool cached_default = true;
      xls_row_uses_default_height(binary, row, &binary_default);
      xls_row_uses_default_height(cached, row, &cached_default);
      // The label says whether both sides fall back on the sheet's default, which keeps those rows
      // in a group apart from rows with a height of their own.
      const std::string kind = binary_default && cached_default ? " default row height" : " height";
      Check(where + kind, std::to_string(xls_get_row_height(binary, row, nullptr)),
            std::to_string(xls_get_row_height(cached, row, nullptr)));
    }
    for (uint32_t column = 0; column <= last_column; ++column) {
      const std::string where = at + " column " + std::to_string(column + 1);
      Check(where + " hidden", std::to_string(xls_is_col_hidden(binary, column)),
            std::to_string(xls_is_col_hidden(cached, column)));
      const uint32_t a = xls_get_col_width(binary, column, nullptr, nullptr);
      const uint32_t b = xls_get_col_width(cached, column, nullptr, nullptr);
      bool binary_default = false;
      bool cached_default = false;
      xls_col_uses_default_width(binary, column, &binary_default);
      xls_col_uses_default_width(cached, column, &cached_default);
      // Widths converted from characters agree to within one twip per character.
      const bool near = std::fabs(static_cast<double>(a) - b) <= std::max(a, b) / 100.0 + 1;
      // Only this default label matches the listed column width difference. If one side has a
      // width of its own and the other does not, the label is " width" and the difference is a
      // mismatch.
      const std::string kind = binary_default && cached_default ? " default column width" : " width";
      // Widths that are close enough pass as two empty strings, because Check knows only exact
      // equality.
      Check(where + kind, near ? "" : std::to_string(a) + (binary_default ? " default" : ""),
            near ? "" : std::to_string(b) + (cached_default ? " default" : ""));
    }
    for (uint32_t row = 0; row <= last_row; ++row) {
      for (uint32_t column = 0; column <= last_column; ++column) {
        const auto a = CellLook(binary, column, row);
        const auto b = CellLook(cached, column, row);
        // The column is zero-based and the row one-based, so "cell 0:7" is A7. The listed
        // differences use the same form.
        const std::string where = at + " cell " + std::to_string(column) + ":" + std::to_string(row + 1) + " ";
        // The binary side's attributes lead. A value that only the package has is still noticed,
        // because "value" is present in both maps even for an empty cell.
        for (const auto& [key, value] : a) Check(where + key, value, b.count(key) ? b.at(key) : "missing");
      }
    }
  }

 private:
  void MergedAndComments(xls_sheet_t* binary, xls_sheet_t* cached, const std::string& at) {
    const auto merged_binary = MergedRanges(binary);
    const auto merged_cached = MergedRanges(cached);
    Check(at + " merged count", std::to_string(merged_binary.size()), std::to_string(merged_cached.size()));
    // Equal counts together with every binary range found in the package mean that the two sets
    // are the same, so no walk in the other direction is needed.
    for (const std::string& range : merged_binary) {
      Check(at + " merged " + range, "present", merged_cached.count(range) ? "present" : "absent");
    }
    // Counted on the binary side alone; the test's closing minimum relies on these sums.
    tally_->merged += merged_binary.size();
    const auto comments_binary = Comments(binary);
    const auto comments_cached = Comments(cached);
    Check(at + " comment count", std::to_string(comments_binary.size()), std::to_string(comments_cached.size()));
    for (const auto& [cell, note] : comments_binary) {
      // A comment missing from the package is compared as "absent", so it is reported by its cell
      // and not only through the count.
      const auto found = comments_cached.find(cell);
      Check(at + " comment " + cell + " text", note.first, found != comments_cached.end() ? found->second.first : "absent");
      Check(at + " comment " + cell + " author", note.second,
            found != comments_cached.end() ? found->second.second : "absent");
    }
    tally_->comments += comments_binary.size();
  }

  void View(xls_sheet_t* binary, xls_sheet_t* cached, const std::string& at) {
    biff_pane a{};
    biff_pane b{};
    xls_sheet_get_pane(binary, &a);
    xls_sheet_get_pane(cached, &b);
    const bool frozen = xls_is_sheet_frozen(binary);
    Check(at + " frozen", std::to_string(frozen), std::to_string(xls_is_sheet_frozen(cached)));
    // Split and active pane are compared only when the binary sheet is frozen; a sheet frozen on
    // one side only has already shown in the check above.
    if (frozen) {
      Check(at + " split", std::to_string(a.x) + "," + std::to_string(a.y), std::to_string(b.x) + "," + std::to_string(b.y));
      Check(at + " active pane", std::to_string(a.active_pane), std::to_string(b.active_pane));
    }
    uint32_t sa[4] = {};
    uint32_t sb[4] = {};
    xls_sheet_get_sel(binary, &sa[0], &sa[1], &sa[2], &sa[3]);
    xls_sheet_get_sel(cached, &sb[0], &sb[1], &sb[2], &sb[3]);
    // Just the first two of the four selection numbers take part, so a difference in the other two
    // is not reported.
    Check(at + " active cell", std::to_string(sa[0]) + "," + std::to_string(sa[1]),
          std::to_string(sb[0]) + "," + std::to_string(sb[1]));
  }

  std::string name_;
  Tally* tally_;
};

xls_file* Open(open_test::Document* document, const std::string& path) {
  if (!document->Load(path)) return nullptr;
  xls_file* wb = nullptr;
  // Both files are opened with the same format argument; the test then checks through xls_is_xlx
  // that each arrived in the expected model. The pool belongs to the document, so the document has
  // to stay alive until the workbook is released.
  return xls_open(&document->pool, &wb, 1, nullptr, CEL_FORMAT_XLS, nullptr) == NO_ERROR ? wb : nullptr;
}

TEST(CrossFormatCorpus, BothFormatsReadTheSame) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  // The shell looks for soffice on the path, so a machine without it skips the test before the
  // script is started.
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice absent: skipped";
  const std::string out = officina::test::MakeTempDir();
  std::string command = std::string("/usr/bin/python3 ") + OFFICINA_SOURCE_DIR +
                        "/cellarium-engine/xlsx-model/tests/store_both_formats.py " + out;
  for (const char* source : kSources) command += " '" + corpus + "/spreadsheet/" + source + "'";
  const int status = std::system((command + " 2> " + out + "/errors.txt").c_str());
  if (status != 0) GTEST_SKIP() << "LibreOffice could not be started: skipped";
  Tally tally;
  size_t pairs = 0;
  for (const char* source : kSources) {
    open_test::Document binary_document;
    open_test::Document cached_document;
    // The extension is added to the whole source name, giving "Formatting.xlsx.xls" and
    // "Formatting.xlsx.xlsx". That keeps them apart from the copies of "Formatting.xls", which is
    // also in the list.
    xls_file* binary = Open(&binary_document, out + "/" + source + ".xls");
    xls_file* cached = Open(&cached_document, out + "/" + source + ".xlsx");
    // A file that does not open fails the test, but the loop goes on so that the other sources are
    // still compared.
    EXPECT_NE(binary, nullptr) << source;
    EXPECT_NE(cached, nullptr) << source;
    if (binary != nullptr && cached != nullptr) {
      EXPECT_FALSE(xls_is_xlx(binary));
      EXPECT_TRUE(xls_is_xlx(cached));
      ++pairs;
      Comparison compare(source, &tally);
      compare.Check("sheet count", std::to_string(xls_sheet_count(binary)), std::to_string(xls_sheet_count(cached)));
      compare.Check("active sheet", std::to_string(xls_sheet_index(xls_get_active_sheet(binary))),
                    std::to_string(xls_sheet_index(xls_get_active_sheet(cached))));
      // A difference in the number of sheets is already recorded, so the loop covers the sheets
      // both workbooks have and stays within each.
      const uint32_t count = std::min(xls_sheet_count(binary), xls_sheet_count(cached));
      for (uint32_t k = 0; k < count; ++k) {
        compare.Sheet(xls_sheet_handle(binary, static_cast<int32_t>(k)), xls_sheet_handle(cached, static_cast<int32_t>(k)),
                      "sheet " + std::to_string(k + 1));
      }
    }
    // Released inside the loop body, while the two documents that hold the files are still in
    // scope.
    xls_open_release(&binary);
    xls_open_release(&cached);
  }
  // One failure per kind of mismatch (file and attribute), with its first case and its count.
  std::map<std::string, std::pair<std::string, size_t>> kinds;
  for (const std::string& line : tally.mismatches) {
    std::string kind = line.substr(0, line.find(": xls "));
    for (const char* word : {" cell ", " row ", " column "}) {
      const size_t at = kind.find(word);
      if (at != std::string::npos) kind = kind.substr(0, at) + word + kind.substr(kind.find(' ', at + std::strlen(word)));
    }
    auto& entry = kinds[kind];
    // The count is zero only for the first mismatch of a kind, whose full line is kept as the
    // example to print.
    if (entry.second++ == 0) entry.first = line;
  }
  for (const auto& [kind, entry] : kinds) ADD_FAILURE() << entry.second << " x " << entry.first;
  std::string listed;
  for (const auto& [what, count] : tally.listed) listed += " " + what + ":" + std::to_string(count);
  std::printf(
      "cross-format: %zu pairs, %zu attributes compared (%zu merged ranges, %zu comments), %zu mismatches, listed "
      "differences:%s\n",
      pairs, tally.compared, tally.merged, tally.comments, tally.mismatches.size(), listed.c_str());
  // The inputs hold merged ranges and comments: a reader that lost them all would compare nothing.
  EXPECT_GE(tally.merged, 9u);
  EXPECT_GE(tally.comments, 6u);
}

}  // namespace
