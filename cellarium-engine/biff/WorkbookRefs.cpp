/*
 * Record readers append to two growing arrays, one of sheet references and one of defined names,
 * and lookups then find entries by position, by sheets or by text. Positions matter because
 * formulas refer to entries by number, so a name that cannot be decoded still takes its place.
 * SUPBOOK records must be read before EXTERNSHEET, which needs to know the internal one to turn
 * sheet indexes into sheets. The formula reader gets at both arrays through a set of callbacks,
 * and reading a NAME record uses such callbacks itself.
 */
#include "cellarium-engine/biff/WorkbookRefs.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// The position in this array is the built-in name's number, so the order must stay as it is:
// Print_Area is 6, Print_Titles 7.
const char* const kBuiltInNameTexts[kBuiltInNames] = {
    "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract",  "Database",   "Criteria",        "Print_Area",
    "Print_Titles",     "Recorder",  "Data_Form",  "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "FilterDatabase",
};

struct BuiltInTexts {
  // 20 units hold the longest text, Consolidate_Area, with its 16 characters and the terminator; a
  // longer name would need a wider row.
  uint16_t text[kBuiltInNames][20];
  BuiltInTexts() {
    for (unsigned k = 0; k < kBuiltInNames; ++k) {
      size_t n = std::strlen(kBuiltInNameTexts[k]);
      // Up to and including n, so the terminating zero is copied too.
      for (size_t i = 0; i <= n; ++i) text[k][i] = static_cast<uint8_t>(kBuiltInNameTexts[k][i]);
    }
  }
};

// The names as UCS-2, made on first use.
const uint16_t* BuiltInText(unsigned code) {
  static const BuiltInTexts texts;
  return code < kBuiltInNames ? texts.text[code] : nullptr;
}

xls_externsheet_entry* Entries(const xls_externsheets* table) {
  return static_cast<xls_externsheet_entry*>(table->entries.data);
}

xls_defined_name* Names(const xls_defined_names* names) { return static_cast<xls_defined_name*>(names->entries.data); }

// The sheet names of a SUPBOOK of another workbook: after its count and address, at most count
// names, up to the first that does not fit in the record. each(bytes, available) sees every one.
template <typename Each>
BrmResult WalkSheetNames(const uint8_t* record, Each each) {
  BiffCursor c = biff_record_body(record);
  const uint16_t sheets = c.U16();
  uint32_t size = c.ok() ? xls_STRING_len(c.data() + c.pos(), c.left(), false) : 0;
  if (size == 0) return kBiffErrDamaged;
  c.Skip(size);
  for (uint16_t k = 0; k < sheets && c.left() > 0; ++k) {
    size = xls_STRING_len(c.data() + c.pos(), c.left(), false);
    if (size == 0) break;
    BrmResult rc = each(c.data() + c.pos(), c.left());
    if (rc != NO_ERROR) return rc;
    c.Skip(size);
  }
  return NO_ERROR;
}

}  // namespace

// Overwrites the table without freeing anything, so one that owns entries must go through
// xls_externsheets_free. The internal SUPBOOK starts as kNoSupbook because 0 is a valid SUPBOOK
// number.
void xls_externsheets_init(xls_externsheets* table) {
  *table = xls_externsheets{};
  table->entries.element_size = sizeof(xls_externsheet_entry);
  table->internal_supbook = kNoSupbook;
}

// Leaves an empty, initialized table that can be filled or freed again.
void xls_externsheets_free(xls_externsheets* table) {
  if (!table) return;
  std::free(table->entries.data);
  xls_externsheets_init(table);
}

BrmResult xls_externsheet_readref(const xls_externsheets* table, uint32_t entry, xls_sheet_t** first,
                                  xls_sheet_t** last) {
  if (!table || !first || !last) return generalErrNULLPointer;
  if (entry >= table->entries.count) return generalErrUnknownError;
  const xls_externsheet_entry& e = Entries(table)[entry];
  // The sheet pointers of another workbook's entry were never set, so they are not handed out. On
  // any error first and last stay untouched.
  if (e.supbook != table->internal_supbook) return kBiffErrExternalWorkbook;
  *first = e.first;
  *last = e.last;
  return NO_ERROR;
}

BrmResult xls_externsheet_refindex(const xls_externsheets* table, xls_sheet_t* first, xls_sheet_t* last,
                                   uint16_t* entry) {
  if (!table || !entry) return generalErrNULLPointer;
  // The bound on k keeps the result within the 16 bits of entry.
  for (uint32_t k = 0; k < table->entries.count && k <= 0xFFFF; ++k) {
    const xls_externsheet_entry& e = Entries(table)[k];
    if (e.supbook == table->internal_supbook && e.first == first && e.last == last) {
      *entry = static_cast<uint16_t>(k);
      return NO_ERROR;
    }
  }
  return generalErrUnknownError;
}

