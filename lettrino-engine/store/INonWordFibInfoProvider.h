// The data ranges of the engine's own structures that the Word block does not store (the tracked
// insertions and deletions), as the save state keeps them across a suspension.
#pragma once

#include <cstdint>

namespace lettrino {

class INonWordFibInfoProvider {
 public:
  enum NonWordPlexTypes : uint32_t {
    kTrackInsertions = 0,  // data kind 96
    kTrackDeletions = 1,   // data kind 97
  };

  virtual uint32_t GetDataPos(NonWordPlexTypes type) = 0;
  virtual uint32_t GetDataLength(NonWordPlexTypes type) = 0;
  virtual void SetDataPos(NonWordPlexTypes type, uint32_t value) = 0;
  virtual void SetDataLength(NonWordPlexTypes type, uint32_t value) = 0;

 protected:
  ~INonWordFibInfoProvider() = default;
};

}  // namespace lettrino
