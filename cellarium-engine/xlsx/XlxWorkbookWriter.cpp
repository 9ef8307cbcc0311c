// The workbook part (book views, sheet list, defined names regenerated; everything else of the old
// part copied) and the shared-strings part (old strings copied whole, new ones as plain text).
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxStringTable.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

const char kMainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelationshipNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Workbook children that follow definedNames in the schema.
const char* const kAfterDefinedNames[] = {"calcPr",    "oleSize",        "customWorkbookViews", "pivotCaches",
                                          "smartTagPr", "smartTagTypes", "webPublishing",       "fileRecoveryPr",
                                          "webPublishObjects", "extLst", nullptr};

struct OldPart {
  cel_xlx_part_context context;
  DXMLTokenizer* tokenizer;
  DXMLTokenizerItem item;
  cel_xlx_main_prefix prefix;  // the one the old part gives the spreadsheet vocabulary
};

BrmResult Next(OldPart* old) {
  const unsigned parsed = old->tokenizer->ParseItem(&old->item);
  return parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
}

bool IsTag(const DXMLTokenizerItem& item) {
  return item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
}

// Whether the item read is the tag of the spreadsheet vocabulary's element name.
bool IsOld(const OldPart* old, const char* name) {
  return IsTag(old->item) && cel_xlx_is_main(old->item, old->prefix, name);
}

// Copies items up to and including the start tag of the root element name, and reads the prefix the
// root gives the spreadsheet vocabulary.
BrmResult CopyToRoot(cel_xlx_writer_t* w, OldPart* old, const char* root) {
  for (;;) {
    BrmResult rc = Next(old);
    if (rc != NO_ERROR) return rc;
    if (IsTag(old->item) && xml_is_local(old->item, root)) {
      return cel_xlx_write_main_root(&old->item, true, &old->prefix, &w->builder);
    }
    rc = cel_xlx_copy_element(old->tokenizer, &old->item, w, &w->builder, nullptr);
    if (rc != NO_ERROR) return rc;
  }
}

// Copies what follows the root's end tag.
BrmResult CopyRest(cel_xlx_writer_t* w, OldPart* old) {
  for (;;) {
    const BrmResult rc = Next(old);
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc == NO_ERROR) {
      const BrmResult written = cel_xlx_copy_element(old->tokenizer, &old->item, w, &w->builder, nullptr);
      if (written != NO_ERROR) return written;
      continue;
    }
    return rc;
  }
}

BrmResult SkipOld(OldPart* old) {
  if (old->item.type != xmlItemStartTag) return NO_ERROR;
  const unsigned skipped = old->tokenizer->SkipElement(nullptr, nullptr);
  return skipped == xmlTokenizerEndOfInput ? generalErrItemNotFound : skipped;
}

// --- book views ----------------------------------------------------------------------------------

BrmResult WriteViewFromModel(cel_xlx_writer_t* w, xls_file* wb) {
  cel_sheet_cache_t* active = cel_wb_active_sheet(wb);
  int32_t index = 0;
  for (uint32_t k = 0; active != nullptr && k < cel_wb_sheet_count(wb); ++k) {
    if (cel_wb_sheet(wb, k) == active) index = static_cast<int32_t>(k);
  }
  cel_xlx_attr_int tab{"activeTab", index, 0};
  return cel_xlx_write_tag(&w->builder, true, "workbookView", "%D", &tab);
}

// A workbookView keeps every attribute and child; activeTab and firstSheet follow the model.
BrmResult WriteBookViews(cel_xlx_writer_t* w, xls_file* wb, OldPart* old) {
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, "<bookViews>");
  if (rc != NO_ERROR) return rc;
  if (old == nullptr || old->item.type != xmlItemStartTag) {
    rc = WriteViewFromModel(w, wb);
    if (rc == NO_ERROR && old != nullptr) rc = SkipOld(old);
    return rc == NO_ERROR ? sb_add(b, "</bookViews>") : rc;
  }
  cel_sheet_cache_t* active = cel_wb_active_sheet(wb);
  uint32_t index = 0;
  for (uint32_t k = 0; active != nullptr && k < cel_wb_sheet_count(wb); ++k) {
    if (cel_wb_sheet(wb, k) == active) index = k;
  }
  char tab[12];
  char first[12];
  brm_printf_int32(tab, static_cast<int32_t>(index));
  const uint32_t first_sheet = cel_cache_get(wb)->first_sheet;
  brm_printf_int32(first, static_cast<int32_t>(first_sheet < cel_wb_sheet_count(wb) ? first_sheet : 0));
  const int32_t depth = old->item.depth;
  for (;;) {
    rc = Next(old);
    if (rc != NO_ERROR) return rc;
    if (old->item.type == xmlItemEndTag && old->item.depth <= depth) break;
    cel_xlx_replacement replacements[] = {{"activeTab", tab}, {"firstSheet", first}, {nullptr, nullptr}};
    const bool view = IsOld(old, "workbookView");
    rc = cel_xlx_copy_element(old->tokenizer, &old->item, w, b, view ? replacements : nullptr);
    if (rc != NO_ERROR) return rc;
  }
  return sb_add(b, "</bookViews>");
}

