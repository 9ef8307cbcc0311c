// The paragraph-level cache: list-start flags kept valid through splits, merges and list changes,
// undo restoring them, the entries dropped when a paragraph mark inserted in the same change goes,
// the table and row walks, and random paragraph edits against a model of paragraphs and flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/tests/PlexBench.h"

namespace lettrino {
namespace {

using test::PlexBench;
using test::Positions;
using test::StoredPlex;

// lsid fills lfo as well, so one number serves both the tests that compare lists and those that
// count overrides. The cast keeps only its low 16 bits.
LvcEntry Para(uint32_t lsid = 0, uint8_t flags = 0, uint8_t depth = 0, uint8_t level = 0) {
  LvcEntry entry;
  entry.depth = depth;
  entry.flags = flags;
  entry.SetLevel(level);
  entry.lfo = static_cast<uint16_t>(lsid);
  entry.lsid = lsid;
  return entry;
}

// A cache over paragraphs ending at the given CPs (the last stored CP 2 beyond the last end).
std::vector<uint8_t> StoredCache(const std::vector<uint32_t>& ends, const std::vector<LvcEntry>& entries) {
  std::vector<uint32_t> cps = {0};
  for (size_t i = 0; i < ends.size(); ++i) cps.push_back(ends[i] + (i + 1 == ends.size() ? 2 : 0));
  std::vector<uint8_t> bytes;
  for (const LvcEntry& entry : entries) {
    uint8_t stored[8];
    PlexEntryToStored(DLvc::kKind, reinterpret_cast<const uint8_t*>(&entry), stored);
    bytes.insert(bytes.end(), stored, stored + 8);
  }
  return StoredPlex(cps, bytes);
}

std::vector<LvcEntry> Entries(const DLvc& cache) {
  std::vector<LvcEntry> out;
  for (uint32_t i = 0; i < cache.GetCount(); ++i) out.push_back(cache.Entry(i));
  return out;
}

// PlexBench is the base, so fib and params exist before the cache is loaded from them and outlive
// it. The main story is as long as the last paragraph's end, so ends must not be empty. EXPECT is
// used because gtest's ASSERT returns from the function, which a constructor cannot do that way.
struct CacheDocument : PlexBench {
  CacheDocument(const std::vector<uint32_t>& ends, const std::vector<LvcEntry>& entries)
      : PlexBench({static_cast<int32_t>(ends.back()), 0, 0, 0, 0, 0, 0}) {
    Place(DLvc::kKind, StoredCache(ends, entries));
    EXPECT_EQ(cache.LoadFrom(&fib, &params, DLvc::kKind), NO_ERROR);
  }
  DLvc cache;
};

constexpr uint8_t kStart = LvcEntry::kListStart;

// The split at 5 turns the paragraph 0-10 into 0-5 and 5-10. The list start stays with the first
// half, as a list starts at its earliest paragraph; the cell end goes to the second, as the
// closing mark is the last character.
TEST(Lvc, SplitsKeepTheStartFlagFirstAndTheCellEndLast) {
  CacheDocument doc({10, 20}, {Para(7, kStart), Para(7)});
  ASSERT_EQ(doc.Change({&doc.cache}, [&] { return doc.cache.CreateNewRange(5); }), NO_ERROR);
  EXPECT_EQ(Positions(doc.cache), (std::vector<uint32_t>{0, 5, 10, 22}));
  EXPECT_EQ(Entries(doc.cache), (std::vector<LvcEntry>{Para(7, kStart), Para(7), Para(7)}));
  // CreateNewRange alone put in no characters, so the record is given the format kind before Undo:
  // the split goes, and there is no text to take back.
  doc.Record(true, 4, 1);
  doc.log.SetKind(kChangeFormat);
  ASSERT_EQ(doc.Undo({&doc.cache}), NO_ERROR);
  EXPECT_EQ(Entries(doc.cache), (std::vector<LvcEntry>{Para(7, kStart), Para(7)}));

  CacheDocument cell({10, 20}, {Para(0, LvcEntry::kCellEnd, 1), Para()});
  ASSERT_EQ(cell.Change({&cell.cache}, [&] { return cell.cache.CreateNewRange(5); }), NO_ERROR);
  EXPECT_EQ(Entries(cell.cache), (std::vector<LvcEntry>{Para(0, 0, 1), Para(0, LvcEntry::kCellEnd, 1), Para()}));
}

// List 7 starts at paragraph 0, whose last character, at 9, is among those removed. The merged
// paragraph has paragraph 1's entry, which is in no list, so the flag has to move to old paragraph
// 2, now at index 1.
TEST(Lvc, RemovingTheFirstParagraphsMarkMovesTheStartAndUndoRestoresIt) {
  CacheDocument doc({10, 20, 30, 40}, {Para(7, kStart), Para(), Para(7), Para()});
  const std::vector<uint8_t> original = doc.cache.Serialize();
  // The text 8-14 goes: paragraphs 0 and 1 merge, keeping paragraph 1's entry.
  ASSERT_EQ(doc.Change({&doc.cache}, [&] { return doc.cache.RemoveText(8, 14); }), NO_ERROR);
  EXPECT_EQ(Positions(doc.cache), (std::vector<uint32_t>{0, 14, 24, 36}));
  EXPECT_EQ(Entries(doc.cache), (std::vector<LvcEntry>{Para(), Para(7, kStart), Para()}));
  doc.Record(false, 8, 6);
  ASSERT_EQ(doc.Undo({&doc.cache}), NO_ERROR);
  EXPECT_EQ(doc.cache.Serialize(), original);
  ASSERT_EQ(doc.Redo({&doc.cache}), NO_ERROR);
  EXPECT_EQ(Entries(doc.cache), (std::vector<LvcEntry>{Para(), Para(7, kStart), Para()}));
}

// One change adds a character at 4, splits after it at 5 and removes it again. In the flagged
// round the split leaves the start on 0-5; the merge keeps the second half's entry, which lacks
// the flag, so the start must be handed to it for the bytes to match the original.
TEST(Lvc, AParagraphMarkInsertedInTheSameChangeLeavesNoEntries) {
  for (bool flagged : {false, true}) {
    CacheDocument doc({10, 20}, {Para(flagged ? 7 : 0, flagged ? kStart : 0), Para(7)});
    const std::vector<uint8_t> original = doc.cache.Serialize();
    ASSERT_EQ(doc.Change({&doc.cache}, [&] {
      BrmResult result = doc.cache.AddText(4, 1);
      if (result == NO_ERROR) result = doc.cache.CreateNewRange(5);
      if (result == NO_ERROR) result = doc.cache.RemoveText(4, 5);
      return result;
    }), NO_ERROR);
    EXPECT_EQ(doc.cache.Serialize(), original) << flagged;
    ASSERT_EQ(doc.cache.FlushChangeFile(), NO_ERROR);
    unsigned size = 0;
    ASSERT_EQ(doc.cache.GetChangeFile()->GetFileSize(&size), NO_ERROR);
    EXPECT_EQ(size, 0u) << flagged;
  }
}

// The caller passes the entry with its start flag already set; what the cache has to do is clear
// the flag on paragraph 1, the old start of list 4, and give it back once paragraph 0 leaves.
TEST(Lvc, AnEarlierParagraphTakingAListsStartClearsTheOldStart) {
  CacheDocument doc({10, 20, 30}, {Para(), Para(4, kStart), Para(4)});
  const LvcEntry joined = Para(4, kStart);
  const LvcEntry left = Para();
  ASSERT_EQ(doc.Change({&doc.cache}, [&] { return doc.cache.EditRangeData(0, DRangePlex::kAnyRange, &joined, false); }), NO_ERROR);
  EXPECT_EQ(Entries(doc.cache), (std::vector<LvcEntry>{Para(4, kStart), Para(4), Para(4)}));
  // Leaving the list hands the start on.
  ASSERT_EQ(doc.Change({&doc.cache}, [&] { return doc.cache.EditRangeData(0, DRangePlex::kAnyRange, &left, false); }), NO_ERROR);
  EXPECT_EQ(Entries(doc.cache), (std::vector<LvcEntry>{Para(), Para(4, kStart), Para(4)}));
}

TEST(Lvc, ReadingAndWalking) {
  const uint8_t row = LvcEntry::kRowEnd;
  // Paragraphs 1 to 4 make a table at depth 1 with two rows, 10-30 and 30-50, each closed by a
  // row-end paragraph. Plain text lies before it, and the paragraph after it has level 9.
  CacheDocument doc({10, 20, 30, 40, 50, 60},
                    {Para(), Para(0, 0, 1), Para(0, row, 1), Para(0, 0, 1), Para(0, row, 1), Para(3, 0, 0, 9)});
  uint32_t first = 0, end = 0;
  LvcEntry entry;
  ASSERT_EQ(doc.cache.GetRangeByIndex(5, &first, &end, &entry), NO_ERROR);
  EXPECT_EQ(end, 60u);
  EXPECT_EQ(Positions(doc.cache).back(), 62u);
  // A level above 8 reads as not in a list.
  EXPECT_FALSE(entry.InList());
  EXPECT_EQ(entry.lsid, 0u);
  EXPECT_EQ(doc.cache.GetRangeByIndex(6, &first, &end, &entry), wdmErrEntryIndexOutOfRange);
  ASSERT_EQ(doc.cache.GetTableBounds(25, 1, DPlex::kNotSet, DPlex::kNotSet, &first, &end), NO_ERROR);
  EXPECT_EQ(first, 10u);
  EXPECT_EQ(end, 50u);
  // A row-end paragraph belongs to the row it closes: 25 lies in the one at 20-30 and gives 10-30,
  // while 35 gives 30-50.
  ASSERT_EQ(doc.cache.GetRowBounds(25, 1, &first, &end), NO_ERROR);
  EXPECT_EQ(first, 10u);
  EXPECT_EQ(end, 30u);
  ASSERT_EQ(doc.cache.GetRowBounds(35, 1, &first, &end), NO_ERROR);
  EXPECT_EQ(first, 30u);
  EXPECT_EQ(end, 50u);
  ASSERT_EQ(doc.cache.GetTextBounds(5, DPlex::kNotSet, DPlex::kNotSet, &first, &end), NO_ERROR);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(end, 10u);

  CacheDocument lists({1, 2, 3, 4, 5}, {Para(3), Para(3), Para(1), Para(), Para(3)});
  DList<unsigned short> overrides;
  ASSERT_EQ(lists.cache.CountUniqueLfoEntries(&overrides), NO_ERROR);
  ASSERT_EQ(overrides.GetCount(), 2u);
  unsigned short a = 0, b = 0;
  overrides.GetItem(0, &a);
  overrides.GetItem(1, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(Lvc, EditsTellTheDataChangeWhichListsAndDepthsTheyTouched) {
  CacheDocument doc({10, 20, 30}, {Para(), Para(5, kStart, 1), Para(0, 0, 2)});
  DDataChangeMessage* message = new DDataChangeMessage();
  doc.params.dataChangeMessage = message;
  // doc.cache was loaded in the constructor, before params held the message, so a second cache is
  // loaded from the params that now carry it.
  DLvc cache;
  ASSERT_EQ(cache.LoadFrom(&doc.fib, &doc.params, DLvc::kKind), NO_ERROR);
  DataChange* record = nullptr;
  ASSERT_EQ(message->GetLastDataChangeForDomain(kDomainMain, &record), NO_ERROR);
  // A split of a paragraph at depth 1 in a list: list paragraphs touched, depths 1..1.
  ASSERT_EQ(cache.CreateNewRange(15), NO_ERROR);
  EXPECT_EQ(record->flags & DataChange::kListParagraphs, DataChange::kListParagraphs);
  EXPECT_EQ(record->lowestDepth, 1u);
  EXPECT_EQ(record->highestDepth, 1u);
  // A paragraph of depth 2 moved to depth 0 widens the range.
  const LvcEntry flat = Para();
  // The split moved the depth-2 paragraph from index 2 to 3. The range 1..1 takes in the new depth
  // 0 and becomes 0..1; the old depth 2 does not count.
  ASSERT_EQ(cache.SetRangeByIndex(3, nullptr, nullptr, &flat), NO_ERROR);
  EXPECT_EQ(record->lowestDepth, 0u);
  EXPECT_EQ(record->highestDepth, 1u);
  // Outside lists and tables nothing is noted.
  message->InitDataChanges();
  ASSERT_EQ(message->GetLastDataChangeForDomain(kDomainMain, &record), NO_ERROR);
  ASSERT_EQ(cache.SetRangeByIndex(0, nullptr, nullptr, &flat), NO_ERROR);
  EXPECT_EQ(record->flags, 0u);
  EXPECT_EQ(record->lowestDepth, kPositionNotSet);
  message->Release();
}

// A model of the paragraphs: lengths and entries, with the cache's rules for list starts.
struct ParagraphModel {
  std::vector<uint32_t> lengths;
  std::vector<LvcEntry> entries;

  // A boundary belongs to the paragraph that starts there: with lengths 10 and 15, CP 9 gives 0
  // and CP 10 gives 1. Past the end it gives the last paragraph, so the model must hold at least
  // one.
  size_t Holding(uint32_t cp) const {
    uint32_t at = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      if (cp < at + lengths[i]) return i;
      at += lengths[i];
    }
    return lengths.size() - 1;
  }
  uint32_t Start(size_t paragraph) const {
    uint32_t at = 0;
    for (size_t i = 0; i < paragraph; ++i) at += lengths[i];
    return at;
  }
  std::vector<uint32_t> Bounds() const {
    std::vector<uint32_t> out = {0};
    for (uint32_t length : lengths) out.push_back(out.back() + length);
    out.back() += DLvc::kFinalSlack;
    return out;
  }
  // Flags the list's first paragraph at or after from, and does nothing when none is left.
  // Clearing or dropping the old start is up to the caller.
  void GiveStart(uint32_t lsid, size_t from) {
    for (size_t i = from; i < entries.size(); ++i)
      if (entries[i].InList() && entries[i].lsid == lsid) {
        entries[i].Set(LvcEntry::kListStart, true);
        return;
      }
  }
  // cp becomes the first character of the second half, so it must lie past the paragraph's start,
  // or the first half would be empty. Both halves copy the entry, then each loses the flags that
  // stay with the other.
  void Split(uint32_t cp) {
    const size_t p = Holding(cp);
    const uint32_t head = cp - Start(p);
    const LvcEntry e = entries[p];
    LvcEntry second = e;
    second.Set(LvcEntry::kListStart, false);
    second.Set(LvcEntry::kSectionBreakAlone, false);
    LvcEntry first = e;
    if (e.Has(LvcEntry::kCellEnd)) first.Set(LvcEntry::kCellEnd, false);
    lengths.insert(lengths.begin() + static_cast<std::ptrdiff_t>(p) + 1, lengths[p] - head);
    lengths[p] = head;
    entries[p] = first;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(p) + 1, second);
  }
  // to is the first CP that stays, and its paragraph b gives the merged paragraph its entry. When
  // both ends lie in one paragraph, the loop and the erases do nothing and only the length
  // changes.
  void Remove(uint32_t from, uint32_t to) {
    const size_t a = Holding(from);
    const size_t b = Holding(to);
    // Starts held by the paragraphs about to go are passed on while b is still at its index. The
    // search begins at b, so the merged paragraph itself can take one.
    for (size_t g = b; g-- > a;)
      if (entries[g].Has(LvcEntry::kListStart) && entries[g].InList()) GiveStart(entries[g].lsid, b);
    uint32_t total = 0;
    for (size_t i = a; i <= b; ++i) total += lengths[i];
    // Lengths keep slot a while entries keep slot b, and afterwards both stand at index a. With
    // three paragraphs of 10, removing 8 to 14 gives lengths 14 and 10 and drops entry 0.
    lengths.erase(lengths.begin() + static_cast<std::ptrdiff_t>(a) + 1, lengths.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    lengths[a] = total - (to - from);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(a), entries.begin() + static_cast<std::ptrdiff_t>(b));
  }
  // The replacement comes with its start flag already right for its place; only flags of later
  // paragraphs are put in order here, and only when the lfo changes.
  void Edit(size_t p, LvcEntry replacement) {
    const LvcEntry old = entries[p];
    if (old.lfo != replacement.lfo) {
      if (old.InList() && old.Has(LvcEntry::kListStart)) GiveStart(old.lsid, p + 1);
      if (replacement.InList() && replacement.Has(LvcEntry::kListStart))
        for (size_t i = p + 1; i < entries.size(); ++i)
          if (entries[i].InList() && entries[i].lsid == replacement.lsid && entries[i].Has(LvcEntry::kListStart)) {
            entries[i].Set(LvcEntry::kListStart, false);
            break;
          }
    }
    entries[p] = replacement;
  }
  // Every list's first paragraph, and only it, carries the start flag.
  bool StartsValid() const {
    std::vector<uint32_t> seen;
    for (const LvcEntry& entry : entries) {
      if (!entry.InList()) continue;
      const bool first = std::find(seen.begin(), seen.end(), entry.lsid) == seen.end();
      if (first) seen.push_back(entry.lsid);
      if (first != entry.Has(LvcEntry::kListStart)) return false;
    }
    return true;
  }
};

// Each new edit must leave the cache with the model's positions and entries. Undo and redo are
// held to the bytes saved before and after each step instead, so the model has no undo of its own.
TEST(Lvc, RandomParagraphEditsFollowTheModel) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    std::mt19937 random(seed);
    ParagraphModel model;
    std::vector<uint32_t> ends;
    std::vector<uint32_t> seen;
    uint32_t at = 0;
    for (int i = 0; i < 40; ++i) {
      model.lengths.push_back(1 + random() % 20);
      at += model.lengths.back();
      ends.push_back(at);
      const uint32_t lsid = random() % 4;
      const bool first = lsid != 0 && std::find(seen.begin(), seen.end(), lsid) == seen.end();
      if (first) seen.push_back(lsid);
      model.entries.push_back(Para(lsid, first ? kStart : 0, uint8_t(random() % 3), uint8_t(random() % 9)));
    }
    CacheDocument doc(ends, model.entries);
    ASSERT_TRUE(model.StartsValid());
    // what is 0 for typed text with a split in it, 1 for a removal and 2 for a replaced entry.
    // Steps before done can be undone, those from done on can be redone.
    struct Step {
      int what;
      uint32_t from, count;
      std::vector<uint8_t> before, after;
    };
    std::vector<Step> steps;
    size_t done = 0;
    const std::vector<uint8_t> original = doc.cache.Serialize();
    auto record = [&](const Step& step) {
      if (step.what == 2) doc.Record(false, step.from, 1, kChangeFormat);
      else doc.Record(step.what == 0, step.from, step.count);
    };
    for (int i = 0; i < 250; ++i) {
      const uint32_t roll = random() % 10;
      // Rolls 0 and 1 undo and 2 redoes. With nothing done, 0 and 1 fall through to the redo, and
      // with nothing to redo the round makes a new edit.
      if (roll < 2 && done > 0) {
        record(steps[--done]);
        ASSERT_EQ(doc.Undo({&doc.cache}), NO_ERROR);
        ASSERT_EQ(doc.cache.Serialize(), steps[done].before) << seed << " " << i;
        continue;
      }
      if (roll < 3 && done < steps.size()) {
        record(steps[done]);
        ASSERT_EQ(doc.Redo({&doc.cache}), NO_ERROR);
        ASSERT_EQ(doc.cache.Serialize(), steps[done++].after) << seed << " " << i;
        continue;
      }
      steps.resize(done);
      // The current number and the change count become equal, so the undone changes no longer
      // count, in step with the shortened steps.
      doc.state.SetChangeNumbers(doc.state.GetCurrentChangeNumber(), doc.state.GetCurrentChangeNumber());
      // The model is read back from the cache, since undo and redo changed only the cache; those
      // states were already checked byte for byte.
      model.lengths.clear();
      model.entries = Entries(doc.cache);
      const std::vector<uint32_t> bounds = Positions(doc.cache);
      for (size_t p = 0; p + 1 < bounds.size(); ++p) model.lengths.push_back(bounds[p + 1] - bounds[p]);
      model.lengths.back() -= DLvc::kFinalSlack;
      const uint32_t length = bounds.back() - DLvc::kFinalSlack;
      Step step;
      step.before = doc.cache.Serialize();
      step.what = roll < 6 || model.lengths.size() < 3 ? 0 : (roll < 8 ? 1 : 2);
      // The last character is never removed: with 50 characters and from at 45, at most 4 go, 45
      // to 48. The end of a removal thus still lies in a paragraph.
      step.from = random() % (length - 1);
      step.count = step.what == 0 ? 1 + random() % 10 : 1 + random() % std::min<uint32_t>(30, length - 1 - step.from);
      uint32_t mark = 0;
      LvcEntry replacement;
      size_t edited = 0;
      BrmResult result = doc.Change({&doc.cache}, [&] {
        if (step.what == 0) {
          // The mark is one of the typed characters and the split comes right after it: typing 5
          // at 10 with the mark at 12 splits at 13. The character that stood at from comes after
          // the typed ones, so the second half is not empty.
          mark = step.from + random() % step.count;
          BrmResult added = doc.cache.AddText(step.from, static_cast<int32_t>(step.count));
          return added == NO_ERROR ? doc.cache.CreateNewRange(mark + 1) : added;
        }
        if (step.what == 1) return doc.cache.RemoveText(step.from, step.from + step.count);
        edited = model.Holding(step.from);
        const uint32_t lsid = random() % 4;
        // The entry becomes the list's start when no earlier paragraph is in that list. Later ones
        // need no look: the cache has to clear their flag.
        bool first = lsid != 0;
        for (size_t p = 0; p < edited && first; ++p) first = !(model.entries[p].InList() && model.entries[p].lsid == lsid);
        replacement = Para(lsid, first ? kStart : 0, model.entries[edited].depth, uint8_t(random() % 9));
        return doc.cache.EditRangeData(static_cast<uint32_t>(edited), DRangePlex::kAnyRange, &replacement, false);
      });
      ASSERT_EQ(result, NO_ERROR) << seed << " " << i;
      if (step.what == 0) {
        model.lengths[model.Holding(step.from)] += step.count;
        model.Split(mark + 1);
      } else if (step.what == 1) {
        model.Remove(step.from, step.from + step.count);
      } else {
        model.Edit(edited, replacement);
      }
      ASSERT_EQ(Positions(doc.cache), model.Bounds()) << seed << " " << i;
      ASSERT_EQ(Entries(doc.cache), model.entries) << seed << " " << i;
      EXPECT_TRUE(model.StartsValid()) << seed << " " << i;
      step.after = doc.cache.Serialize();
      steps.push_back(step);
      ++done;
    }
    while (done > 0) {
      record(steps[--done]);
      ASSERT_EQ(doc.Undo({&doc.cache}), NO_ERROR);
    }
    EXPECT_EQ(doc.cache.Serialize(), original) << seed;
  }
}

