// Password-protected packages: opening through xls_open, and the decrypted bytes beside
// python3-msoffcrypto-tool's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/io/EncIoXml.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

namespace {

using open_test::Document;

// Opens encrypted packages in three ways: through xls_open with right, wrong and missing
// passwords, through the decrypting layer alone to compare its bytes with an outside tool's, and
// through a workbook whose memory callbacks inspect blocks as they are freed. The corpus tests
// skip themselves when the folder is absent, while the key test uses a fixture beside the source.
// In that last test the key is first copied out of the open workbook's layer, and only then does
// the watching allocator start to count.
std::string Corpus(const std::string& name) { return officina::test::SourceDir() + "/../shared/corpus/" + name; }

bool Load(Document* document, const std::string& name) {
  return document->Load(Corpus(name));
}

TEST(XlxEncryption, OpensWithTheDefaultOrTheGivenPasswordAndRefusesAWrongOne) {
  Document probe;
  if (!Load(&probe, "poifs/protect.xlsx")) GTEST_SKIP() << "corpus folder absent";
  struct Case {
    const char* password;  // null: none given
    BrmResult expected;
  };
  const Case cases[] = {
      {nullptr, NO_ERROR},
      {"VelvetSweatshop", NO_ERROR},
      {"velvetsweatshop", sdmErrFilePasswordWrong},
      {"", sdmErrFilePasswordWrong},
  };
  for (const Case& c : cases) {
    Document document;
    ASSERT_TRUE(Load(&document, "poifs/protect.xlsx"));
    // Null and "" are different cases: null must reach xls_open as a null pointer and opens the
    // file, while the empty text is a given password and is refused.
    const std::vector<uint16_t> password = open_test::Wide(c.password == nullptr ? "" : c.password);
    xls_file* wb = nullptr;
    EXPECT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, c.password == nullptr ? nullptr : password.data()),
              c.expected)
        << (c.password == nullptr ? "(none)" : c.password);
    if (c.expected == NO_ERROR) {
      ASSERT_NE(wb, nullptr);
      EXPECT_TRUE(xls_is_xlx(wb));
      EXPECT_GE(xls_sheet_count(wb), 1u);
      EXPECT_GT(cel_cell_cache_count(&cel_wb_sheet(wb, 0)->cells), 0u);
      EXPECT_EQ(document.WorkingFiles(), 1u) << "the decrypted package";
      xls_open_release(&wb);
    }
    // Checked for both outcomes: a refused open must leave wb null and no working file, and so
    // must a release after a successful one.
    EXPECT_EQ(wb, nullptr);
    EXPECT_EQ(document.WorkingFiles(), 0u);
  }
}

TEST(XlxEncryption, AgileEncryptionIsRefused) {
  Document document;
  if (!Load(&document, "poifs/protected_sha512.xlsx")) GTEST_SKIP() << "corpus folder absent";
  xls_file* wb = nullptr;
  EXPECT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), generalErrXMLEncryption);
  EXPECT_EQ(wb, nullptr);
  EXPECT_EQ(document.WorkingFiles(), 0u);
}

