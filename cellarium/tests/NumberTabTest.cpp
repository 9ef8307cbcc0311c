// The format dialog's Number tab over the fake engine (whose formats are written "c3 p2 y1" and
// so on): the category entry and page for a format, the settings shown, what a change writes,
// the sample; and the pure choices behind them.
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "cellarium/CELFormatCellDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/NumberFormatChoices.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "framework/tests/support/FormatDialogDriver.h"

namespace {

using officina::test::entriesOf;
using officina::test::named;
using officina::test::pickRow;
using officina::test::pickText;
using officina::test::rowOf;
using officina::test::valueOf;
namespace choices = number_format_choices;

// Format categories count from 1 and list entries from 0, so category 3 is entry 2. Categories 0
// and 9 fall back to entry 0, and a mixed selection takes entry 8 whatever its category.
TEST(NumberFormatChoicesTest, EntriesPlacesAndSampleMarkup) {
  const struct {
    uint32_t category;
    bool mixed;
    int entry;
  } entries[] = {{0, false, 0}, {1, false, 0}, {2, false, 1}, {3, false, 2}, {7, false, 6},
                 {8, false, 7}, {9, false, 0}, {3, true, 8}};
  for (const auto& c : entries) {
    EXPECT_EQ(c.entry, choices::categoryEntry(c.category, c.mixed)) << c.category << " " << c.mixed;
  }
  // The way back adds the one again. The mixed entry maps to 0, which belongs to none of the real
  // entries.
  for (int entry = 0; entry < choices::kEntryCount; ++entry) EXPECT_EQ(uint32_t(entry + 1), choices::entryCategory(entry));
  EXPECT_EQ(0u, choices::entryCategory(choices::kMixedEntry));
  const struct {
    int32_t places;
    int entry;
  } places[] = {{-1, 0}, {0, 0}, {2, 2}, {30, 30}, {35, 30}, {2147483647, 30}};
  // Places are held to 0 through 30, the rows the lists offer: -1 gives 0, while 35 and the
  // largest int give 30.
  for (const auto& c : places) EXPECT_EQ(c.entry, choices::placesEntry(c.places)) << c.places;
  // The text carries its own %1 to show that it survives the building of the markup and is not
  // filled in as a placeholder. Tags and the ampersand are escaped, and a non-breaking space goes
  // in front.
  EXPECT_EQ(QString("<font color=\"#ff0000\">&nbsp;&lt;b&gt;x&lt;/b&gt; &amp; %1</font>"),
            choices::sampleMarkup("<b>x</b> & %1", QColor(255, 0, 0)));
  EXPECT_EQ(QString("background-color:#0a0b0c;"), choices::sampleBackground(QColor(10, 11, 12)));
}

class NumberTabTest : public cellarium::test::FakeWindowTest {
 protected:
  void SetUp() override {
    FakeWindowTest::SetUp();
    openWindow();
  }
  // Writes one format per row down the first column and selects exactly those rows. The list needs
  // at least one entry, as the selection would otherwise end at row -1.
  void selectFormats(const QStringList& formats) {
    fake::Engine& e = fake::engine();
    for (int row = 0; row < formats.size(); ++row) e.styles[{0, row}].numberFormat = formats[row];
    e.selectionStart = {0, 0};
    e.selectionEnd = {0, static_cast<int32_t>(formats.size()) - 1};
  }
  int page(QWidget* dialog) { return named<QStackedWidget>(dialog, "pages")->currentIndex(); }
  QString formatOf(int row) { return fake::engine().styles[{0, row}].numberFormat; }
  // Does what Ok does without running the dialog: formatCellDone comes first, then the dialog's
  // format goes to the bridge. The ASSERT leaves only this helper, so a calling test carries on
  // after a failure here.
  void applyOk(CELFormatCellDialog& dialog) {
    dialog.formatCellDone();
    ASSERT_EQ(0u, window->bridge()->setCellFormat(dialog.cellFormat()));
  }
};

TEST_F(NumberTabTest, EachFormatOpensOnItsCategoryWithItsSettings) {
  struct Case {
    QStringList formats;
    int entry;
    int page;
    int entries;
    const char* places;  // the page's decimal-places button, or null
    int placesRow;
  };
  // In most rows the entry and the page agree. The mixed selection differs: it shows the extra
  // entry 8 over page 0. The format with 35 places shows row 30, the last one there is.
  const Case cases[] = {
      {{"c0"}, 0, 0, 8, nullptr, 0},
      {{"c1"}, 0, 0, 8, nullptr, 0},
      {{"c2 p2 t1"}, 1, 1, 8, "numberPlaces", 2},
      {{"c2 p35"}, 1, 1, 8, "numberPlaces", 30},
      {{"c3 p0 y1"}, 2, 2, 8, "currencyPlaces", 0},
      {{"c4 d1"}, 3, 3, 8, nullptr, 0},
      {{"c5 d0"}, 4, 4, 8, nullptr, 0},
      {{"c6 p2"}, 5, 5, 8, "percentagePlaces", 2},
      {{"c7 p4"}, 6, 6, 8, "scientificPlaces", 4},
      {{"c8"}, 7, 7, 8, nullptr, 0},
      {{"c6 p2", "c2 p2"}, 8, 0, 9, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formats.join(", ").toStdString());
    selectFormats(c.formats);
    CELFormatCellDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init(window->bridge()));
    EXPECT_EQ(c.entry, rowOf(&dialog, "category"));
    EXPECT_EQ(c.page, page(&dialog));
    // The ninth entry exists only while the selected formats differ; a uniform selection lists
    // eight.
    EXPECT_EQ(c.entries, entriesOf(&dialog, "category").size());
    if (c.places != nullptr) {
      // One row for each number of places from 0 to 30.
      EXPECT_EQ(31, entriesOf(&dialog, c.places).size());
      EXPECT_EQ(c.placesRow, rowOf(&dialog, c.places));
    }
    // Opening changes nothing: Ok writes no number format.
    fake::engine().formatWrites.clear();
    applyOk(dialog);
    EXPECT_TRUE(fake::engine().formatWrites.empty());
    // For the format with 35 places this also proves that the 30 on the button is display only and
    // does not reach the cell.
    for (int row = 0; row < c.formats.size(); ++row) EXPECT_EQ(c.formats[row], formatOf(row));
  }
}

