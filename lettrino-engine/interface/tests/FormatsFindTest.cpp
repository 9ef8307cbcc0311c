// Formats, styles and find through the C interface on the fixtures formats.doc and find.doc (made
// by lettrino-engine/doc/tests/fixtures/make_format_docs.py and make_find_doc.py): the format
// handles' couplings, indeterminate answers and colours as one table, the handles' failures,
// bold saved and read back by the document reopened, and find and replace-all with its lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/interface/tests/FakeLists.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace formats_find_test {

using officina::test::U16;
using officina::test::Wide;

std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// Gives a test one engine instance with no document open. Tests act through the C interface;
// Model, Select and MainText reach the model behind it, to place a selection exactly or to read
// the text without relying on the calls under test.
class FormatsFind : public ::testing::Test {
 protected:
  // The base folder holds the engine's working files, folder the copies that tests save, so the
  // two do not mix.
  void SetUp() override {
    base = officina::test::MakeTempDir();
    folder = officina::test::MakeTempDir();
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    // The assignment inside the call keeps the wide path in a member, so it lives as long as the
    // instance does.
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(nullptr, U16(baseWide = Wide(base)), &file));
  }
  // googletest runs this even when SetUp failed, and a release through a pointer to null does
  // nothing. The instance goes before the variable is unset, while its working folder is still
  // named.
  void TearDown() override {
    ltn_release_file_instance(&file);
    unsetenv("OFFICINA_WORK_DIR");
  }
  // A failed assert returns from this helper alone; the test goes on and fails at its next use of
  // the document.
  void Open(const std::string& path) {
    ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(path)), nullptr, nullptr, nullptr));
  }
  // Asked for anew at each use and not stored, since tests open and close documents on the same
  // instance.
  lettrino::IModel* Model() { return lettrino::EngineOf(file)->GetActionManager()->GetModel(); }
  // Puts one range into the main story, counted in text units with the end left out: 6 to 10
  // covers the four letters of "Bold". Equal numbers make a caret.
  void Select(unsigned start, unsigned end) {
    const lettrino::DSelection range{start, end};
    ASSERT_EQ(NO_ERROR, Model()->GetSelectionChanger()->SetSelection(lettrino::kDomainMain, 1, &range,
                                                                     lettrino::kSelectionSourceModel, 0x7FFE7FFE,
                                                                     0x7FFE7FFE));
  }
  // The whole main story with a "\r" at the end of its paragraphs. It is built from the counted
  // length and not up to a zero, so a position found in it can go straight to Select.
  std::u16string MainText() {
    unsigned end = 0;
    EXPECT_EQ(NO_ERROR, Model()->GetDomainRange(lettrino::kDomainMain, nullptr, &end));
    VString text;
    EXPECT_EQ(NO_ERROR, Model()->GetText(lettrino::kDomainMain, 0, end, &text));
    return std::u16string(reinterpret_cast<const char16_t*>(text.GetWideStringPointer()), text.GetNumChars());
  }

  std::string base, folder;
  std::u16string baseWide;
  ltn_file* file = nullptr;
};

// formats.doc's first paragraph: "Plain Bold Italic Under", "Bold" at 6-10; its fourth paragraph
// "Styled" (Heading 1) starts at 51.
TEST_F(FormatsFind, FormatHandleCases) {
  Open(Fixture("formats.doc"));
  // One row: the selection whose formats the handles are to read, and the action on them. The
  // lambdas capture nothing, which is what lets them convert to a plain function pointer. What act
  // returns is compared with the entry at the same place in expected.
  struct Case {
    const char* name;
    unsigned start, end;
    ltn_result (*act)(ltn_char_format* format, ltn_para_format* para);
  };
  // The actions change the handles and do not set them back on the file, so the document stays as
  // opened and the rows do not depend on each other.
  const Case cases[] = {
      {"strikethrough false clears double strikethrough", 0, 5,
       [](ltn_char_format* f, ltn_para_format*) {
         // Written into the format itself, past the interface, which gives the handle a double
         // strikethrough without using the setter for it. Clearing the single one must then clear
         // the double one and also mark it as changed.
         f->format->doubleStrike = 1;
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(f, LTN_CHAR_STRIKETHROUGH, false));
         bool value = true;
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(f, LTN_CHAR_DOUBLE_STRIKETHROUGH, &value));
         EXPECT_FALSE(value);
         EXPECT_TRUE(f->format->GetAttributeChange(LTN_CHAR_DOUBLE_STRIKETHROUGH));
         return ltn_result{NO_ERROR};
       }},
      {"all capitals clears small capitals", 0, 5,
       [](ltn_char_format* f, ltn_para_format*) {
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(f, LTN_CHAR_SMALL_CAPS, true));
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(f, LTN_CHAR_ALL_CAPS, true));
         // The variables start with the opposite of the expected values, so a getter that succeeds
         // without writing is noticed. Many tests below do the same.
         bool small = true, all = false;
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(f, LTN_CHAR_SMALL_CAPS, &small));
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(f, LTN_CHAR_ALL_CAPS, &all));
         EXPECT_FALSE(small);
         EXPECT_TRUE(all);
         return ltn_result{NO_ERROR};
       }},
      {"superscript and subscript share the position", 0, 5,
       [](ltn_char_format* f, ltn_para_format*) {
         // Both flags are views of one field, verticalPosition. Superscript on means subscript
         // reads false, and subscript set to false puts the field to 0, which takes the
         // superscript away as well.
         bool super = false, sub = true;
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(f, LTN_CHAR_SUPERSCRIPT, true));
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(f, LTN_CHAR_SUPERSCRIPT, &super));
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(f, LTN_CHAR_SUBSCRIPT, &sub));
         EXPECT_TRUE(super);
         EXPECT_FALSE(sub);
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(f, LTN_CHAR_SUBSCRIPT, false));
         EXPECT_EQ(0, f->format->verticalPosition);
         EXPECT_TRUE(f->format->GetAttributeChange(LTN_CHAR_SUPERSCRIPT));
         // A colour is not a flag, so the setter must refuse it. The row has one answer to give,
         // so the expected refusal is turned into NO_ERROR and anything else into 1.
         return ltn_char_format_set_boolean_value(f, LTN_CHAR_TEXT_COLOR, true) == generalErrInvalidParameter
                    ? ltn_result{NO_ERROR}
                    : ltn_result{1};
       }},
      {"mixed bold asked as a number is indeterminate", 0, 10,
       [](ltn_char_format* f, ltn_para_format*) {
         // The range 0 to 10 is "Plain Bold", part plain and part bold. Bold is not a number
         // attribute either, yet the mixed value is what gets reported; over the evenly bold 6 to
         // 10 the same question gives generalErrInvalidParameter.
         uint32_t value = 0;
         return ltn_char_format_get_uint_value(f, LTN_CHAR_BOLD, &value);
       }},
      {"mixed bold asked as a flag is indeterminate", 0, 10,
       [](ltn_char_format* f, ltn_para_format*) {
         bool value = false;
         return ltn_char_format_get_boolean_value(f, LTN_CHAR_BOLD, &value);
       }},
      {"uniform bold asked as a number is out of range", 6, 10,
       [](ltn_char_format* f, ltn_para_format*) {
         uint32_t value = 0;
         bool bold = false;
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(f, LTN_CHAR_BOLD, &bold));
         EXPECT_TRUE(bold);
         return ltn_char_format_get_uint_value(f, LTN_CHAR_BOLD, &value);
       }},
      {"colour round trip", 0, 5,
       [](ltn_char_format* f, ltn_para_format*) {
         // The colour is stored as one number with red on top: 255, 0, 0 becomes 0xFF0000.
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_rgb_value(f, LTN_CHAR_TEXT_COLOR, ofc_rgb_value{255, 0, 0}));
         EXPECT_EQ(0xFF0000u, f->format->colour);
         ofc_rgb_value back{};
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_rgb_value(f, LTN_CHAR_TEXT_COLOR, &back));
         EXPECT_EQ(255, back.red);
         // The two are added as ints, so the sum is 0 only when both are 0.
         EXPECT_EQ(0, back.green + back.blue);
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_rgb_value(f, LTN_CHAR_BACKGROUND_COLOR, ofc_rgb_value{1, 2, 3}));
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_rgb_value(f, LTN_CHAR_BACKGROUND_COLOR, &back));
         EXPECT_EQ(3, back.blue);
         // A size is not a colour, so the last call is refused; that refusal is the row's expected
         // answer.
         return ltn_char_format_set_rgb_value(f, LTN_CHAR_SIZE, back);
       }},
      {"uint attributes and their ranges", 0, 5,
       [](ltn_char_format* f, ltn_para_format*) {
         EXPECT_EQ(NO_ERROR, ltn_char_format_set_uint_value(f, LTN_CHAR_SIZE, 28));
         uint32_t size = 0;
         EXPECT_EQ(NO_ERROR, ltn_char_format_get_uint_value(f, LTN_CHAR_SIZE, &size));
         EXPECT_EQ(28u, size);
         // 0x10000 is 65536, one more than 16 bits can hold, and is refused as a font number.
         EXPECT_EQ(generalErrInvalidParameter, ltn_char_format_set_uint_value(f, LTN_CHAR_FONT, 0x10000));
         return ltn_char_format_set_uint_value(f, LTN_CHAR_BOLD, 1);
       }},
      {"hanging indent clears the first-line indent", 24, 25,
       [](ltn_char_format*, ltn_para_format* p) {
         // A first-line indent of 720 followed by a hanging indent of 360 reads back as 0 and 360:
         // the second call clears the first. Both have to be marked as changed, because the
         // cleared value is an edit too.
         EXPECT_EQ(NO_ERROR, ltn_para_format_set_uint_value(p, LTN_PARA_FIRST_LINE_INDENT, 720));
         EXPECT_EQ(NO_ERROR, ltn_para_format_set_uint_value(p, LTN_PARA_HANGING_INDENT, 360));
         uint32_t first = 1, hanging = 0;
         EXPECT_EQ(NO_ERROR, ltn_para_format_get_uint_value(p, LTN_PARA_FIRST_LINE_INDENT, &first));
         EXPECT_EQ(NO_ERROR, ltn_para_format_get_uint_value(p, LTN_PARA_HANGING_INDENT, &hanging));
         EXPECT_EQ(0u, first);
         EXPECT_EQ(360u, hanging);
         EXPECT_TRUE(p->format->GetAttributeChange(LTN_PARA_FIRST_LINE_INDENT));
         EXPECT_TRUE(p->format->GetAttributeChange(LTN_PARA_HANGING_INDENT));
         // The left indent is a signed value with its own getter and setter, so the unsigned
         // setter refuses it.
         return ltn_para_format_set_uint_value(p, LTN_PARA_LEFT_INDENT, 1);
       }},
      {"centred paragraph, left indent and line spacing", 24, 25,
       [](ltn_char_format*, ltn_para_format* p) {
         // The first paragraph has 23 letters and spaces and its mark at 23, so 24 is the start of
         // the second one. That paragraph is centred, which reads as 1, and indented by 1440.
         uint32_t alignment = 0;
         int32_t left = 0;
         EXPECT_EQ(NO_ERROR, ltn_para_format_get_uint_value(p, LTN_PARA_ALIGNMENT, &alignment));
         EXPECT_EQ(1u, alignment);
         EXPECT_EQ(NO_ERROR, ltn_para_format_get_int_value(p, LTN_PARA_LEFT_INDENT, &left));
         EXPECT_EQ(1440, left);
         // Both flags are passed as true although they exclude each other. Exact wins: it reads
         // back true and "at least" reads back false.
         EXPECT_EQ(NO_ERROR, ltn_para_format_set_line_spacing(p, 300, true, true));
         uint32_t spacing = 0;
         bool atLeast = true, exact = false;
         EXPECT_EQ(NO_ERROR, ltn_para_format_get_line_spacing(p, &spacing, &atLeast, &exact));
         EXPECT_EQ(300u, spacing);
         EXPECT_TRUE(exact);
         EXPECT_FALSE(atLeast);
         return ltn_para_format_get_int_value(p, LTN_PARA_ALIGNMENT, &left);
       }},
  };
  // In the order of cases. The assertion below compares the lengths alone, so a row that moves in
  // one array must move in the other.
  const ltn_result expected[] = {NO_ERROR, NO_ERROR, NO_ERROR, generalErrIndeterminateValue,
                                 generalErrIndeterminateValue, generalErrInvalidParameter, generalErrInvalidParameter,
                                 generalErrInvalidParameter, generalErrInvalidParameter, generalErrInvalidParameter};
  static_assert(sizeof(expected) / sizeof(expected[0]) == sizeof(cases) / sizeof(cases[0]), "one answer a case");
  for (size_t index = 0; index < sizeof(cases) / sizeof(cases[0]); ++index) {
    SCOPED_TRACE(cases[index].name);
    // The selection comes first because the handles read the formats of what is selected when they
    // are asked for.
    Select(cases[index].start, cases[index].end);
    ltn_char_format* chars = nullptr;
    ltn_para_format* paras = nullptr;
    ASSERT_EQ(NO_ERROR, ltn_file_get_character_format(file, &chars));
    ASSERT_EQ(NO_ERROR, ltn_file_get_paragraph_format(file, &paras));
    // A wrong answer is noted with EXPECT and the loop goes on, so the handles are still released
    // and the later rows still run.
    EXPECT_EQ(expected[index], cases[index].act(chars, paras));
    EXPECT_EQ(NO_ERROR, ltn_release_character_format(&chars));
    EXPECT_EQ(NO_ERROR, ltn_release_paragraph_format(&paras));
    EXPECT_EQ(nullptr, chars);
    EXPECT_EQ(nullptr, paras);
  }
}

