// The format cells dialog over the fake engine: what the Cell tab shows for a selection, what it
// writes back, the colour pickers, and how the dialog ends.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "cellarium/CELFormatCellDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "framework/tests/support/FormatDialogDriver.h"
#include "framework/dialogs/DColorPickerDialog.h"

namespace {

using cellarium::test::AnswerNextModal;
using officina::test::buttonColour;
using officina::test::entriesOf;
using officina::test::named;
using officina::test::pickText;
using officina::test::rowOf;
using officina::test::valueOf;
using Style = fake::Engine::CellStyle;

// Colours are packed with red in the lowest byte: 0x0000FF is red and is shown as "#ff0000", while
// 0xFF0000 is blue.
Style style(const QString& font, uint32_t size, uint32_t alignment, uint32_t text, uint32_t fill) {
  Style s;
  s.font = font;
  s.size = size;
  s.alignment = alignment;
  s.textColour = text;
  s.fillColour = fill;
  return s;
}

class FormatDialogTest : public cellarium::test::FakeWindowTest {
 protected:
  void SetUp() override {
    FakeWindowTest::SetUp();
    openWindow();
  }
  // Selects A1 down to the last of the given cells of column A, each with its style and font flags.
  void selectCells(const std::vector<Style>& styles, const std::vector<int>& flags) {
    // Keys and selection corners are (column, row), so two styles fill {0, 0} and {0, 1} and
    // select A1 to A2. flags needs at least as many entries as styles, since it is indexed by the
    // same row.
    fake::Engine& e = fake::engine();
    for (size_t row = 0; row < styles.size(); ++row) {
      e.styles[{0, static_cast<int>(row)}] = styles[row];
      e.fonts[{0, static_cast<int>(row)}] = flags[row];
    }
    e.selectionStart = {0, 0};
    e.selectionEnd = {0, static_cast<int32_t>(styles.size()) - 1};
  }
  // A built dialog for the selection, ended by Ok and applied as the window does.
  void applyOk(CELFormatCellDialog& dialog) {
    // formatCellDone has to come before cellFormat() is handed to the bridge, as it ends the
    // dialog the way Ok does. The ASSERT leaves only this helper, so a failed write is recorded
    // but the calling test goes on.
    dialog.formatCellDone();
    ASSERT_EQ(0u, window->bridge()->setCellFormat(dialog.cellFormat()));
  }
  QCheckBox* box(QWidget* dialog, const char* name) { return named<QCheckBox>(dialog, name); }
  // Gives the id, 0 to 3, of the checked alignment button. The result is -1 when none is checked,
  // as for cells that differ or for an alignment without a button, such as 5.
  int checkedAlignment(QWidget* dialog) {
    for (int id = 0; id < 4; ++id) {
      if (named<QAbstractButton>(dialog, QString("alignment%1").arg(id).toLatin1().constData())->isChecked()) return id;
    }
    return -1;
  }
};

TEST_F(FormatDialogTest, TheCellTabShowsWhatTheSelectionShares) {
  struct Case {
    const char* name;
    std::vector<Style> styles;
    std::vector<int> flags;  // bold 1, italic 2, underline 4
    QString font;
    int fontEntries;
    QString size;
    int sizeEntries;
    Qt::CheckState bold, italic, underline;
    int alignment;
    QString text, fill;
  };
  // The lists hold 3 fonts and 10 sizes when the cell's values are among them. Verdana and 9 are
  // not, so each list grows by one, to 4 and 11, and so it does when the cells differ. Flags 6 are
  // italic 2 plus underline 4. Flags 0 and 7 disagree on all three, so each box is partially
  // checked. Colours that differ show as black text on a white fill.
  const Case cases[] = {
      {"one cell in Verdana 9, bold, right, red on yellow",
       {style("Verdana", 9, 3, 0x0000FF, 0x00FFFF)}, {1},
       "Verdana", 4, "9", 11, Qt::Checked, Qt::Unchecked, Qt::Unchecked, 3, "#ff0000", "#ffff00"},
      {"one cell in a listed font and size",
       {style("Courier", 12, 0, 0x000000, 0xFFFFFF)}, {6},
       "Courier", 3, "12", 10, Qt::Unchecked, Qt::Checked, Qt::Checked, 0, "#000000", "#ffffff"},
      {"cells differing in everything",
       {style("Arial", 10, 1, 0x0000FF, 0x00FF00), style("Courier", 14, 2, 0x00FF00, 0xFF0000)}, {0, 7},
       "", 4, "", 11, Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::PartiallyChecked, -1, "#000000", "#ffffff"},
      {"a justified cell", {style("Arial", 10, 5, 0, 0xFFFFFF)}, {0},
       "Arial", 3, "10", 10, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, -1, "#000000", "#ffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Styles from earlier cases stay in the engine, but the selection is set anew. The justified
    // case selects only A1, so the second cell left by the case before it does not count.
    selectCells(c.styles, c.flags);
    CELFormatCellDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init(window->bridge()));
    EXPECT_EQ(QString("Formatting"), dialog.windowTitle());
    EXPECT_EQ(c.font, valueOf(&dialog, "font"));
    EXPECT_EQ(c.fontEntries, entriesOf(&dialog, "font").size());
    // The current row must be the one holding the shown value, so the list and the value cannot
    // drift apart.
    EXPECT_EQ(entriesOf(&dialog, "font").indexOf(c.font), rowOf(&dialog, "font"));
    EXPECT_EQ(c.size, valueOf(&dialog, "size"));
    EXPECT_EQ(c.sizeEntries, entriesOf(&dialog, "size").size());
    EXPECT_EQ(c.bold, box(&dialog, "bold")->checkState());
    EXPECT_EQ(c.italic, box(&dialog, "italic")->checkState());
    EXPECT_EQ(c.underline, box(&dialog, "underline")->checkState());
    EXPECT_EQ(c.alignment, checkedAlignment(&dialog));
    EXPECT_EQ(c.text, buttonColour(&dialog, "textColor"));
    EXPECT_EQ(c.fill, buttonColour(&dialog, "cellColor"));
  }
}

TEST_F(FormatDialogTest, OnlyWhatTheUserChangedIsWrittenBack) {
  // The two cells differ in font, size and alignment but share their colours, so a value written
  // without a user's change would overwrite at least one of them.
  const std::vector<Style> mixed{style("Arial", 10, 1, 0, 0xFFFFFF), style("Courier", 14, 5, 0, 0xFFFFFF)};
  struct Case {
    const char* name;
    std::vector<Style> styles;
    std::vector<int> flags;
    std::function<void(QWidget*)> act;
    std::vector<uint32_t> written;
  };
  // written lists the attributes expected to reach the engine, in order. On the mixed selection an
  // untouched box stays partially checked and writes nothing, while checking bold writes only
  // bold.
  const Case cases[] = {
      {"nothing touched on a mixed selection", mixed, {1, 0}, [](QWidget*) {}, {}},
      {"nothing touched on one cell of an unlisted font", {style("Verdana", 9, 3, 0, 0xFFFFFF)}, {5},
       [](QWidget*) {}, {}},
      {"bold checked on cells that differed", mixed, {1, 0},
       [this](QWidget* d) { box(d, "bold")->setCheckState(Qt::Checked); }, {cel_attr_bold}},
      {"a listed size picked", mixed, {0, 0}, [](QWidget* d) { pickText(d, "size", "18"); }, {cel_attr_font_size}},
      {"a font picked", mixed, {0, 0}, [](QWidget* d) { pickText(d, "font", "Times New Roman"); },
       {cel_attr_font_name}},
      {"centred", mixed, {0, 0}, [](QWidget* d) { named<QAbstractButton>(d, "alignment2")->click(); },
       {cel_attr_horizontal_alignment}},
      {"underline switched off", {style("Arial", 10, 0, 0, 0xFFFFFF)}, {4},
       [this](QWidget* d) { box(d, "underline")->setCheckState(Qt::Unchecked); }, {cel_attr_underline}},
      {"a box changed and changed back", {style("Arial", 10, 0, 0, 0xFFFFFF)}, {1},
       [this](QWidget* d) {
         // Flag 1 means the box starts checked, so these two changes end where it began. What
         // counts is the final state against the initial one, not whether the box was touched.
         box(d, "bold")->setCheckState(Qt::Unchecked);
         box(d, "bold")->setCheckState(Qt::Checked);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selectCells(c.styles, c.flags);
    std::vector<Style> before = c.styles;
    // The engine lives through all the cases, so the writes of the case before have to go first.
    fake::engine().formatWrites.clear();
    CELFormatCellDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init(window->bridge()));
    c.act(&dialog);
    applyOk(dialog);
    EXPECT_EQ(c.written, fake::engine().formatWrites);
    for (size_t row = 0; row < before.size(); ++row) {
      const Style& now = fake::engine().styles[{0, static_cast<int>(row)}];
      // With no writes expected, the cells are compared too, which would also catch a value
      // changed without being recorded as a write.
      if (c.written.empty()) {
        EXPECT_EQ(before[row].font, now.font);
        EXPECT_EQ(before[row].size, now.size);
        EXPECT_EQ(before[row].alignment, now.alignment);
        EXPECT_EQ(c.flags[row], (fake::engine().fonts[{0, static_cast<int>(row)}]));
      }
    }
  }
}

TEST_F(FormatDialogTest, AChangeReachesEveryCellAndLeavesTheOtherValues) {
  // The second cell's alignment of 3 differs from the first one's 1, so the last check shows that
  // it was not evened out.
  selectCells({style("Arial", 10, 1, 0, 0xFFFFFF), style("Courier", 14, 3, 0, 0xFFFFFF)}, {1, 0});
  CELFormatCellDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.init(window->bridge()));
  pickText(&dialog, "size", "24");
  box(&dialog, "italic")->setCheckState(Qt::Checked);
  applyOk(dialog);
  fake::Engine& e = fake::engine();
  EXPECT_EQ(24u, (e.styles[{0, 0}].size));
  EXPECT_EQ(24u, (e.styles[{0, 1}].size));
  EXPECT_EQ(QString("Arial"), (e.styles[{0, 0}].font));
  EXPECT_EQ(QString("Courier"), (e.styles[{0, 1}].font));
  // Italic adds 2 to each cell's own flags: 1 becomes 3 and keeps its bold, 0 becomes 2 and does
  // not gain it.
  EXPECT_EQ(3, (e.fonts[{0, 0}]));
  EXPECT_EQ(2, (e.fonts[{0, 1}]));
  EXPECT_EQ(3u, (e.styles[{0, 1}].alignment));
}

TEST_F(FormatDialogTest, ColourPickersStartFromTheSharedColourAndWriteOnlyAChosenSwatch) {
  struct Case {
    const char* name;
    std::vector<Style> styles;
    const char* button;
    int preselected;  // the swatch checked when the picker opens
    int choose;       // the swatch to check, -1 for none
    bool accept;
    QString shown;    // the button's colour afterwards
  };
  // Swatch 5 is red, 6 green and 7 blue, so the fill 0xFF0000 opens the picker with 7 checked.
  // Text 0x123456 matches no swatch, and fills that differ share none, so both give -1. The button
  // then changes only if a swatch is chosen and the picker accepted.
  const Case cases[] = {
      {"red text chosen over black", {style("Arial", 10, 0, 0x000000, 0xFFFFFF)}, "textColor", 0, 5, true, "#ff0000"},
      {"the current fill chosen again", {style("Arial", 10, 0, 0, 0xFF0000)}, "cellColor", 7, 7, true, "#0000ff"},
      {"fills that differ preselect nothing; Ok without a swatch changes nothing",
       {style("Arial", 10, 0, 0, 0x0000FF), style("Arial", 10, 0, 0, 0x00FF00)}, "cellColor", -1, -1, true, "#ffffff"},
      {"a colour outside the palette preselects nothing", {style("Arial", 10, 0, 0x123456, 0xFFFFFF)}, "textColor",
       -1, 6, true, "#00ff00"},
      {"a dismissed picker changes nothing", {style("Arial", 10, 0, 0, 0xFFFFFF)}, "textColor", 0, 5, false,
       "#000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selectCells(c.styles, std::vector<int>(c.styles.size(), 0));
    fake::engine().formatWrites.clear();
    CELFormatCellDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init(window->bridge()));
    // Starts at -2 because -1 is a real answer, meaning no swatch checked. If the handler never
    // ran, the comparison would fail in each case.
    int preselected = -2;
    QString title;
    AnswerNextModal([&](QWidget* modal) {
      auto* picker = qobject_cast<DColorPickerDialog*>(modal);
      ASSERT_NE(nullptr, picker);
      title = picker->windowTitle();
      preselected = picker->swatches()->checkedId();
      if (c.choose >= 0) picker->swatches()->button(c.choose)->setChecked(true);
      c.accept ? picker->accept() : picker->reject();
    });
    // The click opens the picker modally and returns after the handler has closed it, so the
    // captured values are ready for the checks below.
    named<QAbstractButton>(&dialog, c.button)->click();
    EXPECT_EQ(c.preselected, preselected);
    EXPECT_EQ(QString(std::string(c.button) == "textColor" ? "Text color" : "Cell color"), title);
    EXPECT_EQ(c.shown, buttonColour(&dialog, c.button));
    applyOk(dialog);
    // Choosing the current colour again still counts as a choice: the second case picks swatch 7
    // over 7 and expects one write. Ok without a swatch and a dismissed picker write nothing.
    const bool written = c.choose >= 0 && c.accept;
    EXPECT_EQ(written ? 1u : 0u, fake::engine().formatWrites.size());
    if (written) {
      const Style& first = fake::engine().styles[{0, 0}];
      uint32_t colour = std::string(c.button) == "textColor" ? first.textColour : first.fillColour;
      const unsigned char* rgb = DColorPickerDialog::kPalette[c.choose];
      // Packs the palette's red, green and blue bytes with red lowest. Swatch 5, shown as
      // "#ff0000", gives 0xFF | 0 << 8 | 0 << 16 = 0x0000FF.
      EXPECT_EQ(uint32_t(rgb[0] | rgb[1] << 8 | rgb[2] << 16), colour);
    }
  }
}

TEST_F(FormatDialogTest, DismissingTheDialogAppliesLikeOkAndTheNumberCommandOpensTheNumberTab) {
  selectCells({style("Arial", 10, 0, 0, 0xFFFFFF), style("Arial", 10, 0, 0, 0xFFFFFF)}, {0, 1});
  int tab = -1;
  AnswerNextModal([&](QWidget* modal) {
    tab = modal->findChild<QTabWidget*>()->currentIndex();
    named<QCheckBox>(modal, "bold")->setCheckState(Qt::Checked);
    // Rejected on purpose: the bold set just above must still reach both cells, of which only the
    // second was bold before.
    static_cast<QDialog*>(modal)->reject();
  });
  window->formatNumberActionSlot();
  EXPECT_EQ(1, tab);
  EXPECT_EQ(1, (fake::engine().fonts[{0, 0}]));
  EXPECT_EQ(1, (fake::engine().fonts[{0, 1}]));
  // Both cells are changed by a single engine call for the whole selection. The next check shows
  // that no number format object outlives the dialog.
  EXPECT_EQ(1, fake::engine().called("cel_set_cell_format"));
  EXPECT_EQ(0, fake::engine().liveNumberFormats);

  AnswerNextModal([&](QWidget* modal) {
    tab = modal->findChild<QTabWidget*>()->currentIndex();
    static_cast<QDialog*>(modal)->reject();
  });
  window->formatCellActionSlot();
  // The handler overwrites the 1 kept from the number command, so 0 also shows that a second
  // dialog was opened.
  EXPECT_EQ(0, tab);
}

TEST_F(FormatDialogTest, AFailedBuildShowsNothingAndAppliesNothing) {
  // Each turn fails one of the engine calls that building the dialog depends on, so the build
  // breaks off at different points.
  const char* const entries[] = {"cel_get_cell_format", "cel_cell_format_get_number_format",
                                 "cel_file_get_currency_default_list_count", "cel_cell_format_get_uint_value",
                                 "cel_number_format_get_category"};
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    // Without this the failures would pile up, and a later turn could stop at an earlier entry
    // instead of its own.
    fake::engine().failures.clear();
    fake::engine().failures[entry] = 0x07370001;
    int before = fake::engine().called("cel_set_cell_format");
    // The engine's status is returned as it is. No modal handler is installed here, so a dialog
    // that did open would block the test.
    EXPECT_EQ(0x07370001, window->runFormatDialog(0));
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    EXPECT_EQ(before, fake::engine().called("cel_set_cell_format"));
    // Formats obtained before the failing call have to be released on the way out, whichever call
    // it was.
    EXPECT_EQ(0, fake::engine().liveNumberFormats);
  }
}

}  // namespace
