/* The spreadsheet engine's C interface: everything a program calls in libCellariumModule.
 *
 * Every call on a document goes through one opaque file instance, obtained with
 * cel_get_file_instance and released with cel_release_file_instance. Each function returns a 32-bit
 * result code (0 is success) except the release, which returns nothing. Texts are UTF-16 code units.
 *
 * A null file instance gives 0x07370003; a function that needs an open document and finds none gives
 * 0x07370011 unless its comment says otherwise. The engine keeps process-wide state without locks:
 * only one call may run in the engine at a time, across all instances. */
#ifndef CELLARIUM_ENGINE_INTERFACE_CELINTERFACE_H
#define CELLARIUM_ENGINE_INTERFACE_CELINTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t cel_result;
typedef struct cel_file cel_file;
#ifdef __cplusplus
class ICanvas;
#else
typedef struct ICanvas ICanvas;
#endif

/* The options of a file instance's configuration. */
enum {
  CEL_OPTION_SELECTION_FILL = 1,   /* the sheet painter fills the selected cells; default off */
  CEL_OPTION_SWAP_CELLS = 2,       /* cells are paged out to a swap file; default on; fixed while a
                                      document is open */
  CEL_OPTION_ABSOLUTE_OFFSETS = 3  /* saved view offsets are absolute; default off */
};

/* A new file instance. Both paths are optional: the font folder the sheet painter takes its fonts
 * from, and the working folder the document's working files go in. A folder of the caller's own
 * that no one else may enter (mode 0700, not a link) is used as it is; in any other folder, such as
 * "/var/tmp", the engine works in "Cellarium-<uid>" inside it, which it creates with mode 0700 and
 * refuses (0x0737010B) when it is a link, belongs to someone else or is open to others. Without a
 * folder the engine works in "/tmp/Cellarium-<uid>".
 * On a failure after the record was made, *out still holds it and must be released. */
cel_result cel_get_file_instance(const uint16_t* font_folder, const uint16_t* working_folder, cel_file** out);

/* Releases the instance and nulls the pointer; null is ignored. Close the document first. The last
 * release shuts the engine's operating-system layer down (font manager, system locale). */
void cel_release_file_instance(cel_file** file);

/* The regional formats of the instance's locale: 0 United States, 1 United Kingdom, 2 Spain,
 * 3 Germany, 4 France, 5 Italy, 6 Brazil, 7 Finland, 8 Russia; any other type gives 0x07370004. */
cel_result cel_locale_set(cel_file* file, int32_t locale_type);

/* Replaces the locale's words and lists (names of days, months, sheets and functions, error and
 * boolean words, currency descriptions, date and time formats) by those of a localisation file of
 * the spreadsheet component; what the file lacks falls back to the built-in English. A file of
 * another component changes nothing. A file that cannot be read or parsed gives the loader's code
 * (0x07373801 for elements out of place, 0x07373802 for an unknown component) and leaves the
 * locale as it was. */
cel_result cel_locale_load_overlay_string_file(cel_file* file, const uint16_t* path);

/* The engine's version text ("2.4.13.106") and build number ("106"). Each buffer given is zero-filled
 * over its capacity (in code units) and receives as much as fits with a terminator; each needed
 * count given receives the text's length plus one. */
cel_result cel_get_version(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t* build,
                           uint32_t build_capacity, uint32_t* build_needed);

/* An option of the instance's configuration (0 for an option without meaning). */
cel_result cel_file_get_configuration_bool(cel_file* file, uint32_t option, uint8_t* value);
/* Stores an option; option 2 cannot change while a document is open (0x07370004). */
cel_result cel_file_set_configuration_bool(cel_file* file, uint32_t option, uint8_t value);

/* Opening and closing a document. Paths and passwords are UTF-16 with a terminator. A signature is
 * two words: the document's journal id and the CRC-32 of its file. */

/* Opens a workbook (.xls, or a zip package as .xlsx). The password may be null. A missing file gives
 * 0x07370103, a file that is no workbook 0x0737174F, a missing or wrong password 0x07371702 or
 * 0x07371732. An instance that holds a document already gives 0x073700FF and keeps it. */
cel_result cel_open_file(cel_file* file, const uint16_t* path, const uint16_t* password, uint32_t* signature);

/* Creates a workbook at a path that must not exist (0x0737010C) and opens it: format 0 .xls, 1 .xlsx.
 * A failure removes the file only when this call created it. */
cel_result cel_create_file(cel_file* file, const uint16_t* path, uint32_t format, uint32_t* signature);

/* Closes the document and removes its working files; the instance stays. Null is ignored. */
void cel_close_file(cel_file* file);

/* Closes the document but keeps its journal, so that cel_file_unsuspend_file can bring the edits
 * back. */
cel_result cel_file_suspend_file(cel_file* file);

/* Reopens a suspended document and applies its journal. 0x0737174D: the document changed since (its
 * journal is deleted); 0x0737174E: the journal is gone. */
cel_result cel_file_unsuspend_file(cel_file* file, const uint16_t* path, uint32_t path_length, const uint16_t* password,
                                   uint32_t password_length, uint32_t* signature);