// --- sheets -------------------------------------------------------------------------------------

struct OldSheetId {
  char relationship_id[49];
  int32_t sheet_id;
  bool taken;  // by a sheet written: sheets listed without a part share the empty id
};

// The sheetId each relationship id had in the old sheet list: a saved workbook keeps its ids.
BrmResult ReadOldSheetIds(OldPart* old, xls_array* ids) {
  if (old == nullptr || old->item.type != xmlItemStartTag) return old == nullptr ? NO_ERROR : SkipOld(old);
  const int32_t depth = old->item.depth;
  for (;;) {
    BrmResult rc = Next(old);
    if (rc != NO_ERROR) return rc;
    if (old->item.type == xmlItemEndTag && old->item.depth <= depth) return NO_ERROR;
    if (!IsOld(old, "sheet")) continue;
    const char* id = cel_xlx_relationship_id(&old->item);
    uint32_t sheet_id = 0;
    if (id == nullptr || std::strlen(id) >= sizeof(OldSheetId::relationship_id) ||
        cel_xlx_get_uint_attribute(&old->item, "sheetId", &sheet_id) != NO_ERROR || sheet_id > INT32_MAX) {
      continue;
    }
    OldSheetId entry{};
    std::strcpy(entry.relationship_id, id);
    entry.sheet_id = static_cast<int32_t>(sheet_id);
    rc = xls_array_insert(ids, ids->count, &entry);
    if (rc != NO_ERROR) return rc;
  }
}

const cel_xlx_plan_entry_t* SheetEntry(cel_xlx_writer_t* w, uint32_t id) {
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    const bool sheet_kind = entry->kind == XLX_PART_WORKSHEET || entry->kind == XLX_PART_CHARTSHEET ||
                            entry->kind == XLX_PART_DIALOGSHEET;
    if (sheet_kind && entry->sheet == id && entry->action != cel_xlx_action_omit) return entry;
  }
  return nullptr;
}

// The sheet's relationship id: the plan's for a part it writes, else the one read. Only a sheet of
// another kind than worksheet and chart sheet may have none: the package listed it without a part.
BrmResult SheetRelationship(cel_xlx_writer_t* w, const cel_sheet_cache_t* sheet, const cel_xlx_plan_entry_t** entry,
                            const char** relationship) {
  auto* ident = sheet == nullptr ? nullptr : static_cast<cel_sheet_ident_t*>(sheet->ident);
  if (ident == nullptr) return generalErrUnknownError;
  *entry = SheetEntry(w, ident->id);
  *relationship = *entry != nullptr && (*entry)->relationship_id != nullptr ? (*entry)->relationship_id
                                                                           : ident->relationship_id;
  const bool partless = sheet->type != 0 && sheet->type != 2 && *entry == nullptr;
  return (*relationship)[0] == 0 && !partless ? generalErrUnknownError : NO_ERROR;
}

// The sheetId the old list gave the sheet's relationship id, each taken once; 0 when none.
int32_t OldSheetIdOf(xls_array* old_ids, const cel_sheet_ident_t* ident, const cel_xlx_plan_entry_t* entry) {
  if (entry != nullptr && entry->action == cel_xlx_action_new) return 0;
  for (uint32_t k = 0; k < old_ids->count; ++k) {
    auto* o = static_cast<OldSheetId*>(xls_array_slot(old_ids, k));
    if (o->taken || std::strcmp(o->relationship_id, ident->relationship_id) != 0) continue;
    o->taken = true;
    return o->sheet_id;
  }
  return 0;
}

