#include "cellarium-engine/xlsx/XlxDrawings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxChartReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

const char kDrawingType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char kChartGraphic[] = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr int64_t kMaxAnchorNumber = INT32_MAX;
// Groups and alternate-content blocks inside one another, deeper than any writer nests them.
constexpr uint32_t kMaxNesting = 32;

struct AnchorKind {
  const char* element;
  uint32_t kind;
};

const AnchorKind kAnchors[] = {{"xdr:absoluteAnchor", kChartAnchorAbsolute},
                               {"xdr:oneCellAnchor", kChartAnchorOneCell},
                               {"xdr:twoCellAnchor", kChartAnchorTwoCell}};

uint32_t AnchorKindOf(const DXMLTokenizerItem& item) {
  for (const AnchorKind& a : kAnchors) {
    if (xml_is_local(item, a.element)) return a.kind;
  }
  return 0;
}

// An anchor's number held to 0 .. 2^31 - 1 (the caller takes it as signed).
uint32_t AnchorWord(int64_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > kMaxAnchorNumber ? kMaxAnchorNumber : v); }

// Decimal, negative and out-of-range values held to 0 .. 2^31 - 1.
uint32_t AnchorNumber(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  return end == text ? 0 : AnchorWord(v);
}

// A coordinate of a transform in EMUs, held to what a drawing can mean (±2^40, some 300 km).
constexpr int64_t kMaxCoordinate = int64_t{1} << 40;

int64_t Coordinate(const DXMLTokenizerItem& item, const char* name) {
  const char* text = cel_xlx_attribute(&item, name);
  if (text == nullptr) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  return v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v;
}

// An a:xfrm: the offset and extent of a shape, and for a group the offset and extent its children's
// coordinates are given in.
struct Transform {
  int64_t x = 0, y = 0, cx = 0, cy = 0;
  int64_t child_x = 0, child_y = 0, child_cx = 0, child_cy = 0;
};

BrmResult ReadTransform(cel_xlx_walker* w, Transform* out) {
  return cel_xlx_for_each_child(w, [out](cel_xlx_walker* c, bool*) -> BrmResult {
    const DXMLTokenizerItem& item = c->item;
    if (xml_is_local(item, "a:off")) {
      out->x = Coordinate(item, "x");
      out->y = Coordinate(item, "y");
    } else if (xml_is_local(item, "a:ext")) {
      out->cx = Coordinate(item, "cx");
      out->cy = Coordinate(item, "cy");
    } else if (xml_is_local(item, "a:chOff")) {
      out->child_x = Coordinate(item, "x");
      out->child_y = Coordinate(item, "y");
    } else if (xml_is_local(item, "a:chExt")) {
      out->child_cx = Coordinate(item, "cx");
      out->child_cy = Coordinate(item, "cy");
    }
    return NO_ERROR;
  });
}

// The a:xfrm of a group's xdr:grpSpPr, whose start tag the walker holds; found tells whether there
// was one.
BrmResult GroupTransform(cel_xlx_walker* w, Transform* out, bool* found) {
  return cel_xlx_for_each_child(w, [out, found](cel_xlx_walker* c, bool* consumed) -> BrmResult {
    if (*found || c->item.type != xmlItemStartTag || !xml_is_local(c->item, "a:xfrm")) return NO_ERROR;
    *consumed = true;
    *found = true;
    return ReadTransform(c, out);
  });
}

// Where the shapes of a group land, in EMUs from the top-left corner of the anchor holding the
// outermost group: a child coordinate c lands at offset + c × scale, per axis. The outermost group's
// extent comes along: the size of the anchor as the drawing's writer saw it.
struct Placement {
  double x = 0, y = 0, sx = 1, sy = 1;
  double extent_x = 0, extent_y = 0;
};

// The placement of a group's children: the group's transform maps its child extent onto its own
// extent, then the enclosing placement (none for the outermost group, whose own corner is the
// anchor's) maps that further. False when the group cannot place its children: no child extent.
bool GroupPlacement(const Transform& t, const Placement* outer, Placement* out) {
  if (t.child_cx <= 0 || t.child_cy <= 0 || t.cx < 0 || t.cy < 0) return false;
  const double kx = static_cast<double>(t.cx) / static_cast<double>(t.child_cx);
  const double ky = static_cast<double>(t.cy) / static_cast<double>(t.child_cy);
  // Child coordinates in the group's own space: offset + (c - child offset) × k.
  Placement local{static_cast<double>(t.x) - static_cast<double>(t.child_x) * kx,
                  static_cast<double>(t.y) - static_cast<double>(t.child_y) * ky, kx, ky};
  if (outer == nullptr) {
    // The outermost group's corner is the anchor's.
    local.x -= static_cast<double>(t.x);
    local.y -= static_cast<double>(t.y);
    local.extent_x = static_cast<double>(t.cx);
    local.extent_y = static_cast<double>(t.cy);
    *out = local;
    return true;
  }
  *out = Placement{outer->x + outer->sx * local.x, outer->y + outer->sy * local.y, outer->sx * kx, outer->sy * ky,
                   outer->extent_x, outer->extent_y};
  return true;
}

