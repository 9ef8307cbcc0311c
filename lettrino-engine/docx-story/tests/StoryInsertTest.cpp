// Typing into a story part: the bytes each edit writes, the caches it keeps, and one undo back to the
// part's original bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/XmlEditBuffer.h"
#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"

namespace story_insert_test {

using lettrino::DXmlDomainPart;
using namespace story_test;

const char kNs[] = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// One row of the edit table: a body, one edit made in it, and the body that must result. Only the
// inside of w:body is given, and the test wraps both bodies with Body before it compares whole
// parts.
struct Edit {
  enum Kind { kText, kParagraph };
  const char* name;
  std::string body;  // inside w:body
  // For kParagraph the text is not used and stays empty in the rows; a mark can also be typed as
  // \r in a kText row, which goes through AddText instead of InsertParagraph.
  Kind kind;
  // Counts characters of the story, not bytes. Each paragraph mark takes one position, so with
  // paragraphs "ab" and "cd" cp 3 is the start of the second. White space between paragraphs takes
  // none, so a body that opens with a line break and two spaces still starts at cp 0.
  uint32_t cp;
  std::u16string text;
  std::string expected;  // the body after the edit
};

// Gives UTF-16 code units one for one, so a character outside the basic plane becomes two units
// and moves later positions by two.
std::vector<uint16_t> Units(const std::u16string& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

// Returns the result of the part's own call unchecked. It opens no change itself, so the caller
// has to put StartChange before it and EndChange after it.
BrmResult Apply(StoryPart* story, const Edit& edit) {
  const std::vector<uint16_t> units = Units(edit.text);
  if (edit.kind == Edit::kParagraph) return story->part.InsertParagraph(edit.cp);
  return story->part.AddText(edit.cp, units.data(), static_cast<uint32_t>(units.size()));
}

// Expected bodies are compared byte for byte, so they also fix details that mean the same in XML:
// the empty pPr pair written into a paragraph that gets a new run at its start, and where
// xml:space="preserve" appears.
TEST(StoryInsert, EditsWriteTheExpectedBytes) {
  // Opening tag of a tracked insertion. A split has to repeat it with the same attributes on the
  // second half, which is why the rows use it on both sides of the typed text or mark.
  const std::string ins = "<w:ins w:id=\"1\" w:author=\"A\" w:date=\"2020-01-01T00:00:00Z\">";
  // A hyperlink or simple field puts two characters, \x13 and \x14, before its content, and the
  // instruction attribute adds none. So cp 4 in a hyperlink over "abcd" lies between b and c, and
  // cp 3 in a simple field over "12" lies between 1 and 2. When a mark is typed there, the
  // hyperlink or field closes before the mark and the rest follows as plain runs, while a tracked
  // insertion is opened again after it. An element split without xml:space keeps its trailing
  // spaces without the attribute, since adding it would make them significant.
  const std::vector<Edit> edits = {
      {"letter after the last character", WPara(WRun(WT("xy"))), Edit::kText, 2, u"a", WPara(WRun(WT("xya")))},
      {"space after the last character", WPara(WRun(WT("xy"))), Edit::kText, 2, u" ",
       WPara(WRun(WT("xy") + "<w:t xml:space=\"preserve\"> </w:t>"))},
      {"letter in the middle", WPara(WRun(WT("abcd"))), Edit::kText, 2, u"X", WPara(WRun(WT("abXcd")))},
      {"space in the middle", WPara(WRun(WT("abcd"))), Edit::kText, 2, u" ", WPara(WRun(WT("ab cd")))},
      {"tab inside abcd", WPara(WRun(WT("abcd"))), Edit::kText, 2, u"\t",
       WPara(WRun("<w:t>ab</w:t><w:tab/><w:t xml:space=\"preserve\">cd</w:t>"))},
      {"line and page breaks at the end", WPara(WRun(WT("ab"))), Edit::kText, 2, u"\x0b\x0c",
       WPara(WRun("<w:t>ab</w:t><w:br/><w:br w:type=\"page\"/>"))},
      {"text then tab at the end", WPara(WRun(WT("ab"))), Edit::kText, 2, u"c\td",
       WPara(WRun("<w:t>ab</w:t><w:t xml:space=\"preserve\">c</w:t><w:tab/><w:t xml:space=\"preserve\">d</w:t>"))},
      {"tab inside an element with trailing white space", WPara(WRun("<w:t>abcd  </w:t>")), Edit::kText, 2, u"\t",
       WPara(WRun("<w:t>ab</w:t><w:tab/><w:t>cd  </w:t>"))},
      {"empty-element paragraph", "<w:p/>", Edit::kText, 0, u"a",
       "<w:p><w:pPr></w:pPr><w:r><w:t xml:space=\"preserve\">a</w:t></w:r></w:p>"},
      {"start of a paragraph takes the first run's properties", WPara(WRun("<w:rPr><w:b/></w:rPr>" + WT("ab"))),
       Edit::kText, 0, u"z",
       "<w:p><w:pPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">z</w:t></w:r>"
       "<w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t></w:r></w:p>"},
      {"markup characters are escaped", WPara(WRun(WT("ab"))), Edit::kText, 1, u"<&>\"",
       WPara(WRun(WT("a&lt;&amp;&gt;\"b")))},
      {"non-ASCII and an astral character", WPara(WRun(WT("ab"))), Edit::kText, 1, u"\u00e9\u20ac\U0001F600",
       WPara(WRun(WT("a\xc3\xa9\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd" "b")))},
      {"paragraph mark inside abcd", WPara(WRun(WT("abcd"))), Edit::kParagraph, 2, u"",
       "<w:p><w:r><w:t>ab</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">cd</w:t></w:r></w:p>"},
      {"paragraph mark keeps paragraph and run properties",
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>abcd</w:t></w:r></w:p>",
       Edit::kParagraph, 2, u"",
       "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:i/></w:rPr></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>ab</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">cd</w:t></w:r></w:p>"},
      {"paragraph mark at a paragraph's start", WPara(WRun(WT("ab"))) + WPara(WRun(WT("cd"))), Edit::kParagraph, 3,
       u"", WPara(WRun(WT("ab"))) + "<w:p></w:p>" + WPara(WRun(WT("cd")))},
      {"paragraph mark at the start, after white space", "\n  " + WPara(WRun(WT("ab"))), Edit::kParagraph, 0,
       u"", "\n  <w:p></w:p>" + WPara(WRun(WT("ab")))},
      {"paragraph mark after a paragraph mark through AddText", WPara(WRun(WT("ab"))), Edit::kText, 2, u"\r",
       "<w:p><w:r><w:t>ab</w:t></w:r></w:p><w:p></w:p>"},
      {"split inside a hyperlink", "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>abcd</w:t></w:r></w:hyperlink></w:p>",
       Edit::kParagraph, 4, u"",
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>ab</w:t></w:r></w:hyperlink></w:p>"
       "<w:p><w:r><w:t xml:space=\"preserve\">cd</w:t></w:r></w:p>"},
      {"text after a paragraph mark inside a hyperlink follows the mark",
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>abcd</w:t></w:r></w:hyperlink></w:p>", Edit::kText, 4, u"m\rn",
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>abm</w:t></w:r></w:hyperlink></w:p><w:p><w:pPr></w:pPr>"
       "<w:r><w:t xml:space=\"preserve\">n</w:t></w:r><w:r><w:t xml:space=\"preserve\">cd</w:t></w:r></w:p>"},
      {"text after a paragraph mark inside a simple field follows the mark",
       "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>12</w:t></w:r></w:fldSimple></w:p>", Edit::kText, 3, u"m\rn",
       "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1m</w:t></w:r></w:fldSimple></w:p><w:p><w:pPr></w:pPr>"
       "<w:r><w:t xml:space=\"preserve\">n</w:t></w:r><w:r><w:t xml:space=\"preserve\">2</w:t></w:r></w:p>"},
      {"typing inside a tracked insertion inside a hyperlink keeps the hyperlink whole",
       "<w:p><w:hyperlink w:anchor=\"x\">" + ins + WRun(WT("abcd")) + "</w:ins></w:hyperlink></w:p>", Edit::kText, 4,
       u"X",
       "<w:p><w:hyperlink w:anchor=\"x\">" + ins + "<w:r><w:t>ab</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\">X</w:t>"
       "</w:r>" + ins + "<w:r><w:t xml:space=\"preserve\">cd</w:t></w:r></w:ins></w:hyperlink></w:p>"},
      {"split inside a tracked insertion", "<w:p>" + ins + WRun(WT("abcd")) + "</w:ins></w:p>", Edit::kParagraph, 2,
       u"",
       "<w:p>" + ins + "<w:r><w:t>ab</w:t></w:r></w:ins></w:p><w:p>" + ins +
           "<w:r><w:t xml:space=\"preserve\">cd</w:t></w:r></w:ins></w:p>"},
      {"typing inside a tracked insertion splits it", "<w:p>" + ins + WRun(WT("abcd")) + "</w:ins></w:p>",
       Edit::kText, 2, u"X",
       "<w:p>" + ins + "<w:r><w:t>ab</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\">X</w:t></w:r>" + ins +
           "<w:r><w:t xml:space=\"preserve\">cd</w:t></w:r></w:ins></w:p>"},
      {"markup the engine does not read is kept",
       "<w:p><w:customXml w:element=\"e\"><w:r><w:rPr><w:rPrChange w:id=\"2\" w:author=\"A\"><w:rPr/></w:rPrChange></w:rPr>"
       "<w:t>ab</w:t></w:r></w:customXml></w:p>",
       Edit::kText, 1, u"Q",
       "<w:p><w:customXml w:element=\"e\"><w:r><w:rPr><w:rPrChange w:id=\"2\" w:author=\"A\"><w:rPr/></w:rPrChange></w:rPr>"
       "<w:t>aQb</w:t></w:r></w:customXml></w:p>"},
  };
  // Each row gets a part of its own, so positions and bytes do not depend on the rows before it,
  // and SCOPED_TRACE puts the row's name into a failure message.
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    StoryPart story(Body(edit.body));
    ASSERT_EQ(story.scanned, NO_ERROR);
    // Has to be taken before StartChange and the edit, because the consistency check below needs
    // the bytes the part had without it.
    const std::string before = StoryBytes(&story);
    // The pair StartChange and EndChange makes the edit one change. An edit such as a split inside
    // a hyperlink writes in several places, and one undo has to take all of them back.
    ASSERT_EQ(StartChange(&story), NO_ERROR);
    ASSERT_EQ(Apply(&story, edit), NO_ERROR);
    ASSERT_EQ(EndChange(&story), NO_ERROR);
    EXPECT_EQ(StoryBytes(&story), Body(edit.expected));
    // Matching bytes are not enough: the part also keeps state derived from them, and an edit
    // could write the right markup and leave that state behind.
    EXPECT_EQ(CheckStoryConsistency(&story, before), "");
  }
}

// A paragraph mark typed inside a hyperlink inside a simple field closes both before it: the part
// reports both end characters, innermost first, from their CPs before the typing to those after it.
TEST(StoryInsert, MovedFieldEndsAreReported) {
  StoryPart story(Body("<w:p><w:fldSimple w:instr=\" PAGE \"><w:hyperlink w:anchor=\"x\"><w:r><w:t>abcd</w:t></w:r>"
                       "</w:hyperlink></w:fldSimple></w:p>"));
  ASSERT_EQ(story.scanned, NO_ERROR);
  // Positions: \x13 and \x14 of the simple field at 0 and 1, those of the hyperlink at 2 and 3,
  // abcd at 4 to 7, the two \x15 at 8 and 9, the mark at 10. The literal is cut before "abcd"
  // because those letters are hex digits and would be read as part of the \x14 escape.
  ASSERT_EQ(story.Text(), u"\x13\x14\x13\x14" u"abcd\x15\x15\r");
  const std::vector<uint16_t> units = Units(u"m\rn");
  ASSERT_EQ(StartChange(&story), NO_ERROR);
  // Cp 6 lies between b and c, inside both the hyperlink and the field.
  ASSERT_EQ(story.part.AddText(6, units.data(), static_cast<uint32_t>(units.size())), NO_ERROR);
  ASSERT_EQ(EndChange(&story), NO_ERROR);
  // Both end characters now stand before the new mark. The m at 6 is still inside, the ends are at
  // 7 and 8, the mark is at 9, and n, c and d have left the link and the field.
  EXPECT_EQ(story.Text(), u"\x13\x14\x13\x14" u"abm\x15\x15\rncd\r");
  // The list belongs to the latest typing only: the AddText below, which types no mark, leaves it
  // empty. A caller that keeps field positions of its own must read it before typing again.
  const std::vector<lettrino::FieldMarkMove>& moved = story.part.MovedFieldEnds();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].from, 8u);
  EXPECT_EQ(moved[0].to, 7u);
  EXPECT_EQ(moved[1].from, 9u);
  EXPECT_EQ(moved[1].to, 8u);
  // Typing without a paragraph mark moves none.
  ASSERT_EQ(StartChange(&story), NO_ERROR);
  // The length of 1 passes only the m of the units, so no paragraph mark is typed although the
  // array holds one.
  ASSERT_EQ(story.part.AddText(5, units.data(), 1), NO_ERROR);
  ASSERT_EQ(EndChange(&story), NO_ERROR);
  EXPECT_TRUE(story.part.MovedFieldEnds().empty());
}

TEST(StoryInsert, TypingOneCharacterKeepsTheCaches) {
  StoryPart story(Body(WPara(WRun(WT("abcd"))) + WPara(WRun(WT("ef")))));
  // Besides checking the text, this read fills the text cache; the test that follows needs a range
  // that is not empty.
  ASSERT_EQ(story.Text(), u"abcd\ref\r");
  const uint32_t first = story.part.TextCacheFirst(), end = story.part.TextCacheEnd();
  ASSERT_LT(first, end);
  const uint16_t x = 'x';
  ASSERT_EQ(story.part.InsertText(2, &x, 1), NO_ERROR);
  EXPECT_EQ(story.part.TextCacheFirst(), first);
  // The typed character is put into the cached text, so the range grows by one at its end while
  // its start stays.
  EXPECT_EQ(story.part.TextCacheEnd(), end + 1);
  // The counter is taken after the insertion and before the read. If it stands still across the
  // read, all nine characters came from the cache and none from the part's bytes.
  const uint32_t reads = story.part.GetPartReadCount();
  EXPECT_EQ(StoryPart::Text(&story.part, 0, 9), u"abxcd\ref\r");
  EXPECT_EQ(story.part.GetPartReadCount(), reads);
  // A tab is markup: the caches are emptied.
  const uint16_t tab = 9;
  ASSERT_EQ(story.part.InsertText(2, &tab, 1), NO_ERROR);
  // Equal first and end positions mean an empty range. The read that follows must therefore build
  // the text again from the bytes, and it has to show both insertions.
  EXPECT_EQ(story.part.TextCacheEnd(), story.part.TextCacheFirst());
  EXPECT_EQ(story.Text(), u"ab\txcd\ref\r");
}

// Cp 0 is the field's begin character and cp 1 the place between it and the instruction, where the
// part takes no text. A refusal has its own result code and must leave the part as it was.
TEST(StoryInsert, TextAfterAFieldBeginIsRefused) {
  const std::string body = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  StoryPart story(Body(body));
  const std::string before = StoryBytes(&story);
  const std::vector<uint32_t> ends = story.Ends();
  // InsertText gets only the letter and AddText gets the letter and a paragraph mark, so the
  // refusal is checked for text with a mark as well. AddText must refuse before it writes any
  // piece.
  const uint16_t a[] = {'a', 13};
  EXPECT_EQ(story.part.InsertText(1, a, 1), DXmlDomainPart::kNoPlaceForText);
  EXPECT_EQ(story.part.AddText(1, a, 2), DXmlDomainPart::kNoPlaceForText);
  // The refused calls were made outside a change, so nothing could be rolled back: the bytes have
  // to be untouched from the start.
  EXPECT_EQ(StoryBytes(&story), before);
  EXPECT_EQ(story.Ends(), ends);
  // Inside the instruction text goes where it was asked.
  ASSERT_EQ(StartChange(&story), NO_ERROR);
  // Cp 2 lies after the first space of the instruction, one position further than the refused
  // place.
  ASSERT_EQ(story.part.InsertText(2, a, 1), NO_ERROR);
  ASSERT_EQ(EndChange(&story), NO_ERROR);
  // The bytes taken at the top still serve as the state before this change, because the refused
  // calls did not alter them.
  EXPECT_EQ(CheckStoryConsistency(&story, before), "");
}

TEST(StoryInsert, EscapeXmlCharSizes) {
  const struct {
    uint16_t c;
    // With true both kinds of quote are escaped, as an attribute value needs; with false a double
    // quote stays as it is. The characters &, < and > are escaped with false too.
    bool quotes;
    std::string bytes;
  } cases[] = {{'a', false, "a"},           {0xE9, false, "\xc3\xa9"},      {0x20AC, false, "\xe2\x82\xac"},
               {12, false, "_"},            {'"', true, "&quot;"},          {'"', false, "\""},
               {'\'', true, "&apos;"},      {'&', false, "&amp;"},          {'<', false, "&lt;"},
               {'>', false, "&gt;"},        {0xD83D, false, "\xef\xbf\xbd"}, {0xDE00, false, "\xef\xbf\xbd"},
               {0xFFFF, false, "\xef\xbf\xbd"}};
  for (const auto& c : cases) {
    // Eight bytes hold the longest output in the table, the six of an escaped quote. The length
    // comes back in n, and the string is built from it, not from a terminator.
    char out[8] = {};
    uint32_t n = 99;
    lettrino::EscapeXmlChar(c.c, out, &n, c.quotes);
    EXPECT_EQ(std::string(out, n), c.bytes) << c.c;
  }
}

// Markup cannot stand inside a text element, so text next to a tab or a field character is wrapped
// in elements of its own. Between \x13 and \x14 that element is w:instrText, elsewhere w:t. A
// paragraph mark yields no bytes: "a\rb" gives "ab".
TEST(StoryInsert, EscapeStringWrapsTextAroundMarkup) {
  const struct {
    std::u16string text;
    // Decides only about text without markup: with true it is wrapped in w:t, with false it comes
    // back bare, ready to go into an element that is already open. Once there is markup, the text
    // is wrapped with false as well, as the row with the tab shows.
    bool open;
    std::string xml;
    // Whether the result holds elements beyond plain text. The wrapping w:t alone does not count,
    // and neither does a dropped paragraph mark.
    bool markup;
  } cases[] = {
      {u"ab", false, "ab", false},
      {u"ab", true, "<w:t xml:space=\"preserve\">ab</w:t>", false},
      {u"a\tb", false, "<w:t xml:space=\"preserve\">a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t>", true},
      {u"\x13 PAGE \x14" u"1\x15", true,
       "<w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
       "<w:fldChar w:fldCharType=\"separate\"/><w:t xml:space=\"preserve\">1</w:t><w:fldChar w:fldCharType=\"end\"/>",
       true},
      {u"a\rb", false, "ab", false},
      {u"", true, "", false},
  };
  for (const auto& c : cases) {
    const std::vector<uint16_t> units = Units(c.text);
    char* buffer = nullptr;
    uint32_t size = 0;
    // Starts as the opposite of the expected value, so the row passes only if EscapeString sets
    // the flag, also when it is to be false.
    bool markup = !c.markup;
    ASSERT_EQ(DXmlDomainPart::EscapeString(units.data(), static_cast<uint32_t>(units.size()), c.open, &buffer, &size, &markup),
              NO_ERROR);
    // The row with empty text may leave the pointer null, and a std::string must not be built from
    // null.
    EXPECT_EQ(std::string(buffer != nullptr ? buffer : "", size), c.xml);
    EXPECT_EQ(markup, c.markup);
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(buffer);
  }
}

TEST(StoryInsert, BufferFunctions) {
  char* buffer = nullptr;
  uint32_t length = 0;
  // A null buffer of length 0 is a valid start: the first insertion allocates it. Later calls may
  // move it, which is why pointer and length are passed by address.
  ASSERT_EQ(lettrino::InsertToBuffer(0, "ce", 2, &buffer, &length), NO_ERROR);
  ASSERT_EQ(lettrino::InsertToBuffer(1, "d", 1, &buffer, &length), NO_ERROR);
  // Traced through: "ce", then d at offset 1 gives "cde", then "ab" in front and "f" behind give
  // "abcdef".
  ASSERT_EQ(lettrino::PrependAndAppendToBuffer("ab", 2, "f", 1, &buffer, &length), NO_ERROR);
  EXPECT_EQ(std::string(buffer, length), "abcdef");
  // The buffer holds 6 bytes, so 6 would be the last offset and 7 lies past the end. The refused
  // call leaves the buffer with the caller, who still frees it.
  EXPECT_EQ(lettrino::InsertToBuffer(7, "x", 1, &buffer, &length), generalErrInvalidParameter);
  std::free(buffer);
}

// --- raw property transfer -------------------------------------------------------------------------

std::string Copy(DXmlDomainPart* part, bool paragraph, uint32_t cp, bool vanish, bool tracked) {
  char* buffer = nullptr;
  uint32_t length = 0;
  // The two flags ask for parts to be left out of the copy: vanish drops w:vanish, tracked drops
  // the records of tracked changes.
  const BrmResult result = paragraph ? part->GetPpr(cp, &buffer, &length, vanish, tracked)
                                     : part->GetRpr(cp, &buffer, &length, 0, vanish, tracked);
  // An error becomes text of its own, so that a failed call cannot pass for an empty copy.
  std::string out = result != NO_ERROR ? "error " + std::to_string(result) : std::string(buffer != nullptr ? buffer : "", length);
  // Nothing to copy has to mean a null buffer as well as length 0; a buffer allocated for no bytes
  // shows up here as a mismatch.
  if (result == NO_ERROR && length == 0 && buffer != nullptr) out = "(buffer not null)";
  std::free(buffer);
  return out;
}

TEST(StoryInsert, PropertyCopies) {
  const std::string vanish = "<w:rPr><w:vanish/></w:rPr>";
  ASSERT_EQ(vanish.size(), 26u);
  // The change record holds a w:rPr of its own, so a copy that ended at the first closing w:rPr
  // would lose the w:i behind it. The space and the line break around the record show that only
  // the record is cut out.
  const std::string tracked = "<w:rPr><w:b/> <w:rPrChange w:id=\"1\" w:author=\"A\"><w:rPr><w:i/></w:rPr></w:rPrChange>\n<w:i/></w:rPr>";
  const std::string markPpr = "<w:pPr><w:jc w:val=\"right\"/><w:rPr><w:b/></w:rPr></w:pPr>";
  // Each paragraph has one letter, so the letters stand at cps 0, 2, 4, 6 and 8 and the marks at
  // 1, 3, 5, 7 and 9.
  StoryPart story(Body(WPara(WRun(vanish + WT("a"))) + WPara(WRun(tracked + WT("b"))) + "<w:p>" + markPpr +
                       WRun(WT("c")) + "</w:p>" + WPara(WRun(WT("d"))) +
                       "<w:p><w:pPr><w:ins w:id=\"3\" w:author=\"A\"/></w:pPr><w:r><w:rPr><w:ins w:id=\"4\" w:author=\"A\"/><w:vanish/></w:rPr><w:t>e</w:t></w:r></w:p>"));
  ASSERT_EQ(story.Text(), u"a\rb\rc\rd\re\r");
  // With w:vanish left out nothing remains inside, and the copy is then empty, not an empty w:rPr
  // pair.
  EXPECT_EQ(Copy(&story.part, false, 0, true, true), "");
  EXPECT_EQ(Copy(&story.part, false, 0, false, false), vanish);
  EXPECT_EQ(Copy(&story.part, false, 2, false, true), "<w:rPr><w:b/> \n<w:i/></w:rPr>");
  EXPECT_EQ(Copy(&story.part, false, 2, false, false), tracked);
  // A paragraph mark's run properties, and its paragraph's properties around them.
  EXPECT_EQ(Copy(&story.part, false, 5, false, false), "<w:rPr><w:b/></w:rPr>");
  EXPECT_EQ(Copy(&story.part, true, 5, false, false), markPpr);
  // Another character's run properties take the mark's place.
  EXPECT_EQ(Copy(&story.part, true, 4, false, false), "<w:pPr><w:jc w:val=\"right\"/></w:pPr>");
  // Cp 7 is the mark after d; neither the paragraph nor the mark has properties.
  EXPECT_EQ(Copy(&story.part, true, 7, false, false), "");
  // The first paragraph has no w:pPr, yet the run properties of the letter are returned inside a
  // new one.
  EXPECT_EQ(Copy(&story.part, true, 0, false, false), "<w:pPr>" + vanish + "</w:pPr>");
  // Here the flags work together: tracked removes the w:ins of the mark and of the run, vanish
  // removes the w:vanish, and no empty wrapper is left.
  EXPECT_EQ(Copy(&story.part, true, 8, true, true), "");
}

TEST(StoryInsert, SetPprKeepsTheMarksRunProperties) {
  StoryPart story(Body("<w:p><w:pPr><w:jc w:val=\"right\"/><w:rPr><w:b/></w:rPr></w:pPr>" + WRun(WT("ab")) + "</w:p>" +
                       WPara(WRun(WT("cd")))));
  const std::string before = StoryBytes(&story);
  ASSERT_EQ(StartChange(&story), NO_ERROR);
  const std::string ppr = "<w:pPr><w:jc w:val=\"center\"/><w:rPr><w:i/></w:rPr></w:pPr>";
  // The range 0 to 6 covers "ab", "cd" and both marks. The first paragraph takes the new centring
  // but its mark stays bold; the second had no properties and takes the given bytes whole, italic
  // included.
  ASSERT_EQ(story.part.SetPpr(0, 6, ppr.data(), static_cast<uint32_t>(ppr.size())), NO_ERROR);
  ASSERT_EQ(EndChange(&story), NO_ERROR);
  EXPECT_EQ(StoryBytes(&story),
            Body("<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr></w:pPr>" + WRun(WT("ab")) + "</w:p>" +
                 "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:i/></w:rPr></w:pPr>" + WRun(WT("cd")) + "</w:p>"));
  EXPECT_EQ(CheckStoryConsistency(&story, before), "");
}

TEST(StoryInsert, SetRprWritesTheBytesInPlaceOfTheRunProperties) {
  const std::string bold = "<w:rPr><w:b/></w:rPr>";
  const std::string italic = "<w:rPr><w:i/></w:rPr>";
  // A text element split in two: its halves keep their spaces.
  const std::string kPreserved = "<w:t xml:space=\"preserve\">";
  struct Case {
    const char* name;
    std::string body;
    // Half open: first is included, end is not. With "ab" the mark is at cp 2, so 2 to 3 addresses
    // the mark alone.
    uint32_t first, end;
    // Written as the complete w:rPr in place of the old one, not merged with it: bold over an
    // italic run leaves bold only, and an empty string removes the element.
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"inside a run: split at both ends", WPara(WRun(WT("abcd"))), 1, 3, bold,
       WPara(WRun(WT("a")) + WRun(bold + kPreserved + "bc</w:t>") + WRun(kPreserved + "d</w:t>"))},
      {"a whole run replaces its properties", WPara(WRun(italic + WT("ab")) + WRun(WT("c"))), 0, 2, bold,
       WPara(WRun(bold + WT("ab")) + WRun(WT("c")))},
      {"no bytes remove the properties", WPara(WRun(italic + WT("ab"))), 0, 2, "", WPara(WRun(WT("ab")))},
      {"a paragraph mark", "<w:p><w:pPr><w:jc w:val=\"right\"/><w:rPr><w:i/></w:rPr></w:pPr>" + WRun(WT("ab")) + "</w:p>",
       2, 3, bold, "<w:p><w:pPr><w:jc w:val=\"right\"/>" + bold + "</w:pPr>" + WRun(WT("ab")) + "</w:p>"},
      {"across a paragraph mark", WPara(WRun(WT("ab"))) + WPara(WRun(WT("cd"))), 1, 4, bold,
       "<w:p><w:pPr>" + bold + "</w:pPr>" + WRun(WT("a")) + WRun(bold + kPreserved + "b</w:t>") + "</w:p>" +
           WPara(WRun(bold + WT("c")) + WRun(kPreserved + "d</w:t>"))},
  };
  // In the last row, 1 to 4 covers b, the mark and c. The first run is split before b and the
  // second after c, and the mark gets the bytes inside a new w:pPr.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoryPart story(Body(c.body));
    const std::string before = StoryBytes(&story);
    ASSERT_EQ(StartChange(&story), NO_ERROR);
    ASSERT_EQ(story.part.SetRpr(c.first, c.end, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), NO_ERROR);
    ASSERT_EQ(EndChange(&story), NO_ERROR);
    EXPECT_EQ(StoryBytes(&story), Body(c.expected));
    EXPECT_EQ(CheckStoryConsistency(&story, before, false), "");
  }
  StoryPart story(Body(WPara(WRun(WT("a")))));
  // A null pointer is refused when the length says there are bytes to read.
  EXPECT_EQ(story.part.SetRpr(0, 1, nullptr, 3), generalErrInvalidParameter);
}

