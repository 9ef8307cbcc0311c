/*
 * Keeps the levels of a Word list format in one owning vector and fills it from a predefined style
 * or from consecutive level records, dropping the old levels first. A level carries its formatting
 * twice, as format objects and as grpprls, and the two Interpret methods convert one into the
 * other for all levels. Records are written from the grpprls, so a format built from a predefined
 * style needs InterpretOptionalListFormatting before GetSize and SerializeOut cover its
 * formatting. The object is reference counted and starts with its creator's reference.
 */
#include "lettrino-engine/store/lists/DListFormatWord.h"

#include <algorithm>
#include <new>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"
#include "lettrino-engine/store/lists/DListLevelWord.h"
#include "lettrino-engine/store/lists/IListInfoProvider.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/lists/PredefinedListLevel.h"
#include "platform/core/VString.h"

namespace lettrino {

using namespace lists;

namespace {

BrmResult FormatMemory(BrmResult result) {
  return result == generalErrMemoryError ? wdmErrMemoryError : result;
}

}  // namespace

DListFormatWord::~DListFormatWord() { ClearListLevels(); }

uint32_t DListFormatWord::AddRef() { return ++referenceCount; }

// After one AddRef the first Release returns 1 and the second deletes the object and returns 0.
// The destructor is protected, so objects have to come from new and end here.
uint32_t DListFormatWord::Release() {
  if (referenceCount > 1) return --referenceCount;
  referenceCount = 0;
  delete this;
  return 0;
}

DListLevelWord* DListFormatWord::GetLevel(uint32_t level) const {
  return level < levels.GetCount() ? levels[level] : nullptr;
}

// Invalidates the pointers handed out by GetLevel, GetParaFormat and GetCharFormat, as the levels
// own the formats.
void DListFormatWord::ClearListLevels() {
  for (unsigned i = 0; i < levels.GetCount(); ++i) delete levels[i];
  levels.Clear();
}

// Null is refused here, the only place that adds to the vector, so the loops over the levels
// dereference entries without a test. A failed append has already deleted the level, so callers
// must not delete it again.
BrmResult DListFormatWord::AppendLevel(DListLevelWord* level) {
  if (level == nullptr) return generalErrNULLPointer;
  BrmResult result = FormatMemory(levels.AddItem(level));
  if (result != NO_ERROR) delete level;
  return result;
}

BrmResult DListFormatWord::GetNumberFormatType(uint32_t level, uint8_t* numberFormat) const {
  if (numberFormat == nullptr) return generalErrNULLPointer;
  const DListLevelWord* entry = GetLevel(level);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  *numberFormat = entry->numberFormat;
  return NO_ERROR;
}

// The format stays owned by the level. It is null after SerializeIn until
// InterpretRequiredListFormatting has run.
BrmResult DListFormatWord::GetParaFormat(uint32_t level, DParaFormat** format) const {
  if (format == nullptr) return generalErrNULLPointer;
  const DListLevelWord* entry = GetLevel(level);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  *format = entry->GetParagraphFormat();
  return NO_ERROR;
}

BrmResult DListFormatWord::GetCharFormat(uint32_t level, DCharFormat** format) const {
  if (format == nullptr) return generalErrNULLPointer;
  const DListLevelWord* entry = GetLevel(level);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  *format = entry->GetCharacterFormat();
  return NO_ERROR;
}

BrmResult DListFormatWord::SetLinkedStyle(uint32_t level, uint16_t istd) {
  DListLevelWord* entry = GetLevel(level);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  entry->linkedStyle = istd;
  return NO_ERROR;
}

BrmResult DListFormatWord::GetLinkedStyle(uint32_t level, uint16_t* istd) const {
  if (istd == nullptr) return generalErrNULLPointer;
  const DListLevelWord* entry = GetLevel(level);
  if (entry == nullptr) return generalErrIndexOutOfRange;
  *istd = entry->linkedStyle;
  return NO_ERROR;
}

// The pointer cast turns another kind of IListFormat into plain inequality. The counts are
// compared first so that one index serves both vectors; type and formatsGiven take no part.
bool DListFormatWord::operator==(const IListFormat& other) const {
  const auto* word = dynamic_cast<const DListFormatWord*>(&other);
  if (word == nullptr || word->levels.GetCount() != levels.GetCount()) return false;
  for (unsigned i = 0; i < levels.GetCount(); ++i)
    if (!(*levels[i] == *word->levels[i])) return false;
  return true;
}

BrmResult DListFormatWord::GetSize(uint32_t* size) const {
  if (size == nullptr) return generalErrNULLPointer;
  // Summed in 64 bits so that a total beyond uint32_t reaches the range check instead of wrapping
  // below it.
  uint64_t sum = 0;
  for (unsigned i = 0; i < levels.GetCount(); ++i) sum += levels[i]->GetSize();
  if (sum > 0xFFFFFFFFu) return generalErrInvalidParameter;
  *size = static_cast<uint32_t>(sum);
  return NO_ERROR;
}

BrmResult DListFormatWord::CheckWritable() const {
  for (unsigned i = 0; i < levels.GetCount(); ++i) {
    BrmResult result = levels[i]->CheckWritable();
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DListFormatWord::SerializeOut(DStreamBuffer* buffer) const {
  if (buffer == nullptr) return generalErrNULLPointer;
  // The levels are all checked before the first byte goes out, so an overlong grpprl in the last
  // one leaves the buffer untouched. A failing write can still leave earlier levels in it.
  BrmResult result = CheckWritable();
  for (unsigned i = 0; i < levels.GetCount() && result == NO_ERROR; ++i) result = levels[i]->SerializeOut(buffer);
  return result;
}

// Reads the records back to back from the buffer's current position, so the caller seeks to the
// first one beforehand. A failure at the fourth record leaves a format with three levels. Linked
// styles stay at kNoLinkedStyle until SetLinkedStyle is called.
BrmResult DListFormatWord::SerializeIn(DStreamBuffer* buffer) {
  if (buffer == nullptr) return generalErrNULLPointer;
  ClearListLevels();
  for (uint32_t i = 0; i < kListLevels; ++i) {
    auto* level = new (std::nothrow) DListLevelWord;
    if (level == nullptr) return wdmErrMemoryError;
    BrmResult result = level->SerializeIn(buffer);
    if (result != NO_ERROR) {
      delete level;
      return result;
    }
    result = AppendLevel(level);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DListFormatWord::GetPreviewString(uint32_t level, uint32_t count, VString* text) const {
  if (text == nullptr) return wdmErrMemoryError;
  text->Clear();
  // The entries borrow the text of the levels. A missing level keeps its default entry, and a
  // level number past the end is clamped: 12 becomes 8.
  ListPreviewLevel numbers[kListLevels];
  for (uint32_t i = 0; i < kListLevels; ++i) {
    const DListLevelWord* entry = GetLevel(i);
    if (entry == nullptr) continue;
    numbers[i].present = true;
    numbers[i].text = entry->GetLevelText();
    numbers[i].length = entry->GetLevelTextLength();
    numbers[i].start = entry->startValue;
    numbers[i].numberFormat = entry->numberFormat;
  }
  return AppendListPreview(numbers, std::min(level, kListLevels - 1), count, text);
}

BrmResult DListFormatWord::CreatePredefinedList(IListInfoProvider* provider, uint32_t style,
                                                ltn_list_format_type listType) {
  if (provider == nullptr) return generalErrNULLPointer;
  if (style >= DAutoNumberUtils::kPredefinedStyles) return generalErrInvalidParameter;
  // The arguments are checked before the old levels go, so a bad style leaves the format as it
  // was. A later failure leaves the levels finished so far.
  ClearListLevels();
  formatsGiven = true;
  type = listType;
  for (uint32_t i = 0; i < kListLevels; ++i) {
    auto* level = new (std::nothrow) DListLevelWord(1, 0, 0, 0, false, kNoLinkedStyle);
    auto* para = new (std::nothrow) DParaFormat;
    auto* chars = new (std::nothrow) DCharFormat;
    if (level == nullptr || para == nullptr || chars == nullptr) {
      delete level;
      delete para;
      delete chars;
      return wdmErrMemoryError;
    }
    // From here the level owns both formats, so the error path below deletes only the level.
    level->SetParagraphFormat(para);
    level->SetCharacterFormat(chars);
    BrmResult result = provider->CreateParaFormat(nullptr, 0, para);
    if (result == NO_ERROR) result = provider->CreateCharFormat(nullptr, 0, chars);
    uint16_t text[DAutoNumberUtils::kMaxListText];
    uint16_t length = 0;
    if (result == NO_ERROR)
      result = FillPredefinedListLevel(listType, style, i, para, chars, &level->numberFormat, &level->alignment, text,
                                       &length);
    if (result == NO_ERROR) result = level->SetLevelText(text, length);
    if (result != NO_ERROR) {
      delete level;
      return result;
    }
    result = AppendLevel(level);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DListFormatWord::CreateBulletedList(IListInfoProvider* provider, uint32_t style) {
  return CreatePredefinedList(provider, style, kListFormatBulleted);
}

BrmResult DListFormatWord::CreateNumberedList(IListInfoProvider* provider, uint32_t style) {
  return CreatePredefinedList(provider, style, kListFormatNumbered);
}

BrmResult DListFormatWord::CreateOutlineNumberedList(IListInfoProvider* provider, uint32_t style) {
  return CreatePredefinedList(provider, style, kListFormatOutline);
}

// Rebuilds the grpprls from the format objects and stops at the first failure, with earlier levels
// already converted.
BrmResult DListFormatWord::InterpretOptionalListFormatting(IListInfoProvider* provider) {
  if (provider == nullptr) return generalErrNULLPointer;
  for (unsigned i = 0; i < levels.GetCount(); ++i) {
    BrmResult result = levels[i]->CreateOptionalChpx(provider);
    if (result == NO_ERROR) result = levels[i]->CreateOptionalPapx(provider);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// The opposite direction, needed after SerializeIn, which sets the grpprls but creates no format
// objects.
BrmResult DListFormatWord::InterpretRequiredListFormatting(IListInfoProvider* provider) {
  if (provider == nullptr) return generalErrNULLPointer;
  for (unsigned i = 0; i < levels.GetCount(); ++i) {
    BrmResult result = levels[i]->InterpretCharacterFormat(provider);
    if (result == NO_ERROR) result = levels[i]->InterpretParagraphFormat(provider);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

}  // namespace lettrino
