// The styles part. The model reads theme colours, tints and fractional sizes into plain values, so
// a record the old part had is copied from it as it stands; only records the program added are
// written from the model. Lists the old part lacked are inserted at their place in the schema
// order, and every other element is copied whole.
#include <cstdio>
#include <cstring>

#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/xlsx/XlxColours.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

namespace {

// The model's pattern numbers index this table, so its order must stay that of the styles reader's
// table: 17 is gray125 in both. The line styles, alignments and sides below are bound in the same
// way.
const char* const kPatterns[] = {"none",           "solid",          "mediumGray",    "darkGray",      "lightGray",
                                 "darkHorizontal", "darkVertical",   "darkDown",      "darkUp",        "darkGrid",
                                 "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown",    "lightUp",
                                 "lightGrid",      "lightTrellis",   "gray125",       "gray0625"};
const char* const kLineStyles[] = {"none",   "thin",          "medium",     "dashed",           "dotted",
                                   "thick",  "double",        "hair",       "mediumDashed",     "dashDot",
                                   "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
const char* const kHorizontal[] = {"general", "left",    "center",           "right",
                                   "fill",    "justify", "centerContinuous", "distributed"};
const char* const kVertical[] = {"top", "center", "bottom", "justify", "distributed"};
// Complete elements by underline number. Single is what a u element means without val, so it
// carries none. Entry 0 is null because no underline writes no element, and WriteFont checks the
// range before it looks here.
const char* const kUnderline[] = {nullptr, "<u/>", "<u val=\"double\"/>", "<u val=\"singleAccounting\"/>",
                                  "<u val=\"doubleAccounting\"/>"};
const char* const kSides[] = {"left", "right", "top", "bottom"};

// The lists the writer regenerates, in schema order; cellStyleXfs sits between borders and cellXfs.
enum List : uint32_t { kNumFmts, kFonts, kFills, kBorders, kCellStyleXfs, kCellXfs, kListCount };
const char* const kListNames[kListCount] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"};
// Indexed by List, like kListNames. Both XF lists hold elements named xf, so a record can be told
// apart only by the list it stands in.
const char* const kItemNames[kListCount] = {"numFmt", "font", "fill", "border", "xf", "xf"};

// The state of one write. Without an old part the tokenizer is null and the prefix empty, so that
// path must not reach Next or cel_xlx_copy_element; it calls WriteList with old false, which uses
// neither.
struct Styles {
  cel_xlx_writer_t* w;
  cel_wb_cache_t* model;
  DXMLTokenizer* tokenizer;
  DXMLTokenizerItem item;
  cel_xlx_main_prefix prefix;  // the one the old part gives the spreadsheet vocabulary
};

// Null, as for kCellStyleXfs, means that WriteList has no model records to add: it copies the old
// element whole, or writes nothing when there is none.
xls_array* ModelList(cel_wb_cache_t* m, uint32_t list) {
  switch (list) {
    case kNumFmts:
      return &m->num_fmts;
    case kFonts:
      return &m->fonts;
    case kFills:
      return &m->fills;
    case kBorders:
      return &m->borders;
    case kCellXfs:
      return &m->cell_xfs;
    default:
      return nullptr;
  }
}

// The cast is unchecked, so T has to be the element type of the list. WriteRecord pairs each kind
// with its type.
template <typename T>
T* At(xls_array* list, uint32_t n) {
  return static_cast<T*>(xls_array_slot(list, n));
}

BrmResult Add(string_builder_t* b, const char* text) { return sb_add(b, text); }

BrmResult WriteArgb(string_builder_t* b, const char* element, const char* attribute, const DRGBValue& colour) {
  char hex[12];
  // The alpha byte is forced to FF, so every colour written this way is opaque: red comes out as
  // FFFF0000.
  std::snprintf(hex, sizeof hex, "%08X", cel_xlx_rgb_value_to_argb(colour) | 0xFF000000u);
  cel_xlx_attr_text rgb{attribute, hex, nullptr};
  return cel_xlx_write_tag(b, true, element, "%s", &rgb);
}

// The code is converted to UTF-8 first and then escaped, since it may hold quotes or ampersands
// that would break the attribute. Both buffers are initialised before the first call that can
// fail, so the frees at the end are valid on every path.
BrmResult WriteNumFmt(string_builder_t* b, const cel_cache_num_fmt_t& format) {
  brm_stack_str_t utf8;
  brm_stack_str_t code;
  brm_stack_init(&utf8);
  brm_stack_init(&code);
  BrmResult rc = cel_xlx_utf16_to_stack(format.code, &utf8);
  if (rc == NO_ERROR) rc = cel_xlx_escape_text(brm_stack_utf8(&utf8), &code);
  cel_xlx_attr_int id{"numFmtId", static_cast<int32_t>(format.id), 0};
  cel_xlx_attr_text text{"formatCode", brm_stack_utf8(&code), nullptr};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "numFmt", "%d%s", &id, &text);
  brm_stack_free(&utf8);
  brm_stack_free(&code);
  return rc;
}

// Writes a font the program added. Apart from the size, which is written for each font, a property
// at its zero value gets no element. An error in any step keeps the later ones from running, while
// the buffers are still freed.
BrmResult WriteFont(string_builder_t* b, const cel_cache_font_t& font) {
  BrmResult rc = Add(b, "<font>");
  if (rc == NO_ERROR && (font.style & kFontBold) != 0) rc = Add(b, "<b/>");
  if (rc == NO_ERROR && (font.style & kFontItalic) != 0) rc = Add(b, "<i/>");
  if (rc == NO_ERROR && (font.style & kFontStrike) != 0) rc = Add(b, "<strike/>");
  if (rc == NO_ERROR && (font.style & kFontCondense) != 0) rc = Add(b, "<condense/>");
  if (rc == NO_ERROR && (font.style & kFontExtend) != 0) rc = Add(b, "<extend/>");
  if (rc == NO_ERROR && (font.style & kFontOutline) != 0) rc = Add(b, "<outline/>");
  if (rc == NO_ERROR && (font.style & kFontShadow) != 0) rc = Add(b, "<shadow/>");
  if (rc == NO_ERROR && font.underline > 0 && font.underline < 5) rc = Add(b, kUnderline[font.underline]);
  if (rc == NO_ERROR && font.vertical == 1) rc = Add(b, "<vertAlign val=\"superscript\"/>");
  if (rc == NO_ERROR && font.vertical == 2) rc = Add(b, "<vertAlign val=\"subscript\"/>");
  cel_xlx_attr_int size{"val", static_cast<int32_t>(font.size), 0};
  if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "sz", "%d", &size);
  // Black is left out, judged by the low 24 bits alone so that the alpha byte does not matter.
  if (rc == NO_ERROR && (cel_xlx_rgb_value_to_argb(font.colour) & 0xFFFFFF) != 0) {
    rc = WriteArgb(b, "color", "rgb", font.colour);
  }
  brm_stack_str_t utf8;
  brm_stack_str_t name;
  brm_stack_init(&utf8);
  brm_stack_init(&name);
  if (rc == NO_ERROR && font.name != nullptr) {
    rc = cel_xlx_utf16_to_stack(font.name, &utf8);
    if (rc == NO_ERROR) rc = cel_xlx_escape_text(brm_stack_utf8(&utf8), &name);
    cel_xlx_attr_text val{"val", brm_stack_utf8(&name), nullptr};
    if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, true, "name", "%s", &val);
  }
  brm_stack_free(&utf8);
  brm_stack_free(&name);
  cel_xlx_attr_int family{"val", static_cast<int32_t>(font.family), 0};
  cel_xlx_attr_int charset{"val", static_cast<int32_t>(font.charset), 0};
  if (rc == NO_ERROR && font.family != 0) rc = cel_xlx_write_tag(b, true, "family", "%d", &family);
  if (rc == NO_ERROR && font.charset != 0) rc = cel_xlx_write_tag(b, true, "charset", "%d", &charset);
  if (rc == NO_ERROR && font.scheme == 1) rc = Add(b, "<scheme val=\"major\"/>");
  if (rc == NO_ERROR && font.scheme == 2) rc = Add(b, "<scheme val=\"minor\"/>");
  return rc == NO_ERROR ? Add(b, "</font>") : rc;
}

