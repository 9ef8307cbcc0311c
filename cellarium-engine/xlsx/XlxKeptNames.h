// Defined names whose formula the package holds in a form the parser refuses: such a name is kept as
// its text, and a formula using it cannot be computed.
#pragma once

#include "cellarium-engine/calc/PackedExpr.h"

// Whether the formula uses, directly or through other names, a name kept as text (or a name the
// workbook does not hold): its stored result would stay whatever the cells it stands for become.
bool cel_xlx_reaches_kept_name(const xls_packed_expr_t* formula);
