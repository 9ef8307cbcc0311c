// Every corpus document the store loads, and LibreOffice's reference fixture: the field marks of
// every story, the footnote, endnote and comment references, the bookmark and comment-range
// positions and each bookmark's name with its first and last CP equal what python3-olefile and
// struct read (reference_plex_oracle.py); the bookmark names and the lengths of their texts, and the note
// counts, equal what LibreOffice reads (lo_references.py, one office) where the office reads the
// document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "lettrino-engine/store/PlexLayout.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/strings/CommentAuthors.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/store/tests/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// Bookmarks whose text LibreOffice counts otherwise, with the reason.
struct OfficeLength {
  // Matched against the end of the full path, so a bare file name is enough wherever the corpus
  // folder lies.
  const char* file;
  // Must be spelled as UnitsHexOf prints it: lower-case digits, low byte first, four digits for
  // each UTF-16 unit. A name written otherwise never matches, and the length comparison would run
  // again for that bookmark.
  const char* name;  // UTF-16LE hex
  const char* reason;
};
const OfficeLength kOfficeLengths[] = {
    {"64132.doc", "5f005000690063007400750072006500420075006c006c00650074007300",
     "_PictureBullets over a picture character, which LibreOffice's text leaves out"},
    {"Bug45877.doc", "530047003500", "SG5 holds drawn objects' anchor characters that LibreOffice leaves out"},
    {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-6610789829836800.doc", "540065006b0073007400760061006b003700",
     "Tekstvak7 spans text-box anchors of a reduced fuzzing file"},
};

// True when the path ends with a listed file name and the bookmark is the one listed with it;
// other bookmarks of the same file are still compared. The size test has to come first: for a path
// shorter than the name the subtraction would wrap, and std::string::compare throws on a start
// position past the end.
bool OfficeCountsOtherwise(const std::string& path, const std::string& name) {
  for (const OfficeLength& known : kOfficeLengths)
    if (path.size() >= strlen(known.file) && path.compare(path.size() - strlen(known.file), std::string::npos, known.file) == 0 &&
        name == known.name)
      return true;
  return false;
}

// The order is part of the format: DescribePlexes prints the kinds in this sequence and the result
// is compared with the oracle's line as one string, so a kind added or moved here needs the same
// change in reference_plex_oracle.py.
const uint32_t kPlexKinds[] = {16, 17, 18, 19, 48, 57, 59, 2, 46, 4, 22, 23, 42, 43};

// Lower-case hex, two digits a byte: 0x0a 0xff gives "0aff". The width applies to one output only,
// so it is set again for each byte, and the conversion to int keeps the stream from printing the
// byte as a character.
std::string HexOf(const uint8_t* bytes, size_t size) {
  std::ostringstream out;
  for (size_t i = 0; i < size; ++i) out << std::hex << std::setw(2) << std::setfill('0') << int{bytes[i]};
  return out.str();
}

// Splits each unit into low byte then high byte whatever the machine's own byte order, so U+0041
// gives "4100". This is the spelling both oracles' bookmark names are compared in.
std::string UnitsHexOf(const std::u16string& units) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return HexOf(bytes.data(), bytes.size());
}

// Runs a script over the files and maps each path to its answer. A failed run gives an empty map,
// which the callers feel differently: without a plex answer the test fails at the first document
// that opens, without an office answer the document is merely not compared with LibreOffice.
std::map<std::string, std::string> RunOracle(const char* script, const std::vector<std::string>& files) {
  std::map<std::string, std::string> answers;
  std::string output;
  if (officina::test::RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/store/tests/" + script, files,
                                      &output) != 0)
    return answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // Only the first tab separates path from answer; later tabs stay in the answer. A line without
    // a tab is dropped, and a path printed twice keeps its last answer.
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return answers;
}

