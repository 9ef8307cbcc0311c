/*
 * Turns the formatting elements of a chart part into model values while walking one token stream.
 * The element readers go through children with cel_xlx_for_each_child and set *consumed when they
 * have read a child to its end themselves, so walker and reader stay in step. Shape properties
 * pass through FillColour and Outline down to the colour elements, and
 * cel_xlx_apply_shape_properties carries the finished record into line and area formats. Markers
 * and texts use the same colour readers. The readers share the walker's single current item, so an
 * attribute has to be fetched before a nested read moves on.
 */
#include "cellarium-engine/xlsx/XlxChartShapes.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/chart/ChartStyle.h"
#include "cellarium-engine/xlsx/XlxColours.h"
#include "cellarium-engine/xlsx/XlxSheetReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Start value of the fill colour in cel_xlx_read_shape_properties, so a solid fill that holds no
// known colour element comes out white.
constexpr DRGBValue kWhiteAll{255, 255, 255, 255};
constexpr uint32_t kMarkerSize = 60;  // twips: 3 points
constexpr uint32_t kTwipsPerPoint = 20;
constexpr uint32_t kMaxMarkerPoints = 72;

struct Symbol {
  const char* name;
  uint32_t symbol;
};

// The numbers are the model's symbol codes. MarkerSymbol in XlxChartWriter.cpp indexes its names
// by the same codes and StrokeSymbol tests them, so the three must change together.
const Symbol kSymbols[] = {{"none", 0}, {"square", 1}, {"diamond", 2}, {"triangle", 3}, {"x", 4},
                           {"star", 5}, {"dot", 6},    {"dash", 7},    {"circle", 8},   {"plus", 9}};

// Symbols drawn as strokes take their colour from the outline; the others from the fill.
bool StrokeSymbol(uint32_t symbol) { return symbol == 4 || symbol == 5 || symbol == 6 || symbol == 7 || symbol == 9; }

// A null value and names not listed here, such as lgDash, count as solid. Outline takes solid as
// no dash, so such a style alone leaves the outline automatic.
uint16_t DashPattern(const char* value) {
  if (value == nullptr) return kXlxLineSolid;
  if (std::strcmp(value, "dash") == 0) return kXlxLineDash;
  if (std::strcmp(value, "dot") == 0) return kXlxLineDot;
  if (std::strcmp(value, "dashDot") == 0) return kXlxLineDashDot;
  return kXlxLineSolid;
}

// The transforms of the colour element the reader is on, up to its end tag.
BrmResult Transforms(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  return cel_xlx_apply_color_transforms(r->w.tokenizer, &r->w.item, out);
}

// a:schemeClr through the theme colour callback. Without callbacks the colour is all zero bytes.
BrmResult SchemeColour(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  *out = DRGBValue{};
  const cel_chart_callbacks* cb = r->callbacks;
  // Fetched before Transforms, which moves the shared item on to the end tag.
  const char* scheme = cel_xlx_attribute(&r->w.item, "val");
  if (cb != nullptr && cb->theme_colour != nullptr && scheme != nullptr) {
    const BrmResult rc = cb->theme_colour(cb->context, scheme, out);
    if (rc != NO_ERROR) return rc;
  }
  return Transforms(r, out);
}

// a:hslClr: hue in 60000ths of a degree, saturation and lightness in 1000ths of a percent.
BrmResult HslColour(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  uint32_t hue = 0, saturation = 0, lightness = 0;
  cel_xlx_get_uint_attribute(&r->w.item, "hue", &hue);
  cel_xlx_get_uint_attribute(&r->w.item, "sat", &saturation);
  cel_xlx_get_uint_attribute(&r->w.item, "lum", &lightness);
  // 100000 is 100 percent, so 50000 gives 0.5 and larger values are held at 1.0. A hue of 7200000
  // gives 120 degrees, while 21600000, the full circle, and anything above it give 0.
  auto fraction = [](uint32_t v) { return v >= 100000 ? 1.0 : v / 100000.0; };
  const DHSLValue hsl{hue >= 21600000 ? 0.0 : hue / 60000.0, fraction(saturation), fraction(lightness)};
  hsl_to_rgb(out, hsl);
  return Transforms(r, out);
}

