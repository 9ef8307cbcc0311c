/*
 * Scales a picture from a row source onto a canvas with a separable filter, one destination row
 * per RenderNextRow call. Init works out the visible area, precomputes the column weights and
 * skips the rows above the crop. For a destination row, FetchRow filters the source rows it needs
 * horizontally into a ring of buffers, and BlendRow combines them vertically over the existing
 * canvas pixels. m_rowsFetched numbers the source rows and selects the ring slot; since it does
 * not go back, destination rows are made in source order and flipped on output.
 */
#include "platform/pictures/DRasterGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/canvas/ICanvas.h"
#include "platform/pictures/RasterPipeline.h"

namespace {

constexpr int kWeightBits = 18;
// Two to the power of kWeightBits; the two constants must change together.
constexpr double kWeightOne = 262144.0;

// Turns a fixed-point sum back into a byte. The values 200 and 100 at weight 0.5 (131072) add up
// to 39321600, which shifts down to 150.
uint8_t ClampShifted(int64_t acc) { return acc < 0 ? 0 : static_cast<uint8_t>(std::min<int64_t>(acc >> kWeightBits, 255)); }

// The filter's half-width, argument scale and taps for one direction of scale s.
void Direction(float s, float support, float* halfWidth, float* argScale, int32_t* taps) {
  // Shrinking widens the filter so that it covers the source pixels being merged. Scale 0.5 with
  // support 1 gives f = 2, half-width 2, argument scale 0.5 and 7 taps; enlarging keeps f at 1.
  const float f = std::max(1.0f / s, 1.0f);
  *halfWidth = support * f;
  *argScale = 1.0f / f;
  *taps = static_cast<int32_t>(std::trunc(2.0 * static_cast<double>(*halfWidth) + 3.0));
}

}  // namespace

// The contributions in m_columns point into m_columnWeights, so their weights are not freed one by
// one. Ring slots that were not allocated are null.
DRasterGraphic::~DRasterGraphic() {
  if (m_ring != nullptr)
    for (int32_t i = 0; i < m_yTaps; ++i) std::free(m_ring[i]);
  std::free(m_ring);
  std::free(m_rowContrib.weights);
  std::free(m_columnWeights);
  std::free(m_columns);
  if (m_data != nullptr) m_data->Release();
  if (m_canvas != nullptr) m_canvas->ReleaseCanvas();
}

void DRasterGraphic::Weigh(RasterContribution* out, int32_t taps, int64_t index, float scale, float halfWidth,
                           float argScale, int32_t limit) const {
  // The centre of the destination pixel in source coordinates. At scale 0.5, index 3 has centre 7;
  // with half-width 2 the source pixels 5 to 8 contribute, and the filter is asked at -0.75,
  // -0.25, 0.25 and 0.75.
  const float center = (static_cast<float>(index) + 0.5f) / scale;
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::trunc(center - halfWidth + 0.5f)));
  const int64_t end = std::min<int64_t>(limit, static_cast<int64_t>(std::trunc(center + halfWidth + 0.5f)));
  // The caller's weight array has taps entries, so the count may not exceed them.
  const int64_t count = std::max<int64_t>(0, std::min<int64_t>(end - first, taps));
  out->first = static_cast<int32_t>(std::min<int64_t>(first, limit));
  out->count = static_cast<int32_t>(count);
  float w[64];
  float sum = 0.0f;
  for (int64_t j = 0; j < count && j < 64; ++j) {
    w[j] = m_filterFn((static_cast<float>(first + j) - center + 0.5f) * argScale);
    sum += w[j];
  }
  // The local array holds 64 weights, so a wider span is cut to its first 64 source pixels.
  if (count > 64) out->count = 64;
  // Normalizing brings the sum to one, which also makes up for taps cut off at the picture's
  // edges.
  const float norm = sum != 0.0f && sum != 1.0f ? 1.0f / sum : 1.0f;
  for (int32_t j = 0; j < out->count; ++j) {
    const double v = static_cast<double>(w[j] * norm) * kWeightOne;
    // Negative weights are stored as 0, so the stored ones can add up to more than one;
    // ClampShifted then holds the result at 255.
    out->weights[j] = v <= 0.0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v));
  }
}

