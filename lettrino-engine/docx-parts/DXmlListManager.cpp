/*
 * Creates list formats for word packages and forwards the fill requests to them. Init must come
 * first, since each new format receives the part pointers held at that moment. The list numbers in
 * use come from the cache when there is one, else from the numbering part.
 */
#include "lettrino-engine/docx-parts/DXmlListManager.h"

#include <new>

#include "lettrino-engine/docx-parts/DXmlListFormat.h"
#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/store/DLvc.h"

namespace lettrino {

namespace xml_list_manager {

// Gives null for a null pointer as well as for another implementation, so the callers report both
// as an invalid parameter.
DXmlListFormat* AsXmlFormat(IListFormat* format) { return dynamic_cast<DXmlListFormat*>(format); }

}  // namespace xml_list_manager

using namespace xml_list_manager;

BrmResult DXmlListManager::Init(DLvc* cache, DXmlNumbersPart* numbersPart, DXmlStylesPart* stylesPart,
                                DXmlFontsPart* fontsPart) {
  DListManagerBase::Init(cache);
  numbers = numbersPart;
  styles = stylesPart;
  fonts = fontsPart;
  return NO_ERROR;
}

// The caller holds the first reference and must release it; null means out of memory.
IListFormat* DXmlListManager::CreateListFormat() { return new (std::nothrow) DXmlListFormat(styles, fonts, numbers); }

BrmResult DXmlListManager::CreateNumberedList(IListFormat* format, uint32_t variant) {
  DXmlListFormat* xml = AsXmlFormat(format);
  return xml != nullptr ? xml->CreateNumberedList(variant) : generalErrInvalidParameter;
}

BrmResult DXmlListManager::CreateBulletedList(IListFormat* format, uint32_t variant) {
  DXmlListFormat* xml = AsXmlFormat(format);
  return xml != nullptr ? xml->CreateBulletedList(variant) : generalErrInvalidParameter;
}

BrmResult DXmlListManager::CreateOutlineNumberedList(IListFormat* format, uint32_t variant) {
  DXmlListFormat* xml = AsXmlFormat(format);
  return xml != nullptr ? xml->CreateOutlineNumberedList(variant) : generalErrInvalidParameter;
}

BrmResult DXmlListManager::LoadExistingListFormat(IListFormat* format, uint32_t numId) {
  DXmlListFormat* xml = AsXmlFormat(format);
  return xml != nullptr ? xml->LoadExistingList(numId) : generalErrInvalidParameter;
}

// The result replaces the list's old content. With neither a cache nor a numbering part it is
// empty, which is not an error.
BrmResult DXmlListManager::CountUniqueLfoEntries(DList<unsigned short>* overrides) {
  if (overrides == nullptr) return generalErrNULLPointer;
  overrides->Clear();
  if (GetCache() != nullptr) return GetCache()->CountUniqueLfoEntries(overrides);
  if (numbers == nullptr) return NO_ERROR;
  for (const DXmlNumbersPart::LfoMap& instance : numbers->GetInstances()) {
    // Larger numbers would be cut to 16 bits and name another list: 65537 would become 1.
    if (instance.numId == 0 || instance.numId > 0xFFFF) continue;
    BrmResult result = overrides->AddItem(static_cast<unsigned short>(instance.numId));
    if (result != NO_ERROR) return result == generalErrMemoryError ? wdmErrMemoryError : result;
  }
  return NO_ERROR;
}

}  // namespace lettrino
