// Untrusted formula tokens through the reader, and whatever it accepts through the writer and back,
// and through the evaluator over a small sheet of numbers, texts, booleans, errors and gaps.
// Input: a context byte (bits 0-1 choose the record kind, bit 2 the chart flag), the token length
// (16-bit), then the tokens and the extra data. What the writer produces must read back, and writing
// that again must give the same bytes. The tree is also printed as typed text and parsed back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/calc/ExprEval.h"
#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"
#include "cellarium-engine/calc/tests/FormulaTokenHarness.h"

namespace {

constexpr uint32_t kContexts[] = {XLS_WRITE_CELL, XLS_WRITE_ARRAY, XLS_WRITE_SHARED, XLS_WRITE_NAME_OR_CHART};

struct Book {
  calc_test::FakeBook book;
  Book() {
    book.AddSheet("Sheet1");
    book.AddSheet("Sheet2");
    book.AddExtern({true, 0, 0});
    book.AddExtern({true, 1, 1});
    book.AddExtern({true, 0, 1});
    book.AddExtern({true, 0xFFFE, 0xFFFE});
    book.AddExtern({false, 0, 0});
    book.AddExtern({true, 7, 7});
    book.AddName("Rate");
    book.AddName("Total");
    calc_test::TokenReading reading;
    xls_packed_expr_t one{};
    if (reading.Read(book, {0x1E, 1, 0}, nullptr, &one) == NO_ERROR) {
      book.AddShared(nullptr, 0, 0, false, one);
    }
  }
};

// Printing never fails on a tree the reader built, other than for room; what it prints parses
// without a failure of the parser itself (a syntax error is an answer).
void PrintAndParse(const calc_test::FakeBook& book, const xls_packed_expr_t* packed, int32_t row, int32_t column) {
  uint16_t* text = nullptr;
  const BrmResult rc = xls_expr_to_input_str(book.SheetAt(0), row, column, packed, &text, nullptr);
  if (rc == generalErrMemoryError) return;
  // Only an empty tree (tokens that hold no operand at all) has nothing to print.
  if (rc == generalErrNULLPointer && packed->count == 0) return;
  if (rc != NO_ERROR || text == nullptr || text[0] == 0) abort();
  const bool array = text[0] == '{';
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  if (array) text[length - 1] = 0;
  const xls_parser_workbook view = book.ParserView();
  xls_parser_error_t error{};
  calc_test::PackedTree again;
  const BrmResult parsed = xls_parser(text + (array ? 2 : 1), nullptr, &view, book.SheetAt(0), column, row, &error,
                                      &again.expr);
  free(text);
  if (parsed != NO_ERROR && parsed != generalErrMemoryError) abort();
}

// Cells A1:F8 of both sheets: a mix of every kind of value, and some left missing.
struct Cells {
  eval_test::CellStore store;
  explicit Cells(const calc_test::FakeBook& book) {
    store.order = {book.SheetAt(0), book.SheetAt(1)};
    for (size_t s = 0; s < 2; ++s) {
      for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 6; ++column) {
          const int kind = (row * 6 + column + static_cast<int>(s)) % 7;
          xls_sheet_t* sheet = book.SheetAt(s);
          if (kind == 0 || kind == 1) {
            store.PutNumber(sheet, row, column, (row - 3) * 2.5 + column);
          } else if (kind == 2) {
            store.PutText(sheet, row, column, column % 2 == 0 ? "abc" : "12");
          } else if (kind == 3) {
            xls_value_bool(store.Put(sheet, row, column), row % 2);
          } else if (kind == 4) {
            xls_value_error(store.Put(sheet, row, column), row % 2 == 0 ? BIFF_ERR_DIV0 : BIFF_ERR_NA);
          } else if (kind == 5) {
            store.PutNumber(sheet, row, column, 1e300 * (row - 4));
          }
        }
      }
    }
  }
};

// Every reading evaluates: whatever the tree, the evaluator ends with a value and frees it.
void Evaluate(Cells* cells, xls_sheet_t* sheet, const xls_packed_expr_t* expr) {
  const xls_expr_t* root = expr_root_expr(expr);
  if (root == nullptr) return;
  xls_recalc_env env = cells->store.Env(sheet, 17, 3);
  // The used area lets whole-column ranges cost only the cells there are, as in a workbook.
  env.used_area = [](void*, xls_sheet_t*, cell_rect_t* area) { *area = cell_rect_t{0, 0, 7, 5}; };
  xls_value_t result{};
  const BrmResult rc = expr_eval_node(&env, expr, root, &result, 0);
  if (rc != NO_ERROR && rc != generalErrMemoryError) abort();
  if (env.depth != 0 || env.name_depth != 0 || env.names != nullptr) abort();
  xls_free_value(&result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Book* fixture = new Book();
  static calc_test::TokenReading* reading = new calc_test::TokenReading();
  if (size < 3) return 0;
  const uint32_t context = kContexts[data[0] & 3];
  const int chart = (data[0] >> 2) & 1;
  const std::vector<uint8_t> bytes(data + 3, data + size);
  const uint32_t token_length = static_cast<uint32_t>(data[1] | (data[2] << 8));
  const biff_formula cell = calc_test::FormulaAt(17, 3);
  const biff_formula* at = context == XLS_WRITE_SHARED ? nullptr : &cell;

  calc_test::PackedTree first;
  if (reading->Read(fixture->book, nullptr, bytes, token_length, at, &first.expr) != NO_ERROR) return 0;
  PrintAndParse(fixture->book, &first.expr, 17, 3);
  static Cells* cells = new Cells(fixture->book);
  Evaluate(cells, fixture->book.SheetAt(0), &first.expr);
  std::vector<uint8_t> written;
  uint32_t written_length = 0;
  const BrmResult rc =
      calc_test::WriteTokens(fixture->book, nullptr, 17, 3, &first.expr, context, chart, &written, &written_length);
  if (rc == generalErrUnknownError) return 0;  // more than a record holds
  if (rc != NO_ERROR) abort();

  calc_test::PackedTree second;
  if (reading->Read(fixture->book, nullptr, written, written_length, at, &second.expr) != NO_ERROR) abort();
  std::vector<uint8_t> again;
  uint32_t again_length = 0;
  if (calc_test::WriteTokens(fixture->book, nullptr, 17, 3, &second.expr, context, chart, &again, &again_length) !=
      NO_ERROR) {
    abort();
  }
  if (again != written || again_length != written_length) abort();
  return 0;
}
