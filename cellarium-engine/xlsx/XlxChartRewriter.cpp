#include "cellarium-engine/xlsx/XlxChartRewriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/chart/ChartGroupView.h"
#include "cellarium-engine/xlsx/XlxChartWriter.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

constexpr uint32_t kEnd = 0xFFFFFFFF;   // a position after every child
constexpr uint32_t kNone = 0xFFFFFFFE;  // a child its parent does not allow

// A name without its namespace prefix: parts name chart elements with "c:" or in a default namespace.
const char* Local(const char* name) {
  const char* colon = name != nullptr ? std::strchr(name, ':') : nullptr;
  return colon != nullptr ? colon + 1 : name;
}

// A child sequence of the chart schema, by local names.
struct Sequence {
  const char* const* names;
  uint32_t count;
  uint32_t Place(const char* name) const {
    if (name == nullptr) return kNone;
    for (uint32_t k = 0; k < count; ++k) {
      if (std::strcmp(names[k], Local(name)) == 0) return k;
    }
    return kNone;
  }
};

bool InList(const char* name, const char* const* list) {
  for (; *list != nullptr; ++list) {
    if (std::strcmp(Local(*list), Local(name)) == 0) return true;
  }
  return false;
}

template <size_t N>
constexpr Sequence Of(const char* const (&names)[N]) {
  return Sequence{names, static_cast<uint32_t>(N)};
}

const char* const kChart[] = {"title", "autoTitleDeleted", "pivotFmts", "view3D", "floor", "sideWall", "backWall",
                              "plotArea", "legend", "plotVisOnly", "dispBlanksAs", "showDLblsOverMax", "extLst"};
// The groups share one place, the axes the next.
const char* const kPlotArea[] = {"layout", "group", "axis", "dTable", "spPr", "extLst"};
const char* const kBar[] = {"barDir", "grouping", "varyColors", "ser", "dLbls", "gapWidth", "overlap", "serLines",
                            "axId", "extLst"};
const char* const kBar3d[] = {"barDir", "grouping", "varyColors", "ser", "dLbls", "gapWidth", "gapDepth", "shape",
                              "axId", "extLst"};
const char* const kLine[] = {"grouping", "varyColors", "ser", "dLbls", "dropLines", "hiLowLines", "upDownBars",
                             "marker", "smooth", "axId", "extLst"};
const char* const kLine3d[] = {"grouping", "varyColors", "ser", "dLbls", "dropLines", "gapDepth", "axId", "extLst"};
const char* const kArea[] = {"grouping", "varyColors", "ser", "dLbls", "dropLines", "axId", "extLst"};
const char* const kArea3d[] = {"grouping", "varyColors", "ser", "dLbls", "dropLines", "gapDepth", "axId", "extLst"};
const char* const kPie[] = {"varyColors", "ser", "dLbls", "firstSliceAng", "extLst"};
const char* const kPie3d[] = {"varyColors", "ser", "dLbls", "extLst"};
const char* const kScatter[] = {"scatterStyle", "varyColors", "ser", "dLbls", "axId", "extLst"};
const char* const kStock[] = {"ser", "dLbls", "dropLines", "hiLowLines", "upDownBars", "axId", "extLst"};
const char* const kGroups[] = {"c:areaChart", "c:area3DChart", "c:lineChart", "c:line3DChart", "c:stockChart",
                               "c:radarChart", "c:scatterChart", "c:pieChart", "c:pie3DChart", "c:doughnutChart",
                               "c:barChart", "c:bar3DChart", "c:ofPieChart", "c:surfaceChart", "c:surface3DChart",
                               "c:bubbleChart", nullptr};
const char* const kAxes[] = {"c:catAx", "c:valAx", "c:dateAx", "c:serAx", nullptr};

#define AXIS_HEAD                                                                                                    \
  "axId", "scaling", "delete", "axPos", "majorGridlines", "minorGridlines", "title", "numFmt", "majorTickMark",     \
      "minorTickMark", "tickLblPos", "spPr", "txPr", "crossAx", "crosses", "crossesAt"
const char* const kCatAx[] = {AXIS_HEAD, "auto", "lblAlgn", "lblOffset", "tickLblSkip", "tickMarkSkip",
                              "noMultiLvlLbl", "extLst"};
const char* const kValAx[] = {AXIS_HEAD, "crossBetween", "majorUnit", "minorUnit", "dispUnits", "extLst"};
const char* const kDateAx[] = {AXIS_HEAD, "auto", "lblOffset", "baseTimeUnit", "majorUnit", "majorTimeUnit",
                               "minorUnit", "minorTimeUnit", "extLst"};
const char* const kSerAx[] = {AXIS_HEAD, "tickLblSkip", "tickMarkSkip", "extLst"};
#undef AXIS_HEAD

// Series of every group in one order, and of each family for an edited chart.
const char* const kAnySeries[] = {"idx", "order", "tx", "spPr", "invertIfNegative", "pictureOptions", "marker",
                                  "explosion", "dPt", "dLbls", "trendline", "errBars", "cat", "xVal", "val", "yVal",
                                  "smooth", "shape", "bubbleSize", "bubble3D", "extLst"};
const char* const kBarSeries[] = {"idx", "order", "tx", "spPr", "invertIfNegative", "pictureOptions", "dPt", "dLbls",
                                  "trendline", "errBars", "cat", "val", "shape", "extLst"};
const char* const kLineSeries[] = {"idx", "order", "tx", "spPr", "marker", "dPt", "dLbls", "trendline", "errBars",
                                   "cat", "val", "smooth", "extLst"};
const char* const kScatterSeries[] = {"idx", "order", "tx", "spPr", "marker", "dPt", "dLbls", "trendline", "errBars",
                                      "xVal", "yVal", "smooth", "extLst"};
