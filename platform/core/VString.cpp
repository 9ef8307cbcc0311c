/*
 * Keeps a text as one malloc'd block with a byte count and an encoding tag, and converts,
 * searches, compares and edits it. Setters install blocks through AssignBytes or AdoptText, and
 * the byte count leaves out the terminator that follows the text. The character count is a cache:
 * kUnknown means that GetNumChars must work it out on the next request. Character lookups in
 * multi-byte text go through MBSeekTo, which remembers its last place, so that memory must be
 * reset when the text is replaced. Conversions build a new block with iconv, and Replace does its
 * splicing in UTF-16LE.
 */
#include "platform/core/VString.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/VStringTables.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <iconv.h>

namespace {

// Stands in for a character that cannot be decoded or has no counterpart in the target table.
constexpr unsigned short kUnderscore = 0x5F;

// Texts stay below the unknown-count sentinel, so counts, positions and differences never wrap.
constexpr uint64_t kMaxTextBytes = VString::kUnknown - 1;

// UTF-16 text is scanned in 16-bit units, so its end mark needs two zero bytes; one would leave
// half a unit undefined.
size_t TerminatorSize(VString::EncodeType encoding) {
  return VString::IsWideEncoding(encoding) ? 2 : 1;
}

// An empty string can have a null text pointer, and memcpy requires valid pointers even for zero
// bytes, so the call is skipped then.
void CopyBytes(char* to, const char* from, size_t n) {
  if (n > 0) memcpy(to, from, n);
}

// Plain char may be signed, and toupper is undefined for negative values other than EOF, hence the
// cast before the call.
int UpperByte(char c) { return toupper(static_cast<unsigned char>(c)); }
int LowerByte(char c) { return tolower(static_cast<unsigned char>(c)); }

// Case mapping follows the process locale. A result that does not fit in 16 bits is dropped and
// the unit is kept as it was.
unsigned short MapUnit(unsigned short unit, bool toUpper) {
  wint_t mapped = toUpper ? towupper(unit) : towlower(unit);
  return mapped <= 0xFFFF ? static_cast<unsigned short>(mapped) : unit;
}

int UpperUnit(unsigned short u) { return MapUnit(u, true); }

// True when the n units at a and b are equal, exactly or after upper-casing.
bool UnitsMatch(const char* a, const char* b, size_t n, bool exact) {
  for (size_t i = 0; i < n; ++i) {
    if (exact ? a[i] != b[i] : UpperByte(a[i]) != UpperByte(b[i])) return false;
  }
  return true;
}

bool UnitsMatch(const unsigned short* a, const unsigned short* b, size_t n, bool exact) {
  for (size_t i = 0; i < n; ++i) {
    if (exact ? a[i] != b[i] : UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  }
  return true;
}

template <typename Unit>
void FindUnits(const Unit* text, size_t textLen, const Unit* needle, size_t needleLen, bool exact,
               unsigned* position) {
  // An empty needle is never found. The position is not written on a miss, so callers store
  // kUnknown in it beforehand.
  if (textLen == 0 || needleLen == 0 || needleLen > textLen) return;
  for (size_t at = 0; at + needleLen <= textLen; ++at) {
    if (UnitsMatch(text + at, needle, needleLen, exact)) {
      *position = static_cast<unsigned>(at);
      return;
    }
  }
}

// The case-insensitive comparison of at most n units, shared by the narrow and wide forms.
template <typename Unit, typename Upper>
int CompareIgnoringCase(const Unit* a, size_t la, const Unit* b, size_t lb, unsigned n,
                        Upper upper) {
  // Comparing "ABC" with "abcd" for 3 units gives 0, because k reaches n. With n at 10, k is 3,
  // the shared part matches, and the shorter text sorts first with -1.
  const size_t k = std::min<size_t>({n, la, lb});
  for (size_t i = 0; i < k; ++i) {
    const int ua = upper(a[i]);
    const int ub = upper(b[i]);
    if (ua != ub) return ua - ub;
  }
  if (k == n || la == lb) return 0;
  return la < lb ? -1 : 1;
}

// std::less_equal orders unrelated pointers reliably, which the plain operator does not promise.
// The end is inclusive, so a pointer just past the last byte counts as inside.
bool PointsInto(const char* p, const char* begin, size_t size) {
  if (begin == nullptr) return false;
  std::less_equal<const char*> le;
  return le(begin, p) && le(p, begin + size);
}

}  // namespace

VString::VString()
    : text(nullptr),
      numBytes(0),
      encoding(kEncodingDefault),
      inputEncoding(kEncodingDefault),
      emptyText{0, 0},
      numChars(kUnknown),
      mbCacheIndex(0),
      mbCacheOffset(0) {}

VString::~VString() { free(text); }

// ---- Encoding kinds and raw-text helpers ----

bool VString::IsNarrowEncoding(EncodeType e) { return !IsWideEncoding(e); }

bool VString::IsWideEncoding(EncodeType e) {
  return e == kEncodingUTF16LE || e == kEncodingUTF16BE;
}

// The range test depends on the numeric order of the enumerators: the multi-byte encodings must
// stay adjacent, ending with UTF-8.
bool VString::IsNarrowMultiByteEncoding(EncodeType e) {
  return e >= kEncodingMultiByte5 && e <= kEncodingUTF8;
}

unsigned VString::GetWideStrLen(const unsigned short* t) {
  if (t == nullptr) return 0;
  unsigned n = 0;
  while (t[n] != 0) ++n;
  return n;
}

// The number of leading one bits is the length: 0xE2 is 11100010 in binary, so 3 bytes. A
// continuation byte such as 0x82 has a single leading one and yields 0, meaning that no character
// starts there.
int VString::GetUTF8CharSize(const char* lead) {
  if (lead == nullptr) return 0;
  const unsigned char b = static_cast<unsigned char>(*lead);
  if (b < 0x80) return 1;
  int ones = 0;
  while (ones < 8 && (b & (0x80 >> ones)) != 0) ++ones;
  return (ones >= 2 && ones <= 6) ? ones : 0;
}

// Returns 0 when the lead byte cannot start a UTF-8 character and for encodings that have no size
// rule here, UTF-16 among them.
int VString::GetCharSize(unsigned char lead, EncodeType e) {
  switch (e) {
    case kEncodingWindows1252:
      return 1;
    case kEncodingMultiByte5:
    case kEncodingMultiByte6:
      return (lead & 0x80) ? 2 : 1;
    case kEncodingMultiByte7:
      return lead > 0x80 ? 2 : 1;
    case kEncodingUTF8: {
      const char c = static_cast<char>(lead);
      return GetUTF8CharSize(&c);
    }
    default:
      return 0;
  }
}

// The bytes E2 82 AC give 0x2000 + 0x80 + 0x2C = 0x20AC. Sequences of four bytes or more become an
// underscore, because their characters do not fit in one 16-bit unit.
unsigned short VString::DecodeUTF8Char(const char* seq) {
  if (seq == nullptr) return kUnderscore;
  const unsigned b0 = static_cast<unsigned char>(seq[0]);
  if (b0 < 0x80) return static_cast<unsigned short>(b0);
  const int size = GetUTF8CharSize(seq);
  if (size != 2 && size != 3) return kUnderscore;
  // A zero byte ends the text: the sequence is truncated and the terminator is not passed.
  const unsigned b1 = static_cast<unsigned char>(seq[1]);
  if (b1 == 0) return kUnderscore;
  if (size == 2) return static_cast<unsigned short>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
  const unsigned b2 = static_cast<unsigned char>(seq[2]);
  if (b2 == 0) return kUnderscore;
  return static_cast<unsigned short>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

// 0x20AC becomes E2 82 AC. At most three bytes are written into the cleared buffer, so out is
// always zero-terminated and can be measured or copied as a string.
void VString::EncodeUTF8Char(unsigned short unit, char out[4]) {
  memset(out, 0, 4);
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
  } else if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 + (unit >> 6));
    out[1] = static_cast<char>(0x80 + (unit & 0x3F));
  } else {
    out[0] = static_cast<char>(0xE0 + (unit >> 12));
    out[1] = static_cast<char>(0x80 + ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 + (unit & 0x3F));
  }
}

