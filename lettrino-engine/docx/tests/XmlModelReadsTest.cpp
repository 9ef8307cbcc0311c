// The read accessors of the .docx model over small packages written here: note and comment reference
// texts, ranges and offsets, text boxes, styles and fonts, list levels, field information, pictures
// read through a window of the package, and the story range of the main text.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/IListManager.h"
#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/docx/tests/XmlModelReads.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace xml_model_reads {

using lettrino::DomainType;
using word_package_test::Members;
using word_package_test::Rel;

// Starts with a space because Part() puts it straight after the root element's name. A prefix used
// by one of the builders below must be declared here, or the XML isn't namespace-well-formed.
constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";

// The content goes in as it stands, without escaping, so callers write entities themselves. The
// properties come before the runs, where WordprocessingML wants them, and w:pPr is left out when
// there are none.
std::string Para(const std::string& content, const std::string& properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + content + "</w:p>";
}
std::string Run(const std::string& content) { return "<w:r>" + content + "</w:r>"; }
std::string Text(const std::string& text) { return Run("<w:t xml:space=\"preserve\">" + text + "</w:t>"); }
// The element name selects the kind of reference. The id must match a Note() of the corresponding
// part, since the id is what ties the two together.
std::string Reference(const char* element, int id) {
  return Run("<w:" + std::string(element) + " w:id=\"" + std::to_string(id) + "\"/>");
}
// The instruction stands inside an attribute, so quotes within it must be written as &quot;, as
// the TOC and HYPERLINK fields of MainDocument() do.
std::string Field(const std::string& instruction, const std::string& result) {
  return "<w:fldSimple w:instr=\"" + instruction + "\">" + Text(result) + "</w:fldSimple>";
}
// The size asked for goes into a:ext, in EMU, while wp:extent is fixed at 1 by 1. A model that
// took the size from wp:extent would therefore fail the picture test.
std::string Drawing(const char* relationship, long cx, long cy) {
  return Run("<w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
             "<a:blip r:embed=\"" + std::string(relationship) + "\"/></pic:blipFill><pic:spPr><a:xfrm>"
             "<a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm></pic:spPr>"
             "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>");
}
// Here the size comes from the CSS-like style attribute: 72pt by 36pt is one inch by half an inch,
// the same as the stored drawing's 914400 by 457200 EMU.
std::string VmlPicture(const char* relationship, const char* style) {
  return Run("<w:pict><v:shape style=\"" + std::string(style) + "\"><v:imagedata r:id=\"" + relationship +
             "\"/></v:shape></w:pict>");
}
// The box holds a single paragraph, so its text in the text box story ends with one paragraph
// mark.
std::string TextBox(const std::string& text) {
  return Run("<w:pict><v:shape><v:textbox><w:txbxContent>" + Para(Text(text)) +
             "</w:txbxContent></v:textbox></v:shape></w:pict>");
}
// Serves footnotes, endnotes and comments alike. Extra attributes are put straight after the id,
// so they must begin with a space.
std::string Note(const char* element, int id, const std::string& text, const std::string& attributes = "") {
  return "<w:" + std::string(element) + " w:id=\"" + std::to_string(id) + "\"" + attributes + ">" + Para(Text(text)) +
         "</w:" + element + ">";
}
// The two separator entries take ids -1 and 0 and come first in the part. Finding a note by its
// position in the part instead of its id would therefore land on one of these.
std::string Separators(const char* element) {
  return "<w:" + std::string(element) + " w:type=\"separator\" w:id=\"-1\">" + Para(Run("<w:separator/>")) + "</w:" +
         element + "><w:" + element + " w:type=\"continuationSeparator\" w:id=\"0\">" +
         Para(Run("<w:continuationSeparator/>")) + "</w:" + element + ">";
}
std::string Part(const char* root, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + std::string(root) + kNamespaces + ">" +
         content + "</w:" + root + ">";
}

// Picture bytes that no compression shrinks much, and ones that deflate well.
std::string PictureBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}
// The eight bytes of the PNG signature and 3000 noise bytes, 3008 in all. The data is no image
// that could be decoded; the test asks for the bytes back and doesn't draw them.
const std::string kStoredPicture = "\x89PNG\r\n\x1a\n" + PictureBytes(3000, 7);
// The run of 20000 equal bytes makes the compressed member far smaller than the 20108 bytes read
// back, so the reader has to inflate it to match.
const std::string kDeflatedPicture = "\x89PNG\r\n\x1a\n" + std::string(20000, 'x') + PictureBytes(100, 3);

