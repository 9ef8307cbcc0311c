/*
 * Builds a chart model from a stream of BIFF chart records, one record at a time up to the closing
 * EOF record. Begin and end records push and pop a stack of states, and the same format record
 * goes to an axis, the legend, the plot area or a series according to the state on top. A record
 * that opens a block only notes its state; the begin record after it does the push. Facts that
 * depend on the whole stream, such as the number of chart groups, are settled at EOF. A separate
 * scan walks the same records without a model and tells whether the chart type is unsupported.
 */
#include "cellarium-engine/chart/ChartReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/chart/ChartRecordTypes.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/XlsReader.h"

namespace {

constexpr BrmResult kDamaged = generalErrUnknownError;
constexpr uint16_t kElevationFromAbove = 90;

// Takes four bytes from the cursor: red, green, blue and one that is dropped but must be consumed,
// so that the fields after the colour are read from the right place.
DRGBValue Rgb(BiffCursor* c) {
  DRGBValue v{};
  v.red = c->U8();
  v.green = c->U8();
  v.blue = c->U8();
  c->U8();
  return v;
}

// The file counts weights from -1 (hairline) and the model from 0, so each value moves up by one:
// a stored 0 becomes 1, narrow. The stored word 0xFFFF arrives here as -1 and takes the default
// branch, as do values above 2.
uint16_t Weight(int16_t stored) {
  switch (stored) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return 0;
  }
}

// The chart's text of a string without its count.
uint16_t* StringWithoutLength(const uint8_t* bytes, size_t available, unsigned count) {
  // One unit more than the count leaves room for the terminator. The caller owns the result; null
  // stands for both a failed allocation and unreadable characters.
  auto* text = static_cast<uint16_t*>(std::malloc((size_t(count) + 1) * 2));
  if (text == nullptr) return nullptr;
  if (xls_read_string_without_len(bytes, available, count, text, nullptr) != NO_ERROR) {
    std::free(text);
    return nullptr;
  }
  return text;
}

// Reads one chart in one call of Run; the members hold the place in the stream, so an instance is
// not meant for a second chart. The series and axis pointers are borrowed from the chart's arrays,
// which do not move their elements as they grow.
class ChartReader {
 public:
  ChartReader(xls_sheet_t* sheet, brm_io* io, uint8_t* buffer, cel_chart_t* chart)
      : sheet_(sheet), io_(io), buffer_(buffer), chart_(chart) {
    // The stack allocates through the chart's own callbacks, so the chart must have been
    // initialised before the reader is constructed.
    stack_.memory = &chart->memory;
  }
  // A read that stops early leaves blocks open on the stack, and a title that no OBJECTLINK record
  // claimed still has its text; both are released here.
  ~ChartReader() {
    stack_.clear();
    std::free(title_.text);
  }

  // Reads the header first for the opcode and length, then the whole record into the shared
  // buffer. An error returns at once and leaves the chart partly filled, still owned by the
  // caller.
  BrmResult Run(uint32_t position) {
    Defaults();
    for (;;) {
      uint16_t opcode = 0, length = 0;
      BrmResult rc = cel_read_header(io_, position, &opcode, &length);
      if (rc != NO_ERROR) return rc;
      if (length > kBiffMaxBody) return kDamaged;
      rc = cel_read_record(io_, position, buffer_, kBiffWholeBody);
      if (rc != NO_ERROR) return rc;
      // Kept for the handlers that go back to the stream for the record: Ai and GelFrame.
      position_ = position;
      if (opcode == BIFF_EOF) return Finish();
      rc = Record(opcode);
      if (rc != NO_ERROR) return rc;
      // Set after the record is handled, so that inside a handler last_ still names the record
      // before.
      last_ = opcode;
      position += kBiffHeaderSize + length;
    }
  }

 private:
  BiffCursor Body() const { return biff_record_body(buffer_); }

  // Drops whatever the chart held, then sets the formats that apply until a data format outside a
  // series replaces them.
  void Defaults() {
    xls_free_chart(chart_);
    chart_->plot_area.fore = DRGBValue{0, 200, 200, 200};
    chart_->series_line.format_flags = 1;
    chart_->series_line.point = kChartWholeSeries;
    chart_->series_area.format_flags = 1;
    chart_->series_area.fill = 2;
    chart_->series_area.point = kChartWholeSeries;
    chart_->series_marker.automatic = 1;
    chart_->series_marker.point = kChartWholeSeries;
  }

