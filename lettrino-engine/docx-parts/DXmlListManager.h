// The list manager of a word package: predefined list formats and the distinct lists the document's
// paragraphs use, as DXmlListFormat objects over the numbering, styles and fonts parts (not owned).
#pragma once

#include <cstdint>

#include "lettrino-engine/store/lists/DListManagerBase.h"

namespace lettrino {

class DXmlFontsPart;
class DXmlNumbersPart;
class DXmlStylesPart;

class DXmlListManager : public DListManagerBase {
 public:
  DXmlListManager() = default;
  ~DXmlListManager() override = default;

  using DListManagerBase::Init;
  BrmResult Init(DLvc* cache, DXmlNumbersPart* numbersPart, DXmlStylesPart* stylesPart, DXmlFontsPart* fontsPart);

  IListFormat* CreateListFormat() override;
  BrmResult CreateNumberedList(IListFormat* format, uint32_t variant) override;
  BrmResult CreateBulletedList(IListFormat* format, uint32_t variant) override;
  BrmResult CreateOutlineNumberedList(IListFormat* format, uint32_t variant) override;
  BrmResult LoadExistingListFormat(IListFormat* format, uint32_t numId) override;

 protected:
  // The numIds paragraphs use, from the paragraph-level cache; without one, every list of the part.
  BrmResult CountUniqueLfoEntries(DList<unsigned short>* overrides) override;

 private:
  DXmlNumbersPart* numbers = nullptr;
  DXmlStylesPart* styles = nullptr;
  DXmlFontsPart* fonts = nullptr;
};

}  // namespace lettrino
