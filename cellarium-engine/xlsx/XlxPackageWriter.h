// Saving an Office Open XML workbook: a complete new package written into a new stream. Every part
// of the old package is planned: written anew from the model, rewritten with the old part as input,
// carried over byte for byte, or left out (the calculation chain and the parts of deleted sheets).
// Afterwards the package reads from what was just written.
#pragma once

#include <cstdint>

#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "package/zip/ZipWriter.h"

struct xls_file;
struct xls_cell_t;
struct cel_sheet_cache_t;
struct cel_xlx_writer_t;

enum cel_xlx_action : uint32_t {
  cel_xlx_action_new = 0,      // from the model alone
  cel_xlx_action_rewrite = 1,  // with the old part as input
  cel_xlx_action_omit = 2,
  cel_xlx_action_keep = 3,  // carried over
};

// Part writer: the old package is null for the action new.
typedef BrmResult (*cel_xlx_part_writer)(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                         xls_file* wb);
typedef BrmResult (*cel_xlx_claim)(cel_xlx_writer_t* writer, const char* part, xls_file* wb, uint32_t* action);

constexpr uint16_t kXlxPlanOwnsName = 0x0001;
constexpr uint16_t kXlxPlanFingerprinted = 0x0002;  // fingerprint holds the sheet's content

struct cel_xlx_plan_entry_t {
  char* name;  // first word: cel_xlx_find_named; without a leading '/'
  uint32_t kind;
  uint32_t action;
  uint16_t flags;
  char* content_type;  // owned; null for parts without an Override
  cel_xlx_claim claim;
  cel_xlx_part_writer write;
  char* relationship_id;  // owned
  uint32_t sheet;
  uint32_t chart;
  uint32_t owner_sheet;
  uint32_t references;
  uint64_t fingerprint;  // of a worksheet entry: the model's content its part is written from
};

struct cel_xlx_string_entry_t {
  uint32_t hash;
  uint32_t uses;
  uint32_t old_index;  // 0xFFFFFFFF: new in this save
  uint32_t new_index;
  const uint16_t* text;  // the model's (shared-string pool or a cell's own text, held while saving)
};

// What the part writers report, for the carried-over benchmark.
struct cel_xlx_save_stats {
  uint64_t written;  // bytes produced by part writers (uncompressed)
  uint64_t copied;   // bytes carried over from the old package (uncompressed)
};

struct cel_xlx_writer_t {
  xls_pool pool;
  string_builder_t builder;
  xls_array plan;  // cel_xlx_plan_entry_t
  uint32_t current_sheet;
  uint32_t current_chart;
  uint32_t current_owner_sheet;
  xls_array strings;  // cel_xlx_string_entry_t, in new-index order
  xls_array by_hash;  // uint32_t positions in strings, ascending hash
  BrmZip::zipFile zip;
  bool copying;  // the open entry is carried over
  cel_xlx_save_stats stats;
};

// The workbook driver's write operation: writes the workbook's package into target, then re-attaches
// the package to it. A failure leaves the package reading the old stream.
BrmResult cel_xlx_fragment_write_wb(cel_zfile_ident_t* package, xls_file* wb, brm_io* target);
// The same, reporting what was written and carried over.
BrmResult cel_xlx_write_package(cel_zfile_ident_t* package, xls_file* wb, brm_io* target, cel_xlx_save_stats* stats);

// Plan lookups.
cel_xlx_plan_entry_t* cel_xlx_plan_find(cel_xlx_writer_t* writer, const char* name);
cel_xlx_plan_entry_t* cel_xlx_plan_at(cel_xlx_writer_t* writer, uint32_t index);
// The sheet of the model whose ident has the id, or null.
cel_sheet_cache_t* cel_xlx_sheet_by_id(xls_file* wb, uint32_t id);
// The shared-string entry of a text cell (its text); null when there is none.
const cel_xlx_string_entry_t* cel_xlx_string_of_text(cel_xlx_writer_t* writer, const uint16_t* text);

// Carries an old entry over unchanged.
BrmResult cel_xlx_copy_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
// Carries the bytes of an old entry from an offset up to another (UINT32_MAX: its end) into the
// writer's open entry.
BrmResult cel_xlx_copy_part_bytes(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, uint32_t from,
                                  uint32_t to);

// The part writers.
BrmResult cel_xlx_write_workbook_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_shared_strings_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                            xls_file* wb);
BrmResult cel_xlx_write_styles_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_worksheet_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
// An old worksheet part whose sheet changed only its tab's selection: every byte as it was but the
// first view's start tag.
BrmResult cel_xlx_write_worksheet_tab(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
// A table part of a sheet whose rows or columns moved (the plan entry's owner sheet): its ranges
// moved, the rest as read.
BrmResult cel_xlx_write_table_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
// Whether the moves delete every row or every column of the old table part's range; false for a part
// that does not read as a table with a range.
BrmResult cel_xlx_table_deleted_whole(cel_zfile_ident_t* old, const char* part, const xls_array* moves, bool* deleted);
BrmResult cel_xlx_write_comments_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_drawing_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
// A sheet's legacy drawing that the tokenizer refuses can not take changed notes: written anew from
// the comments it would lose its other shapes (buttons, pictures), which nothing could read to keep.
constexpr BrmResult kXlxNotesDrawingUnreadable = sdmFileFormatNotSupported;
// The sheet driver's question before a comment changes (ident: cel_sheet_ident_t): NO_ERROR, or
// kXlxNotesDrawingUnreadable for a sheet whose legacy drawing the package holds and the tokenizer
// refuses.
BrmResult cel_xlx_notes_editable(void* ident);
// A chart sheet made in the program: its part, its drawing, the drawing's relationship to the chart
// and the sheet's relationship to the drawing.
BrmResult cel_xlx_write_chartsheet_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                        xls_file* wb);
BrmResult cel_xlx_write_chart_drawing_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                           xls_file* wb);
BrmResult cel_xlx_write_drawing_rels(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part, xls_file* wb);
BrmResult cel_xlx_write_chartsheet_rels(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                        xls_file* wb);