/* Deletes a suspended document's journal and clears the signature. */
cel_result cel_file_abandon_suspended_edits(cel_file* file, uint32_t* signature);

/* Saves into the document's own file. The new file is written in the working folder, synced, and
 * renamed over the document (copied beside it and renamed across file systems): a failure returns
 * its code and leaves the document as it was and every edit in place. A write-protected workbook
 * gives 0x07371736. The saved file keeps the document's permission bits. */
cel_result cel_save_file(cel_file* file, uint32_t* signature);

/* Saves into a new file at a path that must not exist (0x0737010C), which becomes the document. */
cel_result cel_save_file_as(cel_file* file, const uint16_t* path, uint32_t* signature);
/* Drawing. A sheet is drawn into a caller's buffer of 32-bit pixels, rows of width pixels packed one
 * after the other, or into a caller's canvas. The resolution carries the program's zoom: 72 dots
 * per inch is 100 %. Buffer sizes must not be negative, and width x height x 4 must fit in 31 bits
 * (0x07370004). */

/* Names the sheet buffer; the depth selector is kept, but the engine always draws 32-bit pixels.
 * Null instance or pixels, or no open document: 0x07370003. */
cel_result cel_set_offscreen_buffer(cel_file* file, int32_t depth, void* pixels, int32_t width, int32_t height);
/* Draws straight into the caller's canvas (a reference is taken) instead of a buffer. Null instance
 * or canvas, or no open document: 0x07370003. */
cel_result cel_set_canvas_buffer(cel_file* file, ICanvas* canvas, int32_t width, int32_t height);
/* The buffer and the canvas that embedded charts are drawn into. No open document: 0x07370011. */
cel_result cel_chart_set_embedded_chart_buffer(cel_file* file, int32_t depth, void* pixels, int32_t width,
                                               int32_t height);
cel_result cel_chart_set_embedded_canvas_chart_buffer(cel_file* file, ICanvas* canvas, int32_t width, int32_t height);
/* The resolution in dots per inch (the program passes 144 x zoom percent / 100); needs no document.
 * A resolution of 0 or less gives 0x07370004. */
cel_result cel_set_dpi(cel_file* file, int32_t dpi);
/* Draws the listed sheet of that number with its scroll offset at (x, y) sheet pixels into the sheet
 * buffer. A number outside the listed sheets: 0x07370004. The active sheet is unchanged afterwards. */
cel_result cel_render_sheet(cel_file* file, int32_t sheet, int32_t x, int32_t y);
/* Copies rows y up to end_row - 1 (at most max_rows of them), width pixels of 4 bytes from column x
 * of each source row, into destination rows destination_stride pixels apart. Only what lies inside
 * both the instance's canvas image and the destination (destination_stride x max_rows) is copied. */
cel_result cel_os_copy_rect(cel_file* file, const unsigned char* source, uint32_t source_stride, int32_t x, int32_t y,
                            int32_t width, int32_t end_row, int32_t destination_stride, int32_t max_rows,
                            void* destination);

/* The program's everyday calls. Sheets are numbered by listed index: the position among the
 * workbook's worksheets and chart sheets (other sheet types are left out). Positions and sizes are
 * sheet pixels: pixels at the current resolution in the space of the scroll offsets given to
 * cel_render_sheet. Rows run from 0 to 65,535 and columns from 0 to 255.
 *
 * Text leaves the engine in one of two ways, fixed per function:
 * - with a 16-bit count (cel_get_cell_contents, cel_get_cell_value): the count in holds the buffer's
 *   units including the terminator; at most count - 1 characters and a terminator are copied; the
 *   count out holds the full length without the terminator;
 * - with a 32-bit size (cel_get_sheet_title, the document properties): at most size - 1 characters
 *   and a terminator are copied; the optional length out receives the full length plus 1.
 * A null buffer, or a capacity of 0, copies nothing and only reports the length.
 *
 * While the workbook holds content the engine cannot evaluate, every editing call is refused with
 * 0x07371715 before anything else. On a protected sheet a locked cell refuses a change with
 * 0x07371719, and an action the protection does not grant with 0x0737171A. */

typedef struct cel_cell_reference {
  int32_t column;
  int32_t row;
} cel_cell_reference;

/* A located cell: its listed sheet, its bounds in sheet pixels, its column and row. */
typedef struct cel_cell_info {
  int32_t sheet;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t column;
  int32_t row;
} cel_cell_info;

/* One row or column label: the pixel position of its leading edge and its index. */
typedef struct cel_label_info {
  int32_t position;
  int32_t index;
} cel_label_info;

/* The frozen area of a sheet in pixels; all 0 without frozen panes. */
typedef struct cel_frozen_pane_rect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} cel_frozen_pane_rect;

/* Selection and the active cell, on the active sheet. */

/* The active cell as start and the opposite corner as end (either may be null). */
cel_result cel_get_selection(cel_file* file, cel_cell_reference* start, cel_cell_reference* end);
/* Selects the rectangle between the two cells widened to the merged ranges it touches; the widened
 * start becomes the active cell. A chart shown or a cell outside the sheet: 0x07370004. */
