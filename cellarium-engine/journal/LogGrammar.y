/* The journal reader: one line of the edit journal into a command record. A pure LALR(1) parser
   without error recovery over the lexer of LogLexer.cpp; whatever a refused line had allocated is
   released through the destructors below, and an accepted line's texts and lists belong to the
   record. */
%code requires {
#include "cellarium-engine/journal/LogRecord.h"
}

%code provides {
int log_yyparse(log_parser_state* state);
}

%code {
#include <cstdlib>
#include <cstring>

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYSTACK_USE_ALLOCA 0

namespace {

int log_yylex(LOG_YYSTYPE* value, log_parser_state* state);
void log_yyerror(log_parser_state*, const char*) {}

log_cmd& Cmd(log_parser_state* state, uint32_t kind) {
  state->built = true;
  state->cmd->kind = kind;
  return *state->cmd;
}

}  // namespace
}

%define api.prefix {log_yy}
%define api.pure full
%param {log_parser_state* state}

%union {
  int32_t num;
  uint16_t* text;
  xls_orange range;
  log_sheet_range qrange;
  log_int_list ints;
  log_text_list texts;
  log_fbar_xf_cell cell;
  log_fbar_xf_cells cells;
  log_fbar_apos_sheet_cell saved_cell;
  log_fbar_apos_sheet_cells_t saved;
  xls_cmd_format_changes changes;
  log_paste_operands paste;
  log_chart_operands chart;
}

%token <num> INT
%token <text> TEXT
%token '(' ')' ','
%token K_OPEN_FILE "open_file"
%token K_NAME "name"
%token K_CHECKSUM "checksum"
%token K_UNDO "undo"
%token K_REDO_UNDO "redo_undo"
%token K_CLEAR_CELLS "clear_cells"
%token K_SHEET "sheet"
%token K_RANGE "range"
%token K_EDIT_CELL "edit_cell"
%token K_COL "col"
%token K_START "start"
%token K_END "end"
%token K_ROW "row"
%token K_FROM "from"
%token K_FROM_OLD "from_old"
%token K_FORMAT "format"
%token K_FORMAT_CELL "format_cell"
%token K_TO "to"
%token K_TO_OLD "to_old"
%token K_RENAME_SHEET "rename_sheet"
%token K_INSERT_SHEET "insert_sheet"
%token K_BEFORE "before"
%token K_DELETE_SHEET "delete_sheet"
%token K_INSERT_CELLS "insert_cells"
%token K_INTO "into"
%token K_COUNT "count"
%token K_DELETE_CELLS "delete_cells"
%token K_FIT_COL "fit_col"
%token K_IN "in"
%token K_CHANGE_CELL_SIZE "change_cell_size"
%token K_CUT2 "cut2"
%token K_COPY2 "copy2"
%token K_PASTE2 "paste2"
%token K_CUT "cut"
%token K_COPY "copy"
%token K_PASTE_CUT "paste_cut"
%token K_PASTE_COPY "paste_copy"
%token K_SAVED "saved"
%token K_FORMAT_CELLS "format_cells"
%token K_FORMAT_COLS_ROWS "format_cols_rows"
%token K_XF_INDEX "xf_index"
%token K_NUMBER_FORMAT "number_format"
%token K_FONT "font"
%token K_FONT_SIZE "font_size"
%token K_BOLD "bold"
%token K_NO_BOLD "no_bold"
%token K_ITALIC "italic"
%token K_NO_ITALIC "no_italic"
%token K_UNDERLINE "underline"
%token K_NO_UNDERLINE "no_underline"
%token K_CELL_COLOR "cell_color"
%token K_TEXT_COLOR "text_color"
%token K_LOCKED "locked"
%token K_UNLOCKED "unlocked"
%token K_WORDWRAP_ON "wordwrap_on"
%token K_WORDWRAP_OFF "wordwrap_off"
%token K_HALIGN_GENERAL "halign_general"
%token K_HALIGN_LEFT "halign_left"
%token K_HALIGN_CENTER "halign_center"
%token K_HALIGN_RIGHT "halign_right"
%token K_IDX "idx"
%token K_FBAR "fbar"
%token K_XF_IDX "xf_idx"
%token K_NONE "none"
%token K_CHANGE "change"
%token K_SIZE_ARRAY "size_array"
%token K_VALUES "values"
%token K_COUNT_LEN "count_len"
%token K_HIDE_UNHIDE "hide_unhide"
%token K_TYPE "type"
%token K_FREEZE_UNFREEZE "freeze_unfreeze"
%token K_FREEZE_UNFREEZE_RANGE "freeze_unfreeze_range"
%token K_PROTECTION "protection"
%token K_PROTECT "protect"
%token K_SORT "sort"
%token K_NEW_ORDER "new_order"
%token K_SERIES_TITLES_ARRAY "series_titles_array"
%token K_INSERT_CHART "insert_chart"
%token K_EDIT_CHART "edit_chart"
%token K_CHART_TITLE "chart_title"
%token K_X_AXIS_TITLE "x_axis_title"
%token K_Y_AXIS_TITLE "y_axis_title"
%token K_SERIES_DIRECTION_IS_ROW "series_direction_is_row"
%token K_SERIES_TITLES "series_titles"
%token K_SHEET_HOLDER "sheet_holder"
%token K_CHART_IDX "chart_idx"
%token K_CHART_GROUP "chart_group"
%token K_IS_HARD_SIZE "is_hard_size"
%token K_INSERT_COMMENT "insert_comment"
%token K_DELETE_COMMENT "delete_comment"
%token K_HAD_COMMENT "had_comment"
%token K_FROM_TEXT "from_text"
%token K_FROM_AUTHOR "from_author"
%token K_LEN "len"
%token K_TEXT "text"
%token K_DIM "dim"