// Text typed and removed inside paragraphs, one change each, back and forth through the document:
// the cache keeps its shift pending between changes (nothing reads it whole in between), every
// position reads right after each change, and undo gives back each state before.
TEST(Lvc, EditsInsideParagraphsMoveThePositionsAfterThemAcrossChanges) {
  // Each position counts in the text as the edits before it left it. The first adds 3 at 30, so
  // the paragraph 25-40 becomes 25-43 and the ends 60 and 80 become 63 and 83.
  const struct {
    bool add;
    uint32_t from, count;
  } edits[] = {{true, 30, 3}, {false, 12, 3}, {true, 70, 5}, {false, 41, 2}, {true, 0, 2},
               {false, 77, 4}, {true, 26, 1}, {true, 26, 6}, {false, 60, 1}, {true, 5, 9}};
  ParagraphModel model;
  model.lengths = {10, 15, 15, 20, 20};
  model.entries.assign(model.lengths.size(), Para());
  CacheDocument doc({10, 25, 40, 60, 80}, model.entries);
  const std::vector<uint8_t> original = doc.cache.Serialize();
  std::vector<std::vector<uint32_t>> before;
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.from);
    before.push_back(Positions(doc.cache));
    ASSERT_EQ(doc.Change({&doc.cache}, [&] {
      return edit.add ? doc.cache.AddText(edit.from, static_cast<int32_t>(edit.count))
                      : doc.cache.RemoveText(edit.from, edit.from + edit.count);
    }), NO_ERROR);
    const size_t paragraph = model.Holding(edit.from);
    ASSERT_TRUE(edit.add || model.Holding(edit.from + edit.count - 1) == paragraph);
    if (edit.add) {
      model.lengths[paragraph] += edit.count;
    } else {
      model.lengths[paragraph] -= edit.count;
    }
    EXPECT_EQ(Positions(doc.cache), model.Bounds());
  }
  for (size_t done = std::size(edits); done > 0; --done) {
    const auto& edit = edits[done - 1];
    doc.Record(edit.add, edit.from, edit.count);
    ASSERT_EQ(doc.Undo({&doc.cache}), NO_ERROR);
    EXPECT_EQ(Positions(doc.cache), before[done - 1]) << done;
  }
  EXPECT_EQ(doc.cache.Serialize(), original);
}

}  // namespace
}  // namespace lettrino
