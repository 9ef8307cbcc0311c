// Elements a worksheet part carries over as read that name cells of the sheet: hyperlinks,
// conditional formats, data validations, protected ranges, ignored errors, the auto-filter and the
// sort state. Rows and columns inserted or deleted since the part was read move their ranges as
// they move merged ranges: a range wholly deleted goes, one partly deleted is cut, and an element
// left without a range is dropped. The auto-filter's columns follow its range's, a column deleted
// taking its filter with it; the formulas of conditional formats and validations, and the cells a
// link's location names, move with their ranges (XlxMovedFormulas.h).
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

struct cel_xlx_writer_t;
struct xls_array;
struct cel_sheet_move_t;

// A space-separated list of A1 and A1:B2 references moved through moves (cel_sheet_move_t, in
// order) into out (cleared first); out stays empty when every range was deleted. A word that is no
// reference is kept as it stands. A range over every row (column) keeps doing so.
BrmResult cel_xlx_move_range_list(const xls_array* moves, const char* text, uint32_t length, string_builder_t* out);

// One word of a range list as a range with ordered corners; false when it is no A1 or A1:B2 reference.
bool cel_xlx_read_list_range(const char* word, uint32_t length, cell_rect_t* range);

// One move (a cel_sheet_move_t) applied to a range with ordered corners: false when it is gone.
bool cel_xlx_move_range(const cel_sheet_move_t* move, cell_rect_t* range);

// The character data (text) of a formula of an element whose ranges (as read, length bytes) the moves
// move: written moved, or as read when the formula stays or no sheet is given; *moved_out (may be
// null) is set when it was written otherwise than read.
BrmResult cel_xlx_write_moved_formula(const DXMLTokenizerItem& text, xls_sheet_t* sheet, const xls_array* moves,
                                      const char* ranges, uint32_t length, string_builder_t* b,
                                      bool* moved_out = nullptr);

// Whether an element of the worksheet (local name) holds ranges that the moves change.
bool cel_xlx_holds_moved_ranges(const char* local_name);

// Copies the element whose start tag item holds (a worksheet child for which
// cel_xlx_holds_moved_ranges is true) with its ranges moved, and the formulas of conditional formats
// and validations with them (sheet: the sheet holding the element; null keeps them as read);
// children are matched under prefix.
BrmResult cel_xlx_copy_moved_element(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const char* local_name,
                                     const cel_xlx_main_prefix& prefix, const xls_array* moves, xls_sheet_t* sheet,
                                     cel_xlx_writer_t* writer, string_builder_t* b);

// Copies a table's tableColumns element (item: its start tag), the columns of deleted columns of the
// table's range as read (corners ordered) left out and its count set to those kept; the formulas of
// the kept columns move with the column's cells (sheet: the table's; null keeps them as read), and
// *formulas_moved (may be null) is set when one was written otherwise than read.
BrmResult cel_xlx_copy_table_columns(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cell_rect_t& range,
                                     const cel_xlx_main_prefix& prefix, const xls_array* moves, xls_sheet_t* sheet,
                                     cel_xlx_writer_t* writer, string_builder_t* b, bool* formulas_moved = nullptr);

// Copies a worksheet's extension list (item: its start tag) with the ranges and formulas of the later
// conditional formats and validations it holds moved (sheet: whose formulas; null keeps formulas).
BrmResult cel_xlx_copy_moved_extensions(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const xls_array* moves,
                                        xls_sheet_t* sheet, cel_xlx_writer_t* writer, string_builder_t* b);
