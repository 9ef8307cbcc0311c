// The reference tokens of a formula's BIFF8 token bytes. Writers differ in the operand classes they
// give references and in their short forms (a one-argument SUM as an attribute), so a formula written
// again by this engine reads alike but is not the same bytes. Where only references changed (moved by
// a row or column edit), the changes can be carried into the tokens as another writer wrote them.
#pragma once

#include <cstdint>

// One formula's tokens: cce bytes of tokens, then the extra data of its array constants up to total.
struct expr_token_bytes {
  const uint8_t* bytes;
  uint32_t cce;
  uint32_t total;
};

// Writes to out (read.total bytes) the tokens as read with each reference that differs between before
// and after (this engine's tokens for the formula when it was read and now) changed alike: its row,
// column, sheet entry and deleted form taken from after, the class it was read with kept. False, out
// left unused, when the three do not line up: a token this walk does not know, anything but
// references changed, or references read otherwise than this engine wrote them then.
bool expr_carry_reference_changes(const expr_token_bytes& read, const expr_token_bytes& before,
                                  const expr_token_bytes& after, uint8_t* out);
