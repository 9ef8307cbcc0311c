// The return key in a list paragraph: the character properties of the paragraph's mark (which give
// its number its look) are kept for the mark the return inserts, and typing in the new paragraph
// goes on with the format the typed text had.
#include <cstring>
#include <new>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/sprm/GrpprlBuffer.h"

namespace lettrino {

namespace preserve_list_format {

// The rule's format is written in steps; a damaged page that never settles ends the rule.
constexpr int kMaxSteps = 16;

}  // namespace preserve_list_format

BrmResult DWordModel::CheckPreserveAutoNumberFormatRule(const DSelection* selection, bool* applies, char** data,
                                                        unsigned* length) {
  using namespace preserve_list_format;
  if (selection == nullptr || applies == nullptr || data == nullptr || length == nullptr) return generalErrNULLPointer;
  *applies = false;
  *data = nullptr;
  *length = 0;
  if (paragraphCache == nullptr || characterPages == nullptr) return generalErrNotInitialized;
  uint32_t paragraphEnd = 0;
  LvcEntry entry;
  BrmResult rc = paragraphCache->GetRangeByOffset(selection->Ordered().start, nullptr, &paragraphEnd, &entry);
  if (rc != NO_ERROR || !entry.InList()) return rc;
  if (paragraphEnd == 0) return wdmErrOffsetOutsideDomain;
  char* grpprl = new (std::nothrow) char[kChpxCapacity];
  if (grpprl == nullptr) return wdmErrMemoryError;
  uint32_t grpprlLength = 0;
  rc = ReadGrpprlAt(characterPages, paragraphEnd - 1, reinterpret_cast<uint8_t*>(grpprl), kChpxCapacity,
                    &grpprlLength);
  if (rc != NO_ERROR) {
    delete[] grpprl;
    return rc;
  }
  bool changed = false;
  DChpx::RemoveTrackChangesFromGrpprl(reinterpret_cast<uint8_t*>(grpprl), &grpprlLength, &changed);
  *applies = true;
  *data = grpprl;
  *length = grpprlLength;
  return NO_ERROR;
}

BrmResult DWordModel::ApplyPreserveAutoNumberFormatRule(unsigned position, char* data, unsigned length) {
  using namespace preserve_list_format;
  if (data == nullptr && length > 0) return generalErrNULLPointer;
  if (length > kChpxCapacity) return generalErrInvalidParameter;
  if (characterPages == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  uint8_t previous[kChpxCapacity];
  uint32_t previousLength = 0;
  BrmResult rc = ReadGrpprlAt(characterPages, position, previous, kChpxCapacity, &previousLength);
  bool changed = false;
  if (rc == NO_ERROR) DChpx::RemoveTrackChangesFromGrpprl(previous, &previousLength, &changed);
  uint32_t fc = 0;
  if (rc == NO_ERROR) rc = FilePositionOf(position, &fc);
  if (rc == NO_ERROR) rc = OpenFormatRecord(position, position + 1);
  bool done = false;
  for (int step = 0; rc == NO_ERROR && !done; ++step) {
    if (step == kMaxSteps) rc = wdmErrUnknown;
    if (rc == NO_ERROR)
      rc = characterPages->FormatRange(fc, fc + 2, reinterpret_cast<const uint8_t*>(data), length, previous,
                                       previousLength, &done, nullptr);
  }
  ClearDataCaches(0x4);
  if (rc == NO_ERROR) rc = characterPages->SetInsertionPointFormat(previous, previousLength, true);
  return rc;
}

}  // namespace lettrino
