/*
 * Loads a workbook's package into the model: its sheets, the parts behind them, their comment
 * parts and the defined names. Each sheet element becomes a sheet whose ident holds a relationship
 * id, later passes turn that id into a kind and a part path, and the comment lookup starts from
 * that path, so the steps cannot be reordered. Defined names come after the sheets because a name
 * may belong to one and is parsed there. The walks here all use the package's one tokenizer, so
 * each finishes with its part before another is opened.
 */
#include "cellarium-engine/xlsx/XlxWorkbookReader.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxSheetReader.h"
#include "cellarium-engine/xlsx/XlxStylesReader.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// AddSheet copies the id with strcpy, so this limit is what bounds the copy: the ident's
// relationship_id needs room for 48 characters and the terminator.
constexpr size_t kMaxRelationshipId = 48;
constexpr uint32_t kRequestsPerPass = 64;

// SheetKind compares these types whole and with case, so a type spelled any other way gives kind
// 255.
const char kWorksheetType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char kChartsheetType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet";
const char kCommentsType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";

struct WorkbookContext {
  cel_zfile_ident_t* package;
  xls_file* wb;
  cel_wb_cache_data_t* data;
  uint32_t next_sheet_id;
};

// A missing or unknown state reads as 0, the same as a sheet that is not hidden.
uint32_t SheetState(const char* state) {
  if (state == nullptr) return 0;
  if (std::strcmp(state, "hidden") == 0) return 1;
  if (std::strcmp(state, "veryHidden") == 0) return 2;
  return 0;
}

// Adds one sheet to the model from its sheet element. An id that is too long fails the whole read
// before anything is allocated, while a missing id is accepted and leaves the ident's id empty,
// which ResolveSheetParts turns into kind 255.
BrmResult AddSheet(WorkbookContext* c, const DXMLTokenizerItem& item) {
  const char* id = cel_xlx_relationship_id(&item);
  if (id != nullptr && std::strlen(id) > kMaxRelationshipId) return generalErrUnknownError;
  brm_stack_str_t name;
  brm_stack_init(&name);
  const char* raw = cel_xlx_attribute(&item, "name");
  BrmResult rc = cel_xlx_unescape_text(raw == nullptr ? "" : raw, &name, true, false);
  void* ident = nullptr;
  if (rc == NO_ERROR) rc = cel_xlx_fragment_create_new_ident(c->package, &ident, false);
  cel_sheet_cache_t* sheet = nullptr;
  if (rc == NO_ERROR) {
    auto* sheet_ident = static_cast<cel_sheet_ident_t*>(ident);
    if (id != nullptr) std::strcpy(sheet_ident->relationship_id, id);
    uint32_t sheet_id = 0;
    if (cel_xlx_get_uint_attribute(&item, "sheetId", &sheet_id) == NO_ERROR && sheet_id < UINT32_MAX &&
        sheet_id + 1 > c->next_sheet_id) {
      c->next_sheet_id = sheet_id + 1;
    }
    rc = c->data->add_sheet(c->wb, ident, &sheet);
    // The model has the ident only once add_sheet succeeds; after a failure it still belongs to
    // this function and is freed here.
    if (rc != NO_ERROR) cel_xlx_fragment_free_ident(&ident);
  }
  if (rc == NO_ERROR) {
    // The kind is left unset (false, 0) because it depends on the relationship's type, which is
    // not read until ResolveSheetParts.
    c->data->set_sheet_info(sheet, false, 0, true, brm_stack_ucs2(&name), true,
                            SheetState(cel_xlx_attribute(&item, "state")));
  }
  brm_stack_free(&name);
  return rc;
}

// Reads up to the workbook part's root and the prefix it gives the spreadsheet vocabulary.
BrmResult FindWorkbookRoot(cel_xlx_walker* w, cel_xlx_main_prefix* prefix) {
  const BrmResult rc = cel_xlx_find_root(w, "workbook");
  if (rc != NO_ERROR) return rc;
  return cel_xlx_read_main_prefix(w->item, prefix) ? NO_ERROR : generalErrItemNotFound;
}

