// LibreOffice's reference fixture with a bookmark added, one renamed and one removed, flushed and
// written into a copy: LibreOffice reads exactly those bookmarks over the same text, and antiword
// reads the copy's text as the original's.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

std::string StoreScript(const char* name) { return officina::test::SourceDir() + "/lettrino-engine/store/tests/" + name; }

// Runs a script and splits each output line at its first tab, the key before it and the value
// after. Lines without a tab are dropped. A failed run gives an empty map, which the test's size
// checks catch before `at()` could throw.
std::map<std::string, std::string> Answers(const char* script, const std::vector<std::string>& files) {
  std::map<std::string, std::string> answers;
  std::string output;
  if (officina::test::RunPython(StoreScript(script), files, &output) != 0) return answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return answers;
}

// LibreOffice's bookmarks: name to text, both UTF-16LE hex.
std::map<std::string, std::string> OfficeBookmarks(const std::string& answer) {
  std::map<std::string, std::string> marks;
  std::istringstream in(answer);
  std::string token;
  in >> token;
  // The token before this loop is read and dropped; the pairs end at "F" or at the end of the
  // answer. A pair with nothing after its slash is a bookmark with empty text.
  while (in >> token && token != "F") {
    const size_t slash = token.find('/');
    marks[token.substr(0, slash)] = token.substr(slash + 1);
  }
  return marks;
}

// Low byte first, and the high digit first within each byte, to match the script's keys: u'a'
// (0x0061) becomes "6100".
std::string Hex16(const std::u16string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char16_t unit : text)
    for (int shift : {4, 0, 12, 8}) out += digits[(unit >> shift) & 0xF];
  return out;
}

// A failed lookup marks the test failed but does not stop it, since a function returning a value
// cannot use ASSERT.
uint32_t IndexOf(const DBkmkMgr& bookmarks, const std::u16string& name) {
  VString text;
  uint32_t index = 0;
  EXPECT_EQ(StringTableSetUnits(name, &text), NO_ERROR);
  EXPECT_EQ(bookmarks.GetBookmarkIndexByName(text, &index), NO_ERROR);
  return index;
}

TEST(BookmarkWriteBack, LibreOfficeReadsTheEditedBookmarksAndAntiwordTheSameText) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/store/bookmarks/tests/oracle/make_reference_fixtures.py",
      {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  const std::string original = folder + "/references.doc";
  const std::string copy = officina::test::MakeTempDir() + "/references.doc";
  {
    test::StoreDocument store;
    ASSERT_EQ(store.Open(original, officina::test::MakeTempDir()), NO_ERROR);
    DBkmkMgr bookmarks;
    ASSERT_EQ(bookmarks.Load(store.Params(), nullptr), NO_ERROR);
    // The store holds a pointer to a local that is destroyed before it, so the object is taken off
    // again before this block ends.
    store.AddObject(&bookmarks);
    VString name;
    ASSERT_EQ(StringTableSetUnits(u"added", &name), NO_ERROR);
    // CPs 6 to 11 cover five characters, the "words" expected of LibreOffice below.
    ASSERT_EQ(bookmarks.AddBookmark(6, 11, name), NO_ERROR);
    ASSERT_EQ(StringTableSetUnits(u"renamed", &name), NO_ERROR);
    ASSERT_EQ(bookmarks.RenameBookmark(IndexOf(bookmarks, u"over1"), name), NO_ERROR);
    ASSERT_EQ(bookmarks.RemoveBookmark(IndexOf(bookmarks, u"empty")), NO_ERROR);
    ASSERT_EQ(bookmarks.CheckData(), NO_ERROR);
    ASSERT_EQ(store.Flush(), NO_ERROR);
    ASSERT_EQ(store.WriteCopy(copy), NO_ERROR);
    store.RemoveObject(&bookmarks);
    bookmarks.UnLoad(true);
  }
  const std::map<std::string, std::string> office = Answers("lo_references.py", {original, copy});
  ASSERT_EQ(office.size(), 2u);
  std::map<std::string, std::string> expected = OfficeBookmarks(office.at(original));
  // Erasing exactly one entry proves the fixture had this bookmark, so its absence from the copy
  // means something.
  ASSERT_EQ(expected.erase(Hex16(u"empty")), 1u);
  // Without this check, `operator[]` below would quietly make an empty text for a missing name.
  ASSERT_EQ(expected.count(Hex16(u"over1")), 1u);
  expected[Hex16(u"renamed")] = expected[Hex16(u"over1")];
  expected.erase(Hex16(u"over1"));
  expected[Hex16(u"added")] = Hex16(u"words");
  // Whole maps are compared, so a stray or lost bookmark fails as well as a wrong text.
  EXPECT_EQ(OfficeBookmarks(office.at(copy)), expected);
  const std::map<std::string, std::string> antiword = Answers("antiword_text.py", {original, copy});
  ASSERT_EQ(antiword.size(), 2u);
  // Two failed readings would also compare equal, so the original's must have succeeded.
  EXPECT_NE(antiword.at(original), "failed");
  EXPECT_EQ(antiword.at(copy), antiword.at(original));
}

}  // namespace
}  // namespace lettrino
