// Takes arbitrary bytes as the run records of one slide text block: a StyleTextPropAtom, a
// TextRulerAtom, a StyleTextProp9Atom and a TextSpecialInfoAtom body, cut from the input by its first
// bytes, with the block's character count and text type. Every paragraph and character run, the
// extended format and the automatic number of every character are asked for: every input must give
// result codes, never a crash or a read beyond an atom.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/SlideAutoNumber.h"
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

constexpr unsigned kMostCharacters = 48;

// Paragraphs of every seventh character.
class EverySeventh final : public lanternarium::IParagraphBounds {
 public:
  explicit EverySeventh(uint32_t characters) : characters(characters) {}
  BrmResult GetParagraphBounds(uint32_t character, uint32_t* start, uint32_t* end) override {
    if (character > characters) return ssdmErrInvalidTextLength;
    *start = character - character % 7;
    *end = *start + 7 < characters ? *start + 7 : characters;
    return NO_ERROR;
  }
  uint32_t characters;
};

class Masters final : public lanternarium::IMasterTextStyles {
 public:
  BrmResult GetMasterParaStyle(uint16_t textType, uint16_t level, lanternarium::PowerPointParaFormat*) override {
    return textType > 8 || level > 4 ? ssdmErrInvalidStyleIndex : NO_ERROR;
  }
  BrmResult GetMasterCharStyle(uint16_t textType, uint16_t level, lanternarium::PowerPointCharFormat* f) override {
    f->flags |= lanternarium::kCharFont;
    return textType > 8 || level > 4 ? ssdmErrInvalidStyleIndex : NO_ERROR;
  }
  BrmResult GetMasterExtendedParaStyle(uint16_t, uint16_t, lanternarium::PowerPointExtendedParaFormat* f) override {
    f->flags = lanternarium::kExtNumbering | lanternarium::kExtStartNumber;
    f->numbering = 0x00030001;
    f->startNumber = 2;
    return NO_ERROR;
  }
};

void AddRecord(std::vector<uint8_t>* stream, uint16_t type, const uint8_t* body, size_t size) {
  const uint8_t header[8] = {0, 0, uint8_t(type), uint8_t(type >> 8), uint8_t(size), uint8_t(size >> 8), 0, 0};
  stream->insert(stream->end(), header, header + 8);
  stream->insert(stream->end(), body, body + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 4096) return 0;
  static const std::string folder = officina::test::MakeScratchFolder("ppt_text_runs");
  if (folder.empty()) abort();
  const uint32_t characters = data[0] % (kMostCharacters + 1);
  const uint32_t textType = data[1] % 10;
  // Lengths of the first three bodies; the special-info body takes the rest.
  size_t lengths[3] = {data[2] * 4u, data[3] * 2u, data[4] * 2u};
  size_t at = 8;
  std::vector<uint8_t> stream(8, 0);
  uint32_t positions[3] = {};
  const uint16_t types[3] = {0x0FA1, 0x0FA2, 0x0FAC};
  for (int k = 0; k < 3; ++k) {
    const size_t length = lengths[k] < size - at ? lengths[k] : size - at;
    if (data[5] & (1 << k)) {
      positions[k] = static_cast<uint32_t>(stream.size());
      AddRecord(&stream, types[k], data + at, length);
    }
    at += length;
  }
  const std::string path = folder + "/runs.bin";
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr || fwrite(stream.data(), 1, stream.size(), out) != stream.size()) abort();
  fclose(out);
  VFile file;
  if (file.Init(path.c_str()) != NO_ERROR || file.Open(VFile::kReadOnly) != NO_ERROR) abort();
  const lanternarium::TextBlockRuns block = {&file, positions[0], positions[1], positions[2], characters, textType};
  Masters masters;
  EverySeventh bounds(characters);
  for (uint16_t run = 0; run <= characters + 1; ++run) {
    uint32_t count = 0;
    uint16_t level = 0;
    lanternarium::PowerPointParaFormat para;
    lanternarium::PowerPointCharFormat character;
    lanternarium::GetParaFmtRun(block, &masters, run, &count, &level, &para);
    lanternarium::GetCharFmtRun(block, &masters, run, &count, &character);
  }
  for (uint32_t c = 0; c <= characters; ++c) {
    lanternarium::PowerPointExtendedParaFormat extended;
    lanternarium::GetExtendedParaFmtAt(block, &masters, static_cast<uint16_t>(c % 6), c, &extended);
    VString text;
    bool bullet = false;
    lanternarium::GetTextBlockAutoNumber(block, &masters, &bounds, c, &text, &bullet);
  }
  uint32_t entries = 0;
  lanternarium::GetNumExtendedParaStyles(block, &entries);
  const DByteView special(data + at, size - at);
  for (uint32_t offset = 0, runSize = 0, count = 0; offset < special.Size(); offset += runSize)
    if (lanternarium::ParseTextSpecInfoAtomAtts(special, offset, &count, &runSize) != NO_ERROR) break;
  file.Close();
  return 0;
}