// One colour element with its transforms, read to its end; *done tells that it decided the colour.
BrmResult ColourElement(cel_xlx_chart_reader_t* r, DRGBValue* out, bool* consumed, bool* done) {
  // Refers to the walker's own item, not to a copy, so it names another token once a reader below
  // has run. That is why *consumed and *done are set before the branches.
  const DXMLTokenizerItem& item = r->w.item;
  *consumed = item.type == xmlItemStartTag;
  *done = true;
  if (xml_is_local(item, "a:srgbClr")) return cel_xlx_read_srgb_color(r->w.tokenizer, &r->w.item, out);
  if (xml_is_local(item, "a:sysClr")) {
    // A system colour stands for its last value; a later colour element may still override it.
    *done = false;
    return cel_xlx_read_sys_color(r->w.tokenizer, &r->w.item, out);
  }
  if (xml_is_local(item, "a:scrgbClr")) return cel_xlx_read_scrgb_color(r->w.tokenizer, &r->w.item, out);
  if (xml_is_local(item, "a:schemeClr")) return SchemeColour(r, out);
  if (xml_is_local(item, "a:hslClr")) return HslColour(r, out);
  *consumed = false;
  // Decides the colour but leaves *consumed false, because nothing of the element has been read
  // here.
  if (xml_is_local(item, "a:prstClr")) {
    *out = kWhiteAll;  // preset names are not resolved
    return NO_ERROR;
  }
  *done = false;
  return NO_ERROR;
}

// The colour of the a:solidFill or a:gradFill whose start tag the walker holds.
BrmResult FillColour(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  // A solid fill holds its colour element directly; a gradient holds its stops one level further
  // down, in a:gsLst.
  if (xml_is_local(r->w.item, "a:solidFill")) return cel_xlx_read_drawing_color(r, out);
  return cel_xlx_for_each_child(&r->w, [r, out](cel_xlx_walker* g, bool* consumed) -> BrmResult {
    if (!xml_is_local(g->item, "a:gsLst") || g->item.type != xmlItemStartTag) return NO_ERROR;
    *consumed = true;
    return cel_xlx_read_gradient_color(r, out);
  });
}

// a:ln: its fill decides whether the outline is given; a dash style without a fill is a dashed
// outline of automatic colour.
BrmResult Outline(cel_xlx_chart_reader_t* r, cel_xlx_shape_properties_t* out) {
  // Kept apart until all children are read, because a:prstDash follows the fill and the fill
  // branch sets the pattern to solid. A solid fill with the style dash ends as line_given with
  // pattern 1; a:noFill keeps pattern 5 whatever the dash; the style dash alone sets dash_given
  // with pattern 1.
  uint16_t dash = kXlxLineSolid;
  const BrmResult rc = cel_xlx_for_each_child(&r->w, [r, out, &dash](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    const DXMLTokenizerItem& item = w->item;
    const bool start = item.type == xmlItemStartTag;
    if (start && (xml_is_local(item, "a:solidFill") || xml_is_local(item, "a:gradFill"))) {
      *consumed = true;
      out->line_given = true;
      out->line_pattern = kXlxLineSolid;
      return FillColour(r, &out->line_colour);
    }
    if (xml_is_local(item, "a:noFill")) {
      out->line_given = true;
      out->line_pattern = kXlxLineNone;
    }
    if (xml_is_local(item, "a:prstDash")) dash = DashPattern(cel_xlx_attribute(&item, "val"));
    return NO_ERROR;
  });
  if (out->line_given && out->line_pattern != kXlxLineNone) out->line_pattern = dash;
  if (!out->line_given && dash != kXlxLineSolid) {
    out->dash_given = true;
    out->line_pattern = dash;
  }
  return rc;
}