TEST(XlxEncryption, DecryptedBytesEqualMsoffcryptos) {
  const struct {
    const char* file;
    const char* password;
  } files[] = {{"poifs/protect.xlsx", "VelvetSweatshop"}, {"document/bug53475-password-is-solrcell.docx", "solrcell"}};
  Document probe;
  if (!Load(&probe, files[0].file)) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  // The script gets the output folder, then a file and password pair for each entry; entry n comes
  // back as n.zip, so the order here must match the loop below.
  std::vector<std::string> args = {dir};
  for (const auto& f : files) {
    args.push_back(Corpus(f.file));
    args.push_back(f.password);
  }
  std::string listing;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/msoffcrypto_decrypt.py",
                                      args, &listing),
            0);
  ASSERT_EQ(listing, "0 ok\n1 ok\n");
  for (size_t n = 0; n < sizeof files / sizeof files[0]; ++n) {
    std::vector<uint8_t> expected;
    ASSERT_TRUE(officina::test::ReadFileBytes(dir + "/" + std::to_string(n) + ".zip", &expected));
    Document document;
    ASSERT_TRUE(Load(&document, files[n].file));
    cel_io_enc_xml* layer = nullptr;
    const std::vector<uint16_t> password = open_test::Wide(files[n].password);
    BrmResult opened = cel_encio_xml_init(&document.pool, &layer);
    if (opened == NO_ERROR) opened = cel_encio_xml_check_passwd(layer, password.data());
    // Discards before the assertion, because a failing ASSERT_EQ returns from the test at once and
    // would leave the layer behind.
    if (opened != NO_ERROR) cel_encio_xml_discard(&layer);
    ASSERT_EQ(opened, NO_ERROR) << files[n].file;
    std::vector<uint8_t> ours(cel_encio_xml_get_size(layer));
    BrmResult rc = NO_ERROR;
    EXPECT_EQ(cel_encio_xml_read(layer, ours.data(), static_cast<unsigned>(ours.size()), 0, &rc), ours.size());
    // Comparing inside EXPECT_TRUE keeps a failure to the two sizes, where EXPECT_EQ would print
    // the vectors' elements.
    EXPECT_TRUE(ours == expected) << files[n].file << ": " << ours.size() << " bytes against " << expected.size();
    cel_encio_xml_discard(&layer);
    EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(document.WorkingFiles(), 0u);
  }
}

// Memory callbacks that look at every block before it is freed: whether the layers the test names
// were all zeros, how many freed blocks still began as a layer does (its read function first), and
// how many held the key.
struct WatchingMem {
  // Each block's requested size is stored this many bytes before the pointer handed out: a request
  // for 100 bytes takes 116 and returns base + 16. A multiple of 16 also keeps the alignment that
  // malloc gives on common 64-bit platforms.
  static constexpr size_t kHeader = 16;
  uint8_t key[kOoxmlKeySize] = {};
  bool watching = false;
  std::set<const void*> layers;  // named by the test
  size_t named_layers_wiped = 0;
  size_t layers_left_unwiped = 0;
  size_t blocks_with_the_key = 0;

