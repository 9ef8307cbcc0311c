// Colours of the Office Open XML parts: RGB and HSL, tints and shades, the palette of indexed
// colours, the SpreadsheetML colour attributes and the DrawingML colour elements.
#pragma once

#include <cstdint>

#include "cellarium-engine/xlsx-model/WbCache.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/RGBValue.h"
#include "platform/core/ResultCodes.h"


struct DHSLValue {
  double hue;  // degrees, 0 to below 360
  double saturation;
  double lightness;
};

void cel_xlx_argb_to_rgb_value(uint32_t argb, DRGBValue* out);
uint32_t cel_xlx_rgb_value_to_argb(const DRGBValue& colour);
void rgb_to_hsl(DHSLValue* out, const DRGBValue& colour);
void hsl_to_rgb(DRGBValue* out, const DHSLValue& hsl);
uint8_t cel_xlx_hue_to_channel(double t, double p, double q);
// Each of red, green and blue times factor, truncated.
void shade_color(DRGBValue* colour, double factor);
// Towards black (amount below 0) or white through the lightness.
void tint_color(DRGBValue* colour, double amount);

BrmResult cel_xlx_palette_color(const cel_wb_cache_data_t* context, uint32_t index, DRGBValue* out);
BrmResult cel_xlx_read_color_attributes(const cel_wb_cache_data_t* context, const DXMLTokenizerItem* item,
                                        cel_xlx_color_t* out);
BrmResult cel_xlx_resolve_color_attributes(const cel_wb_cache_data_t* context, const DXMLTokenizerItem* item,
                                           DRGBValue* out);
// DrawingML colour elements with their transforms; the item is on the element's tag, under any
// namespace prefix.
BrmResult cel_xlx_read_srgb_color(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* out);
BrmResult cel_xlx_read_scrgb_color(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* out);
BrmResult cel_xlx_read_sys_color(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* out);
// The transforms inside the colour element whose tag the item holds, read up to its end tag.
BrmResult cel_xlx_apply_color_transforms(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, DRGBValue* colour);