// A run's or a paragraph's default run properties: the colour of their a:solidFill.
BrmResult RunColour(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  return cel_xlx_for_each_child(&r->w, [r, out](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    if (w->item.type != xmlItemStartTag || !xml_is_local(w->item, "a:solidFill")) return NO_ERROR;
    *consumed = true;
    return cel_xlx_read_drawing_color(r, out);
  });
}

// Gathers the text of one c:rich as UTF-8 in text_ and hands it over as UTF-16 at the end of Run.
// An object serves a single Run, since text_ and the counters are not reset. The destructor
// releases the builder on the error returns too.
class RichText {
 public:
  RichText(cel_xlx_chart_reader_t* r, cel_chart_text_t* out) : r_(r), out_(out) {}
  ~RichText() { sb_free(&text_); }

  // c:rich: its paragraphs, each ending a line but the last.
  BrmResult Run() {
    BrmResult rc = cel_xlx_for_each_child(&r_->w, [this](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      if (!xml_is_local(w->item, "a:p")) return NO_ERROR;
      // Empty paragraphs count too, so blank lines survive: a paragraph A, an empty one and a
      // paragraph B give A, two line feeds, B.
      if (paragraphs_++ != 0) {
        const BrmResult added = sb_add(&text_, "\n", 1);
        if (added != NO_ERROR) return added;
      }
      if (w->item.type != xmlItemStartTag) return NO_ERROR;
      *consumed = true;
      return Paragraph();
    });
    if (rc != NO_ERROR) return rc;
    // data is null when no text was added, and the empty string stands in for it. The old text is
    // freed once the new one exists, so an allocation failure leaves it in place.
    uint16_t* utf16 = cel_xlx_dup_utf16(text_.data == nullptr ? "" : text_.data);
    if (utf16 == nullptr) return generalErrMemoryError;
    std::free(out_->text);
    out_->text = utf16;
    return NO_ERROR;
  }

 private:
  BrmResult Paragraph() {
    return cel_xlx_for_each_child(&r_->w, [this](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      const DXMLTokenizerItem& item = w->item;
      // Tested before the start tag check, because a break is normally written as an empty
      // element, which that check would turn away.
      if (xml_is_local(item, "a:br")) return sb_add(&text_, "\n", 1);
      if (item.type != xmlItemStartTag) return NO_ERROR;
      if (xml_is_local(item, "a:r")) {
        *consumed = true;
        return TextRun();
      }
      if (xml_is_local(item, "a:pPr")) {
        *consumed = true;
        return cel_xlx_for_each_child(w, [this](cel_xlx_walker* p, bool* in) -> BrmResult {
          if (p->item.type != xmlItemStartTag || !xml_is_local(p->item, "a:defRPr")) return NO_ERROR;
          *in = true;
          return RunColour(r_, &out_->colour);
        });
      }
      return NO_ERROR;
    });
  }

  BrmResult TextRun() {
    return cel_xlx_for_each_child(&r_->w, [this](cel_xlx_walker* w, bool* consumed) -> BrmResult {
      if (w->item.type != xmlItemStartTag) return NO_ERROR;
      if (xml_is_local(w->item, "a:t")) {
        *consumed = true;
        return cel_xlx_chart_element_text(r_, &text_, false);
      }
      // The first a:rPr start tag settles the matter, even if it holds no a:solidFill; the
      // properties of later runs do not change the colour.
      if (xml_is_local(w->item, "a:rPr") && !run_coloured_) {
        run_coloured_ = true;
        *consumed = true;
        return RunColour(r_, &out_->colour);
      }
      return NO_ERROR;
    });
  }

  cel_xlx_chart_reader_t* r_;
  cel_chart_text_t* out_;
  string_builder_t text_{};
  uint32_t paragraphs_ = 0;
  bool run_coloured_ = false;
};

}  // namespace

