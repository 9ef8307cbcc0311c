// The shared and array formula groups of one sheet as its part holds them: a master cell with the
// formula text and the group's range, and members that refer to it. A group is found from the cells
// themselves, so cells moved, cleared or given their own formula since the open are accounted for.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "cellarium-engine/calc/ExprTree.h"
#include "platform/core/ResultCodes.h"

struct cel_sheet_cache_t;
struct xls_cell_t;

struct cel_xlx_formula_group {
  uint32_t first_column;  // the master: the group's first cell in row order
  uint32_t first_row;
  uint32_t last_column;
  uint32_t last_row;
  uint32_t index;    // "si" of a shared group
  uint32_t members;  // cells of the group, the master included
  bool array;
  bool whole;  // members written with a formula of their own (set when the master's text cannot serve)
};

enum cel_xlx_formula_role : uint32_t {
  cel_xlx_formula_whole = 0,   // a formula of its own
  cel_xlx_formula_master = 1,  // the group's text and range
  cel_xlx_formula_member = 2,  // a shared member: the index only
  cel_xlx_formula_array_member = 3,  // an array cell after the master: a value only
};

struct cel_xlx_formula_groups {
  std::unordered_map<const xls_shared_expr*, cel_xlx_formula_group> groups;
  uint32_t next_index = 0;
};

// Walks the sheet's cells once and finds its groups.
BrmResult cel_xlx_collect_formula_groups(cel_sheet_cache_t* sheet, cel_xlx_formula_groups* out);
// How a formula cell is written, and its group (null for a formula of its own).
cel_xlx_formula_role cel_xlx_formula_role_of(cel_xlx_formula_groups* groups, const xls_cell_t* cell,
                                             cel_xlx_formula_group** group);