// A null text equals an empty one and sorts before any other. The loop leaves at the first
// difference or at a shared zero, so it never reads past the single zero unit that replaces a null
// pointer.
int VString::WideStrNCompare(const unsigned short* a, const unsigned short* b, int n) {
  static const unsigned short kEmpty = 0;
  const unsigned short* sa = a ? a : &kEmpty;
  const unsigned short* sb = b ? b : &kEmpty;
  for (int i = 0; i < n; ++i) {
    if (sa[i] != sb[i]) {
      if (a == nullptr) return -1;
      if (b == nullptr) return 1;
      return static_cast<int>(sa[i]) - static_cast<int>(sb[i]);
    }
    if (sa[i] == 0) return 0;
  }
  return 0;
}

int VString::NativeCompare(const char* a, const char* b, unsigned n, bool exact) {
  const char* sa = a ? a : "";
  const char* sb = b ? b : "";
  if (exact) return strncmp(sa, sb, n);
  return CompareIgnoringCase(sa, strlen(sa), sb, strlen(sb), n, UpperByte);
}

int VString::NativeCompareWide(const unsigned short* a, const unsigned short* b, unsigned n,
                               bool exact) {
  if (exact) {
    // WideStrNCompare counts with an int, so a larger limit would turn negative and make any two
    // texts look equal.
    const int limit = static_cast<int>(std::min<unsigned>(n, 0x7FFFFFFF));
    return WideStrNCompare(a, b, limit);
  }
  static const unsigned short kEmpty = 0;
  const unsigned short* sa = a ? a : &kEmpty;
  const unsigned short* sb = b ? b : &kEmpty;
  return CompareIgnoringCase(sa, GetWideStrLen(sa), sb, GetWideStrLen(sb), n, UpperUnit);
}

// The position found is a byte offset, not a character index; the two differ once multi-byte
// characters come before the match.
void VString::Find(const char* t, const char* needle, bool exact, unsigned* position) {
  if (position == nullptr) return;
  *position = kUnknown;
  if (t == nullptr || needle == nullptr) return;
  FindUnits(t, strlen(t), needle, strlen(needle), exact, position);
}

void VString::FindWide(const unsigned short* t, const unsigned short* needle, bool exact,
                       unsigned* position) {
  if (position == nullptr) return;
  *position = kUnknown;
  // Null texts measure as zero units, so FindUnits returns before it touches either pointer.
  FindUnits(t, GetWideStrLen(t), needle, GetWideStrLen(needle), exact, position);
}

// ---- Ownership of the text ----

VString::EncodeType VString::ResolveEncoding(EncodeType given) const {
  // kEncodingDefault means the encoding last noted or set for input, which lets callers name it
  // once and leave it out afterwards.
  return given == kEncodingDefault ? inputEncoding : given;
}

void VString::NoteEncoding(EncodeType given) {
  // A value outside the range of real encodings leaves the remembered one as it is.
  if (given >= kEncodingUTF16LE && given <= kEncodingWindows1252Suits) inputEncoding = given;
}

// Leaves numChars and encoding alone; callers set them to suit the new state.
void VString::ReleaseText() {
  free(text);
  text = nullptr;
  numBytes = 0;
  ResetMultiByteMapCache();
}

// Takes over a malloc'd block that already carries its terminator. numChars is not touched, so the
// caller must set it afterwards or a stale count remains.
void VString::AdoptText(char* block, unsigned bytes, EncodeType newEncoding) {
  if (block != text) free(text);
  text = block;
  numBytes = bytes;
  encoding = newEncoding;
  ResetMultiByteMapCache();
}

// Replaces the text by a copy of count bytes (which may lie inside the current text). On failure
// the string is left empty with the new encoding.
BrmResult VString::AssignBytes(const char* bytes, uint64_t count, EncodeType exactEncoding) {
  if (count == 0 || count > kMaxTextBytes) {
    ReleaseText();
    encoding = exactEncoding;
    numChars = 0;
    return count == 0 ? NO_ERROR : vstringErrMemoryError;
  }
  const size_t term = TerminatorSize(exactEncoding);
  char* block = static_cast<char*>(malloc(count + term));
  if (block == nullptr) {
    ReleaseText();
    encoding = exactEncoding;
    numChars = 0;
    return vstringErrMemoryError;
  }
  // The copy is finished before AdoptText frees the old block, which is what allows bytes to point
  // into the current text.
  memcpy(block, bytes, count);
  memset(block + count, 0, term);
  AdoptText(block, static_cast<unsigned>(count), exactEncoding);
  if (IsWideEncoding(exactEncoding)) {
    numChars = static_cast<unsigned>(count / 2);
  } else {
    // Counting multi-byte characters needs a walk over the text, so it is put off until someone
    // asks for the count.
    numChars = IsNarrowMultiByteEncoding(exactEncoding) ? kUnknown : static_cast<unsigned>(count);
  }
  return NO_ERROR;
}

