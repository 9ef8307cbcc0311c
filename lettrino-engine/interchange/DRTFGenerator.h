// The rich text a copy writes beside its plain text: one group per run of equal formats, each
// restating the whole paragraph and character format, the text as UTF-8 with control characters,
// backslashes and braces written as control words, and in front a header naming the fonts and
// colours the runs use, in the order of first use. The rich-text paste of the word model reads it
// back; other programs read it as RTF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

namespace lettrino {

class IDataProvider;

class DRTFGenerator {
 public:
  // Neither is owned. The body is written from the file's start.
  BrmResult Init(VFile* file, IDataProvider* data);

  BrmResult OpenGroup() { return Write("{"); }
  BrmResult CloseGroup() { return Write("}"); }
  BrmResult WriteParaFormat(const DParaFormat& format);
  BrmResult WriteCharFormat(const DCharFormat& format);
  BrmResult WriteText(const std::u16string& text);
  // The group that stands for a control character, a backslash or a brace.
  BrmResult WriteControlChar(char c);
  // Puts the header (font and colour tables) in front of the body and closes the outer group.
  BrmResult WriteHeader();

  // "\redR\greenG\blueB;" of a 0xRRGGBB colour.
  static std::string ColourTableEntry(uint32_t rgb);

 private:
  BrmResult Write(const std::string& bytes);
  // The RTF index of a document font (its place in the font list) and of a colour (its place in the
  // colour list plus 1: entry 0 of the written table is the automatic colour).
  unsigned FontListIndex(uint32_t font);
  unsigned ColourListIndex(uint32_t rgb);
  BrmResult FontName(uint32_t font, std::string* name);

  VFile* file = nullptr;
  IDataProvider* data = nullptr;
  std::vector<uint32_t> fonts;
  std::vector<uint32_t> colours;
};

}  // namespace lettrino
