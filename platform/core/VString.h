// The system's string: a heap buffer of text tagged with the encoding its bytes are in.
//
// Most text lives as UTF-16LE; Windows-1252, Mac Roman and UTF-8 come in from documents and file
// names. Positions and counts are characters where the interface says so: for UTF-16 text one 16-bit
// code unit (a surrogate pair is two), for single-byte text one byte, for UTF-8 one sequence.
// The text is allocated with malloc and always followed by a terminator (1 zero byte for narrow
// encodings, 2 for wide ones).
#pragma once

#include "platform/core/ResultCodes.h"

#include <cstdint>

class VString {
public:
  // Values above 12 are accepted and treated as narrow text without character rules.
  enum EncodeType : unsigned int {
    kEncodingDefault = 0,  // operations given 0 use the input encoding
    kEncodingUTF16LE = 1,
    kEncodingUTF16BE = 2,
    kEncodingWindows1252 = 3,
    kEncodingMacRoman = 4,
    kEncodingMultiByte5 = 5,  // a lead byte with bit 7 set starts a 2-byte character
    kEncodingMultiByte6 = 6,  // as 5
    kEncodingMultiByte7 = 7,  // a lead byte above 0x80 starts a 2-byte character
    kEncodingMultiByte8 = 8,  // 8 to 10: multi-byte kinds without character rules
    kEncodingMultiByte9 = 9,
    kEncodingMultiByte10 = 10,
    kEncodingUTF8 = 11,
    kEncodingWindows1252Suits = 12,  // 0x8D and 0x8E hold the white diamond and black club suits
  };

  // Unknown character count, "up to the terminator" as a length, and "not found".
  static constexpr unsigned kUnknown = 0x7FFF7FFF;

  VString();
  ~VString();
  VString(const VString&) = delete;
  VString& operator=(const VString&) = delete;

  // Encoding kinds and raw-text helpers.
  static bool IsNarrowEncoding(EncodeType encoding);
  static bool IsWideEncoding(EncodeType encoding);
  static bool IsNarrowMultiByteEncoding(EncodeType encoding);
  static unsigned GetWideStrLen(const unsigned short* text);
  static int GetUTF8CharSize(const char* lead);
  static int GetCharSize(unsigned char lead, EncodeType encoding);
  // Reads at most one sequence and stops at a zero byte, so a truncated sequence at the end of a
  // terminated text is never read past its terminator.
  static unsigned short DecodeUTF8Char(const char* sequence);
  static void EncodeUTF8Char(unsigned short unit, char out[4]);
  static int WideStrNCompare(const unsigned short* a, const unsigned short* b, int n);
  static int NativeCompare(const char* a, const char* b, unsigned n, bool exact);
  static int NativeCompareWide(const unsigned short* a, const unsigned short* b, unsigned n,
                               bool exact);
  static void Find(const char* text, const char* needle, bool exact, unsigned* position);
  static void FindWide(const unsigned short* text, const unsigned short* needle, bool exact,
                       unsigned* position);

  // Setting and taking text. Encodings 1 to 12 also become the input encoding; 0 means it.
  void SetInputEncoding(EncodeType encoding);
  BrmResult SetString(const char* text, unsigned numBytes, EncodeType encoding);
  BrmResult SetString(const unsigned short* text, unsigned numUnits, EncodeType encoding);
  BrmResult Copy(const char* text, EncodeType encoding);
  BrmResult Copy(const unsigned short* text, EncodeType encoding);
  BrmResult Copy(const VString& other);
  // start and count are code units of the other's text (bytes for narrow text, UTF-8 included).
  BrmResult Copy(const VString& other, unsigned start, unsigned count);
  // The block must come from malloc; it is owned by this string (or freed) whatever the result.
  BrmResult SetStringTakeOwnership(char* block, unsigned numBytes, EncodeType encoding);
  BrmResult SetStringTakeOwnership(unsigned short* block, unsigned numUnits, EncodeType encoding);
  // The caller frees the returned text with free(); null when there was none.
  char* GiveUpDataOwnership();
  void Clear();

