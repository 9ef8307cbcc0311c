// What the journal reader's grammar does with the operands it reads: lists grown through the
// journal's memory functions, ranges parsed from their text, the checks every record passes before
// it is accepted, and releasing what a record or a refused line holds.
#pragma once

#include "cellarium-engine/journal/LogLexer.h"

// A growing list; false (list released) when memory runs out.
bool log_append_int(log_parser_state* s, log_int_list* list, int32_t value);
bool log_append_text(log_parser_state* s, log_text_list* list, uint16_t* text);
bool log_append_cell(log_parser_state* s, log_fbar_xf_cells* list, const log_fbar_xf_cell& cell);
bool log_append_saved(log_parser_state* s, log_fbar_apos_sheet_cells_t* list, const log_fbar_apos_sheet_cell& cell);

// A range text without a sheet ("A1", "B7:A1", "A:C", "3:5"), corners ordered; frees the text.
bool log_parse_range(log_parser_state* s, uint16_t* text, xls_orange* out);
// "Sheet!A1:B2" or "'Q1 data'!A1", corners as written; frees the text.
bool log_parse_qualified_range(log_parser_state* s, uint16_t* text, log_sheet_range* out);

// The operand checks of an accepted line: counts and list lengths agree, indexes and values lie
// within what they stand for.
bool log_check_cmd(const log_cmd& cmd);

void log_free_text(log_parser_state* s, uint16_t* text);
void log_free_ints(log_parser_state* s, log_int_list* list);
void log_free_texts(log_parser_state* s, log_text_list* list);
void log_free_cells(log_parser_state* s, log_fbar_xf_cells* list);
void log_free_saved(log_parser_state* s, log_fbar_apos_sheet_cells_t* list);
void log_free_changes(log_parser_state* s, xls_cmd_format_changes* changes);
void log_free_paste(log_parser_state* s, log_paste_operands* paste);
void log_free_chart(log_parser_state* s, log_chart_operands* chart);