BrmResult xls_externsheet_addref(xls_externsheets* table, xls_sheet_t* first, xls_sheet_t* last) {
  if (!table) return generalErrNULLPointer;
  uint16_t supbook = table->internal_supbook;
  if (supbook == kNoSupbook) {
    if (table->entries.count) return NO_ERROR;
    // With no internal SUPBOOK yet, the new one takes the number after those read: after two
    // SUPBOOKs, numbered 0 and 1, it becomes 2.
    supbook = table->supbook_count;
  }
  uint16_t existing = 0;
  if (table->internal_supbook != kNoSupbook && xls_externsheet_refindex(table, first, last, &existing) == NO_ERROR)
    return NO_ERROR;
  // The last index that can be added is 0xFFFE, which still fits the 16-bit entry number.
  if (table->entries.count >= 0xFFFF) return generalErrUnknownError;
  xls_externsheet_entry e{supbook, 0, 0, first, last};
  BrmResult rc = xls_array_push(&table->entries, &table->entries.data, &e);
  if (rc != NO_ERROR) return rc;
  // The flag and the internal SUPBOOK change only after the push worked, so a failed push leaves
  // both as they were.
  table->flags |= kExternsheetMustWrite;
  table->internal_supbook = supbook;
  return NO_ERROR;
}

void xls_defined_names_init(xls_defined_names* names) {
  *names = xls_defined_names{};
  names->entries.element_size = sizeof(xls_defined_name);
}

void xls_defined_names_free(xls_defined_names* names) {
  if (!names) return;
  // Each entry owns its text and its expression tree, so they go before the array that holds them.
  // An undecoded entry has a null text, which free accepts.
  for (uint32_t k = 0; k < names->entries.count; ++k) {
    xls_defined_name& n = Names(names)[k];
    std::free(n.named.text);
    expr_free(&n.named.expr, 1);
  }
  std::free(names->entries.data);
  xls_defined_names_init(names);
}

// The result points into the table's own array: the caller must not free it, and it ends with the
// table.
xls_expr_named_t* xls_named_get_by_name(const xls_defined_names* names, const uint16_t* text, uint32_t* index) {
  if (!names || !text) return nullptr;
  for (uint32_t k = 0; k < names->entries.count; ++k) {
    xls_defined_name& n = Names(names)[k];
    // Undecoded entries are passed over but still count in the position: a match right after one
    // undecoded entry gets index 2. A decoded name may also lack a text, when its built-in number
    // is beyond the table.
    if (n.decoded && n.named.text && ucs2_cmpi(n.named.text, text) == 0) {
      if (index) *index = k + 1;
      return &n.named;
    }
  }
  return nullptr;
}

xls_expr_named_t* xls_named_get_by_index(const xls_defined_names* names, uint32_t index) {
  if (!names || index < 1 || index > names->entries.count) return nullptr;
  xls_defined_name& n = Names(names)[index - 1];
  return n.decoded ? &n.named : nullptr;
}

BrmResult get_built_in_name_string(const uint16_t* text, uint8_t out[2]) {
  if (!text || !out) return generalErrNULLPointer;
  for (unsigned k = 0; k < kBuiltInNames; ++k) {
    // Case matters here, unlike in xls_named_get_by_name. Print_Area gives the bytes 6 and 0.
    if (ucs2_cmp(text, BuiltInText(k)) == 0) {
      out[0] = static_cast<uint8_t>(k);
      out[1] = 0;
      return NO_ERROR;
    }
  }
  return generalErrUnknownError;
}

// The text lives in static storage; a caller that wants to own it must copy it, as xls_read_NAME
// does.
const uint16_t* xls_built_in_name_text(unsigned code) { return BuiltInText(code); }

BrmResult xls_read_SUPBOOK(const uint8_t* record, xls_externsheets* table, uint16_t* sheet_count) {
  if (!record || !table || !sheet_count) return generalErrNULLPointer;
  *sheet_count = 0;
  BiffCursor c = biff_record_body(record);
  uint16_t sheets = c.U16();
  uint16_t mark = c.U16();
  if (!c.ok()) return kBiffErrDamaged;
  uint16_t ordinal = table->supbook_count;
  // Numbers thus end at 0xFFFE, and no SUPBOOK can get kNoSupbook as its number.
  if (table->supbook_count == 0xFFFF) return kBiffErrDamaged;
  // Counted before the kind is known, so SUPBOOKs of other workbooks use up a number too and the
  // numbers in EXTERNSHEET entries stay right.
  ++table->supbook_count;
  // The body size is tested with the mark, because in a record of another workbook the same two
  // bytes begin the address.
  if (c.size() == 4 && mark == kInternalSupbookMark) {
    if (table->internal_supbook == kNoSupbook) table->internal_supbook = ordinal;
    *sheet_count = sheets;
    return NO_ERROR;
  }
  // Another workbook: its address, then at most as many sheet names as the record holds.
  uint16_t names = 0;
  BrmResult rc = WalkSheetNames(record, [&names](const uint8_t*, size_t) {
    ++names;
    return NO_ERROR;
  });
  *sheet_count = names;
  return rc;
}

