#include "cellarium-engine/model/XlsExternalBooks.h"

#include <cstdlib>

#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/util/XlsArrayInfo.h"

namespace {

const uint16_t kEmptyName[] = {0};

const uint16_t* NameOf(const xls_external_book_t& book, uint16_t index) {
  if (index >= book.sheet_count) return nullptr;
  return book.sheet_names[index] != nullptr ? book.sheet_names[index] : kEmptyName;
}

}  // namespace

BrmResult xls_external_book_add(xls_file* wb, uint16_t supbook, const uint8_t* record) {
  if (wb == nullptr || record == nullptr) return generalErrNULLPointer;
  xls_external_book_t book{};
  book.supbook = supbook;
  const BrmResult rc = xls_SUPBOOK_sheet_names(&wb->pool, record, &book.sheet_names, &book.sheet_count);
  if (rc != NO_ERROR && rc != kBiffErrDamaged) return rc;
  const BrmResult pushed =
      xls_array_push(&wb->external_book_info, reinterpret_cast<void**>(&wb->external_books), &book);
  if (pushed == NO_ERROR) return NO_ERROR;
  for (uint16_t k = 0; k < book.sheet_count; ++k) std::free(book.sheet_names[k]);
  std::free(book.sheet_names);
  return pushed;
}

void xls_external_books_free(xls_file* wb) {
  if (wb == nullptr) return;
  for (uint32_t i = 0; i < wb->external_book_info.count; ++i) {
    xls_external_book_t& book = wb->external_books[i];
    for (uint16_t k = 0; k < book.sheet_count; ++k) std::free(book.sheet_names[k]);
    std::free(book.sheet_names);
  }
  std::free(wb->external_books);
  wb->external_books = nullptr;
  wb->external_book_info.count = 0;
}

bool xls_external_sheets(const xls_file* wb, uint32_t entry, uint32_t* number, const uint16_t** first,
                         const uint16_t** last) {
  if (wb == nullptr || number == nullptr || first == nullptr || last == nullptr) return false;
  if (entry >= wb->extern_info.count) return false;
  const xls_extern_sheet_t& e = wb->extern_sheets[entry];
  if (e.supbook == wb->internal_supbook) return false;
  for (uint32_t i = 0; i < wb->external_book_info.count; ++i) {
    const xls_external_book_t& book = wb->external_books[i];
    if (book.supbook != e.supbook) continue;
    *first = NameOf(book, e.first_index);
    *last = NameOf(book, e.last_index);
    *number = i + 1;
    return *first != nullptr && *last != nullptr;
  }
  return false;
}