BrmResult WriteSheetList(cel_xlx_writer_t* w, xls_file* wb, xls_array* old_ids) {
  int32_t next_id = 1;
  for (uint32_t k = 0; k < old_ids->count; ++k) {
    const int32_t id = static_cast<OldSheetId*>(xls_array_slot(old_ids, k))->sheet_id;
    if (id >= next_id) next_id = id + 1;
  }
  BrmResult rc = sb_add(&w->builder, "<sheets>");
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t s = 0; rc == NO_ERROR && s < count; ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    const cel_xlx_plan_entry_t* entry = nullptr;
    const char* relationship = nullptr;
    rc = SheetRelationship(w, sheet, &entry, &relationship);
    if (rc != NO_ERROR) return rc;
    int32_t sheet_id = OldSheetIdOf(old_ids, static_cast<cel_sheet_ident_t*>(sheet->ident), entry);
    if (sheet_id == 0) sheet_id = next_id++;
    brm_stack_str_t utf8;
    brm_stack_str_t name;
    brm_stack_init(&utf8);
    brm_stack_init(&name);
    rc = cel_xlx_utf16_to_stack(sheet->name, &utf8);
    if (rc == NO_ERROR) rc = cel_xlx_escape_text(brm_stack_utf8(&utf8), &name);
    cel_xlx_attr_text a_name{"name", brm_stack_utf8(&name), nullptr};
    cel_xlx_attr_int a_id{"sheetId", sheet_id, 0};
    cel_xlx_attr_text a_state{"state", sheet->state == 2 ? "veryHidden" : "hidden", nullptr};
    cel_xlx_attr_text a_rel{"r:id", relationship, nullptr};
    if (rc == NO_ERROR && sheet->state == 0) {
      rc = cel_xlx_write_tag(&w->builder, true, "sheet", "%s%d%s", &a_name, &a_id, &a_rel);
    } else if (rc == NO_ERROR) {
      rc = cel_xlx_write_tag(&w->builder, true, "sheet", "%s%d%s%s", &a_name, &a_id, &a_state, &a_rel);
    }
    brm_stack_free(&utf8);
    brm_stack_free(&name);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, &w->builder);
  }
  return rc == NO_ERROR ? sb_add(&w->builder, "</sheets>") : rc;
}

BrmResult WriteSheets(cel_xlx_writer_t* w, xls_file* wb, OldPart* old) {
  xls_array old_ids{};
  old_ids.memory = &w->pool.mem;
  old_ids.element_size = sizeof(OldSheetId);
  BrmResult rc = ReadOldSheetIds(old, &old_ids);
  if (rc == NO_ERROR) rc = WriteSheetList(w, wb, &old_ids);
  xls_array_free(&old_ids);
  return rc;
}

// --- defined names ------------------------------------------------------------------------------

cel_cache_named_t* Name(xls_file* wb, uint32_t k) {
  return static_cast<cel_cache_named_t*>(xls_array_slot(&cel_cache_get(wb)->defined_names, k));
}

BrmResult WriteNameFormula(string_builder_t* b, const cel_cache_named_t* name) {
  const xls_packed_expr_t& expr = name->named.expr;
  if ((expr.flags & EXPR_PACKED_UNPARSED_TEXT) != 0) return cel_xlx_add_escaped_utf16(b, expr.text);
  uint16_t* text = nullptr;
  // Written where it was read: a sheet's own name at its sheet, a workbook-wide one at none.
  BrmResult rc = cel_xlx_formula_text(name->named.sheet, 0, 0, &expr, &text);
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, text);
  std::free(text);
  return rc;
}

