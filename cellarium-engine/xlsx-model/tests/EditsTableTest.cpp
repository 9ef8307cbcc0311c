// Every edit of make_edit_fixtures.py made through the workbook store's operations on the workbook
// LibreOffice made, and compared with what LibreOffice made of the same edit: the sheets, every
// formula (LibreOffice's text parsed at the same cell), every value after recalculation, comments,
// and the number formats of the cells the edit formatted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/xlsx-model/tests/EditTestSupport.h"
#include "cellarium-engine/xlsx/XlxSheetReader.h"
#include "testsupport/TestSupport.h"
#include "testsupport/TestText.h"

namespace {

using Cell = std::pair<uint32_t, uint32_t>;  // row, column

// Replays each recorded edit on a newly opened copy of one base workbook and checks the outcome
// against a text file of expectations. ReadExpectations turns that file into one Block per edit,
// with a SheetResult per sheet whose maps are keyed by zero-based row and column. For each block
// the test builds a Workbook, makes the edit through Apply and compares names, formulas, values,
// comments and formats. Formulas of both sides go through the same display routine, so differences
// in spelling do not count.
struct SheetResult {
  std::string name;
  std::map<Cell, std::string> values;  // in the oracle's form
  std::map<Cell, std::string> formulas;
  std::map<Cell, std::string> formats;
  std::map<Cell, std::string> comments;
};

// The edit text is the command that Apply runs and also the key by which allowed differences are
// found. The sheets stand in the order expected after the edit.
struct Block {
  std::string edit;
  std::vector<SheetResult> sheets;
};

std::string Dir() { return officina::test::SourceDir() + "/cellarium-engine/xlsx-model/tests/"; }

// Each line is a letter, a space and its content. E starts an edit, S a sheet within it, and the
// cell lines belong to the latest sheet, so the order of lines in the file matters.
std::vector<Block> ReadExpectations() {
  std::vector<Block> blocks;
  std::ifstream in(Dir() + "edits_expected.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2) continue;
    const std::string rest = line.substr(2);
    if (line[0] == 'E') {
      blocks.push_back(Block{rest, {}});
      continue;
    }
    // Lines before the first edit, or before an edit's first sheet, have nothing to belong to and
    // are passed over.
    if (blocks.empty()) continue;
    if (line[0] == 'S') {
      blocks.back().sheets.push_back(SheetResult{rest, {}, {}, {}, {}});
      continue;
    }
    if (blocks.back().sheets.empty()) continue;
    // Cell lines hold row, column and content: "K 4 0 two words" sets the comment of row 4, column
    // 0 to "two words".
    std::istringstream fields(rest);
    Cell at{};
    fields >> at.first >> at.second;
    std::string tail;
    std::getline(fields, tail);
    // Only the one separating space goes, so content that itself begins with spaces keeps them.
    if (!tail.empty() && tail[0] == ' ') tail.erase(0, 1);
    SheetResult& sheet = blocks.back().sheets.back();
    switch (line[0]) {
      case 'C': sheet.values[at] = tail; break;
      case 'F': sheet.formulas[at] = tail; break;
      case 'M': sheet.formats[at] = tail; break;
      case 'K': sheet.comments[at] = tail; break;
      default: break;
    }
  }
  return blocks;
}

using officina::test::Narrow;

// Letters count as digits 1 to 26 in base 26, and one is taken off at the end: for "AA10" the
// column runs 1, 27 and becomes 26, and the row becomes 9. A name without a row number makes stoul
// throw.
Cell Address(const std::string& name) {
  uint32_t column = 0;
  size_t k = 0;
  while (k < name.size() && std::isalpha(static_cast<unsigned char>(name[k]))) {
    column = column * 26 + static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(name[k])) - 'A' + 1);
    ++k;
  }
  return Cell{static_cast<uint32_t>(std::stoul(name.substr(k)) - 1), column - 1};
}

// Places where the engine differs from LibreOffice on purpose, each with the reason: the formula is
// then compared by its value only, or (value_too) not at all.
struct Difference {
  const char* edit;
  // Position among the sheets after the edit, as the test counts them; for a deleted sheet this is
  // not the old numbering.
  uint32_t sheet;
  Cell at;
  bool value_too;
  const char* reason;
};
const Difference kDifferences[] = {
    {"delete-sheet 1", 1, {1, 0}, false,
     "a reference into a deleted sheet keeps its cell as the workbook store keeps it (#REF!A1); "
     "LibreOffice drops the cell (#REF!)"},
    {"delete-cols 0 0 1", 2, {0, 0}, true,
     "a range over several sheets stays as it is when rows or columns of one of them go (the cached "
     "model's rule, as for inserted rows, where LibreOffice agrees); LibreOffice makes it #REF! once "
     "its cells are deleted on one sheet"},
};

