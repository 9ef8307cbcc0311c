// The number of a list paragraph: each level's count is found by walking the paragraph-level cache
// backward from the paragraph to the first paragraph of its list (or of its story), and the level's
// number text is filled in with the counts in their levels' number formats. Nothing of one number is
// kept for the next. Also the list levels the selected paragraphs use.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace auto_number {

constexpr unsigned kLevels = lists::kListLevels;
// The walk's "no level yet" for the smallest level counted.
constexpr unsigned kNoLevel = kLevels;
constexpr uint16_t kBulletSymbolFirst = 0xF000;
constexpr uint16_t kBulletSymbolLast = 0xF0FF;
constexpr uint16_t kBulletSymbolMask = 0x0FFF;

// A pinned number for a level where a list override that restarts the numbering begins.
struct LfoStartAtTracker {
  uint32_t value = 0;
  uint16_t listOverride = 0;
};

// The counts of one computation: per level the position, the override of the last paragraph counted
// and the start-at trackers met on the way back.
class ListPositions {
 public:
  ListPositions(DWordModelBase* model, const BasicAutoNumberData* levels) : model(model), levels(levels) {}

  // Counts the levels for the paragraph at index, whose entry is own; the first error ends it.
  BrmResult Count(const DLvc& cache, uint32_t index, const LvcEntry& own, uint32_t storyFirst);
  uint32_t Position(unsigned level) const { return positions[level]; }

 private:
  BrmResult Walk(const DLvc& cache, uint32_t index, const LvcEntry& own, uint32_t storyFirst, unsigned* bound);
  BrmResult RestartAfter(unsigned level, unsigned* after);
  BrmResult UpdateLevelPosition(unsigned level, uint16_t listOverride);
  BrmResult UpdateLfoStartAtValues(unsigned level, uint16_t newOverride, uint16_t oldOverride, uint32_t count);
  BrmResult GetFinalLevelPositions(uint16_t own, unsigned ownLevel);

  DWordModelBase* model;
  const BasicAutoNumberData* levels;
  uint32_t positions[kLevels] = {};
  uint16_t lastOverride[kLevels] = {};
  std::vector<LfoStartAtTracker> trackers[kLevels];
};

BrmResult ListPositions::RestartAfter(unsigned level, unsigned* after) {
  return model->GetRestartAfterLevel(level, levels[level], after);
}

BrmResult ListPositions::Count(const DLvc& cache, uint32_t index, const LvcEntry& own, uint32_t storyFirst) {
  const unsigned ownLevel = own.Level();
  unsigned bound = ownLevel;
  BrmResult rc = Walk(cache, index, own, storyFirst, &bound);
  // The levels above the first paragraph reached count one item each.
  for (unsigned k = 0; rc == NO_ERROR && k < bound; ++k) rc = UpdateLevelPosition(k, 0);
  if (rc != NO_ERROR) return rc;
  for (unsigned k = 0; k <= ownLevel; ++k)
    if (positions[k] == 0) positions[k] = 1;
  return GetFinalLevelPositions(own.lfo, ownLevel);
}

BrmResult ListPositions::Walk(const DLvc& cache, uint32_t index, const LvcEntry& own, uint32_t storyFirst,
                              unsigned* bound) {
  const unsigned ownLevel = own.Level();
  unsigned smallest = kNoLevel, previous = 0;
  // The story's first paragraph ends the walk after it.
  uint32_t storyIndex = 0;
  BrmResult rc = cache.GetRangeIndex(storyFirst, &storyIndex);
  if (rc != NO_ERROR) return rc;
  for (uint32_t i = index + 1; i-- > 0;) {
    const LvcEntry entry = cache.Entry(i);
    const bool counts = entry.InList() && entry.lsid == own.lsid && entry.Level() <= LvcEntry::kMaxLevel;
    if (counts && !entry.Has(LvcEntry::kSectionBreakAlone)) {
      const unsigned level = entry.Level();
      if (level > ownLevel) {
        *bound = previous = level;
      } else {
        unsigned after = 0;
        rc = RestartAfter(level, &after);
        if (rc == NO_ERROR && after <= smallest) rc = UpdateLevelPosition(level, entry.lfo);
        // Levels between this one and the deeper one met before it had no paragraph of their own.
        for (unsigned e = level + 1; rc == NO_ERROR && e < previous; ++e) {
          rc = RestartAfter(e, &after);
          if (rc == NO_ERROR && level < after && after <= smallest) rc = UpdateLevelPosition(e, 0);
        }
        if (rc != NO_ERROR) return rc;
        if (level < smallest) smallest = level;
        *bound = previous = level;
      }
    }
    if (counts && entry.Has(LvcEntry::kListStart)) return NO_ERROR;
    if (i <= storyIndex) return NO_ERROR;
  }
  return NO_ERROR;
}

