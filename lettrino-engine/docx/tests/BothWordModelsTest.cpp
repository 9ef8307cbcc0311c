// The word model's format-neutral cases run over both document models: the binary model opens the
// .doc fixtures of its own tests (doc/tests/fixtures, made by the scripts there), the package model
// the .docx that LibreOffice stores from the same fixtures (one office for the set, kept by the
// oracle cache). One case body serves both; the few checks the package model answers otherwise, for a
// reason its format gives, are listed in kPackageDifferences.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace both_word_models_test {

using namespace lettrino;
using lettrino::test::FakeExtender;
using lettrino::test::Narrow;
using lettrino::test::StoryText;
using lettrino::test::Utf16;

// The fixtures the cases open, without their extension.
const std::vector<std::string>& BothModelsFixtures() {
  static const std::vector<std::string> names = {"plain", "formats", "formats_hidden", "edits"};
  return names;
}

std::string BinaryFixture(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name + ".doc";
}

// Checks the package model answers otherwise, and why.
struct Difference {
  const char* check;
  const char* reason;
};
const Difference kPackageDifferences[] = {
    {"hidden text shown by the document's flag",
     "a package has no setting that shows hidden text (LibreOffice's .doc sets the flag, its .docx cannot), so "
     "hidden text of a package is never displayed"},
    {"text asked for past the story's end",
     "the package model cuts the count to what the story holds from the start asked for, nothing past its end, "
     "and answers an empty text; the binary model refuses a start past the end"},
    {"a field's type before its instruction is read",
     "the package model types a field when its instruction is first parsed (GetFieldInformation); until then "
     "the field plex holds the type the scan gave every field"},
};

struct BinaryModel {
  using Model = DWordModel;
  static std::string Fixture(const std::string& name) { return BinaryFixture(name); }
  static const char* Differs(const char*) { return nullptr; }
};

struct PackageModel {
  using Model = DXmlWordModel;
  // The fixtures stored as .docx, all in one office run; "" when LibreOffice could not store them.
  static std::string Fixture(const std::string& name) {
    static const std::string folder = [] {
      std::vector<std::string> inputs;
      for (const std::string& n : BothModelsFixtures()) inputs.push_back(BinaryFixture(n));
      return officina::test::LibreOfficeStore(inputs, "MS Word 2007 XML", "docx");
    }();
    return folder.empty() ? std::string() : folder + "/" + name + ".docx";
  }
  static const char* Differs(const char* check) {
    for (const Difference& d : kPackageDifferences)
      if (std::strcmp(d.check, check) == 0) return d.reason;
    return nullptr;
  }
};

// One fixture opened by the model, in a working folder of its own; closed when it goes.
template <class Model>
struct OpenedModel {
  explicit OpenedModel(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    if (opened == NO_ERROR) text = Main();
  }
  ~OpenedModel() { model.CloseFile(); }

  // The main story as StoryText gives it, with the end of every cell as # (the binary model ends a cell
  // with a cell mark, the package model with the paragraph mark of the cell's last paragraph).
  std::string Main() {
    std::string out = StoryText(model, kDomainMain);
    for (unsigned cp = 0; cp < out.size(); ++cp) {
      bool cellEnd = false;
      if (out[cp] == '|' && model.IsEndOfCell(cp, &cellEnd) == NO_ERROR && cellEnd) out[cp] = '#';
    }
    return out;
  }
  // Where a word of the main story as opened starts.
  unsigned At(const char* word) const {
    const size_t found = text.find(word);
    EXPECT_NE(found, std::string::npos) << word << " in " << text;
    return static_cast<unsigned>(found == std::string::npos ? 0 : found);
  }
  unsigned End(const char* word) const { return At(word) + static_cast<unsigned>(std::strlen(word)); }