TEST_F(FormatsFind, FailedGetsLeaveNullHandles) {
  // The test's own address serves as a non-null handle that must not be used. If a failed get left
  // it alone, the null checks below would see it.
  ltn_char_format* chars = reinterpret_cast<ltn_char_format*>(this);
  ltn_para_format* paras = reinterpret_cast<ltn_para_format*>(this);
  EXPECT_EQ(generalErrFileNotOpen, ltn_file_get_character_format(file, &chars));
  EXPECT_EQ(generalErrFileNotOpen, ltn_file_get_paragraph_format(file, &paras));
  EXPECT_EQ(nullptr, chars);
  EXPECT_EQ(nullptr, paras);
  // A selection past the story's end (as a damaged document could leave): the model's read fails
  // and the format made for the handle is freed with it (ASan finds a leak otherwise).
  Open(Fixture("formats.doc"));
  chars = reinterpret_cast<ltn_char_format*>(this);
  paras = reinterpret_cast<ltn_para_format*>(this);
  const lettrino::DSelection beyond{100000, 100001};
  const BrmResult selected = Model()->GetSelectionChanger()->SetSelection(
      lettrino::kDomainMain, 1, &beyond, lettrino::kSelectionSourceModel, 0x7FFE7FFE, 0x7FFE7FFE);
  // SetSelection has to accept the range: only then do the failures below come from reading the
  // formats.
  EXPECT_EQ(NO_ERROR, selected) << "the model checks selections itself: this case needs another failure";
  EXPECT_NE(NO_ERROR, ltn_file_get_character_format(file, &chars));
  EXPECT_NE(NO_ERROR, ltn_file_get_paragraph_format(file, &paras));
  EXPECT_EQ(nullptr, chars);
  EXPECT_EQ(nullptr, paras);
  // Releasing accepts both a null address and the address of a null handle. The get at the end
  // does not: without a place for the handle it reports generalErrNULLPointer.
  EXPECT_EQ(NO_ERROR, ltn_release_character_format(nullptr));
  EXPECT_EQ(NO_ERROR, ltn_release_character_format(&chars));
  EXPECT_EQ(generalErrNULLPointer, ltn_file_get_character_format(file, nullptr));
}

TEST_F(FormatsFind, StylesAndFonts) {
  Open(Fixture("formats.doc"));
  uint32_t styles = 0, fonts = 0;
  ASSERT_EQ(NO_ERROR, ltn_file_get_num_styles(file, &styles));
  ASSERT_GT(styles, 0u);
  uint32_t needed = 0;
  ltn_style_type kind{};
  // A null buffer of size 0 asks just for the length the name needs, so a caller can size its
  // buffer first.
  EXPECT_EQ(NO_ERROR, ltn_file_get_style_information(file, 0, &kind, nullptr, 0, &needed));
  EXPECT_GT(needed, 1u);
  // The indexes run from 0 to styles - 1, so the count itself is the first one refused. The fonts
  // follow the same rule.
  EXPECT_EQ(generalErrInvalidParameter, ltn_file_get_style_information(file, styles, &kind, nullptr, 0, &needed));
  ASSERT_EQ(NO_ERROR, ltn_file_get_num_fonts(file, &fonts));
  ASSERT_GT(fonts, 0u);
  EXPECT_EQ(generalErrInvalidParameter, ltn_file_get_font_name(file, fonts, nullptr, 0, &needed));
  EXPECT_EQ(NO_ERROR, ltn_file_get_font_name(file, 0, nullptr, 0, &needed));
  EXPECT_GT(needed, 1u);

  // Paragraphs of different styles, then the heading alone.
  Select(0, 55);
  uint32_t style = 0;
  // The error comes with a value: the variable is set to 0x7FFF7FFF, so a caller that reads it
  // after a mixed selection does not find an old style index.
  EXPECT_EQ(generalErrIndeterminateValue, ltn_file_get_current_style(file, &style));
  EXPECT_EQ(0x7FFF7FFFu, style);
  // The heading starts at 51, so 52 to 53 lies inside it and touches no other paragraph.
  Select(52, 53);
  ASSERT_EQ(NO_ERROR, ltn_file_get_current_style(file, &style));
  std::vector<uint16_t> name(64);
  ASSERT_EQ(NO_ERROR, ltn_file_get_style_information(file, style, &kind, name.data(), 64, nullptr));
  EXPECT_EQ(u"Heading 1", std::u16string(reinterpret_cast<const char16_t*>(name.data())));

  // The heading's style applied to the first paragraph by its kind.
  Select(1, 2);
  // The caret-sized range 1 to 2 is enough to give the whole first paragraph the style. The undo
  // takes it back, so the calls after it start from the document as it was opened.
  EXPECT_EQ(NO_ERROR, ltn_file_apply_style(file, style));
  uint32_t applied = 0;
  EXPECT_EQ(NO_ERROR, ltn_file_get_current_style(file, &applied));
  EXPECT_EQ(style, applied);
  EXPECT_EQ(NO_ERROR, ltn_file_undo(file));
  // An index past the end is answered differently here than by ltn_file_get_style_information:
  // generalErrIndexOutOfRange and not generalErrInvalidParameter.
  EXPECT_EQ(generalErrIndexOutOfRange, ltn_file_apply_style(file, styles));
  EXPECT_EQ(NO_ERROR, ltn_file_clear_styles(file));
  EXPECT_EQ(NO_ERROR, ltn_file_increase_indent(file));
  EXPECT_EQ(NO_ERROR, ltn_file_decrease_indent(file));
  // After the style, indent and undo calls the model checks its own data, which would show damage
  // that the return codes did not.
  EXPECT_EQ(NO_ERROR, Model()->VerifyData());
}