  // Settles what the whole stream decides. The flags are merged before the contour test below,
  // since a merge after it could bring back the 3-D flag that the test clears.
  BrmResult Finish() {
    // A group's block cut short still leaves the chart every flag read before it.
    if (group_level_ != 0) chart_->flags = static_cast<uint8_t>(chart_->flags | flags_before_group_);
    // A surface seen from straight above is a contour chart, drawn flat.
    if (chart_->family == CHART_FAMILY_SURFACE && chart_->elevation == kElevationFromAbove) {
      chart_->flags = static_cast<uint8_t>(chart_->flags & ~CHART_3D);
    }
    if (chart_->family == CHART_FAMILY_SURFACE && cel_chart_series_count(chart_) > 0) {
      SurfaceBands(*cel_chart_series_at(chart_, 0));
    }
    // Only a combination chart keeps its groups and secondary axes.
    chart_->group_count = groups_ >= 2 ? groups_ : 0;
    // With fewer than two groups the secondary marks mean nothing, and they are cleared so that
    // the axes count as the chart's ordinary ones.
    for (uint32_t a = 0; groups_ < 2 && a < cel_chart_axis_count(chart_); ++a) cel_chart_axis_at(chart_, a)->secondary = 0;
    // The points of a line chart's series are joined by lines (a line format of none hides them).
    for (uint32_t i = 0; i < cel_chart_series_count(chart_); ++i) {
      cel_chart_series_t* s = cel_chart_series_at(chart_, i);
      // A series can name a group beyond the count; the family of the whole chart then decides for
      // it.
      const bool grouped = chart_->group_count > 1 && s->group < chart_->group_count;
      if ((grouped ? chart_->groups[s->group].family : chart_->family) == CHART_FAMILY_LINE) s->show_lines = 1;
    }
    // A chart other than a pie does not leave the reader without a value axis. Mask 0 accepts an
    // axis whatever its show flags.
    if (find_axis_from_type(chart_, CHART_AXIS_VALUE, 0) == nullptr && chart_->family != CHART_FAMILY_PIE) {
      if (cel_chart_add_axis(chart_, CHART_AXIS_VALUE) == nullptr) return generalErrMemoryError;
    }
    return NO_ERROR;
  }

  // A surface's bands are formatted by its first series' point formats, band k by point k's (the
  // file lists a legend entry for each band there); bands beyond the model's keep the automatic fill.
  void SurfaceBands(const cel_chart_series_t& first) {
    for (uint32_t k = 0; k < first.area_formats.count; ++k) {
      const auto* fill = static_cast<const cel_chart_area_format_t*>(xls_array_access(&first.area_formats, k));
      // The limit also leaves out the whole-series format, whose point is 0xFFFF. Point 3 fills
      // bands[3].
      if (fill->point < kChartBandLimit) chart_->bands[fill->point] = *fill;
    }
  }

