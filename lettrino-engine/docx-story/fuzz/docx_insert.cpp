// Typing into a main document part made of the input: the bytes up to the first NUL are the part, the
// bytes after it an edit script. Each step is a two-byte position (taken modulo the story's length), a
// kind byte and, for text, a count byte and the characters: letters, tabs, line and page breaks,
// paragraph marks and raw UTF-16 units (astral pairs and lone halves among them). After every step the
// edited part must be what a fresh scan of its bytes makes of it (paragraph ranges, entries, byte cache
// offsets, text) when its tags nest; at the end, undoing every step gives back the part's original bytes.
// A mismatch aborts; a refused step or damaged XML stops the script.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlMainDocPart.h"
#include "lettrino-engine/docx-story/tests/support/StoryScanObjects.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "testsupport/ScratchFolder.h"

namespace {

const std::string& InsertFuzzFolder() {
  static const std::string folder = officina::test::MakeScratchFolder("docx_insert");
  return folder;
}

// Steps of one input at most, and characters of one text step.
constexpr size_t kMaxSteps = 24;
constexpr uint32_t kMaxUnits = 12;

// A main document part over a working file, with the objects its scan fills.
struct InsertFuzzStory {
  lettrino::test::FakeExtender extender{InsertFuzzFolder()};
  lettrino::DataLoadParams load;
  lettrino::XmlDataLoadParams params;
  story_support::WorkingFile partFile;
  story_support::ScanObjects scan;
  lettrino::DLvc& lvc = scan.lvc;
  lettrino::DXmlByteCache& byteCache = scan.byteCache;
  lettrino::DXmlMainDocPart part;
  bool ready = false;