cel_result cel_select_area(cel_file* file, const cel_cell_reference* start, const cel_cell_reference* end);
cel_result cel_select_cell(cel_file* file, const cel_cell_reference* cell);
/* Whole rows (active cell in column 0 of the first) or whole columns (active cell in row 0). */
cel_result cel_select_row(cel_file* file, int32_t first_row, int32_t last_row);
cel_result cel_select_column(cel_file* file, int32_t first_column, int32_t last_column);
/* The active cell's formula-bar text, and its displayed value; an empty cell gives the empty text. */
cel_result cel_get_cell_contents(cel_file* file, uint16_t* buffer, uint16_t* capacity);
cel_result cel_get_cell_value(cel_file* file, uint16_t* buffer, uint16_t* capacity);

/* Sheets. */

/* No document: 0x07370003. */
cel_result cel_get_sheet_count(cel_file* file, int32_t* count);
/* The number of listed sheets when the active sheet is not listed. */
cel_result cel_get_active_sheet(cel_file* file, int32_t* sheet);
/* Not an edit: nothing is journalled. No document: 0x07370003. */
cel_result cel_set_active_sheet(cel_file* file, int32_t sheet);
/* An unlisted sheet is no error: an empty name of length 0. */
cel_result cel_get_sheet_title(cel_file* file, int32_t sheet, uint16_t* buffer, uint32_t capacity, int32_t* length);
/* The name checks give 0x0737170A blank, 0x0737170B taken, 0x0737170C invalid characters,
 * 0x0737170D longer than 31. A negative length: 0x07370004. No document: 0x07370003. */
cel_result cel_rename_sheet(cel_file* file, int32_t sheet, const uint16_t* name, int32_t length);
/* The last used column plus 1. */
cel_result cel_get_column_count(cel_file* file, int32_t sheet, int32_t* count);
cel_result cel_frozen_pane_info(cel_file* file, int32_t sheet, cel_frozen_pane_rect* rect);
/* Inserts a new worksheet before the listed sheet, or behind the last listed sheet when the index is
 * past them, and makes it active; its name comes from the engine locale. No listed sheets:
 * 0x07370004. Cannot be undone. No document: 0x07370003. */
cel_result cel_insert_sheet(cel_file* file, uint32_t sheet);
/* Deletes the listed sheet. The last sheet, or the last visible worksheet, stays and the call still
 * returns 0. An unlisted index: 0x07370004. Cannot be undone. No document: 0x07370003. */
cel_result cel_delete_sheet(cel_file* file, int32_t sheet);

/* Geometry. */

/* The bounds of the cell under the pixel (x, y), widened to its merged range; x or y -1 gives the
 * header corner (the row-label column's width and the column-label row's height). No view:
 * 0x07370003. A chart shown or a pixel outside the sheet: 0x07370004. */
cel_result cel_cell_bounds(cel_file* file, int32_t sheet, int32_t x, int32_t y, int32_t* left, int32_t* top,
                           int32_t* width, int32_t* height);
/* A reference outside the sheet: 0x07370004. */
cel_result cel_get_cell_bounds_from_reference(cel_file* file, int32_t sheet, const cel_cell_reference* cell,
                                              int32_t* left, int32_t* top, int32_t* width, int32_t* height);
/* The cell under the pixel; in a merged range its top-left cell. */
cel_result cel_get_cell_reference_at_location(cel_file* file, int32_t sheet, int32_t x, int32_t y,
                                              cel_cell_reference* cell);
/* The shown rows under from to to with their top edges, then a closing entry (the bottom edge of the
 * last shown row; index 65,536 after the last row). Hidden rows are left out. The array is the
 * caller's, freed with cel_release_label_info; a chart sheet gives count 0 and a null array. to
 * before from: 0x07370004. No document: 0x07370003. */
cel_result cel_get_row_label_info(cel_file* file, int32_t sheet, int32_t from, int32_t to, int32_t* count,
                                  cel_label_info** labels);
cel_result cel_get_column_label_info(cel_file* file, int32_t sheet, int32_t from, int32_t to, int32_t* count,
                                     cel_label_info** labels);
/* Frees a label array and nulls the pointer; a null address or a count of 0: 0x07370003. */
cel_result cel_release_label_info(int32_t count, cel_label_info** labels);
/* used: the last used column and row (0 when at most one is used); maximum: 255 and 65,535. Each
 * pair may be null. No document: 0x07370003. */
cel_result cel_get_sheet_dimensions(cel_file* file, int32_t sheet, int32_t* used, int32_t* maximum);
/* Changes a row's height or a column's width on the active sheet by a signed number of pixels. A
 * size of 0 or less: 0x07371750; a row is held at 8,180 twips. No document: 0x07370003. */
cel_result cel_resize_row(cel_file* file, int32_t row, int32_t delta);
cel_result cel_resize_column(cel_file* file, int32_t column, int32_t delta);
/* Widens a column of the active sheet to its widest content; an empty column stays as it is. */
cel_result cel_autofit_column(cel_file* file, int32_t column);
/* The saved top-left scroll cell of a sheet, by the workbook's own sheet index (not listed). With
 * frozen panes it is relative to the split unless option 3 is on. */
