/*
 * Turns the colour markup of spreadsheet parts and of DrawingML into DRGBValue bytes and does the
 * arithmetic that lightens or darkens them. A spreadsheet colour is one element whose attributes
 * are applied in turn; a DrawingML colour takes its base from attributes and its changes from
 * child elements pulled off the tokenizer. Both paths work on the caller's colour in place, so a
 * change acts on what earlier steps left, and their order matters. Lightness changes go through
 * HSL and back, whereas a shade scales the channels directly.
 */
#include "cellarium-engine/xlsx/XlxColours.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/cells/Palette.h"
#include "cellarium-engine/util/TextNumbers.h"
#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Fractions are cut off, not rounded (127.5 gives 127), and negatives become 0. From 256 up just
// the low eight bits remain, so 256 gives 0.
uint8_t LowByte(double x) { return static_cast<uint8_t>(static_cast<uint32_t>(x < 0 ? 0 : x)); }

double Clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// Hue and saturation are kept. Lightness 0.4 with factor 0.75 and offset 0.25 becomes 0.55.
void ChangeLightness(DRGBValue* colour, double factor, double offset) {
  DHSLValue hsl{};
  rgb_to_hsl(&hsl, *colour);
  // Pushed past white or black the channels would wrap: they stop there instead.
  hsl.lightness = Clamp01(hsl.lightness * factor + offset);
  hsl_to_rgb(colour, hsl);
}

// ApplyAttributes passes the current colour as fallback, so a missing theme or an index past its
// end leaves that colour unchanged.
DRGBValue ThemeColour(const cel_wb_cache_data_t* context, uint32_t index, const DRGBValue& fallback) {
  if (context == nullptr || context->theme_colors == nullptr || index >= context->theme_colors->count) {
    return fallback;
  }
  return static_cast<const cel_cache_theme_colour_t*>(xls_array_slot(context->theme_colors, index))->colour;
}

// Applies the attributes in document order; record (may be null) takes what the first of each names.
BrmResult ApplyAttributes(const cel_wb_cache_data_t* context, const DXMLTokenizerItem* item, DRGBValue* colour,
                          cel_xlx_color_t* record) {
  // Set once a base colour has been met. Later ones still replace the colour, but the record keeps
  // the kind and index of the first.
  bool kind_set = false;
  for (uint32_t k = 0; k < item->attributeCount; ++k) {
    const DXMLTokenizerAttribute& a = item->attributes[k];
    const char* name = a.name;
    if (std::strcmp(name, "rgb") == 0) {
      cel_xlx_argb_to_rgb_value(brm_strtoul(a.value, nullptr, 16), colour);
      if (record != nullptr && !kind_set) record->kind = 0;
      kind_set = true;
    } else if (std::strcmp(name, "indexed") == 0 || std::strcmp(name, "theme") == 0) {
      const bool theme = name[0] == 't';
      const uint32_t index = brm_strtoul(a.value, nullptr, 10);
      if (theme) {
        *colour = ThemeColour(context, index, *colour);
      } else {
        cel_xlx_palette_color(context, index, colour);
      }
      if (record != nullptr && !kind_set) {
        record->kind = theme ? 2 : 1;
        record->index = index;
      }
      kind_set = true;
    } else if (std::strcmp(name, "tint") == 0 || std::strcmp(name, "shade") == 0) {
      double value = 0;
      // An unreadable tint or shade is passed over and the remaining attributes still count.
      if (cel_xlx_get_double_attribute(item, name, &value) != NO_ERROR) continue;
      const auto single = static_cast<float>(value);
      // With theme="4" tint="-0.25", slot 4 is fetched and then loses a quarter of its lightness.
      // Were the tint written first, the theme colour would overwrite its effect.
      if (name[0] == 't') {
        tint_color(colour, single);
        if (record != nullptr) record->tint = single;
      } else {
        shade_color(colour, single);
        if (record != nullptr) record->shade = single;
      }
    }
  }
  return NO_ERROR;
}

}  // namespace

void cel_xlx_argb_to_rgb_value(uint32_t argb, DRGBValue* out) {
  if (out == nullptr) return;
  *out = DRGBValue{static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                   static_cast<uint8_t>(argb)};
}

// The flag is not carried over: the top byte is always FF, so 00336699 read in comes back as
// FF336699.
uint32_t cel_xlx_rgb_value_to_argb(const DRGBValue& colour) {
  return 0xFF000000u + (uint32_t{colour.red} << 16) + (uint32_t{colour.green} << 8) + colour.blue;
}