  // Dispatches one record. Records that open a block set pending_ and leave the push to BEGIN;
  // opcodes without a case are passed over, so an unknown record does not stop the read.
  BrmResult Record(uint16_t opcode) {
    BiffCursor c = Body();
    switch (opcode) {
      case CH_CHART: pending_ = CHART_STATE_CHART; return NO_ERROR;
      case CH_SERIES:
        series_ = cel_chart_add_series(chart_);
        if (series_ == nullptr) return generalErrMemoryError;
        // Entry n belongs to the nth SERIES record of the file, which is how Cached finds the
        // series of a value.
        file_series_.push_back(static_cast<int32_t>(cel_chart_series_count(chart_) - 1));
        axis_ = nullptr;
        pending_ = CHART_STATE_SERIES;
        return NO_ERROR;
      case CH_DATAFORMAT:
        // The point number matters only inside a series; outside one, the format records that
        // follow set the chart's defaults.
        if (series_ != nullptr) point_ = c.U16();
        pending_ = CHART_STATE_DATAFORMAT;
        return NO_ERROR;
      case CH_LINEFORMAT: return LineFormat();
      case CH_MARKERFORMAT: return MarkerFormat();
      case CH_AREAFORMAT: return AreaFormat();
      case CH_PIEFORMAT: chart_->pie_explode = c.U16(); return NO_ERROR;
      case CH_SERIESTEXT: return SeriesText();
      case CH_CHARTFORMAT: {
        c.Skip(16);
        const uint16_t options = c.U16();
        const uint16_t order = c.U16();
        // Each chart group starts with flags of its own; the chart keeps what any group sets.
        flags_before_group_ = chart_->flags;
        // Starts the group with a clean set, so that the stacked or percent flag of an earlier
        // group does not leak into this one. End merges the saved flags back.
        chart_->flags = (options & 1) != 0 ? CHART_VARY_COLOURS : 0;
        // Orders 8 and above all land in slot 7, the last one.
        group_ = order < kChartGroupLimit ? order : kChartGroupLimit - 1;
        // The count follows the highest order seen, so order 1 gives 2 whether it comes first or
        // second in the file.
        groups_ = std::max(groups_, group_ + 1);
        // The group's records stand in the block that follows: one level below the current.
        group_level_ = stack_.count + 1;
        chart_->groups[group_] = cel_chart_group_t{};
        chart_->groups[group_].secondary = secondary_axes_ ? 1 : 0;
        pending_ = CHART_STATE_CHARTFORMAT;
        return NO_ERROR;
      }
      // Holds until the next AXISPARENT record: the axes, groups and axis titles in between belong
      // to this side.
      case CH_AXISPARENT: secondary_axes_ = c.U16() == 1; return NO_ERROR;
      case CH_SERTOCRT:
        if (series_ != nullptr) {
          const uint16_t group = c.U16();
          // Clamped just as the group's order is, so that a series of a high-numbered group still
          // points at the slot its group was stored in.
          series_->group = static_cast<uint8_t>(group < kChartGroupLimit ? group : kChartGroupLimit - 1);
        }
        return NO_ERROR;
      // Error bars and trend lines are series of their own in the file, drawn for the series they
      // name: no series of the chart.
      case CH_SERPARENT:
        // Only marks the series. It stays in place until its END, so that the records still to
        // come in its block have a series to go to.
        if (stack_.cur_state() == CHART_STATE_SERIES && series_ != nullptr) auxiliary_ = true;
        return NO_ERROR;
      case CH_LEGEND: pending_ = CHART_STATE_LEGEND; return NO_ERROR;
      case CH_BAR: {
        chart_->family = CHART_FAMILY_BAR;
        chart_->overlap = static_cast<int16_t>(c.U16());
        chart_->gap = static_cast<int16_t>(c.U16());
        uint16_t options = c.U16();
        // The stacked flag is not cleared here, only added below. Options of 6 give a stacked
        // percent chart: bit 1 is stacked and bit 2 percent.
        chart_->flags &= static_cast<uint8_t>(~(CHART_HORIZONTAL | CHART_PERCENT));
        if (options & 1) chart_->flags |= CHART_HORIZONTAL;
        if (options & 4) chart_->flags |= CHART_PERCENT;
        if (options & 2) chart_->flags |= CHART_STACKED;
        return NO_ERROR;
      }
      case CH_LINE:
      case CH_AREA: {
        chart_->family = opcode == CH_LINE ? CHART_FAMILY_LINE : CHART_FAMILY_AREA;
        // The bits differ from those of a bar record, where bit 0 means horizontal: here bit 0 is
        // stacked and bit 1 percent, so options of 3 give a stacked percent line or area.
        uint16_t options = c.U16();
        if (options & 1) chart_->flags |= CHART_STACKED;
        if (options & 2) chart_->flags |= CHART_PERCENT;
        return NO_ERROR;
      }
      case CH_PIE:
        chart_->family = CHART_FAMILY_PIE;
        // For a pie these two fields do not hold bar spacing: the record has the angle of the
        // first slice and the size of the hole in these places.
        chart_->overlap = static_cast<int16_t>(c.U16());
        chart_->gap = static_cast<int16_t>(c.U16());
        chart_->pie_flags = c.U16();
        return NO_ERROR;
      case CH_SCATTER: chart_->family = CHART_FAMILY_SCATTER; return NO_ERROR;
      case CH_SURFACE:
        chart_->family = CHART_FAMILY_SURFACE;
        // Option bit 0 fills the surface; without it the surface is a wireframe.
        chart_->wireframe = c.left() >= 2 && (c.U16() & 1) == 0 ? 1 : 0;
        return NO_ERROR;
      // Types neither drawn nor edited, so that reading one for drawing finds it out.
      case CH_RADAR:
      case CH_RADARAREA:
      case CH_BOPPOP: chart_->family = kChartFamilyNotDrawn; return NO_ERROR;
      case CH_CHARTLINE:
        if (c.U16() == 1) chart_->flags |= CHART_HILO;
        return NO_ERROR;
      case CH_AXIS: {
        uint16_t type = c.U16();
        axis_ = cel_chart_add_axis(chart_, type == 1 ? CHART_AXIS_VALUE : CHART_AXIS_CATEGORY);
        if (axis_ == nullptr) return generalErrMemoryError;
        axis_->secondary = secondary_axes_ ? 1 : 0;
        pending_ = CHART_STATE_AXIS;
        return NO_ERROR;
      }
      case CH_TICK: return Tick();
      case CH_VALUERANGE: return ValueRange();
      case CH_AXISLINEFORMAT: return AxisLineFormat();
      case CH_TEXT:
        // The text is collected in title_ until an OBJECTLINK record says whose it is, so one left
        // over from an earlier TEXT record is freed first.
        std::free(title_.text);
        title_ = cel_chart_text_t{};
        title_.halign = c.U8();
        c.Skip(3);
        title_.colour = Rgb(&c);
        c.Skip(16);
        title_.text_flags = c.U16();
        pending_ = CHART_STATE_TEXT;
        return NO_ERROR;
      case CH_OBJECTLINK: return ObjectLink();
      // The push does not clear pending_. When a record without a case here stands between
      // PLOTAREA and BEGIN, the block still gets the plot area's state, and a line format inside
      // it goes to plot_frame.
      case CH_BEGIN: return stack_.push_state(pending_);
      case CH_END: return End();
      case CH_PLOTAREA: pending_ = CHART_STATE_PLOTAREA; return NO_ERROR;
      case CH_CHART3D:
        chart_->rotation = c.U16();
        chart_->elevation = c.U16();
        chart_->distance = c.U16();
        chart_->height_percent = c.U16();
        chart_->depth_percent = c.U16();
        chart_->depth_gap = c.U16();
        chart_->view_flags = c.U16() & 1;
        chart_->flags |= CHART_3D;
        return NO_ERROR;
      case CH_DROPBAR:
        chart_->drop_bar_gap = c.U16();
        chart_->has_drop_bars = 1;
        pending_ = CHART_STATE_DROPBAR;
        return NO_ERROR;
      case CH_LEGENDXN:
        c.U16();
        // The first word is passed over. The deleted bit counts only directly inside a series
        // block, where it hides that series' legend entry.
        if ((c.U16() & 1) && stack_.cur_state() == CHART_STATE_SERIES && series_ != nullptr) series_->legend_flags |= 1;
        return NO_ERROR;
      case CH_SHTPROPS: {
        c.U16();
        uint8_t mode = c.U8();
        // The model numbers the modes differently: the file's 1 becomes 2, its 2 becomes 1, and 0
        // stays. A short record or an unknown mode keeps the earlier setting.
        if (c.ok() && mode <= 2) chart_->blanks_as = mode == 1 ? 2 : mode == 2 ? 1 : 0;
        return NO_ERROR;
      }
      case CH_AI: return Ai();
      case CH_SIINDEX: {
        uint16_t index = c.U16();
        // The file counts from 1 and the roles from 0: index 1 selects the Y values and index 2
        // the X values. The role holds for the NUMBER and LABEL records that follow; index 0
        // leaves it unchanged.
        if (index != 0) role_ = static_cast<uint16_t>(index - 1);
        return NO_ERROR;
      }
      case CH_GELFRAME: return GelFrame();
      case CH_NUMBER: return Cached(false);
      case CH_LABEL: return Cached(true);
      default: return NO_ERROR;
    }
  }