cel_result cel_get_saved_sheet_view_offset(cel_file* file, int32_t sheet, cel_cell_reference* offset);
cel_result cel_set_saved_sheet_view_offset(cel_file* file, int32_t sheet, const cel_cell_reference* offset);
/* The workbook's own index of a listed sheet, for the calls above that take it: the two differ once a
 * macro sheet or another unlisted sheet comes before it. An unlisted index: 0x07370004. A null file
 * or index: 0x07370003. No document: 0x07370011. */
cel_result cel_get_workbook_sheet_index(cel_file* file, int32_t sheet, int32_t* index);

/* State and document. */

/* 1 when a command in effect changes the document. No document: 0x07370003. */
cel_result cel_file_is_file_changed(cel_file* file, uint32_t* changed);
/* A null flag is accepted and left alone. */
cel_result cel_file_is_write_protected(cel_file* file, uint8_t* write_protected);
/* 1 while unsupported content locks the workbook against edits. No document: 0x07370003. */
cel_result cel_locked_by_unsupported_feature(cel_file* file, int32_t* locked);
/* Whether an edit is possible now: 0 undo, 1 redo, 2 formatting the selection, 3 paste, 4 editing the
 * active cell, 5 inserting columns, 6 rows, 7 deleting columns, 8 rows; as the journal, the clipboard
 * and the sheet's protection allow. None of 0 to 8 is possible on a chart sheet; other kinds always
 * are. No active sheet: 0x07370004. */
cel_result cel_file_is_edit_type_possible(cel_file* file, uint32_t kind, uint8_t* possible);
/* The cells whose formulas the engine cannot evaluate; the array belongs to the instance until the
 * document closes (count 0 and null when there are none). */
cel_result cel_list_of_unsupported_formulas(cel_file* file, int32_t* count, cel_cell_info** cells);
/* The document properties read when the workbook was opened. Times are seconds since 1970 (UTC),
 * 0 when unknown. */
cel_result cel_get_document_name(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length);
cel_result cel_get_document_author(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length);
cel_result cel_get_document_description(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length);
cel_result cel_get_document_creation_date(cel_file* file, uint32_t* date);
cel_result cel_get_document_last_saved_date(cel_file* file, uint32_t* date);

/* Editing the active sheet. */

/* Enters the text into the active cell as typed input. A locked active cell on a protected sheet:
 * 0x07371719. error (two words, may be null) receives the start and end of a parse error, both 0
 * when the text parsed. A negative length: 0x07370004. No document: 0x07370003. */
cel_result cel_set_cell_contents(cel_file* file, const uint16_t* text, int32_t length, int32_t* error);
/* Clears the values of the selection's rectangle; a locked cell in it on a protected sheet refuses. */
cel_result cel_clear_cells(cel_file* file);

/* Undo and redo; more receives 1 when something can be undone (redone). */
cel_result cel_undo(cel_file* file);
cel_result cel_redo(cel_file* file);
cel_result cel_more_to_undo(cel_file* file, int32_t* more);
cel_result cel_more_to_redo(cel_file* file, int32_t* more);

/* One destination of a copy or cut: kind 0 the engine's clipboard, 1 a text file at path. */
typedef struct cel_copy_target {
  int32_t kind;
  const uint16_t* path;
} cel_copy_target;

/* Serves the targets in order. A text file receives the selection's displayed texts, cut at the used
 * area, as UTF-16 without a byte-order mark: TAB between the cells of a row, LF after every row.
 * What is at the path is replaced (a link there is removed, never followed); the file is made anew
 * with mode 0600. Other kinds are skipped; a count of 0 does nothing. */
cel_result cel_copy(cel_file* file, int32_t count, const cel_copy_target* targets);
cel_result cel_cut(cel_file* file, int32_t count, const cel_copy_target* targets);
/* Mode 0 pastes what was cut or copied at the selection (0x07371712 with nothing pending). Mode 1
 * pastes text from outside the workbook: mode then points at the kind of a cel_copy_target (kind 1)
 * whose path names a file of UTF-16 text in the copy's form (TAB between cells, LF after rows; a
 * field in double quotes may hold both). Each field is typed at its cell, which keeps its format;
 * the paste is journalled and undone like any other. Any other mode does nothing. */
cel_result cel_paste(cel_file* file, const int32_t* mode);

/* Sorts the rows of the selection's rectangle by one column, which must lie from the active cell's
 * column to the rectangle's last one (else 0x07370004). A merged range in the rectangle: 0x07371722;
 * a sort that would make a circular reference: 0x07371723, the range as it was. */
cel_result cel_sort_ascending(cel_file* file, int32_t key_column);
cel_result cel_sort_descending(cel_file* file, int32_t key_column);

