// A new, empty Word 97-2003 document: a compound file with its "WordDocument" and "1Table" streams,
// holding one paragraph mark under the default paragraph and character properties, one section and
// one piece, the default style sheet and font table. The streams are built in working files of the
// engine's private folder, removed when the creator goes; the document is written into a new file beside the target, which takes the target's place only once it
// is complete, so a failure leaves the target as it was and nothing beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/store/wdFIB.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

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

  // Writes the document at target.
  BrmResult CreateFile(VFile* target);

 private:
  void WriteDefaultFIB();
  BrmResult WriteDocumentText();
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