%type <range> range
%type <qrange> qrange
%type <text> old_text
%type <ints> int_list int_items
%type <texts> text_list text_items
%type <cell> capture_item cleared_item
%type <cells> capture capture_items cleared cleared_items
%type <saved_cell> saved_item
%type <saved> saved saved_items
%type <changes> changes change_items change_item
%type <paste> paste_body
%type <chart> chart_body

%destructor { log_free_text(state, $$); } <text>
%destructor { log_free_text(state, $$.sheet); } <qrange>
%destructor { log_free_ints(state, &$$); } <ints>
%destructor { log_free_texts(state, &$$); } <texts>
%destructor { log_free_text(state, $$.fbar); } <cell>
%destructor { log_free_cells(state, &$$); } <cells>
%destructor { log_free_text(state, $$.sheet); log_free_text(state, $$.fbar); } <saved_cell>
%destructor { log_free_saved(state, &$$); } <saved>
%destructor { log_free_changes(state, &$$); } <changes>
%destructor { log_free_paste(state, &$$); } <paste>
%destructor { log_free_chart(state, &$$); } <chart>

%%

line
  : command { if (!log_check_cmd(*state->cmd)) YYABORT; }
  ;

command
  : K_OPEN_FILE K_NAME TEXT K_CHECKSUM INT {
      log_cmd& c = Cmd(state, lc_open_file);
      c.open_file.name = $3;
      c.open_file.checksum = static_cast<uint32_t>($5);
    }
  | K_UNDO { Cmd(state, lc_undo).undo.count = 1; }
  | K_UNDO INT { Cmd(state, lc_undo).undo.count = static_cast<uint32_t>($2); if ($2 < 1) YYABORT; }
  | K_REDO_UNDO { Cmd(state, lc_redo_undo).undo.count = 1; }
  | K_REDO_UNDO INT { Cmd(state, lc_redo_undo).undo.count = static_cast<uint32_t>($2); if ($2 < 1) YYABORT; }
  | K_CLEAR_CELLS K_SHEET TEXT K_RANGE range cleared {
      log_cmd& c = Cmd(state, lc_clear_cells);
      c.clear_cells.sheet = $3;
      c.clear_cells.range = $5;
      c.clear_cells.cells = $6;
    }
  | K_EDIT_CELL K_SHEET TEXT K_COL INT K_ROW INT K_FROM old_text K_FORMAT INT K_TO TEXT {
      log_cmd& c = Cmd(state, lc_edit_cell);
      c.edit_cell.sheet = $3;
      c.edit_cell.column = $5;
      c.edit_cell.row = $7;
      c.edit_cell.from = $9;
      c.edit_cell.format = $11;
      c.edit_cell.to = $13;
      uint32_t length = 0;
      while ($13[length]) ++length;
      c.edit_cell.to_length = length;
    }
  | K_RENAME_SHEET K_FROM TEXT K_TO TEXT {
      log_cmd& c = Cmd(state, lc_rename_sheet);
      c.rename_sheet.from = $3;
      c.rename_sheet.to = $5;
    }
  | K_INSERT_SHEET K_BEFORE TEXT { Cmd(state, lc_insert_sheet).insert_sheet.before = $3; }
  | K_DELETE_SHEET TEXT { Cmd(state, lc_delete_sheet).delete_sheet.sheet = $2; }
  | K_INSERT_CELLS K_INTO TEXT K_COL INT K_ROW INT K_COUNT INT {
      log_cmd& c = Cmd(state, lc_insert_cells);
      c.cells.sheet = $3;
      c.cells.column = $5;
      c.cells.row = $7;
      c.cells.count = $9;
    }
  | K_DELETE_CELLS K_FROM TEXT K_COL INT K_ROW INT K_COUNT INT K_COUNT_LEN INT K_SIZE_ARRAY int_list K_VALUES capture {
      log_cmd& c = Cmd(state, lc_delete_cells);
      c.cells.sheet = $3;
      c.cells.column = $5;
      c.cells.row = $7;
      c.cells.count = $9;
      c.cells.count_len = $11;
      c.cells.size_array = $13;
      c.cells.values = $15;
    }
  | K_FIT_COL K_IN TEXT K_COL INT K_FROM INT K_TO INT {
      log_cmd& c = Cmd(state, lc_fit_col);
      c.fit_col.sheet = $3;
      c.fit_col.column = $5;
      c.fit_col.from = $7;
      c.fit_col.to = $9;
    }
  | K_CHANGE_CELL_SIZE K_IN TEXT K_COL INT K_FROM INT K_TO INT K_IS_HARD_SIZE INT {
      log_cmd& c = Cmd(state, lc_change_cell_size);
      c.change_cell_size = {$3, 1, $5, $7, $9, $11};
    }
  | K_CHANGE_CELL_SIZE K_IN TEXT K_ROW INT K_FROM INT K_TO INT K_IS_HARD_SIZE INT {
      log_cmd& c = Cmd(state, lc_change_cell_size);
      c.change_cell_size = {$3, 0, $5, $7, $9, $11};
    }
  | K_INSERT_COMMENT K_INTO TEXT K_COL INT K_ROW INT K_TEXT TEXT K_LEN INT K_FROM_TEXT TEXT K_HAD_COMMENT INT {
      log_cmd& c = Cmd(state, lc_insert_comment);
      c.comment = {$3, $5, $7, $9, $13, $11, static_cast<uint8_t>($15 != 0)};
    }
  | K_INSERT_COMMENT K_INTO TEXT K_COL INT K_ROW INT K_TEXT TEXT K_LEN INT K_FROM_TEXT TEXT K_HAD_COMMENT INT
    K_FROM_AUTHOR TEXT {
      log_cmd& c = Cmd(state, lc_insert_comment);
      c.comment = {$3, $5, $7, $9, $13, $11, static_cast<uint8_t>($15 != 0), $17};
    }
  | K_DELETE_COMMENT K_FROM TEXT K_COL INT K_ROW INT K_FROM_TEXT TEXT {
      log_cmd& c = Cmd(state, lc_delete_comment);
      c.comment = {$3, $5, $7, nullptr, $9, 0, 0};
    }
  | K_DELETE_COMMENT K_FROM TEXT K_COL INT K_ROW INT K_FROM_TEXT TEXT K_FROM_AUTHOR TEXT {
      log_cmd& c = Cmd(state, lc_delete_comment);
      c.comment = {$3, $5, $7, nullptr, $9, 0, 0, $11};
    }
  | K_CUT2 K_FROM TEXT range { Cmd(state, lc_cut).clip = {$3, $4}; }
  | K_COPY2 K_FROM TEXT range { Cmd(state, lc_copy).clip = {$3, $4}; }
  | K_PASTE_COPY paste_body int_list int_list {
      log_cmd& c = Cmd(state, lc_paste_copy);
      c.paste = $2;
      c.paste.from_formats = $3;
      c.paste.to_formats = $4;
    }
  | K_PASTE_CUT paste_body K_SAVED saved int_list int_list {
      log_cmd& c = Cmd(state, lc_paste_cut);
      c.paste = $2;
      c.paste.saved = $4;
      c.paste.from_formats = $5;
      c.paste.to_formats = $6;
    }
  | K_PASTE2 K_CUT paste_body { Cmd(state, lc_paste_cut).paste = $3; }
  | K_PASTE2 K_COPY paste_body { Cmd(state, lc_paste_copy).paste = $3; }
  | K_FORMAT_CELLS K_IN qrange K_FROM K_XF_INDEX int_list K_TO changes {
      log_cmd& c = Cmd(state, lc_format_cells);
      c.format_cells.target = $3;
      c.format_cells.xfs = $6;
      c.format_cells.changes = $8;
    }
  | K_FORMAT_COLS_ROWS K_IN TEXT INT K_DIM INT INT K_START INT K_END INT K_FROM K_XF_INDEX int_list int_list K_TO changes {
      log_cmd& c = Cmd(state, lc_format_cols_rows);
      c.format_cols_rows = {$3, $4, $6, $7, $9, $11, $14, $15, $17};
    }
  | K_HIDE_UNHIDE TEXT K_IN TEXT K_TYPE TEXT K_FROM INT K_TO INT K_SAVED int_list {
      log_cmd& c = Cmd(state, lc_hide_unhide);
      static const uint16_t kHide[] = {'h', 'i', 'd', 'e', 0};
      static const uint16_t kUnhide[] = {'u', 'n', 'h', 'i', 'd', 'e', 0};
      static const uint16_t kRow[] = {'r', 'o', 'w', 0};
      static const uint16_t kCol[] = {'c', 'o', 'l', 0};
      const auto same = [](const uint16_t* a, const uint16_t* b) {
        while (*a && *a == *b) ++a, ++b;
        return *a == *b;
      };
      const bool hide = same($2, kHide);
      const bool rows = same($6, kRow);
      const bool known = (hide || same($2, kUnhide)) && (rows || same($6, kCol));
      log_free_text(state, $2);
      log_free_text(state, $6);
      c.hide_unhide = {$4, static_cast<uint8_t>((hide ? 1 : 0) | (rows ? 2 : 0)), $8, $10, $12};
      if (!known) YYABORT;
    }
  | K_FREEZE_UNFREEZE K_IN TEXT K_TYPE TEXT K_FROM INT K_TO INT {
      log_cmd& c = Cmd(state, lc_freeze_unfreeze);
      int rows = -1;
      if ($5[0] == 'r' && $5[1] == 'o' && $5[2] == 'w' && $5[3] == 0) rows = 1;
      if ($5[0] == 'c' && $5[1] == 'o' && $5[2] == 'l' && $5[3] == 0) rows = 0;
      log_free_text(state, $5);
      c.freeze = {$3, static_cast<uint8_t>(rows == 1 ? 1 : 0), -1, $9, -1, $7};
      if (rows < 0) YYABORT;
    }
  | K_FREEZE_UNFREEZE_RANGE K_IN TEXT K_TYPE TEXT K_FROM_OLD INT K_TO_OLD INT K_FROM INT K_TO INT {
      log_cmd& c = Cmd(state, lc_freeze_unfreeze);
      int rows = -1;
      if ($5[0] == 'r' && $5[1] == 'o' && $5[2] == 'w' && $5[3] == 0) rows = 1;
      if ($5[0] == 'c' && $5[1] == 'o' && $5[2] == 'l' && $5[3] == 0) rows = 0;
      log_free_text(state, $5);
      c.freeze = {$3, static_cast<uint8_t>(rows == 1 ? 1 : 0), $11, $13, $7, $9};
      if (rows < 0) YYABORT;
    }
  | K_PROTECTION K_IN TEXT K_PROTECT INT { Cmd(state, lc_protection).protection = {$3, $5}; }
  | K_SORT TEXT range capture K_COUNT INT K_INTO K_NEW_ORDER int_list {
      Cmd(state, lc_sort).sort = {$2, $6, $3, $4, $9};
    }
  | K_INSERT_CHART chart_body { Cmd(state, lc_insert_chart).chart = $2; }
  | K_EDIT_CHART K_SHEET_HOLDER TEXT K_CHART_IDX INT chart_body {
      log_cmd& c = Cmd(state, lc_edit_chart);
      c.chart = $6;
      c.chart.sheet_holder = $3;
      c.chart.chart_idx = $5;
    }
  | K_EDIT_CHART K_SHEET_HOLDER TEXT K_CHART_IDX INT K_CHART_GROUP INT chart_body {
      log_cmd& c = Cmd(state, lc_edit_chart);
      c.chart = $8;
      c.chart.sheet_holder = $3;
      c.chart.chart_idx = $5;
      c.chart.group = $7;
    }
  ;

