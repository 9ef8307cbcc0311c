// Opens arbitrary bytes as a document through the C interface, lays its first view out and draws
// it, and closes it. Every input must give result codes, never a crash or a hang, and the working
// folder must be empty after the close.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"

namespace {

// Bounds the layout of one input, so a document that keeps asking for another chunk still ends.
constexpr int kChunkLimit = 2000;
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 120;

std::string MakeFolder(const char* leaf) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf + ".XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer that ends
  // in a zero. A failure gives an empty string.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// Makes one UTF-16 unit from each byte, which is right for ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// The pointer is valid only while the string lives unchanged, so callers keep the wide string in a
// named variable.
const uint16_t* U16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

bool FolderEmpty(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return true;  // never made: nothing left in it
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(dir);
  return empty;
}

// Built once and shared by all inputs, so each run must leave the engine closed for the next. If a
// folder or the engine cannot be made, file stays null and every input is skipped.
struct Instance {
  Instance() {
    scratch = MakeFolder("ltn_open_layout");
    base = MakeFolder("ltn_open_layout_work");
    if (scratch.empty() || base.empty()) return;
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    baseWide = Wide(base);
    if (ltn_get_file_instance(nullptr, U16(baseWide), &file) != 0) file = nullptr;
  }
  std::string scratch;
  std::string base;
  std::u16string baseWide;
  ltn_file* file = nullptr;
};

Instance& TheInstance() {
  static Instance instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Instance& instance = TheInstance();
  if (instance.file == nullptr) return 0;
  const std::string path = instance.scratch + "/input.doc";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  const std::u16string widePath = Wide(path);
  const std::u16string password = u"password";
  ltn_result result = ltn_file_open_file(instance.file, U16(widePath), U16(password), nullptr, nullptr);
  ltn_pagination* pagination = nullptr;
  ltn_pagination_settings settings{};
  settings.width = kWidth;
  // 31 is the sum of 1, 2, 4, 8 and 16, so the five lowest mode bits are set in one pagination.
  settings.viewModeMask = 31;
  settings.height = kHeight;
  settings.textWidth = kWidth - 10;
  settings.margin = 2;
  settings.dpi = 72;
  // Skipped when the open failed, which leaves pagination null and the settings unused.
  if (result == 0) result = ltn_file_initialize_word_wrap_pagination(instance.file, &settings, 0, &pagination);
  uint32_t progress = 0;
  // Stops at the first non-zero result, which may be an error or the code for a complete layout.
  for (int chunk = 0; result == 0 && chunk < kChunkLimit; ++chunk)
    result = ltn_pagination_process_chunk(pagination, &progress);
  // Drawing is tried whenever a pagination exists, even if its layout ended early or with an
  // error, so partly laid out views are drawn too.
  if (pagination != nullptr) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    ltn_pagination_render(pagination, LTN_VIEW_MODE_MAIN, 0, 0, pixels.data(), kWidth, kHeight, nullptr);
  }
  // The pagination is released before its document is closed. Both calls also run after a failed
  // open, so that whatever it left in the working folder is cleared before the test below.
  ltn_release_pagination(&pagination);
  ltn_file_close_file(instance.file);
  unlink(path.c_str());
  // The abort turns a leftover file into a crash that the fuzzer reports with its input.
  if (!FolderEmpty(instance.base + "/Lettrino")) abort();
  return 0;
}
