#include "cellarium-engine/xlsx/XlxPlan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxChartWriter.h"
#include "cellarium-engine/xlsx/XlxDrawings.h"
#include "cellarium-engine/xlsx/XlxFingerprint.h"
#include "cellarium-engine/xlsx/XlxMovedFormulas.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"

namespace {

constexpr uint32_t kReachedFromKept = 1;
constexpr uint32_t kReachedFromDropped = 2;
constexpr uint32_t kMaxGeneratedNumber = 100000;

char* Dup(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

cel_sheet_ident_t* Ident(cel_sheet_cache_t* sheet) { return static_cast<cel_sheet_ident_t*>(sheet->ident); }

const char* PartPath(cel_sheet_cache_t* sheet) {
  cel_sheet_ident_t* ident = sheet == nullptr || sheet->ident == nullptr ? nullptr : Ident(sheet);
  return ident == nullptr || ident->part_path == nullptr ? nullptr : str8_text(ident->part_path);
}

cel_sheet_cache_t* SheetByPath(xls_file* wb, const char* path) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    const char* own = PartPath(sheet);
    if (own != nullptr && std::strcmp(own, path) == 0) return sheet;
  }
  return nullptr;
}

cel_sheet_cache_t* SheetByCommentsPath(xls_file* wb, const char* path) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    cel_sheet_ident_t* ident = sheet == nullptr || sheet->ident == nullptr ? nullptr : Ident(sheet);
    if (ident != nullptr && ident->comments_path != nullptr && std::strcmp(str8_text(ident->comments_path), path) == 0) {
      return sheet;
    }
  }
  return nullptr;
}

// The cached chart of a part, on a sheet that is not very hidden.
cel_cache_chart_t* ChartByPart(xls_file* wb, const char* part) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    if (sheet == nullptr || sheet->state == 2) continue;
    xls_array* charts = cel_cache_charts(cel_sheet_handle_of(sheet));
    for (uint32_t c = 0; charts != nullptr && c < charts->count; ++c) {
      auto* entry = static_cast<cel_cache_chart_t*>(xls_array_slot(charts, c));
      if (entry->part_name != nullptr && std::strcmp(entry->part_name, part) == 0) return entry;
    }
  }
  return nullptr;
}

// --- claims -------------------------------------------------------------------------------------

BrmResult ClaimRewrite(cel_xlx_writer_t*, const char*, xls_file*, uint32_t* action) {
  *action = cel_xlx_action_rewrite;
  return NO_ERROR;
}

BrmResult ClaimKeep(cel_xlx_writer_t*, const char*, xls_file*, uint32_t* action) {
  *action = cel_xlx_action_keep;
  return NO_ERROR;
}

BrmResult ClaimOmit(cel_xlx_writer_t*, const char*, xls_file*, uint32_t* action) {
  *action = cel_xlx_action_omit;
  return NO_ERROR;
}

BrmResult ClaimSharedStrings(cel_xlx_writer_t* w, const char*, xls_file*, uint32_t* action) {
  *action = w->strings.count > 0 ? cel_xlx_action_rewrite : cel_xlx_action_omit;
  return NO_ERROR;
}

// A part the plan gave a part writer is written from the model over the old part; one it carries
// over stays as it is; a part whose sheet is gone goes.
BrmResult ClaimBySheet(cel_xlx_writer_t* w, const char* part, bool has_sheet, uint32_t* action) {
  const cel_xlx_plan_entry_t* entry = cel_xlx_plan_find(w, part);
  const bool carried = entry != nullptr && entry->write == cel_xlx_copy_part;
  *action = !has_sheet ? cel_xlx_action_omit : carried ? cel_xlx_action_keep : cel_xlx_action_rewrite;
  return NO_ERROR;
}

// Worksheets whose content changed are written anew; unchanged ones, and chart, dialog and macro
// sheets, travel unchanged while their sheet exists.
BrmResult ClaimSheet(cel_xlx_writer_t* w, const char* part, xls_file* wb, uint32_t* action) {
  return ClaimBySheet(w, part, SheetByPath(wb, part) != nullptr, action);
}

BrmResult ClaimComments(cel_xlx_writer_t* w, const char* part, xls_file* wb, uint32_t* action) {
  return ClaimBySheet(w, part, SheetByCommentsPath(wb, part) != nullptr, action);
}

struct KindHandler {
  const char* standard_name;
  cel_xlx_claim claim;
  cel_xlx_part_writer write;
};

KindHandler HandlerOf(uint32_t kind) {
  switch (kind) {
    case XLX_PART_STYLES:
      return {"xl/styles.xml", ClaimRewrite, cel_xlx_write_styles_part};
    case XLX_PART_WORKBOOK:
      return {"xl/workbook.xml", ClaimRewrite, cel_xlx_write_workbook_part};
    case XLX_PART_SHARED_STRINGS:
      return {"xl/sharedStrings.xml", ClaimSharedStrings, cel_xlx_write_shared_strings_part};
    case XLX_PART_CALC_CHAIN:
      return {"xl/calcChain.xml", ClaimOmit, nullptr};
    case XLX_PART_WORKSHEET:
    case XLX_PART_CHARTSHEET:
    case XLX_PART_DIALOGSHEET:
      return {nullptr, ClaimSheet, cel_xlx_copy_part};  // a changed worksheet gets its writer
    case XLX_PART_COMMENTS:
      return {nullptr, ClaimComments, cel_xlx_copy_part};
    default:
      // Charts, drawings, themes and every part the engine does not know travel unchanged.
      return {nullptr, ClaimKeep, cel_xlx_copy_part};
  }
}

