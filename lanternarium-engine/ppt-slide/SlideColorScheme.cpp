/*
 * Finds and reads a slide's colour scheme and turns stored colour words into red, green and blue.
 * FindColorSchemeAtom gives the position that ReadColorSchemeAtom reads into the slide's own
 * scheme. GetRGB looks scheme colours up there, or in the master's scheme, which is fetched on
 * first need and then kept.
 */
#include "lanternarium-engine/ppt-slide/SlideColorScheme.h"

#include "lanternarium-engine/ppt/PptRecord.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "platform/core/DByteView.h"

namespace lanternarium {
namespace {

constexpr uint32_t kSchemeBytes = 32;
constexpr uint16_t kColorSchemeAtom = 0x07F0;
constexpr uint16_t kOwnSchemeInstance = 1;
// One past the last scheme entry, as valid indexes run from 0 to 7.
constexpr unsigned kNoIndex = 8;

// The scheme entry a colour word names, or kNoIndex for a plain colour.
unsigned SchemeIndex(uint32_t colour) {
  // 0x08000003 and 0x03000000 both name entry 3, while 0x03000001 is a plain colour. Entry 0 can
  // be named only with the high byte 0x08.
  const uint32_t high = colour >> 24;
  if (high == 0x08 && (colour & 0xFF) <= 7) return colour & 0xFF;
  if (high >= 1 && high <= 7 && (colour & 0xFFFFFF) == 0) return high;
  return kNoIndex;
}

// Red is the lowest byte: 0x00CC99 splits into red 0x99, green 0xCC and blue 0.
void Split(uint32_t rgb, uint8_t* red, uint8_t* green, uint8_t* blue) {
  *red = uint8_t(rgb);
  *green = uint8_t(rgb >> 8);
  *blue = uint8_t(rgb >> 16);
}

}  // namespace

const PowerPointColorScheme kDefaultColorScheme = {
    {0xFFFFFF, 0x000000, 0x808080, 0x000000, 0xE3E0BB, 0x993333, 0x999900, 0x00CC99}};

// Both schemes start with the defaults, so colours resolve even when no atom has been read.
DSlideColorScheme::DSlideColorScheme() : own(kDefaultColorScheme), master(kDefaultColorScheme) {}

BrmResult DSlideColorScheme::FindColorSchemeAtom(VFile* stream, uint32_t streamSize, uint32_t container,
                                                uint32_t* position) {
  if (stream == nullptr || position == nullptr) return generalErrInvalidParameter;
  *position = 0;
  const PptRecordWalker walker(stream, streamSize, nullptr);
  // Only direct children are looked at, and the first match stops the walk; a scheme nested deeper
  // is not found.
  return walker.WalkRecord(container, [position](const PptRecord& record, WalkStep* step) {
    *step = record.depth == 0 && record.header.IsContainer() ? WalkStep::kDescend : WalkStep::kSkip;
    if (record.depth == 1 && record.header.type == kColorSchemeAtom && record.header.Instance() == kOwnSchemeInstance) {
      *position = record.offset;
      *step = WalkStep::kStop;
    }
    return NO_ERROR;
  });
}

BrmResult DSlideColorScheme::ReadColorSchemeAtom(VFile* stream, uint32_t position) {
  PptRecordHeader header;
  BrmResult rc = ReadRecordHeader(stream, position, &header);
  if (rc != NO_ERROR) return rc;
  // A longer body is accepted. The bytes are all read before own is touched, so a failure leaves
  // the earlier scheme in place.
  if (header.length < kSchemeBytes) return ssdmErrBadContainerLength;
  uint8_t bytes[kSchemeBytes];
  rc = ReadBytesAt(stream, position + kRecordHeaderSize, bytes, sizeof bytes);
  if (rc != NO_ERROR) return rc;
  const DByteView view(bytes, sizeof bytes);
  for (unsigned k = 0; k < 8; ++k) own.colors[k] = view.U32(4 * k);
  return NO_ERROR;
}

void DSlideColorScheme::GetColorScheme(PowerPointColorScheme* scheme) const {
  if (scheme != nullptr) *scheme = own;
}

// Only an answer that has a master is remembered. After a failure, or when there is no master, the
// output holds the defaults and the next call asks again.
BrmResult DSlideColorScheme::LoadMasterSlideColorScheme(IMasterColorSchemeSource* source,
                                                        PowerPointColorScheme* scheme) {
  if (scheme == nullptr) return generalErrInvalidParameter;
  *scheme = master;
  if (masterLoaded || source == nullptr) return NO_ERROR;
  // Fetched into a local, so a failing source cannot leave a half-filled scheme in master.
  PowerPointColorScheme fetched = kDefaultColorScheme;
  bool hasMaster = false;
  const BrmResult rc = source->GetMasterColorScheme(&fetched, &hasMaster);
  if (rc != NO_ERROR) return rc;
  if (!hasMaster) return NO_ERROR;
  master = fetched;
  masterLoaded = true;
  *scheme = master;
  return NO_ERROR;
}

BrmResult DSlideColorScheme::GetRGB(IMasterColorSchemeSource* source, uint32_t colour, uint8_t* flag, uint8_t* red,
                                    uint8_t* green, uint8_t* blue) {
  if (flag == nullptr || red == nullptr || green == nullptr || blue == nullptr) return generalErrNULLPointer;
  const uint32_t high = colour >> 24;
  const unsigned index = high >= 0xFE ? kNoIndex : SchemeIndex(colour);
  // A plain colour needs no scheme, so the master is not asked for it. 0x02000010 gives flag 2 and
  // red 0x10.
  if (index == kNoIndex) {
    *flag = high >= 0xFE ? 0 : uint8_t(high);
    Split(colour, red, green, blue);
    return NO_ERROR;
  }
  PowerPointColorScheme scheme = own;
  BrmResult rc = NO_ERROR;
  // A failure does not end the call: the outputs are still set, from the default colours, and the
  // error is returned with them.
  if (usesMaster) rc = LoadMasterSlideColorScheme(source, &scheme);
  *flag = 0;
  Split(scheme.colors[index], red, green, blue);
  return rc;
}

}  // namespace lanternarium
