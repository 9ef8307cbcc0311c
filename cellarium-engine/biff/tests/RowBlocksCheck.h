// The independent check of a sheet's cell table against its INDEX, defined in RowBlocksTest.cpp and
// shared by the row tests.
#pragma once

#include <cstdint>
#include <string>

#include "cellarium-engine/biff/tests/BiffTestStream.h"

namespace officina::test {

// "" when every block's DBCELL, back offset, ROW records and cells agree with the INDEX at index, and
// no ROW or cell lies outside a block; otherwise the first difference. unsorted allows a cell in a
// later block than its row's, in a table whose cells are not sorted by row.
std::string CheckBlocks(const Bytes& b, uint32_t index, bool unsorted = false);

}  // namespace officina::test
