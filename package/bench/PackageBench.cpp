// Tokenizer throughput on a large worksheet, listing and reading every entry of the largest packages
// of the shared corpus, and inflating the corpus's largest deflated entry through the inflating
// stream beside unzip extracting the same entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "package/xml/DXMLTokenizer.h"
#include "package/zip/Unzip.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/TestSupport.h"

namespace {

// A worksheet of 60,000 rows of five cells, as a spreadsheet program writes it.
const std::string& LargeSheet() {
  // Built on the first call and kept, so later runs of the benchmark reuse the same text and
  // building it never falls inside the timed loop.
  static const std::string sheet = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1:E60000\"/><sheetData>";
    for (int row = 1; row <= 60000; ++row) {
      std::string r = std::to_string(row);
      s += "<row r=\"" + r + "\" spans=\"1:5\">";
      s += "<c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(row % 97) + "</v></c>";
      // std::to_string writes six decimals, so row 2 holds 6.500000 here and 13.000000 as the
      // stored result of the formula in column D, which is twice this cell.
      s += "<c r=\"B" + r + "\"><v>" + std::to_string(row * 3.25) + "</v></c>";
      s += "<c r=\"C" + r + "\" s=\"1\"><v>" + std::to_string(40000 + row % 365) + "</v></c>";
      s += "<c r=\"D" + r + "\"><f>B" + r + "*2</f><v>" + std::to_string(row * 6.5) + "</v></c>";
      // The &amp; gives the tokenizer an entity reference to deal with in every row.
      s += "<c r=\"E" + r + "\" t=\"inlineStr\"><is><t>row &amp; text " + r + "</t></is></c>";
      s += "</row>";
    }
    s += "</sheetData></worksheet>";
    return s;
  }();
  return sheet;
}

// A read cursor over a string it does not own; the string must outlive the tokenizer's use of it.
struct Source {
  const std::string* data;
  size_t position;
};

// Gives the tokenizer at most maximum bytes per call and moves the cursor on. At the end of the
// text it still returns 0 and reports a count of 0, which is how the end shows.
unsigned ReadSource(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* source = static_cast<Source*>(context);
  size_t n = std::min<size_t>(maximum, source->data->size() - source->position);
  memcpy(buffer, source->data->data() + source->position, n);
  source->position += n;
  *count = static_cast<unsigned>(n);
  return 0;
}

void BM_TokenizeLargeSheet(benchmark::State& state) {
  const std::string& sheet = LargeSheet();
  DXMLTokenizer tokenizer;
  size_t items = 0;
  for (auto _ : state) {
    // Each pass needs a new cursor, since the previous one has been read to wherever parsing
    // stopped. The tokenizer object itself is reused through Reset.
    Source source{&sheet, 0};
    tokenizer.Reset(ReadSource, &source);
    DXMLTokenizerItem item;
    while (tokenizer.ParseItem(&item) == 0) ++items;
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sheet.size()));
  // items adds up over all passes, so it is divided by the iterations to give the count for one
  // sheet.
  state.counters["items"] = benchmark::Counter(static_cast<double>(items) / state.iterations());
}
BENCHMARK(BM_TokenizeLargeSheet)->Unit(benchmark::kMillisecond);

std::vector<std::string> LargestPackages() {
  auto files = officina::test::CorpusFiles({".xlsx", ".docx", ".pptx"});
  std::vector<std::pair<off_t, std::string>> sized;
  for (const auto& f : files) {
    struct stat st;
    if (stat(f.c_str(), &st) == 0) sized.emplace_back(st.st_size, f);
  }
  // Sorting through reverse iterators puts the largest size first; files of equal size are ordered
  // by path, descending.
  std::sort(sized.rbegin(), sized.rend());
  std::vector<std::string> out;
  for (size_t i = 0; i < sized.size() && i < 5; ++i) out.push_back(sized[i].second);
  return out;
}

void BM_ReadLargestPackages(benchmark::State& state) {
  const auto packages = LargestPackages();
  if (packages.empty()) {
    state.SkipWithError("corpus folder absent");
    return;
  }
  // Allocated once before timing. Entries larger than this are read in several pieces, and the
  // contents are thrown away.
  std::vector<char> buffer(65536);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& path : packages) {
      BrmZip::unzFile u = BrmZip::unzOpen2(path.c_str(), nullptr);
      if (u == nullptr) continue;
      BrmZip::unzEnableOptimizedFileLookup(u);
      for (int step = BrmZip::unzGoToFirstFile(u); step == BrmZip::kZipOk; step = BrmZip::unzGoToNextFile(u)) {
        // An entry that cannot be opened is passed over: continue still runs the loop's step to
        // the next entry.
        if (BrmZip::unzOpenCurrentFile(u) != BrmZip::kZipOk) continue;
        int n;
        while ((n = BrmZip::unzReadCurrentFile(u, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) bytes += n;
        BrmZip::unzCloseCurrentFile(u);
      }
      BrmZip::unzClose(u);
    }
  }
  // bytes already covers every iteration, so unlike in the other benchmarks it is not multiplied
  // by their number.
  state.SetBytesProcessed(bytes);
  state.counters["packages"] = static_cast<double>(packages.size());
}
BENCHMARK(BM_ReadLargestPackages)->Unit(benchmark::kMillisecond);

