// What an edit, undo or redo changed, per story, for the views to re-lay out and redraw: one
// long-lived message the model fills while the edit runs, broadcasts on channel 2005 and empties.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DataChange.h"
#include "package/DVector.h"
#include "package/messages/DMessage.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

class DDataChangeMessage : public DMessage {
 public:
  static constexpr uint32_t kStories = 7;
  static constexpr uint32_t kTextboxStory = 5;
  static constexpr uint32_t kHeaderTextboxStory = 6;
  // The change kind while undo or redo has not yet described a record.
  static constexpr uint32_t kKindNotDescribed = 255;

  enum Flag : uint32_t {
    kRepaginate = 0x1,
    kExtendToParagraphStart = 0x2,
    kExtendToParagraphEnd = 0x4,
    kEditsPropagated = 0x8,
    kBookmarksChanged = 0x20,
    kFromUndoRedo = 0x40,
  };

  DDataChangeMessage() : DMessage(kMessageDataChange) { InitDataChanges(); }

  uint32_t GetFlags() const { return flags; }
  void SetFlags(uint32_t value) { flags = value; }
  void AddFlags(uint32_t value) { flags |= value; }
  void RemoveFlags(uint32_t value) { flags &= ~value; }
  uint32_t GetKind() const { return kind; }
  void SetKind(uint32_t value) { kind = value; }

  BrmResult InitDataChanges();
  uint32_t GetNumChangesForDomain(uint32_t story) const;
  // True when some story holds a record.
  bool CheckEmpty() const;
  BrmResult AddDataChangeForDomain(uint32_t story, DataChange** record);
  BrmResult GetDataChangeForDomainAndIndex(uint32_t story, uint32_t index, bool create, DataChange** record);
  BrmResult GetLastDataChangeForDomain(uint32_t story, DataChange** record);
  BrmResult GetLastDataChangeForTextboxId(int32_t id, uint32_t story, DataChange** record);
  BrmResult AddFlagForDomain(uint32_t story, uint32_t flag);
  BrmResult StoreInitialSelection(uint32_t story, int32_t textboxId, uint32_t start, uint32_t end);
  BrmResult UpdateDelta(uint32_t story, int32_t textboxId, int32_t delta);
  BrmResult UpdatePostEditRangeByDelta(uint32_t story, int32_t textboxId, int32_t delta);
  BrmResult UpdatePreEditRangeByDelta(uint32_t story, int32_t delta);
  BrmResult ConditionallyCombineDataChanges(uint32_t story, uint32_t start, uint32_t end, bool* createNew,
                                            DataChange** record);
  void SortChangesForBroadcast();
  // Deletes one record of a story.
  BrmResult DeleteDataChange(uint32_t story, uint32_t index);

 protected:
  ~DDataChangeMessage() override { InitDataChanges(); }

 private:
  BrmResult InitDataChange(uint32_t story);
  // The record an update of (story, text box) addresses: in the text box story the text box's own.
  BrmResult GetRecordFor(uint32_t story, int32_t textboxId, DataChange** record);

  uint32_t flags = 0;
  uint32_t kind = 0;
  DVector<DataChange*> changes[kStories];
};

}  // namespace lettrino
