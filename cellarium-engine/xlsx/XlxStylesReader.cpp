/*
 * Loads the workbook's styles into the model's lists in two passes over one tokenizer. The first
 * pass takes the indexed palette, which the format places after the style lists; the second reads
 * those lists, whose colours may name palette entries. Nested ForEachChild loops walk the
 * elements, filling a record on the stack and appending it once its children are read. XFs name
 * fonts, fills and borders by position, so an empty one is still appended. Name and code copies
 * and gradient stops pass to the list with a successful append and are freed here when it fails.
 */
#include "cellarium-engine/xlsx/XlxStylesReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxColours.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

constexpr uint32_t kMaxFontSize = 409;

// The walker with the prefix the part's root gives the spreadsheet vocabulary.
struct Reader : cel_xlx_walker {
  cel_xlx_main_prefix prefix;
};

// The prefix comes from the root element, so names can be matched once FindStyleSheet has filled
// it in.
bool Is(const Reader* r, const char* name) { return cel_xlx_is_main(r->item, r->prefix, name); }

// The child handlers see the reader itself, prefix and all.
template <typename Child>
BrmResult ForEachChild(Reader* r, Child child) {
  // The walker's callback gets the base type, so the Reader is passed on through the capture. A
  // handler that walks into its element with a nested ForEachChild sets consumed, because the
  // tokenizer has then already moved through that element's content.
  return cel_xlx_for_each_child(r, [r, &child](cel_xlx_walker*, bool* consumed) { return child(r, consumed); });
}

// Reads up to the root and its prefix.
BrmResult FindStyleSheet(Reader* r) {
  const BrmResult rc = cel_xlx_find_root(r, "styleSheet");
  if (rc != NO_ERROR) return rc;
  // A root without a usable prefix is reported like a missing root, since no element below it
  // could be recognised. ReadPalette takes that code as no palette, while ReadStyleSheet returns
  // it as a failure.
  return cel_xlx_read_main_prefix(r->item, &r->prefix) ? NO_ERROR : generalErrItemNotFound;
}

template <typename T>
BrmResult Append(xls_array* list, const T& record) {
  return xls_array_insert(list, list->count, &record);
}

// The position found is the number stored in the model, so the order of the name tables matters
// and has to agree with the tables of the styles writer. With kUnderline, "double" gives 2. The
// comparison is case-sensitive, and an absent or unknown value gives the fallback.
uint32_t Lookup(const char* value, const char* const* names, uint32_t count, uint32_t fallback) {
  if (value == nullptr) return fallback;
  for (uint32_t k = 0; k < count; ++k) {
    if (std::strcmp(value, names[k]) == 0) return k;
  }
  return fallback;
}

template <size_t N>
uint32_t Lookup(const char* value, const char* const (&names)[N], uint32_t fallback) {
  return Lookup(value, names, N, fallback);
}

// A fill's pattern number is its position here: solid is 1 and gray0625 is 18. ReadGradientFill
// uses 19, the first number past the table, so a name appended here would collide with gradients.
const char* const kPatterns[] = {"none",           "solid",           "mediumGray",     "darkGray",
                                 "lightGray",      "darkHorizontal",  "darkVertical",   "darkDown",
                                 "darkUp",         "darkGrid",        "darkTrellis",    "lightHorizontal",
                                 "lightVertical",  "lightDown",       "lightUp",        "lightGrid",
                                 "lightTrellis",   "gray125",         "gray0625"};
