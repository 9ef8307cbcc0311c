// A list format as the view, the C interface and the document model exchange it: the nine levels of
// one list with their start values, number formats, number texts and the formats of the numbers.
// Reference counted; the creator holds the first reference.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

class DCharFormat;
class DParaFormat;

// 0 bulleted, 1 numbered, 2 outline-numbered, 3 custom (read from the document).
typedef uint32_t ltn_list_format_type;
constexpr ltn_list_format_type kListFormatBulleted = 0;
constexpr ltn_list_format_type kListFormatNumbered = 1;
constexpr ltn_list_format_type kListFormatOutline = 2;
constexpr ltn_list_format_type kListFormatCustom = 3;

class IListFormat {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual BrmResult GetNumberFormatType(uint32_t level, uint8_t* numberFormat) const = 0;
  virtual bool operator==(const IListFormat& other) const = 0;
  // The text of the count-th number of level (its start value counting as the first).
  virtual BrmResult GetPreviewString(uint32_t level, uint32_t count, VString* text) const = 0;
  // The level's own formats, still owned by the list format.
  virtual BrmResult GetParaFormat(uint32_t level, DParaFormat** format) const = 0;
  virtual BrmResult GetCharFormat(uint32_t level, DCharFormat** format) const = 0;
  virtual ltn_list_format_type GetListFormatType() const = 0;

 protected:
  virtual ~IListFormat() = default;
};

}  // namespace lettrino
