// Takes arbitrary bytes as one working file of a document whose session ended in the middle of its
// edits, and recovers it: the first byte chooses the file (a stream copy, the change log, a store
// object's change file, the saved state), the rest is its content. The document is a small fixture
// edited and suspended once at start, its state then set back to open as a killed session leaves it.
// Every input must give result codes, never a crash or a hang, and closing must leave the folder empty.
#include <dirent.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace {

using lettrino::test::FakeExtender;

std::string MakeFolder(const char* what) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + what + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t block[4096];
  for (size_t got = 0; (got = fread(block, 1, sizeof block, f)) > 0;) bytes->insert(bytes->end(), block, block + got);
  fclose(f);
  return true;
}

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && written;
}

// The edited, killed session: its folders, signature and working files' contents.
struct Session {
  std::string document, work;
  ltn_file_signature signature{};
  std::map<std::string, std::vector<uint8_t>> files;
  bool ready = false;
};

const Session& TheSession() {
  static const Session session = [] {
    Session s;
    const std::string source = std::string(__FILE__);
    const std::string fixture = source.substr(0, source.rfind('/')) + "/../tests/fixtures/plain.doc";
    const std::string folder = MakeFolder("doc_recovery_doc");
    s.work = MakeFolder("doc_recovery");
    std::vector<uint8_t> bytes;
    if (folder.empty() || s.work.empty() || !ReadWhole(fixture, &bytes)) return s;
    s.document = folder + "/doc.doc";
    if (!WriteWhole(s.document, bytes.data(), bytes.size())) return s;
    FakeExtender extender(s.work);
    VFile file;
    file.Init(s.document.c_str());
    lettrino::DWordModel model;
    unsigned flags = 0;
    if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) return s;
    // Three words typed, each a change of its own.
    VString word;
    if (word.Copy("typed ", VString::kEncodingWindows1252) != NO_ERROR) return s;
    for (int k = 0; k < 3; ++k) {
      lettrino::DSelection document{0, 0}, story{0, 0};
      if (model.SetDataDomain(lettrino::kDomainMain) != NO_ERROR ||
          model.StartLinkedChange(lettrino::kChangeText, true) != NO_ERROR ||
          model.EditText(&document, &story, &word, model.GetDataChangeMessage(), 0) != NO_ERROR ||
          model.EndLinkedChange() != NO_ERROR) {
        return s;
      }
    }
    model.GetFileSignature(&s.signature);
    char id[16];
    snprintf(id, sizeof id, "%u", s.signature.id);
    if (model.SuspendFile(nullptr) != NO_ERROR) return s;
    if (lettrino::SetSavedStateDirect(&extender, id, lettrino::DWordState::kStateOpen) != NO_ERROR) return s;
    for (const std::string& name : Names(s.work)) {
      if (!ReadWhole(s.work + "/" + name, &s.files[name])) return s;
    }
    s.ready = !s.files.empty();
    return s;
  }();
  return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Session& session = TheSession();
  if (!session.ready || size == 0 || size > (1u << 20)) return 0;
  // The session's files as it left them, one of them replaced by the input.
  size_t chosen = data[0] % session.files.size();
  for (const auto& [name, bytes] : session.files) {
    const bool replaced = chosen-- == 0;
    const uint8_t* content = replaced ? data + 1 : bytes.data();
    if (!WriteWhole(session.work + "/" + name, content, replaced ? size - 1 : bytes.size())) return 0;
  }
  {
    FakeExtender extender(session.work);
    VFile file;
    file.Init(session.document.c_str());
    lettrino::DWordModel model;
    bool fresh = false, needsSave = false;
    const BrmResult rc = model.UnsuspendFile(&file, &extender, session.signature, nullptr, LTN_RECOVERY_RECOVER_EDITS,
                                             nullptr, &fresh, &needsSave);
    if (rc == NO_ERROR) model.CloseFile();
    // Whatever the session's own files became (a fresh open leaves them), they are discarded.
    model.CloseSuspendedFile(&extender, session.signature, false);
  }
  if (!Names(session.work).empty()) abort();
  return 0;
}
