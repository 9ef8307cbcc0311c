// Untrusted formula tokens through the reader, and whatever it accepts through the writer and back.
// Input: a context byte (bits 0-1 choose the record kind, bit 2 the chart flag), the token length
// (16-bit), then the tokens and the extra data. What the writer produces must read back, and writing
// that again must give the same bytes. The tree is also printed as typed text and parsed back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/FormulaTokens.h"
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