// The main text: note, endnote and comment references; fields; a bookmark, a text box, three pictures.
std::string MainDocument() {
  // "Notes" takes CPs 0 to 4 and the references follow it, so CP 0 is plain text; two tests use it
  // as a place with no note and no field.
  const std::string references = Text("Notes") + Reference("footnoteReference", 1) +
                                 Reference("footnoteReference", 2) + Reference("footnoteReference", 3) +
                                 Reference("endnoteReference", 1) + Reference("commentReference", 0) +
                                 Reference("commentReference", 1);
  // The eight fields stand in the order of the cases in FieldInformation. The bookmark Target
  // comes only in the next paragraph, so resolving these fields must not depend on having met the
  // bookmark before them.
  const std::string fields = "<w:hyperlink r:id=\"rIdLink\">" + Text("site") + "</w:hyperlink>" +
                             "<w:hyperlink w:anchor=\"Target\">" + Text("in") + "</w:hyperlink>" +
                             Field(" PAGEREF Missing \\h ", "p") + Field(" PAGEREF Target ", "q") +
                             Field("TOC \\o &quot;1-3&quot;", "t") + Field(" DATE ", "d") +
                             "<w:hyperlink r:id=\"rIdNowhere\">" + Text("x") + "</w:hyperlink>" +
                             Field(" HYPERLINK \\l &quot;Target&quot; ", "l");
  // The pictures come in the order stored, deflated, external, as the picture test counts them.
  // The text boxes stand around them, but have a mark of their own and are counted apart.
  const std::string objects = "<w:bookmarkStart w:id=\"0\" w:name=\"Target\"/>" + Text("here") +
                              "<w:bookmarkEnd w:id=\"0\"/>" + TextBox("box one") + Drawing("rIdStored", 914400, 457200) +
                              VmlPicture("rIdDeflated", "width:72pt;height:36pt") + Drawing("rIdExternal", 635, 635) +
                              TextBox("box two");
  const std::string list = Text("item") + "";
  // The last paragraph uses level 0 of list 1, the one list that Numbering() defines.
  return Part("document", "<w:body>" + Para(references) + Para(fields) + Para(objects) +
                              Para(list, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
                              "</w:body>");
}

// Normal stands first and Heading1 second, and the style test expects them as istd 0 and 1. Mine
// is followed by Heading1 and Heading1 by Normal, which gives the test a chain of two different
// follow styles.
std::string Styles() {
  return Part("styles",
              "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault></w:docDefaults>"
              "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
              "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"9\"/></w:style>"
              "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
              "<w:name w:val=\"Default Paragraph Font\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Mine\"><w:name w:val=\"Mine\"/>"
              "<w:next w:val=\"Heading1\"/></w:style>");
}

// The three levels differ in what they leave out. Level 0 starts at 3 and is the one with bold run
// properties, level 1 sets w:lvlRestart to 0, and level 2 has neither a start nor a restart, so
// the test sees the defaults there.
std::string Numbering() {
  return Part("numbering",
              "<w:abstractNum w:abstractNumId=\"0\">"
              "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%1.\"/>"
              "<w:rPr><w:b/></w:rPr></w:lvl>"
              "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlRestart w:val=\"0\"/>"
              "<w:lvlText w:val=\"%1.%2\"/></w:lvl>"
              "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"(%3)\"/></w:lvl>"
              "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
}

Members DocumentMembers() {
  // The id rIdNowhere, which a hyperlink in MainDocument() uses, has no entry here; that gives the
  // case of a link to an unknown relationship. The two external targets are addresses and not
  // members of the package.
  const std::string rels =
      Rel("rIdStyles", "styles", "styles.xml") +
      Rel("rIdNumbering", "numbering", "numbering.xml") +
      Rel("rIdFoot", "footnotes", "footnotes.xml") +
      Rel("rIdEnd", "endnotes", "endnotes.xml") +
      Rel("rIdComments", "comments", "comments.xml") +
      Rel("rIdLink", "hyperlink", "http://example.com/page", " TargetMode=\"External\"") +
      Rel("rIdStored", "image", "media/stored.png") +
      Rel("rIdDeflated", "image", "media/deflated.png") +
      Rel("rIdExternal", "image", "http://example.com/far.png", " TargetMode=\"External\"");
  // In footnotes.xml note 3 stands before notes 1 and 2, so the order in the part differs from the
  // order of the references in the main text. The tests expect each reference to lead to the note
  // with its id.
  return {
      {"word/document.xml", MainDocument()},
      {"[Content_Types].xml",
       word_package_test::ContentTypes("<Default Extension=\"png\" ContentType=\"image/png\"/>" +
                                       word_package_test::Override("/word/document.xml", word_package_test::kWordMain))},
      {"_rels/.rels", word_package_test::RootRels(word_package_test::OfficeDocument("word/document.xml"))},
      {"word/_rels/document.xml.rels", word_package_test::RootRels(rels)},
      {"word/styles.xml", Styles()},
      {"word/numbering.xml", Numbering()},
      {"word/footnotes.xml", Part("footnotes", Separators("footnote") + Note("footnote", 3, "third note") +
                                                   Note("footnote", 1, "first note") + Note("footnote", 2, "second note"))},
      {"word/endnotes.xml", Part("endnotes", Separators("endnote") + Note("endnote", 1, "end note"))},
      {"word/comments.xml", Part("comments", Note("comment", 0, "comment one", " w:initials=\"AB\"") +
                                                 Note("comment", 1, "comment two", " w:initials=\"XYZ\""))},
      {"word/media/deflated.png", kDeflatedPicture},
      {"word/media/stored.png", kStoredPicture},
  };
}

// The model over the document above; the stored picture is written without compression.
class XmlModelReads : public ::testing::Test {
 protected:
  // The package is written once for the suite and read by each test through a model of its own. A
  // list added to one test's model is therefore not there for the next test.
  static void SetUpTestSuite() {
    folder = new std::string(officina::test::MakeTempDir());
    word_package_test::WritePackage(*folder + "/reads.docx", DocumentMembers(), {"word/media/stored.png"});
  }
  // Clearing the pointer leaves no dangling value behind when the suite is set up again in the
  // same process, as with repeated runs.
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    package = std::make_unique<xml_model_test::OpenedPackage>(*folder + "/reads.docx");
    // A fatal failure in SetUp keeps the test body from running, so the tests may take an open
    // package for granted.
    ASSERT_EQ(package->Open(), NO_ERROR);
    // One char16_t stands for one CP, so an index into main is a CP of the main story. It is read
    // once here and does not follow changes that a test makes to the model.
    main = Story(lettrino::kDomainMain);
  }

  // The model belongs to the package object, so the reference is good for as long as the fixture
  // holds that package.
  lettrino::DXmlWordModel& Model() { return package->model; }
  std::u16string Story(DomainType story) { return package->Text(story); }
  // The CP of the n-th (from 0) character of that value in the main text.
  unsigned Nth(char16_t value, unsigned n) {
    // The && lets n count down on matches alone: Nth(16, 2) passes two footnote marks and returns
    // the CP of the third. The tests look for 16, 17 and 18 for footnote, endnote and comment
    // references, 19 to 21 for a field's begin, separator and end, 8 for a text box and 1 for a
    // picture.
    for (size_t i = 0; i < main.size(); ++i)
      if (main[i] == value && n-- == 0) return static_cast<unsigned>(i);
    // The failure is recorded but the function still returns CP 0, so checks that follow in the
    // same test may fail as well; this message is the one to read first.
    ADD_FAILURE() << "no character " << static_cast<unsigned>(value);
    return 0;
  }

  static std::string* folder;
  std::unique_ptr<xml_model_test::OpenedPackage> package;
  std::u16string main;
};

std::string* XmlModelReads::folder = nullptr;

// Footnotes count in decimal, endnotes in lower roman, and comments show their initials in
// brackets. The third footnote reads "3" although its note stands first in footnotes.xml. Each
// kind is asked from the main text and from inside a note.
TEST_F(XmlModelReads, NoteNumbersAndCommentInitials) {
  struct Case {
    const char* what;
    DomainType story;
    char16_t mark;  // a reference mark of the main text, or 0 for a CP inside a note
    // Counts from 0 among the marks of one kind. For a case inside a note it selects the reference
    // whose note is meant.
    unsigned n;
    DomainType kind;
    const char* text;
  };
  const Case cases[] = {
      {"first footnote", lettrino::kDomainMain, 16, 0, lettrino::kDomainFootnote, "1"},
      {"third footnote", lettrino::kDomainMain, 16, 2, lettrino::kDomainFootnote, "3"},
      {"inside the third note", lettrino::kDomainFootnote, 0, 2, lettrino::kDomainFootnote, "3"},
      {"first endnote", lettrino::kDomainMain, 17, 0, lettrino::kDomainEndnote, "i"},
      {"inside the endnote", lettrino::kDomainEndnote, 0, 0, lettrino::kDomainEndnote, "i"},
      {"two initials", lettrino::kDomainMain, 18, 0, lettrino::kDomainComment, "[AB]"},
      {"three initials", lettrino::kDomainMain, 18, 1, lettrino::kDomainComment, "[XYZ]"},
      {"inside the second comment", lettrino::kDomainComment, 0, 1, lettrino::kDomainComment, "[XYZ]"},
  };
  for (const Case& c : cases) {
    unsigned cp = 0;
    if (c.mark != 0) {
      cp = Nth(c.mark, c.n);
    } else {
      // The third CP of the n-th note's text.
      unsigned start = 0, end = 0;
      // Without a mark of its own, the case gets the mark from its kind. The reference in the main
      // text then leads to the note's range, and the CP is taken from there.
      const unsigned reference = Nth(c.kind == lettrino::kDomainFootnote ? 16 : c.kind == lettrino::kDomainEndnote ? 17 : 18, c.n);
      ASSERT_EQ(NoteRange(Model(), c.kind, reference, &start, &end), NO_ERROR) << c.what;
      // Each note used here is longer than two characters, so the CP falls inside the text and not
      // on the note's first position.
      cp = start + 2;
    }
    VString text;
    // The CP counts within c.story, which is the main story for a reference and the note's own
    // story otherwise, so story and CP have to be passed as a pair.
    const BrmResult rc = c.kind == lettrino::kDomainComment ? Model().GetAnnotationReferenceText(c.story, cp, &text)
                         : c.kind == lettrino::kDomainFootnote ? Model().GetFootnoteReferenceText(c.story, cp, &text)
                                                               : Model().GetEndnoteReferenceText(c.story, cp, &text);
    ASSERT_EQ(rc, NO_ERROR) << c.what;
    EXPECT_EQ(Narrow(text), c.text) << c.what;
  }
}

// A note's range counts in the note story, not in the main text, and takes in the closing
// paragraph mark: "first note" with its mark is 11 characters long.
TEST_F(XmlModelReads, NoteRangesAndReferenceOffsets) {
  struct Case {
    DomainType kind;
    char16_t mark;
    unsigned n;
    std::u16string text;
  };
  const Case cases[] = {
      {lettrino::kDomainFootnote, 16, 0, u"first note\r"},  {lettrino::kDomainFootnote, 16, 1, u"second note\r"},
      {lettrino::kDomainFootnote, 16, 2, u"third note\r"},  {lettrino::kDomainEndnote, 17, 0, u"end note\r"},
      {lettrino::kDomainComment, 18, 0, u"comment one\r"}, {lettrino::kDomainComment, 18, 1, u"comment two\r"},
  };
  for (const Case& c : cases) {
    const unsigned reference = Nth(c.mark, c.n);
    unsigned start = 0, end = 0, offset = 0;
    ASSERT_EQ(NoteRange(Model(), c.kind, reference, &start, &end), NO_ERROR) << c.kind << " " << c.n;
    const std::u16string notes = Story(c.kind);
    // This must hold before substr, which throws when start lies beyond the end of the text.
    ASSERT_LE(end, notes.size());
    EXPECT_EQ(notes.substr(start, end - start), c.text);
    // Every CP of the note leads back to its reference.
    for (unsigned cp = start; cp < end; ++cp) {
      // The offset comes back as a CP of the main text, although the call is given the note story
      // and a CP there.
      const BrmResult rc = c.kind == lettrino::kDomainFootnote  ? Model().GetFootnoteReferenceOffset(c.kind, cp, &offset)
                           : c.kind == lettrino::kDomainEndnote ? Model().GetEndnoteReferenceOffset(c.kind, cp, &offset)
                                                                : Model().GetAnnotationReferenceOffset(c.kind, cp, &offset);
      ASSERT_EQ(rc, NO_ERROR) << cp;
      EXPECT_EQ(offset, reference) << cp;
    }
  }
  // A main-text CP that holds no reference has no note.
  unsigned start = 0, end = 0;
  // CP 0 is the N of "Notes". The call reports an error here and not an empty range.
  EXPECT_NE(Model().GetFootnoteRange(lettrino::kDomainMain, 0, &start, &end), NO_ERROR);
}

// Goes round in a circle: the anchor gives a range, each CP in that range gives the same range and
// the box's identifier, and the identifier gives the range again. Identifiers count from 0 in the
// order of the anchors, so "box one" is 0 and "box two" is 1.
TEST_F(XmlModelReads, TextBoxesByAnchorOffsetAndIdentifier) {
  const std::u16string boxes = Story(lettrino::kDomainTextbox);
  const std::u16string texts[] = {u"box one\r", u"box two\r"};
  for (unsigned n = 0; n < 2; ++n) {
    const unsigned anchor = Nth(8, n);
    unsigned start = 0, end = 0;
    ASSERT_EQ(Model().GetTextboxRange(lettrino::kDomainMain, anchor, &start, &end), NO_ERROR) << n;
    ASSERT_LE(end, boxes.size());
    EXPECT_EQ(boxes.substr(start, end - start), texts[n]);
    for (unsigned cp = start; cp < end; ++cp) {
      unsigned first = 0, last = 0;
      // -1 is no identifier of a box here, so an output that was never written can't pass for box
      // 0.
      int id = -1;
      ASSERT_EQ(Model().GetTextboxRangeByOffset(lettrino::kDomainTextbox, cp, &first, &last), NO_ERROR);
      EXPECT_EQ(first, start);
      EXPECT_EQ(last, end);
      ASSERT_EQ(Model().GetTextboxIDByOffset(lettrino::kDomainTextbox, cp, &id), NO_ERROR);
      EXPECT_EQ(id, static_cast<int>(n));
    }
    // Both start at 9 so that a call that succeeds without writing them is noticed.
    unsigned first = 9, last = 9;
    ASSERT_EQ(Model().GetTextboxRangeByID(lettrino::kDomainTextbox, static_cast<int>(n), &first, &last), NO_ERROR);
    EXPECT_EQ(first, start);
    EXPECT_EQ(last, end);
    bool exists = false;
    ASSERT_EQ(Model().DoesTextboxExist(lettrino::kDomainTextbox, static_cast<int>(n), &exists), NO_ERROR);
    EXPECT_TRUE(exists);
  }
  // An identifier no box has: both ends 0, and no box.
  unsigned first = 9, last = 9;
  // Unlike the footnote lookup at a CP without a reference, an unknown identifier is no error: the
  // call succeeds, and an empty range is the sign that there is no such box.
  ASSERT_EQ(Model().GetTextboxRangeByID(lettrino::kDomainTextbox, 7, &first, &last), NO_ERROR);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 0u);
  bool exists = true;
  ASSERT_EQ(Model().DoesTextboxExist(lettrino::kDomainTextbox, 7, &exists), NO_ERROR);
  EXPECT_FALSE(exists);
  lettrino::IDataProvider::DShapeType shape = lettrino::IDataProvider::kShapeOther;
  // The variable starts as kShapeOther, so the expected value can only come from the call.
  ASSERT_EQ(Model().GetShapeInformation(lettrino::kDomainMain, Nth(8, 0), &shape), NO_ERROR);
  EXPECT_EQ(shape, lettrino::IDataProvider::kShapeGroupWithTextbox);
}

