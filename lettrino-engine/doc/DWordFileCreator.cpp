#include "lettrino-engine/doc/DWordFileCreator.h"

#include <algorithm>
#include <string>

#include "lettrino-engine/interchange/TextDocumentDecoder.h"
#include "lettrino-engine/model/FileBytesCopy.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/style/DStsh.h"
#include "package/filereplace/FileReplace.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/DByteView.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace word_file_creator {

// The pair of the paragraph-level cache's bin table.
constexpr uint32_t kPairLvcBinTable = 86;
// Runs per paragraph property page.
constexpr uint32_t kRunsPerPage = 25;
constexpr uint32_t kDopSize = 500;
// A text file is read in pieces of this many bytes.
constexpr uint32_t kTextPiece = 10240;
// The largest file position the FIB's signed 32-bit fields hold.
constexpr uint64_t kLastPosition = 0x7FFFFFFF;
constexpr BrmResult kErrTextTooLong = 0x073703FE;

// The single character run's properties: two revision-save identifiers, size 24 half-points, two fonts
// 0 and complex-script size 24, as one 28-byte grpprl, then the page's run count.
constexpr uint8_t kCharacterPage[] = {0x1C, 0x15, 0x68, 0x5C, 0x25, 0xE8, 0x00, 0x16, 0x68, 0x29,
                                      0x7A, 0x27, 0x00, 0x43, 0x4A, 0x18, 0x00, 0x4F, 0x4A, 0x00,
                                      0x00, 0x51, 0x4A, 0x00, 0x00, 0x61, 0x4A, 0x18, 0x00, 0x01};
// The paragraph-level cache page's entry and run count.
constexpr uint8_t kLevelCachePage[] = {0x02, 0x01, 0x01, 0x01};
// The paragraph properties every run of a paragraph page shares (style 0, no sprms), at byte 506.
constexpr uint8_t kSharedParagraph[] = {0x00, 0x01, 0x00, 0x00, 0x00};
constexpr uint32_t kSharedParagraphAt = 506;
// A paragraph run's entry: the offset of the shared properties in 16-bit words, and 12 zero bytes.
constexpr uint32_t kParagraphEntrySize = 13;

BrmResult WriteAllAt(VFile* file, uint32_t position, const void* data, uint32_t size) {
  const BrmResult rc = file->Seek(position);
  return rc == NO_ERROR ? WriteExactly(file, size, data) : rc;
}

BrmResult SizeOf(VFile* file, uint32_t* size) {
  unsigned bytes = 0;
  const BrmResult rc = file->GetFileSize(&bytes);
  *size = bytes;
  return rc;
}

}  // namespace word_file_creator

using namespace word_file_creator;

DWordFileCreator::~DWordFileCreator() {
  main.Destroy();
  table.Destroy();
}

// A stream's working file, made afresh: one left by an earlier creation that was cut short goes.
BrmResult DWordFileCreator::OpenStream(VFile* stream, const char* name) {
  BrmResult rc = extender->InitWorkingFile(stream, name);
  if (rc == NO_ERROR) rc = stream->Create();
  if (rc == NO_ERROR) rc = stream->Open(VFile::kReadWrite);
  return rc;
}

BrmResult DWordFileCreator::CreateFile(VFile* target) {
  return CreateFile(target, nullptr, LTN_FORMAT_WORD_97, VString::kEncodingWindows1252);
}

