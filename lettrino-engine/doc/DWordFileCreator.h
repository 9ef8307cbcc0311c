// A new Word 97-2003 document, empty or holding the text of a plain-text file: a compound file with
// its "WordDocument" and "1Table" streams, its text under the default paragraph and character
// properties (every line a paragraph, the last paragraph mark its own), one section and one piece, the default style sheet and font table. The streams are built in working files of the
// engine's private folder, removed when the creator goes; the document is written into a new file beside the target, which takes the target's place only once it
// is complete, so a failure leaves the target as it was and nothing beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/store/wdFIB.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

class IPlatformExtender;

namespace lettrino {

class DWordFileCreator {
 public:
  // Where the text starts in "WordDocument"; the FIB and zero bytes come before it.
  static constexpr uint32_t kTextPosition = 2048;
  // The first text position the FIB and the property pages record.
  static constexpr uint32_t kFirstTextPosition = 1536;
  static constexpr uint32_t kPageSize = 512;
  // Both streams are at least this long.
  static constexpr uint32_t kLeastStreamSize = 4096;

  // The extender names the working files the streams are built in; it must outlive the creator.
  explicit DWordFileCreator(IPlatformExtender* extender) : extender(extender) {}
  DWordFileCreator(const DWordFileCreator&) = delete;
  DWordFileCreator& operator=(const DWordFileCreator&) = delete;
  ~DWordFileCreator();

  // Writes an empty document at target.
  BrmResult CreateFile(VFile* target);
  // Writes at target a document holding the text of textFile, read from its start in the text format
  // given (7 in the narrow encoding, 8 UTF-8, 9 and 10 UTF-16; see TextDocumentDecoder). A text too
  // long for the document's 32-bit positions gives 0x073703FE before anything is written.
  BrmResult CreateFile(VFile* target, VFile* textFile, ltn_file_format_type format, VString::EncodeType narrow);

 private:
  void WriteDefaultFIB();
  BrmResult WriteDocumentText(VFile* textFile, ltn_file_format_type format, VString::EncodeType narrow);
  // The text file's text from the text position on; count is the characters written.
  BrmResult WriteTextFile(VFile* textFile, ltn_file_format_type format, VString::EncodeType narrow,
                          uint32_t* count);
  BrmResult WriteBtePap();
  BrmResult WriteBte(uint32_t pair, const uint8_t* data, uint32_t length);
  BrmResult WriteDefaultDop();
  BrmResult WriteDefaultSed();
  BrmResult WriteDefaultClx();
  BrmResult WriteFIB();
  // A new property page at the end of the main stream: its page number.
  BrmResult GetNewFkp(uint32_t* page);
  // Bytes appended to the table stream, recorded in the pair.
  BrmResult AppendToTable(uint32_t pair, const std::vector<uint8_t>& bytes);
  BrmResult ExtendTo(VFile* file, uint32_t size);
  BrmResult WriteCompoundFile(VFile* target);
  BrmResult OpenStream(VFile* stream, const char* name);

  IPlatformExtender* extender;
  VFile main;
  VFile table;
  wdFIB fib;
  // The file positions at which the paragraphs end, after the first text position.
  std::vector<uint32_t> paragraphs;
};

}  // namespace lettrino
