/*
 * Unpacks, copies and resets the record of a tracked change, including its author and time.
 */
#include "lettrino-engine/store/format/Revision.h"

namespace lettrino {

// From the low end the fields take 6, 5, 5, 4 and 9 bits, and the top three bits are ignored.
// Years count from 1900, so 108 gives 2008, and a dttm of 0 gives year 1900 with month and day 0.
void Revision::SetDate(uint32_t dttm) {
  minute = uint8_t(dttm & 0x3F);
  hour = uint8_t((dttm >> 6) & 0x1F);
  day = uint8_t((dttm >> 11) & 0x1F);
  month = uint8_t((dttm >> 16) & 0x0F);
  year = uint16_t(((dttm >> 20) & 0x1FF) + 1900);
}

BrmResult CopyRevision(const Revision& source, Revision* destination) {
  if (destination == nullptr) return generalErrInvalidParameter;
  if (destination == &source) return NO_ERROR;
  destination->authorIndex = source.authorIndex;
  destination->start = source.start;
  destination->length = source.length;
  destination->kind = source.kind;
  destination->minute = source.minute;
  destination->hour = source.hour;
  destination->day = source.day;
  destination->month = source.month;
  destination->year = source.year;
  // The name goes last because its copy returns a result; the numbers are already in place if it
  // fails.
  return destination->authorName.Copy(source.authorName);
}

BrmResult ClearRevision(Revision* revision) {
  if (revision == nullptr) return generalErrInvalidParameter;
  revision->authorIndex = -1;
  revision->authorName.Clear();
  revision->start = revision->length = revision->kind = 0;
  revision->minute = revision->hour = revision->day = revision->month = 0;
  revision->year = 0;
  return NO_ERROR;
}

}  // namespace lettrino
