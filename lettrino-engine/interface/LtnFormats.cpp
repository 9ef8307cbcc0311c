// The ltn_ character and paragraph format functions: a handle carries a value object copied from
// the selection; the setters change it and mark what they change, and the set functions apply
// only the marked attributes to the selection.
#include <limits>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"

using lettrino::DCharFormat;
using lettrino::DParaFormat;
using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheck;
using lettrino::LtnCheckPointers;

namespace lettrino {

namespace ltn_formats {

// The checks of a row whose handle is a format record, then its engine's state.
template <typename Record>
ltn_result CheckFormat(LtnCall call, Record* record, std::initializer_list<const void*> required = {}) {
  // Runs first because the next lines read the record's fields: a null record has to be turned
  // away here, together with a null among the pointers in required.
  const ltn_result result = LtnCheckPointers(call, record, required);
  if (result != NO_ERROR) return result;
  // A record can exist while its pointers are null, so both are tested before the engine is asked
  // for its state and before a caller uses record->format without a further test.
  if (record->format == nullptr || record->engine == nullptr) return generalErrNULLPointer;
  // The state demanded depends on the call: LtnCheck(call) supplies it from the entry of that
  // interface function, so a caller has to pass its own LtnCall value.
  return record->engine->VerifyEngineState(LtnCheck(call).state);
}

// Packs the three channels as 0xRRGGBB: red 0x12, green 0x34, blue 0x56 give 0x123456. Each
// channel is widened before its shift and the top byte stays 0. ColourToRgb has to keep the same
// order.
uint32_t RgbToColour(const ofc_rgb_value& value) {
  return (static_cast<uint32_t>(value.red) << 16) | (static_cast<uint32_t>(value.green) << 8) | value.blue;
}

// Undoes RgbToColour. Each cast keeps the low 8 bits after the shift, so 0x123456 gives 0x12,
// 0x34, 0x56, and anything in the top byte is dropped: 0xFF123456 gives the same three values.
ofc_rgb_value ColourToRgb(uint32_t colour) {
  return ofc_rgb_value{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                       static_cast<uint8_t>(colour)};
}

// Stores a boolean attribute with its couplings: strikethrough and double strikethrough exclude
// each other, as do small and all capitals; superscript and subscript share one position.
ltn_result SetCharFlag(DCharFormat* format, unsigned attribute, bool value) {
  // The fields hold 0 or 1 rather than a bool.
  const uint8_t flag = value ? 1 : 0;
  switch (attribute) {
    case DCharFormat::kBold: format->bold = flag; break;
    case DCharFormat::kItalic: format->italic = flag; break;
    case DCharFormat::kStrike:
    case DCharFormat::kDoubleStrike: {
      // Both fields are written whichever of the two was named. Setting double strikethrough to
      // true stores strike 0 and doubleStrike 1; setting either one to false leaves both at 0.
      const bool single = attribute == DCharFormat::kStrike;
      format->strike = single ? flag : 0;
      format->doubleStrike = single ? 0 : flag;
      // The partner has been changed too, so it needs its own mark. Without it the set function
      // would skip the partner, and text that had the other kind of strikethrough would keep it.
      // The named attribute is marked after the switch.
      format->SetAttributeChange(single ? DCharFormat::kDoubleStrike : DCharFormat::kStrike, true);
      break;
    }
    case DCharFormat::kSmallCaps:
    case DCharFormat::kAllCaps: {
      // Same pattern as the strikethrough pair: small capitals set to true stores smallCaps 1 and
      // allCaps 0, and the partner is marked here so that its 0 reaches the selection.
      const bool small = attribute == DCharFormat::kSmallCaps;
      format->smallCaps = small ? flag : 0;
      format->allCaps = small ? 0 : flag;
      format->SetAttributeChange(small ? DCharFormat::kAllCaps : DCharFormat::kSmallCaps, true);
      break;
    }
    case DCharFormat::kSuperscript:
    case DCharFormat::kSubscript:
      // The shared field holds 0 for neither, 1 for superscript, 2 for subscript. False for either
      // attribute gives 0, so switching superscript off also ends a subscript.
      format->verticalPosition = !value ? 0 : attribute == DCharFormat::kSuperscript ? 1 : 2;
      // Both are marked because one field carries both: a change to either alters what GetCharFlag
      // answers for the other.
      format->SetAttributeChange(DCharFormat::kSuperscript, true);
      format->SetAttributeChange(DCharFormat::kSubscript, true);
      break;
    // Returns before the mark below, so an attribute that is not one of these flags leaves the
    // format and its marks as they were.
    default: return generalErrInvalidParameter;
  }
  format->SetAttributeChange(attribute, true);
  return NO_ERROR;
}

// Reads what SetCharFlag stores; a position of 0 answers false for both superscript and subscript.
// It does not look at whether the value is indeterminate, so the caller has to test that first. An
// unknown attribute leaves *value unwritten.
ltn_result GetCharFlag(const DCharFormat& format, unsigned attribute, bool* value) {
  switch (attribute) {
    case DCharFormat::kBold: *value = format.bold != 0; return NO_ERROR;
    case DCharFormat::kItalic: *value = format.italic != 0; return NO_ERROR;
    case DCharFormat::kStrike: *value = format.strike != 0; return NO_ERROR;
    case DCharFormat::kDoubleStrike: *value = format.doubleStrike != 0; return NO_ERROR;
    case DCharFormat::kSmallCaps: *value = format.smallCaps != 0; return NO_ERROR;
    case DCharFormat::kAllCaps: *value = format.allCaps != 0; return NO_ERROR;
    case DCharFormat::kSuperscript: *value = format.verticalPosition == 1; return NO_ERROR;
    case DCharFormat::kSubscript: *value = format.verticalPosition == 2; return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

// The paragraph's unsigned attributes; values beyond the format's signed fields are refused.
ltn_result SetParaUnsigned(DParaFormat* format, unsigned attribute, uint32_t value) {
  // Keeps the cast below from turning a large value negative: 2147483647 is accepted, 2147483648
  // is refused, and nothing has been changed by then.
  if (value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return generalErrInvalidParameter;
  const int32_t stored = static_cast<int32_t>(value);
  switch (attribute) {
    case DParaFormat::kAlignment: format->alignment = stored; break;
    case DParaFormat::kFirstLineIndent:
    case DParaFormat::kHangingIndent: {
      // A paragraph has one of these indents at a time. A hanging indent of 360 stores
      // hangingIndent 360 and firstLineIndent 0; a value of 0 for either clears both.
      const bool first = attribute == DParaFormat::kFirstLineIndent;
      format->firstLineIndent = first ? stored : 0;
      format->hangingIndent = first ? 0 : stored;
      // Marks the indent that was zeroed, so the paragraph loses its old one when the format is
      // applied instead of ending up with both.
      format->SetAttributeChange(first ? DParaFormat::kHangingIndent : DParaFormat::kFirstLineIndent, true);
      break;
    }
    case DParaFormat::kSpaceBefore: format->spaceBefore = stored; break;
    case DParaFormat::kSpaceAfter: format->spaceAfter = stored; break;
    default: return generalErrInvalidParameter;
  }
  format->SetAttributeChange(attribute, true);
  return NO_ERROR;
}

// The casts back to unsigned return the stored number unchanged for values that came through
// SetParaUnsigned, which lets no negative through. As in GetCharFlag, the caller tests for an
// indeterminate value beforehand.
ltn_result GetParaUnsigned(const DParaFormat& format, unsigned attribute, uint32_t* value) {
  switch (attribute) {
    case DParaFormat::kAlignment: *value = static_cast<uint32_t>(format.alignment); return NO_ERROR;
    case DParaFormat::kFirstLineIndent: *value = static_cast<uint32_t>(format.firstLineIndent); return NO_ERROR;
    case DParaFormat::kHangingIndent: *value = static_cast<uint32_t>(format.hangingIndent); return NO_ERROR;
    case DParaFormat::kSpaceBefore: *value = static_cast<uint32_t>(format.spaceBefore); return NO_ERROR;
    case DParaFormat::kSpaceAfter: *value = static_cast<uint32_t>(format.spaceAfter); return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

}  // namespace ltn_formats

}  // namespace lettrino

using lettrino::LtnCheckFile;
using lettrino::ltn_formats::CheckFormat;

extern "C" {

ltn_result ltn_file_get_character_format(ltn_file* file, ltn_char_format** out) {
  // The pointers are checked on their own first, since *out may only be written once out is known
  // not to be null. With *out then nulled, a failure of the state check below still leaves the
  // caller a null handle.
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetCharacterFormat, file, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  result = LtnCheckFile(LtnCall::kFileGetCharacterFormat, file, {out});
  if (result != NO_ERROR) return result;
  // The record already holds its engine when the first lambda runs, which is why that lambda can
  // call through record->engine. The second lambda runs if the first fails; when the allocation
  // was what failed, it deletes a null pointer, which C++ defines as doing nothing.
  return lettrino::MakeHandle(
      EngineOf(file), out,
      [](ltn_char_format* record) {
        record->format = new (std::nothrow) DCharFormat();
        // The braces give this return the type ltn_result: a lambda with no declared return type
        // must deduce the same type from each of its returns.
        if (record->format == nullptr) return ltn_result{generalErrMemoryError};
        return record->engine->GetActionManager()->GetCharacterFormat(record->format);
      },
      [](ltn_char_format* record) { delete record->format; });
}

ltn_result ltn_file_set_character_format(ltn_file* file, ltn_char_format* format) {
  ltn_result result = LtnCheckFile(LtnCall::kFileSetCharacterFormat, file, {format});
  if (result != NO_ERROR) return result;
  // The check above covers the handle itself, not the value object inside it, which is tested here
  // before it is passed on.
  if (format->format == nullptr) return generalErrNULLPointer;
  // The handle stays with the caller, who still has to release it.
  return EngineOf(file)->GetActionManager()->SetCharacterFormat(format->format);
}

ltn_result ltn_release_character_format(ltn_char_format** format) {
  return lettrino::ReleaseHandle(format, [](ltn_char_format* record) {
    // A list level's format belongs to its list format, so only the record is freed for it.
    // Handles made by ltn_file_get_character_format are owned: MakeHandle value-initialises the
    // record, which leaves notOwned false.
    if (!record->notOwned) delete record->format;
    return ltn_result{NO_ERROR};
  });
}

ltn_result ltn_char_format_set_boolean_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                             bool value) {
  const ltn_result result = CheckFormat(LtnCall::kCharFormatSetBooleanValue, format);
  if (result != NO_ERROR) return result;
  // The interface's attribute number is passed on unconverted and compared with the DCharFormat
  // constants, so the two enumerations have to keep the same numbering.
  return lettrino::ltn_formats::SetCharFlag(format->format, attribute, value);
}

ltn_result ltn_char_format_get_boolean_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                             bool* value) {
  const ltn_result result = CheckFormat(LtnCall::kCharFormatGetBooleanValue, format, {value});
  if (result != NO_ERROR) return result;
  // Tested before the read, because a value that differs within the selection has no single
  // answer; *value is left unwritten.
  if (format->format->GetAttributeIndeterminate(attribute)) return generalErrIndeterminateValue;
  return lettrino::ltn_formats::GetCharFlag(*format->format, attribute, value);
}

ltn_result ltn_char_format_set_uint_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                          uint32_t value) {
  const ltn_result result = CheckFormat(LtnCall::kCharFormatSetUintValue, format);
  if (result != NO_ERROR) return result;
  DCharFormat* target = format->format;
  switch (attribute) {
    case LTN_CHAR_FONT:
      // The field is 16 bits wide: 65535 still fits, while 65536 would be cut to 0 and silently
      // choose another font.
      if (value > std::numeric_limits<uint16_t>::max()) return generalErrInvalidParameter;
      target->fontIndex = static_cast<uint16_t>(value);
      break;
    // Takes the full 32-bit value as given, in half points: 24 means 12 points.
    case LTN_CHAR_SIZE: target->size = value; break;
    case LTN_CHAR_UNDERLINE:
      // Guards the 8-bit field in the same way: 256 would be cut to 0, which means no underline.
      if (value > std::numeric_limits<uint8_t>::max()) return generalErrInvalidParameter;
      target->underline = static_cast<uint8_t>(value);
      break;
    default: return generalErrInvalidParameter;
  }
  // Reached only when a field was stored; the refusals above return without marking anything.
  target->SetAttributeChange(attribute, true);
  return NO_ERROR;
}

ltn_result ltn_char_format_get_uint_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                          uint32_t* value) {
  const ltn_result result = CheckFormat(LtnCall::kCharFormatGetUintValue, format, {value});
  if (result != NO_ERROR) return result;
  const DCharFormat& source = *format->format;
  // The same order as in the boolean getter: an indeterminate attribute is reported before the
  // switch decides whether it is one of the unsigned ones.
  if (source.GetAttributeIndeterminate(attribute)) return generalErrIndeterminateValue;
  switch (attribute) {
    case LTN_CHAR_FONT: *value = source.fontIndex; return NO_ERROR;
    case LTN_CHAR_SIZE: *value = source.size; return NO_ERROR;
    case LTN_CHAR_UNDERLINE: *value = source.underline; return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_char_format_set_rgb_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                         ofc_rgb_value value) {
  const ltn_result result = CheckFormat(LtnCall::kCharFormatSetRgbValue, format);
  if (result != NO_ERROR) return result;
  const uint32_t colour = lettrino::ltn_formats::RgbToColour(value);
  switch (attribute) {
    case LTN_CHAR_TEXT_COLOR: format->format->colour = colour; break;
    // The background goes through a method of the format instead of a plain field, and the getter
    // below reads it through the matching GetSimpleTextBackground.
    case LTN_CHAR_BACKGROUND_COLOR: format->format->SetSimpleTextBackground(colour); break;
    default: return generalErrInvalidParameter;
  }
  // The colour counts as a change even if it equals the old one, so it is applied to the whole
  // selection.
  format->format->SetAttributeChange(attribute, true);
  return NO_ERROR;
}

ltn_result ltn_char_format_get_rgb_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                         ofc_rgb_value* value) {
  const ltn_result result = CheckFormat(LtnCall::kCharFormatGetRgbValue, format, {value});
  if (result != NO_ERROR) return result;
  const DCharFormat& source = *format->format;
  if (source.GetAttributeIndeterminate(attribute)) return generalErrIndeterminateValue;
  switch (attribute) {
    case LTN_CHAR_TEXT_COLOR: *value = lettrino::ltn_formats::ColourToRgb(source.colour); return NO_ERROR;
    case LTN_CHAR_BACKGROUND_COLOR:
      *value = lettrino::ltn_formats::ColourToRgb(source.GetSimpleTextBackground());
      return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_file_get_paragraph_format(ltn_file* file, ltn_para_format** out) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetParagraphFormat, file, {out});
  if (result != NO_ERROR) return result;
  *out = nullptr;
  // Adds the engine's state to the pointer check already made; *out is null by now, so an early
  // return hands back no stale handle.
  result = LtnCheckFile(LtnCall::kFileGetParagraphFormat, file, {out});
  if (result != NO_ERROR) return result;
  return lettrino::MakeHandle(
      EngineOf(file), out,
      [](ltn_para_format* record) {
        // The value object is made before the engine is asked to fill it, and from then on the
        // record owns it: the last lambda frees it if filling fails, the release function
        // otherwise.
        record->format = new (std::nothrow) DParaFormat();
        if (record->format == nullptr) return ltn_result{generalErrMemoryError};
        return record->engine->GetActionManager()->GetParagraphFormat(record->format);
      },
      [](ltn_para_format* record) { delete record->format; });
}

ltn_result ltn_file_set_paragraph_format(ltn_file* file, ltn_para_format* format) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileSetParagraphFormat, file, {format});
  if (result != NO_ERROR) return result;
  // Only the handle has been checked so far; a record without a value object is refused here.
  if (format->format == nullptr) return generalErrNULLPointer;
  return EngineOf(file)->GetActionManager()->SetParagraphFormat(format->format);
}

