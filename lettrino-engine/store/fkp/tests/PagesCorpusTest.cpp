// Every character and paragraph page of the corpus's Word 97-2003 documents against a Python reader
// of the same bytes (dump_pages.py, olefile and struct only): bin-table entries, each run's file
// positions, stored grpprl offset and bytes, and lookups by file position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// One run as the reader saw it. The grpprl is kept as hex text, two digits a byte, so its size in
// bytes is half the string's length.
struct DumpedRun {
  uint32_t start, end, offset;
  std::string grpprl;
};

// One bin-table entry with the runs of its page. For a damaged page the entry's own numbers still
// count and are compared, but its runs are not.
struct DumpedEntry {
  uint32_t start = 0, end = 0, page = 0;
  bool damaged = false;
  std::vector<DumpedRun> runs;
};

struct DumpedKind {
  bool damagedBin = false;
  std::vector<DumpedEntry> entries;
};

// A refused document is skipped as a whole. The kinds are keyed by the same numbers that the pages
// are loaded with.
struct DumpedDoc {
  bool refused = false;
  std::map<uint32_t, DumpedKind> kinds;
};

// Reads tab-separated lines whose first field gives their type: F starts a document, B adds an
// entry, R a run, X marks damage. Order matters: R and page-level X lines apply to the latest
// entry of their kind, so its B line must come first.
std::map<std::string, DumpedDoc> ParseDump(const std::string& out) {
  std::map<std::string, DumpedDoc> docs;
  DumpedDoc* doc = nullptr;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> p;
    std::string part;
    std::istringstream fields(line);
    while (std::getline(fields, part, '\t')) p.push_back(part);
    if (p.empty()) continue;
    // The pointer stays good while more documents are added, because a std::map does not move its
    // elements.
    if (p[0] == "F" && p.size() == 2) doc = &docs[p[1]];
    if (doc == nullptr) continue;
    // R has two meanings told apart by the number of fields: with two the document was refused,
    // with seven or more it is a run.
    if (p[0] == "R" && p.size() == 2) doc->refused = true;
    if (p[0] == "X" && p.size() == 3) {
      DumpedKind& kind = doc->kinds[std::stoul(p[1])];
      if (p[2] == "bin")
        kind.damagedBin = true;
      else
        kind.entries.back().damaged = true;
    }
    if (p[0] == "B" && p.size() == 6) {
      DumpedEntry entry;
      entry.start = std::stoul(p[3]);
      entry.end = std::stoul(p[4]);
      entry.page = std::stoul(p[5]);
      doc->kinds[std::stoul(p[1])].entries.push_back(entry);
    }
    if (p[0] == "R" && p.size() >= 7) {
      // A run without a grpprl has seven fields, because getline gives no field for the nothing
      // after a last tab; its grpprl is then the empty string.
      DumpedRun run{static_cast<uint32_t>(std::stoul(p[4])), static_cast<uint32_t>(std::stoul(p[5])),
                    static_cast<uint32_t>(std::stoul(p[6])), p.size() > 7 ? p[7] : ""};
      doc->kinds[std::stoul(p[1])].entries.back().runs.push_back(run);
    }
  }
  return docs;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string out;
  // Two digits and the terminating zero that snprintf writes.
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// Counts summed over the documents for the printed summary; they are not compared with expected
// numbers.
struct Tally {
  int pages = 0, runs = 0, damagedPages = 0, longGrpprls = 0, lookups = 0;
};

using FileRange = std::pair<uint32_t, uint32_t>;

// The file ranges the runs of every readable page cover, merged where they touch.
std::vector<FileRange> CoveredRanges(const DumpedKind& kind) {
  std::vector<FileRange> runs;
  for (const DumpedEntry& entry : kind.entries) {
    if (entry.damaged) continue;
    for (const DumpedRun& run : entry.runs)
      if (run.start < run.end) runs.emplace_back(run.start, run.end);
  }
  // Merging looks just at the last range, so the runs must be in order of their start: 1024-1034
  // and 1034-1044 become 1024-1044, while a run from 1050 starts a new range.
  std::sort(runs.begin(), runs.end());
  std::vector<FileRange> merged;
  for (const FileRange& run : runs) {
    if (!merged.empty() && run.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);
  }
  return merged;
}

