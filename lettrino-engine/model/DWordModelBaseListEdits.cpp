// List formats of the selection: the list format the selected paragraphs share, whether the nearest
// list paragraph above has a given format, and switching lists on, changing them and off. A list
// switched on either continues an equal list just above (join) or gets a list definition of its own.
// Also: a list's paragraphs moved into another list override with their levels, the return key's
// clear-list rule, and the list number's redraw after a format edit.
#include <memory>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DListManagerBase.h"

namespace lettrino {

namespace list_edits {

// The manager's own lookup of a list override's format; managers that are not the engine's refuse.
DListManagerBase* EngineManager(IListManager* manager) { return dynamic_cast<DListManagerBase*>(manager); }

// Consecutive paragraphs of one list at one level: [start, end) in document positions.
struct LevelRun {
  uint32_t start;
  uint32_t end;
  uint8_t level;
};

// Holds the reference a format lookup hands out and releases it on every way out, so the early
// returns in the methods that use it need no cleanup.
struct FormatReference {
  ~FormatReference() {
    if (format != nullptr) format->Release();
  }
  IListFormat* format = nullptr;
};

}  // namespace list_edits

using namespace list_edits;

// Success does not promise a format: *format stays null when the selected paragraphs differ in
// their list (*indeterminate is then true) or share list 0, which means no list. A format that is
// returned carries a reference the caller must release.
BrmResult DWordModelBase::GetAutoNumberFormat(IListFormat** format, bool* indeterminate, bool* listStart) {
  if (format == nullptr) return generalErrNULLPointer;
  *format = nullptr;
  if (indeterminate != nullptr) *indeterminate = false;
  if (listStart != nullptr) *listStart = false;
  if (selectionManager == nullptr) return generalErrNotInitialized;
  DParaFormat combined;
  combined.Clear();
  BrmResult rc = GetParagraphFormat(static_cast<DomainType>(selectionManager->GetStory()), &combined);
  if (rc != NO_ERROR) return rc;
  const bool mixed = combined.GetAttributeIndeterminate(DParaFormat::kList);
  if (indeterminate != nullptr) *indeterminate = mixed;
  if (mixed || combined.list == 0) return NO_ERROR;
  IListManager* made = nullptr;
  rc = GetListManager(&made);
  // Ownership is taken before rc is checked, so a manager handed out together with an error is
  // still freed.
  std::unique_ptr<IListManager> manager(made);
  if (rc != NO_ERROR) return rc;
  DListManagerBase* lookup = EngineManager(manager.get());
  if (lookup == nullptr) return generalErrNotInitialized;
  rc = lookup->GetListFormatByID(combined.list, format);
  if (rc != NO_ERROR || listStart == nullptr) return rc;
  // The list-start flag is kept per paragraph in the cache, by document position. Only the
  // paragraph holding the start of the selection is asked, however many are selected.
  DSelection document{}, story{};
  rc = CombinedDocumentSelection(&document, &story);
  DLvc* cache = nullptr;
  if (rc == NO_ERROR) rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  LvcEntry entry;
  if (rc == NO_ERROR) rc = cache->GetRangeByOffset(document.start, nullptr, nullptr, &entry);
  if (rc == NO_ERROR) *listStart = entry.Has(LvcEntry::kListStart);
  // The format was already handed out when the list-start lookup failed. It is taken back here, so
  // an error always comes with a null format and nothing to release.
  if (rc != NO_ERROR) {
    (*format)->Release();
    *format = nullptr;
  }
  return rc;
}

// The walk stays in the selection's story: a paragraph of another story is not above it.
BrmResult DWordModelBase::IsMatchingListAbove(const IListFormat* format, IListManager* manager,
                                              unsigned short* listOverride) {
  if (listOverride == nullptr) return generalErrNULLPointer;
  *listOverride = 0;
  if (format == nullptr || manager == nullptr) return generalErrNULLPointer;
  DListManagerBase* lookup = EngineManager(manager);
  if (lookup == nullptr) return generalErrInvalidParameter;
  if (selectionManager == nullptr) return generalErrNotInitialized;
  DSelection document{}, story{};
  BrmResult rc = CombinedDocumentSelection(&document, &story);
  DLvc* cache = nullptr;
  if (rc == NO_ERROR) rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  uint32_t index = 0;
  if (rc == NO_ERROR) rc = cache->GetRangeIndex(document.start, &index);
  if (rc != NO_ERROR) return rc;
  // Document position of the current story's position 0, the lower limit of the walk.
  uint32_t storyFirst = 0;
  GetDomainManager()->DomainCP2DocumentCP(0, &storyFirst);
  LvcEntry found;
  // Paragraphs outside lists are passed over, and the first one in a list ends the walk. That one
  // alone is compared: if its format differs the answer is 0, even when an equal list lies further
  // up.
  while (index > 0 && !found.InList()) {
    --index;
    uint32_t first = 0;
    LvcEntry entry;
    rc = cache->GetRangeByIndex(index, &first, nullptr, &entry);
    if (rc != NO_ERROR) return rc;
    // Checked before the entry is kept, so a list paragraph of an earlier story can never become
    // the match.
    if (first < storyFirst) break;
    found = entry;
  }
  if (!found.InList()) return NO_ERROR;
  FormatReference above;
  rc = lookup->GetListFormatByID(found.lfo, &above.format);
  if (rc == NO_ERROR && *above.format == *format) *listOverride = found.lfo;
  return rc;
}

// Decides for SetAutoNumberFormat what is to be done. With *apply false the edit changes nothing;
// with *apply true a nonzero *match is the override to continue, and 0 calls for a new definition
// or, with a null format, for no list.
BrmResult DWordModelBase::DetermineSetAutoNumberBehavior(IListFormat* format, IListManager* manager, bool join,
                                                         bool* apply, unsigned short* match) {
  *apply = false;
  *match = 0;
  FormatReference current;
  bool indeterminate = false, listStart = false;
  BrmResult rc = GetAutoNumberFormat(&current.format, &indeterminate, &listStart);
  if (rc != NO_ERROR) return rc;
  // A null format asks for lists to be switched off. A mixed selection reports no format of its
  // own, so indeterminate has to count as something to remove.
  if (format == nullptr) {
    *apply = current.format != nullptr || indeterminate;
    return NO_ERROR;
  }
  // Only a selection outside a list, or one at a list's start, can join the list above; a
  // paragraph further down already continues its own. The format is completed before it is
  // compared.
  if (join && (current.format == nullptr || listStart)) {
    rc = CompleteListFormat(format);
    if (rc == NO_ERROR) rc = IsMatchingListAbove(format, manager, match);
  }
  if (rc != NO_ERROR) return rc;
  // With an equal format already set, join applies only at a list start with a match above: match
  // 7 merges the paragraphs into list 7, match 0 leaves them alone. Without join it is the other
  // way round: a paragraph in mid-list is split off into a new list, while one at a list start is
  // left as it is.
  if (current.format == nullptr || !(*current.format == *format))
    *apply = true;
  else
    *apply = join ? *match != 0 : !listStart;
  return NO_ERROR;
}

// A null format switches the list off: match stays 0, no definition is made, and override 0 is
// written to the selected paragraphs.
BrmResult DWordModelBase::SetAutoNumberFormat(IListFormat* format, IListManager* manager, bool join) {
  if (format != nullptr && manager == nullptr) return generalErrNULLPointer;
  if (selectionManager == nullptr || changeLog == nullptr) return generalErrNotInitialized;
  uint32_t startChange = 0;
  BrmResult rc = StartFormatEdit(&startChange);
  bool apply = false;
  unsigned short match = 0;
  if (rc == NO_ERROR) rc = DetermineSetAutoNumberBehavior(format, manager, join, &apply, &match);
  DSelection covered{};
  if (rc == NO_ERROR && apply) {
    rc = StartLinkedChange(kChangeFormat, true);
    if (rc == NO_ERROR) rc = SetDataDomain(static_cast<DomainType>(selectionManager->GetStory()));
    unsigned listOverride = match;
    if (rc == NO_ERROR && format != nullptr && match == 0) rc = CreateListDefinition(format, &listOverride);
    // Overrides are stored in 16 bits. Without this check the cast below would cut 0x10001 down to
    // 1 and attach the paragraphs to a different list.
    if (rc == NO_ERROR && listOverride > 0xFFFF) rc = wdmErrUnknown;
    if (rc == NO_ERROR) rc = SetListFormatBySelection(static_cast<unsigned short>(listOverride), &covered);
  }
  // Runs after a failure too, to close what StartFormatEdit opened; covered is still the empty
  // range if nothing was applied. The first error takes precedence over the one from closing.
  const BrmResult ended = EndFormatEdit(startChange, covered, false);
  return rc != NO_ERROR ? rc : ended;
}

BrmResult DWordModelBase::SetListFormatBySelection(unsigned short listOverride, DSelection* covered) {
  DParaFormat format;
  format.Clear();
  BrmResult rc = PrepareAutoNumberFormat(listOverride, true, 0, true, &format);
  if (rc == NO_ERROR) rc = SetParagraphFormatMultipleSelection(&format, covered);
  return rc;
}

// Moves the list that holds position, a document position, to another override while each
// paragraph keeps its level. It begins at the list's first paragraph with kFromListStart,
// otherwise at position's own, and goes on to the end of the story. *covered spans the first run
// to the last, including paragraphs in between that were not touched.
BrmResult DWordModelBase::SetListFormatByParagraph(unsigned position, unsigned short listOverride, unsigned flags,
                                                   DSelection* covered) {
  if (covered == nullptr) return generalErrNULLPointer;
  if (domainManager == nullptr) return generalErrNotInitialized;
  DLvc* cache = nullptr;
  BrmResult rc = GetLvcPointer(&cache);
  if (rc == NO_ERROR && cache == nullptr) rc = generalErrNotInitialized;
  if (rc == NO_ERROR) rc = SetDataDomain(domainManager->GetDomain(position));
  uint32_t index = 0;
  if (rc == NO_ERROR) rc = cache->GetRangeIndex(position, &index);
  LvcEntry entry;
  if (rc == NO_ERROR) rc = cache->GetRangeByIndex(index, nullptr, nullptr, &entry);
  if (rc != NO_ERROR) return rc;
  if (!entry.InList()) return wdmErrCantFindListStart;
  // Copied out because the scan below reuses entry for each paragraph it reads.
  const uint32_t lsid = entry.lsid;
  if ((flags & kFromListStart) != 0) {
    rc = cache->SearchBackwardForListStart(lsid, index, true, &index);
    if (rc != NO_ERROR) return rc;
    if (index == DLvc::kNone) return wdmErrCantFindListStart;
  }
  uint32_t storyFirst = 0;
  domainManager->DomainCP2DocumentCP(0, &storyFirst);
  const uint32_t storyEnd = storyFirst + domainManager->GetDomainSize();
  // The runs are found first: formatting rewrites the entries of the paragraphs already passed.
  std::vector<LevelRun> runs;
  bool open = false;
  for (uint32_t i = index; i < cache->GetCount(); ++i) {
    uint32_t first = 0, end = 0;
    rc = cache->GetRangeByIndex(i, &first, &end, &entry);
    if (rc != NO_ERROR) return rc;
    if (first >= storyEnd || end <= first) break;
    const bool member = entry.InList() && entry.lsid == lsid;
    // A run grows only while list, level and position all continue. Members [0,10) and [10,20) at
    // level 0, then [20,25) at level 1, give the runs [0,20) and [20,25).
    if (member && open && runs.back().level == entry.Level() && runs.back().end == first)
      runs.back().end = end;
    else if (member)
      runs.push_back({first, end, entry.Level()});
    // A paragraph outside the list closes the run, so the next member starts a new one even at the
    // same level.
    open = member;
  }
  if (runs.empty()) return wdmErrCantFindListStart;
  for (const LevelRun& run : runs) {
    DParaFormat format;
    format.Clear();
    rc = PrepareAutoNumberFormat(listOverride, true, run.level, false, &format);
    const DSelection range{run.start, run.end};
    if (rc == NO_ERROR) rc = SetParagraphFormatSingleSelection(&format, &range, true, false);
    if (rc != NO_ERROR) return rc;
  }
  *covered = StoryRangeOf(DSelection{runs.front().start, runs.back().end});
  return NO_ERROR;
}

BrmResult DWordModelBase::ApplyClearAutoNumberRule(unsigned position) {
  DParaFormat format;
  format.Clear();
  format.list = 0;
  format.listLevel = 0;
  // The zeros alone look like a format just cleared; the change flags mark them as values to be
  // written.
  format.SetAttributeChange(DParaFormat::kList, true);
  format.SetAttributeChange(DParaFormat::kListLevel, true);
  const DSelection range{position, position + 2};
  return SetParagraphFormatSingleSelection(&format, &range, true, false);
}

BrmResult DWordModelBase::UpdateDataChangeForAutoNumberFormat() {
  if (domainManager == nullptr || dataChangeMessage == nullptr) return generalErrNotInitialized;
  const DomainType story = domainManager->GetCurrentDomain();
  if (dataChangeMessage->GetNumChangesForDomain(story) == 0) return NO_ERROR;
  DataChange* last = nullptr;
  BrmResult rc = dataChangeMessage->GetLastDataChangeForDomain(story, &last);
  if (rc != NO_ERROR) return rc;
  // Without both ends after the edit there is no range to look up.
  if (last->postStart == kPositionNotSet || last->postEnd == kPositionNotSet) return NO_ERROR;
  // A model without a paragraph-level cache holds no lists: nothing to redraw.
  DLvc* cache = nullptr;
  if (GetLvcPointer(&cache) != NO_ERROR || cache == nullptr) return NO_ERROR;
  const DSelection document = DocumentRangeOf(DSelection{last->postStart, last->postEnd});
  uint32_t end = 0;
  LvcEntry entry;
  rc = cache->GetRangeByOffset(document.start, nullptr, &end, &entry);
  // Only a change that reaches the end of its first paragraph, and so takes in the mark the
  // number's format comes from, extends the redraw. For a list paragraph [10,20), a change over
  // [12,20) does and one over [12,19) does not.
  if (rc == NO_ERROR && entry.InList() && document.end >= end) SetRedrawRangeUpParagraphExtension(true);
  return rc;
}

}  // namespace lettrino