ltn_result ltn_release_paragraph_format(ltn_para_format** format) {
  return lettrino::ReleaseHandle(format, [](ltn_para_format* record) {
    // Decides ownership as for character formats: a list level's paragraph format outlives the
    // record.
    if (!record->notOwned) delete record->format;
    return ltn_result{NO_ERROR};
  });
}

ltn_result ltn_para_format_set_uint_value(ltn_para_format* format, ltn_para_format_attribute attribute,
                                          uint32_t value) {
  const ltn_result result = CheckFormat(LtnCall::kParaFormatSetUintValue, format);
  if (result != NO_ERROR) return result;
  // Unconverted here too, so the LTN_PARA_ numbers have to match the DParaFormat constants. The
  // left and right indents are refused on this path, being signed; they go through
  // ltn_para_format_set_int_value.
  return lettrino::ltn_formats::SetParaUnsigned(format->format, attribute, value);
}

ltn_result ltn_para_format_get_uint_value(ltn_para_format* format, ltn_para_format_attribute attribute,
                                          uint32_t* value) {
  const ltn_result result = CheckFormat(LtnCall::kParaFormatGetUintValue, format, {value});
  if (result != NO_ERROR) return result;
  if (format->format->GetAttributeIndeterminate(attribute)) return generalErrIndeterminateValue;
  return lettrino::ltn_formats::GetParaUnsigned(*format->format, attribute, value);
}