paste_body
  : K_FROM TEXT range capture K_INTO TEXT range capture {
      $$ = log_paste_operands{};
      $$.from_sheet = $2;
      $$.from_range = $3;
      $$.from_cells = $4;
      $$.to_sheet = $6;
      $$.to_range = $7;
      $$.to_cells = $8;
    }
  ;

chart_body
  : K_TYPE INT K_SHEET TEXT K_RANGE range K_CHART_TITLE TEXT K_X_AXIS_TITLE TEXT K_Y_AXIS_TITLE TEXT
    K_SERIES_DIRECTION_IS_ROW INT K_SERIES_TITLES text_list {
      $$ = log_chart_operands{nullptr, 0, $2, $4, $6, $8, $10, $12, static_cast<uint8_t>($14 != 0), $16, -1};
    }
  ;

range
  : TEXT { if (!log_parse_range(state, $1, &$$)) YYABORT; }
  ;

qrange
  : TEXT { if (!log_parse_qualified_range(state, $1, &$$)) YYABORT; }
  ;

old_text
  : TEXT { $$ = $1; }
  | K_NONE { $$ = nullptr; }
  ;

int_list
  : '(' ')' { $$ = log_int_list{}; }
  | '(' int_items ')' { $$ = $2; }
  ;

int_items
  : INT { $$ = log_int_list{}; if (!log_append_int(state, &$$, $1)) YYABORT; }
  | int_items ',' INT { $$ = $1; if (!log_append_int(state, &$$, $3)) YYABORT; }
  ;

