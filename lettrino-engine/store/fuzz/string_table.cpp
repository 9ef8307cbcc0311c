// Reads arbitrary bytes as one string table of a hand-made document: the first byte chooses the
// kind (font table, bookmark names, comment ranges, authors, list names), the rest is the table.
// Every entry is read through the kind's own queries, then an entry is inserted and the first one
// removed in one change, which is undone, redone and flushed. The same bytes are read as the comment
// authors' group of counted names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lettrino-engine/store/strings/CommentAuthors.h"
#include "lettrino-engine/store/strings/DSttbfAtnbkmk.h"
#include "lettrino-engine/store/strings/DSttbfBkmk.h"
#include "lettrino-engine/store/strings/DSttbfRMark.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"

namespace {

// The initializer runs once per process, so every input shares one folder. mkdtemp replaces the
// X's in place, which is why pattern is a local array and not a pointer to a literal; when it
// fails, /tmp itself is used.
const std::string& StringTableFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/string-table-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void SetFuzzName(VString* name, const char* text) { name->SetString(text, static_cast<unsigned>(strlen(text)), VString::kEncodingWindows1252); }

void QueryTable(lettrino::DSttbf* table, uint32_t kind) {
  VString name;
  uint32_t index = 0;
  // The bound is inclusive: the last pass asks for index GetCount(), one past the end, so an empty
  // table still gets one query and the out-of-range path runs for every kind. Results are ignored
  // because a refusal is a valid outcome.
  for (uint32_t i = 0; i <= table->GetCount(); ++i) {
    std::vector<uint8_t> characters, extra;
    table->GetEntry(i, &characters, &extra);
    if (kind == 21) static_cast<lettrino::DSttbfBkmk*>(table)->GetBookmarkName(i, &name);
    if (kind == 51) static_cast<lettrino::DSttbfRMark*>(table)->GetRMarkAuthor(i, &name);
    if (kind == 15) {
      lettrino::wdSmallFFN font;
      static_cast<lettrino::DSttbfffn*>(table)->GetFont(i, &font);
    }
    if (kind == 37) {
      lettrino::wdATNBKMK record;
      static_cast<lettrino::DSttbfAtnbkmk*>(table)->GetAtnbkmk(i, &record);
    }
  }
  // EditTable inserts this same bookmark name, so the second query pass can search for a name that
  // was really added.
  SetFuzzName(&name, "Garamond");
  if (kind == 21) static_cast<lettrino::DSttbfBkmk*>(table)->GetBookmarkIndexByName(name, &index);
  if (kind == 37) static_cast<lettrino::DSttbfAtnbkmk*>(table)->FindTag(1, &index);
}

void EditTable(lettrino::DSttbf* table, uint32_t kind) {
  VString name;
  uint32_t index = 0;
  SetFuzzName(&name, "Garamond");
  if (kind == 15) static_cast<lettrino::DSttbfffn*>(table)->FindFont(&name, &index);
  if (kind == 21) static_cast<lettrino::DSttbfBkmk*>(table)->InsertEntry(1, name, true);
  if (kind == 37) static_cast<lettrino::DSttbfAtnbkmk*>(table)->InsertAtnbkmk(0, lettrino::wdATNBKMK{1, 9, 255}, true);
  if (kind == 51) static_cast<lettrino::DSttbfRMark*>(table)->SetRMarkAuthor(name, &index);
  // Kind 91 has no class of its own and uses the base insert. The first entry passes no data; the
  // second passes two little-endian 16-bit characters, and only when entries carry no extra bytes,
  // so that the 4 bytes are the whole entry.
  if (kind == 91) {
    const uint8_t entry[4] = {'a', 0, 'b', 0};
    table->InsertEntry(0, table->GetExtraSize() + 4u, nullptr, true);
    if (table->GetExtraSize() == 0) table->InsertEntry(0, 4, entry, true);
  }
  // The count is asked again after the removal, so Clear runs both for a table just emptied and
  // for one that was empty all along.
  if (table->GetCount() > 0) table->RemoveEntry(0, true);
  if (table->GetCount() == 0) table->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without this check data[0] would be read from an empty input and size - 1 below would wrap
  // around.
  if (size == 0) return 0;
  static const uint32_t kKinds[] = {15, 21, 37, 51, 91};
  // The remainder maps any byte to a kind: 7 % 5 is 2, which selects kind 37.
  const uint32_t kind = kKinds[data[0] % 5];
  std::vector<std::u16string> commenters;
  lettrino::DecodeCommentAuthors(data + 1, size - 1, &commenters);
  lettrino::test::HandDocument doc(StringTableFolder());
  doc.PutStructure(kind, std::vector<uint8_t>(data + 1, data + size));
  if (doc.Open() != NO_ERROR) return 0;
  lettrino::DSttbfffn fonts;
  lettrino::DSttbfBkmk bookmarks;
  lettrino::DSttbfAtnbkmk ranges;
  lettrino::DSttbfRMark authors;
  lettrino::DSttbf listNames;
  lettrino::DSttbf* table = kind == 15 ? static_cast<lettrino::DSttbf*>(&fonts)
                            : kind == 21 ? static_cast<lettrino::DSttbf*>(&bookmarks)
                            : kind == 37 ? static_cast<lettrino::DSttbf*>(&ranges)
                            : kind == 51 ? static_cast<lettrino::DSttbf*>(&authors)
                                         : &listNames;
  doc.AddObject(table);
  const BrmResult loaded = kind == 15 ? fonts.Load(doc.Params()) : table->Load(doc.Params(), kind);
  if (loaded == NO_ERROR) {
    QueryTable(table, kind);
    // A failed Start skips only the edits; End, the second query pass, Undo, Redo and Flush still
    // run.
    if (doc.Start() == NO_ERROR) EditTable(table, kind);
    doc.End();
    QueryTable(table, kind);
    doc.Undo();
    doc.Redo();
    doc.Flush();
  }
  // Both unloads stand outside the branch, so they also run after a failed Load, the table before
  // the document state.
  table->UnLoad(true);
  doc.State()->UnLoad(true);
  return 0;
}
