// The drawing data of every corpus document the store opens: the record tree reads it without error,
// and the picture each shape anchor shows (its blip index, the picture's offset in "WordDocument" and
// the record found there) equals what an independent olefile walk of the same records finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/drawing/DEscherLayer.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "lettrino-engine/store/tests/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// The record type at offset of the main stream, 0 when no record header fits there.
uint16_t RecordTypeAt(DStreamBuffer* word, uint32_t offset) {
  // A header is eight bytes, and the type is the upper half of its first word, hence the read at
  // byte 2.
  uint8_t header[8] = {};
  // A failed seek or a short read gives 0, which DescribeAnchors prints as "-". Such an anchor
  // still counts as a picture but not as one at a blip, so the final comparison of the two counts
  // fails.
  if (word->SetPosition(0, offset) != NO_ERROR ||
      lists::ReadExact(word, header, sizeof header, wdmErrCantParseEscherData) != NO_ERROR)
    return 0;
  return DByteView(header, sizeof header).U16(2);
}

// Totals over both anchor plexes of all documents. An anchor is counted in pictures only once it
// has an offset, and in atBlips only if a picture record's type stands there, so atBlips <=
// pictures <= anchors.
struct DrawingCorpusCount {
  size_t anchors = 0;
  size_t pictures = 0;
  size_t atBlips = 0;
};

// One line per anchor of the plex of that kind, as the oracle prints them.
void DescribeAnchors(StoreDocument* doc, DEscherLayer* layer, bool drawing, uint32_t kind, DStreamBuffer* word,
                     std::vector<std::string>* lines, DrawingCorpusCount* count) {
  DPointPlex anchors;
  // A plex that is absent or does not load adds no lines and fails nothing here; the comparison
  // with the oracle's lines shows whether some were due.
  if (doc->Fib()->GetDataLength(kind) == 0 || anchors.Load(doc->Params(), kind) != NO_ERROR) return;
  for (uint32_t i = 0; i < anchors.GetCount(); ++i) {
    uint32_t cp = 0;
    wdSPA spa;
    // A failed assertion leaves only this function; the test itself goes on and compares the lines
    // gathered so far.
    ASSERT_EQ(anchors.GetPointByIndex(i, &cp, &spa), NO_ERROR);
    ++count->anchors;
    std::string line = "A\t" + std::to_string(kind) + "\t" + std::to_string(i) + "\t" +
                       std::to_string(static_cast<uint32_t>(spa.spid)) + "\t";
    // Without drawing data the layer was never initialised, so it is not asked, and the index
    // stays kUnset as for a shape without a picture.
    uint32_t blipIndex = escher::kUnset;
    if (drawing) EXPECT_EQ(layer->GetAPOGraphicIndex(static_cast<uint32_t>(spa.spid), &blipIndex), NO_ERROR);
    uint32_t offset = escher::kUnset;
    if (blipIndex != escher::kUnset) EXPECT_EQ(layer->GetAPOGraphicOffset(blipIndex, &offset), NO_ERROR);
    // The last three columns are index, offset and type. What is not known becomes "-", so a shape
    // whose blip index leads to no offset still shows its index.
    if (blipIndex == escher::kUnset) {
      line += "-\t-\t-";
    } else if (offset == escher::kUnset) {
      line += std::to_string(blipIndex) + "\t-\t-";
    } else {
      const uint16_t type = RecordTypeAt(word, offset);
      ++count->pictures;
      if (type >= escher::kFirstBlip && type <= escher::kLastBlip) ++count->atBlips;
      // Four hex digits and the terminator fit the eight bytes; type 0 keeps the "-".
      char typeText[8] = "-";
      if (type != 0) std::snprintf(typeText, sizeof typeText, "%04X", type);
      line += std::to_string(blipIndex) + "\t" + std::to_string(offset) + "\t" + typeText;
    }
    lines->push_back(line);
  }
  anchors.UnLoad(false);
}

TEST(DrawingRecordsCorpus, PicturesOfTheAnchorsEqualOlefile) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  const std::vector<std::string> files = OpenedCorpusFiles(docs);
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/drawing/tests/drawing_oracle.py";
  // The oracle runs once for all files, and its output is then split by file name.
  ASSERT_EQ(officina::test::RunPythonCached(script, files, &out), 0);
  const std::map<std::string, std::vector<std::string>> answers = AnswersPerFile(out);
  size_t documents = 0, drawings = 0;
  DrawingCorpusCount count;
  std::vector<std::string> differing;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto answer = answers.find(file);
    ASSERT_NE(answer, answers.end());
    // Files the oracle cannot read, and below those the store does not open, are left out of the
    // comparison and of the document count.
    if (answer->second.empty() || answer->second[0] == "R\tfailed") continue;
    StoreDocument doc;
    if (doc.Open(file, officina::test::MakeTempDir()) != NO_ERROR) continue;
    ++documents;
    DStreamBuffer drawingBuffer;
    DEscherLayer layer;
    const uint32_t length = doc.Fib()->GetDataLength(50);
    if (length > 0) {
      ASSERT_EQ(drawingBuffer.Load(doc.TableStream(), nullptr, 50, doc.Fib()->GetDataPos(50), length,
                                   DStreamBuffer::kDefaultBufferSize, 100),
                NO_ERROR);
      // This header is made up, not read: only its length is set, so the layer takes the whole of
      // the loaded data as the block's content.
      wdMSOFBH block;
      block.length = length;
      EXPECT_EQ(layer.Init(&drawingBuffer, 0, 0, block), NO_ERROR);
      ++drawings;
    }
    DStreamBuffer word;
    ASSERT_EQ(word.Load(doc.WordStream(), nullptr, 0, 0, DStreamBuffer::kUnbounded, DStreamBuffer::kMinBufferSize, 100),
              NO_ERROR);
    std::vector<std::string> got;
    // Kind 40 comes before 41 because the lines of both form one list that is compared in order.
    DescribeAnchors(&doc, &layer, length > 0, 40, &word, &got, &count);
    DescribeAnchors(&doc, &layer, length > 0, 41, &word, &got, &count);
    // The first line of an answer is its status; the anchors follow from the second on.
    std::vector<std::string> expected(answer->second.begin() + 1, answer->second.end());
    // Such a file is listed as differing without failing the test, though its anchors are already
    // in the totals.
    if (answer->second[0] == "D\tbad") {
      differing.push_back(file + " (olefile's walk meets a record past its container)");
      continue;
    }
    if (got != expected) differing.push_back(file + " (anchors' pictures differ)");
    EXPECT_EQ(got, expected);
  }
  std::printf("drawing records: %zu documents, %zu with drawing data read without error; %zu anchors, %zu pictures, "
              "%zu at a picture record of the main stream, equal olefile's walk; %zu files differ\n",
              documents, drawings, count.anchors, count.pictures, count.atBlips, differing.size());
  for (const std::string& file : differing) std::printf("  differs: %s\n", file.c_str());
  // Each offset found has to lead to a record whose type is in the blip range; the two minimums
  // after it keep the test from passing on a corpus that hardly holds drawings.
  EXPECT_EQ(count.atBlips, count.pictures);
  EXPECT_GT(drawings, 40u);
  EXPECT_GT(count.pictures, 30u);
}

}  // namespace
}  // namespace lettrino::test
