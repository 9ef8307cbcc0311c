// The journal writer: one line per command in the exact forms the reader accepts, streamed into the
// block cache as it is built, then the file cut behind it and flushed.
#include <cstring>

#include "cellarium-engine/calc/TextReference.h"
#include "cellarium-engine/journal/XlsLog.h"

namespace {

// Streams a line into the cache in blocks of 512 bytes. The output methods return nothing: the
// first error is kept in rc_, later blocks are dropped, and Finish reports it. A command can thus
// be written without checks after each piece, but Finish must be called, or the last partial block
// is lost.
class LineWriter {
 public:
  LineWriter(io_cache* cache, uint32_t position) : cache_(cache), position_(position) {}

  BrmResult Finish() {
    Flush();
    return rc_;
  }
  // Counts flushed bytes only, so it is the end of the line only after Finish has succeeded.
  uint32_t End() const { return position_; }

  // Low byte first, as the lexer reads it. Units go in as pairs and the buffer size is even, so
  // used_ hits 512 exactly after 256 units and the buffer cannot overrun.
  void Unit(uint16_t unit) {
    buffer_[used_++] = static_cast<uint8_t>(unit & 0xFF);
    buffer_[used_++] = static_cast<uint8_t>(unit >> 8);
    if (used_ == sizeof buffer_) Flush();
  }
  // For ASCII only; nothing is escaped here, so text from a cell or a sheet name has to go through
  // Text.
  void Ascii(const char* text) {
    while (*text) Unit(static_cast<unsigned char>(*text++));
  }
  // A keyword or fixed text with the blank before it.
  void Word(const char* text) {
    Unit(' ');
    Ascii(text);
  }
  void Int(int32_t value) {
    char digits[16];
    // Negated as unsigned, because -INT32_MIN does not fit in int32_t; here it gives 2147483648.
    // The digits come out lowest first and are written backwards, and the do loop makes 0 print
    // one digit.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) Unit('-');
    while (n > 0) Unit(static_cast<unsigned char>(digits[--n]));
  }
  // " word value" and " word \"text\"".
  void Field(const char* word, int32_t value) {
    Word(word);
    BlankInt(value);
  }
  void FieldText(const char* word, const uint16_t* text) {
    Word(word);
    BlankText(text);
  }
  void BlankInt(int32_t value) {
    Unit(' ');
    Int(value);
  }
  // A quoted text: LF as \n, backslash and double quote escaped, all else unchanged.
  void Text(const uint16_t* text, uint32_t length) {
    Unit('"');
    for (uint32_t k = 0; text && k < length; ++k) {
      const uint16_t c = text[k];
      if (c == '\n') {
        Ascii("\\n");
        continue;
      }
      if (c == '\\' || c == '"') Unit('\\');
      Unit(c);
    }
    Unit('"');
  }
  void Text(const uint16_t* text) { Text(text, Length(text)); }
  void BlankText(const uint16_t* text) {
    Unit(' ');
    Text(text);
  }
  // The digits and letters of a range need no escaping of their own, but the reader expects a
  // quoted text.
  void Range(const xls_orange& range) {
    uint16_t text[40];
    const uint32_t n = RangeText(range, text);
    Text(text, n);
  }
  void BlankRange(const xls_orange& range) {
    Unit(' ');
    Range(range);
  }
  // "Sheet!A1:B2", the sheet quoted when it holds a character a plain name may not.
  void QualifiedRange(const log_sheet_range& target) {
    // Two layers of quoting meet here: apostrophes around the sheet name, with inner ones doubled,
    // and the journal's own escapes around the whole. The sheet It's with A1 becomes "'It''s'!A1".
    // The pieces are written unit by unit because Text would close the quotes after the name.
    uint16_t text[40];
    const uint32_t n = RangeText(target.range, text);
    const bool quote = NeedsQuotes(target.sheet);
    Unit('"');
    if (quote) Unit('\'');
    for (const uint16_t* p = target.sheet; p && *p; ++p) {
      if (*p == '\'' && quote) Unit('\'');
      if (*p == '\n') {
        Ascii("\\n");
        continue;
      }
      if (*p == '\\' || *p == '"') Unit('\\');
      Unit(*p);
    }
    if (quote) Unit('\'');
    Unit('!');
    for (uint32_t k = 0; k < n; ++k) Unit(text[k]);
    Unit('"');
  }
  // An empty list is written as (). The separator varies by command, with or without a blank,
  // which makes no difference to the lexer.
  void IntList(const log_int_list& list, const char* separator) {
    Unit('(');
    for (uint32_t k = 0; k < list.count; ++k) {
      if (k) Ascii(separator);
      Int(list.items[k]);
    }
    Unit(')');
  }
  // Writes items like (idx 0 fbar "x" xf_idx 15, idx 3 fbar "" xf_idx 15); without with_xf each
  // item ends after its fbar text.
  void Capture(const log_fbar_xf_cells& cells, bool with_xf) {
    Unit('(');
    for (uint32_t k = 0; k < cells.count; ++k) {
      if (k) Ascii(", ");
      Ascii("idx ");
      Int(cells.cells[k].index);
      Word("fbar");
      BlankText(cells.cells[k].fbar);
      if (!with_xf) continue;
      Word("xf_idx");
      BlankInt(cells.cells[k].xf);
    }
    Unit(')');
  }
  // Writes items like (col 1 row 2 sheet "S" fbar "5"), naming the sheet for each cell.
  void Saved(const log_fbar_apos_sheet_cells_t& saved) {
    Unit('(');
    for (uint32_t k = 0; k < saved.count; ++k) {
      if (k) Ascii(", ");
      Ascii("col ");
      Int(saved.cells[k].column);
      Word("row");
      BlankInt(saved.cells[k].row);
      Word("sheet");
      BlankText(saved.cells[k].sheet);
      Word("fbar");
      BlankText(saved.cells[k].fbar);
    }
    Unit(')');
  }
  void Changes(const xls_cmd_format_changes& c) {
    Unit('(');
    bool first = true;
    // Puts the comma before each item but the first, since any of the changes may be absent. Bold
    // with a red cell colour gives (bold, cell_color (255, 0, 0)).
    auto item = [&](const char* word) {
      if (!first) Ascii(", ");
      first = false;
      Ascii(word);
    };
    auto colour = [&](const uint8_t rgb[3]) {
      Ascii(" (");
      for (int k = 0; k < 3; ++k) {
        if (k) Ascii(", ");
        Int(rgb[k]);
      }
      Unit(')');
    };
    if (c.number_format) {
      item("number_format");
      BlankText(c.number_format);
    }
    if (c.font) {
      item("font");
      BlankText(c.font);
    }
    // A size of 0 means no change of size and is left out.
    if (c.font_size) {
      item("font_size");
      BlankInt(c.font_size);
    }
    // In the order the reader's table lists them; a colour carries its three components.
    const struct {
      uint8_t on;
      const char* word;
      const uint8_t* rgb;
    } changes[] = {{c.bold, "bold", nullptr},
                   {c.no_bold, "no_bold", nullptr},
                   {c.italic, "italic", nullptr},
                   {c.no_italic, "no_italic", nullptr},
                   {c.underline, "underline", nullptr},
                   {c.no_underline, "no_underline", nullptr},
                   {c.cell_color, "cell_color", c.cell_rgb},
                   {c.text_color, "text_color", c.text_rgb},
                   {c.locked, "locked", nullptr},
                   {c.unlocked, "unlocked", nullptr},
                   {c.wordwrap_on, "wordwrap_on", nullptr},
                   {c.wordwrap_off, "wordwrap_off", nullptr},
                   {c.halign_general, "halign_general", nullptr},
                   {c.halign_left, "halign_left", nullptr},
                   {c.halign_center, "halign_center", nullptr},
                   {c.halign_right, "halign_right", nullptr}};
    for (const auto& change : changes) {
      if (!change.on) continue;
      item(change.word);
      if (change.rgb) colour(change.rgb);
    }
    Unit(')');
  }
  void TextList(const log_text_list& list) {
    Unit('(');
    for (uint32_t k = 0; k < list.count; ++k) {
      if (k) Unit(',');
      Text(list.items[k]);
    }
    Unit(')');
  }

