// Reads arbitrary bytes as a document's bookmarks: two bytes give the removal's start and length,
// then three parts each behind a 16-bit length: the first-position plex, the last-position plex and
// the name table (the rest). The manager is loaded, every bookmark read, text removed, a bookmark
// added, one renamed and one removed, text typed, and all of it undone, redone and flushed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"

namespace {

const std::string& BookmarkFuzzFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/bookmark-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// The next part behind its 16-bit length (what is left when the length runs past the end).
std::vector<uint8_t> TakePart(const uint8_t** data, size_t* size) {
  if (*size < 2) return {};
  size_t length = (*data)[0] | ((*data)[1] << 8);
  *data += 2;
  *size -= 2;
  if (length > *size) length = *size;
  std::vector<uint8_t> part(*data, *data + length);
  *data += length;
  *size -= length;
  return part;
}

void SetBookmarkRecord(lettrino::DGenericChange* log, bool insert, uint32_t a, uint32_t b) {
  log->ClearCurrentChange();
  if (insert) log->AddText(lettrino::DGenericChange::kNoTextbox, a, b);
  else log->RemoveText(lettrino::DGenericChange::kNoTextbox, a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t a = data[0];
  const uint32_t b = a + data[1] % 64;
  data += 2;
  size -= 2;
  const std::vector<uint8_t> firsts = TakePart(&data, &size);
  const std::vector<uint8_t> lasts = TakePart(&data, &size);
  const std::vector<uint8_t> names(data, data + size);
  lettrino::test::HandDocument doc(BookmarkFuzzFolder());
  doc.SetStory(3, 400);
  doc.PutStructure(22, firsts);
  doc.PutStructure(23, lasts);
  doc.PutStructure(21, names);
  if (doc.Open() != NO_ERROR) return 0;
  lettrino::DBkmkMgr manager;
  if (manager.Load(doc.Params(), nullptr) == NO_ERROR) {
    doc.AddObject(&manager);
    for (uint32_t i = 0; i <= manager.GetCount(); ++i) {
      uint32_t first = 0, last = 0;
      VString name;
      manager.GetBookmarkRange(i, &first, &last);
      manager.GetBookmarkName(i, &name);
    }
    VString name;
    name.SetString("fuzz", 4, VString::kEncodingWindows1252);
    lettrino::DGenericChange* log = doc.Changes();
    SetBookmarkRecord(log, false, a, b);
    if (doc.Start() == NO_ERROR) manager.RemoveText(a, b);
    doc.End();
    log->ClearCurrentChange();
    if (doc.Start() == NO_ERROR) {
      manager.AddBookmark(a / 2, a, name);
      manager.RenameBookmark(0, name);
      manager.RemoveBookmark(manager.GetCount() / 2);
    }
    doc.End();
    SetBookmarkRecord(log, true, a, 3);
    if (doc.Start() == NO_ERROR) manager.AddText(a, 3);
    doc.End();
    doc.Undo();
    log->ClearCurrentChange();
    doc.Undo();
    SetBookmarkRecord(log, false, a, b);
    doc.Undo();
    doc.Redo();
    doc.Flush();
  }
  manager.UnLoad(true);
  doc.State()->UnLoad(true);
  return 0;
}