// White is what the styles reader gives a pattern fill whose colours are absent, so WriteFill
// takes it as no colour given. Alpha is not compared.
bool White(const DRGBValue& c) { return c.red == 0xFF && c.green == 0xFF && c.blue == 0xFF; }

// Kind 1 is a palette index and kind 2 a theme index with a tint; both are written back as
// references, so the colour still follows the palette or theme. Any other kind is written as plain
// RGB.
BrmResult WriteColorRecord(string_builder_t* b, const cel_xlx_color_t& colour) {
  if (colour.kind == 1) {
    cel_xlx_attr_int index{"indexed", static_cast<int32_t>(colour.index), 0};
    return cel_xlx_write_tag(b, true, "color", "%d", &index);
  }
  if (colour.kind == 2) {
    cel_xlx_attr_int theme{"theme", static_cast<int32_t>(colour.index), 0};
    cel_xlx_attr_double tint{"tint", colour.tint, 0};
    return cel_xlx_write_tag(b, true, "color", "%d%F", &theme, &tint);
  }
  return WriteArgb(b, "color", "rgb", colour.colour);
}

BrmResult WriteFill(string_builder_t* b, const cel_cache_fill_t& fill) {
  if (fill.pattern == 0) return Add(b, "<fill><patternFill patternType=\"none\"/></fill>");
  if (fill.pattern < 19) {
    cel_xlx_attr_text type{"patternType", kPatterns[fill.pattern], nullptr};
    const bool solid = fill.pattern == 1;
    // A pattern with both colours white needs no children and is written as one empty tag, as for
    // gray125 with default colours. A solid fill names both colours even when they are white,
    // because there the colour is the whole content.
    const bool plain = !solid && White(fill.foreground) && White(fill.background);
    BrmResult rc = Add(b, "<fill>");
    if (rc == NO_ERROR) rc = cel_xlx_write_tag(b, plain, "patternFill", "%s", &type);
    if (rc == NO_ERROR && plain) return Add(b, "</fill>");
    if (rc == NO_ERROR && (solid || !White(fill.foreground))) rc = WriteArgb(b, "fgColor", "rgb", fill.foreground);
    if (rc == NO_ERROR && (solid || !White(fill.background))) rc = WriteArgb(b, "bgColor", "rgb", fill.background);
    return rc == NO_ERROR ? Add(b, "</patternFill></fill>") : rc;
  }
  if (fill.pattern != 19) return NO_ERROR;
  // Pattern 19 is a gradient. The edges and the angle are written for both kinds, and type="path"
  // is added for kind 1 only; without it the gradient is linear.
  cel_xlx_attr_double sides[] = {{"bottom", fill.bottom, 0}, {"top", fill.top, 0},       {"left", fill.left, 0},
                                 {"right", fill.right, 0},   {"degree", fill.degree, 0}};
  cel_xlx_attr_text path{"type", "path", nullptr};
  BrmResult rc = Add(b, "<fill>");
  if (rc == NO_ERROR && fill.gradient_kind == 1) {
    rc = cel_xlx_write_tag(b, false, "gradientFill", "%f%f%f%f%f%s", &sides[0], &sides[1], &sides[2], &sides[3],
                           &sides[4], &path);
  } else if (rc == NO_ERROR) {
    rc = cel_xlx_write_tag(b, false, "gradientFill", "%f%f%f%f%f", &sides[0], &sides[1], &sides[2], &sides[3], &sides[4]);
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < fill.stops.count; ++k) {
    const auto* stop = static_cast<const cel_cache_gradient_stop_t*>(xls_array_slot(&fill.stops, k));
    cel_xlx_attr_double position{"position", stop->position, 0};
    rc = cel_xlx_write_tag(b, false, "stop", "%f", &position);
    if (rc == NO_ERROR) rc = WriteColorRecord(b, stop->colour);
    if (rc == NO_ERROR) rc = Add(b, "</stop>");
  }
  return rc == NO_ERROR ? Add(b, "</gradientFill></fill>") : rc;
}

