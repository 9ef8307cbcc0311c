// A slide's title read from its slide part, as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/pptx/parts/SlideTitleText.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace slide_title_test {

using lanternarium::parts_test::PartBench;

// The namespace names are simply "a" and "p" and not the real ones, and the cases still expect
// titles to be found.
std::string Slide(const std::string& shapes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld xmlns:a=\"a\" xmlns:p=\"p\"><p:cSld><p:spTree>" + shapes +
         "</p:spTree></p:cSld></p:sld>";
}

// The placeholder is a whole p:ph element, or null for a shape without one. Paragraphs are raw
// XML, so text in them has to be escaped already.
std::string Shape(const char* placeholder, const std::string& paragraphs) {
  std::string shape = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"T\"/><p:cNvSpPr/><p:nvPr>";
  if (placeholder != nullptr) shape += placeholder;
  return shape + "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
}

TEST(SlideTitleText, Cases) {
  struct Case {
    const char* name;
    std::string slide;
    BrmResult result;
    std::u16string title;
  };
  // Cut further down right after its "<a:p>", whose length is the 5 added there. The title shape
  // has been recognized by then, but its text never ends.
  const std::string open = Slide(Shape("<p:ph type=\"title\"/>", "<a:p>"));
  // A placeholder with an index and no type is not a title. Placed before the real one, it shows
  // that the reader goes past other shapes.
  const std::string body = Shape("<p:ph idx=\"1\"/>", "<a:p><a:r><a:t>Body</a:t></a:r></a:p>");
  // Runs are joined with nothing between them, a line break becomes U+000B, and U+000D separates
  // paragraphs without following the last. The final row drops 20 of the 28 closing characters, so
  // the document stops inside the end tag of p:spTree: the result is an error, whereas a complete
  // slide without a title gives an empty string.
  const Case cases[] = {
      {"title", Slide(body + Shape("<p:ph type=\"title\"/>", "<a:p><a:r><a:t>Hello</a:t></a:r></a:p>")), NO_ERROR,
       u"Hello"},
      {"centred title", Slide(Shape("<p:ph type=\"ctrTitle\"/>", "<a:p><a:r><a:t>A</a:t></a:r></a:p>")), NO_ERROR,
       u"A"},
      {"runs, paragraphs and a line break",
       Slide(Shape("<p:ph type=\"title\"/>",
                   "<a:p><a:r><a:t>One </a:t></a:r><a:r><a:t>two</a:t></a:r><a:br/><a:r><a:t>three</a:t></a:r></a:p>"
                   "<a:p><a:r><a:t>four</a:t></a:r></a:p>")),
       NO_ERROR, u"One two\u000Bthree\u000Dfour"},
      {"references resolved", Slide(Shape("<p:ph type=\"title\"/>", "<a:p><a:r><a:t>R&amp;D &#233;</a:t></a:r></a:p>")),
       NO_ERROR, u"R&D \u00E9"},
      {"an empty title", Slide(Shape("<p:ph type=\"title\"/>", "<a:p><a:endParaRPr/></a:p>")), NO_ERROR, u""},
      {"no title placeholder", Slide(body + Shape(nullptr, "<a:p><a:r><a:t>Free</a:t></a:r></a:p>")), NO_ERROR, u""},
      {"the first title wins",
       Slide(Shape("<p:ph type=\"title\"/>", "<a:p><a:r><a:t>1</a:t></a:r></a:p>") +
             Shape("<p:ph type=\"title\"/>", "<a:p><a:r><a:t>2</a:t></a:r></a:p>")),
       NO_ERROR, u"1"},
      {"a title in a group",
       Slide("<p:grpSp><p:nvGrpSpPr/>" + Shape("<p:ph type=\"title\"/>", "<a:p><a:r><a:t>G</a:t></a:r></a:p>") +
             "</p:grpSp>"),
       NO_ERROR, u"G"},
      {"cut off inside the title", open.substr(0, open.find("<a:p>") + 5),
       ssdmErrFileNotRecognized, u""},
      {"cut off before any title", Slide(body).substr(0, Slide(body).size() - 20), ssdmErrFileNotRecognized, u""},
  };
  for (const Case& c : cases) {
    PartBench bench;
    lanternarium::DXmlStream* stream = bench.NewPart(c.slide);
    std::vector<uint16_t> title;
    EXPECT_EQ(lanternarium::ReadSlideTitle(stream, &title), c.result) << c.name;
    // The title is compared after success only, so the table makes no promise about its content
    // after an error. The vector holds UTF-16 units, copied here into a u16string.
    if (c.result == NO_ERROR) EXPECT_EQ(std::u16string(title.begin(), title.end()), c.title) << c.name;
  }
  EXPECT_EQ(lanternarium::ReadSlideTitle(nullptr, nullptr), ssdmErrNULLPointer);
}

}  // namespace slide_title_test