text_list
  : '(' ')' { $$ = log_text_list{}; }
  | '(' text_items ')' { $$ = $2; }
  ;

text_items
  : TEXT { $$ = log_text_list{}; if (!log_append_text(state, &$$, $1)) YYABORT; }
  | text_items ',' TEXT { $$ = $1; if (!log_append_text(state, &$$, $3)) YYABORT; }
  ;

capture
  : '(' ')' { $$ = log_fbar_xf_cells{}; }
  | '(' capture_items ')' { $$ = $2; }
  ;

capture_items
  : capture_item { $$ = log_fbar_xf_cells{}; if (!log_append_cell(state, &$$, $1)) YYABORT; }
  | capture_items ',' capture_item { $$ = $1; if (!log_append_cell(state, &$$, $3)) YYABORT; }
  ;

capture_item
  : K_IDX INT K_FBAR TEXT K_XF_IDX INT { $$ = log_fbar_xf_cell{$2, $4, $6}; }
  ;

cleared
  : '(' ')' { $$ = log_fbar_xf_cells{}; }
  | '(' cleared_items ')' { $$ = $2; }
  ;

cleared_items
  : cleared_item { $$ = log_fbar_xf_cells{}; if (!log_append_cell(state, &$$, $1)) YYABORT; }
  | cleared_items ',' cleared_item { $$ = $1; if (!log_append_cell(state, &$$, $3)) YYABORT; }
  ;

