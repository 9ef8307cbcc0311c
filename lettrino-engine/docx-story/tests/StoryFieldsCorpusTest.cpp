// The pictures and hyperlinks of every corpus package's main story beside story_pictures_oracle.py
// (python3-docx's package layer and zipfile; one cached run): each picture character's size and
// picture part, and the bytes its package window delivers; each hyperlink's target. Every field
// begin, symbol and positioned tab of the story is read as well.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-story/tests/StoryCorpus.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "package/tests/PartFile.h"
#include "package/zip/PackageEntryWindow.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VString.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace story_test {

namespace {

// Puts a value into one word of an answer line, with "-" for an empty one. Working character by
// character keeps the percent sign of a new "%20" from being escaped again: "a b%.png" becomes
// "a%20b%25.png".
std::string Quoted(const std::string& text) {
  if (text.empty()) return "-";
  std::string out;
  for (char c : text) out += c == '%' ? "%25" : c == ' ' ? "%20" : std::string(1, c);
  return out;
}

std::string Utf8Of(const VString& text) {
  // An empty string is answered without a conversion. Otherwise the buffer has room for three
  // bytes per byte reported and is cut at the terminating NUL.
  if (text.GetNumBytes() == 0) return std::string();
  std::string out(text.GetNumBytes() * 3 + 8, '\0');
  EXPECT_EQ(text.GetString(&out[0], static_cast<unsigned>(out.size()), VString::kEncodingUTF8), NO_ERROR);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// CRC-32 and length of the bytes the window of the entry delivers; "(none)" without a window.
std::string WindowDigest(StoryPart* story, VFile* package, const char* entry) {
  IBrmStream* stream = nullptr;
  EXPECT_EQ(BrmZip::OpenPackageEntryWindow(package, entry, &story->extender, &stream, nullptr), NO_ERROR);
  // Opening can succeed and still give no stream, so the pointer is checked apart from the result.
  if (stream == nullptr) return "(none)";
  unsigned size = 0;
  EXPECT_EQ(stream->GetSize(&size), NO_ERROR);
  // Called with a null buffer, zlib's crc32 returns its starting value; each block read is then
  // folded into it.
  uLong crc = crc32(0, nullptr, 0);
  unsigned done = 0;
  char buffer[4096];
  while (done < size) {
    unsigned got = 0;
    // Never asks for more than is left: 10000 bytes are read as 4096, 4096 and 1808.
    const unsigned want = size - done < sizeof buffer ? size - done : static_cast<unsigned>(sizeof buffer);
    // A failed or empty read ends the loop early. The length in the digest is then short of the
    // size, and the comparison with the oracle shows it.
    if (stream->Read(want, buffer, &got) != NO_ERROR || got == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), got);
    done += got;
  }
  // The stream is the caller's to release, on this path as well as after a short read.
  stream->ReleaseStream();
  return std::to_string(crc) + " " + std::to_string(done);
}

}  // namespace

