// Removing story text, joining paragraphs, unwrapping fields and smart tags, and the range markers
// around deletions and typing, as tables of XML before and after. Every case is undone afterwards and
// must give the original bytes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"

namespace story_test {
namespace removal {


using lettrino::DXmlDomainPart;

// Puts the same fixed tblPr and tblGrid ahead of the rows in both the before and after XML. The
// byte comparison in RunCases therefore also shows that removing a row leaves these elements as
// they were.
std::string Tbl(const std::string& rows) {
  return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
         rows + "</w:tbl>";
}
// In the story text a row adds one unit of its own, \x07, after the last cell's paragraph mark. A
// row with the single cell "a" reads a \r \x07, three CPs, which is how the ranges in
// AcrossParagraphsAndRows are counted.
std::string Row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
// A cell has no unit of its own in the text: two cells "a" and "b" read a \r b \r \x07, so the \r
// that ends a cell's last paragraph also ends the cell.
std::string Cell(const std::string& paragraphs) { return "<w:tc>" + paragraphs + "</w:tc>"; }
const char kPreserve[] = "<w:t xml:space=\"preserve\">";
// The form in which the part writes a text element it has cut or split off, while WT is a plain
// element as the input has it. Expected XML mixes the two on purpose: PT marks text the edit
// rewrote, WT marks text it must leave byte for byte. The attribute matters once a cut leaves
// white space at an edge, as in " cd", because a plain w:t does not count it.
std::string PT(const std::string& text) { return kPreserve + text + "</w:t>"; }

// One row of a table: the body before, the edit, the status it must return, and the body and text
// after. Refused edits and edits that change nothing repeat the before XML as the after XML, which
// makes the byte comparison prove that nothing was half written.
struct EditCase {
  const char* name;
  std::string before;  // body content
  // Gets the whole StoryPart rather than the part alone, since Unwrap also has to change the lvc
  // cache.
  std::function<BrmResult(StoryPart*)> edit;
  BrmResult result;
  std::string after;  // body content
  // The full story text as Text() gives it, including the \r of each paragraph, \x07 for a row end
  // and \x13, \x14, \x15 for a field's begin, separator and end.
  std::u16string text;
};

// Runs each case inside one change and compares the bytes and text.
void RunCases(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    // The cases share the assertion lines below, so the trace is what names the failing case in
    // the output. A failed ASSERT leaves RunCases at once and the remaining cases of the table do
    // not run.
    SCOPED_TRACE(c.name);
    const std::string original = Body(c.before);
    // A new StoryPart per case gives each edit its own working file and freshly scanned caches, so
    // no case depends on the ones before it.
    StoryPart story(original);
    ASSERT_EQ(story.scanned, NO_ERROR);
    ASSERT_EQ(StartChange(&story), NO_ERROR);
    // The status is checked with EXPECT, so a wrong one does not skip EndChange. The change is
    // closed for refused edits too, and their bytes and text are then compared like the others.
    EXPECT_EQ(c.edit(&story), c.result);
    ASSERT_EQ(EndChange(&story), NO_ERROR);
    EXPECT_EQ(StoryBytes(&story), Body(c.after));
    // Text() takes its length from the end of the last paragraph in lvc and reads the units
    // through the part. A paragraph cache that is out of step with the XML therefore shows up here
    // even when the bytes are right.
    EXPECT_EQ(story.Text(), c.text);
    // A fresh scan of the bytes agrees and one undo gives the original back (the expected bytes are
    // well formed as written).
    EXPECT_EQ(CheckStoryConsistency(&story, original, false), "");
  }
}

// Unwraps a field as the model does: the part's XML, then the paragraph-level cache.
BrmResult Unwrap(StoryPart* story, uint32_t begin, uint32_t separator, uint32_t end) {
  // The three CPs are those of the field's \x13, \x14 and \x15 before the edit. The XML goes
  // first, and the cache is touched only if that succeeded, so a refused removal leaves lvc as it
  // was.
  BrmResult result = story->part.RemoveFieldChars(begin, separator, end);
  // The end mark goes before the front part because removing the front shifts all later CPs. For
  // the field at 0, 5, 7 this takes [7, 8) and then [0, 6); in the other order the end mark would
  // no longer be at 7.
  if (result == NO_ERROR) result = story->lvc.RemoveText(end, end + 1);
  // Runs from the begin mark through the separator, so the instruction units between them leave
  // the count as well. With 0, 5, 7 that is six units, and the result "1" moves from CP 6 to CP 0.
  if (result == NO_ERROR) result = story->lvc.RemoveText(begin, separator + 1);
  // Done whatever the result, so that reads after this call do not rely on what the part had
  // cached for the CPs before the removal.
  story->part.ClearCache();
  return result;
}


TEST(StoryRemoval, InsideParagraphs) {
  // Ranges are half open: RemoveText(2, 4) on "abcdef" takes c and d. A run goes with its rPr once
  // all its content is removed, but stays while something else, such as a tab, is left in it. The
  // case past the story's end folds any error into 1, so it checks that the call fails without
  // fixing the code it returns.
  const std::vector<EditCase> cases = {
      {"two characters inside a text element", WPara(WRun(WT("abcdef"))),
       [](StoryPart* s) { return s->part.RemoveText(2, 4); }, NO_ERROR, WPara(WRun(PT("abef"))), u"abef\r"},
      {"a whole run goes with its properties",
       WPara(WRun("<w:rPr><w:b/></w:rPr>" + WT("ab")) + WRun(WT("cd"))),
       [](StoryPart* s) { return s->part.RemoveText(0, 2); }, NO_ERROR, WPara(WRun(WT("cd"))), u"cd\r"},
      {"a text element beside a tab goes, its run stays", WPara(WRun(WT("ab") + "<w:tab/>")),
       [](StoryPart* s) { return s->part.RemoveText(0, 2); }, NO_ERROR, WPara(WRun("<w:tab/>")), u"\t\r"},
      {"across runs, pieces from the end back", WPara(WRun(WT("abc")) + WRun(WT("def")) + WRun(WT("gh"))),
       [](StoryPart* s) { return s->part.RemoveText(1, 7); }, NO_ERROR,
       WPara(WRun(PT("a")) + WRun(PT("h"))), u"ah\r"},
      {"an empty range changes nothing", WPara(WRun(WT("ab"))),
       [](StoryPart* s) { return s->part.RemoveText(1, 1); }, NO_ERROR, WPara(WRun(WT("ab"))), u"ab\r"},
      {"a range past the story is refused", WPara(WRun(WT("ab"))),
       [](StoryPart* s) { return s->part.RemoveText(1, 9) == NO_ERROR ? NO_ERROR : 1u; }, 1u, WPara(WRun(WT("ab"))),
       u"ab\r"},
  };
  RunCases(cases);
}

TEST(StoryRemoval, AcrossParagraphsAndRows) {
  // CPs: abc is 0 to 2 with its mark at 3, def 4 to 6 with its mark at 7, ghi 8 to 10 with its
  // mark at 11. Removing [1, 9) leaves a and hi in one paragraph; [4, 8) is exactly the second
  // paragraph with its mark.
  const std::string p3 = WPara(WRun(WT("abc"))) + WPara(WRun(WT("def"))) + WPara(WRun(WT("ghi")));
  const std::string table2 =
      Tbl(Row(Cell(WPara(WRun(WT("a"))))) + Row(Cell(WPara(WRun(WT("bc"))))));
  // Rows go whole or not at all. In the two-row case the text is x \r a \r \x07 b c \r \x07 y z
  // \r, and [6, 10) starts at c but holds the row end at 8, so b at CP 5 goes too although it lies
  // outside the range. In the refused case [2, 5) holds the mark of the first cell but not the row
  // end at 6, so the call returns wdmErrBadTableDefinition and changes nothing.
  const std::vector<EditCase> cases = {
      {"middle of paragraph 1 to middle of paragraph 3", p3,
       [](StoryPart* s) { return s->part.RemoveText(1, 9); }, NO_ERROR,
       "<w:p><w:pPr></w:pPr>" + WRun(PT("a")) + WRun(PT("hi")) + "</w:p>", u"ahi\r"},
      {"a whole paragraph", p3, [](StoryPart* s) { return s->part.RemoveText(4, 8); }, NO_ERROR,
       WPara(WRun(WT("abc"))) + WPara(WRun(WT("ghi"))), u"abc\rghi\r"},
      {"a range holding a row end takes the whole row",
       WPara(WRun(WT("x"))) + table2 + WPara(WRun(WT("yz"))),
       [](StoryPart* s) { return s->part.RemoveText(6, 10); }, NO_ERROR,
       WPara(WRun(WT("x"))) + Tbl(Row(Cell(WPara(WRun(WT("a")))))) + WPara(WRun(PT("z"))), u"x\ra\r\x07z\r"},
      {"the last row takes its table along",
       WPara(WRun(WT("x"))) + Tbl(Row(Cell(WPara(WRun(WT("a")))))) + WPara(WRun(WT("yz"))),
       [](StoryPart* s) { return s->part.RemoveText(2, 5); }, NO_ERROR,
       WPara(WRun(WT("x"))) + WPara(WRun(WT("yz"))), u"x\ryz\r"},
      {"a cell's last mark without its row is refused",
       WPara(WRun(WT("x"))) + Tbl(Row(Cell(WPara(WRun(WT("a")))) + Cell(WPara(WRun(WT("b")))))) + WPara(""),
       [](StoryPart* s) { return s->part.RemoveText(2, 5); }, wdmErrBadTableDefinition,
       WPara(WRun(WT("x"))) + Tbl(Row(Cell(WPara(WRun(WT("a")))) + Cell(WPara(WRun(WT("b")))))) + WPara(""),
       u"x\ra\rb\r\x07\r"},
  };
  RunCases(cases);
}

TEST(StoryRemoval, MergingParagraphs) {
  // The two paragraphs differ in alignment and in the run properties of their marks, so the joined
  // pPr shows where each piece came from: center from the first, w:b from the second. The first
  // mark's w:i is dropped with that mark, and the second's w:vanish is not carried over.
  const std::string first = "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:i/></w:rPr></w:pPr>" + WRun(WT("ab")) + "</w:p>";
  const std::string second =
      "<w:p><w:pPr><w:jc w:val=\"right\"/><w:rPr><w:b/><w:vanish/></w:rPr></w:pPr>" + WRun(WT("cd")) + "</w:p>";
  const std::string cellParagraph = "<w:p><w:pPr><w:pStyle w:val=\"T\"/></w:pPr>" + WRun(WT("ab")) + "</w:p>";
  // RemoveText(2, 3) takes just the first mark, so both runs keep their bytes. In the table case
  // the text is x y \r a b \r \x07 \r, and [1, 4) joins x and b inside the cell: the paragraph
  // before the table disappears and its center alignment with it. When the first paragraph had no
  // pPr, the joined one may get an empty one, as in the bookmark case.
  const std::vector<EditCase> cases = {
      {"body paragraphs keep the first's properties and the second mark's run properties", first + second,
       [](StoryPart* s) { return s->part.RemoveText(2, 3); }, NO_ERROR,
       "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr></w:pPr>" + WRun(WT("ab")) + WRun(WT("cd")) + "</w:p>",
       u"abcd\r"},
      {"a paragraph joined into a table cell takes the cell paragraph's properties",
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + WRun(WT("xy")) + "</w:p>" + Tbl(Row(Cell(cellParagraph))) +
           WPara(""),
       [](StoryPart* s) { return s->part.RemoveText(1, 4); }, NO_ERROR,
       Tbl(Row(Cell("<w:p><w:pPr><w:pStyle w:val=\"T\"/></w:pPr>" + WRun(PT("x")) + WRun(PT("b")) + "</w:p>"))) +
           WPara(""),
       u"xb\r\x07\r"},
      {"a bookmark start between the two moves into the end of the first",
       WPara(WRun(WT("ab"))) + "<w:bookmarkStart w:id=\"0\" w:name=\"m\"/>" + WPara(WRun(WT("cd")) + "<w:bookmarkEnd w:id=\"0\"/>"),
       [](StoryPart* s) { return s->part.RemoveText(2, 3); }, NO_ERROR,
       "<w:p><w:pPr></w:pPr>" + WRun(WT("ab")) + "<w:bookmarkStart w:id=\"0\" w:name=\"m\"/>" + WRun(WT("cd")) +
           "<w:bookmarkEnd w:id=\"0\"/></w:p>",
       u"abcd\r"},
      {"a list paragraph joined with a plain one keeps its list entry",
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr>" + WRun(WT("ab")) + "</w:p>" +
           WPara(WRun(WT("cd"))),
       [](StoryPart* s) { return s->part.RemoveText(1, 4); }, NO_ERROR,
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr>" + WRun(PT("a")) +
           WRun(PT("d")) + "</w:p>",
       u"ad\r"},
      {"an empty paragraph goes whole", "<w:p/>" + WPara(WRun(WT("cd"))),
       [](StoryPart* s) { return s->part.RemoveText(0, 1); }, NO_ERROR, WPara(WRun(WT("cd"))), u"cd\r"},
  };
  RunCases(cases);
}

// Which paragraph's properties a join leaves: a join from inside the first paragraph keeps the
// first one's (list included), a removal from a paragraph's first character takes that paragraph
// whole and leaves the next one's; the joined paragraph ends where the second did, so the second's
// section break stays with it.
TEST(StoryRemoval, JoinedParagraphProperties) {
  // Level and list number are both varied between the two paragraphs, so a join that mixed one
  // paragraph's level with the other's list would show in the bytes.
  const auto listed = [](const char* level, const char* list, const std::string& runs) {
    return std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"") + level + "\"/><w:numId w:val=\"" + list +
           "\"/></w:numPr></w:pPr>" + runs + "</w:p>";
  };
  const auto withProperties = [](const std::string& properties, const std::string& runs) {
    return "<w:p><w:pPr>" + properties + "</w:pPr>" + runs + "</w:p>";
  };
  // The two sections differ in page size and orientation, so the expected XML tells which sectPr
  // survived a join.
  const std::string section1 = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
  const std::string section2 = "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/></w:sectPr>";
  const std::string center = "<w:jc w:val=\"center\"/>";
  // In a w:pPr the tracked change element comes last by the schema, so a section break brought in
  // from the second paragraph has to be inserted before it, not appended.
  const std::string tracked = "<w:pPrChange w:id=\"4\" w:author=\"a\"><w:pPr/></w:pPrChange>";
  // On "ab" and "cd" the units are a b \r c d \r, so [1, 4) takes b, the first mark and c. It
  // starts inside the first paragraph, which is what makes the first one's properties win.
  const auto join = [](StoryPart* s) { return s->part.RemoveText(1, 4); };
  // The pair to compare is [1, 4) and [0, 4) on the same two lists: the first keeps list 1 at
  // level 0, the second leaves d with list 2 at level 2. For section breaks the second paragraph's
  // replaces the first's if it has one; otherwise the first's stays, while center comes from the
  // first in all of these cases.
  const std::vector<EditCase> cases = {
      {"two lists: the first one's list and level stay", listed("0", "1", WRun(WT("ab"))) + listed("2", "2", WRun(WT("cd"))),
       join, NO_ERROR, listed("0", "1", WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
      {"a plain paragraph joined with a list one stays plain",
       withProperties(center, WRun(WT("ab"))) + listed("1", "2", WRun(WT("cd"))), join, NO_ERROR,
       withProperties(center, WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
      {"from the first character the first list paragraph goes whole, the second keeps its list",
       listed("0", "1", WRun(WT("ab"))) + listed("2", "2", WRun(WT("cd"))),
       [](StoryPart* s) { return s->part.RemoveText(0, 4); }, NO_ERROR, listed("2", "2", WRun(PT("d"))), u"d\r"},
      {"an empty list paragraph's mark takes the paragraph, the next keeps its list",
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:p>" +
           listed("2", "2", WRun(WT("cd"))),
       [](StoryPart* s) { return s->part.RemoveText(0, 1); }, NO_ERROR, listed("2", "2", WRun(WT("cd"))), u"cd\r"},
      {"the first one's section break stays when the second has none",
       withProperties(center + section1, WRun(WT("ab"))) + WPara(WRun(WT("cd"))), join, NO_ERROR,
       withProperties(center + section1, WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
      {"the second one's section break goes to the joined paragraph",
       withProperties(center, WRun(WT("ab"))) + withProperties(section2, WRun(WT("cd"))), join, NO_ERROR,
       withProperties(center + section2, WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
      {"with two section breaks the second one's stays",
       withProperties(center + section1, WRun(WT("ab"))) + withProperties(section2, WRun(WT("cd"))), join, NO_ERROR,
       withProperties(center + section2, WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
      {"a section break goes before a tracked property change",
       withProperties(center + tracked, WRun(WT("ab"))) + withProperties(section2, WRun(WT("cd"))), join, NO_ERROR,
       withProperties(center + section2 + tracked, WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
      {"a paragraph without properties takes the second one's section break",
       WPara(WRun(WT("ab"))) + withProperties(section2, WRun(WT("cd"))), join, NO_ERROR,
       withProperties(section2, WRun(PT("a")) + WRun(PT("d"))), u"ad\r"},
  };
  RunCases(cases);
}

// A paragraph mark typed inside a paragraph that ends a section: the paragraph's own mark still ends
// the section, so the section break stays with the second half.
TEST(StoryRemoval, SplitParagraphKeepsItsSectionBreakAtItsMark) {
  const std::string section = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
  const std::u16string mark = u"\r";
  // Builds the edit for a given CP. The inner lambda outlives this call inside the EditCase, so it
  // holds copies of mark and cp rather than references.
  const auto type = [mark](uint32_t cp) {
    return [mark, cp](StoryPart* s) {
      // AddText takes UTF-16 units as uint16_t, hence the cast from char16_t; the count is in
      // units, one for the lone \r.
      return s->part.AddText(cp, reinterpret_cast<const uint16_t*>(mark.data()), 1);
    };
  };
  // Typing at CP 2 copies the alignment to the new first half but leaves the sectPr with the
  // second. If the sectPr was the sole property, the first half is left with an empty pPr. At CP 0
  // nothing is split: a bare empty paragraph goes in front, and the original keeps its pPr and its
  // plain w:t.
  const std::vector<EditCase> cases = {
      {"inside the text", "<w:p><w:pPr><w:jc w:val=\"center\"/>" + section + "</w:pPr>" + WRun(WT("abcd")) + "</w:p>",
       type(2), NO_ERROR,
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + WRun(WT("ab")) + "</w:p><w:p><w:pPr><w:jc w:val=\"center\"/>" +
           section + "</w:pPr>" + WRun(PT("cd")) + "</w:p>",
       u"ab\rcd\r"},
      {"a paragraph with no other properties", "<w:p><w:pPr>" + section + "</w:pPr>" + WRun(WT("abcd")) + "</w:p>",
       type(2), NO_ERROR,
       "<w:p><w:pPr></w:pPr>" + WRun(WT("ab")) + "</w:p><w:p><w:pPr>" + section + "</w:pPr>" + WRun(PT("cd")) + "</w:p>",
       u"ab\rcd\r"},
      {"at the paragraph's start the new paragraph comes before",
       "<w:p><w:pPr>" + section + "</w:pPr>" + WRun(WT("ab")) + "</w:p>", type(0), NO_ERROR,
       "<w:p></w:p><w:p><w:pPr>" + section + "</w:pPr>" + WRun(WT("ab")) + "</w:p>", u"\rab\r"},
  };
  RunCases(cases);
}

TEST(StoryRemoval, FieldsAndSmartTags) {
  // The instruction has no xml:space attribute, so the blanks around PAGE are not counted. The CPs
  // are begin 0, PAGE 1 to 4, separator 5, the result "1" at 6 and end 7, which gives the
  // Unwrap(s, 0, 5, 7) below.
  const std::string complex = WRun("<w:fldChar w:fldCharType=\"begin\"/>") + WRun("<w:instrText> PAGE </w:instrText>") +
                              WRun("<w:fldChar w:fldCharType=\"separate\"/>") + WRun(WT("1")) +
                              WRun("<w:fldChar w:fldCharType=\"end\"/>");
  // An element field still counts three marks: "a" and a hyperlink around "go" read a \x13 \x14 g
  // o \x15 \r. [0, 2) takes the begin at 1 without the end at 5 and is refused with kFieldCut,
  // while [1, 6) holds the field whole and removes it. RemoveSmartTagsFromParagraph needs a CP
  // inside a smart tag: CP 1 also unwraps the separate tag around d, but CP 2 on the c outside
  // leaves the paragraph alone.
  const std::vector<EditCase> cases = {
      {"w:fldSimple loses exactly its tags", WPara(WRun(WT("a")) + "<w:fldSimple w:instr=\" PAGE \">" + WRun(WT("1")) + "</w:fldSimple>"),
       [](StoryPart* s) { return Unwrap(s, 1, 2, 4); }, NO_ERROR, WPara(WRun(WT("a")) + WRun(WT("1"))),
       u"a1\r"},
      {"w:hyperlink loses exactly its tags",
       WPara("<w:hyperlink w:anchor=\"x\">" + WRun(WT("go")) + "</w:hyperlink>"),
       [](StoryPart* s) { return Unwrap(s, 0, 1, 4); }, NO_ERROR, WPara(WRun(WT("go"))), u"go\r"},
      {"a w:fldChar field keeps its result", WPara(complex),
       [](StoryPart* s) { return Unwrap(s, 0, 5, 7); }, NO_ERROR, WPara(WRun(WT("1"))), u"1\r"},
      {"a hyperlink's begin without its end is refused",
       WPara(WRun(WT("a")) + "<w:hyperlink w:anchor=\"x\">" + WRun(WT("go")) + "</w:hyperlink>"),
       [](StoryPart* s) { return s->part.RemoveText(0, 2); }, DXmlDomainPart::kFieldCut,
       WPara(WRun(WT("a")) + "<w:hyperlink w:anchor=\"x\">" + WRun(WT("go")) + "</w:hyperlink>"), u"a\x13\x14go\x15\r"},
      {"a whole hyperlink goes with its tags",
       WPara(WRun(WT("a")) + "<w:hyperlink w:anchor=\"x\">" + WRun(WT("go")) + "</w:hyperlink>" + WRun(WT("b"))),
       [](StoryPart* s) { return s->part.RemoveText(1, 6); }, NO_ERROR, WPara(WRun(WT("a")) + WRun(WT("b"))), u"ab\r"},
      {"white space a text element does not count stays uncounted",
       WPara(WRun("<w:t>  ab cd  </w:t>")), [](StoryPart* s) { return s->part.RemoveText(0, 2); }, NO_ERROR,
       WPara(WRun(PT(" cd"))), u" cd\r"},
      {"smart tags of the paragraph are unwrapped",
       WPara("<w:smartTag w:uri=\"u\" w:element=\"e\"><w:smartTagPr><w:attr w:name=\"n\" w:val=\"v\"/></w:smartTagPr>" +
             WRun(WT("ab")) + "</w:smartTag>" + WRun(WT("c")) + "<w:smartTag w:element=\"f\">" + WRun(WT("d")) + "</w:smartTag>"),
       [](StoryPart* s) { return s->part.RemoveSmartTagsFromParagraph(1); }, NO_ERROR,
       WPara(WRun(WT("ab")) + WRun(WT("c")) + WRun(WT("d"))), u"abcd\r"},
      {"outside a smart tag nothing changes", WPara("<w:smartTag w:element=\"e\">" + WRun(WT("ab")) + "</w:smartTag>" + WRun(WT("c"))),
       [](StoryPart* s) { return s->part.RemoveSmartTagsFromParagraph(2); }, NO_ERROR,
       WPara("<w:smartTag w:element=\"e\">" + WRun(WT("ab")) + "</w:smartTag>" + WRun(WT("c"))), u"abc\r"},
  };
  RunCases(cases);
}

TEST(StoryRemoval, MarkersAroundDeletions) {
  const std::string bookmarkStart = "<w:bookmarkStart w:id=\"1\" w:name=\"w\"/>";
  const std::string bookmarkEnd = "<w:bookmarkEnd w:id=\"1\"/>";
  // In the first three cases the text is "ab cd ef", and [3, 5) takes c and d, whatever runs they
  // are in. A bookmark with both tags inside the range goes. A lone start or end stays, now at CP
  // 3 between the runs left on either side, because its partner elsewhere still needs it. In the
  // last case the markers stand before CP 0: the empty bookmark goes, but the comment range still
  // covers b and keeps its start.
  const std::vector<EditCase> cases = {
      {"a word holding a whole bookmark takes both tags",
       WPara(WRun(PT("ab ")) + bookmarkStart + WRun(WT("cd")) + bookmarkEnd + WRun(PT(" ef"))),
       [](StoryPart* s) { return s->part.RemoveText(3, 5); }, NO_ERROR, WPara(WRun(PT("ab ")) + WRun(PT(" ef"))),
       u"ab  ef\r"},
      {"a word holding only a bookmark's start moves the start to the deletion point",
       WPara(WRun(PT("ab ")) + WRun(WT("c")) + bookmarkStart + WRun(WT("d")) + WRun(PT(" ef")) + bookmarkEnd),
       [](StoryPart* s) { return s->part.RemoveText(3, 5); }, NO_ERROR,
       WPara(WRun(PT("ab ")) + bookmarkStart + WRun(PT(" ef")) + bookmarkEnd), u"ab  ef\r"},
      {"a word holding only a comment range's end keeps the end at the deletion point",
       WPara("<w:commentRangeStart w:id=\"3\"/>" + WRun(PT("ab ")) + WRun(WT("c")) + "<w:commentRangeEnd w:id=\"3\"/>" +
             WRun(WT("d")) + WRun(PT(" ef"))),
       [](StoryPart* s) { return s->part.RemoveText(3, 5); }, NO_ERROR,
       WPara("<w:commentRangeStart w:id=\"3\"/>" + WRun(PT("ab ")) + "<w:commentRangeEnd w:id=\"3\"/>" + WRun(PT(" ef"))),
       u"ab  ef\r"},
      {"the first character of the story sees the markers from the part's start",
       WPara("<w:bookmarkStart w:id=\"2\" w:name=\"top\"/><w:bookmarkEnd w:id=\"2\"/><w:commentRangeStart w:id=\"3\"/>" +
             WRun(WT("ab")) + "<w:commentRangeEnd w:id=\"3\"/>"),
       [](StoryPart* s) { return s->part.RemoveText(0, 1); }, NO_ERROR,
       WPara("<w:commentRangeStart w:id=\"3\"/>" + WRun(PT("b")) + "<w:commentRangeEnd w:id=\"3\"/>"), u"b\r"},
  };
  RunCases(cases);
}

TEST(StoryRemoval, Bookmarks) {
  const std::string name = "a&b<c\"d'e";
  // The escaping the part writes for an attribute value: the ampersand, the less-than sign and the
  // double quote are replaced, while the apostrophe stays as it is.
  const std::string escaped = "a&amp;b&lt;c&quot;d'e";
  // Callers pass plain names and the part escapes them when writing. Lookup compares the unescaped
  // value, so x&apos;y in the XML matches x'y even though the part itself would not write it that
  // way. Adding at [1, 3) splits "abcd" into a, bc and d, and the pieces split off get the
  // preserve form. An empty bookmark at a run boundary splits nothing. An unknown name returns
  // NO_ERROR and leaves the bytes alone.
  const std::vector<EditCase> cases = {
      {"added around text, runs split at both ends", WPara(WRun(WT("abcd"))),
       [name](StoryPart* s) { return s->part.AddBookmark(1, 3, name.c_str(), "7"); }, NO_ERROR,
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"" + escaped + "\"/>" + WRun(PT("bc")) +
             "<w:bookmarkEnd w:id=\"7\"/>" + WRun(PT("d"))),
       u"abcd\r"},
      {"an empty bookmark", WPara(WRun(WT("ab")) + WRun(WT("cd"))),
       [](StoryPart* s) { return s->part.AddBookmark(2, 2, "e", "1"); }, NO_ERROR,
       WPara(WRun(WT("ab")) + "<w:bookmarkStart w:id=\"1\" w:name=\"e\"/><w:bookmarkEnd w:id=\"1\"/>" + WRun(WT("cd"))),
       u"abcd\r"},
      {"renaming rewrites only the start tag",
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"" + escaped + "\"/>" + WRun(WT("b")) +
             "<w:bookmarkEnd w:id=\"7\"/>"),
       [name](StoryPart* s) { return s->part.RenameBookmark(1, 2, name.c_str(), "new\"<"); }, NO_ERROR,
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"new&quot;&lt;\"/>" + WRun(WT("b")) +
             "<w:bookmarkEnd w:id=\"7\"/>"),
       u"ab\r"},
      {"deleting removes both tags",
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"" + escaped + "\"/>" + WRun(WT("b")) +
             "<w:bookmarkEnd w:id=\"7\"/>"),
       [name](StoryPart* s) { return s->part.DeleteBookmark(1, 2, name.c_str()); }, NO_ERROR,
       WPara(WRun(WT("a")) + WRun(WT("b"))), u"ab\r"},
      {"a name another writer escaped otherwise is still found",
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"x&apos;y\"/>" + WRun(WT("b")) + "<w:bookmarkEnd w:id=\"7\"/>"),
       [](StoryPart* s) { return s->part.DeleteBookmark(1, 2, "x'y"); }, NO_ERROR, WPara(WRun(WT("a")) + WRun(WT("b"))),
       u"ab\r"},
      {"an unknown name changes nothing",
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"k\"/>" + WRun(WT("b")) + "<w:bookmarkEnd w:id=\"7\"/>"),
       [](StoryPart* s) { return s->part.DeleteBookmark(1, 2, "a&amp;"); }, NO_ERROR,
       WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"k\"/>" + WRun(WT("b")) + "<w:bookmarkEnd w:id=\"7\"/>"),
       u"ab\r"},
  };
  RunCases(cases);
}

TEST(StoryRemoval, BookmarkLookups) {
  const std::string xml = Body(WPara(WRun(WT("a")) + "<w:bookmarkStart w:id=\"7\" w:name=\"q&quot;&amp;\"/>" + WRun(WT("b")) +
                                     "<w:bookmarkEnd w:id=\"7\"/>"));
  StoryPart story(xml);
  ASSERT_EQ(story.scanned, NO_ERROR);
  char* id = nullptr;
  ASSERT_EQ(story.part.GetBookmarkID(1, "q\"&", &id), NO_ERROR);
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(id, "7");
  // The id comes back as an allocated C string that the caller owns and releases with free.
  std::free(id);
  // Cleared so that the null check after the next lookup does not see the pointer just freed.
  id = nullptr;
  // The name q" is just the beginning of the stored q"&, so this shows that names are matched
  // whole. A miss is not an error: the status is NO_ERROR and the id stays null.
  EXPECT_EQ(story.part.GetBookmarkID(1, "q\"", &id), NO_ERROR);
  EXPECT_EQ(id, nullptr);
  // Nonzero and all different, so an output the call failed to set, or set in the wrong place,
  // does not pass for a real offset or length.
  uint32_t startOffset = 1, startLength = 2, endOffset = 3, endLength = 4;
  ASSERT_EQ(story.part.FindBookmarkFloaters(1, 2, "q\"&", &startOffset, &startLength, &endOffset, &endLength), NO_ERROR);
  // The outputs are byte offsets and lengths in the part's XML. No edit has been made, so they can
  // be checked directly against the input string, and the length must cover the whole tag
  // including its closing bracket.
  EXPECT_EQ(xml.compare(startOffset, startLength, "<w:bookmarkStart w:id=\"7\" w:name=\"q&quot;&amp;\"/>"), 0);
  EXPECT_EQ(xml.compare(endOffset, endLength, "<w:bookmarkEnd w:id=\"7\"/>"), 0);
  // Not found: the outputs stay.
  startOffset = 1;
  // The bookmark starts at CP 1, so asking from CP 0 misses it even though the range 0 to 2
  // contains it: the begin has to match exactly. The call also shows that outputs which are not
  // wanted may be null.
  ASSERT_EQ(story.part.FindBookmarkFloaters(0, 2, "q\"&", &startOffset, nullptr, nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(startOffset, 1u);
}

}  // namespace removal
}  // namespace story_test