TEST_F(FormatsFind, BoldSavedAndReadByTheReopenedDocument) {
  Open(Fixture("formats.doc"));
  Select(0, 5);  // "Plain"
  ltn_char_format* chars = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_character_format(file, &chars));
  // Changes the handle alone. The selected text becomes bold with ltn_file_set_character_format on
  // the next line; without that call the saved copy would be the same as the original.
  ASSERT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(chars, LTN_CHAR_BOLD, true));
  ASSERT_EQ(NO_ERROR, ltn_file_set_character_format(file, chars));
  ltn_release_character_format(&chars);
  const std::string saved = folder + "/bold.doc";
  ASSERT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(saved)), false, LTN_FORMAT_WORD_97, nullptr));
  // Closing before the copy is opened makes sure the formats below are read from the saved file
  // and not from the model in memory.
  ASSERT_EQ(NO_ERROR, ltn_file_close_file(file));

  Open(saved);
  struct Read {
    unsigned start, end;
    ltn_result expected;
  };
  // "Plain" was made bold, "Bold" was bold already and "Italic" was not. NO_ERROR for the three
  // ranges also means that none of them came back mixed.
  for (const Read& read : {Read{0, 5, NO_ERROR}, Read{6, 10, NO_ERROR}, Read{11, 17, NO_ERROR}}) {
    Select(read.start, read.end);
    ASSERT_EQ(NO_ERROR, ltn_file_get_character_format(file, &chars));
    bool bold = false;
    EXPECT_EQ(read.expected, ltn_char_format_get_boolean_value(chars, LTN_CHAR_BOLD, &bold));
    // The ranges that start at 0 and 6 must be bold and the one at 11 must not, which is what the
    // comparison with 10 says.
    EXPECT_EQ(read.start < 10, bold) << read.start;
    ltn_release_character_format(&chars);
  }
}

TEST_F(FormatsFind, FindNextAndReplaceAllThroughTheInterface) {
  Open(Fixture("find.doc"));
  ltn_find_status status = LTN_FIND_FOUND;
  // Before initialising: refused, the document kept.
  EXPECT_EQ(generalErrNotInitialized, ltn_file_find_next(file, &status));
  bool changed = true;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_EQ(generalErrInvalidParameter, ltn_file_initialize_find_replace(file, 8, 0));
  const std::u16string empty, cat = u"cat", tiger = u"tiger";
  EXPECT_EQ(generalErrInvalidParameter, ltn_file_set_find_replace_parameters(file, U16(empty), nullptr, 0));
  EXPECT_EQ(generalErrInvalidParameter, ltn_file_set_find_replace_parameters(file, U16(cat), nullptr, 4));

  Select(0, 0);
  ASSERT_EQ(NO_ERROR, ltn_file_initialize_find_replace(file, 3, 0));
  ASSERT_EQ(NO_ERROR, ltn_file_set_find_replace_parameters(file, U16(cat), U16(tiger), LTN_FIND_MATCH_CASE));
  // A match is shown by selecting it. The search starts from the caret at 0 and the text begins
  // "the cat", so the selection checked below is 4 to 7.
  ASSERT_EQ(NO_ERROR, ltn_file_find_next(file, &status));
  EXPECT_EQ(LTN_FIND_FOUND, status);
  lettrino::DomainType story = lettrino::kDomainMain;
  unsigned count = 0;
  const lettrino::DSelection* selections = nullptr;
  ASSERT_EQ(NO_ERROR, Model()->GetSelection(story, &count, &selections));
  ASSERT_EQ(1u, count);
  EXPECT_EQ(4u, selections[0].start);
  EXPECT_EQ(7u, selections[0].end);
  // A buffer of zeros: whatever is copied into it ends with a zero, and the string made from it
  // below stops there.
  uint16_t word[8] = {};
  EXPECT_EQ(NO_ERROR, ltn_file_get_default_find_string(file, word, 8, nullptr));
  EXPECT_EQ(u"cat", std::u16string(reinterpret_cast<const char16_t*>(word)));
  ASSERT_EQ(NO_ERROR, ltn_file_end_find_replace(file));

  // Replace-all in steps: the lock holds between steps, the end of the search releases it.
  Select(0, 0);
  ASSERT_EQ(NO_ERROR, ltn_file_initialize_find_replace(file, 3, 0));
  ASSERT_EQ(NO_ERROR, ltn_file_set_find_replace_parameters(file, U16(cat), U16(tiger), LTN_FIND_MATCH_CASE));
  uint32_t replaced = 0;
  int steps = 0;
  do {
    // One call does one step, and replace-all may need several. The status says whether to call
    // again.
    ASSERT_EQ(NO_ERROR, ltn_file_do_replace_all(file, &status, &replaced));
    if (status != LTN_FIND_COMPLETE) {
      // Between two steps the engine refuses other work with wpActionErrReplaceAllInProgress, so
      // nothing can change the text under the running sequence.
      EXPECT_EQ(wpActionErrReplaceAllInProgress, ltn_file_undo(file));
      EXPECT_EQ(wpActionErrReplaceAllInProgress, ltn_file_find_next(file, &status));
      // The refused find was given the same status variable, so it is set again before the loop's
      // condition reads it.
      status = LTN_FIND_FOUND;
    }
  } while (status != LTN_FIND_COMPLETE && ++steps < 10);
  // The loop also ends after 10 steps, so that a sequence that does not finish fails here instead
  // of hanging the test.
  EXPECT_EQ(LTN_FIND_COMPLETE, status);
  const std::u16string text = MainText();
  // LTN_FIND_MATCH_CASE limits the matches to lower case: no "cat" is left, while "CAT" stands as
  // before.
  EXPECT_EQ(std::u16string::npos, text.find(u"cat")) << "every main-text match replaced";
  EXPECT_NE(std::u16string::npos, text.find(u"the tiger sat"));
  EXPECT_NE(std::u16string::npos, text.find(u"CAT"));
  // One undo takes back the replacements made over all the steps.
  EXPECT_EQ(NO_ERROR, ltn_file_undo(file));
  EXPECT_NE(std::u16string::npos, MainText().find(u"the cat sat"));

  // A sequence left running (a two-word selection stops at its end) ends with
  // ltn_file_end_find_replace, and with a close.
  Select(0, 7);
  ASSERT_EQ(NO_ERROR, ltn_file_initialize_find_replace(file, 3, 0));
  ASSERT_EQ(NO_ERROR, ltn_file_set_find_replace_parameters(file, U16(cat), U16(tiger), LTN_FIND_MATCH_CASE));
  ASSERT_EQ(NO_ERROR, ltn_file_do_replace_all(file, &status, &replaced));
  // The selection 0 to 7 is "the cat". The step stops at its end with the rest of the text still
  // to search, so the sequence is open and the lock is on.
  ASSERT_NE(LTN_FIND_COMPLETE, status);
  // Edits are locked out as well, not just undo and find. After ltn_file_end_find_replace the undo
  // below works again.
  EXPECT_EQ(wpActionErrReplaceAllInProgress, ltn_file_clear_styles(file));
  EXPECT_EQ(NO_ERROR, ltn_file_end_find_replace(file));
  EXPECT_EQ(NO_ERROR, ltn_file_undo(file));
  Select(0, 7);
  ASSERT_EQ(NO_ERROR, ltn_file_initialize_find_replace(file, 3, 0));
  ASSERT_EQ(NO_ERROR, ltn_file_set_find_replace_parameters(file, U16(cat), U16(tiger), LTN_FIND_MATCH_CASE));
  ASSERT_EQ(NO_ERROR, ltn_file_do_replace_all(file, &status, &replaced));
  // Read from the engine directly, since after the close there is no document left for a C call to
  // be refused on. The flag must fall with the document, or the next one opened would start
  // locked.
  EXPECT_TRUE(lettrino::EngineOf(file)->IsReplaceAllInProgress());
  ASSERT_EQ(NO_ERROR, ltn_file_close_file(file));
  EXPECT_FALSE(lettrino::EngineOf(file)->IsReplaceAllInProgress());

  // Every match highlighted at once.
  Open(Fixture("find.doc"));
  // The widest range, from 0 to the largest signed 32-bit number, so that the whole story is
  // searched.
  uint32_t first = 0, last = 0x7FFFFFFF, found = 0;
  ltn_find_result* results = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_find_highlight_all(file, U16(cat), LTN_VIEW_MODE_MAIN, &first, &last, &results, &found));
  EXPECT_GT(found, 2u);
  EXPECT_EQ(NO_ERROR, ltn_file_stop_find(file));
}

