/*
 * Holds nine numbering levels that are filled in one of two ways: from a predefined list, or from
 * a numbering instance of the document laid over the document's default formats. Both ways go
 * level by level through SetLevelText and install freshly allocated formats, so an object can be
 * filled again. An error stops the filling at that level and leaves the earlier levels with their
 * new content. The filled levels can then be compared, previewed, or copied into a definition for
 * the numbering part.
 */
#include "lettrino-engine/docx-parts/DXmlListFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/lists/PredefinedListLevel.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace xml_list_format {

// Text room of a predefined level: outline texts name up to nine numbers.
constexpr uint32_t kTextRoom = 8;
// Counted in 16-bit units. Nine numbers with a separator after each take 18 units, which fit.
constexpr uint32_t kOutlineTextRoom = 24;

// Line spacing is compared with its exact and at-least flags, since the same value under another
// rule is a different spacing.
bool SameParagraph(const DParaFormat& a, const DParaFormat& b) {
  uint32_t lineA = 0, lineB = 0;
  bool exactA = false, exactB = false, leastA = false, leastB = false;
  a.GetLineSpacing(&lineA, &exactA, &leastA);
  b.GetLineSpacing(&lineB, &exactB, &leastB);
  return a.alignment == b.alignment && a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent &&
         a.firstLineIndent == b.firstLineIndent && a.hangingIndent == b.hangingIndent &&
         a.spaceBefore == b.spaceBefore && a.spaceAfter == b.spaceAfter && a.styleIndex == b.styleIndex &&
         a.istd == b.istd && lineA == lineB && exactA == exactB && leastA == leastB;
}

// Fonts are told apart by fontIndex; the font name takes no part in the comparison.
bool SameCharacters(const DCharFormat& a, const DCharFormat& b) {
  uint32_t highlightA = 0, foreA = 0, backA = 0, highlightB = 0, foreB = 0, backB = 0;
  uint16_t patternA = 0, patternB = 0;
  a.GetAdvancedTextBackground(&highlightA, &foreA, &backA, &patternA);
  b.GetAdvancedTextBackground(&highlightB, &foreB, &backB, &patternB);
  return a.bold == b.bold && a.italic == b.italic && a.strike == b.strike && a.doubleStrike == b.doubleStrike &&
         a.smallCaps == b.smallCaps && a.allCaps == b.allCaps && a.verticalPosition == b.verticalPosition &&
         a.underline == b.underline && a.colour == b.colour && a.size == b.size && a.fontIndex == b.fontIndex &&
         highlightA == highlightB && foreA == foreB && backA == backB && patternA == patternB;
}

bool SameLevel(const DXmlListFormat::Level& a, const DXmlListFormat::Level& b) {
  if (a.start != b.start || a.numberFormat != b.numberFormat || a.alignment != b.alignment || a.follow != b.follow ||
      a.restart != b.restart || a.textLength != b.textLength)
    return false;
  // The lengths are equal by now, so one length serves both texts. It counts 16-bit units, hence
  // the multiplication for memcmp; the null checks cover a length set without a text.
  if (a.textLength > 0 && (a.text == nullptr || b.text == nullptr ||
                           std::memcmp(a.text, b.text, a.textLength * sizeof(uint16_t)) != 0))
    return false;
  // Differs when just one side has a format. After this line a test of a's pointer also answers
  // for b's.
  if ((a.para == nullptr) != (b.para == nullptr) || (a.chars == nullptr) != (b.chars == nullptr)) return false;
  return (a.para == nullptr || SameParagraph(*a.para, *b.para)) && (a.chars == nullptr || SameCharacters(*a.chars, *b.chars));
}

}  // namespace xml_list_format

using namespace xml_list_format;

// The parts are borrowed: they are used again whenever a level is filled and are not deleted here,
// so they must outlive those calls.
DXmlListFormat::DXmlListFormat(DXmlStylesPart* stylesPart, DXmlFontsPart* fontsPart, DXmlNumbersPart* numbersPart)
    : styles(stylesPart), fonts(fontsPart), numbers(numbersPart) {}

DXmlListFormat::~DXmlListFormat() {
  for (Level& level : levels) FreeLevel(&level);
}

// Clears the pointers as well as freeing them, so a level can be freed twice or filled again.
void DXmlListFormat::FreeLevel(Level* level) {
  delete[] level->text;
  delete level->para;
  delete level->chars;
  level->text = nullptr;
  level->textLength = 0;
  level->para = nullptr;
  level->chars = nullptr;
}

uint32_t DXmlListFormat::AddRef() { return ++referenceCount; }

// The last release destroys the object, so the result is a literal 0 rather than a read of the
// member. The destructor is protected to keep outside code from deleting a format that still has
// references.
uint32_t DXmlListFormat::Release() {
  if (referenceCount > 1) return --referenceCount;
  referenceCount = 0;
  delete this;
  return 0;
}

