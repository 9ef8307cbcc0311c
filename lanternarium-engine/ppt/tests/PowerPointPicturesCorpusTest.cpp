/*
 * Reads each picture of the corpus presentations through DPowerPointFile::GetPictureInfo and
 * compares it with what a Python oracle script reports. Both sides are brought to one text line
 * per picture, holding index, kind, size and SHA-1, or a word saying why there are no bytes.
 * ParsePictures collects the oracle's lines by file, and Line writes the model's, using ReadAll
 * and Sha1Hex. The lists are compared whole, so a missing or shifted entry fails as well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/crypto/CSHA1.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

std::map<std::string, std::vector<std::string>> ParsePictures(const std::string& output) {
  std::map<std::string, std::vector<std::string>> files;
  std::istringstream lines(output);
  std::string line, file;
  while (std::getline(lines, line)) {
    // Naming files[file] creates the entry at once, so a presentation without pictures is found
    // later with an empty list.
    if (line.rfind("file ", 0) == 0) file = line.substr(5), files[file];
    if (line.rfind("status refused", 0) == 0) files[file].push_back(line);
    if (line.rfind("picture ", 0) == 0) files[file].push_back(line);
  }
  return files;
}

// Final must come before GetHash; the 20 bytes of the hash give 40 hex digits.
std::string Sha1Hex(const std::vector<uint8_t>& bytes) {
  CSHA1 sha;
  sha.Update(bytes.data(), bytes.size());
  sha.Final();
  unsigned char hash[20];
  sha.GetHash(hash);
  std::string text;
  char digits[3];
  for (unsigned char byte : hash) std::snprintf(digits, sizeof digits, "%02x", byte), text += digits;
  return text;
}

// Every byte of a stream: a window is read to its size, an inflating stream to its end.
bool ReadAll(IBrmStream* stream, uint16_t kind, std::vector<uint8_t>* bytes) {
  // Stands for an unknown size: for the kinds above kPicturePng the size is not asked for and the
  // loop ends when a read returns nothing.
  unsigned size = 0xFFFFFFFFu;
  if (kind <= kPicturePng && stream->GetSize(&size) != NO_ERROR) return false;
  uint8_t chunk[4096];
  while (bytes->size() < size) {
    // Never asks past the known size: 5000 bytes are read as 4096 and then 904.
    const unsigned wanted = static_cast<unsigned>(std::min<size_t>(sizeof chunk, size - bytes->size()));
    unsigned got = 0;
    if (stream->Read(wanted, chunk, &got) != NO_ERROR) return false;
    if (got == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  return true;
}

// A picture as the model hands it out to the renderer.
std::string Line(unsigned index, DPowerPointFile* model) {
  const DPowerPointPictures& pictures = model->Pictures();
  uint16_t kind = 0;
  IBrmStream* stream = nullptr;
  const BrmResult rc = model->GetPictureInfo(index, &kind, &stream);
  const std::string head = "picture " + std::to_string(index) + " ";
  // An entry without a picture still gets a line, so the indexes after it stay in step with the
  // oracle's. The shift drops the low 4 bits: 0x6E02 becomes 0x6E0, written as "none 1760".
  if (rc == generalErrInvalidParameter)
    return head + "none " + std::to_string(pictures.GetEntry(index).blipVersionInstance >> 4);
  if (rc != NO_ERROR) return head + "damaged";
  std::vector<uint8_t> bytes;
  const bool read = ReadAll(stream, kind, &bytes);
  // Released before the result is looked at, so that a failed read gives its stream back too.
  stream->ReleaseStream();
  if (!read) return head + "damaged";
  return head + std::to_string(kind) + " " + std::to_string(bytes.size()) + " " +
         Sha1Hex(bytes);
}

TEST(PowerPointPicturesCorpus, EveryPictureGivesTheBytesTheOracleTakesFromPictures) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> files = test::CorpusPresentations(corpus);
  ASSERT_FALSE(files.empty());
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/ppt/tests/ppt_pictures.py", files, &output),
            0);
  const auto expected = ParsePictures(output);
  unsigned pictures = 0, empty = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    test::OpenedPresentation presentation;
    const BrmResult opened = presentation.Open(path);
    DPowerPointFile& model = presentation.model;
    ASSERT_EQ(expected.count(path), 1u);
    const std::vector<std::string>& listed = expected.at(path);
    // When the model refuses a file, the oracle's first line for it must be a refusal, and there
    // are no pictures to compare.
    if (opened != NO_ERROR) {
      EXPECT_TRUE(!listed.empty() && listed[0].rfind("status refused", 0) == 0) << std::hex << opened;
      continue;
    }
    std::vector<std::string> lines;
    for (unsigned k = 0; k < model.Pictures().GetCount(); ++k) {
      lines.push_back(Line(k, &model));
      pictures += lines.back().find(" none ") == std::string::npos;
      empty += lines.back().find(" none ") != std::string::npos;
    }
    // The oracle names what made a picture unreadable; the model gives a code.
    std::vector<std::string> comparable = listed;
    // Cuts the oracle's reason: " damaged" has 8 characters, so "picture 3 damaged" is what
    // remains, the form Line writes.
    for (std::string& line : comparable)
      if (line.find(" damaged") != std::string::npos) line = line.substr(0, line.find(" damaged") + 8);
    EXPECT_EQ(lines, comparable);
    uint16_t kind = 0;
    IBrmStream* stream = nullptr;
    // The count is the first index past the end; it must give its own error code and leave the
    // stream pointer null.
    EXPECT_EQ(model.GetPictureInfo(model.Pictures().GetCount(), &kind, &stream),
              ssdmErrInvalidPictureIndex);
    EXPECT_EQ(stream, nullptr);
  }
  std::printf("Pictures: %u handed out with the oracle's bytes, %u entries without a picture kept in place\n",
              pictures, empty);
  // Without this, a corpus holding no pictures would let the test pass with nothing compared.
  EXPECT_GT(pictures, 0u);
}

}  // namespace
}  // namespace lanternarium
