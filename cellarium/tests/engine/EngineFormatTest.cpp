// The format cells dialog and the chart legend over the real engine, offscreen, on formats.xls
// (made by fixtures/make_fixtures.py) and corpus charts: what the dialog shows is checked against
// python3-xlrd's formatting_info of the fixture, what it writes against xlrd after a save, and the
// legend against a python3-olefile reader of the series-name records.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include "cellarium/CELChartLegendDialog.h"
#include "cellarium/CELFormatCellDialog.h"
#include "cellarium/CELFormulaBarToolbar.h"
#include "cellarium/DCELFile.h"
#include "framework/tests/support/FormatDialogDriver.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/dialogs/DColorPickerDialog.h"
#include "testsupport/TestSupport.h"

namespace {

using cellarium::test::AnswerNextModal;
using officina::test::buttonColour;
using cellarium::test::EngineWindowTest;
using officina::test::entriesOf;
using officina::test::named;
using officina::test::pickRow;
using officina::test::pickText;
using officina::test::rowOf;
using officina::test::valueOf;

// Column A's first six cells as xlrd reads their formats, one line each: font name, height in
// twentieths of a point, weight, italic, underline type, text colour, alignment, fill colour.
const char kXlrdCellFormats[] =
    "import sys,xlrd\n"
    "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
    "s=b.sheet_by_index(0)\n"
    "rgb=lambda i:'%02x%02x%02x'%b.colour_map[i] if b.colour_map.get(i) else 'auto'\n"
    "for r in range(6):\n"
    "  x=b.xf_list[s.cell_xf_index(r,0)]\n"
    "  f=b.font_list[x.font_index]\n"
    "  fill=rgb(x.background.pattern_colour_index) if x.background.fill_pattern else 'none'\n"
    "  print('|'.join(str(v) for v in (f.name,f.height,f.weight,f.italic,f.underline_type,rgb(f.colour_index),\n"
    "        x.alignment.hor_align,fill)))\n";

// B1:B5, C1 and C2: the format string and whether xlrd takes it for a date or time.
const char kXlrdNumberFormats[] =
    "import sys,xlrd\n"
    "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
    "s=b.sheet_by_index(0)\n"
    "for r,c in [(0,1),(1,1),(2,1),(3,1),(4,1),(0,2),(1,2)]:\n"
    "  f=b.format_map[b.xf_list[s.cell_xf_index(r,c)].format_key]\n"
    "  print(f.format_str+'|'+('date' if f.type==xlrd.formatting.FDT else 'other'))\n";

// The exit status is not looked at: a script that fails prints too few lines, which the callers
// catch by asserting the size of the list. Skipping empty parts drops the piece after the last
// newline.
QStringList runXlrd(const char* script, const QString& path) {
  std::string out;
  officina::test::RunPython("-c", {script, path.toStdString()}, &out);
  return QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
}

// The sample's shown text, without its markup and leading space.
QString sampleText(QWidget* dialog) {
  return QTextDocumentFragment::fromHtml(named<QLabel>(dialog, "sample")->text()).toPlainText().mid(1);
}

// The first colour in the sample's markup as "#rrggbb", that is the '#' and the six characters
// after it; an empty string when the markup names no colour.
QString sampleColour(QWidget* dialog) {
  QString markup = named<QLabel>(dialog, "sample")->text();
  int at = markup.indexOf('#');
  return at < 0 ? QString() : markup.mid(at, 7);
}

class EngineFormatTest : public EngineWindowTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the base class sets nothing up and the test body
    // does not run.
    if (!officina::test::PythonHasModules({"xlrd", "olefile"})) GTEST_SKIP() << "python3-xlrd or -olefile is absent";
    EngineWindowTest::SetUp();
  }
  void openFormats() {
    path = fixture("formats.xls");
    // Read before any edit, because save() writes to this same path and the tests compare the
    // saved formats with these lines.
    original = runXlrd(kXlrdCellFormats, path);
    ASSERT_EQ(6, original.size());
    ASSERT_EQ(0, window->OpenFileSlot(path));
  }
  // Columns come before rows and both count from 0, the reverse of the (row, column) pairs in the
  // xlrd scripts: select(1, 3, 1, 3) is B4, which kXlrdNumberFormats reads as (3,1).
  void select(int column, int firstRow, int lastColumn, int lastRow) {
    cel_cell_reference first{column, firstRow};
    cel_cell_reference last{lastColumn, lastRow};
    ASSERT_EQ(0u, window->bridge()->selectArea(&first, &last, true));
  }
  // Runs the window's format command on the tab; act works in the shown dialog, which is then
  // dismissed (dismissing applies like Ok).
  void formatWith(int tab, const std::function<void(QWidget*)>& act) {
    // Tells a dialog that never opened from one that passed: without it the checks inside act
    // would be left out unnoticed.
    bool shown = false;
    // Armed before runFormatDialog, which returns only once the dialog is dismissed. The captured
    // references stay valid because the timer fires during that call.
    AnswerNextModal([&](QWidget* modal) {
      shown = true;
      act(modal);
      static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(0, window->runFormatDialog(tab));
    EXPECT_TRUE(shown);
  }
  void save() { ASSERT_EQ(0u, window->bridge()->saveFile()); }

  QString path;
  QStringList original;
};

// Selects A1:A6, whose formats differ, and changes nothing but bold. The dialog applies on
// dismissal, so any mixed property it wrote back as a real value would show up in the saved file.
TEST_F(EngineFormatTest, AMixedSelectionShowsMixedStatesAndOneChangeReachesEveryCell) {
  openFormats();
  select(0, 0, 0, 5);
  formatWith(0, [](QWidget* dialog) {
    // An empty value stands for a mixed property. The size list also has one entry more here than
    // for the single cell in the next test, 11 against 10.
    EXPECT_EQ(QString(), valueOf(dialog, "font"));
    EXPECT_EQ(4, entriesOf(dialog, "font").size());
    EXPECT_EQ(QString(), valueOf(dialog, "size"));
    EXPECT_EQ(11, entriesOf(dialog, "size").size());
    for (const char* box : {"bold", "italic", "underline"}) {
      EXPECT_EQ(Qt::PartiallyChecked, named<QCheckBox>(dialog, box)->checkState()) << box;
    }
    for (const char* radio : {"alignment0", "alignment1", "alignment2", "alignment3"}) {
      EXPECT_FALSE(named<QAbstractButton>(dialog, radio)->isChecked()) << radio;
    }
    // The buttons show black and white for mixed colours, so they cannot tell a mix from a real
    // colour; the picker below can, by opening with no swatch checked.
    EXPECT_EQ(QString("#000000"), buttonColour(dialog, "textColor"));
    EXPECT_EQ(QString("#ffffff"), buttonColour(dialog, "cellColor"));
    // Starts at -2 because -1 is the expected answer, checkedId() when no button is checked; a
    // picker that never opened would leave -2 and fail.
    int preselected = -2;
    // Armed directly before the click that opens the picker. If the event loop ran in between, a
    // tick would find the format dialog as the active modal widget and reject that instead.
    AnswerNextModal([&](QWidget* picker) {
      preselected = qobject_cast<DColorPickerDialog*>(picker)->swatches()->checkedId();
      static_cast<QDialog*>(picker)->reject();
    });
    named<QAbstractButton>(dialog, "cellColor")->click();
    EXPECT_EQ(-1, preselected);
    named<QCheckBox>(dialog, "bold")->setCheckState(Qt::Checked);
  });
  save();
  QStringList saved = runXlrd(kXlrdCellFormats, path);
  ASSERT_EQ(6, saved.size());
  for (int row = 0; row < 6; ++row) {
    QStringList before = original[row].split('|');
    // Field 2 is the weight, and bold is 700. The other seven fields of each row must come back as
    // they were.
    before[2] = "700";
    EXPECT_EQ(before.join('|'), saved[row]) << "row " << row;
  }
}

// Four cells are visited one after the other and saved once. Each visit applies on dismissal, so a
// property that the dialog shows only roughly must survive unless the test changed it.
TEST_F(EngineFormatTest, SingleCellsKeepWhatTheDialogCannotShowAndChangeOnlyWhatWasChanged) {
  openFormats();
  const QString longName = original[5].split('|')[0];
  select(0, 3, 0, 3);  // Verdana at 10.5 points
  formatWith(0, [](QWidget* dialog) {
    EXPECT_EQ(QString("Verdana"), valueOf(dialog, "font"));
    EXPECT_EQ(3, rowOf(dialog, "font"));
    // The size is shown without its half point. Nothing is changed in this visit, so A4 must keep
    // its height of 210 twentieths, not fall to the 200 that the shown 10 would give.
    EXPECT_EQ(QString("10"), valueOf(dialog, "size"));
    EXPECT_EQ(1, rowOf(dialog, "size"));
    EXPECT_EQ(10, entriesOf(dialog, "size").size());
    EXPECT_EQ(QString("#00ff00"), buttonColour(dialog, "cellColor"));
    EXPECT_TRUE(named<QAbstractButton>(dialog, "alignment0")->isChecked());
  });
  select(0, 4, 0, 4);  // double underline
  formatWith(0, [](QWidget* dialog) {
    // The box knows only on and off, so a double underline shows as checked. Changing italic must
    // not turn it into a single one: field 4 of this row is expected unchanged.
    EXPECT_EQ(Qt::Checked, named<QCheckBox>(dialog, "underline")->checkState());
    named<QCheckBox>(dialog, "italic")->setCheckState(Qt::Checked);
  });
  select(0, 5, 0, 5);  // a font name of 140 characters
  formatWith(0, [&](QWidget* dialog) {
    // The whole name has to reach the dialog uncut, and it must still be whole in the file after
    // the weight alone is changed.
    EXPECT_EQ(longName, valueOf(dialog, "font"));
    named<QCheckBox>(dialog, "bold")->setCheckState(Qt::Unchecked);
  });
  select(0, 0, 0, 0);  // red on yellow, aligned left: red text chosen again, centred
  formatWith(0, [](QWidget* dialog) {
    EXPECT_EQ(QString("#ff0000"), buttonColour(dialog, "textColor"));
    EXPECT_EQ(QString("#ffff00"), buttonColour(dialog, "cellColor"));
    EXPECT_TRUE(named<QAbstractButton>(dialog, "alignment1")->isChecked());
    // The picker opens on the swatch of the present fill, id 9 for #ffff00. Checking id 7 and
    // accepting gives #0000ff, which the button shows before anything is saved.
    AnswerNextModal([](QWidget* picker) {
      auto* swatches = qobject_cast<DColorPickerDialog*>(picker)->swatches();
      EXPECT_EQ(9, swatches->checkedId());
      swatches->button(7)->setChecked(true);
      static_cast<QDialog*>(picker)->accept();
    });
    named<QAbstractButton>(dialog, "cellColor")->click();
    EXPECT_EQ(QString("#0000ff"), buttonColour(dialog, "cellColor"));
    named<QAbstractButton>(dialog, "alignment2")->click();
  });
  save();
  QStringList saved = runXlrd(kXlrdCellFormats, path);
  ASSERT_EQ(6, saved.size());
  QStringList expected = original;
  // Replaces one field in one row of the expected lines; fields count from 0 in the order
  // kXlrdCellFormats prints them.
  auto change = [&](int row, int field, const QString& value) {
    QStringList fields = expected[row].split('|');
    fields[field] = value;
    expected[row] = fields.join('|');
  };
  // In turn: A5 becomes italic, A6 gets the normal weight 400, and A1 is centred (2) with a blue
  // fill. A2 and A3 were not selected and A4 was only looked at, so the full comparison also
  // proves those three untouched.
  change(4, 3, "1");
  change(5, 2, "400");
  change(0, 6, "2");
  change(0, 7, "0000ff");
  EXPECT_EQ(expected, saved);
}

// Formats B1 to B5 one by one and checks each sample in the open dialog, then checks the format
// strings that reached the file. C1 and C2 are opened without a change and must keep theirs.
TEST_F(EngineFormatTest, TheNumberTabWritesTheChosenFormatsAndShowsTheEnginesSample) {
  openFormats();
  QStringList before = runXlrd(kXlrdNumberFormats, path);
  ASSERT_EQ(7, before.size());
  select(1, 0, 1, 0);  // -1234.5
  formatWith(1, [](QWidget* dialog) {
    EXPECT_EQ(0, rowOf(dialog, "category"));
    pickRow(dialog, "category", 1);
    pickText(dialog, "numberPlaces", "2");
    named<QCheckBox>(dialog, "thousands")->click();
    // Checked before the red option is clicked, so that the red found afterwards must come from
    // that option.
    EXPECT_NE(QString("#ff0000"), sampleColour(dialog));
    named<QCheckBox>(dialog, "numberRed")->click();
    // Only the digits are looked for, which leaves open how the negative sign is shown.
    EXPECT_TRUE(sampleText(dialog).contains("1,234.50")) << sampleText(dialog).toStdString();
    EXPECT_EQ(QString("#ff0000"), sampleColour(dialog));
  });
  select(1, 1, 1, 1);  // 0.256
  formatWith(1, [](QWidget* dialog) {
    pickRow(dialog, "category", 5);
    pickText(dialog, "percentagePlaces", "2");
    EXPECT_EQ(QString("25.60%"), sampleText(dialog));
  });
  int localeCurrency = -1;
  // The preselected currency depends on the locale, so its row is asked from the engine. The
  // sample below still expects a dollar sign, and row 2 of the places gives its two decimals.
  ASSERT_EQ(0u, window->bridge()->getLocaleCurrencyIndex(&localeCurrency));
  select(1, 2, 1, 2);  // 1234.5
  formatWith(1, [&](QWidget* dialog) {
    pickRow(dialog, "category", 2);
    EXPECT_EQ(localeCurrency, rowOf(dialog, "currency"));
    EXPECT_EQ(2, rowOf(dialog, "currencyPlaces"));
    EXPECT_EQ(QString("$1,234.50"), sampleText(dialog));
  });
  QString dateShown;
  select(1, 3, 1, 3);  // 36964
  formatWith(1, [&](QWidget* dialog) {
    pickRow(dialog, "category", 3);
    pickRow(dialog, "dateFormat", 1);
    // value() gives an empty string when the list is too short, instead of failing on the index.
    // Two empty strings would compare equal, hence the isEmpty checks after the save.
    dateShown = entriesOf(dialog, "dateFormat").value(1);
    // The list shows the date under each default format: the cell holds that date.
    EXPECT_EQ(dateShown, sampleText(dialog));
  });
  QString timeShown;
  select(1, 4, 1, 4);  // 0.56525
  formatWith(1, [&](QWidget* dialog) {
    pickRow(dialog, "category", 4);
    pickRow(dialog, "timeFormat", 0);
    timeShown = entriesOf(dialog, "timeFormat").value(0);
    EXPECT_EQ(timeShown, sampleText(dialog));
  });
  select(2, 0, 2, 1);  // two different formats
  formatWith(1, [](QWidget* dialog) {
    // Mixed formats select the last of the 9 categories, row 8, with page 0 in front. Dismissing
    // from this state must write no format.
    EXPECT_EQ(9, entriesOf(dialog, "category").size());
    EXPECT_EQ(8, rowOf(dialog, "category"));
    EXPECT_EQ(0, named<QStackedWidget>(dialog, "pages")->currentIndex());
  });
  save();
  QStringList saved = runXlrd(kXlrdNumberFormats, path);
  ASSERT_EQ(7, saved.size());
  // Checked by its parts, since the rest of the format string is not fixed here; the percentage
  // format below is compared whole.
  EXPECT_TRUE(saved[0].contains("#,##0.00") && saved[0].toLower().contains("[red]")) << saved[0].toStdString();
  EXPECT_EQ(QString("0.00%|other"), saved[1]);
  EXPECT_TRUE(saved[2].contains("$") && saved[2].contains("0.00")) << saved[2].toStdString();
  EXPECT_TRUE(saved[3].endsWith("|date")) << saved[3].toStdString();
  // The script prints "date" for times as well, so the time format ends the same way.
  EXPECT_TRUE(saved[4].endsWith("|date")) << saved[4].toStdString();
  EXPECT_FALSE(dateShown.isEmpty());
  EXPECT_FALSE(timeShown.isEmpty());
  EXPECT_EQ(before[5], saved[5]);
  EXPECT_EQ(before[6], saved[6]);
}

// The legend rows' titles joined by "|".
QString legendTitles(QWidget* dialog) {
  QStringList titles;
  auto* area = dialog->findChild<QScrollArea*>();
  auto* grid = area != nullptr ? qobject_cast<QGridLayout*>(area->widget()->layout()) : nullptr;
  // Titles stand in column 1 of the grid. Positions without an item are skipped, and a dialog
  // without the scroll area or grid gives an empty string.
  for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
    if (QLayoutItem* item = grid->itemAtPosition(row, 1)) titles << qobject_cast<QLabel*>(item->widget())->text();
  }
  return titles.join('|');
}

