// The values of the names one evaluation has computed. Within one evaluation every name resolves
// against the same cell, so a name used many times (N1 = N2+N2, N2 = N3+N3, ...) is computed once
// and its value copied for every further use; without that, each level of such names doubles the
// work. The names being computed form a path: a name met again on it names itself and gives #NAME?.
// A name inside a loop keeps the value it got where the evaluation first met it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/NameWalk.h"

class xls_name_values {
 public:
  xls_name_values() = default;
  xls_name_values(const xls_name_values&) = delete;
  xls_name_values& operator=(const xls_name_values&) = delete;
  ~xls_name_values();

  // Copies the value the name got under these flags into result (freed first) and replays the number
  // format its computation suggested; false when the name has no value yet. rc receives the copy's result.
  bool Recall(const xls_packed_expr_t* formula, uint32_t flags, xls_value_t* result, unsigned short** suggested,
              BrmResult* rc) const;
  // Keeps a copy of the name's value; suggests: whether its computation set the suggested number
  // format (to format).
  BrmResult Keep(const xls_packed_expr_t* formula, uint32_t flags, const xls_value_t& value, bool suggests,
                 unsigned short* format);
  // The path of names being computed.
  xls_name_walk* path() { return &path_; }

 private:
  struct Kept {
    xls_value_t value;
    bool suggests;
    unsigned short* format;  // not owned
  };
  std::map<std::pair<const xls_packed_expr_t*, uint32_t>, Kept> kept_;
  xls_name_walk path_;
};