  static size_t& Size(void* block) { return *reinterpret_cast<size_t*>(static_cast<unsigned char*>(block) - kHeader); }
  static void* Alloc(void* c, size_t n) { return Realloc(c, nullptr, n); }
  static void* Realloc(void* c, void* block, size_t n) {
    // A realloc may move the block and free the old storage with its contents intact, so the old
    // block is inspected here as if it were being freed.
    if (block != nullptr) static_cast<WatchingMem*>(c)->Look(block);
    void* base = block != nullptr ? static_cast<unsigned char*>(block) - kHeader : nullptr;
    auto* p = static_cast<unsigned char*>(std::realloc(base, n + kHeader));
    if (p == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(p) = n;
    return p + kHeader;
  }
  static void Free(void* c, void* block) {
    // Must come before Look, which reads the size from in front of the block.
    if (block == nullptr) return;
    static_cast<WatchingMem*>(c)->Look(block);
    std::free(static_cast<unsigned char*>(block) - kHeader);
  }
  static uint64_t Available(void*) { return uint64_t{1} << 32; }
  brm_mem Mem() { return brm_mem{Alloc, Free, Realloc, Available, this, nullptr}; }

  void Look(void* block) {
    if (!watching) return;
    const auto* bytes = static_cast<const uint8_t*>(block);
    const size_t size = Size(block);
    // Runs for blocks of every size and finds the key at any offset, so a copy in a buffer or a
    // larger struct is counted too; a block counts once however often it holds the key.
    if (size >= sizeof key && std::search(bytes, bytes + size, key, key + sizeof key) != bytes + size) {
      ++blocks_with_the_key;
    }
    // Only a block of exactly this size can be a layer, and the cast below may read it as one.
    if (size != sizeof(cel_io_enc_xml)) return;
    const bool zeros = std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
    // A named block is forgotten when freed: its address may serve another block later.
    if (layers.erase(block) != 0 && zeros) ++named_layers_wiped;
    const auto* layer = static_cast<const cel_io_enc_xml*>(block);
    // Catches layers the test never named, such as one that lives only during a save. Requiring
    // the context to point back at the block itself keeps other blocks of the same size from
    // matching, and a zeroed layer fails both conditions.
    if (layer->self.read == cel_encio_xml_read && layer->self.context == block) ++layers_left_unwiped;
  }
};

// Finds the decrypting layer under the package's stream, or null if there is none. The workbook
// must be an xlsx one, since the cast is unchecked.
cel_io_enc_xml* Layer(xls_file* wb) {
  cel_zfile_ident_t* package = reinterpret_cast<cel_xlx_file_t*>(wb)->package;
  brm_io* base = package->stream.get_base(&package->stream, kBrmIoKindEncXml);
  return base == nullptr ? nullptr : static_cast<cel_io_enc_xml*>(base->context);
}

// The key of an encrypted package lives in its layers only, and every layer is wiped before its
// memory goes back: the one a switching save replaces, the one a save into a copy writes through,
// and the workbook's own at close. No freed block of the workbook's memory holds the key.
TEST(XlxEncryption, TheKeyIsWipedAfterEachSaveAndAtClose) {
  // Declared before the document so that it is destroyed after it: the pool's callbacks carry a
  // pointer to this object.
  WatchingMem memory;
  Document document;
  // Set before loading and opening, because Free and Realloc step back 16 bytes from the pointer
  // and must only see blocks that Realloc handed out.
  document.pool.mem = memory.Mem();
  ASSERT_TRUE(document.Load(officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/secret.xlsx"));
  const std::u16string password = u"Quill \u00fcber 7";
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, reinterpret_cast<const uint16_t*>(password.c_str())),
            NO_ERROR);
  ASSERT_NE(Layer(wb), nullptr);
  std::memcpy(memory.key, Layer(wb)->key, sizeof memory.key);
  // Without a nonzero byte the search would look for a run of zeros, and the counts below would
  // say nothing about the key.
  ASSERT_TRUE(std::any_of(memory.key, memory.key + sizeof memory.key, [](uint8_t b) { return b != 0; }));
  memory.layers.insert(Layer(wb));
  memory.watching = true;
  // A switching save leaves the package reading its target: every target lives to the end.
  std::list<officina::test::MemStream> targets;
  for (bool switching : {false, true, false}) {
    SCOPED_TRACE(switching ? "a save that switches to its target" : "a save into a copy");
    // Kept for its address only: a switching save frees this layer, so it must not be dereferenced
    // afterwards.
    const cel_io_enc_xml* before = Layer(wb);
    // Reset for each save, while the other two counters run on and must stay zero throughout.
    memory.named_layers_wiped = 0;
    // A list does not move its elements as it grows, so the stream an earlier save switched to
    // stays valid.
    brm_io io = targets.emplace_back().Io(true);
    ASSERT_EQ(xls_save_as(wb, &io, switching), NO_ERROR);
    EXPECT_EQ(Layer(wb) != before, switching);
    EXPECT_EQ(memory.named_layers_wiped, switching ? 1u : 0u) << "the layer the switch replaced";
    // After a switch Look has forgotten the old layer and this names the new one; after a save
    // into a copy the insert changes nothing. One layer is thus named at close, hence the count of
    // 1 below.
    memory.layers.insert(Layer(wb));
    EXPECT_EQ(memory.layers_left_unwiped, 0u);
    EXPECT_EQ(memory.blocks_with_the_key, 0u);
  }
  memory.named_layers_wiped = 0;
  xls_open_release(&wb);
  EXPECT_EQ(memory.named_layers_wiped, 1u) << "the workbook's layer at close";
  EXPECT_EQ(memory.layers_left_unwiped, 0u);
  EXPECT_EQ(memory.blocks_with_the_key, 0u);
  EXPECT_EQ(document.WorkingFiles(), 0u);
}

}  // namespace
