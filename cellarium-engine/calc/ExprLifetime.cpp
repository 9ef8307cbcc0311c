// Freeing and deep-copying formula trees, and the links of formula cells to shared and array formulas.
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// A call with up to EXPR_FUNC_INLINE_PARAMS operands needs no block of its own, so a byte copy of
// the node carries them along. Only a longer list is a separate heap block at func.params, to be
// copied and freed with the node.
bool OwnsParamList(const xls_expr_t& node) {
  return node.op == EXPR_OP_FUNC && node.func.count > EXPR_FUNC_INLINE_PARAMS;
}

// The form expr_refer_to_shared gives a cell: exactly one node, of kind EXPR_OP_SHARED. A shared
// node inside a larger tree does not match.
bool IsSingleSharedNode(const xls_packed_expr_t* packed) {
  return xls_is_parsed_expr(packed) && packed->count == 1 && packed->nodes != nullptr &&
         packed->nodes[0].op == EXPR_OP_SHARED;
}

// After a byte copy the new nodes still point at the source's payloads; forget them first so that a
// failure half way leaves a tree that can be freed safely.
void DetachPayloads(xls_packed_expr_t* packed) {
  for (uint32_t i = 0; i < packed->count; ++i) {
    xls_expr_t& node = packed->nodes[i];
    if (OwnsParamList(node)) {
      node.func.params = nullptr;
    } else if (node.op == EXPR_OP_CONSTANT) {
      std::memset(static_cast<void*>(&node.constant), 0, sizeof(node.constant));
    } else if (node.op == EXPR_OP_ARRAY) {
      node.array = nullptr;
    }
  }
}

BrmResult CopyPayload(xls_expr_t* dst, const xls_expr_t& src) {
  if (src.op == EXPR_OP_SHARED) {
    return generalErrUnknownError;  // a shared reference is only valid as the whole formula
  }
  if (OwnsParamList(src)) {
    if (src.func.params == nullptr) {
      return generalErrUnknownError;
    }
    // The list holds 16-bit indices into the node block, not pointers, so it can be copied as
    // bytes: 40 operands take 80 bytes.
    const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(src.func.count);
    dst->func.params = static_cast<uint16_t*>(std::malloc(bytes));
    if (dst->func.params == nullptr) {
      return generalErrMemoryError;
    }
    std::memcpy(dst->func.params, src.func.params, bytes);
    return NO_ERROR;
  }
  if (src.op == EXPR_OP_CONSTANT) {
    return xls_value_copy(&dst->constant, &src.constant);
  }
  if (src.op == EXPR_OP_ARRAY) {
    if (src.array == nullptr) {
      return generalErrUnknownError;
    }
    // The new array is linked into dst before it is filled, so a failure in either copy below is
    // cleaned up when expr_copy frees the whole tree.
    dst->array = static_cast<xls_expr_array_t*>(std::calloc(1, sizeof(xls_expr_array_t)));
    if (dst->array == nullptr) {
      return generalErrMemoryError;
    }
    BrmResult rc = xls_value_copy(&dst->array->value, &src.array->value);
    if (rc == NO_ERROR) {
      rc = expr_copy(&dst->array->expr, &src.array->expr);
    }
    return rc;
  }
  return NO_ERROR;
}

// The flags of dst stay zero as expr_copy left them. The copy therefore owns its malloc'd block
// even when the source carries EXPR_PACKED_NODES_NOT_OWNED or EXPR_PACKED_GROUP_NODE.
BrmResult CopyNodes(xls_packed_expr_t* dst, const xls_packed_expr_t* src) {
  if (src->count == 0 || src->nodes == nullptr) {
    return NO_ERROR;
  }
  const size_t bytes = sizeof(xls_expr_t) * src->count;
  dst->nodes = static_cast<xls_expr_t*>(std::malloc(bytes));
  if (dst->nodes == nullptr) {
    return generalErrMemoryError;
  }
  std::memcpy(static_cast<void*>(dst->nodes), src->nodes, bytes);
  dst->count = src->count;
  DetachPayloads(dst);
  for (uint32_t i = 0; i < src->count; ++i) {
    const BrmResult rc = CopyPayload(&dst->nodes[i], src->nodes[i]);
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return NO_ERROR;
}

BrmResult CopyUnparsedText(xls_packed_expr_t* dst, const xls_packed_expr_t* src) {
  // The flags go first because expr_free reads EXPR_PACKED_TEXT_ARRAY to decide whether the text
  // is freed with the tree.
  dst->flags = src->flags;
  if (src->text == nullptr || (src->flags & EXPR_PACKED_TEXT_ARRAY) != 0) {
    // A text that the tree does not own is shared by the copy in the same way.
    dst->text = src->text;
    return NO_ERROR;
  }
  dst->text = ucs2_dup(src->text);
  return dst->text == nullptr ? generalErrMemoryError : NO_ERROR;
}

}  // namespace

