// The list manager of the Word 97-2003 model: predefined formats built with the model's info
// provider, custom formats read from the document's list tables.
//
// The overrides in use come from the paragraph-level cache once it is bound; until then the manager
// takes the overrides it was given (SetUsedOverrides), or else every override of the document.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/DListManagerBase.h"

namespace lettrino {

class DLfo;
class DLst;
class DLvl;
class IListInfoProvider;

class DListManagerWord : public DListManagerBase {
 public:
  DListManagerWord() = default;
  ~DListManagerWord() override = default;

  using DListManagerBase::Init;
  void Init(DLfo* overrides, DLst* definitions, DLvl* levels, DLvc* cache, IListInfoProvider* provider);
  // The 1-based list overrides that paragraphs use, in any order, repeats allowed.
  BrmResult SetUsedOverrides(const uint16_t* ilfos, uint32_t count);

  IListFormat* CreateListFormat() override;
  BrmResult CreateNumberedList(IListFormat* format, uint32_t style) override;
  BrmResult CreateBulletedList(IListFormat* format, uint32_t style) override;
  BrmResult CreateOutlineNumberedList(IListFormat* format, uint32_t style) override;
  BrmResult LoadExistingListFormat(IListFormat* format, uint32_t ilfo) override;

 protected:
  BrmResult CountUniqueLfoEntries(DVector<unsigned short>* overrides) override;

 private:
  DLfo* lfo = nullptr;
  DLst* lst = nullptr;
  DLvl* lvl = nullptr;
  IListInfoProvider* provider = nullptr;
  bool overridesGiven = false;
  DVector<unsigned short> givenOverrides;
};

}  // namespace lettrino
