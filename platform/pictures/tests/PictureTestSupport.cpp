/*
 * Draws pictures onto test canvases, reads the pixels back as bytes and measures how far they lie
 * from ImageMagick's decode of the same files. A comparison goes from ReadBytes through Draw to
 * the canvas's Rgb, while MagickDecode supplies the expected bytes, and Compare takes both.
 * MagickDecode runs the program that MagickProgram finds, so a caller checks first that its path
 * is not empty.
 */
#include "platform/pictures/tests/PictureTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "testsupport/OracleCache.h"

namespace officina::picturetest {

TestCanvas::TestCanvas(int w, int h, DRGBValue fill) : width(w), height(h) {
  canvas = new DCanvasOrlaCairo();
  EXPECT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, w, h}, 32, &fonts), NO_ERROR);
  // At least one pixel, and a negative width never turns into a huge size_t.
  std::vector<DRGBValue> row(static_cast<size_t>(w > 0 ? w : 1), fill);
  for (int y = 0; y < h; ++y) canvas->SetHorizontalScanLine(y, 0, w, row.data());
}

// The body runs before the fonts member is destroyed, so the font manager given to InitCanvas
// outlives this release.
TestCanvas::~TestCanvas() { canvas->ReleaseCanvas(); }

DRGBValue TestCanvas::At(int x, int y) const {
  DRGBValue v = {};
  unsigned count = 1;
  canvas->GetHorizontalScanLine(y, x, &count, &v);
  return v;
}

// The flag byte is dropped: pixel (x, y) starts at (y * width + x) * 3, so 13 x 7 pixels give 273
// bytes.
std::vector<uint8_t> TestCanvas::Rgb() const {
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
  std::vector<DRGBValue> row(static_cast<size_t>(width));
  uint8_t* to = out.data();
  for (int y = 0; y < height; ++y) {
    // Set again for each row, because the call takes it by pointer.
    unsigned count = width;
    canvas->GetHorizontalScanLine(y, 0, &count, row.data());
    for (const DRGBValue* p = row.data(); p != row.data() + row.size(); ++p) {
      *to++ = p->red;
      *to++ = p->green;
      *to++ = p->blue;
    }
  }
  return out;
}

// Whole files in one read: the oracle's answers run to megabytes.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bytes->resize(size > 0 ? size_t(size) : 0);
  // An empty file succeeds with no bytes, while a failed ftell gives -1 and so false.
  const bool ok = size >= 0 && std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  std::fclose(file);
  return ok;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadWhole(path, &bytes)) << path;
  return bytes;
}

// Only the pointers are stored, so the stream and the rectangle must outlive the request.
DGraphicParams Request(IBrmStream* stream, DRect* destination) {
  DGraphicParams params = {};
  params.stream = stream;
  params.destRect = destination;
  return params;
}

// The whole drawing is one call, so afterwards the stream must be back at its single reference and
// no state may remain.
BrmResult Draw(RenderFn render, const std::vector<uint8_t>& bytes, TestCanvas* canvas, DRect destination) {
  test::MemoryStream stream(bytes);
  DGraphicParams params = Request(&stream, &destination);
  BrmResult result = render(&params, canvas->get());
  EXPECT_EQ(stream.refs, 1) << "a reference to the stream was kept";
  EXPECT_EQ(params.state, nullptr);
  return result;
}

std::string MagickProgram() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin";
  for (const char* name : {"convert-im6.q16", "convert"}) {
    size_t start = 0;
    // With <= an empty last entry of PATH still gets its turn; start then passes the size and the
    // loop ends.
    while (start <= folders.size()) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      const std::string program = folders.substr(start, end - start) + "/" + name;
      std::string out;
      // A stand-in that only prints a notice is not taken for the real program.
      if (::access(program.c_str(), X_OK) == 0 && test::RunCommand({program, "-version"}, &out) == 0 &&
          out.rfind("Version: ImageMagick", 0) == 0)
        return program;
      start = end + 1;
    }
  }
  return "";
}

bool MagickDecode(const std::vector<MagickJob>& jobs, std::vector<std::vector<uint8_t>>* rgb) {
  std::vector<std::string> args = {test::kOracleOutputFolder, MagickProgram()};
  for (const MagickJob& job : jobs) {
    args.push_back(job.file);
    // Each job adds two arguments, the file and its form: "cmyk" before any size, "58x84!" for a
    // shrink, "+26x14!" for an enlargement, "-" for its own size.
    args.push_back(job.cmyk ? "cmyk" : job.width > 0 ? std::string(job.enlarge ? "+" : "") + std::to_string(job.width) + "x" +
                                       std::to_string(job.height) + "!"
                                 : "-");
  }
  const std::string folder =
      test::RunPythonCachedFolder(test::SourceDir() + "/platform/pictures/tests/magick_rows.py", args);
  if (folder.empty()) return false;
  rgb->clear();
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(folder + "/" + std::to_string(i) + ".rgb", &bytes)) return false;
    rgb->push_back(std::move(bytes));
  }
  return true;
}

Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Difference d;
  if (a.size() != b.size() || a.empty()) {
    // Above the 255 two bytes can differ by, so unequal or empty buffers fail every bound below
    // 256.
    d.largest = 256;
    d.rmse = 256;
    return d;
  }
  double sum = 0;
  const uint8_t* pa = a.data();
  const uint8_t* pb = b.data();
  for (size_t i = 0, n = a.size(); i < n; ++i) {
    const int diff = std::abs(int(pa[i]) - int(pb[i]));
    if (diff > d.largest) d.largest = diff;
    sum += double(diff * diff);
  }
  // The mean is over channels, not pixels: differences of 3, 0 and 0 give sqrt(9 / 3), about 1.73.
  d.rmse = std::sqrt(sum / double(a.size()));
  return d;
}

}  // namespace officina::picturetest