  explicit InsertFuzzStory(const std::string& xml) : partFile(xml.data(), xml.size()) {
    load.extender = &extender;
    load.workingFilePrefix = "8";
    params.dataLoadParams = &load;
    params.lvc = &lvc;
    params.partStream = &partFile.stream;
    if (!partFile.ready || scan.Load(&load) != NO_ERROR || part.Load(&params, 1, &byteCache, nullptr) != NO_ERROR) return;
    bool finished = false;
    ready = part.ParseFile(&scan.objects, &finished) == NO_ERROR;
  }
  ~InsertFuzzStory() { part.UnLoad(true); }
  std::string Bytes() {
    if (part.Flush() != NO_ERROR) abort();
    unsigned size = 0, got = 0;
    partFile.stream.GetSize(&size);
    std::string out(size, '\0');
    if (size > 0 && partFile.file.ReadAt(0, size, &out[0], &got) != NO_ERROR) abort();
    out.resize(got);
    return out;
  }
  uint32_t Length() {
    uint32_t first = 0, end = 0;
    const uint32_t count = lvc.GetCount();
    if (count == 0 || lvc.GetRangeByIndex(count - 1, &first, &end, nullptr) != NO_ERROR) return 0;
    return end;
  }
  std::vector<uint16_t> Text() {
    std::vector<uint16_t> text;
    part.ClearCache();
    if (part.GetText(0, Length(), &text) != NO_ERROR) abort();
    return text;
  }
};

// The edited story against a fresh scan of its bytes; any difference aborts.
void CheckAgainstFreshScan(InsertFuzzStory* story) {
  InsertFuzzStory fresh(story->Bytes());
  if (!fresh.ready || fresh.lvc.GetCount() != story->lvc.GetCount()) abort();
  if (fresh.byteCache.GetCount() != story->byteCache.GetCount()) abort();
  for (uint32_t i = 0; i < fresh.lvc.GetCount(); ++i) {
    uint32_t first[2] = {}, end[2] = {}, offset[2] = {};
    lettrino::LvcEntry entry[2];
    story->lvc.GetRangeByIndex(i, &first[0], &end[0], &entry[0]);
    fresh.lvc.GetRangeByIndex(i, &first[1], &end[1], &entry[1]);
    if (first[0] != first[1] || end[0] != end[1] || std::memcmp(&entry[0], &entry[1], sizeof entry[0]) != 0) abort();
    if (story->byteCache.GetEntry(i, &offset[0]) != NO_ERROR || fresh.byteCache.GetEntry(i, &offset[1]) != NO_ERROR ||
        offset[0] != offset[1])
      abort();
  }
  if (story->Text() != fresh.Text()) abort();
}

// Whether every end tag closes the element open last and every element is closed: the scan reads parts
// whose tags do not nest, but typing into them need not agree with a fresh scan.
bool TagsNest(const std::string& xml) {
  std::vector<std::string> open;
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at)) {
    size_t end = at + 1;
    char quote = 0;
    for (; end < xml.size() && (quote != 0 || xml[end] != '>'); ++end) {
      if (quote != 0 && xml[end] == quote) quote = 0;
      else if (quote == 0 && (xml[end] == '"' || xml[end] == '\'')) quote = xml[end];
    }
    if (end >= xml.size()) return false;
    const std::string tag = xml.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty()) return false;
    if (tag[0] == '?' || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    if (!closing && tag.back() == '/') continue;
    const std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" \t\r\n/", 1) - (closing ? 1 : 0));
    // An end tag without a name ("</>") is not markup that nests.
    if (name.empty()) return false;
    if (!closing) {
      open.push_back(name);
    } else {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

// One step's characters from the script; false when the script ends.
bool ReadStepText(const uint8_t* data, size_t size, size_t* at, std::vector<uint16_t>* units) {
  if (*at >= size) return false;
  const uint8_t kind = data[(*at)++] % 6;
  units->clear();
  switch (kind) {
    case 0: {
      const uint32_t count = *at < size ? data[(*at)++] % kMaxUnits + 1 : 1;
      for (uint32_t i = 0; i < count && *at < size; ++i) {
        const uint8_t b = data[(*at)++];
        units->push_back(b < 0x80 ? static_cast<uint16_t>(b < 0x20 ? 'a' + b % 26 : b) : static_cast<uint16_t>(0xA0 + b));
      }
      break;
    }
    case 1: units->push_back('\t'); break;
    case 2: units->push_back(0x0b); break;
    case 3: units->push_back(0x0c); break;
    case 4: units->push_back(13); break;
    default: {
      const uint32_t count = *at < size ? data[(*at)++] % kMaxUnits + 1 : 1;
      for (uint32_t i = 0; i < count && *at + 1 < size; ++i, *at += 2)
        units->push_back(static_cast<uint16_t>(data[*at] | data[*at + 1] << 8));
      break;
    }
  }
  return !units->empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (InsertFuzzFolder().empty()) return 0;
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  if (nul == nullptr) return 0;
  InsertFuzzStory story(std::string(reinterpret_cast<const char*>(data), nul - data));
  if (!story.ready) return 0;
  const std::string original = story.Bytes();
  const bool nested = TagsNest(original);
  size_t at = nul - data + 1;
  size_t changes = 0;
  std::vector<uint16_t> units;
  for (size_t step = 0; step < kMaxSteps; ++step) {
    const uint32_t length = story.Length();
    if (length == 0 || at + 3 > size) break;
    const uint32_t cp = (data[at] | data[at + 1] << 8) % length;
    at += 2;
    if (!ReadStepText(data, size, &at, &units)) break;
    if (story.part.StartChange() != NO_ERROR || story.byteCache.StartChange() != NO_ERROR) abort();
    const BrmResult result = story.part.AddText(cp, units.data(), static_cast<uint32_t>(units.size()));
    if (story.part.EndChange() != NO_ERROR || story.byteCache.EndChange() != NO_ERROR) abort();
    ++changes;
    // A refused step (or a damaged part) ends the script; the undo below still has to hold.
    if (result != NO_ERROR) break;
    if (nested) CheckAgainstFreshScan(&story);
  }
  for (size_t i = 0; i < changes; ++i) {
    bool changed = false;
    if (story.part.Undo(&changed) != NO_ERROR) abort();
  }
  if (story.Bytes() != original) abort();
  return 0;
}