// Cleans just what this call added, from the old length on, so text gathered from earlier runs
// stays as it is. The characters are compacted in place, which works because n cannot pass k: a,
// CR, LF, b becomes a, LF, b, or with fold a, blank, b. Length and closing zero are then set
// again.
BrmResult cel_xlx_chart_element_text(cel_xlx_chart_reader_t* r, string_builder_t* out, bool fold) {
  const uint32_t from = out->length;
  BrmResult rc = cel_xlx_append_element_text(&r->w, out);
  if (rc != NO_ERROR || out->data == nullptr) return rc;
  uint32_t n = from;
  for (uint32_t k = from; k < out->length; ++k) {
    const char c = out->data[k];
    if (c == '\r') continue;
    out->data[n++] = fold && c == '\n' ? ' ' : c;
  }
  out->length = n;
  out->data[n] = 0;
  return NO_ERROR;
}

// Blanks and equals signs in front are skipped, then the text goes through UTF-16 into the
// parser's dialect. Running out of memory is the one failure passed on: a formula the parser
// refuses returns NO_ERROR with *valid 0, so a single bad reference does not stop the chart from
// being read. out is written only after a successful parse.
BrmResult cel_xlx_parse_chart_formula(cel_xlx_chart_reader_t* r, const char* utf8, xls_packed_expr_t* out,
                                      uint8_t* valid) {
  *valid = 0;
  while (*utf8 == ' ' || *utf8 == '=') ++utf8;
  uint16_t* utf16 = cel_xlx_dup_utf16(utf8);
  uint16_t* dialect = utf16 != nullptr ? cel_xlx_formula_to_parser_text(utf16) : nullptr;
  std::free(utf16);
  if (dialect == nullptr) return generalErrMemoryError;
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  // sheet_index tells whether a workbook is attached; without one the parser gets a null book.
  const xls_parser_workbook* book = r->book.sheet_index != nullptr ? &r->book : nullptr;
  const BrmResult rc = xls_parser(dialect, nullptr, book, r->sheet, 0, 0, &error, &packed);
  std::free(dialect);
  if (rc != NO_ERROR) return rc == generalErrMemoryError ? rc : NO_ERROR;
  if (error.code != XLS_PARSE_OK) return NO_ERROR;
  *out = packed;
  *valid = 1;
  return NO_ERROR;
}

// Calls itself for start tags it does not know, which is how nested text is reached: for c:strRef,
// c:strCache, c:pt, c:v the third call finds the c:v.
BrmResult cel_xlx_read_cell_text(cel_xlx_chart_reader_t* r, cel_chart_text_t* out) {
  return cel_xlx_for_each_child(&r->w, [r, out](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    if (w->item.type != xmlItemStartTag) return NO_ERROR;
    *consumed = true;
    if (xml_is_local(w->item, "c:v")) {
      string_builder_t text{};
      BrmResult rc = cel_xlx_chart_element_text(r, &text, true);
      uint16_t* utf16 = rc == NO_ERROR ? cel_xlx_dup_utf16(text.data == nullptr ? "" : text.data) : nullptr;
      // Released before the results are checked, so neither error return below leaks the builder.
      sb_free(&text);
      if (rc != NO_ERROR) return rc;
      if (utf16 == nullptr) return generalErrMemoryError;
      std::free(out->text);
      out->text = utf16;
      return NO_ERROR;
    }
    if (xml_is_local(w->item, "c:f")) {
      string_builder_t text{};
      BrmResult rc = cel_xlx_chart_element_text(r, &text, true);
      if (rc == NO_ERROR) {
        // The old expression is freed and its flag cleared before parsing, so a formula that does
        // not parse cannot leave the flag set on freed memory.
        if (out->has_formula) expr_free(&out->formula, 1);
        out->has_formula = 0;
        rc = cel_xlx_parse_chart_formula(r, text.data == nullptr ? "" : text.data, &out->formula, &out->has_formula);
      }
      sb_free(&text);
      return rc;
    }
    return cel_xlx_read_cell_text(r, out);
  });
}