/* Rows and columns of the active sheet. Hiding and showing take two indexes in either order; a
 * protected sheet must grant formatting rows (columns), else 0x0737171A. Freezing makes first to
 * last the frozen pane, the split after last; last before first, or at the sheet's last row or
 * column: 0x07370004. Unfreezing works on a listed sheet. */
cel_result cel_hide_rows(cel_file* file, int32_t a, int32_t b);
cel_result cel_unhide_rows(cel_file* file, int32_t a, int32_t b);
cel_result cel_hide_columns(cel_file* file, int32_t a, int32_t b);
cel_result cel_unhide_columns(cel_file* file, int32_t a, int32_t b);
/* Inserting and deleting count whole rows (columns) of the active sheet from first. A first index
 * outside the sheet, a count of 0 or below, or a deletion past the sheet's end: 0x07370004; rows or
 * columns an insertion would push past the end: 0x07371716. A protected sheet must grant inserting
 * (deleting) rows (columns), else 0x0737171A. Cannot be undone. No document: 0x07370003. */
cel_result cel_insert_rows(cel_file* file, int32_t first, int32_t count);
cel_result cel_insert_cols(cel_file* file, int32_t first, int32_t count);
cel_result cel_delete_rows(cel_file* file, int32_t first, int32_t count);
cel_result cel_delete_cols(cel_file* file, int32_t first, int32_t count);
/* From the first row (column) to the used count. */
cel_result cel_unhide_all_rows(cel_file* file);
cel_result cel_unhide_all_columns(cel_file* file);
cel_result cel_freeze_rows(cel_file* file, uint32_t first, uint32_t last);
cel_result cel_freeze_columns(cel_file* file, uint32_t first, uint32_t last);
cel_result cel_unfreeze_rows(cel_file* file, int32_t sheet);
cel_result cel_unfreeze_columns(cel_file* file, int32_t sheet);

/* Charts. A chart-info object describes one chart: a chart sheet's own or one embedded in a
 * worksheet. Its description holds the chart type (0 pie, 1 3-D pie, 2 column, 3 3-D column,
 * 4 stacked column, 5 3-D stacked column, 6 100% stacked column, 7 its 3-D form, 8 to 13 the same
 * six as horizontal bars, 14 line, 15 stacked line, 16 high-low-close, 17 open-high-low-close,
 * 18 scatter), the data range, the series direction (0 a series per row, 1 per column), the three
 * titles and the series titles and colours. Texts are copied out length-limited: the 16-bit
 * capacity in counts the characters the buffer takes besides its terminator (the buffer holds one
 * unit more), out the full length; a missing title copies as empty. */
typedef struct cel_chart_info cel_chart_info;
/* A new empty object for the listed sheet; sets no per-call state. */
cel_result cel_chart_create_chart_info(cel_file* file, int32_t sheet, cel_chart_info** info);
/* An object describing a chart sheet's chart (another sheet: 0x07370004), or the sheet's embedded
 * chart of that index. A failure after the object was made still hands it out. */
cel_result cel_chart_get_chart_info(cel_file* file, int32_t sheet, cel_chart_info** info);
cel_result cel_chart_get_embedded_chart_info(cel_file* file, int32_t sheet, int32_t index, cel_chart_info** info);
/* Frees the object and nulls the pointer. */
cel_result cel_chart_release_chart_info(cel_chart_info** info);
/* Accessors of the description; a type beyond 18, a direction other than 0 and 1, or a series
 * index beyond the count gives 0x07370004. */
cel_result cel_chart_get_type(cel_chart_info* info, int32_t* type);
cel_result cel_chart_set_type(cel_chart_info* info, int32_t type);
cel_result cel_chart_get_series_direction(cel_chart_info* info, int32_t* direction);
cel_result cel_chart_set_series_direction(cel_chart_info* info, int32_t direction);
cel_result cel_chart_get_series_count(cel_chart_info* info, int32_t* count);
/* Red, green and blue of a series as the chart shows it. */
cel_result cel_chart_get_series_color(cel_chart_info* info, int32_t index, uint8_t* rgb);
cel_result cel_chart_get_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity);
cel_result cel_chart_get_xaxis_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity);
cel_result cel_chart_get_yaxis_title(cel_chart_info* info, uint16_t* buffer, uint16_t* capacity);
cel_result cel_chart_get_series_title(cel_chart_info* info, int32_t index, uint16_t* buffer, uint16_t* capacity);
cel_result cel_chart_set_title(cel_chart_info* info, const uint16_t* text, int32_t length);
cel_result cel_chart_set_xaxis_title(cel_chart_info* info, const uint16_t* text, int32_t length);
cel_result cel_chart_set_yaxis_title(cel_chart_info* info, const uint16_t* text, int32_t length);
cel_result cel_chart_set_series_title(cel_chart_info* info, int32_t index, const uint16_t* text, int32_t length);
/* A combination chart (columns with a line beside them) is described through one of its chart
 * groups: its type and the titles of the axes it is plotted against are that group's, and a commit
 * changes them. The groups' number (1 for a chart of one), the described one's index (at first the
 * one the chart reports its type from), and describing the chart again through another group, which
 * drops what was not committed. An index beyond the count gives 0x07370004; a stock type committed
 * for a group other than the reported one gives 0x07370004 and changes nothing. */
