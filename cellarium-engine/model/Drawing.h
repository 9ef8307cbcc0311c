// Drawing records inside the workbook stream: each sheet's drawing in MSODRAWING records and the
// workbook's drawing group in MSODRAWINGGROUP and its CONTINUE records. A drawing record has an
// 8-byte header {version (4 bits), instance (12 bits), type (16 bits), data length (32 bits)};
// containers hold child records. Every walk checks each length against the bytes that are really
// there and stops descending at a fixed depth.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/XlsPool.h"

enum : uint16_t {
  BIFF_MSODRAWINGGROUP = 0x00EB,
  ESCHER_DGG_CONTAINER = 0xF000,
  ESCHER_DG_CONTAINER = 0xF002,
  ESCHER_SPGR_CONTAINER = 0xF003,
  ESCHER_SP_CONTAINER = 0xF004,
  ESCHER_SOLVER_CONTAINER = 0xF005,
  ESCHER_DGG = 0xF006,
  ESCHER_DG = 0xF008,
  ESCHER_SPGR = 0xF009,
  ESCHER_SP = 0xF00A,
  ESCHER_OPT = 0xF00B,
  ESCHER_CLIENT_TEXTBOX = 0xF00D,
  ESCHER_CLIENT_ANCHOR = 0xF010,
  ESCHER_CLIENT_DATA = 0xF011,
  ESCHER_SPLIT_MENU_COLORS = 0xF11E,
};

constexpr uint32_t kEscherHeaderSize = 8;
constexpr int kEscherMaxDepth = 16;
// A drawing group holds at most this many clusters; more means the record is damaged.
constexpr uint32_t kEscherMaxClusters = 0x10000;

// The anchor of a shape; offsets in 1/635 of the stored units (EMU from 1/1440 inch).
struct cel_shape_info_t {
  uint32_t kind;  // always 3
  uint32_t first_column;
  uint32_t first_x;
  uint32_t first_row;
  uint32_t first_y;
  uint32_t last_column;
  uint32_t last_x;
  uint32_t last_row;
  uint32_t last_y;
};

bool escher_is_container(uint16_t type);

// Each out-parameter may be null.
BrmResult cel_read_escher_header(brm_io* io, uint32_t position, uint16_t* type, uint32_t* length, bool* container);
// The same over size bytes in memory; generalErrUnknownError when the header is not all there.
BrmResult read_escher_header_mem(const uint8_t* buffer, uint32_t size, uint32_t offset, uint16_t* type,
                                 uint32_t* length, bool* container, uint16_t* instance);

// Inserts a header (and the data, for a record) at the cursor through the edit overlay.
BrmResult write_escher_record(io_diff* diff, uint16_t type, uint16_t instance, uint8_t version, uint32_t length,
                              const void* data, uint32_t* cursor);
BrmResult write_escher_container(io_diff* diff, uint16_t type, uint16_t instance, uint8_t version, uint32_t length,
                                 uint32_t* cursor);

// Drawing records (0xF008) in the data, containers descended into.
BrmResult count_drawings_in_record(brm_io* io, uint32_t position, uint32_t length, uint32_t* count);
// Drawing records of every MSODRAWING from start while before end (at least one record), plus 1.
BrmResult cel_xls_get_drawing_group_id_from_offset(brm_io* io, uint32_t start, uint32_t end, uint32_t* id);
// The anchor of one MSODRAWING's drawing data; the last anchor read wins. The walk stops quietly at a
// record longer than the budget left.
BrmResult cel_xls_parse_drawing_layer(const xls_pool* pool, brm_io* io, int depth, uint32_t position, uint32_t length,
                                      uint32_t* budget, cel_shape_info_t* shape);

// The workbook's drawing group read whole: the MSODRAWINGGROUP at position and the CONTINUE,
// MSODRAWING or MSODRAWINGGROUP records that carry the rest. The buffer (pool memory) holds the
// container with its header; size is its length + 8.
BrmResult cel_xls_read_drawing_group(const xls_pool* pool, brm_io* io, uint32_t position, uint8_t** buffer,
                                     uint32_t* size);

struct cel_drawing_cluster_t {
  uint32_t drawing_id;
  uint32_t last_shape_id;
};

struct cel_drawing_group_t {
  uint32_t largest_shape_id;
  uint32_t cluster_count_plus_one;
  uint32_t shapes_saved;
  uint32_t drawings_saved;
  uint32_t cluster_count;        // clusters present in the record
  const uint8_t* clusters;       // 8 bytes each, inside the buffer
};

// Finds the drawing-group record in a buffer from cel_xls_read_drawing_group.
BrmResult cel_xls_parse_drawing_group(const uint8_t* buffer, uint32_t size, cel_drawing_group_t* out);
cel_drawing_cluster_t cel_drawing_group_cluster(const cel_drawing_group_t* group, uint32_t n);

// --- writing: the text box of a new cell comment, the sheet's drawing and the workbook's group ---

constexpr uint32_t kCommentShapeSize = 144;   // without the MSODRAWING header
constexpr uint32_t kDefaultDrawingGroupSize = 94;

// Inserts the comment's shape container at *cursor (with its 4-byte MSODRAWING header when asked),
// reports (start, size) through shift and moves the cursor past it.
BrmResult write_comment_shape(brm_io* io, uint8_t* buffer, uint16_t row, uint16_t column, uint32_t shape_id,
                              uint32_t* cursor, bool with_header, xls_shift_callback shift, void* context);
// Adds the comment shape to the sheet's drawing, creating the drawing when the sheet has none.
// *position: in, where the search starts (after the cell table); out, the position after the shape.
BrmResult cel_xls_update_or_insert_sheet_drawing_group(const xls_pool* pool, brm_io* io, uint8_t* buffer,
                                                       uint16_t row, uint16_t column, uint32_t* shape_id,
                                                       bool* drawing_created, uint32_t* position,
                                                       uint32_t* drawing_position, xls_shift_callback shift,
                                                       void* context);
// Inserts the default workbook drawing group (94 bytes) at the position.
BrmResult insert_document_drawing_group(brm_io* io, uint32_t position, xls_shift_callback shift, void* context);
// Creates the workbook's drawing group or counts the new shape (and drawing) in it.
BrmResult cel_xls_insert_or_update_document_drawing_group(const xls_pool* pool, brm_io* io, uint32_t shape_id,
                                                          bool drawing_created, uint32_t drawing_id,
                                                          xls_shift_callback shift, void* context);
