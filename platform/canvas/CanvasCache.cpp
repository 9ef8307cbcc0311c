// The canvas cache: the whole canvas image written into a caller's store as rows of 5-byte runs
// (count 1 to 255, then flag, red, green, blue) and drawn back from there. Rows follow each other from
// the top with nothing between them; a row's counts add up to its width.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/canvas/DCanvasCore.h"
#include "platform/canvas/ICanvasCacheItem.h"

namespace {

constexpr unsigned kRunSize = 5;
constexpr unsigned kMaxRun = 255;
// The first piece asked of the store: a whole number of runs.
constexpr unsigned kFirstPiece = 30000;

bool SameValue(const DRGBValue& a, const DRGBValue& b) {
  return a.flag == b.flag && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

unsigned char* PutRun(unsigned char* out, unsigned count, const DRGBValue& value) {
  out[0] = static_cast<unsigned char>(count);
  out[1] = value.flag;
  out[2] = value.red;
  out[3] = value.green;
  out[4] = value.blue;
  return out + kRunSize;
}

// The runs of count pixels into out (room for kRunSize bytes a pixel); the bytes written.
unsigned EncodeRow(const DRGBValue* pixels, unsigned count, unsigned char* out) {
  unsigned char* at = out;
  DRGBValue current{0, 0, 0, 0};
  unsigned run = 0;
  for (unsigned i = 0; i < count; ++i) {
    const DRGBValue& p = pixels[i];
    if (run != 0 && run < kMaxRun && SameValue(p, current)) {
      ++run;
      continue;
    }
    if (run != 0) at = PutRun(at, run, current);
    current = p;
    run = 1;
  }
  if (run != 0) at = PutRun(at, run, current);
  return static_cast<unsigned>(at - out);
}

// Whole runs of the pieces a store handed out; a trailing part of a run is dropped.
struct CachePiece {
  const unsigned char* data;
  unsigned length;
};

uint64_t PixelCount(const std::vector<CachePiece>& pieces) {
  uint64_t total = 0;
  for (const CachePiece& piece : pieces)
    for (unsigned at = 0; at + kRunSize <= piece.length; at += kRunSize) total += piece.data[at];
  return total;
}

// Rows being filled from runs: a stored row of storedWidth pixels is drawn once complete, its pixels
// beyond the canvas's width dropped. While a row's runs repeat those of the row drawn above it, its
// pixels are not decoded; a row equal to the one above is repeated by the canvas.
class CacheRows {
 public:
  // row and above hold width pixels each.
  CacheRows(DCanvasCore* canvas, DRGBValue* row, DRGBValue* above, unsigned width, unsigned storedWidth,
            unsigned height)
      : canvas(canvas), row(row), above(above), width(width), storedWidth(storedWidth), height(height) {}

  bool Done() const { return current >= height; }
  bool Partial() const { return column > 0 && !Done(); }

  BrmResult Take(const CachePiece& piece) {
    for (unsigned at = 0; at + kRunSize <= piece.length && !Done(); at += kRunSize) {
      const unsigned char* run = piece.data + at;
      const unsigned count = std::min(static_cast<unsigned>(run[0]), storedWidth - column);
      runs.insert(runs.end(), run, run + kRunSize);
      if (!decoded && !RepeatsAbove()) Decode();
      if (decoded && column < width)
        std::fill_n(row + column, std::min(count, width - column), DRGBValue{run[1], run[2], run[3], run[4]});
      column += count;
      if (column < storedWidth) continue;
      BrmResult result = DrawRow();
      if (result != NO_ERROR) return result;
    }
    return NO_ERROR;
  }

  BrmResult DrawRow() {
    if (!decoded && (current == 0 || runs.size() != aboveRuns.size())) Decode();
    const bool repeated =
        !decoded || std::memcmp(row, above, static_cast<size_t>(width) * sizeof(DRGBValue)) == 0;
    BrmResult result = repeated ? canvas->RepeatScanLine(current, width, above)
                                : canvas->SetHorizontalScanLine(current, 0, width, row);
    if (!repeated) {
      std::swap(row, above);
      runs.swap(aboveRuns);
    }
    runs.clear();
    decoded = false;
    ++current;
    column = 0;
    return result;
  }

 private:
  // Whether the runs taken for this row so far are those the row above began with.
  bool RepeatsAbove() const {
    return current > 0 && runs.size() <= aboveRuns.size() &&
           std::memcmp(runs.data() + runs.size() - kRunSize, aboveRuns.data() + runs.size() - kRunSize,
                       kRunSize) == 0;
  }
  // The row so far is the row above's: from here its runs are decoded over a copy of that row.
  void Decode() {
    std::memcpy(row, above, static_cast<size_t>(width) * sizeof(DRGBValue));
    decoded = true;
  }

  DCanvasCore* canvas;
  DRGBValue* row;
  DRGBValue* above;
  unsigned width;
  unsigned storedWidth;
  unsigned height;
  unsigned current = 0;
  unsigned column = 0;
  // The runs of this row and of the row drawn above it; whether row holds this row's pixels.
  std::vector<unsigned char> runs;
  std::vector<unsigned char> aboveRuns;
  bool decoded = false;
};

}  // namespace

BrmResult DCanvasCore::SaveToCache(ICanvasCacheItem* item) {
  if (item == nullptr) return generalErrInvalidParameter;
  DRect size{0, 0, 0, 0};
  BrmResult result = GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  if (size.width <= 0 || size.height <= 0) return NO_ERROR;
  const unsigned width = static_cast<unsigned>(size.width);
  auto* row = static_cast<DRGBValue*>(std::calloc(width, sizeof(DRGBValue)));
  auto* runs = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * kRunSize));
  if (row == nullptr || runs == nullptr) {
    std::free(row);
    std::free(runs);
    return generalErrMemoryError;
  }
  unsigned count = width;
  for (unsigned y = 0; y < static_cast<unsigned>(size.height) && result == NO_ERROR; ++y) {
    result = GetHorizontalScanLine(y, 0, &count, row);
    if (result != NO_ERROR) break;
    if (count > width) count = width;
    result = item->Write(runs, EncodeRow(row, count, runs));
  }
  std::free(row);
  std::free(runs);
  return result;
}

