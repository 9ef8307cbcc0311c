// The decoded shared strings of a binary workbook. Every text lies in one block from the pool, one
// after the other, so that whether a cell's text belongs to the table (which owns it, and must not
// go with the cell) is a range test; the cells that show a shared string point into the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cellarium-engine/io/XlsPool.h"
#include "platform/core/ResultCodes.h"

struct xls_file;

// Collects the strings in file order and hands the finished table to the workbook.
class xls_sst_builder {
 public:
  explicit xls_sst_builder(const xls_pool* pool) : pool_(pool) {}
  ~xls_sst_builder();
  xls_sst_builder(const xls_sst_builder&) = delete;
  xls_sst_builder& operator=(const xls_sst_builder&) = delete;

  // Room for count strings; at most count may be appended.
  BrmResult Reserve(uint32_t count);
  // Appends a string of length units (characters may be null when length is 0, the empty text);
  // rich marks one that carries formatting runs or phonetic data.
  BrmResult Append(const uint16_t* characters, size_t length, bool rich);
  // Moves the table into the workbook, which must not have one yet.
  BrmResult Finish(xls_file* wb);

 private:
  BrmResult Grow(size_t units);

  const xls_pool* pool_;
  uint16_t* text_ = nullptr;
  size_t used_ = 0;
  size_t capacity_ = 0;
  size_t* offsets_ = nullptr;  // where each string starts in text_; SIZE_MAX for the empty text
  uint8_t* rich_ = nullptr;
  uint32_t count_ = 0;
  uint32_t room_ = 0;
};

// Releases the workbook's table through its pool.
void xls_sst_free(xls_file* wb);
// Whether the text lies inside the workbook's table.
bool xls_sst_contains(const xls_file* wb, const uint16_t* text);
// Whether string index of the table carries formatting runs or phonetic data.
bool xls_sst_is_rich(const xls_file* wb, uint32_t index);
