#include "lettrino-engine/docx-story/tests/StoryConsistencyCheck.h"

#include <unistd.h>

#include <cstdio>

#include "testsupport/TestSupport.h"

namespace story_test {

std::string StoryBytes(StoryPart* story) {
  if (story->part.Flush() != NO_ERROR) return "(flush failed)";
  unsigned size = 0;
  story->partStream.GetSize(&size);
  std::string out(size, '\0');
  unsigned got = 0;
  if (size > 0) story->partFile.ReadAt(0, size, &out[0], &got);
  out.resize(got);
  return out;
}

BrmResult StartChange(StoryPart* story) {
  BrmResult result = story->part.StartChange();
  if (result == NO_ERROR) result = story->byteCache.StartChange();
  return result;
}

BrmResult EndChange(StoryPart* story) {
  BrmResult result = story->part.EndChange();
  if (result == NO_ERROR) result = story->byteCache.EndChange();
  return result;
}

namespace {

// The first count paragraphs of the edited caches against the scanned ones.
std::string CompareParagraphs(lettrino::DLvc* lvc, lettrino::DXmlByteCache* byteCache, StoryPart* fresh,
                              uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t first[2] = {}, end[2] = {};
    lettrino::LvcEntry entry[2];
    lvc->GetRangeByIndex(i, &first[0], &end[0], &entry[0]);
    fresh->lvc.GetRangeByIndex(i, &first[1], &end[1], &entry[1]);
    const std::string at = "paragraph " + std::to_string(i);
    if (first[0] != first[1] || end[0] != end[1])
      return at + ": [" + std::to_string(first[0]) + ", " + std::to_string(end[0]) + ") edited, [" +
             std::to_string(first[1]) + ", " + std::to_string(end[1]) + ") scanned";
    if (std::memcmp(&entry[0], &entry[1], sizeof entry[0]) != 0) return at + ": entries differ";
    uint32_t offset[2] = {};
    if (byteCache->GetEntry(i, &offset[0]) != NO_ERROR || fresh->byteCache.GetEntry(i, &offset[1]) != NO_ERROR)
      return at + ": byte cache entry unreadable";
    if (offset[0] != offset[1])
      return at + ": byte offset " + std::to_string(offset[0]) + " edited, " + std::to_string(offset[1]) + " scanned";
  }
  return "";
}

}  // namespace

std::string CompareMainStoryWithFreshScan(lettrino::DLvc* lvc, lettrino::DXmlByteCache* byteCache,
                                          const std::u16string& text, const std::string& bytes) {
  StoryPart fresh(bytes);
  if (fresh.scanned != NO_ERROR) return "the fresh scan failed with " + std::to_string(fresh.scanned);
  const uint32_t count = fresh.lvc.GetCount();
  if (lvc->GetCount() < count) return "paragraphs: fewer than the scan's " + std::to_string(count);
  const std::string problem = CompareParagraphs(lvc, byteCache, &fresh, count);
  if (!problem.empty()) return problem;
  const std::u16string scanned = fresh.Text();
  if (text != scanned)
    return "text: \"" + officina::test::Utf8(text) + "\" edited, \"" + officina::test::Utf8(scanned) + "\" scanned";
  return "";
}

std::string CheckWellFormed(const std::string& bytes) {
  static const bool installed = access("/usr/bin/xmllint", X_OK) == 0;
  if (!installed) return "";
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/part.xml";
  if (!officina::test::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()))) return "cannot write";
  std::string output;
  const int status = officina::test::RunCommand({"/usr/bin/xmllint", "--noout", path}, &output);
  std::remove(path.c_str());
  rmdir(folder.c_str());
  return status == 0 ? "" : "not well formed: " + output;
}

std::string CompareWithFreshScan(StoryPart* story, const std::string& bytes) {
  StoryPart fresh(bytes);
  if (fresh.scanned != NO_ERROR) return "the fresh scan failed with " + std::to_string(fresh.scanned);
  if (fresh.lvc.GetCount() != story->lvc.GetCount())
    return "paragraphs: " + std::to_string(story->lvc.GetCount()) + " edited, " + std::to_string(fresh.lvc.GetCount()) +
           " scanned";
  const std::string problem = CompareParagraphs(&story->lvc, &story->byteCache, &fresh, fresh.lvc.GetCount());
  if (!problem.empty()) return problem;
  if (story->byteCache.GetCount() != fresh.byteCache.GetCount()) return "byte cache sizes differ";
  story->part.ClearCache();
  const std::u16string edited = story->Text(), scanned = fresh.Text();
  if (edited != scanned) return "text: \"" + officina::test::Utf8(edited) + "\" edited, \"" + officina::test::Utf8(scanned) + "\" scanned";
  return "";
}

std::string CheckStoryConsistency(StoryPart* story, const std::string& before, bool wellFormed) {
  const std::string bytes = StoryBytes(story);
  std::string problem = wellFormed ? CheckWellFormed(bytes) : std::string();
  if (problem.empty()) problem = CompareWithFreshScan(story, bytes);
  if (!problem.empty() || before.empty()) return problem;
  // The part's journal alone: the caches stay those of the edited bytes, which the redo gives back.
  bool changed = false;
  if (story->part.Undo(&changed) != NO_ERROR) return "undo failed";
  if (StoryBytes(story) != before) return "undo did not give back the bytes";
  if (story->part.Redo(&changed) != NO_ERROR) return "redo failed";
  if (StoryBytes(story) != bytes) return "redo did not give the edited bytes";
  story->part.ClearCache();
  return CompareWithFreshScan(story, bytes);
}

}  // namespace story_test