// The edit must match as a whole string, so an entry for one edit does not excuse the same cell in
// another.
const Difference* DifferenceAt(const std::string& edit, uint32_t sheet, const Cell& at) {
  for (const Difference& d : kDifferences) {
    if (edit == d.edit && sheet == d.sheet && at == d.at) return &d;
  }
  return nullptr;
}

// Holds one opened workbook and translates between the fixture's row-first cells and the engine's
// calls. Take care with argument order: the parser and the cell calls take the column first, while
// xls_expr_to_input_str takes the row first.
class Workbook {
 public:
  explicit Workbook(const std::vector<uint8_t>& bytes) : opened_(bytes) {}
  BrmResult rc() const { return opened_.rc; }
  xls_file* wb() { return opened_.wb; }
  xls_sheet_t* Sheet(uint32_t k) { return cel_sheet_handle_at(k); }

  // The formula text LibreOffice stored, parsed at the cell and shown as the formula bar shows it.
  std::string TheirFormula(uint32_t sheet, const Cell& at, const std::string& text) {
    const std::vector<uint16_t> wide = open_test::Wide(text);
    // The stored text is first converted to the form the parser reads. The result is a buffer of
    // its own, freed below whether or not the parse succeeds.
    uint16_t* dialect = cel_xlx_formula_to_parser_text(wide.data());
    if (dialect == nullptr) return "(unconverted)";
    const xls_parser_workbook book = xls_parser_workbook_of(wb());
    xls_parser_error_t error{};
    xls_packed_expr_t packed{};
    std::string out = "(unparsed)";
    if (xls_parser(dialect, nullptr, &book, Sheet(sheet), static_cast<int32_t>(at.second),
                   static_cast<int32_t>(at.first), &error, &packed) == NO_ERROR) {
      out = Show(sheet, at, &packed);
      // The expression is freed only on this path, where the parser reported success and filled
      // it.
      expr_free(&packed, 1);
    }
    std::free(dialect);
    return out;
  }

  std::string OurFormula(uint32_t sheet, const Cell& at) {
    auto_value_t value{};
    if (xls_get_cell_value(Sheet(sheet), at.second, at.first, &value) != NO_ERROR || value.cell == nullptr) {
      return "(empty)";
    }
    const std::string out =
        value.cell->value.kind == XLS_KIND_FORMULA ? Show(sheet, at, &value.cell->value.formula.expr) : "(value)";
    // Released after Show, which reads the expression held inside the value.
    auto_value_release(&value);
    return out;
  }

  std::map<Cell, std::string> OurValues(uint32_t sheet) {
    std::map<Cell, std::string> values;
    std::map<std::string, std::string> cells;
    open_test::AddCells(&cel_wb_sheet(wb(), sheet)->cells, nullptr, &cells);
    for (const auto& [key, form] : cells) {
      // The keys come as text with row and column separated by a space, and are turned back into
      // the pair used by the expectations.
      std::istringstream fields(key);
      Cell at{};
      fields >> at.first >> at.second;
      values[at] = form;
    }
    return values;
  }