// The parts of each piece's file range (empty pieces skipped) that no covered range holds.
std::vector<FileRange> UncoveredText(DPieceTable* pieces, const std::vector<FileRange>& covered) {
  std::vector<FileRange> gaps;
  for (uint32_t i = 0; i < pieces->GetPieceCount(); ++i) {
    uint32_t at = 0, endFc = 0;
    if (pieces->GetPieceByIndex(i, nullptr, nullptr, &at, &endFc, nullptr) != NO_ERROR) continue;
    // Moves at forward through the sorted ranges for as long as they hold it. A range that starts
    // beyond at ends the walk, and what remains of the piece becomes the gap: a piece 1000-1100
    // with 1000-1060 covered gives 1060-1100.
    for (const FileRange& range : covered) {
      if (at >= endFc || range.first > at) break;
      if (range.second > at) at = std::min(range.second, endFc);
    }
    if (at < endFc) gaps.emplace_back(at, endFc);
  }
  return gaps;
}

// Documents whose own bin table and last page of one kind end one character (two bytes: the last
// paragraph mark) before the end of the text: the file leaves that character without a run, as the
// Python reader of the same bytes shows.
const std::map<std::string, uint32_t>& FileGaps() {
  static const std::map<std::string, uint32_t> gaps = {
      {"Bug33519.doc", DPx::kParagraphKind}, {"Bug44431.doc", DPx::kCharacterKind},
      {"GaiaTest.doc", DPx::kCharacterKind}, {"MarkAuthorsTable.doc", DPx::kCharacterKind},
      {"ProblemExtracting.doc", DPx::kCharacterKind}, {"endingnote.doc", DPx::kCharacterKind},
      {"equation.doc", DPx::kCharacterKind}, {"footnote.doc", DPx::kCharacterKind}};
  return gaps;
}

// For a path without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole string
// is returned.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Checks that the runs of one kind cover the text; returns whether the file's own gap was met.
bool CheckCoverage(test::StoreDocument* doc, const std::string& path, uint32_t kind, const DumpedKind& dumped) {
  unsigned wordSize = 0;
  doc->WordStream()->GetSize(&wordSize);
  DPieceTable pieces;
  EXPECT_EQ(pieces.Load(doc->Params(), wordSize), NO_ERROR);
  const std::vector<FileRange> gaps = UncoveredText(&pieces, CoveredRanges(dumped));
  // A document is excused for its listed kind alone; for the other kind it must have no gap, like
  // the documents that are not listed.
  const auto listed = FileGaps().find(BaseName(path));
  if (listed == FileGaps().end() || listed->second != kind) {
    for (const FileRange& gap : gaps)
      ADD_FAILURE() << "text bytes " << gap.first << "-" << gap.second << " outside every run";
    return false;
  }
  // The gap must be exactly the two bytes after the last entry's end: with an end of 5000 that is
  // 5000-5002. A gap that has vanished or grown fails too, so the list cannot go stale unnoticed.
  const uint32_t binEnd = dumped.entries.empty() ? 0 : dumped.entries.back().end;
  EXPECT_EQ(gaps, std::vector<FileRange>{FileRange(binEnd, binEnd + 2)}) << "the listed gap changed";
  return true;
}

