// The line table of one view mode of a pagination: the start offset and pixel height of every
// laid-out line, sorted by start. A line ends where the next begins; the last ends at the story's
// character count. Look-ups by offset start from the line found last.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

struct DLineInfo {
  uint32_t start = 0;
  uint32_t end = 0;
  int32_t height = 0;
};

class DLineManager {
 public:
  struct LineData {
    uint32_t start;
    int32_t height;
  };

  DLineManager() = default;
  virtual ~DLineManager() = default;
  DLineManager(const DLineManager&) = delete;
  DLineManager& operator=(const DLineManager&) = delete;

  static int CompareLineData(const LineData& a, const LineData& b);

  BrmResult SetNumChars(uint32_t count);
  uint32_t GetNumChars() const { return numChars; }
  uint32_t GetNumLines() const { return lines.GetCount(); }
  // The line holding offset (the last line starting at or before it; the first line for an offset
  // before every line).
  BrmResult GetLineInfo(uint32_t offset, DLineInfo* info, uint32_t* index);
  BrmResult GetLineInfoByIdx(uint32_t index, DLineInfo* info);
  // Enters or replaces the line starting at start and removes the lines starting inside
  // (start, end). *change: the height added, less the heights replaced and removed.
  BrmResult AddLineHeight(uint32_t start, uint32_t end, int32_t height, int32_t* change);
  BrmResult SetLineInfoByIdx(uint32_t index, uint32_t start, uint32_t end, int32_t height, int32_t* change);
  // Moves the lines behind an insertion (delta > 0) or deletion (delta < 0) at offset; the lines
  // starting inside a deleted range go, and *change is minus their heights.
  BrmResult ApplyCharacterDelta(uint32_t offset, int32_t delta, int32_t* change);
  BrmResult InvalidateLines(uint32_t offset, int32_t delta);
  BrmResult DestroyFillerCharacter(uint32_t index);
  BrmResult Reset();
  BrmResult SerializeOut(VFile* file) const;
  // Appends the lines read; a damaged record (counts beyond the bytes left, starts not rising or
  // beyond the character count, negative heights) answers 0x07370902 and changes nothing.
  BrmResult SerializeIn(VFile* file);
  bool VerifyIntegrity(uint32_t, uint32_t) const { return true; }

 private:
  uint32_t LineEnd(uint32_t index) const;
  BrmResult RemoveLine(uint32_t index, int64_t* change);
  void ResetCache();

  uint32_t numChars = 0;
  uint32_t cachedStart = 0;
  uint32_t cachedIndex = 0;
  DVector<LineData> lines;
};

}  // namespace lettrino
