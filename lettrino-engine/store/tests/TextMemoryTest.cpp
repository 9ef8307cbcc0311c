// A LibreOffice-made document of about 10 MB of text opened and read from start to end, piece by
// piece in chunks, keeps the allocator's bytes in use within a few megabytes: the text stays in the
// working file, and only the pieces and the chunk being read are in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/tests/support/BigDocument.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the address sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__, so
// both are asked.
#define LETTRINO_HAVE_ALLOCATOR_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LETTRINO_HAVE_ALLOCATOR_COUNT 1
#endif
#ifdef LETTRINO_HAVE_ALLOCATOR_COUNT
#include <sanitizer/allocator_interface.h>
#endif

namespace lettrino::test {
namespace {

TEST(TextMemory, ReadingTenMegabytesOfTextKeepsAFewMegabytesInUse) {
#ifndef LETTRINO_HAVE_ALLOCATOR_COUNT
  GTEST_SKIP() << "the allocator's count needs the sanitizers";
#else
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string path = BigDocument();
  ASSERT_FALSE(path.empty()) << "LibreOffice did not make the document";
  const std::string folder = officina::test::MakeTempDir();
  StoreDocument doc;
  // The baseline is taken after the path, the folder and the empty document object exist, so only
  // what opening and reading add is measured.
  const size_t before = __sanitizer_get_current_allocated_bytes();
  ASSERT_EQ(doc.Open(path, folder), NO_ERROR);
  const size_t opened = __sanitizer_get_current_allocated_bytes() - before;
  unsigned wordSize = 0;
  ASSERT_EQ(doc.WordStream()->GetSize(&wordSize), NO_ERROR);
  DPieceTable pieces;
  DTextObject text;
  ASSERT_EQ(pieces.Load(doc.Params(), wordSize), NO_ERROR);
  ASSERT_EQ(text.Load(doc.Params(), doc.WordStream(), 0, wordSize), NO_ERROR);
  const auto length = static_cast<uint32_t>(doc.Fib()->GetMainTextCount());
  ASSERT_GT(length, 10u * 1000 * 1000);
  // The highest value starts from what opening took, so a costly open counts against the limit as
  // well.
  size_t most = opened, read = 0, marks = 0;
  std::u16string chunk;
  // The loop has no step of its own: each pass continues where the last chunk stopped.
  for (uint32_t cp = 0; cp < length;) {
    uint32_t first = 0, end = 0;
    wdPCD pcd;
    ASSERT_EQ(pieces.GetPieceByCharacter(cp, nullptr, &first, &end, nullptr, nullptr, &pcd), NO_ERROR);
    // A chunk ends at the piece's end, the text's end or after 4096 characters, whichever comes
    // first. It therefore never spans two pieces, which may store their characters differently.
    const uint32_t stop = std::min({end, length, cp + 4096});
    chunk.clear();
    // The length is passed in bytes, so the character count is multiplied by the piece's own
    // character width.
    ASSERT_EQ(text.GetText(DPieceTable::CP2FC(cp, pcd, first), (stop - cp) * pcd.BytesPerChar(), !pcd.IsCompressed(),
                           &chunk),
              NO_ERROR);
    read += chunk.size();
    marks += static_cast<size_t>(std::count(chunk.begin(), chunk.end(), u'\r'));
    // Measured while the chunk is still held, so its buffer is included.
    most = std::max(most, __sanitizer_get_current_allocated_bytes() - before);
    cp = stop;
  }
  EXPECT_EQ(read, length);
  EXPECT_GT(marks, 40000u);
  // The text has more than ten million characters, so holding it whole would exceed this limit
  // even at one byte each.
  EXPECT_LT(most, 4u * 1024 * 1024) << "bytes in use while reading";
  std::printf("text memory: %zu characters read with at most %zu bytes more in use\n", read, most);
  ASSERT_EQ(pieces.UnLoad(true), NO_ERROR);
#endif
}

}  // namespace
}  // namespace lettrino::test
