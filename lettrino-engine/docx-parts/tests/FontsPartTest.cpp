// The font table part: the font list in byte order, the standard fonts added to the part, the default
// and theme fonts, and what the reading keeps of unusual font entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/tests/PartFixture.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"

namespace docx_parts_test {
namespace fonts_part_test {

using lettrino::DXmlFontsPart;
using lettrino::wdSmallFFN;

// Each case builds a font table as text, loads it through LoadedFonts and compares three views of
// the result: the sorted name list, the default and theme indexes, and the bytes of the file after
// a flush. The text is put together from a head, some fonts and a tail, so the expected file is
// the same pieces with the added fonts between the last font and the tail. The last case uses a
// part that was not loaded, to see the result codes of an empty list.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
const char kTail[] = "</w:fonts>";
// Compared byte for byte with what the part writes, so the order of the fonts, the attribute order
// and the spacing all count. The names stand in byte order.
const char kStandardText[] =
    "<w:font w:name=\"Arial\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/></w:font>"
    "<w:font w:name=\"Calibri\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/></w:font>"
    "<w:font w:name=\"Courier New\"><w:charset w:val=\"00\"/><w:family w:val=\"modern\"/></w:font>"
    "<w:font w:name=\"Symbol\"><w:charset w:val=\"02\"/><w:family w:val=\"roman\"/></w:font>"
    "<w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"/><w:family w:val=\"roman\"/></w:font>"
    "<w:font w:name=\"Wingdings\"><w:charset w:val=\"02\"/><w:family w:val=\"auto\"/></w:font>";

// Puts the family between two other children, so a reading has to pass over elements it does not
// need. The name goes into the markup as it is, so a caller must escape it beforehand.
std::string Font(const std::string& name, const std::string& family = "roman") {
  return "<w:font w:name=\"" + name + "\"><w:panose1 w:val=\"02040503050406030204\"/><w:family w:val=\"" + family +
         "\"/><w:sig w:usb0=\"1\"/></w:font>";
}

// Keeps the document, the file and the part together for one load. The part is declared after the
// document and the file it works on, so it is destroyed before them.
struct LoadedFonts {
  PartDocument doc;
  PartFile file;
  DXmlFontsPart part;
  BrmResult loaded;
  // The load result is kept instead of asserted, because some cases expect a failure. The stream
  // is handed over only for the time of the load: the pointer in the parameters is cleared
  // afterwards, while a later Flush still reaches the file.
  LoadedFonts(const std::string& text, const char* major, const char* minor, bool withStream = true) : file(text) {
    if (withStream) doc.params.partStream = &file.stream;
    loaded = part.Load(&doc.params, major, minor);
    doc.params.partStream = nullptr;
  }
  // Runs while the file member is still alive, since members are destroyed after the destructor
  // body.
  ~LoadedFonts() { part.UnLoad(true); }
  // Flushes before reading, so that the comparison sees the file after the part has written its
  // changes. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  std::string Bytes() {
    EXPECT_EQ(part.Flush(), NO_ERROR);
    return file.Bytes();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (unsigned i = 0; i < part.GetNumFonts(); ++i) names.push_back(part.GetFontName(i));
    return names;
  }
  // Turns a null name into visible text, because building a std::string from a null pointer is
  // undefined.
  std::string NameAt(uint32_t index) const {
    const char* name = part.GetFontName(index);
    return name != nullptr ? name : "<none>";
  }
  unsigned FamilyOf(const std::string& name) const {
    wdSmallFFN font;
    EXPECT_EQ(part.GetFont(part.FindFont(name.c_str()), &font), NO_ERROR);
    return font.ff;
  }
};

TEST(FontsPart, OneOtherFontGainsTheSixStandardFonts) {
  const std::string text = std::string(kHead) + Font("Cambria") + kTail;
  LoadedFonts fonts(text, nullptr, nullptr);
  ASSERT_EQ(fonts.loaded, NO_ERROR);
  EXPECT_EQ(fonts.Bytes(), std::string(kHead) + Font("Cambria") + kStandardText + kTail);
  EXPECT_EQ(fonts.Names(), (std::vector<std::string>{"Arial", "Calibri", "Cambria", "Courier New", "Symbol",
                                                     "Times New Roman", "Wingdings"}));
  // With no theme fonts named, the default is Calibri, although index 0 is Arial. The two theme
  // indexes stay 0.
  EXPECT_EQ(fonts.NameAt(fonts.part.GetDefaultFontIndex()), "Calibri");
  EXPECT_EQ(fonts.part.GetMajorFontIndex(), 0u);
  EXPECT_EQ(fonts.part.GetMinorFontIndex(), 0u);
  EXPECT_EQ(fonts.FamilyOf("Cambria"), DXmlFontsPart::kFamilyRoman);
  EXPECT_EQ(fonts.FamilyOf("Courier New"), DXmlFontsPart::kFamilyModern);
  // The family text of Wingdings is "auto", which has no constant of its own here and counts as
  // other.
  EXPECT_EQ(fonts.FamilyOf("Wingdings"), DXmlFontsPart::kFamilyOther);
  wdSmallFFN font;
  ASSERT_EQ(fonts.part.GetFont(99, &font), NO_ERROR) << "an index beyond the list gives the default font";
  EXPECT_EQ(font.ff, DXmlFontsPart::kFamilySwiss);
  EXPECT_EQ(font.name.GetEncoding(), VString::kEncodingUTF8);
  // The string is built from a pointer and a byte count, so the check does not depend on a closing
  // zero byte.
  EXPECT_EQ(std::string(font.name.GetNarrowStringPointer(), font.name.GetNumBytes()), "Calibri");

  // A table that has every standard font gains nothing.
  LoadedFonts full(std::string(kHead) + kStandardText + kTail, nullptr, nullptr);
  ASSERT_EQ(full.loaded, NO_ERROR);
  EXPECT_EQ(full.Bytes(), std::string(kHead) + kStandardText + kTail);
  EXPECT_EQ(full.part.GetNumFonts(), 6u);
}

// The list sorts to Aptos 0, Arial 1, Calibri 2, Cambria 3 and so on, so an index left at 0 shows
// up as Aptos. A minor font that is found becomes the default. Otherwise the default is Calibri,
// and a theme name that is given but unknown takes that default too, as "Nowhere" does.
TEST(FontsPart, DefaultAndThemeFonts) {
  const std::string text = std::string(kHead) + Font("Cambria") + Font("Aptos", "swiss") + kTail;
  const struct {
    const char* major;
    const char* minor;
    const char* defaultFont;
    const char* majorFont;  // the font at the major index, "Aptos" for index 0
    const char* minorFont;
  } cases[] = {
      {nullptr, nullptr, "Calibri", "Aptos", "Aptos"},  // no theme: both indexes stay 0
      {"Cambria", "Aptos", "Aptos", "Cambria", "Aptos"},
      {"Cambria", "Nowhere", "Calibri", "Cambria", "Calibri"},  // an unknown minor font falls back
      {"Nowhere", nullptr, "Calibri", "Calibri", "Aptos"},
      {nullptr, "Times New Roman", "Times New Roman", "Aptos", "Times New Roman"},  // a standard font counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.major ? c.major : "-") + "/" + (c.minor ? c.minor : "-"));
    LoadedFonts fonts(text, c.major, c.minor);
    ASSERT_EQ(fonts.loaded, NO_ERROR);
    EXPECT_EQ(fonts.NameAt(fonts.part.GetDefaultFontIndex()), c.defaultFont);
    EXPECT_EQ(fonts.NameAt(fonts.part.GetMajorFontIndex()), c.majorFont);
    EXPECT_EQ(fonts.NameAt(fonts.part.GetMinorFontIndex()), c.minorFont);
    EXPECT_EQ(fonts.part.GetIndexFromThemeName("minorEastAsia"), fonts.part.GetMinorFontIndex());
    EXPECT_EQ(fonts.part.GetIndexFromThemeName("minorHAnsi"), fonts.part.GetMinorFontIndex());
    EXPECT_EQ(fonts.part.GetIndexFromThemeName("majorBidi"), fonts.part.GetMajorFontIndex());
    // Only the lower-case "minor" beginning selects the minor font. Other text and null give the
    // major one, which the cases with two different theme fonts tell apart.
    EXPECT_EQ(fonts.part.GetIndexFromThemeName("Minor"), fonts.part.GetMajorFontIndex());
    EXPECT_EQ(fonts.part.GetIndexFromThemeName(nullptr), fonts.part.GetMajorFontIndex());
    uint32_t index = 0;
    // An unknown name is no error here: it gives the default index. FindFont is the call that
    // reports a missing name.
    ASSERT_EQ(fonts.part.GetIndexFromName("Nowhere", &index), NO_ERROR);
    EXPECT_EQ(index, fonts.part.GetDefaultFontIndex());
    ASSERT_EQ(fonts.part.GetIndexFromName("Cambria", &index), NO_ERROR);
    EXPECT_EQ(fonts.NameAt(index), "Cambria");
  }
  EXPECT_EQ(LoadedFonts(text, nullptr, nullptr).part.FindFont(nullptr), DXmlFontsPart::kNotFound);
}

TEST(FontsPart, WhatTheReadingKeeps) {
  // Names are kept up to 255 bytes. Here byte 255 is the first half of a two-byte character, so
  // the whole character goes and 254 bytes remain, while 300 one-byte letters are cut to exactly
  // 255.
  const std::string longName = std::string(254, 'a') + "\xC3\xA9";  // 256 bytes, the last character cut
  const std::string body =
      Font("Zeta", "script") + "<w:font w:name=\"Plain\"/>" +       // no children
      "<w:font w:name=\"Kept\"><w:family w:val=\"modern\"/></w:font>" +
      "<w:font><w:family w:val=\"swiss\"/></w:font>" +               // no name: the previous one
      "<w:font w:name=\"Deco\"><w:family w:val=\"decorative\"/></w:font>" +
      "<w:font w:name=\"Inner\"><w:family w:val=\"roman\"><w:x/></w:family><w:y><w:family w:val=\"swiss\"/></w:y>"
      "</w:font>" +  // a family with content and a family inside another child are skipped
      "<w:font w:name=\"" + longName + "\"/>" + "<w:font w:name=\"" + std::string(300, 'b') + "\"/>" +
      "<w:font w:name=\"Arial\"/><w:font w:name=\"A&amp;B\"/><w:font W:name=\"Skipped\" w:Name=\"Skipped\"/>" +
      "<w:fontx w:name=\"NotAFont\"/><w:Font w:name=\"NotAFont\"/>";
  LoadedFonts fonts(std::string(kHead) + body + kTail, nullptr, nullptr);
  ASSERT_EQ(fonts.loaded, NO_ERROR);
  // Eleven fonts are read and five standard ones added, which makes sixteen. "A&B" is there twice
  // because the entry with W:name and w:Name has no name in the exact spelling, so it takes the
  // previous one. Lower-case names sort after all capitals.
  EXPECT_EQ(fonts.Names(),
            (std::vector<std::string>{"A&B", "A&B", "Arial", "Calibri", "Courier New", "Deco", "Inner", "Kept", "Kept",
                                      "Plain", "Symbol", "Times New Roman", "Wingdings", "Zeta",
                                      std::string(254, 'a'), std::string(255, 'b')}));
  EXPECT_EQ(fonts.FamilyOf("Zeta"), DXmlFontsPart::kFamilyScript);
  EXPECT_EQ(fonts.FamilyOf("Deco"), DXmlFontsPart::kFamilyOther);
  // Neither family inside this entry was taken, so it ends as other, not as roman or swiss.
  EXPECT_EQ(fonts.FamilyOf("Inner"), DXmlFontsPart::kFamilyOther);
  EXPECT_EQ(fonts.part.FindFont("Kept"), 7u) << "the first of equal names";
  EXPECT_EQ(fonts.part.GetFont(8, nullptr), generalErrInvalidParameter);
  wdSmallFFN font;
  // Equal names stay in document order: index 7 is the "Kept" entry with the modern family, index
  // 8 the nameless one that followed it.
  ASSERT_EQ(fonts.part.GetFont(8, &font), NO_ERROR);
  EXPECT_EQ(font.ff, DXmlFontsPart::kFamilySwiss) << "the nameless font's own family";
  // Arial was there: the standard fonts after it are added, Arial is not.
  EXPECT_EQ(fonts.Bytes(), std::string(kHead) + body + std::string(kStandardText).substr(std::string(kStandardText).find("<w:font w:name=\"Calibri\"")) + kTail);
}

// Without a closing tag to insert before, the standard fonts are neither written nor listed, and
// the load still succeeds. The list is never left empty: when no font was read, Calibri is stored
// as the default, in memory only.
TEST(FontsPart, PartsWithoutAnEndGainNothing) {
  const std::string texts[] = {
      std::string(kHead) + Font("Cambria"),  // cut before "</w:fonts>"
      "<w:fonts/>",
      "",
      std::string(kHead) + "<w:font w:name=\"Cut",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    // Cambria is asked for as the minor font each time. It becomes the default where the text
    // holds it, and elsewhere the lookup falls back to Calibri.
    LoadedFonts fonts(text, nullptr, "Cambria");
    ASSERT_EQ(fonts.loaded, NO_ERROR);
    EXPECT_EQ(fonts.Bytes(), text);
    EXPECT_EQ(fonts.part.GetInsertionPoint(), DXmlFontsPart::kNoInsertionPoint);
    const bool cambria = text.find("Cambria") != std::string::npos;
    EXPECT_EQ(fonts.part.GetNumFonts(), 1u) << "Cambria as read, or Calibri as the default";
    EXPECT_EQ(fonts.NameAt(fonts.part.GetDefaultFontIndex()), cambria ? "Cambria" : "Calibri");
  }
  LoadedFonts none("", "Cambria", "Cambria", false);  // no font table at all
  ASSERT_EQ(none.loaded, NO_ERROR);
  EXPECT_EQ(none.Names(), std::vector<std::string>{"Calibri"});
  EXPECT_EQ(none.part.GetMajorFontIndex(), 0u);

  // An attribute value without quotes is an error, unlike text that merely ends too early.
  LoadedFonts malformed(std::string(kHead) + "<w:font w:name=Cambria/>" + kTail, nullptr, nullptr);
  EXPECT_EQ(malformed.loaded, wdmErrFileNotRecognized);
}

// An empty list (when not even the default font could be stored) gives a result code.
TEST(FontsPart, AnEmptyListGivesAResultCode) {
  DXmlFontsPart empty;
  wdSmallFFN font;
  // A value that no lookup in this case would give, so the check below shows that a failed call
  // leaves the output alone.
  uint32_t index = 7;
  EXPECT_EQ(empty.GetFont(0, &font), generalErrItemNotFound);
  EXPECT_EQ(empty.GetIndexFromName("Arial", &index), generalErrItemNotFound);
  EXPECT_EQ(index, 7u);
  EXPECT_EQ(empty.FindFont("Arial"), DXmlFontsPart::kNotFound);
  // Storing works without a load, and the one stored font is then found at index 0.
  ASSERT_EQ(empty.StoreFont("Arial", 2), NO_ERROR);
  ASSERT_EQ(empty.GetIndexFromName("Arial", &index), NO_ERROR);
  EXPECT_EQ(index, 0u);
}

}  // namespace fonts_part_test
}  // namespace docx_parts_test