// Walks the children of the workbook root. Elements read for their attributes alone are left
// unconsumed, so the walk skips their content; bookViews and sheets are walked in turn and must be
// marked consumed, since the inner walk has already read their end tag and a further skip would
// start beyond it.
BrmResult ReadWorkbookPart(WorkbookContext* c, const char* part, bool* sheets_found) {
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(c->package, &context, part);
  if (rc != NO_ERROR) return rc;
  cel_xlx_walker w{c->package->tokenizer, DXMLTokenizerItem{}, c->data};
  cel_xlx_main_prefix prefix{};
  rc = FindWorkbookRoot(&w, &prefix);
  if (rc != NO_ERROR) return rc;
  cel_book_info_t* info = c->data->book_info;
  return cel_xlx_for_each_child(&w, [c, info, sheets_found, &prefix](cel_xlx_walker* child, bool* consumed) -> BrmResult {
    const DXMLTokenizerItem& item = child->item;
    // The presence of the password attribute decides here; its value is not looked at.
    if (cel_xlx_is_main(item, prefix, "fileSharing")) {
      *info->write_reserved = cel_xlx_attribute(&item, "reservationPassword") != nullptr;
    } else if (cel_xlx_is_main(item, prefix, "workbookPr")) {
      *info->date1904 = cel_xlx_get_bool_attribute(&item, "date1904", false);
    } else if (cel_xlx_is_main(item, prefix, "bookViews")) {
      *consumed = true;
      bool first = true;
      return cel_xlx_for_each_child(child, [info, &first, &prefix](cel_xlx_walker* view, bool*) -> BrmResult {
        // Only the first workbookView sets the active tab; later ones are passed over. Without
        // any, active_tab keeps the value it had.
        if (!first || !cel_xlx_is_main(view->item, prefix, "workbookView")) return NO_ERROR;
        first = false;
        uint32_t tab = 0;
        const BrmResult result = cel_xlx_get_uint_attribute(&view->item, "activeTab", &tab);
        // The model refuses a tab beyond its sheets; a number that is no number is the first tab.
        info->active_tab = result == NO_ERROR && tab <= INT32_MAX ? static_cast<int32_t>(tab) : 0;
        return NO_ERROR;
      });
    } else if (cel_xlx_is_main(item, prefix, "sheets")) {
      *consumed = true;
      return cel_xlx_for_each_child(child, [c, sheets_found, &prefix](cel_xlx_walker* sheet, bool*) -> BrmResult {
        // A sheets element with no sheet in it leaves sheets_found false, and
        // cel_xlx_fragment_read_wb then fails with generalErrItemNotFound.
        if (!cel_xlx_is_main(sheet->item, prefix, "sheet")) return NO_ERROR;
        *sheets_found = true;
        return AddSheet(c, sheet->item);
      });
    }
    return NO_ERROR;
  });
}

// Gives 0 for a worksheet, 2 for a chartsheet and 255 for any other type or none.
uint32_t SheetKind(const brm_str8_t* type) {
  if (type == nullptr) return 255;
  const char* text = str8_text(type);
  if (std::strcmp(text, kWorksheetType) == 0) return 0;
  if (std::strcmp(text, kChartsheetType) == 0) return 2;
  return 255;
}

// Resolves the sheets' relationship ids through the workbook part's relationships, a batch of
// sheets per pass over them.
BrmResult ResolveSheetParts(WorkbookContext* c, const char* workbook_part) {
  cel_wb_cache_t* model = cel_cache_get(c->wb);
  brm_str8_t* base = nullptr;
  BrmResult rc = cel_xlx_part_directory(&base, workbook_part);
  // With 150 sheets this makes three passes of 64, 64 and 22 requests. The arrays are declared
  // inside the loop so that each pass starts with null strings and releases nothing from the pass
  // before.
  for (uint32_t first = 0; rc == NO_ERROR && first < model->sheets.count; first += kRequestsPerPass) {
    cel_xlx_rel_request_t requests[kRequestsPerPass] = {};
    cel_sheet_ident_t* idents[kRequestsPerPass] = {};
    cel_sheet_cache_t* sheets[kRequestsPerPass] = {};
    uint16_t count = 0;
    for (uint32_t k = first; k < model->sheets.count && k < first + kRequestsPerPass; ++k) {
      auto* sheet = *static_cast<cel_sheet_cache_t**>(xls_array_slot(&model->sheets, k));
      sheets[count] = sheet;
      idents[count] = static_cast<cel_sheet_ident_t*>(sheet->ident);
      // The request borrows the ident's own buffer, so only the strings that come back in it need
      // releasing.
      requests[count].id = idents[count]->relationship_id;
      ++count;
    }
    rc = cel_xlx_read_relationships(c->package, workbook_part, str8_text(base), requests, count);
    // Runs even when reading the relationships failed, because strings found before the failure
    // must still be released.
    for (uint16_t k = 0; k < count; ++k) {
      cel_sheet_ident_t* ident = idents[k];
      const bool has_id = ident->relationship_id[0] != 0;
      // A sheet without an id gets 255 whatever the request holds, so an empty id cannot match a
      // relationship.
      ident->kind = has_id ? SheetKind(requests[k].type_found) : 255;
      // Kind 255 and a part path never go together: a relationship with no target loses its kind,
      // and one with an unknown type loses its target.
      if (ident->kind == 255 || requests[k].target == nullptr) {
        ident->kind = 255;
        str8_unuse(&requests[k].target);
      } else if (!cel_xlx_has_part(c->package, str8_text(requests[k].target))) {
        // A target the package does not hold names no part: the sheet reads empty, and a save gives
        // it a part and a relationship of its own rather than a relationship to nothing.
        str8_unuse(&requests[k].target);
      } else {
        // The reference to the target passes to the ident, so it is not released on this branch,
        // unlike the two above.
        ident->part_path = requests[k].target;
      }
      str8_unuse(&requests[k].type_found);
      // The idents are not yet associated with their sheets: the sheet records carry the kind.
      c->data->set_sheet_info(sheets[k], true, ident->kind, false, nullptr, false, 0);
    }
  }
  str8_unuse(&base);
  return rc;
}

