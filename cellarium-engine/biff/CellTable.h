// What the row-block operations share: INDEX and DBCELL access, the cell table read into
// memory, the block rebuilder, the row shifter and the replacement of a table in the stream.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"

namespace cell_table {

struct Index {
  uint32_t first_row = 0;
  uint32_t after_last = 0;
  std::vector<uint32_t> dbcells;
  uint16_t body_length = 16;
};

// Blocks of 32 rows between first row and the row after the last.
uint32_t BlocksFor(uint32_t first_row, uint32_t after_last);

// INDEX at the position; a record that is not INDEX, or not 16 bytes plus whole entries, is damage.
BrmResult ReadIndex(brm_io* io, uint32_t position, Index* index);
std::vector<uint8_t> IndexRecord(const Index& index);
// Replaces the INDEX record at the position; the size change is added to delta and to every entry.
BrmResult WriteIndex(brm_io* io, uint32_t position, Index* index, int32_t* delta);

struct Dbcell {
  uint32_t back = 0;  // from the DBCELL to the first record of its block
  uint16_t length = 0;
  uint16_t first_value = 0;
  uint32_t block_start = 0;
};
BrmResult ReadDbcell(brm_io* io, uint32_t position, Dbcell* dbcell);
// The DBCELL of block k of the index; an entry the index does not have is damage.
BrmResult BlockDbcell(brm_io* io, const Index& index, uint32_t k, Dbcell* dbcell);

// The records of a cell table laid out again: runs of the old table, in their new order, and the
// records the layout adds. Only the added bytes are held; the runs stay in the stream.
struct Piece {
  uint32_t offset;  // stream position of a run of the old table, or where an added run starts in added
  uint32_t length;
  bool is_added;
};
struct Rebuilt {
  uint32_t start = 0;  // first record of the old table
  uint32_t end = 0;    // the record that ends it
  std::vector<Piece> pieces;
  std::vector<uint8_t> added;
  uint32_t size = 0;              // bytes of the new table
  std::vector<uint32_t> dbcells;  // stream positions once the table is replaced
  uint32_t after_last = 0;
};
bool EndsTable(uint16_t opcode);
// Records the rebuilt table leaves out (DBCELL, and the parts of shared and array formulas).
bool IsDropped(uint16_t opcode);
// Walks the records from start to the end of the cell table (BOF, SELECTION or EOF on the way is
// damage) and lays them out again in blocks of 32 rows from first_row; after_last is raised to the
// last row met plus one. The walk reads through a view that mem pays for.
BrmResult Rebuild(brm_io* io, const brm_mem* mem, uint32_t start, uint32_t first_row, uint32_t after_last,
                  Rebuilt* out);
// Puts the rebuilt table in place of the old one; the size change is added to delta.
BrmResult ReplaceTable(brm_io* io, const Rebuilt& rebuilt, int32_t* delta);
// Adds delta to the row of every ROW and cell record from start whose row is at least row.
BrmResult ShiftRows(brm_io* io, const brm_mem* mem, uint32_t start, uint32_t row, int32_t delta);
// Moves the column span of every ROW record from start as columns from first move by delta: columns
// inserted (delta > 0) push the span right, columns [first, first - delta) deleted pull it left. A
// span left without columns becomes 0 to 0. The walk reads through a view that mem pays for.
BrmResult ShiftRowSpans(brm_io* io, const brm_mem* mem, uint32_t start, uint32_t first, int32_t delta);

}  // namespace cell_table