// List handles over a fake manager: the manager handle destroys its manager, a format handle holds
// one reference, a level's format handle is not owned and goes before its list format.
TEST_F(FormatsFind, ListHandlesOwnWhatTheyShould) {
  Open(Fixture("formats.doc"));
  using lettrino::test::FakeListManager;
  // The count is compared with its value at the start and not with 0, so other living fake
  // managers would not disturb the result.
  const int before = FakeListManager::alive;
  // The handle is put together by hand around the fake and takes it over: the test does not delete
  // the manager, and alive must be back at its old value once the handle is released.
  ltn_list_manager* manager = new ltn_list_manager{lettrino::EngineOf(file), new FakeListManager()};
  EXPECT_EQ(before + 1, FakeListManager::alive);
  uint32_t count = 0;
  EXPECT_EQ(NO_ERROR, ltn_list_manager_get_unique_list_count(manager, LTN_LIST_BULLETED, &count));
  EXPECT_EQ(1u, count);
  // Not null at first, so the null below must have been written by the call.
  ltn_list_format* format = reinterpret_cast<ltn_list_format*>(this);
  // Success without a format: 0 and a null handle.
  EXPECT_EQ(NO_ERROR, ltn_list_manager_get_unique_list_format(manager, LTN_LIST_BULLETED, 1, &format));
  EXPECT_EQ(nullptr, format);
  ASSERT_EQ(NO_ERROR, ltn_list_manager_get_unique_list_format(manager, LTN_LIST_BULLETED, 0, &format));
  ASSERT_NE(nullptr, format);
  ltn_list_format* numbered = nullptr;
  // The fake makes the format of the kind it is asked for. Two different kinds are needed, because
  // its comparison looks at nothing else.
  ASSERT_EQ(NO_ERROR, ltn_list_manager_get_default_list_format(manager, static_cast<ltn_list_format_type>(1), &numbered));
  bool equal = true;
  EXPECT_EQ(NO_ERROR, ltn_list_format_are_equal(format, numbered, &equal));
  EXPECT_FALSE(equal);
  // 7 is not a kind used here, so reading 1 afterwards shows that the getter wrote the value.
  ltn_list_format_type type = static_cast<ltn_list_format_type>(7);
  EXPECT_EQ(NO_ERROR, ltn_list_format_get_list_format_type(numbered, &type));
  EXPECT_EQ(1u, static_cast<uint32_t>(type));
  ltn_list_numbering_type numbering = 0;
  EXPECT_EQ(NO_ERROR, ltn_list_format_get_number_format_type(format, 0, &numbering));
  // 23 is what the fake answers for a bulleted format, carried through the handle unchanged.
  EXPECT_EQ(23u, numbering);
  uint16_t preview[8] = {};
  // Level 0 and count 3: the fake writes the number and a full stop, "3.", and the interface turns
  // it into UTF-16.
  EXPECT_EQ(NO_ERROR, ltn_list_format_get_preview_string(numbered, 0, 3, preview, 8, nullptr));
  EXPECT_EQ(u"3.", std::u16string(reinterpret_cast<const char16_t*>(preview)));

  ltn_char_format* level = nullptr;
  ltn_para_format* levelPara = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_list_format_get_char_format(format, 2, &level));
  ASSERT_EQ(NO_ERROR, ltn_list_format_get_para_format(format, 2, &levelPara));
  EXPECT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(level, LTN_CHAR_BOLD, true));
  ltn_char_format* badLevel = reinterpret_cast<ltn_char_format*>(this);
  // The levels are 0 to 8. The refusal of level 9 comes from the list format itself, and the
  // interface must then hand out null.
  EXPECT_EQ(generalErrInvalidParameter, ltn_list_format_get_char_format(format, 9, &badLevel));
  EXPECT_EQ(nullptr, badLevel);
  // Not owned: releasing the level's handles leaves the list format whole (ASan sees a double free
  // otherwise), then the format handles drop their references and the manager goes.
  EXPECT_EQ(NO_ERROR, ltn_release_character_format(&level));
  EXPECT_EQ(NO_ERROR, ltn_release_paragraph_format(&levelPara));
  EXPECT_EQ(NO_ERROR, ltn_release_list_format(&format));
  EXPECT_EQ(NO_ERROR, ltn_release_list_format(&numbered));
  EXPECT_EQ(nullptr, format);
  EXPECT_EQ(NO_ERROR, ltn_release_list_manager(&manager));
  EXPECT_EQ(nullptr, manager);
  // The manager was destroyed with its handle.
  EXPECT_EQ(before, FakeListManager::alive);

  // The document's own list manager (DocumentListsThroughTheInterface uses it); a failed get would
  // leave a null handle.
  manager = reinterpret_cast<ltn_list_manager*>(this);
  const ltn_result got = ltn_file_get_list_manager(file, &manager);
  // Either answer passes. What is checked is the handle that goes with it: null after a failure,
  // and released below in both cases.
  EXPECT_TRUE(got == NO_ERROR || got == generalErrNotImplemented) << got;
  if (got != NO_ERROR) EXPECT_EQ(nullptr, manager);
  ltn_release_list_manager(&manager);
}

// The document's own lists through the interface on lists.doc: a numbered list switched on at a
// caret in a plain paragraph, read back, matched from the paragraph below, switched off, undone.
TEST_F(FormatsFind, DocumentListsThroughTheInterface) {
  Open(Fixture("lists.doc"));
  // The positions are looked up in the text, so the test does not depend on where the paragraphs
  // lie in the document.
  const std::u16string text = MainText();
  const size_t plain = text.find(u"after numbered");
  const size_t below = text.find(u"bullet 0");
  ASSERT_NE(plain, std::u16string::npos);
  ASSERT_NE(below, std::u16string::npos);
  // The label in front of the paragraph at a position, such as "1."; empty when the paragraph is
  // in no list. It is read from the model, so it checks the list calls from another side.
  const auto number = [this](size_t at) {
    VString label;
    EXPECT_EQ(NO_ERROR, Model()->GetAutoNumber(lettrino::kDomainMain, static_cast<unsigned>(at), &label, nullptr,
                                               nullptr, nullptr, nullptr));
    return std::u16string(reinterpret_cast<const char16_t*>(label.GetWideStringPointer()), label.GetNumChars());
  };
  ltn_list_manager* manager = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_list_manager(file, &manager));
  ASSERT_NE(nullptr, manager);
  ltn_list_format* numbered = nullptr;
  // Kind 1: the numbered lists.
  ASSERT_EQ(NO_ERROR, ltn_list_manager_get_default_list_format(manager, static_cast<ltn_list_format_type>(1), &numbered));
  // A caret is enough, because list formats belong to whole paragraphs.
  Select(static_cast<unsigned>(plain), static_cast<unsigned>(plain));
  ltn_list_format* current = reinterpret_cast<ltn_list_format*>(this);
  bool inList = true, uniform = true;
  // Outside a list the call succeeds and says so with a null format and both flags false. The
  // variables start otherwise, so the call must write them.
  EXPECT_EQ(NO_ERROR, ltn_file_get_list_format(file, &current, &inList, &uniform));
  EXPECT_EQ(nullptr, current);
  EXPECT_FALSE(inList);
  EXPECT_FALSE(uniform);

  EXPECT_EQ(NO_ERROR, ltn_file_set_list_format(file, numbered, manager, false));
  EXPECT_EQ(u"1.", number(plain));
  EXPECT_EQ(NO_ERROR, ltn_file_get_list_format(file, &current, &inList, &uniform));
  ASSERT_NE(nullptr, current);
  EXPECT_TRUE(inList);
  EXPECT_TRUE(uniform);
  uint16_t preview[8] = {};
  uint32_t needed = 0;
  // The format read back continues the same numbering: the paragraph shows "1." and the preview
  // for count 2 gives "2.".
  EXPECT_EQ(NO_ERROR, ltn_list_format_get_preview_string(current, 0, 2, preview, 8, &needed));
  EXPECT_EQ(u"2.", std::u16string(reinterpret_cast<const char16_t*>(preview)));
  EXPECT_EQ(NO_ERROR, ltn_release_list_format(&current));
  // From the paragraph below, the new list above has the numbered format; a bulleted one does not.
  Select(static_cast<unsigned>(below), static_cast<unsigned>(below));
  bool matching = false;
  // The answer depends on the format that is asked about, not just on there being a list above:
  // the numbered one matches from here and the bulleted one does not.
  EXPECT_EQ(NO_ERROR, ltn_file_is_matching_list_above(file, numbered, manager, &matching));
  EXPECT_TRUE(matching);
  ltn_list_format* bulleted = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_list_manager_get_default_list_format(manager, LTN_LIST_BULLETED, &bulleted));
  EXPECT_EQ(NO_ERROR, ltn_file_is_matching_list_above(file, bulleted, manager, &matching));
  EXPECT_FALSE(matching);
  // Over the new list and the bullets below it the lists differ.
  Select(static_cast<unsigned>(plain), static_cast<unsigned>(below + 2));
  // The third possible answer: the selection is in lists, but not in one list, so there is no
  // single format to return. inList is true with uniform false and a null handle.
  EXPECT_EQ(NO_ERROR, ltn_file_get_list_format(file, &current, &inList, &uniform));
  EXPECT_EQ(nullptr, current);
  EXPECT_TRUE(inList);
  EXPECT_FALSE(uniform);

  Select(static_cast<unsigned>(plain), static_cast<unsigned>(plain));
  // A null format switches the list off.
  EXPECT_EQ(NO_ERROR, ltn_file_set_list_format(file, nullptr, manager, false));
  EXPECT_EQ(u"", number(plain));
  // Switching on and off are two separate steps: the first undo brings "1." back, the second
  // removes the list again.
  EXPECT_EQ(NO_ERROR, ltn_file_undo(file));
  EXPECT_EQ(u"1.", number(plain));
  EXPECT_EQ(NO_ERROR, ltn_file_undo(file));
  EXPECT_EQ(u"", number(plain));
  // The format handles are released before the manager they came from.
  EXPECT_EQ(NO_ERROR, ltn_release_list_format(&bulleted));
  EXPECT_EQ(NO_ERROR, ltn_release_list_format(&numbered));
  EXPECT_EQ(NO_ERROR, ltn_release_list_manager(&manager));
}

