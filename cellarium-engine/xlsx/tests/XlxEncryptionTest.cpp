// Password-protected packages: opening through xls_open, and the decrypted bytes beside
// python3-msoffcrypto-tool's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/io/EncIoXml.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

using open_test::Document;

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
    if (opened != NO_ERROR) cel_encio_xml_discard(&layer);
    ASSERT_EQ(opened, NO_ERROR) << files[n].file;
    std::vector<uint8_t> ours(cel_encio_xml_get_size(layer));
    BrmResult rc = NO_ERROR;
    EXPECT_EQ(cel_encio_xml_read(layer, ours.data(), static_cast<unsigned>(ours.size()), 0, &rc), ours.size());
    EXPECT_TRUE(ours == expected) << files[n].file << ": " << ours.size() << " bytes against " << expected.size();
    cel_encio_xml_discard(&layer);
    EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(document.WorkingFiles(), 0u);
  }
}

}  // namespace
