// Conversions between the C interfaces' rectangles and colours and the engines' own.
#pragma once

#include <cstdint>

#include "package/interface/OfcTypes.h"
#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"

DRect ToDRect(const ofc_rect& rect);
ofc_rect ToOfcRect(const DRect& rect);
// An opaque colour.
DRGBValue ToDRGBValue(const ofc_rgb_value& color);
ofc_rgb_value ToOfcRgb(const DRGBValue& color);
// The 24-bit number 0xRRGGBB that character formats keep.
uint32_t ToColorNumber(const ofc_rgb_value& color);
ofc_rgb_value FromColorNumber(uint32_t number);