// An old tag is written as read and closed under its own name, prefix and all.
BrmResult WriteName(string_builder_t* b, xls_file* wb, const cel_cache_named_t* name, const DXMLTokenizerItem* old_tag,
                    const cel_xlx_main_prefix& prefix) {
  char local[12];
  const char* scope = name->local_sheet == 0 ? nullptr : local;
  if (name->local_sheet != 0) brm_printf_int32(local, name->local_sheet - 1);
  BrmResult rc = NO_ERROR;
  if (old_tag != nullptr) {
    cel_xlx_replacement replacements[] = {{"localSheetId", scope}, {nullptr, nullptr}};
    DXMLTokenizerItem start = *old_tag;
    start.type = xmlItemStartTag;
    rc = cel_xlx_write_item(&start, b, replacements);
  } else {
    brm_stack_str_t utf8;
    brm_stack_str_t escaped;
    brm_stack_init(&utf8);
    brm_stack_init(&escaped);
    rc = cel_xlx_utf16_to_stack(name->named.text, &utf8);
    if (rc == NO_ERROR) rc = cel_xlx_escape_text(brm_stack_utf8(&utf8), &escaped);
    cel_xlx_attr_text a_name{"name", brm_stack_utf8(&escaped), nullptr};
    cel_xlx_attr_int a_local{"localSheetId", name->local_sheet - 1, -1};
    if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, false, "definedName", "%s%D", &a_name, &a_local);
    brm_stack_free(&utf8);
    brm_stack_free(&escaped);
  }
  if (rc == NO_ERROR) rc = WriteNameFormula(b, name);
  return rc == NO_ERROR ? cel_xlx_write_main_end(b, old_tag != nullptr ? prefix : cel_xlx_main_prefix{}, "definedName")
                        : rc;
}

bool Writable(const cel_cache_named_t* name) { return name->deleted == 0 && name->named.text != nullptr; }

// Old names keep their attributes (hidden, comment, function flags) when the model still has them.
BrmResult WriteDefinedNames(cel_xlx_writer_t* w, xls_file* wb, OldPart* old) {
  xls_array* names = &cel_cache_get(wb)->defined_names;
  uint32_t writable = 0;
  for (uint32_t k = 0; k < names->count; ++k) writable += Writable(Name(wb, k)) ? 1 : 0;
  if (writable == 0) return old != nullptr ? SkipOld(old) : NO_ERROR;
  auto* done = static_cast<uint8_t*>(std::calloc(names->count, 1));
  if (done == nullptr) return generalErrMemoryError;
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, "<definedNames>");
  if (rc == NO_ERROR && old != nullptr && old->item.type == xmlItemStartTag) {
    const int32_t depth = old->item.depth;
    while (rc == NO_ERROR) {
      rc = Next(old);
      if (rc != NO_ERROR || (old->item.type == xmlItemEndTag && old->item.depth <= depth)) break;
      if (!IsOld(old, "definedName")) continue;
      brm_stack_str_t old_name;
      brm_stack_init(&old_name);
      rc = cel_xlx_get_text_attribute(&old->item, "name", &old_name, false);
      // Names of one text (a sheet's own beside the workbook's) pair up in the order both lists
      // keep, deleted ones included, so that each keeps its own tag.
      for (uint32_t k = 0; rc == NO_ERROR && k < names->count; ++k) {
        if (done[k] || ucs2_cmp(Name(wb, k)->named.text, brm_stack_ucs2(&old_name)) != 0) continue;
        done[k] = 1;
        if (Writable(Name(wb, k))) rc = WriteName(b, wb, Name(wb, k), &old->item, old->prefix);
        break;
      }
      if (rc == generalErrItemNotFound) rc = NO_ERROR;
      brm_stack_free(&old_name);
      if (rc == NO_ERROR) rc = SkipOld(old);
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
    }
  } else if (rc == NO_ERROR && old != nullptr) {
    rc = SkipOld(old);
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < names->count; ++k) {
    if (done[k] || !Writable(Name(wb, k))) continue;
    rc = WriteName(b, wb, Name(wb, k), nullptr, cel_xlx_main_prefix{});
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  std::free(done);
  return rc == NO_ERROR ? sb_add(b, "</definedNames>") : rc;
}

BrmResult WriteWorkbookFromModel(cel_xlx_writer_t* w, xls_file* wb) {
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  cel_xlx_attr_text xmlns{"xmlns", kMainNamespace, nullptr};
  cel_xlx_attr_text xmlns_r{"xmlns:r", kRelationshipNamespace, nullptr};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, false, "workbook", "%s%s", &xmlns, &xmlns_r);
  if (rc == NO_ERROR) rc = WriteBookViews(w, wb, nullptr);
  if (rc == NO_ERROR) rc = WriteSheets(w, wb, nullptr);
  if (rc == NO_ERROR) rc = WriteDefinedNames(w, wb, nullptr);
  return rc == NO_ERROR ? sb_add(b, "</workbook>") : rc;
}

