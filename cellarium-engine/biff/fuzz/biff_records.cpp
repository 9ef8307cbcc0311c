// Fuzzes the record level over a workbook stream: the globals' records and strings, EXTSST, and for
// every sheet the INDEX check and rebuild, row reads and the row writers. The input is a compound
// file holding a workbook stream, or a workbook stream itself. Every input must give result codes,
// never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/SharedStrings.h"
#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/io/tests/WorkbookStreamOf.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

using officina::test::MemStream;

// Sixteen mebibytes caps each memory stream and the workbook stream taken out of a compound file,
// so a small input cannot make the run take unbounded memory.
constexpr size_t kLimit = 16u << 20;

// Stream positions that Globals collects and the later passes start from. An sst of 0 means that
// no table was met.
struct Positions {
  std::vector<uint32_t> sheets;
  uint32_t sst = 0;
  static BrmResult Shift(void* context, uint32_t position, int32_t delta) {
    // Positions at or after the change move and earlier ones stay. The sum is unsigned, so a
    // negative delta wraps round to a subtraction: 100 with a delta of -6 becomes 94.
    for (uint32_t& p : static_cast<Positions*>(context)->sheets)
      if (p >= position) p += delta;
    return NO_ERROR;
  }
};

// The name, SUPBOOK and EXTERNSHEET readers over one record, with tables of their own.
void References(const xls_pool* pool, const uint8_t* record, uint32_t position) {
  static xls_sheet_t* const kNoSheets[1] = {nullptr};
  xls_externsheets externs;
  xls_externsheets_init(&externs);
  xls_defined_names names;
  xls_defined_names_init(&names);
  uint16_t sheets = 0;
  // A fixed SUPBOOK: opcode 0x01AE low byte first, body length 4, then the words 1 and 0x0401. It
  // goes in ahead of the fuzzed record, so the tables have already taken one book when that record
  // is read.
  uint8_t internal[kBiffRecordBufferSize] = {0xAE, 0x01, 4, 0, 1, 0, 1, 4};
  xls_read_SUPBOOK(internal, &externs, &sheets);
  switch (biff_record_opcode(record)) {
    case BIFF_SUPBOOK: {
      xls_read_SUPBOOK(record, &externs, &sheets);
      // Hides the outer names until the case ends; the outer one is still what is freed at the
      // bottom. On success both the array and each string in it belong to this code.
      uint16_t** names = nullptr;
      uint16_t count = 0;
      if (xls_SUPBOOK_sheet_names(pool, record, &names, &count) == NO_ERROR) {
        for (uint16_t k = 0; k < count; ++k) std::free(names[k]);
        std::free(names);
      }
      break;
    }
    case BIFF_EXTERNSHEET:
      xls_read_EXTERNSHEET(record, &externs, kNoSheets, 1);
      break;
    // Globals passes only three opcodes, so this branch handles NAME.
    default: {
      xls_workbook_refs refs{&names, &externs, nullptr, nullptr};
      xls_formula_links links;
      xls_refs_links(&refs, &links);
      dynamic_expr_t scratch{};
      expr_d_init(&scratch, 0);
      // Starts with no storage. The reader may grow it, and the free below accepts null if it did
      // not.
      xls_array_info stack{sizeof(uint16_t), 0, 0, nullptr};
      xls_name_reader reader{&links, kNoSheets, 1, &scratch, &stack};
      xls_read_NAME(&reader, record, position, &names);
      expr_d_destroy(&scratch);
      std::free(stack.data);
    }
  }
  xls_defined_names_free(&names);
  xls_externsheets_free(&externs);
}

void SharedStrings(const xls_pool* pool, brm_io* io, uint32_t offset) {
  uint32_t unique = 0;
  // Skips the 4-byte record header and the first count to reach the second one.
  if (io_read_le32(io, offset + 8, &unique) != NO_ERROR) return;
  auto* sst = new xls_sst{};
  sst->offset = offset;
  sst->unique_count = unique;
  // With a count of 0, unique - 1 wraps to 4294967295, so the lookup also gets an index far
  // outside the table.
  for (uint32_t n : {0u, 1u, 7u, unique / 2, unique - 1}) {
    biff_string str{};
    if (xls_sst_get_string(sst, pool, io, n, &str, kBiffKeepCharacters | kBiffKeepRuns) == NO_ERROR)
      biff_string_free(pool, &str);
  }
  static const uint16_t kText[] = {'a', 'B', 0};
  int found = 0;
  xls_find_in_file(sst, pool, io, kText, &found);
  delete sst;
}

