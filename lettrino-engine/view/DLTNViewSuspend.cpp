// The document view's suspend record.
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/view/DLTNView.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace view_suspend {

// The smallest record a pagination can have: its layout kind and the seven settings words.
constexpr uint32_t kSmallestPaginationRecord = 8 * 4;

}  // namespace view_suspend

// Writes nine words and then each pagination's own record. The first failure is kept in result and
// turns the remaining writes into no-ops.
BrmResult DLTNView::SerializeOut(VFile* file, uint32_t offset) const {
  if (file == nullptr) return wpViewErrInvalidParam;
  BrmResult result = file->Seek(offset);
  // SerializeIn reads these by index, so the order and number of words must change in both places
  // together. The pagination count comes last, just before the records it counts.
  const uint32_t words[] = {anchorStart,
                            anchorEnd,
                            pointerUnit,
                            static_cast<uint32_t>(pointerDownX),
                            static_cast<uint32_t>(pointerDownY),
                            static_cast<uint32_t>(goalX),
                            anchorTableLevel,
                            caretAtLineEnd ? 1u : 0u,
                            paginations.GetCount()};
  for (uint32_t word : words) {
    if (result == NO_ERROR) result = file->WriteUInt32(word);
  }
  for (unsigned i = 0; result == NO_ERROR && i < paginations.GetCount(); ++i) result = paginations[i]->SerializeOut(file);
  return result;
}

BrmResult DLTNView::SerializeIn(VFile* file, uint32_t offset) {
  if (file == nullptr) return wpViewErrInvalidParam;
  BrmResult result = file->Seek(offset);
  uint32_t words[9] = {};
  for (uint32_t& word : words) {
    if (result == NO_ERROR) result = file->ReadUInt32(&word);
  }
  // The fields are assigned after all nine words have been read, so a record that is cut short
  // leaves them untouched.
  if (result != NO_ERROR) return result;
  anchorStart = words[0];
  anchorEnd = words[1];
  pointerUnit = words[2];
  pointerDownX = static_cast<int32_t>(words[3]);
  pointerDownY = static_cast<int32_t>(words[4]);
  goalX = static_cast<int32_t>(words[5]);
  anchorTableLevel = words[6];
  caretAtLineEnd = words[7] != 0;
  const uint32_t count = words[8];
  unsigned size = 0, position = 0;
  result = file->GetFileSize(&size);
  if (result == NO_ERROR) result = file->Tell(&position);
  if (result != NO_ERROR) return result;
  // Limits the count by the bytes left before anything is created: 100 bytes allow at most 3
  // records of 32. Testing position first keeps the subtraction from wrapping, and dividing avoids
  // an overflow in count times 32.
  if (position > size || count > (size - position) / view_suspend::kSmallestPaginationRecord) return wpViewErrInvalidParam;
  // Paginations present before the call are kept; the cleanup below releases the newest ones until
  // this count is reached again.
  const unsigned before = paginations.GetCount();
  for (uint32_t i = 0; result == NO_ERROR && i < count; ++i) {
    uint32_t kind = 0;
    ltn_pagination_settings settings{};
    DPagination* pagination = nullptr;
    result = DPagination::SerializeInLayoutKind(file, &kind);
    if (result == NO_ERROR) result = DPagination::SerializeInPaginationSettings(file, &settings);
    // The settings are read first because creating the pagination needs them; the new object then
    // reads the rest of its own record.
    if (result == NO_ERROR) result = CreateWordWrapPagination(nullptr, settings, kUnset, nullptr, &pagination);
    if (result == NO_ERROR) result = pagination->SerializeIn(file);
  }
  // A damaged record leaves no half-restored view behind.
  while (result != NO_ERROR && paginations.GetCount() > before) {
    DPagination* last = paginations[paginations.GetCount() - 1];
    ReleasePagination(&last);
  }
  return result;
}

}  // namespace lettrino