BrmResult WriteWorkbookChildren(cel_xlx_writer_t* w, xls_file* wb, OldPart* old) {
  const int32_t depth = old->item.depth;
  bool names_written = false;
  bool views_written = false;
  for (;;) {
    BrmResult rc = Next(old);
    if (rc != NO_ERROR) return rc;
    const bool end = old->item.type == xmlItemEndTag && old->item.depth <= depth;
    const bool tag = IsTag(old->item);
    const char* name = tag ? cel_xlx_main_name(old->item, old->prefix) : "";
    if (!names_written && (end || (tag && cel_xlx_string_in_list(name, kAfterDefinedNames)))) {
      // A workbook whose old part had no names gets the model's at their place.
      names_written = true;
      rc = WriteDefinedNames(w, wb, nullptr);
    }
    if (rc != NO_ERROR) return rc;
    if (end) return cel_xlx_write_item(&old->item, &w->builder, nullptr);
    if (tag && std::strcmp(name, "sheets") == 0) {
      if (!views_written) rc = WriteBookViews(w, wb, nullptr);
      views_written = true;
      if (rc == NO_ERROR) rc = WriteSheets(w, wb, old);
    } else if (tag && std::strcmp(name, "bookViews") == 0) {
      views_written = true;
      rc = WriteBookViews(w, wb, old);
    } else if (tag && std::strcmp(name, "definedNames") == 0) {
      names_written = true;
      rc = WriteDefinedNames(w, wb, old);
    } else {
      rc = cel_xlx_copy_element(old->tokenizer, &old->item, w, &w->builder, nullptr);
    }
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, &w->builder);
    if (rc != NO_ERROR) return rc;
  }
}

// --- shared strings -----------------------------------------------------------------------------

const cel_xlx_string_entry_t* StringAt(cel_xlx_writer_t* w, uint32_t k) {
  return static_cast<const cel_xlx_string_entry_t*>(xls_array_slot(&w->strings, k));
}

BrmResult WriteNewString(string_builder_t* b, const uint16_t* text) {
  // Leading or trailing blanks survive only when the reader is told to keep them.
  const uint32_t n = text == nullptr ? 0 : ucs2_len(text);
  const bool preserve = n > 0 && (text[0] == ' ' || text[n - 1] == ' ' || text[0] == '\t' || text[n - 1] == '\n');
  BrmResult rc = sb_add(b, preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>");
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b, text);
  return rc == NO_ERROR ? sb_add(b, "</t></si>") : rc;
}

// Advances the old part to its si of the index and copies it whole; false once the old part has
// no more strings.
BrmResult CopyOldString(cel_xlx_writer_t* w, OldPart* old, uint32_t index, uint32_t* position, bool* exhausted,
                        bool* copied) {
  *copied = false;
  while (!*exhausted && *position <= index) {
    BrmResult rc = Next(old);
    if (rc == generalErrItemNotFound || (rc == NO_ERROR && old->item.type == xmlItemEndTag &&
                                         std::strcmp(cel_xlx_main_name(old->item, old->prefix), "sst") == 0)) {
      *exhausted = true;
      return NO_ERROR;
    }
    if (rc != NO_ERROR) return rc;
    if (!IsOld(old, "si")) continue;
    if (*position == index) {
      ++*position;
      *copied = true;
      return cel_xlx_copy_element(old->tokenizer, &old->item, w, &w->builder, nullptr);
    }
    ++*position;
    rc = SkipOld(old);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The root of the old part keeps its namespace declarations and other attributes, which the old
// strings copied whole may use; the counts are the new table's. Under a prefix, the new strings come
// in the default namespace the root is given.
BrmResult WriteSharedStringsRoot(cel_xlx_writer_t* w, OldPart* old) {
  const DXMLTokenizerItem* old_root = old != nullptr ? &old->item : nullptr;
  const auto uses = static_cast<int32_t>(cel_xlx_string_total_uses(w));
  const auto unique = static_cast<int32_t>(w->strings.count);
  if (old_root != nullptr) {
    char uses_text[12];
    char unique_text[12];
    brm_printf_int32(uses_text, uses);
    brm_printf_int32(unique_text, unique);
    const cel_xlx_replacement replacements[] = {{"count", uses_text}, {"uniqueCount", unique_text}, {nullptr, nullptr}};
    return cel_xlx_write_main_root(old_root, false, &old->prefix, &w->builder, replacements);
  }
  cel_xlx_attr_text xmlns{"xmlns", kMainNamespace, nullptr};
  cel_xlx_attr_int count{"count", uses, 0};
  cel_xlx_attr_int unique_count{"uniqueCount", unique, 0};
  return cel_xlx_write_tag(&w->builder, false, "sst", "%s%d%d", &xmlns, &count, &unique_count);
}

// What follows the old strings (an extension list) is copied after the new ones, where the schema
// puts it.
BrmResult CopyOldTail(cel_xlx_writer_t* w, OldPart* old) {
  for (;;) {
    BrmResult rc = Next(old);
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (old->item.type == xmlItemEndTag && std::strcmp(cel_xlx_main_name(old->item, old->prefix), "sst") == 0) {
      return NO_ERROR;
    }
    if (!IsTag(old->item)) continue;
    const bool string = IsOld(old, "si");
    rc = string ? SkipOld(old) : cel_xlx_copy_element(old->tokenizer, &old->item, w, &w->builder, nullptr);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, &w->builder);
    if (rc != NO_ERROR) return rc;
  }
}

}  // namespace

