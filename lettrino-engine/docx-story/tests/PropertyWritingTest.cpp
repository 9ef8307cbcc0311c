/*
 * Checks how a story part writes character, paragraph and cell-merge formatting into
 * WordprocessingML and reads it back. WritableStory builds a small body with its own styles and
 * fonts; a test fills a DCharFormat or DParaFormat, flags the fields with Mark and applies it
 * between StartChange and EndChange. The table tests write at a byte offset, compare exact markup,
 * then expect one Undo to restore the bytes. The random test works on character positions (CPs):
 * it applies formats to ranges and compares a snapshot taken afterwards with the marked values or
 * the earlier snapshot.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/WordPropertyMarkup.h"
#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "package/tests/PartFile.h"

namespace story_test {

using lettrino::DCharFormat;
using lettrino::DParaFormat;

// The cases look up Heading1 and Emph by style ID, so renaming either breaks them. Heading1
// centres and Emph is italic, yet the expected markup holds just a style reference: properties
// that come from a style must not turn up as direct formatting.
constexpr char kWritingStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:name w:val=\"Emph\"/><w:rPr><w:i/></w:rPr></w:style>"
    "</w:styles>";
// FindFont is called with these two names, by the table cases and by RandomCharFormat, so both
// fonts have to stay in the list.
constexpr char kWritingFonts[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:font w:name=\"Cambria\"><w:family w:val=\"roman\"/></w:font>"
    "<w:font w:name=\"Georgia\"><w:family w:val=\"roman\"/></w:font></w:fonts>";

// A main story part with its styles and fonts parts, and the part's bytes.
struct WritableStory {
  StoryPart story;
  // Files and parts are members rather than constructor locals because the story's part is given
  // the addresses of styles and fonts and needs them for later updates, which turn indexes into
  // style IDs and font names.
  officina::test::PartFile fontsFile{kWritingFonts};
  officina::test::PartFile stylesFile{kWritingStyles};
  lettrino::DXmlFontsPart fonts;
  lettrino::DXmlStylesPart styles;
  explicit WritableStory(const std::string& body) : story(Body(body)) {
    EXPECT_EQ(story.scanned, NO_ERROR);
    // One params object serves both loads, with partStream pointed at the file to be read next.
    // Fonts load first because the styles part takes the loaded fonts as an argument. The pointer
    // is cleared afterwards so that no later use of params reads the styles stream by mistake.
    story.params.partStream = &fontsFile.stream;
    EXPECT_EQ(fonts.Load(&story.params, "Cambria", "Georgia"), NO_ERROR);
    story.params.partStream = &stylesFile.stream;
    EXPECT_EQ(styles.Load(&story.params, &fonts), NO_ERROR);
    story.params.partStream = nullptr;
    story.part.SetFormatSources(&styles, nullptr);
    story.part.SetPackageSources(&fonts, nullptr);
  }
  ~WritableStory() {
    // Unloaded in the reverse of the loading order, since styles were loaded against fonts.
    styles.UnLoad(true);
    fonts.UnLoad(true);
  }
  // Gives the part as stored after a flush, so edits still pending are included. Tests call it
  // before StartChange to get both the bytes that offsets are measured in and the bytes an Undo
  // must restore.
  std::string Bytes() {
    EXPECT_EQ(story.part.Flush(), NO_ERROR);
    unsigned size = 0;
    story.partStream.GetSize(&size);
    std::string out(size, '\0');
    unsigned got = 0;
    // The guard keeps an empty part away from the read and returns an empty string. The read
    // result is not checked here; a short read would show up as zero bytes in the comparison.
    if (size > 0) story.partFile.ReadAt(0, size, &out[0], &got);
    return out;
  }
  // The body's content, between <w:body> and </w:body>.
  std::string Inner() {
    const std::string bytes = Bytes();
    // Eight is the length of the body start tag, so the slice begins just after it. The end is
    // searched from the back, which picks the last closing tag.
    const size_t start = bytes.find("<w:body>") + 8;
    return bytes.substr(start, bytes.rfind("</w:body>") - start);
  }
  // Finds a style's position in the sorted list by asking for index 0, 1, 2 and so on until the
  // call returns an error. An unknown ID records a failure but still returns 0, so the test goes
  // on with the first style.
  unsigned SortedIndexOf(const std::string& id) {
    std::string got;
    for (unsigned i = 0; styles.GetStyleIdFromSortedIndex(i, &got) == NO_ERROR; ++i)
      if (got == id) return i;
    ADD_FAILURE() << id;
    return 0;
  }
};

// The byte offset a case writes at: the start of the first occurrence of the marker, or its end.
uint32_t OffsetOf(const std::string& xml, const std::string& marker, bool after) {
  // A missing marker is a non-fatal failure, so the returned offset is meaningless in that case.
  // With the marker present at byte 100 and five characters long, the result is 100, or 105 when
  // after is true.
  const size_t at = xml.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return static_cast<uint32_t>(at + (after ? marker.size() : 0));
}

// Setting a field is not enough to have it written: the writers go by the change flag. A format
// with nothing marked produces no markup, as NewPropertyMarkup checks, and a forgotten Mark makes
// a case test nothing.
void Mark(DCharFormat* f, unsigned attribute) { f->SetAttributeChange(attribute, true); }
void Mark(DParaFormat* f, unsigned attribute) { f->SetAttributeChange(attribute, true); }

// Each case runs on a fresh story, so no formatting carries over between cases. Together they pin
// down which children are edited in place, where new ones are inserted, what a style removes and
// which content has to survive.
TEST(PropertyWriting, RunPropertiesTable) {
  struct Case {
    const char* name;
    std::string before;  // the body
    std::string marker;  // the w:rPr start tag, or (after) the text the new element follows
    // Tells UpdateRpr whether the offset points at an existing w:rPr or at the spot where a new
    // one belongs. It also decides which end of the marker the loop takes as the offset.
    bool has;
    // Receives the story as well because style and font indexes depend on the loaded parts and
    // have to be looked up at run time.
    std::function<void(DCharFormat*, WritableStory*)> set;
    std::string after;
  };
  const std::string t = "<w:t>abc</w:t>";
  const std::vector<Case> cases = {
      {"bold added beside italic", WPara("<w:r><w:rPr><w:i/></w:rPr>" + t + "</w:r>"), "<w:rPr>", true,
       [](DCharFormat* f, WritableStory*) { f->bold = 1; Mark(f, DCharFormat::kBold); },
       WPara("<w:r><w:rPr><w:i/><w:b w:val=\"true\"/></w:rPr>" + t + "</w:r>")},
      {"bold on a run without properties", WPara("<w:r>" + t + "</w:r>"), "<w:r>", false,
       [](DCharFormat* f, WritableStory*) { f->bold = 1; Mark(f, DCharFormat::kBold); },
       WPara("<w:r><w:rPr><w:b w:val=\"true\"/></w:rPr>" + t + "</w:r>")},
      {"bold cleared in its place", WPara("<w:r><w:rPr><w:b/><w:i/></w:rPr>" + t + "</w:r>"), "<w:rPr>", true,
       [](DCharFormat* f, WritableStory*) { f->bold = 0; Mark(f, DCharFormat::kBold); },
       WPara("<w:r><w:rPr><w:b w:val=\"false\"/><w:i/></w:rPr>" + t + "</w:r>")},
      {"size and colour", WPara("<w:r><w:rPr><w:sz w:val=\"20\"/><w:lang w:val=\"en-GB\" w:x=\"1\"/></w:rPr>" + t + "</w:r>"),
       "<w:rPr>", true,
       [](DCharFormat* f, WritableStory*) {
         // The existing w:sz is changed from 20 to 24 where it stands, while the colour has no
         // element yet and is appended after w:lang. The unknown w:x attribute on w:lang must come
         // through untouched.
         f->size = 24;
         f->colour = 0x1F497D;
         Mark(f, DCharFormat::kSize);
         Mark(f, DCharFormat::kColour);
       },
       WPara("<w:r><w:rPr><w:sz w:val=\"24\"/><w:lang w:val=\"en-GB\" w:x=\"1\"/><w:color w:val=\"1F497D\"/></w:rPr>" + t +
             "</w:r>")},
      {"character style keeps only the style and the tracked change",
       WPara("<w:r><w:rPr><w:b/><w:rStyle w:val=\"Old\"/><w:i/><w:rPrChange w:id=\"1\" w:author=\"a\"><w:rPr><w:b/>"
             "</w:rPr></w:rPrChange></w:rPr>" + t + "</w:r>"),
       "<w:rPr>", true,
       [](DCharFormat* f, WritableStory* s) { f->styleIndex = static_cast<int32_t>(s->SortedIndexOf("Emph")); Mark(f, DCharFormat::kStyle); },
       WPara("<w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:rPrChange w:id=\"1\" w:author=\"a\"><w:rPr><w:b/></w:rPr>"
             "</w:rPrChange></w:rPr>" + t + "</w:r>")},
      {"character style then bold", WPara("<w:r><w:rPr><w:caps/></w:rPr>" + t + "</w:r>"), "<w:rPr>", true,
       [](DCharFormat* f, WritableStory* s) {
         // The style is applied before the bold whatever the marking order: it clears the direct
         // w:caps, and the bold is then added behind w:rStyle. In the opposite order the style
         // would wipe out the bold just written.
         f->styleIndex = static_cast<int32_t>(s->SortedIndexOf("Emph"));
         f->bold = 1;
         Mark(f, DCharFormat::kStyle);
         Mark(f, DCharFormat::kBold);
       },
       WPara("<w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:b w:val=\"true\"/></w:rPr>" + t + "</w:r>")},
      {"every new child in order, a font name escaped", WPara("<w:r><w:rPr></w:rPr>" + t + "</w:r>"), "<w:rPr>", true,
       [](DCharFormat* f, WritableStory*) {
         // The new children follow the writer's own order, not the order of marking: kAllCaps is
         // marked before kItalic, yet w:i comes before w:caps. Here 2 gives subscript, underline 3
         // gives double, and colour 0xFF is padded to 0000FF.
         f->italic = 1;
         f->allCaps = 0;
         f->verticalPosition = 2;
         f->underline = 3;
         f->colour = 0xFF;
         f->size = 7;
         // Quotes, ampersands and angle brackets must be escaped, or the name would end the
         // attribute early or break the XML. The name goes into both w:ascii and w:hAnsi.
         f->fontName.Copy("A \"B\" & <C>", VString::kEncodingUTF8);
         f->SetSimpleTextBackground(0x00FF80);
         for (unsigned a : {DCharFormat::kAllCaps, DCharFormat::kItalic, DCharFormat::kSubscript, DCharFormat::kUnderline,
                            DCharFormat::kColour, DCharFormat::kSize, DCharFormat::kFontName, DCharFormat::kBackground})
           Mark(f, a);
       },
       WPara("<w:r><w:rPr><w:i w:val=\"true\"/><w:caps w:val=\"false\"/><w:vertAlign w:val=\"subscript\"/>"
             "<w:u w:val=\"double\"/><w:color w:val=\"0000FF\"/><w:sz w:val=\"7\"/>"
             "<w:rFonts w:ascii=\"A &quot;B&quot; &amp; &lt;C&gt;\" w:hAnsi=\"A &quot;B&quot; &amp; &lt;C&gt;\"/>"
             "<w:shd w:fill=\"00FF80\"/></w:rPr>" + t + "</w:r>")},
      {"existing children changed in place, unknown ones kept",
       WPara("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/><w:foo w:bar=\"1\"><w:baz/></w:foo>"
             "<w:u w:val=\"single\" w:color=\"FF0000\"/><w:shd w:val=\"clear\" w:fill=\"auto\"/>"
             "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsia=\"MS Mincho\"/></w:rPr>" + t + "</w:r>"),
       "<w:rPr>", true,
       [](DCharFormat* f, WritableStory* s) {
         // Position 0 rewrites the element as baseline instead of removing it. The other edits
         // touch just the attributes they own: the underline keeps its w:color, the shading its
         // w:val and the fonts their w:eastAsia. The w:asciiTheme attribute goes, since a theme
         // font would take precedence over the new w:ascii.
         f->verticalPosition = 0;
         f->underline = 11;
         f->fontIndex = static_cast<uint16_t>(s->fonts.FindFont("Georgia"));
         f->SetSimpleTextBackground(0xABCDEF);
         for (unsigned a : {DCharFormat::kSuperscript, DCharFormat::kUnderline, DCharFormat::kFontIndex,
                            DCharFormat::kBackground})
           Mark(f, a);
       },
       WPara("<w:r><w:rPr><w:vertAlign w:val=\"baseline\"/><w:foo w:bar=\"1\"><w:baz/></w:foo>"
             "<w:u w:val=\"wave\" w:color=\"FF0000\"/><w:shd w:val=\"clear\" w:fill=\"ABCDEF\"/>"
             "<w:rFonts w:eastAsia=\"MS Mincho\" w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/></w:rPr>" + t + "</w:r>")},
      {"an underline code without a value leaves the element", WPara("<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr>" + t + "</w:r>"),
       "<w:rPr>", true, [](DCharFormat* f, WritableStory*) { f->underline = 5; Mark(f, DCharFormat::kUnderline); },
       WPara("<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr>" + t + "</w:r>")},
      {"a paragraph mark's properties", "<w:p><w:pPr><w:jc w:val=\"left\"/><w:rPr><w:i/></w:rPr></w:pPr>" + WRun(t) + "</w:p>",
       "<w:rPr>", true, [](DCharFormat* f, WritableStory*) { f->size = 40; Mark(f, DCharFormat::kSize); },
       "<w:p><w:pPr><w:jc w:val=\"left\"/><w:rPr><w:i/><w:sz w:val=\"40\"/></w:rPr></w:pPr>" + WRun(t) + "</w:p>"},
      {"new children go before a tracked change; a new style first",
       WPara("<w:r><w:rPr><w:i/><w:rPrChange w:id=\"2\"/></w:rPr>" + t + "</w:r>"), "<w:rPr>", true,
       [](DCharFormat* f, WritableStory* s) {
         // Three rules meet here: the style removes the direct italic, its own element goes to the
         // front, and the bold is placed before the tracked change, which has to stay last in
         // w:rPr.
         f->styleIndex = static_cast<int32_t>(s->SortedIndexOf("Emph"));
         f->bold = 1;
         Mark(f, DCharFormat::kStyle);
         Mark(f, DCharFormat::kBold);
       },
       WPara("<w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:b w:val=\"true\"/><w:rPrChange w:id=\"2\"/></w:rPr>" + t +
             "</w:r>")},
      {"an empty-element w:rPr stays", WPara("<w:r><w:rPr/>" + t + "</w:r>"), "<w:rPr/>", true,
       [](DCharFormat* f, WritableStory*) { f->bold = 1; Mark(f, DCharFormat::kBold); },
       WPara("<w:r><w:rPr/>" + t + "</w:r>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritableStory s(c.before);
    // Read before the change starts, because UpdateRpr takes an offset into the part as it stands
    // at this moment and the same string is what Undo has to reproduce.
    const std::string original = s.Bytes();
    DCharFormat format;
    c.set(&format, &s);
    ASSERT_EQ(s.story.part.StartChange(), NO_ERROR);
    // The offset is the start of the w:rPr tag when one exists, and otherwise the end of the run's
    // start tag, which is where new properties must go. A failed expectation here does not leave
    // the test, so EndChange still closes the change.
    EXPECT_EQ(s.story.part.UpdateRpr(OffsetOf(original, c.marker, !c.has), &format, c.has), NO_ERROR);
    ASSERT_EQ(s.story.part.EndChange(), NO_ERROR);
    EXPECT_EQ(s.Inner(), c.after);
    // One Undo has to cover the whole span from StartChange to EndChange, including cases where
    // several attributes caused several edits.
    ASSERT_EQ(s.story.part.Undo(), NO_ERROR);
    EXPECT_EQ(s.Bytes(), original);
  }
}

// Works like the run table, but each case supplies just the properties; the loop wraps them in a
// paragraph with one run. Many cases concern w:ind, whose attributes depend on each other and so
// cannot be written independently.
TEST(PropertyWriting, ParagraphPropertiesTable) {
  struct Case {
    const char* name;
    std::string before;  // the paragraph's properties, "" for none
    std::function<void(DParaFormat*, WritableStory*)> set;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"hanging indent over a first-line indent", "<w:pPr><w:ind w:left=\"720\" w:firstLine=\"360\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) {
         // The format's left indent is where the first line starts, while w:left is where the
         // remaining lines start. The hanging amount is therefore added: 720 + 360 = 1080. A
         // first-line and a hanging indent exclude each other, so w:firstLine goes.
         f->leftIndent = 720;
         f->hangingIndent = 360;
         Mark(f, DParaFormat::kLeftIndent);
         Mark(f, DParaFormat::kHangingIndent);
       },
       "<w:pPr><w:ind w:left=\"1080\" w:hanging=\"360\"/></w:pPr>"},
      {"left indent keeps a hanging one", "<w:pPr><w:ind w:left=\"1080\" w:hanging=\"360\" w:right=\"5\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->leftIndent = 100; Mark(f, DParaFormat::kLeftIndent); },
       "<w:pPr><w:ind w:left=\"460\" w:hanging=\"360\" w:right=\"5\"/></w:pPr>"},
      {"first-line indent replaces a hanging one", "<w:pPr><w:ind w:left=\"1080\" w:hanging=\"360\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) {
         // With both marked, a first-line indent other than 0 wins and the 99 is ignored. The old
         // hanging 360 is taken back out of w:left, 1080 - 360 = 720, so the format's left indent
         // stays the same.
         f->firstLineIndent = 200;
         f->hangingIndent = 99;
         Mark(f, DParaFormat::kFirstLineIndent);
         Mark(f, DParaFormat::kHangingIndent);
       },
       "<w:pPr><w:ind w:left=\"720\" w:firstLine=\"200\"/></w:pPr>"},
      {"no hanging indent", "<w:pPr><w:ind w:left=\"1080\" w:hanging=\"360\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->hangingIndent = 0; Mark(f, DParaFormat::kHangingIndent); },
       "<w:pPr><w:ind w:left=\"720\"/></w:pPr>"},
      {"an indent left without attributes goes", "<w:pPr><w:ind w:firstLine=\"200\"/><w:jc w:val=\"right\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->firstLineIndent = 0; Mark(f, DParaFormat::kFirstLineIndent); },
       "<w:pPr><w:jc w:val=\"right\"/></w:pPr>"},
      {"new list on a paragraph without numbering", "",
       [](DParaFormat* f, WritableStory*) {
         // List levels count from 1 in the format and from 0 in the markup, so 2 becomes w:ilvl 1.
         // The list number is written unchanged.
         f->listLevel = 2;
         f->list = 5;
         Mark(f, DParaFormat::kListLevel);
         Mark(f, DParaFormat::kList);
       },
       "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"5\"/></w:numPr></w:pPr>"},
      {"list changed in place; its level drops the indent",
       "<w:pPr><w:ind w:left=\"720\"/><w:numPr><w:ilvl w:val=\"0\"/><w:ins w:id=\"3\"/><w:numId w:val=\"2\"/></w:numPr>"
       "</w:pPr>",
       [](DParaFormat* f, WritableStory*) {
         // Both values change where they stand, so the w:ins between them keeps its place. The
         // paragraph's own w:ind is removed because it would override the indents that come with
         // the list level.
         f->listLevel = 3;
         f->list = 7;
         Mark(f, DParaFormat::kListLevel);
         Mark(f, DParaFormat::kList);
       },
       "<w:pPr><w:numPr><w:ilvl w:val=\"2\"/><w:ins w:id=\"3\"/><w:numId w:val=\"7\"/></w:numPr></w:pPr>"},
      {"list removed", "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr><w:jc w:val=\"left\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->list = 0; Mark(f, DParaFormat::kList); },
       "<w:pPr><w:jc w:val=\"left\"/></w:pPr>"},
      {"line spacing at least", "<w:pPr><w:spacing w:after=\"200\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->SetLineSpacing(360, false, true); Mark(f, DParaFormat::kLineSpacing); },
       "<w:pPr><w:spacing w:after=\"200\" w:line=\"360\" w:lineRule=\"atLeast\"/></w:pPr>"},
      {"line spacing exact", "",
       [](DParaFormat* f, WritableStory*) { f->SetLineSpacing(300, true, false); Mark(f, DParaFormat::kLineSpacing); },
       "<w:pPr><w:spacing w:line=\"300\" w:lineRule=\"exact\"/></w:pPr>"},
      {"multiple line spacing over an exact rule", "<w:pPr><w:spacing w:line=\"300\" w:lineRule=\"exact\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->SetLineSpacing(480, false, false); Mark(f, DParaFormat::kLineSpacing); },
       "<w:pPr><w:spacing w:line=\"480\" w:lineRule=\"auto\"/></w:pPr>"},
      {"space before and after replace automatic spacing",
       "<w:pPr><w:spacing w:beforeAutospacing=\"1\" w:before=\"100\" w:afterLines=\"50\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) {
         // Automatic spacing and spacing counted in lines would override the plain values, so
         // w:beforeAutospacing and w:afterLines have to go when w:before and w:after are set.
         f->spaceBefore = 120;
         f->spaceAfter = 240;
         Mark(f, DParaFormat::kSpaceBefore);
         Mark(f, DParaFormat::kSpaceAfter);
       },
       "<w:pPr><w:spacing w:before=\"120\" w:after=\"240\"/></w:pPr>"},
      {"alignment, indents and spacing appended in order", "<w:pPr><w:keepNext/></w:pPr>",
       [](DParaFormat* f, WritableStory*) {
         // New elements follow the kept w:keepNext in a fixed order: alignment, indents, spacing.
         // The left indent becomes 100 + 300 = 400, and a negative right indent is written with
         // its sign.
         f->alignment = 3;
         f->leftIndent = 100;
         f->rightIndent = -50;
         f->hangingIndent = 300;
         f->spaceBefore = 6;
         for (unsigned a : {DParaFormat::kAlignment, DParaFormat::kLeftIndent, DParaFormat::kRightIndent,
                            DParaFormat::kHangingIndent, DParaFormat::kSpaceBefore})
           Mark(f, a);
       },
       "<w:pPr><w:keepNext/><w:jc w:val=\"both\"/><w:ind w:left=\"400\" w:right=\"-50\" w:hanging=\"300\"/>"
       "<w:spacing w:before=\"6\"/></w:pPr>"},
      {"new children go before the mark's properties, the section and a tracked change",
       "<w:pPr><w:keepNext/><w:rPr><w:b/></w:rPr><w:sectPr/><w:pPrChange w:id=\"1\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->alignment = 1; Mark(f, DParaFormat::kAlignment); },
       "<w:pPr><w:keepNext/><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr><w:sectPr/><w:pPrChange w:id=\"1\"/></w:pPr>"},
      {"a new style goes first", "<w:pPr><w:pPrChange w:id=\"1\"/></w:pPr>",
       [](DParaFormat* f, WritableStory* s) {
         // The istd field takes the index from GetIndexFromId, while styleIndex takes a position
         // in the sorted list. They are separate numberings with separate flags, so a value from
         // one must not be stored in the other.
         f->istd = static_cast<int32_t>(s->styles.GetIndexFromId("Heading1"));
         Mark(f, DParaFormat::kIstd);
       },
       "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:pPrChange w:id=\"1\"/></w:pPr>"},
      {"alignment changed in place", "<w:pPr><w:jc w:val=\"left\"/></w:pPr>",
       [](DParaFormat* f, WritableStory*) { f->alignment = 4; Mark(f, DParaFormat::kAlignment); },
       "<w:pPr><w:jc w:val=\"distribute\"/></w:pPr>"},
      {"a style drops direct formatting but keeps changes and sections",
       "<w:pPr><w:pStyle w:val=\"Normal\"/><w:numPr><w:numId w:val=\"1\"/></w:numPr><w:jc w:val=\"left\"/>"
       "<w:rPr><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr><w:pPrChange w:id=\"4\"/></w:pPr>",
       [](DParaFormat* f, WritableStory* s) {
         // Applying a style clears the numbering, the alignment and the paragraph mark's run
         // properties. The section properties and the tracked change are not direct formatting,
         // and losing them would lose a section break or a revision.
         f->istd = static_cast<int32_t>(s->styles.GetIndexFromId("Heading1"));
         Mark(f, DParaFormat::kIstd);
       },
       "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr><w:pPrChange w:id=\"4\"/></w:pPr>"},
      {"a style by sorted index, then alignment", "<w:pPr><w:jc w:val=\"left\"/></w:pPr>",
       [](DParaFormat* f, WritableStory* s) {
         // As with runs, the style goes first and clears the old alignment; the new alignment is
         // then written as direct formatting after w:pStyle.
         f->styleIndex = static_cast<int32_t>(s->SortedIndexOf("Heading1"));
         f->alignment = 2;
         Mark(f, DParaFormat::kStyleIndex);
         Mark(f, DParaFormat::kAlignment);
       },
       "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"right\"/></w:pPr>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string run = WRun("<w:t>x</w:t>");
    WritableStory s("<w:p>" + c.before + run + "</w:p>");
    const std::string original = s.Bytes();
    DParaFormat format;
    c.set(&format, &s);
    // An empty properties string means there is no w:pPr at all, so the offset moves to just after
    // the paragraph's start tag and UpdatePpr has to create the element.
    const bool has = !c.before.empty();
    ASSERT_EQ(s.story.part.StartChange(), NO_ERROR);
    EXPECT_EQ(s.story.part.UpdatePpr(OffsetOf(original, has ? "<w:pPr>" : "<w:p>", !has), &format, has), NO_ERROR);
    ASSERT_EQ(s.story.part.EndChange(), NO_ERROR);
    EXPECT_EQ(s.Inner(), "<w:p>" + c.after + run + "</w:p>");
    ASSERT_EQ(s.story.part.Undo(), NO_ERROR);
    EXPECT_EQ(s.Bytes(), original);
  }
}

// Covers the four starting points for a vertical merge: a cell without properties, one whose merge
// is removed, one that gains a merge among other properties, and one with an empty properties
// element.
TEST(PropertyWriting, CellMergesWrittenAndRemoved) {
  auto cell = [](const std::string& properties) { return "<w:tc>" + properties + WPara(WRun("<w:t>c</w:t>")) + "</w:tc>"; };
  const std::string row = "<w:tbl><w:tr>" + cell("") + cell("<w:tcPr><w:tcW w:w=\"5\"/><w:vMerge/><w:shd w:fill=\"1\"/></w:tcPr>") +
                          cell("<w:tcPr><w:tcW w:w=\"5\"/><w:gridSpan w:val=\"2\"/><w:shd w:fill=\"1\"/></w:tcPr>") +
                          cell("<w:tcPr/>") + "</w:tr></w:tbl>" + WPara("");
  WritableStory s(row);
  const std::string original = s.Bytes();
  lettrino::wdSmallTAP tap;
  tap.itcMac = 5;  // one cell more than the row has: passed over
  // As the expected markup shows, 0x40 starts a merge (restart), 0x20 continues one (w:vMerge
  // without a value) and 0 removes the element. The fifth entry has no cell to go to and must not
  // cause an error or stray markup.
  const uint16_t flags[] = {0x40, 0, 0x20, 0x40, 0x20};
  for (int i = 0; i < 5; ++i) tap.rgtc[i].words[0] = flags[i];
  // CPs: "c" and mark of four cells (0-7), the row end 8.
  ASSERT_EQ(s.story.part.StartChange(), NO_ERROR);
  // A row is addressed by the CP of its row end, not by one of its cells.
  EXPECT_EQ(s.story.part.UpdateRowFormat(8, &tap), NO_ERROR);
  ASSERT_EQ(s.story.part.EndChange(), NO_ERROR);
  // In the third cell w:vMerge goes between w:gridSpan and w:shd, so position among existing
  // siblings matters here. In the fourth the empty w:tcPr is opened up to take the merge, unlike
  // an empty w:rPr, which UpdateRpr leaves alone.
  EXPECT_EQ(s.Inner(), "<w:tbl><w:tr>" + cell("<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>") +
                           cell("<w:tcPr><w:tcW w:w=\"5\"/><w:shd w:fill=\"1\"/></w:tcPr>") +
                           cell("<w:tcPr><w:tcW w:w=\"5\"/><w:gridSpan w:val=\"2\"/><w:vMerge/><w:shd w:fill=\"1\"/></w:tcPr>") +
                           cell("<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>") + "</w:tr></w:tbl>" + WPara(""));
  ASSERT_EQ(s.story.part.Undo(), NO_ERROR);
  EXPECT_EQ(s.Bytes(), original);
  EXPECT_EQ(s.story.part.UpdateRowFormat(8, nullptr), generalErrNULLPointer);
}

// Tests the functions that build markup in memory without touching a story. CreateRpr and
// CreatePpr produce a whole properties element, whereas UpdateRpr and UpdatePpr edit one that may
// already exist.
TEST(PropertyWriting, NewPropertyMarkup) {
  // Six hex digits and the terminator need seven bytes. Leading zeros must be kept, so 0x00FF80
  // gives 00FF80 and not FF80.
  char digits[8];
  EXPECT_EQ(lettrino::GenerateColorValueString(nullptr, 1), generalErrInvalidParameter);
  ASSERT_EQ(lettrino::GenerateColorValueString(digits, 0x00FF80), NO_ERROR);
  EXPECT_STREQ(digits, "00FF80");
  // The buffer starts as null with length 0, and the appending function allocates it. The second
  // call continues after the first, and the caller releases the result with free. The argument 3
  // is the length of the element name.
  char* buffer = nullptr;
  unsigned length = 0;
  ASSERT_EQ(lettrino::AppendOnOffPropertyToBuffer("w:b", 3, true, &buffer, &length), NO_ERROR);
  ASSERT_EQ(lettrino::AppendOnOffPropertyToBuffer("w:i", 3, false, &buffer, &length), NO_ERROR);
  EXPECT_EQ(std::string(buffer, length), "<w:b w:val=\"true\"/><w:i w:val=\"false\"/>");
  free(buffer);

  WritableStory s(WPara(""));
  DCharFormat chp;
  buffer = nullptr;
  length = 0;
  ASSERT_EQ(lettrino::CreateRpr(&chp, &s.fonts, &buffer, &length), NO_ERROR);
  // An empty w:rPr would be useless markup, so nothing marked means a length of 0 rather than an
  // empty element.
  EXPECT_EQ(length, 0u) << "nothing marked, nothing written";
  // Position 1 gives superscript and underline 55 gives dashLongHeavy. The style is marked too,
  // but CreateRpr is handed just the fonts, and the expected markup has no w:rStyle.
  chp.bold = 1;
  chp.verticalPosition = 1;
  chp.underline = 55;
  chp.colour = 0x1F497D;
  chp.size = 24;
  chp.fontIndex = static_cast<uint16_t>(s.fonts.FindFont("Cambria"));
  chp.SetSimpleTextBackground(0xFF0000);
  for (unsigned a : {DCharFormat::kBold, DCharFormat::kSuperscript, DCharFormat::kUnderline, DCharFormat::kColour,
                     DCharFormat::kSize, DCharFormat::kFontIndex, DCharFormat::kBackground, DCharFormat::kStyle})
    Mark(&chp, a);
  ASSERT_EQ(lettrino::CreateRpr(&chp, &s.fonts, &buffer, &length), NO_ERROR);
  // Compare the fonts element with the in-place cases: here it has w:ascii alone, while UpdateRpr
  // writes w:hAnsi as well.
  EXPECT_EQ(std::string(buffer, length),
            "<w:rPr><w:b w:val=\"true\"/><w:vertAlign w:val=\"superscript\"/><w:u w:val=\"dashLongHeavy\"/>"
            "<w:color w:val=\"1F497D\"/><w:sz w:val=\"24\"/><w:rFonts w:ascii=\"Cambria\"/><w:shd w:fill=\"FF0000\"/></w:rPr>");
  free(buffer);
  // A null format is refused, but with different codes: CreateRpr returns wdmErrMemoryError and
  // CreatePpr, further down, generalErrNULLPointer. Callers that test for one specific code have
  // to keep them apart.
  EXPECT_EQ(lettrino::CreateRpr(nullptr, nullptr, &buffer, &length), wdmErrMemoryError);

  DParaFormat pap;
  buffer = nullptr;
  length = 0;
  // Level 1 is written as w:ilvl 0 and the left indent as 720 + 360 = 1080. The first-line indent
  // of 0 adds no attribute and leaves the hanging one in force, yet a space after of 0 is written,
  // because it is a real value that can override a style's spacing.
  pap.istd = static_cast<int32_t>(s.styles.GetIndexFromId("Heading1"));
  pap.listLevel = 1;
  pap.list = 3;
  pap.alignment = 1;
  pap.leftIndent = 720;
  pap.firstLineIndent = 0;
  pap.hangingIndent = 360;
  pap.spaceAfter = 0;
  // With neither flag set the spacing is a multiple, which is the default meaning of w:line, so no
  // w:lineRule appears. UpdatePpr does write the auto rule when it replaces an exact one.
  pap.SetLineSpacing(240, false, false);
  for (unsigned a : {DParaFormat::kIstd, DParaFormat::kListLevel, DParaFormat::kList, DParaFormat::kAlignment,
                     DParaFormat::kLeftIndent, DParaFormat::kFirstLineIndent, DParaFormat::kHangingIndent,
                     DParaFormat::kSpaceAfter, DParaFormat::kLineSpacing})
    Mark(&pap, a);
  ASSERT_EQ(lettrino::CreatePpr(&pap, &s.styles, &buffer, &length), NO_ERROR);
  EXPECT_EQ(std::string(buffer, length),
            "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr>"
            "<w:jc w:val=\"center\"/><w:ind w:left=\"1080\" w:hanging=\"360\"/><w:spacing w:after=\"0\" w:line=\"240\"/></w:pPr>");
  free(buffer);
  EXPECT_EQ(lettrino::CreatePpr(nullptr, nullptr, &buffer, &length), generalErrNULLPointer);
}

// Covers calls that must change nothing. The null checks run outside any StartChange and at offset
// 0, so the error has to come back before the part is edited.
TEST(PropertyWriting, NullFormatsAndMissingElements) {
  WritableStory s(WPara(WRun("<w:t>x</w:t>")));
  EXPECT_EQ(s.story.part.UpdateRpr(0, nullptr, true), wdmErrMemoryError);
  EXPECT_EQ(s.story.part.UpdatePpr(0, nullptr, true), generalErrNULLPointer);
  EXPECT_EQ(s.story.part.ApplyCharacterStyleToRpr(0, nullptr), wdmErrMemoryError);
  EXPECT_EQ(s.story.part.ApplyParagraphStyleToPpr(0, nullptr), wdmErrMemoryError);
  const std::string original = s.Bytes();
  DCharFormat format;
  format.bold = 1;
  Mark(&format, DCharFormat::kBold);
  ASSERT_EQ(s.story.part.StartChange(), NO_ERROR);
  // The caller claims there is a w:rPr at the offset, but a text element stands there. The call
  // succeeds and leaves the bytes alone, so NO_ERROR does not prove that something was written.
  EXPECT_EQ(s.story.part.UpdateRpr(OffsetOf(original, "<w:t>", false), &format, true), NO_ERROR)
      << "another element at the offset: nothing written";
  ASSERT_EQ(s.story.part.EndChange(), NO_ERROR);
  EXPECT_EQ(s.Bytes(), original);
}


// Seeded random formats over random ranges of small stories read back through the part's own reader:
// the marked attributes hold over the range, everything else as it was, the text unchanged; one undo
// gives the bytes back.
namespace round_trip {

// The first story mixes plain, bold and theme-font runs, a hanging indent, a hyperlink and an
// empty paragraph. The second is a table of two rows by two cells with a paragraph after it, which
// brings in row ends.
const std::string kStories[] = {
    WPara(WRun(WT("Plain text here")) + WRun("<w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr>" + WT("bold big")) +
          WRun("<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:i/></w:rPr>" + WT("themed"))) +
        "<w:p><w:pPr><w:jc w:val=\"center\"/><w:ind w:left=\"720\" w:hanging=\"360\"/><w:rPr><w:u w:val=\"single\"/>"
        "</w:rPr></w:pPr>" + WRun(WT("Second")) + "<w:hyperlink w:anchor=\"x\">" + WRun(WT("link")) +
        "</w:hyperlink>" + WRun(WT(" tail")) + "</w:p><w:p/>" + WPara(WRun(WT("last one"))),
    "<w:tbl><w:tr><w:tc>" + WPara(WRun(WT("a1"))) + "</w:tc><w:tc>" + WPara(WRun(WT("b1"))) +
        "</w:tc></w:tr><w:tr><w:tc>" + WPara(WRun(WT("a2 long"))) + "</w:tc><w:tc>" +
        WPara(WRun("<w:rPr><w:color w:val=\"FF0000\"/></w:rPr>" + WT("b2"))) + "</w:tc></w:tr></w:tbl>" +
        WPara(WRun(WT("after the table"))),
};

// Both vectors are indexed by CP and have the same length, so formats from two snapshots can be
// compared position by position.
struct Snapshot {
  std::vector<std::unique_ptr<DCharFormat>> chars;
  std::vector<std::unique_ptr<DParaFormat>> paras;  // per CP, of its paragraph
};

// Reads the format at every CP below length. The part's cache is cleared first so that values
// remembered from before a change cannot answer for what is now in the markup.
Snapshot Take(WritableStory* s, uint32_t length) {
  Snapshot out;
  s->story.part.ClearCache();
  for (uint32_t cp = 0; cp < length; ++cp) {
    lettrino::wdSmallCHP chp;
    uint32_t first = 0, end = 0;
    EXPECT_EQ(s->story.part.GetCharacterFormat(cp, &s->story.fields, &first, &end, &chp), NO_ERROR) << cp;
    // Appended even when the read above failed; skipping the entry would shift the later ones and
    // make index and CP disagree.
    out.chars.push_back(std::make_unique<DCharFormat>());
    lettrino::ConvertChpToCharFormat(&chp, out.chars.back().get(), false, nullptr);
    uint32_t paraFirst = 0;
    // GetParagraphFormat is called with the paragraph's first CP, so the paragraph's start is
    // looked up for each character.
    EXPECT_EQ(s->story.lvc.GetRangeByOffset(cp, &paraFirst, nullptr, nullptr), NO_ERROR);
    lettrino::wdSmallPAP pap;
    EXPECT_EQ(s->story.part.GetParagraphFormat(paraFirst, &pap), NO_ERROR) << cp;
    out.paras.push_back(std::make_unique<DParaFormat>());
    lettrino::ConvertPapToParaFormat(&pap, out.paras.back().get(), false, nullptr);
  }
  return out;
}

// A format's attribute as one comparable number.
int64_t CharValue(const DCharFormat& f, unsigned attribute) {
  // An attribute without a case here yields 0 on both sides and so always compares equal. Anything
  // added to kCharAttributes therefore needs a case here and another in RandomCharFormat.
  switch (attribute) {
    case DCharFormat::kBold: return f.bold;
    case DCharFormat::kItalic: return f.italic;
    case DCharFormat::kStrike: return f.strike;
    case DCharFormat::kDoubleStrike: return f.doubleStrike;
    case DCharFormat::kSmallCaps: return f.smallCaps;
    case DCharFormat::kAllCaps: return f.allCaps;
    // Superscript and subscript share the one field verticalPosition, so this flag stands for
    // both.
    case DCharFormat::kSuperscript: return f.verticalPosition;
    case DCharFormat::kColour: return f.colour;
    case DCharFormat::kFontIndex: return f.fontIndex;
    case DCharFormat::kSize: return f.size;
    case DCharFormat::kUnderline: return f.underline;
    default: return 0;
  }
}

int64_t ParaValue(const DParaFormat& f, unsigned attribute) {
  switch (attribute) {
    case DParaFormat::kAlignment: return f.alignment;
    case DParaFormat::kLeftIndent: return f.leftIndent;
    case DParaFormat::kRightIndent: return f.rightIndent;
    case DParaFormat::kFirstLineIndent: return f.firstLineIndent;
    case DParaFormat::kHangingIndent: return f.hangingIndent;
    case DParaFormat::kSpaceBefore: return f.spaceBefore;
    case DParaFormat::kSpaceAfter: return f.spaceAfter;
    // Packs the spacing and its rule into one number so that a wrong rule shows up even when the
    // distance is right: 300 gives 1200 as a multiple, 1202 as exact and 1201 as at least.
    case DParaFormat::kLineSpacing: return f.lineSpacing * 4 + f.lineSpacingExactly * 2 + f.lineSpacingAtLeast;
    default: return 0;
  }
}

const unsigned kCharAttributes[] = {DCharFormat::kBold,     DCharFormat::kItalic,     DCharFormat::kStrike,
                                    DCharFormat::kDoubleStrike, DCharFormat::kSmallCaps, DCharFormat::kAllCaps,
                                    DCharFormat::kSuperscript, DCharFormat::kColour,   DCharFormat::kFontIndex,
                                    DCharFormat::kSize,     DCharFormat::kUnderline};
const unsigned kParaAttributes[] = {DParaFormat::kAlignment,   DParaFormat::kLeftIndent, DParaFormat::kRightIndent,
                                    DParaFormat::kFirstLineIndent, DParaFormat::kHangingIndent,
                                    DParaFormat::kSpaceBefore, DParaFormat::kSpaceAfter, DParaFormat::kLineSpacing};

// Marks each attribute with a chance of one in three and gives it a random value. A marked
// attribute uses two random numbers and an unmarked one uses one, so changing the list or its
// order changes everything that follows for the same seed.
void RandomCharFormat(std::mt19937* random, const WritableStory& s, DCharFormat* f) {
  // Holds underline codes that can be written and read back. Code 5 is absent because it has no
  // markup value: UpdateRpr would leave the old underline and the comparison would fail.
  static const uint8_t kUnderlines[] = {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};
  const std::string fontNames[] = {"Cambria", "Georgia"};
  for (unsigned a : kCharAttributes) {
    if ((*random)() % 3 != 0) continue;
    f->SetAttributeChange(a, true);
    const uint32_t r = (*random)();
    switch (a) {
      case DCharFormat::kBold: f->bold = r & 1; break;
      case DCharFormat::kItalic: f->italic = r & 1; break;
      case DCharFormat::kStrike: f->strike = r & 1; break;
      case DCharFormat::kDoubleStrike: f->doubleStrike = r & 1; break;
      case DCharFormat::kSmallCaps: f->smallCaps = r & 1; break;
      case DCharFormat::kAllCaps: f->allCaps = r & 1; break;
      case DCharFormat::kSuperscript: f->verticalPosition = static_cast<int8_t>(r % 3); break;
      case DCharFormat::kColour: f->colour = r & 0xFFFFFF; break;
      case DCharFormat::kFontIndex: f->fontIndex = static_cast<uint16_t>(s.fonts.FindFont(fontNames[r & 1].c_str())); break;
      case DCharFormat::kSize: f->size = 2 + r % 200; break;
      // The division by sizeof works because the entries are single bytes, making the array's size
      // its element count.
      case DCharFormat::kUnderline: f->underline = kUnderlines[r % sizeof(kUnderlines)]; break;
    }
  }
}

// Same scheme for paragraphs. The ranges are picked to reach special cases: right indents run from
// -300 to 1699, and first-line and hanging indents are 0 about a third of the time, which is the
// value that removes them.
void RandomParaFormat(std::mt19937* random, DParaFormat* f) {
  for (unsigned a : kParaAttributes) {
    if ((*random)() % 3 != 0) continue;
    f->SetAttributeChange(a, true);
    const uint32_t r = (*random)();
    switch (a) {
      case DParaFormat::kAlignment: f->alignment = static_cast<int32_t>(r % 4); break;
      case DParaFormat::kLeftIndent: f->leftIndent = static_cast<int32_t>(r % 2000); break;
      case DParaFormat::kRightIndent: f->rightIndent = static_cast<int32_t>(r % 2000) - 300; break;
      case DParaFormat::kFirstLineIndent: f->firstLineIndent = static_cast<int32_t>(r % 3) * 240; break;
      case DParaFormat::kHangingIndent: f->hangingIndent = static_cast<int32_t>(r % 3) * 180; break;
      case DParaFormat::kSpaceBefore: f->spaceBefore = static_cast<int32_t>(r % 600); break;
      case DParaFormat::kSpaceAfter: f->spaceAfter = static_cast<int32_t>(r % 600); break;
      // The rule comes from higher bits of the same number: a remainder of 1 means exact, 2 at
      // least and 0 a multiple, so the two flags are never both set.
      case DParaFormat::kLineSpacing: f->SetLineSpacing(120 + r % 600, (r >> 12) % 3 == 1, (r >> 12) % 3 == 2); break;
    }
  }
  // A list now and then (its paragraph-level entries are what the consistency check compares).
  if ((*random)() % 3 == 0) {
    const uint32_t r = (*random)();
    // List 0 removes the numbering and levels run from 1 to 3. The level is filled in regardless
    // but marked about half the time, so a list is also applied without a level.
    f->list = static_cast<uint16_t>(r % 3);
    f->listLevel = static_cast<uint8_t>(1 + (r >> 8) % 3);
    f->SetAttributeChange(DParaFormat::kList, true);
    f->SetAttributeChange(DParaFormat::kListLevel, (r >> 16) % 2 == 0);
  }
}

}  // namespace round_trip

TEST(PropertyWriting, RandomFormatsReadBack) {
  using namespace round_trip;
  // A fixed seed makes each run repeat the same formats and ranges, so a failing step can be
  // reproduced from its trace.
  std::mt19937 random(20261216);
  int listSteps = 0;
  for (const std::string& body : kStories) {
    WritableStory s(body);
    const uint32_t length = s.story.Length();
    const std::u16string text = s.story.Text();
    for (int step = 0; step < 10; ++step) {
      // Taken anew at each step, so the comparison does not depend on what earlier steps left in
      // the story.
      const Snapshot before = Take(&s, length);
      const std::string beforeBytes = StoryBytes(&s.story);
      // Two positions are drawn and put in order, then end is moved one further to make it
      // exclusive. The range thus holds at least one character and ends at length at the latest:
      // draws of 7 and 3 give 3 to 8.
      uint32_t first = random() % length, end = random() % length;
      if (first > end) std::swap(first, end);
      ++end;
      const bool character = random() % 2 == 0;
      SCOPED_TRACE(std::to_string(step) + (character ? " characters " : " paragraphs ") + std::to_string(first) +
                   "-" + std::to_string(end));
      DCharFormat chars;
      DParaFormat para;
      ASSERT_EQ(StartChange(&s.story), NO_ERROR);
      if (character) {
        RandomCharFormat(&random, s, &chars);
        ASSERT_EQ(s.story.part.SetCharacterFormat(first, end, &chars), NO_ERROR);
      } else {
        RandomParaFormat(&random, &para);
        // Counted so that the check after the loops can tell whether any list was applied at all.
        if (para.GetAttributeChange(DParaFormat::kList)) ++listSteps;
        ASSERT_EQ(s.story.part.SetParagraphFormat(first, end, &para, false), NO_ERROR);
      }
      ASSERT_EQ(EndChange(&s.story), NO_ERROR);
      // The check reports by text, with an empty string for no problem, so a mismatch prints its
      // own explanation. The last argument is true at steps 0 and 5 of each story.
      EXPECT_EQ(CheckStoryConsistency(&s.story, beforeBytes, step % 5 == 0), "");
      // Compared with the text from before the first step: formatting may split runs but must not
      // add, drop or reorder characters.
      ASSERT_EQ(s.story.Text(), text);
      const Snapshot after = Take(&s, length);
      // The paragraphs the range touches, as CP ranges.
      uint32_t paraFirst = 0, paraEnd = 0;
      ASSERT_EQ(s.story.lvc.GetRangeByOffset(first, &paraFirst, nullptr, nullptr), NO_ERROR);
      // A paragraph format applies to whole paragraphs, so the affected span is wider than the
      // range. The end is looked up from end - 1, since end itself may already belong to the next
      // paragraph or lie past the story.
      ASSERT_EQ(s.story.lvc.GetRangeByOffset(end - 1, nullptr, &paraEnd, nullptr), NO_ERROR);
      for (uint32_t cp = 0; cp < length; ++cp) {
        // Characters no run holds (a hyperlink element's begin and separator) have no properties.
        lettrino::CharInfoCacheItem info;
        // A position in the range without a run, recognised by a run start of 0, is skipped below
        // unless its charType is 3. Positions outside the range are compared in every case.
        ASSERT_EQ(s.story.part.GetCharacterInfo(cp, &info), NO_ERROR);
        const bool inRange = character && cp >= first && cp < end;
        for (unsigned a : kCharAttributes) {
          if (inRange && info.run.start == 0 && info.charType != 3) continue;
          // A marked attribute in the range must have the new value; anything else must match the
          // earlier snapshot. The same comparison thus catches both missing writes and side
          // effects.
          const bool set = inRange && chars.GetAttributeChange(a);
          EXPECT_EQ(CharValue(*after.chars[cp], a), set ? CharValue(chars, a) : CharValue(*before.chars[cp], a))
              << "cp " << cp << " character attribute " << a;
        }
        lettrino::LvcEntry entry;
        ASSERT_EQ(s.story.lvc.GetRangeByOffset(cp, nullptr, nullptr, &entry), NO_ERROR);
        // A row end can lie between the first and last affected paragraph but takes no paragraph
        // format, so it is expected to keep its old values.
        const bool formatted = !character && !entry.Has(lettrino::LvcEntry::kRowEnd) && cp >= paraFirst && cp < paraEnd;
        for (unsigned a : kParaAttributes) {
          const bool set = formatted && para.GetAttributeChange(a);
          // A first-line and a hanging indent set together: the first-line one wins when not 0.
          if (set && a == DParaFormat::kHangingIndent && para.GetAttributeChange(DParaFormat::kFirstLineIndent) &&
              para.firstLineIndent != 0)
            continue;
          // A list level brings the list's indents: the paragraph's own go.
          const bool listed = para.GetAttributeChange(DParaFormat::kListLevel) && para.listLevel != 0;
          // All four indents are left out here, marked or not, because the level removes the
          // paragraph's w:ind and the values read back no longer come from it.
          if (formatted && listed &&
              (a == DParaFormat::kLeftIndent || a == DParaFormat::kRightIndent || a == DParaFormat::kFirstLineIndent ||
               a == DParaFormat::kHangingIndent))
            continue;
          // Writing one of these two can remove the other, so neither is compared once either is
          // marked; ParagraphPropertiesTable covers their exact markup. The left indent stays in
          // the comparison, which checks that w:left is corrected when the hanging amount changes.
          if (formatted && (a == DParaFormat::kFirstLineIndent || a == DParaFormat::kHangingIndent) &&
              (para.GetAttributeChange(DParaFormat::kFirstLineIndent) || para.GetAttributeChange(DParaFormat::kHangingIndent)))
            continue;
          EXPECT_EQ(ParaValue(*after.paras[cp], a), set ? ParaValue(para, a) : ParaValue(*before.paras[cp], a))
              << "cp " << cp << " paragraph attribute " << a;
        }
      }
      // Later steps would build on a broken story and bury the first cause. This leaves the step
      // loop alone, so the next story still runs one step before it stops too.
      if (HasFailure()) break;
    }
  }
  // Guards the test itself: if a change to the generators or the seed stopped lists from being
  // drawn, the run would otherwise pass without covering them.
  EXPECT_GT(listSteps, 0) << "lists were applied and removed, their entries checked";
}

TEST(PropertyWriting, RangesSplitRunsAtTheirEndsOnly) {
  // Characters 3-5 of a ten-character run: three runs, the middle one formatted; a hyperlink around
  // the run keeps its extent.
  WritableStory s(WPara("<w:hyperlink w:anchor=\"a\">" + WRun(WT("0123456789")) + "</w:hyperlink>") +
                  WPara(WRun(WT("x"))));
  // The link takes two positions before its text, so CPs 5 to 7 are the digits 3, 4 and 5. The
  // range passed below ends at 8, which is exclusive.
  DCharFormat bold;
  bold.bold = 1;
  Mark(&bold, DCharFormat::kBold);
  const std::u16string text = s.story.Text();
  const std::string before = StoryBytes(&s.story);
  ASSERT_EQ(StartChange(&s.story), NO_ERROR);
  ASSERT_EQ(s.story.part.SetCharacterFormat(5, 8, &bold), NO_ERROR);  // link text starts at CP 2
  ASSERT_EQ(EndChange(&s.story), NO_ERROR);
  EXPECT_EQ(CheckStoryConsistency(&s.story, before, true), "");
  EXPECT_EQ(s.story.Text(), text);
  const std::string inner = s.Inner();
  // The new w:rPr appears in the middle run alone, and all three runs remain inside the one
  // hyperlink. The two pieces split off carry xml:space, which keeps spaces at a cut from being
  // dropped by a reader.
  EXPECT_EQ(inner, "<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>012</w:t></w:r><w:r><w:rPr><w:b w:val=\"true\"/>"
                   "</w:rPr><w:t xml:space=\"preserve\">345</w:t></w:r><w:r><w:t xml:space=\"preserve\">6789</w:t>"
                   "</w:r></w:hyperlink></w:p>" + WPara(WRun(WT("x"))));

  // A paragraph format over a table row formats its cells' paragraphs and passes over the row end.
  WritableStory table("<w:tbl><w:tr><w:tc>" + WPara(WRun(WT("a"))) + "</w:tc><w:tc>" + WPara(WRun(WT("b"))) +
                      "</w:tc></w:tr></w:tbl>" + WPara(""));
  DParaFormat centred;
  centred.alignment = 1;
  Mark(&centred, DParaFormat::kAlignment);
  const std::string tableBefore = StoryBytes(&table.story);
  ASSERT_EQ(StartChange(&table.story), NO_ERROR);
  // The CPs are a, its mark, b, its mark and the row end, 0 to 4. The exclusive end of 5 stops
  // before the paragraph after the table, which must stay without properties.
  ASSERT_EQ(table.story.part.SetParagraphFormat(0, 5, &centred, false), NO_ERROR);
  ASSERT_EQ(EndChange(&table.story), NO_ERROR);
  EXPECT_EQ(CheckStoryConsistency(&table.story, tableBefore, true), "");
  EXPECT_EQ(table.Inner(), "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + WRun(WT("a")) +
                               "</w:p></w:tc><w:tc><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + WRun(WT("b")) +
                               "</w:p></w:tc></w:tr></w:tbl>" + WPara(""));
}

}  // namespace story_test
