/*
 * Parses a buffered SELECTION record, checking its size before touching the caller's range block.
 * The selection's fields are stored last, once all ranges are read.
 */
#include "cellarium-engine/biff/BiffRecords.h"

BrmResult xls_read_SELECTION(const xls_pool* pool, const uint8_t* record, biff_selection* selection) {
  if (!record || !selection) return generalErrNULLPointer;
  BiffCursor c = biff_record_body(record);
  uint8_t pane = c.U8();
  uint16_t row = c.U16();
  uint16_t column = c.U16();
  uint16_t active = c.U16();
  // A record too short for the fixed fields also fails the check below, even with a zero count,
  // because a failed cursor stays failed.
  uint16_t count = c.U16();
  // The ranges must lie in the record before anything is resized.
  if (!c.Need(size_t(count) * 6)) return kBiffErrDamaged;
  // The incoming pointer is resized or freed, so it must be null or a block from this pool.
  biff_sel_range* ranges = selection->ranges;
  if (count == 0) {
    xls_pool_free(pool, ranges);
    ranges = nullptr;
  } else {
    ranges = static_cast<biff_sel_range*>(xls_pool_realloc(pool, ranges, size_t(count) * sizeof(biff_sel_range)));
    if (!ranges) return generalErrMemoryError;
  }
  for (unsigned k = 0; k < count; ++k) {
    ranges[k].first_row = c.U16();
    ranges[k].last_row = c.U16();
    ranges[k].first_column = c.U8();
    ranges[k].last_column = c.U8();
  }
  selection->pane = pane;
  selection->active_row = row;
  selection->active_column = column;
  selection->active_range = active;
  selection->count = count;
  selection->ranges = ranges;
  return NO_ERROR;
}