  // Closes the innermost block. The state and the depth are taken before the pop, because
  // group_level_ is the depth while still inside the group's block.
  BrmResult End() {
    uint32_t state = stack_.cur_state();
    const bool group_ends = group_level_ != 0 && stack_.count == group_level_;
    stack_.pop_state();
    if (state == CHART_STATE_AXIS) axis_ = nullptr;
    if (state == CHART_STATE_SERIES) {
      if (auxiliary_ && series_ != nullptr) DropLastSeries();
      series_ = nullptr;
      auxiliary_ = false;
    }
    if (group_ends) {
      group_level_ = 0;
      cel_chart_group_t& group = chart_->groups[group_];
      group.family = chart_->family;
      group.flags = chart_->flags;
      group.gap = chart_->gap;
      group.overlap = chart_->overlap;
      // Gives the chart the union of its groups' flags after the group has stored its own. With a
      // stacked first group (0x01) and a plain second one, the groups keep 0x01 and 0, and the
      // chart ends with 0x01.
      chart_->flags = static_cast<uint8_t>(chart_->flags | flags_before_group_);
    }
    return NO_ERROR;
  }

  // The series just read is taken out of the chart again; its place in the file keeps no series.
  void DropLastSeries() {
    // The series being closed is the last in the array, because new ones are added at the end and
    // the next SERIES record has not been read yet.
    const uint32_t last = cel_chart_series_count(chart_) - 1;
    cel_chart_series_free(cel_chart_series_at(chart_, last));
    xls_array_remove(&chart_->series, last);
    // The entry stays so that later columns keep their numbers. A normal series, then error bars,
    // then another normal series give 0, -1, 1, and a cached value of column 2 goes to chart
    // series 1.
    file_series_.back() = -1;
  }

  bool InSeriesFormat() const { return stack_.cur_state() == CHART_STATE_DATAFORMAT && series_ != nullptr; }

  // Reads the format once, then stores it by the enclosing block. A record that is too short is
  // ignored and does not fail the chart.
  BrmResult LineFormat() {
    BiffCursor c = Body();
    cel_chart_line_format_t f{};
    f.colour = Rgb(&c);
    f.pattern = c.U16();
    f.weight = Weight(static_cast<int16_t>(c.U16()));
    f.format_flags = c.U16() & 1;
    f.point = kChartWholeSeries;
    if (!c.ok()) return NO_ERROR;
    switch (stack_.cur_state()) {
      case CHART_STATE_AXIS:
        // Formats that follow a grid line's id are left out, since they would overwrite the format
        // of the axis line itself.
        if (axis_ != nullptr && axis_line_id_ == 0) axis_->line = f;
        return NO_ERROR;
      case CHART_STATE_LEGEND: chart_->legend_frame = f; return NO_ERROR;
      case CHART_STATE_DROPBAR: chart_->drop_bar_frame = f; return NO_ERROR;
      case CHART_STATE_PLOTAREA: chart_->plot_frame = f; return NO_ERROR;
      case CHART_STATE_DATAFORMAT:
        // A data format outside a series is the default for series without a line format of their
        // own.
        if (series_ == nullptr) {
          chart_->series_line = f;
          return NO_ERROR;
        }
        f.point = point_;
        return cel_chart_add_line_format_to_series(series_, &f);
      default:
        // High-low lines have no state on the stack; their format is recognised by coming directly
        // after a CHARTLINE record.
        if (last_ == CH_CHARTLINE) chart_->hilo_line = f;
        return NO_ERROR;
    }
  }

  BrmResult MarkerFormat() {
    if (stack_.cur_state() != CHART_STATE_DATAFORMAT) return NO_ERROR;
    BiffCursor c = Body();
    cel_chart_marker_format_t m{};
    m.fore = Rgb(&c);
    m.back = Rgb(&c);
    m.symbol = c.U16();
    m.automatic = c.U16() & 1;
    // Two colour indexes, not needed because the RGB values were read above.
    c.Skip(4);
    m.size = c.U32();
    m.point = kChartWholeSeries;
    if (!c.ok()) return NO_ERROR;
    if (series_ == nullptr) {
      chart_->series_marker = m;
      return NO_ERROR;
    }
    m.point = point_;
    return cel_chart_add_marker_format_to_series(series_, &m);
  }

