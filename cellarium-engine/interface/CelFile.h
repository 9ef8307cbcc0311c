// The file instance behind the C interface's opaque cel_file, and the per-call state every entry
// point sets on entry and clears on return.
#pragma once

#include <cstdint>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/view/CelDrawParams.h"
#include "platform/core/RGBValue.h"

class ICanvas;
class VFile;
struct cel_os_file;
struct doc_props_t;
struct xls_cmd;
struct xls_file;
struct xls_locale;

// A caller's pixel buffer or canvas that the engine draws into.
struct cel_pixel_buffer {
  int32_t depth;    // 0: 32 bits per pixel; any other value: 16
  ICanvas* canvas;  // the caller's canvas (a counted reference), or null
  void* pixels;     // the caller's memory, not owned
  int32_t width;
  int32_t height;
};

constexpr int32_t kCelDefaultDpi = 72;

enum cel_render_target : uint8_t {
  kRenderTargetNone = 0,
  kRenderTargetChart = 1,
  kRenderTargetSheet = 2,
};

// A position of a running search: a workbook sheet index (-1 before the first scan), row, column.
struct cel_find_position {
  int32_t sheet;
  uint16_t row;
  uint8_t column;
};

// The running find and replace of an instance.
struct cel_find_replace_state {
  uint16_t* search;   // owned; null when no parameters are set
  uint16_t* replace;  // owned
  uint32_t flags;     // 1 this sheet; 2 workbook, wrapping to the first sheet; 4 pause after the cell limit
  uint32_t options;   // 1 match case; 2 whole cell
  uint32_t cell_limit;
  cel_find_position start;
  cel_find_position current;
  uint8_t wrapped;       // the end of the range was reached
  uint8_t first_search;  // no scan yet
  int32_t state;         // 0 match, 1 and 2 first pass done, 3 paused, 4 finished
  uint32_t replaced;     // replacements made by the last replace-all
};

// What cel_find found: every match in a span of rows, each once.
struct cel_find_record {
  DRGBValue highlight;
  uint16_t* text;  // owned: the search text of the list
  uint32_t length;
  int32_t first_sheet;  // the span, as workbook sheet indexes and rows
  int32_t first_row;
  int32_t last_sheet;
  int32_t last_row;
  cel_cell_info* found;  // owned
  uint32_t count;
  uint8_t searched;  // the span has been searched
};

struct cel_file {
  xls_locale* locale;  // owned; every instance has one from its creation
  brm_mem mem;
  xls_file* workbook;            // owned; a document is open exactly when this is set
  uint16_t* working_directory;   // owned: the private working folder resolved from the caller's, or null
  cel_pixel_buffer sheet_buffer;
  cel_pixel_buffer chart_buffer;
  int32_t dpi;
  char* font_folder;  // owned, UTF-8, or null
  xls_cmd* cmd;       // owned: the command object of the open document
  uint8_t render_target;  // cel_render_target
  unsigned char* canvas_pixels;  // the image of a canvas the engine made itself
  uint32_t canvas_stride;
  uint32_t journal_id;  // 1 to 0x7FFFFFFE while a document is open, 0 before the first open
  uint32_t checksum;    // CRC-32 of the document file
  uint8_t view_stale;   // the sheet view's layout must be refreshed before geometry is reported
  cel_file_configuration* configuration;  // owned
  CELTable* table;                // owned: the sheet view, made by the view set-up
  cel_draw_table_params_t params;  // its drawing context; the canvas is a counted reference
  xls_array listed_sheets;        // uint32_t workbook sheet indexes of the sheets the interface numbers
  uint8_t listed_ready;           // the list has been set up
  VFile* document;      // owned: the open document, read-only; null when no document is open
  VFile* journal;       // owned: the edit journal; null after suspend
  VFile* source;        // owned: the earlier file the workbook still reads after a save, or null
  cel_os_file* swap;    // owned: the swap file when option 2 is on
  xls_pool pool;        // what the workbook store reads and names its files with
  uint16_t* password;   // owned copy, wiped before it is freed
  doc_props_t* properties;      // owned: the document properties read at open, or null
  cel_cell_info* unsupported;   // owned: the cells with unsupported formulas as last listed
  uint32_t unsupported_count;
  cel_find_replace_state find_replace;
  cel_find_record find;
  DRGBValue selection_colour;  // the fill of selected cells, handed to the view by every selection change
  uint8_t selection_colour_set;  // cel_set_highlight_color has given it; until then the view has none
  cel_cell_info* marks;        // owned: the comment marks as last listed
  uint32_t marks_count;
};

// Makes the instance's configuration active (and, when asked, its workbook current) for one entry
// point, and on every return leaves no configuration active and no workbook current.
class cel_call_scope {
 public:
  explicit cel_call_scope(cel_file* file, bool with_workbook = false);
  ~cel_call_scope();
  cel_call_scope(const cel_call_scope&) = delete;
  cel_call_scope& operator=(const cel_call_scope&) = delete;
};