  BrmResult Select(unsigned start, unsigned end) {
    const DSelection at{start, end};
    BrmResult rc = model.SetDataDomain(kDomainMain);
    return rc != NO_ERROR ? rc
                          : model.GetSelectionChanger()->SetSelection(kDomainMain, 1, &at, kSelectionSourceModel,
                                                                      kNoLimit, kNoLimit);
  }
  // Replaces [start, end) of the main story by text (| for paragraph marks) in a change of its own.
  BrmResult Edit(unsigned start, unsigned end, const std::string& typed) {
    std::string units;
    for (char c : typed) units += c == '|' ? '\r' : c;
    const Utf16 string(units);
    BrmResult rc = model.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR) rc = model.StartLinkedChange(kChangeText, true);
    DSelection document{start, end}, story{start, end};
    if (rc == NO_ERROR)
      rc = model.EditText(&document, &story, units.empty() ? nullptr : &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }
  // A character or paragraph format applied to [start, end) of the main story.
  BrmResult Format(unsigned start, unsigned end, DCharFormat& format) {
    const BrmResult rc = Select(start, end);
    return rc == NO_ERROR ? model.SetCharacterFormat(&format) : rc;
  }
  BrmResult Format(unsigned start, unsigned end, DParaFormat& format) {
    const BrmResult rc = Select(start, end);
    return rc == NO_ERROR ? model.SetParagraphFormat(&format) : rc;
  }
  // Bold over [start, end) of the main story.
  BrmResult Bold(unsigned start, unsigned end) {
    DCharFormat bold;
    bold.bold = 1;
    bold.SetAttributeChange(DCharFormat::kBold, true);
    return Format(start, end, bold);
  }
  // Typed at a caret through the model's text entry.
  BrmResult Type(unsigned caret, const std::string& typed) {
    const Utf16 string(typed);
    const BrmResult rc = Select(caret, caret);
    return rc == NO_ERROR ? model.SetText(&string, 0) : rc;
  }
  wdSmallCHP Chp(unsigned cp) {
    wdSmallCHP chp;
    EXPECT_EQ(model.GetCharacterFormat(kDomainMain, cp, nullptr, nullptr, &chp), NO_ERROR) << cp;
    return chp;
  }
  // The table depth of the paragraph at cp, as the paragraph-level cache holds it.
  unsigned Depth(unsigned cp) {
    DLvc* lvc = nullptr;
    uint32_t index = 0;
    if (model.GetLvcPointer(&lvc) != NO_ERROR || lvc == nullptr || lvc->GetRangeIndex(cp, &index) != NO_ERROR)
      return 99;
    return lvc->Entry(index).depth;
  }
  wdSmallPAP Pap(unsigned cp) {
    wdSmallPAP pap;
    EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR) << cp;
    return pap;
  }
  // The displayable text of the main story: the displayable ranges read with GetText.
  std::string Shown() {
    unsigned end = 0;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    std::string out;
    for (unsigned cp = 0; cp < end;) {
      unsigned first = 0, last = 0, reasons = 0;
      bool displayable = false;
      if (model.GetDisplayableRange(kDomainMain, cp, &first, &last, &displayable, &reasons) != NO_ERROR || last <= cp)
        return out + "(unreadable)";
      if (displayable) out += text.substr(cp, last - cp);
      cp = last;
    }
    return out;
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  Model model;
  BrmResult opened = NO_ERROR;
  std::string text;
};

template <class Kind>
class BothWordModels : public ::testing::Test {
 protected:
  using Opened = OpenedModel<typename Kind::Model>;
  void SetUp() override {
    if (std::is_same<Kind, PackageModel>::value && !officina::test::LibreOfficeAvailable())
      GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
    if (Kind::Fixture("plain").empty()) GTEST_SKIP() << "LibreOffice stored no .docx of the fixtures";
  }
};

using ModelKinds = ::testing::Types<BinaryModel, PackageModel>;
struct ModelKindNames {
  template <class Kind>
  static std::string GetName(int) {
    return std::is_same<Kind, BinaryModel>::value ? "Binary" : "Package";
  }
};
TYPED_TEST_SUITE(BothWordModels, ModelKinds, ModelKindNames);