int64_t Rounded(double v) {
  const double limit = static_cast<double>(kMaxCoordinate);
  return static_cast<int64_t>(std::llround(v < -limit ? -limit : v > limit ? limit : v));
}

// A grouped frame's rectangle from its transform; false when it has no extent.
bool PlaceFrame(const Transform& t, const Placement& place, cel_xlx_drawn_chart_t* chart) {
  if (t.cx <= 0 || t.cy <= 0) return false;
  chart->x = Rounded(place.x + place.sx * static_cast<double>(t.x));
  chart->y = Rounded(place.y + place.sy * static_cast<double>(t.y));
  chart->cx = Rounded(place.sx * static_cast<double>(t.cx));
  chart->cy = Rounded(place.sy * static_cast<double>(t.cy));
  chart->group_cx = Rounded(place.extent_x);
  chart->group_cy = Rounded(place.extent_y);
  chart->placed = true;
  return true;
}

// A placed chart's anchor: the anchor holding its group, moved to the chart's own rectangle. Cell
// anchors keep their cells and take the distance as offsets from them.
void PlacedAnchor(uint32_t kind, const uint32_t group[8], const cel_xlx_drawn_chart_t& chart, uint32_t out[8]) {
  const int64_t left = chart.x, top = chart.y, right = chart.x + chart.cx, bottom = chart.y + chart.cy;
  switch (kind) {
    case kChartAnchorAbsolute: {
      const uint32_t words[8] = {AnchorWord(group[0] + left), AnchorWord(group[1] + top), AnchorWord(chart.cx),
                                 AnchorWord(chart.cy), 0, 0, 0, 0};
      std::memcpy(out, words, sizeof words);
      return;
    }
    case kChartAnchorOneCell: {
      const uint32_t words[8] = {group[0], AnchorWord(group[1] + left), group[2], AnchorWord(group[3] + top),
                                 AnchorWord(chart.cx), AnchorWord(chart.cy), 0, 0};
      std::memcpy(out, words, sizeof words);
      return;
    }
    default: {
      const uint32_t words[8] = {group[0], AnchorWord(group[1] + left),  group[2], AnchorWord(group[3] + top),
                                 group[0], AnchorWord(group[1] + right), group[2], AnchorWord(group[3] + bottom)};
      std::memcpy(out, words, sizeof words);
      return;
    }
  }
}

// A one-cell or absolute anchor gives the size its object is drawn at (cx by cy): a group whose own
// transform gave it another extent is drawn at the anchor's, and its charts grow or shrink with it.
void ScaleToAnchor(uint32_t cx, uint32_t cy, cel_xlx_drawn_chart_t* chart) {
  if (cx == 0 || cy == 0 || chart->group_cx <= 0 || chart->group_cy <= 0) return;
  const double kx = static_cast<double>(cx) / static_cast<double>(chart->group_cx);
  const double ky = static_cast<double>(cy) / static_cast<double>(chart->group_cy);
  chart->x = Rounded(static_cast<double>(chart->x) * kx);
  chart->y = Rounded(static_cast<double>(chart->y) * ky);
  chart->cx = Rounded(static_cast<double>(chart->cx) * kx);
  chart->cy = Rounded(static_cast<double>(chart->cy) * ky);
  chart->group_cx = cx;
  chart->group_cy = cy;
}

// A distance as a share of an extent (kChartShareWhole the whole), held to 32 bits.
int32_t Share(int64_t distance, int64_t extent) {
  const double share = static_cast<double>(distance) * kChartShareWhole / static_cast<double>(extent);
  const double limit = static_cast<double>(INT32_MAX);
  return static_cast<int32_t>(std::llround(share < -limit ? -limit : share > limit ? limit : share));
}

