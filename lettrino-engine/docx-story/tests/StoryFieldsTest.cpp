// Fields, symbols, positioned tabs and pictures of a story: instruction parsing, the elements behind
// field begins, w:sym, w:ptab and picture characters, and their relationship targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/model/tests/support/FakeFib.h"
#include "package/tests/PartFile.h"
#include "platform/core/VString.h"

namespace story_test {

using lettrino::DFieldInfo;
using lettrino::DXmlDomainPart;
using lettrino::GraphicType;

namespace {

// Three output bytes for each stored byte, plus eight spare, leave room for the UTF-8 form and its
// terminating zero. An empty string returns before GetString is called, so a failed conversion
// shows up only for texts that hold something.
std::string Utf8(const VString& text) {
  std::string out(text.GetNumBytes() * 3 + 8, '\0');
  if (text.GetNumBytes() == 0) return std::string();
  EXPECT_EQ(text.GetString(&out[0], static_cast<unsigned>(out.size()), VString::kEncodingUTF8), NO_ERROR);
  // GetString fills a buffer larger than the text, so the result is cut at the first zero. A text
  // with a zero character inside would compare as its front part only.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Targets are resolved against "word/", the folder the fixture loads this part with: rId7 gives
// word/media/image1.png, rId9 climbs one level to media/shared.png, rId10 starts at the package
// root, and rId11 climbs above the root and has no path. rId8 repeats rId7's target and differs
// only in being external. The tests use rId40 and rId99 as unknown ids, so neither may be added
// here.
const char kRels[] =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId5\" Type=\"t/hyperlink\" Target=\"http://example.com/a?b=1&amp;c=2\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId7\" Type=\"t/image\" Target=\"media/image1.png\"/>"
    "<Relationship Id=\"rId8\" Type=\"t/image\" Target=\"media/image1.png\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId9\" Type=\"t/image\" Target=\"../media/shared.png\"/>"
    "<Relationship Id=\"rId10\" Type=\"t/image\" Target=\"/word/media/rooted.jpeg\"/>"
    "<Relationship Id=\"rId11\" Type=\"t/image\" Target=\"../../outside.png\"/>"
    "</Relationships>";

// The symbol test relies on a font named "Unknown" not being listed: its lookup has to fall back
// to the default font index.
const char kFonts[] =
    "<?xml version=\"1.0\"?><w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:font w:name=\"Wingdings\"><w:family w:val=\"auto\"/></w:font><w:font w:name=\"Symbol\"/></w:fonts>";

// A story of the given body content, with the relationships and fonts parts beside it.
struct SourcedStory {
  // The stream owners are declared before the parts loaded from them, and members are destroyed in
  // reverse order, so the streams outlive both parts.
  StoryPart story;
  officina::test::PartFile relsFile{kRels};
  officina::test::PartFile fontsFile{kFonts};
  lettrino::DXmlRelationshipPart rels;
  lettrino::DXmlFontsPart fonts;
  // The story is scanned while it is constructed, before the relationships and fonts exist; they
  // are handed over afterwards and matter only when a field, symbol or picture is asked for. Both
  // loads borrow the story's own params, with partStream pointed at one file at a time, so each
  // Load must directly follow its assignment.
  explicit SourcedStory(const std::string& body) : story(Body(body)) {
    story.params.partStream = &relsFile.stream;
    EXPECT_EQ(rels.Load(&story.params, "word/", lettrino::DXmlRelationshipPart::kMainKind), NO_ERROR);
    story.params.partStream = &fontsFile.stream;
    EXPECT_EQ(fonts.Load(&story.params, nullptr, nullptr), NO_ERROR);
    story.params.partStream = nullptr;
    story.part.SetPackageSources(&fonts, &rels);
    EXPECT_EQ(story.scanned, NO_ERROR);
  }
  // A destructor's body runs before any member is destroyed, so both parts are unloaded while
  // their streams and the story still exist.
  ~SourcedStory() {
    rels.UnLoad(true);
    fonts.UnLoad(true);
  }
};

}  // namespace

// Calls the parser directly, with no story behind it. The first word picks the type and is matched
// by case, so "hyperlink" gives kNone. A \l switch turns a HYPERLINK from external into internal.
// Types without a target, such as TOC and DATE, leave the caller's text alone.
TEST(StoryFields, InstructionTable) {
  struct Case {
    const char* instruction;
    DFieldInfo::FieldType type;
    const char* text;  // "keep": left as it was
  };
  const std::vector<Case> cases = {
      {" HYPERLINK \\l \"Intro\" ", DFieldInfo::kInternalHyperlink, "Intro"},
      {"HYPERLINK \"http://a b\"", DFieldInfo::kExternalHyperlink, "\"http://a"},
      {" PAGEREF _Ref123 \\h ", DFieldInfo::kPageReference, "_Ref123"},
      {" TOC \\o \"1-3\" \\h \\z \\u ", DFieldInfo::kTableOfContents, "keep"},
      {" DATE \\@ \"d MMMM yyyy\" ", DFieldInfo::kNone, "keep"},
      {"HYPERLINK \"http://x.org/\"", DFieldInfo::kExternalHyperlink, "http://x.org/"},
      {"PAGEREF mark", DFieldInfo::kPageReference, "mark"},
      {"HYPERLINK\t\"tab\"\r\n", DFieldInfo::kExternalHyperlink, "tab"},
      {"HYPERLINK \"\" \"second\"", DFieldInfo::kExternalHyperlink, "second"},
      {"HYPERLINK \\o \"tip\" http://plain", DFieldInfo::kExternalHyperlink, "tip"},
      {"HYPERLINK \\m \\l Intro", DFieldInfo::kInternalHyperlink, "Intro"},
      {"HYPERLINK \\l", DFieldInfo::kInternalHyperlink, "keep"},
      {"HYPERLINK \"", DFieldInfo::kExternalHyperlink, "\""},
      {"hyperlink \"x\"", DFieldInfo::kNone, "keep"},
      {"   ", DFieldInfo::kNone, "keep"},
      {"", DFieldInfo::kNone, "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instruction);
    VString text;
    // Starting from "keep" separates a text that was left alone from one that was set to empty.
    ASSERT_EQ(text.SetString("keep", 4, VString::kEncodingUTF8), NO_ERROR);
    // The start value differs from kNone, so the rows that expect kNone pass only if the parser
    // writes the type.
    DFieldInfo::FieldType type = DFieldInfo::kTableOfContents;
    // The length is passed separately and counts no terminator; an empty instruction is length 0
    // and still returns NO_ERROR.
    EXPECT_EQ(DXmlDomainPart::ParseInstrText(c.instruction, static_cast<uint32_t>(std::strlen(c.instruction)), &type, &text),
              NO_ERROR);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(Utf8(text), c.text);
  }
}

// Goes through a scanned story: each case is one paragraph, and GetFieldInformation has to find
// the instruction or the hyperlink target from the CP of the field begin alone.
TEST(StoryFields, FieldsOfAStory) {
  // Builds a whole complex field in one paragraph: begin, instruction, separator, the result
  // "shown", end. The instruction goes into XML unescaped, so callers must write &amp; themselves.
  auto complex = [](const std::string& instructions, bool nested) {
    std::string runs = WRun("<w:fldChar w:fldCharType=\"begin\"/>");
    runs += WRun("<w:instrText xml:space=\"preserve\">" + instructions + "</w:instrText>");
    // The nested field brings its own begin, separator and end between two instruction runs of the
    // outer one. The outer field must not take these for its own and still has to answer PAGEREF
    // with Target.
    if (nested)
      runs += WRun("<w:fldChar w:fldCharType=\"begin\"/>") + WRun("<w:instrText> SEQ x </w:instrText>") +
              WRun("<w:fldChar w:fldCharType=\"separate\"/>") + WRun(WT("1")) + WRun("<w:fldChar w:fldCharType=\"end\"/>") +
              WRun("<w:instrText xml:space=\"preserve\"> \\h </w:instrText>");
    runs += WRun("<w:fldChar w:fldCharType=\"separate\"/>") + WRun(WT("shown")) + WRun("<w:fldChar w:fldCharType=\"end\"/>");
    return WPara(runs);
  };
  // Paragraph by paragraph: each field begin is the paragraph's first character.
  struct Case {
    const char* name;
    std::string paragraph;
    DFieldInfo::FieldType type;
    // The text starts out empty in this test, so "" stands both for a text that was not touched
    // and for one that was cleared.
    const char* text;
  };
  // Order matters at both ends. The checks after the loop count back from the end of the first
  // paragraph and expect its result text, field end and mark there. The last case never closes its
  // field, so a paragraph placed after it would follow an open field. Where a hyperlink has both
  // w:anchor and r:id, the anchor wins and the link is internal.
  const std::vector<Case> cases = {
      {"complex internal hyperlink over two instruction runs",
       WPara(WRun("<w:fldChar w:fldCharType=\"begin\"><w:ffData/></w:fldChar>") + WRun("<w:instrText> HYPERLINK \\l </w:instrText>") +
             WRun("<w:instrText>\"Intro\"</w:instrText>") + WRun("<w:fldChar w:fldCharType=\"separate\"/>") +
             WRun(WT("Intro")) + WRun("<w:fldChar w:fldCharType=\"end\"/>")),
       DFieldInfo::kInternalHyperlink, "Intro"},
      {"nested field inside the instruction", complex(" PAGEREF Target ", true), DFieldInfo::kPageReference, "Target"},
      {"field without separator", WPara(WRun("<w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGEREF p</w:instrText>"
                                             "<w:fldChar w:fldCharType=\"end\"/>")),
       DFieldInfo::kPageReference, "p"},
      {"references decoded", complex("HYPERLINK \"http://a?x=1&amp;y=2\"", false), DFieldInfo::kExternalHyperlink,
       "http://a?x=1&y=2"},
      {"no instruction", complex("", false), DFieldInfo::kNone, ""},
      {"date", complex(" DATE ", false), DFieldInfo::kNone, ""},
      {"simple field", WPara("<w:fldSimple w:instr=\" PAGEREF Mark \\h \">" + WRun(WT("3")) + "</w:fldSimple>"),
       DFieldInfo::kPageReference, "Mark"},
      {"simple field without instruction", WPara("<w:fldSimple>" + WRun(WT("3")) + "</w:fldSimple>"), DFieldInfo::kNone, ""},
      {"hyperlink to a bookmark", WPara("<w:hyperlink w:anchor=\"Intro\" r:id=\"rId5\">" + WRun(WT("x")) + "</w:hyperlink>"),
       DFieldInfo::kInternalHyperlink, "Intro"},
      {"hyperlink through its relationship",
       WPara("<w:hyperlink r:id=\"rId5\" w:history=\"1\">" + WRun(WT("x")) + "</w:hyperlink>"),
       DFieldInfo::kExternalHyperlink, "http://example.com/a?b=1&c=2"},
      {"hyperlink of an unknown relationship", WPara("<w:hyperlink r:id=\"rId99\">" + WRun(WT("x")) + "</w:hyperlink>"),
       DFieldInfo::kNone, ""},
      {"hyperlink without target", WPara("<w:hyperlink>" + WRun(WT("x")) + "</w:hyperlink>"), DFieldInfo::kNone, ""},
      {"field the part ends in", WPara(WRun("<w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGEREF last</w:instrText>")),
       DFieldInfo::kPageReference, "last"},
  };
  std::string body;
  for (const Case& c : cases) body += c.paragraph;
  SourcedStory sourced(body);
  const std::vector<uint32_t> ends = sourced.story.Ends();
  ASSERT_EQ(ends.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Ends() gives the CP just after each paragraph mark, which is also where the next paragraph
    // starts.
    const uint32_t cp = i == 0 ? 0 : ends[i - 1];
    // Simple fields and w:hyperlink elements have no w:fldChar, yet they too must show the field
    // begin character 0x13 in the story text.
    ASSERT_EQ(StoryPart::Text(&sourced.story.part, cp, 1), u"\x13");
    DFieldInfo::FieldType type = DFieldInfo::kTableOfContents;
    VString text;
    EXPECT_EQ(sourced.story.part.GetFieldInformation(cp, &type, &text), NO_ERROR);
    EXPECT_EQ(type, cases[i].type);
    EXPECT_EQ(Utf8(text), cases[i].text);
  }
  // Characters that are no field begin (a field end, text), and a CP beyond the story.
  for (uint32_t cp : {ends[0] - 2, ends[0] - 3, ends[0] - 1}) {
    // Counting back from the end of the first paragraph, 1 is its mark, 2 the field end and 3 the
    // last letter of "Intro". Each is a valid CP, so the call succeeds and writes kNone; a null
    // text pointer is accepted.
    DFieldInfo::FieldType type = DFieldInfo::kTableOfContents;
    EXPECT_EQ(sourced.story.part.GetFieldInformation(cp, &type, nullptr), NO_ERROR) << cp;
    EXPECT_EQ(type, DFieldInfo::kNone) << cp;
  }
  DFieldInfo::FieldType type = DFieldInfo::kTableOfContents;
  // A CP outside the story is an error, unlike a character that is merely no field begin.
  EXPECT_NE(sourced.story.part.GetFieldInformation(ends.back() + 5, &type, nullptr), NO_ERROR);
}

TEST(StoryFields, SymbolsAndPositionedTabs) {
  // CPs: the four symbols are 0-3, "a" is 4, the six tabs are 5-10 and the mark is 11. Both tables
  // below depend on these positions.
  const std::string body =
      WPara(WRun("<w:sym w:font=\"Wingdings\" w:char=\"F0A7\"/><w:sym w:char=\"f0e0\" w:font=\"Symbol\"/>"
                 "<w:sym w:font=\"Unknown\" w:char=\"0041\"/><w:sym/>") +
            WRun(WT("a")) +
            WRun("<w:ptab w:relativeTo=\"margin\" w:alignment=\"center\" w:leader=\"dot\"/>"
                 "<w:ptab w:alignment=\"right\" w:leader=\"middleDot\"/><w:ptab w:alignment=\"left\" w:leader=\"none\"/>"
                 "<w:ptab w:leader=\"underscore\"/><w:ptab w:alignment=\"center\" w:leader=\"hyphen\"/>"
                 "<w:ptab w:leader=\"heavy\"/>"));
  SourcedStory sourced(body);
  // The literal is split before "a" because a hex escape takes every hex digit that follows it:
  // "\x18a" would be a single character.
  ASSERT_EQ(sourced.story.Text(), u"\x18\x18\x18\x18" u"a\x19\x19\x19\x19\x19\x19\r");
  struct Symbol {
    uint32_t cp;
    int character;  // -1: not set
    uint32_t font;
  };
  const uint32_t wingdings = sourced.fonts.FindFont("Wingdings");
  const uint32_t symbol = sourced.fonts.FindFont("Symbol");
  ASSERT_NE(wingdings, lettrino::DXmlFontsPart::kNotFound);
  // Codes from F000 up lose that offset: F0A7 gives A7 and f0e0 gives E0, whatever the letter case
  // or the order of the attributes, while 0041 stays 41. A font outside the table gives the
  // default index. A w:sym without attributes and the plain letter at CP 4 both succeed and leave
  // the outputs as they were.
  const std::vector<Symbol> symbols = {{0, 0xA7, wingdings},
                                       {1, 0xE0, symbol},
                                       {2, 0x41, sourced.fonts.GetDefaultFontIndex()},
                                       {3, -1, 999},
                                       {4, -1, 999}};
  for (const Symbol& s : symbols) {
    SCOPED_TRACE(s.cp);
    VString character;
    uint32_t font = 999;
    ASSERT_EQ(sourced.story.part.GetSymbolInfo(s.cp, &character, &font), NO_ERROR);
    EXPECT_EQ(font, s.font);
    if (s.character < 0) {
      EXPECT_EQ(character.GetNumBytes(), 0u);
      continue;
    }
    // The array starts zeroed and has room for more than one unit, so a zero in units[1] shows
    // that the symbol is exactly one UTF-16 unit.
    unsigned short units[4] = {};
    ASSERT_EQ(character.GetString(units, 4, VString::kEncodingUTF16LE), NO_ERROR);
    EXPECT_EQ(units[0], s.character);
    EXPECT_EQ(units[1], 0);
  }
  // Columns are CP, alignment and leader. Left or no alignment is 0, center 1, right 2. Leaders
  // are none 0, dot 1, hyphen 2, underscore 3 and middleDot 5; "heavy" falls back to 0. The last
  // row is the letter "a", which is no tab and gives zeros.
  const uint32_t tabs[][3] = {{5, 1, 1}, {6, 2, 5}, {7, 0, 0}, {8, 0, 3}, {9, 1, 2}, {10, 0, 0}, {4, 0, 0}};
  for (const auto& t : tabs) {
    SCOPED_TRACE(t[0]);
    // 9 is not an expected value, so the zeros in the table have to be written by the call.
    uint32_t alignment = 9, leader = 9;
    ASSERT_EQ(sourced.story.part.GetAbsolutelyPositionedTabInfo(t[0], &alignment, &leader), NO_ERROR);
    EXPECT_EQ(alignment, t[1]);
    EXPECT_EQ(leader, t[2]);
  }
}

TEST(StoryFields, PictureTable) {
  auto pict = [](const std::string& style, const std::string& inside) {
    return "<w:pict><v:shape style=\"" + style + "\">" + inside + "</v:shape></w:pict>";
  };
  // The two sizes differ on purpose: wp:extent is 1 by 1, and the expected result comes from
  // a:ext. That size is in EMUs, 635 to a twip, so 914400 by 457200 becomes 1440 by 720.
  auto drawing = [](const std::string& inside) {
    return "<w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>" +
           inside + "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"457200\"/>"
                    "</a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
  };
  struct Case {
    const char* name;
    std::string element;
    // The character the scan leaves in the story: 1 for an element with one usable picture, 8 for
    // a text box, 15 for the other drawings.
    uint16_t value;
    // 8 when the picture states a size, even one that converts to 0 as with cm and px; 0 for a
    // picture without a style and for characters that are no picture.
    uint32_t kind;
    int32_t width, height;
    const char* path;  // null: none
  };
  // Style sizes become twips: 1.5in is 1.5 * 1440 = 2160 and 10pt is 10 * 20 = 200. External,
  // unknown and out-of-package targets lose only the path and keep kind and size. In the
  // alternative-contents cases the choice and the fallback differ in both size and path, so the
  // result tells which branch was read: "wps" takes the choice, "wpg" the fallback.
  const std::vector<Case> cases = {
      {"VML picture sized by its style", pict("width:72pt;height:36pt", "<v:imagedata r:id=\"rId7\" o:title=\"\"/>"), 1, 8,
       1440, 720, "word/media/image1.png"},
      {"drawing sized by a:ext", drawing("<a:blip r:embed=\"rId7\"><a:extLst><a:ext uri=\"x\"/></a:extLst></a:blip>"), 1, 8,
       1440, 720, "word/media/image1.png"},
      {"two v:imagedata", pict("width:72pt;height:36pt", "<v:imagedata r:id=\"rId7\"/><v:imagedata r:id=\"rId7\"/>"), 15,
       0, 0, 0, nullptr},
      {"drawing without a:blip", "<w:drawing><wp:anchor><a:graphic><wps:wsp><wps:spPr><a:xfrm><a:ext cx=\"635\" cy=\"635\"/>"
                                 "</a:xfrm></wps:spPr></wps:wsp></a:graphic></wp:anchor></w:drawing>",
       15, 0, 0, 0, nullptr},
      {"VML text box", pict("width:1in", "<v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>"), 8, 0, 0, 0,
       nullptr},
      {"inches with spaces around", pict("position:absolute; width: 1.5in ;height:0.25in", "<v:imagedata r:id=\"rId9\"/>"),
       1, 8, 2160, 360, "media/shared.png"},
      {"other units give 0", pict("width:2cm;height:10px", "<v:imagedata r:id=\"rId10\"/>"), 1, 8, 0, 0,
       "word/media/rooted.jpeg"},
      {"picture without style", "<w:pict><v:shape><v:imagedata r:id=\"rId7\"/></v:shape></w:pict>", 1, 0, 0, 0,
       "word/media/image1.png"},
      {"external picture", drawing("<a:blip r:link=\"rId8\" r:embed=\"rId8\"/>"), 1, 8, 1440, 720, nullptr},
      {"target above the package root", drawing("<a:blip r:embed=\"rId11\"/>"), 1, 8, 1440, 720, nullptr},
      {"unknown relationship", drawing("<a:blip r:embed=\"rId40\"/>"), 1, 8, 1440, 720, nullptr},
      {"object with its VML picture", "<w:object><v:shape style=\"width:10pt;height:5pt\"><v:imagedata r:id=\"rId7\"/>"
                                      "</v:shape><o:OLEObject r:id=\"rId5\"/></w:object>",
       1, 8, 200, 100, "word/media/image1.png"},
      {"alternative contents: the choice that requires text-box shapes",
       "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + drawing("<a:blip r:embed=\"rId7\"/>") +
           "</mc:Choice><mc:Fallback>" + pict("width:1.5in;height:0.25in", "<v:imagedata r:id=\"rId9\"/>") +
           "</mc:Fallback></mc:AlternateContent>",
       1, 8, 1440, 720, "word/media/image1.png"},
      {"alternative contents: the fallback of a choice that requires groups",
       "<mc:AlternateContent><mc:Choice Requires=\"wpg\">" + drawing("<a:blip r:embed=\"rId7\"/>") +
           "</mc:Choice><mc:Fallback>" + pict("width:1.5in;height:0.25in", "<v:imagedata r:id=\"rId9\"/>") +
           "</mc:Fallback></mc:AlternateContent>",
       1, 8, 2160, 360, "media/shared.png"},
      {"alternative contents without a picture element", "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:t>x</w:t>"
                                                          "</mc:Choice></mc:AlternateContent>",
       15, 0, 0, 0, nullptr},
      {"text-box shape", "<w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent><w:p/>"
                         "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>",
       8, 0, 0, 0, nullptr},
      {"picture in a picture element of the same name",
       "<w:pict><w:pict></w:pict><v:shape><v:imagedata r:id=\"rId7\"/></v:shape></w:pict>", 1, 0, 0, 0,
       "word/media/image1.png"},
  };
  std::string runs;
  for (const Case& c : cases) runs += WRun(c.element);
  SourcedStory sourced(WPara(runs));
  // One character per element plus the paragraph mark. This lets a CP serve as the case index
  // below, and shows that paragraphs inside text boxes add nothing to the main story.
  ASSERT_EQ(sourced.story.Length(), cases.size() + 1);
  for (uint32_t cp = 0; cp < cases.size(); ++cp) {
    const Case& c = cases[cp];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoryPart::Text(&sourced.story.part, cp, 1), std::u16string(1, static_cast<char16_t>(c.value)));
    // The struct and the path start with junk, including non-null pointers that must not be
    // followed, so every field has to be overwritten, also for characters that are no picture.
    GraphicType graphic{7, 7, 7, 7, reinterpret_cast<IBrmStream*>(&sourced)};
    char* path = reinterpret_cast<char*>(&graphic);
    // This has to be an ASSERT: on failure the test leaves before the junk path could be read or
    // freed.
    ASSERT_EQ(sourced.story.part.GetGraphic(cp, &graphic, &path), NO_ERROR);
    EXPECT_EQ(graphic.location, 0u);
    EXPECT_EQ(graphic.stream, nullptr);
    EXPECT_EQ(graphic.kind, c.kind);
    EXPECT_EQ(graphic.width, c.width);
    EXPECT_EQ(graphic.height, c.height);
    // A std::string cannot be built from a null pointer, so "(none)" takes its place on both
    // sides.
    EXPECT_EQ(path == nullptr ? std::string("(none)") : std::string(path), c.path == nullptr ? "(none)" : c.path);
    // The path is the caller's to free with free(), which accepts null.
    std::free(path);
  }
  // The paragraph mark is no picture.
  GraphicType graphic{};
  char* path = nullptr;
  // The CP after the last element is the mark: the call succeeds, with kind 0 and no path.
  ASSERT_EQ(sourced.story.part.GetGraphic(static_cast<uint32_t>(cases.size()), &graphic, &path), NO_ERROR);
  EXPECT_EQ(graphic.kind, 0u);
  EXPECT_EQ(path, nullptr);
}

TEST(StoryFields, PicturesWithoutSources) {
  // Without a relationships part a picture keeps its size and has no path.
  StoryPart story(Body(WPara(WRun("<w:pict><v:shape style=\"width:72pt;height:36pt\"><v:imagedata r:id=\"rId7\"/>"
                                  "</v:shape></w:pict>"))));
  ASSERT_EQ(story.scanned, NO_ERROR);
  GraphicType graphic{};
  char* path = nullptr;
  ASSERT_EQ(story.part.GetGraphic(0, &graphic, &path), NO_ERROR);
  EXPECT_EQ(graphic.width, 1440);
  EXPECT_EQ(path, nullptr);
  // The graphic is a required output; a null one is refused even when the path pointer is valid.
  EXPECT_EQ(story.part.GetGraphic(0, nullptr, &path), generalErrInvalidParameter);
}

TEST(StoryFields, TextBoxWithoutTextContent) {
  // A VML text box of other content takes an empty range of the text boxes story.
  const std::string box = "<w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent>"
                          "</v:textbox></v:shape></w:pict>";
  // The false argument holds back the scan that the constructor otherwise runs, so the fib can be
  // put in place before ParseFile.
  StoryPart story(Body(WPara(WRun("<w:pict><v:shape><v:textbox><div>html</div></v:textbox></v:shape></w:pict>") +
                             WRun(box))),
                  false);
  lettrino::test::FakeFib fib;
  story.objects.fib = &fib;
  ASSERT_EQ(story.part.ParseFile(&story.objects, &story.finished), NO_ERROR);
  ASSERT_EQ(story.Text(), u"\x08\x08\r");
  // Two text-box characters and the mark make 3, matching the text checked above. The length is
  // set before ParseTextboxes runs, and the text boxes story begins at this CP.
  fib.lengths[lettrino::kDomainMain] = 3;
  lettrino::DRangePlex boxes;
  ASSERT_EQ(boxes.LoadStored(109, nullptr, 0), NO_ERROR);
  ASSERT_EQ(story.part.ParseTextboxes(&story.objects, &boxes), NO_ERROR);
  ASSERT_EQ(boxes.GetCount(), 3u);
  uint32_t first = 0, end = 0;
  ASSERT_EQ(boxes.GetRangeByIndex(0, &first, &end, nullptr), NO_ERROR);
  // The box with other content keeps its entry with nothing in it. Without that entry the second
  // box would move to index 0 and no longer match the second 0x08 character.
  EXPECT_EQ(first, end);
  ASSERT_EQ(boxes.GetRangeByIndex(1, &first, &end, nullptr), NO_ERROR);
  // "in" and its paragraph mark.
  EXPECT_EQ(end - first, 3u);
  // Story CPs of the text boxes story, which follows the main story.
  EXPECT_EQ(StoryPart::Text(&story.part, 3 + first, 3), u"in\r");
}

TEST(StoryFields, PropertiesAndLengths) {
  struct Length {
    const char* text;
    int32_t twips;
  };
  // A point is 20 twips and an inch 1440: 36.75pt gives 735, 0.05in gives 72. Only lower-case "pt"
  // and "in" count. Another unit, no digits, a second decimal point or a value too large for 32
  // bits gives 0 with NO_ERROR, so a caller cannot tell these from a real zero.
  const std::vector<Length> lengths = {{"72pt", 1440},   {"1in", 1440},  {"0.5in", 720}, {"36.75pt", 735}, {"-3pt", -60},
                                       {"0.05in", 72},   {"pt", 0},      {"5pt", 100},   {"12px", 0},      {"abcpt", 0},
                                       {"1.2.3pt", 0},   {"", 0},        {"in", 0},      {".5in", 720},    {"7PT", 0},
                                       {"99999999999pt", 0}};
  for (const Length& l : lengths) {
    // 77 is no expected result, so the rows that expect 0 pass only if it is written.
    int32_t twips = 77;
    EXPECT_EQ(DXmlDomainPart::ConvertToTWIP(l.text, &twips), NO_ERROR) << l.text;
    EXPECT_EQ(twips, l.twips) << l.text;
  }
  struct Style {
    const char* text;
    std::vector<std::string> names, values;
  };
  // Entries split at semicolons, then at their first colon, so "d:e:f" is d with the value "e:f".
  // Entries that are empty or have no colon are dropped, while "x:" stays with an empty value.
  // Spaces are kept as they stand, so names and values may still need trimming.
  const std::vector<Style> styles = {
      {"width:72pt;height:36pt", {"width", "height"}, {"72pt", "36pt"}},
      {"a : b;;c;d:e:f;", {"a ", "d"}, {" b", "e:f"}},
      {"", {}, {}},
      {"x:", {"x"}, {""}},
  };
  for (const Style& s : styles) {
    // The two vectors run in parallel: the value at an index belongs to the name at the same
    // index.
    DVector<char*> names, values;
    ASSERT_EQ(DXmlDomainPart::ParseProperty(s.text, static_cast<uint32_t>(std::strlen(s.text)), &names, &values), NO_ERROR);
    std::vector<std::string> gotNames, gotValues;
    // The strings are allocated for the caller. The comma operator makes sure each is copied into
    // the std::string before it is freed.
    for (unsigned i = 0; i < names.GetCount(); ++i) gotNames.push_back(names[i]), std::free(names[i]);
    for (unsigned i = 0; i < values.GetCount(); ++i) gotValues.push_back(values[i]), std::free(values[i]);
    EXPECT_EQ(gotNames, s.names) << s.text;
    EXPECT_EQ(gotValues, s.values) << s.text;
  }
}

}  // namespace story_test
