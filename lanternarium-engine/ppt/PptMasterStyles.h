// The master text styles of a .ppt document: the decoders of TextMasterStyleAtom and
// TextMasterStyle9Atom bodies, and the cache of the five indent levels of one text type, loaded with
// the inheritance between text types (centred body, half and quarter body from body; centred title
// from title).
//
// Exceptions are read in the published layout (one paragraph layout for every level; character
// fields up to the complex-script font), which consumes the master style atoms of real documents
// exactly to their ends. A body with more than five levels is read to its end with the surplus levels
// dropped; tab stops beyond 32 are passed over.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

constexpr unsigned kMasterTextTypes = 9;
constexpr unsigned kMasterStyleLevels = 5;

// The colour word (see SlideColorScheme.h) of a text colour as runs and master styles store it: index
// byte 0x00-0x07 names that scheme colour (0x08000000 | index, its red, green and blue bytes unused);
// 0xFE, and any other index byte, leaves the word as it is (0xFE: the plain colour of the low bytes).
uint32_t TextColourWord(uint32_t stored);

// One paragraph exception at data; the bytes it takes (all that are left when it runs past them).
uint32_t ParseTxMasterStyleParaProps(const uint8_t* data, uint32_t bytesLeft, PowerPointParaFormat* format);
// One character exception.
uint32_t ParseTxMasterStyleCharProps(const uint8_t* data, uint32_t bytesLeft, PowerPointCharFormat* format);

// A whole TextMasterStyleAtom body of the text type over the five levels given; the bytes it took.
uint32_t DecodeTxMasterStyleBody(const uint8_t* body, uint32_t size, uint16_t textType,
                                 PowerPointParaFormat paras[kMasterStyleLevels],
                                 PowerPointCharFormat chars[kMasterStyleLevels]);
// A TextMasterStyle9Atom body: a level count of 1 to 5, then each level's extended paragraph
// exception and its 4-byte character part; reading stops at the end of the body.
void DecodeTxMasterStyle9Body(const uint8_t* body, uint32_t size, PowerPointExtendedParaFormat levels[kMasterStyleLevels]);

class PptMasterStyleCache {
 public:
  // Fills the cache for the text type from the atoms at the positions (0 = none) in the stream.
  BrmResult Load(VFile* stream, const uint32_t styles[kMasterTextTypes], const uint32_t extended[kMasterTextTypes],
                 uint16_t textType);
  // Text type over 8 or level over 4: ssdmErrInvalidStyleIndex, nothing copied.
  BrmResult GetPara(VFile* stream, const uint32_t styles[kMasterTextTypes],
                    const uint32_t extended[kMasterTextTypes], uint16_t textType, uint16_t level,
                    PowerPointParaFormat* out);
  BrmResult GetChar(VFile* stream, const uint32_t styles[kMasterTextTypes],
                    const uint32_t extended[kMasterTextTypes], uint16_t textType, uint16_t level,
                    PowerPointCharFormat* out);
  BrmResult GetExtended(VFile* stream, const uint32_t styles[kMasterTextTypes],
                        const uint32_t extended[kMasterTextTypes], uint16_t textType, uint16_t level,
                        PowerPointExtendedParaFormat* out);
  // Forgets what was loaded (a new document, or its stream changed).
  void Reset();

 private:
  BrmResult ParseStyleAtom(VFile* stream, uint32_t offset, uint16_t textType);
  BrmResult ParseExtendedAtom(VFile* stream, uint32_t offset);

  PowerPointParaFormat paras[kMasterStyleLevels] = {};
  PowerPointCharFormat chars[kMasterStyleLevels] = {};
  PowerPointExtendedParaFormat extendedLevels[kMasterStyleLevels] = {};
  uint32_t loadedStyle = 0;
  uint32_t loadedExtended = 0;
};

}  // namespace lanternarium