BrmResult cel_xlx_read_drawing_color(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  bool decided = false;
  return cel_xlx_for_each_child(&r->w, [r, out, &decided](cel_xlx_walker*, bool* consumed) -> BrmResult {
    // The first deciding colour wins. An a:sysClr sets out but leaves decided false, so an
    // a:srgbClr after it takes over. If no colour element is found, out keeps what the caller put
    // there.
    if (decided) return NO_ERROR;
    return ColourElement(r, out, consumed, &decided);
  });
}

// The stops may come in any order: 0, 100000, 50000 uses the colours at 0 and 100000 and passes
// over the third. With a stop at 0 alone its colour is returned unblended. A stop without a
// readable pos ends the read with generalErrItemNotFound.
BrmResult cel_xlx_read_gradient_color(cel_xlx_chart_reader_t* r, DRGBValue* out) {
  DRGBValue first{}, last{};
  uint32_t highest = 0;
  const BrmResult rc = cel_xlx_for_each_child(&r->w, [&](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    if (w->item.type != xmlItemStartTag || !xml_is_local(w->item, "a:gs")) return NO_ERROR;
    uint32_t position = 0;
    const BrmResult found = cel_xlx_get_uint_attribute(&w->item, "pos", &position);
    if (found != NO_ERROR) return generalErrItemNotFound;
    // Position 0 needs its own test, because highest starts at 0 and the comparison alone would
    // drop that stop.
    if (position != 0 && position <= highest) return NO_ERROR;
    *consumed = true;
    if (position == 0) return cel_xlx_read_drawing_color(r, &first);
    highest = position;
    return cel_xlx_read_drawing_color(r, &last);
  });
  if (rc != NO_ERROR) return rc;
  *out = highest > 0 ? blend_colors(first, last, 0.5) : first;
  return NO_ERROR;
}

BrmResult cel_xlx_read_shape_properties(cel_xlx_chart_reader_t* r, cel_xlx_shape_properties_t* out) {
  *out = cel_xlx_shape_properties_t{false, false, kWhiteAll, false, kXlxLineSolid, DRGBValue{0, 0, 0, 0}, false};
  return cel_xlx_for_each_child(&r->w, [r, out](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    const DXMLTokenizerItem& item = w->item;
    // Comes before the start tag check, since a:noFill is normally an empty element.
    if (xml_is_local(item, "a:noFill")) {
      out->fill_given = true;
      out->fill = false;
    }
    if (item.type != xmlItemStartTag) return NO_ERROR;
    if (xml_is_local(item, "a:solidFill") || xml_is_local(item, "a:gradFill")) {
      *consumed = true;
      out->fill_given = true;
      out->fill = true;
      return FillColour(r, &out->fill_colour);
    }
    if (xml_is_local(item, "a:ln")) {
      *consumed = true;
      return Outline(r, out);
    }
    return NO_ERROR;
  });
}

void cel_xlx_apply_shape_properties(cel_chart_line_format_t* line, cel_chart_area_format_t* area,
                                    const cel_xlx_shape_properties_t& properties) {
  if (area != nullptr && properties.fill_given) {
    // 2 is a solid fill and 0 none, the codes cel_xlx_write_series_formats tests for. A gradient
    // has already become one colour by now and is stored as solid.
    area->fill = properties.fill ? 2 : 0;
    area->fore = properties.fill_colour;
    area->format_flags &= static_cast<uint8_t>(~CHART_FORMAT_AUTOMATIC);
  }
  if (line != nullptr && properties.line_given) {
    line->weight = 1;
    line->pattern = properties.line_pattern;
    line->colour = properties.line_colour;
    line->format_flags &= static_cast<uint8_t>(~(CHART_FORMAT_AUTOMATIC | CHART_FORMAT_OWN_PATTERN));
  } else if (line != nullptr && properties.dash_given) {
    line->pattern = properties.line_pattern;
    line->format_flags |= CHART_FORMAT_OWN_PATTERN;
  }
}