// A style has two numbers, its index in the model's list and its istd. The loop goes through the
// indexes, translates each to an istd, and for the part's own styles translates back.
TEST_F(XmlModelReads, StylesAndFonts) {
  unsigned count = 0;
  ASSERT_EQ(Model().GetNumStyles(&count), NO_ERROR);
  // The part defines four styles. The model may list more, so the test sets a lower bound and not
  // an exact count.
  ASSERT_GT(count, 3u);
  bool heading = false, mine = false;
  for (unsigned index = 0; index < count; ++index) {
    VString name;
    ltn_style_type type{};
    ASSERT_EQ(Model().GetStyleInformation(index, &name, &type), NO_ERROR) << index;
    const unsigned istd = Model().GetIstdFromStyleIndex(index);
    if (Narrow(name) == "Mine") {
      mine = true;
      // Its follow style is Heading 1, whose own follow is Normal (istd 0).
      unsigned follow = 0, next = 9;
      ASSERT_EQ(Model().GetFollowStyle(static_cast<unsigned short>(istd), &follow), NO_ERROR);
      EXPECT_EQ(follow, 1u);
      ASSERT_EQ(Model().GetFollowStyle(static_cast<unsigned short>(follow), &next), NO_ERROR);
      EXPECT_EQ(next, 0u);
    }
    if (istd == 1) heading = true;
    // Styles the part holds map back to their index.
    if (istd < 4) {
      // count is one past the last valid index, so it can't be mistaken for an answer if the call
      // leaves back alone.
      unsigned back = count;
      ASSERT_EQ(Model().GetStyleIndexFromIstd(istd, &back), NO_ERROR) << index;
      EXPECT_EQ(back, index);
    }
  }
  EXPECT_TRUE(heading);
  EXPECT_TRUE(mine);
  unsigned index = count;
  // Looking up an istd that belongs to no style must fail, whereas the call below with an index
  // past the end has to give a particular error code.
  EXPECT_NE(Model().GetStyleIndexFromIstd(77, &index), NO_ERROR);
  VString name;
  EXPECT_EQ(Model().GetStyleInformation(count, &name, nullptr), generalErrIndexOutOfRange);
  EXPECT_EQ(Model().GetNumStyles(nullptr), generalErrInvalidParameter);
  // Heading 1's locale id finds it.
  ASSERT_EQ(Model().GetStyleIndexFromLocaleStyleId(lettrino::DXmlStylesPart::FindBuiltInId("Heading1")->localeStyleId, &index), NO_ERROR);
  EXPECT_EQ(Model().GetIstdFromStyleIndex(index), 1u);

  // The font table the load made holds the standard fonts.
  unsigned fonts = 0;
  ASSERT_EQ(Model().GetNumFonts(&fonts), NO_ERROR);
  // This package has no font table part, so the fonts counted here don't come from the document.
  ASSERT_GE(fonts, 6u);
  for (unsigned i = 0; i < fonts; ++i) {
    lettrino::wdSmallFFN font;
    ASSERT_EQ(Model().GetFont(i, &font), NO_ERROR) << i;
  }
}