TEST_F(NumberTabTest, TheListsAreTheEnginesAndADefaultFormatIsSelected) {
  selectFormats({"c4 d1"});
  CELFormatCellDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.init(window->bridge()));
  // Each list entry is the engine's own rendering of a sample value in that format, so the lists
  // show what the engine returns and not text made up by the dialog.
  EXPECT_EQ(QStringList({"36964|c4 d0", "36964|c4 d1", "36964|c4 d2"}), entriesOf(&dialog, "dateFormat"));
  EXPECT_EQ(QStringList({"0.56525|c5 d0", "0.56525|c5 d1"}), entriesOf(&dialog, "timeFormat"));
  EXPECT_EQ(QStringList({"Euro (EUR)", "Dollar (USD)", "Krona (SEK)"}), entriesOf(&dialog, "currency"));
  EXPECT_EQ(1, rowOf(&dialog, "dateFormat"));
  // The selected format is a date, so the time list has no row to mark.
  EXPECT_EQ(-1, rowOf(&dialog, "timeFormat"));

  selectFormats({"c4"});
  CELFormatCellDialog other(window.get());
  ASSERT_EQ(0u, other.init(window->bridge()));
  EXPECT_EQ(3, page(&other));
  // A date format that names no list entry still opens the date page, but with no row chosen, so
  // nothing suggests that the first one is in use.
  EXPECT_EQ(-1, rowOf(&other, "dateFormat"));
}

