/*
 * Builds, reads and rewrites the nodes of formula trees. Nodes of a formula lie in one array and
 * name their operands by index, so the readers take both the packed formula and the node, and an
 * index that leads nowhere comes back as null. The accessors don't check the operator code: the
 * caller must have looked at it before reading a payload. Setters clear a node without freeing it,
 * while the replace functions free the old payload first and suit nodes already in use.
 */
#include "cellarium-engine/calc/ExprTree.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/FunctionTable.h"

namespace {

// Every setter starts from a clean operand area so that no stale payload is ever mistaken for one.
void ResetNode(xls_expr_t* node, uint32_t op) {
  std::memset(static_cast<void*>(node), 0, sizeof(*node));
  node->op = op;
}

const xls_packed_expr_t* NamedExpr(const xls_expr_named_t* named) {
  if (named == nullptr || named->expr.count == 0) {
    return nullptr;
  }
  return &named->expr;
}

}  // namespace

bool expr_is_binary_op(uint32_t op) {
  // Relies on the codes from EXPR_OP_EQ to EXPR_OP_CONCAT being contiguous from 0; the two
  // reference operators lie apart and are named one by one.
  return op <= EXPR_OP_CONCAT || op == EXPR_OP_RANGE || op == EXPR_OP_INTERSECT;
}

bool expr_is_unary_op(uint32_t op) {
  return op == EXPR_OP_NEGATE || op == EXPR_OP_PLUS || op == EXPR_OP_PERCENT;
}

uint32_t expr_op(const xls_expr_t* node) {
  return node->op;
}

// The gate for node access by index: formulas kept as unparsed text have no nodes to hand out, and
// an index at or beyond count gives null instead of a read outside the array.
const xls_expr_t* expr_from_idx(const xls_packed_expr_t* packed, uint32_t i) {
  if (packed == nullptr || !xls_is_parsed_expr(packed) || packed->nodes == nullptr || i >= packed->count) {
    return nullptr;
  }
  return &packed->nodes[i];
}

xls_expr_t* expr_from_idx(xls_packed_expr_t* packed, uint32_t i) {
  return const_cast<xls_expr_t*>(expr_from_idx(static_cast<const xls_packed_expr_t*>(packed), i));
}

const xls_expr_t* expr_root_expr(const xls_packed_expr_t* packed) {
  if (packed == nullptr || packed->count == 0) {
    return nullptr;
  }
  // The root is the last node, so whatever builds a formula must add operands before the operator
  // that uses them. For A1+2 the nodes are A1, 2, + and the root is index 2.
  return expr_from_idx(packed, packed->count - 1u);
}

xls_expr_t* expr_root_expr(xls_packed_expr_t* packed) {
  return const_cast<xls_expr_t*>(expr_root_expr(static_cast<const xls_packed_expr_t*>(packed)));
}

const xls_expr_t* expr_binary_left(const xls_packed_expr_t* packed, const xls_expr_t* node) {
  return expr_from_idx(packed, node->binary.left);
}

const xls_expr_t* expr_binary_right(const xls_packed_expr_t* packed, const xls_expr_t* node) {
  return expr_from_idx(packed, node->binary.right);
}

const xls_expr_t* expr_unary(const xls_packed_expr_t* packed, const xls_expr_t* node) {
  return expr_from_idx(packed, node->unary.operand);
}

int32_t expr_func_param_count(const xls_expr_t* node) {
  return node->func.count;
}

const xls_expr_t* expr_func_param(const xls_packed_expr_t* packed, const xls_expr_t* node, int32_t n) {
  if (n < 0 || n >= node->func.count) {
    return nullptr;
  }
  // The count alone tells which union member is live: 12 parameters are still inline, 13 are in
  // the separate list. Changing count without moving the list would make indexes be read as a
  // pointer.
  if (node->func.count <= EXPR_FUNC_INLINE_PARAMS) {
    return expr_from_idx(packed, node->func.inline_params[n]);
  }
  if (node->func.params == nullptr) {
    return nullptr;
  }
  return expr_from_idx(packed, node->func.params[n]);
}

const unsigned short* expr_func_name(const xls_expr_t* node) {
  const expr_func_row_t* row = expr_func_row(node->func.number);
  return row == nullptr ? nullptr : row->name;
}

const xls_value_t* expr_constant(const xls_expr_t* node) {
  return &node->constant;
}

xls_value_t* expr_constant(xls_expr_t* node) {
  return &node->constant;
}

const xls_cell_ref_t* expr_cellref(const xls_expr_t* node) {
  return &node->cellref;
}

xls_cell_ref_t* expr_cellref(xls_expr_t* node) {
  return &node->cellref;
}

const xls_packed_expr_t* expr_array(const xls_expr_t* node) {
  return node->array != nullptr ? &node->array->expr : nullptr;
}

const xls_packed_expr_t* expr_name_expr(const xls_expr_t* node) {
  return NamedExpr(node->name.named);
}

const xls_packed_expr_t* expr_name_x_expr(const xls_expr_t* node) {
  return NamedExpr(node->extern_name.named);
}

const xls_packed_expr_t* expr_shared_expr(const xls_expr_t* node) {
  return node->shared == nullptr ? nullptr : &node->shared->expr;
}

