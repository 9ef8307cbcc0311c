// The list manager logic both document models share: predefined formats by kind and style, and the
// distinct custom formats of the list overrides that paragraphs use, collected on demand in the order
// of the overrides' numbers (the first override with a given content stands for it).
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/IListManager.h"
#include "package/DVector.h"

namespace lettrino {

class DLvc;

class DListManagerBase : public IListManager {
 public:
  DListManagerBase() = default;
  ~DListManagerBase() override;
  DListManagerBase(const DListManagerBase&) = delete;
  DListManagerBase& operator=(const DListManagerBase&) = delete;

  void Init(DLvc* cache) { lvc = cache; }
  BrmResult GetUniqueListCount(ltn_list_format_type type, uint32_t* count) override;
  BrmResult GetUniqueListFormat(ltn_list_format_type type, uint32_t index, IListFormat** format) override;
  BrmResult GetDefaultListFormat(ltn_list_format_type type, IListFormat** format) override;

  BrmResult GetListFormatByID(uint32_t ilfo, IListFormat** format);
  BrmResult SearchListCache(const IListFormat* format, bool* found) const;
  BrmResult CreateCustomListFormat(uint32_t index, IListFormat** format);
  BrmResult GetCustomListCount(uint32_t* count);

  virtual IListFormat* CreateListFormat() = 0;
  virtual BrmResult CreateNumberedList(IListFormat* format, uint32_t style) = 0;
  virtual BrmResult CreateBulletedList(IListFormat* format, uint32_t style) = 0;
  virtual BrmResult CreateOutlineNumberedList(IListFormat* format, uint32_t style) = 0;
  virtual BrmResult LoadExistingListFormat(IListFormat* format, uint32_t ilfo) = 0;

 protected:
  // The list overrides paragraphs use, each once, ascending.
  virtual BrmResult CountUniqueLfoEntries(DVector<unsigned short>* overrides) = 0;
  DLvc* GetCache() const { return lvc; }

 private:
  DLvc* lvc = nullptr;
  bool overridesCounted = false;
  DVector<unsigned short> overridesInUse;
  uint32_t nextOverride = 0;
  DVector<IListFormat*> customFormats;
};

}  // namespace lettrino
