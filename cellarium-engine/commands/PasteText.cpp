// Pasting text that comes from outside the workbook, as another program puts it on the system
// clipboard: cells of a row separated by TAB, rows ended by LF (or CR LF). A field in double quotes
// may hold TABs, line breaks and doubled quotes, as spreadsheets write cells that contain them. Each
// field is typed at its destination cell as if entered there, keeping the cell's format (a date or a
// percentage under General takes the format typing gives it); the block goes through the external
// paste, so it is journalled and undone like any paste.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/commands/CellText.h"
#include "cellarium-engine/commands/SheetCommands.h"

namespace {

constexpr BrmResult kNothingToPaste = 0x07371712;
constexpr BrmResult kPasteBeyondSheet = 0x07371713;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr size_t kLongestCellText = 32767;  // what a cell of either format holds

using Row = std::vector<std::u16string>;

bool EndsField(const std::u16string& text, size_t at) {
  return at >= text.size() || text[at] == u'\t' || text[at] == u'\n' ||
         (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n');
}

// A quoted field starting at `at`: its text and where it ends, when its closing quote stands right
// before a TAB, a line end or the end of the text; false for a field that only starts with a quote.
bool QuotedField(const std::u16string& text, size_t at, std::u16string* field, size_t* end) {
  field->clear();
  for (size_t k = at + 1; k < text.size(); ++k) {
    if (text[k] != u'"') {
      field->push_back(text[k]);
    } else if (k + 1 < text.size() && text[k + 1] == u'"') {
      field->push_back(u'"');
      ++k;
    } else {
      *end = k + 1;
      return EndsField(text, *end);
    }
  }
  return false;
}

// The rows of the text. The line end after the last row closes it and starts no further row.
std::vector<Row> SplitRows(const std::u16string& text) {
  std::vector<Row> rows;
  size_t at = !text.empty() && text[0] == kByteOrderMark ? 1 : 0;
  Row row;
  std::u16string field;
  while (at < text.size()) {
    size_t end = at;
    if (text[at] != u'"' || !QuotedField(text, at, &field, &end)) {
      end = at;
      while (!EndsField(text, end)) ++end;
      field.assign(text, at, end - at);
    }
    row.push_back(field);
    if (end >= text.size()) break;
    if (text[end] == u'\t') {
      at = end + 1;
      if (at == text.size()) row.emplace_back();
      continue;
    }
    rows.push_back(std::move(row));
    row.clear();
    at = end + (text[end] == u'\r' ? 2 : 1);
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

uint16_t* CopyText(const std::u16string& text) {
  auto* copy = static_cast<uint16_t*>(std::calloc(text.size() + 1, sizeof(uint16_t)));
  if (copy) std::copy(text.begin(), text.end(), copy);
  return copy;
}

// The capture of one field typed at its destination: the cell's XF, so it keeps its format; an empty
// field only where a cell exists (its value goes, its format stays), none elsewhere. Text the
// recognition cannot read (a formula with a syntax error) is entered as text; a field longer than a
// cell holds is cut there.
BrmResult AddField(xls_cmd* cmd, xls_sheet_t* sheet, uint32_t column, uint32_t row, int32_t index,
                   const std::u16string& field, std::vector<log_fbar_xf_cell>* cells) {
  uint16_t xf = 0;
  bool exists = false;
  BrmResult rc = xls_cmd_cell_xf(sheet, column, row, &xf, &exists);
  if (rc != NO_ERROR) return rc;
  if (field.empty() && !exists) return NO_ERROR;
  std::u16string typed = field.substr(0, kLongestCellText);
  if (!typed.empty()) {
    std::vector<uint16_t> terminated(typed.begin(), typed.end());
    terminated.push_back(0);
    xls_value_t value{};
    rc = xls_cmd_parse_at(sheet, column, row, nullptr, terminated.data(), cmd->locale, &value, nullptr);
    xls_free_value(&value);
    if (rc == generalErrUnknownError) {
      typed.insert(typed.begin(), u'\'');
    } else if (rc != NO_ERROR) {
      return rc;
    }
  }
  uint16_t* text = CopyText(typed);
  if (!text) return generalErrMemoryError;
  cells->push_back(log_fbar_xf_cell{index, text, int32_t(xf)});
  return NO_ERROR;
}

}  // namespace

BrmResult xls_do_paste_text(xls_cmd* cmd, const uint16_t* text, uint32_t length) {
  if (!cmd || (!text && length > 0)) return generalErrNULLPointer;
  const std::vector<Row> rows = SplitRows(std::u16string(reinterpret_cast<const char16_t*>(text), length));
  size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.size());
  if (rows.empty() || width == 0) return kNothingToPaste;
  if (rows.size() > size_t{kLogLastRow} + 1 || width > size_t{kLogLastColumn} + 1) return kPasteBeyondSheet;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_selection(cmd, &selection);
  if (!sheet) return generalErrUnknownError;
  const xls_orange to = xls_cmd_normalised(selection);
  if (to.first_row + rows.size() > size_t{kLogLastRow} + 1 || to.first_column + width > size_t{kLogLastColumn} + 1) {
    return kPasteBeyondSheet;
  }
  std::vector<log_fbar_xf_cell> cells;
  BrmResult rc = NO_ERROR;
  for (size_t r = 0; rc == NO_ERROR && r < rows.size(); ++r) {
    for (size_t c = 0; rc == NO_ERROR && c < rows[r].size(); ++c) {
      rc = AddField(cmd, sheet, uint32_t(to.first_column + c), uint32_t(to.first_row + r), int32_t(r * width + c),
                    rows[r][c], &cells);
    }
  }
  log_fbar_xf_cells capture{nullptr, 0};
  if (rc == NO_ERROR && !cells.empty()) {
    capture.cells = static_cast<log_fbar_xf_cell*>(std::malloc(cells.size() * sizeof(log_fbar_xf_cell)));
    if (!capture.cells) rc = generalErrMemoryError;
  }
  if (rc != NO_ERROR) {
    for (log_fbar_xf_cell& cell : cells) std::free(cell.fbar);
    return rc;
  }
  std::copy(cells.begin(), cells.end(), capture.cells);
  capture.count = uint32_t(cells.size());
  return xls_do_paste_external(cmd, uint32_t(width - 1), uint32_t(rows.size() - 1), &capture);
}