// The store carries no row length. Its rows are taken to be as wide as the canvas, unless they hold
// exactly as many rows as the canvas of a greater width: then a canvas narrower than the one that saved
// them gets each row cut at its own width.
BrmResult DCanvasCore::LoadFromCache(ICanvasCacheItem* item) {
  if (item == nullptr) return generalErrInvalidParameter;
  DRect size{0, 0, 0, 0};
  BrmResult result = GetCanvasSize(&size);
  if (result != NO_ERROR) return result;
  if (size.width <= 0 || size.height <= 0) return NO_ERROR;
  const unsigned width = static_cast<unsigned>(size.width);
  const unsigned height = static_cast<unsigned>(size.height);
  auto* row = static_cast<DRGBValue*>(std::calloc(width, sizeof(DRGBValue)));
  auto* above = static_cast<DRGBValue*>(std::calloc(width, sizeof(DRGBValue)));
  if (row == nullptr || above == nullptr) {
    std::free(row);
    std::free(above);
    return generalErrMemoryError;
  }
  std::vector<CachePiece> pieces;
  unsigned ask = kFirstPiece;
  for (;;) {
    unsigned char* piece = nullptr;
    unsigned length = ask;
    result = item->Read(&piece, &length);
    if (result != NO_ERROR || length == 0 || piece == nullptr) break;
    if (length > ask) length = ask;
    ask = length;
    pieces.push_back(CachePiece{piece, length});
  }
  const uint64_t total = PixelCount(pieces);
  const uint64_t stored = total % height == 0 ? total / height : 0;
  CacheRows rows(this, row, above, width, stored > width && stored <= 0xFFFFFFFFu ? static_cast<unsigned>(stored) : width,
                 height);
  BrmResult drawn = NO_ERROR;
  for (size_t i = 0; i < pieces.size() && drawn == NO_ERROR && !rows.Done(); ++i) drawn = rows.Take(pieces[i]);
  if (drawn != NO_ERROR) result = drawn;
  if (rows.Partial()) result = rows.DrawRow();
  std::free(row);
  std::free(above);
  return result;
}
