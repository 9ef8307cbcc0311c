// What the parts of one save share: the new string table's indexes of the cells, and every position
// of the new stream the workbook takes over when it switches to it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/io/EncIo.h"
#include "cellarium-engine/io/IoReadAhead.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/save/SaveOutput.h"

struct xls_save_written {
  // Set by the caller: the FILEPASS fields the new stream is encrypted with.
  bool encrypt = false;
  filepass_t filepass{};

  struct Sheet {
    uint32_t bof = 0;
    uint32_t boundsheet = 0;
    uint32_t name = 0;
    uint32_t index = 0;
    uint32_t window2 = 0;
    uint32_t note = 0;
    std::vector<uint32_t> charts;
    std::vector<uint32_t> string_index;  // per cell of the cache: its index in the new string table
  };
  std::vector<Sheet> sheets;
  std::vector<uint32_t> font_names;  // stored name offsets
  std::vector<uint32_t> names;       // NAME offsets of the names kept as records
  std::vector<uint32_t> sst_written;  // per string of the workbook's table: its new index, or UINT32_MAX
  // Per string index of the old stream that a substream copied whole (a macro sheet) names: its new index.
  std::unordered_map<uint32_t, uint32_t> kept_strings;
  uint32_t window1 = 0;
  uint32_t drawing_group = 0;
  uint32_t sst = 0;
  uint32_t sst_unique = 0;
};

// A sheet slot that a SUPBOOK's sheet count made and no BOUNDSHEET filled has no substream: the save
// writes neither.
inline bool save_sheet_has_substream(const xls_sheet_t* sheet) { return sheet->bof_offset != 0; }
// A substream the model loaded as a worksheet and writes anew; every other one is copied whole.
inline bool save_sheet_is_worksheet(const xls_sheet_t* sheet) {
  return save_sheet_has_substream(sheet) && sheet->type == 0 && sheet->bof.type == kBofWorksheet;
}

// The globals substream (strings included); leaves out at the end of the globals' EOF.
BrmResult xls_save_globals(xls_file* wb, brm_io* source, save_output* out, xls_save_written* written);
// The new shared-string table at out's position with its EXTSST, and every string cell's new index.
BrmResult xls_save_strings(xls_file* wb, brm_io* source, save_output* out, xls_save_written* written);
// One worksheet substream from the sheet's BOF, read through a read-ahead view of the document.
BrmResult xls_save_worksheet(xls_sheet_t* sheet, io_readahead* source, save_output* out,
                             xls_save_written::Sheet* written);
// Writes the sheet's cells into its row blocks in the current stream through the edit overlay,
// moving every remembered position with the workbook's stream-shift callback.
BrmResult xls_write_cells(xls_file* wb, xls_sheet_t* sheet, const std::vector<uint32_t>& string_index);

// Copies records from *position up to the EOF that closes the substream starting there (nested
// substreams included), advancing *position past it. With strings, the string indexes of its LABELSST
// records are renumbered to the new table's.
BrmResult save_copy_substream(io_readahead* source, uint32_t* position, uint8_t* buffer, save_output* out,
                              std::vector<uint32_t>* charts,
                              const std::unordered_map<uint32_t, uint32_t>* strings = nullptr);
