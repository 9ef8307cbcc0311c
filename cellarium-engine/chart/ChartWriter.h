// Writing a chart as BIFF8 chart records: a whole chart substream body built from a chart
// description, inserted in one piece before the substream's EOF through the edit overlay.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/model/XlsModel.h"

// A series holds at most this many points in a written chart.
constexpr uint32_t kChartMaxPoints = 32000;

// The series number of a DATAFORMAT that formats the points of its whole chart group.
constexpr uint16_t kChartGroupFormat = 0xFFFD;

// Writes the records of a chart, or pieces of one, for a description: each piece is appended to the
// output as whole records (header and body).
class ChartRecordWriter {
 public:
  ChartRecordWriter(xls_file* wb, const cel_xls_write_chart_data_t& description, std::vector<uint8_t>* out)
      : wb_(wb), d_(description), out_(out) {}

  // The whole chart body: page set-up, chart, series, texts, axes, group, legend, title, values.
  BrmResult Chart();
  // The block of series n (SERIES to its END).
  BrmResult Series(uint32_t n);
  // The AI record of series n's name with its SERIESTEXT: a reference to the name's cell where the
  // description links it (see cel_chart_series_name_linked), else the text.
  BrmResult SeriesName(uint32_t n);
  // The AI record of link 1 (values) or 2 (categories) of series n: a reference to its range for
  // the role, or for categories of a chart without a line of shared values a link to nothing.
  BrmResult SeriesLink(uint8_t link, uint32_t n);
  // A text block (TEXT to its END) linked to the title (1), the value axis (2) or the category axis (3).
  void Text(const uint16_t* text, int link, bool font);
  // The block of one axis (AXIS to its END): 0 category, 1 value.
  void Axis(uint16_t type);
  // The plot area with its frame (automatic line and area).
  void PlotArea();
  // The default format of an axis line: AXISLINEFORMAT of the axis line, automatic line and area.
  void DefaultAxisLine();
  // The up and down bars of an open-high-low-close chart (two DROPBAR blocks).
  void DropBars();
  // The high-low lines of a stock chart (CHARTLINE and its line).
  void HighLowLines();
  // The chart group's format of a stock chart's data points: no line and no marker.
  void StockDataFormat();
  // The short tick that marks each close of a high-low-close chart.
  void CloseMarker();
  // The marker a series takes when nothing sets its own: automatic symbol and colours.
  void AutomaticMarker();
  // The marker of a series of a new chart other than a stock chart.
  void SeriesMarker();
  // A series' line, automatic or none (a stock chart's points are not joined), with the automatic
  // area and the pie format that come with it; or the line format alone.
  void SeriesLine(bool shown);
  void SeriesLineFormat(bool shown);
  // The chart group's type record, and CHART3D for a 3-D chart.
  void TypeRecord();
  void Chart3D();
  // SERIESTEXT with the text (cut to 255 characters).
  void SeriesText(const uint16_t* text);
  // The cached values (NUMBER or LABEL records) of every series for a role, read from the data sheet.
  void Values(uint16_t role);
  // SIINDEX 2 with the X values of a chart with an X line, SIINDEX 1 with every series' values, SIINDEX 3.
  BrmResult CachedValues();
  // Points per series.
  uint32_t Points() const;
  // The range's first line holds values every series shares (categories or scatter X values).
  bool XLine() const;

 private:
  class Body;
  void Record(uint16_t opcode, const Body& body);
  void Begin();
  void End();
  void AutomaticLine();
  void Line(uint16_t pattern, uint16_t options);
  void AutomaticArea();
  void Marker(uint16_t kind, uint16_t colour_index);
  void TextAi(uint8_t link, uint8_t type, const uint16_t* text);
  BrmResult FormulaAi(uint8_t link, xls_expr_t* node, xls_sheet_t* sheet);
  BrmResult ReferenceAi(uint8_t link, uint32_t n, uint16_t role);
  void Axes();
  void Stock();
  void CachedPoint(xls_sheet_t* sheet, int32_t row, int32_t column, uint32_t p, uint32_t n);
  bool Scatter() const;
  bool Bar() const;
  bool ThreeD() const;

  xls_file* wb_;
  const cel_xls_write_chart_data_t& d_;
  std::vector<uint8_t>* out_;
};

// The records of a whole chart for the description, appended to out: page set-up, the chart with its
// series, default texts, axes, chart group, legend and title, and the cached values of every series
// read from the data sheet. 0x073700FF for a series of more than 32,000 points.
BrmResult cel_xls_build_chart_records(xls_file* wb, const cel_xls_write_chart_data_t* description,
                                      std::vector<uint8_t>* out);
// Writes the chart in front of the first EOF at or after position (the chart sheet's BOF); with
// add_eof an EOF follows it. The inserted size is reported once, at the EOF's old position.
BrmResult xls_insert_chart(xls_file* wb, const cel_xls_write_chart_data_t* description, bool add_eof,
                           xls_shift_callback shift, void* context, uint32_t position);