// Reads each level of list 1 through the full and the basic accessor, which must agree on start
// value and number format, and then asks after which level it restarts.
TEST_F(XmlModelReads, ListLevels) {
  struct Case {
    unsigned level;
    int32_t start;
    uint8_t format;
    // A placeholder such as %1 is stored as one code unit holding the level's number from 0. The
    // first unit can thus be zero, so the expected strings are built with an explicit length;
    // otherwise they would end at that zero.
    std::u16string text;
    unsigned restartAfter;
  };
  // "%1." becomes the units 0 and '.', two in all; "%1.%2" becomes 0, '.', 1; and "(%3)" becomes
  // '(', 2, ')'. In the format column 2 goes with lowerRoman, 0 with decimal and 3 with
  // upperLetter. Level 2 has no w:start and is expected to start at 0.
  const Case cases[] = {
      {0, 3, 2, std::u16string(u"\0.", 2), 0},
      {1, 1, 0, std::u16string(u"\0.\1", 3), 0},
      {2, 0, 3, std::u16string(u"(\2)", 3), 2},
  };
  for (const Case& c : cases) {
    lettrino::wdLVLF lvlf;
    uint16_t* text = nullptr;
    uint16_t length = 0;
    bool overridden = true;
    ASSERT_EQ(Model().GetFullLevelData(1, c.level, &lvlf, &text, &length, &overridden), NO_ERROR) << c.level;
    // The caller owns the text and frees it as an array. It is wrapped before the checks that can
    // return early, so a failure there doesn't leak it.
    std::unique_ptr<uint16_t[]> owned(text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), length), c.text) << c.level;
    // The text ends with a zero unit that length doesn't count. Since a zero may also stand inside
    // the text, a reader has to go by length.
    EXPECT_EQ(text[length], 0u);
    EXPECT_EQ(lvlf.startValue, c.start) << c.level;
    EXPECT_EQ(lvlf.numberFormat, c.format) << c.level;
    EXPECT_FALSE(overridden);
    lettrino::BasicAutoNumberData data;
    ASSERT_EQ(Model().GetBasicLevelData(1, c.level, &data), NO_ERROR);
    EXPECT_EQ(data.startValue, c.start);
    EXPECT_EQ(data.numberFormat, c.format);
    unsigned after = 99;
    // Takes the record that GetBasicLevelData has just filled, so the two calls must keep this
    // order. With w:lvlRestart at 0, level 1 answers 0; level 2 sets nothing and answers 2.
    ASSERT_EQ(Model().GetRestartAfterLevel(c.level, data, &after), NO_ERROR);
    EXPECT_EQ(after, c.restartAfter) << c.level;
  }
  // Only the length, then nothing but the header.
  lettrino::wdLVLF lvlf;
  uint16_t length = 0;
  // Text and override flag are optional outputs: with a null text pointer the call still gives the
  // length, here 3 for "(%3)", and there is nothing to free.
  ASSERT_EQ(Model().GetFullLevelData(1, 2, &lvlf, nullptr, &length, nullptr), NO_ERROR);
  EXPECT_EQ(length, 3u);
  ASSERT_EQ(Model().GetFullLevelData(1, 0, &lvlf, nullptr, nullptr, nullptr), NO_ERROR);
  // The numbering part has no list 5, so the call must fail even though the outputs it may leave
  // out are null.
  EXPECT_NE(Model().GetFullLevelData(5, 0, &lvlf, nullptr, nullptr, nullptr), NO_ERROR);
  // The number of the list paragraph is drawn bold, from the level's run properties.
  lettrino::wdSmallCHP chp;
  const unsigned item = Nth(u'i', 2);
  // Level 0 is the one place in this package that sets w:b, so a bold flag here can come from
  // nowhere but the numbering level.
  ASSERT_EQ(Model().GetAutoNumberCharacterFormat(lettrino::kDomainMain, item, 1, 0, &chp), NO_ERROR);
  EXPECT_TRUE((chp.flags & lettrino::kChpBold) != 0);
}