BrmResult DXmlListFormat::GetNumberFormatType(uint32_t level, uint8_t* numberFormat) const {
  if (level >= kLevels) return wdmErrEntryIndexOutOfRange;
  if (numberFormat == nullptr) return generalErrNULLPointer;
  *numberFormat = levels[level].numberFormat;
  return NO_ERROR;
}

// Hands out the level's own object, not a copy. The caller must not delete it, and it becomes
// invalid when the level is filled again or the list format is destroyed. It is null for a level
// not yet filled.
BrmResult DXmlListFormat::GetParaFormat(uint32_t level, DParaFormat** format) const {
  if (level >= kLevels) return wdmErrEntryIndexOutOfRange;
  if (format == nullptr) return generalErrNULLPointer;
  *format = levels[level].para;
  return NO_ERROR;
}

BrmResult DXmlListFormat::GetCharFormat(uint32_t level, DCharFormat** format) const {
  if (level >= kLevels) return wdmErrEntryIndexOutOfRange;
  if (format == nullptr) return generalErrNULLPointer;
  *format = levels[level].chars;
  return NO_ERROR;
}

// Another implementation of IListFormat counts as unequal. The type and numId are left out, so a
// list loaded from the document can equal a predefined one.
bool DXmlListFormat::operator==(const IListFormat& other) const {
  const auto* xml = dynamic_cast<const DXmlListFormat*>(&other);
  if (xml == nullptr) return false;
  for (uint32_t i = 0; i < kLevels; ++i)
    if (!SameLevel(levels[i], xml->levels[i])) return false;
  return true;
}

BrmResult DXmlListFormat::GetPreviewString(uint32_t level, uint32_t count, VString* text) const {
  // A level beyond the last shows the last one: 12 becomes 8.
  const uint32_t shown = std::min(level, kLevels - 1);
  if (text == nullptr || levels[shown].text == nullptr || levels[shown].textLength == 0) return wdmErrMemoryError;
  text->Clear();
  // This local array hides the member of the same name. It describes all nine levels, because the
  // shown level's text may refer to others: units 0 and 1 in the text of level 1 stand for the
  // numbers of levels 0 and 1.
  ListPreviewLevel numbers[kLevels];
  for (uint32_t i = 0; i < kLevels; ++i) {
    numbers[i].present = true;
    numbers[i].text = levels[i].text;
    numbers[i].length = levels[i].textLength;
    numbers[i].start = levels[i].start;
    numbers[i].numberFormat = levels[i].numberFormat;
  }
  return AppendListPreview(numbers, shown, count, text);
}

// Both objects are allocated before the old ones go, so running out of memory leaves the level as
// it was. When a conversion fails, the new objects are already in place. Without a styles part
// they keep their constructed values.
BrmResult DXmlListFormat::ResetLevelFormats(Level* level) {
  auto* para = new (std::nothrow) DParaFormat;
  auto* chars = new (std::nothrow) DCharFormat;
  if (para == nullptr || chars == nullptr) {
    delete para;
    delete chars;
    return wdmErrMemoryError;
  }
  delete level->para;
  delete level->chars;
  level->para = para;
  level->chars = chars;
  if (styles == nullptr) return NO_ERROR;
  BrmResult result = ConvertPapToParaFormat(&styles->GetDefaultParagraphProperties(), para, false, nullptr);
  if (result == NO_ERROR) result = ConvertChpToCharFormat(&styles->GetDefaultCharacterProperties(), chars, false, nullptr);
  return result;
}

BrmResult DXmlListFormat::SetLevelText(Level* level, const uint16_t* text, uint16_t length, uint32_t room) {
  // The larger of the room and length + 1 is allocated and zeroed: 3 units with room 0 give 4, the
  // last being 0. The old text is deleted only after the copy, so a failed allocation keeps it.
  auto* copy = new (std::nothrow) uint16_t[std::max<uint32_t>(room, uint32_t{length} + 1)]();
  if (copy == nullptr) return wdmErrMemoryError;
  if (length > 0 && text != nullptr) std::memcpy(copy, text, length * sizeof(uint16_t));
  delete[] level->text;
  level->text = copy;
  level->textLength = text != nullptr ? length : 0;
  return NO_ERROR;
}