  std::map<Cell, std::string> OurComments(uint32_t sheet) {
    std::map<Cell, std::string> comments;
    xls_array list{};
    bool caller_frees = false;
    if (xls_get_notes(Sheet(sheet), &list, &caller_frees) != NO_ERROR) return comments;
    for (uint32_t k = 0; k < list.count; ++k) {
      const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_slot(&list, k));
      xls_note_t* note = nullptr;
      if (cel_xls_get_note_text(Sheet(sheet), entry->column, entry->row, &note) == NO_ERROR && note != nullptr) {
        comments[Cell{entry->row, entry->column}] = Narrow(note->text);
      }
      xls_note_free(note);
    }
    if (caller_frees) xls_array_free(&list);
    return comments;
  }

  std::string OurFormat(uint32_t sheet, const Cell& at) {
    xls_read_cell_info info{};
    info.flags = kReadNumberFormat;
    if (xls_read_cell(Sheet(sheet), at.second, at.first, &info, nullptr) != NO_ERROR) return "(unread)";
    return info.format == nullptr ? "General" : Narrow(info.format);
  }

  // Makes one edit of the fixture script.
  BrmResult Apply(const std::string& edit) {
    std::istringstream in(edit);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty() || w[0] == "none") return NO_ERROR;
    // Everything after the third word, spaces included: "comment 0 A5 two words" leaves "two
    // words". Shorter edits leave an empty string.
    const std::string rest = RestAfter(edit, 3);
    const uint32_t s = w.size() > 1 ? static_cast<uint32_t>(std::stoul(w[1])) : 0;
    if (w[0] == "insert-rows") return xls_sheet_insertrows(Sheet(s), Number(w, 2), Number(w, 3), nullptr);
    if (w[0] == "delete-rows") return xls_sheet_deleterows(Sheet(s), Number(w, 2), Number(w, 3), nullptr);
    if (w[0] == "insert-cols") return xls_sheet_insertcols(Sheet(s), Number(w, 2), Number(w, 3), nullptr);
    if (w[0] == "delete-cols") return xls_sheet_deletecols(Sheet(s), Number(w, 2), Number(w, 3), nullptr);
    if (w[0] == "delete-sheet") return xls_sheet_delete(wb(), Sheet(s), nullptr);
    if (w[0] == "rename") return xls_set_sheet_name(Sheet(s), open_test::Wide(w[2]).data());
    if (w[0] == "insert-sheet") return InsertSheet(s, w[2]);
    if (w[0] == "row-format" || w[0] == "col-format") {
      const std::vector<uint16_t> code = open_test::Wide(w[3]);
      xls_format_cell_p change{};
      // The change only points at the text, so the buffer has to live until the format call
      // returns.
      change.number_format = code.data();
      return w[0] == "row-format" ? xls_format_row(Sheet(s), Number(w, 2), &change)
                                  : xls_format_column(Sheet(s), Number(w, 2), &change);
    }
    // The third word is a cell address only for the operations from here on. Those above take an
    // index or a name there, or nothing, so they must be handled first.
    const Cell at = Address(w[2]);
    if (w[0] == "value") {
      xls_write_cell_info info{};
      info.flags = kWriteValue;
      xls_value_double(&info.value, std::stod(rest));
      return xls_write_cell(Sheet(s), at.second, at.first, &info, nullptr);
    }
    if (w[0] == "formula") return WriteFormula(s, at, rest);
    if (w[0] == "clear") return xls_clear_cell(Sheet(s), at.second, at.first, nullptr, false, true);
    if (w[0] == "format") {
      const std::vector<uint16_t> code = open_test::Wide(rest);
      xls_format_cell_p change{};
      change.number_format = code.data();
      const xls_sheet_apos position{s, at.first, at.second};
      return xls_format_cell(wb(), &position, &change);
    }
    const std::vector<uint16_t> text = open_test::Wide(rest);
    if (w[0] == "comment") {
      return xls_set_cell_comment(Sheet(s), at.second, at.first, text.data(), static_cast<uint32_t>(rest.size()));
    }
    if (w[0] == "delete-comment") return xls_delete_cell_comment(Sheet(s), at.second, at.first);
    // An operation not known here fails the test's assertion, so a new kind of edit cannot pass
    // without being made.
    return generalErrInvalidParameter;
  }

 private:
  xls_sheet_t* cel_sheet_handle_at(uint32_t k) { return reinterpret_cast<xls_sheet_t*>(cel_wb_sheet(wb(), k)); }

  static uint32_t Number(const std::vector<std::string>& w, size_t k) {
    // A missing argument counts as 0.
    return k < w.size() ? static_cast<uint32_t>(std::stoul(w[k])) : 0;
  }

  // Steps over one space per word, so the words of an edit must be separated by single spaces.
  static std::string RestAfter(const std::string& text, int words) {
    size_t at = 0;
    for (int k = 0; k < words && at != std::string::npos; ++k) {
      at = text.find(' ', at);
      if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? "" : text.substr(at);
  }

  std::string Show(uint32_t sheet, const Cell& at, const xls_packed_expr_t* packed) {
    uint16_t* text = nullptr;
    std::string out = "(unshown)";
    if (xls_expr_to_input_str(Sheet(sheet), static_cast<int32_t>(at.first), static_cast<int32_t>(at.second), packed,
                              &text, nullptr) == NO_ERROR) {
      out = Narrow(text);
    }
    std::free(text);
    return out;
  }

  BrmResult WriteFormula(uint32_t sheet, const Cell& at, const std::string& text) {
    const std::vector<uint16_t> wide = open_test::Wide(text);
    const xls_parser_workbook book = xls_parser_workbook_of(wb());
    xls_parser_error_t error{};
    xls_packed_expr_t packed{};
    // The edit's text goes to the parser unconverted, unlike the text in TheirFormula, so formula
    // edits must be written in the parser's own form.
    BrmResult rc = xls_parser(wide.data(), nullptr, &book, Sheet(sheet), static_cast<int32_t>(at.second),
                              static_cast<int32_t>(at.first), &error, &packed);
    if (rc != NO_ERROR) return rc;
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_create_expr_value(&info.value, &packed, nullptr);
    rc = xls_write_cell(Sheet(sheet), at.second, at.first, &info, nullptr);
    // Runs whether or not the write succeeded. The expression is now part of the value, and
    // nothing else here frees it.
    xls_free_value(&info.value);
    return rc;
  }

  BrmResult InsertSheet(uint32_t before, const std::string& name) {
    xls_sheet_t* made = nullptr;
    const BrmResult rc = xls_sheet_insertnew(wb(), Sheet(before), &made, nullptr);
    if (rc != NO_ERROR) return rc;
    // The engine picks the name of the new sheet. It is only compared with the expected one, and a
    // different name makes the edit fail.
    return Narrow(xls_sheet_name(made)) == name ? NO_ERROR : generalErrUnknownError;
  }

  xlx_test::Opened opened_;
};