// --- plan entries -------------------------------------------------------------------------------

struct NewEntry {
  const char* name;
  uint32_t kind;
  uint32_t action;
  const char* content_type;
  cel_xlx_claim claim;
  cel_xlx_part_writer write;
  uint32_t sheet;
  uint32_t owner_sheet;
};

BrmResult Add(cel_xlx_writer_t* w, const NewEntry& n, cel_xlx_plan_entry_t** out = nullptr) {
  cel_xlx_plan_entry_t entry{};
  entry.name = Dup(n.name);
  entry.content_type = Dup(n.content_type);
  if (entry.name == nullptr || (n.content_type != nullptr && entry.content_type == nullptr)) {
    std::free(entry.name);
    std::free(entry.content_type);
    return generalErrMemoryError;
  }
  entry.kind = n.kind;
  entry.action = n.action;
  entry.flags = kXlxPlanOwnsName;
  entry.claim = n.claim;
  entry.write = n.write;
  entry.sheet = n.sheet;
  entry.owner_sheet = n.owner_sheet;
  const BrmResult rc = xls_array_insert(&w->plan, w->plan.count, &entry);
  if (rc != NO_ERROR) {
    std::free(entry.name);
    std::free(entry.content_type);
    return rc;
  }
  if (out != nullptr) *out = cel_xlx_plan_at(w, w->plan.count - 1);
  return NO_ERROR;
}

// The content a sheet's part is written from, adopted as what the part holds once the save is done.
void SetFingerprint(cel_xlx_plan_entry_t* entry, bool fingerprinted, uint64_t fingerprint) {
  entry->fingerprint = fingerprint;
  if (fingerprinted) entry->flags |= kXlxPlanFingerprinted;
}

// A generated name that no planned part and no part of the old package has: a clash would write
// two entries of one name or overwrite a carried-over part.
BrmResult FreeName(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* pattern, uint32_t first, char* out,
                   size_t size) {
  for (uint32_t n = first; n < kMaxGeneratedNumber; ++n) {
    std::snprintf(out, size, pattern, n);
    if (cel_xlx_plan_find(w, out) == nullptr && !cel_xlx_has_part(old, out)) return NO_ERROR;
  }
  return generalErrUnknownError;
}

// A part of the old package with the kind its content type or relationship gives it: sheets take
// their writer when their content changed, comments when theirs did, listed charts are rewritten.
BrmResult PlanOldPart(cel_xlx_writer_t* w, xls_file* wb, const char* name, uint32_t kind, const char* content_type) {
  cel_sheet_cache_t* sheet = nullptr;
  if (kind == XLX_PART_WORKSHEET || kind == XLX_PART_CHARTSHEET || kind == XLX_PART_DIALOGSHEET ||
      kind == XLX_PART_OTHER) {
    sheet = SheetByPath(wb, name);
    // A worksheet under a general content type is still the sheet the workbook names.
    if (kind == XLX_PART_OTHER && sheet != nullptr && sheet->type == 0) kind = XLX_PART_WORKSHEET;
    if (kind == XLX_PART_OTHER) sheet = nullptr;
  }
  const KindHandler handler = HandlerOf(kind);
  NewEntry n{name, kind, cel_xlx_action_keep, content_type, handler.claim, handler.write, 0, 0};
  uint64_t fingerprint = 0;
  bool fingerprinted = false;
  if (sheet != nullptr) {
    n.sheet = Ident(sheet)->id;
    if (kind == XLX_PART_WORKSHEET && sheet->type == 0) {
      fingerprinted = cel_xlx_sheet_fingerprint(wb, sheet, &fingerprint) == NO_ERROR;
      // Rows or columns moved under what the part carries as read, or under cells of another sheet
      // that formulas it carries name, or a sheet renamed they may name: the writer moves them.
      if (!fingerprinted || cel_xlx_sheet_changed(sheet, fingerprint) || cel_xlx_carried_formulas_move(sheet)) {
        n.write = cel_xlx_write_worksheet_part;
      } else if (cel_xlx_tab_selected(sheet) != Ident(sheet)->tab_selected) {
        n.write = cel_xlx_write_worksheet_tab;
      }
    }
  } else if (kind == XLX_PART_COMMENTS) {
    cel_sheet_cache_t* owner = SheetByCommentsPath(wb, name);
    if (owner != nullptr) n.owner_sheet = Ident(owner)->id;
    if (owner != nullptr && cel_xlx_comments_changed(owner)) n.write = cel_xlx_write_comments_part;
  }
  // A chart the model lists is written from its old part; the others travel unchanged.
  const cel_cache_chart_t* chart = kind == XLX_PART_CHART ? ChartByPart(wb, name) : nullptr;
  if (chart != nullptr) {
    n.claim = ClaimRewrite;
    n.write = cel_xlx_write_chart_part;
  }
  cel_xlx_plan_entry_t* added = nullptr;
  const BrmResult rc = Add(w, n, &added);
  if (rc != NO_ERROR) return rc;
  if (chart != nullptr) added->chart = chart->chart_id;
  SetFingerprint(added, fingerprinted, fingerprint);
  return NO_ERROR;
}

