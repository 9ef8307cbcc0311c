// The line break a plain-text document is written back with.
#pragma once

#include <cstdint>

enum LineEndingType : uint32_t {
  kLineEndingLf = 1,    // a lone line feed
  kLineEndingCr = 2,    // a carriage return not followed by a line feed
  kLineEndingCrLf = 3,  // carriage return and line feed
};
