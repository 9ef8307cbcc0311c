#include "package/xml/BrmStreamXMLCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "package/xml/DXMLTokenizer.h"
#include "platform/core/IBrmStream.h"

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

}  // namespace