  // Reading.
  unsigned GetNumBytes() const { return numBytes; }
  unsigned GetNumChars() const;
  EncodeType GetEncoding() const { return encoding; }
  EncodeType GetInputEncoding() const { return inputEncoding; }
  const char* GetNarrowStringPointer() const;
  const unsigned short* GetWideStringPointer() const;
  void GetStringPointer(const char** narrow, const unsigned short** wide) const;
  BrmResult GetString(unsigned short* buffer, unsigned numUnits) const;
  BrmResult GetString(char* buffer, unsigned bufferBytes) const;
  BrmResult GetString(unsigned short* buffer, unsigned numUnits, EncodeType encoding) const;
  BrmResult GetString(char* buffer, unsigned bufferBytes, EncodeType encoding) const;
  unsigned short GetUCharAt(unsigned index) const;
  BrmResult GetCharPos(unsigned index, unsigned* position) const;
  bool IsEqual(const VString& other, bool exact) const;
  // Positions are code units of this string's text (bytes for narrow text, UTF-8 included).
  BrmResult Find(const VString& needle, bool exact, unsigned* position) const;
  BrmResult Find(const VString& needle, bool exact, unsigned start, unsigned* position) const;

  // Changing.
  BrmResult SetUCharAt(unsigned index, unsigned short unit);
  BrmResult Concat(const VString& other);
  BrmResult Concat(const char* text, EncodeType encoding);
  BrmResult Concat(char ch, EncodeType encoding);
  BrmResult Concat(const unsigned short* text, EncodeType encoding);
  BrmResult Concat(unsigned short ch, EncodeType encoding);
  // index and count are UTF-16 units; the text goes through UTF-16LE when it is not already.
  BrmResult Replace(unsigned index, const VString& other, unsigned count);
  BrmResult Insert(unsigned index, const VString& other);
  BrmResult TruncateString(unsigned bytes);
  BrmResult Convert(EncodeType target);
  BrmResult ConvertMacToWin();
  BrmResult ToUpper();
  BrmResult ToLower();

  // Character tables and multi-byte helpers.
  unsigned short ConvertCharWinToUnicode(unsigned char byte, EncodeType encoding) const;
  unsigned char ConvertCharUnicodeToWin(unsigned short unit, EncodeType encoding) const;
  unsigned char ConvertCharMacToWin(unsigned char byte) const;
  int MBLen(const char* sequence, EncodeType encoding, unsigned ignored) const;
  unsigned GetMBCharCount(const char* text, EncodeType encoding) const;
  BrmResult MBSeekTo(unsigned index, unsigned* offset) const;
  void ResetMultiByteMapCache() const;
  unsigned GetDBCharCount(const unsigned short* text) const;
  BrmResult GetFindEncoding(const VString& other, EncodeType* findEncoding) const;
  BrmResult LinuxMapEncodingToCodePage(EncodeType encoding, const char*& name) const;
  BrmResult TransferMultibyteChar(const char* sequence, unsigned offset);

private:
  EncodeType ResolveEncoding(EncodeType given) const;
  void NoteEncoding(EncodeType given);
  void ReleaseText();
  void AdoptText(char* block, unsigned bytes, EncodeType newEncoding);
  BrmResult AssignBytes(const char* bytes, uint64_t count, EncodeType exactEncoding);
  BrmResult AppendBytes(const char* bytes, uint64_t count, unsigned unitsAdded);
  unsigned NumCodeUnits() const;
  BrmResult FindFrom(const VString& needle, bool exact, unsigned start, unsigned* position) const;
  BrmResult NativeConvert(EncodeType target);
  BrmResult NativeTransliterate(bool toUpper);

  char* text;
  uint32_t numBytes;
  EncodeType encoding;
  EncodeType inputEncoding;
  // Handed out while the string is empty: an empty narrow and wide text at once.
  unsigned short emptyText[2];
  mutable uint32_t numChars;
  mutable uint32_t mbCacheIndex;
  mutable uint32_t mbCacheOffset;
};