  // Chooses where an area format goes. Most targets are written in place; a series format is built
  // in the caller's scratch, because it still needs its point number and has to be added to the
  // series. The callers tell the cases apart by comparing the result with their scratch. Null
  // means the block takes no area format.
  cel_chart_area_format_t* AreaTarget(cel_chart_area_format_t* scratch) {
    switch (stack_.cur_state()) {
      case CHART_STATE_LEGEND: return &chart_->legend_area;
      case CHART_STATE_DROPBAR: return &chart_->drop_bar_area;
      case CHART_STATE_PLOTAREA: return &chart_->plot_area;
      case CHART_STATE_DATAFORMAT: return series_ != nullptr ? scratch : &chart_->series_area;
      default: return nullptr;
    }
  }

  BrmResult AreaFormat() {
    cel_chart_area_format_t scratch{};
    cel_chart_area_format_t* f = AreaTarget(&scratch);
    if (f == nullptr) return NO_ERROR;
    BiffCursor c = Body();
    DRGBValue fore = Rgb(&c);
    DRGBValue back = Rgb(&c);
    uint16_t pattern = c.U16();
    uint16_t options = c.U16();
    // The target may be a live format of the chart, so it is not touched until the whole record
    // has been read.
    if (!c.ok()) return NO_ERROR;
    f->pattern = pattern;
    // An automatic fill leaves the target's colours as they were; the flag alone says that they
    // are not the file's choice.
    if (options & 1) {
      f->fill = 1;
      f->format_flags |= 1;
    } else if (pattern != 0) {
      f->fore = fore;
      f->back = back;
      f->fill = pattern == 1 || chart_->family == CHART_FAMILY_AREA ? 2 : 0;
      f->format_flags &= static_cast<uint8_t>(~1);
    } else {
      f->fill = 0;
      f->format_flags &= static_cast<uint8_t>(~1);
    }
    if (f != &scratch) return NO_ERROR;
    scratch.point = point_;
    return cel_chart_add_area_format_to_series(series_, &scratch);
  }

  BrmResult GelFrame() {
    cel_chart_area_format_t scratch{};
    cel_chart_area_format_t* f = AreaTarget(&scratch);
    if (f == nullptr) return NO_ERROR;
    BrmResult rc = parse_gelframe(io_, position_, biff_record_length(buffer_), f);
    // For a series, a fill of 0 adds nothing, so the area formats it already has stay in force.
    if (rc != NO_ERROR || f != &scratch || scratch.fill == 0) return rc;
    scratch.point = point_;
    return cel_chart_add_area_format_to_series(series_, &scratch);
  }

  BrmResult SeriesText() {
    BiffCursor c = Body();
    c.U16();
    uint8_t count = c.U8();
    if (!c.ok()) return NO_ERROR;
    uint16_t* text = StringWithoutLength(c.data() + c.pos(), c.left(), count);
    if (text == nullptr) return NO_ERROR;
    // Inside a series block the text is the series' name; elsewhere it belongs to the pending
    // title. Either way the new owner takes over the allocation and frees the text it replaces.
    if (stack_.cur_state() == CHART_STATE_SERIES && series_ != nullptr) {
      std::free(series_->title.text);
      series_->title.text = text;
    } else {
      std::free(title_.text);
      title_.text = text;
    }
    return NO_ERROR;
  }

  // Replaces the axis's default ticks altogether. In the file 2 is an outside tick, and other
  // values except 0 share the second bit. Major 2, minor 0 and a label position of 3 give 0x08 |
  // 0x10 = 0x18.
  BrmResult Tick() {
    if (stack_.cur_state() != CHART_STATE_AXIS || axis_ == nullptr) return NO_ERROR;
    BiffCursor c = Body();
    uint8_t major = c.U8(), minor = c.U8(), label = c.U8();
    if (!c.ok()) return NO_ERROR;
    axis_->tick_flags = 0;
    if (major == 2) axis_->tick_flags |= 0x08;
    else if (major != 0) axis_->tick_flags |= 0x04;
    if (minor == 2) axis_->tick_flags |= 0x02;
    else if (minor != 0) axis_->tick_flags |= 0x01;
    if (label != 0) axis_->tick_flags |= 0x10;
    return NO_ERROR;
  }

  BrmResult ValueRange() {
    if (stack_.cur_state() != CHART_STATE_AXIS || axis_ == nullptr) return NO_ERROR;
    BiffCursor c = Body();
    double values[5];
    for (double& v : values) v = c.F64();
    uint16_t options = c.U16();
    if (!c.ok()) return NO_ERROR;
    bool log = (options & 0x20) != 0;
    // The logarithmic and reversed bits have the same values in the file and in the model, so 0x60
    // copies both at once.
    axis_->scale_flags = static_cast<uint8_t>((axis_->scale_flags & ~(AXIS_LOG | AXIS_REVERSED)) | (options & 0x60));
    struct Field {
      double* target;
      uint8_t flag;
    } fields[5] = {{&axis_->min, AXIS_AUTO_MIN},
                   {&axis_->max, AXIS_AUTO_MAX},
                   {&axis_->major_unit, AXIS_AUTO_MAJOR},
                   {&axis_->minor_unit, AXIS_AUTO_MINOR},
                   {&axis_->cross_value, AXIS_AUTO_CROSS}};
    // Entry i is both the ith number of the record and bit i of the options. The table is needed
    // because the model's automatic flags for the major and minor units stand the other way round
    // from the file's.
    for (int i = 0; i < 5; ++i) {
      if (options & (1u << i)) {
        axis_->scale_flags |= fields[i].flag;
      } else {
        // A number is stored only when it is not automatic. On a logarithmic axis the file holds
        // exponents: options of 0x21 keep the old minimum, and a stored maximum of 3 becomes 1000.
        axis_->scale_flags &= static_cast<uint8_t>(~fields[i].flag);
        *fields[i].target = log ? std::pow(10.0, values[i]) : values[i];
      }
    }
    return NO_ERROR;
  }

