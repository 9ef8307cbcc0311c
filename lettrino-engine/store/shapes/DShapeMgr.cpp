/*
 * Ties floating shapes to the text through six plexes (anchors, text-box stories and breaks, for
 * the main and the header set) and an optional drawing record tree. A query by CP finds the anchor
 * there and takes its shape id to the drawing records or the story entries. Load has to come
 * first: text edits need the domain manager it stores. AddText and RemoveText adjust the plexes of
 * the current story and note which text-box set they touched, so that Finish can mark its breaks.
 * The data-object calls at the end fan out over the six plexes.
 */
#include "lettrino-engine/store/shapes/DShapeMgr.h"

#include <cstdlib>
#include <new>

#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/drawing/DCommonContainer.h"
#include "lettrino-engine/store/drawing/DEscherLayer.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

namespace shape_manager {

// A text-box story belongs to the set its boxes are anchored in, so either story of a pair selects
// the same three plexes.
bool IsHeaderSet(DomainType story) { return story == kDomainHeader || story == kDomainHeaderTextbox; }
bool IsMainSet(DomainType story) { return story == kDomainMain || story == kDomainTextbox; }

// The entry of a text box that is gone: free for reuse.
constexpr wdFTXBXS kFreedStory = {-1, 0, 1, -1, 0, 0};

}  // namespace shape_manager

// The order here must match kKinds in Load, which pairs plex i with kind i. The array holds
// addresses of the object's own members.
DShapeMgr::DShapeMgr()
    : plexes{&mainAnchors, &headerAnchors, &mainStories, &headerStories, &mainBreaks, &headerBreaks} {}

// The layer was initialised over the drawing buffer, so it is deleted before the buffer.
DShapeMgr::~DShapeMgr() {
  delete layer;
  delete drawing;
}

BrmResult DShapeMgr::Load(const DataLoadParams* params) {
  if (params == nullptr || params->fib == nullptr) return generalErrInvalidParameter;
  domains = params->domainManager;
  tableStream = params->tableStream;
  static constexpr uint32_t kKinds[6] = {kMainAnchorKind, kHeaderAnchorKind, kMainStoryKind,
                                         kHeaderStoryKind, kMainBreakKind,    kHeaderBreakKind};
  // The first plex that fails ends the load; the ones before it stay loaded.
  for (unsigned i = 0; i < 6; ++i) {
    const BrmResult rc = plexes[i]->Load(params, kKinds[i]);
    if (rc != NO_ERROR) return rc;
  }
  // Without the manager an anchor plex cannot classify its shapes, and deleting a text box's
  // anchor would not announce the loss of its story.
  mainAnchors.SetShapeManager(this);
  headerAnchors.SetShapeManager(this);
  return LoadDrawing(params);
}

// Drawing data that cannot be read leaves the document without drawings: its shapes count as "other"
// and keep their anchors' sizes.
BrmResult DShapeMgr::LoadDrawing(const DataLoadParams* params) {
  const uint32_t length = params->fib->GetDataLength(kDrawingKind);
  // No drawing data is a normal case: layer stays null, and the queries test for that.
  if (length == 0 || tableStream == nullptr) return NO_ERROR;
  drawing = new (std::nothrow) DStreamBuffer;
  layer = new (std::nothrow) DEscherLayer;
  // If one of the two allocations succeeded, the destructor frees it.
  if (drawing == nullptr || layer == nullptr) return wdmErrMemoryError;
  BrmResult rc = drawing->Load(tableStream, params->listenerManager, kDrawingKind,
                               params->fib->GetDataPos(kDrawingKind), length, DStreamBuffer::kDefaultBufferSize, 100);
  wdMSOFBH block;
  block.length = length;
  if (rc == NO_ERROR) rc = layer->Init(drawing, 0, 0, block);
  // Running out of memory is reported, since it says nothing about the document. Other failures
  // drop the layer and the load still succeeds.
  if (rc == wdmErrMemoryError) return rc;
  if (rc != NO_ERROR) {
    delete layer;
    layer = nullptr;
  }
  return NO_ERROR;
}