cel_result cel_chart_get_chart_group_count(cel_chart_info* info, int32_t* count);
cel_result cel_chart_get_chart_group(cel_chart_info* info, int32_t* group);
cel_result cel_chart_set_chart_group(cel_file* file, cel_chart_info* info, int32_t group);
/* The data range as listed sheets and (column, row) corners. Setting it regenerates the series list:
 * one series per row (direction 0) or column (1), a scatter range's first line holding the X
 * values; new series are titled "Series n". More than 65,535 series: 0x07371735. */
cel_result cel_chart_get_data_range(cel_chart_info* info, int32_t* first_sheet, cel_cell_reference* first,
                                    int32_t* last_sheet, cel_cell_reference* last);
cel_result cel_chart_set_data_range(cel_chart_info* info, int32_t first_sheet, int32_t last_sheet,
                                    const cel_cell_reference* first, const cel_cell_reference* last);
/* Applies the description to its chart (the edit_chart command; it cannot be undone) and describes
 * the edited chart again. A chart sheet's object whose sheet is no longer one: 0x07370004. */
cel_result cel_chart_commit_chart_info(cel_file* file, cel_chart_info* info);
/* Adds a chart sheet after the last sheet with a chart of the description over the data range (the
 * insert_chart command; it cannot be undone); the sheet is named after the chart's title when that
 * name is allowed, and becomes active. More than 32,000 values per series or 255 series: 0x07371735. */
cel_result cel_chart_insert_chart_sheet(cel_file* file, int32_t sheet, cel_chart_info* info);
/* 1 for a chart sheet, else 0. */
cel_result cel_chart_is_chart_sheet(cel_file* file, int32_t sheet, int32_t* chart);
/* The charts embedded in a worksheet: their number, names (the chart's title, else "Chart n") and
 * bounds in sheet pixels. An index beyond the count, or an anchor without a place or with cells
 * beyond the sheet: 0x07370004. */
cel_result cel_chart_embedded_chart_count(cel_file* file, int32_t sheet, int32_t* count);
cel_result cel_chart_embedded_chart_name(cel_file* file, int32_t sheet, int32_t index, uint16_t* buffer,
                                         uint16_t* capacity);
cel_result cel_chart_embedded_get_anchor(cel_file* file, int32_t sheet, int32_t index, int32_t* left, int32_t* top,
                                         int32_t* width, int32_t* height);
/* Draws embedded chart index of the listed sheet into the chart buffer (or the caller's chart canvas),
 * the view scrolled to (x, y). An index that is not one of the sheet's embedded charts: 0x07370004;
 * no sheet view yet (no buffer was set): 0x073700FF. The active sheet is unchanged afterwards. */
cel_result cel_chart_render_embedded_chart(cel_file* file, int32_t sheet, int32_t index, int32_t x, int32_t y);

/* Entry points the program calls that the engine does not export yet; the program treats their
 * absence as "not implemented". */
/* Cell formats. A cell-format object holds the attributes the active sheet's selection shares and
 * the changes the program asks for; it is the caller's, released with cel_release_cell_format, and
 * needs no document lock once obtained (it keeps its own copies of every text it reports). */
typedef struct cel_cell_format cel_cell_format;
typedef struct cel_number_format cel_number_format;

/* The attribute kinds of the accessors. */
enum cel_cell_format_attribute {
  cel_attr_bold = 0,                 /* boolean */
  cel_attr_italic = 1,               /* boolean */
  cel_attr_underline = 2,            /* unsigned: 0 or 1 */
  cel_attr_font_name = 3,            /* string */
  cel_attr_font_size = 4,            /* unsigned: points */
  cel_attr_locked = 5,               /* boolean */
  cel_attr_wrap_text = 6,            /* boolean */
  cel_attr_font_colour = 7,          /* colour */
  cel_attr_fill_colour = 8,          /* colour */
  cel_attr_horizontal_alignment = 9, /* unsigned: 0 general, 1 left, 2 centre, 3 right */
  cel_attr_number_format = 10        /* string */
};

/* Builds an object from every position of the selection (empty ones read by their row or column
 * format). No active sheet: 0x07370004. On any failure *format is null (releasing it is harmless). */
cel_result cel_get_cell_format(cel_file* file, cel_cell_format** format);
/* Applies the requested changes to the selection as one format command. The sheet's protection must
 * grant formatting columns (whole columns or the whole sheet), rows (whole rows) or cells, else
 * 0x0737171A. The object is left as it was. */
cel_result cel_set_cell_format(cel_file* file, cel_cell_format* format);
/* Frees the object and nulls the pointer; null is accepted. */
cel_result cel_release_cell_format(cel_cell_format** format);
/* Accessors: a kind outside the accessor's set gives 0x07370004; reading an attribute in which the
 * cells differ gives 0x07370014 and writes nothing. A requested change reads back before the current
 * value. Setting records a request (on and off are kept apart and never withdrawn) and clears the
 * attribute's mixed marker. */
