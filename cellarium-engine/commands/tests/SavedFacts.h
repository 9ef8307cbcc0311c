// A workbook's facts two ways, line for line alike: as an independent reader reads them from the saved
// file (python3-xlrd, saved_workbook.py; for a package python3-openpyxl, saved_package.py), and as the
// model holds them. Equal texts say that a save keeps what the commands did: sheet names, frozen
// panes, column widths (binary only) and hidden columns, row heights and hidden rows, merged ranges,
// comments, and the top left cells' values, number formats, fonts and fills. Built-in number formats
// of a binary workbook, and the built-in dates and times of a package, go by index: each reader names
// them from its own table.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "testsupport/TestSupport.h"

namespace saved_facts {

// The same corner saved_workbook.py lists.
constexpr uint32_t kRows = 32;
constexpr uint32_t kColumns = 16;

// The workbook saved as the file at path.
inline void SaveTo(xls_file* wb, const std::string& path) {
  officina::test::MemStream target;
  const brm_io io = target.Io();
  EXPECT_EQ(NO_ERROR, xls_save_as(wb, &io, false));
  EXPECT_TRUE(officina::test::WriteFileBytes(path, target.bytes));
}

// The reader of a binary workbook (xlrd) or of a package (openpyxl).
inline std::string ReaderScript(bool package) {
  return officina::test::SourceDir() + "/cellarium-engine/commands/tests/" +
         (package ? "saved_package.py" : "saved_workbook.py");
}

// What xlrd reads from the workbook saved as a file, or for a package what openpyxl reads.
inline std::string Reader(xls_file* wb) {
  const bool package = xls_is_xlx(wb);
  const std::string path = officina::test::MakeTempDir() + (package ? "/commands.xlsx" : "/commands.xls");
  SaveTo(wb, path);
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(ReaderScript(package), {path}, &out));
  return out;
}

// A text as the script prints it; the tests' texts are ASCII without quotes.
inline std::string Plain(const uint16_t* text) {
  std::string out;
  for (const uint16_t* p = text; p && *p; ++p) out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  return out;
}

// Python's repr of such a text (line breaks escaped) and of a float.
inline std::string Repr(const uint16_t* text) {
  std::string out = "'";
  for (const char c : Plain(text))
    out += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "'";
}

inline std::string Repr(double number) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  std::string out(buffer, end);
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

// xlrd's value of a cell: the number, text, error code or truth value (a formula's cached one); empty
// for a blank cell, which xlrd skips.
inline std::string Value(const xls_value_t& value) {
  const xls_basic_value_t& v = value.kind == XLS_KIND_FORMULA ? value.formula.cached : value.constant;
  switch (v.type) {
    case XLS_VALUE_INTEGER:
      return Repr(double(v.integer));
    case XLS_VALUE_NUMBER:
      return Repr(v.number);
    case XLS_VALUE_TEXT:
      return Repr(v.text);
    case XLS_VALUE_ERROR:
      return std::to_string(uint32_t(v.error));
    case XLS_VALUE_BOOLEAN:
      return std::to_string(v.boolean);
    default:
      return value.kind == XLS_KIND_FORMULA ? "''" : "";
  }
}

inline std::string Position(uint32_t row, uint32_t column) {
  return std::to_string(row) + "," + std::to_string(column);
}

// The fill as the reader shows it: the XF's pattern colour index in a binary workbook; in a package
// the solid fill's colour as RRGGBB (the colour a cell shows, which a solid pattern's foreground
// gives), or none.
inline std::string Fill(xls_sheet_t* sheet, const xls_read_cell_info& info) {
  if (xls_is_xlx(sheet)) {
    if (info.fill_pattern != 1) return "none";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", info.background_colour.red, info.background_colour.green,
                  info.background_colour.blue);
    return hex;
  }
  biff_xf xf{};
  if (xls_get_xf_record(sheet->workbook, info.xf, &xf) != NO_ERROR) return "unreadable";
  return std::to_string(xf.fill_colours & 0x7F);
}

