// Editing a chart of a binary workbook from a chart description: the chart's records are read,
// changed where the description differs (type records, titles, series links, counts and cached
// values) and written back in one piece, so that a failure leaves the substream as it was and every
// other record (formats, fonts, legend, layout) stays.
#include "cellarium-engine/chart/ChartEdit.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cellarium-engine/biff/BiffCursor.h"
#include "cellarium-engine/xlsx-model/CacheChartEdits.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/chart/ChartRecordTypes.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/chart/ChartWriter.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/model/XlsDispatch.h"

namespace {

constexpr BrmResult kDamaged = 0x073700FF;
// MARKERFORMAT's option bit of a marker whose symbol and colours are chosen automatically.
constexpr uint16_t kAutomaticMarker = 0x0001;
constexpr size_t kNowhere = static_cast<size_t>(-1);
// CHARTLINE's kind of the high-low lines of a stock chart.
constexpr uint16_t kHighLowLines = 1;
// DATAFORMAT's point of the format of a whole series.
constexpr uint16_t kWholeSeries = 0xFFFF;
constexpr uint32_t kMaxRecords = 1u << 20;

struct Rec {
  uint16_t op;
  std::vector<uint8_t> body;
};
using Recs = std::vector<Rec>;

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}
void Put16(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  if (at + 2 > b->size()) return;
  (*b)[at] = static_cast<uint8_t>(v);
  (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool IsTypeRecord(uint16_t op) {
  return op == CH_BAR || op == CH_LINE || op == CH_PIE || op == CH_AREA || op == CH_SCATTER || op == CH_RADAR ||
         op == CH_SURFACE || op == CH_RADARAREA || op == CH_BOPPOP;
}

// Through the bounds-checked cursor: a record cut short ends the list rather than reading past it.
Recs Split(const std::vector<uint8_t>& bytes) {
  Recs out;
  BiffCursor records(bytes.data(), bytes.size());
  while (records.left() >= kBiffHeaderSize) {
    const uint16_t op = records.U16();
    const uint16_t length = records.U16();
    const size_t at = records.pos();
    if (!records.Skip(length)) break;
    out.push_back(Rec{op, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + length)});
  }
  return out;
}

std::vector<uint8_t> Join(const Recs& recs) {
  std::vector<uint8_t> out;
  for (const Rec& r : recs) {
    out.insert(out.end(), {uint8_t(r.op), uint8_t(r.op >> 8), uint8_t(r.body.size()), uint8_t(r.body.size() >> 8)});
    out.insert(out.end(), r.body.begin(), r.body.end());
  }
  return out;
}

// The index after the block of the record at i: its BEGIN to the matching END, or i + 1 without one.
size_t BlockEnd(const Recs& recs, size_t i) {
  if (i + 1 >= recs.size() || recs[i + 1].op != CH_BEGIN) return i + 1;
  int depth = 0;
  for (size_t k = i + 1; k < recs.size(); ++k) {
    if (recs[k].op == CH_BEGIN) ++depth;
    if (recs[k].op == CH_END && --depth == 0) return k + 1;
  }
  return recs.size();
}

class Editor {
 public:
  // renamed: for each series of the description, whether its name differs from the chart's.
  Editor(xls_file* wb, const cel_xls_write_chart_data_t& d, std::vector<bool> renamed)
      : wb_(wb), d_(d), renamed_(std::move(renamed)) {}

  BrmResult Load(uint32_t bof) {
    uint16_t op = 0, length = 0;
    BrmResult rc = cel_read_header(wb_->stream, bof, &op, &length);
    if (rc != NO_ERROR) return rc;
    if (op != BIFF_BOF) return kDamaged;
    start_ = bof + kBiffHeaderSize + length;
    std::vector<uint8_t> buffer(kBiffRecordBufferSize);
    for (uint32_t at = start_;;) {
      if ((rc = cel_read_header(wb_->stream, at, &op, &length)) != NO_ERROR) return rc;
      if (length > kBiffMaxBody || recs_.size() >= kMaxRecords) return kDamaged;
      if (op == BIFF_EOF) {
        eof_ = at;
        return NO_ERROR;
      }
      if ((rc = cel_read_record(wb_->stream, at, buffer.data(), kBiffWholeBody)) != NO_ERROR) return rc;
      recs_.push_back(Rec{op, std::vector<uint8_t>(buffer.begin() + kBiffHeaderSize,
                                                   buffer.begin() + kBiffHeaderSize + length)});
      at += kBiffHeaderSize + length;
    }
  }

  // The pieces the writer makes for the description, as records.
  template <typename Make>
  BrmResult Piece(Make make, Recs* out) {
    std::vector<uint8_t> bytes;
    ChartRecordWriter writer(wb_, d_, &bytes);
    BrmResult rc = make(writer);
    if (rc == NO_ERROR) *out = Split(bytes);
    return rc;
  }

  // The chart group whose type the description tells: in a combination chart (several chart
  // groups) the one it names, else the last, whose type the chart reports; the other groups keep
  // theirs. A combination chart asked to be a pie, a scatter chart or 3-D becomes one group first,
  // as none of them shares a plot over categories.
  BrmResult Type() {
    std::vector<size_t> groups = ChartGroups();
    const bool pie = d_.type == CHART_FAMILY_PIE;
    const bool want_3d = (d_.flags & CHART_DESC_3D) != 0;
    if (groups.size() > 1 && (pie || want_3d || d_.type == CHART_FAMILY_SCATTER)) {
      OneGroup(groups);
      groups = ChartGroups();
    }
    const bool combination = groups.size() > 1;
    const size_t from = combination ? NamedGroup(groups) : 0;
    size_t to = combination ? Next(from) : recs_.size();
    const bool was_stock = std::any_of(recs_.begin() + from, recs_.begin() + to, [](const Rec& r) {
      return r.op == CH_CHARTLINE && Get16(r.body, 0) == kHighLowLines;
    });
    Recs type, three_d;
    Piece([](ChartRecordWriter& w) { w.TypeRecord(); return NO_ERROR; }, &type);
    Piece([](ChartRecordWriter& w) { w.Chart3D(); return NO_ERROR; }, &three_d);
    bool seen_3d = false, high_low_kept = false, drop_bars_kept = false;
    size_t after_type = 0;
    auto erase = [this, &to](size_t first, size_t end) {
      recs_.erase(recs_.begin() + first, recs_.begin() + end);
      to -= end - first;
    };
    for (size_t i = from; i < to;) {
      Rec& r = recs_[i];
      if (r.op == CH_CHARTFORMAT && r.body.size() >= 18) {
        Put16(&r.body, 16, (Get16(r.body, 16) & ~1u) | (pie ? 1u : 0u));
      } else if (IsTypeRecord(r.op)) {
        // A group that keeps its type keeps its record, only its flags changed: gaps, angles and
        // the other options stay as the file had them.
        if (r.op == type[0].op) {
          ModifyType(&r);
        } else {
          r = type[0];
        }
        after_type = i + 1;
        if (after_type < recs_.size() && recs_[after_type].op == CH_CHARTFORMATLINK) ++after_type;
      } else if (r.op == CH_CHART3D) {
        if (!want_3d) {
          erase(i, i + 1);
          continue;
        }
        seen_3d = true;
      } else if ((r.op == CH_CHARTLINE && d_.stock == 0) || (r.op == CH_DROPBAR && d_.stock != 2)) {
        size_t end = BlockEnd(recs_, i);
        if (r.op == CH_CHARTLINE && end < recs_.size() && recs_[end].op == CH_LINEFORMAT) ++end;
        erase(i, end);
        continue;
      } else if (r.op == CH_CHARTLINE) {
        high_low_kept = high_low_kept || Get16(r.body, 0) == kHighLowLines;
      } else if (r.op == CH_DROPBAR) {
        drop_bars_kept = true;
      } else if (r.op == CH_AXIS && pie) {
        erase(i, BlockEnd(recs_, i));
        continue;
      }
      ++i;
    }
    if (want_3d && !seen_3d && after_type != 0) {
      recs_.insert(recs_.begin() + after_type, three_d.begin(), three_d.end());
      ToThreeD();
    }
    const bool has_axes = std::any_of(recs_.begin(), recs_.end(), [](const Rec& r) { return r.op == CH_AXIS; });
    if (!pie && !has_axes) AddAxes();
    groups = ChartGroups();
    if (groups.empty()) return NO_ERROR;
    const size_t format = NamedGroup(groups);
    if (d_.stock != 0) AddStockLines(format, d_.stock == 2 && !drop_bars_kept, !high_low_kept);
    const int32_t series_of = combination ? int32_t(Get16(recs_[format].body, 18)) : -1;
    if ((d_.stock != 0) != was_stock) {
      SeriesLines(d_.stock == 0, series_of);
      StockFormats(format, d_.stock != 0, series_of);
    }
    return NO_ERROR;
  }

  // The CHARTFORMAT of the group the description names by its drawing order (the index the reader
  // gives the model's groups), else the last.
  size_t NamedGroup(const std::vector<size_t>& groups) const {
    for (size_t format : groups) {
      if (d_.group >= 0 && recs_[format].body.size() >= 20 && Get16(recs_[format].body, 18) == uint32_t(d_.group)) {
        return format;
      }
    }
    return groups.back();
  }

  // A type record of the new chart's kind takes the description's flags in place.
  void ModifyType(Rec* r) const {
    const bool stacked = (d_.flags & CHART_DESC_STACKED) != 0;
    const bool percent = (d_.flags & CHART_DESC_PERCENT) != 0;
    if (r->op == CH_BAR) {
      const uint16_t options = Get16(r->body, 4);
      // The overlap is the stacking's: it changes with it and is kept otherwise.
      if (((options & 2u) != 0) != stacked) Put16(&r->body, 0, stacked ? 0xFF9Cu : 0u);
      const uint16_t kinds = ((d_.flags & CHART_DESC_HORIZONTAL) ? 1u : 0u) | (stacked ? 2u : 0u) | (percent ? 4u : 0u);
      Put16(&r->body, 4, (options & ~7u) | kinds);
    } else if (r->op == CH_LINE) {
      Put16(&r->body, 0, (Get16(r->body, 0) & ~3u) | (stacked ? 1u : 0u) | (percent ? 2u : 0u));
    } else if (r->op == CH_PIE) {
      Put16(&r->body, 4, (Get16(r->body, 4) & ~1u) | ((d_.flags & CHART_DESC_3D) ? 1u : 0u));
    }
  }

  // The chart groups: each CHARTFORMAT with a block directly inside a top-level axis group.
  std::vector<size_t> ChartGroups() const {
    std::vector<size_t> out;
    for (size_t parent : TopBlocks(CH_AXISPARENT)) {
      if (parent + 1 >= recs_.size() || recs_[parent + 1].op != CH_BEGIN) continue;
      for (size_t i = parent + 2; i < recs_.size() && recs_[i].op != CH_END; i = Next(i)) {
        if (recs_[i].op == CH_CHARTFORMAT && i + 1 < recs_.size() && recs_[i + 1].op == CH_BEGIN) out.push_back(i);
      }
    }
    return out;
  }

  // Makes a combination chart one chart group: the first stays, the others go, and so does every
  // axis group left without a chart group (the secondary axes); each series is drawn by the group
  // that stays.
  void OneGroup(const std::vector<size_t>& groups) {
    const uint16_t kept = Get16(recs_[groups.front()].body, 18);
    for (size_t g = groups.size(); g-- > 1;) recs_.erase(recs_.begin() + groups[g], recs_.begin() + Next(groups[g]));
    const std::vector<size_t> parents = TopBlocks(CH_AXISPARENT);
    size_t left = parents.size();
    for (size_t p = parents.size(); p-- > 0 && left > 1;) {
      const size_t end = Next(parents[p]);
      const bool holds = std::any_of(recs_.begin() + parents[p], recs_.begin() + end,
                                     [](const Rec& r) { return r.op == CH_CHARTFORMAT; });
      if (holds) continue;
      recs_.erase(recs_.begin() + parents[p], recs_.begin() + end);
      --left;
    }
    for (Rec& r : recs_) {
      if (r.op == CH_SERTOCRT) Put16(&r.body, 0, kept);
      if (r.op == CH_AXESUSED) Put16(&r.body, 0, uint32_t(left));
    }
  }

  // A chart made a stock chart joins no points of its series, as a new stock chart's series do; a
  // stock chart made another type joins them with automatic lines again. The line format of each
  // series' whole-series format is replaced, or added with the area and pie formats it comes with.
  // A group's drawing order other than -1 limits this to the series that group draws.
  void SeriesLines(bool shown, int32_t group_order) {
    Recs format, group;
    Piece([shown](ChartRecordWriter& w) { w.SeriesLineFormat(shown); return NO_ERROR; }, &format);
    Piece([shown](ChartRecordWriter& w) { w.SeriesLine(shown); return NO_ERROR; }, &group);
    const std::vector<size_t> blocks = SeriesBlocks();
    for (size_t j = blocks.size(); j-- > 0;) {
      const size_t end = Next(blocks[j]);
      if (group_order >= 0 && DrawnBy(blocks[j], end) != group_order) continue;
      const size_t whole = WholeSeriesFormat(blocks[j]);
      if (whole == kNowhere) continue;
      const size_t format_end = Next(whole);
      size_t line = kNowhere, area = kNowhere, place = whole + 2;
      for (size_t k = whole + 2; k + 1 < format_end; k = Next(k)) {
        if (recs_[k].op == CH_LINEFORMAT && line == kNowhere) line = k;
        if (recs_[k].op == CH_AREAFORMAT && area == kNowhere) area = k;
        if (recs_[k].op == CH_CHART3DBARSHAPE) place = k + 1;
      }
      if (line != kNowhere) {
        recs_[line] = format[0];
      } else if (!shown && area != kNowhere) {
        recs_.insert(recs_.begin() + area, format[0]);
      } else if (!shown) {
        recs_.insert(recs_.begin() + place, group.begin(), group.end());
      }
    }
  }

  // The record after the block at depth of the record at i, skipping whole blocks.
  size_t Next(size_t i) const { return BlockEnd(recs_, i); }

  // The chart group drawing the series whose block is [series, end): its SERTOCRT, else the first.
  int32_t DrawnBy(size_t series, size_t end) const {
    for (size_t k = series + 2; k + 1 < end; k = Next(k)) {
      if (recs_[k].op == CH_SERTOCRT) return Get16(recs_[k].body, 0);
    }
    return 0;
  }

  // The blocks of the opcode at the top level of the chart (inside CHART's block).
  std::vector<size_t> TopBlocks(uint16_t op) const {
    std::vector<size_t> out;
    int depth = 0;
    for (size_t i = 0; i < recs_.size(); ++i) {
      if (recs_[i].op == op && depth == 1) out.push_back(i);
      if (recs_[i].op == CH_BEGIN) ++depth;
      if (recs_[i].op == CH_END) --depth;
    }
    return out;
  }

  // The first block of the opcode at the top level of the chart, or kNowhere.
  size_t TopBlock(uint16_t op) const {
    const std::vector<size_t> blocks = TopBlocks(op);
    return blocks.empty() ? kNowhere : blocks.front();
  }

  // A chart made 3-D draws walls instead of a plot-area frame, so the frame and its formats go
  // (the plot area is optional in a chart's records); its category and value axes get the default
  // axis-line format in place of their own.
  void ToThreeD() {
    Recs line;
    Piece([](ChartRecordWriter& w) { w.DefaultAxisLine(); return NO_ERROR; }, &line);
    const size_t group = TopBlock(CH_AXISPARENT);
    if (group == kNowhere) return;
    for (size_t i = group + 2; i < recs_.size() && recs_[i].op != CH_END;) {
      if (recs_[i].op == CH_PLOTAREA) {
        const size_t end = i + 1 < recs_.size() && recs_[i + 1].op == CH_FRAME ? Next(i + 1) : i + 1;
        recs_.erase(recs_.begin() + i, recs_.begin() + end);
        continue;
      }
      if (recs_[i].op == CH_AXIS && Get16(recs_[i].body, 0) <= 1) DefaultAxisLine(i, line);
      i = Next(i);
    }
  }

  // Gives the axis at i the default axis-line format: its axis line (AXISLINEFORMAT 0) an automatic
  // line and its area an automatic area. The line pairs keep their order and the area follows them
  // all, as readers expect; a missing line or area is added. line holds the three default records.
  void DefaultAxisLine(size_t axis, const Recs& line) {
    const size_t end = Next(axis);
    if (end == axis + 1 || end > recs_.size() || line.size() != 3) return;
    size_t first_pair = kNowhere, after_pairs = kNowhere, area = kNowhere;
    bool has_line = false;
    for (size_t k = axis + 2; k + 1 < end; k = Next(k)) {
      if (recs_[k].op == CH_AREAFORMAT && area == kNowhere) area = k;
      if (recs_[k].op != CH_AXISLINEFORMAT || k + 2 >= end || recs_[k + 1].op != CH_LINEFORMAT) continue;
      if (first_pair == kNowhere) first_pair = k;
      after_pairs = k + 2;
      if (Get16(recs_[k].body, 0) == 0) {
        recs_[k + 1] = line[1];
        has_line = true;
      }
    }
    if (area != kNowhere) {
      recs_[area] = line[2];
    } else {
      recs_.insert(recs_.begin() + (after_pairs != kNowhere ? after_pairs : end - 1), line[2]);
    }
    if (!has_line) {
      const size_t place = first_pair != kNowhere ? first_pair : area != kNowhere ? area : end - 1;
      recs_.insert(recs_.begin() + place, line.begin(), line.begin() + 2);
    }
  }

  // A chart without axes (a pie) made another type: a category and a value axis go into its first
  // axis group after the group's position, and a plot area after them when it has none.
  void AddAxes() {
    const size_t group = TopBlock(CH_AXISPARENT);
    if (group == kNowhere || group + 1 >= recs_.size() || recs_[group + 1].op != CH_BEGIN) return;
    Recs axes, plot_area;
    Piece([](ChartRecordWriter& w) { w.Axis(0); w.Axis(1); return NO_ERROR; }, &axes);
    Piece([](ChartRecordWriter& w) { w.PlotArea(); return NO_ERROR; }, &plot_area);
    size_t place = group + 2;
    if (place < recs_.size() && recs_[place].op == CH_POS) ++place;
    recs_.insert(recs_.begin() + place, axes.begin(), axes.end());
    size_t after = place + axes.size();
    while (after < recs_.size() && recs_[after].op == CH_TEXT) after = Next(after);
    if (after < recs_.size() && recs_[after].op != CH_PLOTAREA) {
      recs_.insert(recs_.begin() + after, plot_area.begin(), plot_area.end());
    }
  }

  // Up and down bars and high-low lines a stock chart lacks, in the chart group of the CHARTFORMAT
  // at format after its type, 3-D and legend records: the bars before any chart line, the high-low
  // lines after them.
  void AddStockLines(size_t format, bool drop_bars, bool high_low) {
    size_t lines = kNowhere;
    const size_t place = GroupHeadEnd(format, &lines);
    if (high_low) {
      Recs made;
      Piece([](ChartRecordWriter& w) { w.HighLowLines(); return NO_ERROR; }, &made);
      recs_.insert(recs_.begin() + place, made.begin(), made.end());
    }
    if (drop_bars) {
      Recs made;
      Piece([](ChartRecordWriter& w) { w.DropBars(); return NO_ERROR; }, &made);
      const size_t at = lines != kNowhere ? lines : place;
      recs_.insert(recs_.begin() + at, made.begin(), made.end());
    }
  }

  // The record after the type, 3-D, legend, up and down bars and chart lines that open the chart
  // group of the CHARTFORMAT at format; lines gets the first chart line (kNowhere without one).
  size_t GroupHeadEnd(size_t format, size_t* lines) const {
    size_t place = format + 2;
    for (; place < recs_.size(); place = Next(place)) {
      const uint16_t op = recs_[place].op;
      if (op == CH_CHARTLINE && *lines == kNowhere) *lines = place;
      if (op == CH_LINEFORMAT && place > 0 && recs_[place - 1].op == CH_CHARTLINE) continue;
      if (!IsTypeRecord(op) && op != CH_CHARTFORMATLINK && op != CH_SERIESLIST && op != CH_CHART3D &&
          op != CH_LEGEND && op != CH_DROPBAR && op != CH_CHARTLINE) {
        break;
      }
    }
    return place;
  }

  // The chart group's own format of its points (a stock chart's), directly inside the group of the
  // CHARTFORMAT at format; kNowhere without one.
  size_t GroupFormat(size_t format) const {
    if (format + 1 >= recs_.size() || recs_[format + 1].op != CH_BEGIN) return kNowhere;
    for (size_t k = format + 2; k < recs_.size() && recs_[k].op != CH_END; k = Next(k)) {
      if (recs_[k].op == CH_DATAFORMAT && Get16(recs_[k].body, 4) == kChartGroupFormat) return k;
    }
    return kNowhere;
  }

  // The whole-series DATAFORMAT (with its block) of the series at block, or kNowhere.
  size_t WholeSeriesFormat(size_t block) const {
    const size_t end = Next(block);
    for (size_t k = block + 2; k + 1 < end; k = Next(k)) {
      if (recs_[k].op != CH_DATAFORMAT || Get16(recs_[k].body, 0) != kWholeSeries) continue;
      return k + 1 < recs_.size() && recs_[k + 1].op == CH_BEGIN ? k : kNowhere;
    }
    return kNowhere;
  }

  // A chart made a stock chart gets the formats a new one has: its group's points take no line and
  // no marker, after its high-low lines; a high-low-close chart's close (the third series the group
  // draws) is marked with a short tick. A stock chart made another type loses its group's format
  // and its closes' ticks.
  void StockFormats(size_t format, bool stock, int32_t group_order) {
    const size_t old = GroupFormat(format);
    if (!stock) {
      if (old != kNowhere) recs_.erase(recs_.begin() + old, recs_.begin() + Next(old));
      DropCloseTicks(group_order);
      return;
    }
    if (old == kNowhere) {
      size_t lines = kNowhere;
      Recs made;
      Piece([](ChartRecordWriter& w) { w.StockDataFormat(); return NO_ERROR; }, &made);
      recs_.insert(recs_.begin() + GroupHeadEnd(format, &lines), made.begin(), made.end());
    }
    DropSeriesMarkers(group_order);
    if (d_.stock == 1) CloseMarker(group_order);
  }

  // A chart made a stock chart marks no points but its closes, as a new one does: the series the
  // group draws lose an automatic marker or the one a new chart gave them; markers a user set stay.
  void DropSeriesMarkers(int32_t group_order) {
    Recs made;
    Piece([](ChartRecordWriter& w) { w.SeriesMarker(); return NO_ERROR; }, &made);
    const std::vector<size_t> blocks = SeriesBlocks();
    // From the last series, so that the places of those before it hold.
    for (size_t j = blocks.size(); j-- > 0;) {
      if (group_order >= 0 && DrawnBy(blocks[j], Next(blocks[j])) != group_order) continue;
      const size_t whole = WholeSeriesFormat(blocks[j]);
      if (whole == kNowhere) continue;
      const size_t format_end = Next(whole);
      for (size_t k = whole + 2; k + 1 < format_end; k = Next(k)) {
        const Rec& r = recs_[k];
        const bool automatic = r.body.size() >= 12 && (Get16(r.body, 10) & kAutomaticMarker) != 0;
        if (r.op != CH_MARKERFORMAT || (!automatic && r.body != made[0].body)) continue;
        recs_.erase(recs_.begin() + k);
        break;
      }
    }
  }

  void CloseMarker(int32_t group_order) {
    std::vector<size_t> drawn;
    for (size_t block : SeriesBlocks()) {
      if (group_order < 0 || DrawnBy(block, Next(block)) == group_order) drawn.push_back(block);
    }
    if (drawn.size() <= kChartCloseSeries) return;
    const size_t whole = WholeSeriesFormat(drawn[kChartCloseSeries]);
    if (whole == kNowhere) return;
    Recs marker;
    Piece([](ChartRecordWriter& w) { w.CloseMarker(); return NO_ERROR; }, &marker);
    const size_t format_end = Next(whole);
    for (size_t k = whole + 2; k + 1 < format_end; k = Next(k)) {
      if (recs_[k].op != CH_MARKERFORMAT) continue;
      recs_[k] = marker[0];
      return;
    }
    recs_.insert(recs_.begin() + (format_end - 1), marker[0]);
  }

  // The series the group draws lose the close's tick a stock chart gave them: a series marked by it
  // takes the automatic marker of a series without a format of its own.
  void DropCloseTicks(int32_t group_order) {
    Recs tick, automatic;
    Piece([](ChartRecordWriter& w) { w.CloseMarker(); return NO_ERROR; }, &tick);
    Piece([](ChartRecordWriter& w) { w.AutomaticMarker(); return NO_ERROR; }, &automatic);
    for (size_t block : SeriesBlocks()) {
      if (group_order >= 0 && DrawnBy(block, Next(block)) != group_order) continue;
      const size_t whole = WholeSeriesFormat(block);
      if (whole == kNowhere) continue;
      const size_t format_end = Next(whole);
      for (size_t k = whole + 2; k + 1 < format_end; k = Next(k)) {
        if (recs_[k].op == CH_MARKERFORMAT && recs_[k].body == tick[0].body) recs_[k] = automatic[0];
      }
    }
  }

  // The first TEXT block in [from, to) linked to the object, as [text, end); false when there is none.
  bool LinkedText(uint16_t link, size_t from, size_t to, size_t* text, size_t* end) const {
    for (size_t i = from; i < to; ++i) {
      if (recs_[i].op != CH_TEXT) continue;
      const size_t block_end = BlockEnd(recs_, i);
      for (size_t k = i; k < block_end; ++k) {
        if (recs_[k].op == CH_OBJECTLINK && Get16(recs_[k].body, 0) == link) {
          *text = i;
          *end = block_end;
          return true;
        }
      }
    }
    return false;
  }

  // Makes the AI at i a literal text followed by a SERIESTEXT with the text.
  BrmResult LiteralText(size_t i, const uint16_t* text) {
    Recs seriestext;
    Piece([text](ChartRecordWriter& w) { w.SeriesText(text); return NO_ERROR; }, &seriestext);
    std::vector<uint8_t>& ai = recs_[i].body;
    ai.resize(8);
    ai[1] = 1;
    for (size_t k = 2; k < 8; ++k) ai[k] = 0;
    if (i + 1 < recs_.size() && recs_[i + 1].op == CH_SERIESTEXT) {
      recs_[i + 1] = seriestext[0];
    } else {
      recs_.insert(recs_.begin() + i + 1, seriestext[0]);
    }
    return NO_ERROR;
  }

  // Where a new title block goes: after the axes of the axis group at group, or before the END of
  // the chart's block.
  size_t TitlePlace(uint16_t link, size_t group) const {
    if (link == 1) {
      int depth = 0;
      size_t last_end = recs_.size();
      for (size_t i = 0; i < recs_.size(); ++i) {
        if (recs_[i].op == CH_BEGIN) ++depth;
        if (recs_[i].op == CH_END && --depth == 0) last_end = i;
      }
      return last_end;
    }
    // Axis titles follow all the axes of their axis group and the titles it has.
    if (group == kNowhere) return 0;
    size_t place = 0;
    for (size_t i = group + 2; i < recs_.size() && recs_[i].op != CH_END; i = Next(i)) {
      if (recs_[i].op == CH_AXIS || (place != 0 && recs_[i].op == CH_TEXT)) place = Next(i);
      if (recs_[i].op == CH_PLOTAREA || recs_[i].op == CH_CHARTFORMAT) break;
    }
    return place;
  }

  // The secondary axis group (its AXISPARENT's index 1), or kNowhere.
  size_t SecondaryAxisGroup() const {
    for (size_t parent : TopBlocks(CH_AXISPARENT)) {
      if (Get16(recs_[parent].body, 0) == 1) return parent;
    }
    return kNowhere;
  }

  // The title of the object: an axis title of the secondary axis group when secondary says so and
  // the chart still has that group (a type change may have made it one group), else the first.
  BrmResult Title(uint16_t link, const uint16_t* text, bool secondary) {
    const size_t second = secondary && link != 1 ? SecondaryAxisGroup() : kNowhere;
    const size_t from = second != kNowhere ? second : 0;
    const size_t to = second != kNowhere ? Next(second) : recs_.size();
    size_t first = 0, end = 0;
    const bool empty = text == nullptr || text[0] == 0;
    if (LinkedText(link, from, to, &first, &end)) {
      if (empty) {
        recs_.erase(recs_.begin() + first, recs_.begin() + end);
        return NO_ERROR;
      }
      for (size_t k = first; k < end; ++k) {
        if (recs_[k].op == CH_AI && !recs_[k].body.empty() && recs_[k].body[0] == 0) return LiteralText(k, text);
      }
      return NO_ERROR;
    }
    if (empty) return NO_ERROR;
    const size_t place = TitlePlace(link, second != kNowhere ? second : TopBlock(CH_AXISPARENT));
    if (place == 0) return NO_ERROR;
    Recs block;
    Piece([text, link](ChartRecordWriter& w) { w.Text(text, link, true); return NO_ERROR; }, &block);
    recs_.insert(recs_.begin() + place, block.begin(), block.end());
    return NO_ERROR;
  }

  // The chart's series, in order; error bars and trend lines, series of their own in the file, are
  // none of them.
  std::vector<size_t> SeriesBlocks() const {
    std::vector<size_t> out;
    for (size_t block : AllSeriesBlocks()) {
      if (!Auxiliary(block)) out.push_back(block);
    }
    return out;
  }

  // Every series block at the chart's top level, error bars and trend lines among them, in order.
  std::vector<size_t> AllSeriesBlocks() const {
    std::vector<size_t> out;
    int depth = 0;
    for (size_t i = 0; i < recs_.size(); ++i) {
      if (recs_[i].op == CH_SERIES && depth == 1) out.push_back(i);
      if (recs_[i].op == CH_BEGIN) ++depth;
      if (recs_[i].op == CH_END) --depth;
    }
    return out;
  }

  // The SERPARENT record of an error bar or trend line block, kNowhere in a series of the chart.
  size_t SeriesParent(size_t block) const {
    const size_t end = BlockEnd(recs_, block);
    for (size_t k = block; k < end; ++k) {
      if (recs_[k].op == CH_SERPARENT) return k;
    }
    return kNowhere;
  }

  bool Auxiliary(size_t block) const { return SeriesParent(block) != kNowhere; }

  // The series an error bar or trend line block is drawn for, counting the file's series from 1; 0
  // for none.
  uint16_t ParentOf(size_t block) const {
    const size_t parent = SeriesParent(block);
    return parent != kNowhere && recs_[parent].body.size() >= 2 ? Get16(recs_[parent].body, 0) : 0;
  }

  // The chart's series first, then the error bars and trend lines, each naming its series by its new
  // place: cached values and series formats count the file's series, so the chart's own must come
  // first for the series an edit writes. One whose series is no chart series is dropped.
  void OrderSeries() {
    const std::vector<size_t> blocks = AllSeriesBlocks();
    if (blocks.empty()) return;
    std::vector<uint16_t> renumbered(blocks.size() + 1, 0);  // old number -> new, 0 for none
    std::vector<Recs> data, auxiliary;
    for (size_t j = 0; j < blocks.size(); ++j) {
      Recs block(recs_.begin() + blocks[j], recs_.begin() + BlockEnd(recs_, blocks[j]));
      if (Auxiliary(blocks[j])) {
        auxiliary.push_back(std::move(block));
      } else {
        data.push_back(std::move(block));
        renumbered[j + 1] = static_cast<uint16_t>(data.size());
      }
    }
    for (size_t j = blocks.size(); j-- > 0;) recs_.erase(recs_.begin() + blocks[j], recs_.begin() + BlockEnd(recs_, blocks[j]));
    Recs joined;
    for (const Recs& block : data) joined.insert(joined.end(), block.begin(), block.end());
    for (Recs& block : auxiliary) {
      bool named = false;
      for (Rec& r : block) {
        if (r.op != CH_SERPARENT || r.body.size() < 2) continue;
        const uint16_t parent = Get16(r.body, 0);
        named = parent < renumbered.size() && renumbered[parent] != 0;
        if (named) Put16(&r.body, 0, renumbered[parent]);
      }
      if (named) joined.insert(joined.end(), block.begin(), block.end());
    }
    recs_.insert(recs_.begin() + blocks[0], joined.begin(), joined.end());
  }

  // Each series' whole-series format names the series by its place in the file.
  void NumberSeries() {
    const std::vector<size_t> blocks = AllSeriesBlocks();
    for (size_t j = 0; j < blocks.size(); ++j) {
      const size_t end = Next(blocks[j]);
      for (size_t k = blocks[j] + 2; k + 1 < end; k = Next(k)) {
        if (recs_[k].op == CH_DATAFORMAT && recs_[k].body.size() >= 4) Put16(&recs_[k].body, 2, uint32_t(j));
      }
    }
  }

  // Takes out the error bars and trend lines drawn for series j, the chart's series standing first.
  void DropAuxiliaries(size_t j) {
    const std::vector<size_t> blocks = AllSeriesBlocks();
    for (size_t k = blocks.size(); k-- > 0;) {
      if (Auxiliary(blocks[k]) && ParentOf(blocks[k]) == j + 1) {
        recs_.erase(recs_.begin() + blocks[k], recs_.begin() + BlockEnd(recs_, blocks[k]));
      }
    }
  }

  // The AI of a link inside the block of the series at i, or 0.
  size_t SeriesAi(size_t i, uint8_t link) const {
    const size_t end = BlockEnd(recs_, i);
    for (size_t k = i; k < end; ++k) {
      if (recs_[k].op == CH_AI && !recs_[k].body.empty() && recs_[k].body[0] == link) return k;
    }
    return 0;
  }

  BrmResult SeriesTitles() {
    const std::vector<size_t> blocks = SeriesBlocks();
    for (size_t j = blocks.size(); j-- > 0;) {
      if (j >= renamed_.size() || !renamed_[j]) continue;
      const size_t ai = SeriesAi(blocks[j], 0);
      if (ai != 0) LiteralText(ai, d_.series_titles[j]);
    }
    return NO_ERROR;
  }

  BrmResult Rebuild() {
    OrderSeries();
    std::vector<size_t> blocks = SeriesBlocks();
    const uint32_t points = ChartRecordWriter(wb_, d_, nullptr).Points();
    const size_t kept = std::min<size_t>(blocks.size(), d_.series_count);
    // Surplus series go first, from the last, so that earlier places hold; their error bars and
    // trend lines go with them.
    for (size_t j = blocks.size(); j-- > kept;) {
      DropAuxiliaries(j);
      recs_.erase(recs_.begin() + blocks[j], recs_.begin() + BlockEnd(recs_, blocks[j]));
    }
    blocks.resize(kept);
    for (size_t j = kept; j-- > 0;) {
      Rec& series = recs_[blocks[j]];
      Put16(&series.body, 4, points);
      Put16(&series.body, 6, points);
      for (uint8_t link : {1, 2}) {
        const size_t ai = SeriesAi(blocks[j], link);
        if (ai == 0) continue;
        Recs made;
        BrmResult rc = Piece([link, j](ChartRecordWriter& w) { return w.SeriesLink(link, uint32_t(j)); }, &made);
        if (rc != NO_ERROR) return rc;
        recs_[ai] = made[0];
      }
      const BrmResult rc = LinkName(blocks[j], j);
      if (rc != NO_ERROR) return rc;
    }
    size_t place = kept != 0 ? BlockEnd(recs_, blocks.back()) : FirstSeriesPlace();
    for (uint32_t j = uint32_t(kept); j < d_.series_count; ++j) {
      Recs made;
      BrmResult rc = Piece([j](ChartRecordWriter& w) { return w.Series(j); }, &made);
      if (rc != NO_ERROR) return rc;
      recs_.insert(recs_.begin() + place, made.begin(), made.end());
      place += made.size();
    }
    NumberSeries();
    return CachedValues();
  }

  // A rebuilt series whose name the description takes from the names line refers to that cell.
  BrmResult LinkName(size_t series, size_t j) {
    xls_cell_ref_t cell{};
    const size_t ai = SeriesAi(series, 0);
    if (ai == 0 || !cel_chart_series_name_linked(&d_, uint32_t(j), &cell)) return NO_ERROR;
    Recs made;
    BrmResult rc = Piece([j](ChartRecordWriter& w) { return w.SeriesName(uint32_t(j)); }, &made);
    if (rc != NO_ERROR) return rc;
    const size_t end = ai + 1 < recs_.size() && recs_[ai + 1].op == CH_SERIESTEXT ? ai + 2 : ai + 1;
    recs_.erase(recs_.begin() + ai, recs_.begin() + end);
    recs_.insert(recs_.begin() + ai, made.begin(), made.end());
    if (j < renamed_.size()) renamed_[j] = false;
    return NO_ERROR;
  }

  // Without series, new ones follow the chart's first records up to PLOTGROWTH.
  size_t FirstSeriesPlace() const {
    for (size_t i = 0; i < recs_.size(); ++i) {
      if (recs_[i].op == 0x1064) return i + 1;
    }
    return std::min<size_t>(recs_.size(), 2);
  }

  BrmResult CachedValues() {
    size_t place = recs_.size();
    for (size_t i = 0; i < recs_.size();) {
      if (recs_[i].op != CH_SIINDEX) {
        ++i;
        continue;
      }
      place = std::min(place, i);
      size_t end = i + 1;
      while (end < recs_.size() && (recs_[end].op == CH_NUMBER || recs_[end].op == CH_LABEL ||
                                    recs_[end].op == CH_BLANK || recs_[end].op == CH_BOOLERR)) {
        ++end;
      }
      recs_.erase(recs_.begin() + i, recs_.begin() + end);
    }
    Recs values;
    Piece([](ChartRecordWriter& w) { return w.CachedValues(); }, &values);
    recs_.insert(recs_.begin() + place, values.begin(), values.end());
    return NO_ERROR;
  }

  // Writes the edited records over the old ones in one piece and reports the size change.
  BrmResult Store() {
    const std::vector<uint8_t> bytes = Join(recs_);
    io_diff* diff = biff_stream_diff(wb_->stream);
    if (diff == nullptr) return generalErrNotImplemented;
    // The new records go in before the old ones come out: an insert that fails leaves the chart as it
    // was, and a removal that fails takes the new records out again.
    const unsigned size = unsigned(bytes.size());
    uint32_t cursor = start_;
    BrmResult rc = size != 0 ? insert_at_cursor(diff, bytes.data(), size, &cursor) : NO_ERROR;
    if (rc != NO_ERROR) return rc;
    rc = remove_bytes(diff, start_ + size, eof_ - start_);
    if (rc != NO_ERROR) {
      if (size != 0) remove_bytes(diff, start_, size);
      return rc;
    }
    const int32_t delta = int32_t(bytes.size()) - int32_t(eof_ - start_);
    return delta != 0 ? xls_shift_stream_positions(wb_, eof_, delta) : NO_ERROR;
  }

  // Where the substream's own WINDOW2 lies after Store (a chart sheet's: the sheet is selected
  // there); unchanged without one.
  void Window2(uint32_t* position) const {
    uint32_t at = start_;
    int depth = 0;
    for (const Rec& r : recs_) {
      if (r.op == BIFF_BOF) ++depth;
      if (r.op == BIFF_EOF) --depth;
      if (r.op == BIFF_WINDOW2 && depth == 0) {
        *position = at;
        return;
      }
      at += kBiffHeaderSize + uint32_t(r.body.size());
    }
  }

 private:
  xls_file* wb_;
  const cel_xls_write_chart_data_t& d_;
  std::vector<bool> renamed_;
  Recs recs_;
  uint32_t start_ = 0;
  uint32_t eof_ = 0;
};

}  // namespace

