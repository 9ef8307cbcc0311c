/*
 * Keeps the sheet names and defined names of other workbooks and finds them again from an
 * EXTERNSHEET entry. Loading appends one book per SUPBOOK, and each name goes to the book appended
 * last, so names must arrive before the next book. A lookup goes from the entry to its supbook
 * ordinal, then to the book with that ordinal. Lookups hand out pointers, not copies, which last
 * no longer than xls_external_books_free.
 */
#include "cellarium-engine/model/XlsExternalBooks.h"

#include <cstdlib>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/util/XlsArrayInfo.h"

namespace {

const uint16_t kEmptyName[] = {0};

// Null means the index lies beyond the book's sheets; a sheet that is there but has no stored text
// gets the empty string, so callers can tell the two apart.
const uint16_t* NameOf(const xls_external_book_t& book, uint16_t index) {
  if (index >= book.sheet_count) return nullptr;
  return book.sheet_names[index] != nullptr ? book.sheet_names[index] : kEmptyName;
}

// The other workbook an EXTERNSHEET entry names, with its 1-based number; null for an entry of this
// workbook or the add-ins, or one beyond the table.
const xls_external_book_t* BookOfEntry(const xls_file* wb, uint32_t entry, uint32_t* number) {
  if (wb == nullptr || entry >= wb->extern_info.count) return nullptr;
  const xls_extern_sheet_t& e = wb->extern_sheets[entry];
  if (e.supbook == wb->internal_supbook) return nullptr;
  // Ordinals and numbers differ: with books kept for ordinals 1 and 3, an entry with supbook 3 is
  // found at i = 1 and gets number 2.
  for (uint32_t i = 0; i < wb->external_book_info.count; ++i) {
    if (wb->external_books[i].supbook != e.supbook) continue;
    *number = i + 1;
    return &wb->external_books[i];
  }
  return nullptr;
}

// Room for one more name, growing by doubling so that many names cost linear time.
BrmResult GrowNames(xls_external_book_t* book) {
  const uint32_t count = book->name_count;
  // No capacity is stored, so a count that is a power of two stands for a block that may be full.
  // Count 0 allocates 4, 1 resizes to 2, 2 to 4, 3 is left alone and 4 goes to 8; index count is
  // free each time. This holds only while names are added one by one.
  if (count != 0 && (count & (count - 1)) != 0) return NO_ERROR;
  const uint32_t capacity = count == 0 ? 4 : count * 2;
  void* grown = std::realloc(book->names, capacity * sizeof(xls_external_name_t));
  if (grown == nullptr) return generalErrMemoryError;
  book->names = static_cast<xls_external_name_t*>(grown);
  return NO_ERROR;
}

}  // namespace

BrmResult xls_external_book_add(xls_file* wb, uint16_t supbook, const uint8_t* record) {
  if (wb == nullptr || record == nullptr) return generalErrNULLPointer;
  xls_external_book_t book{};
  book.supbook = supbook;
  const BrmResult rc = xls_SUPBOOK_sheet_names(&wb->pool, record, &book.sheet_names, &book.sheet_count);
  // A damaged record is still added, since dropping it would shift the numbers of the books after
  // it.
  if (rc != NO_ERROR && rc != kBiffErrDamaged) return rc;
  const BrmResult pushed =
      xls_array_push(&wb->external_book_info, reinterpret_cast<void**>(&wb->external_books), &book);
  if (pushed == NO_ERROR) return NO_ERROR;
  // The table did not take the book, so its names are still owned here.
  for (uint16_t k = 0; k < book.sheet_count; ++k) std::free(book.sheet_names[k]);
  std::free(book.sheet_names);
  return pushed;
}

BrmResult xls_external_name_add(xls_file* wb, uint16_t supbook, const uint8_t* record) {
  if (wb == nullptr || record == nullptr) return generalErrNULLPointer;
  const uint32_t books = wb->external_book_info.count;
  if (books == 0 || wb->external_books[books - 1].supbook != supbook) return NO_ERROR;
  xls_external_book_t& book = wb->external_books[books - 1];
  if (book.name_count == 0xFFFF) return NO_ERROR;  // beyond what a name token can number
  BrmResult rc = GrowNames(&book);
  if (rc != NO_ERROR) return rc;
  xls_external_name_t name{};
  // Options, the sheet and a reserved word, then the name with an 8-bit length.
  BiffCursor c = biff_record_body(record);
  c.Skip(2);
  name.sheet = c.U16();
  if (c.ok() && c.Skip(2) && xls_STRING_len(c.data() + c.pos(), c.left(), true) != 0) {
    rc = xls_STRING_dup(&wb->pool, c.data() + c.pos(), c.left(), true, &name.text);
    if (rc != NO_ERROR && rc != kBiffErrDamaged) return rc;
  }
  // Sheet 0 stands for a name of the whole workbook. The entry is stored even without a text, so
  // that the names after it keep their 1-based index.
  if (!c.ok()) name.sheet = 0;
  book.names[book.name_count++] = name;
  return NO_ERROR;
}

void xls_external_books_free(xls_file* wb) {
  if (wb == nullptr) return;
  for (uint32_t i = 0; i < wb->external_book_info.count; ++i) {
    xls_external_book_t& book = wb->external_books[i];
    for (uint16_t k = 0; k < book.sheet_count; ++k) std::free(book.sheet_names[k]);
    std::free(book.sheet_names);
    for (uint16_t k = 0; k < book.name_count; ++k) std::free(book.names[k].text);
    std::free(book.names);
  }
  std::free(wb->external_books);
  wb->external_books = nullptr;
  // With the count back at zero a second call finds nothing to free.
  wb->external_book_info.count = 0;
}

bool xls_external_entry(const xls_file* wb, uint32_t entry) {
  uint32_t number = 0;
  return BookOfEntry(wb, entry, &number) != nullptr;
}

bool xls_external_sheets(const xls_file* wb, uint32_t entry, uint32_t* number, const uint16_t** first,
                         const uint16_t** last) {
  if (number == nullptr || first == nullptr || last == nullptr) return false;
  const xls_external_book_t* book = BookOfEntry(wb, entry, number);
  if (book == nullptr) return false;
  const xls_extern_sheet_t& e = wb->extern_sheets[entry];
  *first = NameOf(*book, e.first_index);
  *last = NameOf(*book, e.last_index);
  return *first != nullptr && *last != nullptr;
}

bool xls_external_name(const xls_file* wb, uint32_t entry, uint16_t index, uint32_t* number, const uint16_t** sheet,
                       const uint16_t** text) {
  if (number == nullptr || sheet == nullptr || text == nullptr) return false;
  const xls_external_book_t* book = BookOfEntry(wb, entry, number);
  if (book == nullptr || index == 0 || index > book->name_count) return false;
  // Both numbers count from 1: index 1 reads names[0], and a name whose sheet is 2 belongs to
  // sheet_names[1].
  const xls_external_name_t& name = book->names[index - 1];
  if (name.text == nullptr) return false;
  *sheet = name.sheet != 0 ? NameOf(*book, static_cast<uint16_t>(name.sheet - 1)) : nullptr;
  *text = name.text;
  return true;
}
