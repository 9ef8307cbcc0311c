// What a part's change tracker asks of the document's journal of changes: the id and GUID of the
// change being made, the GUID the journal holds for an earlier change id, and whether a new change is
// open for parts to join when they load.
#pragma once

#include <cstdint>

namespace lanternarium {

class IXmlChangeJournal {
 public:
  // The GUID of a change id the journal does not hold.
  static constexpr uint32_t kNoChangeGuid = 0xFFFFFFFF;

  virtual ~IXmlChangeJournal() = default;
  // The id of the latest change applied to the document (0: none).
  virtual uint32_t GetActiveChangeId() const = 0;
  // The GUID of the change being made.
  virtual uint32_t GetActiveChangeGuid() const = 0;
  // The GUID of the change of that id, kNoChangeGuid when the journal has none.
  virtual uint32_t GetExistingChangeGuid(uint32_t changeId) const = 0;
  // A new change is open (a change type set, not a change loaded for undo or redo): a part loaded now
  // takes part in it.
  virtual bool IsNewChangeOpen() const = 0;
};

}  // namespace lanternarium
