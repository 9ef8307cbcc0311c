// Property pages of corpus documents through random changes as the document model makes them:
// ranges of characters formatted with merged grpprls, paragraphs formatted, text typed at the end
// (and partly formatted in the same change), undos and redos and new changes after undos. After
// every step every run (start, end, grpprl) equals a model of the runs; undoing everything leaves
// the bin tables and the original pages byte for byte as they were; a reload at the current change
// number continues undoing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/fkp/tests/PageTestSupport.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

// One stretch of text with the grpprl that applies to it; end is the first position past the run.
// Comparison is by raw bytes, so two grpprls holding the same properties in a different order
// count as different.
struct Run {
  uint32_t start, end;
  Bytes grpprl;
  bool operator==(const Run& o) const { return start == o.start && end == o.end && grpprl == o.grpprl; }
};
using Runs = std::vector<Run>;

// gtest finds this operator and uses it to print runs when a comparison fails. Decimal is restored
// after every byte, so the positions of the next run are not printed in hex.
std::ostream& operator<<(std::ostream& out, const Run& run) {
  out << "[" << run.start << "," << run.end << ") ";
  for (uint8_t b : run.grpprl) out << std::hex << int(b) << std::dec << " ";
  return out;
}

// Every run of every page in bin-table order; false when a page cannot be read.
bool Snapshot(DPx* pages, Runs* runs) {
  // A false return can leave the runs read so far in the list, so callers use it only on success.
  runs->clear();
  for (uint32_t i = 0; i < pages->GetBteCount(); ++i) {
    uint32_t start = 0, end = 0, page = 0;
    // The switch has to come before the loop below, because GetFkpEntryCount and
    // GetFkpEntryByIndex answer for the page switched to.
    if (pages->GetBteByIndex(i, &start, &end, &page) != NO_ERROR || pages->SwitchFkpsByPage(page) != NO_ERROR)
      return false;
    for (uint32_t r = 0; r < pages->GetFkpEntryCount(); ++r) {
      Run run;
      uint32_t length = 0;
      uint8_t grpprl[DPx::kGrpprlBufferSize];
      if (pages->GetFkpEntryByIndex(r, &run.start, &run.end, nullptr, &length, grpprl) != NO_ERROR) return false;
      run.grpprl.assign(grpprl, grpprl + length);
      runs->push_back(run);
    }
  }
  return true;
}

// Runs ascending without overlap.
bool Ordered(const Runs& runs) {
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].start >= runs[i].end) return false;
    // Gaps between runs are accepted; only a start before the previous run's end is refused.
    if (i > 0 && runs[i].start < runs[i - 1].end) return false;
  }
  // An empty list fails too, since the random steps take a remainder by runs.size() and call
  // back().
  return !runs.empty();
}

// Character additions: bold, italic, colour index, size.
Bytes RandomCharacterSprms(std::mt19937* random) {
  switch ((*random)() % 4) {
    case 0: return {0x35, 0x08, static_cast<uint8_t>((*random)() % 2)};
    case 1: return {0x36, 0x08, static_cast<uint8_t>((*random)() % 2)};
    case 2: return {0x42, 0x2A, static_cast<uint8_t>((*random)() % 17)};
    // The largest value is 16 + 2 * 29 = 74, so it fits the low byte and the high byte stays 0.
    default: return {0x43, 0x4A, static_cast<uint8_t>(16 + 2 * ((*random)() % 30)), 0x00};
  }
}

// Paragraph additions: alignment, space after.
Bytes RandomParagraphSprms(std::mt19937* random) {
  if ((*random)() % 2 == 0) return {0x03, 0x24, static_cast<uint8_t>((*random)() % 4)};
  return {0x14, 0xA4, static_cast<uint8_t>((*random)() % 250), 0x00};
}

