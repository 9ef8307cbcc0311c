/*
 * Searches a formula's name nodes depth first, through the formulas of the names they refer to,
 * and stops at the first name with no parsed expression behind it.
 */
#include "cellarium-engine/xlsx/XlxKeptNames.h"

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/NameWalk.h"

namespace {

bool ParsedFormula(const xls_packed_expr_t* formula) {
  return formula != nullptr && xls_is_parsed_expr(formula) && formula->nodes != nullptr;
}

// Each name is followed once; one on the walk's path (a name reaching itself) is not followed again.
bool ReachesKeptName(const xls_packed_expr_t* formula, xls_name_walk* names) {
  for (uint32_t i = 0; i < formula->count; ++i) {
    const xls_expr_t& node = formula->nodes[i];
    if (node.op != EXPR_OP_NAME) continue;
    const xls_packed_expr_t* named = expr_name_expr(&node);
    if (!ParsedFormula(named)) return true;
    if (!names->Enter(named)) continue;
    const bool found = ReachesKeptName(named, names);
    names->Leave(named, false);
    if (found) return true;
  }
  return false;
}

}  // namespace

bool cel_xlx_reaches_kept_name(const xls_packed_expr_t* formula) {
  // A formula that is itself unparsed gives false here, whereas a name in that state makes the
  // search give true.
  if (!ParsedFormula(formula)) return false;
  xls_name_walk names;
  return ReachesKeptName(formula, &names);
}