BrmResult DRasterGraphic::Init(ICanvas* canvas, IGraphicData* data, DRect* destination, graphicFilter* filter,
                               RasterSample* s, RasterCrop* c, DRGBValue* transparent) {
  if (canvas == nullptr || data == nullptr || destination == nullptr || s == nullptr || c == nullptr)
    return generalErrInvalidParameter;
  if (m_data != nullptr) return generalErrInvalidParameter;
  m_sample = *s;
  m_crop = *c;
  // The copied structure must refer to this object's crop, not to the caller's.
  m_sample.crop = &m_crop;
  m_rect = *destination;
  if (filter != nullptr) m_filter = *filter;
  // References are taken before the remaining checks, so the destructor releases both objects
  // after a failure too.
  m_data = data;
  m_data->AddRef();
  m_canvas = canvas;
  m_canvas->AddRefCanvas();
  if (transparent != nullptr) {
    m_hasTransparent = true;
    m_transparent = *transparent;
    m_range = MakeTransparencyRange(m_transparent);
  }
  // The sizes divide below and set the array lengths, so zero and negative values must stop here.
  if (m_sample.width <= 0 || m_sample.height <= 0 || m_crop.dest_width <= 0 || m_crop.dest_height <= 0)
    return generalErrInvalidParameter;
  m_xScale = static_cast<float>(m_crop.dest_width) / static_cast<float>(m_sample.width);
  m_yScale = static_cast<float>(m_crop.dest_height) / static_cast<float>(m_sample.height);
  // Enlarging in one direction selects the wider filter for both.
  const bool enlarge = m_crop.dest_height > m_sample.height || m_crop.dest_width > m_sample.width;
  m_filterFn = enlarge ? mitchell_filter : triangle_filter;
  m_support = enlarge ? 2.0f : 1.0f;
  Direction(m_xScale, m_support, &m_xWidth, &m_xArgScale, &m_xTaps);
  Direction(m_yScale, m_support, &m_yWidth, &m_yArgScale, &m_yTaps);

  // The destination columns that meet the canvas.
  DRect area = {};
  BrmResult result = canvas->GetCanvasSize(&area);
  if (result != NO_ERROR) return result;
  const int64_t width = m_crop.dest_width;
  const int64_t x0 = std::max<int64_t>(m_rect.x, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(m_rect.x) + width, int64_t(area.x) + area.width);
  m_columnCount = std::max<int64_t>(0, x1 - x0);
  m_visibleX = x0;
  const int64_t t0 = x0 - m_rect.x;
  // The flip condition must match the one in RenderNextRow, which compares its source-order row
  // number with this range.
  VisibleRows(m_rect, m_crop.dest_height, m_filter.rotate180 || m_filter.flipVertical, area, &m_visibleFirst,
              &m_visibleEnd);
  // Under rotation the columns are counted from the right. With width 100, x = -10 and a canvas 50
  // wide, t0 is 10 and 50 columns are visible, so the first filter column is 100 - (10 + 50) = 40.
  m_firstColumn = m_filter.rotate180 ? width - (t0 + m_columnCount) : t0;

  // At least one column is allocated, so a null result can be taken as lack of memory even when
  // nothing is visible.
  const size_t columns = static_cast<size_t>(std::max<int64_t>(m_columnCount, 1));
  m_columns = static_cast<RasterContribution*>(std::calloc(columns, sizeof(RasterContribution)));
  m_columnWeights = static_cast<int32_t*>(std::calloc(columns * static_cast<size_t>(m_xTaps), sizeof(int32_t)));
  m_rowContrib.weights = static_cast<int32_t*>(std::calloc(static_cast<size_t>(m_yTaps), sizeof(int32_t)));
  // One slot per vertical tap: Weigh returns at most m_yTaps rows, so the rows of one destination
  // row occupy different slots.
  m_ring = static_cast<DRGBValue**>(std::calloc(static_cast<size_t>(m_yTaps), sizeof(DRGBValue*)));
  bool allocated = m_columns != nullptr && m_columnWeights != nullptr && m_rowContrib.weights != nullptr && m_ring != nullptr;
  if (m_ring != nullptr)
    for (int32_t i = 0; i < m_yTaps; ++i) {
      m_ring[i] = static_cast<DRGBValue*>(std::calloc(columns, sizeof(DRGBValue)));
      allocated = allocated && m_ring[i] != nullptr;
    }
  if (!allocated) return generalErrMemoryError;
  for (int64_t i = 0; i < m_columnCount; ++i) {
    m_columns[i].weights = m_columnWeights + static_cast<size_t>(i) * static_cast<size_t>(m_xTaps);
    Weigh(&m_columns[i], m_xTaps, m_firstColumn + i, m_xScale, m_xWidth, m_xArgScale, m_sample.width);
  }
  return m_data->SkipRows(static_cast<unsigned>(m_crop.y));
}