 private:
  static uint32_t Length(const uint16_t* text) {
    uint32_t n = 0;
    while (text && text[n]) ++n;
    return n;
  }
  // The cast keeps only the low 8 bits of a column, so columns must not exceed 255. Returns the
  // number of units placed in text, which the callers give room for 40.
  static uint32_t RangeText(const xls_orange& range, uint16_t* text) {
    const xls_urange r{{range.first_row, static_cast<uint8_t>(range.first_column)},
                       {range.last_row, static_cast<uint8_t>(range.last_column)}};
    return static_cast<uint32_t>(xls_printf_range(text, r));
  }
  static bool NeedsQuotes(const uint16_t* name) {
    static const char kSpecial[] = " !$\x7B}\"'#%&()+,-;<=>@^`|~";
    for (const uint16_t* p = name; p && *p; ++p) {
      // Only ASCII units are looked up, so the narrowing to char loses nothing and other letters
      // never call for quotes. The loop ends at the zero unit, which strchr would otherwise find
      // as the end of the list.
      if (*p < 0x80 && std::strchr(kSpecial, static_cast<char>(*p))) return true;
    }
    return false;
  }
  void Flush() {
    if (used_ == 0) return;
    // After a failure the block is discarded, but used_ is still reset below so that Unit can go
    // on filling the buffer.
    if (rc_ == NO_ERROR) {
      // Positions are 32-bit, so a line that would run past them is reported as storage running
      // out.
      if (uint64_t(position_) + used_ > UINT32_MAX) {
        rc_ = vfileErrOutOfStorageSpace;
      } else {
        BrmResult error = NO_ERROR;
        if (ioc_write(cache_, buffer_, used_, position_, &error) != used_) {
          // A short write that sets no error must not count as success.
          rc_ = error != NO_ERROR ? error : vfileErrOutOfStorageSpace;
        }
        position_ += used_;
      }
    }
    used_ = 0;
  }