// Finds the comments part of each worksheet through the sheet's own relationships. It needs the
// kind and part_path that ResolveSheetParts set; chartsheets, unknown kinds and sheets without a
// part are passed over.
BrmResult ResolveCommentParts(WorkbookContext* c) {
  cel_wb_cache_t* model = cel_cache_get(c->wb);
  for (uint32_t k = 0; k < model->sheets.count; ++k) {
    auto* sheet = *static_cast<cel_sheet_cache_t**>(xls_array_slot(&model->sheets, k));
    auto* ident = static_cast<cel_sheet_ident_t*>(sheet->ident);
    if (ident->part_path == nullptr || ident->kind != 0) continue;
    brm_str8_t* base = nullptr;
    BrmResult rc = cel_xlx_part_directory(&base, str8_text(ident->part_path));
    // The id is null and the type is given, so the search goes by type, the reverse of the
    // requests in ResolveSheetParts.
    cel_xlx_rel_request_t request{nullptr, kCommentsType, nullptr, nullptr};
    if (rc == NO_ERROR) rc = cel_xlx_read_relationships(c->package, str8_text(ident->part_path), str8_text(base), &request, 1);
    str8_unuse(&base);
    str8_unuse(&request.type_found);
    if (rc != NO_ERROR) {
      str8_unuse(&request.target);
      return rc;
    }
    // The ident takes over the reference. The request began with a null target, so a sheet with no
    // comments part ends with a null path.
    ident->comments_path = request.target;
  }
  return NO_ERROR;
}

// Sets the package's next drawing number to one more than the drawing and chart shape parts listed
// in the content types. Two drawings and one chart shapes part give 4; none give 1.
BrmResult CountDrawings(cel_zfile_ident_t* package) {
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(package, &context, "[Content_Types].xml");
  if (rc != NO_ERROR) return rc;
  cel_xlx_walker w{package->tokenizer, DXMLTokenizerItem{}, nullptr};
  uint32_t count = 1;
  rc = cel_xlx_query_element(w.tokenizer, &w.item, nullptr, "/Types");
  if (rc == NO_ERROR) {
    rc = cel_xlx_for_each_child(&w, [&count](cel_xlx_walker* o, bool*) -> BrmResult {
      if (!cel_xlx_is(o->item, "Override") || cel_xlx_attribute(&o->item, "PartName") == nullptr) return NO_ERROR;
      const uint32_t kind = cel_xlx_part_kind_from_content_type(cel_xlx_attribute(&o->item, "ContentType"));
      if (kind == XLX_PART_DRAWING || kind == XLX_PART_CHART_SHAPES) ++count;
      return NO_ERROR;
    });
  }
  // A missing Types root and input that ends before its end tag both answer
  // generalErrItemNotFound. Either is accepted with the count reached so far.
  if (rc == generalErrItemNotFound) rc = NO_ERROR;
  package->next_drawing_number = count;
  return rc;
}

}  // namespace