// Appends count bytes in this string's encoding; the bytes may lie inside the current text.
BrmResult VString::AppendBytes(const char* bytes, uint64_t count, unsigned unitsAdded) {
  if (count == 0) return NO_ERROR;
  const uint64_t newBytes = numBytes + count;
  if (newBytes > kMaxTextBytes) return vstringErrMemoryError;
  const size_t term = TerminatorSize(encoding);
  // realloc may move the block and leave a pointer into it dangling, so such a source is
  // remembered as an offset and applied to the new block.
  const bool aliased = PointsInto(bytes, text, numBytes + term);
  const size_t aliasOffset = aliased ? static_cast<size_t>(bytes - text) : 0;
  char* grown = static_cast<char*>(realloc(text, newBytes + term));
  if (grown == nullptr) return vstringErrMemoryError;
  text = grown;
  // The new bytes start over the old terminator. A source that reaches that terminator overlaps
  // the destination, so memcpy would not do.
  memmove(text + numBytes, aliased ? text + aliasOffset : bytes, count);
  memset(text + newBytes, 0, term);
  numBytes = static_cast<unsigned>(newBytes);
  if (IsWideEncoding(encoding)) {
    // unitsAdded matters just for wide text. For single-byte text the byte count is the character
    // count, and multi-byte text is recounted later.
    if (numChars != kUnknown) numChars += unitsAdded;
  } else {
    numChars = IsNarrowMultiByteEncoding(encoding) ? kUnknown : numBytes;
  }
  return NO_ERROR;
}

unsigned VString::NumCodeUnits() const {
  return IsWideEncoding(encoding) ? numBytes / 2 : numBytes;
}

// ---- Setting and taking text ----

void VString::SetInputEncoding(EncodeType e) { inputEncoding = e; }

// Here n counts bytes, and kUnknown means up to the first zero byte. A null text is a valid way to
// empty the string, while a wide encoding empties it too but reports an error.
BrmResult VString::SetString(const char* t, unsigned n, EncodeType e) {
  const EncodeType resolved = ResolveEncoding(e);
  NoteEncoding(e);
  if (IsWideEncoding(resolved) || t == nullptr) {
    AssignBytes(nullptr, 0, resolved);
    return t == nullptr ? NO_ERROR : vstringErrWrongEncodingUsed;
  }
  const uint64_t count = (n == kUnknown) ? strlen(t) : n;
  return AssignBytes(t, count, resolved);
}

BrmResult VString::SetString(const unsigned short* t, unsigned n, EncodeType e) {
  const EncodeType resolved = ResolveEncoding(e);
  NoteEncoding(e);
  if (IsNarrowEncoding(resolved) || t == nullptr) {
    AssignBytes(nullptr, 0, resolved);
    return t == nullptr ? NO_ERROR : vstringErrWrongEncodingUsed;
  }
  const uint64_t units = (n == kUnknown) ? GetWideStrLen(t) : n;
  // n counts 16-bit units while AssignBytes takes bytes: 3 units become 6 bytes. The product is
  // 64-bit, so AssignBytes sees the true size when it checks the limit.
  return AssignBytes(reinterpret_cast<const char*>(t), units * 2, resolved);
}

BrmResult VString::Copy(const char* t, EncodeType e) { return SetString(t, kUnknown, e); }

BrmResult VString::Copy(const unsigned short* t, EncodeType e) {
  return SetString(t, kUnknown, e);
}

BrmResult VString::Copy(const VString& other) {
  if (&other == this) return NO_ERROR;
  // An empty source passes on its encoding tag, but the remembered input encoding stays.
  if (other.numBytes == 0) {
    Clear();
    encoding = other.encoding;
    return NO_ERROR;
  }
  NoteEncoding(other.encoding);
  const BrmResult r = AssignBytes(other.text, other.numBytes, other.encoding);
  if (r != NO_ERROR) return r;
  // AssignBytes leaves a multi-byte count unknown; if the source has already counted its
  // characters, that work is reused.
  numChars = other.numChars;
  return NO_ERROR;
}

// The range is checked in the code units it is taken in, so it can never reach past the text.
BrmResult VString::Copy(const VString& other, unsigned start, unsigned count) {
  if (&other == this) return NO_ERROR;
  // The sum is taken in 64 bits. In 32 bits, start 0xFFFFFFFF with count 2 would wrap to 1 and
  // pass the check.
  if (static_cast<uint64_t>(start) + count > other.NumCodeUnits()) {
    return generalErrInvalidParameter;
  }
  const uint64_t unit = IsWideEncoding(other.encoding) ? 2 : 1;
  NoteEncoding(other.encoding);
  const char* from = count > 0 ? other.text + start * unit : nullptr;
  return AssignBytes(from, count * unit, other.encoding);
}

// The block must come from malloc and must not be this string's own text, which is released first.
// It belongs to the string from the call on, even on failure, so the caller must not free it.
BrmResult VString::SetStringTakeOwnership(char* block, unsigned n, EncodeType e) {
  const EncodeType resolved = ResolveEncoding(e);
  NoteEncoding(e);
  AssignBytes(nullptr, 0, resolved);
  if (IsWideEncoding(resolved)) {
    free(block);
    return vstringErrWrongEncodingUsed;
  }
  if (block == nullptr) return NO_ERROR;
  const uint64_t count = (n == kUnknown) ? strlen(block) : n;
  if (count == 0 || count > kMaxTextBytes) {
    free(block);
    return count == 0 ? NO_ERROR : vstringErrMemoryError;
  }
  // The terminator is written by us, in a block we know is large enough.
  char* sized = static_cast<char*>(realloc(block, count + 1));
  if (sized == nullptr) {
    // A failed realloc leaves the original block allocated, and the caller has given it up, so it
    // is freed here.
    free(block);
    return vstringErrMemoryError;
  }
  sized[count] = 0;
  AdoptText(sized, static_cast<unsigned>(count), resolved);
  numChars = IsNarrowMultiByteEncoding(resolved) ? kUnknown : static_cast<unsigned>(count);
  return NO_ERROR;
}