// Text windows past and across the story's end, PeekText against GetText, the paragraph mark's kind.
TYPED_TEST(BothWordModels, TextReads) {
  typename TestFixture::Opened doc(TypeParam::Fixture("plain"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  unsigned end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
  ASSERT_GT(end, 2u);
  VString text;
  text.Copy("x", VString::kEncodingWindows1252);
  EXPECT_EQ(doc.model.GetText(kDomainMain, end + 5, 0, &text), NO_ERROR);
  EXPECT_EQ(text.GetNumChars(), 0u);
  const BrmResult past = doc.model.GetText(kDomainMain, end + 1, 1, &text);
  if (TypeParam::Differs("text asked for past the story's end") == nullptr)
    EXPECT_EQ(past, wdmErrOffsetOutsideDomain);
  else
    EXPECT_TRUE(past == NO_ERROR && text.GetNumChars() == 0);
  EXPECT_EQ(doc.model.GetText(kDomainMain, 0, 1, nullptr), generalErrInvalidParameter);
  ASSERT_EQ(doc.model.GetText(kDomainMain, end - 1, 10, &text), NO_ERROR);
  EXPECT_EQ(text.GetNumChars(), 1u) << "clipped at the story's end";
  VString whole;
  ASSERT_EQ(doc.model.GetText(kDomainMain, 0, end, &whole), NO_ERROR);
  ASSERT_EQ(whole.GetNumChars(), end);
  for (unsigned cp = 0; cp < end; ++cp) {
    unsigned short c = 0;
    ASSERT_EQ(doc.model.PeekText(cp, &c, false), NO_ERROR);
    EXPECT_EQ(c, whole.GetUCharAt(cp)) << cp;
  }
  IDataProvider::DCharType type{};
  unsigned bits = 0;
  ASSERT_EQ(doc.model.GetCharType(kDomainMain, end - 1, &type, &bits), NO_ERROR);
  EXPECT_EQ(whole.GetUCharAt(end - 1), 13);
  EXPECT_EQ(type, IDataProvider::kCharParagraphEnd);
  EXPECT_EQ(bits, 3u);
  unsigned total = 0;
  EXPECT_EQ(doc.model.GetFibTotalTextCount(&total), NO_ERROR);
  EXPECT_GE(total, end);
  EXPECT_EQ(doc.model.CloseFile(), NO_ERROR);
}

// Run formats (direct and from the paragraph style), paragraph formats, the style's name and a list
// level's indent of formats.doc (made by doc/tests/fixtures/make_format_docs.py).
TYPED_TEST(BothWordModels, RunAndParagraphFormats) {
  typename TestFixture::Opened doc(TypeParam::Fixture("formats"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  const struct {
    const char* word;
    uint16_t flags;  // of bold, italic, hidden
    uint16_t kul;
  } runs[] = {
      {"Plain", 0, 0}, {"Bold", kChpBold, 0}, {"Italic", kChpItalic, 0}, {"Under", 0, 1},
      {"Shown", 0, 0}, {"Hidden", kChpVanish, 0}, {"After", 0, 0},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.word);
    const unsigned cp = doc.At(r.word);
    wdSmallCHP chp;
    unsigned runStart = 0, runEnd = 0;
    ASSERT_EQ(doc.model.GetCharacterFormat(kDomainMain, cp, &runStart, &runEnd, &chp), NO_ERROR);
    EXPECT_EQ(chp.flags & (kChpBold | kChpItalic | kChpVanish), r.flags);
    EXPECT_EQ(chp.kul, r.kul);
    EXPECT_LE(runStart, cp);
    EXPECT_GE(runEnd, doc.End(r.word));
  }
  wdSmallPAP pap;
  unsigned paraStart = 0, paraEnd = 0;
  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, doc.At("Centred") + 2, &paraStart, &paraEnd, &pap), NO_ERROR);
  EXPECT_EQ(paraStart, doc.At("Centred"));
  EXPECT_EQ(paraEnd, doc.At("Centred") + 8);
  EXPECT_EQ(pap.jc, 1);
  EXPECT_EQ(pap.dxaLeft, 1440);
  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, doc.At("Plain"), &paraStart, &paraEnd, &pap), NO_ERROR);
  EXPECT_EQ(paraStart, 0u);
  EXPECT_EQ(pap.jc, 0);

  ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, doc.At("Styled"), nullptr, nullptr, &pap), NO_ERROR);
  unsigned index = 0;
  ASSERT_EQ(doc.model.GetStyleIndexFromIstd(static_cast<unsigned>(pap.istd), &index), NO_ERROR);
  VString name;
  ltn_style_type type{};
  ASSERT_EQ(doc.model.GetStyleInformation(index, &name, &type), NO_ERROR);
  EXPECT_EQ(Narrow(name), "Heading 1");
  const wdSmallCHP styled = doc.Chp(doc.At("Styled"));
  EXPECT_EQ(styled.flags & kChpBold, kChpBold) << "from the paragraph style";
  EXPECT_EQ(styled.hps, 32) << "16 points from the paragraph style";

  const wdSmallPAP listed = doc.Pap(doc.At("Listed"));
  EXPECT_NE(listed.ilfo, 0);
  EXPECT_EQ(listed.dxaLeft, 1440) << "from the list level";
  EXPECT_EQ(listed.dxaLeft1, -360);
}

