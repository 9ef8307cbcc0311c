// A drawing record in the tree over a stream buffer: it remembers where its data lies, its header
// word and its length, and reads fields from the buffer when asked. The tree keeps nothing else.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/drawing/wdMSOFBH.h"
#include "platform/core/ResultCodes.h"

class DStreamBuffer;

namespace lettrino {

class DShape {
 public:
  DShape() = default;
  virtual ~DShape() = default;
  DShape(const DShape&) = delete;
  DShape& operator=(const DShape&) = delete;

  // Binds the record to its data at dataPosition (a region offset of buffer) at nesting depth depth.
  // Containers read their children here.
  virtual BrmResult Init(DStreamBuffer* buffer, uint32_t dataPosition, uint32_t depth, const wdMSOFBH& header);

  uint16_t GetShapeType() const { return header.Type(); }
  uint16_t GetInstance() const { return header.Instance(); }
  // The region offset of the record's data (escher::kUnset until bound).
  uint32_t GetOffset() const { return dataPosition; }
  uint32_t GetLength() const { return header.length; }
  // Where the record's data ends, as a region offset.
  uint64_t GetEnd() const { return static_cast<uint64_t>(dataPosition) + header.length; }
  // Positions the buffer at the record's data.
  BrmResult Reset();

 protected:
  // count bytes at offset into the record's data: wdmErrCantParseEscherData when the record or the
  // buffer ends before them.
  BrmResult ReadAt(uint32_t offset, void* data, uint32_t count);
  BrmResult ReadU32At(uint32_t offset, uint32_t* value);

  DStreamBuffer* buffer = nullptr;
  uint32_t dataPosition = escher::kUnset;
  wdMSOFBH header;
};

}  // namespace lettrino
