/*
 * Reads and writes the stored form of paragraph grpprls and keeps the last runs in step with
 * typing at the end of the text. Text without a mark is covered by CoverTextWithoutMark with an
 * open run, which AddText closes before it adds the run of a mark, and RemoveLastChar shortens or
 * removes the last run. These methods first switch to the last page, because they work on the
 * current image and its run count. A count of 0 there means nothing can be extended.
 */
#include "lettrino-engine/store/fkp/DPapx.h"

#include <cstdint>
#include <cstring>

#include "lettrino-engine/store/fkp/DChpx.h"

namespace lettrino {

namespace {

constexpr BrmResult wdmErrNoParagraphPages = 0x0737031D;
constexpr uint16_t kTypedParagraphSprms[] = {0xC63F, 0x2443, 0x244B};

}  // namespace

BrmResult DPapx::Load(const DataLoadParams* params, DStream* main, DStream* data, uint32_t) {
  return DPx::Load(params, main, data, kParagraphKind);
}

bool DPapx::LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const {
  // Bytes up to 510 may belong to a grpprl, as 511 holds crun.
  if (offset + 1 > kPageSize - 1) return false;
  const uint32_t words = page[offset];
  if (words != 0) {
    *at = offset + 1;
    *length = 2 * words - 1;
  } else {
    // The even form has a second length byte, which must itself lie before crun. A first byte of 3
    // means 5 bytes from offset + 1; the bytes 0 and 2 mean 4 bytes from offset + 2.
    if (offset + 2 > kPageSize - 1) return false;
    *at = offset + 2;
    *length = 2u * page[offset + 1];
  }
  return *at + *length <= kPageSize - 1;
}

void DPapx::WriteStored(uint8_t* page, uint32_t offset, uint32_t length, const uint8_t* grpprl) const {
  // Offset 0 means a run without a grpprl, so nothing is written there, nor anything that would
  // run into crun.
  if (offset == 0 || uint64_t{offset} + StoredSize(length) > kPageSize - 1) return;
  uint32_t at = offset + 1;
  if (length % 2 != 0) {
    page[offset] = static_cast<uint8_t>((length + 1) / 2);
  } else {
    page[offset] = 0;
    page[offset + 1] = static_cast<uint8_t>(length / 2);
    at = offset + 2;
  }
  if (length > 0) std::memcpy(page + at, grpprl, length);
}

bool DPapx::HasRoomForRun(uint32_t available, bool newGrpprl, uint32_t length) const {
  // A run takes 4 bytes of boundary and 13 of descriptor, 17 in all. A new grpprl adds its length
  // and up to 2 length bytes, hence 19.
  return available >= (newGrpprl ? length + 19 : 17);
}

BrmResult DPapx::CreateDefaultData(DStream*, DStream*) { return wdmErrNoParagraphPages; }

void DPapx::FilterGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed) const {
  RemoveSprms(kTypedParagraphSprms, sizeof kTypedParagraphSprms / sizeof kTypedParagraphSprms[0], grpprl, length,
              true, changed);
}

BrmResult DPapx::AppendText(uint32_t, uint32_t) { return NO_ERROR; }

BrmResult DPapx::FormatParagraph(uint32_t position, const uint8_t* newGrpprl, uint32_t newLength,
                                 const uint8_t* oldGrpprl, uint32_t oldLength, bool* done) {
  uint32_t run = 0;
  BrmResult result = SwitchFkpToOffset(position, &run);
  if (result != NO_ERROR) return result;
  // The range is exactly the run found, so FormatRange has no part of a run to split off.
  const uint32_t start = RunBoundary(run);
  const uint32_t end = RunBoundary(run + 1);
  return FormatRange(start, end, newGrpprl, newLength, oldGrpprl, oldLength, done, nullptr);
}

// Only the end is given because a run starts at the boundary before it. On a full page the new
// page's first run starts at that same boundary, which leaves no gap.
BrmResult DPapx::AddBareRun(uint32_t end) {
  BrmResult result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  if (HasRoomForRun(GetFkpSizeAvailable(), false, 0)) return AddFinalFkpEntry(end, 0, nullptr, 0);
  return CreateNewFkpAndPopulate(kNotSet, RunBoundary(GetFkpEntryCount()), end, 0, nullptr);
}

BrmResult DPapx::CoverGapBefore(uint32_t start) {
  BrmResult result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t count = GetFkpEntryCount();
  if (count == 0 || RunBoundary(count) >= start) return NO_ERROR;
  return AddBareRun(start);
}

// Characters are 2 bytes here. The sum is made in 64 bits so that a start near the top of the
// range can't wrap and match by chance.
bool DPapx::EndsInOpenRun(uint32_t count, uint32_t start) const {
  return count != 0 && uint64_t{RunBoundary(count)} == uint64_t{start} + 2 && DescriptorOffset(count - 1) == 0;
}

BrmResult DPapx::CoverTextWithoutMark(uint32_t start, uint32_t end) {
  if (end < start || end > UINT32_MAX - 2) return generalErrInvalidParameter;
  BrmResult result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t count = GetFkpEntryCount();
  if (count == 0) return NO_ERROR;
  // Text [1000, 1010) left a run ending at 1012; for [1010, 1016) that end is start + 2, so the
  // run grows to 1018.
  if (EndsInOpenRun(count, start)) return MoveLastRunEnd(end + 2);
  result = CoverGapBefore(start);
  return result == NO_ERROR ? AddBareRun(end + 2) : result;
}

BrmResult DPapx::CloseOpenRun(uint32_t start, bool* closed) {
  *closed = false;
  BrmResult result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t count = GetFkpEntryCount();
  if (!EndsInOpenRun(count, start)) return NO_ERROR;
  *closed = true;
  // RemoveLastRunLogged needs a run before the last one, so a sole run is cut back to start
  // instead.
  if (count == 1 && bteCount < 2) return MoveLastRunEnd(start);
  return RemoveLastRunLogged();
}

BrmResult DPapx::AddText(uint32_t start, uint32_t end, uint32_t reference) {
  bool closed = false;
  BrmResult result = CloseOpenRun(start, &closed);
  // After an open run was closed no bare run is added, since the mark's own run is to cover that
  // stretch.
  if (result == NO_ERROR && !closed && start < end) result = CoverGapBefore(start);
  return result == NO_ERROR ? DPx::AddText(start, end, reference) : result;
}

BrmResult DPapx::RemoveLastChar(uint32_t position) {
  if (position > UINT32_MAX - 4) return generalErrInvalidParameter;
  BrmResult result = SwitchToLastPage(nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t count = GetFkpEntryCount();
  if (count == 0) return NO_ERROR;
  const uint32_t end = RunBoundary(count);
  // The last run ends one character past position after a mark, or two when it is an open run.
  // Another end means the run does not belong to the removed character.
  if (end != position + 2 && end != position + 4) return NO_ERROR;
  // The run still has text before position and must end at position + 2. For position 1010, an
  // open run [1000, 1014) is cut to 1012, while an end of 1012 already fits.
  if (RunBoundary(count - 1) < position) return end == position + 2 ? NO_ERROR : MoveLastRunEnd(position + 2);
  if (count == 1 && bteCount < 2) return MoveLastRunEnd(position);
  return RemoveLastRunLogged();
}

}  // namespace lettrino
