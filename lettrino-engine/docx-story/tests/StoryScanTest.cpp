/*
 * Builds small WordprocessingML strings, runs them through the story reader, and checks the text,
 * paragraph entries, byte offsets and result codes that come out. A StoryPart normally scans its
 * XML on construction; passing false holds the scan back so that a test can first fill in the
 * shared objects (bookmark manager, note ids, fib) that the parse reads or writes. Main-story
 * tests come first; note and comment parts follow, where references set up by hand decide the
 * order of the texts. Text boxes need two passes: the main text is scanned for anchors, then their
 * contents are parsed as a story placed after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/DXmlElementStack.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "testsupport/TestSupport.h"

namespace story_test {

using lettrino::DXmlDomainPart;
using lettrino::DXmlElement;
using lettrino::DXmlElementStack;
using lettrino::LvcEntry;

// Pins the character that each kind of run content turns into. A paragraph contributes its own
// closing \r, so even an empty w:p has a text of length 1.
TEST(StoryScan, TextModelTable) {
  struct Case {
    const char* name;
    std::string body;
    std::u16string text;
  };
  // Expected strings are split after some hex escapes because an escape swallows every hex digit
  // that follows: \x14 next to "1" would be read as \x141. Two- and three-byte UTF-8 characters
  // become one unit, and the four-byte one also takes a single position, as an underscore, so
  // later CPs do not shift by two.
  const std::vector<Case> cases = {
      {"empty paragraph", "<w:p/>", u"\r"},
      {"paragraph without runs", "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p>", u"\r"},
      {"white space dropped", WPara(WRun(WT("  a b  "))), u"a b\r"},
      {"white space preserved", WPara(WRun("<w:t xml:space=\"preserve\">  a b  </w:t>")), u"  a b  \r"},
      {"tab in text", WPara(WRun(WT("a\tb"))), u"a b\r"},
      {"tab preserved", WPara(WRun("<w:t xml:space=\"preserve\">a\tb</w:t>")), u"a\tb\r"},
      {"line feed and carriage return", WPara(WRun(WT("a\r\nb"))), u"a b\r"},
      {"breaks", WPara(WRun("<w:br/><w:br w:type=\"page\"/><w:br w:type=\"column\"/><w:br w:type=\"textWrapping\"/><w:cr/>")),
       u"\x0b\x0c\x0c\x0b\x0b\r"},
      {"special characters", WPara(WRun("<w:tab/><w:ptab w:relativeTo=\"margin\"/><w:noBreakHyphen/><w:softHyphen/>"
                                      "<w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/><w:pgNum/>")),
       u"\x09\x19\x1e\x1f\x18\x0f\r"},
      {"entities", WPara(WRun(WT("&amp;&lt;&#8364;&#x41;"))), u"&<\x20AC" u"A\r"},
      {"symbol-font private use", WPara(WRun(WT("\xEF\x82\xA7"))), u"\xA7\r"},
      {"two- and three-byte UTF-8", WPara(WRun(WT("\xC3\xA9\xE2\x82\xAC"))), u"\xE9\x20AC\r"},
      {"four-byte character", WPara(WRun(WT("a\xF0\x9F\x98\x80" "b"))), u"a_b\r"},
      {"hyperlink", WPara("<w:hyperlink r:id=\"rId4\">" + WRun(WT("ab")) + WRun(WT("c")) + "</w:hyperlink>"),
       u"\x13\x14" u"abc\x15\r"},
      {"simple field", WPara("<w:fldSimple w:instr=\"PAGE\">" + WRun(WT("1")) + "</w:fldSimple>"), u"\x13\x14" u"1\x15\r"},
      {"complex field", WPara(WRun("<w:fldChar w:fldCharType=\"begin\"/>") + WRun("<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>") +
                             WRun("<w:fldChar w:fldCharType=\"separate\"/>") + WRun(WT("3")) +
                             WRun("<w:fldChar w:fldCharType=\"end\"/>")),
       u"\x13 PAGE \x14" u"3\x15\r"},
      {"smart tag, content control, custom XML",
       WPara("<w:smartTag w:uri=\"u\" w:element=\"e\">" + WRun(WT("a")) + "</w:smartTag><w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" +
            WRun(WT("b")) + "</w:sdtContent></w:sdt><w:customXml w:element=\"c\">" + WRun(WT("c")) + "</w:customXml>"),
       u"abc\r"},
      {"deleted and inserted text", WPara("<w:ins w:id=\"1\" w:author=\"A\">" + WRun(WT("in")) + "</w:ins><w:del w:id=\"2\" w:author=\"A\">" +
                                         WRun("<w:delText>out</w:delText>") + "</w:del>"),
       u"inout\r"},
      {"run properties and unknown elements", WPara(WRun("<w:rPr><w:b/><w:t>no</w:t></w:rPr><w:lastRenderedPageBreak/>" + WT("x"))), u"x\r"},
      {"note references", WPara(WRun("<w:footnoteReference w:id=\"2\"/>") + WRun("<w:endnoteReference w:id=\"1\"/>") +
                               WRun("<w:commentReference w:id=\"0\"/>")),
       u"\x10\x11\x12\r"},
      {"picture and text box", WPara(WRun("<w:drawing><wp:inline><a:graphic><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill></pic:pic></a:graphic></wp:inline></w:drawing>") +
                                    WRun("<w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict>") +
                                    WRun("<w:object/>")),
       u"\x01\x08\r"},
      {"table with a row end", "<w:tbl><w:tr><w:tc>" + WPara(WRun(WT("a"))) + "</w:tc><w:tc>" + WPara(WRun(WT("b"))) +
                                   "</w:tc></w:tr></w:tbl>" + WPara(""),
       u"a\rb\r\x07\r"},
      {"paragraphs and section", WPara(WRun(WT("one"))) + "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"100\" w:h=\"200\"/></w:sectPr></w:pPr></w:p>" +
                                     WPara(WRun(WT("two"))) + "<w:sectPr><w:pgSz w:w=\"12240\"/></w:sectPr>",
       u"one\r\rtwo\r"},
  };
  for (const Case& c : cases) {
    StoryPart story(Body(c.body));
    // A failed scan ends the whole test here, since the text of an unscanned story means nothing;
    // the two checks below only record a failure and let the remaining cases run.
    ASSERT_EQ(story.scanned, NO_ERROR) << c.name;
    EXPECT_TRUE(story.finished) << c.name;
    EXPECT_EQ(story.Text(), c.text) << c.name;
  }
}

// Follows one body with a nested table, a list paragraph, section breaks and a hyperlink through
// the structures filled by a single scan, so that their indexes and CPs can be checked against
// each other.
TEST(StoryScan, ParagraphEntriesOffsetsAndPlexes) {
  // The inner table sits between "c" and an empty paragraph of the same outer cell. A row adds an
  // entry of its own after its cells, which is why two rows and six paragraphs give eight entries.
  const std::string body = WPara(WRun(WT("ab"))) + "<w:tbl><w:tr><w:tc>" + WPara(WRun(WT("c"))) +
                           "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>" + WPara("") +
                           "</w:tc></w:tr></w:tbl>" +
                           "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"5\"/></w:numPr>"
                           "<w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr></w:pPr>" +
                           "<w:hyperlink>" + WRun(WT("h")) + "</w:hyperlink></w:p>" + "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>";
  const std::string xml = Body(body);
  StoryPart story(xml);
  ASSERT_EQ(story.scanned, NO_ERROR);
  // ab¶ | c¶ | ¶(inner) | row 2 | ¶ | row 1 | \x13\x14h\x15¶ | ¶
  EXPECT_EQ(story.Ends(), (std::vector<uint32_t>{3, 5, 6, 7, 8, 9, 14, 15}));
  // A row-end entry carries the depth of the table its row belongs to: the inner row's mark has 2,
  // like the paragraph inside it, and the outer row's mark has 1.
  const std::vector<uint8_t> depths = {0, 1, 2, 2, 1, 1, 0, 0};
  const std::vector<bool> rowEnds = {false, false, false, true, false, true, false, false};
  // Only the last paragraph of a cell has the flag. "c" (entry 1) lacks it because the nested
  // table and another paragraph follow in its cell; entry 4 closes that cell instead.
  const std::vector<bool> cellEnds = {false, false, true, false, true, false, false, false};
  for (uint32_t i = 0; i < story.lvc.GetCount(); ++i) {
    const LvcEntry entry = story.lvc.Entry(i);
    EXPECT_EQ(entry.depth, depths[i]) << i;
    EXPECT_EQ(entry.Has(LvcEntry::kRowEnd), rowEnds[i]) << i;
    EXPECT_EQ(entry.Has(LvcEntry::kCellEnd), cellEnds[i]) << i;
  }
  // Entry 6 is the paragraph with w:numPr: the list number comes from w:numId and the level from
  // w:ilvl, taken as written.
  EXPECT_EQ(story.lvc.Entry(6).lfo, 5);
  EXPECT_EQ(story.lvc.Entry(6).Level(), 2);
  // Byte offsets: paragraphs at their w:p tag, row ends at their w:tr tag.
  std::vector<uint32_t> offsets;
  // The byte cache runs parallel to the paragraph entries, one offset for each, so an index found
  // in one can be used in the other.
  for (uint32_t i = 0; i < story.byteCache.GetCount(); ++i) {
    uint32_t value = 0;
    ASSERT_EQ(story.byteCache.GetEntry(i, &value), NO_ERROR);
    offsets.push_back(value);
  }
  ASSERT_EQ(offsets.size(), 8u);
  // The offsets do not rise steadily: the outer row end is entry 5, yet its w:tr tag stands before
  // the paragraph of entry 1. Code that searches this cache must not assume sorted values.
  const char* tags[] = {"<w:p>", "<w:p>", "<w:p/>", "<w:tr>", "<w:p>", "<w:tr>", "<w:p>", "<w:p>"};
  // The closing bracket is part of the compared tag, so an offset that landed on w:pPr instead of
  // w:p would fail.
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(xml.compare(offsets[i], std::strlen(tags[i]), tags[i]), 0) << i;
  // One section break (the pgSz), the second w:sectPr names no page size.
  EXPECT_EQ(story.sections.GetCount(), 1u);
  // The hyperlink's three field characters at story CPs 9, 10, 12.
  ASSERT_EQ(story.fields.GetCount(), 3u);
  // The hyperlink paragraph starts at CP 9, where entry 5 ends. Begin is at 9, separator at 10,
  // the letter h at 11 and the end character at 12, which leaves a gap in the expected list.
  std::vector<uint32_t> fieldCps;
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t cp = 0;
    lettrino::wdFLD fld;
    ASSERT_EQ(story.fields.GetPointByIndex(i, &cp, &fld), NO_ERROR);
    fieldCps.push_back(cp);
  }
  EXPECT_EQ(fieldCps, (std::vector<uint32_t>{9, 10, 12}));
  // GetParagraphByteOffset of a CP inside the row-end mark.
  uint32_t offset = 0;
  ASSERT_EQ(story.part.GetParagraphByteOffset(6, &offset), NO_ERROR);
  // Entry 3 covers CP 6 up to 7, so the lookup has to return the inner w:tr tag, not the paragraph
  // before it that ends at 6.
  EXPECT_EQ(offset, offsets[3]);
}

// A reference's position and its id are stored separately. Both references get a point in their
// plex, but only the one with a w:id adds to an id list, so the two can differ in length.
TEST(StoryScan, NoteReferencesOnlyInTheMainStory) {
  const std::string body = WPara(WRun("<w:footnoteReference w:id=\"3\"/>") + WRun(WT("x")) + WRun("<w:endnoteReference/>"));
  StoryPart story(Body(body));
  ASSERT_EQ(story.scanned, NO_ERROR);
  EXPECT_EQ(story.footnotes.GetCount(), 1u);
  EXPECT_EQ(story.endnotes.GetCount(), 1u);
  ASSERT_EQ(story.objects.footnoteIds.size(), 1u);
  EXPECT_STREQ(story.objects.footnoteIds[0], "3");
  EXPECT_TRUE(story.objects.endnoteIds.empty());  // no w:id: nothing added
}

// Uses enough paragraphs and a long enough one that neither the entries nor the text can be
// handled in one small piece, then reads back both the whole story and windows of it.
TEST(StoryScan, BatchesOfAThousandAndWindows) {
  // 1001 paragraphs of 2 characters, then one long paragraph of 2500 letters.
  std::string body;
  // The short paragraphs cycle through lower-case letters and the long one through capitals, so
  // text taken from a wrong place shows up unless it is off by a whole cycle.
  for (int i = 0; i < 1001; ++i) body += WPara(WRun(WT(std::string(1, static_cast<char>('a' + i % 26)))));
  std::string letters;
  for (int i = 0; i < 2500; ++i) letters += static_cast<char>('A' + i % 26);
  body += WPara(WRun(WT(letters)));
  StoryPart story(Body(body));
  ASSERT_EQ(story.scanned, NO_ERROR);
  ASSERT_EQ(story.lvc.GetCount(), 1002u);
  // The 1001 short paragraphs take 2 CPs each, letter and mark, for 2002; the long one has 2500
  // letters and a mark. The story is 4503 CPs long and the long paragraph starts at CP 2002.
  EXPECT_EQ(story.Length(), 2002u + 2501u);
  std::u16string expected;
  for (int i = 0; i < 1001; ++i) expected += static_cast<char16_t>('a' + i % 26), expected += u'\r';
  for (char c : letters) expected += static_cast<char16_t>(c);
  expected += u'\r';
  EXPECT_EQ(story.Text(), expected);
  // Windows in the middle of the long paragraph, and one across its start.
  for (uint32_t cp : {3000u, 2001u, 4000u, 1990u}) {
    // The start CPs jump forwards and backwards, so a request is not simply the continuation of
    // the one before and the cached text has to be replaced in either direction.
    std::vector<uint16_t> units;
    ASSERT_EQ(story.part.GetText(cp, 300, &units), NO_ERROR) << cp;
    EXPECT_EQ(std::u16string(units.begin(), units.end()), expected.substr(cp, 300)) << cp;
    // However the window was reached, the range kept in the text cache may not outgrow its fixed
    // size.
    EXPECT_LE(story.part.TextCacheEnd() - story.part.TextCacheFirst(), DXmlDomainPart::kTextCacheSize);
  }
  std::vector<uint16_t> units;
  // CPs 4400 to 4600 reach beyond the end at 4503. Such a request fails as a whole instead of
  // returning the 103 characters that exist.
  EXPECT_NE(story.part.GetText(4400, 200, &units), NO_ERROR);  // past the story
}

// Separates two kinds of damage: bytes that are not valid UTF-8 are reported with the part's own
// code, while input that stops early passes on the tokenizer's code.
TEST(StoryScan, DamagedXmlGivesResultCodes) {
  struct Case {
    const char* name;
    std::string xml;
    BrmResult expected;
  };
  // A cut character is noticed at the byte after it: the lead byte 0xC3 is followed by the opening
  // bracket of the closing tag, and 0xE2 by a parenthesis, neither of which is a continuation
  // byte.
  const std::vector<Case> cases = {
      {"continuation byte first", Body(WPara(WRun(WT("a\x80")))), DXmlDomainPart::kMalformedText},
      {"lead byte 0xFF", Body(WPara(WRun(WT("\xFF")))), DXmlDomainPart::kMalformedText},
      {"cut two-byte character", Body(WPara(WRun(WT("a\xC3")))), DXmlDomainPart::kMalformedText},
      {"bad continuation", Body(WPara(WRun(WT("\xE2(a")))), DXmlDomainPart::kMalformedText},
      {"cut off in a paragraph", Body("").substr(0, 150) + "<w:p><w:r><w:t>abc", xmlTokenizerEndOfInput},
      {"no body end", "<w:document><w:body><w:p/>", xmlTokenizerEndOfInput},
      {"bookmark without a name", Body(WPara("<w:bookmarkStart w:id=\"1\"/>")), DXmlDomainPart::kBookmarkWithoutName},
  };
  for (const Case& c : cases) {
    StoryPart story(c.xml);
    EXPECT_EQ(story.scanned, c.expected) << c.name;
    // The finished flag must stay false on failure, so a caller cannot mistake a partly read story
    // for a complete one.
    EXPECT_FALSE(story.finished) << c.name;
  }
}

// Checks both ends of table tracking: more nesting than a depth can record, and table tags that
// have no matching partner. Neither makes the scan fail.
TEST(StoryScan, TableNestingBeyondTheSlotsAndStrayTags) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<w:tbl><w:tr><w:tc>";
  deep += WPara(WRun(WT("x")));
  for (int i = 0; i < 300; ++i) deep += "</w:tc></w:tr></w:tbl>";
  // Starts with a table end when no table is open, then has a row outside any table. The plain
  // paragraph at the end shows whether the depth recovers afterwards.
  const std::string stray = "</w:tbl><w:tr><w:tc>" + WPara("") + "</w:tc></w:tr>" + WPara("");
  StoryPart story(Body(deep + stray));
  ASSERT_EQ(story.scanned, NO_ERROR);
  // The paragraph lies 300 tables deep but its depth stops at 255 and does not wrap round to 44,
  // as an eight-bit count would.
  EXPECT_EQ(story.lvc.Entry(0).depth, 255);
  // 300 row ends, then the stray row's paragraph, its row end (depth 1) and the last paragraph.
  ASSERT_EQ(story.lvc.GetCount(), 1u + 300u + 3u);
  // Entry 0 is the deep paragraph and entries 1 to 300 are its row ends, so the stray part begins
  // at 301. No w:tbl was opened for that paragraph, hence depth 0, while its row end still gets 1.
  EXPECT_EQ(story.lvc.Entry(301).depth, 0);
  EXPECT_TRUE(story.lvc.Entry(302).Has(LvcEntry::kRowEnd));
  EXPECT_EQ(story.lvc.Entry(302).depth, 1);
  EXPECT_EQ(story.lvc.Entry(303).depth, 0);
}

// Each paragraph carries a section with a page size, the form that is counted, so 1500 breaks must
// all survive while the array grows.
TEST(StoryScan, ManySectionBreaksGrowTheArray) {
  std::string body;
  for (int i = 0; i < 1500; ++i) body += "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr></w:pPr></w:p>";
  StoryPart story(Body(body));
  ASSERT_EQ(story.scanned, NO_ERROR);
  EXPECT_EQ(story.sections.GetCount(), 1500u);
}

TEST(StoryScan, BookmarksPairWithTheLatestStart) {
  const std::string body = WPara("<w:bookmarkStart w:id=\"1\" w:name=\"a\"/>" + WRun(WT("xy")) +
                                "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>" + WRun(WT("z")) + "<w:bookmarkEnd w:id=\"1\"/>") +
                           "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"9\"/>" + WPara("");
  // The scan is held back because the bookmark manager must be attached to the objects before
  // parsing; the starts and ends are recorded during the parse itself.
  StoryPart story(Body(body), false);
  lettrino::test::HandDocument hand(officina::test::MakeTempDir());
  // Five is the length of the main text: x, y, z and two paragraph marks.
  hand.SetStory(lettrino::DFib::kCcpText, 5);
  ASSERT_EQ(hand.Open(), NO_ERROR);
  lettrino::DBkmkMgr bookmarks;
  ASSERT_EQ(bookmarks.Load(hand.Params(), nullptr), NO_ERROR);
  story.objects.bookmarks = &bookmarks;
  ASSERT_EQ(story.part.ParseFile(&story.objects, &story.finished), NO_ERROR);
  ASSERT_EQ(story.objects.bookmarkIds.size(), 2u);
  // Each w:bookmarkEnd of id 1 closes the latest start of id 1, "b", the later end winning; "a" stays
  // open and ends at its start; the end of id 9 names no start.
  ASSERT_EQ(bookmarks.GetCount(), 2u);
  // "b" starts at CP 2, after "xy". Its first end stands at 3, after "z", and the second at 4,
  // after the paragraph mark, so the range grows from 2-3 to 2-4.
  const uint32_t expected[2][2] = {{0, 0}, {2, 4}};
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t first = 0, last = 0;
    ASSERT_EQ(bookmarks.GetBookmarkRange(i, &first, &last), NO_ERROR);
    EXPECT_EQ(first, expected[i][0]) << i;
    EXPECT_EQ(last, expected[i][1]) << i;
  }
  bookmarks.UnLoad(true);
}

// Looks up single characters and checks the elements recorded around them. The CPs are a and b at
// 0 and 1, c and d at 2 and 3, then the two paragraph marks at 4 and 5.
TEST(ElementStack, RecordsAroundACharacter) {
  const std::string xml = Body(WPara("<w:ins w:id=\"1\" w:author=\"A\">" + WRun(WT("ab")) + "</w:ins>" +
                                    "<w:smartTag w:element=\"e\">" + WRun("<w:t xml:space=\"preserve\">cd</w:t>") + "</w:smartTag>") +
                               "<w:p/>");
  StoryPart story(xml);
  ASSERT_EQ(story.scanned, NO_ERROR);
  lettrino::CharInfoCacheItem info;
  // The second letter of the first run.
  ASSERT_EQ(story.part.GetCharacterInfo(1, &info), NO_ERROR);
  EXPECT_EQ(xml[info.byteOffset], 'b');
  EXPECT_EQ(info.byteLength, 1u);
  EXPECT_EQ(info.inRevision, 1);
  EXPECT_EQ(info.paragraph.kind, DXmlElement::kParagraph);
  EXPECT_EQ(info.run.kind, DXmlElement::kRun);
  EXPECT_EQ(info.text.kind, DXmlElement::kText);
  // This is the CP at which the enclosing text element begins, not that of the character asked
  // for: 0 for CP 1 here, and 2 for CP 3 below.
  EXPECT_EQ(info.text.firstCp, 0u);
  EXPECT_EQ(xml.compare(info.text.start, 5, "<w:t>"), 0);
  EXPECT_EQ(info.charType, 1u);
  // Inside the smart tag: no revision, the text preserves.
  ASSERT_EQ(story.part.GetCharacterInfo(3, &info), NO_ERROR);
  EXPECT_EQ(xml[info.byteOffset], 'd');
  EXPECT_EQ(info.inRevision, 0);
  EXPECT_EQ(info.text.preserve, 1u);
  EXPECT_EQ(info.text.firstCp, 2u);
  // The paragraph mark, then the empty paragraph's mark over its own tag.
  ASSERT_EQ(story.part.GetCharacterInfo(4, &info), NO_ERROR);
  // A mark has no character in the XML, so its bytes are those of the closing tag; for a
  // self-closing paragraph they are the whole tag, which is then also the paragraph's start.
  EXPECT_EQ(xml.compare(info.byteOffset, 6, "</w:p>"), 0);
  EXPECT_EQ(info.charType, 3u);
  ASSERT_EQ(story.part.GetCharacterInfo(5, &info), NO_ERROR);
  EXPECT_EQ(xml.compare(info.byteOffset, info.byteLength, "<w:p/>"), 0);
  EXPECT_EQ(info.paragraph.start, info.byteOffset);
  DXmlElementStack stack;
  ASSERT_EQ(story.part.GetElementStack(5, &stack), NO_ERROR);
  EXPECT_TRUE(stack.Found());
  // 13 is the carriage return that stands for the paragraph mark. The count is 1 because an empty
  // paragraph has no run or text element, and the enclosing body is not counted.
  EXPECT_EQ(stack.Character(), 13);
  EXPECT_EQ(stack.GetCount(), 1u);
}

}  // namespace story_test

namespace story_test {

// Wraps one paragraph in a note or comment element. Attributes are inserted as given, so the
// caller writes the quotes, and the note's text reads back with one closing \r.
std::string Note(const std::string& element, const std::string& attributes, const std::string& text) {
  return "<w:" + element + " " + attributes + ">" + WPara(WRun(WT(text))) + "</w:" + element + ">";
}

std::string Footnotes(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<w:footnotes xmlns:w=\"u\">" + inner + "</w:footnotes>";
}

// The file holds the notes as 3, 9, 1, 2 while the references run 1, 2, 3. Parsing has to
// rearrange the part's bytes first, so that the nth text belongs to the nth reference.
TEST(NotesPart, NotesAreSortedIntoReferenceOrder) {
  const std::string separators = Note("footnote", "w:type=\"separator\" w:id=\"-1\"", "") +
                                 Note("footnote", "w:type=\"continuationSeparator\" w:id=\"0\"", "");
  const std::string xml = Footnotes(separators + Note("footnote", "w:id=\"3\"", "three") +
                                    Note("footnote", "w:id=\"9\"", "nine") + Note("footnote", "w:id=\"1\"", "one") +
                                    Note("footnote", "w:id=\"2\"", "two"));
  // The main text references notes 1, 2, 3 in that order.
  StoryPart story(Body(""), false);
  for (const char* id : {"1", "2", "3"}) story.objects.footnoteIds.push_back(strdup(id));
  for (uint32_t cp = 0; cp < 3; ++cp) {
    // One record needs two CPs, its own and the closing limit, so consecutive calls share a
    // boundary: 0-1, 1-2, 2-3.
    const uint32_t cps[2] = {cp, cp + 1};
    ASSERT_EQ(story.footnotes.AppendRawData(1, cps, nullptr), NO_ERROR);
  }
  lettrino::DRangePlex texts;
  ASSERT_EQ(texts.LoadStored(101, nullptr, 0), NO_ERROR);
  lettrino::DXmlRefDocPart* notes = story.LoadNotes(xml);
  ASSERT_EQ(notes->ParseFile(&story.objects, lettrino::kDomainFootnote, &story.footnotes, &texts, true), NO_ERROR);
  const std::string sorted = story.NotesBytes(0);
  // Sorting only moves notes about; an unchanged size shows that no bytes were lost or repeated,
  // and note 9 is kept although nothing refers to it.
  EXPECT_EQ(sorted.size(), xml.size());
  const size_t one = sorted.find("one"), two = sorted.find("two"), three = sorted.find("three"), nine = sorted.find("nine");
  // The separators, which no reference names, stay ahead of the sorted notes, and the unreferenced
  // note 9 goes behind them.
  EXPECT_LT(sorted.find("continuationSeparator"), one);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_LT(three, nine);
  EXPECT_EQ(sorted.rfind("<?xml", 0), 0u);
  // Three note ranges and the closing one; note 9 is not read.
  ASSERT_EQ(texts.GetCount(), 4u);
  EXPECT_EQ(StoryPart::Text(notes, 0, 14), u"one\rtwo\rthree\r");
  uint32_t first = 0, end = 0;
  // "one" and its mark take CPs 0 to 3, so the second note covers 4 up to 8. With the six CPs of
  // "three" the story has the 14 read above.
  ASSERT_EQ(texts.GetRangeByIndex(1, &first, &end, nullptr), NO_ERROR);
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(end, 8u);
  // A second sort finds the order right and leaves the part alone.
  ASSERT_EQ(notes->SortFileByIDs(story.objects.footnoteIds, "w:footnote"), NO_ERROR);
  EXPECT_EQ(story.NotesBytes(0), sorted);
}

// Each comment's initials go into the reference its text belongs to: at most nine characters,
// entities and multi-byte characters decoded, none without the attribute; the comment's index beside.
TEST(NotesPart, CommentInitialsGoToTheirReferences) {
  const std::string xml = "<?xml version=\"1.0\"?>\n<w:comments xmlns:w=\"u\">" +
                          Note("comment", "w:id=\"0\" w:initials=\"AB\"", "first") +
                          Note("comment", "w:id=\"1\" w:initials=\"ABCDEFGHIJK\"", "second") +
                          Note("comment", "w:id=\"2\"", "third") +
                          Note("comment", "w:id=\"3\" w:initials=\"R&amp;\xC3\xA9\"", "fourth") + "</w:comments>";
  StoryPart story(Body(""), false);
  lettrino::DAndRef references;
  ASSERT_EQ(references.LoadStored(lettrino::DAndRef::kReferenceKind, nullptr, 0), NO_ERROR);
  // The references start with empty records, because it is the parse of the comment part that
  // fills in the initials and the index.
  for (uint32_t cp = 0; cp < 4; ++cp) {
    story.objects.commentIds.push_back(strdup(std::to_string(cp).c_str()));
    const uint32_t cps[2] = {cp, cp + 1};
    const lettrino::wdATRD empty;
    ASSERT_EQ(references.AppendRawData(1, cps, &empty), NO_ERROR);
  }
  lettrino::DRangePlex texts;
  ASSERT_EQ(texts.LoadStored(105, nullptr, 0), NO_ERROR);
  lettrino::DXmlRefDocPart* comments = story.LoadNotes(xml);
  ASSERT_EQ(comments->ParseFile(&story.objects, lettrino::kDomainComment, &references, &texts, false), NO_ERROR);
  const std::u16string expected[] = {u"AB", u"ABCDEFGHI", u"", u"R&\u00E9"};
  for (uint32_t i = 0; i < 4; ++i) {
    lettrino::wdATRD record;
    ASSERT_EQ(references.GetPointByIndex(i, nullptr, &record), NO_ERROR);
    // The initials are stored with their length in element 0 and the characters from element 1 on.
    // "ABCDEFGHIJK" is cut from eleven to nine, and the two bytes of the last character of "R&é"
    // count as one.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.initials + 1), record.initials[0]), expected[i])
        << i;
    EXPECT_EQ(record.lTagBkmk, static_cast<int32_t>(i));
  }
}

// A reference to id 4 with only note 5 in the part yields a result code of its own. So does XML
// whose root is not w:document, even though it contains a w:body.
TEST(NotesPart, MissingNotesAndMissingDocument) {
  StoryPart story(Body(""), false);
  story.objects.footnoteIds.push_back(strdup("4"));
  const uint32_t cps[2] = {0, 1};
  ASSERT_EQ(story.footnotes.AppendRawData(1, cps, nullptr), NO_ERROR);
  lettrino::DRangePlex texts;
  ASSERT_EQ(texts.LoadStored(101, nullptr, 0), NO_ERROR);
  lettrino::DXmlRefDocPart* notes = story.LoadNotes(Footnotes(Note("footnote", "w:id=\"5\"", "other")));
  EXPECT_EQ(notes->ParseFile(&story.objects, lettrino::kDomainFootnote, &story.footnotes, &texts, true),
            lettrino::DXmlRefDocPart::kNotesMissing);
  StoryPart noDocument("<w:other><w:body/></w:other>");
  EXPECT_EQ(noDocument.scanned, lettrino::DXmlMainDocPart::kNotAWordDocument);
}

}  // namespace story_test

namespace story_test {

std::string TextBox(const std::string& text) {
  return "<w:pict><v:shape><v:textbox><w:txbxContent>" + WPara(WRun(WT(text))) +
         "</w:txbxContent></v:textbox></v:shape></w:pict>";
}

// An mc:AlternateContent of a choice that requires the prefixes given and its fallback.
std::string Alternatives(const std::string& requires, const std::string& choice, const std::string& fallback) {
  return "<mc:AlternateContent><mc:Choice Requires=\"" + requires + "\">" + choice + "</mc:Choice><mc:Fallback>" +
         fallback + "</mc:Fallback></mc:AlternateContent>";
}

// A main story part scanned, then the text boxes its main text anchors.
struct BoxedStory {
  // The parse is started by hand since the fib pointer has to be in the objects beforehand. The
  // member scanned keeps the first failure: the plex for the boxes is loaded only after a good
  // scan.
  explicit BoxedStory(const std::string& xml) : story(xml, false) {
    story.objects.fib = &fib;
    scanned = story.part.ParseFile(&story.objects, &story.finished);
    if (scanned == NO_ERROR) scanned = boxes.LoadStored(109, nullptr, 0);
  }
  // The text-box story after the main text, read through the text boxes' ranges.
  std::u16string Boxes() {
    // The main text's length is put into the fib before the boxes are parsed, and then serves as
    // the CP where their text begins.
    fib.lengths[lettrino::kDomainMain] = static_cast<int32_t>(story.Text().size());
    uint32_t length = 0;
    // The last range is the closing one, so its first CP equals the total length of the text-box
    // story. A failure on the way gives a text that no test expects.
    if (story.part.ParseTextboxes(&story.objects, &boxes) != NO_ERROR || boxes.GetCount() == 0 ||
        boxes.GetRangeByIndex(boxes.GetCount() - 1, &length, nullptr, nullptr) != NO_ERROR)
      return u"(unread)";
    return StoryPart::Text(&story.part, static_cast<uint32_t>(fib.lengths[lettrino::kDomainMain]), length);
  }
  StoryPart story;
  lettrino::test::FakeFib fib;
  lettrino::DRangePlex boxes;
  BrmResult scanned = NO_ERROR;
};

TEST(StoryScan, TextBoxesInAnchorOrderAndByteLocations) {
  const std::string xml = Body(WPara(WRun(WT("a")) + WRun(TextBox("one")) + WRun(WT("b")) + WRun(TextBox("two two"))));
  BoxedStory boxed(xml);
  ASSERT_EQ(boxed.scanned, NO_ERROR);
  EXPECT_EQ(boxed.story.Text(), u"a\x08" u"b\x08\r");
  ASSERT_EQ(boxed.story.textboxes.GetCount(), 2u);
  uint32_t at = 0;
  ASSERT_EQ(boxed.story.part.GetCharacterByteLocation(2, &at), NO_ERROR);
  EXPECT_EQ(xml[at], 'b');
  ASSERT_EQ(boxed.story.part.GetCharacterByteLocation(3, &at), NO_ERROR);
  // The anchor character at CP 3 maps to the start of the picture element that holds the box, not
  // to the text inside it.
  EXPECT_EQ(xml.compare(at, 8, "<w:pict>"), 0);
  EXPECT_EQ(boxed.Boxes(), u"one\rtwo two\r");
  ASSERT_EQ(boxed.boxes.GetCount(), 3u);
  uint32_t first = 0, end = 0;
  // "one" with its mark fills 0 to 3 and "two two" with its mark has eight characters, giving 4 up
  // to 12. The third range counted above only closes the list.
  ASSERT_EQ(boxed.boxes.GetRangeByIndex(1, &first, &end, nullptr), NO_ERROR);
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(end, 12u);
}

// Text boxes as Word writes them: alternative contents of a text-box shape and its VML fallback are one
// anchor whose text is read once, from the alternative taken; a choice that needs groups gives way to
// its fallback; a text-box shape stands alone too.
TEST(StoryScan, TextBoxesOfAlternativeContents) {
  const auto shape = [](const std::string& text) {
    return "<w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" + WPara(WRun(WT(text))) +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  };
  // If the group were read, "g1" and "g2" would appear among the box texts; their absence below
  // proves that the fallback was taken.
  const std::string group = "<w:drawing><wpg:wgp>" + shape("g1") + shape("g2") + "</wpg:wgp></w:drawing>";
  // Both alternatives hold the same words, as they describe one box, so reading both would show as
  // a doubled "choice".
  const std::string both = Alternatives("wps", shape("choice"), TextBox("choice"));
  const std::string xml = Body(WPara(WRun(WT("a")) + WRun(both) + WRun(Alternatives("wpg", group, TextBox("fall"))) +
                                     WRun(shape("bare")) + WRun(WT("b"))));
  BoxedStory boxed(xml);
  ASSERT_EQ(boxed.scanned, NO_ERROR);
  EXPECT_EQ(boxed.story.Text(), u"a\x08\x08\x08" u"b\r");
  ASSERT_EQ(boxed.story.textboxes.GetCount(), 3u);
  // The anchor stands for the whole alternative contents: a deletion takes both alternatives.
  uint32_t at = 0;
  ASSERT_EQ(boxed.story.part.GetCharacterByteLocation(1, &at), NO_ERROR);
  // The comparison covers the full length of the alternative contents, which shows that the anchor
  // maps to the outermost tag and not to a shape within.
  EXPECT_EQ(xml.compare(at, both.size(), both), 0);
  ASSERT_EQ(boxed.story.part.GetCharacterByteLocation(4, &at), NO_ERROR);
  EXPECT_EQ(xml[at], 'b');
  EXPECT_EQ(boxed.Boxes(), u"choice\rfall\rbare\r");
  EXPECT_EQ(boxed.boxes.GetCount(), 4u);
}

// Alternative contents around runs and around paragraphs: the alternative taken is read, once (a choice
// that requires what the reader does not understand gives way to its fallback).
TEST(StoryScan, AlternativeContentsAroundRunsAndParagraphs) {
  // Here the fallback wins, because w14 is not among the prefixes the reader accepts; in the next
  // line wps is, and the choice wins. Different words in each alternative tell the two outcomes
  // apart.
  const std::string runs = WRun(WT("a")) + Alternatives("w14", WRun(WT("new")), WRun(WT("old")));
  const std::string paragraphs = Alternatives("wps", WPara(WRun(WT("choice"))), WPara(WRun(WT("fallback"))));
  StoryPart story(Body(WPara(runs) + paragraphs + WPara(WRun(WT("z")))));
  ASSERT_EQ(story.scanned, NO_ERROR);
  EXPECT_EQ(story.Text(), u"aold\rchoice\rz\r");
  EXPECT_EQ(story.lvc.GetCount(), 3u);
  // Re-reading the paragraphs gives the same characters.
  EXPECT_EQ(StoryPart::Text(&story.part, 0, 14), u"aold\rchoice\rz\r");
}

}  // namespace story_test