// The hyperlink's code is not displayed, its result is; hidden text is not displayed unless the
// document's flag shows it (formats.doc has it set, formats_hidden.doc cleared).
TYPED_TEST(BothWordModels, DisplayableText) {
  typename TestFixture::Opened hidden(TypeParam::Fixture("formats_hidden"));
  ASSERT_EQ(hidden.opened, NO_ERROR);
  const std::string text = hidden.Shown();
  EXPECT_EQ(text.find("HYPERLINK"), std::string::npos) << text;
  EXPECT_NE(text.find("Link"), std::string::npos) << text;
  EXPECT_NE(text.find("Shown  After"), std::string::npos) << text;
  const unsigned at = hidden.At("Hidden");
  unsigned first = 0, last = 0, reasons = 0;
  bool displayable = true;
  ASSERT_EQ(hidden.model.GetDisplayableRange(kDomainMain, at + 1, &first, &last, &displayable, &reasons), NO_ERROR);
  EXPECT_FALSE(displayable);
  EXPECT_EQ(reasons, DWordModel::kReasonHidden);
  EXPECT_EQ(first, at);
  EXPECT_EQ(last, at + 6);

  if (TypeParam::Differs("hidden text shown by the document's flag") != nullptr) return;
  typename TestFixture::Opened shown(TypeParam::Fixture("formats"));
  ASSERT_EQ(shown.opened, NO_ERROR);
  EXPECT_NE(shown.Shown().find("Shown Hidden After"), std::string::npos) << shown.Shown();
}