// A document under edit together with what its changes need: the change state and both sets of
// pages. Start, End, Undo and Redo pass through character pages, paragraph pages and state in that
// order and stop at the first failure, so the state moves on only when both page sets have. The
// params and the change object hold pointers to other members, so an instance must not be copied
// or moved.
struct EditDocument {
  bool Open(const std::string& path) {
    folder = officina::test::MakeTempDir();
    if (doc.Open(path, folder) != NO_ERROR) return false;
    // A copy is taken so that genericChange can point at this object's own changes without
    // altering the document's params.
    params = *doc.Params();
    params.genericChange = &changes;
    // The state has to be loaded before the pages, because LoadPages takes the current change
    // number from it.
    state = std::make_unique<DWordState>();
    EXPECT_EQ(state->Load(&params, nullptr, nullptr), NO_ERROR);
    changes.SetWordState(state.get());
    return LoadPages();
  }
  bool LoadPages() {
    // Read anew on each load, so that after a reload the pages start from the change the state has
    // reached rather than from the one at opening.
    params.changeNumber = state->GetCurrentChangeNumber();
    // Assigning here destroys any earlier page objects, which is why Reload takes them out of the
    // document first.
    chpx = std::make_unique<DChpx>();
    papx = std::make_unique<DPapx>();
    doc.AddObject(chpx.get());
    doc.AddObject(papx.get());
    return chpx->Load(&params, doc.WordStream(), doc.DataStream(), 12) == NO_ERROR &&
           papx->Load(&params, doc.WordStream(), doc.DataStream(), 13) == NO_ERROR;
  }
  // Replaces both page objects in the middle of a sequence of changes, while the state object
  // stays as it is. Flush comes first so that the new objects can read what the old ones had
  // changed.
  void Reload() {
    ASSERT_EQ(chpx->Flush(), NO_ERROR);
    ASSERT_EQ(papx->Flush(), NO_ERROR);
    ASSERT_EQ(chpx->UnLoad(false), NO_ERROR);
    ASSERT_EQ(papx->UnLoad(false), NO_ERROR);
    doc.RemoveObject(chpx.get());
    doc.RemoveObject(papx.get());
    params.create = false;
    ASSERT_TRUE(LoadPages());
  }
  ~EditDocument() {
    // The document outlives the page objects, since members are destroyed in reverse order of
    // declaration, so it must let go of its pointers to them before they are freed.
    if (chpx) doc.RemoveObject(chpx.get());
    if (papx) doc.RemoveObject(papx.get());
  }
  BrmResult Start(uint32_t kind) {
    changes.SetKind(kind);
    BrmResult result = chpx->StartChange();
    if (result == NO_ERROR) result = papx->StartChange();
    return result == NO_ERROR ? state->StartChange() : result;
  }
  BrmResult End() {
    BrmResult result = chpx->EndChange();
    if (result == NO_ERROR) result = papx->EndChange();
    return result == NO_ERROR ? state->EndChange() : result;
  }
  BrmResult Undo() {
    BrmResult result = chpx->Undo();
    if (result == NO_ERROR) result = papx->Undo();
    return result == NO_ERROR ? state->Undo() : result;
  }
  BrmResult Redo() {
    BrmResult result = chpx->Redo();
    if (result == NO_ERROR) result = papx->Redo();
    return result == NO_ERROR ? state->Redo() : result;
  }
  // The bin tables and the given pages as stored.
  Bytes Stored(const std::vector<uint32_t>& pages) {
    // The bytes below are read from the files under the streams, so pending writes have to reach
    // them first.
    EXPECT_EQ(doc.Flush(), NO_ERROR);
    Bytes out;
    for (uint32_t kind : {12u, 13u}) {
      // Position and length are looked up at every call, so a bin table that has grown or shrunk
      // shows up as a different total size.
      const uint32_t fc = doc.Fib()->GetDataPos(kind), lcb = doc.Fib()->GetDataLength(kind);
      Bytes bytes(lcb);
      unsigned got = 0;
      doc.TableStream()->GetFile()->ReadAt(fc, lcb, bytes.data(), &got);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (uint32_t page : pages) {
      Bytes bytes(512);
      unsigned got = 0;
      // A page number times 512 is its byte offset: page 3 starts at byte 1536.
      doc.WordStream()->GetFile()->ReadAt(page * 512, 512, bytes.data(), &got);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }

  std::string folder;
  test::StoreDocument doc;
  DGenericChange changes;
  DataLoadParams params;
  std::unique_ptr<DWordState> state;
  std::unique_ptr<DChpx> chpx;
  std::unique_ptr<DPapx> papx;
};

// Applies add to the model's runs in [a, b): runs split at a and b.
void ModelFormat(Runs* runs, uint32_t a, uint32_t b, const Bytes& add, size_t keep) {
  Runs out;
  for (const Run& run : *runs) {
    // With a run [10,20) and a change of [12,15) the cuts are 10, 12, 15, 20, giving three parts
    // of which only [12,15) is merged. The strict comparisons below keep a or b from adding a cut
    // at a run's own edge, which would make an empty part.
    std::vector<uint32_t> cuts = {run.start};
    if (a > run.start && a < run.end) cuts.push_back(a);
    if (b > run.start && b < run.end) cuts.push_back(b);
    cuts.push_back(run.end);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      Run part{cuts[i], cuts[i + 1], run.grpprl};
      if (part.start >= a && part.end <= b) part.grpprl = test::MergeFormat(run.grpprl, add, keep);
      // Neighbouring parts stay separate even if their grpprls are equal, so the pages are
      // expected to keep such runs apart as well.
      out.push_back(part);
    }
  }
  *runs = out;
}

std::vector<uint32_t> Pages(DPx* pages) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < pages->GetBteCount(); ++i) {
    uint32_t page = 0;
    pages->GetBteByIndex(i, nullptr, nullptr, &page);
    out.push_back(page);
  }
  return out;
}

