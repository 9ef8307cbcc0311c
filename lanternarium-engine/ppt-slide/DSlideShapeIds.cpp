/*
 * Collects the shape ids stored in a stretch of PowerPoint records and writes new ones over them
 * in place. A walk with rewrite off fills ids, CreateNewShapeIDArray then builds replacements
 * parallel to it, and a walk with rewrite on swaps a stored id found in ids for the replacement at
 * the same index. The rewriting walk also tallies the pictures of picture frames, which
 * UpdatePicRefs hands to the picture list. UpdateShapeList belongs after the rewriting walk,
 * because it empties the replacements that walk needs.
 */
#include "lanternarium-engine/ppt-slide/DSlideShapeIds.h"

#include <vector>

#include "lanternarium-engine/model/ModelRecords.h"
#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"
#include "lanternarium-engine/ppt/DPowerPointPictures.h"
#include "lanternarium-engine/ppt/PptRecord.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"

namespace lanternarium {
namespace {

constexpr uint16_t kRecordVisualShapeAtom = 0x2AFB;
constexpr uint16_t kRecordBuildAtom = 0x2B03;
constexpr uint16_t kPropPib = 0x0104;
constexpr uint16_t kPropFillBlip = 0x0186;

// Types whose children can lead to shape ids. The visitor also asks for a container header, so an
// atom of such a type is skipped.
bool WalkedInto(uint16_t type) {
  switch (type) {
    case kRecordSlide:
    case kRecordDrawing:
    case kRecordProgTags:
    case kRecordProgBinaryTag:
    case kRecordBinaryTagDataBlob:
    case 0x2B02:
    case 0x2B04:
    case 0x2B06:
    case 0x2B08:
    case kArtClientTextbox:
    case 0xF13C:
    case 0xF144:
      return true;
    default:
      return (type >= kArtDgContainer && type <= kArtSolverContainer) || (type >= 0xF12A && type <= 0xF131);
  }
}

// The body offsets of the shape ids a record holds.
std::vector<uint32_t> IdFields(uint16_t type) {
  // A connector rule holds three ids, at body bytes 4, 8 and 12, so its body needs 16 bytes for
  // all three to be visited.
  switch (type) {
    case kArtFSP: return {0};
    case kRecordVisualShapeAtom:
    case kRecordBuildAtom: return {8};
    case kArtConnectorRule: return {4, 8, 12};
    case kArtArcRule:
    case kArtCalloutRule: return {4};
    default: return {};
  }
}

}  // namespace

BrmResult DSlideShapeIds::ParseSlideContainerForShapeInfo(VFile* stream, uint32_t streamSize, uint32_t position,
                                                          uint32_t length, bool rewrite) {
  if (stream == nullptr) return generalErrInvalidParameter;
  const PptRecordWalker walker(stream, streamSize, nullptr);
  // Carried from one visited record to the next: the FSP gives the type that the OPT of the same
  // shape is judged by.
  uint16_t shapeType = 0;
  const auto visit = [&](const PptRecord& record, WalkStep* step) {
    const PptRecordHeader& header = record.header;
    *step = WalkedInto(header.type) && header.IsContainer() ? WalkStep::kDescend : WalkStep::kSkip;
    // Each shape container starts without a type, so a shape lacking an FSP does not pass for the
    // picture frame before it.
    if (header.type == kArtSpContainer) shapeType = 0;
    if (header.type == kArtFSP) shapeType = header.Instance();
    if (rewrite && header.type == kArtOPT && shapeType == kShapeTypePictureFrame) {
      const BrmResult rc = AddPicInfoToUpdate(stream, record.offset, header.length, header.Instance());
      if (rc != NO_ERROR) return rc;
    }
    for (uint32_t field : IdFields(header.type)) {
      // A short record loses just the fields that do not fit: a connector rule of 10 body bytes
      // yields the id at 4 but not those at 8 and 12.
      if (header.length < field + 4) continue;
      const BrmResult rc = VisitIdField(stream, record.offset + kRecordHeaderSize + field, rewrite);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  };
  if (length == kNone) return walker.WalkRecord(position, visit);
  uint64_t consumed = 0;
  // Each turn walks one record with its children and moves on by header and body, so a body of 40
  // bytes consumes 48. Only the start of a record is tested against length; the last one may reach
  // beyond it.
  while (consumed < length) {
    const uint64_t at = uint64_t(position) + consumed;
    PptRecordHeader header;
    // The sum is 64 bits wide, so a position near 4 GB cannot wrap round and pass this test.
    if (at + kRecordHeaderSize > streamSize) return oleErrCorruptFile;
    BrmResult rc = ReadRecordHeader(stream, static_cast<uint32_t>(at), &header);
    if (rc == NO_ERROR) rc = walker.WalkRecord(static_cast<uint32_t>(at), visit);
    if (rc != NO_ERROR) return rc;
    consumed += kRecordHeaderSize + uint64_t(header.length);
  }
  return NO_ERROR;
}

BrmResult DSlideShapeIds::VisitIdField(VFile* stream, uint32_t position, bool rewrite) {
  if (rewrite) return EnsureUniqueShapeID(stream, position);
  uint8_t bytes[4];
  const BrmResult rc = ReadBytesAt(stream, position, bytes, sizeof bytes);
  return rc != NO_ERROR ? rc : AddShapeInfo(DByteView(bytes, sizeof bytes).U32(0));
}

// Keeps ids free of duplicates, as rules name shapes that have an FSP of their own. One id thus
// has one index and one replacement.
BrmResult DSlideShapeIds::AddShapeInfo(uint32_t id) {
  for (unsigned k = 0; k < ids.GetCount(); ++k)
    if (ids[k] == id) return NO_ERROR;
  return ids.AddItem(id) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
}

// Stops at the first match and writes once, so old and new ids may overlap: with ids 5, 6 and
// replacements 6, 7 a stored 5 becomes 6 and not 7. An id that was not collected stays as it is.
BrmResult DSlideShapeIds::EnsureUniqueShapeID(VFile* stream, uint32_t position) {
  uint8_t bytes[4];
  BrmResult rc = ReadBytesAt(stream, position, bytes, sizeof bytes);
  if (rc != NO_ERROR) return rc;
  DByteWriter field(bytes, sizeof bytes);
  const uint32_t id = field.U32(0);
  for (unsigned k = 0; k < ids.GetCount() && k < replacements.GetCount(); ++k) {
    if (ids[k] != id) continue;
    field.Put32(0, replacements[k]);
    // Reading the id moved the stream on, so it must go back before the write.
    rc = stream->Seek(position);
    unsigned written = 0;
    if (rc == NO_ERROR) rc = stream->Write(sizeof bytes, bytes, &written);
    return rc == NO_ERROR && written != sizeof bytes ? vfileErrEOF : rc;
  }
  return NO_ERROR;
}

BrmResult DSlideShapeIds::AddPicInfoToUpdate(VFile* stream, uint32_t position, uint32_t length, uint16_t entries) {
  // A property entry takes 6 bytes, a 16-bit id and a 32-bit value. The entry count is cut to the
  // record's length, so a count too large for the body does not read into the next record.
  const uint64_t tableBytes = uint64_t(entries) * 6 < length ? uint64_t(entries) * 6 : length;
  std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
  BrmResult rc = ReadBytesAt(stream, position + kRecordHeaderSize, table.data(), static_cast<uint32_t>(table.size()));
  if (rc != NO_ERROR) return rc;
  const DByteView view(table.data(), table.size());
  uint32_t pib = 0, fillBlip = 0;
  for (size_t at = 0; view.Has(at, 6); at += 6) {
    // The top two bits are flags and not part of the id: 0x4104 is taken as 0x0104.
    const uint16_t id = view.U16(at) & 0x3FFF;
    if (id == kPropPib) pib = view.U32(at + 2);
    if (id == kPropFillBlip) fillBlip = view.U32(at + 2);
  }
  // The picture property goes before the fill picture. Both count from 1 with 0 for none, so a
  // value of 3 is tallied as picture 2.
  const uint32_t blip = pib != 0 ? pib : fillBlip;
  if (blip == 0) return NO_ERROR;
  for (unsigned k = 0; k < pictures.GetCount(); ++k) {
    if (pictures[k].picture != blip - 1) continue;
    ++pictures[k].references;
    return NO_ERROR;
  }
  return pictures.AddItem({blip - 1, 1}) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
}

BrmResult DSlideShapeIds::NeedsToFixShapeData(bool* fix) const {
  if (fix == nullptr) return generalErrInvalidParameter;
  if (ids.GetCount() > 0) *fix = true;
  return NO_ERROR;
}

// Gives 0 when no ids were collected.
BrmResult DSlideShapeIds::GetMaxShapeID(uint32_t* id) const {
  if (id == nullptr) return generalErrInvalidParameter;
  *id = 0;
  for (unsigned k = 0; k < ids.GetCount(); ++k)
    if (ids[k] > *id) *id = ids[k];
  return NO_ERROR;
}

// Keeps the order of ids, since the two arrays are matched by index: three ids with first 1025 get
// 1025, 1026 and 1027.
BrmResult DSlideShapeIds::CreateNewShapeIDArray(uint32_t first) {
  replacements.Reset();
  for (unsigned k = 0; k < ids.GetCount(); ++k)
    if (replacements.AddItem(first + k) != NO_ERROR) return ssdmErrMemoryError;
  return NO_ERROR;
}

BrmResult DSlideShapeIds::UpdateShapeList() {
  for (unsigned k = 0; k < ids.GetCount() && k < replacements.GetCount(); ++k) ids[k] = replacements[k];
  replacements.Reset();
  return NO_ERROR;
}

BrmResult DSlideShapeIds::GetPicRefUpdateCount(uint32_t* count) const {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = pictures.GetCount();
  return NO_ERROR;
}

BrmResult DSlideShapeIds::UpdatePicRefs(DPowerPointPictures* list) const {
  if (list == nullptr) return generalErrInvalidParameter;
  // Entries ahead of a failing one have already been passed on and are not taken back.
  for (unsigned k = 0; k < pictures.GetCount(); ++k) {
    const BrmResult rc = list->AddReferences(pictures[k].picture, pictures[k].references);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult DSlideShapeIds::GetPicBlipInfo(uint32_t index, uint32_t* picture, uint32_t* references) const {
  if (picture == nullptr || references == nullptr || index >= pictures.GetCount()) return generalErrInvalidParameter;
  *picture = pictures[index].picture;
  *references = pictures[index].references;
  return NO_ERROR;
}

}  // namespace lanternarium