// The four sides are written even when they have no line, as empty elements, and an empty diagonal
// closes the record.
BrmResult WriteBorder(string_builder_t* b, const cel_cache_border_t& border) {
  BrmResult rc = Add(b, "<border>");
  for (uint32_t side = 0; rc == NO_ERROR && side < 4; ++side) {
    // A style number past the table is written as no line instead of indexing beyond kLineStyles.
    const uint32_t style = border.style[side] < 14 ? border.style[side] : 0;
    if (style == 0) {
      rc = cel_xlx_write_tag(b, true, kSides[side], "");
      continue;
    }
    cel_xlx_attr_text a_style{"style", kLineStyles[style], nullptr};
    rc = cel_xlx_write_tag(b, false, kSides[side], "%s", &a_style);
    if (rc == NO_ERROR) rc = WriteColorRecord(b, border.colour[side]);
    if (rc == NO_ERROR) rc = Add(b, "</");
    if (rc == NO_ERROR) rc = Add(b, kSides[side]);
    if (rc == NO_ERROR) rc = Add(b, ">");
  }
  return rc == NO_ERROR ? Add(b, "<diagonal/></border>") : rc;
}

// Writes a cell format the program added. The apply bits come from two bytes: the number format's
// from more, the others from protection. The xf tag is closed at once unless an alignment or
// protection child has to follow.
BrmResult WriteXf(string_builder_t* b, const cel_cache_xf_t& xf) {
  cel_xlx_attr_int ids[] = {{"numFmtId", static_cast<int32_t>(xf.num_fmt_id), 0},
                            {"fontId", static_cast<int32_t>(xf.font_id), 0},
                            {"fillId", static_cast<int32_t>(xf.fill_id), 0},
                            {"borderId", static_cast<int32_t>(xf.border_id), 0},
                            {"xfId", static_cast<int32_t>(xf.parent), 0}};
  cel_xlx_attr_int applies[] = {{"applyNumberFormat", (xf.more & kCacheXfApplyNumberFormat) != 0, 0},
                                {"applyFont", (xf.protection & kCacheXfApplyFont) != 0, 0},
                                {"applyFill", (xf.protection & kCacheXfApplyFill) != 0, 0},
                                {"applyBorder", (xf.protection & kCacheXfApplyBorder) != 0, 0},
                                {"applyAlignment", (xf.protection & kCacheXfApplyAlignment) != 0, 0},
                                {"applyProtection", (xf.protection & kCacheXfApplyProtection) != 0, 0},
                                {"quotePrefix", (xf.protection & kCacheXfQuotePrefix) != 0, 0}};
  // Bottom, number 2, is the vertical alignment the format assumes when none is given, so it does
  // not call for an alignment element, whereas top, number 0, does.
  const bool alignment = xf.horizontal != 0 || xf.vertical != 2 || xf.text_flags != 0 || xf.rotation != 0 ||
                         xf.indent != 0 || xf.reading_order != 0;
  // Locked and not hidden is the default state and needs no element. The other three combinations
  // of the two bits do.
  const bool protection = (xf.protection & (kCacheXfLocked | kCacheXfHidden)) != kCacheXfLocked;
  BrmResult rc = cel_xlx_write_tag(b, !alignment && !protection, "xf", "%d%d%d%d%d%D%D%D%D%D%D%D", &ids[0], &ids[1],
                                   &ids[2], &ids[3], &ids[4], &applies[0], &applies[1], &applies[2], &applies[3],
                                   &applies[4], &applies[5], &applies[6]);
  if (rc != NO_ERROR || (!alignment && !protection)) return rc;
  if (alignment) {
    // Numbers past the tables fall back to general and bottom, the same values that are passed as
    // defaults.
    cel_xlx_attr_text horizontal{"horizontal", kHorizontal[xf.horizontal < 8 ? xf.horizontal : 0], "general"};
    cel_xlx_attr_text vertical{"vertical", kVertical[xf.vertical < 5 ? xf.vertical : 2], "bottom"};
    cel_xlx_attr_int rotation{"textRotation", static_cast<int32_t>(xf.rotation), 0};
    cel_xlx_attr_int wrap{"wrapText", (xf.text_flags & 1) != 0, 0};
    cel_xlx_attr_int indent{"indent", static_cast<int32_t>(xf.indent), 0};
    cel_xlx_attr_int shrink{"shrinkToFit", (xf.text_flags & 4) != 0, 0};
    cel_xlx_attr_int order{"readingOrder", static_cast<int32_t>(xf.reading_order), 0};
    rc = cel_xlx_write_tag(b, true, "alignment", "%S%S%D%D%D%D%D", &horizontal, &vertical, &rotation, &wrap, &indent,
                           &shrink, &order);
  }
  if (rc == NO_ERROR && protection) {
    cel_xlx_attr_int locked{"locked", (xf.protection & kCacheXfLocked) != 0, 1};
    cel_xlx_attr_int hidden{"hidden", (xf.protection & kCacheXfHidden) != 0, 0};
    rc = cel_xlx_write_tag(b, true, "protection", "%D%D", &locked, &hidden);
  }
  return rc == NO_ERROR ? Add(b, "</xf>") : rc;
}

