// The one reader of a PICT picture's bytes: big-endian numbers, points, rectangles, strings, opcodes,
// pixel-map headers and colour tables, read from wherever the stream stands. Reads that run past the
// end of the data leave their missing bytes zero; skips stop at the end of the data and never move
// backwards, so a damaged picture always reaches its end.
#pragma once

#include <cstdint>

#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"
#include "platform/pict/PictTypes.h"

class IBrmStream;
class VString;

class DPictParser {
 public:
  // The file preamble some pictures carry in front of the picture-size word.
  static constexpr unsigned kPreambleSize = 512;

  DPictParser() = default;
  ~DPictParser();
  DPictParser(const DPictParser&) = delete;
  DPictParser& operator=(const DPictParser&) = delete;

  // Takes a reference to the stream and reads the header: the picture size, the frame and the
  // version mark. A picture whose version-2 mark stands 512 bytes further on is read from after its
  // preamble.
  BrmResult Init(IBrmStream* stream);

  BrmResult GetNextByte(unsigned char* value);
  BrmResult GetNextWord(unsigned short* value);
  BrmResult GetNextLong(unsigned int* value);
  // A point as stored: x the second word, y the first, both signed.
  BrmResult GetNextPoint(DPoint* point);
  // A rectangle as stored: top-left, then bottom-right.
  BrmResult GetNextRect(DRect* rect);
  BrmResult GetNexRGBValue(pictRGB_t* color);
  // 0x00FF (the end of the picture) once the data is used up.
  BrmResult GetNextOpcode(unsigned short* opcode);
  // A count byte n and n bytes; the string holds the n bytes and a zero byte (Windows-1252), length
  // receives n + 1.
  BrmResult GetNextString(VString& text, unsigned short* length);
  // The colour table's entries come from malloc and belong to the caller, also on a failure.
  BrmResult GetNextColorTable(pictColorTable_t* table);
  BrmResult GetNextPixMap(pictPixMap_t* map, bool baseAddress);
  // Passes over n bytes, stopping at the end of the data.
  BrmResult SkipBytes(unsigned int n);

  BrmResult GetCurrentPosition(unsigned int* position);
  BrmResult GetCurrentStreamOffset(unsigned int* offset);
  BrmResult SetCurrentPosition(unsigned int position);
  BrmResult GetDataStream(IBrmStream** stream);
  BrmResult GetBoundingRect(DRect* rect);

  // True when no byte of the data is left.
  BrmResult AtEnd(bool* end);
  unsigned short Version() const { return version; }

 private:
  // n bytes into out, zeroed first; a short read is no failure.
  BrmResult ReadBytes(uint8_t* out, unsigned n);
  BrmResult DataSize(unsigned* size);

  IBrmStream* stream = nullptr;
  unsigned short version = 0;
  DRect frame{0, 0, 0, 0};
};
