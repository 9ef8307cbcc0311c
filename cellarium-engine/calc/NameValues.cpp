/*
 * Stores deep copies of computed name values by formula and flags, and copies them out again on
 * each further use; the destructor frees the stored copies.
 */
#include "cellarium-engine/calc/NameValues.h"

xls_name_values::~xls_name_values() {
  for (auto& entry : kept_) xls_free_value(&entry.second.value);
}

bool xls_name_values::Recall(const xls_packed_expr_t* formula, uint32_t flags, xls_value_t* result,
                             unsigned short** suggested, BrmResult* rc) const {
  // The flags belong to the key, so one formula can hold a separate value for each set of flags.
  const auto found = kept_.find({formula, flags});
  if (found == kept_.end()) return false;
  xls_free_value(result);
  *rc = xls_value_copy(result, &found->second.value);
  if (found->second.suggests) *suggested = found->second.format;
  return true;
}

BrmResult xls_name_values::Keep(const xls_packed_expr_t* formula, uint32_t flags, const xls_value_t& value,
                                bool suggests, unsigned short* format) {
  Kept kept{};
  const BrmResult rc = xls_value_copy(&kept.value, &value);
  if (rc != NO_ERROR) return rc;
  kept.suggests = suggests;
  kept.format = format;
  const auto placed = kept_.emplace(std::make_pair(formula, flags), kept);
  // emplace does not replace an existing entry: the first value stays and the new copy is freed.
  if (!placed.second) xls_free_value(&kept.value);
  return NO_ERROR;
}