BrmResult xls_SUPBOOK_sheet_names(const xls_pool* pool, const uint8_t* record, uint16_t*** names, uint16_t* count) {
  if (!pool || !record || !names || !count) return generalErrNULLPointer;
  *names = nullptr;
  *count = 0;
  uint16_t total = 0;
  // The first walk only counts, which gives the size of the array; the second fills it.
  BrmResult rc = WalkSheetNames(record, [&total](const uint8_t*, size_t) {
    ++total;
    return NO_ERROR;
  });
  if (rc != NO_ERROR || total == 0) return rc;
  // Zeroed, so that a slot whose copy fails before being set can still be passed to free.
  auto* taken = static_cast<uint16_t**>(std::calloc(total, sizeof(uint16_t*)));
  if (taken == nullptr) return generalErrMemoryError;
  uint16_t n = 0;
  rc = WalkSheetNames(record, [&](const uint8_t* bytes, size_t available) {
    return xls_STRING_dup(pool, bytes, available, false, &taken[n++]);
  });
  if (rc != NO_ERROR) {
    // n was already advanced for the copy that failed, so its slot is included.
    for (uint16_t k = 0; k < n; ++k) std::free(taken[k]);
    std::free(taken);
    return rc;
  }
  *names = taken;
  *count = total;
  return NO_ERROR;
}

