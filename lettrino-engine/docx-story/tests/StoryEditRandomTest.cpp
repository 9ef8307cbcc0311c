// Seeded random edit scripts on the main part of scripted and real documents: removals inside and
// across paragraphs (tables included), typing and bookmarks added and deleted, the part checked
// against a fresh scan of its bytes after every step, then undone step by step back to its original
// bytes. A failure names its seed and step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "testsupport/TestSupport.h"

namespace story_edit_random_test {

using namespace story_test;

const std::vector<std::u16string> kTyped = {u"a", u" ", u"\t", u"\r", u"x y", u"\u00e9", u"<&\">"};

// One random step; what it did is described in *what.
BrmResult RandomStep(StoryPart* story, std::mt19937* random, std::string* what) {
  const uint32_t length = story->Length();
  const uint32_t cp = (*random)() % (length - 1);
  switch ((*random)() % 5) {
    case 0:
    case 1: {
      const uint32_t reach = (*random)() % 3 == 0 ? 40 : 6;
      const uint32_t end = cp + 1 + (*random)() % std::min(reach, length - 1 - cp);
      *what = "removing [" + std::to_string(cp) + ", " + std::to_string(end) + ")";
      return story->part.RemoveText(cp, end);
    }
    case 2:
    case 3: {
      const std::u16string& piece = kTyped[(*random)() % kTyped.size()];
      const std::vector<uint16_t> units(piece.begin(), piece.end());
      *what = "typing \"" + officina::test::Utf8(piece) + "\" at " + std::to_string(cp);
      return story->part.AddText(cp, units.data(), static_cast<uint32_t>(units.size()));
    }
    default: {
      const uint32_t end = cp + (*random)() % std::min(5u, length - 1 - cp);
      if ((*random)() % 2 == 0) {
        *what = "bookmark \"r&<\" over [" + std::to_string(cp) + ", " + std::to_string(end) + ")";
        return story->part.AddBookmark(cp, end, "r&<", "90");
      }
      *what = "deleting bookmark \"r&<\" over [" + std::to_string(cp) + ", " + std::to_string(end) + ")";
      return story->part.DeleteBookmark(cp, end, "r&<");
    }
  }
}

// Runs steps random steps; "" when every step kept the part consistent and undo gave every state back.
std::string EditAtRandom(const std::string& xml, uint32_t seed, int steps, int* done) {
  StoryPart story(xml);
  if (story.scanned != NO_ERROR) return "scan failed";
  const std::string original = StoryBytes(&story);
  std::mt19937 random(seed);
  std::vector<std::string> history;
  for (int step = 0; step < steps && story.Length() > 2; ++step) {
    const std::string before = StoryBytes(&story);
    std::string what;
    if (StartChange(&story) != NO_ERROR) return "no change";
    const BrmResult result = RandomStep(&story, &random, &what);
    what = "step " + std::to_string(step) + " " + what;
    if (EndChange(&story) != NO_ERROR) return what + ": change not ended";
    // Refusals (a cell's last mark without its row, text after a field begin) change nothing.
    if (result != NO_ERROR) {
      if (StoryBytes(&story) != before) return what + ": refused with " + std::to_string(result) + " but changed";
      history.push_back(before);
      continue;
    }
    const std::string problem = CheckStoryConsistency(&story, before, false);
    if (!problem.empty()) return what + ": " + problem + "\nbefore: " + before + "\nafter: " + StoryBytes(&story);
    history.push_back(before);
    ++*done;
  }
  const std::string formed = CheckWellFormed(StoryBytes(&story));
  if (!formed.empty()) return "after the script: " + formed;
  // Steps that changed nothing left empty changes behind: each undo goes back to the last change
  // that touched the part.
  for (size_t i = history.size(); i-- > 0;) {
    bool changed = StoryBytes(&story) == history[i];
    for (int tries = 0; !changed && tries <= steps; ++tries)
      if (story.part.Undo(&changed) != NO_ERROR) return "undo failed";
    if (StoryBytes(&story) != history[i]) return "undo of step " + std::to_string(i) + " did not give back its bytes";
  }
  return StoryBytes(&story) == original ? "" : "not back to the original bytes";
}

TEST(StoryEditRandom, ScriptedDocument) {
  const std::string xml = Body(
      "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>Hello world</w:t></w:r>"
      "<w:hyperlink w:anchor=\"a\"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:r><w:tab/><w:t xml:space=\"preserve\"> x </w:t></w:r></w:p>"
      "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:p/><w:p><w:commentRangeStart w:id=\"4\"/><w:r><w:t>some text</w:t></w:r>"
      "<w:commentRangeEnd w:id=\"4\"/><w:r><w:t>after</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell one</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>two</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>three</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:smartTag w:element=\"e\"><w:r><w:t>smart</w:t></w:r></w:smartTag><w:r><w:t xml:space=\"preserve\"> end </w:t></w:r></w:p>"
      "<w:p><w:r><w:t>last paragraph</w:t></w:r></w:p>");
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    int done = 0;
    EXPECT_EQ(EditAtRandom(xml, seed, 25, &done), "") << "seed " << seed;
    EXPECT_GT(done, 5) << "seed " << seed;
  }
}

TEST(StoryEditRandom, CorpusDocuments) {
  const std::string folder = officina::test::CorpusDir() + "/document";
  const char* names[] = {"IllustrativeCases.docx", "FldSimple.docx", "bookmarks.docx", "SampleDoc.docx"};
  int documents = 0;
  for (const char* name : names) {
    std::string entry, xml;
    if (!RecognisedMainPart(folder + "/" + name, &entry, &xml)) continue;
    ++documents;
    const uint32_t seed = 970 + static_cast<uint32_t>(documents);
    int done = 0;
    EXPECT_EQ(EditAtRandom(xml, seed, 12, &done), "") << name << " seed " << seed;
  }
  if (documents == 0) GTEST_SKIP() << "no corpus documents in " << folder;
}

}  // namespace story_edit_random_test