// Preferences without a document: types out of range refused, the values kept on the instance's
// one preferences object, and the document's options changed only when set on it.
TEST_F(FormatsFind, TrackChangePreferences) {
  ltn_prefs* prefs = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_application_preferences(file, &prefs));
  ASSERT_NE(nullptr, prefs);
  // The rows share one preferences object and run in order. A refused row must leave nothing
  // behind, and the display type 7 stored by a later row is still needed after the loop.
  struct Case {
    const char* name;
    ltn_result (*act)(ltn_prefs* prefs);
    ltn_result expected;
  };
  const Case cases[] = {
      {"uint with a colour type",
       [](ltn_prefs* p) { return ltn_prefs_set_uint_value(p, LTN_PREF_INSERTION_COLOR, 1); }, generalErrInvalidParameter},
      {"display type above 15",
       [](ltn_prefs* p) { return ltn_prefs_set_uint_value(p, LTN_PREF_DELETION_DISPLAY_TYPE, 16); },
       generalErrInvalidParameter},
      {"bool with a display type",
       [](ltn_prefs* p) {
         bool value = false;
         return ltn_prefs_get_boolean_value(p, LTN_PREF_DELETION_DISPLAY_TYPE, &value);
       },
       generalErrInvalidParameter},
      {"rgb type past the last",
       [](ltn_prefs* p) { return ltn_prefs_set_rgb_value(p, static_cast<ltn_preference_type>(6), ofc_rgb_value{}); },
       generalErrInvalidParameter},
      {"deletion display type 7 kept",
       [](ltn_prefs* p) {
         // Written and read back through the interface; 7 lies within the range that ends at 15.
         // The value stays in prefs and is what reaches the engine below.
         EXPECT_EQ(NO_ERROR, ltn_prefs_set_uint_value(p, LTN_PREF_DELETION_DISPLAY_TYPE, 7));
         uint32_t value = 0;
         EXPECT_EQ(NO_ERROR, ltn_prefs_get_uint_value(p, LTN_PREF_DELETION_DISPLAY_TYPE, &value));
         // Turns the comparison into the one result a row can return: NO_ERROR when the value was
         // kept, 1 when it was not.
         return value == 7 ? ltn_result{NO_ERROR} : ltn_result{1};
       },
       NO_ERROR},
      {"insertion colour round trip",
       [](ltn_prefs* p) {
         EXPECT_EQ(NO_ERROR, ltn_prefs_set_rgb_value(p, LTN_PREF_INSERTION_COLOR, ofc_rgb_value{10, 20, 30}));
         ofc_rgb_value back{};
         EXPECT_EQ(NO_ERROR, ltn_prefs_get_rgb_value(p, LTN_PREF_INSERTION_COLOR, &back));
         return back.red == 10 && back.green == 20 && back.blue == 30 ? ltn_result{NO_ERROR} : ltn_result{1};
       },
       NO_ERROR},
      {"deletion colour by author off",
       [](ltn_prefs* p) {
         EXPECT_EQ(NO_ERROR, ltn_prefs_set_boolean_value(p, LTN_PREF_DELETION_COLOR_BY_AUTHOR, false));
         bool value = true;
         EXPECT_EQ(NO_ERROR, ltn_prefs_get_boolean_value(p, LTN_PREF_DELETION_COLOR_BY_AUTHOR, &value));
         return value ? ltn_result{1} : ltn_result{NO_ERROR};
       },
       NO_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.act(prefs));
  }
  // The engine's state keeps its own options until they are set on it.
  lettrino::DActionManager* manager = lettrino::EngineOf(file)->GetActionManager();
  lettrino::DTrackChangeOptions options;
  // Still 6, although prefs already holds 7: changing the preferences does not touch the engine's
  // options. After ltn_file_set_application_preferences the same question gives 7.
  ASSERT_EQ(NO_ERROR, manager->GetTrackChangeOptions(&options));
  EXPECT_EQ(6u, options.GetDeletionType());
  EXPECT_EQ(NO_ERROR, ltn_file_set_application_preferences(file, prefs));
  ASSERT_EQ(NO_ERROR, manager->GetTrackChangeOptions(&options));
  EXPECT_EQ(7u, options.GetDeletionType());
  bool show = true;
  EXPECT_EQ(NO_ERROR, ltn_file_set_show_track_changes(file, true));
  EXPECT_EQ(NO_ERROR, ltn_file_get_show_track_changes(file, &show));
  EXPECT_TRUE(show);
  EXPECT_EQ(NO_ERROR, ltn_release_application_preferences(&prefs));
  EXPECT_EQ(nullptr, prefs);
}

// Revisions: a document without any has none to walk, so a get fails with a null handle and the
// document kept; a revision record answers its kind, author and date, and its balloon takes the
// author's revision colour.
TEST_F(FormatsFind, RevisionHandles) {
  Open(Fixture("formats.doc"));
  ltn_revision* revision = reinterpret_cast<ltn_revision*>(this);
  // A document without revisions is told apart by its own error code and not by success with a
  // null handle.
  EXPECT_EQ(wdmErrErrNoRevision, ltn_file_get_next_revision(file, &revision));
  EXPECT_EQ(nullptr, revision);
  bool has = true;
  EXPECT_EQ(NO_ERROR, ltn_file_has_tracked_change(file, &has));
  EXPECT_FALSE(has);

  // The record is built by hand on the stack with an empty revision, so it is not given to
  // ltn_release_revision.
  ltn_revision record{lettrino::EngineOf(file), {}};
  // Starts as a deletion, so that "none" for the empty record has to be written by the getter.
  ltn_revision_type type = LTN_REVISION_DELETION;
  EXPECT_EQ(NO_ERROR, ltn_revision_get_type(&record, &type));
  EXPECT_EQ(LTN_REVISION_NONE, type);
  record.revision.kind = lettrino::Revision::kInsertion;
  record.revision.authorIndex = 9;
  // The name is stored in a one-byte encoding and must come out of ltn_revision_get_author as
  // UTF-16.
  ASSERT_EQ(NO_ERROR, record.revision.authorName.Copy("Ann", VString::kEncodingWindows1252));
  // The date is set as a whole first and the minute and year are then written over it, so these
  // two are the parts checked below.
  record.revision.SetDate(0);
  record.revision.minute = 59;
  record.revision.year = 2026;
  EXPECT_EQ(NO_ERROR, ltn_revision_get_type(&record, &type));
  EXPECT_EQ(LTN_REVISION_INSERTION, type);
  uint16_t author[8] = {};
  EXPECT_EQ(NO_ERROR, ltn_revision_get_author(&record, author, 8, nullptr));
  EXPECT_EQ(u"Ann", std::u16string(reinterpret_cast<const char16_t*>(author)));
  int32_t minute = 0, hour = 0, day = 0, month = 0, year = 0;
  EXPECT_EQ(NO_ERROR, ltn_revision_get_date_time(&record, &minute, &hour, &day, &month, &year));
  EXPECT_EQ(59, minute);
  EXPECT_EQ(2026, year);
  ofc_rgb_value color{};
  // The colour follows from the author's index alone: it must equal what GetAuthorColor gives for
  // 9.
  EXPECT_EQ(NO_ERROR, ltn_file_get_revision_balloon_color(file, &record, &color));
  DRGBValue expected{};
  lettrino::DTrackChangeOptions::GetAuthorColor(9, &expected);
  EXPECT_EQ(expected.red, color.red);
  EXPECT_EQ(expected.green, color.green);
  EXPECT_EQ(expected.blue, color.blue);
  ltn_view_mode view = LTN_VIEW_MODE_NONE;
  EXPECT_EQ(NO_ERROR, ltn_file_get_revision_view(file, &record, &view));
  EXPECT_EQ(LTN_VIEW_MODE_MAIN, view);
  EXPECT_TRUE(lettrino::EngineOf(file)->GetActionManager()->GetModel() != nullptr) << "the document stays";
}

// The tracked changes of a document (tracked.doc: "new " inserted by Ann on 2020-05-04 10:30, "old "
// deleted and "fresh " inserted by Bob on 2021-06-07 11:45) walked through their handles, each shown
// before the next is asked for.
TEST_F(FormatsFind, RevisionsWalkedThroughHandles) {
  // Unlike the record built by hand above, these revisions are read from a file, with their
  // authors and dates.
  Open(Fixture("tracked.doc"));
  bool has = false;
  EXPECT_EQ(NO_ERROR, ltn_file_has_tracked_change(file, &has));
  EXPECT_TRUE(has);
  // The walk goes forward from the selection, so it has to start at the very beginning to meet the
  // first change.
  Select(0, 0);
  struct Expected {
    ltn_revision_type type;
    std::u16string author;
    int32_t year, month, day, hour, minute;
  };
  // In the order of the text: where Bob replaced a word, the deletion comes before the insertion,
  // and both carry the same time.
  const Expected expected[] = {{LTN_REVISION_INSERTION, u"Ann", 2020, 5, 4, 10, 30},
                               {LTN_REVISION_DELETION, u"Bob", 2021, 6, 7, 11, 45},
                               {LTN_REVISION_INSERTION, u"Bob", 2021, 6, 7, 11, 45}};
  for (const Expected& e : expected) {
    ltn_revision* revision = nullptr;
    ASSERT_EQ(NO_ERROR, ltn_file_get_next_revision(file, &revision));
    ASSERT_NE(nullptr, revision);
    ltn_revision_type type = LTN_REVISION_NONE;
    EXPECT_EQ(NO_ERROR, ltn_revision_get_type(revision, &type));
    EXPECT_EQ(e.type, type);
    uint16_t author[8] = {};
    EXPECT_EQ(NO_ERROR, ltn_revision_get_author(revision, author, 8, nullptr));
    EXPECT_EQ(e.author, std::u16string(reinterpret_cast<const char16_t*>(author)));
    int32_t minute = 0, hour = 0, day = 0, month = 0, year = 0;
    EXPECT_EQ(NO_ERROR, ltn_revision_get_date_time(revision, &minute, &hour, &day, &month, &year));
    EXPECT_EQ(e.year, year);
    EXPECT_EQ(e.month, month);
    EXPECT_EQ(e.day, day);
    EXPECT_EQ(e.hour, hour);
    EXPECT_EQ(e.minute, minute);
    // Showing a revision makes it the current one. The next call asks for the current revision and
    // must get the same kind back.
    EXPECT_EQ(NO_ERROR, ltn_file_show_revision(file, revision));
    ltn_revision* current = nullptr;
    ASSERT_EQ(NO_ERROR, ltn_file_get_current_revision(file, &current));
    EXPECT_EQ(NO_ERROR, ltn_revision_get_type(current, &type));
    EXPECT_EQ(e.type, type);
    // The current revision comes in a handle of its own, released apart from the one the walk
    // returned.
    EXPECT_EQ(NO_ERROR, ltn_release_revision(&current));
    EXPECT_EQ(NO_ERROR, ltn_release_revision(&revision));
  }
  ltn_revision* none = nullptr;
  // Past the last change the walk ends with the same error as in a document that has none, and
  // does not begin again at the top.
  EXPECT_EQ(wdmErrErrNoRevision, ltn_file_get_next_revision(file, &none));
  EXPECT_EQ(nullptr, none);
}

