// What a list format needs of the document model: formats filled from grpprls, and grpprls written
// from formats.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

class DCharFormat;
class DParaFormat;

class IListInfoProvider {
 public:
  // An empty grpprl gives the defaults.
  virtual BrmResult CreateParaFormat(const uint8_t* grpprl, uint32_t length, DParaFormat* format) = 0;
  virtual BrmResult CreateCharFormat(const uint8_t* grpprl, uint32_t length, DCharFormat* format) = 0;
  // The sprms of the format's set attributes into buffer (488 bytes for paragraphs, 255 for
  // characters), and their length.
  virtual BrmResult CreateChpx(const DCharFormat* format, uint8_t* buffer, uint32_t* length) = 0;
  virtual BrmResult CreatePapx(const DParaFormat* format, uint8_t* buffer, uint32_t* length) = 0;

 protected:
  virtual ~IListInfoProvider() = default;
};

}  // namespace lettrino
