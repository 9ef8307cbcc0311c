/*
 * Hands out list formats by kind: predefined ones are built anew on request, custom ones are
 * collected in customFormats. CreateCustomListFormat walks the overrides in use with nextOverride,
 * a cursor that only moves forward, and keeps a loaded format when SearchListCache finds no equal
 * one. Custom formats are only appended, so an index keeps its meaning. Formats from
 * GetDefaultListFormat, GetUniqueListFormat and GetListFormatByID carry a reference that the
 * caller has to release.
 */
#include "lettrino-engine/store/lists/DListManagerBase.h"

namespace lettrino {

namespace {

constexpr uint32_t kPredefinedStyleCount = 5;

BrmResult ManagerMemory(BrmResult result) {
  return result == generalErrMemoryError ? wdmErrMemoryError : result;
}

}  // namespace

DListManagerBase::~DListManagerBase() {
  // Drops only the manager's own reference; a format that a caller still holds lives on.
  for (unsigned i = 0; i < customFormats.GetCount(); ++i) customFormats[i]->Release();
}

BrmResult DListManagerBase::GetDefaultListFormat(ltn_list_format_type type, IListFormat** format) {
  if (format == nullptr) return generalErrNULLPointer;
  *format = nullptr;
  IListFormat* created = CreateListFormat();
  if (created == nullptr) return wdmErrMemoryError;
  // A kind other than bulleted gets the first numbered style, outline and custom included.
  BrmResult result = type == kListFormatBulleted ? CreateBulletedList(created, 0) : CreateNumberedList(created, 0);
  if (result != NO_ERROR) {
    created->Release();
    return result;
  }
  *format = created;
  return NO_ERROR;
}

BrmResult DListManagerBase::GetUniqueListCount(ltn_list_format_type type, uint32_t* count) {
  if (count == nullptr) return generalErrNULLPointer;
  if (type == kListFormatBulleted || type == kListFormatNumbered || type == kListFormatOutline) {
    *count = kPredefinedStyleCount;
    return NO_ERROR;
  }
  if (type == kListFormatCustom) return GetCustomListCount(count);
  return NO_ERROR;
}

BrmResult DListManagerBase::GetUniqueListFormat(ltn_list_format_type type, uint32_t index, IListFormat** format) {
  if (format == nullptr) return generalErrNULLPointer;
  *format = nullptr;
  if (type == kListFormatCustom) {
    IListFormat* found = nullptr;
    if (index < customFormats.GetCount()) {
      found = customFormats[index];
    } else {
      BrmResult result = CreateCustomListFormat(index, &found);
      if (result != NO_ERROR) return result;
    }
    // The cache keeps its own reference, so the caller's has to be added. An index past the last
    // distinct format gives null with NO_ERROR.
    if (found != nullptr) found->AddRef();
    *format = found;
    return NO_ERROR;
  }
  if (type > kListFormatOutline || index >= kPredefinedStyleCount) return NO_ERROR;
  IListFormat* created = CreateListFormat();
  if (created == nullptr) return wdmErrMemoryError;
  BrmResult result = NO_ERROR;
  if (type == kListFormatBulleted) result = CreateBulletedList(created, index);
  else if (type == kListFormatNumbered) result = CreateNumberedList(created, index);
  else result = CreateOutlineNumberedList(created, index);
  if (result != NO_ERROR) {
    created->Release();
    return result;
  }
  *format = created;
  return NO_ERROR;
}

BrmResult DListManagerBase::GetListFormatByID(uint32_t ilfo, IListFormat** format) {
  if (format == nullptr) return generalErrNULLPointer;
  *format = nullptr;
  IListFormat* created = CreateListFormat();
  if (created == nullptr) return wdmErrMemoryError;
  BrmResult result = LoadExistingListFormat(created, ilfo);
  if (result != NO_ERROR) {
    created->Release();
    return result;
  }
  *format = created;
  return NO_ERROR;
}

BrmResult DListManagerBase::SearchListCache(const IListFormat* format, bool* found) const {
  if (format == nullptr || found == nullptr) return generalErrNULLPointer;
  *found = false;
  for (unsigned i = 0; i < customFormats.GetCount() && !*found; ++i) *found = *customFormats[i] == *format;
  return NO_ERROR;
}

// The returned format is borrowed from the cache, without AddRef. If overrides 1, 2 and 3 are in
// use and 2 equals 1, index 0 loads 1, index 1 skips 2 and returns 3, and index 2 gives null with
// NO_ERROR.
BrmResult DListManagerBase::CreateCustomListFormat(uint32_t index, IListFormat** format) {
  if (format == nullptr) return generalErrNULLPointer;
  *format = nullptr;
  // The flag is set only after success, so a failed count is repeated by the next call.
  if (!overridesCounted) {
    overridesInUse.Clear();
    BrmResult result = CountUniqueLfoEntries(&overridesInUse);
    if (result != NO_ERROR) return result;
    overridesCounted = true;
  }
  if (index < customFormats.GetCount() || nextOverride >= overridesInUse.GetCount()) return NO_ERROR;
  IListFormat* created = CreateListFormat();
  if (created == nullptr) return wdmErrMemoryError;
  BrmResult result = NO_ERROR;
  while (index >= customFormats.GetCount() && nextOverride < overridesInUse.GetCount()) {
    // The cursor moves on before the result is known, so an override that fails to load is not
    // tried again. After a duplicate the same object is loaded anew, which requires
    // LoadExistingListFormat to replace its old content.
    result = LoadExistingListFormat(created, overridesInUse[nextOverride++]);
    if (result != NO_ERROR) break;
    bool known = false;
    result = SearchListCache(created, &known);
    if (result != NO_ERROR || known) {
      if (result != NO_ERROR) break;
      continue;
    }
    result = ManagerMemory(customFormats.AddItem(created));
    if (result != NO_ERROR) break;
    if (index < customFormats.GetCount()) {
      *format = created;
      return NO_ERROR;
    }
    created = CreateListFormat();
    if (created == nullptr) return wdmErrMemoryError;
  }
  // The cache has not taken this object: the last override was a duplicate, or a step failed.
  created->Release();
  return result;
}

BrmResult DListManagerBase::GetCustomListCount(uint32_t* count) {
  if (count == nullptr) return generalErrNULLPointer;
  // Asking for the index just past the end adds one format per pass until the overrides run out
  // and null comes back.
  for (;;) {
    IListFormat* format = nullptr;
    BrmResult result = CreateCustomListFormat(customFormats.GetCount(), &format);
    if (result != NO_ERROR) return result;
    if (format == nullptr) break;
  }
  *count = customFormats.GetCount();
  return NO_ERROR;
}

}  // namespace lettrino