// Frees what the node points at, not the node. Operands are not followed: they are entries of the
// same block, and the packed overload visits each one in turn. A shared formula is only referred
// to, so its node needs nothing here.
void expr_free(xls_expr_t* node) {
  if (node == nullptr) {
    return;
  }
  if (OwnsParamList(*node)) {
    std::free(node->func.params);
    node->func.params = nullptr;
  } else if (node->op == EXPR_OP_CONSTANT) {
    xls_free_value(&node->constant);
  } else if (node->op == EXPR_OP_ARRAY && node->array != nullptr) {
    xls_free_value(&node->array->value);
    expr_free(&node->array->expr, 1);
    std::free(node->array);
    node->array = nullptr;
  }
}

// With free_nodes zero, a parsed formula loses its payloads but keeps its node block and count. An
// unparsed text ignores free_nodes and is always cleared.
void expr_free(xls_packed_expr_t* packed, int free_nodes) {
  if (packed == nullptr) {
    return;
  }
  if (!xls_is_parsed_expr(packed)) {
    if ((packed->flags & EXPR_PACKED_TEXT_ARRAY) == 0) {
      std::free(packed->text);
    }
    std::memset(static_cast<void*>(packed), 0, sizeof(*packed));
    return;
  }
  if (packed->nodes == nullptr) {
    return;
  }
  // A group's node belongs to its shared formula and holds no payload: the cell leaves it be.
  for (uint32_t i = 0; i < packed->count && (packed->flags & EXPR_PACKED_GROUP_NODE) == 0; ++i) {
    expr_free(&packed->nodes[i]);
  }
  if (free_nodes != 0) {
    // Nodes the formula does not own are merely forgotten; their block stays with its owner.
    if ((packed->flags & EXPR_PACKED_NODES_NOT_OWNED) == 0) std::free(packed->nodes);
    std::memset(static_cast<void*>(packed), 0, sizeof(*packed));
  }
}

// dst is overwritten without being freed, so it must hold nothing, and it must not be src, which
// would be wiped before it is read. After a failure dst is left empty.
BrmResult expr_copy(xls_packed_expr_t* dst, const xls_packed_expr_t* src) {
  if (dst == nullptr || src == nullptr) {
    return generalErrNULLPointer;
  }
  std::memset(static_cast<void*>(dst), 0, sizeof(*dst));
  BrmResult rc;
  if (!xls_is_parsed_expr(src)) {
    rc = CopyUnparsedText(dst, src);
  } else if (IsSingleSharedNode(src)) {
    // A copy of a cell of a shared or array formula is a formula of its own.
    const xls_packed_expr_t* shared = expr_shared_expr(&src->nodes[0]);
    // Only one step is followed: a shared formula that is itself a lone shared node is refused,
    // which also keeps a loop of such nodes from recursing forever.
    rc = shared == nullptr || IsSingleSharedNode(shared) ? generalErrUnknownError : expr_copy(dst, shared);
  } else {
    rc = CopyNodes(dst, src);
  }
  if (rc != NO_ERROR) {
    expr_free(dst, 1);
  }
  return rc;
}