TEST_F(XmlModelReads, ListManagerAndNewLists) {
  lettrino::IListManager* manager = nullptr;
  ASSERT_EQ(Model().GetListManager(&manager), NO_ERROR);
  ASSERT_NE(manager, nullptr);
  // The manager is the caller's and is deleted through this holder, while the list formats it
  // hands out are given back with Release(). The two must not be mixed up.
  std::unique_ptr<lettrino::IListManager> owned(manager);
  // The document's one list, as the paragraphs use it.
  uint32_t count = 0;
  ASSERT_EQ(manager->GetUniqueListCount(lettrino::kListFormatCustom, &count), NO_ERROR);
  EXPECT_EQ(count, 1u);
  lettrino::IListFormat* used = nullptr;
  ASSERT_EQ(manager->GetUniqueListFormat(lettrino::kListFormatCustom, 0, &used), NO_ERROR);
  ASSERT_NE(used, nullptr);
  VString preview;
  // "iv.2" is the second number at both levels: level 0 starts at 3, so its second number is 4,
  // written iv, and level 1 starts at 1, so its second is 2.
  ASSERT_EQ(used->GetPreviewString(1, 2, &preview), NO_ERROR);
  // The string must be converted before its narrow pointer is read for the comparison with an
  // 8-bit literal.
  ASSERT_EQ(preview.Convert(VString::kEncodingUTF8), NO_ERROR);
  EXPECT_STREQ(preview.GetNarrowStringPointer(), "iv.2") << "level 1 reads %1.%2, level 0 lower roman from 3";
  used->Release();
  // A predefined numbered list becomes a new list of the numbering part, read back like the old one.
  lettrino::IListFormat* numbered = nullptr;
  ASSERT_EQ(manager->GetDefaultListFormat(lettrino::kListFormatNumbered, &numbered), NO_ERROR);
  ASSERT_NE(numbered, nullptr);
  unsigned numId = 0;
  ASSERT_EQ(Model().CreateListDefinition(numbered, &numId), NO_ERROR);
  // The package has list 1 alone, so the list just created is number 2.
  EXPECT_EQ(numId, 2u);
  lettrino::wdLVLF lvlf;
  uint16_t* text = nullptr;
  uint16_t length = 0;
  ASSERT_EQ(Model().GetFullLevelData(numId, 0, &lvlf, &text, &length, nullptr), NO_ERROR);
  std::unique_ptr<uint16_t[]> ownedText(text);
  uint8_t format = 99;
  // The format to expect is read from the list format that was copied and not written as a
  // constant, so the test holds whatever the first predefined numbered list uses. 99 shows a call
  // that wrote nothing.
  ASSERT_EQ(numbered->GetNumberFormatType(0, &format), NO_ERROR);
  EXPECT_EQ(lvlf.numberFormat, format);
  EXPECT_EQ(lvlf.startValue, 1);
  numbered->Release();
  // A null list format is answered with an error code, not by making an empty list.
  EXPECT_EQ(Model().CreateListDefinition(nullptr, &numId), wdmErrMemoryError);
  // Paragraph formats that apply or remove a list.
  lettrino::DParaFormat apply;
  ASSERT_EQ(Model().PrepareAutoNumberFormat(1, false, 2, false, &apply), NO_ERROR);
  EXPECT_EQ(apply.list, 1);
  // The level passed in is 2 and the format holds 3, one higher.
  EXPECT_EQ(apply.listLevel, 3);
  EXPECT_TRUE(apply.GetAttributeChange(lettrino::DParaFormat::kList));
  EXPECT_TRUE(apply.GetAttributeChange(lettrino::DParaFormat::kListLevel));
  lettrino::DParaFormat remove;
  // List 0 stands for no list. The format then marks the list as changed but not the level, so
  // applying it would leave the level attribute alone.
  ASSERT_EQ(Model().PrepareAutoNumberFormat(0, true, 0, false, &remove), NO_ERROR);
  EXPECT_TRUE(remove.GetAttributeChange(lettrino::DParaFormat::kList));
  EXPECT_FALSE(remove.GetAttributeChange(lettrino::DParaFormat::kListLevel));
  lettrino::DParaFormat unknown;
  // List 42 doesn't exist, so no format can be prepared for it and the call must fail.
  EXPECT_NE(Model().PrepareAutoNumberFormat(42, true, 0, true, &unknown), NO_ERROR);
}