BrmResult PlanOverride(cel_xlx_writer_t* w, xls_file* wb, const DXMLTokenizerItem* item) {
  const char* raw_name = cel_xlx_attribute(item, "PartName");
  const char* type = cel_xlx_attribute(item, "ContentType");
  if (raw_name == nullptr || type == nullptr) return generalErrItemNotFound;
  brm_stack_str_t name;
  BrmResult rc = cel_xlx_unescape_text(raw_name[0] == '/' ? raw_name + 1 : raw_name, &name, false, true);
  brm_stack_str_t content_type;
  brm_stack_init(&content_type);
  if (rc == NO_ERROR) rc = cel_xlx_unescape_text(type, &content_type, false, true);
  if (rc == NO_ERROR && cel_xlx_plan_find(w, brm_stack_utf8(&name)) == nullptr) {
    const char* text = brm_stack_utf8(&content_type);
    rc = PlanOldPart(w, wb, brm_stack_utf8(&name), cel_xlx_part_kind_from_content_type(text), text);
  }
  brm_stack_free(&name);
  brm_stack_free(&content_type);
  return rc;
}

BrmResult PlanOverrides(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, "[Content_Types].xml");
  if (rc != NO_ERROR) return rc;
  DXMLTokenizerItem item{};
  item.depth = -1;
  rc = cel_xlx_query_element(old->tokenizer, &item, nullptr, "/Types");
  if (rc != NO_ERROR) return rc;
  for (;;) {
    const unsigned parsed = old->tokenizer->ParseItem(&item);
    if (parsed == xmlTokenizerEndOfInput) return NO_ERROR;
    if (parsed != xmlTokenizerOK) return parsed;
    if (item.type == xmlItemEndTag && std::strcmp(item.text, "Types") == 0) return NO_ERROR;
    if (item.type != xmlItemEmptyElementTag || std::strcmp(item.text, "Override") != 0) continue;
    rc = PlanOverride(w, wb, &item);
    if (rc != NO_ERROR) return rc;
  }
}

// The sheet kind a workbook relationship type names, or XLX_PART_OTHER.
uint32_t SheetKindOfRelationship(const char* type) {
  for (uint32_t kind : {XLX_PART_WORKSHEET, XLX_PART_CHARTSHEET}) {
    const char* known = cel_xlx_relationship_type_of_kind(kind);
    if (known != nullptr && std::strcmp(known, type) == 0) return kind;
  }
  return XLX_PART_OTHER;
}

// Sheets that a Default rather than an Override gives their content type, found through the
// workbook's relationships: planned like the others, so that an edited one is written anew and a
// deleted one leaves with its parts.
BrmResult PlanDefaultTypedSheets(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  return cel_xlx_for_each_relationship(old, "xl/_rels/workbook.xml.rels", [&](const char*, const char* type,
                                                                               const char* target, const char* mode,
                                                                               const DXMLTokenizerItem*) {
    const uint32_t kind = SheetKindOfRelationship(type);
    if (kind == XLX_PART_OTHER) return NO_ERROR;
    brm_str8_t* part = nullptr;
    BrmResult r = cel_xlx_relationship_part(target, mode, "xl", &part);
    if (r == NO_ERROR && part != nullptr && cel_xlx_plan_find(w, str8_text(part)) == nullptr &&
        cel_xlx_has_part(old, str8_text(part))) {
      r = PlanOldPart(w, wb, str8_text(part), kind, nullptr);
    }
    str8_unuse(&part);
    return r;
  });
}

bool HasKind(cel_xlx_writer_t* w, uint32_t kind) {
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    if (cel_xlx_plan_at(w, k)->kind == kind) return true;
  }
  return false;
}

