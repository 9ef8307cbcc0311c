/*
 * Tests CSHA1 with known digests, with messages split in different ways and around the padding
 * limits, and compares HashFile with the sha1sum command. Digest takes a whole message through
 * Update and Final on a new object; the other tests drive the object themselves where splitting,
 * Reset or files matter. Results are compared as lower-case hex made by DigestHex.
 */
#include "platform/core/crypto/CSHA1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/crypto/tests/HexText.h"
#include "testsupport/TestSupport.h"

namespace {

std::string Digest(const std::string& message) {
  CSHA1 sha;
  sha.Update(reinterpret_cast<const unsigned char*>(message.data()), message.size());
  sha.Final();
  return DigestHex(sha);
}

TEST(CSHA1, StandardVectors) {
  EXPECT_EQ(Digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Digest(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(CSHA1, PiecewiseUpdatesGiveTheSameDigest) {
  std::mt19937 rng(11);
  std::string message(3000, '\0');
  for (auto& c : message) c = static_cast<char>(rng());
  const std::string whole = Digest(message);
  CSHA1 sha;
  size_t at = 0;
  while (at < message.size()) {
    // Pieces of 0 to 129 bytes include empty updates, partly filled blocks and pieces spanning
    // more than one block; the minimum stops the last one at the end of the message.
    const size_t n = std::min<size_t>(rng() % 130, message.size() - at);
    sha.Update(reinterpret_cast<const unsigned char*>(message.data() + at), n);
    at += n;
  }
  sha.Final();
  EXPECT_EQ(DigestHex(sha), whole);
  // Final has wiped the state, so the object can only take the message again after Reset.
  sha.Reset();
  for (char c : message) sha.Update(reinterpret_cast<const unsigned char*>(&c), 1);
  sha.Final();
  EXPECT_EQ(DigestHex(sha), whole);
}

TEST(CSHA1, PaddingBoundaryLengths) {
  // 55 bytes still leave room for the length in the same block; 56 bytes need a second block.
  EXPECT_EQ(Digest(std::string(55, 'a')), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  EXPECT_EQ(Digest(std::string(56, 'a')), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
  // A full 64-byte block leaves all the padding to a second block.
  EXPECT_EQ(Digest(std::string(64, 'a')), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

TEST(CSHA1, ReportHashFormats) {
  CSHA1 sha;
  sha.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
  sha.Final();
  char text[100] = "";
  sha.ReportHash(text, CSHA1::REPORT_HEX);
  EXPECT_STREQ(text, "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D");
  // 20 pairs of digits and 19 spaces make 59 characters.
  EXPECT_EQ(std::string(text).size(), 59u);
  // The leading ">" must survive, which shows that the report is appended.
  char digits[100] = ">";
  sha.ReportHash(digits, CSHA1::REPORT_DIGIT);
  EXPECT_STREQ(digits, ">169 153 62 54 71 6 129 106 186 62 37 113 120 80 194 108 156 208 216 157");
  // An unknown type replaces the old text instead of adding to it.
  char error[100] = "old";
  sha.ReportHash(error, 2);
  EXPECT_STREQ(error, "Error: Unknown report type!");
  sha.ReportHash(nullptr, CSHA1::REPORT_HEX);
}

TEST(CSHA1, HashFileAgreesWithSha1sum) {
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::mt19937 rng(5);
  // The sizes surround the 64-byte block and the 8000-byte read of HashFile; at exactly 8000 a
  // second, empty read has to end the loop.
  for (size_t size : {0u, 1u, 63u, 64u, 7999u, 8000u, 8001u, 100000u}) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    files.push_back(dir + "/f" + std::to_string(size));
    ASSERT_TRUE(officina::test::WriteFileBytes(files.back(), bytes));
  }
  const auto corpus = officina::test::CorpusFiles({".xls", ".doc", ".ppt"});
  for (size_t i = 0; i < corpus.size() && i < 20; ++i) files.push_back(corpus[i]);
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    std::string output;
    ASSERT_EQ(officina::test::RunCommand({"/usr/bin/sha1sum", path}, &output), 0);
    CSHA1 sha;
    ASSERT_TRUE(sha.HashFile(path.c_str()));
    sha.Final();
    // The sha1sum line starts with the 40 digest digits, followed by the file name.
    EXPECT_EQ(DigestHex(sha), output.substr(0, 40));
  }
}

TEST(CSHA1, HashFileOfMissingOrNullPathFails) {
  CSHA1 sha;
  EXPECT_FALSE(sha.HashFile(nullptr));
  EXPECT_FALSE(sha.HashFile((officina::test::MakeTempDir() + "/missing").c_str()));
}

}  // namespace