// Formats [a, b) of the character or paragraph pages with add merged into each run's grpprl, step
// by step as the document model does.
void Format(EditDocument* d, bool character, uint32_t a, uint32_t b, const Bytes& add) {
  // Each pass handles one position. When a call comes back with done false, at stays put and the
  // next pass looks up the grpprl again and repeats the call, so the loop relies on done turning
  // true in the end.
  for (uint32_t at = a; at < b;) {
    uint8_t old[DPx::kGrpprlBufferSize];
    uint32_t oldLength = 0;
    DPx* pages = character ? static_cast<DPx*>(d->chpx.get()) : d->papx.get();
    ASSERT_EQ(pages->GetGrpprlByOffset(at, nullptr, &oldLength, old), NO_ERROR);
    // The last argument must match the keep given to ModelFormat for the same kind of page, or the
    // model and the pages drift apart.
    const Bytes merged = test::MergeFormat(Bytes(old, old + oldLength), add, character ? 0 : 2);
    bool done = false;
    uint32_t runEnd = 0;
    if (character) {
      ASSERT_EQ(d->chpx->FormatRange(at, b, merged.data(), static_cast<uint32_t>(merged.size()), old, oldLength,
                                     &done, &runEnd),
                NO_ERROR);
    } else {
      ASSERT_EQ(
          d->papx->FormatParagraph(at, merged.data(), static_cast<uint32_t>(merged.size()), old, oldLength, &done),
          NO_ERROR);
      // A paragraph call reports no run end. The caller passes exactly one paragraph run, so one
      // finished call covers all of [a, b).
      runEnd = b;
    }
    if (done) at = runEnd;
  }
}