// Hue comes out in degrees, saturation and lightness as 0 to 1. Red 51, green 102, blue 153 gives
// hue 210, saturation 0.5 and lightness 0.4.
void rgb_to_hsl(DHSLValue* out, const DRGBValue& colour) {
  if (out == nullptr) return;
  const double r = colour.red / 255.0;
  const double g = colour.green / 255.0;
  const double b = colour.blue / 255.0;
  const double max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const double min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const double d = max - min;
  double hue = 0;
  if (max != min) {
    if (r == max) {
      // Adding 360 keeps the hue from going negative: magenta gives -60 and so becomes 300.
      hue = (g - b) * 60 / d + (g < b ? 360 : 0);
    } else if (g == max) {
      hue = (b - r) * 60 / d + 120;
    } else {
      hue = (r - g) * 60 / d + 240;
    }
  }
  const double lightness = (max + min) * 0.5;
  double saturation = 0;
  // Black, white and greys have max equal to min and keep saturation 0, which also avoids dividing
  // by zero at lightness 0 or 1.
  if (lightness != 0 && max != min) saturation = lightness < 0.5 ? d / (2 * lightness) : d / (2 - 2 * lightness);
  *out = DHSLValue{hue, saturation, lightness};
}

// Here t is a position on the hue circle as a fraction of a turn, at most one turn out of range.
// The channel climbs from p to q in the first sixth, stays at q until one half, falls back by two
// thirds and then rests at p.
uint8_t cel_xlx_hue_to_channel(double t, double p, double q) {
  if (t < 0) {
    t += 1;
  } else if (t > 1) {
    t -= 1;
  }
  double x = p;
  if (t < 0.16667) {
    x = p + (q - p) * 6 * t;
  } else if (t < 0.5) {
    x = q;
  } else if (t < 0.6667) {
    x = p + (q - p) * (0.6667 - t) * 6;
  }
  return LowByte(x * 255);
}

void hsl_to_rgb(DRGBValue* out, const DHSLValue& hsl) {
  if (out == nullptr) return;
  if (hsl.saturation == 0) {
    out->red = out->green = out->blue = LowByte(hsl.lightness * 255);
    return;
  }
  const double l = hsl.lightness;
  const double q = l < 0.5 ? l * (1 + hsl.saturation) : l + hsl.saturation - l * hsl.saturation;
  const double p = 2 * l - q;
  const double h = hsl.hue / 360;
  out->flag = 0xFF;
  // Red is read a third of a turn ahead of the hue and blue a third behind. For hue 0 with p 0 and
  // q 1 this gives 255, 0, 0.
  out->red = cel_xlx_hue_to_channel(h + 0.3333, p, q);
  out->green = cel_xlx_hue_to_channel(h, p, q);
  out->blue = cel_xlx_hue_to_channel(h - 0.3333, p, q);
}

// Factor 1 keeps the colour and 0 gives black; 0.5 turns 255 into 127. The flag is untouched.
void shade_color(DRGBValue* colour, double factor) {
  if (colour == nullptr) return;
  colour->red = LowByte(colour->red * factor);
  colour->green = LowByte(colour->green * factor);
  colour->blue = LowByte(colour->blue * factor);
}

// Amounts run from -1 (black) through 0 (unchanged) to 1 (white). Lightness 0.4 becomes 0.3 at
// -0.25 and 0.55 at 0.25.
void tint_color(DRGBValue* colour, double amount) {
  if (colour == nullptr) return;
  if (amount < 0) {
    ChangeLightness(colour, 1 + amount, 0);
  } else {
    ChangeLightness(colour, 1 - amount, amount);
  }
}

BrmResult cel_xlx_palette_color(const cel_wb_cache_data_t* context, uint32_t index, DRGBValue* out) {
  if (out == nullptr) return generalErrNULLPointer;
  // The two system indexes are answered before the palette is looked at, so its size and contents
  // cannot affect them.
  if (index == kXlsColorSystemText) {
    *out = DRGBValue{255, 0, 0, 0};
    return NO_ERROR;
  }
  if (index == kXlsColorSystemBackground) {
    *out = DRGBValue{255, 255, 255, 255};
    return NO_ERROR;
  }
  const xls_array* palette = context == nullptr ? nullptr : context->palette;
  // A non-empty workbook palette replaces the default one entirely: an index past its end gives an
  // empty colour, not a default entry.
  if (palette != nullptr && palette->count != 0) {
    *out = index < palette->count ? *static_cast<const DRGBValue*>(xls_array_slot(palette, index)) : DRGBValue{};
    return NO_ERROR;
  }
  if (index >= kXlsPaletteFirstIndex + kXlsDefaultPaletteSize) {
    *out = DRGBValue{};
    return NO_ERROR;
  }
  xls_palette_index_to_rgb(index, nullptr, 0, out);
  out->flag = 0xFF;
  return NO_ERROR;
}

