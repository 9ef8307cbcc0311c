/*
 * Reads document characters out of a stream as UTF-16 and writes new ones at the stream's end.
 * Load must supply the stream before text can be read or added. AddText fills the current append
 * area, asking GetNextActiveBuffer for another when no unit fits, and may need repeated calls to
 * place one string. Compress cuts off the unused tail and forgets the area, so the next AddText
 * starts a fresh one.
 */
#include "lettrino-engine/store/DTextObject.h"

#include <algorithm>
#include <vector>

#include "lettrino-engine/store/DStream.h"
#include "platform/core/DByteView.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace textobject {

constexpr uint32_t kAreaAlignment = 512;
constexpr char16_t kParagraphMark = 13;
constexpr char16_t kCellMark = 7;
constexpr char16_t kNulReplacement = u'_';

}  // namespace textobject

// All checks run before the members are set, so a failed Load leaves the earlier stream and range
// in place. An empty range and one ending exactly at the stream's size are accepted.
BrmResult DTextObject::Load(DataLoadParams* params, DStream* wordStream, uint32_t firstText, uint32_t endText) {
  (void)params;
  if (!wordStream) return generalErrInvalidParameter;
  unsigned size = 0;
  const BrmResult result = wordStream->GetSize(&size);
  if (result != NO_ERROR) return result;
  if (firstText > endText || endText > size) return wdmErrFilePositionError;
  stream = wordStream;
  textStart = firstText;
  textEnd = endText;
  return NO_ERROR;
}

BrmResult DTextObject::AppendChunk(const uint8_t* bytes, uint32_t count, bool wide, std::u16string* text) const {
  static const VString converter;
  const DByteView view(bytes, count);
  if (wide) {
    // The bound leaves out an odd last byte, which would otherwise be read as half a unit.
    for (uint32_t at = 0; at + 1 < count; at += 2) {
      // The symbol mapping must come before the NUL test: U+F041 becomes U+0041, but U+F000
      // becomes 0 and so ends up as "_".
      const char16_t unit = NormalizeSymbolChar(view.U16(at));
      text->push_back(unit == 0 ? textobject::kNulReplacement : unit);
    }
    return NO_ERROR;
  }
  for (uint32_t at = 0; at < count; ++at) {
    const uint8_t byte = view.U8(at);
    text->push_back(byte == 0 ? textobject::kNulReplacement
                              : char16_t(converter.ConvertCharWinToUnicode(byte, VString::kEncodingWindows1252)));
  }
  return NO_ERROR;
}

// Characters are added behind what text already holds, and those read before a failing chunk stay
// there.
BrmResult DTextObject::GetText(uint32_t position, uint32_t byteCount, bool wide, std::u16string* text) {
  if (!text || !stream) return generalErrInvalidParameter;
  unsigned size = 0;
  BrmResult result = stream->GetSize(&size);
  if (result != NO_ERROR) return result;
  uint32_t available = byteCount;
  BrmResult outcome = NO_ERROR;
  // Written with a subtraction so that position + byteCount cannot overflow. With size 1000,
  // position 900 and 200 bytes asked for, the last 100 are read and the error is kept in outcome
  // until the end.
  if (position > size || byteCount > size - position) {
    available = position > size ? 0 : size - position;
    outcome = wdmErrFilePositionError;
  }
  // Together with the even kChunk, this keeps every 16-bit unit within one chunk.
  if (wide) available &= ~1u;
  uint8_t scratch[kChunk + 2];
  for (uint32_t done = 0; done < available;) {
    const uint32_t step = std::min(kChunk, available - done);
    unsigned got = 0;
    result = stream->Seek(position + done, IBrmStream::kFromStart);
    if (result == NO_ERROR) result = stream->Read(step, scratch, &got);
    if (result != NO_ERROR) return result;
    if (got != step) return wdmErrFilePositionError;
    AppendChunk(scratch, step, wide, text);
    done += step;
  }
  return outcome;
}