BrmResult WriteRecord(string_builder_t* b, xls_array* list, uint32_t kind, uint32_t n) {
  switch (kind) {
    case kNumFmts:
      return WriteNumFmt(b, *At<cel_cache_num_fmt_t>(list, n));
    case kFonts:
      return WriteFont(b, *At<cel_cache_font_t>(list, n));
    case kFills:
      return WriteFill(b, *At<cel_cache_fill_t>(list, n));
    case kBorders:
      return WriteBorder(b, *At<cel_cache_border_t>(list, n));
    default:
      return WriteXf(b, *At<cel_cache_xf_t>(list, n));
  }
}

// The end of the input is turned into generalErrItemNotFound. After the root that is the normal
// end of the part; before or inside the root the callers return it as an error.
BrmResult Next(Styles* s) {
  const unsigned parsed = s->tokenizer->ParseItem(&s->item);
  return parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
}

bool IsTag(const DXMLTokenizerItem& item) {
  return item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
}

// A list: the old element's records copied (old is true when the current item is that element),
// then the model's records beyond them.
BrmResult WriteList(Styles* s, uint32_t kind, bool old) {
  string_builder_t* b = &s->w->builder;
  xls_array* list = ModelList(s->model, kind);
  if (list == nullptr) return old ? cel_xlx_copy_element(s->tokenizer, &s->item, s->w, b, nullptr) : NO_ERROR;
  const uint32_t total = list->count;
  // A list that neither the old part nor the model has is left out altogether instead of being
  // written empty.
  if (!old && total == 0) return NO_ERROR;
  char count[12];
  brm_printf_int32(count, static_cast<int32_t>(total));
  uint32_t copied = 0;
  BrmResult rc = NO_ERROR;
  if (old) {
    // The old start tag keeps its other attributes, but its count becomes the model's total, which
    // is the number of records the list ends up with.
    cel_xlx_replacement replacements[] = {{"count", count}, {nullptr, nullptr}};
    DXMLTokenizerItem start = s->item;
    const bool empty = start.type == xmlItemEmptyElementTag;
    // An old list written as an empty tag is opened here, because records may follow and the end
    // tag is written below in either case.
    start.type = xmlItemStartTag;
    rc = cel_xlx_write_item(&start, b, replacements);
    const int32_t depth = s->item.depth;
    while (rc == NO_ERROR && !empty) {
      rc = Next(s);
      // The depth tells the list's own end tag from those of elements nested in it. That tag is
      // not copied here, as the model's records have to go in before it.
      if (rc != NO_ERROR || (s->item.type == xmlItemEndTag && s->item.depth <= depth)) break;
      const bool record = IsTag(s->item) && cel_xlx_is_main(s->item, s->prefix, kItemNames[kind]);
      if (record && copied >= total) {
        // A record the model no longer has: the list never shrinks in the program, but stay valid.
        if (s->item.type == xmlItemStartTag) {
          const unsigned skipped = s->tokenizer->SkipElement(nullptr, nullptr);
          rc = skipped == 0 ? NO_ERROR : skipped;
        }
        continue;
      }
      // Whatever else stands between the records is copied as well, but only records are counted,
      // since their number decides where the model's additions start.
      rc = cel_xlx_copy_element(s->tokenizer, &s->item, s->w, b, nullptr);
      if (record) ++copied;
    }
  } else {
    cel_xlx_attr_int a_count{"count", static_cast<int32_t>(total), 0};
    rc = cel_xlx_write_tag(b, false, kListNames[kind], "%d", &a_count);
  }
  // With 5 fonts in the old list and 7 in the model, records 5 and 6 are written here. Each record
  // keeps its position, and with it the id the cell formats use.
  for (uint32_t n = copied; rc == NO_ERROR && n < total; ++n) {
    rc = WriteRecord(b, list, kind, n);
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(s->w, b);
  }
  if (rc != NO_ERROR) return rc;
  // An old list closes under its own name, prefix and all.
  return cel_xlx_write_main_end(b, old ? s->prefix : cel_xlx_main_prefix{}, kListNames[kind]);
}

