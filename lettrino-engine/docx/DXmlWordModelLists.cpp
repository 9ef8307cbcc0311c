// List levels of a .docx document, from its numbering part: a list override is a w:num's numId.
#include <new>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

namespace xml_model_lists {
constexpr unsigned kListLevels = 9;
}  // namespace xml_model_lists

// The text is a new array (released with delete[]) of length + 1 units ending with 0.
BrmResult DXmlWordModel::GetFullLevelData(unsigned listOverride, unsigned level, wdLVLF* lvlf, uint16_t** text,
                                          uint16_t* textLength, bool* startOverridden) {
  if (lvlf == nullptr) return generalErrNULLPointer;
  if (numbersPart == nullptr) return generalErrNotInitialized;
  if (level >= xml_model_lists::kListLevels) return generalErrInvalidParameter;
  const uint16_t* cached = nullptr;
  uint16_t length = 0;
  uint8_t overridden = 0;
  const BrmResult rc = numbersPart->GetNumberDefinition(listOverride, level, &cached, &length, lvlf, &overridden);
  if (rc != NO_ERROR) return rc;
  if (text != nullptr) {
    *text = new (std::nothrow) uint16_t[length + 1u];
    if (*text == nullptr) return wdmErrMemoryError;
    for (uint16_t i = 0; i < length; ++i) (*text)[i] = cached[i];
    (*text)[length] = 0;
  }
  if (textLength != nullptr) *textLength = length;
  if (startOverridden != nullptr) *startOverridden = overridden != 0;
  return NO_ERROR;
}

BrmResult DXmlWordModel::GetBasicLevelData(unsigned listOverride, unsigned level, BasicAutoNumberData* data) {
  if (data == nullptr) return generalErrNULLPointer;
  wdLVLF lvlf;
  bool overridden = false;
  const BrmResult rc = GetFullLevelData(listOverride, level, &lvlf, nullptr, nullptr, &overridden);
  if (rc != NO_ERROR) return rc;
  data->startValue = lvlf.startValue;
  data->numberFormat = lvlf.numberFormat;
  data->flags = lvlf.flags;
  data->restartWord = lvlf.restartLimit;
  data->startOverridden = overridden;
  return NO_ERROR;
}

// The level after which the numbering restarts, as the level's w:lvlRestart gives it.
BrmResult DXmlWordModel::GetRestartAfterLevel(unsigned level, const BasicAutoNumberData& data, unsigned* restartAfter) {
  (void)level;
  if (restartAfter == nullptr) return generalErrNULLPointer;
  *restartAfter = data.restartWord & 0x0F;
  return NO_ERROR;
}

// The number takes the format of its paragraph's mark, then the level's run properties.
BrmResult DXmlWordModel::GetAutoNumberCharacterFormat(DomainType story, unsigned cp, unsigned listOverride,
                                                      unsigned level, wdSmallCHP* chp) {
  if (chp == nullptr) return generalErrNULLPointer;
  BrmResult rc = GetParagraphMarkFormat(story, cp, chp);
  if (rc != NO_ERROR) return rc;
  if (numbersPart == nullptr || level >= xml_model_lists::kListLevels) return NO_ERROR;
  wdSmallCHP number = *chp;
  // A level the numbering part cannot give leaves the mark's format.
  if (numbersPart->ApplyNumberCharFormat(listOverride, level, &number) == NO_ERROR) *chp = number;
  return NO_ERROR;
}

}  // namespace lettrino
