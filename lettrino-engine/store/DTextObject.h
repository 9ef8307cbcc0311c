// The character bytes of a word document in the working copy of its "WordDocument" stream. It knows
// nothing of character positions: callers map them through the piece table and ask for the bytes of
// one piece at a time, 8-bit or 16-bit. New text never goes into the middle of existing text: it is
// written into an append area at the stream's end, pre-allocated and zero-filled, and a piece is then
// made to point at it.
#pragma once

#include <cstdint>
#include <string>

#include "lettrino-engine/store/DDataObject.h"

namespace lettrino {

class DStream;
struct DataLoadParams;

class DTextObject : public DDataObject {
 public:
  static constexpr uint32_t kNotSet = 0x7FFF7FFF;
  static constexpr uint32_t kChunk = 1022;
  // A unit of the symbol-font range U+F000..U+F0FF loses its high byte.
  static char16_t NormalizeSymbolChar(char16_t unit) { return (unit & 0xFF00) == 0xF000 ? unit & 0x00FF : unit; }

  DTextObject() = default;
  DTextObject(const DTextObject&) = delete;
  DTextObject& operator=(const DTextObject&) = delete;

  // Keeps the stream and the loaded text range [firstText, endText), which must lie inside the stream
  // (otherwise wdmErrFilePositionError).
  BrmResult Load(DataLoadParams* params, DStream* wordStream, uint32_t firstText, uint32_t endText);

  // Appends to text the characters of byteCount bytes at position: 16-bit text as UTF-16 with
  // symbol-font characters (U+F000-U+F0FF) mapped to U+0000-U+00FF, 8-bit text as Windows-1252. A NUL
  // reads as "_". A range crossing the stream's end gives what exists and wdmErrFilePositionError.
  BrmResult GetText(uint32_t position, uint32_t byteCount, bool wide, std::u16string* text);

  // Appends as much of text (UTF-16) as fits into the append area, up to and including the first
  // paragraph or cell mark; reports the bytes' position and count, whether all of text went (otherwise
  // the written characters are removed from its front) and whether it stopped after a mark.
  BrmResult AddText(std::u16string* text, uint32_t* position, uint32_t* written, bool* allWritten, bool* lineBreak);
  // Forgets the last written character when it is the one at position.
  void RemoveLastChar(uint32_t position);
  // Gives back the unused end of the append area when it still ends the stream.
  BrmResult Compress();

  BrmResult Flush() override { return Compress(); }
  BrmResult ShiftDataPosition(unsigned, int, const IBrmShiftStream*) override { return NO_ERROR; }

  uint32_t GetAppendStart() const { return appendStart; }
  uint32_t GetAppendSize() const { return appendSize; }
  uint32_t GetAppendUsed() const { return appendUsed; }

 private:
  BrmResult GetNextActiveBuffer();
  BrmResult AppendChunk(const uint8_t* bytes, uint32_t count, bool wide, std::u16string* text) const;

  DStream* stream = nullptr;
  uint32_t textStart = kNotSet;
  uint32_t textEnd = kNotSet;
  uint32_t appendStart = kNotSet;
  uint32_t appendEnd = kNotSet;
  uint32_t appendSize = 0;
  uint32_t appendUsed = 0;
};

}  // namespace lettrino