// The horizontal pass, limited to the visible columns. The flag is filtered like a colour, so
// transparent edges become gradual.
void DRasterGraphic::FilterRow(const DRGBValue* row, DRGBValue* out) const {
  for (int64_t i = 0; i < m_columnCount; ++i) {
    const RasterContribution& c = m_columns[i];
    int64_t acc[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < c.count; ++j) {
      const DRGBValue& p = row[c.first + j];
      const int64_t w = c.weights[j];
      acc[0] += w * p.flag;
      acc[1] += w * p.red;
      acc[2] += w * p.green;
      acc[3] += w * p.blue;
    }
    out[i] = DRGBValue{ClampShifted(acc[0]), ClampShifted(acc[1]), ClampShifted(acc[2]), ClampShifted(acc[3])};
  }
}

// Advances the row sampling by one and reports the source rows to drop first. With y_map 0, 2, 5
// the gaps are 0, 1 and 2. It must be called once per sampled row, whether that row is passed or
// fetched.
BrmResult DRasterGraphic::NextSampledRow(unsigned* gap) {
  *gap = 0;
  if (!(m_sample.flags & kSampleRows)) return NO_ERROR;
  const int32_t k = m_sample.next_y;
  if (k >= m_sample.height) {
    LogMessage("sample_s->next_y >= sample_s->height in sample_get_row", 0);
    return generalErrUnknownError;
  }
  if (k > 0 && m_sample.y_map[k - 1] + 1 < m_sample.y_map[k])
    *gap = static_cast<unsigned>(m_sample.y_map[k] - m_sample.y_map[k - 1] - 1);
  m_sample.next_y = k + 1;
  return NO_ERROR;
}

BrmResult DRasterGraphic::PassRow() {
  unsigned gap = 0;
  BrmResult result = NextSampledRow(&gap);
  // Drops the gap and the row itself. The row is still counted, so the numbering stays in step
  // with the weights.
  if (result == NO_ERROR) result = m_data->SkipRows(gap + 1);
  ++m_rowsFetched;
  return result;
}

BrmResult DRasterGraphic::FetchRow() {
  unsigned gap = 0;
  BrmResult result = NextSampledRow(&gap);
  if (result == NO_ERROR && gap > 0) result = m_data->SkipRows(gap);
  if (result != NO_ERROR) return result;
  DRGBValue* row = nullptr;
  result = m_data->GetNextRow(&row, m_hasTransparent ? &m_transparent : nullptr);
  if (result != NO_ERROR || row == nullptr) {
    // A source may hand over a row together with an error, as the JPEG and PNG decoders do, so it
    // is freed here as well.
    std::free(row);
    return result != NO_ERROR ? result : generalErrUnknownError;
  }
  DRGBValue* source = row + m_crop.x;
  // The columns are picked in place from left to right, so x_map[i] must not be less than i, or it
  // would read a pixel already replaced.
  if (m_sample.flags & kSampleColumns)
    for (int32_t i = 0; i < m_sample.width; ++i) source[i] = source[m_sample.x_map[i]];
  // Marking has to come before filtering, which mixes neighbours and would hide the transparent
  // colour.
  if (m_hasTransparent) sample_mark_transparent(source, m_sample.width, m_range);
  FilterRow(source, m_ring[m_rowsFetched % m_yTaps]);
  ++m_rowsFetched;
  std::free(row);
  return NO_ERROR;
}

