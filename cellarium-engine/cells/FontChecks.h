// Readings of a workbook font entry shared by the command layer and the renderer.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

using biff_font = xls_font_t;

// Each is false for a null font.
bool font_is_bold(const biff_font* font);
bool font_is_italic(const biff_font* font);
// The underlined option or an underline style.
bool font_is_underlined(const biff_font* font);
// The family byte, 2 (swiss) when unknown or for a null font.
uint8_t font_face(const biff_font* font);
