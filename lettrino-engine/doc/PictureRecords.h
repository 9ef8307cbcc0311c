// The records that lead to a picture's bytes in a Word 97-2003 document: the picture header an inline
// picture's character points at in the "Data" stream, and the picture record (blip) whose header
// word says the picture's format and how its bytes are stored. Pure reads over bytes already in
// memory, through the bounds-checked byte view.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lettrino {

// The picture header of an inline picture (68 bytes, little-endian).
struct wdPICF {
  static constexpr uint32_t kSize = 68;
  static constexpr uint32_t kBlockSize = 14;
  int32_t lcb = 0;        // the whole picture: header and records
  uint16_t cbHeader = 0;  // this header
  int16_t mm = 0;
  int16_t xExt = 0;
  int16_t yExt = 0;
  int16_t hMF = 0;
  uint8_t block[kBlockSize] = {};
  int16_t dxaGoal = 0;
  int16_t dyaGoal = 0;
  uint16_t mx = 0;  // horizontal scale, per mille
  uint16_t my = 0;
  int16_t dxaCropLeft = 0;
  int16_t dyaCropTop = 0;
  int16_t dxaCropRight = 0;
  int16_t dyaCropBottom = 0;
  int16_t dxaOrigin = 0;
  int16_t dyaOrigin = 0;
};

// The header's fields from size bytes; false when fewer than wdPICF::kSize are given.
bool ReadPicf(const uint8_t* bytes, size_t size, wdPICF* picf);

// The records that follow the header: lcb - cbHeader bytes, or 0 when lcb is below cbHeader (a
// damaged header holds no records).
uint32_t PicfRecordBytes(const wdPICF& picf);

// The picture's size in twips as the page shows it: the goal size less the crops (a negative crop
// adds a margin), scaled by mx and my (per mille); never below 0.
void PicfScaledSize(const wdPICF& picf, int32_t* width, int32_t* height);

// What a blip's header word says about the bytes behind it.
struct BlipFormat {
  uint32_t kind = 0;        // a GraphicType kind
  bool compressed = false;  // a metafile: zlib data behind its header unless its compression byte says not
  bool twoIds = false;      // the record holds two 16-byte identifiers
  // The bytes between the record's length and the picture's bytes: identifiers and the metafile
  // header or the bitmap's tag byte (50, 66, 17 or 33); 0 for a kind without a known layout.
  uint32_t prefix = 0;
};

// The blip's format from its header word (version and instance in the low 16 bits, type above).
// A type outside the known formats is no picture (kind 0), except for an inline picture whose header
// marks it as stored uncompressed (kind 7); picf is null for a floating picture.
BlipFormat ClassifyBlip(uint32_t headerWord, const wdPICF* picf);

// A metafile's header behind its identifiers: the size of the metafile once inflated (at offset 0 of
// the header) and the compression byte (offset 32; 0 deflate, 0xFE stored as is).
constexpr uint32_t kBlipMetafileHeaderSize = 34;
constexpr uint8_t kBlipMetafileStored = 0xFE;

// A picture inflated past this size is refused: its bytes stop with an error and the lookup gives no
// picture.
constexpr uint32_t kPictureInflateLimit = 64u << 20;

}  // namespace lettrino
