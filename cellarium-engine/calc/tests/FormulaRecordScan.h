// A test-only walk over a workbook stream that collects what the formula token tests need: sheet
// names, EXTERNSHEET entries, defined names, and the tokens of FORMULA, SHRFMLA and ARRAY records.
// Every length is checked; a record that does not hold what it claims is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaRecordTokens.h"
#include "cellarium-engine/calc/tests/FormulaTokenHarness.h"

namespace calc_test {

enum class FormulaKind { kCell, kShared, kArray };

struct ScannedFormula {
  FormulaKind kind;
  int sheet;
  uint16_t row;  // the cell, or the first cell of a shared or array formula
  uint8_t column;
  uint16_t token_length;
  std::vector<uint8_t> bytes;  // tokens and extra data: the rest of the record
};

// A defined name: its text, and the sheet that owns it (-1 for the workbook's).
struct ScannedName {
  std::string text;
  int sheet;
};

struct ScannedBook {
  std::vector<std::string> sheets;
  std::vector<ExternEntry> externs;
  std::vector<ScannedName> names;
  std::vector<ScannedFormula> formulas;
  std::vector<ScannedFormula> name_formulas;  // of NAME records: sheet is the local name's sheet or -1
  size_t damaged_records = 0;  // formula records whose token length runs beyond the body
};

inline uint16_t ScanU16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// A short unicode string (count byte, option byte, characters) as UTF-8 text; false when cut short.
inline bool ScanShortString(const std::vector<uint8_t>& body, size_t at, uint32_t count, std::string* out) {
  if (at >= body.size()) return false;
  const bool wide = (body[at] & 1) != 0;
  ++at;
  if (at + static_cast<size_t>(count) * (wide ? 2 : 1) > body.size()) return false;
  out->clear();
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned c = wide ? ScanU16(body, at + 2 * i) : body[at + i];
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

inline void ScanFormulaRecord(uint16_t opcode, const std::vector<uint8_t>& body, int sheet, ScannedBook* book) {
  const uint8_t* tokens = nullptr;
  uint32_t token_length = 0;
  uint32_t available = 0;
  if (expr_record_tokens(opcode, body.data(), static_cast<uint32_t>(body.size()), &tokens, &token_length,
                         &available) != NO_ERROR) {
    ++book->damaged_records;
    return;
  }
  ScannedFormula f;
  f.kind = opcode == kBiffFormulaOpcode ? FormulaKind::kCell
                                        : (opcode == kBiffSharedFormulaOpcode ? FormulaKind::kShared : FormulaKind::kArray);
  f.sheet = sheet;
  f.row = ScanU16(body, 0);
  f.column = static_cast<uint8_t>(f.kind == FormulaKind::kCell ? ScanU16(body, 2) : body[4]);
  f.token_length = static_cast<uint16_t>(token_length);
  f.bytes.assign(tokens, tokens + available);
  book->formulas.push_back(f);
}

// The formula of a NAME record follows the name's characters; its array data follows the formula.
inline void ScanNameFormula(const std::vector<uint8_t>& body, ScannedBook* book) {
  const uint32_t characters = body[3];
  const uint16_t token_length = ScanU16(body, 4);
  const size_t start = 15 + static_cast<size_t>(characters) * ((body[14] & 1) != 0 ? 2 : 1);
  if (token_length == 0 || start + token_length > body.size()) return;
  ScannedFormula f{};
  f.kind = FormulaKind::kCell;
  f.sheet = static_cast<int>(ScanU16(body, 8)) - 1;
  f.token_length = token_length;
  f.bytes.assign(body.begin() + static_cast<long>(start), body.end());
  book->name_formulas.push_back(f);
}

inline ScannedBook ScanWorkbookStream(const std::vector<uint8_t>& stream) {
  ScannedBook book;
  int sheet = -1;
  int supbooks = 0;
  int internal = -1;
  std::vector<std::pair<int, ExternEntry>> raw_externs;
  size_t pos = 0;
  while (pos + 4 <= stream.size()) {
    const uint16_t opcode = ScanU16(stream, pos);
    const uint16_t length = ScanU16(stream, pos + 2);
    if (pos + 4 + length > stream.size()) break;
    const std::vector<uint8_t> body(stream.begin() + static_cast<long>(pos) + 4,
                                    stream.begin() + static_cast<long>(pos) + 4 + length);
    pos += 4 + length;
    switch (opcode) {
      case 0x0809:
        if (body.size() >= 4 && ScanU16(body, 2) == 0x0010) ++sheet;
        break;
      case 0x0085: {
        std::string name;
        if (body.size() >= 8 && ScanShortString(body, 7, body[6], &name)) book.sheets.push_back(name);
        break;
      }
      case 0x01AE:
        if (body.size() == 4 && ScanU16(body, 2) == 0x0401) internal = supbooks;
        ++supbooks;
        break;
      case 0x0017:
        for (size_t i = 0; body.size() >= 2 && i < ScanU16(body, 0) && 2 + 6 * i + 6 <= body.size(); ++i) {
          const size_t at = 2 + 6 * i;
          raw_externs.push_back({ScanU16(body, at), ExternEntry{false, ScanU16(body, at + 2), ScanU16(body, at + 4)}});
        }
        break;
      case 0x0018: {
        std::string name;
        if (body.size() < 15) break;
        if ((ScanU16(body, 0) & 0x20) != 0) {
          name = "#builtin" + std::to_string(body[15 < body.size() ? 15 : 14]);
        } else if (!ScanShortString(body, 14, body[3], &name)) {
          break;
        }
        book.names.push_back({name, static_cast<int>(ScanU16(body, 8)) - 1});
        ScanNameFormula(body, &book);
        break;
      }
      case 0x0006:
      case 0x0221:
      case 0x04BC:
        if (sheet >= 0) ScanFormulaRecord(opcode, body, sheet, &book);
        break;
      default:
        break;
    }
  }
  for (auto& [supbook, entry] : raw_externs) {
    entry.internal = supbook == internal;
    book.externs.push_back(entry);
  }
  return book;
}

}  // namespace calc_test
