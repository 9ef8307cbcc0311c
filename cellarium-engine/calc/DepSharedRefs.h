// Where the references of a shared formula lie among its nodes. Most formulas of a large sheet are
// one node naming a shared formula; the chain build would otherwise walk every node of the shared
// tree again for each of its cells. A shared formula is remembered only when its references are
// plain cells and ranges; anything else (names, arrays, a nested shared node, many references) is
// left to the whole walk.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"

// The shared formula a formula consists of alone (one node naming it), or nullptr.
inline const xls_shared_expr* dep_sole_shared(const xls_packed_expr_t* formula) {
  if (formula == nullptr || !xls_is_parsed_expr(formula) || formula->nodes == nullptr || formula->count != 1 ||
      formula->nodes[0].op != EXPR_OP_SHARED) {
    return nullptr;
  }
  return formula->nodes[0].shared;
}

// The slot of a small table, remembered by shared formula, that a shared formula falls in.
inline uint32_t dep_shared_slot(const xls_shared_expr* shared, uint32_t slots) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(shared);
  return static_cast<uint32_t>((bits >> 4) ^ (bits >> 14)) % slots;
}

class dep_shared_refs {
 public:
  static constexpr uint32_t kMaxRefs = 6;

  struct Entry {
    const xls_shared_expr* shared;
    const xls_packed_expr_t* packed;  // the shared tree the indices point into
    bool plain;                       // false: the tree needs the whole walk
    uint8_t count;
    uint8_t refs[kMaxRefs];  // node indices in walk order
  };

  // The entry of the shared formula the formula consists of alone (not an array formula), or
  // nullptr when the formula is anything else or its shared tree needs the whole walk.
  const Entry* Find(const xls_packed_expr_t* formula);

 private:
  static constexpr uint32_t kSlots = 256;

  static void Learn(Entry* entry);

  Entry slots_[kSlots] = {};
};
