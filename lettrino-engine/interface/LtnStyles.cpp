// The ltn_ style, font and indent functions.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "package/interface/TextBuffer.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "platform/core/VString.h"

using lettrino::DActionManager;
using lettrino::DCharFormat;
using lettrino::DParaFormat;
using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheckFile;
using lettrino::LtnCheckPointers;

namespace lettrino {

namespace ltn_styles {

// 0x07370004 for an index at or above the count the counter gives.
ltn_result IndexInRange(DActionManager* manager, BrmResult (DActionManager::*counter)(uint32_t*), uint32_t index) {
  // The counter is a member pointer, so the same test serves styles and fonts. With a count of 3,
  // index 2 passes and index 3 is refused; a count of 0 refuses every index. A failing counter
  // gives its own code.
  uint32_t count = 0;
  const ltn_result result = (manager->*counter)(&count);
  if (result != NO_ERROR) return result;
  return index >= count ? generalErrInvalidParameter : ltn_result{NO_ERROR};
}

}  // namespace ltn_styles

}  // namespace lettrino

using lettrino::ltn_styles::IndexInRange;

extern "C" {

ltn_result ltn_file_get_num_styles(ltn_file* file, uint32_t* count) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetNumStyles, file, {count});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->GetNumStyles(count);
}

// No pointer besides the handle is demanded by the checks, so a caller may ask for the type alone,
// the name alone or neither.
ltn_result ltn_file_get_style_information(ltn_file* file, uint32_t index, ltn_style_type* type, uint16_t* buffer,
                                          uint32_t capacity, uint32_t* needed) {
  ltn_result result = LtnCheckFile(LtnCall::kFileGetStyleInformation, file, {});
  if (result != NO_ERROR) return result;
  DActionManager* manager = EngineOf(file)->GetActionManager();
  VString name;
  result = IndexInRange(manager, &DActionManager::GetNumStyles, index);
  ltn_style_type kind{};
  // The style is read only when the index passed the range test; otherwise the range test's code
  // is returned and no output is written.
  if (result == NO_ERROR) result = manager->GetStyleInformation(index, &name, &kind);
  if (result != NO_ERROR) return result;
  // The type is stored before the name is copied, so it is set even when the copy into the buffer
  // returns an error.
  if (type != nullptr) *type = kind;
  return ::VstringToBuffer(name, buffer, capacity, needed);
}

// Looks for a character style first and falls back to the paragraph style. The pointers are
// checked on their own before the state, so that index can be set to the no-style value first; a
// caller then reads that value after any later failure, such as no open document.
ltn_result ltn_file_get_current_style(ltn_file* file, uint32_t* index) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetCurrentStyle, file, {index});
  if (result != NO_ERROR) return result;
  *index = static_cast<uint32_t>(DCharFormat::kNoStyle);
  result = LtnCheckFile(LtnCall::kFileGetCurrentStyle, file, {index});
  if (result != NO_ERROR) return result;
  DActionManager* manager = EngineOf(file)->GetActionManager();
  DCharFormat character;
  result = manager->GetCharacterFormat(&character);
  if (result != NO_ERROR) return result;
  // A selection whose character style is indeterminate ends here; the paragraph style is not used
  // in its place.
  if (character.GetAttributeIndeterminate(DCharFormat::kStyle)) return generalErrIndeterminateValue;
  // A character style wins over the paragraph style. If the character format carries style 5, the
  // answer is 5 whatever style the paragraph has.
  if (character.styleIndex != DCharFormat::kNoStyle) {
    *index = static_cast<uint32_t>(character.styleIndex);
    return NO_ERROR;
  }
  DParaFormat paragraph;
  result = manager->GetParagraphFormat(&paragraph);
  if (result != NO_ERROR) return result;
  // With no character style set, the paragraph must give one definite style. An indeterminate or
  // absent one is an error, and index keeps the no-style value.
  if (paragraph.GetAttributeIndeterminate(DParaFormat::kStyleIndex) || paragraph.styleIndex == DParaFormat::kNoStyle) {
    return generalErrIndeterminateValue;
  }
  *index = static_cast<uint32_t>(paragraph.styleIndex);
  return NO_ERROR;
}

ltn_result ltn_file_apply_style(ltn_file* file, uint32_t index) {
  ltn_result result = LtnCheckFile(LtnCall::kFileApplyStyle, file, {});
  if (result != NO_ERROR) return result;
  DActionManager* manager = EngineOf(file)->GetActionManager();
  ltn_style_type kind{};
  // The null name asks for the kind alone, which decides below whether the character or the
  // paragraph format takes the style. An error from this lookup ends the call before any format is
  // read.
  result = manager->GetStyleInformation(index, nullptr, &kind);
  if (result != NO_ERROR) return result;
  // Keeps the no-style marker itself from being stored as a style index by the casts below.
  if (index > static_cast<uint32_t>(DCharFormat::kNoStyle - 1)) return generalErrInvalidParameter;
  if (kind == LTN_STYLE_TYPE_CHARACTER) {
    DCharFormat character;
    // The current format is read first, then given the new index and its style attribute marked as
    // changed. The mark must go with the index, as it names the attribute this call sets.
    result = manager->GetCharacterFormat(&character);
    if (result != NO_ERROR) return result;
    character.styleIndex = static_cast<int32_t>(index);
    character.SetAttributeChange(DCharFormat::kStyle, true);
    return manager->SetCharacterFormat(&character);
  }
  // Every kind other than a character style is applied through the paragraph format, by the same
  // read, change and write steps.
  DParaFormat paragraph;
  result = manager->GetParagraphFormat(&paragraph);
  if (result != NO_ERROR) return result;
  paragraph.styleIndex = static_cast<int32_t>(index);
  paragraph.SetAttributeChange(DParaFormat::kStyleIndex, true);
  return manager->SetParagraphFormat(&paragraph);
}

ltn_result ltn_file_clear_styles(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileClearStyles, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->ClearStyles();
}

ltn_result ltn_file_get_num_fonts(ltn_file* file, uint32_t* count) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileGetNumFonts, file, {count});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->GetNumFonts(count);
}

ltn_result ltn_file_get_font_name(ltn_file* file, uint32_t index, uint16_t* buffer, uint32_t capacity,
                                  uint32_t* needed) {
  ltn_result result = LtnCheckFile(LtnCall::kFileGetFontName, file, {});
  if (result != NO_ERROR) return result;
  DActionManager* manager = EngineOf(file)->GetActionManager();
  VString name;
  result = IndexInRange(manager, &DActionManager::GetNumFonts, index);
  // A font name is asked for only with an index below the font count; for a count of 4 the last
  // accepted index is 3.
  if (result == NO_ERROR) result = manager->GetFontName(index, &name);
  return result != NO_ERROR ? result : ::VstringToBuffer(name, buffer, capacity, needed);
}

ltn_result ltn_file_increase_indent(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileIncreaseIndent, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->IncreaseIndent();
}

ltn_result ltn_file_decrease_indent(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileDecreaseIndent, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->DecreaseIndent();
}

}  // extern "C"