const char* const kPieSeries[] = {"idx", "order", "tx", "spPr", "explosion", "dPt", "dLbls", "cat", "val", "extLst"};
const char* const kAreaSeries[] = {"idx", "order", "tx", "spPr", "pictureOptions", "dPt", "dLbls", "trendline",
                                   "errBars", "cat", "val", "extLst"};

bool Is3d(const cel_chart_t* c) { return (c->flags & CHART_3D) != 0; }
bool IsScatter(const cel_chart_t* c) { return c->family == CHART_FAMILY_SCATTER; }
bool IsPie(const cel_chart_t* c) { return c->family == CHART_FAMILY_PIE; }
bool IsLine(const cel_chart_t* c) { return c->family == CHART_FAMILY_LINE; }

Sequence GroupSequence(const char* group) {
  if (std::strcmp(group, "c:barChart") == 0) return Of(kBar);
  if (std::strcmp(group, "c:bar3DChart") == 0) return Of(kBar3d);
  if (std::strcmp(group, "c:lineChart") == 0) return Of(kLine);
  if (std::strcmp(group, "c:line3DChart") == 0) return Of(kLine3d);
  if (std::strcmp(group, "c:areaChart") == 0) return Of(kArea);
  if (std::strcmp(group, "c:area3DChart") == 0) return Of(kArea3d);
  if (std::strcmp(group, "c:pieChart") == 0) return Of(kPie);
  if (std::strcmp(group, "c:pie3DChart") == 0) return Of(kPie3d);
  if (std::strcmp(group, "c:scatterChart") == 0) return Of(kScatter);
  return Of(kStock);
}

// By local name: a part in the chart namespace by default names its axes without a prefix.
Sequence AxisSequence(const char* axis) {
  if (std::strcmp(Local(axis), "catAx") == 0) return Of(kCatAx);
  if (std::strcmp(Local(axis), "dateAx") == 0) return Of(kDateAx);
  if (std::strcmp(Local(axis), "serAx") == 0) return Of(kSerAx);
  return Of(kValAx);
}

Sequence SeriesSequence(const cel_chart_t* c) {
  switch (c->family) {
    case CHART_FAMILY_BAR: return Of(kBarSeries);
    case CHART_FAMILY_LINE: return Of(kLineSeries);
    case CHART_FAMILY_SCATTER: return Of(kScatterSeries);
    case CHART_FAMILY_PIE: return Of(kPieSeries);
    default: return Of(kAreaSeries);
  }
}

// The formula of any value role, as the series keeps it.
const xls_packed_expr_t* RoleFormula(const cel_chart_series_t* s, uint16_t role) {
  switch (role) {
    case CHART_ROLE_Y: return s->has_y_formula ? &s->y_formula : nullptr;
    case CHART_ROLE_X: return s->has_x_formula ? &s->x_formula : nullptr;
    case CHART_ROLE_LABEL: return s->has_label_formula ? &s->label_formula : nullptr;
    case CHART_ROLE_BUBBLE: return s->has_bubble_formula ? &s->bubble_formula : nullptr;
    case CHART_ROLE_Y_PLUS: return s->has_y_plus_formula ? &s->y_plus_formula : nullptr;
    case CHART_ROLE_X_PLUS: return s->has_x_plus_formula ? &s->x_plus_formula : nullptr;
    case CHART_ROLE_Y_MINUS: return s->has_y_minus_formula ? &s->y_minus_formula : nullptr;
    case CHART_ROLE_X_MINUS: return s->has_x_minus_formula ? &s->x_minus_formula : nullptr;
    default: return nullptr;
  }
}

bool HasText(const cel_chart_text_t& t) { return (t.text != nullptr && t.text[0] != 0) || t.has_formula != 0; }

class Rewriter {
 public:
  Rewriter(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const cel_chart_t* chart, bool edited)
      : w_(w), b_(&w->builder), t_(old->tokenizer), chart_(chart), edited_(edited) {}