// The built-in number formats of dates and times.
inline bool BuiltInDate(uint32_t index) { return (index >= 14 && index <= 22) || (index >= 45 && index <= 47); }

inline std::string CellLines(xls_sheet_t* sheet, uint32_t row, uint32_t column) {
  xls_read_cell_info info{};
  info.flags = kReadCell | kReadNumberFormat | kReadFont | kReadXf | kReadFill;
  std::string out;
  if (xls_read_cell(sheet, column, row, &info, nullptr) != NO_ERROR)
    return " cell " + Position(row, column) + " unreadable\n";
  const std::string value = info.cell ? Value(info.cell->value) : "";
  if (!value.empty() && info.font) {
    // A package names every format by its text, as the reader does, but for the built-in dates and
    // times, which each reader names from its own table.
    const bool package = xls_is_xlx(sheet);
    const bool by_index = package ? BuiltInDate(info.format_index) : info.format_index < 164;
    const std::string format = by_index ? "#" + std::to_string(info.format_index) : Plain(info.format);
    out = " cell " + Position(row, column) + " " + value + " format " + format + " bold " +
          std::to_string(info.font->weight > 500) + " italic " + std::to_string((info.font->options & 2) != 0) +
          " fill " + Fill(sheet, info) + "\n";
    out +=
        " font " + Position(row, column) + " " + Repr(info.font->name) + " " + std::to_string(info.font->height) + "\n";
  }
  cel_cell_cache_release(info.cell);
  return out;
}

inline std::string SheetLines(xls_sheet_t* sheet) {
  std::string out = "sheet " + Plain(xls_sheet_name(sheet)) + "\n";
  biff_window2 window{};
  biff_pane pane{};
  xls_sheet_get_WINDOW2(sheet, &window);
  xls_sheet_get_pane(sheet, &pane);
  if ((window.options & kWindow2Frozen) != 0)
    out += " frozen rows " + std::to_string(pane.y) + " cols " + std::to_string(pane.x) + "\n";
  // Widths in the binary unit only: a package counts them in characters of its default font.
  const bool package = xls_is_xlx(sheet);
  for (uint32_t c = 0; c < kColumns; ++c) {
    if (!package && sheet->columns[c].set)
      out += " col " + std::to_string(c) + " width " + std::to_string(sheet->columns[c].width) + "\n";
    if (xls_is_col_hidden(sheet, c)) out += " col " + std::to_string(c) + " hidden\n";
  }
  for (uint32_t r = 0; r < kRows; ++r) {
    if (xls_is_row_hidden(sheet, r)) {
      out += " row " + std::to_string(r) + " hidden\n";
    } else if (xls_row_height_is_hard(sheet, r)) {
      out += " row " + std::to_string(r) + " height " + std::to_string(xls_get_row_height(sheet, r, nullptr)) + "\n";
    }
  }
  return out;
}

// The merged ranges in xlrd's order and the comments by position.
inline std::string MergedAndNoteLines(xls_sheet_t* sheet) {
  std::string out;
  xls_simple_array merged{};
  std::vector<std::array<uint32_t, 4>> ranges;
  if (xls_get_merged_cells(sheet, &merged) == NO_ERROR) {
    const auto* r = static_cast<const cell_rect_t*>(merged.data);
    for (uint32_t k = 0; k < merged.count; ++k) {
      ranges.push_back(
          {uint32_t(r[k].first_row), uint32_t(r[k].last_row), uint32_t(r[k].first_column), uint32_t(r[k].last_column)});
    }
  }
  xls_simple_array_free(&merged);
  std::sort(ranges.begin(), ranges.end());
  for (const auto& r : ranges) {
    out += " merged " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) + " " +
           std::to_string(r[3]) + "\n";
  }
  xls_array notes{};
  bool caller_frees = false;
  if (xls_get_notes(sheet, &notes, &caller_frees) != NO_ERROR) return out + " comments unreadable\n";
  std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::string>> lines;
  for (uint32_t k = 0; k < notes.count; ++k) {
    const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_access(&notes, k));
    xls_note_t* note = nullptr;
    const BrmResult rc = cel_xls_get_note_text(sheet, entry->column, entry->row, &note);
    std::string line = " note " + Position(entry->row, entry->column) + " " +
                       (rc == NO_ERROR && note ? Repr(note->text) : "unreadable") + "\n";
    if (rc == NO_ERROR && note && note->author && note->author[0]) {
      line += " note author " + Position(entry->row, entry->column) + " " + Repr(note->author) + "\n";
    }
    lines.push_back({{entry->row, entry->column}, line});
    xls_note_free(note);
  }
  if (caller_frees) xls_array_free(&notes);
  std::sort(lines.begin(), lines.end());
  for (const auto& line : lines) out += line.second;
  return out;
}

