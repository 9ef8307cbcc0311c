// The small records that cross the model's interfaces: one clipboard representation, the word
// count, and a picture reference.
#pragma once

#include <cstdint>

class IBrmStream;
class VFile;

namespace lettrino {

// One representation of the clipboard, written into or read from the caller's file.
struct CoreClipboard {
  enum Format : uint32_t { kPlainText = 0, kRichText = 1 };
  uint32_t format;
  VFile* data;
};

struct WordCountInfo {
  uint32_t words;
  uint32_t charactersWithoutSpaces;
  uint32_t charactersWithSpaces;
  uint32_t paragraphs;
};

// A picture of the document, as the model hands it to layout and rendering.
struct GraphicType {
  enum Kind : uint32_t { kNone = 0, kPict = 1, kWmf = 2, kJpeg = 3, kDib = 4, kPng = 5, kEmf = 6, kUncompressed = 7 };
  // Inline pictures: the offset of the picture header in the "Data" stream; floating ones: the
  // offset of the picture record in "WordDocument" with bit 31 set. Unique per picture.
  uint32_t location;
  uint32_t kind;
  int32_t width;   // twips
  int32_t height;  // twips
  // Reads the picture's bytes; null when the picture cannot be shown. The caller owns it.
  IBrmStream* stream;
};

}  // namespace lettrino