BrmResult DXmlListFormat::CreatePredefinedList(ltn_list_format_type listType, uint32_t variant) {
  type = listType;
  numId = 0;
  // FillPredefinedListLevel is not told the size of the buffer it writes to, so the room must
  // cover the longest text it can produce.
  const uint32_t room = std::max<uint32_t>(listType == kListFormatOutline ? kOutlineTextRoom : kTextRoom,
                                           DAutoNumberUtils::kMaxListText);
  for (uint32_t i = 0; i < kLevels; ++i) {
    Level& level = levels[i];
    level.start = 1;
    level.follow = 0;
    level.restart = static_cast<uint8_t>(i);
    // The empty buffer and the formats must exist first, because the fill call writes straight
    // into them. The text length stays 0 until that call has succeeded.
    BrmResult result = SetLevelText(&level, nullptr, 0, room);
    if (result == NO_ERROR) result = ResetLevelFormats(&level);
    uint16_t length = 0;
    if (result == NO_ERROR)
      result = FillPredefinedListLevel(listType, variant, i, level.para, level.chars, &level.numberFormat,
                                       &level.alignment, level.text, &length);
    if (result != NO_ERROR) return result;
    level.textLength = length;
  }
  return NO_ERROR;
}

BrmResult DXmlListFormat::CreateBulletedList(uint32_t variant) { return CreatePredefinedList(kListFormatBulleted, variant); }

BrmResult DXmlListFormat::CreateNumberedList(uint32_t variant) { return CreatePredefinedList(kListFormatNumbered, variant); }

BrmResult DXmlListFormat::CreateOutlineNumberedList(uint32_t variant) {
  return CreatePredefinedList(kListFormatOutline, variant);
}

// Without a numbering part nothing is changed. Otherwise numId and type are set before the levels
// are read, so they name the new list even when a level fails.
BrmResult DXmlListFormat::LoadExistingList(uint32_t list) {
  if (numbers == nullptr) return generalErrNotInitialized;
  numId = list;
  type = kListFormatCustom;
  for (uint32_t i = 0; i < kLevels; ++i) {
    Level& level = levels[i];
    const uint16_t* text = nullptr;
    uint16_t length = 0;
    wdLVLF lvlf;
    uint8_t startOverridden = 0;
    BrmResult result = numbers->GetNumberDefinition(list, i, &text, &length, &lvlf, &startOverridden);
    wdSmallPAP pap;
    wdSmallCHP chp;
    // The document defaults go in first, and the level's own properties are then applied over
    // them; the reverse order would wipe out the level's settings.
    if (styles != nullptr) {
      pap = styles->GetDefaultParagraphProperties();
      chp = styles->GetDefaultCharacterProperties();
    }
    if (result == NO_ERROR) result = numbers->ApplyNumberParaFormat(list, i, &pap);
    if (result == NO_ERROR) result = numbers->ApplyNumberCharFormat(list, i, &chp);
    // Makes the level's own copy of the text, with room for no more than its units and a closing
    // zero.
    if (result == NO_ERROR) result = SetLevelText(&level, text, length, 0);
    if (result != NO_ERROR) return result;
    level.numberFormat = lvlf.numberFormat;
    level.start = static_cast<uint32_t>(lvlf.startValue);
    // The alignment sits in the two lowest bits: flags of 6 give 2, right.
    level.alignment = static_cast<uint8_t>(lvlf.flags & 3);
    level.follow = lvlf.follower;
    level.restart = lvlf.restartLimit;
    auto* para = new (std::nothrow) DParaFormat;
    auto* chars = new (std::nothrow) DCharFormat;
    if (para == nullptr || chars == nullptr) {
      delete para;
      delete chars;
      return wdmErrMemoryError;
    }
    delete level.para;
    delete level.chars;
    level.para = para;
    level.chars = chars;
    result = ConvertPapToParaFormat(&pap, para, false, nullptr);
    if (result == NO_ERROR) result = ConvertChpToCharFormat(&chp, chars, false, nullptr);
    wdSmallFFN font;
    // The character properties carry only a font index, so the name is fetched from the font
    // table. An index beyond the table yields the default font's name, and a failed lookup leaves
    // the name as converted without failing the load.
    if (result == NO_ERROR && fonts != nullptr && fonts->GetFont(chp.ftcAscii, &font) == NO_ERROR)
      result = chars->fontName.Copy(font.name);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// The follow character, restart level and formats are not passed on.
void DXmlListFormat::GetListDefinition(DXmlNumbersPart::ListDefinition* definition) const {
  if (definition == nullptr) return;
  definition->type = type;
  definition->loadedFromNumId = numId;
  for (uint32_t i = 0; i < kLevels; ++i) {
    definition->levels[i].start = levels[i].start;
    definition->levels[i].numberFormat = levels[i].numberFormat;
    definition->levels[i].alignment = levels[i].alignment;
    // The length is given explicitly because a unit of 0 stands for the number of level 0 and
    // would otherwise end the text at once.
    if (levels[i].text != nullptr)
      definition->levels[i].text.assign(reinterpret_cast<const char16_t*>(levels[i].text), levels[i].textLength);
    else
      definition->levels[i].text.clear();
  }
}

}  // namespace lettrino