// A grouped chart of a two-cell anchor keeps the group's anchor and its edges as shares of the
// group's extent: the group spans its cells at their real widths and heights, which its writer's
// EMU extent only assumed.
void ShareOfGroup(const uint32_t group[8], const cel_xlx_drawn_chart_t& chart, cel_chart_anchor_t* anchor) {
  if (chart.group_cx <= 0 || chart.group_cy <= 0) return;
  anchor->grouped = 1;
  std::memcpy(anchor->group_words, group, sizeof anchor->group_words);
  anchor->shares[0] = Share(chart.x, chart.group_cx);
  anchor->shares[1] = Share(chart.y, chart.group_cy);
  anchor->shares[2] = Share(chart.x + chart.cx, chart.group_cx);
  anchor->shares[3] = Share(chart.y + chart.cy, chart.group_cy);
}

// xdr:from or xdr:to: column, column offset, row and row offset into four words.
BrmResult CellCorner(cel_xlx_walker* w, uint32_t* words) {
  static const char* const kChildren[] = {"xdr:col", "xdr:colOff", "xdr:row", "xdr:rowOff"};
  return cel_xlx_for_each_child(w, [words](cel_xlx_walker* c, bool* consumed) -> BrmResult {
    if (c->item.type != xmlItemStartTag) return NO_ERROR;
    for (int k = 0; k < 4; ++k) {
      if (!xml_is_local(c->item, kChildren[k])) continue;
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
    if (!xml_is_local(n->item, "xdr:cNvPr")) return NO_ERROR;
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

// a:graphic: the relationship id of its chart, if it holds one. Graphic data of another kind (a
// diagram, or the newer chart kinds whose element is also named "chart") holds none, and so does a
// chart element without its id: the workbook opens without that chart.
BrmResult GraphicChart(cel_xlx_walker* w, char** id) {
  return cel_xlx_for_each_child(w, [id](cel_xlx_walker* g, bool* consumed) -> BrmResult {
    if (g->item.type != xmlItemStartTag || !xml_is_local(g->item, "a:graphicData")) return NO_ERROR;
    *consumed = true;
    const char* uri = cel_xlx_attribute(&g->item, "uri");
    if (uri != nullptr && std::strcmp(uri, kChartGraphic) != 0) return cel_xlx_skip(g);
    return cel_xlx_for_each_child(g, [id](cel_xlx_walker* d, bool*) -> BrmResult {
      if (!xml_is_local(d->item, "c:chart") || *id != nullptr) return NO_ERROR;
      const char* rel = cel_xlx_relationship_id(&d->item);
      if (rel == nullptr) return NO_ERROR;
      *id = dup(rel);
      return *id != nullptr ? NO_ERROR : generalErrMemoryError;
    });
  });
}

// One graphic frame; a frame holding a chart is appended with its name, and inside a group that
// places its children (place) with its own rectangle.
BrmResult GraphicFrame(cel_xlx_walker* w, cel_xlx_drawn_charts* charts, const Placement* place) {
  cel_xlx_drawn_chart_t found{};
  BrmResult rc = cel_xlx_for_each_child(w, [&found, place](cel_xlx_walker* f, bool* consumed) -> BrmResult {
    if (f->item.type != xmlItemStartTag) return NO_ERROR;
    if (xml_is_local(f->item, "xdr:nvGraphicFramePr")) {
      *consumed = true;
      return FrameName(f, &found.entry);
    }
    if (place != nullptr && xml_is_local(f->item, "xdr:xfrm")) {
      *consumed = true;
      Transform t{};
      const BrmResult read = ReadTransform(f, &t);
      PlaceFrame(t, *place, &found);
      return read;
    }
    if (xml_is_local(f->item, "a:graphic")) {
      *consumed = true;
      return GraphicChart(f, &found.id);
    }
    return NO_ERROR;
  });
  if (rc == NO_ERROR && found.id != nullptr) {
    charts->list.push_back(found);
    return NO_ERROR;
  }
  std::free(found.id);
  cel_cache_chart_free(&found.entry);
  return rc;
}

// An alternate-content block, whose start tag the walker holds: a reader takes one of its branches.
// The first branch that holds charts is the one taken, so a chart is listed once however many
// branches repeat it. branch(b) reads the children of one branch.
template <typename Branch>
BrmResult Alternatives(cel_xlx_walker* w, cel_xlx_drawn_charts* charts, Branch branch) {
  bool taken = false;
  return cel_xlx_for_each_child(w, [&](cel_xlx_walker* b, bool* consumed) -> BrmResult {
    if (taken || b->item.type != xmlItemStartTag) return NO_ERROR;
    if (!xml_is_local(b->item, "mc:Choice") && !xml_is_local(b->item, "mc:Fallback")) return NO_ERROR;
    *consumed = true;
    const size_t before = charts->list.size();
    const BrmResult rc = branch(b);
    taken = charts->list.size() > before;
    return rc;
  });
}

// Where the objects being read sit: directly in the anchor (not grouped), or in a group that places
// them (place) or cannot (place null).
struct Level {
  uint32_t nesting;
  bool grouped;
  const Placement* place;
};

BrmResult Object(cel_xlx_walker* w, cel_xlx_drawn_charts* charts, const Level& level, bool* consumed);

// A group of shapes: its transform, which comes before its shapes, places them.
BrmResult Group(cel_xlx_walker* w, cel_xlx_drawn_charts* charts, const Level& level) {
  Placement inner{};
  Level children{level.nesting + 1, true, nullptr};
  return cel_xlx_for_each_child(w, [&](cel_xlx_walker* c, bool* consumed) -> BrmResult {
    if (c->item.type != xmlItemStartTag || !xml_is_local(c->item, "xdr:grpSpPr")) {
      return Object(c, charts, children, consumed);
    }
    *consumed = true;
    Transform t{};
    bool found = false;
    const BrmResult rc = GroupTransform(c, &t, &found);
    // A group inside a group that cannot place its shapes cannot place its own either.
    const bool outer_places = !level.grouped || level.place != nullptr;
    if (rc == NO_ERROR && found && outer_places && GroupPlacement(t, level.place, &inner)) children.place = &inner;
    return rc;
  });
}

// One object of an anchor, a group or a branch: a graphic frame, a group of shapes, or alternate
// content. Nesting deeper than kMaxNesting is passed over.
BrmResult Object(cel_xlx_walker* w, cel_xlx_drawn_charts* charts, const Level& level, bool* consumed) {
  if (w->item.type != xmlItemStartTag) return NO_ERROR;
  if (xml_is_local(w->item, "xdr:graphicFrame")) {
    *consumed = true;
    return GraphicFrame(w, charts, level.place);
  }
  if (level.nesting >= kMaxNesting) return NO_ERROR;
  if (xml_is_local(w->item, "xdr:grpSp")) {
    *consumed = true;
    return Group(w, charts, level);
  }
  const Level inside{level.nesting + 1, level.grouped, level.place};
  auto objects = [charts, &inside](cel_xlx_walker* parent) {
    return cel_xlx_for_each_child(parent, [charts, &inside](cel_xlx_walker* c, bool* used) -> BrmResult {
      return Object(c, charts, inside, used);
    });
  };
  if (xml_is_local(w->item, "mc:AlternateContent")) {
    *consumed = true;
    return Alternatives(w, charts, objects);
  }
  return NO_ERROR;
}

// The anchors of a drawing or of a branch of alternate content at its top level.
BrmResult Anchors(cel_xlx_walker* w, cel_xlx_drawn_charts* charts, uint32_t nesting) {
  return cel_xlx_for_each_child(w, [charts, nesting](cel_xlx_walker* a, bool* consumed) -> BrmResult {
    if (a->item.type != xmlItemStartTag) return NO_ERROR;
    if (AnchorKindOf(a->item) != 0) {
      *consumed = true;
      const BrmResult rc = cel_xlx_read_chart_anchor(a, charts);
      return rc == generalErrItemNotFound ? NO_ERROR : rc;
    }
    if (nesting < kMaxNesting && xml_is_local(a->item, "mc:AlternateContent")) {
      *consumed = true;
      return Alternatives(a, charts, [charts, nesting](cel_xlx_walker* b) { return Anchors(b, charts, nesting + 1); });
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

// A drawing part: its charts are read in one pass, then their relationships resolved.
class DrawingPart {
 public:
  DrawingPart(cel_sheet_ident_t* ident, const char* path) : ident_(ident), context_{ident->package, path, 0} {}

  // Every chart of the drawing; generalErrItemNotFound when the part has no xdr:wsDr root. Charts
  // read before an error are kept.
  BrmResult Read(cel_xlx_drawn_charts* charts) {
    BrmResult rc = cel_xlx_reset_on_part(ident_->package, &context_, context_.part);
    cel_xlx_walker w{ident_->package->tokenizer, DXMLTokenizerItem{}, nullptr};
    if (rc == NO_ERROR) rc = cel_xlx_find_root(&w, "xdr:wsDr");
    return rc == NO_ERROR ? cel_xlx_read_drawing_charts(&w, charts) : rc;
  }

  // The chart's part path from its relationship into the entry; none when it does not resolve or
  // names no part of the package.
  BrmResult Resolve(cel_xlx_drawn_chart_t* chart) {
    brm_str8_t* base = nullptr;
    brm_str8_t* target = nullptr;
    BrmResult rc = cel_xlx_part_directory(&base, context_.part);
    if (rc == NO_ERROR) {
      rc = cel_xlx_resolve_relationship(ident_->package, context_.part, chart->id, str8_text(base), &target);
    }
    str8_unuse(&base);
    if (rc == generalErrItemNotFound || target == nullptr) return rc == generalErrItemNotFound ? NO_ERROR : rc;
    if (!cel_xlx_has_part(ident_->package, str8_text(target))) {
      str8_unuse(&target);
      return NO_ERROR;
    }
    std::free(chart->entry.part_name);
    chart->entry.part_name = dup(str8_text(target));
    str8_unuse(&target);
    return chart->entry.part_name != nullptr ? NO_ERROR : generalErrMemoryError;
  }

 private:
  cel_sheet_ident_t* ident_;
  cel_xlx_part_context context_;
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

// A damaged drawing costs its charts, never the workbook: only running out of memory fails the open.
BrmResult Tolerated(BrmResult rc) { return rc == generalErrMemoryError ? rc : NO_ERROR; }

// The charts of one drawing of a worksheet whose relationships resolve, each summarised from its
// part. An error while the drawing is read still lists the charts read before it.
BrmResult DrawingCharts(cel_sheet_ident_t* ident, const char* path, xls_array* entries) {
  DrawingPart drawing(ident, path);
  cel_xlx_drawn_charts charts;
  const BrmResult read = drawing.Read(&charts);
  for (cel_xlx_drawn_chart_t& chart : charts.list) {
    BrmResult rc = Tolerated(drawing.Resolve(&chart));
    if (rc == NO_ERROR && chart.entry.part_name == nullptr) continue;
    if (rc == NO_ERROR) rc = Summarise(ident, &chart.entry);
    if (rc == NO_ERROR) rc = Append(entries, &chart.entry);
    chart.entry = cel_cache_chart_t{};  // the array owns it now, or Append freed it
    if (rc != NO_ERROR) return rc;
  }
  return Tolerated(read);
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
      if (found || !xml_is_local(c->item, "drawing")) return NO_ERROR;
      found = true;
      const char* id = cel_xlx_relationship_id(&c->item);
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

// The first chart of the chart sheet's drawing whose relationship resolves.
BrmResult SheetChart(cel_sheet_ident_t* ident, cel_cache_chart_t* entry) {
  brm_str8_t* path = nullptr;
  BrmResult rc = SheetChartDrawing(ident, &path);
  if (rc != NO_ERROR) return rc;
  DrawingPart drawing(ident, str8_text(path));
  cel_xlx_drawn_charts charts;
  rc = Tolerated(drawing.Read(&charts));
  bool found = false;
  for (size_t k = 0; rc == NO_ERROR && !found && k < charts.list.size(); ++k) {
    rc = Tolerated(drawing.Resolve(&charts.list[k]));
    found = rc == NO_ERROR && charts.list[k].entry.part_name != nullptr;
    if (found) {
      *entry = charts.list[k].entry;
      charts.list[k].entry = cel_cache_chart_t{};
    }
  }
  str8_unuse(&path);  // the drawing's part name, until its relationships are resolved
  if (rc != NO_ERROR) return rc;
  return found ? Summarise(ident, entry) : generalErrItemNotFound;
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

void cel_xlx_drawn_charts::Drop(size_t first) {
  for (size_t k = first; k < list.size(); ++k) {
    std::free(list[k].id);
    cel_cache_chart_free(&list[k].entry);
  }
  if (first < list.size()) list.resize(first);
}

BrmResult cel_xlx_read_chart_anchor(cel_xlx_walker* w, cel_xlx_drawn_charts* charts) {
  if (w == nullptr || charts == nullptr) return generalErrNULLPointer;
  const uint32_t kind = AnchorKindOf(w->item);
  const size_t first = charts->list.size();
  uint32_t words[8] = {};
  BrmResult rc = cel_xlx_for_each_child(w, [&](cel_xlx_walker* a, bool* consumed) -> BrmResult {
    const DXMLTokenizerItem& item = a->item;
    if (xml_is_local(item, "xdr:pos")) {
      words[0] = AnchorNumber(cel_xlx_attribute(&item, "x"));
      words[1] = AnchorNumber(cel_xlx_attribute(&item, "y"));
    } else if (xml_is_local(item, "xdr:ext")) {
      uint32_t* at = kind == kChartAnchorAbsolute ? &words[2] : &words[4];
      at[0] = AnchorNumber(cel_xlx_attribute(&item, "cx"));
      at[1] = AnchorNumber(cel_xlx_attribute(&item, "cy"));
    } else if (item.type != xmlItemStartTag) {
      return NO_ERROR;
    } else if (xml_is_local(item, "xdr:from")) {
      *consumed = true;
      return CellCorner(a, &words[0]);
    } else if (xml_is_local(item, "xdr:to")) {
      *consumed = true;
      return CellCorner(a, &words[4]);
    }
    return Object(a, charts, Level{0, false, nullptr}, consumed);
  });
  if (rc == NO_ERROR && charts->list.size() == first) rc = generalErrItemNotFound;
  if (rc != NO_ERROR) {
    charts->Drop(first);
    return rc;
  }
  // A one-cell anchor has no second corner: only its extent is kept.
  if (kind == kChartAnchorOneCell) words[6] = words[7] = 0;
  for (size_t k = first; k < charts->list.size(); ++k) {
    cel_xlx_drawn_chart_t& chart = charts->list[k];
    chart.entry.anchor.kind = kind;
    if (chart.placed) {
      if (kind == kChartAnchorOneCell) ScaleToAnchor(words[4], words[5], &chart);
      if (kind == kChartAnchorAbsolute) ScaleToAnchor(words[2], words[3], &chart);
      PlacedAnchor(kind, words, chart, chart.entry.anchor.words);
      if (kind == kChartAnchorTwoCell) ShareOfGroup(words, chart, &chart.entry.anchor);
    } else {
      std::memcpy(chart.entry.anchor.words, words, sizeof words);
    }
  }
  return NO_ERROR;
}

BrmResult cel_xlx_read_drawing_charts(cel_xlx_walker* w, cel_xlx_drawn_charts* charts) {
  if (w == nullptr || charts == nullptr) return generalErrNULLPointer;
  return Anchors(w, charts, 0);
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
    rc = Tolerated(rc);
    if (rc == NO_ERROR && path != nullptr) {
      std::free(rel->path);
      rel->path = dup(str8_text(path));
      rc = rel->path != nullptr ? DrawingCharts(sheet, str8_text(path), entries) : generalErrMemoryError;
    }
    str8_unuse(&path);
  }
  str8_unuse(&base);
  return rc;
}

BrmResult cel_xlx_get_sheet_chart(void* ident, xls_array* entries) {
  auto* sheet = static_cast<cel_sheet_ident_t*>(ident);
  if (sheet == nullptr || entries == nullptr) return generalErrNULLPointer;
  cel_cache_chart_t entry{};
  const BrmResult rc = sheet->part_path != nullptr ? SheetChart(sheet, &entry) : generalErrItemNotFound;
  if (rc != NO_ERROR) cel_cache_chart_free(&entry);
  // A chart sheet whose drawing or chart cannot be found or read keeps an entry without a part.
  if (Tolerated(rc) != NO_ERROR) return rc;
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

BrmResult cel_xlx_legacy_drawing_part(cel_sheet_ident_t* ident, cel_zfile_ident_t* package, brm_str8_t** out) {
  if (ident == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (package == nullptr || ident->part_path == nullptr || ident->legacy_drawings.count == 0) return NO_ERROR;
  const auto* rel = static_cast<cel_xlx_drawing_rel_t*>(xls_array_slot(&ident->legacy_drawings, 0));
  if (rel->id == nullptr) return NO_ERROR;
  const char* path = str8_text(ident->part_path);
  brm_str8_t* base = nullptr;
  BrmResult rc = cel_xlx_part_directory(&base, path);
  if (rc == NO_ERROR) rc = cel_xlx_resolve_relationship(package, path, rel->id, str8_text(base), out);
  str8_unuse(&base);
  // A drawing the sheet's relationships do not name is no drawing of the package.
  if (rc == NO_ERROR && *out != nullptr && cel_xlx_has_part(package, str8_text(*out))) return NO_ERROR;
  str8_unuse(out);
  return rc == generalErrMemoryError ? rc : NO_ERROR;
}

void cel_xlx_free_drawings_array(cel_sheet_ident_t* ident) {
  if (ident == nullptr) return;
  FreeRels(&ident->drawings);
  FreeRels(&ident->legacy_drawings);
}