  BrmResult Run() {
    item_.depth = -1;
    for (;;) {
      const unsigned parsed = t_->ParseItem(&item_);
      if (parsed == xmlTokenizerEndOfInput) return NO_ERROR;
      if (parsed != xmlTokenizerOK) return parsed;
      BrmResult rc = NO_ERROR;
      if (Is("c:chartSpace") && !rooted_) {
        rooted_ = true;
        // What is written from the model names its elements "c:" and "a:"; the root declares both.
        cel_xlx_replacement namespaces[] = {{"xmlns:c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
                                            {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
                                            {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
                                            {nullptr, nullptr}};
        rc = cel_xlx_write_item(&item_, b_, namespaces);
      } else {
        rc = Copy();
      }
      if (rc == NO_ERROR && Is("c:chart") && item_.type == xmlItemStartTag) {
        rc = edited_ ? ChartElement() : ChartRefreshed();
        if (rc == NO_ERROR) rc = cel_xlx_flush_builder(w_, b_);
      }
      if (rc != NO_ERROR) return rc;
    }
  }

 private:
  bool Is(const char* name) const {
    const bool tag = item_.type == xmlItemStartTag || item_.type == xmlItemEmptyElementTag;
    return tag && std::strcmp(Local(item_.text), Local(name)) == 0;
  }
  bool IsEnd(const char* name) const {
    return item_.type == xmlItemEndTag && std::strcmp(Local(item_.text), Local(name)) == 0;
  }
  bool Start() const { return item_.type == xmlItemStartTag; }
  const char* Name() const { return item_.text; }

  BrmResult Copy() {
    BrmResult rc = cel_xlx_write_item(&item_, b_, nullptr);
    return rc == NO_ERROR ? cel_xlx_flush_if_full(w_, b_) : rc;
  }
  BrmResult CopyWhole() { return cel_xlx_copy_element(t_, &item_, w_, b_, nullptr); }
  BrmResult Skip() {
    if (!Start()) return NO_ERROR;
    unsigned start = 0, end = 0;
    return t_->SkipElement(&start, &end);
  }
  BrmResult Add(const char* text) { return sb_add(b_, text); }
  BrmResult Tag(const char* name, bool end) {
    BrmResult rc = sb_add(b_, end ? "</" : "<");
    if (rc == NO_ERROR) rc = sb_add(b_, name);
    return rc == NO_ERROR ? sb_add(b_, '>') : rc;
  }

  // The next item inside the element at depth; false at its end tag (an error ends it too).
  bool Next(int32_t depth, BrmResult* rc) {
    const unsigned parsed = t_->ParseItem(&item_);
    if (parsed != xmlTokenizerOK) {
      *rc = parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
      return false;
    }
    return !(item_.type == xmlItemEndTag && item_.depth <= depth);
  }
  // A child of the element at depth: text and comments between children are copied by the caller.
  bool Child(int32_t depth) const {
    return (item_.type == xmlItemStartTag || item_.type == xmlItemEmptyElementTag) && item_.depth == depth + 1;
  }

  // --- titles -------------------------------------------------------------------------------------

  // An old c:title written over with the model's text. With a formula, the model's title replaces it;
  // an old title without text stays while the model has none (an automatic title), unless the chart
  // was edited and its title removed.
  BrmResult Title(const cel_chart_text_t& text) {
    if (text.has_formula != 0) {
      BrmResult rc = Skip();
      return rc == NO_ERROR ? cel_xlx_write_chart_text(b_, chart_, &text, true) : rc;
    }
    if (text.text == nullptr || text.text[0] == 0) return edited_ ? Skip() : CopyWhole();
    if (!Start()) return cel_xlx_write_chart_text(b_, chart_, &text, true);
    BrmResult rc = Copy();
    const int32_t depth = item_.depth;
    const uint16_t* rest = text.text;
    bool has_tx = false;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (Child(depth) && Is("c:tx")) {
        has_tx = true;
        rc = TitleTx(&rest);
      } else if (Child(depth) && !has_tx) {
        // A title without its text gets it first.
        has_tx = true;
        rc = cel_xlx_write_rich_text(b_, rest);
        if (rc == NO_ERROR) rc = CopyWhole();
      } else {
        rc = Copy();
      }
    }
    if (rc == NO_ERROR && !has_tx) rc = cel_xlx_write_rich_text(b_, rest);
    return rc == NO_ERROR ? Copy() : rc;
  }

  // The title's c:tx: each paragraph of its rich text takes the next line.
  BrmResult TitleTx(const uint16_t** rest) {
    BrmResult rc = Copy();
    const int32_t depth = item_.depth;
    bool in_rich = false;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (Is("c:rich") && Start()) {
        in_rich = true;
        rc = Copy();
      } else if (in_rich && IsEnd("c:rich")) {
        // Lines left over become paragraphs of their own.
        while (rc == NO_ERROR && *rest != nullptr) rc = Paragraph(rest);
        if (rc == NO_ERROR) rc = Copy();
        in_rich = false;
      } else if (in_rich && Is("a:p") && Start()) {
        rc = OldParagraph(rest);
      } else if (in_rich && Is("a:p") && *rest != nullptr) {
        rc = Paragraph(rest);
      } else {
        rc = Copy();
      }
    }
    return rc == NO_ERROR ? Copy() : rc;
  }

  // The next line of the text (a carriage return before its line feed left out); the rest moves on,
  // to null after the last line.
  static uint32_t TakeLine(const uint16_t** rest, const uint16_t** line) {
    *line = *rest;
    uint32_t count = 0;
    while ((*line)[count] != 0 && (*line)[count] != '\n') ++count;
    *rest = (*line)[count] == '\n' ? *line + count + 1 : nullptr;
    return count > 0 && (*line)[count - 1] == '\r' ? count - 1 : count;
  }

  // The next line of the text as a new paragraph.
  BrmResult Paragraph(const uint16_t** rest) {
    const uint16_t* line = nullptr;
    const uint32_t count = TakeLine(rest, &line);
    return cel_xlx_write_rich_paragraph(b_, line, count);
  }

  // The next line as a run's text.
  BrmResult Line(const uint16_t** rest) {
    const uint16_t* line = nullptr;
    const uint32_t shown = TakeLine(rest, &line);
    auto* copy = static_cast<uint16_t*>(std::malloc((size_t{shown} + 1) * sizeof(uint16_t)));
    if (copy == nullptr) return generalErrMemoryError;
    std::memcpy(copy, line, shown * sizeof(uint16_t));
    copy[shown] = 0;
    BrmResult rc = Add("<a:t>");
    if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(b_, copy);
    std::free(copy);
    return rc == NO_ERROR ? Add("</a:t>") : rc;
  }

  // An old paragraph: its first run's text becomes the line, further runs go; a paragraph without a
  // run gets one before its end properties.
  BrmResult OldParagraph(const uint16_t** rest) {
    BrmResult rc = Copy();
    const int32_t depth = item_.depth;
    bool written = false;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (!Child(depth)) {
        rc = Copy();
      } else if (Is("a:r") && (written || *rest == nullptr)) {
        rc = Skip();
      } else if (Is("a:r")) {
        written = true;
        rc = Run(rest);
      } else if (Is("a:endParaRPr") && !written && *rest != nullptr) {
        written = true;
        rc = NewRun(rest);
        if (rc == NO_ERROR) rc = CopyWhole();
      } else {
        rc = CopyWhole();
      }
    }
    if (rc == NO_ERROR && !written && *rest != nullptr) rc = NewRun(rest);
    return rc == NO_ERROR ? Copy() : rc;
  }

