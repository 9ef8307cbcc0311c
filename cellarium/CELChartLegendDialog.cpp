/*
 * Builds a scrollable legend in two columns, colour swatch and title, from data the chart engine
 * supplies. The caller runs buildLegend, which fetches a chart description, sets the window title,
 * has addSeries fill a grid, releases the description and only then installs the grid. Engine
 * result codes travel back unchanged, and the first failure ends the work.
 */
#include "cellarium/CELChartLegendDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include <memory>

#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineText.h"

namespace {

const int kColumnSpacing = 40;
const int kRowSpacing = 10;

// The engine's release call wants the address of the handle, so this passes the address of its own
// parameter. The result is dropped here, which suits the early error returns that rely on it.
struct ChartInfoRelease {
  void operator()(cel_chart_info* info) const { cel_chart_release_chart_info(&info); }
};
using ChartInfo = std::unique_ptr<cel_chart_info, ChartInfoRelease>;

QLabel* swatch(const uint8_t* rgb) {
  auto* label = new QLabel();
  QPalette colours = label->palette();
  colours.setBrush(QPalette::All, QPalette::Window, QColor(rgb[0], rgb[1], rgb[2], 255));
  label->setPalette(colours);
  label->setAutoFillBackground(true);
  label->setFixedSize(CELChartLegendDialog::kSwatchWidth, CELChartLegendDialog::kSwatchHeight);
  return label;
}

// Fills the grid with a row per series of the chart.
uint32_t addSeries(cel_chart_info* info, QGridLayout* grid) {
  int32_t count = 0;
  uint32_t result = cel_chart_get_series_count(info, &count);
  // A failed read ends the loop through its condition, leaving the earlier rows in the grid for
  // the caller to discard. With a count of 0 the grid stays empty and the result is still celOk.
  for (int32_t series = 0; result == celOk && series < count; ++series) {
    QString title;
    result = readEngineText(
        CELChartLegendDialog::kTitleCapacity,
        [&](uint16_t* buffer, uint16_t* capacity) { return cel_chart_get_series_title(info, series, buffer, capacity); },
        &title);
    uint8_t rgb[3] = {0, 0, 0};
    if (result == celOk) {
      result = cel_chart_get_series_color(info, series, rgb);
    }
    if (result == celOk) {
      // A series title is document text: shown as it stands.
      auto* label = new QLabel(title);
      label->setTextFormat(Qt::PlainText);
      grid->addWidget(swatch(rgb), series, 0);
      grid->addWidget(label, series, 1);
    }
  }
  return result;
}

}  // namespace

CELChartLegendDialog::CELChartLegendDialog(QWidget* parent) : QDialog(parent) {}

uint32_t CELChartLegendDialog::buildLegend(DCELFile* bridge) {
  if (bridge == nullptr) {
    return celErrNullPointer;
  }
  // The content goes into the dialog only once it is complete; until then it is ours.
  auto content = std::make_unique<QWidget>();
  auto* grid = new QGridLayout(content.get());
  QString title = translatedText("Legend: ");

  cel_chart_info* described = nullptr;
  uint32_t result = bridge->chartInfo(&described);
  if (result != celOk) {
    return result;
  }
  ChartInfo info(described);
  QString chartTitle;
  result = readEngineText(
      kTitleCapacity, [&](uint16_t* buffer, uint16_t* capacity) { return cel_chart_get_title(info.get(), buffer, capacity); },
      &chartTitle);
  if (result != celOk) {
    return result;
  }
  setWindowTitle(title + chartTitle);
  grid->setHorizontalSpacing(kColumnSpacing);
  grid->setVerticalSpacing(kRowSpacing);
  result = addSeries(info.get(), grid);
  if (result != celOk) {
    return result;
  }
  // Released by hand so that a failure can be returned. Emptying the smart pointer first keeps its
  // deleter from releasing the same handle again.
  cel_chart_info* releasing = info.release();
  result = cel_chart_release_chart_info(&releasing);
  if (result != celOk) {
    return result;
  }
  auto* scrollArea = new QScrollArea(this);
  scrollArea->setWidgetResizable(true);
  // The scroll area takes ownership of the content here, so the unique_ptr must let go of it.
  scrollArea->setWidget(content.release());
  auto* layout = new QHBoxLayout();
  layout->addWidget(scrollArea);
  setLayout(layout);
  return celOk;
}