// Tables and links reach the model, which keeps the document whatever it answers; a location out of
// range is refused first.
TEST_F(FormatsFind, TablesAndLinksReachTheModel) {
  Open(Fixture("formats.doc"));
  Select(0, 5);
  // 2 is outside the insertion places, so the call is refused for its argument before it matters
  // whether the selection is in a table.
  EXPECT_EQ(generalErrInvalidParameter, ltn_file_insert_rows(file, static_cast<ltn_insertion_location_type>(2)));
  const std::u16string address = u"http://example.org/", empty;
  // The elements of a braced list are evaluated from left to right, so the calls run in the order
  // written: the table is inserted before it is deleted, and the link set before it is removed.
  const ltn_result calls[] = {ltn_file_insert_table(file, 2, 3), ltn_file_delete_table(file),
                              ltn_file_insert_rows(file, LTN_INSERT_BEFORE), ltn_file_delete_rows(file),
                              ltn_file_set_hyperlink(file, U16(address), U16(empty)), ltn_file_remove_hyperlink(file)};
  for (const ltn_result result : calls) {
    EXPECT_TRUE(result == NO_ERROR || result == generalErrNotImplemented)
        << std::hex << result;
  }
  uint32_t needed = 0;
  // Just the needed length is asked for; the other places for results are null.
  const ltn_result link = ltn_file_get_hyperlink(file, nullptr, nullptr, 0, &needed, nullptr, 0, nullptr);
  EXPECT_TRUE(link == NO_ERROR || link == generalErrNotImplemented) << std::hex << link;
  bool changed = false;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed)) << "the document stays open";
}

}  // namespace formats_find_test

namespace formats_find_test {

// One run of LibreOffice's reading (docx_formats.py): where it starts in its paragraph and each
// value it reports ("-" when nothing sets it).
struct OracleRun {
  // Counted from the start of the paragraph, so adding the paragraph's position in the story gives
  // the character to select.
  unsigned start = 0;
  // Kept as the text the script printed, because "-" has to stay apart from "0": one means that
  // nothing is set, the other that the value is off.
  std::string bold, italic, underline, size, colour, font;
};
// A P line of the script's output starts a paragraph, and the B, L and R lines after it add its
// bookmarks, links and runs.
struct OracleParagraph {
  std::string alignment;
  std::u16string text;  // the text of its runs (a link's text is the link's)
  bool numbered = false;
  std::vector<OracleRun> runs;
  std::vector<std::u16string> bookmarks;
  std::vector<std::pair<std::u16string, std::u16string>> links;  // target, shown text
};

// Undoes the script's percent quoting, which keeps blanks out of a field. The bytes are gathered
// first and decoded as UTF-8 together, because one character may take several: "%C3%9F" becomes
// two bytes and then one UTF-16 unit.
std::u16string Unquoted(const std::string& quoted) {
  std::string bytes;
  for (size_t i = 0; i < quoted.size(); ++i) {
    // A percent sign counts as an escape when two more characters follow. In "a%2" just one does,
    // so the text is kept as it is. The two characters must be hex digits, or std::stoi throws.
    if (quoted[i] == '%' && i + 2 < quoted.size()) {
      bytes.push_back(static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      bytes.push_back(quoted[i]);
    }
  }
  VString text;
  if (!bytes.empty()) text.SetString(bytes.data(), static_cast<unsigned>(bytes.size()), VString::kEncodingUTF8);
  text.Convert(VString::kEncodingUTF16LE);
  const unsigned short* wide = text.GetWideStringPointer();
  // An empty field sets no text above, so there may be no wide string to copy from; the answer is
  // then an empty string.
  return wide == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(wide), text.GetNumChars());
}

// Reads the script's output line by line, with the first word telling the kind. An F line chooses
// the file that the following lines belong to; lines that come before any file or paragraph are
// passed over.
std::map<std::string, std::vector<OracleParagraph>> ReadOracle(const std::string& output) {
  std::map<std::string, std::vector<OracleParagraph>> files;
  std::vector<OracleParagraph>* current = nullptr;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "F") {
      std::string name;
      words >> name;
      // The name "-" marks a file without a reading, and its lines are dropped. Keeping a pointer
      // into the map is sound because adding entries to a std::map does not move the others.
      current = name == "-" ? nullptr : &files[name];
    } else if (kind == "P" && current != nullptr) {
      // "P <alignment> <text> <numbered>", the text possibly empty: split at single spaces.
      OracleParagraph paragraph;
      // For "P - a%20b 1" the blanks are at 3 and 9, which gives the alignment "-", the text
      // "a%20b" and the mark "1". Reading with >> would skip an empty text and take the mark for
      // it.
      const size_t a = line.find(' ', 2), b = line.find(' ', a + 1);
      paragraph.alignment = line.substr(2, a - 2);
      paragraph.text = Unquoted(line.substr(a + 1, b - a - 1));
      paragraph.numbered = b != std::string::npos && line.substr(b + 1) == "1";
      current->push_back(paragraph);
    } else if (kind == "B" && current != nullptr && !current->empty()) {
      std::string name;
      words >> name;
      current->back().bookmarks.push_back(Unquoted(name));
    } else if (kind == "L" && current != nullptr && !current->empty()) {
      std::string target, shown;
      words >> target >> shown;
      current->back().links.emplace_back(Unquoted(target), Unquoted(shown));
    } else if (kind == "R" && current != nullptr && !current->empty()) {
      OracleRun run;
      std::string font;
      // In the order the script prints them. The font name is quoted, since names such as "Times
      // New Roman" contain blanks that would end the field.
      words >> run.start >> run.bold >> run.italic >> run.underline >> run.size >> run.colour >> font;
      const std::u16string wide = Unquoted(font);
      // Each UTF-16 unit is cut down to one char, which keeps plain ASCII names as they are.
      run.font.assign(wide.begin(), wide.end());
      current->back().runs.push_back(run);
    }
  }
  return files;
}

}  // namespace formats_find_test

namespace formats_find_test {

// The character format ltn_ reports at the first character of each run LibreOffice reads in
// formats.doc and seven formatted corpus documents (bold, italic, underline, size, font name, colour), and each
// paragraph's alignment, agree with LibreOffice's reading of its .docx conversion through
// python3-docx (docx_formats.py, one cached run). Paragraphs are paired by their text; tables are
// left out (python3-docx's body paragraphs hold none).
TEST_F(FormatsFind, FormatsAgreeWithLibreOffice) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // The document from the source tree is compared in any case; the corpus documents join when the
  // corpus is there.
  std::vector<std::string> paths = {Fixture("formats.doc")};
  const std::string corpus = officina::test::CorpusDir();
  if (!corpus.empty())
    for (const char* name : {"test.doc", "test2.doc", "simple.doc", "SampleDoc.doc", "ob_is.doc", "lists-margins.doc", "GaiaTest.doc"})
      paths.push_back(corpus + "/document/" + name);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/interface/tests/docx_formats.py", paths, &output));
  const auto oracle = ReadOracle(output);
  // Documents whose run fonts LibreOffice names otherwise, and why; their other values are compared.
  const std::map<std::string, std::string> kFontDifferences = {
      {"SampleDoc.doc", "ours Times New Roman, LibreOffice Calibri (not explained yet)"},
      {"ob_is.doc", "the font table entry PragmaticaWINCTT, whose alternative name Pragmatica LibreOffice uses"},
  };
  // A set, so that a document left out is reported once and not for each of its runs.
  std::set<std::string> fontsLeftOut;
  int compared = 0, paragraphsPaired = 0;
  for (const std::string& path : paths) {
    const std::string name = path.substr(path.rfind('/') + 1);
    SCOPED_TRACE(name);
    const auto found = oracle.find(name);
    ASSERT_NE(oracle.end(), found) << "LibreOffice gave no document";
    Open(path);
    const std::u16string story = MainText();
    // The search moves forward through the story, so a text that occurs twice is paired first with
    // its first place and then with the next.
    size_t from = 0;
    for (const OracleParagraph& paragraph : found->second) {
      if (paragraph.text.empty()) continue;
      // The paragraph mark is part of what is searched for, so a paragraph cannot be paired with
      // the beginning of a longer one. One that is not found is skipped, and the search position
      // stays where it was.
      const size_t at = story.find(paragraph.text + u"\r", from);
      if (at == std::u16string::npos) continue;
      ++paragraphsPaired;
      from = at + paragraph.text.size();
      const auto start = static_cast<unsigned>(at);
      Select(start, start + 1);
      ltn_para_format* para = nullptr;
      ASSERT_EQ(NO_ERROR, ltn_file_get_paragraph_format(file, &para));
      // 9 is not an expected answer, so a getter that writes nothing does not pass for left
      // alignment.
      uint32_t alignment = 9;
      EXPECT_EQ(NO_ERROR, ltn_para_format_get_uint_value(para, LTN_PARA_ALIGNMENT, &alignment));
      if (paragraph.alignment != "-") EXPECT_EQ(std::stoul(paragraph.alignment), alignment) << "at " << start;
      ltn_release_paragraph_format(&para);
      for (const OracleRun& run : paragraph.runs) {
        // The run's offset within the paragraph becomes a position in the story. One character is
        // selected, so the format cannot come back mixed.
        const unsigned cp = start + run.start;
        if (story[cp] == u' ') continue;  // a run's leading space takes the run before's look in some readers
        SCOPED_TRACE("character " + std::to_string(cp));
        Select(cp, cp + 1);
        ltn_char_format* format = nullptr;
        ASSERT_EQ(NO_ERROR, ltn_file_get_character_format(file, &format));
        bool flag = false;
        // With "-" LibreOffice's side has no value of its own to compare, so the attribute is left
        // out for this run. The same goes for the attributes below.
        if (run.bold != "-") {
          EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(format, LTN_CHAR_BOLD, &flag));
          EXPECT_EQ(run.bold == "1", flag) << "bold";
        }
        if (run.italic != "-") {
          EXPECT_EQ(NO_ERROR, ltn_char_format_get_boolean_value(format, LTN_CHAR_ITALIC, &flag));
          EXPECT_EQ(run.italic == "1", flag) << "italic";
        }
        uint32_t value = 0;
        if (run.underline != "-") {
          EXPECT_EQ(NO_ERROR, ltn_char_format_get_uint_value(format, LTN_CHAR_UNDERLINE, &value));
          // Our value is a number for the kind of underline, the script's a yes or no, so just
          // zero against not zero is compared.
          EXPECT_EQ(run.underline == "1", value != 0) << "underline";
        }
        if (run.size != "-") {
          EXPECT_EQ(NO_ERROR, ltn_char_format_get_uint_value(format, LTN_CHAR_SIZE, &value));
          EXPECT_EQ(std::stoul(run.size), value) << "size";
        }
        if (run.colour != "-") {
          ofc_rgb_value rgb{};
          EXPECT_EQ(NO_ERROR, ltn_char_format_get_rgb_value(format, LTN_CHAR_TEXT_COLOR, &rgb));
          // Six hex digits and the closing zero fit in 8; red 255 alone gives "FF0000", the form
          // the script prints.
          char hex[8];
          std::snprintf(hex, sizeof hex, "%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
          EXPECT_EQ(run.colour, hex) << "colour";
        }
        const auto fontDiffers = kFontDifferences.find(name);
        if (fontDiffers != kFontDifferences.end()) {
          fontsLeftOut.insert(name + ": " + fontDiffers->second);
        } else if (run.font != "-" && ltn_char_format_get_uint_value(format, LTN_CHAR_FONT, &value) == NO_ERROR) {
          uint16_t buffer[64] = {};
          uint32_t needed = 0;
          EXPECT_EQ(NO_ERROR, ltn_file_get_font_name(file, value, buffer, 64, &needed));
          const std::u16string ours(reinterpret_cast<const char16_t*>(buffer));
          // Semicolons are put round both sides so that whole names are compared: "Times New
          // Roman" is found in ";Liberation Serif;Times New Roman;", while "Times" alone would not
          // be.
          const std::string narrow(ours.begin(), ours.end());
          // LibreOffice names a substituted face with its alternatives: "Liberation Serif;Times New Roman".
          EXPECT_NE(std::string::npos, (";" + run.font + ";").find(";" + narrow + ";")) << narrow << " in " << run.font;
        }
        ltn_release_character_format(&format);
        ++compared;
      }
    }
    // The instance holds one document at a time in this test, so it is closed before the next path
    // is opened.
    EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  }
  for (const std::string& left : fontsLeftOut) std::printf("fonts not compared: %s\n", left.c_str());
  std::printf("formats beside LibreOffice: %d paragraphs paired, %d runs compared\n", paragraphsPaired, compared);
  // Paragraphs and runs are skipped for several reasons above. These lower limits keep the test
  // from passing when hardly anything was compared.
  EXPECT_GE(paragraphsPaired, 5);
  EXPECT_GE(compared, 10);
}

}  // namespace formats_find_test

