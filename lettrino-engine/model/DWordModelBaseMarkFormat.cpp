// The character format a list number starts from, in either document format.
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

// Takes a story position and answers with the format of its paragraph's mark. *chp is written only
// on success.
BrmResult DWordModelBase::GetParagraphMarkFormat(DomainType story, unsigned cp, wdSmallCHP* chp) {
  if (chp == nullptr) return generalErrNULLPointer;
  unsigned documentCp = 0, first = 0, end = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc == NO_ERROR) rc = GetParagraphFormat(documentCp, &first, &end, nullptr);
  if (rc != NO_ERROR) return rc;
  if (end <= first) return wdmErrFilePositionError;
  wdSmallCHP mark;
  // The mark is the paragraph's last character: for [10,20) it is read at 19.
  rc = GetCharacterFormat(end - 1, nullptr, nullptr, &mark);
  if (rc != NO_ERROR) return rc;
  // These two are not passed on to the number.
  mark.kul = 0;
  mark.flags = static_cast<uint16_t>(mark.flags & ~kChpSmallCaps);
  *chp = mark;
  return NO_ERROR;
}

}  // namespace lettrino