BrmResult cel_xlx_write_workbook_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old_package, const char* part,
                                      xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  if (old_package == nullptr || !cel_xlx_has_part(old_package, part)) return WriteWorkbookFromModel(w, wb);
  OldPart old{};
  old.tokenizer = old_package->tokenizer;
  BrmResult rc = cel_xlx_reset_on_part(old_package, &old.context, part);
  if (rc == NO_ERROR) rc = CopyToRoot(w, &old, "workbook");
  if (rc == NO_ERROR) rc = WriteWorkbookChildren(w, wb, &old);
  if (rc == NO_ERROR) rc = CopyRest(w, &old);
  return rc;
}

BrmResult cel_xlx_write_shared_strings_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old_package, const char* part,
                                            xls_file*) {
  if (w == nullptr || part == nullptr) return generalErrNULLPointer;
  string_builder_t* b = &w->builder;
  BrmResult rc = sb_add(b, kXlxDeclaration);
  OldPart old{};
  bool exhausted = old_package == nullptr || !cel_xlx_has_part(old_package, part);
  if (rc == NO_ERROR && !exhausted) {
    old.tokenizer = old_package->tokenizer;
    old.item.depth = -1;
    rc = cel_xlx_reset_on_part(old_package, &old.context, part);
    // A part with a document type declaration may use entities of its own (an entity bomb): its
    // strings are written from the model, which never expanded them.
    bool declared = false;
    while (rc == NO_ERROR) {
      rc = Next(&old);
      if (rc == NO_ERROR && old.item.type == xmlItemMarkupDeclaration) declared = true;
      if (rc == NO_ERROR && IsTag(old.item)) break;
    }
    if (rc == NO_ERROR && (declared || !xml_is_local(old.item, "sst"))) rc = generalErrItemNotFound;
    if (rc == generalErrItemNotFound || (rc == NO_ERROR && old.item.type == xmlItemEmptyElementTag)) {
      exhausted = true;
      rc = NO_ERROR;
    }
  }
  if (rc == NO_ERROR) rc = WriteSharedStringsRoot(w, exhausted ? nullptr : &old);
  // A root the vocabulary cannot be found on takes every string from the model.
  if (rc == generalErrItemNotFound) {
    exhausted = true;
    rc = WriteSharedStringsRoot(w, nullptr);
  }
  const cel_xlx_main_prefix root_prefix = old.prefix;
  uint32_t position = 0;
  for (uint32_t k = 0; rc == NO_ERROR && k < w->strings.count; ++k) {
    const cel_xlx_string_entry_t* entry = StringAt(w, k);
    bool copied = false;
    if (entry->old_index != 0xFFFFFFFF && !exhausted) {
      rc = CopyOldString(w, &old, entry->old_index, &position, &exhausted, &copied);
    }
    if (rc == NO_ERROR && !copied) {
      rc = WriteNewString(b, entry->text);
    }
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, b);
  }
  if (rc == NO_ERROR && !exhausted) rc = CopyOldTail(w, &old);
  return rc == NO_ERROR ? cel_xlx_write_main_end(b, root_prefix, "sst") : rc;
}