cel_result cel_cell_format_get_boolean_value(cel_cell_format* format, uint32_t kind, uint8_t* value);
cel_result cel_cell_format_set_boolean_value(cel_cell_format* format, uint32_t kind, uint8_t value);
/* Font size in points (a size above 3,276 points: 0x07370004); alignment 0 to 3, else 0x07370004. */
cel_result cel_cell_format_get_uint_value(cel_cell_format* format, uint32_t kind, uint32_t* value);
cel_result cel_cell_format_set_uint_value(cel_cell_format* format, uint32_t kind, uint32_t value);
/* Three bytes red, green, blue; a colour is set as 0x00BBGGRR. */
cel_result cel_cell_format_get_rgb_value(cel_cell_format* format, uint32_t kind, uint8_t* rgb);
cel_result cel_cell_format_set_rgb_value(cel_cell_format* format, uint32_t kind, uint32_t colour);
/* The length-limited copy: *capacity in counts characters without the terminator (the buffer holds
 * capacity + 1 units), out the text's full length. Buffer and capacity are required. */
cel_result cel_cell_format_get_string_value(cel_cell_format* format, uint32_t kind, uint16_t* buffer,
                                            uint16_t* capacity);
/* A negative length: 0x07370004. */
cel_result cel_cell_format_set_string_value(cel_cell_format* format, uint32_t kind, const uint16_t* text,
                                            int32_t length);
/* Requests the number-format object's current format string. */
cel_result cel_cell_format_set_number_format(cel_cell_format* format, cel_number_format* number_format);
/* A new number-format object over the selection's current number format (not a requested one). */
cel_result cel_cell_format_get_number_format(cel_file* file, cel_cell_format* format, cel_number_format** out);

/* Number formats. Categories: 0 custom, 1 general, 2 number, 3 currency, 4 date, 5 time,
 * 6 percentage, 7 scientific, 8 text. Currencies are numbered 0 to 70. An object belongs to the
 * instance it was made for and must not outlive it; it needs no document lock. Negative categories,
 * indexes and lengths give 0x07370004. */
cel_result cel_number_format_init(cel_file* file, const uint16_t* format, cel_number_format** out);
/* Entry index of a category's default list; a category above 8 or an index beyond the list:
 * 0x07370004. No document: 0x07370003. */
cel_result cel_file_number_format_create_from_default(cel_file* file, int32_t category, int32_t index,
                                                      cel_number_format** out);
cel_result cel_number_format_release(cel_number_format** object);
cel_result cel_number_format_get_category(cel_number_format* object, uint32_t* category);
/* A category above 8 becomes custom; switching to currency gives a format without one plain "$";
 * coming from another category than currency sets 2 decimal places. */
cel_result cel_number_format_set_category(cel_number_format* object, int32_t category);
/* The setters rebuild the format string; one the parser cannot fit gives its code and changes
 * nothing. Decimals and the thousands separator: number, currency, percentage, scientific;
 * negatives: number and currency; currency: currency; any other category 0x07370004. */
cel_result cel_number_format_get_decimal_places(cel_number_format* object, int32_t* count);
cel_result cel_number_format_set_decimal_places(cel_number_format* object, int32_t count);
cel_result cel_number_format_get_thousand_separator(cel_number_format* object, uint8_t* flag);
cel_result cel_number_format_set_thousand_separator(cel_number_format* object, uint8_t flag);
cel_result cel_number_format_get_red_negative(cel_number_format* object, uint8_t* flag);
cel_result cel_number_format_set_red_negative(cel_number_format* object, uint8_t flag);
cel_result cel_number_format_get_parenthesis_negative(cel_number_format* object, uint8_t* flag);
cel_result cel_number_format_set_parenthesis_negative(cel_number_format* object, uint8_t flag);
/* A currency no index names: 0x07370004 with index 71. */
cel_result cel_number_format_get_currency(cel_number_format* object, int32_t* index);
cel_result cel_number_format_set_currency(cel_number_format* object, int32_t index);
/* The length-limited copy of the current string; nothing is touched when there is none. */
cel_result cel_number_format_get_format_string(cel_number_format* object, uint16_t* buffer, uint16_t* capacity);
/* The category and default-list index whose entry equals the current string (the last such entry
 * in list order); 0 and 0 when none does. Either out may be null. */
cel_result cel_number_format_string_get_category_and_default_index(cel_number_format* object, uint32_t* category,
                                                                   uint32_t* index);
cel_result cel_file_get_number_format_default_list_count(cel_file* file, int32_t category, uint32_t* count);
cel_result cel_file_get_currency_default_list_count(cel_file* file, uint32_t* count);
/* The length-limited copy of a currency's description; an index above 70: 0x07370004. */
cel_result cel_file_get_currency_description(cel_file* file, int32_t index, uint16_t* buffer, uint16_t* capacity);
/* A typed sample (length units) shown under the object's format, and the colour the format gives it
 * (three bytes; 0, 0, 0 without one; may be null). In the text category the sample comes back as it
 * is and the colour is not written. */