BrmResult DWordFileCreator::CreateFile(VFile* target, VFile* textFile, ltn_file_format_type format,
                                       VString::EncodeType narrow) {
  if (target == nullptr || extender == nullptr) return generalErrInvalidParameter;
  if (textFile != nullptr) {
    // Every character takes at least one byte of the file and two of the text.
    unsigned size = 0;
    const BrmResult sized = textFile->GetFileSize(&size);
    if (sized != NO_ERROR) return sized;
    if (kTextPosition + 2 * (static_cast<uint64_t>(size) + 1) > kLastPosition) return kErrTextTooLong;
  }
  BrmResult rc = OpenStream(&main, "NewWordDocument.brm");
  if (rc == NO_ERROR) rc = OpenStream(&table, "NewWordTable.brm");
  if (rc != NO_ERROR) return rc;
  WriteDefaultFIB();
  rc = WriteFIB();
  if (rc == NO_ERROR) rc = WriteDocumentText(textFile, format, narrow);
  if (rc == NO_ERROR) rc = DStsh::WriteDefaultStshfData(&table, nullptr, &fib);
  if (rc == NO_ERROR) rc = DSttbfffn::WriteDefaultSttbfffnData(&table, nullptr, &fib);
  if (rc == NO_ERROR) rc = WriteDefaultDop();
  if (rc == NO_ERROR) rc = WriteDefaultSed();
  if (rc == NO_ERROR) rc = WriteBte(IFib::kFcLcbPlcfbteChpx, kCharacterPage, sizeof kCharacterPage);
  if (rc == NO_ERROR) rc = WriteBte(kPairLvcBinTable, kLevelCachePage, sizeof kLevelCachePage);
  if (rc == NO_ERROR) rc = WriteDefaultClx();
  if (rc == NO_ERROR) rc = ExtendTo(&table, kLeastStreamSize);
  if (rc == NO_ERROR) rc = ExtendTo(&main, kLeastStreamSize);
  if (rc == NO_ERROR) rc = WriteFIB();
  if (rc == NO_ERROR) rc = WriteCompoundFile(target);
  return rc;
}

void DWordFileCreator::WriteDefaultFIB() {
  fib = wdFIB();
  fib.wIdent = 0xA5EC;
  fib.nFib = 193;
  fib.nProduct = 0x0047;
  fib.lid = 1033;
  fib.flags = 0x1200;  // a second table stream, extended characters
  fib.nFibBack = 191;
  fib.flags2 = 0x10;
  fib.fcMin = static_cast<int32_t>(kFirstTextPosition);
  fib.fcMac = static_cast<int32_t>(kTextPosition + 2);
  // From byte 32: the count of 16-bit values, the values (the marks of the program that saved at 34 to
  // 40, the language at 60), the count of 32-bit values.
  fib.shortWords[0] = 14;
  fib.shortWords[1] = fib.shortWords[2] = 0x4E4A;
  fib.shortWords[3] = fib.shortWords[4] = 0xD98E;
  fib.shortWords[14] = 1033;
  fib.shortWords[15] = 22;
  // From byte 64: the two sizes at 68 and 72, the main text count at 76 (its final paragraph mark),
  // and the three empty page lists at 108, 120 and 132.
  fib.longWords[1] = fib.longWords[2] = 111596;
  fib.longWords[3] = 1;
  fib.longWords[11] = fib.longWords[14] = fib.longWords[17] = 0x000FFFFF;
  fib.storedPairCount = wdFIB::kStoredPairs;
}

