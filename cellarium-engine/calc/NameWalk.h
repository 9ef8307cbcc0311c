// The names a walk through formulas has met. A name the walk stands inside of is not followed again:
// it names itself through the names after it. A name the walk has finished is not followed again
// either: names may use each other many times without a loop (N1 = N2+N2, N2 = N3+N3, ...), and
// following every use would take a number of steps that doubles with every level. A walk whose
// result for a name may differ from one use to the next leaves it to be followed again.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "cellarium-engine/calc/ExprEval.h"

class xls_name_walk {
 public:
  // Enters the name's formula; false (nothing entered) when it is null, on the path, finished, or
  // when names already nest as deep as evaluation lets them.
  bool Enter(const xls_packed_expr_t* formula);
  // Leaves the name entered last; again: it may be followed again when met once more.
  void Leave(const xls_packed_expr_t* formula, bool again);
  // Whether the walk has finished the name and will not follow it again.
  bool Finished(const xls_packed_expr_t* formula) const;
  // How many names the walk stands inside of.
  uint32_t depth() const { return depth_; }

 private:
  enum class Mark : uint8_t { kOnPath, kFinished, kAgain };
  std::unordered_map<const xls_packed_expr_t*, Mark> marks_;
  uint32_t depth_ = 0;
};