// Checks the pages in two passes, first by index and then by position. A failed ASSERT leaves just
// this function; the caller still goes on to the coverage check.
void Compare(DPx* pages, const DumpedKind& want, Tally* tally) {
  ASSERT_EQ(pages->GetBteCount(), want.entries.size());
  for (uint32_t i = 0; i < want.entries.size(); ++i) {
    SCOPED_TRACE(i);
    const DumpedEntry& entry = want.entries[i];
    uint32_t start = 0, end = 0, page = 0;
    ASSERT_EQ(pages->GetBteByIndex(i, &start, &end, &page), NO_ERROR);
    EXPECT_EQ(start, entry.start);
    EXPECT_EQ(end, entry.end);
    EXPECT_EQ(page, entry.page);
    const BrmResult switched = pages->SwitchFkpsByPage(page);
    if (entry.damaged) {
      EXPECT_EQ(switched, wdmErrCantFindAffectedFkpRange);
      // After a failed switch no page may be current, so a run of the page visited before must not
      // be returned.
      EXPECT_EQ(pages->GetFkpEntryByIndex(0, nullptr, nullptr, nullptr, nullptr, nullptr),
                wdmErrCantFindAffectedFkpRange);
      ++tally->damagedPages;
      continue;
    }
    ASSERT_EQ(switched, NO_ERROR);
    ++tally->pages;
    ASSERT_EQ(pages->GetFkpEntryCount(), entry.runs.size());
    for (uint32_t r = 0; r < entry.runs.size(); ++r) {
      const DumpedRun& run = entry.runs[r];
      uint32_t runStart = 0, runEnd = 0, offset = 0, length = 0;
      uint8_t grpprl[DPx::kGrpprlBufferSize];
      const BrmResult result = pages->GetFkpEntryByIndex(r, &runStart, &runEnd, &offset, &length, grpprl);
      // The size is known from the reader's hex, so a refusal is accepted for grpprls that do not
      // fit the buffer, and any other run must be returned.
      if (run.grpprl.size() / 2 > DPx::kGrpprlBufferSize) {
        EXPECT_EQ(result, wdmErrUnknown);  // longer than the buffer: refused, not copied
        ++tally->longGrpprls;
        continue;
      }
      ASSERT_EQ(result, NO_ERROR);
      ++tally->runs;
      EXPECT_EQ(runStart, run.start);
      EXPECT_EQ(runEnd, run.end);
      EXPECT_EQ(offset, run.offset);
      EXPECT_EQ(Hex(grpprl, length), run.grpprl);
    }
  }
  // Lookups by position: the first run of each page whose entry the position maps to.
  for (uint32_t i = 0; i < want.entries.size(); ++i) {
    const DumpedEntry& entry = want.entries[i];
    if (entry.damaged) continue;
    // Looks for one run per page that a lookup by position can reach: not empty, starting inside
    // its entry's range, and with a start that the bin table maps to this very entry, since
    // another entry may claim the position. A page with no such run gets no lookup.
    for (const DumpedRun& run : entry.runs) {
      uint32_t found = 0;
      if (run.start >= run.end || run.start < entry.start || run.start >= entry.end ||
          pages->FindNextApplicableBte(run.start, nullptr, &found) != NO_ERROR || found != i ||
          run.grpprl.size() / 2 > DPx::kGrpprlBufferSize)
        continue;
      uint32_t length = 0;
      uint8_t grpprl[DPx::kGrpprlBufferSize];
      ASSERT_EQ(pages->GetGrpprlByOffset(run.start, nullptr, &length, grpprl), NO_ERROR);
      EXPECT_EQ(Hex(grpprl, length), run.grpprl);
      ++tally->lookups;
      break;
    }
  }
}

TEST(PagesCorpus, EveryRunEqualsThePythonReader) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".doc"});
  // Without the corpus there is nothing to compare, so the test is skipped rather than failed.
  if (files.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/store/fkp/tests/dump_pages.py", files, &out));
  const std::map<std::string, DumpedDoc> dumps = ParseDump(out);
  int documents = 0, refusedBins = 0, covered = 0, fileGaps = 0;
  Tally tally;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    // The reader must answer for each file under the very path it was given, even if just to say
    // that it refused it.
    const auto found = dumps.find(path);
    ASSERT_NE(found, dumps.end());
    test::StoreDocument doc;
    // A document that either side refuses is left out without a failure, which is why the number
    // compared is checked at the end.
    if (found->second.refused || doc.Open(path, officina::test::MakeTempDir()) != NO_ERROR) continue;
    ++documents;
    for (uint32_t kind : {DPx::kCharacterKind, DPx::kParagraphKind}) {
      SCOPED_TRACE(kind);
      const auto want = found->second.kinds.find(kind);
      ASSERT_NE(want, found->second.kinds.end());
      // Fresh objects for each kind and document, so that no page or position of an earlier load
      // can influence the next comparison.
      DChpx characters;
      DPapx paragraphs;
      DPx* pages = kind == DPx::kCharacterKind ? static_cast<DPx*>(&characters) : &paragraphs;
      const BrmResult result = pages->Load(doc.Params(), doc.WordStream(), doc.DataStream(), kind);
      // If the reader found the bin table itself damaged, loading has to fail, and there are no
      // entries to compare.
      if (want->second.damagedBin) {
        EXPECT_NE(result, NO_ERROR);
        ++refusedBins;
        continue;
      }
      ASSERT_EQ(result, NO_ERROR);
      Compare(pages, want->second, &tally);
      if (CheckCoverage(&doc, path, kind, want->second))
        ++fileGaps;
      else
        ++covered;
    }
  }
  std::printf("property pages: %d documents, %d pages with %d runs equal the reader, %d lookups by position; "
              "%d damaged pages and %d bin tables refused, %d paragraph grpprls past 488 bytes refused; the text "
              "covered by the runs without a gap %d times (documents x 2 kinds), %d left by the file's own runs "
              "one character short (listed)\n",
              documents, tally.pages, tally.runs, tally.lookups, tally.damagedPages, refusedBins, tally.longGrpprls,
              covered, fileGaps);
  // Each listed document has to be met with its gap; one that is absent from the corpus or was
  // skipped makes the count too small.
  EXPECT_EQ(fileGaps, static_cast<int>(FileGaps().size()));
  // Guards against a run that passes because nearly all documents were skipped.
  EXPECT_GT(documents, 50);
}

}  // namespace
}  // namespace lettrino