// Follows the narrow form, but n counts 16-bit units and the terminator takes two bytes.
BrmResult VString::SetStringTakeOwnership(unsigned short* block, unsigned n, EncodeType e) {
  const EncodeType resolved = ResolveEncoding(e);
  NoteEncoding(e);
  AssignBytes(nullptr, 0, resolved);
  if (IsNarrowEncoding(resolved)) {
    free(block);
    return vstringErrWrongEncodingUsed;
  }
  if (block == nullptr) return NO_ERROR;
  const uint64_t units = (n == kUnknown) ? GetWideStrLen(block) : n;
  if (units == 0 || units * 2 > kMaxTextBytes) {
    free(block);
    return units == 0 ? NO_ERROR : vstringErrMemoryError;
  }
  char* sized = static_cast<char*>(realloc(block, units * 2 + 2));
  if (sized == nullptr) {
    free(block);
    return vstringErrMemoryError;
  }
  sized[units * 2] = 0;
  sized[units * 2 + 1] = 0;
  AdoptText(sized, static_cast<unsigned>(units * 2), resolved);
  numChars = static_cast<unsigned>(units);
  return NO_ERROR;
}

// The caller must release the result with free. It may be null for an empty string. The string
// stays usable as an empty one with the same encoding.
char* VString::GiveUpDataOwnership() {
  char* given = text;
  text = nullptr;
  numBytes = 0;
  numChars = 0;
  ResetMultiByteMapCache();
  return given;
}

void VString::Clear() {
  ReleaseText();
  numChars = 0;
}

// ---- Reading ----

unsigned VString::GetNumChars() const {
  // The count is stored by a const method, so even reading a string can write to it; concurrent
  // readers need their own locking.
  if (numChars != kUnknown) return numChars;
  if (numBytes == 0) {
    numChars = 0;
  } else if (IsWideEncoding(encoding)) {
    numChars = numBytes / 2;
  } else if (IsNarrowMultiByteEncoding(encoding)) {
    numChars = GetMBCharCount(text, encoding);
  } else {
    numChars = numBytes;
  }
  return numChars;
}

const char* VString::GetNarrowStringPointer() const {
  // The same zeroed member serves narrow and wide readers, so an empty string yields a valid
  // pointer whatever its encoding. Non-empty wide text yields null here.
  if (numBytes == 0) return reinterpret_cast<const char*>(emptyText);
  return IsWideEncoding(encoding) ? nullptr : text;
}

const unsigned short* VString::GetWideStringPointer() const {
  if (numBytes == 0) return emptyText;
  return IsWideEncoding(encoding) ? reinterpret_cast<const unsigned short*>(text) : nullptr;
}

void VString::GetStringPointer(const char** narrow, const unsigned short** wide) const {
  // Both outputs are cleared first and at most the one matching the encoding is filled, so a
  // caller can tell the kind of text by which pointer is set.
  if (narrow != nullptr) *narrow = nullptr;
  if (wide != nullptr) *wide = nullptr;
  if (IsWideEncoding(encoding)) {
    if (wide != nullptr) *wide = GetWideStringPointer();
  } else if (narrow != nullptr) {
    *narrow = GetNarrowStringPointer();
  }
}

BrmResult VString::GetString(unsigned short* buffer, unsigned numUnits) const {
  if (buffer == nullptr) return generalErrInvalidParameter;
  const uint64_t needed = numBytes / 2 + 1;
  if (numUnits < needed) return vstringErrBufferTooSmall;
  // Clearing comes before the encoding check, so a caller who asks for the wrong kind still gets a
  // terminated empty buffer along with the error.
  memset(buffer, 0, needed * 2);
  if (numBytes == 0) return NO_ERROR;
  if (!IsWideEncoding(encoding)) return vstringErrWrongEncodingUsed;
  memcpy(buffer, text, numBytes);
  return NO_ERROR;
}

BrmResult VString::GetString(char* buffer, unsigned bufferBytes) const {
  if (buffer == nullptr) return generalErrInvalidParameter;
  const uint64_t needed = static_cast<uint64_t>(numBytes) + 1;
  if (bufferBytes < needed) return vstringErrBufferTooSmall;
  memset(buffer, 0, needed);
  if (numBytes == 0) return NO_ERROR;
  if (IsWideEncoding(encoding)) return vstringErrWrongEncodingUsed;
  memcpy(buffer, text, numBytes);
  return NO_ERROR;
}

BrmResult VString::GetString(unsigned short* buffer, unsigned numUnits, EncodeType e) const {
  // An encoding outside the known range means the text as it is stored, without conversion.
  if (e < kEncodingUTF16LE || e > kEncodingWindows1252Suits || e == encoding) {
    return GetString(buffer, numUnits);
  }
  // The conversion runs on a temporary copy, because Convert changes the string it works on and
  // this one is const.
  VString converted;
  BrmResult r = converted.Copy(*this);
  if (r == NO_ERROR) r = converted.Convert(e);
  if (r != NO_ERROR) return r;
  return converted.GetString(buffer, numUnits);
}

BrmResult VString::GetString(char* buffer, unsigned bufferBytes, EncodeType e) const {
  if (e < kEncodingUTF16LE || e > kEncodingWindows1252Suits || e == encoding) {
    return GetString(buffer, bufferBytes);
  }
  VString converted;
  BrmResult r = converted.Copy(*this);
  if (r == NO_ERROR) r = converted.Convert(e);
  if (r != NO_ERROR) return r;
  return converted.GetString(buffer, bufferBytes);
}

unsigned short VString::GetUCharAt(unsigned index) const {
  if (index >= GetNumChars()) return 0;
  const uint64_t at = index;
  switch (encoding) {
    case kEncodingUTF16LE:
      return (at * 2 + 2 <= numBytes) ? get_ule16(text + at * 2) : 0;
    case kEncodingUTF16BE:
      if (at * 2 + 2 > numBytes) return 0;
      // Big-endian units are put together by hand, the first byte being the high one: 0x20 then
      // 0xAC gives 0x20AC.
      return static_cast<unsigned short>((static_cast<unsigned char>(text[at * 2]) << 8) |
                                         static_cast<unsigned char>(text[at * 2 + 1]));
    case kEncodingWindows1252:
    case kEncodingMacRoman:
    case kEncodingWindows1252Suits:
      if (at >= numBytes) return 0;
      return ConvertCharWinToUnicode(static_cast<unsigned char>(text[at]), encoding);
    case kEncodingUTF8: {
      unsigned offset = 0;
      // The index counts characters, so it must first be turned into a byte offset. A damaged
      // sequence on the way is answered with an underscore.
      if (MBSeekTo(index, &offset) != NO_ERROR) return kUnderscore;
      return DecodeUTF8Char(text + offset);
    }
    default:
      return kUnderscore;
  }
}

