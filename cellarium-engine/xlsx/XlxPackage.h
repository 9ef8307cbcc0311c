// The zip package of an Office Open XML workbook: its entries sorted by name and reached through
// their stored zip positions, one entry streamed at a time to the package's single XML tokenizer,
// the workbook-level part names from "[Content_Types].xml" and the relationships of the "_rels"
// parts.
#pragma once

#include <cstdint>

#include "cellarium-engine/io/IoCache.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/util/Str8.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/Ucs2Builder.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "package/xml/DXMLTokenizer.h"
#include "package/zip/Unzip.h"

struct xls_sheet_t;

// Part kinds, found from content types; the same numbers index the relationship types.
enum cel_xlx_part_kind : uint32_t {
  XLX_PART_STYLES = 0,
  XLX_PART_WORKBOOK = 1,
  XLX_PART_SHARED_STRINGS = 2,
  XLX_PART_CALC_CHAIN = 3,
  XLX_PART_WORKSHEET = 4,
  XLX_PART_CHARTSHEET = 5,
  XLX_PART_DIALOGSHEET = 6,
  XLX_PART_THEME = 7,
  XLX_PART_COMMENTS = 8,
  XLX_PART_VML_DRAWING = 9,
  XLX_PART_CHART = 10,
  XLX_PART_DRAWING = 11,
  XLX_PART_CHART_SHAPES = 12,
  XLX_PART_OTHER = 13,
};
constexpr uint32_t kXlxNamedPartKinds = 13;

struct cel_zfile_entry_t {
  char* name;  // owned
  BrmZip::unz_file_pos position;
};

struct cel_zfile_ident_t {
  xls_pool pool;   // its memory callbacks serve every array of the package
  brm_io stream;   // the base of the block cache
  io_cache* cache;
  uint8_t read_only;
  string_builder_t scratch;  // relationship part paths
  DXMLTokenizer* tokenizer;  // the one tokenizer; part readers take turns
  ucs2_str_builder text[2];
  BrmZip::zlib_filefunc_def_s zip_io;
  BrmZip::unzFile zip;  // null for a new workbook
  uint32_t position;
  BrmResult last_error;
  xls_array entries;  // cel_zfile_entry_t, sorted by name
  const char* requested_entry;
  const char* open_entry;  // the entry open in the unzip handle, or null
  uint32_t open_offset;
  uint8_t content_types_read;
  char* part_names[kXlxNamedPartKinds];
  uint32_t next_ident_id;
  uint32_t next_chart_number;
  uint32_t next_drawing_number;
  // uint16_t* (std::malloc): the texts the saves of this session appended to the shared-string
  // part after the model's own, in index order. Sheets carried over point at them.
  xls_array saved_strings;
};

// A drawing a sheet part refers to: its relationship id and, once resolved, its part (owned,
// std::malloc; a drawing made for a new chart has no part yet).
struct cel_xlx_drawing_rel_t {
  char* id;
  char* path;
};

// The reader context of one sheet part.
struct cel_sheet_ident_t {
  xls_sheet_t* sheet;
  cel_zfile_ident_t* package;
  brm_str8_t* part_path;
  char relationship_id[49];
  uint32_t id;
  uint32_t kind;  // 0 worksheet, 2 chart sheet, 255 another part type
  brm_str8_t* comments_path;
  xls_array drawings;         // cel_xlx_drawing_rel_t of the sheet's drawing element
  xls_array legacy_drawings;  // cel_xlx_drawing_rel_t of its legacyDrawing element
  uint32_t relationship_counter;  // the largest "rId" number the sheet part uses
  // What the sheet's parts hold, as content fingerprints of the model (XlxFingerprint.h).
  uint64_t fingerprint;
  uint64_t comments_fingerprint;
  bool fingerprinted;
  bool tab_selected;  // the sheet part's first view selects its tab
  // The name the package's parts call the sheet by (empty for a sheet new since): formulas a part
  // carries as read name sheets so, whatever they were renamed to since.
  uint16_t read_name[kSheetNameMax + 1];
  // The part holds what may name cells of other sheets by formula text: conditional formats,
  // validations, links to places or an extension list.
  bool carries_formulas;
  // The part names tables, whose columns may hold formulas naming cells of other sheets.
  bool holds_tables;
};

// What the tokenizer callback reads: a part of a package from an offset on.
struct cel_xlx_part_context {
  cel_zfile_ident_t* package;
  const char* part;
  uint32_t offset;
};

struct cel_xlx_rel_request_t {
  const char* id;
  const char* type;
  brm_str8_t* type_found;  // set only for a match by id
  brm_str8_t* target;      // the resolved part path
};

BrmResult cel_zfile_attach(const xls_pool* pool, cel_zfile_ident_t** out);
// The entry list; a package holding "xl/workbook.bin" gives sdmFileFormatNotSupported.
BrmResult cel_xlx_read_substreams(cel_zfile_ident_t* ident);
// Opens the zip over the package's stream (its I/O table filled anew).
BrmResult cel_zfile_open_zip(cel_zfile_ident_t* ident);
void cel_zfile_destroy(cel_zfile_ident_t** ident);
// Frees the texts of a saved_strings list and the list.
void cel_xlx_free_saved_strings(xls_array* saved);

// Bytes of a part from offset; a part not in the package reads as empty. A short read sets vfileErrEOF.
uint32_t cel_xlx_read_part_bytes(cel_zfile_ident_t* ident, const char* part, void* buffer, uint32_t count,
                                 uint32_t offset, BrmResult* error);
unsigned cel_xlx_part_read_callback(void* context, unsigned count, char* buffer, unsigned* size);
// Resets the package's tokenizer on a part; context must live while the part is read.
BrmResult cel_xlx_reset_on_part(cel_zfile_ident_t* ident, cel_xlx_part_context* context, const char* part);
bool cel_xlx_has_part(cel_zfile_ident_t* ident, const char* part);

BrmResult cel_xlx_get_part_name(cel_zfile_ident_t* ident, uint32_t kind, const char** name);
uint32_t cel_xlx_part_kind_from_content_type(const char* content_type);
const char* cel_xlx_content_type_of_kind(uint32_t kind);
const char* cel_xlx_relationship_type_of_kind(uint32_t kind);

BrmResult cel_xlx_read_relationships(cel_zfile_ident_t* ident, const char* part, const char* base,
                                     cel_xlx_rel_request_t* requests, uint16_t count);
BrmResult cel_xlx_resolve_relationship(cel_zfile_ident_t* ident, const char* part, const char* id,
                                       const char* base, brm_str8_t** target);
BrmResult cel_xlx_rels_path(string_builder_t* builder, const char* part);
BrmResult cel_xlx_part_directory(brm_str8_t** out, const char* path);
BrmResult cel_xlx_resolve_target(brm_str8_t** out, const char* target, const char* base);

BrmResult cel_xlx_map_error(int zip_result);

BrmResult cel_xlx_fragment_create_new_ident(cel_zfile_ident_t* ident, void** out, bool chart_sheet);
void cel_xlx_fragment_free_ident(void** ident);
void cel_xlx_fragment_assoc_sheet_with_ident(void* ident, xls_sheet_t* sheet);
bool cel_xlx_fragment_sheet_ident_equal(const void* a, const void* b);
// The title, author, description and dates of "docProps/core.xml" into a doc_props_t; the reset's
// error or the core-properties reader's result (a package without the part ends before its element).
BrmResult cel_xlx_fragment_read_doc_props(cel_zfile_ident_t* ident, void* properties);
