#include "cellarium-engine/xlsx/XlxDrawings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxChartReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

const char kDrawingType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr int64_t kMaxAnchorNumber = INT32_MAX;

struct AnchorKind {
  const char* element;
  uint32_t kind;
};

const AnchorKind kAnchors[] = {{"xdr:absoluteAnchor", kChartAnchorAbsolute},
                               {"xdr:oneCellAnchor", kChartAnchorOneCell},
                               {"xdr:twoCellAnchor", kChartAnchorTwoCell}};

uint32_t AnchorKindOf(const DXMLTokenizerItem& item) {
  for (const AnchorKind& a : kAnchors) {
    if (cel_xlx_is_local(item, a.element)) return a.kind;
  }
  return 0;
}

// Decimal, negative and out-of-range values held to 0 .. 2^31 - 1 (the caller takes them as signed).
uint32_t AnchorNumber(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || v < 0) return 0;
  return static_cast<uint32_t>(v > kMaxAnchorNumber ? kMaxAnchorNumber : v);
}

// xdr:from or xdr:to: column, column offset, row and row offset into four words.
BrmResult CellCorner(cel_xlx_walker* w, uint32_t* words) {
  static const char* const kChildren[] = {"xdr:col", "xdr:colOff", "xdr:row", "xdr:rowOff"};
  return cel_xlx_for_each_child(w, [words](cel_xlx_walker* c, bool* consumed) -> BrmResult {
    if (c->item.type != xmlItemStartTag) return NO_ERROR;
    for (int k = 0; k < 4; ++k) {
      if (!cel_xlx_is_local(c->item, kChildren[k])) continue;
      *consumed = true;
      string_builder_t text{};
      const BrmResult rc = cel_xlx_append_element_text(c, &text);
      words[k] = AnchorNumber(text.data);
      sb_free(&text);
      return rc;
    }
    return NO_ERROR;
  });
}

BrmResult FrameName(cel_xlx_walker* w, cel_cache_chart_t* entry) {
  return cel_xlx_for_each_child(w, [entry](cel_xlx_walker* n, bool*) -> BrmResult {
    if (!cel_xlx_is_local(n->item, "xdr:cNvPr")) return NO_ERROR;
    brm_stack_str_t name;
    BrmResult rc = cel_xlx_get_text_attribute(&n->item, "name", &name, true);
    if (rc == NO_ERROR) {
      std::free(entry->title.text);
      entry->title.text = cel_xlx_chart_name(brm_stack_utf8(&name));
      if (entry->title.text == nullptr) rc = generalErrMemoryError;
    }
    brm_stack_free(&name);
    return rc == generalErrItemNotFound ? NO_ERROR : rc;
  });
}

// a:graphic: the relationship id of its chart, if it holds one.
BrmResult GraphicChart(cel_xlx_walker* w, char** id) {
  return cel_xlx_for_each_child(w, [id](cel_xlx_walker* g, bool* consumed) -> BrmResult {
    if (g->item.type != xmlItemStartTag || !cel_xlx_is_local(g->item, "a:graphicData")) return NO_ERROR;
    *consumed = true;
    return cel_xlx_for_each_child(g, [id](cel_xlx_walker* d, bool*) -> BrmResult {
      if (!cel_xlx_is_local(d->item, "c:chart") || *id != nullptr) return NO_ERROR;
      const char* rel = cel_xlx_attribute(&d->item, "r:id");
      if (rel == nullptr) return generalErrUnknownError;
      *id = dup(rel);
      return *id != nullptr ? NO_ERROR : generalErrMemoryError;
    });
  });
}

BrmResult GraphicFrame(cel_xlx_walker* w, cel_cache_chart_t* entry, char** id) {
  return cel_xlx_for_each_child(w, [entry, id](cel_xlx_walker* f, bool* consumed) -> BrmResult {
    if (f->item.type != xmlItemStartTag) return NO_ERROR;
    if (cel_xlx_is_local(f->item, "xdr:nvGraphicFramePr")) {
      *consumed = true;
      return FrameName(f, entry);
    }
    if (cel_xlx_is_local(f->item, "a:graphic")) {
      *consumed = true;
      return GraphicChart(f, id);
    }
    return NO_ERROR;
  });
}

void FreeRels(xls_array* list) {
  for (uint32_t k = 0; k < list->count; ++k) {
    auto* rel = static_cast<cel_xlx_drawing_rel_t*>(xls_array_slot(list, k));
    std::free(rel->id);
    std::free(rel->path);
  }
  xls_array_free(list);
}