// Checks the return codes of the table calls: the four edits report success even with a default
// insertion location, and UpdateRowFormat refuses a null format.
TEST_F(XmlModelReads, TableStructureEdits) {
  EXPECT_EQ(Model().InsertTable(2, 2), NO_ERROR);
  EXPECT_EQ(Model().InsertRows(ltn_insertion_location_type{}), NO_ERROR);
  EXPECT_EQ(Model().InsertColumns(ltn_insertion_location_type{}), NO_ERROR);
  EXPECT_EQ(Model().DeleteColumns(), NO_ERROR);
  EXPECT_EQ(Model().UpdateRowFormat(nullptr, 0, 1), generalErrNULLPointer);
}

// Asks for each field of MainDocument() from inside its result and compares kind, positions and
// target with the case of the same number.
TEST_F(XmlModelReads, FieldInformation) {
  struct Case {
    const char* what;
    lettrino::DFieldInfo::FieldType kind;
    const char* address;   // external hyperlinks
    int32_t bookmark;      // internal hyperlinks and page references
    unsigned storedType;   // the plex record's type afterwards
  };
  // A field that can't be resolved keeps its own type in some cases and not in others: the page
  // reference to a missing bookmark stays 37, while the hyperlink with an unknown relationship is
  // stored as 0, like the date.
  const Case cases[] = {
      {"external hyperlink", lettrino::DFieldInfo::kExternalHyperlink, "http://example.com/page", 0, 88},
      {"anchored hyperlink", lettrino::DFieldInfo::kInternalHyperlink, nullptr, 0, 88},
      {"page reference to a missing bookmark", lettrino::DFieldInfo::kNone, nullptr, 0, 37},
      {"page reference", lettrino::DFieldInfo::kPageReference, nullptr, 0, 37},
      {"table of contents", lettrino::DFieldInfo::kTableOfContents, nullptr, 0, 13},
      {"date", lettrino::DFieldInfo::kNone, nullptr, 0, 0},
      {"hyperlink to an unknown relationship", lettrino::DFieldInfo::kNone, nullptr, 0, 0},
      {"hyperlink instruction with \\l", lettrino::DFieldInfo::kInternalHyperlink, nullptr, 0, 88},
  };
  unsigned n = 0;
  for (const Case& c : cases) {
    // n goes up with each case, so the cases must stay in the order of the fields in the document.
    // The first separator and end after the begin mark belong to this field because none of the
    // fields is nested.
    const unsigned begin = Nth(19, n++);
    unsigned separator = begin, end = begin;
    while (main[separator] != 20) ++separator;
    while (main[end] != 21) ++end;
    // The second round asks again once the first has left its type in the plex record. The answer
    // and the stored type must not change, so a result can't depend on being the first to ask.
    for (int round = 0; round < 2; ++round) {
      lettrino::DFieldInfo info;
      // Asked inside the field's result.
      ASSERT_EQ(Model().GetFieldInformation(lettrino::kDomainMain, separator + 1, &info), NO_ERROR) << c.what;
      EXPECT_EQ(info.GetType(), c.kind) << c.what << " round " << round;
      EXPECT_EQ(StoredFieldType(Model(), begin), c.storedType) << c.what;
      // Fields without a kind of their own carry no positions or target to compare.
      if (c.kind == lettrino::DFieldInfo::kNone) continue;
      // The order is begin mark, one past the end mark, start of the result, end mark. For a field
      // with its marks at 10, 15 and 20 that is 10, 21, 16 and 20.
      const unsigned positions[4] = {begin, end + 1, separator + 1, end};
      for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(info.positions[k], positions[k]) << c.what << " " << k;
      if (c.address != nullptr) {
        VString address;
        ASSERT_EQ(info.GetExternalHyperlinkData(&address), NO_ERROR);
        EXPECT_EQ(Narrow(address), c.address);
      }
      // -5 is not an index a lookup would give, so an output left unwritten fails the comparison.
      // The document has a single bookmark, Target, hence index 0 in the cases.
      int32_t bookmark = -5;
      if (c.kind == lettrino::DFieldInfo::kInternalHyperlink) info.GetInternalHyperlinkData(&bookmark);
      if (c.kind == lettrino::DFieldInfo::kPageReference) info.GetPageRefData(&bookmark);
      if (c.kind != lettrino::DFieldInfo::kExternalHyperlink && c.kind != lettrino::DFieldInfo::kTableOfContents)
        EXPECT_EQ(bookmark, c.bookmark) << c.what;
    }
  }
  // Plain text is in no field.
  lettrino::DFieldInfo info;
  // A CP outside any field is a successful call that reports kNone, so callers have to look at the
  // type and not just at the return code.
  ASSERT_EQ(Model().GetFieldInformation(lettrino::kDomainMain, 0, &info), NO_ERROR);
  EXPECT_EQ(info.GetType(), lettrino::DFieldInfo::kNone);
}

