// Recognises arbitrary bytes written to a file (once named .bin, once .txt). Every input must give a
// result code and a format, never a crash or a hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/action/FileRecognition.h"
#include "platform/core/VFile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/ltn_recognize.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Folder().empty()) return 0;
  for (const char* name : {"/input.bin", "/input.txt"}) {
    const std::string path = Folder() + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
    VFile file;
    if (file.Init(path.c_str()) != NO_ERROR) return 0;
    ltn_file_format_type format = LTN_FORMAT_NOT_RECOGNIZED;
    LineEndingType ending = static_cast<LineEndingType>(0);
    lettrino::RecognizeFile(&file, &format, &ending);
    if (format > LTN_FORMAT_OOXML_PROTECTED || ending > kLineEndingCrLf) abort();
    unlink(path.c_str());
  }
  return 0;
}