TEST_F(NumberTabTest, ChangesAreWrittenToEveryCellOnlyWhenMade) {
  struct Case {
    const char* name;
    QStringList formats;
    std::function<void(QWidget*)> act;
    QString written;  // empty: the cells keep their formats
    int currencySets;
  };
  // Moving from Number to Currency replaces the places as well: p0 becomes p2, with currency 2.
  // Picking Currency again on a currency format is no change, so p0 and y1 stay and no currency is
  // set.
  const Case cases[] = {
      {"Number to Currency takes the locale's currency", {"c2 p0"}, [](QWidget* d) { pickRow(d, "category", 2); },
       "c3 p2 y2", 1},
      {"Currency to Currency keeps the currency", {"c3 p0 y1"}, [](QWidget* d) { pickRow(d, "category", 2); },
       "c3 p0 y1", 0},
      {"percentage places picked", {"c6 p0"}, [](QWidget* d) { pickText(d, "percentagePlaces", "2"); }, "c6 p2", 0},
      {"35 places kept until a pick", {"c2 p35"}, [](QWidget* d) { named<QCheckBox>(d, "thousands")->click(); },
       "c2 p35 t1", 0},
      {"red negatives off on the Currency page", {"c3 p2 r1 y0"},
       [](QWidget* d) {
         // The written format loses r1, and the Number page's box must not go on showing the
         // option that was just switched off here.
         named<QCheckBox>(d, "currencyRed")->click();
         EXPECT_FALSE(named<QCheckBox>(d, "numberRed")->isChecked());
       },
       "c3 p2 y0", 0},
      {"a date picked from the list", {"c1"}, [](QWidget* d) { pickRow(d, "dateFormat", 2); }, "c4 d2", 0},
      {"a time picked from the list", {"c1"}, [](QWidget* d) { pickRow(d, "timeFormat", 1); }, "c5 d1", 0},
      {"a currency picked", {"c3 p2 y0"}, [](QWidget* d) { pickText(d, "currency", "Krona (SEK)"); }, "c3 p2 y2", 1},
      {"mixed formats, a category, then the empty entry", {"c6 p2", "c2 p2"},
       [](QWidget* d) {
         // Entry 8 is the empty one of a mixed selection. Going back to it takes back the category
         // picked before, so both cells keep their different formats on Ok.
         pickRow(d, "category", 1);
         pickRow(d, "category", 8);
       },
       "", 0},
      {"mixed formats set to Text", {"c6 p2", "c2 p2"}, [](QWidget* d) { pickRow(d, "category", 7); }, "c8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selectFormats(c.formats);
    CELFormatCellDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init(window->bridge()));
    // Counted after init, so that currency calls made while the dialog opens do not weigh on the
    // case.
    int sets = fake::engine().called("cel_number_format_set_currency");
    c.act(&dialog);
    // Checked before Ok is applied: the currency has to be set at the moment of the pick.
    EXPECT_EQ(c.currencySets, fake::engine().called("cel_number_format_set_currency") - sets);
    applyOk(dialog);
    for (int row = 0; row < c.formats.size(); ++row) {
      // A change is written alike to every selected cell, which is how c6 p2 and c2 p2 both become
      // c8.
      EXPECT_EQ(c.written.isEmpty() ? c.formats[row] : c.written, formatOf(row));
    }
  }
}

TEST_F(NumberTabTest, TheSampleShowsTheActiveCellEscapedInItsColourOnTheFill) {
  struct Case {
    const char* name;
    QString format;
    bool negative;
    uint32_t text;
    uint32_t fill;
    QString colour;
    QString background;
  };
  // The first case has red win over a green text colour. The second has a fill of 0x0000FF come
  // out as #ff0000, so these cell colours hold red in the low byte, unlike the legend's series
  // colours. The third shows that the red option does nothing for a positive value.
  const Case cases[] = {
      {"red negatives on a negative cell", "c2 p2 r1", true, 0x00FF00, 0xFFFFFF, "#ff0000", "#ffffff"},
      {"a format without colour takes the text colour", "c2 p2", true, 0x00FF00, 0x0000FF, "#00ff00", "#ff0000"},
      {"red negatives on a positive cell", "c2 p2 r1", false, 0x000000, 0xFFFFFF, "#000000", "#ffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selectFormats({c.format});
    fake::engine().styles[{0, 0}].textColour = c.text;
    fake::engine().styles[{0, 0}].fillColour = c.fill;
    // The preview text holds tags so that the label, which is given rich text, proves they were
    // escaped.
    fake::engine().previewText = "<i>-1</i>";
    fake::engine().previewNegative = c.negative;
    CELFormatCellDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init(window->bridge()));
    auto* sample = named<QLabel>(&dialog, "sample");
    EXPECT_EQ(QString("<font color=\"%1\">&nbsp;&lt;i&gt;-1&lt;/i&gt;</font>").arg(c.colour), sample->text());
    EXPECT_EQ(QString("background-color:%1;").arg(c.background), sample->styleSheet());
  }
}

// Currency 9 is not among the three the engine lists. The error has to come back from
// runFormatDialog before any dialog is shown.
TEST_F(NumberTabTest, ACurrencyInNeitherListKeepsTheDialogFromShowing) {
  selectFormats({"c3 p2 y9"});
  EXPECT_EQ(0x07370004, window->runFormatDialog(1));
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  EXPECT_EQ(0, fake::engine().called("cel_set_cell_format"));
  // The failing path must also give back each number format it took from the engine.
  EXPECT_EQ(0, fake::engine().liveNumberFormats);
}

}  // namespace
