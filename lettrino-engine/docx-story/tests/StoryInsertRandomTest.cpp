// Seeded random typing into the main part of real documents: characters, spaces, tabs, breaks,
// paragraph marks, non-ASCII and astral characters at random positions, the part checked against a
// fresh scan of its bytes after every step, then undone step by step back to its original bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "testsupport/TestSupport.h"

namespace story_random_test {

using namespace story_test;

const std::vector<std::u16string> kPieces = {u"a",  u"Z",      u" ",     u"\t",        u"\x0b", u"\x0c", u"\r",
                                             u"x ", u"\u00e9", u"\u20ac", u"\U0001F600", u"q\tr", u"<&>",  u"m\rn"};

// Types steps pieces at random positions; "" when every step kept the part consistent.
std::string TypeAtRandom(const std::string& xml, uint32_t seed, int steps, int* typed) {
  StoryPart story(xml);
  if (story.scanned != NO_ERROR) return "scan failed";
  const std::string original = StoryBytes(&story);
  std::mt19937 random(seed);
  std::vector<std::string> history;
  for (int step = 0; step < steps; ++step) {
    const uint32_t length = story.Length();
    if (length == 0) return "";
    const uint32_t cp = random() % length;
    const std::u16string& piece = kPieces[random() % kPieces.size()];
    const std::vector<uint16_t> units(piece.begin(), piece.end());
    const std::string before = StoryBytes(&story);
    const std::string what = "step " + std::to_string(step) + " at cp " + std::to_string(cp) + " typing \"" +
                             officina::test::Utf8(piece) + "\"";
    if (StartChange(&story) != NO_ERROR) return what + ": no change";
    const BrmResult result = story.part.AddText(cp, units.data(), static_cast<uint32_t>(units.size()));
    if (EndChange(&story) != NO_ERROR) return what + ": change not ended";
    if (result == lettrino::DXmlDomainPart::kNoPlaceForText && StoryBytes(&story) == before) continue;
    if (result != NO_ERROR) return what + ": result " + std::to_string(result);
    // One xmllint run per document (below) keeps the walk fast.
    const std::string problem = CheckStoryConsistency(&story, before, false);
    if (!problem.empty()) return what + ": " + problem + "\nbefore: " + before + "\nafter: " + StoryBytes(&story);
    history.push_back(before);
    ++*typed;
  }
  const std::string formed = CheckWellFormed(StoryBytes(&story));
  if (!formed.empty()) return "after the typing: " + formed;
  for (size_t i = history.size(); i-- > 0;) {
    // A refused step is a change that did not touch the part.
    bool changed = false;
    for (int tries = 0; !changed && tries <= steps; ++tries)
      if (story.part.Undo(&changed) != NO_ERROR) return "undo failed";
    if (StoryBytes(&story) != history[i])
      return "undo of step " + std::to_string(i) + " did not give back its bytes";
  }
  return StoryBytes(&story) == original ? "" : "not back to the original bytes";
}

TEST(StoryInsertRandom, ScriptedParagraphs) {
  const std::string xml =
      Body("<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>Hello world</w:t></w:r>"
           "<w:hyperlink w:anchor=\"a\"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:r><w:tab/><w:t xml:space=\"preserve\"> x </w:t></w:r></w:p>"
           "<w:p/><w:p><w:ins w:id=\"1\" w:author=\"A\"><w:r><w:t>inserted</w:t></w:r></w:ins><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"
           "<w:r><w:t>after</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
           "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
           "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    int typed = 0;
    EXPECT_EQ(TypeAtRandom(xml, seed, 20, &typed), "") << "seed " << seed;
    EXPECT_GT(typed, 5) << "seed " << seed;
  }
}

TEST(StoryInsertRandom, CorpusDocuments) {
  const std::string folder = officina::test::CorpusDir() + "/document";
  const char* names[] = {"IllustrativeCases.docx", "FldSimple.docx", "WithTabs.docx", "bookmarks.docx", "SampleDoc.docx"};
  int documents = 0;
  for (const char* name : names) {
    std::string entry, xml;
    if (!RecognisedMainPart(folder + "/" + name, &entry, &xml)) continue;
    ++documents;
    const uint32_t seed = 96 + static_cast<uint32_t>(documents);
    int typed = 0;
    EXPECT_EQ(TypeAtRandom(xml, seed, 12, &typed), "") << name << " seed " << seed;
  }
  if (documents == 0) GTEST_SKIP() << "no corpus documents in " << folder;
}

}  // namespace story_random_test
