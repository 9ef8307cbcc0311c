/*
 * Runs VstringToBuffer over a table of buffer shapes and one wide text to fix its contract for
 * copying a VString into a UTF-16 buffer the caller owns. The copy is cut to the capacity and
 * terminated, while the needed size counts the whole text and its terminator, so a caller can ask
 * for the size first and copy afterwards.
 */
#include "package/interface/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/VString.h"

namespace {

struct BufferCase {
  const char* name;
  const char* text;  // UTF-8
  bool withBuffer;
  uint32_t capacity;
  // When false, a null pointer is passed and the local count stays 0, which is why such a row
  // expects 0.
  bool withNeeded;
  BrmResult result;
  std::u16string written;  // the buffer up to its terminator
  uint32_t needed;
};

TEST(TextBuffer, VstringToBuffer) {
  const BufferCase cases[] = {
      {"no buffer: the length only", "Arial", false, 0, true, NO_ERROR, u"", 6},
      {"capacity 0 without a buffer", "Arial", false, 0, true, NO_ERROR, u"", 6},
      {"capacity 0 with a buffer", "Arial", true, 0, true, generalErrInvalidParameter, u"", 0},
      {"capacity 3 cuts and terminates", "Arial", true, 3, true, NO_ERROR, u"Ar", 6},
      {"a cut text still succeeds", "Arial", true, 1, true, NO_ERROR, u"", 6},
      {"exactly the capacity needed", "Arial", true, 6, true, NO_ERROR, u"Arial", 6},
      {"more than enough", "Arial", true, 40, false, NO_ERROR, u"Arial", 0},
      {"an empty text", "", true, 4, true, NO_ERROR, u"", 1},
      {"non-ASCII in UTF-16 units", "\xc3\x9c" "ber \xf0\x9f\x98\x80", true, 10, true, NO_ERROR,
       u"\u00dcber \U0001F600", 8},
  };
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    VString text;
    ASSERT_EQ(NO_ERROR, text.Copy(c.text, VString::kEncodingUTF8));
    uint16_t buffer[48];
    // The filler makes every write visible: an untouched unit still reads 0xAAAA, both at the
    // start and just past the capacity.
    std::fill(std::begin(buffer), std::end(buffer), 0xAAAA);
    uint32_t needed = 0;
    EXPECT_EQ(c.result, ::VstringToBuffer(text, c.withBuffer ? buffer : nullptr, c.capacity,
                                                  c.withNeeded ? &needed : nullptr));
    EXPECT_EQ(c.needed, needed);
    // No terminator exists in these cases, so the loop must move on before the buffer is read as a
    // string.
    if (!c.withBuffer || c.result != NO_ERROR) {
      EXPECT_EQ(0xAAAA, buffer[0]) << "nothing written";
      continue;
    }
    std::u16string written(reinterpret_cast<const char16_t*>(buffer));
    EXPECT_EQ(c.written, written);
    EXPECT_EQ(0xAAAA, buffer[c.capacity]) << "nothing beyond the capacity";
  }
}

TEST(TextBuffer, WideTextComesBackUnchanged) {
  VString text;
  const uint16_t wide[] = {0x41, 0x20AC, 0xD83D, 0xDE00, 0};
  ASSERT_EQ(NO_ERROR, text.Copy(wide, VString::kEncodingUTF16LE));
  uint16_t buffer[8] = {};
  uint32_t needed = 0;
  ASSERT_EQ(NO_ERROR, ::VstringToBuffer(text, buffer, 8, &needed));
  EXPECT_EQ(5u, needed);
  // Five units are compared so that the terminator counts too: one for 0x41, one for 0x20AC, two
  // for the surrogate pair and the final 0.
  EXPECT_EQ(0, std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(wide),
                                                   reinterpret_cast<const char16_t*>(buffer), 5));
}

}  // namespace