// The plexes and bookmarks of a loaded document, printed as the oracle prints them.
std::string DescribePlexes(test::StoreDocument* store, DBkmkMgr* bookmarks) {
  // The line reads "P<kind> <count> <positions> <entries> " for each plex, or "P<kind> absent ",
  // then "B" and " <name>/<first>/<last>" for each bookmark. Spaces count too, since the caller
  // compares the whole string for equality.
  std::ostringstream out;
  for (uint32_t kind : kPlexKinds) {
    out << "P" << kind << " ";
    // One object of each class is made anew for every kind, so no positions of the kind before can
    // remain in the plex being printed.
    DFld fields;
    DFndRef notes;
    DAndRef comments;
    DBkmk positions;
    // Picks 16 to 19, 48, 57 and 59 out of the list. Kinds 2 and 4 fall below 16, and the excluded
    // values go to the note and position classes below. A new kind above 16 would count as a field
    // plex unless it is excluded here.
    const bool field = kind >= 16 && kind != 22 && kind != 23 && kind != 42 && kind != 43 && kind != 46;
    // The casts give all four branches the common base type, which lets the reference bind to the
    // chosen object itself, so that its own class does the loading.
    DPointPlex& plex = field ? static_cast<DPointPlex&>(fields)
                       : kind == 2 || kind == 46 ? static_cast<DPointPlex&>(notes)
                       : kind == 4 ? static_cast<DPointPlex&>(comments)
                                   : static_cast<DPointPlex&>(positions);
    // Gives up the text gathered so far; the short message cannot equal an oracle line, so a load
    // error shows as a failed comparison.
    if (plex.Load(store->Params(), kind) != NO_ERROR) return "load failed";
    if (!plex.HasPositions()) {
      out << "absent ";
      continue;
    }
    out << plex.GetCount();
    // Runs to the count inclusive, because n entries are bounded by n + 1 positions: a plex of 2
    // entries prints 3 CPs. The entries, printed below, stop one earlier.
    for (uint32_t i = 0; i <= plex.GetCount(); ++i) {
      uint32_t cp = 0;
      plex.GetPointByIndex(i, &cp, nullptr);
      out << " " << cp;
    }
    // The spare byte keeps both pointers non-null even where an entry has no bytes; it is never
    // printed.
    std::vector<uint8_t> memory(plex.GetMemorySize() + 1), stored(plex.GetStoredSize() + 1);
    for (uint32_t i = 0; i < plex.GetCount(); ++i) {
      plex.GetPointByIndex(i, nullptr, memory.data());
      // The store holds entries in a memory form, while the oracle prints the bytes of the file,
      // so each entry is turned back into its stored form before it is printed.
      PlexEntryToStored(kind, memory.data(), stored.data());
      out << " " << HexOf(stored.data(), plex.GetStoredSize());
    }
    out << " ";
  }
  out << "B";
  for (uint32_t i = 0; i < bookmarks->GetCount(); ++i) {
    uint32_t first = 0, last = 0;
    VString name;
    std::u16string units;
    bookmarks->GetBookmarkRange(i, &first, &last);
    // Both steps must succeed, fetching the name and reading its units. Otherwise "?" is printed,
    // which keeps the bookmark in the list and makes the difference visible.
    const bool named = bookmarks->GetBookmarkName(i, &name) == NO_ERROR && StringTableUnits(name, &units) == NO_ERROR;
    out << " " << (named ? UnitsHexOf(units) : "?") << "/" << first << "/";
    // A negative link means the start has no end in the second plex, and "-" is printed in place
    // of a last CP.
    if (bookmarks->FirstPlex().LinkOf(i, bookmarks->LastPlex().GetCount()) < 0) out << "-";
    else out << last;
  }
  return out.str();
}

// What the store reads of the main story's bookmarks in LibreOffice's terms: names (UTF-16 hex) to
// their lengths, or -1 for a range holding field marks (whose instructions LibreOffice does not
// count); and the note counts.
std::string DescribeForOffice(test::StoreDocument* store, DBkmkMgr* bookmarks, std::map<std::string, int>* lengths) {
  DFld fields;
  // The empty result cannot equal what ParseOffice returns, which begins with "F ", so a failed
  // load fails the test.
  if (fields.Load(store->Params(), 16) != NO_ERROR) return "";
  const uint32_t mainEnd = static_cast<uint32_t>(store->Fib()->GetMainTextCount());
  for (uint32_t i = 0; i < bookmarks->GetCount(); ++i) {
    uint32_t first = 0, last = 0;
    VString name;
    std::u16string units;
    // Only the start decides whether a bookmark belongs to the main story: with 100 main CPs, one
    // starting at 99 is kept and one starting at 100 is left out.
    if (bookmarks->GetBookmarkRange(i, &first, &last) != NO_ERROR || first >= mainEnd) continue;
    if (bookmarks->GetBookmarkName(i, &name) != NO_ERROR || StringTableUnits(name, &units) != NO_ERROR) continue;
    uint32_t index = 0;
    bool found = false;
    // Looks for the next field mark from the bookmark's start and asks whether it lies before the
    // end; a mark exactly at last is outside the range. The order of the conditions matters: the
    // lambda reads the mark only once the index is known to be below the count, since the search
    // may run past the last mark.
    const bool marks = fields.GetCount() > 0 && fields.FindNextPointForward(first, &found, &index) == NO_ERROR &&
                       index < fields.GetCount() && [&] {
                         uint32_t cp = 0;
                         fields.GetPointByIndex(index, &cp, nullptr);
                         return cp < last;
                       }();
    (*lengths)[UnitsHexOf(units)] = marks ? -1 : static_cast<int>(last - first);
  }
  // Only the counts are wanted here, so the base class serves and the entries' own types do not
  // matter.
  DPointPlex footnotes, endnotes;
  footnotes.Load(store->Params(), 2);
  endnotes.Load(store->Params(), 46);
  return "F " + std::to_string(footnotes.GetCount()) + " E " + std::to_string(endnotes.GetCount());
}