xls_array* Rels(cel_sheet_ident_t* ident, bool legacy) {
  xls_array* list = legacy ? &ident->legacy_drawings : &ident->drawings;
  if (list->memory == nullptr) {
    list->memory = &ident->package->pool.mem;
    list->element_size = sizeof(cel_xlx_drawing_rel_t);
    list->step = 1;
  }
  return list;
}

// A tokenizer of its own over a drawing part, so that the package's one tokenizer stays free for
// the relationship and chart parts read while the drawing is walked.
class DrawingPart {
 public:
  DrawingPart(cel_sheet_ident_t* ident, const char* path) : ident_(ident), context_{ident->package, path, 0} {}
  ~DrawingPart() { delete tokenizer_; }

  // Positions the walker on xdr:wsDr; generalErrItemNotFound when the part has no such root.
  BrmResult Open() {
    tokenizer_ = new (std::nothrow) DXMLTokenizer();
    if (tokenizer_ == nullptr) return generalErrMemoryError;
    if (tokenizer_->Initialize(cel_xlx_part_read_callback, &context_) != 0) return generalErrMemoryError;
    w_ = cel_xlx_walker{tokenizer_, DXMLTokenizerItem{}, nullptr};
    const BrmResult rc = cel_xlx_find_root(&w_, "xdr:wsDr");
    depth_ = w_.item.depth;
    return rc;
  }

  // The next chart of the drawing with its part resolved; generalErrItemNotFound after the last.
  // A chart whose relationship does not resolve is passed over.
  BrmResult Next(cel_cache_chart_t* entry) {
    for (;;) {
      *entry = cel_cache_chart_t{};
      char* id = nullptr;
      BrmResult rc = cel_xlx_next_chart_anchor(&w_, depth_, entry, &id);
      brm_str8_t* target = nullptr;
      if (rc == NO_ERROR) rc = Resolve(id, &target);
      std::free(id);
      if (rc == NO_ERROR && target != nullptr) {
        entry->part_name = dup(str8_text(target));
        str8_unuse(&target);
        return entry->part_name != nullptr ? NO_ERROR : generalErrMemoryError;
      }
      cel_cache_chart_free(entry);
      if (rc != NO_ERROR) return rc;
    }
  }

 private:
  BrmResult Resolve(const char* id, brm_str8_t** target) {
    brm_str8_t* base = nullptr;
    BrmResult rc = cel_xlx_part_directory(&base, context_.part);
    if (rc == NO_ERROR) rc = cel_xlx_resolve_relationship(ident_->package, context_.part, id, str8_text(base), target);
    str8_unuse(&base);
    return rc == generalErrItemNotFound ? NO_ERROR : rc;
  }

  cel_sheet_ident_t* ident_;
  cel_xlx_part_context context_;
  DXMLTokenizer* tokenizer_ = nullptr;
  cel_xlx_walker w_{};
  int32_t depth_ = 0;
};

// The chart's title, number and support from its part. A part the summary cannot read leaves the
// chart listed as a type the engine does not draw (its part is still carried over on save) rather
// than refusing the whole workbook.
BrmResult Summarise(cel_sheet_ident_t* ident, cel_cache_chart_t* entry) {
  char* part = entry->part_name;
  entry->part_name = nullptr;
  BrmResult rc = cel_xlx_read_chart_summary(ident, part, entry);
  if (entry->part_name == nullptr) {
    entry->part_name = part;
  } else {
    std::free(part);
  }
  if (rc == generalErrMemoryError) return rc;
  if (rc != NO_ERROR) entry->unsupported = 1;
  return NO_ERROR;
}

BrmResult Append(xls_array* entries, cel_cache_chart_t* entry) {
  const BrmResult rc = xls_array_insert(entries, entries->count, entry);
  if (rc != NO_ERROR) cel_cache_chart_free(entry);
  return rc;
}

BrmResult SheetDirectory(const cel_sheet_ident_t* ident, brm_str8_t** base) {
  return cel_xlx_part_directory(base, str8_text(ident->part_path));
}

// The charts of one drawing of a worksheet.
BrmResult DrawingCharts(cel_sheet_ident_t* ident, const char* path, xls_array* entries) {
  DrawingPart drawing(ident, path);
  BrmResult rc = drawing.Open();
  for (; rc == NO_ERROR;) {
    cel_cache_chart_t entry{};
    rc = drawing.Next(&entry);
    if (rc != NO_ERROR) break;
    rc = Summarise(ident, &entry);
    if (rc == NO_ERROR) rc = Append(entries, &entry);
    if (rc != NO_ERROR) cel_cache_chart_free(&entry);
  }
  return rc == generalErrItemNotFound ? NO_ERROR : rc;
}