// Reads the whole workbook into wb and data, stopping at the first step that fails; what earlier
// steps stored is not undone here. ReadWorkbookPart must run before ResolveSheetParts, which walks
// the sheets it added, and both before the names, which look up sheets by index.
BrmResult cel_xlx_fragment_read_wb(cel_zfile_ident_t* package, xls_file* wb, cel_wb_cache_data_t* data) {
  if (package == nullptr || wb == nullptr || data == nullptr) return generalErrNULLPointer;
  WorkbookContext c{package, wb, data, 1};
  BrmResult rc = cel_xlx_read_shared_strings(package, wb, data);
  if (rc == NO_ERROR) rc = cel_xlx_read_theme_colours(package, data);
  if (rc == NO_ERROR) rc = cel_xlx_read_styles(package, data);
  const char* part = nullptr;
  if (rc == NO_ERROR) rc = cel_xlx_get_part_name(package, XLX_PART_WORKBOOK, &part);
  bool sheets_found = false;
  if (rc == NO_ERROR) rc = ReadWorkbookPart(&c, part, &sheets_found);
  if (rc == NO_ERROR && !sheets_found) rc = generalErrItemNotFound;
  if (rc == NO_ERROR) rc = ResolveSheetParts(&c, part);
  if (rc == NO_ERROR) rc = ResolveCommentParts(&c);
  if (rc == NO_ERROR) rc = cel_xlx_read_defined_names(package, wb, data->defined_names);
  if (rc == NO_ERROR) rc = CountDrawings(package);
  return rc;
}

namespace {

BrmResult ReadNameTexts(cel_zfile_ident_t* package, xls_array* names);
BrmResult ReadNameList(cel_xlx_walker* w, const cel_xlx_main_prefix& prefix, xls_array* names);

// A name's formula text parsed at the name's sheet, whose own names it sees before the workbook's; a
// workbook-wide name sees the workbook's only. A text the parser refuses stays as it was read: the
// name is then written back as read, and lookups and reference updates leave it alone.
BrmResult ParseName(xls_file* wb, const xls_parser_workbook& book, cel_cache_named_t* name) {
  // Cleared before parsing, so the name is not in use while its own text is parsed and both early
  // returns leave it so.
  name->in_use = 0;
  xls_packed_expr_t packed{};
  bool parsed = false;
  const BrmResult rc =
      cel_xlx_parse_formula_text(&book, name->named.sheet, 0, 0, name->named.expr.text, &packed, &parsed);
  // Only lack of memory stops the reading of names; any other result is judged by parsed alone.
  if (rc == generalErrMemoryError) return rc;
  if (!parsed) return NO_ERROR;
  // The text is freed only now because the parser reads it and a refused name keeps it. The
  // assignment below then replaces the whole expression, including the flag that marks it as
  // unparsed text.
  std::free(name->named.expr.text);
  name->named.expr = packed;
  name->in_use = 1;
  return NO_ERROR;
}

// Every name is looked up by the others while they are parsed (a name may use names defined after
// it), so each starts in use and leaves that state when its text does not parse. A sheet's own name
// carries its sheet, by which formulas elsewhere name it (Sheet2!Rate).
BrmResult ParseNames(xls_file* wb, xls_array* names) {
  if (cel_cache_get(wb) == nullptr || cel_wb_sheet_count(wb) == 0) return NO_ERROR;
  for (uint32_t k = 0; k < names->count; ++k) {
    auto* name = static_cast<cel_cache_named_t*>(xls_array_slot(names, k));
    // local_sheet is the sheet's index plus one, with 0 for a workbook-wide name. A localSheetId
    // of 2 is stored as 3 and gives index 2, the third sheet. For 0 the unsigned subtraction wraps
    // round, which the test below rules out; an index beyond the sheets makes the name
    // workbook-wide.
    const uint32_t index = name->local_sheet - 1u;
    const bool local = name->local_sheet != 0 && index < cel_wb_sheet_count(wb);
    name->named.sheet = local ? cel_sheet_handle_of(cel_wb_sheet(wb, index)) : nullptr;
    name->in_use = 1;
  }
  const xls_parser_workbook book = xls_parser_workbook_of(wb);
  for (uint32_t k = 0; k < names->count; ++k) {
    auto* name = static_cast<cel_cache_named_t*>(xls_array_slot(names, k));
    const BrmResult rc = ParseName(wb, book, name);
    if (rc != NO_ERROR) {
      // Names from k on have not been parsed but were marked in use by the first loop, so the mark
      // is taken back. Those before k keep their result.
      for (uint32_t j = k; j < names->count; ++j) static_cast<cel_cache_named_t*>(xls_array_slot(names, j))->in_use = 0;
      return rc;
    }
  }
  return NO_ERROR;
}

}  // namespace