BrmResult VString::GetCharPos(unsigned index, unsigned* position) const {
  if (position == nullptr) return generalErrInvalidParameter;
  if (IsNarrowMultiByteEncoding(encoding)) return MBSeekTo(index, position);
  *position = index;
  return NO_ERROR;
}

// Compares over the code units of the text (bytes for UTF-8), so that multi-byte characters are
// compared whole.
bool VString::IsEqual(const VString& other, bool exact) const {
  // Strings in different encodings are unequal even when they spell the same characters; convert
  // one first to compare their content.
  if (GetNumChars() != other.GetNumChars() || encoding != other.encoding) return false;
  if (numBytes == 0 && other.numBytes == 0) return true;
  if (NumCodeUnits() != other.NumCodeUnits()) return false;
  const unsigned n = NumCodeUnits();
  if (IsWideEncoding(encoding)) {
    return NativeCompareWide(GetWideStringPointer(), other.GetWideStringPointer(), n, exact) == 0;
  }
  return NativeCompare(GetNarrowStringPointer(), other.GetNarrowStringPointer(), n, exact) == 0;
}

BrmResult VString::Find(const VString& needle, bool exact, unsigned* position) const {
  if (position == nullptr) return generalErrInvalidParameter;
  return FindFrom(needle, exact, 0, position);
}

BrmResult VString::Find(const VString& needle, bool exact, unsigned start,
                        unsigned* position) const {
  if (position == nullptr) return generalErrInvalidParameter;
  // The start must lie inside the text, so a start equal to the length is refused and an empty
  // text has no valid start. The form without a start avoids this check by passing 0 itself.
  if (start >= NumCodeUnits()) return vstringErrSizeComputationErr;
  return FindFrom(needle, exact, start, position);
}

// Searches from a code unit inside the text (or 0); the needle is matched in this string's
// encoding, through a converted copy when it has another.
BrmResult VString::FindFrom(const VString& needle, bool exact, unsigned start,
                            unsigned* position) const {
  VString converted;
  const VString* match = &needle;
  EncodeType findEncoding = encoding;
  GetFindEncoding(needle, &findEncoding);
  if (needle.encoding != findEncoding) {
    // The needle is converted in a copy. If that fails, the error is returned and *position keeps
    // whatever the caller had in it.
    BrmResult r = converted.Copy(needle);
    if (r == NO_ERROR) r = converted.Convert(findEncoding);
    if (r != NO_ERROR) return r;
    match = &converted;
  }
  // The searches count from the pointer they are given, so start is added back: a hit at 3 after
  // starting at 4 is reported as 7. A miss stays kUnknown and is not shifted.
  unsigned found = kUnknown;
  if (IsWideEncoding(encoding)) {
    FindWide(GetWideStringPointer() + start, match->GetWideStringPointer(), exact, &found);
  } else {
    Find(GetNarrowStringPointer() + start, match->GetNarrowStringPointer(), exact, &found);
  }
  *position = (found == kUnknown) ? kUnknown : found + start;
  return NO_ERROR;
}

// ---- Changing ----

BrmResult VString::SetUCharAt(unsigned index, unsigned short unit) {
  // Writing at or past the count would go beyond the text.
  if (index >= GetNumChars()) return vstringErrInvalidParam;
  const uint64_t at = index;
  switch (encoding) {
    case kEncodingUTF16LE:
    case kEncodingUTF16BE: {
      if (at * 2 + 2 > numBytes) return vstringErrInvalidParam;
      const char lo = static_cast<char>(unit & 0xFF);
      const char hi = static_cast<char>(unit >> 8);
      const bool little = encoding == kEncodingUTF16LE;
      // Character index 3 occupies bytes 6 and 7, and the encoding decides which of them holds the
      // low half.
      text[at * 2] = little ? lo : hi;
      text[at * 2 + 1] = little ? hi : lo;
      return NO_ERROR;
    }
    case kEncodingWindows1252:
    case kEncodingWindows1252Suits:
      if (at >= numBytes) return vstringErrInvalidParam;
      // A unit without a byte in the target table is stored as an underscore.
      text[at] = static_cast<char>(ConvertCharUnicodeToWin(unit, encoding));
      return NO_ERROR;
    case kEncodingUTF8: {
      unsigned offset = 0;
      const BrmResult r = MBSeekTo(index, &offset);
      if (r != NO_ERROR) return r;
      // The new character may take a different number of bytes from the old one, so it is encoded
      // apart and TransferMultibyteChar resizes the text as needed.
      char sequence[4];
      EncodeUTF8Char(unit, sequence);
      return TransferMultibyteChar(sequence, offset);
    }
    default:
      return NO_ERROR;
  }
}

BrmResult VString::Concat(const VString& other) {
  // An empty string has no content to preserve, so it takes the other's encoding along with its
  // text.
  if (numBytes == 0) return Copy(other);
  if (&other == this) {
    VString copy;
    const BrmResult r = copy.Copy(other);
    return r != NO_ERROR ? r : Concat(copy);
  }
  VString converted;
  const VString* source = &other;
  if (other.encoding != encoding) {
    BrmResult r = converted.Copy(other);
    // Mixed encodings meet in UTF-16LE, and this string remains in it afterwards. The copy is
    // converted first, so that if it fails this string has not been changed.
    if (r == NO_ERROR) r = converted.Convert(kEncodingUTF16LE);
    if (r == NO_ERROR) r = Convert(kEncodingUTF16LE);
    if (r != NO_ERROR) return r;
    source = &converted;
  }
  // Both counts are read before appending, because AppendBytes marks a multi-byte count unknown.
  // If both were known, say 5 and 3, their sum 8 is put back and no recount is needed.
  const bool bothKnown = numChars != kUnknown && source->numChars != kUnknown;
  const uint64_t sum = static_cast<uint64_t>(numChars) + source->numChars;
  const BrmResult r = AppendBytes(source->text, source->numBytes, source->numBytes / 2);
  if (r != NO_ERROR) return r;
  if (numChars == kUnknown && bothKnown && sum < kUnknown) numChars = static_cast<unsigned>(sum);
  return NO_ERROR;
}