// The chart sheet's drawing: the first drawing relationship of the chart sheet part, recorded in
// the ident's drawing list.
BrmResult SheetChartDrawing(cel_sheet_ident_t* ident, brm_str8_t** path) {
  cel_xlx_part_context context{};
  const char* part = str8_text(ident->part_path);
  BrmResult rc = cel_xlx_reset_on_part(ident->package, &context, part);
  cel_xlx_walker w{ident->package->tokenizer, DXMLTokenizerItem{}, nullptr};
  if (rc == NO_ERROR) rc = cel_xlx_find_root(&w, "chartsheet");
  bool found = false;
  if (rc == NO_ERROR) {
    rc = cel_xlx_for_each_child(&w, [ident, &found](cel_xlx_walker* c, bool*) -> BrmResult {
      if (found || !cel_xlx_is_local(c->item, "drawing")) return NO_ERROR;
      found = true;
      const char* id = cel_xlx_attribute(&c->item, "r:id");
      return id != nullptr ? cel_xlx_add_drawing_rel(ident, false, id) : generalErrUnknownError;
    });
  }
  if (rc == NO_ERROR && !found) rc = generalErrItemNotFound;
  if (rc != NO_ERROR) return rc;
  brm_str8_t* base = nullptr;
  cel_xlx_rel_request_t request{nullptr, kDrawingType, nullptr, nullptr};
  rc = SheetDirectory(ident, &base);
  if (rc == NO_ERROR) rc = cel_xlx_read_relationships(ident->package, part, str8_text(base), &request, 1);
  str8_unuse(&base);
  str8_unuse(&request.type_found);
  if (rc == NO_ERROR && request.target == nullptr) rc = generalErrItemNotFound;
  *path = request.target;
  return rc;
}

BrmResult SheetChart(cel_sheet_ident_t* ident, cel_cache_chart_t* entry) {
  brm_str8_t* path = nullptr;
  BrmResult rc = SheetChartDrawing(ident, &path);
  if (rc != NO_ERROR) return rc;
  DrawingPart drawing(ident, str8_text(path));
  rc = drawing.Open();
  if (rc == NO_ERROR) rc = drawing.Next(entry);
  if (rc == NO_ERROR) rc = Summarise(ident, entry);
  str8_unuse(&path);
  return rc;
}

}  // namespace

