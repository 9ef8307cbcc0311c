// The word format dialog over the fake engine: what it shows for the selection's formats (mixed
// ones included), what OK writes for each control, Cancel writing nothing, the colour picker, and
// a failed OK or building.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/DColorPickerDialog.h"
#include "framework/tests/support/FormatDialogDriver.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNFormatDialog.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace format_dialog_test {

using lettrino::test::BridgeFixture;
using lettrino::test::TakeInformationBoxes;
using officina::test::buttonColour;
using officina::test::entriesOf;
using officina::test::named;
using officina::test::pickText;
using officina::test::valueOf;

using Values = std::map<uint32_t, uint32_t>;

// The sizes in points that the list holds whatever the selection has. A size missing here is
// appended at the end and not sorted in, so 10 follows 72.
const QStringList kOfferedSizes{"8", "11", "12", "14", "18", "24", "36", "48", "72"};

// Builds the expected box text with the program's own message functions, so a test checks which
// code was told and does not depend on the wording.
QString Told(uint32_t code) { return blackRichText(translatedText(wordErrorMessage(code))); }

// The engine's writes to format handles and its applications, in order.
std::vector<std::string> Writes() {
  // Queries and releases do not have this piece in their names and drop out. What stays is the
  // values written to a format and the calls that apply a format to the document.
  std::vector<std::string> writes;
  for (const std::string& call : fake::calls()) {
    if (call.find("_set_") != std::string::npos) writes.push_back(call);
  }
  return writes;
}

// The dialog reads the selection's formats while it is being constructed, so a test sets the
// engine's values and codes first. Dialogs are locals of the tests and are gone before TearDown,
// whose counts would show a format that was fetched and not released.
class FormatDialogTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    open();
    // A font's place in this list is its number in the formats: 1 is Times New Roman and 2 is
    // Courier New.
    fake::engine().fonts = {"Arial", "Times New Roman", "Courier New"};
  }
  void TearDown() override {
    EXPECT_EQ(0, fake::engine().liveCharFormats) << "every character format is released";
    EXPECT_EQ(0, fake::engine().liveParaFormats) << "every paragraph format is released";
    BridgeFixture::TearDown();
  }

  // Clicks the real button, so the dialog's own connections are tested along with what OK does.
  static void PressOk(LTNFormatDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  }
  static Qt::CheckState State(LTNFormatDialog& dialog, const char* name) {
    return named<QCheckBox>(&dialog, name)->checkState();
  }
  // Gives the number of the checked alignment button, or -1 when none is checked, as for a
  // selection with mixed alignments.
  static int Alignment(LTNFormatDialog& dialog) {
    for (int id = 0; id < 4; ++id) {
      // The converted name is a temporary that lives until the end of this whole expression, long
      // enough for the lookup to read it.
      if (named<QAbstractButton>(&dialog, QString("alignment%1").arg(id).toLatin1().constData())->isChecked()) return id;
    }
    return -1;
  }
};

