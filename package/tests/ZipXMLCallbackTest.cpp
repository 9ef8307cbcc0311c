// The tokenizer's read callback over a zip entry: the entry's bytes, and a code for data that does not
// inflate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "package/xml/DXMLTokenizer.h"
#include "package/xml/ZipXMLCallback.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ZipErrors.h"

namespace {

using namespace BrmZip;

struct MemoryZip {
  zlib_memory_opaque_data_s memory{};
  zlib_filefunc_def_s table{};
  MemoryZip() { fill_memory_filefunc(&table, &memory); }
  ~MemoryZip() { std::free(memory.data); }
};

// The text of the entry's items, read through the callback; or the first failure as text.
std::string Items(MemoryZip* zip, const char* entry) {
  unzFile reader = unzOpen2("memory:", &zip->table);
  EXPECT_NE(reader, nullptr);
  if (reader == nullptr) return "(no zip)";
  EXPECT_EQ(unzLocateFile(reader, entry, 0), kZipOk);
  EXPECT_EQ(unzOpenCurrentFile(reader), kZipOk);
  DXMLTokenizer tokenizer;
  std::string out;
  unsigned result = tokenizer.Initialize(&ZipXMLCallback, reader);
  DXMLTokenizerItem item{};
  while (result == 0 && (result = tokenizer.ParseItem(&item)) == 0) out += std::string(item.text, item.length) + "|";
  unzCloseCurrentFile(reader);
  unzClose(reader);
  return result == xmlTokenizerEndOfInput ? out : "result " + std::to_string(result);
}

}  // namespace

TEST(ZipXMLCallback, ReadsTheEntryAndTellsDamagedDataByCode) {
  MemoryZip zip;
  zipFile writer = zipOpen2("memory:", 0, nullptr, &zip.table);
  ASSERT_NE(writer, nullptr);
  std::string text = "<a><b x=\"1\">text</b>";
  for (int i = 0; i < 300; ++i) text += "<c>" + std::to_string(i * 7919) + "</c>";
  text += "</a>";
  ASSERT_EQ(zipOpenNewFileInZip(writer, "part.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6), kZipOk);
  ASSERT_EQ(zipWriteInFileInZip(writer, text.data(), static_cast<unsigned>(text.size())), kZipOk);
  ASSERT_EQ(zipCloseFileInZip(writer), kZipOk);
  ASSERT_EQ(zipClose(writer, nullptr), kZipOk);
  const std::string items = Items(&zip, "part.xml");
  EXPECT_EQ(items.substr(0, 12), "a|b|text|b|c");
  EXPECT_NE(items.find("|791900|"), std::string::npos);
  // Bytes of the deflated data changed: zlib's own failure reads as a damaged zip, not a bare value.
  for (size_t at = 30 + 8 + 2; at < 30 + 8 + 40; ++at) zip.memory.data[at] ^= 0xA5;
  const std::string damaged = Items(&zip, "part.xml");
  EXPECT_TRUE(damaged == "result " + std::to_string(zipErrBadZipFile) ||
              damaged == "result " + std::to_string(zipErrCrcError))
      << damaged;
  unsigned count = 7;
  char buffer[4];
  EXPECT_EQ(ZipXMLCallback(nullptr, 4, buffer, &count), generalErrNULLPointer);
}