BrmResult PlanWorkbookParts(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  for (uint32_t kind : {XLX_PART_STYLES, XLX_PART_WORKBOOK, XLX_PART_SHARED_STRINGS, XLX_PART_CALC_CHAIN}) {
    if (HasKind(w, kind)) continue;
    const KindHandler handler = HandlerOf(kind);
    uint32_t action = cel_xlx_action_omit;
    BrmResult rc = handler.claim(w, handler.standard_name, wb, &action);
    if (rc != NO_ERROR) return rc;
    if (action == cel_xlx_action_omit) continue;
    // A part that a Default covers is rewritten where it stands; a missing one is written anew.
    const char* name = handler.standard_name;
    if (old != nullptr && cel_xlx_get_part_name(old, kind, &name) != NO_ERROR) name = handler.standard_name;
    const bool exists = cel_xlx_has_part(old, name);
    rc = Add(w, {name, kind, exists ? cel_xlx_action_rewrite : cel_xlx_action_new,
                 exists ? nullptr : cel_xlx_content_type_of_kind(kind), exists ? handler.claim : nullptr, handler.write,
                 0, 0});
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The relationship part of a part.
BrmResult RelsName(const char* part, char* out, size_t size) {
  string_builder_t b{};
  BrmResult rc = cel_xlx_rels_path(&b, part);
  if (rc == NO_ERROR && b.length >= size) rc = generalErrNotImplemented;
  if (rc == NO_ERROR) std::memcpy(out, b.data, b.length + 1);
  sb_free(&b);
  return rc;
}

// The new chart of a chart sheet made in the program: the chart part named by its number, a drawing
// holding it, and the relationship parts of drawing and sheet.
BrmResult PlanNewCharts(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, const char* sheet_part, cel_zfile_ident_t* old) {
  const uint32_t id = Ident(sheet)->id;
  xls_array* charts = cel_cache_charts(cel_sheet_handle_of(sheet));
  for (uint32_t k = 0; charts != nullptr && k < charts->count; ++k) {
    const auto* chart = static_cast<cel_cache_chart_t*>(xls_array_slot(charts, k));
    if (chart->state != CEL_CHART_NEW) continue;
    char name[64];
    char rels[96];
    cel_xlx_plan_entry_t* entry = nullptr;
    BrmResult rc = FreeName(w, old, "xl/charts/chart%u.xml", chart->chart_id, name, sizeof name);
    if (rc == NO_ERROR) {
      rc = Add(w, {name, XLX_PART_CHART, cel_xlx_action_new, cel_xlx_content_type_of_kind(XLX_PART_CHART), nullptr,
                   cel_xlx_write_chart_part, 0, id},
               &entry);
    }
    if (rc == NO_ERROR) entry->chart = chart->chart_id;
    const uint32_t first = old != nullptr ? old->next_drawing_number + 1 : 1;
    if (rc == NO_ERROR) rc = FreeName(w, old, "xl/drawings/drawing%u.xml", first, name, sizeof name);
    if (rc == NO_ERROR) {
      rc = Add(w, {name, XLX_PART_DRAWING, cel_xlx_action_new, cel_xlx_content_type_of_kind(XLX_PART_DRAWING), nullptr,
                   cel_xlx_write_chart_drawing_part, 0, id});
    }
    if (rc == NO_ERROR) rc = RelsName(name, rels, sizeof rels);
    if (rc == NO_ERROR) {
      rc = Add(w, {rels, XLX_PART_OTHER, cel_xlx_action_new, nullptr, nullptr, cel_xlx_write_drawing_rels, 0, id},
               &entry);
    }
    if (rc == NO_ERROR) entry->chart = chart->chart_id;
    if (rc == NO_ERROR) rc = RelsName(sheet_part, rels, sizeof rels);
    if (rc == NO_ERROR && cel_xlx_plan_find(w, rels) == nullptr) {
      rc = Add(w, {rels, XLX_PART_OTHER, cel_xlx_action_new, nullptr, nullptr, cel_xlx_write_chartsheet_rels, 0, id});
    }
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult PlanNewSheets(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    if (sheet == nullptr || sheet->ident == nullptr || PartPath(sheet) != nullptr) continue;
    // Worksheets and chart sheets are made in the program. A sheet of another kind (a macro or
    // dialog sheet) came with the package: its part and relationship travel unchanged, and one the
    // package lists without a part (an empty relationship id) stays listed so.
    if (sheet->type != 0 && sheet->type != 2) continue;
    const bool chart_sheet = sheet->type == 2;
    const uint32_t kind = chart_sheet ? XLX_PART_CHARTSHEET : XLX_PART_WORKSHEET;
    char name[64];
    BrmResult rc = FreeName(w, old, chart_sheet ? "xl/chartsheets/sheet%u.xml" : "xl/worksheets/sheet%u.xml",
                            Ident(sheet)->id, name, sizeof name);
    cel_xlx_plan_entry_t* entry = nullptr;
    if (rc == NO_ERROR) {
      rc = Add(w, {name, kind, cel_xlx_action_new, cel_xlx_content_type_of_kind(kind), nullptr,
                   chart_sheet ? cel_xlx_write_chartsheet_part : cel_xlx_write_worksheet_part, Ident(sheet)->id, 0},
               &entry);
    }
    uint64_t fingerprint = 0;
    if (rc == NO_ERROR && !chart_sheet) {
      SetFingerprint(entry, cel_xlx_sheet_fingerprint(wb, sheet, &fingerprint) == NO_ERROR, fingerprint);
    }
    if (rc == NO_ERROR && chart_sheet) rc = PlanNewCharts(w, sheet, name, old);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The largest n of the "rId<n>" ids of an old relationship part.
BrmResult LargestRelationshipNumber(cel_zfile_ident_t* old, const char* rels, uint32_t* largest) {
  *largest = 0;
  return cel_xlx_for_each_relationship(old, rels, [&](const char* id, const char*, const char*, const char*,
                                                       const DXMLTokenizerItem*) {
    if (std::strncmp(id, "rId", 3) == 0) {
      const unsigned long n = std::strtoul(id + 3, nullptr, 10);
      if (n < kMaxGeneratedNumber && n > *largest) *largest = static_cast<uint32_t>(n);
    }
    return NO_ERROR;
  });
}

BrmResult SetRelationshipText(cel_xlx_plan_entry_t* entry, const char* id) {
  entry->relationship_id = Dup(id);
  return entry->relationship_id == nullptr ? generalErrMemoryError : NO_ERROR;
}

BrmResult SetRelationshipId(cel_xlx_plan_entry_t* entry, uint32_t n) {
  char id[24];
  std::snprintf(id, sizeof id, "rId%u", n);
  return SetRelationshipText(entry, id);
}

cel_xlx_plan_entry_t* SheetEntry(cel_xlx_writer_t* w, uint32_t id) {
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* e = cel_xlx_plan_at(w, k);
    if (e->kind == XLX_PART_WORKSHEET && e->sheet == id) return e;
  }
  return nullptr;
}

// The sheet's old legacy drawing, planned to be written over with note shapes that follow the
// comments; *planned is false when the sheet names no drawing the package holds.
BrmResult PlanLegacyDrawingRewrite(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, cel_zfile_ident_t* old,
                                   bool* planned) {
  *planned = false;
  if (sheet->ident == nullptr) return NO_ERROR;
  cel_sheet_ident_t* ident = Ident(sheet);
  brm_str8_t* vml = nullptr;
  BrmResult rc = cel_xlx_legacy_drawing_part(ident, old, &vml);
  if (rc == NO_ERROR && vml != nullptr) {
    *planned = true;
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_find(w, str8_text(vml));
    if (entry == nullptr) {
      rc = Add(w, {str8_text(vml), XLX_PART_VML_DRAWING, cel_xlx_action_rewrite, nullptr, nullptr,
                   cel_xlx_write_drawing_part, 0, ident->id});
    } else {
      entry->kind = XLX_PART_VML_DRAWING;
      entry->action = cel_xlx_action_rewrite;
      entry->claim = nullptr;
      entry->write = cel_xlx_write_drawing_part;
      entry->owner_sheet = ident->id;
    }
  }
  str8_unuse(&vml);
  return rc;
}

// Comments added in the program to a sheet whose old part had none: a comments part, its VML
// drawing and the sheet's relationships, with ids the sheet part then refers to.
BrmResult PlanComments(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, cel_zfile_ident_t* old) {
  const uint32_t id = Ident(sheet)->id;
  char rels[96];
  char name[64];
  const char* path = PartPath(sheet);
  if (path != nullptr) {
    string_builder_t b{};
    BrmResult rc = cel_xlx_rels_path(&b, path);
    if (rc == NO_ERROR && b.length >= sizeof rels) rc = generalErrNotImplemented;
    if (rc == NO_ERROR) std::memcpy(rels, b.data, b.length + 1);
    sb_free(&b);
    if (rc != NO_ERROR) return rc;
  }
  // The sheet part gains the element that points at the new drawing.
  cel_xlx_plan_entry_t* part = SheetEntry(w, id);
  if (part == nullptr && path == nullptr) return generalErrUnknownError;
  if (part != nullptr) part->write = cel_xlx_write_worksheet_part;
  if (path == nullptr) {
    const char* slash = std::strrchr(part->name, '/');
    std::snprintf(rels, sizeof rels, "xl/worksheets/_rels/%s.rels", slash != nullptr ? slash + 1 : part->name);
  }
  uint32_t largest = 0;
  BrmResult rc = LargestRelationshipNumber(old, rels, &largest);
  if (rc != NO_ERROR) return rc;
  cel_xlx_plan_entry_t* rels_entry = cel_xlx_plan_find(w, rels);
  if (rels_entry == nullptr) {
    const uint32_t action = cel_xlx_has_part(old, rels) ? cel_xlx_action_rewrite : cel_xlx_action_new;
    rc = Add(w, {rels, XLX_PART_OTHER, action, nullptr, nullptr, cel_xlx_write_sheet_rels, 0, id}, &rels_entry);
  } else {
    rels_entry->claim = nullptr;
    rels_entry->action = cel_xlx_action_rewrite;
    rels_entry->write = cel_xlx_write_sheet_rels;
    rels_entry->owner_sheet = id;
  }
  cel_xlx_plan_entry_t* entry = nullptr;
  if (rc == NO_ERROR) rc = FreeName(w, old, "xl/comments%u.xml", 1, name, sizeof name);
  if (rc == NO_ERROR) {
    rc = Add(w, {name, XLX_PART_COMMENTS, cel_xlx_action_new, cel_xlx_content_type_of_kind(XLX_PART_COMMENTS),
                 nullptr, cel_xlx_write_comments_part, 0, id},
             &entry);
  }
  if (rc == NO_ERROR) rc = SetRelationshipId(entry, largest + 1);
  // A sheet has one legacy drawing: one of other shapes (buttons) takes the notes too.
  bool merged = false;
  if (rc == NO_ERROR) rc = PlanLegacyDrawingRewrite(w, sheet, old, &merged);
  if (rc != NO_ERROR || merged) return rc;
  if (rc == NO_ERROR) {
    const uint32_t first = old != nullptr ? old->next_drawing_number + 1 : 1;
    rc = FreeName(w, old, "xl/drawings/vmlDrawing%u.vml", first, name, sizeof name);
  }
  if (rc == NO_ERROR) {
    rc = Add(w, {name, XLX_PART_VML_DRAWING, cel_xlx_action_new, nullptr, nullptr, cel_xlx_write_drawing_part, 0, id},
             &entry);
  }
  if (rc == NO_ERROR) rc = SetRelationshipId(entry, largest + 2);
  return rc;
}

// Changed comments of a sheet that had a comments part: the part is written over the old one (see
// ClaimComments), and so is the sheet's legacy drawing, whose note shapes follow the comments.
BrmResult PlanChangedComments(cel_xlx_writer_t* w, cel_sheet_cache_t* sheet, cel_zfile_ident_t* old) {
  cel_sheet_ident_t* ident = Ident(sheet);
  const char* comments = str8_text(ident->comments_path);
  if (cel_xlx_plan_find(w, comments) == nullptr) {
    // Covered by a Default rather than an Override.
    const BrmResult rc = Add(w, {comments, XLX_PART_COMMENTS, cel_xlx_action_rewrite, nullptr, nullptr,
                                 cel_xlx_write_comments_part, 0, ident->id});
    if (rc != NO_ERROR) return rc;
  }
  bool planned = false;
  return PlanLegacyDrawingRewrite(w, sheet, old, &planned);
}

BrmResult PlanAllComments(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    if (sheet == nullptr || sheet->ident == nullptr || sheet->type != 0) continue;
    BrmResult rc = NO_ERROR;
    if (Ident(sheet)->comments_path == nullptr) {
      if (sheet->comments.count != 0) rc = PlanComments(w, sheet, old);
    } else if (old != nullptr && cel_xlx_comments_changed(sheet)) {
      rc = PlanChangedComments(w, sheet, old);
    }
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Every entry of the old package: planned ones take their claim's action, the rest travel unchanged.
BrmResult ClaimOldEntries(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  for (uint32_t k = 0; k < old->entries.count; ++k) {
    const char* name = static_cast<cel_zfile_entry_t*>(xls_array_slot(&old->entries, k))->name;
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_find(w, name);
    if (entry == nullptr) {
      const BrmResult rc = Add(w, {name, XLX_PART_OTHER, cel_xlx_action_keep, nullptr, nullptr, cel_xlx_copy_part, 0, 0});
      if (rc != NO_ERROR) return rc;
      continue;
    }
    if (entry->claim == nullptr) continue;
    const BrmResult rc = entry->claim(w, name, wb, &entry->action);
    if (rc != NO_ERROR) return rc;
  }
  // An Override naming a part the package lacks would be carried over as an empty entry, which no
  // reader takes for XML.
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    if (entry->write != cel_xlx_copy_part || cel_xlx_has_part(old, entry->name)) continue;
    entry->action = cel_xlx_action_omit;
    entry->claim = nullptr;
  }
  return NO_ERROR;
}

// --- tables whose ranges or formulas move --------------------------------------------------------

bool IsTableRelationship(const char* type) {
  static const char kTable[] = "/relationships/table";
  const size_t length = std::strlen(type), suffix = sizeof kTable - 1;
  return length >= suffix && std::strcmp(type + length - suffix, kTable) == 0;
}

// A table whose every row or column the edits deleted leaves the package: its part, its own
// relationships and its content type go, and the sheet's relationships are written without it (the
// sheet's writer leaves out its tablePart, found by the relationship id kept on the entry).
BrmResult DropDeletedTables(cel_xlx_writer_t* w, cel_zfile_ident_t* old, cel_sheet_cache_t* sheet,
                            const std::vector<cel_xlx_plan_entry_t*>& tables, const char* sheet_rels) {
  bool any = false;
  string_builder_t rels{};
  BrmResult rc = NO_ERROR;
  for (cel_xlx_plan_entry_t* table : tables) {
    bool deleted = false;
    rc = cel_xlx_table_deleted_whole(old, table->name, &sheet->moves, &deleted);
    if (rc != NO_ERROR) break;
    if (!deleted || table->relationship_id == nullptr) continue;
    table->action = cel_xlx_action_omit;
    any = true;
    rc = cel_xlx_rels_path(&rels, table->name);
    cel_xlx_plan_entry_t* own = rc == NO_ERROR ? cel_xlx_plan_find(w, rels.data) : nullptr;
    if (own != nullptr) own->action = cel_xlx_action_omit;
    if (rc != NO_ERROR) break;
  }
  sb_free(&rels);
  cel_xlx_plan_entry_t* entry = rc == NO_ERROR && any ? cel_xlx_plan_find(w, sheet_rels) : nullptr;
  if (entry != nullptr) {
    entry->claim = nullptr;
    entry->action = cel_xlx_action_rewrite;
    entry->write = cel_xlx_write_sheet_rels;
    entry->owner_sheet = Ident(sheet)->id;
  }
  return rc;
}

// The table parts a sheet's relationships name are written by the table writer, which moves their
// ranges with the sheet's and their columns' formulas with the sheets they name; the others stay
// carried over.
BrmResult PlanSheetTables(cel_xlx_writer_t* w, cel_zfile_ident_t* old, cel_sheet_cache_t* sheet) {
  const char* part = str8_text(Ident(sheet)->part_path);
  string_builder_t rels{};
  brm_str8_t* base = nullptr;
  std::vector<cel_xlx_plan_entry_t*> tables;
  BrmResult rc = cel_xlx_rels_path(&rels, part);
  if (rc == NO_ERROR) rc = cel_xlx_part_directory(&base, part);
  if (rc == NO_ERROR) {
    rc = cel_xlx_for_each_relationship(
        old, rels.data,
        [&](const char* id, const char* type, const char* target, const char* mode, const DXMLTokenizerItem*) {
          if (!IsTableRelationship(type)) return NO_ERROR;
          brm_str8_t* table = nullptr;
          BrmResult r = cel_xlx_relationship_part(target, mode, str8_text(base), &table);
          cel_xlx_plan_entry_t* entry =
              r == NO_ERROR && table != nullptr ? cel_xlx_plan_find(w, str8_text(table)) : nullptr;
          if (entry != nullptr && entry->write == cel_xlx_copy_part && entry->action == cel_xlx_action_keep) {
            entry->write = cel_xlx_write_table_part;
            entry->owner_sheet = Ident(sheet)->id;
            if (entry->relationship_id == nullptr) r = SetRelationshipText(entry, id);
            tables.push_back(entry);
          }
          str8_unuse(&table);
          return r;
        });
  }
  // The walk is done with the tokenizer before the table parts are read.
  if (rc == NO_ERROR) rc = DropDeletedTables(w, old, sheet, tables, rels.data);
  str8_unuse(&base);
  sb_free(&rels);
  return rc;
}

BrmResult PlanMovedTables(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  for (uint32_t k = 0; k < cel_wb_sheet_count(wb); ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    if (sheet->ident == nullptr || Ident(sheet)->part_path == nullptr || !cel_xlx_table_formulas_move(sheet)) continue;
    const BrmResult rc = PlanSheetTables(w, old, sheet);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// --- parts reachable only through deleted sheets ------------------------------------------------

bool IsSheetKind(uint32_t kind) {
  return kind == XLX_PART_WORKSHEET || kind == XLX_PART_CHARTSHEET || kind == XLX_PART_DIALOGSHEET;
}

bool IsDroppedSheet(const cel_xlx_plan_entry_t* entry) {
  return IsSheetKind(entry->kind) && entry->action == cel_xlx_action_omit;
}

// Marks a planned part and puts it on the stack; the walk from the root never enters a deleted sheet.
BrmResult PushPart(cel_xlx_writer_t* w, xls_array* stack, const char* part, uint32_t mark) {
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    if (std::strcmp(entry->name, part) != 0) continue;
    if ((entry->references & mark) != 0 || (mark == kReachedFromKept && IsDroppedSheet(entry))) return NO_ERROR;
    entry->references |= mark;
    return xls_array_insert(stack, stack->count, &k);
  }
  return NO_ERROR;
}

// The parts an old relationship part names, resolved against base.
BrmResult Targets(cel_zfile_ident_t* old, const char* rels, const char* base, xls_array* found) {
  return cel_xlx_for_each_relationship(old, rels, [&](const char*, const char*, const char* target, const char* mode,
                                                      const DXMLTokenizerItem*) {
    brm_str8_t* resolved = nullptr;
    BrmResult r = cel_xlx_relationship_part(target, mode, base, &resolved);
    if (r == NO_ERROR && resolved != nullptr) r = xls_array_insert(found, found->count, &resolved);
    if (r != NO_ERROR) str8_unuse(&resolved);
    return r;
  });
}

// Pushes the targets and releases the list.
BrmResult PushTargets(cel_xlx_writer_t* w, xls_array* stack, xls_array* found, uint32_t mark, BrmResult rc) {
  for (uint32_t k = 0; k < found->count; ++k) {
    brm_str8_t** text = static_cast<brm_str8_t**>(xls_array_slot(found, k));
    if (rc == NO_ERROR) rc = PushPart(w, stack, str8_text(*text), mark);
    str8_unuse(text);
  }
  found->count = 0;
  return rc;
}

// Marks every part reachable through relationships from the parts on the stack.
BrmResult Reach(cel_xlx_writer_t* w, cel_zfile_ident_t* old, xls_array* stack, uint32_t mark) {
  string_builder_t rels{};
  xls_array found{};
  found.memory = &w->pool.mem;
  found.element_size = sizeof(brm_str8_t*);
  BrmResult rc = NO_ERROR;
  while (rc == NO_ERROR && stack->count > 0) {
    const uint32_t index = *static_cast<uint32_t*>(xls_array_slot(stack, stack->count - 1));
    xls_array_remove(stack, stack->count - 1);
    const char* part = cel_xlx_plan_at(w, index)->name;
    brm_str8_t* base = nullptr;
    rc = cel_xlx_rels_path(&rels, part);
    if (rc == NO_ERROR) rc = cel_xlx_part_directory(&base, part);
    if (rc == NO_ERROR) rc = PushPart(w, stack, rels.data, mark);
    if (rc == NO_ERROR) rc = Targets(old, rels.data, str8_text(base), &found);
    rc = PushTargets(w, stack, &found, mark, rc);
    str8_unuse(&base);
  }
  xls_array_free(&found);
  sb_free(&rels);
  return rc;
}

// The parts of deleted sheets (their relationships, drawings, charts, pictures, comments) leave
// with them, unless something kept still refers to them.
BrmResult DropUnreferencedParts(cel_xlx_writer_t* w, cel_zfile_ident_t* old) {
  bool any_dropped = false;
  for (uint32_t k = 0; k < w->plan.count && !any_dropped; ++k) any_dropped = IsDroppedSheet(cel_xlx_plan_at(w, k));
  if (!any_dropped) return NO_ERROR;
  xls_array stack{};
  stack.memory = &w->pool.mem;
  stack.element_size = sizeof(uint32_t);
  xls_array found{};
  found.memory = &w->pool.mem;
  found.element_size = sizeof(brm_str8_t*);
  BrmResult rc = PushPart(w, &stack, "_rels/.rels", kReachedFromKept);
  if (rc == NO_ERROR) rc = Targets(old, "_rels/.rels", "", &found);
  rc = PushTargets(w, &stack, &found, kReachedFromKept, rc);
  if (rc == NO_ERROR) rc = Reach(w, old, &stack, kReachedFromKept);
  for (uint32_t k = 0; rc == NO_ERROR && k < w->plan.count; ++k) {
    if (!IsDroppedSheet(cel_xlx_plan_at(w, k))) continue;
    cel_xlx_plan_at(w, k)->references |= kReachedFromDropped;
    rc = xls_array_insert(&stack, stack.count, &k);
  }
  if (rc == NO_ERROR) rc = Reach(w, old, &stack, kReachedFromDropped);
  for (uint32_t k = 0; rc == NO_ERROR && k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    if (entry->references == kReachedFromDropped) entry->action = cel_xlx_action_omit;
  }
  xls_array_free(&found);
  xls_array_free(&stack);
  return rc;
}

}  // namespace

BrmResult cel_xlx_relationship_part(const char* target, const char* mode, const char* base, brm_str8_t** part) {
  *part = nullptr;
  if (mode != nullptr && std::strcmp(mode, "External") == 0) return NO_ERROR;
  brm_stack_str_t decoded;
  BrmResult rc = cel_xlx_unescape_text(target, &decoded, false, true);
  if (rc == NO_ERROR) rc = cel_xlx_resolve_target(part, brm_stack_utf8(&decoded), base);
  brm_stack_free(&decoded);
  return rc;
}

BrmResult cel_xlx_plan_parts(cel_xlx_writer_t* w, xls_file* wb, cel_zfile_ident_t* old) {
  if (w == nullptr || wb == nullptr) return generalErrNULLPointer;
  w->plan = xls_array{};
  w->plan.memory = &w->pool.mem;
  w->plan.element_size = sizeof(cel_xlx_plan_entry_t);
  w->plan.step = 10;
  BrmResult rc = Add(w, {"[Content_Types].xml", XLX_PART_OTHER, cel_xlx_action_new, nullptr, ClaimRewrite,
                         cel_xlx_write_content_types, 0, 0});
  if (rc == NO_ERROR) {
    rc = Add(w, {"xl/_rels/workbook.xml.rels", XLX_PART_OTHER, cel_xlx_action_new, nullptr, ClaimRewrite,
                 cel_xlx_write_workbook_rels, 0, 0});
  }
  if (rc == NO_ERROR) {
    rc = Add(w, {"_rels/.rels", XLX_PART_OTHER, cel_xlx_action_new, nullptr, ClaimKeep, cel_xlx_write_package_rels, 0, 0});
  }
  if (rc == NO_ERROR && old != nullptr) rc = PlanOverrides(w, wb, old);
  if (rc == NO_ERROR && old != nullptr) rc = PlanDefaultTypedSheets(w, wb, old);
  if (rc == NO_ERROR) rc = PlanWorkbookParts(w, wb, old);
  if (rc == NO_ERROR) rc = PlanNewSheets(w, wb, old);
  if (rc == NO_ERROR) rc = PlanAllComments(w, wb, old);
  if (rc == NO_ERROR && old != nullptr) rc = ClaimOldEntries(w, wb, old);
  if (rc == NO_ERROR && old != nullptr) rc = PlanMovedTables(w, wb, old);
  if (rc == NO_ERROR && old != nullptr) rc = DropUnreferencedParts(w, old);
  return rc;
}

void cel_xlx_free_plan(cel_xlx_writer_t* w) {
  if (w == nullptr) return;
  for (uint32_t k = 0; k < w->plan.count; ++k) {
    cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(w, k);
    std::free(entry->name);
    std::free(entry->content_type);
    std::free(entry->relationship_id);
  }
  xls_array_free(&w->plan);
}