// The colour inside the record is the one worked on, so it ends up with tint and shade applied.
// Fields that no attribute names keep their old values, so the caller must initialise the record.
BrmResult cel_xlx_read_color_attributes(const cel_wb_cache_data_t* context, const DXMLTokenizerItem* item,
                                        cel_xlx_color_t* out) {
  if (item == nullptr || out == nullptr) return generalErrNULLPointer;
  return ApplyAttributes(context, item, &out->colour, out);
}

BrmResult cel_xlx_resolve_color_attributes(const cel_wb_cache_data_t* context, const DXMLTokenizerItem* item,
                                           DRGBValue* out) {
  if (item == nullptr || out == nullptr) return generalErrNULLPointer;
  return ApplyAttributes(context, item, out, nullptr);
}

// The item must be the colour's own tag, just read. On success the tokenizer has consumed the
// element up to its end tag; on an error the colour keeps the transforms applied so far.
BrmResult cel_xlx_apply_color_transforms(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* colour) {
  if (tokenizer == nullptr || item == nullptr || colour == nullptr) return generalErrNULLPointer;
  if (item->type == xmlItemEmptyElementTag) return NO_ERROR;
  // The end tag is found by depth: writers put DrawingML under prefixes of their own choosing.
  const int32_t depth = item->depth;
  for (;;) {
    const unsigned r = tokenizer->ParseItem(item);
    if (r == xmlTokenizerEndOfInput) return generalErrItemNotFound;
    if (r != xmlTokenizerOK) return r;
    if (item->type == xmlItemEndTag && item->depth <= depth) return NO_ERROR;
    if (item->type == xmlItemStartTag) {
      // A child with a start tag is skipped whole, so nothing nested in it is taken for a
      // transform of this colour.
      const unsigned s = tokenizer->SkipElement(nullptr, nullptr);
      if (s != xmlTokenizerOK) return s == xmlTokenizerEndOfInput ? generalErrItemNotFound : s;
      continue;
    }
    if (item->type != xmlItemEmptyElementTag) continue;
    const bool shade = xml_is_local(*item, "a:shade"), tint = xml_is_local(*item, "a:tint");
    const bool modulate = xml_is_local(*item, "a:lumMod"), offset = xml_is_local(*item, "a:lumOff");
    if (!shade && !tint && !modulate && !offset) continue;
    uint32_t val = 0;
    const BrmResult rc = cel_xlx_get_uint_attribute(item, "val", &val);
    if (rc != NO_ERROR) return rc == generalErrUnknownError ? generalErrItemNotFound : rc;
    // Values count in 100000ths: 76000 is 0.76.
    const double fraction = val / 100000.0;
    // A shade keeps that share of the colour towards black, a tint that share towards white: at
    // 100000 both leave the colour as it is (chart styles darken with a shade of 76000).
    if (shade) {
      shade_color(colour, Clamp01(fraction));
    } else if (tint) {
      // tint_color wants the share to move towards white, the reverse of val: 40000 becomes 0.6,
      // taking lightness 0.5 to 0.8.
      tint_color(colour, 1 - Clamp01(fraction));
    } else if (modulate) {
      ChangeLightness(colour, fraction, 0);
    } else {
      ChangeLightness(colour, 1, fraction);
    }
  }
}

BrmResult cel_xlx_read_srgb_color(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* out) {
  if (item == nullptr || out == nullptr) return generalErrNULLPointer;
  cel_xlx_get_rgb_attribute(item, "val", out);
  return cel_xlx_apply_color_transforms(tokenizer, item, out);
}

BrmResult cel_xlx_read_sys_color(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* out) {
  if (item == nullptr || out == nullptr) return generalErrNULLPointer;
  // The concrete colour stored beside the system colour is used; the system colour itself is not
  // looked up.
  cel_xlx_get_rgb_attribute(item, "lastClr", out);
  return cel_xlx_apply_color_transforms(tokenizer, item, out);
}

BrmResult cel_xlx_read_scrgb_color(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* out) {
  if (item == nullptr || out == nullptr) return generalErrNULLPointer;
  uint8_t* channels[] = {&out->red, &out->green, &out->blue};
  const char* names[] = {"r", "g", "b"};
  for (int k = 0; k < 3; ++k) {
    uint32_t value = 0;
    // A channel that is absent or unreadable keeps what the caller had in it. Otherwise 50000
    // becomes 127.
    if (cel_xlx_get_uint_attribute(item, names[k], &value) != NO_ERROR) continue;
    // Beyond full intensity the channel stays full rather than wrapping.
    *channels[k] = static_cast<uint8_t>(value >= 100000 ? 255 : uint64_t{value} * 255 / 100000);
  }
  return cel_xlx_apply_color_transforms(tokenizer, item, out);
}