BrmResult DTextObject::GetNextActiveBuffer() {
  unsigned size = 0;
  BrmResult result = stream->GetSize(&size);
  if (result != NO_ERROR) return result;
  const uint32_t rest = size % textobject::kAreaAlignment;
  // Sizes the area so that it ends on a multiple of 512 and has at least 512 bytes. At stream size
  // 1300 the rest is 276, so the area takes 748 bytes and ends at 2048.
  uint32_t areaSize = rest == 0 ? textobject::kAreaAlignment : 2 * textobject::kAreaAlignment - rest;
  uint32_t start = 0;
  // Append-only, so the area comes from the stream's end and not from a free block; Compress can
  // only cut it off there.
  result = stream->RequestSpace(areaSize, false, true, &start);
  if (result != NO_ERROR) return result;
  // Taken before the start is adjusted below, since it must be the true end of the block for
  // Compress to compare with the stream's size.
  appendEnd = start + areaSize;
  // 16-bit text starts at an even offset, so an odd start gives up one byte: 1301 with 747 bytes
  // becomes 1302 with 746.
  if (start & 1) {
    ++start;
    --areaSize;
  }
  appendStart = start;
  appendSize = areaSize;
  appendUsed = 0;
  return NO_ERROR;
}

// Callers repeat the call until allWritten is set, each round giving one contiguous run of bytes.
// For "ab", a paragraph mark and "cd", the first call writes 3 units (6 bytes), sets lineBreak and
// leaves "cd" in text. When the mark is the last character, both flags are set.
BrmResult DTextObject::AddText(std::u16string* text, uint32_t* position, uint32_t* written, bool* allWritten,
                               bool* lineBreak) {
  if (!text || !position || !written || !allWritten || !lineBreak || !stream) return generalErrInvalidParameter;
  *lineBreak = false;
  *allWritten = text->empty();
  *written = 0;
  if (text->empty()) return NO_ERROR;
  if (appendSize == 0 || appendSize - appendUsed < 2) {
    const BrmResult result = GetNextActiveBuffer();
    if (result != NO_ERROR) return result;
  }
  const size_t room = (appendSize - appendUsed) / 2;
  size_t units = std::min(text->size(), room);
  for (size_t i = 0; i < units; ++i) {
    if ((*text)[i] == textobject::kParagraphMark || (*text)[i] == textobject::kCellMark) {
      // The mark is included in the run, so it is always the last unit written.
      units = i + 1;
      *lineBreak = true;
      break;
    }
  }
  std::vector<uint8_t> bytes(units * 2);
  DByteWriter writer(bytes.data(), bytes.size());
  for (size_t i = 0; i < units; ++i) writer.Put16(2 * i, (*text)[i]);
  *position = appendStart + appendUsed;
  unsigned count = 0;
  BrmResult result = stream->Seek(*position, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = stream->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &count);
  if (result != NO_ERROR) return result;
  *written = static_cast<uint32_t>(bytes.size());
  // Advanced only after a successful write; after a failure text is unchanged and the next call
  // writes to the same place.
  appendUsed += *written;
  *allWritten = units == text->size();
  if (!*allWritten) text->erase(0, units);
  return NO_ERROR;
}

void DTextObject::RemoveLastChar(uint32_t position) {
  // Only the count steps back. The two bytes stay in the stream until the next AddText overwrites
  // them or Compress cuts them off.
  if (appendSize != 0 && appendUsed >= 2 && position == appendStart + appendUsed - 2) appendUsed -= 2;
}

BrmResult DTextObject::Compress() {
  if (appendSize == 0 || !stream) return NO_ERROR;
  unsigned size = 0;
  BrmResult result = stream->GetSize(&size);
  if (result != NO_ERROR) return result;
  // If something was appended behind the area, cutting would destroy it, so the area is kept and
  // can still take text.
  if (appendEnd != size) return NO_ERROR;
  result = stream->SetSize(appendStart + appendUsed);
  // The area is forgotten even when SetSize fails, and its error is still returned.
  appendStart = appendEnd = kNotSet;
  appendSize = appendUsed = 0;
  return result;
}

}  // namespace lettrino