  // Tells which part of the axis the line formats after it describe: 0 the axis line, 1 the major
  // grid, 2 the minor grid. The record's presence is what turns that part on.
  BrmResult AxisLineFormat() {
    if (stack_.cur_state() != CHART_STATE_AXIS) return NO_ERROR;
    axis_line_id_ = Body().U16();
    if (axis_ == nullptr) return NO_ERROR;
    if (axis_line_id_ == 0) axis_->show |= AXIS_LINE;
    if (axis_line_id_ == 1) axis_->show |= AXIS_MAJOR_GRID;
    if (axis_line_id_ == 2) axis_->show |= AXIS_MINOR_GRID;
    return NO_ERROR;
  }

  // Hands the pending title to the chart or to an axis. A later chart title replaces an earlier
  // one, whereas an axis keeps its first. A title without a target is freed.
  BrmResult ObjectLink() {
    if (stack_.cur_state() != CHART_STATE_TEXT) return NO_ERROR;
    uint16_t link = Body().U16();
    cel_chart_text_t* target = nullptr;
    if (link == 1) target = &chart_->title;
    if (link == 2) target = AxisTitle(CHART_AXIS_VALUE);
    if (link == 3) target = AxisTitle(CHART_AXIS_CATEGORY);
    if (link == 7) target = AxisTitle(CHART_AXIS_SERIES);
    // A title inside the secondary axis group is its axis's; a second title for an axis is dropped.
    if (link != 1 && target != nullptr && target->text != nullptr) target = nullptr;
    if (target != nullptr) {
      std::free(target->text);
      *target = title_;
      // The text now belongs to the target; without this the free below would release it under its
      // new owner.
      title_.text = nullptr;
    }
    std::free(title_.text);
    title_.text = nullptr;
    return NO_ERROR;
  }

  // Prefers the axis on the side being read, primary or secondary, and falls back to the first
  // axis of the type on either side. The fallback can reach an axis that has a title already,
  // which is why ObjectLink checks for one.
  cel_chart_text_t* AxisTitle(uint32_t type) {
    for (uint32_t a = 0; a < cel_chart_axis_count(chart_); ++a) {
      cel_chart_axis_t* axis = cel_chart_axis_at(chart_, a);
      if (axis->type == type && (axis->secondary != 0) == secondary_axes_) return &axis->title;
    }
    cel_chart_axis_t* axis = find_axis_from_type(chart_, type, 0);
    return axis != nullptr ? &axis->title : nullptr;
  }

  // Parses the cell formula of a series' name (link 0), Y values (1) or X values (2). Other links,
  // and references that are not formulas, are passed over.
  BrmResult Ai() {
    if (stack_.cur_state() != CHART_STATE_SERIES || series_ == nullptr) return NO_ERROR;
    biff_chart_ai ai{};
    BrmResult rc = xls_read_chart_ai(io_, buffer_, position_, &ai);
    if (rc != NO_ERROR || ai.reference_type != 2 || ai.formula == nullptr || ai.link > 2) return rc;
    xls_file* wb = sheet_ != nullptr ? sheet_->workbook : nullptr;
    if (wb == nullptr) return NO_ERROR;
    xls_formula_links links = xls_file_formula_links(wb);
    xls_packed_expr_t packed{};
    int unsupported = 0;
    // The fixed fields before the formula take 8 bytes (1 + 1 + 2 + 2 + 2). A shorter record has
    // already failed in xls_read_chart_ai, so the difference cannot go below zero.
    size_t available = biff_record_length(buffer_) - 8u;
    rc = expr_read_formula(&links, sheet_, ai.formula, ai.formula_length, static_cast<uint32_t>(available), nullptr,
                           &wb->formula_scratch, nullptr, &packed, &wb->token_scratch, &unsupported);
    // Running out of memory ends the read; a formula that cannot be parsed just leaves the series
    // without one.
    if (rc == generalErrMemoryError) return rc;
    if (rc != NO_ERROR) return NO_ERROR;
    xls_packed_expr_t* target = nullptr;
    if (ai.link == 0) {
      target = &series_->title.formula;
      series_->title.has_formula = 1;
    } else if (ai.link == 1) {
      target = &series_->y_formula;
      series_->has_y_formula = 1;
    } else {
      target = &series_->x_formula;
      series_->has_x_formula = 1;
    }
    // A second record for the same link replaces the first, so the old formula is released before
    // the new one moves in.
    expr_free(target, 1);
    *target = packed;
    return NO_ERROR;
  }

