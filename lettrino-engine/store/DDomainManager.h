// The current story of a document and the mapping of character positions between the document and
// its stories. Story lengths come from the file information block at every call; only the current
// story's own length is kept here.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class IFib;

class DDomainManager {
 public:
  // The block is not owned.
  explicit DDomainManager(IFib* fib);
  DDomainManager(const DDomainManager&) = delete;
  DDomainManager& operator=(const DDomainManager&) = delete;

  DomainType GetCurrentDomain() const { return domain; }
  uint32_t GetDomainSize() const { return domainSize; }
  // changed may be null.
  void SetCurrentDomain(DomainType newDomain, bool* changed);
  void DomainCP2DocumentCP(uint32_t storyCp, uint32_t* documentCp) const;
  void DocumentCP2DomainCP(uint32_t documentCp, uint32_t* storyCp, bool restrict) const;
  void RestrictOffset(uint32_t* cp, bool storyCp) const;
  // Either may be null.
  void RestrictRangeToDomain(uint32_t* start, uint32_t* end) const;
  DomainType GetDomain(uint32_t documentCp) const;
  static bool IsDisplayableDomain(DomainType type);
  uint32_t GetNextDomainOffset(DomainType type) const;
  void UpdateDomainSize(int32_t delta);
  BrmResult CheckDomainForOffset(uint32_t storyCp) const;
  // The document position where the story begins; the sum of the lengths before it.
  uint32_t StoryStart(DomainType type) const;

 private:
  uint32_t StoryLength(DomainType type) const;

  IFib* fib;
  DomainType domain = kDomainMain;
  uint32_t domainSize = 0;
};

}  // namespace lettrino