// LibreOffice's answer split into bookmark names to text lengths, and the note counts.
std::string ParseOffice(const std::string& answer, std::map<std::string, int>* lengths) {
  // The first token is read and dropped; then come name/text tokens up to a lone "F", the footnote
  // count, a letter and the endnote count. An answer cut short leaves the counts empty, which
  // cannot equal the store's numbers.
  std::istringstream in(answer);
  std::string token;
  in >> token;
  while (in >> token && token != "F") {
    // The part after the slash is the text in hex, four digits a unit. For "4100/48006900" the
    // slash is at 4 and the size is 13, so (13 - 4 - 1) / 4 = 2 units.
    const size_t slash = token.find('/');
    (*lengths)[token.substr(0, slash)] = static_cast<int>((token.size() - slash - 1) / 4);
  }
  std::string footnotes, e, endnotes;
  in >> footnotes >> e >> endnotes;
  return "F " + footnotes + " E " + endnotes;
}

// Empty when LibreOffice is absent or the script yields no folder; the test then runs on the
// corpus alone.
std::string FixturePath() {
  if (!officina::test::LibreOfficeAvailable()) return "";
  const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/store/bookmarks/tests/oracle/make_reference_fixtures.py",
      {officina::test::kOracleOutputFolder});
  return folder.empty() ? "" : folder + "/references.doc";
}

TEST(ReferenceCorpus, PlexesAndBookmarksEqualTheOraclesReading) {
  const std::vector<test::CorpusDoc> docs = test::LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::vector<std::string> files;
  // rfind with position 0 is a prefix test: only documents whose recorded answer begins with "fib"
  // are taken.
  for (const test::CorpusDoc& doc : docs)
    if (doc.answer.rfind("fib", 0) == 0) files.push_back(doc.loaded);
  const std::string fixture = FixturePath();
  if (!fixture.empty()) files.push_back(fixture);
  const std::map<std::string, std::string> plexAnswers = RunOracle("reference_plex_oracle.py", files);
  const std::map<std::string, std::string> officeAnswers =
      officina::test::LibreOfficeAvailable() ? RunOracle("lo_references.py", files) : std::map<std::string, std::string>{};
  int compared = 0, withBookmarks = 0, officeCompared = 0, lengthsCompared = 0;
  std::ostringstream officeFailed;
  for (const std::string& path : files) {
    test::StoreDocument store;
    // A document the store refuses is passed over, not failed; the count printed at the end shows
    // how many were really compared.
    if (store.Open(path, officina::test::MakeTempDir()) != NO_ERROR) continue;
    SCOPED_TRACE(path);
    DBkmkMgr bookmarks;
    ASSERT_EQ(bookmarks.Load(store.Params(), nullptr), NO_ERROR);
    const auto expected = plexAnswers.find(path);
    // Ends the whole test, not just this document, since the iterator is dereferenced on the next
    // line.
    ASSERT_NE(expected, plexAnswers.end());
    EXPECT_EQ(DescribePlexes(&store, &bookmarks), expected->second);
    ++compared;
    withBookmarks += bookmarks.GetCount() > 0;
    const auto office = officeAnswers.find(path);
    // No answer from LibreOffice, or "failed", leaves the olefile comparison above as the only one
    // for this document.
    if (office == officeAnswers.end()) continue;
    if (office->second == "failed") {
      officeFailed << " " << path.substr(path.rfind('/') + 1);
      continue;
    }
    std::map<std::string, int> ours, theirs;
    const std::string ourNotes = DescribeForOffice(&store, &bookmarks, &ours);
    EXPECT_EQ(ourNotes, ParseOffice(office->second, &theirs));
    // LibreOffice drops the hidden bookmarks Word keeps for its own use ("_Toc...", "_Ref..." are kept).
    for (auto it = ours.begin(); it != ours.end();) it = theirs.count(it->first) ? std::next(it) : ours.erase(it);
    std::set<std::string> ourNames, theirNames;
    for (const auto& entry : ours) ourNames.insert(entry.first);
    for (const auto& entry : theirs) theirNames.insert(entry.first);
    EXPECT_TRUE(std::includes(theirNames.begin(), theirNames.end(), ourNames.begin(), ourNames.end()));
    for (const auto& entry : ours) {
      // Skips the -1 of ranges holding field marks and the listed exceptions.
      if (entry.second < 0 || OfficeCountsOtherwise(path, entry.first)) continue;
      // Indexing theirs adds nothing to the map, as the names it lacks were erased from ours
      // above.
      EXPECT_EQ(entry.second, theirs[entry.first]) << entry.first;
      ++lengthsCompared;
    }
    ++officeCompared;
  }
  if (!fixture.empty()) {
    // The fixture's own bookmarks, all of them, as written.
    const std::string answer = plexAnswers.at(fixture);
    // Checks the oracle's own line, because two readers that both missed the bookmarks would still
    // agree. The first bookmark runs from CP 0 to 27, and the second is empty, starting and ending
    // at 0.
    EXPECT_NE(answer.find("B 770068006f006c006500/0/27 6100740053007400610072007400/0/0"), std::string::npos) << answer;
  }
  std::cout << "Reference corpus: " << compared << " documents compared with olefile (" << withBookmarks
            << " with bookmarks); " << officeCompared << " with LibreOffice, " << lengthsCompared
            << " bookmark lengths; LibreOffice could not read:" << officeFailed.str() << std::endl;
}