// The largest deflated entry of the corpus packages and where its compressed bytes lie.
struct DeflatedEntry {
  std::string package;
  std::string name;
  // Counted from the start of the package file, so the compressed bytes end at offset +
  // compressed.
  unsigned offset = 0;
  unsigned compressed = 0;
  unsigned size = 0;
};

const DeflatedEntry& LargestDeflatedEntry() {
  static const DeflatedEntry largest = [] {
    DeflatedEntry best;
    for (const auto& path : officina::test::CorpusFiles({".xlsx", ".xlsm", ".docx", ".docm", ".pptx", ".dotx"})) {
      BrmZip::unzFile u = BrmZip::unzOpen2(path.c_str(), nullptr);
      if (u == nullptr) continue;
      for (int step = BrmZip::unzGoToFirstFile(u); step == BrmZip::kZipOk; step = BrmZip::unzGoToNextFile(u)) {
        BrmZip::unz_file_info info;
        // Zero-filled and passed with one byte less than its size, so the name stays terminated
        // even when it fills the buffer.
        char name[BrmZip::kMaxLookupName] = {};
        unsigned local = 0, header = 0;
        // Method 8 is deflate and flag bit 0 marks an encrypted entry. The size test comes before
        // the offset lookup, so that lookup is made only for an entry larger than the best so far;
        // on equal sizes the earlier one stays.
        if (BrmZip::unzGetCurrentFileInfo(u, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != BrmZip::kZipOk ||
            info.compression_method != 8 || (info.flag & 1) != 0 || info.uncompressed_size <= best.size ||
            BrmZip::unzGetCurrentFileOffsetInfo(u, &local, &header, &info) != BrmZip::kZipOk) {
          continue;
        }
        best = {path, name, local + header, static_cast<unsigned>(info.compressed_size),
                static_cast<unsigned>(info.uncompressed_size)};
      }
      BrmZip::unzClose(u);
    }
    return best;
  }();
  return largest;
}

void BM_InflateLargestEntry(benchmark::State& state) {
  const DeflatedEntry& entry = LargestDeflatedEntry();
  VFile file;
  // The file is opened once, outside the timing; the window and the inflating stream are set up
  // again for each pass because each pass starts from the first compressed byte.
  if (entry.package.empty() || file.Init(entry.package.c_str()) != NO_ERROR || file.Open(VFile::kReadOnly) != NO_ERROR) {
    state.SkipWithError("corpus folder absent");
    return;
  }
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    VFileStream window;
    VZlibStream z;
    // The window is given by its start and end offsets, not by a start and a length.
    window.InitReadOnly(&file, entry.offset, entry.offset + entry.compressed, false);
    z.InitNoHeader(&window, entry.size);
    size_t total = 0;
    unsigned got = 0;
    // A full buffer may mean more data, and a short one ends the entry. An entry of exactly 65536
    // bytes takes a second read, and whether that gives nothing or an error, total is already
    // complete.
    do {
      if (z.Read(static_cast<unsigned>(buffer.size()), buffer.data(), &got) != NO_ERROR) break;
      total += got;
    } while (got == buffer.size());
    // Also catches the break on a read error, which would otherwise pass as a very fast run.
    if (total != entry.size) state.SkipWithError("the entry did not inflate whole");
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * entry.size);
  state.counters["entry_bytes"] = entry.size;
}
BENCHMARK(BM_InflateLargestEntry)->Unit(benchmark::kMillisecond);

// The same entry as unzip -p extracts it (the process's start included, as a caller would pay it).
void BM_UnzipLargestEntry(benchmark::State& state) {
  const DeflatedEntry& entry = LargestDeflatedEntry();
  if (entry.package.empty()) {
    state.SkipWithError("corpus folder absent");
    return;
  }
  std::string pattern;
  // unzip reads the entry name as a wildcard pattern, so each special character is wrapped in a
  // class of its own: [Content_Types].xml becomes [[]Content_Types[]].xml.
  for (char c : entry.name) pattern += std::strchr("[]*?\\", c) ? std::string("[") + c + "]" : std::string(1, c);
  for (auto _ : state) {
    std::string out;
    // The -- keeps a path that begins with a dash from being read as an option. The size is
    // checked too, so an extraction that comes out short is not timed as a whole one.
    if (officina::test::RunCommand({"/usr/bin/unzip", "-p", "--", entry.package, pattern}, &out) != 0 || out.size() != entry.size)
      state.SkipWithError("unzip failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Counts inflated bytes, as the inflating benchmark does, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * entry.size);
  state.counters["entry_bytes"] = entry.size;
}
BENCHMARK(BM_UnzipLargestEntry)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