BrmResult ListPositions::UpdateLevelPosition(unsigned level, uint16_t listOverride) {
  if (lastOverride[level] != 0 && lastOverride[level] != listOverride) {
    BrmResult rc = UpdateLfoStartAtValues(level, listOverride, lastOverride[level], positions[level]);
    if (rc != NO_ERROR) return rc;
  }
  lastOverride[level] = listOverride;
  ++positions[level];
  return NO_ERROR;
}

BrmResult ListPositions::UpdateLfoStartAtValues(unsigned level, uint16_t newOverride, uint16_t oldOverride,
                                                uint32_t count) {
  std::vector<LfoStartAtTracker>& list = trackers[level];
  if (newOverride != 0) {
    for (auto at = list.begin(); at != list.end(); ++at) {
      if (at->listOverride != newOverride) continue;
      list.erase(at);
      break;
    }
  }
  BasicAutoNumberData data;
  BrmResult rc = model->GetBasicLevelData(oldOverride, level, &data);
  if (rc != NO_ERROR || !data.startOverridden) return rc;
  try {
    list.push_back({count + static_cast<uint32_t>(data.startValue) - 1, oldOverride});
  } catch (const std::bad_alloc&) {
    return wdmErrMemoryError;
  }
  return NO_ERROR;
}

BrmResult ListPositions::GetFinalLevelPositions(uint16_t own, unsigned ownLevel) {
  BrmResult rc = NO_ERROR;
  for (unsigned k = 0; k <= ownLevel; ++k) {
    if (!trackers[k].empty()) {
      positions[k] = trackers[k].front().value;
    } else if (lastOverride[k] != 0 && lastOverride[k] != own) {
      BasicAutoNumberData data;
      rc = model->GetBasicLevelData(lastOverride[k], k, &data);
      if (rc == NO_ERROR) positions[k] += static_cast<uint32_t>(data.startValue) - 1;
    } else {
      positions[k] += static_cast<uint32_t>(levels[k].startValue) - 1;
    }
  }
  return rc;
}

