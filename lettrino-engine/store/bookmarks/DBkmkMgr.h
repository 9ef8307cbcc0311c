// A document's bookmarks: the first-position plex, the last-position plex and the name table kept in
// step. Bookmark i is first position i, name i and last position ibkl(i). Adding, renaming and
// removing bookmarks and every text edit are logged through the three structures' change files,
// so that undo and redo give them back with the text.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/bookmarks/DBkmk.h"
#include "lettrino-engine/store/strings/DSttbfBkmk.h"

class VString;

namespace lettrino {

class DDomainManager;
class ITextBoxBoundsHelper;
struct DataLoadParams;

class DBkmkMgr : public DDataObject {
 public:
  static constexpr uint32_t kFirstKind = 22;
  static constexpr uint32_t kLastKind = 23;
  static constexpr uint32_t kNameKind = 21;

  // The data kinds the three structures are kept under: a word document's by default; a word package
  // keeps them under kinds of its own table stream.
  struct Kinds {
    uint32_t first;
    uint32_t last;
    uint32_t names;
  };
  static constexpr Kinds kDocumentKinds = {kFirstKind, kLastKind, kNameKind};

  // Loads the three structures; the helper (which may be null) finds text boxes' ranges.
  BrmResult Load(const DataLoadParams* params, ITextBoxBoundsHelper* helper, const Kinds& kinds = kDocumentKinds);

  uint32_t GetCount() const { return first.GetCount(); }
  // A bookmark whose link leads outside the last positions reads as empty at its first CP.
  BrmResult GetBookmarkRange(uint32_t i, uint32_t* firstCp, uint32_t* lastCp) const;
  BrmResult GetBookmarkName(uint32_t i, VString* name) const;
  BrmResult GetBookmarkIndexByName(const VString& name, uint32_t* index) const;
  // firstCp <= lastCp; a name longer than 40 characters gives generalErrInvalidParameter.
  BrmResult AddBookmark(uint32_t firstCp, uint32_t lastCp, const VString& name);
  BrmResult RenameBookmark(uint32_t i, const VString& name);
  BrmResult RemoveBookmark(uint32_t i);
  BrmResult AddText(uint32_t cp, int32_t count);
  // Bookmarks wholly inside [a, b) (and empty ones strictly inside, or at the first CP of a story
  // or text box) are removed; the others are collapsed and shifted.
  BrmResult RemoveText(uint32_t a, uint32_t b);

  // While an Office Open XML story is read (nothing logged): a start at cp with its name and no end
  // yet; the end of start id; and the final CP, which drops every start still without an end.
  BrmResult AppendRawBookmarkStart(uint32_t cp, const VString& name);
  BrmResult AppendRawBookmarkEnd(uint32_t cp, uint32_t id);
  BrmResult SetLastOffset(uint32_t cp);

  // The insertion point of value in a sorted array: true and its index when present, else false
  // and the number of elements below it.
  static bool GetInsertionIndex(const uint32_t* sorted, uint32_t count, uint32_t value, uint32_t* index);

  // Every data-object operation goes to the first plex, the last plex and the name table in turn.
  BrmResult UnLoad(bool remove) override;
  BrmResult Flush() override;
  BrmResult CheckData() override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

  const DBkmk& FirstPlex() const { return first; }
  const DBkmk& LastPlex() const { return last; }
  const DSttbfBkmk& Names() const { return names; }

 private:
  template <typename Operation>
  BrmResult ForEach(Operation operation);
  bool AtStoryStart(uint32_t cp) const;
  BrmResult DeletePair(uint32_t i, int32_t link);
  BrmResult ClearAll();

  DBkmk first;
  DBkmk last;
  DSttbfBkmk names;
  DDomainManager* domains = nullptr;
  ITextBoxBoundsHelper* textBoxes = nullptr;
};

}  // namespace lettrino