// The vertical pass: combines the ring rows and blends the result into the canvas row, whose first
// pixel is the first visible column.
void DRasterGraphic::BlendRow(DRGBValue* existing) const {
  const int64_t width = m_crop.dest_width;
  const int64_t t0 = m_visibleX - m_rect.x;
  for (int64_t i = 0; i < m_columnCount; ++i) {
    int64_t acc[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < m_rowContrib.count; ++k) {
      const DRGBValue& p = m_ring[(m_rowContrib.first + k) % m_yTaps][i];
      const int64_t w = m_rowContrib.weights[k];
      acc[0] += w * p.flag;
      acc[1] += w * p.red;
      acc[2] += w * p.green;
      acc[3] += w * p.blue;
    }
    const DRGBValue pixel = {ClampShifted(acc[0]), ClampShifted(acc[1]), ClampShifted(acc[2]), ClampShifted(acc[3])};
    if (pixel.flag == 255) continue;
    const int64_t column = m_firstColumn + i;
    // Mirrors the column under rotation. In the example of width 100, first column 40 and t0 10, i
    // = 0 gives target 59 and writes existing[49]; i = 49 writes existing[0].
    const int64_t target = m_filter.rotate180 ? width - 1 - column : column;
    BlendRasterPixel(pixel, &existing[target - t0]);
  }
}

BrmResult DRasterGraphic::RenderNextRow() {
  if (m_data == nullptr || m_ring == nullptr) return generalErrInvalidParameter;
  // Calls after the last row do nothing and succeed.
  if (m_row >= m_crop.dest_height) return NO_ERROR;
  const int64_t r = m_row;
  // A row off the canvas needs no source row; those that visible rows need are fetched with them.
  if (r < m_visibleFirst || r >= m_visibleEnd) {
    ++m_row;
    return NO_ERROR;
  }
  const bool flip = m_filter.rotate180 || m_filter.flipVertical;
  Weigh(&m_rowContrib, m_yTaps, r, m_yScale, m_yWidth, m_yArgScale, m_sample.height);
  const int64_t end = int64_t(m_rowContrib.first) + m_rowContrib.count;
  BrmResult result = NO_ERROR;
  // Rows still in the ring are reused. At scale 0.5 with half-width 2, row 3 needs source rows 5
  // to 8 and row 4 needs 7 to 10, so just 9 and 10 are read for it. Rows before the first needed
  // one are passed without filtering.
  while (m_rowsFetched < end && result == NO_ERROR)
    result = m_rowsFetched < m_rowContrib.first ? PassRow() : FetchRow();
  DRGBValue* existing = nullptr;
  if (result == NO_ERROR && m_columnCount > 0) {
    // With 100 destination rows, a flipped picture puts row 0 at 99.
    const int64_t destinationRow = flip ? int64_t(m_crop.dest_height) - r - 1 : r;
    DRect visible = {static_cast<int>(m_visibleX), m_rect.y, static_cast<int>(m_columnCount), m_rect.height};
    result = GetExistingRow(&existing, static_cast<unsigned>(m_columnCount), m_canvas,
                            static_cast<unsigned>(destinationRow), &visible);
    if (result == NO_ERROR) {
      BlendRow(existing);
      result = RenderLine(existing, static_cast<unsigned>(m_columnCount), static_cast<int>(m_visibleX),
                          static_cast<int>(m_rect.y + destinationRow), m_canvas);
    } else if (result == generalErrIndexOutOfRange) {
      result = NO_ERROR;
    }
  }
  std::free(existing);
  // The row counts as done even after an error, so the next call goes on with the following one.
  ++m_row;
  return result;
}