// The children are handled as they come, and the colours depend on out->symbol, so c:symbol has to
// precede c:spPr, as it does in the schema's sequence.
BrmResult cel_xlx_read_marker(cel_xlx_chart_reader_t* r, cel_chart_marker_format_t* out) {
  out->size = kMarkerSize;
  out->automatic = 1;
  // Until shape properties give the colour the symbol is drawn in, it is the automatic one.
  out->format_flags |= CHART_MARKER_AUTOMATIC_COLOURS;
  return cel_xlx_for_each_child(&r->w, [r, out](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    const DXMLTokenizerItem& item = w->item;
    if (xml_is_local(item, "c:symbol")) {
      out->automatic = 0;
      const char* value = cel_xlx_attribute(&item, "val");
      // A name missing from the table, such as picture, leaves the symbol as it was, though the
      // marker no longer counts as automatic.
      for (const Symbol& s : kSymbols) {
        if (value != nullptr && std::strcmp(value, s.name) == 0) out->symbol = s.symbol;
      }
      if (value != nullptr && std::strcmp(value, "none") == 0) out->size = 0;
      return NO_ERROR;
    }
    if (xml_is_local(item, "c:size")) {
      out->automatic = 0;
      uint32_t points = 0;
      if (cel_xlx_get_uint_attribute(&item, "val", &points) != NO_ERROR) return generalErrItemNotFound;
      // Points become twips: 5 points give 100, while 100 points are held at 72 and give 1440.
      out->size = (points > kMaxMarkerPoints ? kMaxMarkerPoints : points) * kTwipsPerPoint;
      return NO_ERROR;
    }
    if (item.type != xmlItemStartTag || !xml_is_local(item, "c:spPr")) return NO_ERROR;
    *consumed = true;
    out->automatic = 0;
    cel_xlx_shape_properties_t properties{};
    const BrmResult rc = cel_xlx_read_shape_properties(r, &properties);
    if (rc != NO_ERROR) return rc;
    // A plus (9) takes its fore colour from the outline, a circle (8) from the fill. The automatic
    // flag goes only if that same source was given, so a circle with nothing but an outline keeps
    // automatic colours.
    const bool stroke = StrokeSymbol(out->symbol);
    out->fore = stroke ? properties.line_colour : properties.fill_colour;
    out->back = properties.fill_colour;
    if (stroke ? properties.line_given : properties.fill_given) {
      out->format_flags &= static_cast<uint8_t>(~CHART_MARKER_AUTOMATIC_COLOURS);
    }
    return NO_ERROR;
  });
}

// The old text is dropped first, so a title without c:tx ends up empty instead of keeping its
// former content.
BrmResult cel_xlx_read_chart_text(cel_xlx_chart_reader_t* r, cel_chart_text_t* out) {
  cel_chart_free_text(out);
  return cel_xlx_for_each_child(&r->w, [r, out](cel_xlx_walker* w, bool* consumed) -> BrmResult {
    if (w->item.type != xmlItemStartTag || !xml_is_local(w->item, "c:tx")) return NO_ERROR;
    *consumed = true;
    return cel_xlx_for_each_child(w, [r, out](cel_xlx_walker* t, bool* in) -> BrmResult {
      if (t->item.type != xmlItemStartTag) return NO_ERROR;
      if (xml_is_local(t->item, "c:strRef")) {
        *in = true;
        return cel_xlx_read_cell_text(r, out);
      }
      if (xml_is_local(t->item, "c:rich")) {
        *in = true;
        return RichText(r, out).Run();
      }
      return NO_ERROR;
    });
  });
}