cleared_item
  : K_IDX INT K_FBAR TEXT { $$ = log_fbar_xf_cell{$2, $4, 0}; }
  ;

saved
  : '(' ')' { $$ = log_fbar_apos_sheet_cells_t{}; }
  | '(' saved_items ')' { $$ = $2; }
  ;

saved_items
  : saved_item { $$ = log_fbar_apos_sheet_cells_t{}; if (!log_append_saved(state, &$$, $1)) YYABORT; }
  | saved_items ',' saved_item { $$ = $1; if (!log_append_saved(state, &$$, $3)) YYABORT; }
  ;

saved_item
  : K_COL INT K_ROW INT K_SHEET TEXT K_FBAR TEXT { $$ = log_fbar_apos_sheet_cell{$2, $4, $6, $8}; }
  ;

changes
  : '(' ')' { $$ = xls_cmd_format_changes{}; }
  | '(' change_items ')' { $$ = $2; }
  ;

change_items
  : change_item { $$ = $1; }
  | change_items ',' change_item {
      $$ = $1;
      const xls_cmd_format_changes& n = $3;
      if (n.number_format) { log_free_text(state, $$.number_format); $$.number_format = n.number_format; }
      if (n.font) { log_free_text(state, $$.font); $$.font = n.font; }
      if (n.font_size) $$.font_size = n.font_size;
      if (n.cell_color) { $$.cell_color = 1; std::memcpy($$.cell_rgb, n.cell_rgb, 3); }
      if (n.text_color) { $$.text_color = 1; std::memcpy($$.text_rgb, n.text_rgb, 3); }
      $$.bold |= n.bold; $$.no_bold |= n.no_bold;
      $$.italic |= n.italic; $$.no_italic |= n.no_italic;
      $$.underline |= n.underline; $$.no_underline |= n.no_underline;
      $$.locked |= n.locked; $$.unlocked |= n.unlocked;
      $$.wordwrap_on |= n.wordwrap_on; $$.wordwrap_off |= n.wordwrap_off;
      $$.halign_general |= n.halign_general; $$.halign_left |= n.halign_left;
      $$.halign_center |= n.halign_center; $$.halign_right |= n.halign_right;
    }
  ;

