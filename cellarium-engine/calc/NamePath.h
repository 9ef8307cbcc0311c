// The names a walk through formulas stands inside of, outermost first. A name already on the path
// names itself through the names after it: following it again would only go round the loop, and a
// loop whose names use each other more than once would take a number of steps that doubles with
// every round. The path is as long as evaluation lets names nest.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprEval.h"

class xls_name_path {
 public:
  // Enters the name's formula; false (nothing entered) when it is on the path or the path is full.
  bool Enter(const xls_packed_expr_t* formula) {
    if (formula == nullptr || count_ >= kExprEvalMaxNameDepth) return false;
    for (uint32_t k = 0; k < count_; ++k) {
      if (formulas_[k] == formula) return false;
    }
    formulas_[count_++] = formula;
    return true;
  }
  void Leave() {
    if (count_ > 0) --count_;
  }

 private:
  const xls_packed_expr_t* formulas_[kExprEvalMaxNameDepth];  // the first count_ are in use
  uint32_t count_ = 0;
};