// The shape or group container of the shape id; null without drawing data or such a shape.
DCommonContainer* DShapeMgr::ContainerOf(int32_t spid) const {
  DContainer* container = nullptr;
  // Ids of zero or less are turned away before the cast to unsigned, which would make -1 the id
  // 0xFFFFFFFF.
  if (layer == nullptr || spid <= 0) return nullptr;
  if (layer->GetContainerById(static_cast<uint32_t>(spid), &container) != NO_ERROR || container == nullptr)
    return nullptr;
  return container->AsCommon();
}

DSpa* DShapeMgr::AnchorsOf(DomainType story) {
  if (shape_manager::IsMainSet(story)) return &mainAnchors;
  if (shape_manager::IsHeaderSet(story)) return &headerAnchors;
  return nullptr;
}

// The cast lets const callers share the one mapping in AnchorsOf; nothing is changed through it.
const DSpa* DShapeMgr::GetAnchorPlex(DomainType story) const {
  return const_cast<DShapeMgr*>(this)->AnchorsOf(story);
}

DRangePlex* DShapeMgr::StoriesOf(DomainType story) {
  if (shape_manager::IsMainSet(story)) return &mainStories;
  if (shape_manager::IsHeaderSet(story)) return &headerStories;
  return nullptr;
}

DRangePlex* DShapeMgr::BreaksOf(DomainType story) {
  if (shape_manager::IsMainSet(story)) return &mainBreaks;
  if (shape_manager::IsHeaderSet(story)) return &headerBreaks;
  return nullptr;
}

// Narrower than StoriesOf: the lookups by offset take CPs counted within the text-box story
// itself, so a CP of the main or header story must not reach these ranges.
const DRangePlex* DShapeMgr::GetStoryPlex(DomainType story) const {
  if (story != kDomainTextbox && story != kDomainHeaderTextbox) return nullptr;
  return const_cast<DShapeMgr*>(this)->StoriesOf(story);
}

// The exact lookup behind the queries by CP. A story without an anchor plex and a CP without an
// anchor give the same code, wdmErrEntryIndexOutOfRange.
BrmResult DShapeMgr::AnchorAt(DomainType story, uint32_t cp, wdSPA* anchor) const {
  const DSpa* anchors = GetAnchorPlex(story);
  if (anchors == nullptr) return wdmErrEntryIndexOutOfRange;
  bool found = false;
  uint32_t index = 0;
  const BrmResult rc = anchors->GetPointIndex(cp, &found, &index);
  if (rc != NO_ERROR) return rc;
  if (!found) return wdmErrEntryIndexOutOfRange;
  return anchors->GetPointByIndex(index, nullptr, anchor);
}

// Unlike AnchorAt, this treats a missing anchor as an answer: false with NO_ERROR, also for a
// story that has no anchor plex and for a CP the plex reports as out of range.
BrmResult DShapeMgr::CheckForShape(DomainType story, uint32_t cp, bool* exists) const {
  if (exists == nullptr) return generalErrInvalidParameter;
  *exists = false;
  const DSpa* anchors = GetAnchorPlex(story);
  if (anchors == nullptr || anchors->GetCount() == 0) return NO_ERROR;
  uint32_t index = 0;
  const BrmResult rc = anchors->GetPointIndex(cp, exists, &index);
  if (rc == wdmErrEntryIndexOutOfRange) *exists = false;
  return rc == wdmErrEntryIndexOutOfRange ? NO_ERROR : rc;
}

BrmResult DShapeMgr::GetShapeType(DomainType story, uint32_t cp, IDataProvider::DShapeType* type,
                                  int32_t* spid) const {
  if (type == nullptr) return generalErrInvalidParameter;
  wdSPA anchor;
  BrmResult rc = AnchorAt(story, cp, &anchor);
  if (rc == NO_ERROR) rc = GetShapeTypeById(anchor.spid, type);
  // The id is written only when the kind was found too, so on failure the caller's value is
  // untouched.
  if (rc == NO_ERROR && spid != nullptr) *spid = anchor.spid;
  return rc;
}