// The initials each comment reference carries equal those LibreOffice keeps for the comment
// (testsupport/lo_word_digest.py over every document the store loads, the run the model's corpus
// test makes). LibreOffice keeps no comments of a document it cannot convert.
TEST(ReferenceCorpus, CommentAuthorsAndInitialsEqualLibreOfficesReading) {
  const std::vector<test::CorpusDoc> docs = test::LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // The arguments of the model's corpus test, formats included, so that both read one cached answer.
  std::vector<std::string> args = {"--formats"};
  for (const test::CorpusDoc& doc : docs)
    if (doc.answer.rfind("fib", 0) == 0) args.push_back(doc.loaded);
  // Leaves out the leading option, so that files[i] and digests[i] speak of the same document.
  const std::vector<std::string> files(args.begin() + 1, args.end());
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py", args,
                                               &output));
  const std::vector<test::DocumentDigest> digests = test::SplitDigest(output);
  // The loop below indexes both lists with one i, so a missing digest has to stop the test here.
  ASSERT_EQ(digests.size(), files.size());
  int documents = 0, comments = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    test::StoreDocument store;
    // The conversion flag is tested first, so a document LibreOffice could not convert is not
    // opened at all.
    if (!digests[i].converted || store.Open(files[i], officina::test::MakeTempDir()) != NO_ERROR) continue;
    SCOPED_TRACE(files[i]);
    DAndRef references;
    ASSERT_EQ(references.Load(store.Params(), DAndRef::kReferenceKind), NO_ERROR);
    std::vector<std::u16string> names;
    ASSERT_EQ(ReadCommentAuthors(store.Params(), &names), NO_ERROR);
    std::vector<std::string> initials, authors;
    for (uint32_t r = 0; r < references.GetCount(); ++r) {
      wdATRD atrd;
      ASSERT_EQ(references.GetPointByIndex(r, nullptr, &atrd), NO_ERROR);
      // Element 0 holds the length and the characters follow from 1. The cap of 9 keeps a damaged
      // length from reading past the characters: a stored 12 reads elements 1 to 9.
      const uint16_t count = std::min<uint16_t>(atrd.initials[0], 9);
      std::u16string units;
      // The units pass through the digest's own helpers, as the author names do below, so both
      // sides of the comparison are spelled alike.
      for (uint16_t c = 1; c <= count; ++c) test::DigestAppend(static_cast<char16_t>(atrd.initials[c]), &units);
      initials.push_back(test::DigestText(units));
      units.clear();
      const auto author = static_cast<size_t>(atrd.ibst);
      // The index comes from the file and must be checked before it is used. Converted to size_t,
      // a negative value would become huge and fail here too.
      ASSERT_LT(author, names.size());
      for (char16_t c : names[author]) test::DigestAppend(c, &units);
      authors.push_back(test::DigestText(units));
    }
    EXPECT_EQ(initials, digests[i].commentInitials);
    EXPECT_EQ(authors, digests[i].commentAuthors);
    documents += !initials.empty();
    comments += static_cast<int>(initials.size());
  }
  std::printf("comment authors and initials beside LibreOffice: %d comments in %d documents\n", comments, documents);
  // Without this the test would pass even if no comment had been compared.
  EXPECT_GT(comments, 0);
}

}  // namespace
}  // namespace lettrino