cel_result cel_file_generate_number_format_sample(cel_file* file, cel_number_format* object, const uint16_t* sample,
                                                  int32_t length, uint16_t* buffer, uint16_t* capacity,
                                                  uint8_t* colour);
/* The active cell's value under the object's format; an empty cell gives the empty text. */
cel_result cel_file_generate_active_cell_number_format_preview(cel_file* file, cel_number_format* object,
                                                               uint16_t* buffer, uint16_t* capacity,
                                                               uint8_t* colour);

/* Find and replace. A running search steps over the active sheet (flag 1) or the workbook (flag 2,
 * wrapping to the first sheet; with neither flag one call goes on into the second pass by itself),
 * in two passes: from its start to the end, then from the beginning to the cell before the start.
 * Flag 4 pauses a step after cell_limit cells. Options: 1 match case, 2 whole cell. Cells match by
 * the text they show. States: 0 a match (reported through the info: its listed sheet, the cell's
 * bounds, column and row), 1 (this sheet) and 2 (workbook) the first pass is done, 3 paused, 4 the
 * search is finished. A step that had nothing left to scan in its pass writes neither the state
 * (unless the search finishes) nor the info; callers set the state before the call. */
cel_result cel_find_set_find_replace_parameters(cel_file* file, const uint16_t* search, const uint16_t* replace,
                                                uint32_t options);
/* Begins a search at a cell of a listed sheet; a sheet not listed, or a row or column outside the
 * sheet: 0x07370004. The state of an earlier search stays: end it first. */
cel_result cel_find_initialize_find_replace(cel_file* file, int32_t sheet, int32_t row, int32_t column, uint32_t flags,
                                            uint32_t cell_limit);
cel_result cel_find_end_find_replace(cel_file* file);
/* Without search parameters: 0x07370003. */
cel_result cel_find_find_next(cel_file* file, int32_t* state, cel_cell_info* info);
/* Replaces the current match (when it still matches) through the cell-edit command, then steps on. */
cel_result cel_find_replace(cel_file* file, int32_t* state, cel_cell_info* info);
/* Replaces every match up to the end of the first pass; count receives the cells replaced since the
 * search began (a locked cell or a failed edit is skipped and not counted). Either out may be null. */
cel_result cel_find_do_replace_all(cel_file* file, int32_t* state, uint32_t* count);
/* Adds every match in the rows from (first sheet, first row) to (last sheet, last row) to a list the
 * instance keeps (each cell widened to its merged range). With the same text, a request that touches
 * the rows already searched searches only the rows it adds; one that does not touch them:
 * 0x07370004. */
cel_result cel_find(cel_file* file, const uint16_t* text, int32_t first_sheet, int32_t first_row, int32_t last_sheet,
                    int32_t last_row);
/* The list, owned by the instance until cel_stop_find or the document closes. */
cel_result cel_get_found_regions(cel_file* file, int32_t* count, cel_cell_info** list);
cel_result cel_stop_find(cel_file* file);
/* Three bytes red, green, blue: the colour selected cells are filled with (configuration option 1)
 * and find results are highlighted with. */
cel_result cel_set_highlight_color(cel_file* file, const uint8_t* rgb);

/* Comments of a listed sheet; a reference is widened to its merged range, whose top-left cell holds
 * the comment. While the view shows a chart: 0x07370004. */
/* Sets (or replaces) and deletes the comment of a cell of the active sheet, as undoable commands. A
 * protected sheet that does not grant editing objects refuses with 0x0737171A before the reference
 * is looked at. A negative length: 0x07370004. No document: 0x07370003 (set), 0x07370011 (delete). */
cel_result cel_set_comment(cel_file* file, const cel_cell_reference* cell, const uint16_t* text, int32_t length);
cel_result cel_delete_comment(cel_file* file, const cel_cell_reference* cell);
/* Reads a comment in pieces of units from start: length receives its length plus 1 (the terminator
 * counted); a null buffer only asks the length. At most capacity units are copied, the terminator
 * only when the rest fits; start not below that length: 0x07370004. A cell without a comment gives
 * 0x07371753 with length 1 and the empty text (in a buffer of capacity 1 or more). */
cel_result cel_get_comment(cel_file* file, int32_t sheet, const cel_cell_reference* cell, uint16_t* buffer,
                           uint32_t capacity, uint32_t start, int32_t* length);
/* One located cell per comment of the sheet (its merged range's bounds and top-left cell); null and
 * 0 without comments. The array belongs to the instance until the next call or the document
 * closes. */
cel_result cel_get_comment_marks_rects(cel_file* file, int32_t sheet, cel_cell_info** marks, int32_t* count);

/* Entry points the program calls that the engine does not export yet; the program treats their
 * absence as "not implemented". */
cel_result cel_chart_is_chart_sheet(cel_file* file, int32_t sheet, int32_t* chart);

/* Releases nothing: kept for callers that ask the engine to give memory back. Always 0. */
cel_result cel_release_memory(cel_file* file);

#ifdef __cplusplus
}
#endif

#endif /* CELLARIUM_ENGINE_INTERFACE_CELINTERFACE_H */
