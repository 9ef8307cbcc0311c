/*
 * Answers, for a formula that is just one shared node, where the references lie in the shared
 * tree. Find looks in a fixed table keyed by the shared formula's address and has Learn scan the
 * tree on a miss, so cells sharing a formula mostly reuse one scan.
 */
#include "cellarium-engine/calc/DepSharedRefs.h"

namespace {

// Array formulas' shared trees are left to the whole walk.
const xls_shared_expr* SoleSharedFormula(const xls_packed_expr_t* formula) {
  const xls_shared_expr* shared = dep_sole_shared(formula);
  return shared != nullptr && (shared->flags & XLS_SHARED_IS_ARRAY) == 0 ? shared : nullptr;
}

}  // namespace

const dep_shared_refs::Entry* dep_shared_refs::Find(const xls_packed_expr_t* formula) {
  const xls_shared_expr* shared = SoleSharedFormula(formula);
  if (shared == nullptr) {
    return nullptr;
  }
  Entry& slot = slots_[dep_shared_slot(shared, kSlots)];
  // A colliding shared formula overwrites the slot, so a returned entry holds only until the next
  // Find. Trees found not plain keep their slot too, which spares scanning them again.
  if (slot.shared != shared) {
    slot = Entry{};
    slot.shared = shared;
    slot.packed = expr_shared_expr(&formula->nodes[0]);
    Learn(&slot);
  }
  return slot.plain ? &slot : nullptr;
}

// Notes the reference nodes; any node the walk would follow elsewhere makes the tree not plain.
void dep_shared_refs::Learn(Entry* entry) {
  const xls_packed_expr_t* packed = entry->packed;
  if (packed == nullptr || !xls_is_parsed_expr(packed) || packed->nodes == nullptr) {
    return;
  }
  for (uint32_t i = 0; i < packed->count; ++i) {
    const xls_expr_t& node = packed->nodes[i];
    switch (node.op) {
      case EXPR_OP_NAME:
      case EXPR_OP_EXTERN_NAME:
      case EXPR_OP_ARRAY:
      case EXPR_OP_SHARED: return;
      case EXPR_OP_CELLREF:
      case EXPR_OP_CONSTANT:
        if (node.op == EXPR_OP_CONSTANT && node.constant.kind != XLS_KIND_RANGE) {
          break;
        }
        // Indices must fit a byte: a reference at node 255 is kept, one at node 256 or a seventh
        // reference rejects the tree.
        if (entry->count == kMaxRefs || i > UINT8_MAX) {
          entry->count = 0;
          return;
        }
        entry->refs[entry->count++] = static_cast<uint8_t>(i);
        break;
      default: break;
    }
  }
  // Every early return leaves this false, and Find then gives nullptr.
  entry->plain = true;
}