  // The next line as a run of its own.
  BrmResult NewRun(const uint16_t** rest) {
    BrmResult rc = Add("<a:r>");
    if (rc == NO_ERROR) rc = Line(rest);
    return rc == NO_ERROR ? Add("</a:r>") : rc;
  }

  // An old run: the next line in place of its text, its properties kept.
  BrmResult Run(const uint16_t** rest) {
    if (!Start()) return NewRun(rest);
    BrmResult rc = Copy();
    const int32_t depth = item_.depth;
    bool written = false;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (Child(depth) && Is("a:t")) {
        rc = written ? NO_ERROR : Line(rest);
        written = true;
        if (rc == NO_ERROR) rc = Skip();
      } else {
        rc = Child(depth) ? CopyWhole() : Copy();
      }
    }
    if (rc == NO_ERROR && !written) rc = Line(rest);
    return rc == NO_ERROR ? Copy() : rc;
  }

  // --- axes ---------------------------------------------------------------------------------------

  // The old axis's children with the model axis's title; written as element (null: the old name),
  // keeping only the children that element allows.
  BrmResult Axis(const cel_chart_axis_t* axis, const char* element) {
    const char* name = element != nullptr ? element : Name();
    const Sequence order = AxisSequence(name);
    const int32_t depth = item_.depth;
    char end[32];
    std::snprintf(end, sizeof end, "%s", name);
    BrmResult rc = element != nullptr ? Tag(element, false) : Copy();
    if (rc == NO_ERROR && !Start() && element != nullptr) rc = Tag(element, true);
    if (rc != NO_ERROR || !Start()) return rc;
    const uint32_t title_place = order.Place("c:title");
    bool titled = !HasText(axis->title);
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (!Child(depth)) {
        rc = Copy();
        continue;
      }
      const uint32_t place = order.Place(Name());
      if (place == kNone) {
        rc = Skip();
        continue;
      }
      if (!titled && place > title_place) {
        titled = true;
        rc = cel_xlx_write_chart_text(b_, chart_, &axis->title, true);
      }
      if (rc != NO_ERROR) break;
      if (Is("c:title")) {
        titled = true;
        rc = Title(axis->title);
      } else {
        rc = CopyWhole();
      }
    }
    if (rc == NO_ERROR && !titled) rc = cel_xlx_write_chart_text(b_, chart_, &axis->title, true);
    if (rc == NO_ERROR) rc = Tag(end, true);
    return rc == NO_ERROR ? cel_xlx_flush_builder(w_, b_) : rc;
  }

  // --- series -------------------------------------------------------------------------------------

  const char* RoleName(const char* old) const {
    const bool x = std::strcmp(Local(old), "cat") == 0 || std::strcmp(Local(old), "xVal") == 0;
    const bool y = std::strcmp(Local(old), "val") == 0 || std::strcmp(Local(old), "yVal") == 0;
    if (x) return IsScatter(chart_) ? "c:xVal" : "c:cat";
    if (y) return IsScatter(chart_) ? "c:yVal" : "c:val";
    return old;
  }

  BrmResult Series() {
    const int32_t depth = item_.depth;
    BrmResult rc = NO_ERROR;
    // Nothing is written before the series' own index says which model series this is.
    const cel_chart_series_t* series = nullptr;
    while (series == nullptr && Next(depth, &rc)) {
      if (!Child(depth) || !Is("c:idx")) continue;
      uint32_t index = 0;
      if (cel_xlx_get_uint_attribute(&item_, "val", &index) != NO_ERROR) index = 0;
      series = cel_chart_get_series(chart_, index);
      if (series == nullptr) return SkipRest(depth);
      written_.push_back(index);
      rc = Add("<c:ser>");
      if (rc == NO_ERROR) rc = Copy();
    }
    if (rc != NO_ERROR || series == nullptr) return rc;
    const Sequence order = edited_ ? SeriesSequence(chart_) : Of(kAnySeries);
    const uint32_t tx_place = order.Place("c:tx");
    bool named = !HasText(series->title);
    // A chart made a stock chart or made another type again draws its series as the model's
    // formats say: the old line and marker go.
    const uint32_t formats_place = order.Place("c:spPr");
    bool formatted = !restyled_;
    bool has_x = false;
    bool has_y = false;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (!Child(depth)) {
        rc = Copy();
        continue;
      }
      const char* name = edited_ ? RoleName(Name()) : Name();
      const uint32_t place = order.Place(name);
      if (place == kNone) {
        rc = Skip();
        continue;
      }
      if (!named && place > tx_place) {
        named = true;
        rc = cel_xlx_write_chart_text(b_, chart_, &series->title, false);
        if (rc != NO_ERROR) break;
      }
      if (!formatted && place >= formats_place) {
        formatted = true;
        rc = cel_xlx_write_series_formats(b_, series);
        if (rc != NO_ERROR) break;
      }
      rc = SeriesRoles(series, place, order, &has_x, &has_y);
      if (rc != NO_ERROR) break;
      if (restyled_ && (Is("c:spPr") || Is("c:marker"))) {
        rc = Skip();
      } else if (Is("c:tx")) {
        named = true;
        rc = HasText(series->title) ? Skip() : edited_ ? Skip() : CopyWhole();
        if (rc == NO_ERROR && HasText(series->title)) rc = cel_xlx_write_chart_text(b_, chart_, &series->title, false);
      } else if (Is("c:cat") || Is("c:xVal") || Is("c:val") || Is("c:yVal") || Is("c:bubbleSize")) {
        const bool x = Is("c:cat") || Is("c:xVal");
        has_x = has_x || x;
        has_y = has_y || Is("c:val") || Is("c:yVal");
        const uint16_t role = x ? CHART_ROLE_X : Is("c:bubbleSize") ? CHART_ROLE_BUBBLE : CHART_ROLE_Y;
        rc = RoleElement(series, role, edited_ ? name : CName(Name()));
      } else if (Is("c:errBars")) {
        rc = ErrorBars(series);
      } else {
        rc = CopyWhole();
      }
    }
    if (rc == NO_ERROR && !named) rc = cel_xlx_write_chart_text(b_, chart_, &series->title, false);
    if (rc == NO_ERROR && !formatted) rc = cel_xlx_write_series_formats(b_, series);
    if (rc == NO_ERROR) rc = SeriesRoles(series, kEnd, order, &has_x, &has_y);
    return rc == NO_ERROR ? Add("</c:ser>") : rc;
  }

  // Role elements the model has and the old series lacks, at their place in an edited chart.
  BrmResult SeriesRoles(const cel_chart_series_t* series, uint32_t place, const Sequence& order, bool* has_x,
                        bool* has_y) {
    if (!edited_) return NO_ERROR;
    BrmResult rc = NO_ERROR;
    const bool scatter = IsScatter(chart_);
    if (!*has_x && RoleFormula(series, CHART_ROLE_X) != nullptr && place > order.Place(scatter ? "c:xVal" : "c:cat")) {
      *has_x = true;
      rc = WriteRole(series, CHART_ROLE_X);
    }
    if (rc == NO_ERROR && !*has_y && RoleFormula(series, CHART_ROLE_Y) != nullptr &&
        place > order.Place(scatter ? "c:yVal" : "c:val")) {
      *has_y = true;
      rc = WriteRole(series, CHART_ROLE_Y);
    }
    return rc;
  }

  BrmResult WriteRole(const cel_chart_series_t* series, uint16_t role) {
    const char* name = role == CHART_ROLE_X ? (IsScatter(chart_) ? "c:xVal" : "c:cat")
                                            : (IsScatter(chart_) ? "c:yVal" : "c:val");
    BrmResult rc = Tag(name, false);
    if (rc == NO_ERROR) rc = cel_xlx_write_series_reference(b_, chart_, series, role);
    return rc == NO_ERROR ? Tag(name, true) : rc;
  }

  // The element's name with the chart prefix this writer declares.
  const char* CName(const char* name) {
    std::snprintf(name_, sizeof name_, "c:%s", Local(name));
    return name_;
  }

  BrmResult SkipRest(int32_t depth) {
    BrmResult rc = NO_ERROR;
    while (Next(depth, &rc)) {
      if (Child(depth) && Start()) rc = Skip();
      if (rc != NO_ERROR) return rc;
    }
    return rc;
  }

  BrmResult RoleElement(const cel_chart_series_t* series, uint16_t role, const char* name) {
    BrmResult rc = Tag(name, false);
    if (rc == NO_ERROR && Start()) rc = RoleData(series, role);
    return rc == NO_ERROR ? Tag(name, true) : rc;
  }

  BrmResult ErrorBars(const cel_chart_series_t* series) {
    BrmResult rc = Copy();
    if (rc != NO_ERROR || !Start()) return rc;
    const int32_t depth = item_.depth;
    bool y = false;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (Child(depth) && Is("c:errDir")) {
        const char* dir = cel_xlx_attribute(&item_, "val");
        y = dir != nullptr && dir[0] == 'y';
        rc = CopyWhole();
      } else if (Child(depth) && (Is("c:plus") || Is("c:minus"))) {
        const bool plus = Is("c:plus");
        const uint16_t role = plus ? (y ? CHART_ROLE_Y_PLUS : CHART_ROLE_X_PLUS) : (y ? CHART_ROLE_Y_MINUS : CHART_ROLE_X_MINUS);
        rc = RoleElement(series, role, plus ? "c:plus" : "c:minus");
      } else {
        rc = Child(depth) ? CopyWhole() : Copy();
      }
    }
    return rc == NO_ERROR ? Copy() : rc;
  }

  // The content of a role element: the formula's text and the cached points from the model. A role
  // the model holds no values for keeps its old points.
  BrmResult RoleData(const cel_chart_series_t* series, uint16_t role) {
    const int32_t depth = item_.depth;
    const cel_chart_data_t* data = find_data_from_role(series, role);
    const xls_packed_expr_t* formula = RoleFormula(series, role);
    BrmResult rc = NO_ERROR;
    bool text = false;
    uint32_t next = 0;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (Is("c:f") && Start()) {
        rc = Copy();
        if (rc == NO_ERROR && formula != nullptr) rc = FormulaText(formula);
      } else if (Is("c:strCache") || Is("c:strLit")) {
        text = true;
        rc = Copy();
      } else if (Is("c:ptCount") && data != nullptr) {
        cel_xlx_attr_int count{"val", static_cast<int32_t>(data->values.count), 0};
        rc = cel_xlx_write_tag(b_, true, "c:ptCount", "%d", &count);
      } else if (Is("c:pt") && data != nullptr) {
        uint32_t index = 0;
        if (cel_xlx_get_uint_attribute(&item_, "idx", &index) == NO_ERROR && index < data->values.count) {
          // Cells that gained a value between two old points come in their place.
          for (; rc == NO_ERROR && next < index; ++next) rc = Point(data, next, text);
          if (rc == NO_ERROR && index >= next) rc = Point(data, index, text);
          if (index + 1 > next) next = index + 1;
        }
        if (rc == NO_ERROR) rc = Skip();
      } else if (data != nullptr && (IsEnd("c:numCache") || IsEnd("c:strCache") || IsEnd("c:numLit") || IsEnd("c:strLit"))) {
        for (uint32_t k = next; rc == NO_ERROR && k < data->values.count; ++k) rc = Point(data, k, text);
        next = data->values.count;
        if (rc == NO_ERROR) rc = Copy();
      } else {
        rc = Copy();
      }
    }
    return rc;
  }

  BrmResult Point(const cel_chart_data_t* data, uint32_t index, bool text) {
    return cel_xlx_write_cached_point(b_, index, static_cast<const xls_basic_value_t*>(xls_array_slot(&data->values, index)),
                                      text);
  }

  // Replaces the old formula text (the tokenizer stands on the c:f start tag, already written).
  BrmResult FormulaText(const xls_packed_expr_t* formula) {
    BrmResult rc = cel_xlx_write_formula_text(b_, chart_, formula);
    const int32_t depth = item_.depth;
    while (rc == NO_ERROR && Next(depth, &rc)) {
    }
    return rc == NO_ERROR ? Copy() : rc;
  }

  // --- the chart, unchanged -----------------------------------------------------------------------

  BrmResult ChartRefreshed() {
    const int32_t depth = item_.depth;
    BrmResult rc = NO_ERROR;
    uint32_t value_axes = 0;
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (Is("c:title") && item_.depth == depth + 1) {
        rc = Title(chart_->title);
      } else if (Start() && InList(Name(), kAxes)) {
        // A scatter chart's first value axis is its X axis, as the reader counts them.
        uint32_t kind = Is("c:valAx") ? 1 : 0;
        if (Is("c:valAx") && IsScatter(chart_) && value_axes++ == 0) kind = 0;
        // Axes after the first of a kind are the secondary ones: each keeps its own title.
        const cel_chart_axis_t* axis =
            axes_[kind]++ == 0 ? cel_chart_get_axis(chart_, kind) : SecondaryAxis(kind, secondary_axes_[kind]++);
        rc = axis == nullptr || Is("c:serAx") ? CopyWhole() : Axis(axis, nullptr);
      } else if (Is("c:ser") && Start()) {
        rc = Series();
      } else {
        rc = Copy();
      }
    }
    return rc == NO_ERROR ? Copy() : rc;
  }

  // --- the chart, edited --------------------------------------------------------------------------

  BrmResult ChartElement() {
    const int32_t depth = item_.depth;
    const Sequence order = Of(kChart);
    BrmResult rc = NO_ERROR;
    bool titled = !HasText(chart_->title);
    bool viewed = !Is3d(chart_);
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (!Child(depth)) {
        rc = Copy();
        continue;
      }
      const uint32_t place = order.Place(Name());
      if (!titled && place > order.Place("c:title")) {
        titled = true;
        rc = cel_xlx_write_chart_text(b_, chart_, &chart_->title, true);
      }
      if (rc == NO_ERROR && !viewed && place > order.Place("c:view3D")) {
        viewed = true;
        rc = Add(IsPie(chart_) ? "<c:view3D><c:rotX val=\"30\"/><c:perspective val=\"30\"/></c:view3D>"
                               : "<c:view3D><c:rAngAx val=\"1\"/><c:perspective val=\"30\"/></c:view3D>");
      }
      if (rc != NO_ERROR) break;
      if (Is("c:title")) {
        titled = true;
        rc = Title(chart_->title);
      } else if (Is("c:view3D")) {
        old_view_ = true;
        viewed = true;
        rc = Is3d(chart_) ? CopyWhole() : Skip();
      } else if (Is("c:plotArea") && Start()) {
        rc = PlotArea();
      } else {
        rc = CopyWhole();
      }
    }
    if (rc == NO_ERROR && !titled) rc = cel_xlx_write_chart_text(b_, chart_, &chart_->title, true);
    return rc == NO_ERROR ? Copy() : rc;
  }

  BrmResult PlotArea() {
    BrmResult rc = Copy();
    const int32_t depth = item_.depth;
    const Sequence order = Of(kPlotArea);
    bool grouped = false;
    uint32_t groups = 0;
    bool category = false;
    bool value = false;
    uint32_t value_axes = 0;
    auto pending = [&](uint32_t place) {
      BrmResult r = NO_ERROR;
      if (!grouped && place > order.Place("c:group")) {
        grouped = true;
        r = NewGroup();
      }
      if (r == NO_ERROR && place > order.Place("c:axis")) {
        if (!category) r = cel_xlx_write_chart_axes(b_, chart_, CHART_AXIS_CATEGORY);
        if (r == NO_ERROR && !value) r = cel_xlx_write_chart_axes(b_, chart_, CHART_AXIS_VALUE);
        category = value = true;
      }
      return r;
    };
    while (rc == NO_ERROR && Next(depth, &rc)) {
      if (!Child(depth)) {
        rc = Copy();
        continue;
      }
      const bool group = InList(Name(), kGroups);
      const bool axis = InList(Name(), kAxes);
      const uint32_t place = group ? order.Place("c:group") : axis ? order.Place("c:axis") : order.Place(Name());
      if (place == kNone) {
        rc = Skip();
        continue;
      }
      rc = pending(place);
      if (rc != NO_ERROR) break;
      if (group && chart_->group_count > 1) {
        // A combination chart keeps each group in its own element, on the axes it names.
        rc = GroupOfCombination(groups++);
        grouped = true;
      } else if (group) {
        // The first group becomes the model's; the series of the others joined it when the chart's
        // type was chosen.
        rc = grouped ? Skip() : Group();
        grouped = true;
      } else if (axis) {
        rc = EditedAxis(&category, &value, &value_axes);
      } else if (Is("c:spPr")) {
        rc = Is3d(chart_) && !old_view_ ? Skip() : CopyWhole();
      } else {
        rc = CopyWhole();
      }
    }
    if (rc == NO_ERROR) rc = pending(kEnd);
    return rc == NO_ERROR ? Copy() : rc;
  }

  BrmResult EditedAxis(bool* category, bool* value, uint32_t* value_axes) {
    if (IsPie(chart_) || Is("c:serAx")) return IsPie(chart_) || !Is3d(chart_) ? Skip() : CopyWhole();
    // A combination chart's second axes of a kind are those of its secondary groups: they stay, with
    // the titles the model's secondary axes of the kind give them, in the order both were read.
    if (chart_->group_count > 1 && (Is("c:valAx") ? *value : *category)) {
      const uint32_t kind = Is("c:valAx") ? CHART_AXIS_VALUE : CHART_AXIS_CATEGORY;
      const cel_chart_axis_t* axis = SecondaryAxis(kind, secondary_axes_[kind]++);
      return axis != nullptr ? Axis(axis, nullptr) : CopyWhole();
    }
    if (Is("c:catAx") || Is("c:dateAx")) {
      const cel_chart_axis_t* axis = cel_chart_get_axis(chart_, CHART_AXIS_CATEGORY);
      if (axis == nullptr || *category) return Skip();
      *category = true;
      const char* element = IsScatter(chart_) ? "c:valAx" : Is("c:dateAx") ? "c:dateAx" : "c:catAx";
      return Axis(axis, element);
    }
    // A scatter chart's first value axis is its X axis; elsewhere a second value axis becomes the
    // category axis.
    const bool x = IsScatter(chart_) ? (*value_axes)++ == 0 && !*category : *value;
    const uint32_t kind = x ? CHART_AXIS_CATEGORY : CHART_AXIS_VALUE;
    bool* done = x ? category : value;
    const cel_chart_axis_t* axis = cel_chart_get_axis(chart_, kind);
    if (axis == nullptr || *done) return Skip();
    *done = true;
    return Axis(axis, IsScatter(chart_) || !x ? "c:valAx" : "c:catAx");
  }

  // The model's n-th secondary axis of a kind, or null.
  const cel_chart_axis_t* SecondaryAxis(uint32_t kind, uint32_t n) const {
    for (uint32_t a = 0; a < cel_chart_axis_count(chart_); ++a) {
      const cel_chart_axis_t* axis = cel_chart_axis_at(chart_, a);
      if (axis->type == kind && axis->secondary != 0 && n-- == 0) return axis;
    }
    return nullptr;
  }

  // A plot area without a group gets the model's.
  BrmResult NewGroup() {
    const char* group = cel_xlx_chart_group_element(chart_);
    if (group == nullptr) return NO_ERROR;
    BrmResult rc = Tag(group, false);
    if (rc == NO_ERROR && IsScatter(chart_)) rc = Add("<c:scatterStyle val=\"lineMarker\"/>");
    if (rc == NO_ERROR) rc = cel_xlx_write_chart_group_settings(b_, chart_);
    if (rc == NO_ERROR) rc = cel_xlx_write_chart_series_list(b_, chart_, 0);
    if (rc == NO_ERROR) rc = cel_xlx_write_bar_spacing(b_, chart_);
    if (rc == NO_ERROR && IsLine(chart_)) rc = cel_xlx_write_stock_lines(b_, chart_, true, true);
    if (rc == NO_ERROR && IsPie(chart_) && !Is3d(chart_)) rc = Add("<c:firstSliceAng val=\"0\"/>");
    if (rc == NO_ERROR && !IsPie(chart_)) rc = cel_xlx_write_axis_ids(b_, chart_);
    return rc == NO_ERROR ? Tag(group, true) : rc;
  }

  // The old element of group g rewritten as that group of the model alone: its type, settings and
  // series; a group the model no longer has goes.
  BrmResult GroupOfCombination(uint32_t g) {
    ChartGroupView view;
    if (!view.Narrow(*chart_, g)) return Skip();
    const cel_chart_t* whole = chart_;
    chart_ = &view.chart();
    positions_ = &view.positions();
    const BrmResult rc = Group();
    chart_ = whole;
    positions_ = nullptr;
    return rc;
  }

  BrmResult RemainingSeries() {
    const bool formats = IsLine(chart_) && (chart_->flags & CHART_HILO) != 0;
    for (uint32_t k = 0; k < cel_chart_series_count(chart_); ++k) {
      const cel_chart_series_t* series = cel_chart_series_at(chart_, k);
      bool written = false;
      for (uint32_t index : written_) written = written || index == series->index;
      if (written) continue;
      written_.push_back(series->index);
      const uint32_t order = positions_ != nullptr && k < positions_->size() ? (*positions_)[k] : k;
      const BrmResult rc = cel_xlx_write_chart_series(b_, chart_, series, order, formats);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  }

  // The old group replaced by the model's: settings from the model, old series rewritten, new ones
  // added before the axis ids, and what the new type does not allow left out.
  BrmResult Group() {
    const char* group = cel_xlx_chart_group_element(chart_);
    if (group == nullptr) return Skip();
    const Sequence order = GroupSequence(group);
    const int32_t depth = item_.depth;
    const bool empty = !Start();
    restyled_ = (std::strcmp(Local(Name()), "stockChart") == 0) != (std::strcmp(group, "c:stockChart") == 0);
    BrmResult rc = Tag(group, false);
    const bool stock_lines = IsLine(chart_);
    bool style = !IsScatter(chart_);
    bool settings = false;
    bool series_done = false;
    bool spacing = chart_->family != CHART_FAMILY_BAR;
    bool hi_low = !stock_lines || (chart_->flags & CHART_HILO) == 0 || order.Place("c:hiLowLines") == kNone;
    bool up_down = !stock_lines || chart_->has_drop_bars == 0 || order.Place("c:upDownBars") == kNone;
    bool ids = IsPie(chart_);
    bool nonzero = false;
    bool zero = false;
    auto pending = [&](uint32_t place) {
      BrmResult r = NO_ERROR;
      if (!style && place > order.Place("c:scatterStyle")) {
        style = true;
        r = Add("<c:scatterStyle val=\"lineMarker\"/>");
      }
      const uint32_t first_setting = order.Place(chart_->family == CHART_FAMILY_BAR ? "c:barDir" : "c:grouping");
      const uint32_t settings_place = first_setting != kNone ? first_setting : order.Place("c:varyColors");
      if (r == NO_ERROR && !settings && (settings_place == kNone || place > settings_place)) {
        settings = true;
        r = cel_xlx_write_chart_group_settings(b_, chart_);
      }
      if (r == NO_ERROR && !series_done && place > order.Place("c:ser")) {
        series_done = true;
        r = RemainingSeries();
      }
      if (r == NO_ERROR && !spacing && place > order.Place("c:gapWidth")) {
        spacing = true;
        r = cel_xlx_write_bar_spacing(b_, chart_);
      }
      if (r == NO_ERROR && !hi_low && place > order.Place("c:hiLowLines")) {
        hi_low = true;
        r = restyled_ && (chart_->flags & CHART_HILO) != 0 ? ShownHighLowLines() : cel_xlx_write_stock_lines(b_, chart_, true, false);
      }
      if (r == NO_ERROR && !up_down && place > order.Place("c:upDownBars")) {
        up_down = true;
        r = cel_xlx_write_stock_lines(b_, chart_, false, true);
      }
      if (r == NO_ERROR && !ids && place > order.Place("c:axId")) {
        ids = true;
        if (!nonzero) {
          r = cel_xlx_write_axis_ids(b_, chart_);
        } else if (!zero && Is3d(chart_) && (chart_->flags & CHART_HILO) == 0) {
          r = cel_xlx_write_axis_id(b_, 0);
        }
      }
      return r;
    };
    while (rc == NO_ERROR && !empty && Next(depth, &rc)) {
      if (!Child(depth)) {
        rc = Copy();
        continue;
      }
      const uint32_t place = order.Place(Name());
      if (place == kNone) {
        rc = Skip();
        continue;
      }
      rc = pending(place);
      if (rc != NO_ERROR) break;
      if (Is("c:ser")) {
        rc = Start() ? Series() : NO_ERROR;
      } else if (Is("c:scatterStyle") && !style) {
        style = true;
        rc = CopyWhole();
      } else if (Is("c:barDir") || Is("c:grouping") || Is("c:varyColors") || Is("c:overlap") || Is("c:gapWidth") ||
                 Is("c:scatterStyle")) {
        rc = Skip();  // written from the model
      } else if (Is("c:hiLowLines") && !hi_low && !restyled_) {
        // A line chart made a stock chart draws its lines: a writer's hidden ones go.
        hi_low = true;
        rc = CopyWhole();
      } else if (Is("c:upDownBars") && !up_down) {
        up_down = true;
        rc = CopyWhole();
      } else if (Is("c:axId")) {
        rc = AxisId(&nonzero, &zero);
      } else {
        rc = Is("c:hiLowLines") || Is("c:upDownBars") ? Skip() : CopyWhole();
      }
    }
    if (rc == NO_ERROR) rc = pending(kEnd);
    if (rc == NO_ERROR) rc = Tag(group, true);
    restyled_ = false;
    return rc;
  }

  // The high-low lines of a chart made a stock chart, with their line given: some readers take
  // missing ones from the series' outlines, which a stock chart's series do not draw.
  BrmResult ShownHighLowLines() {
    const DRGBValue& c = chart_->hilo_line.colour;
    char text[160];
    std::snprintf(text, sizeof text,
                  "<c:hiLowLines><c:spPr><a:ln><a:solidFill><a:srgbClr val=\"%02X%02X%02X\"/></a:solidFill></a:ln>"
                  "</c:spPr></c:hiLowLines>",
                  c.red, c.green, c.blue);
    return Add(text);
  }

  BrmResult AxisId(bool* nonzero, bool* zero) {
    uint32_t id = 0;
    if (cel_xlx_get_uint_attribute(&item_, "val", &id) != NO_ERROR) return Skip();
    if (id == 0 && (!Is3d(chart_) || (chart_->flags & CHART_HILO) != 0)) return Skip();
    if (cel_chart_axis_count(chart_) == 0) return Skip();
    (id == 0 ? *zero : *nonzero) = true;
    return CopyWhole();
  }

  cel_xlx_writer_t* w_;
  string_builder_t* b_;
  DXMLTokenizer* t_;
  const cel_chart_t* chart_;
  bool edited_;
  bool old_view_ = false;
  bool rooted_ = false;
  char name_[64] = {};
  DXMLTokenizerItem item_{};
  std::vector<uint32_t> written_;
  // The category and value axes of the old part met so far, and of them the secondary ones.
  uint32_t axes_[2] = {0, 0};
  uint32_t secondary_axes_[2] = {0, 0};
  // The group being rewritten became a stock chart or stopped being one.
  bool restyled_ = false;
  // While one group of a combination chart is written: each of its series' place in the whole chart.
  const std::vector<uint32_t>* positions_ = nullptr;
};

}  // namespace

BrmResult cel_xlx_rewrite_chart_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                     const cel_chart_t* chart, bool edited) {
  if (writer == nullptr || old == nullptr || part == nullptr || chart == nullptr) return generalErrNULLPointer;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, part);
  if (rc != NO_ERROR) return rc;
  Rewriter rewriter(writer, old, chart, edited);
  rc = rewriter.Run();
  return rc == NO_ERROR ? cel_xlx_flush_builder(writer, &writer->builder) : rc;
}
