// Reads the rich text the word engine's copy writes: a tokenizer over the file (braces, control
// words with an optional decimal number, runs of text), and the font and colour tables of its
// header. Words the writer does not write come back as unrecognised; numbers saturate at the 32-bit
// limits; font and colour indexes outside the tables name nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

namespace lettrino {

class DRTFParser {
 public:
  enum RTFToken : uint32_t {
    kText = 0, kUnknown = 1, kPar = 2, kTab = 3, kBackslash = 4, kLine = 5, kPage = 6, kStartBrace = 7,
    kEndBrace = 8, kOpenGroup = 9, kCloseGroup = 10, kPlain = 11, kBold = 12, kItalic = 13, kUnderline = 14,
    kFont = 15, kFontSize = 16, kDown = 17, kUp = 18, kNoSuperSub = 19, kCaps = 20, kSmallCaps = 21, kStrike = 22,
    kDoubleStrike = 23, kColour = 24, kBackground = 25, kParagraphDefaults = 26, kCentred = 27, kLeft = 28,
    kRight = 29, kJustified = 30, kLeftIndent = 31, kRightIndent = 32, kFirstIndent = 33, kSpaceBefore = 34,
    kSpaceAfter = 35, kLineSpacing = 36, kSpacingMultiple = 37, kRtf = 38, kFontTable = 39, kColourTable = 40,
    kRed = 41, kGreen = 42, kBlue = 43,
  };
  // The automatic colour of the colour table.
  static constexpr uint32_t kAutomatic = 0x7FFF7FFF;

  struct Token {
    RTFToken kind = kText;
    std::string text;  // a text token's bytes (UTF-8)
    bool hasNumber = false;
    int32_t number = 0;
  };

  // The file must be open for reading; it is read from its start and not owned.
  BrmResult Init(VFile* file);
  // The next token; at the file's end vfileErrEOF. percent (may be null): how far the file is read.
  BrmResult GetNextToken(Token* token, unsigned* percent);
  // Read after their words: the tables' entries up to the group that closes them.
  BrmResult ParseFontTable();
  BrmResult ParseColorTable();
  // The font name (Windows-1252 bytes) or colour at an index; false when the table has none there.
  bool GetFontName(int32_t index, std::string* name) const;
  bool GetRGBColor(int32_t index, uint32_t* colour) const;

 private:
  BrmResult ReadByte(uint8_t* byte);
  void PutBack() { --position; }
  static void Classify(const std::string& word, Token* token);

  VFile* file = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;        // the next byte's offset in the file
  uint32_t bufferStart = 0;     // the file offset of buffer[0]
  std::vector<uint8_t> buffer;  // a window of the file
  std::vector<std::string> fonts;
  std::vector<uint32_t> colours;
};

}  // namespace lettrino