  // Adds one cached number or text to the series its column names. The row is not used: values
  // stand in the order in which their records come.
  BrmResult Cached(bool text) {
    BiffCursor c = Body();
    c.U16();
    uint16_t column = c.U16();
    c.U16();
    if (!c.ok()) return NO_ERROR;
    // The column counts the file's series, error bars and trend lines among them.
    const int32_t index = column < file_series_.size() ? file_series_[column] : -1;
    cel_chart_series_t* series = index >= 0 ? cel_chart_series_at(chart_, static_cast<uint32_t>(index)) : nullptr;
    if (series == nullptr) return NO_ERROR;
    xls_basic_value_t value{};
    if (text) {
      uint16_t count = c.U16();
      if (!c.ok()) return NO_ERROR;
      uint16_t* characters = StringWithoutLength(c.data() + c.pos(), c.left(), count);
      if (characters == nullptr) return NO_ERROR;
      value.type = XLS_VALUE_TEXT;
      value.text = characters;
    } else {
      value.type = XLS_VALUE_NUMBER;
      value.number = c.F64();
      if (!c.ok()) return NO_ERROR;
    }
    cel_chart_data_t* data = find_data_from_role(series, role_);
    if (data == nullptr) data = add_data_role(series, role_);
    BrmResult rc = data != nullptr ? cel_chart_data_append(data, &value) : generalErrMemoryError;
    // The append made its own copy, so the local text is freed whether or not it succeeded.
    xls_free_basic_value(&value);
    return rc;
  }

  xls_sheet_t* sheet_;
  brm_io* io_;
  uint8_t* buffer_;
  cel_chart_t* chart_;
  cel_chart_state_stack stack_{};
  // The state the next BEGIN record pushes.
  uint32_t pending_ = CHART_STATE_NONE;
  // Null outside a series block, which is how the format handlers tell a series' format from the
  // chart's default.
  cel_chart_series_t* series_ = nullptr;
  bool auxiliary_ = false;            // the current series holds error bars or a trend line
  std::vector<int32_t> file_series_;  // the chart's series of each SERIES record, -1 for none
  cel_chart_axis_t* axis_ = nullptr;
  // The point that the current data format applies to; 0xFFFF stands for the whole series.
  uint16_t point_ = kChartWholeSeries;
  uint16_t role_ = 0;
  // Chart groups: the one being read, how many, the flags before it, and whether the axes and
  // groups being read are the secondary ones.
  uint32_t group_ = 0;
  uint32_t groups_ = 0;
  uint8_t flags_before_group_ = 0;
  uint32_t group_level_ = 0;  // the stack's depth inside the group's block, 0 outside
  bool secondary_axes_ = false;
  uint16_t axis_line_id_ = 0;
  // The opcode of the record before the current one.
  uint16_t last_ = 0;
  uint32_t position_ = 0;
  // The title being read; its text is owned here until ObjectLink passes it on.
  cel_chart_text_t title_{};
};

}  // namespace

BrmResult cel_chart_state_stack::push_state(uint32_t state) {
  size_t bytes = (size_t(count) + 1) * sizeof(uint32_t);
  // Kept in a pointer of its own, so that when growing fails states still names the old block and
  // clear can free it.
  auto* grown = static_cast<uint32_t*>(memory->realloc(memory->context, states, bytes));
  if (grown == nullptr) return generalErrMemoryError;
  states = grown;
  states[count++] = state;
  return NO_ERROR;
}

// An END without a BEGIN is ignored. Popping the last state frees the block and nulls the pointer,
// which cur_state relies on: a non-null states means a count of at least one.
void cel_chart_state_stack::pop_state() {
  if (count == 0) return;
  if (--count == 0) {
    memory->free(memory->context, states);
    states = nullptr;
  }
}

uint32_t cel_chart_state_stack::cur_state() const { return states == nullptr ? CHART_STATE_NONE : states[count - 1]; }

void cel_chart_state_stack::clear() {
  if (states != nullptr) memory->free(memory->context, states);
  states = nullptr;
  count = 0;
}

// Fills the output only on success. The formula points into the buffer and is good until the next
// record is read there; it is null when the reference is not a formula or the record holds fewer
// bytes than the formula's stated length.
BrmResult xls_read_chart_ai(brm_io* io, uint8_t* buffer, uint32_t position, biff_chart_ai* out) {
  if (io == nullptr || buffer == nullptr || out == nullptr) return generalErrNULLPointer;
  BrmResult rc = cel_read_record(io, position, buffer, kBiffWholeBody);
  if (rc != NO_ERROR) return rc;
  BiffCursor c = biff_record_body(buffer);
  biff_chart_ai ai{};
  ai.link = c.U8();
  ai.reference_type = c.U8();
  ai.options = c.U16();
  ai.number_format = c.U16();
  ai.formula_length = c.U16();
  if (!c.ok()) return kDamaged;
  if (ai.reference_type == 2 && c.left() >= ai.formula_length) ai.formula = c.data() + c.pos();
  *out = ai;
  return NO_ERROR;
}