// The number text with each placeholder replaced by its level's count; bullet symbols of the
// private-use area stored by symbol fonts become their plain characters (in the level text too).
BrmResult FillNumberText(uint16_t* levelText, uint16_t length, const BasicAutoNumberData* levels, unsigned ownLevel,
                         const ListPositions& positions, VString* text) {
  const bool bullet = levels[ownLevel].numberFormat == lists::kFormatBullet;
  for (uint16_t i = 0; i < length; ++i) {
    uint16_t c = levelText[i];
    if (bullet && c >= kBulletSymbolFirst && c <= kBulletSymbolLast) levelText[i] = c = c & kBulletSymbolMask;
    if (text == nullptr) continue;
    BrmResult rc = NO_ERROR;
    if (c < kLevels) {
      // A placeholder of a deeper level than the paragraph's has no count: nothing is shown for it.
      if (c <= ownLevel)
        rc = DAutoNumberUtils::ConcatOneAutoNumber(static_cast<int32_t>(positions.Position(c)),
                                                   static_cast<int8_t>(levels[c].numberFormat), text);
    } else {
      rc = text->Concat(static_cast<unsigned short>(c), VString::kEncodingUTF16LE);
    }
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace auto_number

using namespace auto_number;

BrmResult DWordModelBase::GetAutoNumber(DomainType story, unsigned cp, VString* text, unsigned* alignment,
                                        unsigned* follow, signed char* numberFormat, VString* levelText) {
  if (text != nullptr) text->Clear();
  if (levelText != nullptr) levelText->Clear();
  unsigned documentCp = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc != NO_ERROR) return rc;
  wdSmallPAP pap;
  rc = GetParagraphFormat(documentCp, nullptr, nullptr, &pap);
  if (rc != NO_ERROR || pap.ilfo == 0) return rc;
  DLvc* cache = nullptr;
  rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR) return rc;
  if (cache == nullptr) return generalErrNotInitialized;
  uint32_t index = 0;
  rc = cache->GetRangeIndex(documentCp, &index);
  LvcEntry own;
  if (rc == NO_ERROR) rc = cache->GetRangeByIndex(index, nullptr, nullptr, &own);
  if (rc != NO_ERROR) return rc;
  // The cache keeps out of lists what the list tables do not know and levels beyond the ninth: no
  // number, as for any paragraph outside lists.
  if (!own.InList() || own.Level() > LvcEntry::kMaxLevel) return NO_ERROR;
  const unsigned level = own.Level();
  wdLVLF lvlf;
  uint16_t* raw = nullptr;
  uint16_t length = 0;
  bool startOverridden = false;
  rc = GetFullLevelData(own.lfo, level, &lvlf, &raw, &length, &startOverridden);
  std::unique_ptr<uint16_t[]> numberText(raw);
  if (rc != NO_ERROR) return rc;
  BasicAutoNumberData levels[kLevels];
  for (unsigned k = 0; rc == NO_ERROR && k < level; ++k) rc = GetBasicLevelData(own.lfo, k, &levels[k]);
  if (rc != NO_ERROR) return rc;
  levels[level].startValue = lvlf.startValue;
  levels[level].numberFormat = lvlf.numberFormat;
  levels[level].flags = lvlf.flags;
  levels[level].restartWord = static_cast<uint16_t>(lvlf.restartLimit | (lvlf.reserved << 8));
  levels[level].startOverridden = startOverridden;
  uint32_t storyFirst = 0;
  GetDomainManager()->DomainCP2DocumentCP(0, &storyFirst);
  ListPositions positions(this, levels);
  rc = positions.Count(*cache, index, own, storyFirst);
  if (rc != NO_ERROR) return rc;
  VString built;
  rc = FillNumberText(numberText.get(), length, levels, level, positions, text != nullptr ? &built : nullptr);
  if (rc == NO_ERROR && text != nullptr) rc = text->Copy(built);
  if (rc == NO_ERROR && levelText != nullptr && length > 0)
    rc = levelText->SetString(numberText.get(), length, VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) {
    if (text != nullptr) text->Clear();
    return rc;
  }
  if (alignment != nullptr) *alignment = lvlf.flags & lists::kLvlAlignmentMask;
  if (follow != nullptr) *follow = lvlf.follower;
  if (numberFormat != nullptr) *numberFormat = static_cast<signed char>(lvlf.numberFormat);
  return NO_ERROR;
}

// The levels the selected paragraphs' lists use: every paragraph from the one at a selection's start
// to the one at its end - 1 (an insertion point: its paragraph). Levels beyond the ninth count as
// outside lists.
BrmResult DWordModelBase::GetSelectedListLevels(bool* levels) {
  if (levels == nullptr) return generalErrNULLPointer;
  std::fill(levels, levels + kLevels, false);
  DomainType story = kDomainNone;
  BrmResult rc = GetSelectionDomain(&story);
  unsigned count = 0;
  const DSelection* selections = nullptr;
  if (rc == NO_ERROR && story != kDomainNone) rc = GetSelection(story, &count, &selections);
  if (rc != NO_ERROR || count == 0) return rc;
  rc = SetDataDomain(story);
  DLvc* cache = nullptr;
  if (rc == NO_ERROR) rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR) return rc;
  if (cache == nullptr) return generalErrNotInitialized;
  for (unsigned i = 0; i < count; ++i) {
    unsigned start = 0, end = 0;
    GetDomainManager()->DomainCP2DocumentCP(std::min(selections[i].start, selections[i].end), &start);
    GetDomainManager()->DomainCP2DocumentCP(std::max(selections[i].start, selections[i].end), &end);
    uint32_t first = 0, last = 0;
    rc = cache->GetRangeIndex(start, &first);
    if (rc == NO_ERROR) rc = end > start ? cache->GetRangeIndex(end - 1, &last) : NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (end <= start) last = first;
    for (uint32_t p = first; p <= last; ++p) {
      const LvcEntry entry = cache->Entry(p);
      if (entry.InList() && entry.Level() <= LvcEntry::kMaxLevel) levels[entry.Level()] = true;
    }
  }
  return NO_ERROR;
}

}  // namespace lettrino