BrmResult VString::Concat(const char* t, EncodeType e) {
  if (t == nullptr) return NO_ERROR;
  if (numBytes == 0) return SetString(t, kUnknown, e);
  const bool given = e >= kEncodingUTF16LE && e <= kEncodingWindows1252Suits;
  const EncodeType textEncoding = given ? e : inputEncoding;
  if (IsWideEncoding(textEncoding)) return vstringErrWrongEncodingUsed;
  // With equal encodings the bytes are appended directly; otherwise the text becomes a VString and
  // takes the converting path.
  if (textEncoding == encoding) return AppendBytes(t, strlen(t), 0);
  VString suffix;
  const BrmResult r = suffix.SetString(t, kUnknown, textEncoding);
  return r != NO_ERROR ? r : Concat(suffix);
}

BrmResult VString::Concat(char ch, EncodeType e) {
  // The character is wrapped as a terminated text, so a zero character adds nothing.
  const char one[2] = {ch, 0};
  return Concat(one, e);
}

BrmResult VString::Concat(const unsigned short* t, EncodeType e) {
  if (t == nullptr) return NO_ERROR;
  if (numBytes == 0) return SetString(t, kUnknown, e);
  const bool given = e >= kEncodingUTF16LE && e <= kEncodingWindows1252Suits;
  const EncodeType textEncoding = given ? e : inputEncoding;
  if (IsNarrowEncoding(textEncoding)) return vstringErrWrongEncodingUsed;
  if (textEncoding == encoding) {
    const unsigned units = GetWideStrLen(t);
    return AppendBytes(reinterpret_cast<const char*>(t), static_cast<uint64_t>(units) * 2, units);
  }
  VString suffix;
  const BrmResult r = suffix.SetString(t, kUnknown, textEncoding);
  return r != NO_ERROR ? r : Concat(suffix);
}

BrmResult VString::Concat(unsigned short ch, EncodeType e) {
  const unsigned short one[2] = {ch, 0};
  return Concat(one, e);
}

// Works on copies, so that a failure at any step leaves this string as it was.
BrmResult VString::Replace(unsigned index, const VString& other, unsigned count) {
  VString insert;
  VString work;
  BrmResult r = insert.Copy(other);
  if (r == NO_ERROR) r = work.Copy(*this);
  if (r != NO_ERROR) return r;
  const EncodeType original = encoding;
  if (insert.encoding != original) {
    // Text in another encoding can be inserted just when this string is UTF-16LE; any other mix is
    // refused instead of changing the string's encoding.
    if (original != kEncodingUTF16LE) return vstringErrWrongEncodingUsed;
    r = insert.Convert(kEncodingUTF16LE);
  } else if (original != kEncodingUTF16LE) {
    r = insert.Convert(kEncodingUTF16LE);
    if (r == NO_ERROR) r = work.Convert(kEncodingUTF16LE);
  }
  if (r != NO_ERROR) return r;

  // index and count are UTF-16 units even when this string is narrow, because the working copy has
  // been converted by now. They are not byte offsets.
  const uint64_t units = work.numBytes / 2;
  if (static_cast<uint64_t>(index) + count > units) return vstringErrSizeComputationErr;
  const uint64_t headBytes = static_cast<uint64_t>(index) * 2;
  const uint64_t tailStart = (static_cast<uint64_t>(index) + count) * 2;
  // In a text of 10 units, replacing 3 units at index 2 by 4 keeps 4 head bytes, adds 8 and keeps
  // the 10 bytes from offset 10 on: 22 bytes, or 11 units.
  const uint64_t newBytes = headBytes + insert.numBytes + (work.numBytes - tailStart);
  if (newBytes > kMaxTextBytes) return vstringErrMemoryError;
  // calloc leaves the two extra bytes zero, which gives the new text its terminator.
  char* block = static_cast<char*>(calloc(newBytes + 2, 1));
  if (block == nullptr) return vstringErrMemoryError;
  CopyBytes(block, work.text, headBytes);
  CopyBytes(block + headBytes, insert.text, insert.numBytes);
  CopyBytes(block + headBytes + insert.numBytes, work.text + tailStart, work.numBytes - tailStart);
  work.AdoptText(block, static_cast<unsigned>(newBytes), kEncodingUTF16LE);
  // The old count no longer fits the spliced text. Marking it unknown makes Convert or GetNumChars
  // work it out again.
  work.numChars = kUnknown;
  if (original != kEncodingUTF16LE) {
    r = work.Convert(original);
    if (r != NO_ERROR) return r;
  }
  AdoptText(work.text, work.numBytes, work.encoding);
  numChars = work.numChars;
  // The block now belongs to this string; without clearing the pointer, work's destructor would
  // free it too.
  work.text = nullptr;
  work.numBytes = 0;
  return NO_ERROR;
}

// Replacing zero units is an insertion. An index equal to the length is accepted and appends.
BrmResult VString::Insert(unsigned index, const VString& other) { return Replace(index, other, 0); }

BrmResult VString::TruncateString(unsigned bytes) {
  // Wide text keeps whole units, so its 2-byte terminator stays aligned and inside the block.
  if (IsWideEncoding(encoding)) bytes &= ~1u;
  // The limit is in bytes, and one at or past the present length leaves the text alone; the string
  // is never lengthened.
  if (bytes >= numBytes) return NO_ERROR;
  const size_t term = TerminatorSize(encoding);
  char* shorter = static_cast<char*>(realloc(text, bytes + term));
  if (shorter == nullptr) return vstringErrMemoryError;
  text = shorter;
  memset(text + bytes, 0, term);
  numBytes = bytes;
  // How many characters remain in narrow text is left for GetNumChars to work out.
  numChars = IsWideEncoding(encoding) ? bytes / 2 : kUnknown;
  return NO_ERROR;
}

BrmResult VString::Convert(EncodeType target) {
  if (target == encoding) return NO_ERROR;
  if (numBytes > 0) {
    const BrmResult r = NativeConvert(target);
    if (r != NO_ERROR) {
      ResetMultiByteMapCache();
      return r;
    }
  } else if (IsNarrowEncoding(encoding) && IsWideEncoding(target)) {
    // An empty narrow string turning wide receives a block holding just the two-byte terminator.
    // Its text pointer is then not null although numBytes is 0, so emptiness must be judged by
    // numBytes.
    char* terminator = static_cast<char*>(calloc(2, 1));
    if (terminator == nullptr) return vstringErrMemoryError;
    AdoptText(terminator, 0, target);
  }
  encoding = target;
  // Outside the multi-byte encodings the count follows from the byte count, so an unknown one is
  // settled here.
  if (numChars == kUnknown && !IsNarrowMultiByteEncoding(target)) {
    numChars = IsWideEncoding(target) ? numBytes / 2 : numBytes;
  }
  ResetMultiByteMapCache();
  return NO_ERROR;
}