xls_expr_t* expr_d_from_idx(dynamic_expr_t* dynamic, uint32_t i) {
  // The bound is the number of nodes built so far, not the room in the block.
  if (dynamic == nullptr || i >= dynamic->info.count) {
    return nullptr;
  }
  return &dynamic->nodes()[i];
}

bool xls_is_parsed_expr(const xls_packed_expr_t* packed) {
  // Dereferences packed, so callers test for null first, as expr_from_idx does.
  return (packed->flags & EXPR_PACKED_UNPARSED_TEXT) == 0;
}

void expr_set_ptg_binary_family(xls_expr_t* node, uint32_t op, uint16_t left, uint16_t right) {
  ResetNode(node, op);
  node->binary.left = left;
  node->binary.right = right;
}

void expr_set_ptg_unary_family(xls_expr_t* node, uint32_t op, uint16_t operand) {
  ResetNode(node, op);
  node->unary.operand = operand;
}

// Up to twelve indexes are copied into the node and *list stays the caller's to free. With more,
// the node keeps the list itself and *list becomes null, so the caller can free *list afterwards
// in either case.
void expr_set_func_family(xls_expr_t* node, int32_t number, uint16_t** list, int32_t count) {
  ResetNode(node, EXPR_OP_FUNC);
  node->func.number = number;
  if (count < 0 || (count > 0 && (list == nullptr || *list == nullptr))) {
    return;  // no parameters to take: the node keeps a count of 0
  }
  node->func.count = count;
  if (count <= EXPR_FUNC_INLINE_PARAMS) {
    if (count > 0) {
      std::memcpy(node->func.inline_params, *list, sizeof(uint16_t) * static_cast<size_t>(count));
    }
    return;
  }
  node->func.params = *list;
  *list = nullptr;
}

// The node only borrows named, which has to outlive it.
void expr_set_name(xls_expr_t* node, uint16_t index, xls_expr_named_t* named) {
  ResetNode(node, EXPR_OP_NAME);
  node->name.index = index;
  node->name.named = named;
}

void expr_set_ref_family(xls_expr_t* node, const xls_cell_ref_t* ref) {
  ResetNode(node, EXPR_OP_CELLREF);
  node->cellref = *ref;
}

void expr_set_ptg_int(xls_expr_t* node, long integer) {
  ResetNode(node, EXPR_OP_CONSTANT);
  xls_value_long(&node->constant, integer);
}

void expr_set_ptg_num(xls_expr_t* node, double number) {
  ResetNode(node, EXPR_OP_CONSTANT);
  xls_value_double(&node->constant, number);
}

void expr_set_ptg_string(xls_expr_t* node, unsigned short* text) {
  ResetNode(node, EXPR_OP_CONSTANT);
  xls_value_string(&node->constant, text);
}

void expr_set_ptg_error(xls_expr_t* node, biff_error_t error) {
  ResetNode(node, EXPR_OP_CONSTANT);
  xls_value_error(&node->constant, error);
}

// The operator is set before the array is made, so the node is a constant even when this fails;
// the caller has to heed the result.
BrmResult expr_set_array(xls_expr_t* node, int32_t rows, uint16_t columns) {
  ResetNode(node, EXPR_OP_CONSTANT);
  return xls_value_array(&node->constant, rows, columns);
}

BrmResult expr_set_area_family(xls_expr_t* node, const xls_range_ref_t* range) {
  ResetNode(node, EXPR_OP_CONSTANT);
  return xls_value_range(&node->constant, range);
}

// Takes over the payload of *value by a plain copy, so the caller must not free it afterwards.
// value must not point into this node, whose contents are freed and cleared before the copy.
void expr_replace_with_constant(xls_expr_t* node, const xls_value_t* value) {
  expr_free(node);
  ResetNode(node, EXPR_OP_CONSTANT);
  node->constant = *value;
}

void expr_replace_with_area_err(xls_expr_t* node) {
  expr_free(node);
  ResetNode(node, EXPR_OP_DELETED_AREA);
}

void expr_replace_with_ref_err(xls_expr_t* node) {
  expr_replace_with_area_err(node);
  // Set after the call, because the replacement clears the whole operand area.
  node->deleted.cell = 1;
}

void expr_replace_with_area_3d_err(xls_expr_t* node, xls_sheet_t* first, xls_sheet_t* last) {
  expr_free(node);
  ResetNode(node, EXPR_OP_DELETED_AREA_3D);
  node->deleted3d.first = first;
  node->deleted3d.last = last;
}

void expr_replace_with_ref_3d_err(xls_expr_t* node, xls_sheet_t* sheet) {
  // One cell lies on one sheet, so both ends get the same sheet; the cell mark again has to follow
  // the call that clears the node.
  expr_replace_with_area_3d_err(node, sheet, sheet);
  node->deleted3d.cell = 1;
}

// A zeroed node reads as EXPR_OP_EQ with operands 0 and 0, so an operator must be set before the
// node is used. Null when memory runs out.
xls_expr_t* expr_create() {
  return static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
}

// The node points at the shared formula without owning it.
xls_expr_t* expr_create_shared_expr(xls_shared_expr* shared) {
  xls_expr_t* node = expr_create();
  if (node != nullptr) {
    node->op = EXPR_OP_SHARED;
    node->shared = shared;
  }
  return node;
}