// Reads the record's body afresh from the stream and walks the Escher records in it, taking the
// fill type and fill colour from the option table. Without those properties the fill stays solid.
BrmResult parse_gelframe(brm_io* io, uint32_t position, uint32_t length, cel_chart_area_format_t* out) {
  if (io == nullptr || out == nullptr) return generalErrNULLPointer;
  // The body goes into a fixed array on the stack, so its length has to be checked before the
  // read.
  if (length > kBiffMaxBody) return kDamaged;
  uint8_t body[kBiffMaxBody];
  BrmResult rc = io_read_exact(io, body, length, position + kBiffHeaderSize);
  if (rc != NO_ERROR) return rc;
  out->fill = 2;
  out->fore.red = 255;
  uint32_t at = 0;
  while (at + kEscherHeaderSize <= length) {
    uint16_t type = 0, instance = 0;
    uint32_t data = 0;
    rc = read_escher_header_mem(body, length, at, &type, &data, nullptr, &instance);
    if (rc != NO_ERROR || data == 0) break;
    uint32_t data_at = at + kEscherHeaderSize;
    // A record that claims more than is left is cut to the bytes present: a size of 50 with 20
    // bytes remaining gives 20. The loop condition keeps data_at within the length, so the
    // subtraction does not wrap.
    uint32_t here = data <= length - data_at ? data : length - data_at;
    if (type == ESCHER_OPT && data > 8) {
      BiffCursor c(body + data_at, here);
      while (c.left() >= 6) {
        uint16_t id = c.U16();
        uint32_t value = c.U32();
        // Bit 15 marks a property whose value is the size of extra data stored after the table; it
        // is no plain number and is passed over.
        if (id & 0x8000) continue;
        if (id == 0x0180) {
          // Fill type 0 is solid, the model's 2; gradients, patterns and pictures become no fill.
          out->fill = value == 0 ? 2 : 0;
        } else if (id == 0x0181) {
          // Red is in the lowest byte: 0x00C08040 gives red 0x40, green 0x80 and blue 0xC0.
          out->fore = DRGBValue{uint8_t(value >> 24), uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
        } else {
          break;
        }
      }
    }
    // Tested before the step forward, so the next position stays within the body and the sum
    // cannot overflow.
    if (data > length - data_at) break;
    at = data_at + data;
  }
  return NO_ERROR;
}

// Reads a colour straight from a stream position. The fourth byte is read but not stored, and on
// failure the output keeps its old value.
BrmResult read_chart_rgb(brm_io* io, uint32_t position, DRGBValue* out) {
  if (io == nullptr || out == nullptr) return generalErrNULLPointer;
  uint8_t b[4];
  BrmResult rc = io_read_exact(io, b, 4, position);
  if (rc != NO_ERROR) return rc;
  out->red = b[0];
  out->green = b[1];
  out->blue = b[2];
  return NO_ERROR;
}

// On a logarithmic axis the stored number is an exponent of ten: 2 gives 100.
BrmResult read_axis_double(brm_io* io, uint32_t position, double* out, bool logarithmic) {
  if (io == nullptr || out == nullptr) return generalErrNULLPointer;
  double v = 0;
  BrmResult rc = io_read_le64(io, position, &v);
  if (rc != NO_ERROR) return rc;
  *out = logarithmic ? std::pow(10.0, v) : v;
  return NO_ERROR;
}

// The sheet may be null; series then get no formulas, only their cached values. The buffer must
// hold a whole record body.
BrmResult cel_xls_read_chart_records(xls_sheet_t* sheet, const xls_pool* pool, brm_io* io, uint32_t position,
                                     uint8_t* buffer, cel_chart_t* chart) {
  if (pool == nullptr || io == nullptr || buffer == nullptr || chart == nullptr) return generalErrNULLPointer;
  // A chart without memory callbacks has not been set up yet. This must come before the reader,
  // whose stack and arrays allocate through them.
  if (chart->memory.alloc == nullptr) cel_chart_init(chart, pool);
  return ChartReader(sheet, io, buffer, chart).Run(position);
}

// Stops at the first record that settles the answer, else runs to EOF and answers false. Surfaces
// count as unsupported here although ChartReader reads them.
BrmResult cel_xls_chart_type_unsupported(xls_sheet_t*, const xls_pool*, brm_io* io, uint32_t position,
                                         uint8_t* buffer, bool* unsupported) {
  if (io == nullptr || buffer == nullptr || unsupported == nullptr) return generalErrNULLPointer;
  *unsupported = false;
  uint32_t series = 0;
  bool bar = false, line = false;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, position, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (length > kBiffMaxBody) return kDamaged;
    if (opcode == BIFF_EOF) return NO_ERROR;
    rc = cel_read_record(io, position, buffer, kBiffWholeBody);
    if (rc != NO_ERROR) return rc;
    BiffCursor c = biff_record_body(buffer);
    switch (opcode) {
      case CH_SERIES: ++series; break;
      case CH_SERPARENT:  // error bars or a trend line: no series of the chart
        if (series > 0) --series;
        break;
      case CH_BAR: bar = true; break;
      case CH_LINE: line = true; break;
      case CH_RADAR:
      case CH_SURFACE:
      case CH_RADARAREA:
      case CH_BOPPOP: *unsupported = true; return NO_ERROR;
      case CH_SCATTER:
        c.Skip(4);
        // Skips two words to reach the options; a scatter record with options set, such as a
        // bubble chart, is unsupported.
        if (c.U16() != 0) {
          *unsupported = true;
          return NO_ERROR;
        }
        break;
      case CH_CHARTLINE:
        // High-low lines over both bars and lines mark a stock chart with volume columns: one
        // volume series with three or four price series makes 4 or 5. The bar and line records
        // must have come earlier in the stream to count.
        if (c.U16() == 1 && (series == 4 || series == 5) && bar && line) {
          *unsupported = true;
          return NO_ERROR;
        }
        break;
      default: break;
    }
    position += kBiffHeaderSize + length;
  }
}