change_item
  : K_NUMBER_FORMAT TEXT { $$ = xls_cmd_format_changes{}; $$.number_format = $2; }
  | K_FONT TEXT { $$ = xls_cmd_format_changes{}; $$.font = $2; }
  | K_FONT_SIZE INT { $$ = xls_cmd_format_changes{}; $$.font_size = $2; if ($2 <= 0 || $2 > 0xFFFF) YYABORT; }
  | K_BOLD { $$ = xls_cmd_format_changes{}; $$.bold = 1; }
  | K_NO_BOLD { $$ = xls_cmd_format_changes{}; $$.no_bold = 1; }
  | K_ITALIC { $$ = xls_cmd_format_changes{}; $$.italic = 1; }
  | K_NO_ITALIC { $$ = xls_cmd_format_changes{}; $$.no_italic = 1; }
  | K_UNDERLINE { $$ = xls_cmd_format_changes{}; $$.underline = 1; }
  | K_NO_UNDERLINE { $$ = xls_cmd_format_changes{}; $$.no_underline = 1; }
  | K_CELL_COLOR '(' INT ',' INT ',' INT ')' {
      $$ = xls_cmd_format_changes{};
      if (($3 | $5 | $7) & ~0xFF) YYABORT;
      $$.cell_color = 1;
      $$.cell_rgb[0] = static_cast<uint8_t>($3);
      $$.cell_rgb[1] = static_cast<uint8_t>($5);
      $$.cell_rgb[2] = static_cast<uint8_t>($7);
    }
  | K_TEXT_COLOR '(' INT ',' INT ',' INT ')' {
      $$ = xls_cmd_format_changes{};
      if (($3 | $5 | $7) & ~0xFF) YYABORT;
      $$.text_color = 1;
      $$.text_rgb[0] = static_cast<uint8_t>($3);
      $$.text_rgb[1] = static_cast<uint8_t>($5);
      $$.text_rgb[2] = static_cast<uint8_t>($7);
    }
  | K_LOCKED { $$ = xls_cmd_format_changes{}; $$.locked = 1; }
  | K_UNLOCKED { $$ = xls_cmd_format_changes{}; $$.unlocked = 1; }
  | K_WORDWRAP_ON { $$ = xls_cmd_format_changes{}; $$.wordwrap_on = 1; }
  | K_WORDWRAP_OFF { $$ = xls_cmd_format_changes{}; $$.wordwrap_off = 1; }
  | K_HALIGN_GENERAL { $$ = xls_cmd_format_changes{}; $$.halign_general = 1; }
  | K_HALIGN_LEFT { $$ = xls_cmd_format_changes{}; $$.halign_left = 1; }
  | K_HALIGN_CENTER { $$ = xls_cmd_format_changes{}; $$.halign_center = 1; }
  | K_HALIGN_RIGHT { $$ = xls_cmd_format_changes{}; $$.halign_right = 1; }
  ;