// What the model holds, as Reader prints it.
inline std::string Model(xls_file* wb) {
  std::string out;
  for (int32_t k = 0;; ++k) {
    xls_sheet_t* sheet = xls_sheet_handle(wb, k);
    if (!sheet) break;
    out += SheetLines(sheet) + MergedAndNoteLines(sheet);
    for (uint32_t r = 0; r < kRows; ++r) {
      for (uint32_t c = 0; c < kColumns; ++c) out += CellLines(sheet, r, c);
    }
  }
  return out;
}

// Whether the workbook's reader is installed: python3-xlrd, or python3-openpyxl for a package.
inline bool ReaderInstalled(xls_file* wb) {
  static const bool xlrd = officina::test::PythonHasModules({"xlrd"});
  static const bool openpyxl = officina::test::PythonHasModules({"openpyxl"});
  return xls_is_xlx(wb) ? openpyxl : xlrd;
}

// The saved file shows what the model holds; without its reader there is nothing to read it with.
inline void ExpectSavedAsModelled(xls_file* wb) {
  if (!ReaderInstalled(wb)) return;
  EXPECT_EQ(Model(wb), Reader(wb)) << "saved";
}

// ExpectSavedAsModelled for many workbooks with one reader run per format: Add saves the workbook and
// keeps what the model holds at that moment, Check reads every saved file and expects each alike.
class SavedBatch {
 public:
  void Add(xls_file* wb, const std::string& label) {
    if (!ReaderInstalled(wb)) return;
    const bool package = xls_is_xlx(wb);
    if (dir_.empty()) dir_ = officina::test::MakeTempDir();
    Entry entry{dir_ + "/" + std::to_string(entries_.size()) + (package ? ".xlsx" : ".xls"), Model(wb), label, package};
    SaveTo(wb, entry.path);
    entries_.push_back(entry);
  }

  void Check() const {
    for (const bool package : {false, true}) {
      std::vector<std::string> args{"--each"};
      for (const Entry& entry : entries_)
        if (entry.package == package) args.push_back(entry.path);
      if (args.size() == 1) continue;
      std::string out;
      EXPECT_EQ(0, officina::test::RunPython(ReaderScript(package), args, &out));
      std::map<std::string, std::string> read;
      std::string* current = nullptr;
      size_t start = 0;
      while (start < out.size()) {
        size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        if (line.rfind("F ", 0) == 0) current = &read[line.substr(2, line.size() - 3)];
        else if (current != nullptr) *current += line;
        start = end;
      }
      for (const Entry& entry : entries_) {
        if (entry.package != package) continue;
        auto it = read.find(entry.path);
        EXPECT_NE(it, read.end()) << entry.label << ": not read";
        if (it != read.end()) EXPECT_EQ(entry.model, it->second) << entry.label << ": saved";
      }
    }
  }

 private:
  struct Entry {
    std::string path, model, label;
    bool package = false;
  };
  std::string dir_;
  std::vector<Entry> entries_;
};

}  // namespace saved_facts