// The cells whose number format the edit set.
bool Formatted(const std::string& edit, const Cell& at) {
  std::istringstream in(edit);
  std::string op, sheet, where;
  in >> op >> sheet >> where;
  // "format" names a cell such as B2, while the row and column operations carry a zero-based
  // index, which is compared directly.
  if (op == "format") return Address(where) == at;
  if (op == "row-format") return at.first == std::stoul(where);
  if (op == "col-format") return at.second == std::stoul(where);
  return false;
}

TEST(XlxEdits, EveryEditAgreesWithLibreOffice) {
  std::vector<uint8_t> base;
  ASSERT_TRUE(officina::test::ReadFileBytes(Dir() + "edits_base.xlsx", &base));
  const std::vector<Block> blocks = ReadExpectations();
  ASSERT_FALSE(blocks.empty());
  size_t formulas = 0, values = 0;
  for (const Block& block : blocks) {
    SCOPED_TRACE(block.edit);
    // Opened anew for every edit, so no edit sees the effects of an earlier one.
    Workbook book(base);
    ASSERT_EQ(book.rc(), NO_ERROR);
    {
      current_wb_scope scope(book.wb());
      ASSERT_EQ(book.Apply(block.edit), NO_ERROR);
    }
    current_wb_scope scope(book.wb());
    // Stops here on a different count, because the loop below uses the expected positions to fetch
    // sheets from the workbook.
    ASSERT_EQ(xls_sheet_count(book.wb()), block.sheets.size());
    for (uint32_t s = 0; s < block.sheets.size(); ++s) {
      const SheetResult& theirs = block.sheets[s];
      SCOPED_TRACE(theirs.name);
      EXPECT_EQ(Narrow(xls_sheet_name(book.Sheet(s))), theirs.name);
      for (const auto& [at, text] : theirs.formulas) {
        SCOPED_TRACE(std::to_string(at.first) + "," + std::to_string(at.second) + " " + text);
        // Leaves out only the formula; the cell's value is still compared below unless the entry
        // excludes that too.
        if (DifferenceAt(block.edit, s, at) != nullptr) continue;
        EXPECT_EQ(book.OurFormula(s, at), book.TheirFormula(s, at, text));
        ++formulas;
      }
      const std::map<Cell, std::string> ours = book.OurValues(s);
      for (const auto& [at, form] : theirs.values) {
        const Difference* difference = DifferenceAt(block.edit, s, at);
        if (difference != nullptr && difference->value_too) continue;
        auto it = ours.find(at);
        EXPECT_TRUE(it != ours.end() && open_test::SameResult(it->second, form))
            << at.first << "," << at.second << " ours " << (it == ours.end() ? "(none)" : it->second) << " theirs "
            << form;
        ++values;
      }
      // The loop above finds cells that are missing or different; this one finds cells the engine
      // has in excess.
      for (const auto& [at, form] : ours) {
        EXPECT_TRUE(theirs.values.count(at) != 0) << "a cell LibreOffice does not have: " << at.first << ","
                                                  << at.second << " " << form;
      }
      EXPECT_EQ(book.OurComments(s), theirs.comments);
      for (const auto& [at, format] : theirs.formats) {
        // Formats are checked only for cells the edit itself formatted; expected formats of other
        // cells are ignored.
        if (Formatted(block.edit, at)) EXPECT_EQ(book.OurFormat(s, at), format) << at.first << "," << at.second;
      }
    }
  }
  std::printf("edits: %zu edits compared with LibreOffice, %zu formulas and %zu values\n", blocks.size(), formulas,
              values);
}

}  // namespace