%%

namespace {

struct Keyword {
  const char* word;
  int token;
};

// Sorted by word for the binary search.
const Keyword kKeywords[] = {
    {"before", K_BEFORE},
    {"bold", K_BOLD},
    {"cell_color", K_CELL_COLOR},
    {"change", K_CHANGE},
    {"change_cell_size", K_CHANGE_CELL_SIZE},
    {"chart_group", K_CHART_GROUP},
    {"chart_idx", K_CHART_IDX},
    {"chart_title", K_CHART_TITLE},
    {"checksum", K_CHECKSUM},
    {"clear_cells", K_CLEAR_CELLS},
    {"col", K_COL},
    {"copy", K_COPY},
    {"copy2", K_COPY2},
    {"count", K_COUNT},
    {"count_len", K_COUNT_LEN},
    {"cut", K_CUT},
    {"cut2", K_CUT2},
    {"delete_cells", K_DELETE_CELLS},
    {"delete_comment", K_DELETE_COMMENT},
    {"delete_sheet", K_DELETE_SHEET},
    {"dim", K_DIM},
    {"edit_cell", K_EDIT_CELL},
    {"edit_chart", K_EDIT_CHART},
    {"end", K_END},
    {"fbar", K_FBAR},
    {"fit_col", K_FIT_COL},
    {"font", K_FONT},
    {"font_size", K_FONT_SIZE},
    {"format", K_FORMAT},
    {"format_cell", K_FORMAT_CELL},
    {"format_cells", K_FORMAT_CELLS},
    {"format_cols_rows", K_FORMAT_COLS_ROWS},
    {"freeze_unfreeze", K_FREEZE_UNFREEZE},
    {"freeze_unfreeze_range", K_FREEZE_UNFREEZE_RANGE},
    {"from", K_FROM},
    {"from_author", K_FROM_AUTHOR},
    {"from_old", K_FROM_OLD},
    {"from_text", K_FROM_TEXT},
    {"had_comment", K_HAD_COMMENT},
    {"halign_center", K_HALIGN_CENTER},
    {"halign_general", K_HALIGN_GENERAL},
    {"halign_left", K_HALIGN_LEFT},
    {"halign_right", K_HALIGN_RIGHT},
    {"hide_unhide", K_HIDE_UNHIDE},
    {"idx", K_IDX},
    {"in", K_IN},
    {"insert_cells", K_INSERT_CELLS},
    {"insert_chart", K_INSERT_CHART},
    {"insert_comment", K_INSERT_COMMENT},
    {"insert_sheet", K_INSERT_SHEET},
    {"into", K_INTO},
    {"is_hard_size", K_IS_HARD_SIZE},
    {"italic", K_ITALIC},
    {"len", K_LEN},
    {"locked", K_LOCKED},
    {"name", K_NAME},
    {"new_order", K_NEW_ORDER},
    {"no_bold", K_NO_BOLD},
    {"no_italic", K_NO_ITALIC},
    {"no_underline", K_NO_UNDERLINE},
    {"none", K_NONE},
    {"number_format", K_NUMBER_FORMAT},
    {"open_file", K_OPEN_FILE},
    {"paste2", K_PASTE2},
    {"paste_copy", K_PASTE_COPY},
    {"paste_cut", K_PASTE_CUT},
    {"protect", K_PROTECT},
    {"protection", K_PROTECTION},
    {"range", K_RANGE},
    {"redo_undo", K_REDO_UNDO},
    {"rename_sheet", K_RENAME_SHEET},
    {"row", K_ROW},
    {"saved", K_SAVED},
    {"series_direction_is_row", K_SERIES_DIRECTION_IS_ROW},
    {"series_titles", K_SERIES_TITLES},
    {"series_titles_array", K_SERIES_TITLES_ARRAY},
    {"sheet", K_SHEET},
    {"sheet_holder", K_SHEET_HOLDER},
    {"size_array", K_SIZE_ARRAY},
    {"sort", K_SORT},
    {"start", K_START},
    {"text", K_TEXT},
    {"text_color", K_TEXT_COLOR},
    {"to", K_TO},
    {"to_old", K_TO_OLD},
    {"type", K_TYPE},
    {"underline", K_UNDERLINE},
    {"undo", K_UNDO},
    {"unlocked", K_UNLOCKED},
    {"values", K_VALUES},
    {"wordwrap_off", K_WORDWRAP_OFF},
    {"wordwrap_on", K_WORDWRAP_ON},
    {"x_axis_title", K_X_AXIS_TITLE},
    {"xf_idx", K_XF_IDX},
    {"xf_index", K_XF_INDEX},
    {"y_axis_title", K_Y_AXIS_TITLE},
};

int FindKeyword(const char* word) {
  size_t low = 0;
  size_t high = sizeof kKeywords / sizeof kKeywords[0];
  while (low < high) {
    const size_t mid = (low + high) / 2;
    const int order = std::strcmp(word, kKeywords[mid].word);
    if (order == 0) return kKeywords[mid].token;
    if (order < 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return -1;
}

int log_yylex(LOG_YYSTYPE* value, log_parser_state* state) {
  log_lexeme lexeme;
  log_lex(state, &lexeme);
  switch (lexeme.kind) {
    case kLexEnd: return LOG_YYEOF;
    case kLexInvalid: return LOG_YYUNDEF;
    case kLexInt: value->num = lexeme.number; return INT;
    case kLexText: value->text = lexeme.text; return TEXT;
    case kLexOpen: return '(';
    case kLexClose: return ')';
    case kLexComma: return ',';
    case kLexKeyword: break;
  }
  const int token = FindKeyword(lexeme.word);
  if (token >= 0) return token;
  // A word outside the journal's list ends the command where it starts.
  log_lex_stop_at(state, lexeme.start);
  return LOG_YYEOF;
}

}  // namespace
