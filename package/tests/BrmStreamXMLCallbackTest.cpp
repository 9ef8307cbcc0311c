#include "package/xml/BrmStreamXMLCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "package/stream/DStreamBuffer.h"
#include "package/xml/DXMLTokenizer.h"
#include "package/xml/StreamBufferXMLCallback.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace {

// Reads a string; a short read at its end answers vfileErrEOF, as files do.
class StringStream : public IBrmStream {
 public:
  StringStream(std::string data, BrmResult failure) : mData(std::move(data)), mFailure(failure) {}
  unsigned AddRefStream() override { return 1; }
  unsigned ReleaseStream() override { return 1; }
  BrmResult Read(unsigned n, void* data, unsigned* count) override {
    if (mFailure != NO_ERROR && mPosition > 0) return mFailure;
    unsigned available = static_cast<unsigned>(mData.size() - mPosition);
    *count = std::min(n, available);
    memcpy(data, mData.data() + mPosition, *count);
    mPosition += *count;
    return *count < n ? vfileErrEOF : NO_ERROR;
  }
  BrmResult Write(unsigned, const void*, unsigned*) override { return streamErrReadOnly; }
  BrmResult Seek(unsigned, SeekMode) override { return streamErrNotAllowed; }
  BrmResult Tell(unsigned* position) override {
    *position = static_cast<unsigned>(mPosition);
    return NO_ERROR;
  }
  BrmResult GetSize(unsigned* size) override {
    *size = static_cast<unsigned>(mData.size());
    return NO_ERROR;
  }
  BrmResult SetSize(unsigned) override { return streamErrReadOnly; }
  BrmResult Copy(IBrmStream*) override { return streamErrNotAllowed; }

 private:
  std::string mData;
  size_t mPosition = 0;
  BrmResult mFailure;
};

TEST(BrmStreamXMLCallback, EndOfStreamIsAShortCount) {
  StringStream stream("<a x='1'>" + std::string(1500, 't') + "</a>", NO_ERROR);
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(BrmStreamXMLCallback, &stream), 0u);
  DXMLTokenizerItem item;
  int items = 0;
  unsigned result;
  while ((result = tokenizer.ParseItem(&item)) == 0) ++items;
  EXPECT_EQ(result, xmlTokenizerEndOfInput);
  EXPECT_EQ(items, 3);
}

TEST(BrmStreamXMLCallback, OtherStreamErrorsArePassedOn) {
  // Longer than one read: the first item comes from the first read, the second needs another.
  StringStream stream("<a>" + std::string(DXMLTokenizer::kInputSize + 2000, 't') + "</a>", vfileErrOutOfStorageSpace);
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(BrmStreamXMLCallback, &stream), 0u);
  DXMLTokenizerItem item;
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  EXPECT_EQ(tokenizer.ParseItem(&item), vfileErrOutOfStorageSpace);
  unsigned count = 5;
  char buffer[4];
  EXPECT_EQ(BrmStreamXMLCallback(nullptr, 4, buffer, &count), generalErrNULLPointer);
}

// The stream buffer's region is the source: bytes around it are never read, offsets count from its
// start, and the region's end is the end of the source.
TEST(StreamBufferXMLCallback, ReadsTheBufferRegionAtItsPosition) {
  const std::string part = "<w:p a=\"1\">" + std::string(9000, 'x') + "</w:p>";
  const std::string content = "garbage<" + part + "<more";
  VFile file;
  ASSERT_EQ(file.Init(), NO_ERROR);
  ASSERT_EQ(file.Create(), NO_ERROR);
  ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  unsigned written = 0;
  ASSERT_EQ(file.Write(static_cast<unsigned>(content.size()), content.data(), &written), NO_ERROR);
  VFileStream stream;
  ASSERT_EQ(stream.InitWritable(&file, false), NO_ERROR);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&stream, nullptr, 0, 8, static_cast<uint32_t>(part.size()), 512, 90), NO_ERROR);
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(StreamBufferXMLCallback, &buffer), 0u);
  DXMLTokenizerItem item;
  std::vector<DXMLTokenizerItemType> types;
  unsigned result;
  while ((result = tokenizer.ParseItem(&item)) == 0) types.push_back(item.type);
  EXPECT_EQ(result, xmlTokenizerEndOfInput);
  EXPECT_EQ(types, (std::vector<DXMLTokenizerItemType>{xmlItemStartTag, xmlItemCharacterData, xmlItemEndTag}));
  EXPECT_EQ(item.endOffset, part.size());

  // Restarting at a position inside the region reads from there.
  ASSERT_EQ(buffer.SetPosition(0, static_cast<int64_t>(part.size() - 6)), NO_ERROR);
  ASSERT_EQ(tokenizer.Reset(StreamBufferXMLCallback, &buffer), 0u);
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  EXPECT_EQ(item.type, xmlItemEndTag);
  EXPECT_STREQ(item.text, "w:p");

  // Each call hands out what the buffer's window holds (512 bytes here), not the whole amount asked
  // for; the calls together give the region and then a count of 0.
  ASSERT_EQ(buffer.SetPosition(0, 0), NO_ERROR);
  std::string whole;
  std::vector<char> chunk(DXMLTokenizer::kInputSize);
  for (int calls = 0;; ++calls) {
    unsigned got = 0;
    ASSERT_EQ(StreamBufferXMLCallback(&buffer, DXMLTokenizer::kInputSize, chunk.data(), &got), 0u);
    if (got == 0) break;
    EXPECT_LE(got, 512u);
    whole.append(chunk.data(), got);
    ASSERT_LT(calls, 100);
  }
  EXPECT_EQ(whole, part);
  file.Destroy();

  char data[4];
  unsigned count = 4;
  EXPECT_EQ(StreamBufferXMLCallback(nullptr, 4, data, &count), generalErrNULLPointer);
  EXPECT_EQ(StreamBufferXMLCallback(&buffer, 4, nullptr, &count), generalErrNULLPointer);
  DStreamBuffer unloaded;
  EXPECT_EQ(StreamBufferXMLCallback(&unloaded, 4, data, &count), generalErrNotInitialized)
      << "a buffer without a stream reports it";
}

}  // namespace
