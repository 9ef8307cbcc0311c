// The stories of a word document, in the order their characters follow one another.
#pragma once

#include <cstdint>

namespace lettrino {

enum DomainType : uint32_t {
  kDomainMain = 0,
  kDomainFootnote = 1,
  kDomainHeader = 2,
  kDomainComment = 3,
  kDomainEndnote = 4,
  kDomainTextbox = 5,
  kDomainHeaderTextbox = 6,
  kDomainNone = 7,
};

}  // namespace lettrino