BrmResult DShapeMgr::GetShapeTypeById(int32_t spid, IDataProvider::DShapeType* type) const {
  if (type == nullptr) return generalErrInvalidParameter;
  *type = IDataProvider::kShapeOther;
  DCommonContainer* container = ContainerOf(spid);
  if (container == nullptr) return NO_ERROR;
  bool single = false, picture = false;
  uint32_t blip = 0;
  // The text-box test comes before the picture test, so a shape that passes both counts as a text
  // box. The container type then separates a group holding the box from a single shape; a
  // container that is neither stays kShapeOther.
  BrmResult rc = container->ContainsSingleTextbox(&single);
  if (rc == NO_ERROR && single) {
    if (container->GetShapeType() == escher::kSpgrContainer) *type = IDataProvider::kShapeGroupWithTextbox;
    if (container->GetShapeType() == escher::kSpContainer) *type = IDataProvider::kShapeTextbox;
    return NO_ERROR;
  }
  if (rc == NO_ERROR) rc = container->IsAPOGraphic(&picture, &blip);
  if (rc == NO_ERROR && picture) *type = IDataProvider::kShapePicture;
  return rc;
}

// Picks the size in two steps: the kind decides whether the drawing records are asked, and the
// anchor's rectangle is the fallback, also when the records cannot give a picture's size.
BrmResult DShapeMgr::GetShapeDimensions(DomainType story, uint32_t cp, uint32_t* width, uint32_t* height) const {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  wdSPA anchor;
  IDataProvider::DShapeType type = IDataProvider::kShapeOther;
  BrmResult rc = AnchorAt(story, cp, &anchor);
  if (rc == NO_ERROR) rc = GetShapeTypeById(anchor.spid, &type);
  if (rc != NO_ERROR) return rc;
  DRect rect{0, 0, 0, 0};
  // layer needs no null test here: a shape becomes kShapePicture only through a container, and
  // ContainerOf finds none without a layer. Both ways take the absolute value in 64 bits, so
  // mirrored edges still give a positive size: left 4320 and right 1440 make a width of 2880.
  if (type == IDataProvider::kShapePicture && layer->GetAPOGraphicDimensions(anchor, &rect) == NO_ERROR) {
    *width = static_cast<uint32_t>(std::llabs(int64_t{rect.width}));
    *height = static_cast<uint32_t>(std::llabs(int64_t{rect.height}));
    return NO_ERROR;
  }
  *width = static_cast<uint32_t>(std::llabs(int64_t{anchor.xaRight} - anchor.xaLeft));
  *height = static_cast<uint32_t>(std::llabs(int64_t{anchor.yaBottom} - anchor.yaTop));
  return NO_ERROR;
}

// Goes from the anchor to the shape id, from there to the blip index and then to the offset. A
// missing anchor is an error, while an anchor without a picture is NO_ERROR with kNoGraphic.
BrmResult DShapeMgr::GetAPOGraphicOffset(DomainType story, uint32_t cp, uint32_t* offset) const {
  if (offset == nullptr) return generalErrInvalidParameter;
  wdSPA anchor;
  BrmResult rc = AnchorAt(story, cp, &anchor);
  if (rc != NO_ERROR) return rc;
  *offset = kNoGraphic;
  if (layer == nullptr || anchor.spid <= 0) return NO_ERROR;
  uint32_t blip = escher::kUnset;
  rc = layer->GetAPOGraphicIndex(static_cast<uint32_t>(anchor.spid), &blip);
  // With NO_ERROR and an unset blip the caller keeps the kNoGraphic stored above.
  if (rc != NO_ERROR || blip == escher::kUnset) return rc;
  return layer->GetAPOGraphicOffset(blip, offset);
}

BrmResult DShapeMgr::GetTextboxIDByOffset(DomainType story, uint32_t cp, int32_t* id) const {
  if (id == nullptr) return generalErrInvalidParameter;
  const DRangePlex* stories = GetStoryPlex(story);
  if (stories == nullptr) return wdmErrEntryIndexOutOfRange;
  wdFTXBXS entry;
  const BrmResult rc = stories->GetRangeByOffset(cp, nullptr, nullptr, &entry);
  // A freed entry carries the id 0, so a CP in such a range can answer 0.
  if (rc == NO_ERROR) *id = entry.lid;
  return rc;
}