// --- range markers ---------------------------------------------------------------------------------

TEST(StoryInsert, MarkerScans) {
  // The two markers with id 1 form a pair. End 7 has no start, and the comment start and the
  // bookmark end share id 3 but are of different kinds, so they do not pair. The w:permStart
  // appears in neither expected list.
  const std::string inner = "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:r><w:t>a</w:t></w:r><w:bookmarkEnd w:id=\"1\"/>"
                            "<w:bookmarkEnd w:id=\"7\"/><w:commentRangeStart w:id=\"3\"/><w:bookmarkEnd w:id=\"3\"/>"
                            "<w:permStart w:edGrp=\"everyone\"/><w:moveToRangeEnd w:id=\"9\"/>";
  const std::string xml = Body(WPara(inner));
  StoryPart story(xml);
  // ScanForFloaters takes byte offsets into the part here, not character positions, so both ends
  // are looked up in the XML.
  const uint32_t first = static_cast<uint32_t>(xml.find("<w:bookmarkStart"));
  const uint32_t end = static_cast<uint32_t>(xml.find("</w:p>"));
  struct Scan {
    // True lists each marker found in the range; false leaves out a start and an end that match
    // each other inside it, as the pair with id 1 does.
    bool all;
    // A marker counts only if it ends within the range. The last one is 28 bytes long, so a range
    // that stops 27 bytes after its start leaves it out.
    uint32_t end;
    std::vector<std::string> tags;
  } scans[] = {
      {true, end,
       {"<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>", "<w:bookmarkEnd w:id=\"1\"/>", "<w:bookmarkEnd w:id=\"7\"/>",
        "<w:commentRangeStart w:id=\"3\"/>", "<w:bookmarkEnd w:id=\"3\"/>", "<w:moveToRangeEnd w:id=\"9\"/>"}},
      {false, end,
       {"<w:bookmarkEnd w:id=\"7\"/>", "<w:commentRangeStart w:id=\"3\"/>", "<w:bookmarkEnd w:id=\"3\"/>",
        "<w:moveToRangeEnd w:id=\"9\"/>"}},
      // One byte short of the last marker's end: the scan stops before it.
      {false, static_cast<uint32_t>(xml.find("<w:moveToRangeEnd") + 27),
       {"<w:bookmarkEnd w:id=\"7\"/>", "<w:commentRangeStart w:id=\"3\"/>", "<w:bookmarkEnd w:id=\"3\"/>"}},
  };
  for (const Scan& scan : scans) {
    DVector<lettrino::DXmlFloaterElement> floaters;
    ASSERT_EQ(story.part.ScanForFloaters(first, scan.end, &floaters, scan.all), NO_ERROR);
    std::vector<std::string> tags;
    for (unsigned i = 0; i < floaters.GetCount(); ++i) {
      const lettrino::DXmlFloaterElement& f = floaters[i];
      // Copied by length, and before FreeFloaters releases the elements.
      tags.emplace_back(f.tag, f.tagLength);
      // The offsets can be checked against the original string because this test never edits the
      // part.
      EXPECT_EQ(xml.substr(f.byteOffset, f.byteLength), tags.back());
    }
    EXPECT_EQ(tags, scan.tags);
    // The first entry depends on the scan: with all it is the bookmark start with id 1, otherwise
    // the bookmark end with id 7, so this also checks that start tells the two apart.
    if (floaters.GetCount() > 0) EXPECT_EQ(floaters[0].start, scan.all ? 1u : 0u);
    lettrino::FreeFloaters(&floaters);
  }
}

}  // namespace story_insert_test
