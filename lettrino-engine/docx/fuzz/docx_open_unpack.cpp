// Recognises arbitrary bytes as a word-processing package and, when they are one, opens and unpacks it
// into working files. Every input must give a result code, never a crash, a hang or a write outside
// the working folder; the working files are removed after each input.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"

namespace {

std::string MakeFolder(const char* leaf) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + leaf + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

const std::string& InputFolder() {
  static const std::string folder = MakeFolder("docx_open_unpack");
  return folder;
}

const std::string& WorkingFolder() {
  static const std::string folder = MakeFolder("docx_open_unpack_work");
  return folder;
}

void EmptyWorkingFolder() {
  DIR* dir = opendir(WorkingFolder().c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") unlink((WorkingFolder() + "/" + name).c_str());
  }
  closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (InputFolder().empty() || WorkingFolder().empty()) return 0;
  const std::string path = InputFolder() + "/input.docx";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  VFile file;
  if (file.Init(path.c_str()) != NO_ERROR) return 0;
  if (lettrino::DXmlWordModel::RecognizeWordXMLFile(&file) == NO_ERROR) {
    lettrino::test::FakeExtender extender(WorkingFolder());
    lettrino::DXmlWordModel model(&extender);
    uint32_t flags = 0;
    if (model.OpenModelSpecificFile(&file, &flags, nullptr) == NO_ERROR) model.OpenWorkingFiles();
  }
  EmptyWorkingFolder();
  unlink(path.c_str());
  return 0;
}