TEST_F(FormatDialogTest, ShowsTheSelectionsFormats) {
  // The value maps hold what the engine answers, the code maps the result a query returns. Sizes
  // are in half points: 20 shows as 10, 21 as 10.5 and 24 as 12. An attribute left out reads as 0,
  // which for the font is Arial. Font 9 is beyond the three fonts, so the box stays empty, and
  // underline 3 counts as checked like any value but 0.
  struct Case {
    const char* name;
    Values chars;
    Values charCodes;
    Values paras;
    Values paraCodes;
    QStringList sizes;  // the size list as shown
    QString size;
    QString font;
    Qt::CheckState bold, italic, underline;
    int alignment;
    // Colours are red, green and blue from the high byte down, so 0x0000FF is blue. A mixed text
    // colour shows black, a mixed highlight white.
    QString textColour, highlight;
  } const cases[] = {
      {"10 pt is appended", {{LTN_CHAR_SIZE, 20}, {LTN_CHAR_FONT, 1}, {LTN_CHAR_BOLD, 1}}, {}, {{LTN_PARA_ALIGNMENT, 1}},
       {}, kOfferedSizes + QStringList{"10"}, "10", "Times New Roman", Qt::Checked, Qt::Unchecked, Qt::Unchecked, 1,
       "#000000", "#000000"},
      {"10.5 pt is appended", {{LTN_CHAR_SIZE, 21}, {LTN_CHAR_UNDERLINE, 3}, {LTN_CHAR_TEXT_COLOR, 0x0000FF},
       {LTN_CHAR_BACKGROUND_COLOR, 0xFFFF00}}, {}, {{LTN_PARA_ALIGNMENT, 3}}, {}, kOfferedSizes + QStringList{"10.5"},
       "10.5", "Arial", Qt::Unchecked, Qt::Unchecked, Qt::Checked, 3, "#0000ff", "#ffff00"},
      {"12 pt is offered already", {{LTN_CHAR_SIZE, 24}, {LTN_CHAR_FONT, 9}}, {}, {}, {}, kOfferedSizes, "12", "", Qt::Unchecked,
       Qt::Unchecked, Qt::Unchecked, 0, "#000000", "#000000"},
      {"everything mixed", {},
       {{LTN_CHAR_SIZE, ltnMixedSelection}, {LTN_CHAR_FONT, ltnMixedSelection}, {LTN_CHAR_BOLD, ltnMixedSelection},
        {LTN_CHAR_ITALIC, ltnMixedSelection}, {LTN_CHAR_UNDERLINE, ltnMixedSelection},
        {LTN_CHAR_TEXT_COLOR, ltnMixedSelection}, {LTN_CHAR_BACKGROUND_COLOR, ltnMixedSelection}},
       {}, {{LTN_PARA_ALIGNMENT, ltnMixedSelection}}, kOfferedSizes + QStringList{""}, "", "", Qt::PartiallyChecked,
       Qt::PartiallyChecked, Qt::PartiallyChecked, -1, "#000000", "#ffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::engine().charValues = c.chars;
    fake::engine().charCodes = c.charCodes;
    fake::engine().paraValues = c.paras;
    fake::engine().paraCodes = c.paraCodes;
    LTNFormatDialog dialog(bridge.get());
    // Mixed formats are no failure: the last row gets ltnMixedSelection for its attributes and
    // still expects ltnOk and no information box.
    EXPECT_EQ(ltnOk, dialog.buildResult());
    EXPECT_EQ("Formatting", dialog.windowTitle());
    EXPECT_EQ((QStringList{"Arial", "Times New Roman", "Courier New"}), entriesOf(&dialog, "font"));
    EXPECT_EQ(c.sizes, entriesOf(&dialog, "size"));
    EXPECT_EQ(c.size, valueOf(&dialog, "size"));
    EXPECT_EQ(c.font, valueOf(&dialog, "font"));
    EXPECT_EQ(c.bold, State(dialog, "bold"));
    EXPECT_EQ(c.italic, State(dialog, "italic"));
    EXPECT_EQ(c.underline, State(dialog, "underline"));
    EXPECT_EQ(c.alignment, Alignment(dialog));
    EXPECT_EQ(c.textColour, buttonColour(&dialog, "textColor"));
    EXPECT_EQ(c.highlight, buttonColour(&dialog, "highlightColor"));
    EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  }
}

TEST_F(FormatDialogTest, OkWritesWhatTheUserChangedOnTheTabTouched) {
  const Values mixedSize{{LTN_CHAR_SIZE, ltnMixedSelection}};
  // The expected writes are complete and in order: first the changed values, then the call that
  // applies them. A tab that was touched is applied even if no value differs in the end, as when
  // 10.5 is picked back; an untouched tab is not applied at all. The first number in a write names
  // the attribute, and 72 points go out as 144 half points.
  struct Case {
    const char* name;
    Values chars;
    Values charCodes;
    Values paraCodes;
    // Stands for the user between opening the dialog and pressing OK. Clicking a partially checked
    // box checks it, which is why the mixed bold is written as 1.
    std::function<void(LTNFormatDialog&)> act;
    std::vector<std::string> writes;
  } const cases[] = {
      {"nothing touched", {{LTN_CHAR_SIZE, 24}}, {}, {}, [](LTNFormatDialog&) {}, {}},
      {"72 writes 144", {{LTN_CHAR_SIZE, 24}}, {}, {}, [](LTNFormatDialog& d) { pickText(&d, "size", "72"); },
       {"ltn_char_format_set_uint_value ptr 11 144", "ltn_file_set_character_format file ptr"}},
      {"a size picked back writes none", {{LTN_CHAR_SIZE, 21}}, {}, {},
       [](LTNFormatDialog& d) { pickText(&d, "size", "8"); pickText(&d, "size", "10.5"); }, {"ltn_file_set_character_format file ptr"}},
      {"a mixed size writes no size", {}, mixedSize, {},
       [](LTNFormatDialog& d) { named<QCheckBox>(&d, "bold")->click(); },
       {"ltn_char_format_set_boolean_value ptr 0 1", "ltn_file_set_character_format file ptr"}},
      {"a font picked", {{LTN_CHAR_FONT, 0}}, {}, {}, [](LTNFormatDialog& d) { pickText(&d, "font", "Courier New"); },
       {"ltn_char_format_set_uint_value ptr 10 2", "ltn_file_set_character_format file ptr"}},
      {"a partially checked box writes nothing", {}, {{LTN_CHAR_BOLD, ltnMixedSelection}}, {},
       [](LTNFormatDialog& d) { named<QCheckBox>(&d, "italic")->click(); },
       {"ltn_char_format_set_boolean_value ptr 1 1", "ltn_file_set_character_format file ptr"}},
      {"a partially checked box clicked is written", {}, {{LTN_CHAR_BOLD, ltnMixedSelection}}, {},
       [](LTNFormatDialog& d) { named<QCheckBox>(&d, "bold")->click(); },
       {"ltn_char_format_set_boolean_value ptr 0 1", "ltn_file_set_character_format file ptr"}},
      {"a double underline left alone stays", {{LTN_CHAR_UNDERLINE, 3}}, {}, {},
       [](LTNFormatDialog& d) { named<QCheckBox>(&d, "italic")->click(); },
       {"ltn_char_format_set_boolean_value ptr 1 1", "ltn_file_set_character_format file ptr"}},
      {"underline taken off", {{LTN_CHAR_UNDERLINE, 3}}, {}, {},
       [](LTNFormatDialog& d) { named<QCheckBox>(&d, "underline")->click(); },
       {"ltn_char_format_set_uint_value ptr 12 0", "ltn_file_set_character_format file ptr"}},
      {"only the alignment", {{LTN_CHAR_SIZE, 24}}, {}, {{LTN_PARA_ALIGNMENT, ltnMixedSelection}},
       [](LTNFormatDialog& d) { named<QAbstractButton>(&d, "alignment1")->click(); },
       {"ltn_para_format_set_uint_value ptr 0 1", "ltn_file_set_paragraph_format file ptr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::engine().charValues = c.chars;
    fake::engine().charCodes = c.charCodes;
    fake::engine().paraCodes = c.paraCodes;
    LTNFormatDialog dialog(bridge.get());
    // A value that is neither accepted (1) nor rejected (0), so the check below shows that OK
    // really closed the dialog.
    dialog.setResult(-1);
    fake::clearCalls();
    c.act(dialog);
    PressOk(dialog);
    EXPECT_EQ(c.writes, Writes());
    EXPECT_EQ(1, dialog.result());
    // OK itself gives the formats back; they are not kept until the dialog is destroyed.
    EXPECT_FALSE(dialog.holdsFormats());
    EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  }
}

TEST_F(FormatDialogTest, CancelAndDismissalWriteNothing) {
  // The two ways out are reject, which Qt also calls for the Escape key, and the dialog's own
  // cancel slot.
  for (bool dismiss : {false, true}) {
    SCOPED_TRACE(dismiss ? "dismissed" : "cancelled");
    LTNFormatDialog dialog(bridge.get());
    fake::clearCalls();
    // Both the character and the paragraph side are changed, so each would have something to write
    // if OK were pressed.
    pickText(&dialog, "size", "72");
    named<QCheckBox>(&dialog, "bold")->click();
    named<QAbstractButton>(&dialog, "alignment2")->click();
    if (dismiss) {
      dialog.reject();
    } else {
      dialog.formatCancel();
    }
    EXPECT_EQ(std::vector<std::string>{}, Writes());
    EXPECT_EQ(0, dialog.result());
    EXPECT_FALSE(dialog.holdsFormats());
  }
}

TEST_F(FormatDialogTest, APickedColourRepaintsAtOnceAndReachesTheDocumentOnOk) {
  fake::engine().charCodes = {{LTN_CHAR_BACKGROUND_COLOR, ltnMixedSelection}};
  for (bool pick : {true, false}) {
    SCOPED_TRACE(pick ? "picked" : "picker cancelled");
    LTNFormatDialog dialog(bridge.get());
    fake::clearCalls();
    // Qt gives -1 when no button of a group is checked, so -2 shows that the queued work never
    // ran.
    int checked = -2;
    // Queued before the click, because the click does not return until the picker is closed.
    QTimer::singleShot(0, [&] {
      auto* picker = qobject_cast<DColorPickerDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, picker);
      EXPECT_EQ(translatedText("Highlight color"), picker->windowTitle());
      checked = picker->swatches()->checkedId();
      if (!pick) return picker->reject();
      // Swatch 9 is the yellow #ffff00, which is 16776960 as a number. The 9 in the expected write
      // is the highlight attribute and has nothing to do with the swatch.
      picker->swatches()->button(9)->click();
      picker->accept();
    });
    named<QPushButton>(&dialog, "highlightColor")->click();
    EXPECT_EQ(-1, checked) << "a mixed colour checks no swatch";
    EXPECT_EQ(pick ? "#ffff00" : "#ffffff", buttonColour(&dialog, "highlightColor"));
    EXPECT_EQ(0u, fake::callsOf("ltn_file_set_character_format").size()) << "not before OK";
    PressOk(dialog);
    const std::vector<std::string> picked{"ltn_char_format_set_rgb_value ptr 9 16776960"};
    EXPECT_EQ(pick ? picked : std::vector<std::string>{}, fake::callsOf("ltn_char_format_set_rgb_value"));
    // Opening the picker already counts as touching the tab: after a cancelled picker OK still
    // applies the character format, only without a colour written to it.
    EXPECT_EQ(1u, fake::callsOf("ltn_file_set_character_format").size());
    EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  }
}

// A failed OK tells the code and gives both formats back; the dialog stays, and a later OK or
// Cancel neither uses nor releases them again.
TEST_F(FormatDialogTest, AFailedOkReleasesOnceAndStaysOpen) {
  for (bool laterOk : {true, false}) {
    SCOPED_TRACE(laterOk ? "OK again" : "then Cancel");
    LTNFormatDialog dialog(bridge.get());
    dialog.setResult(-1);
    // Only the call that applies the character format fails. The bold box has to be clicked too,
    // or OK would have nothing to apply and would never reach this call.
    fake::setCode("ltn_file_set_character_format", ltnErrMemory);
    named<QCheckBox>(&dialog, "bold")->click();
    fake::clearCalls();
    PressOk(dialog);
    EXPECT_EQ((QStringList{Told(ltnErrMemory)}), TakeInformationBoxes());
    EXPECT_EQ(-1, dialog.result()) << "the dialog stays open";
    EXPECT_EQ(1u, fake::callsOf("ltn_release_character_format").size());
    // The paragraph format is released as well, although nothing failed on its side.
    EXPECT_EQ(1u, fake::callsOf("ltn_release_paragraph_format").size());
    // The engine would accept the call again from here on, so the empty record below comes from
    // the dialog, which has no formats left, and not from a second failure.
    fake::eraseCode("ltn_file_set_character_format");
    fake::clearCalls();
    if (laterOk) {
      PressOk(dialog);
    } else {
      dialog.formatCancel();
    }
    EXPECT_EQ(std::vector<std::string>{}, fake::calls());
    // Even the later OK ends as rejected, since nothing was applied to the document.
    EXPECT_EQ(0, dialog.result());
    EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  }
}

TEST_F(FormatDialogTest, AFailedBuildingIsToldAndTheDialogStillStands) {
  // Each entry is an engine call that fails at a different point of the building. Formats fetched
  // before that point must still be released, which TearDown counts.
  struct Case {
    const char* name;
    std::string entry;
  } const cases[] = {{"fonts", "ltn_file_get_num_fonts"},
                     {"character format", "ltn_file_get_character_format"},
                     {"paragraph format", "ltn_file_get_paragraph_format"},
                     {"a size", "ltn_char_format_get_uint_value"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::setCode(c.entry, ltnErrMemory);
    {
      LTNFormatDialog dialog(bridge.get());
      EXPECT_EQ(ltnErrMemory, dialog.buildResult());
      // One box per building, also in the size row, where the code stands for every query of that
      // kind.
      EXPECT_EQ((QStringList{Told(ltnErrMemory)}), TakeInformationBoxes());
      // The buttons are there in spite of the failure, so the user can still close the dialog.
      EXPECT_NE(nullptr, dialog.findChild<QDialogButtonBox*>());
      dialog.reject();
    }
    // A code stays set until it is erased; left standing, it would make the next row fail at the
    // wrong call.
    fake::eraseCode(c.entry);
  }
}

}  // namespace format_dialog_test