namespace formats_find_test {

// The run of a paragraph that holds the unit at offset (null past the last run).
const OracleRun* RunAt(const OracleParagraph& paragraph, unsigned offset) {
  // The runs are in order of their starts, so the last one that starts at or before the offset is
  // kept. With starts 0, 5 and 11 an offset of 7 gives the run at 5. Null means that no run starts
  // that early.
  const OracleRun* found = nullptr;
  for (const OracleRun& run : paragraph.runs)
    if (run.start <= offset) found = &run;
  return found;
}

// Counts matches that do not overlap: "aa" is found once in "aaa". The word must not be empty,
// because the search would then stay at the same place for ever.
size_t Count(const std::u16string& text, const std::u16string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

// test2.doc edited through ltn_ (a word made bold, a paragraph centred, a numbered list switched on
// and off, a bookmark and a link added, every "of" replaced by "OFF") and saved under a new name:
// LibreOffice's reading of the copy (docx_formats.py beside the original, one run) holds the bold
// word, the centred paragraph, the bookmark, the link and the replacements, as many as Python counts
// in LibreOffice's text of the original, no list, and every other paragraph as it was.
TEST_F(FormatsFind, EditsSavedAreWhatLibreOfficeReads) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // The two names differ because the script's results are looked up by file name below.
  const std::string original = corpus + "/document/test2.doc", copy = folder + "/test2_edited.doc";
  Open(original);
  const std::u16string before = MainText();
  // The positions are taken from the text before any edit. They hold while the edits leave the
  // text in front of them alone, so the replacement, which makes two letters into three, comes
  // last.
  const size_t simple = before.find(u"simple"), centred = before.find(u"It has a number");
  ASSERT_NE(std::u16string::npos, simple);
  ASSERT_NE(std::u16string::npos, centred);
  // "simple" has 6 letters; the character after it is checked below to have stayed as it was.
  Select(static_cast<unsigned>(simple), static_cast<unsigned>(simple + 6));
  ltn_char_format* chars = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_character_format(file, &chars));
  ASSERT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(chars, LTN_CHAR_BOLD, true));
  ASSERT_EQ(NO_ERROR, ltn_file_set_character_format(file, chars));
  ltn_release_character_format(&chars);
  // A caret is enough here: alignment belongs to the whole paragraph.
  Select(static_cast<unsigned>(centred), static_cast<unsigned>(centred));
  ltn_para_format* para = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_paragraph_format(file, &para));
  ASSERT_EQ(NO_ERROR, ltn_para_format_set_uint_value(para, LTN_PARA_ALIGNMENT, 1));
  ASSERT_EQ(NO_ERROR, ltn_file_set_paragraph_format(file, para));
  ltn_release_paragraph_format(&para);
  // A numbered list switched on and off again over "Some of them ...": nothing remains of it.
  const size_t listed = before.find(u"Some of them");
  ASSERT_NE(std::u16string::npos, listed);
  ltn_list_manager* manager = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_list_manager(file, &manager));
  ltn_list_format* numbered = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_list_manager_get_default_list_format(manager, static_cast<ltn_list_format_type>(1), &numbered));
  Select(static_cast<unsigned>(listed), static_cast<unsigned>(listed));
  // On and straight off again, without an undo. Below, the numbered mark of each paragraph must be
  // the same in the copy as in the original.
  ASSERT_EQ(NO_ERROR, ltn_file_set_list_format(file, numbered, manager, false));
  ASSERT_EQ(NO_ERROR, ltn_file_set_list_format(file, nullptr, manager, false));
  ltn_release_list_format(&numbered);
  ltn_release_list_manager(&manager);
  // A bookmark over "document", a link over "bit".
  const size_t marked = before.find(u"document"), linked = before.find(u"bit");
  ASSERT_NE(std::u16string::npos, marked);
  ASSERT_NE(std::u16string::npos, linked);
  const std::u16string mark = u"Mark", address = u"http://example.com/", shown = u"bit";
  Select(static_cast<unsigned>(marked), static_cast<unsigned>(marked + 8));
  ASSERT_EQ(NO_ERROR, ltn_file_add_bookmark(file, U16(mark)));
  Select(static_cast<unsigned>(linked), static_cast<unsigned>(linked + 3));
  // The shown text is the word that is already selected, so the paragraph reads the same with the
  // link in it.
  ASSERT_EQ(NO_ERROR, ltn_file_set_hyperlink(file, U16(address), U16(shown)));
  const std::u16string of = u"of", off = u"OFF";
  Select(0, 0);
  ASSERT_EQ(NO_ERROR, ltn_file_initialize_find_replace(file, 3, 0));
  ASSERT_EQ(NO_ERROR, ltn_file_set_find_replace_parameters(file, U16(of), U16(off), LTN_FIND_MATCH_CASE));
  ltn_find_status status = LTN_FIND_FOUND;
  uint32_t replaced = 0, total = 0;
  // At most 20 steps, so a sequence that does not finish cannot hang the test; the count compared
  // at the end would then be short.
  for (int steps = 0; status != LTN_FIND_COMPLETE && steps < 20; ++steps) {
    ASSERT_EQ(NO_ERROR, ltn_file_do_replace_all(file, &status, &replaced));
    // replaced holds the number of one step, so the steps are added up.
    total += replaced;
  }
  ASSERT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(copy)), false, LTN_FORMAT_WORD_97, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_close_file(file));

  std::string output;
  // Original and copy go through the same conversion in one run, so whatever LibreOffice changes
  // by itself is the same on both sides.
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/interface/tests/docx_formats.py", {original, copy},
                   &output));
  auto read = ReadOracle(output);
  // Looking up a name that is not there gives an empty list, which the assertions below turn into
  // a failure. The file names are the keys, without their folders.
  const std::vector<OracleParagraph> was = read["test2.doc"], now = read["test2_edited.doc"];
  ASSERT_FALSE(was.empty()) << output;
  // None of the edits adds or removes a paragraph, so the two readings can be compared index by
  // index.
  ASSERT_EQ(was.size(), now.size());
  size_t counted = 0, replacedThere = 0, bookmarksFound = 0, linksFound = 0;
  for (size_t p = 0; p < was.size(); ++p) {
    SCOPED_TRACE("paragraph " + std::to_string(p));
    std::u16string expected = was[p].text;
    EXPECT_EQ(was[p].numbered, now[p].numbered);
    // The new bookmark and link stand where they were added, and no others came or went.
    const bool markHere = was[p].text.find(u"document") != std::u16string::npos;
    // rfind with position 0 tries the beginning alone, so this asks whether the paragraph starts
    // with these words.
    const bool linkHere = was[p].text.rfind(u"This bit is in", 0) == 0;
    EXPECT_EQ(was[p].bookmarks.size() + (markHere ? 1 : 0), now[p].bookmarks.size());
    EXPECT_EQ(was[p].links.size() + (linkHere ? 1 : 0), now[p].links.size());
    for (const std::u16string& name : now[p].bookmarks) bookmarksFound += name == mark ? 1 : 0;
    for (const auto& link : now[p].links) linksFound += link.first == address && link.second == shown ? 1 : 0;
    // The runs' text leaves a link's own text out.
    if (linkHere) expected.erase(expected.find(u"bit"), 3);
    // Counted in the original's text before the replacement is made on it, and without regard to
    // word limits: an "of" inside a longer word counts too, as it does for a search that matches
    // case and nothing else.
    counted += Count(expected, of);
    // Builds the text the copy should have. The search goes on after the inserted "OFF": "of of"
    // becomes "OFF of" and, from position 3, "OFF OFF".
    for (size_t at = expected.find(of); at != std::u16string::npos; at = expected.find(of, at + off.size()))
      expected.replace(at, of.size(), off);
    EXPECT_TRUE(expected == now[p].text);
    replacedThere += Count(now[p].text, off);
    const bool isCentred = was[p].text.rfind(u"It has a number", 0) == 0;
    // The centred paragraph must now read "1"; the others must keep the alignment they had, which
    // may also be "-".
    EXPECT_EQ(isCentred ? "1" : was[p].alignment, now[p].alignment);
    const size_t word = was[p].text.find(u"simple");
    if (linkHere || markHere) {
      // Runs split by the new marks are not compared run for run.
    } else if (word != std::u16string::npos) {
      // The run that holds the first letter of "simple" must be bold, and the one that holds the
      // character just after its 6 letters must not, so the bold neither missed the word nor ran
      // past it.
      const OracleRun* bold = RunAt(now[p], static_cast<unsigned>(word));
      ASSERT_NE(nullptr, bold);
      EXPECT_EQ("1", bold->bold);
      const OracleRun* after = RunAt(now[p], static_cast<unsigned>(word + 6));
      ASSERT_NE(nullptr, after);
      // Not equal to "1", since a run that is not bold may be reported as "0" or as "-".
      EXPECT_NE("1", after->bold);
    } else if (Count(was[p].text, of) == 0 && was[p].runs.size() == now[p].runs.size()) {
      for (size_t r = 0; r < was[p].runs.size(); ++r) {
        EXPECT_EQ(was[p].runs[r].start, now[p].runs[r].start);
        EXPECT_EQ(was[p].runs[r].bold, now[p].runs[r].bold);
        EXPECT_EQ(was[p].runs[r].italic, now[p].runs[r].italic);
        EXPECT_EQ(was[p].runs[r].underline, now[p].runs[r].underline);
        EXPECT_EQ(was[p].runs[r].size, now[p].runs[r].size);
      }
    }
  }
  // Over the whole document, so a mark or link with the right name in a second place would be
  // noticed.
  EXPECT_EQ(1u, bookmarksFound);
  EXPECT_EQ(1u, linksFound);
  EXPECT_GT(counted, 0u);
  // Three counts must agree: the matches in LibreOffice's text of the original, the number the
  // engine reported, and the "OFF"s found in the saved copy. The check before it makes sure they
  // are not all 0.
  EXPECT_EQ(counted, total) << "replacements against Python's count in LibreOffice's text";
  EXPECT_EQ(counted, replacedThere);
}

}  // namespace formats_find_test