uint16_t* cel_xlx_chart_name(const char* utf8) {
  if (utf8 == nullptr) return nullptr;
  char cut[kXlxChartNameBytes + 1];
  size_t n = std::strlen(utf8);
  if (n > kXlxChartNameBytes) {
    n = kXlxChartNameBytes;
    // A continuation byte right after the cut means the cut fell inside a character.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(cut, utf8, n);
  cut[n] = 0;
  for (size_t k = 0; k < n; ++k) {
    if (cut[k] == '\r' || cut[k] == '\n') cut[k] = ' ';
  }
  return cel_xlx_dup_utf16(cut);
}

BrmResult cel_xlx_read_chart_anchor(cel_xlx_walker* w, cel_cache_chart_t* entry, char** id) {
  if (w == nullptr || entry == nullptr || id == nullptr) return generalErrNULLPointer;
  *id = nullptr;
  const uint32_t kind = AnchorKindOf(w->item);
  uint32_t words[8] = {};
  bool frame = false;
  BrmResult rc = cel_xlx_for_each_child(w, [&](cel_xlx_walker* a, bool* consumed) -> BrmResult {
    const DXMLTokenizerItem& item = a->item;
    if (cel_xlx_is_local(item, "xdr:pos")) {
      words[0] = AnchorNumber(cel_xlx_attribute(&item, "x"));
      words[1] = AnchorNumber(cel_xlx_attribute(&item, "y"));
    } else if (cel_xlx_is_local(item, "xdr:ext")) {
      uint32_t* at = kind == kChartAnchorAbsolute ? &words[2] : &words[4];
      at[0] = AnchorNumber(cel_xlx_attribute(&item, "cx"));
      at[1] = AnchorNumber(cel_xlx_attribute(&item, "cy"));
    } else if (item.type != xmlItemStartTag) {
      return NO_ERROR;
    } else if (cel_xlx_is_local(item, "xdr:from")) {
      *consumed = true;
      return CellCorner(a, &words[0]);
    } else if (cel_xlx_is_local(item, "xdr:to")) {
      *consumed = true;
      return CellCorner(a, &words[4]);
    } else if (cel_xlx_is_local(item, "xdr:graphicFrame") && !frame) {
      *consumed = true;
      frame = true;
      return GraphicFrame(a, entry, id);
    }
    return NO_ERROR;
  });
  if (rc == NO_ERROR && *id == nullptr) rc = generalErrItemNotFound;
  if (rc != NO_ERROR) {
    std::free(*id);
    *id = nullptr;
    cel_chart_free_text(&entry->title);
    return rc;
  }
  // A one-cell anchor has no second corner: only its extent is kept.
  if (kind == kChartAnchorOneCell) words[6] = words[7] = 0;
  entry->anchor.kind = kind;
  std::memcpy(entry->anchor.words, words, sizeof words);
  return NO_ERROR;
}

BrmResult cel_xlx_next_chart_anchor(cel_xlx_walker* w, int32_t root_depth, cel_cache_chart_t* entry, char** id) {
  if (w == nullptr || entry == nullptr || id == nullptr) return generalErrNULLPointer;
  for (;;) {
    BrmResult rc = cel_xlx_next(w);
    if (rc != NO_ERROR) return rc;
    if (w->item.type == xmlItemEndTag && w->item.depth <= root_depth) return generalErrItemNotFound;
    if (w->item.type != xmlItemStartTag) continue;
    if (AnchorKindOf(w->item) == 0) {
      if ((rc = cel_xlx_skip(w)) != NO_ERROR) return rc;
      continue;
    }
    rc = cel_xlx_read_chart_anchor(w, entry, id);
    if (rc != generalErrItemNotFound) return rc;
  }
}

BrmResult cel_xlx_get_embedded_charts(void* ident, xls_array* entries) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr || entries == nullptr) return generalErrNULLPointer;
  if (sheet->part_path == nullptr || sheet->drawings.count == 0) return NO_ERROR;
  brm_str8_t* base = nullptr;
  BrmResult rc = SheetDirectory(sheet, &base);
  for (uint32_t k = 0; rc == NO_ERROR && k < sheet->drawings.count; ++k) {
    auto* rel = static_cast<cel_xlx_drawing_rel_t*>(xls_array_slot(&sheet->drawings, k));
    brm_str8_t* path = nullptr;
    rc = cel_xlx_resolve_relationship(sheet->package, str8_text(sheet->part_path), rel->id, str8_text(base), &path);
    if (rc != NO_ERROR || path == nullptr) break;
    std::free(rel->path);
    rel->path = dup(str8_text(path));
    rc = rel->path != nullptr ? DrawingCharts(sheet, str8_text(path), entries) : generalErrMemoryError;
    str8_unuse(&path);
  }
  str8_unuse(&base);
  return rc == generalErrItemNotFound ? NO_ERROR : rc;
}

BrmResult cel_xlx_get_sheet_chart(void* ident, xls_array* entries) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr || entries == nullptr) return generalErrNULLPointer;
  cel_cache_chart_t entry{};
  const BrmResult rc = sheet->part_path != nullptr ? SheetChart(sheet, &entry) : generalErrItemNotFound;
  if (rc != NO_ERROR && rc != generalErrItemNotFound) {
    cel_cache_chart_free(&entry);
    return rc;
  }
  return Append(entries, &entry);
}

void cel_xlx_new_chart_id(void* ident, cel_cache_chart_t* entry) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr || sheet->package == nullptr || entry == nullptr) return;
  entry->chart_id = sheet->package->next_chart_number++;
}

BrmResult cel_xlx_add_drawing_rel(cel_sheet_ident_t* ident, bool legacy, const char* id) {
  if (ident == nullptr || ident->package == nullptr) return generalErrNULLPointer;
  cel_xlx_drawing_rel_t rel{id != nullptr ? dup(id) : nullptr, nullptr};
  if (id != nullptr && rel.id == nullptr) return generalErrMemoryError;
  const BrmResult rc = xls_array_insert(Rels(ident, legacy), Rels(ident, legacy)->count, &rel);
  if (rc != NO_ERROR) std::free(rel.id);
  return rc;
}

BrmResult cel_xlx_add_drawing(void* ident, bool legacy) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr || sheet->package == nullptr) return generalErrNULLPointer;
  if (Rels(sheet, legacy)->count != 0) return NO_ERROR;
  char id[16];
  std::snprintf(id, sizeof id, "rId%u", ++sheet->relationship_counter);
  return cel_xlx_add_drawing_rel(sheet, legacy, id);
}

void cel_xlx_free_drawings_array(cel_sheet_ident_t* ident) {
  if (ident == nullptr) return;
  FreeRels(&ident->drawings);
  FreeRels(&ident->legacy_drawings);
}