BrmResult DShapeMgr::GetTextboxRangeByOffset(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const {
  const DRangePlex* stories = GetStoryPlex(story);
  if (stories == nullptr) return wdmErrEntryIndexOutOfRange;
  uint32_t first = 0, last = 0;
  const BrmResult rc = stories->GetRangeByOffset(cp, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  if (start != nullptr) *start = first;
  // The closing mark is left out: a stored range of 10 to 15 is returned as 10 to 14. An empty
  // range is passed on unchanged, so the end cannot fall below the start.
  if (end != nullptr) *end = last > first ? last - 1 : last;
  return NO_ERROR;
}

// Resolves the shape id to a text-box id through the drawing records and then looks for the entry
// with that id. Having no story is not an error: found stays false and index is not written.
BrmResult DShapeMgr::GetTextboxStoryByID(DomainType story, int32_t spid, bool* found, uint32_t* index) const {
  if (found == nullptr) return generalErrInvalidParameter;
  *found = false;
  const DRangePlex* stories = const_cast<DShapeMgr*>(this)->StoriesOf(story);
  if (stories == nullptr || spid <= 0) return NO_ERROR;
  // A shape the drawing records do not describe is taken as its own text box.
  DCommonContainer* container = ContainerOf(spid);
  // For a group the box's id differs from the group's own, so the container is asked and may
  // replace this starting value.
  uint32_t boxId = static_cast<uint32_t>(spid);
  if (container != nullptr) {
    const BrmResult rc = container->GetTextboxId(&boxId);
    if (rc != NO_ERROR) return rc;
    // The records know the shape but give it no text box, so there is nothing to search for.
    if (boxId == escher::kUnset) return NO_ERROR;
  }
  const auto textboxId = static_cast<int32_t>(boxId);
  // The ranges are ordered by position and not by id, hence the scan from the start; the first
  // entry with the id wins. Freed entries have the id 0 and cannot match, as ids of zero or less
  // were refused above.
  for (uint32_t i = 0; i < stories->GetCount(); ++i) {
    wdFTXBXS entry;
    const BrmResult rc = stories->GetRangeByIndex(i, nullptr, nullptr, &entry);
    if (rc != NO_ERROR) return rc;
    if (entry.lid != textboxId) continue;
    *found = true;
    if (index != nullptr) *index = i;
    return NO_ERROR;
  }
  return NO_ERROR;
}

BrmResult DShapeMgr::GetTextboxRangeByID(DomainType story, int32_t spid, uint32_t* start, uint32_t* end) const {
  bool found = false;
  uint32_t index = 0, first = 0, last = 0;
  BrmResult rc = GetTextboxStoryByID(story, spid, &found, &index);
  if (rc == NO_ERROR && found) rc = const_cast<DShapeMgr*>(this)->StoriesOf(story)->GetRangeByIndex(index, &first, &last, nullptr);
  if (rc != NO_ERROR) return rc;
  // When no story was found, first and last are still 0, which gives the {0, 0} answer.
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last > first ? last - 1 : last;
  return NO_ERROR;
}

// The story passed in is the one holding the anchor; its set also selects the story plex, so a CP
// of the header story leads to a header text-box range.
BrmResult DShapeMgr::GetTextboxRangeByMarker(DomainType story, uint32_t cp, uint32_t* start, uint32_t* end) const {
  wdSPA anchor;
  const BrmResult rc = AnchorAt(story, cp, &anchor);
  return rc == NO_ERROR ? GetTextboxRangeByID(story, anchor.spid, start, end) : rc;
}

BrmResult DShapeMgr::SearchForTextboxLinks(bool* linked) const {
  if (linked == nullptr) return generalErrInvalidParameter;
  *linked = false;
  for (const DRangePlex* stories : {&mainStories, &headerStories}) {
    for (uint32_t i = 0; i < stories->GetCount(); ++i) {
      wdFTXBXS entry;
      const BrmResult rc = stories->GetRangeByIndex(i, nullptr, nullptr, &entry);
      if (rc != NO_ERROR) return rc;
      // The reuse test matters because cTxbx has two meanings. In a used entry 3 is a chain of
      // three boxes, but in a free one it is the next free entry and no link at all.
      if (entry.cTxbx > 1 && entry.fReusable == 0 && entry.lid > 0) {
        *linked = true;
        return NO_ERROR;
      }
    }
  }
  return NO_ERROR;
}

// cp counts within the current story. Outside the main story, the story's own plexes are adjusted
// first, and then the main anchors at the matching document CP.
BrmResult DShapeMgr::AddText(uint32_t cp, int32_t count) {
  if (domains == nullptr) return generalErrNotInitialized;
  const DomainType story = domains->GetCurrentDomain();
  BrmResult rc = NO_ERROR;
  if (story == kDomainMain) return mainAnchors.AddText(cp, count);
  if (story == kDomainHeader) rc = headerAnchors.AddText(cp, count);
  // Stories and breaks cover the same text and must move together. The flag set here makes Finish
  // mark the breaks of this set.
  if (story == kDomainTextbox || story == kDomainHeaderTextbox) {
    rc = StoriesOf(story)->AddText(cp, count);
    if (rc == NO_ERROR) rc = BreaksOf(story)->AddText(cp, count);
    (story == kDomainTextbox ? mainTextboxesEdited : headerTextboxesEdited) = true;
  }
  if (rc != NO_ERROR) return rc;
  uint32_t documentCp = cp;
  domains->DomainCP2DocumentCP(cp, &documentCp);
  return mainAnchors.AddText(documentCp, count);
}

// Mirrors AddText, with one more step for text boxes that lose their whole text.
BrmResult DShapeMgr::RemoveText(uint32_t first, uint32_t end) {
  if (domains == nullptr) return generalErrNotInitialized;
  const DomainType story = domains->GetCurrentDomain();
  BrmResult rc = NO_ERROR;
  if (story == kDomainMain) return mainAnchors.RemoveText(first, end);
  if (story == kDomainHeader) rc = headerAnchors.RemoveText(first, end);
  if (story == kDomainTextbox || story == kDomainHeaderTextbox) {
    DRangePlex* stories = StoriesOf(story);
    rc = stories->RemoveText(first, end);
    if (rc == NO_ERROR) rc = BreaksOf(story)->RemoveText(first, end);
    // This has to follow the removal, as it judges the length that is left. A story at 10 to 15
    // that loses 10 to 14 is down to 10 to 11, just its closing mark, and is freed.
    if (rc == NO_ERROR) rc = FreeEmptiedStory(stories, first);
    (story == kDomainTextbox ? mainTextboxesEdited : headerTextboxesEdited) = true;
  }
  if (rc != NO_ERROR) return rc;
  uint32_t documentFirst = first, documentEnd = end;
  domains->DomainCP2DocumentCP(first, &documentFirst);
  domains->DomainCP2DocumentCP(end, &documentEnd);
  return mainAnchors.RemoveText(documentFirst, documentEnd);
}

// A text box whose story is down to its closing mark is gone: its entry becomes free for reuse.
BrmResult DShapeMgr::FreeEmptiedStory(DRangePlex* stories, uint32_t cp) {
  uint32_t index = 0, first = 0, last = 0;
  BrmResult rc = stories->GetRangeIndex(cp, &index);
  // No story lies at cp, so there is none to free.
  if (rc == wdmErrEntryIndexOutOfRange) return NO_ERROR;
  if (rc == NO_ERROR) rc = stories->GetRangeByIndex(index, &first, &last, nullptr);
  // The second test catches unsigned wrap: a range from 0xFFFFFFFF to 0 would also give a
  // difference of 1.
  if (rc != NO_ERROR || last - first != 1 || last < first) return rc;
  // The entry is overwritten rather than deleted, so the other stories keep their indexes.
  return stories->EditRangeData(index, DRangePlex::kAnyRange, &shape_manager::kFreedStory, true);
}

BrmResult DShapeMgr::Finish(uint32_t cp) {
  // The largest CP is refused because cp + 1 would wrap to 0.
  if (cp >= 0xFFFFFFFFu) return generalErrInvalidParameter;
  const uint32_t end = cp + 1;
  for (DRangePlex* stories : {&mainStories, &headerStories}) {
    // An empty plex has no last range, and its count minus 1 would wrap.
    if (stories->GetCount() == 0) continue;
    const BrmResult rc = stories->SetRangeByIndex(stories->GetCount() - 1, nullptr, &end, nullptr);
    if (rc != NO_ERROR) return rc;
  }
  BrmResult rc = mainTextboxesEdited ? MarkBreaks(&mainBreaks) : NO_ERROR;
  if (rc == NO_ERROR && headerTextboxesEdited) rc = MarkBreaks(&headerBreaks);
  return rc;
}

// Reads each entry, adds the dirty bit and writes it back, so the other flag bits, ipgd and
// dcpDepend survive.
BrmResult DShapeMgr::MarkBreaks(DRangePlex* breaks) {
  for (uint32_t i = 0; i < breaks->GetCount(); ++i) {
    wdBKD entry;
    BrmResult rc = breaks->GetRangeByIndex(i, nullptr, nullptr, &entry);
    entry.flags |= kBreakDirty;
    if (rc == NO_ERROR) rc = breaks->SetRangeByIndex(i, nullptr, nullptr, &entry);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Runs the operation in the order of the plexes array and stops at the first failure, with the
// earlier plexes already changed. UnLoad does not use it, because it must reach the later plexes
// too.
template <typename Operation>
BrmResult DShapeMgr::Each(Operation operation) {
  for (DPlex* plex : plexes) {
    const BrmResult rc = operation(*plex);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Every plex is unloaded, so that every change file closes; the first failure is the answer.
BrmResult DShapeMgr::UnLoad(bool remove) {
  BrmResult first = NO_ERROR;
  for (DPlex* plex : plexes) {
    const BrmResult rc = plex->UnLoad(remove);
    if (first == NO_ERROR) first = rc;
  }
  return first;
}
BrmResult DShapeMgr::Flush() {
  const BrmResult rc = Each([](DPlex& plex) { return plex.Flush(); });
  // The drawing buffer is flushed last, and only if the six plexes succeeded.
  return rc == NO_ERROR && drawing != nullptr ? drawing->Flush() : rc;
}
BrmResult DShapeMgr::CheckData() {
  return Each([](DPlex& plex) { return plex.CheckData(); });
}
BrmResult DShapeMgr::StartChange() {
  return Each([](DPlex& plex) { return plex.StartChange(); });
}
BrmResult DShapeMgr::EndChange() {
  return Each([](DPlex& plex) { return plex.EndChange(); });
}
// Undo and redo step the six plexes together; the drawing buffer takes no part in them.
BrmResult DShapeMgr::Undo() {
  return Each([](DPlex& plex) { return plex.Undo(); });
}
BrmResult DShapeMgr::Redo() {
  return Each([](DPlex& plex) { return plex.Redo(); });
}
BrmResult DShapeMgr::FlushChangeFile() {
  return Each([](DPlex& plex) { return plex.FlushChangeFile(); });
}
BrmResult DShapeMgr::ResetChangeFile() {
  return Each([](DPlex& plex) { return plex.ResetChangeFile(); });
}
BrmResult DShapeMgr::TruncateChangeFile() {
  return Each([](DPlex& plex) { return plex.TruncateChangeFile(); });
}
BrmResult DShapeMgr::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  const BrmResult rc = Each([&](DPlex& plex) { return plex.ShiftDataPosition(position, delta, stream); });
  // The plexes are given the stream to judge for themselves. The drawing buffer was loaded from
  // the table stream, so a shift in another stream leaves its position alone.
  if (rc != NO_ERROR || drawing == nullptr || stream != tableStream)
    return rc;
  return drawing->UpdateLocation(position, delta);
}

}  // namespace lettrino
