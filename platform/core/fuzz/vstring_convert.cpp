// Fuzzes VString conversion between its encodings, and the character walks, edits and searches
// over whatever text a conversion leaves.
//
// Input: byte 0 picks the source encoding, byte 1 the target, bytes 2-5 an index and a count for
// the edits; the rest is the text (UTF-16 sources take it as little-endian units).
#include "platform/core/VString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const VString::EncodeType kEncodings[] = {
    VString::kEncodingUTF16LE,      VString::kEncodingWindows1252, VString::kEncodingUTF8,
    VString::kEncodingWindows1252Suits, VString::kEncodingMacRoman, VString::kEncodingUTF16BE,
    VString::kEncodingMultiByte5,   VString::kEncodingDefault,
};

VString::EncodeType Pick(uint8_t b) { return kEncodings[b % (sizeof(kEncodings) / sizeof(kEncodings[0]))]; }

// The text must always be followed by its terminator.
void CheckTerminated(const VString& s) {
  const unsigned short* wide = s.GetWideStringPointer();
  const char* narrow = s.GetNarrowStringPointer();
  if (wide != nullptr && wide[s.GetNumBytes() / 2] != 0) __builtin_trap();
  if (narrow != nullptr && narrow[s.GetNumBytes()] != 0) __builtin_trap();
  if (wide == nullptr && narrow == nullptr) __builtin_trap();
}

bool SameBytes(const VString& a, const VString& b) {
  if (a.GetNumBytes() != b.GetNumBytes() || a.GetEncoding() != b.GetEncoding()) return false;
  const char* pa = a.GetNarrowStringPointer();
  const char* pb = b.GetNarrowStringPointer();
  if (pa == nullptr) pa = reinterpret_cast<const char*>(a.GetWideStringPointer());
  if (pb == nullptr) pb = reinterpret_cast<const char*>(b.GetWideStringPointer());
  return memcmp(pa, pb, a.GetNumBytes()) == 0;
}

void Walk(const VString& s) {
  const unsigned n = s.GetNumChars();
  unsigned sum = 0;
  for (unsigned i = 0; i < n + 2; ++i) sum += s.GetUCharAt(i);
  unsigned pos = 0;
  s.GetCharPos(n, &pos);
  s.GetCharPos(n + 1, &pos);
  (void)sum;
}

// Strict bijections through iconv: converting there and back must give the text again.
bool RoundTrips(VString::EncodeType from, VString::EncodeType to) {
  if (from == VString::kEncodingWindows1252) {
    return to == VString::kEncodingUTF16LE || to == VString::kEncodingUTF8;
  }
  return from == VString::kEncodingUTF16LE && to == VString::kEncodingUTF8;
}

void SetText(VString* s, const uint8_t* text, size_t size, VString::EncodeType e) {
  if (VString::IsWideEncoding(e)) {
    std::vector<unsigned short> units(size / 2);
    if (!units.empty()) memcpy(units.data(), text, units.size() * 2);
    s->SetString(units.data(), static_cast<unsigned>(units.size()), e);
  } else {
    s->SetString(reinterpret_cast<const char*>(text), static_cast<unsigned>(size), e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 65536) return 0;
  const VString::EncodeType from = Pick(data[0]);
  const VString::EncodeType to = Pick(data[1]);
  const unsigned index = data[2] | (data[3] << 8);
  const unsigned count = data[4] | (data[5] << 8);
  const uint8_t* text = data + 6;
  const size_t textSize = size - 6;

  VString s;
  SetText(&s, text, textSize, from);
  CheckTerminated(s);
  Walk(s);

  VString converted;
  if (converted.Copy(s) != NO_ERROR) return 0;
  const BrmResult r = converted.Convert(to);
  CheckTerminated(converted);
  if (r != NO_ERROR && !SameBytes(converted, s)) __builtin_trap();  // a failure keeps the text
  Walk(converted);
  if (r == NO_ERROR && RoundTrips(s.GetEncoding(), to)) {
    VString back;
    back.Copy(converted);
    if (back.Convert(s.GetEncoding()) != NO_ERROR || !SameBytes(back, s)) __builtin_trap();
  }

  // Edits on the converted text; each must keep it terminated and walkable.
  VString chunk;
  chunk.Copy(s, index % (s.GetNumBytes() + 1), 0);
  const unsigned units = VString::IsWideEncoding(s.GetEncoding()) ? s.GetNumBytes() / 2 : s.GetNumBytes();
  if (index < units) chunk.Copy(s, index, count < units - index ? count : units - index);
  unsigned pos = 0;
  converted.Find(chunk, (count & 1) != 0, &pos);
  converted.Find(chunk, false, index, &pos);
  converted.IsEqual(s, false);

  VString edited;
  edited.Copy(converted);
  edited.SetUCharAt(index, static_cast<unsigned short>(count));
  CheckTerminated(edited);
  Walk(edited);
  edited.Replace(index, chunk, count);
  CheckTerminated(edited);
  edited.Insert(count, chunk);
  CheckTerminated(edited);
  edited.Concat(chunk);
  CheckTerminated(edited);
  edited.Concat(edited);
  CheckTerminated(edited);
  Walk(edited);
  edited.ToUpper();
  edited.TruncateString(index);
  CheckTerminated(edited);
  Walk(edited);
  edited.ConvertMacToWin();
  CheckTerminated(edited);
  Walk(edited);
  return 0;
}
