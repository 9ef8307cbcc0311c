/*
 * Supplies the Word side of the list manager: it decides which overrides count as used and loads
 * an override's format from the level, override and definition tables. The base class calls
 * CountUniqueLfoEntries once and LoadExistingListFormat for the overrides it returns. Init has to
 * provide the three tables before anything can be loaded, and SetUsedOverrides has an effect on
 * the custom formats only before they are first requested.
 */
#include "lettrino-engine/store/lists/DListManagerWord.h"

#include <new>

#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/lists/ListRecords.h"

namespace lettrino {

namespace {

int CompareOverrides(const unsigned short& a, const unsigned short& b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The binary search relies on ascending order, so the insertion uses the same comparison. Adding
// 3, 1 and 3 gives 1, 3.
BrmResult AddUnique(DVector<unsigned short>* overrides, unsigned short ilfo) {
  if (overrides->BinarySearch(CompareOverrides, ilfo, nullptr)) return NO_ERROR;
  BrmResult result = overrides->AddItem(ilfo, CompareOverrides);
  return result == generalErrMemoryError ? wdmErrMemoryError : result;
}

// Null for a null pointer or another kind of format, which the callers report as
// generalErrInvalidParameter.
DListFormatWord* AsWordFormat(IListFormat* format) { return dynamic_cast<DListFormatWord*>(format); }

}  // namespace

void DListManagerWord::Init(DLfo* overrides, DLst* definitions, DLvl* levels, DLvc* cache,
                            IListInfoProvider* infoProvider) {
  lfo = overrides;
  lst = definitions;
  lvl = levels;
  provider = infoProvider;
  DListManagerBase::Init(cache);
}

BrmResult DListManagerWord::SetUsedOverrides(const uint16_t* ilfos, uint32_t count) {
  if (ilfos == nullptr && count != 0) return generalErrNULLPointer;
  givenOverrides.Clear();
  for (uint32_t i = 0; i < count; ++i) {
    // Overrides are numbered from 1, so 0 names none.
    if (ilfos[i] == 0) continue;
    BrmResult result = AddUnique(&givenOverrides, ilfos[i]);
    if (result != NO_ERROR) return result;
  }
  // Set for an empty array too: then no override is in use, whereas without this call all those of
  // the table count.
  overridesGiven = true;
  return NO_ERROR;
}

BrmResult DListManagerWord::CountUniqueLfoEntries(DVector<unsigned short>* overrides) {
  if (overrides == nullptr) return generalErrNULLPointer;
  overrides->Clear();
  if (overridesGiven) return givenOverrides.Duplicate(overrides) == NO_ERROR ? NO_ERROR : wdmErrMemoryError;
  if (lfo == nullptr) return NO_ERROR;
  for (uint32_t ilfo = 1; ilfo <= lfo->GetCount(); ++ilfo) {
    BrmResult result = AddUnique(overrides, static_cast<unsigned short>(ilfo));
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

IListFormat* DListManagerWord::CreateListFormat() { return new (std::nothrow) DListFormatWord; }

BrmResult DListManagerWord::CreateNumberedList(IListFormat* format, uint32_t style) {
  DListFormatWord* word = AsWordFormat(format);
  return word != nullptr ? word->CreateNumberedList(provider, style) : generalErrInvalidParameter;
}

BrmResult DListManagerWord::CreateBulletedList(IListFormat* format, uint32_t style) {
  DListFormatWord* word = AsWordFormat(format);
  return word != nullptr ? word->CreateBulletedList(provider, style) : generalErrInvalidParameter;
}

BrmResult DListManagerWord::CreateOutlineNumberedList(IListFormat* format, uint32_t style) {
  DListFormatWord* word = AsWordFormat(format);
  return word != nullptr ? word->CreateOutlineNumberedList(provider, style) : generalErrInvalidParameter;
}

BrmResult DListManagerWord::LoadExistingListFormat(IListFormat* format, uint32_t ilfo) {
  DListFormatWord* word = AsWordFormat(format);
  if (word == nullptr) return generalErrInvalidParameter;
  if (lfo == nullptr || lst == nullptr || lvl == nullptr) return generalErrNotInitialized;
  // SerializeIn reads from wherever the buffer stands, so the seek to level 0 has to come directly
  // before it.
  BrmResult result = lvl->SeekToLVLF(ilfo, 0);
  if (result == NO_ERROR) result = word->SerializeIn(lvl->GetBuffer());
  int32_t lsid = 0;
  if (result == NO_ERROR) result = lfo->GetLsid(ilfo, &lsid);
  // The linked styles come from the list definition, found through the override's lsid. They are
  // set after SerializeIn because it replaces the level objects.
  for (uint32_t level = 0; level < lists::kListLevels && result == NO_ERROR; ++level) {
    uint16_t istd = lists::kNoLinkedStyle;
    result = lst->GetLinkedStyle(lsid, level, &istd);
    if (result == NO_ERROR) result = word->SetLinkedStyle(level, istd);
  }
  // Without a provider the load still succeeds, but the levels have only grpprls and GetParaFormat
  // and GetCharFormat give null.
  return result == NO_ERROR && provider != nullptr ? word->InterpretRequiredListFormatting(provider) : result;
}

}  // namespace lettrino