ltn_result ltn_para_format_set_int_value(ltn_para_format* format, ltn_para_format_attribute attribute,
                                         int32_t value) {
  const ltn_result result = CheckFormat(LtnCall::kParaFormatSetIntValue, format);
  if (result != NO_ERROR) return result;
  switch (attribute) {
    // Stored without a range test, so a negative indent such as -360 is kept as it is.
    case LTN_PARA_LEFT_INDENT: format->format->leftIndent = value; break;
    case LTN_PARA_RIGHT_INDENT: format->format->rightIndent = value; break;
    default: return generalErrInvalidParameter;
  }
  format->format->SetAttributeChange(attribute, true);
  return NO_ERROR;
}

ltn_result ltn_para_format_get_int_value(ltn_para_format* format, ltn_para_format_attribute attribute,
                                         int32_t* value) {
  const ltn_result result = CheckFormat(LtnCall::kParaFormatGetIntValue, format, {value});
  if (result != NO_ERROR) return result;
  // Leaves *value unwritten when the selected paragraphs differ in this indent.
  if (format->format->GetAttributeIndeterminate(attribute)) return generalErrIndeterminateValue;
  switch (attribute) {
    case LTN_PARA_LEFT_INDENT: *value = format->format->leftIndent; return NO_ERROR;
    case LTN_PARA_RIGHT_INDENT: *value = format->format->rightIndent; return NO_ERROR;
    default: return generalErrInvalidParameter;
  }
}

ltn_result ltn_para_format_set_line_spacing(ltn_para_format* format, uint32_t value, bool at_least, bool exact) {
  const ltn_result result = CheckFormat(LtnCall::kParaFormatSetLineSpacing, format);
  if (result != NO_ERROR) return result;
  // The format takes exact before at_least, the reverse of this function's own parameters. Both
  // are bool, so the compiler would not notice if they were swapped.
  format->format->SetLineSpacing(value, exact, at_least);
  format->format->SetAttributeChange(DParaFormat::kLineSpacing, true);
  return NO_ERROR;
}

ltn_result ltn_para_format_get_line_spacing(ltn_para_format* format, uint32_t* value, bool* at_least, bool* exact) {
  // All three outputs are required; passing null for one that is not wanted is an error.
  const ltn_result result = CheckFormat(LtnCall::kParaFormatGetLineSpacing, format, {value, at_least, exact});
  if (result != NO_ERROR) return result;
  if (format->format->GetAttributeIndeterminate(DParaFormat::kLineSpacing)) return generalErrIndeterminateValue;
  // The pointers follow the format's order, exact before at_least, as in the setter.
  format->format->GetLineSpacing(value, exact, at_least);
  return NO_ERROR;
}

}  // extern "C"
