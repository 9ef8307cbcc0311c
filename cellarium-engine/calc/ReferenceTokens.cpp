#include "cellarium-engine/calc/ReferenceTokens.h"

#include <cstring>
#include <vector>

namespace {

struct Token {
  uint32_t at;    // of its token byte
  uint32_t size;  // with the token byte
  bool reference;
};

// The size of the operands of a token with a class (0x20 to 0x7F), by its token with the reference
// class; 0 for one this walk does not know. A memory-area token is not known: the ranges it keeps in
// the extra data would not follow.
uint32_t ClassedOperands(uint8_t base, bool* reference) {
  *reference = false;
  switch (base) {
    case 0x20: return 7;  // array constant
    case 0x21: return 2;  // function
    case 0x22: return 3;  // function with a variable count
    case 0x23: return 4;  // name
    case 0x29: return 2;  // memory function
    case 0x39: return 6;  // external name
    default: break;
  }
  *reference = true;
  switch (base) {
    case 0x24: case 0x2A: case 0x2C: return 4;  // cell, deleted cell, relative cell
    case 0x25: case 0x2B: case 0x2D: return 8;  // area, deleted area, relative area
    case 0x3A: case 0x3C: return 6;             // cell and deleted cell of other sheets
    case 0x3B: case 0x3D: return 10;            // area and deleted area of other sheets
    default: break;
  }
  *reference = false;
  return 0;
}

// The size of the token at `at`, 0 when it is unknown or does not fit in end.
uint32_t TokenSize(const uint8_t* t, uint32_t at, uint32_t end, bool* reference) {
  *reference = false;
  const uint8_t ptg = t[at];
  const uint32_t left = end - at;
  uint32_t size = 0;
  if (ptg >= 0x20 && ptg < 0x80) {
    const uint32_t operands = ClassedOperands(uint8_t((ptg & 0x1F) | 0x20), reference);
    size = operands == 0 ? 0 : 1 + operands;
  } else if (ptg == 0x01 || ptg == 0x02) {
    size = 5;
  } else if (ptg >= 0x03 && ptg <= 0x16) {
    size = 1;
  } else if (ptg == 0x17 && left >= 3) {
    size = 3 + uint32_t(t[at + 1]) * ((t[at + 2] & 1) != 0 ? 2 : 1);
  } else if (ptg == 0x19 && left >= 4) {
    const uint32_t choices = uint32_t(t[at + 2] | t[at + 3] << 8);
    size = (t[at + 1] & 0x04) != 0 ? 4 + 2 * (choices + 1) : 4;
  } else if (ptg == 0x1C || ptg == 0x1D) {
    size = 2;
  } else if (ptg == 0x1E) {
    size = 3;
  } else if (ptg == 0x1F) {
    size = 9;
  }
  return size <= left ? size : 0;
}

bool Walk(const expr_token_bytes& f, std::vector<Token>* tokens) {
  if (f.bytes == nullptr || f.cce > f.total) return false;
  for (uint32_t at = 0; at < f.cce;) {
    bool reference = false;
    const uint32_t size = TokenSize(f.bytes, at, f.cce, &reference);
    if (size == 0) return false;
    tokens->push_back(Token{at, size, reference});
    at += size;
  }
  return true;
}

bool SameBytes(const expr_token_bytes& a, const Token& x, const expr_token_bytes& b, const Token& y) {
  return x.size == y.size && std::memcmp(a.bytes + x.at, b.bytes + y.at, x.size) == 0;
}

// The references of before and after, in order, when nothing else differs between the two.
bool ChangedOnlyReferences(const expr_token_bytes& before, const expr_token_bytes& after,
                           std::vector<Token>* before_refs, std::vector<Token>* after_refs) {
  std::vector<Token> b, a;
  if (!Walk(before, &b) || !Walk(after, &a) || a.size() != b.size()) return false;
  if (before.total - before.cce != after.total - after.cce ||
      std::memcmp(before.bytes + before.cce, after.bytes + after.cce, before.total - before.cce) != 0) {
    return false;
  }
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].reference != b[k].reference || a[k].size != b[k].size) return false;
    if (a[k].reference) {
      before_refs->push_back(b[k]);
      after_refs->push_back(a[k]);
    } else if (!SameBytes(before, b[k], after, a[k])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool expr_carry_reference_changes(const expr_token_bytes& read, const expr_token_bytes& before,
                                  const expr_token_bytes& after, uint8_t* out) {
  if (out == nullptr) return false;
  std::vector<Token> before_refs, after_refs, read_tokens;
  if (!ChangedOnlyReferences(before, after, &before_refs, &after_refs) || !Walk(read, &read_tokens)) return false;
  std::vector<Token> read_refs;
  for (const Token& t : read_tokens) {
    if (t.reference) read_refs.push_back(t);
  }
  if (read_refs.size() != before_refs.size()) return false;
  // Each reference as read must be the one this engine wrote in its place: same kind and operands.
  for (size_t k = 0; k < read_refs.size(); ++k) {
    const Token& r = read_refs[k];
    const Token& b = before_refs[k];
    if (r.size != b.size || (read.bytes[r.at] & 0x1F) != (before.bytes[b.at] & 0x1F)) return false;
    if (std::memcmp(read.bytes + r.at + 1, before.bytes + b.at + 1, r.size - 1) != 0) return false;
  }
  std::memcpy(out, read.bytes, read.total);
  for (size_t k = 0; k < read_refs.size(); ++k) {
    const Token& r = read_refs[k];
    const Token& a = after_refs[k];
    out[r.at] = uint8_t((read.bytes[r.at] & 0x60) | (after.bytes[a.at] & 0x1F));
    std::memcpy(out + r.at + 1, after.bytes + a.at + 1, r.size - 1);
  }
  return true;
}
