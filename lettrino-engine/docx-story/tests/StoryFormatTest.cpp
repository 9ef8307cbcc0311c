#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "package/tests/PartFile.h"

namespace story_test {

using lettrino::DXmlDomainPart;

constexpr char kFormatStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:pPr><w:spacing w:after=\"100\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:name w:val=\"Emph\"/><w:rPr><w:i/></w:rPr></w:style>"
    "</w:styles>";

// A main story part with the styles part its formats resolve through.
struct FormattedStory {
  StoryPart story;
  officina::test::PartFile stylesFile{kFormatStyles};
  lettrino::DXmlStylesPart styles;
  explicit FormattedStory(const std::string& body) : story(Body(body)) {
    EXPECT_EQ(story.scanned, NO_ERROR);
    story.params.partStream = &stylesFile.stream;
    EXPECT_EQ(styles.Load(&story.params, nullptr), NO_ERROR);
    story.params.partStream = nullptr;
    story.part.SetFormatSources(&styles, nullptr);
  }
  ~FormattedStory() { styles.UnLoad(true); }
};

const std::string kHeading = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + WRun(WT("Ab")) +
                             WRun("<w:rPr><w:rStyle w:val=\"Emph\"/></w:rPr>" + WT("cd")) +
                             WRun("<w:rPr><w:b w:val=\"0\"/><w:sz w:val=\"18\"/></w:rPr>" + WT("e")) + "</w:p>";
const std::string kLink = WPara("<w:hyperlink>" + WRun(WT("x")) + "</w:hyperlink>");
const std::string kRows =
    "<w:tbl><w:tr><w:trPr><w:del w:id=\"1\" w:author=\"a\"/></w:trPr><w:tc>" + WPara(WRun(WT("c"))) +
    "</w:tc></w:tr><w:tr><w:trPr><w:hidden/></w:trPr><w:tc>" + WPara(WRun(WT("d"))) + "</w:tc></w:tr></w:tbl>";

TEST(StoryFormat, CharacterFormatsTable) {
  // CPs: "Ab" 0-1, "cd" 2-3, "e" 4, mark 5; link 6 (begin), 7 (separator), "x" 8, 9 (end), mark 10;
  // "c" 11, mark 12, row mark 13; "d" 14, mark 15, row mark 16; empty paragraph's mark 17.
  FormattedStory formatted(kHeading + kLink + kRows + "<w:p/>");
  DXmlDomainPart& part = formatted.story.part;
  struct Case {
    uint32_t cp;
    uint32_t first, end;
    bool bold, italic;
    uint16_t size;
    uint16_t flags;  // besides bold and italic
  };
  const std::vector<Case> cases = {
      {0, 0, 2, true, false, 32, 0},    {1, 0, 2, true, false, 32, 0},  {3, 2, 4, true, true, 32, 0},
      {4, 4, 5, false, false, 18, 0},   {5, 5, 6, true, false, 32, 0},  {6, 6, 7, false, false, 20, 0},
      {7, 7, 8, false, false, 20, 0},   {8, 8, 9, false, false, 20, 0}, {9, 9, 10, false, false, 20, 0},
      {10, 10, 11, false, false, 20, 0}, {11, 11, 12, false, false, 20, 0},
      {13, 13, 14, false, false, 20, lettrino::kChpRMarkDel}, {16, 16, 17, false, false, 20, lettrino::kChpVanish},
      {17, 17, 18, false, false, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    uint32_t first = 0, end = 0;
    lettrino::wdSmallCHP chp;
    ASSERT_EQ(part.GetCharacterFormat(c.cp, &formatted.story.fields, &first, &end, &chp), NO_ERROR);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ((chp.flags & lettrino::kChpBold) != 0, c.bold);
    EXPECT_EQ((chp.flags & lettrino::kChpItalic) != 0, c.italic);
    EXPECT_EQ(chp.hps, c.size);
    EXPECT_EQ(chp.flags & ~(lettrino::kChpBold | lettrino::kChpItalic), c.flags);
  }
  // Null out-parameters are allowed.
  EXPECT_EQ(part.GetCharacterFormat(2, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
}

constexpr char kFontStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>"
    "</w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Code\"><w:name w:val=\"Code\"/>"
    "<w:rPr><w:rFonts w:ascii=\"Courier New\"/></w:rPr></w:style>"
    "</w:styles>";
constexpr char kFontTable[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:font w:name=\"Cambria\"><w:family w:val=\"roman\"/></w:font>"
    "<w:font w:name=\"Georgia\"><w:family w:val=\"roman\"/></w:font></w:fonts>";

// A main story part with a fonts part (theme major Cambria, minor Calibri) and a styles part loaded
// over it, both given to the story as the load gives them.
struct FontedStory {
  StoryPart story;
  officina::test::PartFile fontsFile{kFontTable};
  officina::test::PartFile stylesFile{kFontStyles};
  lettrino::DXmlFontsPart fonts;
  lettrino::DXmlStylesPart styles;
  explicit FontedStory(const std::string& body) : story(Body(body)) {
    EXPECT_EQ(story.scanned, NO_ERROR);
    story.params.partStream = &fontsFile.stream;
    EXPECT_EQ(fonts.Load(&story.params, "Cambria", "Calibri"), NO_ERROR);
    story.params.partStream = &stylesFile.stream;
    EXPECT_EQ(styles.Load(&story.params, &fonts), NO_ERROR);
    story.params.partStream = nullptr;
    story.part.SetFormatSources(&styles, nullptr);
    story.part.SetPackageSources(&fonts, nullptr);
  }
  ~FontedStory() {
    styles.UnLoad(true);
    fonts.UnLoad(true);
  }
};

std::string FontRun(const std::string& properties, const std::string& text) {
  return WRun("<w:rPr>" + properties + "</w:rPr>" + WT(text));
}

TEST(StoryFormat, FontsOfRunsStylesAndDefaults) {
  // CPs 0-7 runs of a Normal paragraph, 8 its mark; 9-10 runs of a Title paragraph, 11 its mark.
  const std::string normal =
      "<w:p><w:pPr><w:rPr><w:rFonts w:ascii=\"Wingdings\"/></w:rPr></w:pPr>" + WRun(WT("a")) +
      FontRun("<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>", "b") +
      FontRun("<w:rStyle w:val=\"Code\"/>", "c") + FontRun("<w:rFonts w:ascii=\"No Such Face\"/>", "d") +
      FontRun("<w:rFonts w:asciiTheme=\"majorHAnsi\"/>", "e") + FontRun("<w:rFonts w:hAnsi=\"Arial\"/>", "f") +
      FontRun("<w:rFonts w:hAnsi=\"Arial\" w:ascii=\"Georgia\"/>", "g") +
      FontRun("<w:rFonts w:eastAsia=\"Symbol\"/>", "h") + "</w:p>";
  const std::string title = "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr>" + WRun(WT("i")) +
                            FontRun("<w:rStyle w:val=\"Code\"/>", "j") + "</w:p>";
  FontedStory fonted(normal + title);
  DXmlDomainPart& part = fonted.story.part;
  struct Case {
    uint32_t cp;
    const char* ascii;
    const char* farEast;
  };
  // The document default is the minor theme font; an unknown name gives the default font.
  const std::vector<Case> cases = {
      {0, "Calibri", "Calibri"},     {1, "Times New Roman", "Calibri"}, {2, "Courier New", "Calibri"},
      {3, "Calibri", "Calibri"},     {4, "Cambria", "Calibri"},         {5, "Arial", "Calibri"},
      {6, "Georgia", "Calibri"},     {7, "Calibri", "Symbol"},          {8, "Wingdings", "Calibri"},
      {9, "Georgia", "Calibri"},     {10, "Courier New", "Calibri"},    {11, "Georgia", "Calibri"},
  };
  ASSERT_STREQ(fonted.fonts.GetFontName(fonted.fonts.GetDefaultFontIndex()), "Calibri");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    lettrino::wdSmallCHP chp;
    ASSERT_EQ(part.GetCharacterFormat(c.cp, &fonted.story.fields, nullptr, nullptr, &chp), NO_ERROR);
    EXPECT_STREQ(fonted.fonts.GetFontName(chp.ftcAscii), c.ascii);
    EXPECT_STREQ(fonted.fonts.GetFontName(chp.ftcFE), c.farEast);
  }
  // Without a fonts part the names stay unread: every run keeps the styles' font indexes.
  part.SetPackageSources(nullptr, nullptr);
  part.ClearCache();
  lettrino::wdSmallCHP plain, named;
  ASSERT_EQ(part.GetCharacterFormat(0, nullptr, nullptr, nullptr, &plain), NO_ERROR);
  ASSERT_EQ(part.GetCharacterFormat(1, nullptr, nullptr, nullptr, &named), NO_ERROR);
  EXPECT_EQ(plain.ftcAscii, named.ftcAscii);
}

TEST(StoryFormat, CachesAnswerWithoutReading) {
  FormattedStory formatted(kHeading + kLink + "<w:p/>");
  DXmlDomainPart& part = formatted.story.part;
  // One scan of the heading caches its runs and mark: the rest of the paragraph reads nothing.
  const uint32_t before = part.GetPartReadCount();
  ASSERT_EQ(part.GetCharacterFormat(0, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(part.GetPartReadCount(), before + 1);
  for (uint32_t cp = 1; cp < 6; ++cp) ASSERT_EQ(part.GetCharacterFormat(cp, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(part.GetPartReadCount(), before + 1);
  uint32_t index = 0;
  EXPECT_TRUE(part.FindCachedCharFormat(4, &index));
  EXPECT_FALSE(part.FindCachedCharFormat(8, &index));
  EXPECT_EQ(index, DXmlDomainPart::kNotCached);

  // Paragraph formats: the heading is centred with the spacing of the style it is based on; the
  // paragraph without style takes the default paragraph style's.
  lettrino::wdSmallPAP pap;
  ASSERT_EQ(part.GetParagraphFormat(0, &pap), NO_ERROR);
  EXPECT_EQ(pap.jc, 1);
  EXPECT_EQ(pap.dyaAfter, 100u);
  ASSERT_EQ(part.GetParagraphFormat(6, &pap), NO_ERROR);
  EXPECT_EQ(pap.jc, 0);
  EXPECT_EQ(pap.dyaAfter, 100u);
  // A second request parses nothing: neither the story nor the styles part is read.
  const uint32_t storyReads = part.GetPartReadCount();
  const unsigned styleReads = formatted.styles.GetPartReadCount();
  ASSERT_EQ(part.GetParagraphFormat(0, &pap), NO_ERROR);
  EXPECT_EQ(pap.jc, 1);
  EXPECT_EQ(part.GetPartReadCount(), storyReads);
  EXPECT_EQ(formatted.styles.GetPartReadCount(), styleReads);
  // The cache holds five paragraphs, the most recent first.
  for (uint32_t cp = 0; cp < 6; ++cp) part.CacheParaFormat(100 + cp, pap);
  EXPECT_FALSE(part.FindCachedParaFormat(100, &index));
  EXPECT_TRUE(part.FindCachedParaFormat(105, &index));
  EXPECT_EQ(index, 0u);
  // Clearing the caches makes the next request read again.
  part.ClearCache();
  ASSERT_EQ(part.GetParagraphFormat(0, &pap), NO_ERROR);
  EXPECT_EQ(part.GetPartReadCount(), storyReads + 1);
}

// A paragraph of 50 runs in a heading (bold from its style), every third italic, one a hyperlink's
// and two a complex field's, its mark in 9 points; then a short paragraph. A walk front to back reads
// on from where each scan stopped caching, one scan per 14 runs, and answers as the runs read afresh.
TEST(StoryFormat, LongParagraphsAreReadOnWhereTheLastScanStopped) {
  std::string runs;
  for (int i = 0; i < 50; ++i) {
    const std::string run = WRun((i % 3 == 0 ? "<w:rPr><w:i/></w:rPr>" : "") + WT(i % 2 == 0 ? "ab" : "c"));
    if (i == 20) runs += "<w:hyperlink>" + run + "</w:hyperlink>";
    else if (i == 30) runs += WRun("<w:fldChar w:fldCharType=\"begin\"/>") + WRun("<w:instrText>PAGE</w:instrText>") +
                              WRun("<w:fldChar w:fldCharType=\"separate\"/>") + run +
                              WRun("<w:fldChar w:fldCharType=\"end\"/>");
    else runs += run;
  }
  const std::string heading = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:rPr><w:sz w:val=\"18\"/></w:rPr></w:pPr>" +
                              runs + "</w:p>";
  FormattedStory formatted(heading + WPara(WRun(WT("z"))));
  DXmlDomainPart& part = formatted.story.part;
  const uint32_t length = formatted.story.Length();
  struct Answer {
    uint32_t first, end;
    bool bold, italic;
    uint16_t size;
  };
  std::vector<Answer> walked;
  const uint32_t before = part.GetPartReadCount();
  for (uint32_t cp = 0; cp < length; ++cp) {
    SCOPED_TRACE(cp);
    Answer a{};
    lettrino::wdSmallCHP chp;
    ASSERT_EQ(part.GetCharacterFormat(cp, &formatted.story.fields, &a.first, &a.end, &chp), NO_ERROR);
    a.bold = (chp.flags & lettrino::kChpBold) != 0;
    a.italic = (chp.flags & lettrino::kChpItalic) != 0;
    a.size = chp.hps;
    if (cp == 0) {
      // The first scan stopped after 14 runs: "ab" and "c" by turns are 21 characters.
      EXPECT_TRUE(part.GetFormatResume().valid);
      EXPECT_EQ(part.GetFormatResume().cp, 21u);
    }
    walked.push_back(a);
  }
  // 54 runs (the complex field's four among them) and the mark of the heading: four scans; the
  // hyperlink's three field characters belong to no run, so each reads on once more; then the second
  // paragraph's one.
  EXPECT_EQ(part.GetPartReadCount() - before, 8u);
  for (uint32_t cp = 0; cp < length; ++cp) {
    SCOPED_TRACE(cp);
    part.ClearCache();
    Answer fresh{};
    lettrino::wdSmallCHP chp;
    ASSERT_EQ(part.GetCharacterFormat(cp, &formatted.story.fields, &fresh.first, &fresh.end, &chp), NO_ERROR);
    EXPECT_EQ(fresh.first, walked[cp].first);
    EXPECT_EQ(fresh.end, walked[cp].end);
    EXPECT_EQ((chp.flags & lettrino::kChpBold) != 0, walked[cp].bold);
    EXPECT_EQ((chp.flags & lettrino::kChpItalic) != 0, walked[cp].italic);
    EXPECT_EQ(chp.hps, walked[cp].size);
  }
  EXPECT_TRUE(walked[0].bold && walked[0].italic && walked[0].size == 32);
  EXPECT_EQ(walked[length - 3].size, 18u) << "the heading's mark";
  EXPECT_FALSE(walked[length - 2].bold) << "the second paragraph";
  // An edit's cleared caches forget where to read on.
  part.ClearCache();
  EXPECT_FALSE(part.GetFormatResume().valid);
}

TEST(StoryFormat, CharactersOfNoRunAreNoFilePosition) {
  FormattedStory formatted(kLink);
  DXmlDomainPart& part = formatted.story.part;
  // Without the field plex the link's field characters belong to no run.
  EXPECT_EQ(part.GetCharacterFormat(0, nullptr, nullptr, nullptr, nullptr), wdmErrFilePositionError);
  EXPECT_EQ(part.GetCharacterFormat(3, nullptr, nullptr, nullptr, nullptr), wdmErrFilePositionError);
  EXPECT_EQ(part.GetCharacterFormat(2, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
  // A CP past the story is refused by the paragraph cache, never read elsewhere.
  const uint32_t reads = part.GetPartReadCount();
  EXPECT_NE(part.GetCharacterFormat(5, &formatted.story.fields, nullptr, nullptr, nullptr), NO_ERROR);
  EXPECT_NE(part.GetParagraphFormat(5, nullptr), NO_ERROR);
  EXPECT_EQ(part.GetPartReadCount(), reads);
  // Without a styles part nothing resolves.
  part.SetFormatSources(nullptr, nullptr);
  EXPECT_EQ(part.GetCharacterFormat(2, nullptr, nullptr, nullptr, nullptr), generalErrInvalidParameter);
}

TEST(StoryFormat, SectionPropertiesOfAParagraph) {
  FormattedStory formatted(
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr></w:pPr></w:p>"
      "<w:p><w:pPr><w:sectPr><w:pgSz w:h=\"5000\"/></w:sectPr></w:pPr>" + WRun(WT("a")) + "</w:p><w:p/>");
  DXmlDomainPart& part = formatted.story.part;
  const lettrino::wdSmallSEP defaults = formatted.styles.GetDefaultSectionProperties();
  lettrino::wdSmallSEP sep;
  ASSERT_EQ(part.GetSectionProperties(0, &sep), NO_ERROR);
  EXPECT_EQ(sep.xaPage, 16838);
  EXPECT_EQ(sep.yaPage, 11906);
  ASSERT_EQ(part.GetSectionProperties(1, &sep), NO_ERROR);
  EXPECT_EQ(sep.xaPage, defaults.xaPage);
  EXPECT_EQ(sep.yaPage, 5000);
  ASSERT_EQ(part.GetSectionProperties(3, &sep), NO_ERROR);
  EXPECT_EQ(sep.xaPage, defaults.xaPage);
  EXPECT_EQ(sep.yaPage, defaults.yaPage);
  EXPECT_EQ(part.GetSectionProperties(3, nullptr), generalErrInvalidParameter);
}

TEST(StoryFormat, DisplayableRanges) {
  // CPs: begin 0, code "PAGE" 1-4, separator 5, result "7" 6, end 7, hidden "hid" 8-10, "ok" 11-12,
  // mark 13; then the deleted row: "c" 14, mark 15, row mark 16; the hidden row: "d" 17, mark 18,
  // row mark 19.
  const std::string field = WRun("<w:fldChar w:fldCharType=\"begin\"/>") + WRun("<w:instrText> PAGE </w:instrText>") +
                            WRun("<w:fldChar w:fldCharType=\"separate\"/>") + WRun(WT("7")) +
                            WRun("<w:fldChar w:fldCharType=\"end\"/>");
  FormattedStory formatted(WPara(field + WRun("<w:rPr><w:vanish/></w:rPr>" + WT("hid")) + WRun(WT("ok"))) + kRows);
  DXmlDomainPart& part = formatted.story.part;
  struct Case {
    uint32_t cp;
    bool ignoreDeletions;
    uint32_t first, end;
    bool displayable;
    uint32_t kind;
  };
  const std::vector<Case> cases = {
      {0, false, 0, 1, false, 1},   {2, false, 1, 5, false, 1},   {5, false, 5, 6, false, 1},
      {6, false, 6, 7, true, 2},    {7, false, 7, 8, false, 1},   {9, false, 8, 11, false, 8},
      {11, false, 11, 13, true, 0}, {13, false, 13, 14, true, 0}, {16, false, 16, 17, false, 4},
      {16, true, 16, 17, true, 0},  {19, false, 19, 20, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    uint32_t first = 0, end = 0, kind = 99;
    bool displayable = !c.displayable;
    ASSERT_EQ(part.GetDisplayableRange(c.cp, &formatted.story.fields, nullptr, nullptr, c.ignoreDeletions, &first,
                                       &end, &displayable, &kind),
              NO_ERROR);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(displayable, c.displayable);
    EXPECT_EQ(kind, c.kind);
  }
  // A hidden comment reference stays displayed.
  lettrino::DAndRef comments;
  ASSERT_EQ(comments.LoadStored(lettrino::DAndRef::kReferenceKind, nullptr, 0), NO_ERROR);
  const uint32_t points[2] = {9, 10};
  const lettrino::wdATRD reference;
  ASSERT_EQ(comments.AppendRawData(1, points, &reference), NO_ERROR);
  bool displayable = false;
  uint32_t kind = 99;
  ASSERT_EQ(part.GetDisplayableRange(9, &formatted.story.fields, &comments, nullptr, false, nullptr, nullptr,
                                     &displayable, &kind),
            NO_ERROR);
  EXPECT_TRUE(displayable);
  EXPECT_EQ(kind, 0u);
  // A CP past the story: an error, shown as plain text.
  displayable = false;
  EXPECT_NE(part.GetDisplayableRange(40, &formatted.story.fields, nullptr, nullptr, false, nullptr, nullptr,
                                     &displayable, &kind),
            NO_ERROR);
  EXPECT_TRUE(displayable);
  EXPECT_EQ(kind, 0u);
}

}  // namespace story_test