const char* const kLineStyles[] = {"none",   "thin",          "medium",         "dashed",           "dotted",
                                   "thick",  "double",        "hair",           "mediumDashed",     "dashDot",
                                   "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
const char* const kHorizontal[] = {"general", "left",    "center",           "right",
                                   "fill",    "justify", "centerContinuous", "distributed"};
const char* const kVertical[] = {"top", "center", "bottom", "justify", "distributed"};
const char* const kUnderline[] = {"none", "single", "double", "singleAccounting", "doubleAccounting"};
const char* const kSchemes[] = {"none", "major", "minor"};
const char* const kVertAlign[] = {"baseline", "superscript", "subscript"};
// The position indexes the style and colour arrays of a border. ReadBorders uses 4, the size of
// this table, to mean that an element is not a side.
const char* const kSides[] = {"left", "right", "top", "bottom"};

uint32_t UintOr(const DXMLTokenizerItem& item, const char* name, uint32_t fallback) {
  uint32_t value = fallback;
  return cel_xlx_get_uint_attribute(&item, name, &value) == NO_ERROR ? value : fallback;
}

// --- the palette ----------------------------------------------------------------------------------

BrmResult ReadIndexedColors(Reader* r) {
  return ForEachChild(r, [](Reader* reader, bool*) -> BrmResult {
    if (reader->item.type != xmlItemEmptyElementTag || !Is(reader, "rgbColor")) return NO_ERROR;
    const char* rgb = cel_xlx_attribute(&reader->item, "rgb");
    if (rgb == nullptr) return NO_ERROR;
    DRGBValue colour{};
    // The text is hexadecimal with alpha in the top byte, so "FF0000FF" becomes 0xFF0000FF, an
    // opaque blue.
    cel_xlx_argb_to_rgb_value(static_cast<uint32_t>(std::strtoul(rgb, nullptr, 16)), &colour);
    return Append(reader->data->palette, colour);
  });
}

// The first indexedColors of the first colors element.
BrmResult ReadPalette(Reader* r) {
  BrmResult rc = FindStyleSheet(r);
  if (rc == generalErrItemNotFound) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  bool read = false;
  return ForEachChild(r, [&read](Reader* reader, bool* consumed) -> BrmResult {
    if (read || !Is(reader, "colors")) return NO_ERROR;
    read = *consumed = true;
    bool indexed = false;
    return ForEachChild(reader, [&indexed](Reader* colors, bool* inner) -> BrmResult {
      if (indexed || !Is(colors, "indexedColors")) return NO_ERROR;
      indexed = *inner = true;
      return ReadIndexedColors(colors);
    });
  });
}

// --- the lists ------------------------------------------------------------------------------------

BrmResult ReadNumFmts(Reader* r) {
  return ForEachChild(r, [](Reader* reader, bool*) -> BrmResult {
    if (!Is(reader, "numFmt")) return NO_ERROR;
    cel_cache_num_fmt_t format{};
    BrmResult rc = cel_xlx_get_uint_attribute(&reader->item, "numFmtId", &format.id);
    // XFs refer to a number format by this id and not by its position, so a format without one
    // fails the whole read. A missing formatCode is tolerated and leaves the code null.
    if (rc != NO_ERROR) return generalErrItemNotFound;
    brm_stack_str_t code;
    if (cel_xlx_get_text_attribute(&reader->item, "formatCode", &code, false) == NO_ERROR) {
      format.code = ucs2_dup(brm_stack_ucs2(&code));
      brm_stack_free(&code);
      if (format.code == nullptr) return generalErrMemoryError;
    }
    rc = Append(reader->data->num_fmts, format);
    // After a successful append the record in the list holds the code pointer; freeing it here is
    // right only when the append failed.
    if (rc != NO_ERROR) std::free(format.code);
    return rc;
  });
}

// Applies one child element to the font. Children may come in any order, a later one overrides an
// earlier one of the same name, and an element not handled here leaves the font unchanged.
BrmResult ReadFontChild(Reader* r, cel_cache_font_t* font) {
  const DXMLTokenizerItem& item = r->item;
  static const struct {
    const char* name;
    uint32_t bit;
  } kFlags[] = {{"b", kFontBold},         {"i", kFontItalic},   {"strike", kFontStrike}, {"condense", kFontCondense},
                {"extend", kFontExtend}, {"shadow", kFontShadow}, {"outline", kFontOutline}};
  for (const auto& flag : kFlags) {
    if (!Is(r, flag.name)) continue;
    // The element alone turns the flag on, since val defaults to true; <b val="0"/> clears the bit
    // again.
    if (cel_xlx_get_bool_attribute(&item, "val", true)) {
      font->style |= flag.bit;
    } else {
      font->style &= ~flag.bit;
    }
    return NO_ERROR;
  }
  const char* val = cel_xlx_attribute(&item, "val");
  if (Is(r, "u")) {
    // A u element without val means a single underline. An unknown val keeps what the font had so
    // far.
    font->underline = val == nullptr ? 1 : Lookup(val, kUnderline, font->underline);
  } else if (Is(r, "sz")) {
    double size = 0;
    if (cel_xlx_get_double_attribute(&item, "val", &size) != NO_ERROR) return generalErrItemNotFound;
    size = std::floor(size);
    // Sizes are whole numbers from 1 to kMaxFontSize: 10.5 becomes 10, 0.5 becomes 1 and 500
    // becomes 409. Comparing before the cast keeps a negative or huge double out of the unsigned
    // conversion.
    font->size = size < 1 ? 1 : size > kMaxFontSize ? kMaxFontSize : static_cast<uint32_t>(size);
  } else if (Is(r, "family") || Is(r, "charset")) {
    uint32_t value = 0;
    if (cel_xlx_get_uint_attribute(&item, "val", &value) != NO_ERROR) return generalErrItemNotFound;
    if (Is(r, "family")) {
      font->family = value;
    } else {
      font->charset = value & 0xFF;
    }
  } else if (Is(r, "name")) {
    brm_stack_str_t name;
    if (cel_xlx_get_text_attribute(&item, "val", &name, false) != NO_ERROR) return NO_ERROR;
    uint16_t* copy = ucs2_dup(brm_stack_ucs2(&name));
    brm_stack_free(&name);
    if (copy == nullptr) return generalErrMemoryError;
    // A second name element replaces the first. The old copy is released only once the new one
    // exists, so after a memory failure font->name is still valid for ReadFonts to free.
    std::free(font->name);
    font->name = copy;
  } else if (Is(r, "color")) {
    font->colour = DRGBValue{};
    return cel_xlx_resolve_color_attributes(r->data, &item, &font->colour);
  } else if (Is(r, "scheme")) {
    font->scheme = Lookup(val, kSchemes, font->scheme);
  } else if (Is(r, "vertAlign")) {
    font->vertical = Lookup(val, kVertAlign, font->vertical);
  }
  return NO_ERROR;
}

BrmResult ReadFonts(Reader* r) {
  return ForEachChild(r, [](Reader* reader, bool* consumed) -> BrmResult {
    if (!Is(reader, "font")) return NO_ERROR;
    cel_cache_font_t font{};
    font.size = 18;
    // An empty <font/> keeps its place in the list with every default.
    BrmResult rc = ForEachChild(reader, [&font](Reader* inner, bool*) { return ReadFontChild(inner, &font); });
    *consumed = true;
    if (rc == NO_ERROR) rc = Append(reader->data->fonts, font);
    if (rc != NO_ERROR) std::free(font.name);
    return rc;
  });
}

// A colour element that is absent leaves the white set by ReadFills. Colours are resolved to plain
// RGB here, so a theme or palette reference does not survive in the model; gradient stops and
// border sides keep theirs.
BrmResult ReadPatternFill(Reader* r, cel_cache_fill_t* fill) {
  fill->pattern = Lookup(cel_xlx_attribute(&r->item, "patternType"), kPatterns, 0);
  return ForEachChild(r, [fill](Reader* inner, bool*) -> BrmResult {
    if (Is(inner, "fgColor")) return cel_xlx_resolve_color_attributes(inner->data, &inner->item, &fill->foreground);
    if (Is(inner, "bgColor")) return cel_xlx_resolve_color_attributes(inner->data, &inner->item, &fill->background);
    return NO_ERROR;
  });
}

BrmResult ReadGradientFill(Reader* r, cel_cache_fill_t* fill) {
  fill->pattern = 19;
  fill->foreground = fill->background = DRGBValue{};
  double* sides[] = {&fill->bottom, &fill->top, &fill->left, &fill->right, &fill->degree};
  const char* names[] = {"bottom", "top", "left", "right", "degree"};
  // The results are ignored on purpose of the zeroed record: an edge or angle that is not given
  // stays 0.
  for (int k = 0; k < 5; ++k) cel_xlx_get_double_attribute(&r->item, names[k], sides[k]);
  const char* type = cel_xlx_attribute(&r->item, "type");
  fill->gradient_kind = type != nullptr && std::strcmp(type, "path") == 0 ? 1 : 0;
  cel_xlx_color_t colour{};
  return ForEachChild(r, [fill, &colour](Reader* inner, bool* consumed) -> BrmResult {
    if (!Is(inner, "stop")) return NO_ERROR;
    cel_cache_gradient_stop_t stop{};
    cel_xlx_get_double_attribute(&inner->item, "position", &stop.position);
    BrmResult rc = ForEachChild(inner, [&colour](Reader* c, bool*) -> BrmResult {
      if (c->item.type != xmlItemEmptyElementTag || !Is(c, "color")) return NO_ERROR;
      return cel_xlx_read_color_attributes(c->data, &c->item, &colour);
    });
    *consumed = true;
    stop.colour = colour;
    if (rc == NO_ERROR) rc = Append(&fill->stops, stop);
    return rc;
  });
}

BrmResult ReadFills(Reader* r) {
  return ForEachChild(r, [](Reader* reader, bool* consumed) -> BrmResult {
    if (!Is(reader, "fill")) return NO_ERROR;
    cel_cache_fill_t fill{};
    fill.foreground = fill.background = DRGBValue{255, 255, 255, 255};
    // The stops array uses the same memory as the palette. It needs its memory and element size
    // before ReadGradientFill appends the first stop, and it stays empty for a pattern fill.
    fill.stops.memory = reader->data->palette->memory;
    fill.stops.element_size = sizeof(cel_cache_gradient_stop_t);
    fill.stops.step = 10;
    bool made = false;
    // A fill without a pattern or gradient keeps its id, as no fill, so that the ids after it hold.
    BrmResult rc = ForEachChild(reader, [&fill, &made](Reader* inner, bool* inner_consumed) -> BrmResult {
      // Only the first pattern or gradient of a fill counts.
      if (made) return NO_ERROR;
      if (Is(inner, "patternFill")) {
        made = *inner_consumed = true;
        return ReadPatternFill(inner, &fill);
      }
      if (Is(inner, "gradientFill")) {
        made = *inner_consumed = true;
        return ReadGradientFill(inner, &fill);
      }
      return NO_ERROR;
    });
    *consumed = true;
    if (rc == NO_ERROR) rc = Append(reader->data->fills, fill);
    // The appended record shares the storage of the stops, so they are freed only when the fill
    // did not reach the list.
    if (rc != NO_ERROR) xls_array_free(&fill.stops);
    return rc;
  });
}

BrmResult ReadBorderSide(Reader* r, cel_cache_border_t* border, uint32_t side) {
  border->style[side] = Lookup(cel_xlx_attribute(&r->item, "style"), kLineStyles, 0);
  return ForEachChild(r, [border, side](Reader* inner, bool*) -> BrmResult {
    if (!Is(inner, "color")) return NO_ERROR;
    // The colour is kept as a record with its kind, index and tint instead of being resolved,
    // which lets the styles writer put a theme or indexed reference back.
    return cel_xlx_read_color_attributes(inner->data, &inner->item, &border->colour[side]);
  });
}

BrmResult ReadBorders(Reader* r) {
  return ForEachChild(r, [](Reader* reader, bool* consumed) -> BrmResult {
    if (!Is(reader, "border")) return NO_ERROR;
    cel_cache_border_t border{};
    BrmResult rc = ForEachChild(reader, [&border](Reader* inner, bool* inner_consumed) -> BrmResult {
      // Elements other than the four sides, such as diagonal, give 4 and are left to the walker
      // without being consumed.
      const uint32_t side = Lookup(cel_xlx_main_name(inner->item, inner->prefix), kSides, 4);
      if (side == 4) return NO_ERROR;
      *inner_consumed = true;
      return ReadBorderSide(inner, &border, side);
    });
    *consumed = true;
    if (rc == NO_ERROR) rc = Append(reader->data->borders, border);
    return rc;
  });
}

void SetBit(uint8_t* flags, uint8_t bit, bool on) {
  *flags = static_cast<uint8_t>(on ? *flags | bit : *flags & ~bit);
}

// Fills the ids and flag bits of an XF from its attributes. Both tables name a bit and the byte it
// lives in: in_more selects the more byte, otherwise it is the protection byte, which also holds
// the locked and hidden bits.
void ReadXfAttributes(const DXMLTokenizerItem& item, cel_cache_xf_t* xf) {
  static const struct {
    const char* name;
    size_t offset;
    uint8_t apply;
    bool in_more;
  } kIds[] = {{"numFmtId", offsetof(cel_cache_xf_t, num_fmt_id), kCacheXfApplyNumberFormat, true},
              {"fontId", offsetof(cel_cache_xf_t, font_id), kCacheXfApplyFont, false},
              {"fillId", offsetof(cel_cache_xf_t, fill_id), kCacheXfApplyFill, false},
              {"borderId", offsetof(cel_cache_xf_t, border_id), kCacheXfApplyBorder, false},
              {"xfId", offsetof(cel_cache_xf_t, parent), 0, false}};
  static const struct {
    const char* name;
    uint8_t bit;
    bool in_more;
  } kFlags[] = {{"applyNumberFormat", kCacheXfApplyNumberFormat, true}, {"applyFont", kCacheXfApplyFont, false},
                {"applyFill", kCacheXfApplyFill, false},                {"applyBorder", kCacheXfApplyBorder, false},
                {"applyAlignment", kCacheXfApplyAlignment, false},      {"applyProtection", kCacheXfApplyProtection, false},
                {"quotePrefix", kCacheXfQuotePrefix, false},            {"pivotButton", kCacheXfPivotButton, true}};
  // An id a cell format names is its own unless an apply attribute says otherwise: writers leave the
  // apply attributes out (LibreOffice does for fills), and a cell's fill is then still the cell's.
  for (const auto& id : kIds) {
    uint32_t value = 0;
    if (cel_xlx_get_uint_attribute(&item, id.name, &value) != NO_ERROR) continue;
    // The value is stored through a byte offset, so each field listed in kIds has to be exactly as
    // wide as a uint32_t.
    std::memcpy(reinterpret_cast<char*>(xf) + id.offset, &value, sizeof value);
    if (id.apply != 0) SetBit(id.in_more ? &xf->more : &xf->protection, id.apply, true);
  }
  // This loop must follow the one over the ids, so that an explicit attribute has the last word:
  // fillId="3" alone sets the fill bit, and fillId="3" applyFill="0" ends with it clear. An absent
  // attribute leaves the bit as the ids set it.
  for (const auto& flag : kFlags) {
    if (cel_xlx_attribute(&item, flag.name) == nullptr) continue;
    SetBit(flag.in_more ? &xf->more : &xf->protection, flag.bit, cel_xlx_get_bool_attribute(&item, flag.name, false));
  }
}

void ReadAlignment(const DXMLTokenizerItem& item, cel_cache_xf_t* xf) {
  xf->horizontal = Lookup(cel_xlx_attribute(&item, "horizontal"), kHorizontal, 0);
  xf->vertical = Lookup(cel_xlx_attribute(&item, "vertical"), kVertical, 0);
  const struct {
    const char* name;
    uint32_t bit;
  } kText[] = {{"wrapText", 1}, {"justifyLastLine", 2}, {"shrinkToFit", 4}};
  for (const auto& t : kText) {
    // The switches share one field, a bit each: wrapText and shrinkToFit together give 1 + 4 = 5.
    if (cel_xlx_get_bool_attribute(&item, t.name, false)) xf->text_flags |= t.bit;
  }
  xf->rotation = UintOr(item, "textRotation", 0);
  xf->indent = UintOr(item, "indent", 0);
  xf->relative_indent = UintOr(item, "relativeIndent", 0);
  xf->reading_order = UintOr(item, "readingOrder", 0);
}

// Serves both XF lists. In the cell-style list the mere presence of an alignment or protection
// child sets its apply bit, even over an apply attribute of 0, because children are read after the
// attributes. In the cell list those bits come from the attributes alone.
BrmResult ReadXfList(Reader* r, bool style_list, xls_array* list) {
  return ForEachChild(r, [style_list, list](Reader* reader, bool* consumed) -> BrmResult {
    if (!Is(reader, "xf")) return NO_ERROR;
    cel_cache_xf_t xf{};
    // Cells are locked unless the file says otherwise. A protection child with only hidden="1"
    // keeps the lock, since locked defaults to true there as well.
    xf.protection = kCacheXfLocked;
    ReadXfAttributes(reader->item, &xf);
    BrmResult rc = ForEachChild(reader, [style_list, &xf](Reader* inner, bool*) -> BrmResult {
      if (Is(inner, "alignment")) {
        ReadAlignment(inner->item, &xf);
        if (style_list) SetBit(&xf.protection, kCacheXfApplyAlignment, true);
      } else if (Is(inner, "protection")) {
        SetBit(&xf.protection, kCacheXfLocked, cel_xlx_get_bool_attribute(&inner->item, "locked", true));
        SetBit(&xf.protection, kCacheXfHidden, cel_xlx_get_bool_attribute(&inner->item, "hidden", false));
        if (style_list) SetBit(&xf.protection, kCacheXfApplyProtection, true);
      }
      return NO_ERROR;
    });
    *consumed = true;
    if (rc == NO_ERROR) rc = Append(list, xf);
    return rc;
  });
}

BrmResult ReadStyleSheet(Reader* r) {
  BrmResult rc = FindStyleSheet(r);
  if (rc != NO_ERROR) return rc;
  // Each list reader walks its element to the end, so consumed is set before the dispatch. It is
  // taken back for an element that has no reader, which the walker then has to pass over itself.
  return ForEachChild(r, [](Reader* reader, bool* consumed) -> BrmResult {
    *consumed = true;
    if (Is(reader, "numFmts")) return ReadNumFmts(reader);
    if (Is(reader, "fonts")) return ReadFonts(reader);
    if (Is(reader, "fills")) return ReadFills(reader);
    if (Is(reader, "borders")) return ReadBorders(reader);
    if (Is(reader, "cellXfs")) return ReadXfList(reader, false, reader->data->cell_xfs);
    if (Is(reader, "cellStyleXfs")) return ReadXfList(reader, true, reader->data->style_xfs);
    *consumed = false;
    return NO_ERROR;
  });
}

}  // namespace

BrmResult cel_xlx_read_styles(cel_zfile_ident_t* package, cel_wb_cache_data_t* data) {
  if (package == nullptr || data == nullptr) return generalErrNULLPointer;
  const char* part = nullptr;
  BrmResult rc = cel_xlx_get_part_name(package, XLX_PART_STYLES, &part);
  // A package without styles gets the model's defaults.
  if (rc == generalErrItemNotFound || (rc == NO_ERROR && !cel_xlx_has_part(package, part))) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  Reader reader{{package->tokenizer, DXMLTokenizerItem{}, data}, {}};
  cel_xlx_part_context context{};
  rc = cel_xlx_reset_on_part(package, &context, part);
  if (rc == NO_ERROR) rc = ReadPalette(&reader);
  // The palette pass has moved through the part, so the tokenizer is set back to its beginning.
  // The item and prefix are cleared too, so that the second pass finds the root afresh and carries
  // nothing over from the first.
  if (rc == NO_ERROR) rc = cel_xlx_reset_on_part(package, &context, part);
  reader.item = DXMLTokenizerItem{};
  reader.prefix = cel_xlx_main_prefix{};
  if (rc == NO_ERROR) rc = ReadStyleSheet(&reader);
  return rc;
}