// Drives the pages and the model through the same steps. All choices come from one generator, so a
// seed repeats its sequence exactly; adding or removing a single draw changes everything after it.
void RunRandomEdits(const std::string& path, uint32_t seed, int steps) {
  SCOPED_TRACE(path);
  SCOPED_TRACE(seed);
  EditDocument d;
  ASSERT_TRUE(d.Open(path));
  Runs characters, paragraphs;
  ASSERT_TRUE(Snapshot(d.chpx.get(), &characters));
  ASSERT_TRUE(Snapshot(d.papx.get(), &paragraphs));
  ASSERT_TRUE(Ordered(characters) && Ordered(paragraphs));
  // Taken before the first edit, so the final byte comparison covers the pages the document came
  // with and not those added by splits.
  std::vector<uint32_t> originalPages = Pages(d.chpx.get());
  for (uint32_t page : Pages(d.papx.get())) originalPages.push_back(page);
  const Bytes original = d.Stored(originalPages);
  // Keyed by change number. The check after undoing everything reads entry 0, which relies on the
  // document opening at change 0.
  std::map<uint32_t, std::pair<Runs, Runs>> snapshots = {{d.state->GetCurrentChangeNumber(), {characters, paragraphs}}};
  std::mt19937 random(seed);
  int splits = 0;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    // 0 to 4 format characters, 5 to 7 a paragraph, 8 and 9 type text, 10 undoes and 11 redoes. An
    // undo or redo with nothing to act on changes nothing, but the comparison still runs.
    const uint32_t op = random() % 12;
    if (op < 8) {
      const bool character = op < 5;
      Runs& runs = character ? characters : paragraphs;
      const Bytes add = character ? RandomCharacterSprms(&random) : RandomParagraphSprms(&random);
      ASSERT_EQ(d.Start(kChangeFormat), NO_ERROR);
      const size_t r = random() % runs.size();
      uint32_t a = runs[r].start, b = runs[r].end;
      if (character) {
        // A stretch of contiguous runs from inside run r.
        a += random() % (runs[r].end - runs[r].start);
        // Growth stops at a gap, so Format never lands on a position that belongs to no run.
        size_t last = r;
        while (last + 1 < runs.size() && runs[last + 1].start == runs[last].end && random() % 2) ++last;
        b = runs[last].start + 1 + random() % (runs[last].end - runs[last].start);
        // Possible only when the stretch stayed within run r. For a run [100,110) with a = 104 and
        // b drawn as 103, b becomes 105; a is at most 109, so b never passes the run's end.
        if (b <= a) b = a + 1;
      }
      const uint32_t before = d.chpx->GetBteCount() + d.papx->GetBteCount();
      // A failed ASSERT inside Format returns only from Format; this wrapper makes it end the
      // whole run.
      ASSERT_NO_FATAL_FAILURE(Format(&d, character, a, b, add));
      // Every bin-table entry gained by formatting counts as a split; typing is not counted.
      splits += d.chpx->GetBteCount() + d.papx->GetBteCount() - before;
      ModelFormat(&runs, a, b, add, character ? 0 : 2);
      ASSERT_EQ(d.End(), NO_ERROR);
    } else if (op < 10) {
      // Typing at the end of the last character run: a new run, sometimes extended again; sometimes
      // part of it (reaching back into the text before it or not) formatted in the same change,
      // and typing going on after that.
      ASSERT_EQ(d.Start(kChangeText), NO_ERROR);
      const Run& last = characters.back();
      // Kept as a value because the push_back below may reallocate the vector and leave last
      // dangling.
      const uint32_t typed = last.end;
      uint32_t end = last.end + 2 * (1 + random() % 8);
      // The third argument is a position inside the last run, whose grpprl, once filtered, the
      // model expects the new run to have.
      ASSERT_EQ(d.chpx->AddText(last.end, end, last.end - 1), NO_ERROR);
      Bytes filtered = last.grpprl;
      uint32_t length = static_cast<uint32_t>(filtered.size());
      bool changed = false;
      // The spare byte keeps data() from being null when the grpprl is empty. FilterGrpprl works
      // in place and updates length, to which the vector is then cut.
      filtered.resize(length + 1);
      d.chpx->FilterGrpprl(filtered.data(), &length, &changed);
      filtered.resize(length);
      characters.push_back({last.end, end, filtered});
      // 0 extends the new run, 1 leaves it, 2 formats part of the text, and 3 extends, formats and
      // extends again.
      const uint32_t what = random() % 4;
      if (what == 0 || what == 3) {
        const uint32_t further = end + 2 * (1 + random() % 4);
        ASSERT_EQ(d.chpx->AppendText(end, further), NO_ERROR);
        characters.back().end = end = further;
      }
      if (what >= 2) {
        // Up to 6 positions of older text come within reach. With typed = 200 and end = 208, a
        // falls in 194 to 207 and b in a + 1 to 208, so the range is never empty and never passes
        // the text's end.
        const uint32_t reach = std::min<uint32_t>(typed - characters.front().start, 6);
        const uint32_t a = typed - reach + static_cast<uint32_t>(random() % (end - typed + reach));
        const uint32_t b = a + 1 + static_cast<uint32_t>(random() % (end - a));
        const Bytes add = RandomCharacterSprms(&random);
        ASSERT_NO_FATAL_FAILURE(Format(&d, true, a, b, add));
        ModelFormat(&characters, a, b, add, 0);
        if (what == 3) {
          const uint32_t further = end + 2 * (1 + random() % 4);
          ASSERT_EQ(d.chpx->AppendText(end, further), NO_ERROR);
          // Formatting may have split the last run at b; it is the final piece, with whatever
          // grpprl it has now, that grows.
          characters.back().end = further;
        }
      }
      ASSERT_EQ(d.End(), NO_ERROR);
    } else if (op == 10 && d.state->GetCurrentChangeNumber() > 0) {
      ASSERT_EQ(d.Undo(), NO_ERROR);
    } else if (op == 11 && d.state->GetCurrentChangeNumber() < d.state->GetChangeCount()) {
      ASSERT_EQ(d.Redo(), NO_ERROR);
    }
    const uint32_t current = d.state->GetCurrentChangeNumber();
    if (op < 10) {
      snapshots[current] = {characters, paragraphs};
      // A new change after undos makes the later ones unreachable. After going back from 7 to 5, a
      // new change numbered 6 replaces snapshot 6 and drops 7.
      for (auto it = snapshots.upper_bound(current); it != snapshots.end();) it = snapshots.erase(it);
    } else {
      // Undo and redo are not modelled step by step; the model goes back to the runs recorded for
      // the change number reached.
      characters = snapshots[current].first;
      paragraphs = snapshots[current].second;
    }
    Runs got;
    ASSERT_TRUE(Snapshot(d.chpx.get(), &got));
    ASSERT_EQ(got, characters);
    ASSERT_TRUE(Snapshot(d.papx.get(), &got));
    ASSERT_EQ(got, paragraphs);
    // Done once, after the comparison, so that the remaining steps and the final undos also cross
    // changes made before the reload.
    if (step == steps / 2) d.Reload();
  }
  // Without a split, the undo checks would say nothing about removing added pages from the bin
  // tables.
  EXPECT_GT(splits, 0) << "no page was split";
  while (d.state->GetCurrentChangeNumber() > 0) ASSERT_EQ(d.Undo(), NO_ERROR);
  const Bytes after = d.Stored(originalPages);
  // Sizes must agree before the loop indexes both arrays.
  ASSERT_EQ(after.size(), original.size());
  for (size_t i = 0; i < after.size(); ++i)
    ASSERT_EQ(int(after[i]), int(original[i])) << "byte " << i << " of the bin tables (" << d.doc.Fib()->GetDataLength(12)
                                               << ", " << d.doc.Fib()->GetDataLength(13) << " bytes) and pages";
  Runs got;
  ASSERT_TRUE(Snapshot(d.chpx.get(), &got));
  EXPECT_EQ(got, snapshots[0].first);
  while (d.state->GetCurrentChangeNumber() < d.state->GetChangeCount()) ASSERT_EQ(d.Redo(), NO_ERROR);
  ASSERT_TRUE(Snapshot(d.chpx.get(), &got));
  // The highest key is the last change that redo can reach, because snapshots of dropped changes
  // were erased.
  EXPECT_EQ(got, snapshots.rbegin()->second.first);
}

TEST(PageEditModel, RandomFormatsTypingUndosAndRedosFollowTheModel) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  // Each document is opened afresh for each seed, so one run's edits do not carry over to the next
  // in memory.
  for (const char* name : {"/document/Bug47958.doc", "/document/HeaderFooterUnicode.doc"})
    for (uint32_t seed : {1u, 2u}) RunRandomEdits(corpus + name, seed, 250);
}

// The LibreOffice-made fixture: many well-filled character and paragraph pages.
TEST(PageEditModel, AWriterDocumentsFilledPagesFollowTheModel) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string fixtures = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/store/fkp/tests/oracle/make_page_fixtures.py",
      {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(fixtures.empty());
  // Other seeds and 300 steps, which puts the reload after step 150.
  for (uint32_t seed : {3u, 4u}) RunRandomEdits(fixtures + "/pages.doc", seed, 300);
}

}  // namespace
}  // namespace lettrino
