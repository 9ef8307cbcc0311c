// Seeded random typing into the main part of real documents: characters, spaces, tabs, breaks,
// paragraph marks, non-ASCII and astral characters at random positions, the part checked against a
// fresh scan of its bytes after every step, then undone step by step back to its original bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace story_random_test {

using namespace story_test;

const std::vector<std::u16string> kPieces = {u"a",  u"Z",      u" ",     u"\t",        u"\x0b", u"\x0c", u"\r",
                                             u"x ", u"\u00e9", u"\u20ac", u"\U0001F600", u"q\tr", u"<&>",  u"m\rn"};

// Types steps pieces at random positions; "" when every step kept the part consistent. Without marks
// the pieces holding a paragraph mark are passed over.
std::string TypeAtRandom(const std::string& xml, uint32_t seed, int steps, int* typed, bool marks = true) {
  StoryPart story(xml, false);
  StoryMarkers markers;
  if (markers.Scan(&story) != NO_ERROR) return "scan failed";
  // The plexes follow the typing as the model moves them, so that the check compares them too: the
  // field plex takes the end characters that a paragraph mark moved (closing a hyperlink or a simple
  // field before the mark) from the part.
  story.plexesInStep = true;
  story.fieldsInStep = true;
  const std::string original = StoryBytes(&story);
  std::mt19937 random(seed);
  std::vector<std::string> history;
  for (int step = 0; step < steps; ++step) {
    const uint32_t length = story.Length();
    if (length == 0) return "";
    const uint32_t cp = random() % length;
    const std::u16string& piece = kPieces[random() % kPieces.size()];
    if (!marks && piece.find(u'\r') != std::u16string::npos) continue;
    const std::vector<uint16_t> units(piece.begin(), piece.end());
    const std::string before = StoryBytes(&story);
    const std::string what = "step " + std::to_string(step) + " at cp " + std::to_string(cp) + " typing \"" +
                             officina::test::Utf8(piece) + "\"";
    if (StartChange(&story) != NO_ERROR) return what + ": no change";
    const BrmResult result = story.part.AddText(cp, units.data(), static_cast<uint32_t>(units.size()));
    if (EndChange(&story) != NO_ERROR) return what + ": change not ended";
    if (result == lettrino::DXmlDomainPart::kNoPlaceForText && StoryBytes(&story) == before) {
      // Nothing changed; the change is taken back with the others.
      history.push_back(before);
      continue;
    }
    if (result != NO_ERROR) return what + ": result " + std::to_string(result);
    const auto added = static_cast<int32_t>(units.size());
    if (story.fields.AddTextMovingEnds(cp, added, story.part.MovedFieldEnds()) != NO_ERROR)
      return what + ": field marks not moved";
    for (lettrino::DPlex* plex : std::initializer_list<lettrino::DPlex*>{&story.footnotes, &story.endnotes,
                                                                         &story.textboxes, &story.sections})
      plex->AddText(cp, added);
    if (markers.AddText(cp, static_cast<int32_t>(units.size())) != NO_ERROR) return what + ": markers not moved";
    // One xmllint run per document (below) keeps the walk fast.
    const std::string problem = CheckStoryConsistency(&story, before, false);
    if (!problem.empty()) return what + ": " + problem + "\nbefore: " + before + "\nafter: " + StoryBytes(&story);
    history.push_back(before);
    ++*typed;
  }
  const std::string formed = CheckWellFormed(StoryBytes(&story));
  if (!formed.empty()) return "after the typing: " + formed;
  for (size_t i = history.size(); i-- > 0;) {
    // A refused step is a change that did not touch the part: its undo changes nothing.
    bool changed = false;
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
           "<w:commentRangeStart w:id=\"5\"/><w:r><w:t>after</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>"
           "<w:commentRangeEnd w:id=\"5\"/><w:r><w:commentReference w:id=\"5\"/></w:r></w:p>"
           "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
           "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    int typed = 0;
    EXPECT_EQ(TypeAtRandom(xml, seed, 20, &typed), "") << "seed " << seed;
    EXPECT_GT(typed, 5) << "seed " << seed;
  }
  // Typing without paragraph marks.
  for (uint32_t seed = 5; seed <= 6; ++seed) {
    int typed = 0;
    EXPECT_EQ(TypeAtRandom(xml, seed, 20, &typed, false), "") << "seed " << seed;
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
    EXPECT_EQ(TypeAtRandom(xml, seed, 8, &typed), "") << name << " seed " << seed;
  }
  if (documents == 0) GTEST_SKIP() << "no corpus documents in " << folder;
}

// A text document in LibreOffice's flat format: formatted paragraphs, a hyperlink, a bookmark, a tab, a
// line break, a footnote, a list and a table; LibreOffice stores it as a word package.
std::string FlatDocument(const std::string& words) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
         "<office:automatic-styles><style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
         "</style:style><style:style style:name=\"C\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/>"
         "</style:style></office:automatic-styles><office:body><office:text>"
         "<text:h text:outline-level=\"1\">" + words + " heading</text:h>"
         "<text:p text:style-name=\"C\">Centred <text:span text:style-name=\"B\">bold " + words + "</text:span> and "
         "<text:a xlink:type=\"simple\" xlink:href=\"http://example.com/\">a link</text:a>.</text:p>"
         "<text:p>Tab<text:tab/>then<text:line-break/>a break and <text:bookmark-start text:name=\"m\"/>marked"
         "<text:bookmark-end text:name=\"m\"/> text with a note<text:note text:id=\"n1\" text:note-class=\"footnote\">"
         "<text:note-citation>1</text:note-citation><text:note-body><text:p>The note.</text:p></text:note-body></text:note>.</text:p>"
         "<text:list><text:list-item><text:p>first item</text:p></text:list-item><text:list-item><text:p>second item</text:p>"
         "</text:list-item></text:list>"
         "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
         "<table:table-cell><text:p>cell one</text:p></table:table-cell><table:table-cell><text:p>cell two</text:p>"
         "</table:table-cell></table:table-row></table:table><text:p>" + words + " last</text:p>"
         "</office:text></office:body></office:document>";
}

TEST(StoryInsertRandom, LibreOfficeDocuments) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> inputs;
  for (const char* words : {"Alpha", "Beta \xc3\xa9t\xc3\xa9"}) {
    inputs.push_back(folder + "/made" + std::to_string(inputs.size()) + ".fodt");
    const std::string xml = FlatDocument(words);
    ASSERT_TRUE(officina::test::WriteFileBytes(inputs.back(), std::vector<uint8_t>(xml.begin(), xml.end())));
  }
  const std::string stored = officina::test::LibreOfficeStore(inputs, "MS Word 2007 XML", "docx");
  ASSERT_FALSE(stored.empty());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string path = stored + "/made" + std::to_string(i) + ".docx";
    std::string entry, xml;
    ASSERT_TRUE(RecognisedMainPart(path, &entry, &xml)) << path;
    for (uint32_t seed = 11; seed <= 12; ++seed) {
      int typed = 0;
      EXPECT_EQ(TypeAtRandom(xml, seed + static_cast<uint32_t>(i) * 10, 10, &typed), "") << path << " seed " << seed;
      EXPECT_GT(typed, 3) << path << " seed " << seed;
    }
  }
}

}  // namespace story_random_test