// Converts through iconv into a new block; the old text is replaced only when all went well.
BrmResult VString::NativeConvert(EncodeType target) {
  const char* fromName = nullptr;
  const char* toName = nullptr;
  if (LinuxMapEncodingToCodePage(encoding, fromName) != NO_ERROR ||
      LinuxMapEncodingToCodePage(target, toName) != NO_ERROR) {
    return vstringErrNoCodePageForEncoding;
  }
  const size_t term = TerminatorSize(target);
  // The first guess is the old size. Ten Windows-1252 bytes going to UTF-16LE start with 12 bytes,
  // need 20, and so are doubled once to 24 before the block is trimmed to 22.
  size_t capacity = static_cast<size_t>(numBytes) + term;
  char* out = static_cast<char*>(malloc(capacity));
  if (out == nullptr) return vstringErrMemoryError;
  iconv_t converter = iconv_open(toName, fromName);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    free(out);
    return vstringErrNoConversionPath;
  }
  char* in = text;
  size_t inLeft = numBytes;
  size_t used = 0;
  BrmResult r = NO_ERROR;
  for (;;) {
    // The write pointer is rebuilt on each round because growing may move the block. iconv
    // advances in and inLeft itself, so the next round carries on where the last one stopped.
    char* at = out + used;
    size_t outLeft = capacity - used;
    const size_t done = iconv(converter, &in, &inLeft, &at, &outLeft);
    used = static_cast<size_t>(at - out);
    if (done != static_cast<size_t>(-1)) break;
    // E2BIG merely means that the output is full, and what was written so far is kept. EINVAL
    // means the input ends inside a character, and EILSEQ that a character is invalid or cannot be
    // converted.
    if (errno != E2BIG) {
      r = errno == EINVAL   ? vstringErrIncompleteMBSequence
          : errno == EILSEQ ? vstringErrInvalidMBSequence
                            : vstringErrUnknown;
      break;
    }
    const size_t grownCapacity = capacity * 2;
    char* grown = grownCapacity <= kMaxTextBytes + term
                      ? static_cast<char*>(realloc(out, grownCapacity))
                      : nullptr;
    if (grown == nullptr) {
      r = vstringErrMemoryError;
      break;
    }
    out = grown;
    capacity = grownCapacity;
  }
  iconv_close(converter);
  if (r == NO_ERROR && used > kMaxTextBytes) r = vstringErrMemoryError;
  // Shrinks the block to the text plus its terminator. After an error or a failed realloc the
  // result is null while out is still allocated, so both cases free it below.
  char* trimmed = r == NO_ERROR ? static_cast<char*>(realloc(out, used + term)) : nullptr;
  if (trimmed == nullptr) {
    free(out);
    return r != NO_ERROR ? r : vstringErrMemoryError;
  }
  memset(trimmed + used, 0, term);
  AdoptText(trimmed, static_cast<unsigned>(used), target);
  return NO_ERROR;
}

BrmResult VString::ConvertMacToWin() {
  if (IsWideEncoding(encoding) && numBytes > 0) return vstringErrWrongEncodingUsed;
  // One byte maps to one byte, so the work is done in place and the length stays. The caller must
  // know that the text is Mac Roman; the encoding tag is checked just to refuse wide text.
  for (unsigned i = 0; i < numBytes; ++i) {
    text[i] = static_cast<char>(ConvertCharMacToWin(static_cast<unsigned char>(text[i])));
  }
  encoding = kEncodingWindows1252;
  numChars = numBytes;
  ResetMultiByteMapCache();
  return NO_ERROR;
}

BrmResult VString::ToUpper() { return NativeTransliterate(true); }

BrmResult VString::ToLower() { return NativeTransliterate(false); }

// Maps every code unit of the text (bytes for UTF-8, so that no multi-byte text is skipped).
BrmResult VString::NativeTransliterate(bool toUpper) {
  const unsigned n = NumCodeUnits();
  if (IsWideEncoding(encoding)) {
    auto* units = reinterpret_cast<unsigned short*>(text);
    for (unsigned i = 0; i < n; ++i) units[i] = MapUnit(units[i], toUpper);
  } else {
    for (unsigned i = 0; i < n; ++i) {
      text[i] = static_cast<char>(toUpper ? UpperByte(text[i]) : LowerByte(text[i]));
    }
    // The stored character count is dropped, since bytes inside multi-byte characters went through
    // the mapping as well.
    if (IsNarrowMultiByteEncoding(encoding)) numChars = kUnknown;
  }
  ResetMultiByteMapCache();
  return NO_ERROR;
}

// ---- Character tables and multi-byte helpers ----

unsigned short VString::ConvertCharWinToUnicode(unsigned char byte, EncodeType e) const {
  if (e == kEncodingWindows1252Suits) {
    // The suit bytes lie inside the 0x80 to 0x9F table range, so they must be tested before the
    // table is consulted.
    if (byte == 0x8D) return 0x2662;
    if (byte == 0x8E) return 0x2663;
  }
  // Outside 0x80 to 0x9F the byte value is also the Unicode value: 0xE9 stays 0x00E9. A zero table
  // entry marks a byte without a character.
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const unsigned short unit = vstring_tables::kWindows1252High[byte - 0x80];
  return unit != 0 ? unit : kUnderscore;
}

unsigned char VString::ConvertCharUnicodeToWin(unsigned short unit, EncodeType e) const {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  if (e == kEncodingWindows1252Suits) {
    // Two diamonds share one byte, so 0x25C7 written and read back returns as 0x2662.
    if (unit == 0x2662 || unit == 0x25C7) return 0x8D;
    if (unit == 0x2663) return 0x8E;
  }
  // In Windows-1252 this letter has the byte 0x8E, which the suit encoding uses for the club, so
  // outside plain Windows-1252 it becomes an underscore.
  if (unit == 0x017D && e != kEncodingWindows1252) return kUnderscore;
  // The table is searched backwards, from unit to byte: a match at entry 5 yields 0x85. Units
  // below 0x80 have already returned, so a zero entry cannot match.
  for (unsigned i = 0; i < 32; ++i) {
    if (vstring_tables::kWindows1252High[i] == unit) return static_cast<unsigned char>(0x80 + i);
  }
  return kUnderscore;
}

