// Questions about the functions a formula calls.
#include <new>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/NameWalk.h"

namespace {

// Names and shared formulas lead into other trees; a chain of them (or a name that reaches itself)
// is followed only this deep, and a formula beyond it counts as unsupported.
constexpr int kMaxNesting = 32;

// Marks of this many nodes live on the stack.
constexpr uint32_t kLocalMarks = 64;

bool ContainsUnsupported(const xls_packed_expr_t* packed, const xls_expr_t* node, int depth, xls_name_walk* names);

bool NestedContainsUnsupported(const xls_packed_expr_t* inner, int depth, xls_name_walk* names) {
  if (inner == nullptr || !xls_is_parsed_expr(inner)) {
    return false;
  }
  if (depth >= kMaxNesting) {
    return true;
  }
  return ContainsUnsupported(inner, expr_root_expr(inner), depth + 1, names);
}

// A name is looked into once: a name already found free of unsupported calls stays so. A name met
// again inside itself counts as unsupported, as a chain too deep does.
bool NameContainsUnsupported(const xls_packed_expr_t* named, int depth, xls_name_walk* names) {
  if (named == nullptr || names->Finished(named)) {
    return false;
  }
  if (!names->Enter(named)) {
    return true;
  }
  const bool found = NestedContainsUnsupported(named, depth, names);
  names->Leave(named, false);
  return found;
}

bool CallsUnsupported(const xls_expr_t& node) {
  const expr_func_row_t* row = expr_func_row(node.func.number);
  return row == nullptr || row->handler == nullptr;
}

// Marks the operands of node, which come before it in post-order; an operand that does not is ignored
// (a damaged tree must not send the walk forwards or outside the block).
void MarkOperands(const xls_packed_expr_t* packed, uint32_t at, bool* reached) {
  const xls_expr_t& node = packed->nodes[at];
  auto mark = [at, reached](uint16_t index) {
    if (index < at) {
      reached[index] = true;
    }
  };
  if (expr_is_binary_op(node.op)) {
    mark(node.binary.left);
    mark(node.binary.right);
  } else if (expr_is_unary_op(node.op)) {
    mark(node.unary.operand);
  } else if (node.op == EXPR_OP_FUNC) {
    for (int32_t p = 0; p < node.func.count; ++p) {
      const xls_expr_t* param = expr_func_param(packed, &node, p);
      if (param != nullptr) {
        mark(static_cast<uint16_t>(param - packed->nodes));
      }
    }
  }
}

bool NodeUnsupported(const xls_expr_t& node, int depth, xls_name_walk* names) {
  switch (node.op) {
    case EXPR_OP_FUNC:
      return CallsUnsupported(node);
    case EXPR_OP_ARRAY:
      return NestedContainsUnsupported(expr_array(&node), depth, names);
    case EXPR_OP_EXTERN_NAME:
      return NameContainsUnsupported(expr_name_x_expr(&node), depth, names);
    case EXPR_OP_SHARED:
      return NestedContainsUnsupported(expr_shared_expr(&node), depth, names);
    default:
      return false;
  }
}

// Walks the subtree from the top down over the post-order block instead of recursing, so that a
// deep formula cannot exhaust the stack.
bool ContainsUnsupported(const xls_packed_expr_t* packed, const xls_expr_t* node, int depth, xls_name_walk* names) {
  if (packed == nullptr || node == nullptr || !xls_is_parsed_expr(packed) || packed->nodes == nullptr) {
    return false;
  }
  if (node < packed->nodes || node >= packed->nodes + packed->count) {
    return NodeUnsupported(*node, depth, names);
  }
  const uint32_t top = static_cast<uint32_t>(node - packed->nodes);
  // Most formulas are small: their marks fit on the stack, and only large ones take a heap block.
  bool local[kLocalMarks] = {};
  bool* reached = top < kLocalMarks ? local : new (std::nothrow) bool[top + 1]();
  if (reached == nullptr) {
    return true;
  }
  reached[top] = true;
  bool found = false;
  for (uint32_t i = top + 1; i-- > 0 && !found;) {
    if (!reached[i]) {
      continue;
    }
    found = NodeUnsupported(packed->nodes[i], depth, names);
    MarkOperands(packed, i, reached);
  }
  if (reached != local) {
    delete[] reached;
  }
  return found;
}

bool MarkerSheet(const xls_sheet_t* sheet) {
  return sheet == XLS_SHEET_DELETED || sheet == XLS_SHEET_WORKBOOK;
}

bool OtherWorkbookReference(const xls_expr_t& node) {
  return node.op == EXPR_OP_REF3D_UNRESOLVED || node.op == EXPR_OP_EXTERN_NAME;
}

// A reference this workbook cannot follow: into another workbook, or to a sheet that is not here.
bool UnresolvedReference(const xls_expr_t& node) {
  switch (node.op) {
    case EXPR_OP_REF3D_UNRESOLVED:
    case EXPR_OP_EXTERN_NAME:
    case EXPR_OP_DELETED_AREA_3D: return true;
    case EXPR_OP_CELLREF: return MarkerSheet(node.cellref.sheet);
    case EXPR_OP_NAME: {
      // A name whose formula the workbook holds only as text (or not at all) cannot be computed.
      const xls_packed_expr_t* named = expr_name_expr(&node);
      return named == nullptr || !xls_is_parsed_expr(named) || named->nodes == nullptr;
    }
    case EXPR_OP_CONSTANT:
      return node.constant.kind == XLS_KIND_RANGE && node.constant.range != nullptr &&
             (MarkerSheet(node.constant.range->first.sheet) || MarkerSheet(node.constant.range->second.sheet));
    default: return false;
  }
}

bool HasOtherWorkbookReference(const xls_packed_expr_t* formula) {
  for (uint32_t i = 0; i < formula->count; ++i) {
    if (OtherWorkbookReference(formula->nodes[i])) {
      return true;
    }
  }
  return false;
}

bool HasUnresolvedReference(const xls_packed_expr_t* formula) {
  for (uint32_t i = 0; i < formula->count; ++i) {
    if (UnresolvedReference(formula->nodes[i])) {
      return true;
    }
  }
  return false;
}

bool CallsUncomputable(const xls_packed_expr_t* formula) {
  return formula->count != 0 && xls_expr_contains_unsupported_function(formula, expr_root_expr(formula));
}

bool HasUncomputable(const xls_packed_expr_t* formula) {
  return CallsUncomputable(formula) || HasUnresolvedReference(formula);
}

bool UncomputableAfterEdit(const xls_packed_expr_t* formula) {
  return CallsUncomputable(formula) || HasOtherWorkbookReference(formula);
}

// Whether test holds for the formula or for a name, shared formula or array it uses. Each name is
// followed once: the test gives the same answer every time it is met, and names naming each other
// in a loop end there.
bool Reaches(const xls_packed_expr_t* formula, int depth, bool (*test)(const xls_packed_expr_t*),
             xls_name_walk* names) {
  if (formula == nullptr || !xls_is_parsed_expr(formula) || formula->nodes == nullptr) {
    return false;
  }
  if (test(formula)) {
    return true;
  }
  if (depth >= kMaxNesting) {
    return false;
  }
  for (uint32_t i = 0; i < formula->count; ++i) {
    const xls_expr_t& node = formula->nodes[i];
    const xls_packed_expr_t* nested = nullptr;
    if (node.op == EXPR_OP_NAME) {
      nested = expr_name_expr(&node);
    } else if (node.op == EXPR_OP_SHARED) {
      nested = expr_shared_expr(&node);
    } else if (node.op == EXPR_OP_ARRAY) {
      nested = expr_array(&node);
    }
    if (nested == nullptr || (node.op == EXPR_OP_NAME && !names->Enter(nested))) {
      continue;
    }
    const bool found = Reaches(nested, depth + 1, test, names);
    if (node.op == EXPR_OP_NAME) {
      names->Leave(nested, false);
    }
    if (found) {
      return true;
    }
  }
  return false;
}

bool Reaches(const xls_packed_expr_t* formula, bool (*test)(const xls_packed_expr_t*)) {
  xls_name_walk names;
  return Reaches(formula, 0, test, &names);
}

}  // namespace

bool xls_expr_refers_to_other_workbook(const xls_packed_expr_t* formula) {
  return Reaches(formula, HasOtherWorkbookReference);
}

bool xls_expr_keeps_stored_result(const xls_packed_expr_t* formula) {
  return Reaches(formula, HasUncomputable);
}

bool xls_expr_keeps_result_after_edit(const xls_packed_expr_t* formula) {
  return Reaches(formula, UncomputableAfterEdit);
}

bool xls_expr_contains_unsupported_function(const xls_packed_expr_t* packed, const xls_expr_t* node) {
  xls_name_walk names;
  return ContainsUnsupported(packed, node, 0, &names);
}

uint8_t expr_func_ignore_for_circular(const xls_expr_t* node) {
  if (node == nullptr || node->op != EXPR_OP_FUNC) {
    return 0;
  }
  const expr_func_row_t* row = expr_func_row(node->func.number);
  return row == nullptr ? 0 : row->ignore_for_circular;
}
