// Takes arbitrary bytes as the saved state of a suspended document whose stream copies and change
// logs lie in a private folder, and opens its working files with each preference (reopen, recover,
// abandon), the document file unchanged or changed: every input must give result codes, never a
// crash or a hang, and once the document is closed and purged the folder must hold nothing but the
// leak files an abandonment kept.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DocLeakFile.h"
#include "lettrino-engine/doc/DocOpenDecision.h"
#include "lettrino-engine/doc/DocStreamCopies.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace {

using lettrino::DocIdentity;
using lettrino::DocStreamCopies;

constexpr uint32_t kCheck = 0x1234;

std::string MakeFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/word_saved_state.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

bool AddStream(DHandleStruct* root, const char* name, size_t size, const std::string& scratch) {
  std::vector<uint8_t> data(size);
  for (size_t k = 0; k < size; ++k) data[k] = static_cast<uint8_t>(k * 11 + 3);
  VFile content;
  if (content.Init(scratch.c_str()) != NO_ERROR || content.Create() != NO_ERROR ||
      content.Open(VFile::kReadWrite) != NO_ERROR ||
      content.Write(static_cast<unsigned>(size), data.data(), nullptr) != NO_ERROR) {
    return false;
  }
  content.Seek(0u);
  bool added = OleCreateStream(root, name, &content) == NO_ERROR;
  content.Close();
  content.Destroy();
  return added;
}

// A small compound file with the three streams of a word document, open for reading.
DHandleStruct* MakeDocument() {
  static VFile file;
  const std::string folder = MakeFolder();
  if (folder.empty()) return nullptr;
  const std::string path = folder + "/document.doc";
  DHandleStruct* root = nullptr;
  if (file.Init(path.c_str()) != NO_ERROR || file.Create() != NO_ERROR || file.Open(VFile::kReadWrite) != NO_ERROR ||
      OleCreateDocFile(&file, &root) != NO_ERROR) {
    return nullptr;
  }
  const std::string scratch = path + ".content";
  if (!AddStream(root, "WordDocument", 3000, scratch) || !AddStream(root, "1Table", 700, scratch) ||
      !AddStream(root, "Data", 100, scratch)) {
    return nullptr;
  }
  return root;
}

struct Steps : lettrino::IDocWorkingFileSteps {
  IPlatformExtender* extender;
  DHandleStruct* root;
  DocIdentity* identity;
  DocStreamCopies copies;

  BrmResult FlattenStreams() override {
    return lettrino::FlattenDocStreams(extender, identity->idText, root, 1, true, nullptr, &copies);
  }
  BrmResult UnsuspendStreams() override { return lettrino::UnsuspendDocStreams(extender, identity->idText, &copies); }
  // Recovering the edits rebuilds the model, which this target has none of.
  BrmResult RecoverFromDataError(uint32_t* openFlags) override {
    (void)openFlags;
    return generalErrNotImplemented;
  }
  BrmResult PurgeTempFiles(bool keep) override { return lettrino::PurgeTempFiles(extender, identity->idText, keep); }
};

// Removes the leak files; true when nothing else is left in the folder.
bool OnlyLeaksLeft(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool clean = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name.compare(0, 14, "RecoveredData_") == 0) {
      unlink((folder + "/" + name).c_str());
    } else {
      clean = false;
    }
  }
  closedir(dir);
  return clean;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  VFile file;
  if (file.Init(path.c_str()) != NO_ERROR || file.Create() != NO_ERROR || file.Open(VFile::kReadWrite) != NO_ERROR) {
    return;
  }
  file.Write(static_cast<unsigned>(size), data, nullptr);
  file.Close();
}

void OpenSuspended(lettrino::test::FakeExtender* extender, DHandleStruct* root, const uint8_t* data, size_t size,
                   uint32_t preference, bool changed) {
  DocIdentity identity{"1", kCheck};
  Steps steps{};
  steps.extender = extender;
  steps.root = root;
  steps.identity = &identity;
  // The suspension left the stream copies, the change logs and the saved state under id 1.
  if (steps.FlattenStreams() != NO_ERROR) return;
  lettrino::CloseDocStreams(extender, &steps.copies, false);
  const uint8_t one = 1;
  WriteFile(extender->PathOf("1GChange.brm"), &one, 1);
  WriteFile(extender->PathOf("1PTChange.brm"), &one, 1);
  WriteFile(extender->PathOf("1SavedState.brm"), data, size);

  bool present = false;
  lettrino::AreRequiredTempFilesPresent(extender, "1", &present);
  uint16_t state = 0;
  uint32_t change = 0;
  lettrino::GetSavedStateDirect(extender, "1", &state, &change);
  uint32_t resume = 0;
  uint32_t flags = 0x2 | preference;
  bool fresh = false;
  lettrino::OpenDocWorkingFiles(extender, &steps, changed ? kCheck + 1 : kCheck, &identity, &resume, &flags, &fresh);
  lettrino::CloseDocStreams(extender, &steps.copies, true);
  lettrino::PurgeTempFiles(extender, identity.idText, false);
  lettrino::PurgeTempFiles(extender, "1", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = MakeFolder();
  static lettrino::test::FakeExtender* extender =
      folder.empty() ? nullptr : new lettrino::test::FakeExtender(folder);
  static DHandleStruct* root = folder.empty() ? nullptr : MakeDocument();
  if (extender == nullptr || root == nullptr || size > 4096) return 0;
  for (uint32_t preference : {0u, lettrino::kDocOpenPreferRecover, lettrino::kDocOpenPreferAbandon}) {
    for (bool changed : {false, true}) {
      OpenSuspended(extender, root, data, size, preference, changed);
      if (!OnlyLeaksLeft(folder)) abort();
    }
  }
  return 0;
}