// Reads one picture stored plainly, one compressed and one outside the package. The first two must
// return the exact bytes written.
TEST_F(XmlModelReads, PicturesThroughAWindowOfThePackage) {
  struct Case {
    const char* what;
    const std::string* bytes;  // null: no picture
    int32_t width, height;
  };
  // Sizes are in twips, 1440 to the inch. The drawing gives 914400 / 635 = 1440 and 457200 / 635 =
  // 720; the VML picture gives 72 * 20 = 1440 and 36 * 20 = 720.
  const Case cases[] = {
      {"stored drawing", &kStoredPicture, 1440, 720},
      {"deflated VML picture", &kDeflatedPicture, 1440, 720},
      {"external picture", nullptr, 0, 0},
  };
  unsigned n = 0;
  for (const Case& c : cases) {
    // The record starts zeroed, so a null stream and kind 0 for the external picture are also what
    // an untouched record would show; the return code tells that the call itself went through.
    lettrino::GraphicType graphic{};
    ASSERT_EQ(Model().GetGraphic(lettrino::kDomainMain, Nth(1, n++), false, &graphic), NO_ERROR) << c.what;
    const auto release = [](IBrmStream* s) { s->ReleaseStream(); };
    // Releases the stream on each way out of the loop body, including the continue for a missing
    // picture and a failed ASSERT_.
    std::unique_ptr<IBrmStream, decltype(release)> stream(graphic.stream, release);
    if (c.bytes == nullptr) {
      EXPECT_EQ(stream, nullptr) << c.what;
      EXPECT_EQ(graphic.kind, 0u) << c.what;
      continue;
    }
    ASSERT_NE(stream, nullptr) << c.what;
    EXPECT_EQ(ReadAll(stream.get()), *c.bytes) << c.what;
    EXPECT_EQ(graphic.width, c.width) << c.what;
    EXPECT_EQ(graphic.height, c.height) << c.what;
    EXPECT_EQ(graphic.kind, 8u) << c.what;
  }
}

TEST_F(XmlModelReads, MainStoryEntryIgnoresTheCp) {
  // GetSubdocEntryRange takes no story argument, so the story has to be chosen beforehand.
  ASSERT_EQ(Model().SetDataDomain(lettrino::kDomainMain), NO_ERROR);
  // The first, an inner and the last CP must all give the whole main story, from 0 to its full
  // length.
  for (unsigned cp : {0u, 5u, static_cast<unsigned>(main.size()) - 1}) {
    unsigned start = 9, end = 9;
    ASSERT_EQ(Model().GetSubdocEntryRange(cp, &start, &end), NO_ERROR);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, main.size());
  }
}

// A package of the given body, styles and font table, with a theme whose major font is Cambria and
// whose minor font is given.
Members FontPackage(const std::string& body, const std::string& styles, const std::string& minorFont,
                    const std::string& fonts) {
  // The theme's fonts and the font table are given separately, so a test can name a minor font
  // that the table lists or one that it lacks.
  const std::string theme =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
      "<a:themeElements><a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"" + minorFont + "\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
  const std::string rels = Rel("rIdStyles", "styles", "styles.xml") + Rel("rIdTheme", "theme", "theme/theme1.xml") +
                           Rel("rIdFonts", "fontTable", "fontTable.xml");
  return {
      {"word/document.xml", Part("document", "<w:body>" + body + "</w:body>")},
      {"[Content_Types].xml",
       word_package_test::ContentTypes(word_package_test::Override("/word/document.xml", word_package_test::kWordMain))},
      {"_rels/.rels", word_package_test::RootRels(word_package_test::OfficeDocument("word/document.xml"))},
      {"word/_rels/document.xml.rels", word_package_test::RootRels(rels)},
      {"word/styles.xml", Part("styles", styles)},
      {"word/fontTable.xml", Part("fonts", fonts)},
      {"word/theme/theme1.xml", theme},
  };
}

// The fonts of a package's runs as the model gives them: direct names, a character style's, the
// theme's minor font of the document defaults, the major one named by a run, and an unknown name.
Members FontMembers() {
  // The five runs take CPs 0 to 4 in the order of their letters, and the paragraph mark is CP 5.
  // The test's table of cases relies on that.
  const std::string runs =
      Text("a") + "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\"/></w:rPr><w:t>b</w:t></w:r>" +
      "<w:r><w:rPr><w:rStyle w:val=\"Code\"/></w:rPr><w:t>c</w:t></w:r>" +
      "<w:r><w:rPr><w:rFonts w:ascii=\"No Such Face\"/></w:rPr><w:t>d</w:t></w:r>" +
      "<w:r><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/></w:rPr><w:t>e</w:t></w:r>";
  // The defaults name their font through the theme and not directly, so a run without fonts has to
  // be followed to the theme's minor font.
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>"
      "</w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Georgia\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Code\"><w:name w:val=\"Code\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Courier New\"/></w:rPr></w:style>";
  // Calibri, Times New Roman and Courier New are missing here, yet the test expects runs to have
  // them; they have to come from the standard fonts added beside the two of the part.
  const std::string fonts = "<w:font w:name=\"Cambria\"/><w:font w:name=\"Georgia\"/>";
  return FontPackage(Para(runs) + Para(Text("f"), "<w:pStyle w:val=\"Title\"/>"), styles, "Calibri", fonts);
}

using xml_model_test::FontName;