// Stricter than expr_copy, which would also turn a cell of an array formula into a formula of its
// own; here that is an error.
BrmResult expr_break_shared_formula(const xls_packed_expr_t* src, xls_packed_expr_t* dst) {
  if (src == nullptr || dst == nullptr || !IsSingleSharedNode(src)) {
    return generalErrUnknownError;
  }
  const xls_shared_expr* shared = src->nodes[0].shared;
  if (shared == nullptr || (shared->flags & XLS_SHARED_IS_ARRAY) != 0) {
    return generalErrUnknownError;
  }
  return expr_copy(dst, &shared->expr);
}

// Writes range only on success, with relative parts still unresolved. generalErrNotImplemented
// means a parsed formula that is something other than a single range constant at its root.
BrmResult packed_expr_to_range(const xls_packed_expr_t* packed, xls_range_ref_t* range) {
  if (packed == nullptr || range == nullptr) {
    return generalErrNULLPointer;
  }
  if (!xls_is_parsed_expr(packed)) {
    return generalErrUnknownError;
  }
  const xls_expr_t* root = expr_root_expr(packed);
  if (root == nullptr || root->op != EXPR_OP_CONSTANT || root->constant.kind != XLS_KIND_RANGE ||
      root->constant.range == nullptr) {
    return generalErrNotImplemented;
  }
  *range = *root->constant.range;
  return NO_ERROR;
}

bool expr_is_shared_formula_or_array(const xls_value_t* value) {
  if (value == nullptr || value->kind != XLS_KIND_FORMULA) {
    return false;
  }
  const xls_packed_expr_t& expr = value->formula.expr;
  if (!xls_is_parsed_expr(&expr)) {
    // Unparsed text has no nodes to inspect, so the flags answer instead.
    return (expr.flags & (EXPR_PACKED_TEXT_SHARED | EXPR_PACKED_TEXT_ARRAY)) != 0;
  }
  return IsSingleSharedNode(&expr);
}

bool expr_is_shared_formula(const xls_value_t* value) {
  if (value == nullptr || value->kind != XLS_KIND_FORMULA) {
    return false;
  }
  const xls_packed_expr_t& expr = value->formula.expr;
  if (!xls_is_parsed_expr(&expr)) {
    return (expr.flags & EXPR_PACKED_TEXT_SHARED) != 0;
  }
  if (!IsSingleSharedNode(&expr)) {
    return false;
  }
  const xls_shared_expr* shared = expr.nodes[0].shared;
  return shared != nullptr && (shared->flags & XLS_SHARED_IS_ARRAY) == 0;
}

bool expr_is_array(const xls_value_t* value) {
  if (value == nullptr || value->kind != XLS_KIND_FORMULA) {
    return false;
  }
  const xls_expr_t* root = expr_root_expr(&value->formula.expr);
  // Shared and array formulas use the same node kind; the flag on the shared record tells them
  // apart.
  return root != nullptr && root->op == EXPR_OP_SHARED && root->shared != nullptr &&
         (root->shared->flags & XLS_SHARED_IS_ARRAY) != 0;
}

// The cell borrows shared, which must outlive it, while the new node passes to value through
// packed. If the allocation fails, value is untouched.
BrmResult expr_refer_to_shared(xls_value_t* value, xls_shared_expr* shared, const xls_basic_value_t* cached) {
  if (value == nullptr || shared == nullptr) {
    return generalErrNULLPointer;
  }
  auto* node = static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
  if (node == nullptr) {
    return generalErrMemoryError;
  }
  node->op = EXPR_OP_SHARED;
  node->shared = shared;
  xls_packed_expr_t packed{};
  packed.count = 1;
  packed.nodes = node;
  xls_create_expr_value(value, &packed, cached);
  return NO_ERROR;
}

// Answers for shared and array formulas alike; the result is still owned elsewhere and must not be
// freed by the caller.
xls_shared_expr* expr_shared_expr_from_val(const xls_value_t* value) {
  if (value == nullptr || value->kind != XLS_KIND_FORMULA) {
    return nullptr;
  }
  const xls_expr_t* first = expr_from_idx(&value->formula.expr, 0);
  if (first == nullptr || first->op != EXPR_OP_SHARED) {
    return nullptr;
  }
  return first->shared;
}