// The hyperlink of formats.doc (a field in the .doc, a w:hyperlink in the .docx) is typed by its
// information and found from its begin mark, its code, its result and its end mark; plain text lies in
// no field.
TYPED_TEST(BothWordModels, LocateFieldAroundAPosition) {
  typename TestFixture::Opened doc(TypeParam::Fixture("formats"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  VString all;
  ASSERT_EQ(doc.model.GetText(kDomainMain, 0, static_cast<unsigned>(doc.text.size()), &all), NO_ERROR);
  const std::u16string text(reinterpret_cast<const char16_t*>(all.GetWideStringPointer()), all.GetNumChars());
  const uint32_t begin = static_cast<uint32_t>(text.find(u'\x13'));
  const uint32_t separator = static_cast<uint32_t>(text.find(u'\x14'));
  const uint32_t fieldEnd = static_cast<uint32_t>(text.find(u'\x15'));
  ASSERT_LT(begin, separator);
  ASSERT_LT(separator, fieldEnd);
  const bool typedLater = TypeParam::Differs("a field's type before its instruction is read") != nullptr;
  uint32_t before = 0;
  ASSERT_EQ(doc.model.LocateField(begin, &before, nullptr, nullptr, nullptr, nullptr), NO_ERROR);
  if (!typedLater) EXPECT_EQ(before, 88u);
  DFieldInfo info;
  ASSERT_EQ(doc.model.GetFieldInformation(kDomainMain, separator + 1, &info), NO_ERROR);
  EXPECT_EQ(info.GetType(), DFieldInfo::kExternalHyperlink);
  EXPECT_EQ(info.flag, 0) << "in no other field";
  for (uint32_t cp : {begin, begin + 3, separator, separator + 1, fieldEnd}) {
    SCOPED_TRACE(cp);
    uint32_t type = 0, b = 0, s = 0, e = 0;
    bool nested = true;
    ASSERT_EQ(doc.model.LocateField(cp, &type, &b, &s, &e, &nested), NO_ERROR);
    EXPECT_EQ(type, 88u) << "a hyperlink";
    EXPECT_EQ(b, begin);
    EXPECT_EQ(s, separator);
    EXPECT_EQ(e, fieldEnd);
    EXPECT_FALSE(nested);
  }
  uint32_t type = 0, b = 0, s = 0, e = 0;
  ASSERT_EQ(doc.model.LocateField(doc.At("Plain"), &type, &b, &s, &e, nullptr), NO_ERROR);
  EXPECT_EQ(type, DWordModelBase::kFieldNotFound);
  EXPECT_EQ(b, DWordModelBase::kFieldNotFound);
}

// The table of edits.doc: "Gamma|A1#B1##A2#B2##Omega|": each cell's range, the row's cell count and
// range, and the depth of the paragraphs in and after it.
TYPED_TEST(BothWordModels, TableCellsAndRows) {
  typename TestFixture::Opened doc(TypeParam::Fixture("edits"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  ASSERT_EQ(doc.text, "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  const struct {
    const char* word;
    unsigned cellStart, cellEnd, rowStart, rowEnd;
  } cells[] = {{"A1", 25, 28, 25, 32}, {"B1", 28, 31, 25, 32}, {"A2", 32, 35, 32, 39}, {"B2", 35, 38, 32, 39}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.word);
    const unsigned cp = doc.At(c.word) + 1;
    EXPECT_EQ(doc.Depth(cp), 1u);
    unsigned start = 0, end = 0;
    ASSERT_EQ(doc.model.GetCellRange(kDomainMain, cp, 1, &start, &end), NO_ERROR);
    EXPECT_EQ(start, c.cellStart);
    EXPECT_EQ(end, c.cellEnd);
    wdSmallTAP tap;
    ASSERT_EQ(doc.model.GetRowFormat(kDomainMain, cp, 1, &start, &end, &tap), NO_ERROR);
    EXPECT_EQ(start, c.rowStart);
    EXPECT_EQ(end, c.rowEnd);
    EXPECT_EQ(tap.itcMac, 2);
    bool cellEnd = false;
    ASSERT_EQ(doc.model.IsEndOfCell(c.cellEnd - 1, &cellEnd), NO_ERROR);
    EXPECT_TRUE(cellEnd);
  }
  EXPECT_EQ(doc.Depth(doc.At("Gamma")), 0u);
  EXPECT_EQ(doc.Depth(doc.At("Omega")), 0u);
}

// Text edits of the main story of edits.doc, each read after the edit, after undo and after redo; the
// first paragraph is centred, the second right-aligned.
TYPED_TEST(BothWordModels, TextEditsUndoAndRedo) {
  using Opened = typename TestFixture::Opened;
  const std::string original = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";
  const struct {
    const char* name;
    unsigned start, end;
    const char* text;
    const char* expected;
    std::function<void(Opened&)> check;
  } cases[] = {
      {"insert inside a paragraph", 5, 5, "XY", "AlphaXY one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"a paragraph mark splits a paragraph", 2, 2, "|", "Al|pha one|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       [](Opened& d) {
         EXPECT_EQ(d.Pap(0).jc, 1);
         EXPECT_EQ(d.Pap(3).jc, 1);
         EXPECT_EQ(d.Pap(11).jc, 2);
       }},
      {"insert at the story start", 0, 0, ">", ">Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"two paragraph marks", 9, 9, "|x|y", "Alpha one|x|y|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       [](Opened& d) { EXPECT_EQ(d.Pap(10).jc, 1); }},
      {"replace across paragraphs with marks", 3, 12, "X|Y", "AlpX|Yta two|Gamma|A1#B1##A2#B2##Omega|",
       [](Opened& d) {
         EXPECT_EQ(d.Pap(0).jc, 1);
         EXPECT_EQ(d.Pap(5).jc, 1);
       }},
      {"delete inside a paragraph", 0, 6, "", "one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"a join keeps the first paragraph's properties", 6, 15, "", "Alpha two|Gamma|A1#B1##A2#B2##Omega|",
       [](Opened& d) { EXPECT_EQ(d.Pap(0).jc, 1); }},
      {"delete a paragraph mark alone", 9, 10, "", "Alpha oneBeta two|Gamma|A1#B1##A2#B2##Omega|",
       [](Opened& d) { EXPECT_EQ(d.Pap(12).jc, 1); }},
      {"delete whole paragraphs", 10, 19, "", "Alpha one|Gamma|A1#B1##A2#B2##Omega|",
       [](Opened& d) { EXPECT_EQ(d.Pap(10).jc, 0); }},
      {"replace inside a cell", 32, 33, "Z", "Alpha one|Beta two|Gamma|A1#B1##Z2#B2##Omega|",
       [](Opened& d) { EXPECT_EQ(d.Depth(32), 1u); }},
      {"insert in the last paragraph", 44, 44, "!", "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega!|", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened doc(TypeParam::Fixture("edits"));
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(doc.text, original);
    ASSERT_EQ(doc.Edit(c.start, c.end, c.text), NO_ERROR);
    EXPECT_EQ(doc.Main(), c.expected);
    if (c.check) c.check(doc);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.Main(), original);
    EXPECT_EQ(doc.Pap(0).jc, 1);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.Main(), c.expected);
    if (c.check) c.check(doc);
  }
}

// One linked change that types, makes earlier text bold and then types or removes text again is one
// undo step: undo gives back the text and its formats, redo the edit.
TYPED_TEST(BothWordModels, TextEditedAfterAFormatInOneChange) {
  using Opened = typename TestFixture::Opened;
  const std::string original = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";
  const struct {
    const char* name;
    const char* typedLast;  // typed after the format at 17, or nothing: [13, 17) removed
    const char* expected;
  } cases[] = {
      {"typed, bold, typed", "yz", "Alpha one|BeXta tyzwo|Gamma|A1#B1##A2#B2##Omega|"},
      {"typed, bold, removed", "", "Alpha one|BeXwo|Gamma|A1#B1##A2#B2##Omega|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened doc(TypeParam::Fixture("edits"));
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(doc.text, original);
    auto& m = doc.model;
    BrmResult rc = m.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR) rc = m.StartLinkedChange(kChangeText, true);
    const Utf16 x("X"), last(c.typedLast);
    DSelection document{12, 12}, story{12, 12};
    if (rc == NO_ERROR) rc = m.EditText(&document, &story, &x, nullptr, DWordModelBase::kEditInternal);
    DCharFormat bold;
    bold.bold = 1;
    bold.SetAttributeChange(DCharFormat::kBold, true);
    const DSelection range{0, 5};
    if (rc == NO_ERROR) rc = m.SetCharacterFormatSingleSelection(&bold, &range);
    const bool typing = *c.typedLast != 0;
    DSelection then{typing ? 17u : 13u, 17u}, thenStory = then;
    if (rc == NO_ERROR)
      rc = m.EditText(&then, &thenStory, typing ? &last : nullptr, nullptr, DWordModelBase::kEditInternal);
    const BrmResult ended = m.EndLinkedChange();
    ASSERT_EQ(rc, NO_ERROR);
    ASSERT_EQ(ended, NO_ERROR);
    EXPECT_EQ(doc.Main(), c.expected);
    EXPECT_NE(doc.Chp(1).flags & kChpBold, 0);
    ASSERT_EQ(m.Undo(), NO_ERROR);
    EXPECT_EQ(doc.Main(), original);
    EXPECT_EQ(doc.Chp(1).flags & kChpBold, 0);
    ASSERT_EQ(m.Redo(), NO_ERROR);
    EXPECT_EQ(doc.Main(), c.expected);
    EXPECT_NE(doc.Chp(1).flags & kChpBold, 0);
  }
}

// Typing through the text entry: characters at a caret, a paragraph mark, and a deletion of the
// selected range; undone step by step to the original.
TYPED_TEST(BothWordModels, TypingAndDeletingAtTheSelection) {
  typename TestFixture::Opened doc(TypeParam::Fixture("edits"));
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string original = doc.text;
  ASSERT_EQ(doc.Type(5, "!"), NO_ERROR);
  EXPECT_EQ(doc.Main(), "Alpha! one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  ASSERT_EQ(doc.Type(6, "\r"), NO_ERROR);
  EXPECT_EQ(doc.Main(), "Alpha!| one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  EXPECT_EQ(doc.Pap(7).jc, 1) << "the new paragraph keeps the centring";
  ASSERT_EQ(doc.Select(12, 16), NO_ERROR);
  ASSERT_EQ(doc.model.SetText(nullptr, 0), NO_ERROR);
  EXPECT_EQ(doc.Main(), "Alpha!| one| two|Gamma|A1#B1##A2#B2##Omega|");
  for (int step = 0; step < 5 && doc.Main() != original; ++step) ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.Main(), original);
}

// Bold over part of a run and over a range of two paragraphs, and a paragraph's alignment, on
// edits.doc: read after the edit, after undo and after redo.
TYPED_TEST(BothWordModels, FormatEditsUndoAndRedo) {
  using Opened = typename TestFixture::Opened;
  const struct {
    const char* name;
    std::function<BrmResult(Opened&)> apply;
    std::function<void(Opened&, bool edited)> check;
  } cases[] = {
      {"bold inside a run splits it",
       [](Opened& d) { return d.Bold(1, 3); },
       [](Opened& d, bool edited) {
         EXPECT_EQ(d.Chp(0).flags & kChpBold, 0);
         EXPECT_EQ(d.Chp(1).flags & kChpBold, edited ? kChpBold : 0);
         EXPECT_EQ(d.Chp(2).flags & kChpBold, edited ? kChpBold : 0);
         EXPECT_EQ(d.Chp(3).flags & kChpBold, 0);
       }},
      {"bold across two paragraphs",
       [](Opened& d) { return d.Bold(d.At("one"), d.End("Beta")); },
       [](Opened& d, bool edited) {
         EXPECT_EQ(d.Chp(d.At("Alpha")).flags & kChpBold, 0);
         EXPECT_EQ(d.Chp(d.At("one")).flags & kChpBold, edited ? kChpBold : 0);
         EXPECT_EQ(d.Chp(d.At("Beta") + 3).flags & kChpBold, edited ? kChpBold : 0);
         EXPECT_EQ(d.Chp(d.At("two")).flags & kChpBold, 0);
         EXPECT_EQ(d.Chp(d.At("Gamma")).flags & kChpBold, 0);
       }},
      {"italic, underline and size over a word",
       [](Opened& d) {
         DCharFormat format;
         format.italic = 1;
         format.underline = 1;
         format.size = 28;
         for (unsigned a : {DCharFormat::kItalic, DCharFormat::kUnderline, DCharFormat::kSize})
           format.SetAttributeChange(a, true);
         return d.Format(d.At("Gamma"), d.End("Gamma"), format);
       },
       [](Opened& d, bool edited) {
         const wdSmallCHP gamma = d.Chp(d.At("Gamma") + 2);
         EXPECT_EQ(gamma.flags & kChpItalic, edited ? kChpItalic : 0);
         EXPECT_EQ(gamma.kul, edited ? 1 : 0);
         if (edited) EXPECT_EQ(gamma.hps, 28);
         EXPECT_EQ(d.Chp(d.At("Omega")).flags & kChpItalic, 0);
       }},
      {"a paragraph right-aligned and indented",
       [](Opened& d) {
         DParaFormat format;
         format.alignment = 2;
         format.leftIndent = 720;
         format.rightIndent = 360;
         format.firstLineIndent = 240;
         for (unsigned a : {DParaFormat::kAlignment, DParaFormat::kLeftIndent, DParaFormat::kRightIndent,
                            DParaFormat::kFirstLineIndent})
           format.SetAttributeChange(a, true);
         return d.Format(d.At("Omega"), d.At("Omega"), format);
       },
       [](Opened& d, bool edited) {
         const wdSmallPAP p = d.Pap(d.At("Omega"));
         EXPECT_EQ(p.jc, edited ? 2 : 0);
         EXPECT_EQ(p.dxaLeft, edited ? 720 : 0);
         EXPECT_EQ(p.dxaRight, edited ? 360 : 0);
         EXPECT_EQ(p.dxaLeft1, edited ? 240 : 0);
         EXPECT_EQ(d.Pap(d.At("Gamma")).jc, 0);
       }},
      {"a paragraph centred",
       [](Opened& d) {
         DParaFormat centred;
         centred.alignment = 1;
         centred.SetAttributeChange(DParaFormat::kAlignment, true);
         return d.Format(d.At("Gamma") + 1, d.At("Gamma") + 1, centred);
       },
       [](Opened& d, bool edited) {
         EXPECT_EQ(d.Pap(d.At("Gamma")).jc, edited ? 1 : 0);
         EXPECT_EQ(d.Pap(d.At("Beta")).jc, 2);
         EXPECT_EQ(d.Pap(d.At("Omega")).jc, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened doc(TypeParam::Fixture("edits"));
    ASSERT_EQ(doc.opened, NO_ERROR);
    c.check(doc, false);
    ASSERT_EQ(c.apply(doc), NO_ERROR);
    c.check(doc, true);
    EXPECT_EQ(doc.Main(), doc.text);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    c.check(doc, false);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    c.check(doc, true);
  }
}

}  // namespace both_word_models_test