// Opens the corpus workbook and compares the legend of each chart sheet with the series-name
// records; a worksheet shows no legend.
void checkLegends(CELWindow* window, const QString& copy) {
  const QString script = QString(CELLARIUM_FIXTURE_DIR) + "/../series_names.py";
  std::string out;
  // The script prints one line for each chart sheet, its titles joined by "|", the same form that
  // legendTitles builds.
  ASSERT_EQ(0, officina::test::RunPython(script.toStdString(), {copy.toStdString()}, &out));
  QStringList expected = QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(0, window->OpenFileSlot(copy));
  int count = 0;
  ASSERT_EQ(0u, window->bridge()->sheetCount(&count));
  QStringList shown;
  for (int sheet = 0; sheet < count; ++sheet) {
    bool chart = false;
    ASSERT_EQ(0u, window->bridge()->isSheetChartSheet(sheet, &chart));
    // buildLegend is given the bridge but no sheet index, so the sheet has to be made active
    // first.
    ASSERT_EQ(0u, window->bridge()->setActiveSheet(sheet));
    // A new dialog for each sheet, so no rows are carried over from the one before.
    CELChartLegendDialog dialog(window);
    uint32_t result = dialog.buildLegend(window->bridge());
    if (!chart) {
      // A worksheet must answer with exactly this code, and it adds no line to shown.
      EXPECT_EQ(0x07370004u, result) << "sheet " << sheet;
      continue;
    }
    ASSERT_EQ(0u, result) << "sheet " << sheet;
    EXPECT_TRUE(dialog.windowTitle().startsWith("Legend: "));
    shown << legendTitles(&dialog);
  }
  // Comparing whole lists also checks the number and the order of the chart sheets, not just their
  // titles.
  EXPECT_EQ(expected, shown);
  std::printf("legend: %d chart sheets checked against their series-name records\n", static_cast<int>(shown.size()));
}

TEST_F(EngineFormatTest, TheLegendListsTheSeriesTitlesOfTwoChartSheets) {
  QString copy = corpus("44010-TwoCharts.xls");
  // An empty path means that the workbook could not be had, which skips the test instead of
  // failing it.
  if (copy.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  checkLegends(window.get(), copy);
}

TEST_F(EngineFormatTest, TheLegendListsTheSeriesTitlesOfAChartSheetBesideItsData) {
  QString copy = corpus("ex42570-20305.xls");
  if (copy.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  checkLegends(window.get(), copy);
}

}  // namespace
