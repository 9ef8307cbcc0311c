// Single facts picked out of grpprls: a run's revision marks, the sprms a reformat must keep, and a
// paragraph's list.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

constexpr uint32_t kNoRevisionAuthor = 0x7FFE7FFE;

struct ChpxRevisions {
  uint32_t insertAuthor = kNoRevisionAuthor;
  uint32_t deleteAuthor = kNoRevisionAuthor;
  uint32_t propertyAuthor = kNoRevisionAuthor;
  uint32_t insertDate = 0;
  uint32_t deleteDate = 0;
};

BrmResult ScanChpxGrpprlForRevisions(const uint8_t* grpprl, unsigned length, ChpxRevisions* revisions);

// The revision sprms, and the picture sprms when the grpprl places a picture, in their order; a
// 0x2A83 keeps everything up to and including it. out needs room for length bytes.
BrmResult ExtractPicAndTrackChangesSprms(const uint8_t* grpprl, unsigned length, uint8_t* out, unsigned* outLength);

// The list override and level of a paragraph grpprl given without its istd; both 0 when the list is
// not valid.
BrmResult GetAutoListSprm(ISprmInfoProvider* provider, const uint8_t* grpprl, unsigned length, unsigned* ilfo,
                          unsigned* ilvl);

}  // namespace lettrino