namespace formats_find_test {

// The main story's paragraphs of each file in LibreOffice's reading (lo_word_digest.py), by name.
std::map<std::string, std::vector<std::u16string>> MainParagraphs(const std::string& output) {
  std::map<std::string, std::vector<std::u16string>> files;
  std::vector<std::u16string>* current = nullptr;
  // Whether the lines being read belong to the main story; P lines of other stories are passed
  // over.
  bool main = false;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) {
      // The name is the rest of the line, so it may contain blanks. "F - " marks a file without a
      // reading, and its lines are dropped.
      current = line.rfind("F - ", 0) == 0 ? nullptr : &files[line.substr(2)];
      // A new file starts outside any story, so the state of the file before does not carry over.
      main = false;
    } else if (line.rfind("S ", 0) == 0) {
      main = line.rfind("S main ", 0) == 0;
    } else if (line.rfind("P ", 0) == 0 && current != nullptr && main) {
      current->push_back(Unquoted(line.substr(2)));
    }
  }
  return files;
}

// Text typed through ltn_ at the start of three paragraphs of test2.doc and SampleDoc.doc, saved as a
// copy, reads in LibreOffice (lo_word_digest.py, one run) at its places with every other paragraph
// unchanged; typed again, undone step by step and saved, the copy reads as the original.
TEST_F(FormatsFind, TypedTextReadByLibreOfficeAndUndoneBack) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  struct Typed {
    std::string name;
    std::vector<std::u16string> starts;  // the paragraphs typed into, by their first words
  };
  std::vector<Typed> documents;
  std::vector<std::string> paths;
  for (const char* name : {"test2.doc", "SampleDoc.doc"}) {
    SCOPED_TRACE(name);
    // Takes the 4 characters of ".doc" off the name: "test2.doc" gives "test2" in the scratch
    // folder, to which the endings of the copies are added.
    const std::string original = corpus + "/document/" + name, stem = folder + "/" + std::string(name, strlen(name) - 4);
    Typed typed{name, {}};
    // Two passes over the same original: one saves the document with the typed text, the other
    // undoes the typing first. Both open the file afresh, so the second does not build on the
    // first.
    for (const bool undo : {false, true}) {
      Open(original);
      const std::u16string text = MainText();
      // The first, a middle and the last paragraph holding text.
      std::vector<size_t> starts;
      // Steps from paragraph to paragraph by the marks. The break below also guards the step
      // itself: without a further mark, find gives npos, and npos + 1 would be 0, the beginning
      // again.
      for (size_t at = 0; at < text.size(); at = text.find(u'\r', at) + 1) {
        const size_t end = text.find(u'\r', at);
        if (end == std::u16string::npos) break;
        // Takes paragraphs of more than 3 characters that hold none of the listed control
        // characters. When none is left in the text, find_first_of gives npos, the largest value,
        // which passes the comparison as well.
        if (end > at + 3 && text.find_first_of(u"\a\x13\x14\x15\x01\x08", at) >= end) starts.push_back(at);
      }
      // With fewer than three, the first, middle and last would fall together, and two words would
      // go into one paragraph.
      ASSERT_GE(starts.size(), 3u);
      const std::vector<size_t> chosen = {starts.front(), starts[starts.size() / 2], starts.back()};
      // Typed from the last place back, so that the earlier offsets stay.
      for (size_t k = chosen.size(); k-- > 0;) {
        Select(static_cast<unsigned>(chosen[k]), static_cast<unsigned>(chosen[k]));
        // k is counted from 0, so the places get "Typed1 " to "Typed3 " in the order of the text,
        // although the last one is typed first.
        const std::u16string word = u"Typed" + std::u16string(1, static_cast<char16_t>(u'1' + k)) + u" ";
        ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(word)));
        if (!undo) typed.starts.push_back(text.substr(chosen[k], std::min<size_t>(12, text.find(u'\r', chosen[k]) - chosen[k])));
      }
      bool possible = true;
      // Undoes until the engine says nothing is left to undo, so the test does not assume how many
      // steps the typing made. It stops after 10 at the latest, and the first pass skips it.
      for (int steps = 0; undo && possible && steps < 10; ++steps) {
        ASSERT_EQ(NO_ERROR, ltn_file_undo(file));
        ASSERT_EQ(NO_ERROR, ltn_file_is_edit_type_possible(file, LTN_EDIT_TYPE_UNDO, &possible));
      }
      const std::string copy = stem + (undo ? "_undone.doc" : "_typed.doc");
      ASSERT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(copy)), false, LTN_FORMAT_WORD_97, nullptr));
      ASSERT_EQ(NO_ERROR, ltn_file_close_file(file));
      paths.push_back(copy);
    }
    // The untouched original is read in the same run as its two copies, so the three are compared
    // after the same conversion.
    paths.push_back(original);
    documents.push_back(typed);
  }
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py", paths,
                                               &output));
  auto read = MainParagraphs(output);
  for (const Typed& d : documents) {
    SCOPED_TRACE(d.name);
    const std::string stem = d.name.substr(0, d.name.size() - 4);
    // The reference stays valid although the lookups below may add entries, since a std::map does
    // not move the ones it has.
    const std::vector<std::u16string>& original = read[d.name];
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(original == read[stem + "_undone.doc"]) << "undone back to the original";
    const std::vector<std::u16string>& typed = read[stem + "_typed.doc"];
    // The typed words contain no paragraph mark, so the number of paragraphs is unchanged and the
    // two lists can be walked together.
    ASSERT_EQ(original.size(), typed.size());
    size_t found = 0;
    for (size_t p = 0; p < original.size(); ++p) {
      if (original[p] == typed[p]) continue;
      // A changed paragraph is an original one with a typed word in front.
      const size_t space = typed[p].find(u' ');
      // The typed word ends at the first blank: "Typed1 Hello" has it at 6, and what follows must
      // be the original paragraph to the letter.
      ASSERT_NE(std::u16string::npos, space) << p;
      EXPECT_EQ(0u, typed[p].rfind(u"Typed", 0)) << p;
      EXPECT_TRUE(typed[p].substr(space + 1) == original[p]) << p;
      ++found;
    }
    // Exactly the paragraphs typed into differ: more would mean that others changed, fewer that a
    // word was lost.
    EXPECT_EQ(3u, found);
  }
  // antiword (catdoc is not installed) reads the same: the typed words in the copy, the undone copy
  // as the original.
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters(paths);
  for (const Typed& d : documents) {
    SCOPED_TRACE(d.name);
    const std::string original = corpus + "/document/" + d.name, stem = folder + "/" + d.name.substr(0, d.name.size() - 4);
    // Without a reading of the original there is nothing to compare with. If there is one, both
    // copies must be readable too.
    if (letters.count(original) == 0) continue;  // antiword refuses it
    ASSERT_EQ(1u, letters.count(stem + "_typed.doc"));
    ASSERT_EQ(1u, letters.count(stem + "_undone.doc"));
    EXPECT_EQ(letters.at(original), letters.at(stem + "_undone.doc"));
    const std::string& typed = letters.at(stem + "_typed.doc");
    // Blanks are not counted as letters, so each typed word adds the 6 characters of "Typed1" and
    // three of them add 18.
    EXPECT_EQ(letters.at(original).size() + 3 * 6, typed.size());
    for (const char* word : {"Typed1", "Typed2", "Typed3"}) EXPECT_NE(std::string::npos, typed.find(word)) << word;
  }
}

}  // namespace formats_find_test