TEST(XmlModelFonts, RunsStylesAndThemeDefaults) {
  const std::string folder = officina::test::MakeTempDir();
  word_package_test::WritePackage(folder + "/fonts.docx", FontMembers());
  xml_model_test::OpenedPackage package(folder + "/fonts.docx");
  ASSERT_EQ(package.Open(), NO_ERROR);
  // The cases below use fixed CPs, so the text is checked first; a shift would otherwise look like
  // wrong fonts.
  ASSERT_EQ(package.Text(lettrino::kDomainMain).substr(0, 8), u"abcde\rf\r");
  unsigned count = 0;
  ASSERT_EQ(package.model.GetNumFonts(&count), NO_ERROR);
  EXPECT_EQ(count, 8u);  // the two of the part and the six standard ones
  struct Case {
    unsigned cp;
    const char* font;
  };
  // CPs 5 and 7 are the paragraph marks, which have a font too: the first takes the default, the
  // second Georgia from the Title style. At CP 3 the unknown face gives way to the default,
  // Calibri.
  const std::vector<Case> cases = {{0, "Calibri"}, {1, "Times New Roman"}, {2, "Courier New"}, {3, "Calibri"},
                                   {4, "Cambria"}, {5, "Calibri"},         {6, "Georgia"},     {7, "Georgia"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    unsigned start = 0, end = 0;
    lettrino::wdSmallCHP chp;
    ASSERT_EQ(package.model.GetCharacterFormat(lettrino::kDomainMain, c.cp, &start, &end, &chp), NO_ERROR);
    // The accessor also returns the stretch of text that shares the format. It is half-open, so it
    // must start at or before the CP and end after it.
    EXPECT_LE(start, c.cp);
    EXPECT_GT(end, c.cp);
    EXPECT_EQ(FontName(package.model, chp.ftcAscii), c.font);
  }
  // An index past the list gives the default font.
  EXPECT_EQ(FontName(package.model, 1000), "Calibri");
}

// Complex-script run properties (w:cs, w:cstheme, w:bCs, w:iCs, w:szCs) are not read: they change
// neither the font, nor bold, italic or size, nor block w:hAnsi. A font that the font table lacks,
// whether a run, a style or the East Asian attribute names it, is the document's default font: the
// theme's minor font when the table lists it (Georgia here, not Calibri).
Members ComplexScriptMembers() {
  const auto run = [](const std::string& properties, const char* text) {
    return "<w:r><w:rPr>" + properties + "</w:rPr><w:t>" + text + "</w:t></w:r>";
  };
  // The letters a to k stand at CPs 0 to 10, one run for each case of the test in the same order.
  // Arial and majorBidi appear in complex-script attributes alone, so any trace of them in a
  // result would mean that those were read.
  const std::string runs =
      run("<w:rFonts w:cs=\"Arial\"/>", "a") + run("<w:rFonts w:cs=\"Arial\" w:hAnsi=\"Courier New\"/>", "b") +
      run("<w:rFonts w:cstheme=\"majorBidi\"/>", "c") + run("<w:bCs/><w:iCs/><w:szCs w:val=\"40\"/>", "d") +
      run("<w:rFonts w:ascii=\"Missing Face\"/>", "e") + run("<w:rFonts w:hAnsi=\"Missing Face\"/>", "f") +
      run("<w:rFonts w:eastAsia=\"Missing Face\"/>", "g") + run("<w:rStyle w:val=\"Lost\"/>", "h") +
      run("<w:b/><w:bCs w:val=\"0\"/>", "i") + run("<w:sz w:val=\"30\"/><w:szCs w:val=\"40\"/>", "j") +
      run("<w:rFonts w:asciiTheme=\"minorHAnsi\" w:cs=\"Missing Face\"/>", "k");
  // The document defaults name Times New Roman while the theme's minor font is Georgia. That keeps
  // two things apart: a run that names no font gets Times New Roman, and one that names a missing
  // font gets Georgia.
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"Cambria\"/>"
      "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Lost\"><w:name w:val=\"Lost\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Another Missing Face\"/></w:rPr></w:style>";
  const std::string fonts = "<w:font w:name=\"Cambria\"/><w:font w:name=\"Georgia\"/>";
  // Georgia is both the theme's minor font and a font of the table, which is the condition for it
  // to become the document's default font.
  return FontPackage(Para(runs), styles, "Georgia", fonts);
}

TEST(XmlModelFonts, ComplexScriptPropertiesAreNotReadAndMissingFontsAreTheDefault) {
  const std::string folder = officina::test::MakeTempDir();
  word_package_test::WritePackage(folder + "/cs.docx", ComplexScriptMembers());
  xml_model_test::OpenedPackage package(folder + "/cs.docx");
  ASSERT_EQ(package.Open(), NO_ERROR);
  // Eleven letters and the paragraph mark: the check ties each CP in the table to its run before
  // any format is read.
  ASSERT_EQ(package.Text(lettrino::kDomainMain).substr(0, 12), u"abcdefghijk\r");
  struct Case {
    unsigned cp;
    const char* what;
    const char* font;
    const char* eastAsian;
    bool bold, italic;
    unsigned size;  // half-points
  };
  // In row 8 w:bCs set to 0 must not undo w:b, and in row 9 the size is the 30 of w:sz and not the
  // 40 of w:szCs. Row 6 is the one where the East Asian font changes while the ASCII font stays.
  const std::vector<Case> cases = {
      {0, "w:cs alone", "Times New Roman", "Cambria", false, false, 24},
      {1, "w:cs before w:hAnsi", "Courier New", "Cambria", false, false, 24},
      {2, "w:cstheme", "Times New Roman", "Cambria", false, false, 24},
      {3, "w:bCs, w:iCs, w:szCs", "Times New Roman", "Cambria", false, false, 24},
      {4, "a missing w:ascii", "Georgia", "Cambria", false, false, 24},
      {5, "a missing w:hAnsi", "Georgia", "Cambria", false, false, 24},
      {6, "a missing w:eastAsia", "Times New Roman", "Georgia", false, false, 24},
      {7, "a style naming a missing font", "Georgia", "Cambria", false, false, 24},
      {8, "w:bCs off after w:b", "Times New Roman", "Cambria", true, false, 24},
      {9, "w:szCs after w:sz", "Times New Roman", "Cambria", false, false, 30},
      {10, "a theme font and a missing w:cs", "Georgia", "Cambria", false, false, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned start = 0, end = 0;
    lettrino::wdSmallCHP chp;
    ASSERT_EQ(package.model.GetCharacterFormat(lettrino::kDomainMain, c.cp, &start, &end, &chp), NO_ERROR);
    EXPECT_LE(start, c.cp);
    EXPECT_GT(end, c.cp);
    EXPECT_EQ(FontName(package.model, chp.ftcAscii), c.font);
    // The East Asian font is held apart from the ASCII one, so a missing w:eastAsia may replace
    // this value without touching the other.
    EXPECT_EQ(FontName(package.model, chp.ftcFE), c.eastAsian);
    EXPECT_EQ((chp.flags & lettrino::kChpBold) != 0, c.bold);
    EXPECT_EQ((chp.flags & lettrino::kChpItalic) != 0, c.italic);
    EXPECT_EQ(chp.hps, c.size);
  }
  // Index 1000 is past the list and gives the document's default font, which is Georgia in this
  // package and Calibri in the one before.
  EXPECT_EQ(FontName(package.model, 1000), "Georgia") << "an index past the list";
}

}  // namespace xml_model_reads