unsigned char VString::ConvertCharMacToWin(unsigned char byte) const {
  return vstring_tables::kMacRomanToWindows1252[byte];
}

int VString::MBLen(const char* sequence, EncodeType e, unsigned) const {
  // Sequences are measured for UTF-8 alone. The callers take -1 as a sequence that cannot be read
  // and stop there.
  if (e != kEncodingUTF8 || sequence == nullptr) return -1;
  const int size = GetUTF8CharSize(sequence);
  return size == 0 ? -1 : size;
}

unsigned VString::GetMBCharCount(const char* t, EncodeType e) const {
  if (t == nullptr) return 0;
  unsigned count = 0;
  const char* at = t;
  while (*at != 0) {
    const int size = MBLen(at, e, 0);
    if (size <= 0) break;
    // A last character cut short by the terminator is not counted: E2 82 followed by zero adds
    // nothing. The check also keeps the step below from jumping over the terminator.
    for (int i = 1; i < size; ++i) {
      if (at[i] == 0) return count;  // the sequence would reach past the terminator
    }
    ++count;
    at += size;
  }
  return count;
}

// Turns a character index into a byte offset by walking the text, starting from the last place
// found when that is not past the index. With character 10 remembered at byte 14, index 12 takes
// two steps while index 3 starts again from 0. An index equal to the number of characters gives
// the end of the text.
BrmResult VString::MBSeekTo(unsigned index, unsigned* offset) const {
  if (offset == nullptr) return generalErrInvalidParameter;
  // TruncateString shortens the text without resetting the remembered place, so one that now lies
  // beyond the end is dropped here.
  const bool cacheBeyondText =
      mbCacheOffset > numBytes || (numChars != kUnknown && numChars < mbCacheIndex);
  if (cacheBeyondText) ResetMultiByteMapCache();
  unsigned current = 0;
  unsigned at = 0;
  if (index >= mbCacheIndex) {
    current = mbCacheIndex;
    at = mbCacheOffset;
  }
  while (current < index) {
    // Never step from the terminator, nor over a sequence that the text cuts short.
    const int size = at < numBytes ? MBLen(text + at, encoding, 0) : -1;
    if (size <= 0 || static_cast<unsigned>(size) > numBytes - at) {
      ResetMultiByteMapCache();
      return vstringErrInvalidMBSequence;
    }
    at += static_cast<unsigned>(size);
    ++current;
  }
  // Index and offset form a pair and must be stored together; a mismatch would make later lookups
  // start inside the wrong character.
  mbCacheIndex = index;
  mbCacheOffset = at;
  *offset = at;
  return NO_ERROR;
}

void VString::ResetMultiByteMapCache() const {
  mbCacheIndex = 0;
  mbCacheOffset = 0;
}

unsigned VString::GetDBCharCount(const unsigned short* t) const { return GetWideStrLen(t); }

// The needle plays no part in the choice: a search runs in this string's own encoding, so
// positions refer to the text as it is stored.
BrmResult VString::GetFindEncoding(const VString&, EncodeType* findEncoding) const {
  if (findEncoding == nullptr) return generalErrInvalidParameter;
  *findEncoding = encoding;
  return NO_ERROR;
}

// Only the three encodings named here can take part in a conversion. Any other, as source or
// target, makes NativeConvert stop before it allocates anything.
BrmResult VString::LinuxMapEncodingToCodePage(EncodeType e, const char*& name) const {
  switch (e) {
    case kEncodingUTF16LE:
      name = "UTF-16LE";
      return NO_ERROR;
    case kEncodingWindows1252:
      name = "CP1252";
      return NO_ERROR;
    case kEncodingUTF8:
      name = "UTF-8";
      return NO_ERROR;
    default:
      name = nullptr;
      return vstringErrNoCodePageForEncoding;
  }
}

// Builds the changed text in a new block, so that a failure leaves the string unchanged.
BrmResult VString::TransferMultibyteChar(const char* sequence, unsigned offset) {
  if (sequence == nullptr) return generalErrInvalidParameter;
  if (offset >= numBytes) return vstringErrInvalidMBSequence;
  const int newSize = MBLen(sequence, encoding, 0);
  const int oldSize = MBLen(text + offset, encoding, 0);
  if (newSize <= 0 || oldSize <= 0 || static_cast<unsigned>(oldSize) > numBytes - offset) {
    return vstringErrInvalidMBSequence;
  }
  // The lead byte promises newSize bytes, so a zero among the following ones means that the new
  // character is incomplete.
  for (int i = 1; i < newSize; ++i) {
    if (sequence[i] == 0) return vstringErrInvalidMBSequence;
  }
  // With equal sizes no character start moves, so the bytes are overwritten in place and both the
  // count and the remembered place stay valid.
  if (newSize == oldSize) {
    memcpy(text + offset, sequence, static_cast<size_t>(newSize));
    return NO_ERROR;
  }
  // Putting a 3-byte character in place of a 1-byte one in a 10-byte text gives 12 bytes.
  const uint64_t newBytes = static_cast<uint64_t>(numBytes) - oldSize + newSize;
  if (newBytes > kMaxTextBytes) return vstringErrMemoryError;
  char* block = static_cast<char*>(malloc(newBytes + 1));
  if (block == nullptr) return vstringErrMemoryError;
  const size_t tailStart = static_cast<size_t>(offset) + oldSize;
  CopyBytes(block, text, offset);
  memcpy(block + offset, sequence, static_cast<size_t>(newSize));
  CopyBytes(block + offset + newSize, text + tailStart, numBytes - tailStart);
  block[newBytes] = 0;
  // AdoptText resets the remembered place, so it is saved first and put back below if the change
  // did not shift it.
  const unsigned keepIndex = mbCacheIndex;
  const unsigned keepOffset = mbCacheOffset;
  AdoptText(block, static_cast<unsigned>(newBytes), encoding);
  numChars = kUnknown;
  // Offsets up to the changed character are still character starts.
  if (keepOffset <= offset) {
    mbCacheIndex = keepIndex;
    mbCacheOffset = keepOffset;
  }
  return NO_ERROR;
}