BrmResult xls_read_EXTERNSHEET(const uint8_t* record, xls_externsheets* table, xls_sheet_t* const* sheets,
                               uint32_t sheet_count) {
  if (!record || !table) return generalErrNULLPointer;
  BiffCursor c = biff_record_body(record);
  uint16_t count = c.U16();
  // Each entry takes 6 bytes, and all are checked at once, so nothing is appended from a record
  // that is too short.
  if (!c.Need(size_t(count) * 6)) return kBiffErrDamaged;
  for (uint16_t k = 0; k < count; ++k) {
    xls_externsheet_entry e{};
    e.supbook = c.U16();
    e.first_index = c.U16();
    e.last_index = c.U16();
    // Entries of other SUPBOOKs keep only their raw indexes, with null sheets. The comparison
    // depends on internal_supbook being set by then.
    if (e.supbook == table->internal_supbook) {
      if (e.first_index == 0xFFFF) {
        e.first = e.last = XLS_SHEET_DELETED;
      } else if (e.first_index == 0xFFFE) {
        e.first = e.last = XLS_SHEET_WORKBOOK;
      } else if (!sheets || e.first_index >= sheet_count || e.last_index >= sheet_count) {
        e.first = e.last = XLS_SHEET_DELETED;
      } else {
        e.first = sheets[e.first_index];
        e.last = sheets[e.last_index];
      }
    }
    BrmResult rc = xls_array_push(&table->entries, &table->entries.data, &e);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult xls_read_NAME(const xls_name_reader* reader, const uint8_t* record, uint32_t record_offset,
                        xls_defined_names* names) {
  if (!reader || !record || !names) return generalErrNULLPointer;
  BiffCursor c = biff_record_body(record);
  uint16_t options = c.U16();
  c.Skip(1);
  uint8_t name_length = c.U8();
  uint16_t formula_length = c.U16();
  c.Skip(2);
  uint16_t itab = c.U16();
  c.Skip(4);
  if (!c.ok()) return kBiffErrDamaged;
  xls_defined_name entry{};
  entry.record_offset = record_offset;
  entry.named.options = options;
  // Nothing to decode, but the entry is appended with its options and record offset, so the names
  // after it keep their 1-based index. It owns no memory yet.
  if (name_length == 0 || formula_length == 0)
    return xls_array_push(&names->entries, &names->entries.data, &entry);
  if ((options & kNameBuiltIn) && name_length != 1) return kBiffErrStringIndex;
  // itab is 1-based and 0 means no sheet: with 3 sheets, 3 selects sheets[2] and 4 is refused. The
  // check guards the array access below.
  if (itab && (!reader->sheets || itab > reader->sheet_count)) return kBiffErrDamaged;

  // The name: an option byte and the characters; then the formula, which must lie in the record.
  uint8_t option = c.U8();
  // Bit 0 of the option byte chooses two bytes per character: a name of 5 characters then takes 10
  // bytes, otherwise 5.
  unsigned width = (option & 1) ? 2 : 1;
  size_t characters_at = c.pos();
  if (!c.Skip(size_t(name_length) * width) || !c.Need(formula_length)) return kBiffErrDamaged;
  if (options & kNameBuiltIn) {
    // A copy of the cursor goes back for the character, so c itself stays at the start of the
    // formula.
    BiffCursor name = c;
    name.Seek(characters_at);
    unsigned code = width == 2 ? name.U16() : name.U8();
    const uint16_t* text = xls_built_in_name_text(code);
    // A number beyond the table is no error; the name is then kept without a text.
    if (text && !(entry.named.text = ucs2_dup(text))) return generalErrMemoryError;
  } else {
    entry.named.text = static_cast<uint16_t*>(std::malloc((size_t(name_length) + 1) * sizeof(uint16_t)));
    if (!entry.named.text) return generalErrMemoryError;
    uint32_t total = 0;
    // Starts one byte before the characters, at the option byte, hence the extra 1 in the size.
    BrmResult rc = xls_read_string_without_len(c.data() + characters_at - 1, size_t(name_length) * width + 1,
                                               name_length, entry.named.text, &total);
    if (rc != NO_ERROR) {
      std::free(entry.named.text);
      return rc;
    }
  }
  entry.named.sheet = itab ? reader->sheets[itab - 1] : nullptr;
  int unsupported = 0;
  BrmResult rc = expr_read_formula(reader->links, entry.named.sheet, c.data() + c.pos(), formula_length, c.left(),
                                   nullptr, reader->scratch, nullptr, &entry.named.expr, reader->stack, &unsupported);
  // The formula reader can report an unsupported formula by its result or by the flag beside
  // NO_ERROR. Either way the name becomes an undecoded entry and reading goes on.
  if (rc == kExprErrUnsupportedFormula || (rc == NO_ERROR && unsupported)) {
    expr_free(&entry.named.expr, 1);
    std::free(entry.named.text);
    // Clears the pointers just freed, which xls_defined_names_free would otherwise free again.
    entry.named = xls_expr_named_t{};
    entry.named.options = options;
    return xls_array_push(&names->entries, &names->entries.data, &entry);
  }
  if (rc == NO_ERROR) {
    // Set before the push, which stores the entry as it is now. After a successful push the table
    // owns the text and the expression.
    entry.decoded = 1;
    rc = xls_array_push(&names->entries, &names->entries.data, &entry);
  }
  if (rc != NO_ERROR) {
    expr_free(&entry.named.expr, 1);
    std::free(entry.named.text);
  }
  return rc;
}

namespace {

xls_expr_named_t* LinkNamed(void* context, uint16_t index) {
  return xls_named_get_by_index(static_cast<xls_workbook_refs*>(context)->names, index);
}
BrmResult LinkReadref(void* context, uint16_t entry, xls_sheet_t** first, xls_sheet_t** last) {
  return xls_externsheet_readref(static_cast<xls_workbook_refs*>(context)->externsheets, entry, first, last);
}
BrmResult LinkRefindex(void* context, xls_sheet_t* first, xls_sheet_t* last, uint16_t* entry) {
  return xls_externsheet_refindex(static_cast<xls_workbook_refs*>(context)->externsheets, first, last, entry);
}
xls_shared_expr* LinkShared(void* context, const xls_apos_sheet* cell) {
  auto* refs = static_cast<xls_workbook_refs*>(context);
  // The lookup is optional; without one, no cell has a shared formula.
  return refs->shared_expr_get ? refs->shared_expr_get(refs->shared_context, cell) : nullptr;
}

}  // namespace

// The links keep refs as their context, so refs and the tables it points to must outlive them.
void xls_refs_links(xls_workbook_refs* refs, xls_formula_links* links) {
  *links = xls_formula_links{refs, LinkNamed, LinkReadref, LinkRefindex, LinkShared};
}

// Only the anchor cell itself matches, not other cells the formula covers. The sheet is not
// compared, so the list must belong to the cell's sheet.
xls_shared_expr* xls_shared_expr_find(xls_shared_expr* const* list, uint32_t count, const xls_apos_sheet* cell) {
  if (!list || !cell) return nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    xls_shared_expr* s = list[k];
    // The list may have empty slots.
    if (!s) continue;
    const xls_apos& anchor = (s->flags & XLS_SHARED_IS_ARRAY) ? s->array_anchor : s->shared_anchor;
    if (anchor.row == cell->pos.row && anchor.column == cell->pos.column) return s;
  }
  return nullptr;
}
