// The chart legend dialog over the fake engine: a row per series with its swatch and its title cut
// at 32 characters, the window title, and failures that show nothing and leave no description.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "cellarium/CELChartLegendDialog.h"
#include "cellarium/CELFormulaBarToolbar.h"
#include "cellarium/tests/FakeWindowFixture.h"

namespace {

using cellarium::test::AnswerNextModal;

// Marks sheet 0 as a chart sheet with three series. Their titles cover the plain case, one longer
// than a row shows, and one holding markup that has to stay literal.
class LegendDialogTest : public cellarium::test::FakeWindowTest {
 protected:
  void SetUp() override {
    FakeWindowTest::SetUp();
    openWindow();
    fake::Engine& e = fake::engine();
    e.chartSheets.insert(0);
    e.chartTitle = "Sales";
    e.seriesTitles = {"North", QString(40, 'x'), "<b>South</b>"};
    e.seriesColours = {0xFF0000, 0x00FF00, 0x123456};
  }
  // The grid's rows as "colour title".
  static QStringList rows(QDialog* dialog) {
    QStringList shown;
    auto* area = dialog->findChild<QScrollArea*>();
    // A dialog without a scroll area leaves the grid null, so the loop is skipped and the list
    // comes back empty.
    auto* grid = area != nullptr ? qobject_cast<QGridLayout*>(area->widget()->layout()) : nullptr;
    for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
      auto* swatch = grid->itemAtPosition(row, 0) != nullptr ? qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget()) : nullptr;
      auto* title = grid->itemAtPosition(row, 1) != nullptr ? qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget()) : nullptr;
      // QGridLayout reports one row even when it is empty. Skipping cells without both labels is
      // what lets a legend with no series give an empty list.
      if (swatch == nullptr || title == nullptr) continue;
      EXPECT_EQ(QSize(64, 32), swatch->size());
      EXPECT_EQ(Qt::PlainText, title->textFormat());
      shown << swatch->palette().color(QPalette::Window).name() + " " + title->text();
    }
    return shown;
  }
};

TEST_F(LegendDialogTest, ARowPerSeriesUnderTheChartsTitle) {
  CELChartLegendDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.buildLegend(window->bridge()));
  EXPECT_EQ(QString("Legend: Sales"), dialog.windowTitle());
  // The 40 x's come back as 32, and 0x123456 shows that series colours are read with red in the
  // high byte.
  EXPECT_EQ(QStringList({"#ff0000 North", "#00ff00 " + QString(32, 'x'), "#123456 <b>South</b>"}), rows(&dialog));
  // The count is taken while the dialog still exists, so buildLegend itself must have released the
  // description.
  EXPECT_EQ(0, fake::engine().liveChartInfos);
}

TEST_F(LegendDialogTest, NoSeriesAndNoTitle) {
  fake::engine().chartTitle.clear();
  fake::engine().seriesTitles.clear();
  fake::engine().seriesColours.clear();
  CELChartLegendDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.buildLegend(window->bridge()));
  EXPECT_EQ(QString("Legend: "), dialog.windowTitle());
  EXPECT_TRUE(rows(&dialog).isEmpty());
}

TEST_F(LegendDialogTest, FailuresShowNothingAndReleaseTheDescription) {
  const struct {
    const char* entry;
    uint32_t code;
  } cases[] = {{"cel_chart_get_chart_info", 0x07370001}, {"cel_chart_get_title", 0x07370001},
               {"cel_chart_get_series_count", 0x07370001}, {"cel_chart_get_series_title", 0x07370004},
               {"cel_chart_get_series_color", 0x07370004}, {"cel_get_active_sheet", 0x07370011}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Assigning the whole map drops the previous case's failure, so one engine entry fails per
    // round.
    fake::engine().failures = {{c.entry, c.code}};
    CELChartLegendDialog dialog(window.get());
    EXPECT_EQ(c.code, dialog.buildLegend(window->bridge()));
    EXPECT_EQ(nullptr, dialog.layout());
    EXPECT_EQ(0, fake::engine().liveChartInfos);
  }
}

TEST_F(LegendDialogTest, TheButtonOpensTheLegendOnAChartSheetOnly) {
  QString title;
  // The answer is queued before the click, because the title is checked straight after it: the
  // dialog has to open and be answered inside chartLegendClicked.
  AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    static_cast<QDialog*>(modal)->accept();
  });
  window->formulaToolbar()->chartLegendClicked(false);
  EXPECT_EQ(QString("Legend: Sales"), title);

  fake::engine().chartSheets.clear();
  int asked = fake::engine().called("cel_chart_get_chart_info");
  window->formulaToolbar()->chartLegendClicked(false);
  // The count rises by one, which proves that the click reached the engine and that its reply, not
  // a dead button, kept the dialog away.
  EXPECT_EQ(asked + 1, fake::engine().called("cel_chart_get_chart_info"));
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

}  // namespace