// Every list from the model, with the one cell style the cell formats name as their parent.
BrmResult WriteModelLists(Styles* s) {
  string_builder_t* b = &s->w->builder;
  BrmResult rc = NO_ERROR;
  for (uint32_t kind = 0; rc == NO_ERROR && kind < kListCount; ++kind) {
    if (kind == kCellStyleXfs) {
      // The single style XF points at entry 0 of the fonts, fills and borders, and the cellStyles
      // element written after the lists names it through xfId 0.
      rc = Add(b, "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    } else {
      rc = WriteList(s, kind, false);
    }
  }
  if (rc == NO_ERROR) {
    rc = Add(b, "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
  }
  return rc;
}

BrmResult WriteFromModel(Styles* s) {
  string_builder_t* b = &s->w->builder;
  BrmResult rc = Add(b, kXlxDeclaration);
  if (rc == NO_ERROR) rc = Add(b, "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
  if (rc == NO_ERROR) rc = WriteModelLists(s);
  return rc == NO_ERROR ? Add(b, "</styleSheet>") : rc;
}

// An old root written empty holds no list, yet the sheets name the model's cell formats: it is
// opened, given every list, and closed under its own name.
BrmResult WriteIntoEmptyRoot(Styles* s) {
  string_builder_t* b = &s->w->builder;
  DXMLTokenizerItem start = s->item;
  start.type = xmlItemStartTag;
  BrmResult rc = cel_xlx_write_main_root(&start, false, &s->prefix, b);
  if (rc == NO_ERROR) rc = WriteModelLists(s);
  if (rc == NO_ERROR) rc = Add(b, "</");
  // Nothing has been parsed since the root, so the item still holds its name for the end tag.
  if (rc == NO_ERROR) rc = Add(b, s->item.text);
  return rc == NO_ERROR ? Add(b, ">") : rc;
}

// Merges the root's children with the lists in schema order. If the old part has only fonts and
// cellXfs, the model's numFmts are written before fonts, then fills and borders before cellXfs.
// Once a list is written, position moves past it, so no later step writes it again.
BrmResult WriteChildren(Styles* s) {
  uint32_t position = 0;  // the next list of the order not yet written
  const int32_t depth = s->item.depth;
  for (;;) {
    BrmResult rc = Next(s);
    if (rc != NO_ERROR) return rc;
    // At the root's end tag all the remaining lists are due, so the end counts as a position after
    // the last one. Text and comments take the current position and cause no insertion.
    const bool end = s->item.type == xmlItemEndTag && s->item.depth <= depth;
    const uint32_t at =
        end ? kListCount : IsTag(s->item) ? cel_xlx_styles_position(cel_xlx_main_name(s->item, s->prefix)) : position;
    // Lists the old part lacked go before the first element that follows them in the order.
    const uint32_t known = at < kListCount ? at : kListCount;
    for (; rc == NO_ERROR && position < known && (IsTag(s->item) || end); ++position) {
      // A part that lacks cellStyleXfs does not get one here: WriteList would have nothing to
      // write for it.
      if (position != kCellStyleXfs) rc = WriteList(s, position, false);
    }
    if (rc != NO_ERROR) return rc;
    if (end) {
      // Elements the order does not list (cellStyles, dxfs, colors, extLst) come after cellXfs.
      return cel_xlx_write_item(&s->item, &s->w->builder, nullptr);
    }
    if (IsTag(s->item) && at < kListCount) {
      rc = WriteList(s, at, true);
      position = at + 1;
    } else {
      if (IsTag(s->item) && at == kListCount) {
        for (; rc == NO_ERROR && position < kListCount; ++position) {
          if (position != kCellStyleXfs) rc = WriteList(s, position, false);
        }
      }
      if (rc == NO_ERROR) rc = cel_xlx_copy_element(s->tokenizer, &s->item, s->w, &s->w->builder, nullptr);
    }
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(s->w, &s->w->builder);
    if (rc != NO_ERROR) return rc;
  }
}

}  // namespace

// Writes the whole part into the writer's builder: from the model alone when there is no old part,
// otherwise by following the old part token by token. The old package's tokenizer is repositioned
// for this, so it cannot be in use for another part at the same time.
BrmResult cel_xlx_write_styles_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  Styles s{w, cel_cache_get(wb), nullptr, DXMLTokenizerItem{}, {}};
  if (s.model == nullptr) return generalErrUnknownError;
  if (old == nullptr || !cel_xlx_has_part(old, part)) return WriteFromModel(&s);
  s.tokenizer = old->tokenizer;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, part);
  for (;;) {
    if (rc == NO_ERROR) rc = Next(&s);
    if (rc != NO_ERROR) return rc;
    // The root is recognised by its local name, because the prefix is not known until
    // cel_xlx_write_main_root has handled that element. Items before it, such as the declaration,
    // are copied as they are.
    if (IsTag(s.item) && xml_is_local(s.item, "styleSheet")) break;
    rc = cel_xlx_copy_element(s.tokenizer, &s.item, w, &w->builder, nullptr);
  }
  if (s.item.type == xmlItemEmptyElementTag) {
    rc = WriteIntoEmptyRoot(&s);
  } else {
    rc = cel_xlx_write_main_root(&s.item, false, &s.prefix, &w->builder);
    if (rc == NO_ERROR) rc = WriteChildren(&s);
  }
  // What follows the root.
  while (rc == NO_ERROR) {
    rc = Next(&s);
    // Running out of input is the expected end here, since the root has already been closed.
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc == NO_ERROR) rc = cel_xlx_copy_element(s.tokenizer, &s.item, w, &w->builder, nullptr);
  }
  return rc;
}