// Reads all the texts before parsing any, since a formula may use a name defined further down. The
// sheets must already be in wb: with none, the names stay as unparsed text.
BrmResult cel_xlx_read_defined_names(cel_zfile_ident_t* package, xls_file* wb, xls_array* names) {
  BrmResult rc = ReadNameTexts(package, names);
  return rc == NO_ERROR ? ParseNames(wb, names) : rc;
}

namespace {

// Opens the workbook part again and appends its names to the array with their formulas still as
// text.
BrmResult ReadNameTexts(cel_zfile_ident_t* package, xls_array* names) {
  const char* part = nullptr;
  BrmResult rc = cel_xlx_get_part_name(package, XLX_PART_WORKBOOK, &part);
  cel_xlx_part_context context{};
  if (rc == NO_ERROR) rc = cel_xlx_reset_on_part(package, &context, part);
  if (rc != NO_ERROR) return rc;
  cel_xlx_walker w{package->tokenizer, DXMLTokenizerItem{}, nullptr};
  cel_xlx_main_prefix prefix{};
  rc = FindWorkbookRoot(&w, &prefix);
  // A part without a usable workbook root simply has no names here, whereas ReadWorkbookPart fails
  // on it.
  if (rc == generalErrItemNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  bool read = false;
  return cel_xlx_for_each_child(&w, [names, &prefix, &read](cel_xlx_walker* list, bool* consumed) -> BrmResult {
    // Only the first definedNames element is read; a second is skipped with its content.
    if (read || !cel_xlx_is_main(list->item, prefix, "definedNames")) return NO_ERROR;
    read = *consumed = true;
    return ReadNameList(list, prefix, names);
  });
}

// The definedName children of the definedNames element w holds.
BrmResult ReadNameList(cel_xlx_walker* w, const cel_xlx_main_prefix& prefix, xls_array* names) {
  return cel_xlx_for_each_child(w, [names, &prefix](cel_xlx_walker* d, bool* consumed) -> BrmResult {
    if (!cel_xlx_is_main(d->item, prefix, "definedName")) return NO_ERROR;
    cel_cache_named_t record{};
    brm_stack_str_t name;
    BrmResult result = cel_xlx_get_text_attribute(&d->item, "name", &name, false);
    // A definedName without a name attribute is dropped, not an error. It is not yet marked
    // consumed, so the walk skips its content.
    if (result != NO_ERROR) return result == generalErrItemNotFound ? NO_ERROR : result;
    record.named.text = ucs2_dup(brm_stack_ucs2(&name));
    brm_stack_free(&name);
    if (record.named.text == nullptr) return generalErrMemoryError;
    uint32_t local = 0;
    // The bound keeps the stored index plus one within 16 bits: 65534 is stored as 65535, but
    // 65535 would wrap to 0 and pass for workbook-wide. A larger, missing or unreadable value
    // leaves 0.
    if (cel_xlx_get_uint_attribute(&d->item, "localSheetId", &local) == NO_ERROR && local < 0xFFFF) {
      record.local_sheet = static_cast<uint16_t>(local + 1);
    }
    // The formula is kept as the package's text until the formula reader takes it.
    string_builder_t formula{};
    *consumed = true;
    result = cel_xlx_append_element_text(d, &formula);
    // Covers an element without text: formula.data is handed to utf8_to_utf16 without a length.
    if (result == NO_ERROR) result = sb_add(&formula, "", 0);
    if (result == NO_ERROR) {
      record.named.expr.flags = EXPR_PACKED_UNPARSED_TEXT;
      // One unit per UTF-8 byte plus a terminator is always enough, as no character takes more
      // UTF-16 units than UTF-8 bytes. A one-byte letter followed by a three-byte character gets 5
      // units and uses 3 with the terminator.
      record.named.expr.text = static_cast<uint16_t*>(std::malloc((formula.length + 1) * sizeof(uint16_t)));
      if (record.named.expr.text == nullptr) {
        result = generalErrMemoryError;
      } else {
        utf8_to_utf16(record.named.expr.text, formula.data);
      }
    }
    sb_free(&formula);
    if (result == NO_ERROR) result = xls_array_insert(names, names->count, &record);
    // Once inserted, the record's two texts belong to the array. On any failure they are still
    // owned here; the formula text may be null by then, which free accepts.
    if (result != NO_ERROR) {
      std::free(record.named.text);
      std::free(record.named.expr.text);
    }
    return result;
  });
}

}  // namespace
