// What both document models' list formats share: one level of a predefined list (its formats, number
// text, number format and alignment), and a level's preview text.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/IListFormat.h"
#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

class DCharFormat;
class DParaFormat;

// Fills level of the predefined list of that type (bulleted, numbered, outline) and style over the
// formats' current values. text has room for DAutoNumberUtils::kMaxListText units. A bulleted level
// gets the bullet number format and left alignment.
BrmResult FillPredefinedListLevel(ltn_list_format_type type, uint32_t style, uint32_t level, DParaFormat* para,
                                  DCharFormat* chars, uint8_t* numberFormat, uint8_t* alignment, uint16_t* text,
                                  uint16_t* length);

// The numbers of one level as a preview reads them; a level without text has a null text.
struct ListPreviewLevel {
  const uint16_t* text = nullptr;
  uint16_t length = 0;
  uint32_t start = 0;
  uint8_t numberFormat = 0;
  bool present = false;  // placeholders of a missing level write nothing
};

// Appends the text of the count-th item of levels[level] (its start counting as the first): units 0 to
// 8 are the numbers of those levels in their number formats, other units are written as they are
// (a bullet's symbol-font unit loses its private-use offset). levels holds nine entries.
BrmResult AppendListPreview(const ListPreviewLevel* levels, uint32_t level, uint32_t count, VString* text);

}  // namespace lettrino