BrmResult DWordFileCreator::WriteFIB() {
  std::vector<uint8_t> bytes(kTextPosition, 0);
  DFib::SwapDefined97DataToFileFormat(&fib, bytes.data());
  return WriteAllAt(&main, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The text, if any, then the final paragraph mark; the position after every paragraph mark is kept for
// the paragraph pages.
BrmResult DWordFileCreator::WriteDocumentText(VFile* textFile, ltn_file_format_type format,
                                              VString::EncodeType narrow) {
  paragraphs = {kFirstTextPosition};
  uint32_t count = 0;
  BrmResult rc = textFile != nullptr ? WriteTextFile(textFile, format, narrow, &count) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  const uint32_t end = kTextPosition + 2 * count;
  // The paragraph pages follow the text: one per 25 paragraphs.
  const uint64_t pages = paragraphs.size() / kRunsPerPage + 1;
  if (end + 2 + kPageSize * (pages + 4) > kLastPosition) return kErrTextTooLong;
  paragraphs.push_back(end + 2);
  fib.fcMac += static_cast<int32_t>(2 * count);
  fib.longWords[3] += static_cast<int32_t>(count);
  const uint8_t mark[] = {0x0D, 0x00};
  rc = WriteAllAt(&main, end, mark, sizeof mark);
  return rc == NO_ERROR ? WriteBtePap() : rc;
}

BrmResult DWordFileCreator::WriteTextFile(VFile* textFile, ltn_file_format_type format, VString::EncodeType narrow,
                                          uint32_t* count) {
  unsigned size = 0;
  BrmResult rc = textFile->GetFileSize(&size);
  if (rc == NO_ERROR) rc = textFile->Seek(0u);
  if (rc == NO_ERROR) rc = main.Seek(kTextPosition);
  TextDocumentDecoder decoder(format, narrow);
  std::vector<uint8_t> bytes(kTextPiece);
  std::u16string text;
  std::vector<uint8_t> units;
  for (uint64_t done = 0; rc == NO_ERROR && done < size;) {
    unsigned got = 0;
    rc = textFile->Read(static_cast<unsigned>(std::min<uint64_t>(kTextPiece, size - done)), bytes.data(), &got);
    if (rc == NO_ERROR && got == 0) rc = vfileErrEOF;
    if (rc != NO_ERROR) break;
    done += got;
    text.clear();
    rc = decoder.Decode(bytes.data(), got, done >= size, &text);
    if (rc == NO_ERROR && kTextPosition + 2 * (static_cast<uint64_t>(*count) + text.size() + 1) > kLastPosition)
      rc = kErrTextTooLong;
    units.clear();
    for (size_t i = 0; rc == NO_ERROR && i < text.size(); ++i) {
      units.push_back(static_cast<uint8_t>(text[i] & 0xFF));
      units.push_back(static_cast<uint8_t>(text[i] >> 8));
      ++*count;
      if (text[i] == 0x0D) paragraphs.push_back(kTextPosition + 2 * *count);
    }
    if (rc == NO_ERROR && !units.empty()) rc = WriteExactly(&main, static_cast<unsigned>(units.size()), units.data());
  }
  // The line ending that ends the file is the document's own last paragraph mark: written back as a
  // line ending, it would otherwise add an empty line at every save.
  if (rc == NO_ERROR && *count > 0 && paragraphs.back() == kTextPosition + 2 * *count) {
    --*count;
    paragraphs.pop_back();
  }
  return rc;
}

BrmResult DWordFileCreator::GetNewFkp(uint32_t* page) {
  uint32_t size = 0;
  const BrmResult rc = SizeOf(&main, &size);
  *page = (size + kPageSize - 1) / kPageSize;
  return rc;
}

BrmResult DWordFileCreator::AppendToTable(uint32_t pair, const std::vector<uint8_t>& bytes) {
  uint32_t at = 0;
  BrmResult rc = SizeOf(&table, &at);
  if (rc == NO_ERROR) rc = WriteAllAt(&table, at, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (rc == NO_ERROR) fib.defined[pair] = wdFIBPair{at, static_cast<uint32_t>(bytes.size())};
  return rc;
}

// The paragraph bin table and its pages: the positions at every 25th index of the paragraph list (the
// last one clipped to the list's end), then one page number per page of 25 runs.
BrmResult DWordFileCreator::WriteBtePap() {
  const uint32_t runs = static_cast<uint32_t>(paragraphs.size()) - 1;
  const uint32_t pages = (runs + kRunsPerPage) / kRunsPerPage;
  std::vector<uint8_t> bins(4 * (2 * pages + 1), 0);
  DByteWriter bin(bins.data(), bins.size());
  for (uint32_t k = 0; k <= pages; ++k) bin.Put32(4 * k, paragraphs[std::min(k * kRunsPerPage, runs)]);
  BrmResult rc = NO_ERROR;
  for (uint32_t k = 0; k < pages && rc == NO_ERROR; ++k) {
    uint32_t number = 0;
    rc = GetNewFkp(&number);
    bin.Put32(4 * (pages + 1 + k), number);
    const uint32_t first = std::min(kRunsPerPage * k, runs - 1), last = std::min(first + kRunsPerPage, runs);
    uint8_t page[kPageSize] = {};
    DByteWriter writer(page, sizeof page);
    for (uint32_t i = first; i <= last; ++i) writer.Put32(4 * (i - first), paragraphs[i]);
    for (uint32_t i = 0; i < last - first; ++i)
      writer.Put8(4 * (last - first + 1) + kParagraphEntrySize * i, kSharedParagraphAt / 2);
    for (uint32_t i = 0; i < sizeof kSharedParagraph; ++i) writer.Put8(kSharedParagraphAt + i, kSharedParagraph[i]);
    writer.Put8(kPageSize - 1, static_cast<uint8_t>(last - first));
    if (rc == NO_ERROR) rc = WriteAllAt(&main, number * kPageSize, page, sizeof page);
  }
  return rc == NO_ERROR ? AppendToTable(IFib::kFcLcbPlcfbtePapx, bins) : rc;
}

// A one-page bin table for the whole text, and its page holding data at its end.
BrmResult DWordFileCreator::WriteBte(uint32_t pair, const uint8_t* data, uint32_t length) {
  uint32_t number = 0;
  BrmResult rc = GetNewFkp(&number);
  std::vector<uint8_t> bins(12, 0);
  DByteWriter bin(bins.data(), bins.size());
  bin.Put32(0, kFirstTextPosition);
  bin.Put32(4, static_cast<uint32_t>(fib.fcMac));
  bin.Put32(8, number);
  uint8_t page[kPageSize] = {};
  DByteWriter writer(page, sizeof page);
  writer.Put32(0, kFirstTextPosition);
  writer.Put32(4, static_cast<uint32_t>(fib.fcMac));
  writer.Put32(8, (kPageSize - length) / 2);
  for (uint32_t i = 0; i < length; ++i) writer.Put8(kPageSize - length + i, data[i]);
  if (rc == NO_ERROR) rc = WriteAllAt(&main, number * kPageSize, page, sizeof page);
  return rc == NO_ERROR ? AppendToTable(pair, bins) : rc;
}

BrmResult DWordFileCreator::WriteDefaultDop() {
  std::vector<uint8_t> dop(kDopSize, 0);
  DByteWriter writer(dop.data(), dop.size());
  writer.Put8(0, 0x22);
  const struct {
    uint32_t at;
    uint16_t value;
  } kValues[] = {{2, 4},      {10, 720},  {14, 360},  {32, 1},    {52, 4},      {54, 4099},  {82, 801},
                 {400, 1800}, {402, 1440}, {404, 180}, {406, 180}, {408, 0x8181}, {410, 12306}, {494, 2}};
  for (const auto& v : kValues) writer.Put16(v.at, v.value);
  writer.Put32(4, 0x180C0831);
  return AppendToTable(IFib::kFcLcbDop, dop);
}

// One section over the whole text, without section properties.
BrmResult DWordFileCreator::WriteDefaultSed() {
  std::vector<uint8_t> sed(20, 0);
  DByteWriter writer(sed.data(), sed.size());
  writer.Put32(4, static_cast<uint32_t>(fib.longWords[3]));
  writer.Put32(10, 0xFFFFFFFFu);
  writer.Put32(16, 0xFFFFFFFFu);
  return AppendToTable(IFib::kFcLcbPlcfsed, sed);
}

// One piece of UTF-16 text at the text position over the whole text.
BrmResult DWordFileCreator::WriteDefaultClx() {
  std::vector<uint8_t> clx(21, 0);
  DByteWriter writer(clx.data(), clx.size());
  writer.Put8(0, 2);
  writer.Put32(1, 16);
  writer.Put32(9, static_cast<uint32_t>(fib.longWords[3]));
  writer.Put16(13, 0x0040);
  writer.Put32(15, kTextPosition);
  return AppendToTable(IFib::kFcLcbClx, clx);
}

BrmResult DWordFileCreator::ExtendTo(VFile* file, uint32_t size) {
  uint32_t now = 0;
  BrmResult rc = SizeOf(file, &now);
  if (rc != NO_ERROR || now >= size) return rc;
  const std::vector<uint8_t> zeros(size - now, 0);
  return WriteAllAt(file, now, zeros.data(), size - now);
}

BrmResult DWordFileCreator::WriteCompoundFile(VFile* target) {
  std::string path;
  BrmResult rc = file_replace_path_of(target, &path);
  DFileReplacement replacement;
  if (rc == NO_ERROR) rc = replacement.Begin(path.c_str());
  DHandleStruct* root = nullptr;
  if (rc == NO_ERROR) rc = OleCreateDocFile(replacement.GetFile(), &root);
  if (rc == NO_ERROR) rc = main.Seek(0u);
  if (rc == NO_ERROR) rc = OleCreateStream(root, "WordDocument", &main);
  if (rc == NO_ERROR) rc = table.Seek(0u);
  if (rc == NO_ERROR) rc = OleCreateStream(root, "1Table", &table);
  if (root != nullptr) {
    const BrmResult closed = OleCloseStorage(root);
    if (rc == NO_ERROR) rc = closed;
  }
  if (rc == NO_ERROR) rc = replacement.Commit();
  return rc;
}

}  // namespace lettrino