TEST(StoryFieldsCorpus, PicturesAndHyperlinksBesidePythonDocx) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> packages = StoryCorpusPackages(corpus + "/document");
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-story/tests/story_pictures_oracle.py", packages,
                   &output));
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  long compared = 0, pictures = 0, pictureBytes = 0, links = 0, fields = 0, symbols = 0, tabs = 0;
  for (const std::string& path : packages) {
    const std::string name = path.substr(path.rfind('/') + 1);
    // Packages and answers run in step as long as every package's answer lines are consumed, which
    // happens before the first continue below.
    ASSERT_EQ(0u, line.rfind("F ", 0)) << name << ": " << line;
    const std::string head = Rest(line);
    std::vector<std::string> answer;
    while (std::getline(lines, line) && line.rfind("F ", 0) != 0) answer.push_back(line);
    std::string entry, bytes, relsBytes;
    if (head.rfind("- ", 0) == 0 || !RecognisedMainPart(path, &entry, &bytes)) continue;
    ASSERT_EQ(head, entry) << name;
    StoryPart story(bytes);
    ASSERT_EQ(story.scanned, NO_ERROR) << name;
    const std::string relsEntry = lettrino::GetRelationshipPartName(entry);
    // The main part was recognised above, so false here means that its relationship part could not
    // be read. The story is then looked at without relationships.
    const bool hasRels = RecognisedMainPart(path, &entry, &bytes, relsEntry, &relsBytes);
    officina::test::PartFile relsFile(relsBytes);
    lettrino::DXmlRelationshipPart rels;
    if (hasRels) {
      // The stream is lent for the load alone and taken back right after it.
      story.params.partStream = &relsFile.stream;
      ASSERT_EQ(rels.Load(&story.params, lettrino::GetRelationshipPartBasePath(relsEntry).c_str(),
                          lettrino::DXmlRelationshipPart::kMainKind),
                NO_ERROR)
          << name;
      story.params.partStream = nullptr;
    }
    // Set before the field and picture lookups below, whose targets and picture parts are compared
    // with the oracle's.
    story.part.SetPackageSources(nullptr, hasRels ? &rels : nullptr);
    VFile package;
    ASSERT_EQ(package.Init(path.c_str()), NO_ERROR);
    const std::u16string text = story.Text();
    // Every field begin, symbol and positioned tab reads.
    for (uint32_t cp = 0; cp < text.size(); ++cp) {
      // These lookups need only succeed; the values they give are not compared here. Hyperlink
      // targets are compared further down, against the H lines.
      if (text[cp] == 19) {
        lettrino::DFieldInfo::FieldType type;
        VString target;
        ASSERT_EQ(story.part.GetFieldInformation(cp, &type, &target), NO_ERROR) << name << " cp " << cp;
        ++fields;
      } else if (text[cp] == 24) {
        VString character;
        uint32_t font = 0;
        ASSERT_EQ(story.part.GetSymbolInfo(cp, &character, &font), NO_ERROR) << name << " cp " << cp;
        ++symbols;
      } else if (text[cp] == 25) {
        uint32_t alignment = 0, leader = 0;
        ASSERT_EQ(story.part.GetAbsolutelyPositionedTabInfo(cp, &alignment, &leader), NO_ERROR) << name << " cp " << cp;
        ++tabs;
      }
    }
    size_t picturesHere = 0;
    for (const std::string& a : answer) {
      const std::vector<std::string> w = Words(a);
      if (w[0] == "G") {
        // Of a G line's words, the second is the CP, the fourth the picture part, then CRC-32,
        // length, width and height. The third is not used.
        ASSERT_EQ(w.size(), 8u) << name << ": " << a;
        const uint32_t cp = static_cast<uint32_t>(std::stoul(w[1]));
        // Checked with ASSERT because the next line indexes the text with this CP.
        ASSERT_LT(cp, text.size()) << name;
        EXPECT_EQ(text[cp], 1) << name << " cp " << cp;
        lettrino::GraphicType graphic{};
        char* part = nullptr;
        ASSERT_EQ(story.part.GetGraphic(cp, &graphic, &part), NO_ERROR) << name << " cp " << cp;
        // A picture without a part gives a null pointer, which is matched with the oracle's "-".
        const std::string ours = part == nullptr ? "-" : Quoted(part);
        EXPECT_EQ(ours, w[3]) << name << " cp " << cp;
        EXPECT_EQ(std::to_string(graphic.width) + " " + std::to_string(graphic.height), w[6] + " " + w[7])
            << name << " cp " << cp;
        // Without a part there are no bytes to digest, and the picture's size has been compared
        // already.
        if (part != nullptr) {
          EXPECT_EQ(WindowDigest(&story, &package, part), w[4] + " " + w[5]) << name << " " << part;
          pictureBytes += std::atol(w[5].c_str());
        }
        // The name GetGraphic handed out belongs to the caller and is freed once per picture; free
        // accepts the null of a picture without a part.
        std::free(part);
        ++pictures;
        ++picturesHere;
      } else if (w[0] == "H") {
        ASSERT_EQ(w.size(), 4u) << name << ": " << a;
        // An H line gives the CP of the field, its type as a number and its quoted target.
        const uint32_t cp = static_cast<uint32_t>(std::stoul(w[1]));
        // Type starts from a definite value, so a lookup that left it unset would not compare an
        // indeterminate one.
        lettrino::DFieldInfo::FieldType type = lettrino::DFieldInfo::kTableOfContents;
        VString target;
        ASSERT_EQ(story.part.GetFieldInformation(cp, &type, &target), NO_ERROR) << name << " cp " << cp;
        EXPECT_EQ(std::to_string(type) + " " + Quoted(Utf8Of(target)), w[2] + " " + w[3]) << name << " cp " << cp;
        ++links;
      }
    }
    // Every picture character of the story is one the oracle names.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), u'\x01')), picturesHere) << name;
    // Unloaded only when it was loaded, on the same condition as above.
    if (hasRels) rels.UnLoad(true);
    ++compared;
  }
  std::printf("pictures and hyperlinks beside python3-docx: %ld packages, %ld pictures (%ld bytes through their "
              "windows), %ld hyperlinks, %ld field begins, %ld symbols, %ld positioned tabs read\n",
              compared, pictures, pictureBytes, links, fields, symbols, tabs);
  // Floors on the totals, so that a run that skipped most packages or met hardly any pictures or
  // links does not pass.
  EXPECT_GT(compared, 50);
  EXPECT_GT(pictures, 20);
  EXPECT_GT(links, 20);
}

}  // namespace story_test
