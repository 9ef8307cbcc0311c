// The text of a plain-text file as a new document holds it: the file's bytes, read piece by piece,
// become UTF-16 text in which every carriage return, line feed or carriage return and line feed
// pair is one paragraph mark (13). A character split between two pieces is joined; bytes that do not
// form a character of the file's encoding become U+FFFD, and control characters other than tab and
// form feed, which the document would take for its own marks (cells, fields, pictures), become "_".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/interface/LtnInterface.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

namespace lettrino {

class TextDocumentDecoder {
 public:
  // format: 7 (narrow, in the encoding given), 8 (UTF-8 with a byte-order mark), 9 or 10 (UTF-16
  // little- or big-endian with a byte-order mark). A byte-order mark at the file's start is skipped.
  TextDocumentDecoder(ltn_file_format_type format, VString::EncodeType narrow);

  // Appends the text of the file's next piece to out; last marks the file's final piece, after which
  // a character still cut short becomes U+FFFD (UTF-16: a lone final byte is dropped).
  BrmResult Decode(const uint8_t* bytes, size_t length, bool last, std::u16string* out);

 private:
  void DecodeUtf8(const std::vector<uint8_t>& bytes, bool last, std::u16string* out);
  void DecodeUtf16(const std::vector<uint8_t>& bytes, std::u16string* out);
  BrmResult DecodeNarrow(const std::vector<uint8_t>& bytes, bool last, std::u16string* out);
  BrmResult ConvertNarrow(const uint8_t* bytes, size_t length, std::u16string* out);
  void Append(char16_t unit, std::u16string* out);
  void SkipByteOrderMark(std::vector<uint8_t>* bytes);

  ltn_file_format_type format;
  VString::EncodeType narrow;
  std::vector<uint8_t> held;  // the start of a character the last piece cut short
  bool atStart = true;
  bool afterCarriageReturn = false;
};

}  // namespace lettrino
