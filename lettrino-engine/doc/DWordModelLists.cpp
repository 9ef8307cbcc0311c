// The list levels of the binary model, from its list tables, and the character format of a list
// number.
#include <memory>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

BrmResult DWordModel::GetFullLevelData(unsigned listOverride, unsigned level, wdLVLF* lvlf, uint16_t** text,
                                       uint16_t* textLength, bool* startOverridden) {
  if (lvlf == nullptr) return generalErrNULLPointer;
  if (listLevels == nullptr) return generalErrNotInitialized;
  if (level >= lists::kListLevels) return generalErrInvalidParameter;
  return listLevels->GetFullLevelData(listOverride, level, lvlf, nullptr, nullptr, text, textLength, startOverridden);
}

BrmResult DWordModel::GetBasicLevelData(unsigned listOverride, unsigned level, BasicAutoNumberData* data) {
  if (data == nullptr) return generalErrNULLPointer;
  if (listLevels == nullptr) return generalErrNotInitialized;
  if (level >= lists::kListLevels) return generalErrInvalidParameter;
  return listLevels->GetBasicLevelData(listOverride, level, data);
}

BrmResult DWordModel::GetRestartAfterLevel(unsigned level, const BasicAutoNumberData& data, unsigned* restartAfter) {
  if (restartAfter == nullptr) return generalErrNULLPointer;
  *restartAfter = DLvl::GetRestartAfterLevel(level, data);
  return NO_ERROR;
}

// A level the tables cannot give (a damaged override, a level beyond the ninth) leaves the mark's
// format: the number is still drawn, in the paragraph's own face.
BrmResult DWordModel::GetAutoNumberCharacterFormat(DomainType story, unsigned cp, unsigned listOverride,
                                                   unsigned level, wdSmallCHP* chp) {
  if (chp == nullptr) return generalErrNULLPointer;
  wdSmallCHP mark;
  const BrmResult rc = GetParagraphMarkFormat(story, cp, &mark);
  if (rc != NO_ERROR) return rc;
  *chp = mark;
  if (listLevels == nullptr || listOverride == 0 || level >= lists::kListLevels) return NO_ERROR;
  uint8_t* block = nullptr;
  uint16_t length = 0;
  if (listLevels->GetGrpprlChpx(listOverride, level, &block, &length) != NO_ERROR) return NO_ERROR;
  std::unique_ptr<uint8_t[]> owned(block);
  if (length == 0) return NO_ERROR;
  // A damaged level grpprl keeps whatever its readable sprms gave.
  ApplyGrpprl(&sprmInfo, owned.get(), length, nullptr, &mark, nullptr, nullptr);
  *chp = mark;
  return NO_ERROR;
}

}  // namespace lettrino
