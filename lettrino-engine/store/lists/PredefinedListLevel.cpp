/*
 * Supplies predefined list levels from the DAutoNumberUtils tables and builds preview texts from
 * level texts. In such a text a unit below nine stands for the number of that level, which is how
 * a preview of one level can draw on the others.
 */
#include "lettrino-engine/store/lists/PredefinedListLevel.h"

#include <algorithm>

#include "lettrino-engine/store/lists/DAutoNumberUtils.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace predefined_list_level {

constexpr uint16_t kPrivateUseFirst = 0xF000;
constexpr uint16_t kPrivateUseLast = 0xF0FF;

}  // namespace predefined_list_level

BrmResult FillPredefinedListLevel(ltn_list_format_type type, uint32_t style, uint32_t level, DParaFormat* para,
                                  DCharFormat* chars, uint8_t* numberFormat, uint8_t* alignment, uint16_t* text,
                                  uint16_t* length) {
  if (para == nullptr || chars == nullptr || numberFormat == nullptr || alignment == nullptr || text == nullptr ||
      length == nullptr)
    return generalErrNULLPointer;
  if (type == kListFormatBulleted) {
    *numberFormat = lists::kFormatBullet;
    *alignment = 0;
    // The formats are filled before the text is fetched, so they may already be changed when the
    // text lookup fails.
    BrmResult result = DAutoNumberUtils::GetBulletedListFormatting(style, level, para, chars);
    return result == NO_ERROR ? DAutoNumberUtils::GetBulletedListText(style, level, text, length) : result;
  }
  if (type == kListFormatNumbered) {
    BrmResult result = DAutoNumberUtils::GetNumberedListFormatting(style, level, para, chars);
    return result == NO_ERROR ? DAutoNumberUtils::GetNumberedListText(style, level, numberFormat, alignment, text, length)
                              : result;
  }
  // Any type other than bulleted and numbered ends up here, custom included.
  BrmResult result = DAutoNumberUtils::GetOutlineListFormatting(style, level, para, chars);
  return result == NO_ERROR ? DAutoNumberUtils::GetOutlineListText(style, level, numberFormat, alignment, text, length)
                            : result;
}

BrmResult AppendListPreview(const ListPreviewLevel* levels, uint32_t level, uint32_t count, VString* text) {
  using namespace predefined_list_level;
  if (levels == nullptr || text == nullptr || level >= lists::kListLevels) return generalErrInvalidParameter;
  const ListPreviewLevel& entry = levels[level];
  for (uint16_t i = 0; entry.text != nullptr && i < entry.length; ++i) {
    uint16_t c = entry.text[i];
    // For example, 0xF0B7 becomes 0x00B7.
    if (entry.numberFormat == lists::kFormatBullet && c >= kPrivateUseFirst && c <= kPrivateUseLast) c &= 0x0FFF;
    BrmResult result = NO_ERROR;
    if (c < lists::kListLevels) {
      const ListPreviewLevel& numbered = levels[c];
      if (!numbered.present) continue;
      // The same count applies to the start of each level named: start 5 and count 3 give 7. The
      // sum is made in 64 bits and clamped, so start 2147483647 with count 2 stays at 2147483647
      // instead of overflowing.
      const int64_t n = int64_t{count} + static_cast<int32_t>(numbered.start) - 1;
      const auto value = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, n)));
      result = DAutoNumberUtils::ConcatOneAutoNumber(value, static_cast<int8_t>(numbered.numberFormat), text);
    } else {
      result = text->Concat(c, VString::kEncodingUTF16LE);
    }
    // Whatever was appended before the failure stays in the text.
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

}  // namespace lettrino