// Stops at an EOF record, at the first record that cannot be read, or after 20000 records. An
// empty body still advances by the header size, so each step moves forward.
void Globals(const xls_pool* pool, brm_io* io, uint8_t* buffer, Positions* positions) {
  uint32_t pos = 0;
  for (int k = 0; k < 20000; ++k) {
    if (cel_read_record(io, pos, buffer, kBiffWholeBody) != NO_ERROR) return;
    uint16_t opcode = biff_record_opcode(buffer);
    uint16_t length = biff_record_length(buffer);
    if (opcode == BIFF_FILEPASS) {
      filepass_t f;
      cel_xls_read_FILEPASS(buffer, &f);
    } else if (opcode == BIFF_BOUNDSHEET && length >= 4 && positions->sheets.size() < 16) {
      BiffCursor c = biff_record_body(buffer);
      // At most 16 sheets are kept, which bounds the per-sheet work; the length test above ensures
      // the four bytes read here belong to the record.
      positions->sheets.push_back(c.U32());
    } else if (opcode == BIFF_SUPBOOK || opcode == BIFF_EXTERNSHEET || opcode == BIFF_NAME) {
      References(pool, buffer, pos);
    } else if (opcode == BIFF_SST && length >= 8) {
      positions->sst = pos;
      BiffCursor c = biff_record_body(buffer);
      c.Skip(4);
      uint32_t unique = c.U32();
      // The strings start after the 4-byte header and two 4-byte counts. The length test keeps
      // left from wrapping below zero.
      uint32_t at = pos + 12, left = length - 8;
      // The count comes from the input, so the loop has its own cap and also ends at the first
      // string that fails.
      for (uint32_t s = 0; s < unique && s < 5000; ++s) {
        biff_string str{};
        if (xls_read_string(pool, io, &at, &left, nullptr, nullptr, &str,
                            kBiffKeepCharacters | kBiffKeepRuns | kBiffKeepPhonetic) != NO_ERROR)
          break;
        biff_string_free(pool, &str);
      }
      // EXTSST goes to a stream of its own, so writing it leaves the stream being walked
      // unchanged.
      MemStream scratch;
      scratch.limit = kLimit;
      brm_io out = scratch.Io();
      uint8_t extsst[kBiffRecordBufferSize];
      uint32_t write_at = 0;
      xls_write_EXTSST(pool, io, pos, extsst, &out, &write_at);
    }
    pos += kBiffHeaderSize + length;
    if (opcode == BIFF_EOF) return;
  }
}

// Everything after the INDEX check works from the index position it yields, so a sheet that fails
// the check is dropped. Reads come before the edits. The edits report moves through Shift, which
// keeps the positions of this sheet and later ones current.
void Sheet(const xls_pool* pool, brm_io* io, Positions* positions, size_t k) {
  uint8_t buffer[kBiffRecordBufferSize];
  uint32_t index = 0;
  if (xls_verify_INDEX(pool, io, nullptr, nullptr, positions->sheets[k], &index, Positions::Shift, positions) != NO_ERROR)
    return;
  biff_row_v2 row{};
  int missing = 0;
  // Rows 31 and 32 lie on either side of a 32-row block boundary, and 65535 is the largest 16-bit
  // row number.
  for (uint16_t r : {0, 5, 31, 32, 100, 65535}) xls_read_ROW_v2(pool, io, index, r, &row, &missing);
  uint32_t grid[kHeightGridEntries];
  xls_read_height_grid(pool, io, buffer, index, 255, grid);
  biff_row_v2 data{7, 0, 4, 400, 0x0140, 15};
  xls_write_ROW_v2(pool, nullptr, nullptr, io, index, 7, &data, Positions::Shift, positions);
  xls_insert_ROW_v2(pool, io, nullptr, nullptr, index, 3, 2, Positions::Shift, positions);
  xls_delete_ROW_v2(pool, io, nullptr, nullptr, index, 1, 4, Positions::Shift, positions);
  uint32_t end = 0, length = 0;
  find_cell_table_end(io, index, &end);
  // Looks the sheet position up again instead of using a copy, because the edits above may have
  // shifted it.
  skip_substream(io, positions->sheets[k], 20, &length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  MemStream stream;
  stream.limit = kLimit;
  // Input that yields no workbook stream is taken as the stream itself.
  if (!officina::test::WorkbookStreamOf(data, size, kLimit, &stream.bytes)) stream.bytes.assign(data, data + size);
  xls_pool pool{};
  cel_os_get_mem(&pool.mem);
  iod_open_params params{stream.Io(), pool.mem};
  // Without write and resize callbacks the base stream cannot change, so edits have to stay in the
  // overlay.
  params.base.write = nullptr;
  params.base.change_size = nullptr;
  io_diff* diff = nullptr;
  if (iod_open(&params, &diff) != NO_ERROR) return 0;
  brm_io io;
  iod_get_io(diff, &io);
  uint8_t buffer[kBiffRecordBufferSize];
  Positions positions;
  Globals(&pool, &io, buffer, &positions);
  if (positions.sst) SharedStrings(&pool, &io, positions.sst);
  for (size_t k = 0; k < positions.sheets.size(); ++k) Sheet(&pool, &io, &positions, k);
  if (!positions.sheets.empty()) {
    uint32_t boundsheet = 0;
    // Runs last, since it is not given positions and the entries there would not follow the
    // removal.
    xls_delete_worksheet(&pool, &io, boundsheet, nullptr, nullptr);
  }
  iod_discard(&diff);
  return 0;
}