  // Borrowed from the journal, not owned.
  io_cache* cache_;
  // Byte position in the journal where the next block goes.
  uint32_t position_;
  BrmResult rc_ = NO_ERROR;
  uint8_t buffer_[512];
  uint32_t used_ = 0;
};

// Both kinds share their first fields, and an insert ends after the count. A delete adds what was
// removed: count_len, the sizes and the captured values.
void WriteCells(LineWriter& w, const log_cmd& c, bool insert) {
  const auto& o = c.cells;
  w.Ascii(insert ? "insert_cells into" : "delete_cells from");
  w.BlankText(o.sheet);
  w.Field("col", o.column);
  w.Field("row", o.row);
  w.Field("count", o.count);
  if (insert) return;
  w.Field("count_len", o.count_len);
  // The blank inside the word separates it from the parenthesis that IntList writes.
  w.Word("size_array ");
  w.IntList(o.size_array, ",");
  w.Word("values ");
  w.Capture(o.values, true);
}

void WritePaste(LineWriter& w, const log_cmd& c) {
  const auto& p = c.paste;
  w.Ascii(c.kind == lc_paste_cut ? "paste_cut " : "paste_copy ");
  // FieldText adds its own blank, so two stand between the command and "from". The lexer skips
  // runs of blanks.
  w.FieldText("from", p.from_sheet);
  w.BlankRange(p.from_range);
  w.Unit(' ');
  w.Capture(p.from_cells, true);
  w.FieldText("into", p.to_sheet);
  w.BlankRange(p.to_range);
  w.Unit(' ');
  w.Capture(p.to_cells, true);
  // Only a cut carries the saved cells.
  if (c.kind == lc_paste_cut) {
    w.Word("saved ");
    w.Saved(p.saved);
  }
  // The two lists follow with no blank before them; a parenthesis is a lexeme of its own and needs
  // none.
  w.IntList(p.from_formats, ", ");
  w.IntList(p.to_formats, ", ");
}

// The fields that insert_chart and edit_chart have in common; the caller has already written the
// keyword and any fields that come before type.
void WriteChart(LineWriter& w, const log_chart_operands& chart) {
  w.Field("type", chart.type);
  w.FieldText("sheet", chart.sheet);
  w.Word("range");
  w.BlankRange(chart.range);
  w.FieldText("chart_title", chart.chart_title);
  w.FieldText("x_axis_title", chart.x_axis_title);
  w.FieldText("y_axis_title", chart.y_axis_title);
  w.Field("series_direction_is_row", chart.series_direction_is_row);
  w.Word("series_titles ");
  w.TextList(chart.series_titles);
}

void WriteSheetIn(LineWriter& w, const char* keyword, const uint16_t* sheet) {
  w.Ascii(keyword);
  w.FieldText("in", sheet);
}

// Writes the line without its LF, which xls_write_log adds. There is no default branch, so a kind
// outside the list would produce an empty line; the caller checks the range first.
void WriteCommand(LineWriter& w, const log_cmd& c) {
  switch (c.kind) {
    case lc_open_file:
      w.Ascii("open_file name");
      w.BlankText(c.open_file.name);
      // Written as signed, because the lexer refuses integers above INT32_MAX. A checksum of
      // 4294967295 appears as -1.
      w.Field("checksum", static_cast<int32_t>(c.open_file.checksum));
      return;
    case lc_undo:
    case lc_redo_undo:
      w.Ascii(c.kind == lc_undo ? "undo" : "redo_undo");
      // A count of 1 is left out: "undo" alone already means one step to xls_log_classify_line. A
      // count of 3 gives "undo 3", with the single blank that function demands.
      if (c.undo.count >= 2) w.BlankInt(static_cast<int32_t>(c.undo.count));
      return;
    case lc_clear_cells:
      w.Ascii("clear_cells sheet");
      w.BlankText(c.clear_cells.sheet);
      w.Word("range");
      w.BlankRange(c.clear_cells.range);
      w.Unit(' ');
      w.Capture(c.clear_cells.cells, false);
      return;
    case lc_edit_cell:
      w.Ascii("edit_cell sheet");
      w.BlankText(c.edit_cell.sheet);
      w.Field("col", c.edit_cell.column);
      w.Field("row", c.edit_cell.row);
      w.Word("from ");
      // A null text is written as the bare word none, which stays distinct from a cell that holds
      // the quoted text "none".
      if (c.edit_cell.from) {
        w.Text(c.edit_cell.from);
      } else {
        w.Ascii("none");
      }
      w.Field("format", c.edit_cell.format);
      w.Word("to ");
      // Takes the stored length instead of looking for a terminator.
      w.Text(c.edit_cell.to, c.edit_cell.to_length);
      return;
    case lc_rename_sheet:
      w.Ascii("rename_sheet from");
      w.BlankText(c.rename_sheet.from);
      w.FieldText("to", c.rename_sheet.to);
      return;
    case lc_insert_sheet:
      w.Ascii("insert_sheet before");
      w.BlankText(c.insert_sheet.before);
      return;
    case lc_delete_sheet:
      w.Ascii("delete_sheet");
      w.BlankText(c.delete_sheet.sheet);
      return;
    case lc_insert_cells:
    case lc_delete_cells:
      WriteCells(w, c, c.kind == lc_insert_cells);
      return;
    case lc_fit_col:
      WriteSheetIn(w, "fit_col", c.fit_col.sheet);
      w.Field("col", c.fit_col.column);
      w.Field("from", c.fit_col.from);
      w.Field("to", c.fit_col.to);
      return;
    case lc_change_cell_size:
      WriteSheetIn(w, "change_cell_size", c.change_cell_size.sheet);
      // One number serves for both axes, and the word before it says which one it is.
      w.Word(c.change_cell_size.which == 1 ? "col" : "row");
      w.BlankInt(c.change_cell_size.index);
      w.Field("from", c.change_cell_size.from);
      w.Field("to", c.change_cell_size.to);
      w.Field("is_hard_size", c.change_cell_size.is_hard_size);
      return;
    case lc_insert_comment:
    case lc_delete_comment: {
      const bool insert = c.kind == lc_insert_comment;
      w.Ascii(insert ? "insert_comment into" : "delete_comment from");
      w.BlankText(c.comment.sheet);
      w.Field("col", c.comment.column);
      w.Field("row", c.comment.row);
      // The text, its length and had_comment belong to an insert; a delete records only the text
      // it removed.
      if (insert) {
        w.FieldText("text", c.comment.text);
        w.Field("len", c.comment.len);
      }
      w.FieldText("from_text", c.comment.from_text);
      if (insert) {
        w.Field("had_comment", c.comment.had_comment ? 1 : 0);
      }
      // Only a comment with an author writes one, so that journals without authors read as before.
      if (c.comment.from_author != nullptr && c.comment.from_author[0] != 0) {
        w.FieldText("from_author", c.comment.from_author);
      }
      return;
    }
    case lc_cut:
    case lc_copy:
      // Both words begin with "cut" or "copy", the prefixes by which xls_log_classify_line
      // recognises a clipboard line.
      w.Ascii(c.kind == lc_cut ? "cut2 from" : "copy2 from");
      w.BlankText(c.clip.sheet);
      w.BlankRange(c.clip.range);
      return;
    case lc_paste_copy:
    case lc_paste_cut:
      WritePaste(w, c);
      return;
    case lc_format_cells:
      w.Ascii("format_cells in ");
      // Sheet and range share one text here, unlike in the other commands, and the corners keep
      // their order.
      w.QualifiedRange(c.format_cells.target);
      w.Word("from xf_index ");
      w.IntList(c.format_cells.xfs, ", ");
      w.Word("to ");
      w.Changes(c.format_cells.changes);
      return;
    case lc_format_cols_rows: {
      const auto& f = c.format_cols_rows;
      WriteSheetIn(w, "format_cols_rows", f.sheet);
      // The axis comes first without a label, and the word "dim" introduces the across pair.
      // Columns 2 to 4 over rows 0 to 9 begin: in "S" 1 dim 0 9 start 2 end 4.
      w.BlankInt(f.dim);
      w.Field("dim", f.across_first);
      w.BlankInt(f.across_last);
      w.Field("start", f.start);
      w.Field("end", f.end);
      w.Word("from xf_index ");
      w.IntList(f.old_formats, ", ");
      w.Unit(' ');
      w.IntList(f.old_xfs, ", ");
      w.Word("to ");
      w.Changes(f.changes);
      return;
    }
    case lc_hide_unhide: {
      // The grammar takes these words as quoted texts, not keywords, so they are held as UTF-16
      // for BlankText.
      static const uint16_t kHide[] = {'h', 'i', 'd', 'e', 0};
      static const uint16_t kUnhide[] = {'u', 'n', 'h', 'i', 'd', 'e', 0};
      static const uint16_t kRow[] = {'r', 'o', 'w', 0};
      static const uint16_t kCol[] = {'c', 'o', 'l', 0};
      const auto& h = c.hide_unhide;
      w.Ascii("hide_unhide");
      w.BlankText(h.flags & 1 ? kHide : kUnhide);
      w.FieldText("in", h.sheet);
      w.FieldText("type", h.flags & 2 ? kRow : kCol);
      w.Field("from", h.from);
      w.Field("to", h.to);
      w.Word("saved");
      w.IntList(h.saved, ", ");
      return;
    }
    case lc_freeze_unfreeze: {
      static const uint16_t kRow[] = {'r', 'o', 'w', 0};
      static const uint16_t kCol[] = {'c', 'o', 'l', 0};
      const auto& f = c.freeze;
      // With from at -1 the short form is enough: its "from" field carries to_old and its "to"
      // field the new position. The range form spells out the old and new pairs, so the word
      // "from" means something different in each.
      const bool plain = f.from == -1;
      WriteSheetIn(w, plain ? "freeze_unfreeze" : "freeze_unfreeze_range", f.sheet);
      w.FieldText("type", f.flags & 1 ? kRow : kCol);
      if (plain) {
        w.Field("from", f.to_old);
      } else {
        w.Field("from_old", f.from_old);
        w.Field("to_old", f.to_old);
        w.Field("from", f.from);
      }
      w.Field("to", f.to);
      return;
    }
    case lc_protection:
      WriteSheetIn(w, "protection", c.protection.sheet);
      w.Field("protect", c.protection.protect);
      return;
    case lc_sort:
      w.Ascii("sort");
      w.BlankText(c.sort.sheet);
      // Range adds no blank, so the closing quote of the sheet is followed at once by the opening
      // quote of the range. The lexer ends a text at its closing quote and reads the two apart.
      w.Range(c.sort.range);
      w.Unit(' ');
      w.Capture(c.sort.cells, true);
      w.Ascii("  count");
      w.BlankInt(c.sort.count);
      w.Word("into new_order  ");
      // Offsets of rows within the range, as many as the count before them; CheckSort refuses the
      // line otherwise.
      w.IntList(c.sort.new_order, ",");
      return;
    case lc_insert_chart:
      w.Ascii("insert_chart");
      WriteChart(w, c.chart);
      return;
    case lc_edit_chart:
      w.Ascii("edit_chart sheet_holder");
      // sheet_holder and chart_idx are written only for an edit, where they come before the fields
      // shared with insert_chart.
      w.BlankText(c.chart.sheet_holder);
      w.Field("chart_idx", c.chart.chart_idx);
      // Journals of charts edited through the group they report read as before.
      if (c.chart.group >= 0) w.Field("chart_group", c.chart.group);
      WriteChart(w, c.chart);
      return;
  }
}

}  // namespace

// Writes cmd as one line at position and makes it the last line of the journal. Whatever followed,
// such as lines that were undone, is cut off. The caller keeps ownership of cmd.
BrmResult xls_write_log(xls_log* log, uint32_t position, const log_cmd* cmd) {
  // Without a journal there is nothing to record, and the command itself must not fail for it.
  if (!log) return NO_ERROR;
  if (!cmd) return generalErrNULLPointer;
  if (cmd->kind >= lc_kind_count) return generalErrInvalidParameter;
  // Units are two bytes wide, so an odd position would put the line out of step with the units
  // before it.
  if (!log->cache || (position & 1) != 0) return generalErrInvalidParameter;
  LineWriter w(log->cache, position);
  WriteCommand(w, *cmd);
  w.Unit('\n');
  BrmResult rc = w.Finish();
  // The order matters: the size is cut only after the whole line has been written, as End is not
  // valid before that, and the flush comes last so that it covers both. An error skips the steps
  // after it.
  if (rc == NO_ERROR) rc = ioc_change_size(log->cache, w.End());
  if (rc == NO_ERROR) rc = ioc_flush(log->cache);
  return rc;
}
