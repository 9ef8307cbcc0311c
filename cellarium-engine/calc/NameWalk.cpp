/*
 * Tracks each name's formula through one mark: Enter sets it to on-path, and Leave turns it into
 * finished or again.
 */
#include "cellarium-engine/calc/NameWalk.h"

bool xls_name_walk::Enter(const xls_packed_expr_t* formula) {
  if (formula == nullptr || depth_ >= kExprEvalMaxNameDepth) return false;
  const auto found = marks_.find(formula);
  if (found != marks_.end() && found->second != Mark::kAgain) return false;
  marks_[formula] = Mark::kOnPath;
  ++depth_;
  return true;
}

bool xls_name_walk::Finished(const xls_packed_expr_t* formula) const {
  const auto found = marks_.find(formula);
  return found != marks_.end() && found->second == Mark::kFinished;
}

void xls_name_walk::Leave(const xls_packed_expr_t* formula, bool again) {
  const auto found = marks_.find(formula);
  // Only a formula marked on-path lowers the depth, so a second Leave for it changes nothing.
  if (found == marks_.end() || found->second != Mark::kOnPath || depth_ == 0) return;
  found->second = again ? Mark::kAgain : Mark::kFinished;
  --depth_;
}