BrmResult xls_edit_current_chart(xls_file* wb, const cel_xls_write_chart_data_t* d, int32_t index) {
  if (wb == nullptr || d == nullptr) return generalErrNULLPointer;
  const BrmResult size = xls_check_chart_size(d);
  if (size != NO_ERROR) return size;
  if (xls_is_xlx(wb)) return cel_edit_chart(wb, d, index, nullptr);
  current_wb_scope scope(wb);
  xls_sheet_t* sheet = xls_get_active_sheet(wb);
  if (sheet == nullptr) return generalErrInvalidParameter;
  uint32_t bof = 0;
  BrmResult rc = xls_chart_position(sheet, index, &bof);
  if (rc != NO_ERROR) return rc;
  // The chart's present range and direction decide whether its series are rebuilt.
  cel_chart_t chart{};
  cel_chart_init(&chart, &wb->pool);
  bool frees = false;
  rc = xls_read_chart(sheet, &chart, &frees, index);
  xls_range_ref_t current{};
  uint32_t direction = 0;
  bool irregular = false;
  std::vector<bool> renamed(d->series_titles != nullptr ? d->series_count : 0);
  bool secondary[2] = {false, false};
  if (rc == NO_ERROR) {
    cel_chart_get_chart_data_range(&chart, &current, &direction, &irregular);
    // Names as the chart's description gave them, read from their cells: a refresh that fails leaves
    // the names the records cache.
    cel_chart_update_values(sheet, &chart);
    for (size_t j = 0; j < renamed.size(); ++j) {
      renamed[j] = cel_chart_series_renamed(&chart, uint32_t(j), d->series_titles[j]);
    }
    // The axis titles the description showed are those of the axes its group is plotted against.
    for (uint32_t type : {CHART_AXIS_CATEGORY, CHART_AXIS_VALUE}) {
      const cel_chart_axis_t* axis = cel_chart_described_axis(&chart, d->group, type, AXIS_LINE);
      secondary[type] = axis != nullptr && axis->secondary != 0;
    }
    // The stock kind is the chart's: a group other than the one it reports cannot take one.
    const bool other = cel_chart_named_group(&chart, d->group) != cel_chart_described_group(&chart);
    if (d->stock != 0 && other) rc = generalErrInvalidParameter;
  }
  xls_free_chart(&chart);
  if (rc != NO_ERROR) return rc;
  Editor editor(wb, *d, std::move(renamed));
  if ((rc = editor.Load(bof)) != NO_ERROR) return rc;
  if ((rc = editor.Type()) != NO_ERROR) return rc;
  if ((rc = editor.Title(3, d->x_title, secondary[CHART_AXIS_CATEGORY])) != NO_ERROR) return rc;
  if ((rc = editor.Title(2, d->y_title, secondary[CHART_AXIS_VALUE])) != NO_ERROR) return rc;
  if ((rc = editor.Title(1, d->title, false)) != NO_ERROR) return rc;
  const bool same = irregular || (ranges_equal(&current, &d->range) && direction == d->direction &&
                                  current.first.sheet == d->range.first.sheet);
  if (!same && (rc = editor.Rebuild()) != NO_ERROR) return rc;
  if ((rc = editor.SeriesTitles()) != NO_ERROR) return rc;
  if ((rc = editor.Store()) != NO_ERROR) return rc;
  // A chart sheet's WINDOW2 is among the records just written over: the shift reported after them
  // does not reach it.
  if (bof == sheet->bof_offset) editor.Window2(&sheet->window2_offset);
  return NO_ERROR;
}
