/*
 * Checks the flat copies made of a word document's streams, their decryption and the check value
 * read from the main stream. Expected bytes come from a Python oracle, run once for a list of
 * documents, or from the streams as stored in the compound file. A decrypting test reads the
 * encryption header first, then has a password accepted, and only then passes the DDocEncryption
 * to the copy. The remaining tests build small compound files to probe short streams, and follow
 * the three working copies through closing, reopening and removal.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DDocEncryption.h"
#include "lettrino-engine/doc/DocStreamCopies.h"
#include "lettrino-engine/doc/DocStreamCopy.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/crypto/Md5.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/OracleCache.h"
#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "testsupport/TestSupport.h"

namespace {

using doc_test::FileBytes;
using doc_test::ModeOf;
using lettrino::DDocEncryption;
using lettrino::FlattenDocStream;
using lettrino::GenerateDocChecksum;
using lettrino::kDocErrUnsupportedEncryption;
using officina::test::MakeTempDir;
using officina::test::ReadFileBytes;
using officina::test::SourceDir;
using officina::test::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

constexpr unsigned kCopyBuffer = 60000;

std::string Fixture(const std::string& name) { return SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name; }

// The passwords of the committed fixtures (make_password_docs.py).
const std::map<std::string, std::string>& FixturePasswords() {
  // The last password is three pieces of 64 characters and one of 63, which makes 255. The map is
  // sorted by file name, so password_255.doc comes before password_40.doc.
  static const std::map<std::string, std::string> passwords = {
      {"password_1.doc", "q"},
      {"password_15.doc", "fifteen-chars!!"},
      {"password_16.doc", "sixteen chars 16"},
      {"password_40.doc", "a password of forty characters, exactly."},
      {"password_255.doc", std::string("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                                       "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                                       "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                                       "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde")},
  };
  return passwords;
}

void SetPassword(VString* password, const std::string& text) {
  std::u16string wide = officina::test::Wide(text);
  // The length passed is the number of UTF-16 units, not of bytes.
  EXPECT_EQ(password->SetString(reinterpret_cast<const unsigned short*>(wide.data()),
                                static_cast<unsigned>(wide.size()), VString::kEncodingUTF16LE),
            NO_ERROR);
}

// A compound file opened read-only for the length of a test.
struct OpenDoc {
  VFile file;
  DHandleStruct* root = nullptr;

  // A constructor cannot use the ASSERT macros, so a failed open is only recorded here and root
  // may stay null. Each test has to check root before using it.
  explicit OpenDoc(const std::string& path) {
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(OleOpenDocFile(&file, 0, &root), NO_ERROR) << path;
  }
  ~OpenDoc() {
    // The storage is closed before the file it was opened on.
    if (root != nullptr) OleCloseStorage(root);
    file.Close();
  }
};

// A missing stream and an empty one both come back as an empty vector, so a caller that needs
// content must check the size. The final resize cuts the buffer to the bytes actually read.
Bytes StoredStream(DHandleStruct* root, const char* name) {
  DHandleStruct* stream = nullptr;
  Bytes out;
  if (OleOpenStreamByName(root, name, &stream) != NO_ERROR) return out;
  out.resize(OleGetStreamSize(stream));
  unsigned long count = 0;
  if (!out.empty()) OleReadStream(stream, out.size(), reinterpret_cast<char*>(out.data()), &count);
  out.resize(count);
  OleCloseStream(&stream);
  return out;
}

// Copies a stream into a new file of the folder and reads the copy back.
BrmResult CopyStream(DHandleStruct* root, const char* name, const DDocEncryption* encryption,
                     const std::string& dir, Bytes* copy, unsigned bufferSize = kCopyBuffer) {
  // The result code is returned rather than checked, because some tests expect a refusal. The file
  // is read back even then, which lets those tests verify that nothing was written.
  const std::string path = dir + "/" + name + ".copy";
  // Several calls copy the same stream into the same folder, so the earlier copy is removed before
  // the file is created again.
  std::remove(path.c_str());
  VFile target;
  EXPECT_EQ(target.Init(path.c_str()), NO_ERROR);
  EXPECT_EQ(target.Create(), NO_ERROR);
  EXPECT_EQ(target.Open(VFile::kReadWrite), NO_ERROR);
  std::vector<char> buffer(bufferSize);
  BrmResult rc = FlattenDocStream(root, &target, name, buffer.data(), bufferSize, encryption);
  // The target is closed before it is read back by path, so the comparison sees what reached the
  // file.
  EXPECT_EQ(target.Close(), NO_ERROR);
  EXPECT_TRUE(ReadFileBytes(path, copy));
  return rc;
}

// One manifest line. The kinds "plain" and "decrypted" have streams to compare, and the corpus
// test passes over any other kind. The check value is the raw stored one, so it may be 0.
struct ManifestEntry {
  std::string kind;
  std::string table;
  uint32_t check = 0;
};

// The oracle's streams of every case, read once for the whole set.
struct OracleRun {
  std::string folder;
  // Keyed by the position of the case in the list given to RunOracle.
  std::map<size_t, ManifestEntry> entries;
};

// The oracle gets the output folder argument followed by a path and a password for each case, with
// an empty password where none is needed. Each manifest line holds case number, kind, table stream
// name and check value separated by blanks, so "3 plain 1Table 25" becomes entry 3. An empty
// folder in the result means the oracle gave no output, and callers that go on to compare streams
// must look for that.
OracleRun RunOracle(const std::vector<std::pair<std::string, std::string>>& cases) {
  std::vector<std::string> args = {officina::test::kOracleOutputFolder};
  for (const auto& c : cases) {
    args.push_back(c.first);
    args.push_back(c.second);
  }
  OracleRun run;
  run.folder = officina::test::RunPythonCachedFolder(SourceDir() + "/lettrino-engine/doc/tests/doc_streams_oracle.py",
                                                     args);
  if (run.folder.empty()) return run;
  std::ifstream manifest(run.folder + "/manifest");
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    size_t n = 0;
    ManifestEntry entry;
    fields >> n >> entry.kind >> entry.table >> entry.check;
    run.entries[n] = entry;
  }
  return run;
}

bool HaveOracleModules() { return officina::test::PythonHasModules({"olefile", "msoffcrypto"}); }

// Compares the three copies of one document with the oracle's streams: a decrypted document's plain
// starts are compared with the stored streams instead.
void CheckCopies(const std::string& path, const std::string& password, const OracleRun& run, size_t n,
                 const std::string& dir) {
  SCOPED_TRACE(path);
  // The at call throws if the oracle wrote no line for this case.
  const ManifestEntry& entry = run.entries.at(n);
  OpenDoc doc(path);
  ASSERT_NE(doc.root, nullptr);
  uint32_t check = 0;
  BrmResult rc = GenerateDocChecksum(doc.root, &check);
  // A reduced fault report whose sectors the compound-file reader refuses (olefile reads on) gets
  // the reader's result code.
  if (rc != NO_ERROR && path.find("fuzz") != std::string::npos) {
    // Only the low byte of the code may vary: results from 0x07370200 to 0x073702FF are accepted,
    // and another error still fails the test.
    EXPECT_EQ(rc & 0xFFFFFF00u, 0x07370200u) << std::hex << rc;
    return;
  }
  ASSERT_EQ(rc, NO_ERROR);
  // The oracle reports the value as stored, while GenerateDocChecksum turns a stored 0 into 1.
  EXPECT_EQ(check, entry.check == 0 ? 1u : entry.check);

  DDocEncryption encryption;
  const bool encrypted = entry.kind == "decrypted";
  if (encrypted) {
    // The second argument picks the table stream that holds the encryption header, 1 for "1Table"
    // and 0 for "0Table".
    ASSERT_EQ(encryption.GetEncryptionInformation(doc.root, entry.table == "1Table" ? 1 : 0), NO_ERROR);
    ASSERT_EQ(encryption.CheckVersion(), NO_ERROR);
    VString wrong;
    // The wrong passwords are tried first on the same object, so this also shows that a refused
    // attempt does not spoil the later correct one.
    SetPassword(&wrong, password + "x");
    EXPECT_FALSE(encryption.CheckPassword(&wrong));
    EXPECT_FALSE(encryption.CheckPassword(nullptr));
    VString right;
    SetPassword(&right, password);
    ASSERT_TRUE(encryption.CheckPassword(&right));
  }
  struct Stream {
    std::string name;
    const char* suffix;
    size_t plain;
  };
  // In an encrypted document the first 68 bytes of the main stream and the first 52 of the table
  // stream are not encrypted, and the copy must carry them over as stored. With plain set to 0,
  // the whole copy is compared with the oracle.
  const Stream streams[] = {{"WordDocument", "main", encrypted ? 68u : 0u},
                            {entry.table, "table", encrypted ? 52u : 0u},
                            {"Data", "data", 0}};
  for (const Stream& s : streams) {
    SCOPED_TRACE(s.name);
    Bytes expected;
    const std::string oracle = run.folder + "/" + std::to_string(n) + "." + s.suffix;
    if (!ReadFileBytes(oracle, &expected)) continue;  // no Data stream
    Bytes copy;
    ASSERT_EQ(CopyStream(doc.root, s.name.c_str(), encrypted ? &encryption : nullptr, dir, &copy), NO_ERROR);
    // The sizes are asserted before the std::equal calls, which take no end for their second range
    // and would read past a shorter buffer.
    ASSERT_EQ(copy.size(), expected.size());
    Bytes stored = StoredStream(doc.root, s.name.c_str());
    ASSERT_GE(stored.size(), s.plain);
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + s.plain, stored.begin()));
    EXPECT_TRUE(std::equal(copy.begin() + s.plain, copy.end(), expected.begin() + s.plain));
  }
}

TEST(DocStreamCopy, CorpusCopiesEqualTheOracleStreams) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  if (!HaveOracleModules()) GTEST_SKIP() << "python3-olefile or python3-msoffcrypto-tool missing";
  std::vector<std::pair<std::string, std::string>> cases;
  for (const std::string& path : officina::test::CorpusFiles({".doc"})) {
    // The file name is 27 characters long. The size test comes first because a shorter path would
    // make the unsigned subtraction wrap and compare throw.
    const bool tika = path.size() >= 27 && path.compare(path.size() - 27, 27, "password_tika_binaryrc4.doc") == 0;
    cases.push_back({path, tika ? "tika" : ""});
  }
  OracleRun run = RunOracle(cases);
  ASSERT_FALSE(run.folder.empty());
  const std::string dir = MakeTempDir();
  size_t compared = 0;
  bool tikaDecrypted = false;
  for (size_t n = 0; n < cases.size(); ++n) {
    auto found = run.entries.find(n);
    ASSERT_NE(found, run.entries.end());
    if (found->second.kind != "plain" && found->second.kind != "decrypted") continue;
    CheckCopies(cases[n].first, cases[n].second, run, n, dir);
    ++compared;
    if (!cases[n].second.empty()) tikaDecrypted = found->second.kind == "decrypted";
  }
  // Without a minimum count the test would pass even if the oracle had found nothing to compare.
  EXPECT_GT(compared, 50u);
  EXPECT_TRUE(tikaDecrypted);
}

TEST(DocStreamCopy, PasswordsOfEveryLengthDecryptLikeTheOracle) {
  if (!HaveOracleModules()) GTEST_SKIP() << "python3-olefile or python3-msoffcrypto-tool missing";
  std::vector<std::pair<std::string, std::string>> cases;
  for (const auto& p : FixturePasswords()) cases.push_back({Fixture(p.first), p.second});
  cases.push_back({Fixture("plain.doc"), ""});
  OracleRun run = RunOracle(cases);
  ASSERT_FALSE(run.folder.empty());
  const std::string dir = MakeTempDir();
  for (size_t n = 0; n < cases.size(); ++n) {
    const std::string& kind = run.entries.at(n).kind;
    // The unencrypted document was added last, so the final index alone must be "plain": with six
    // cases, 0 to 4 are decrypted and 5 is not.
    EXPECT_EQ(kind, n + 1 < cases.size() ? "decrypted" : "plain") << cases[n].first;
    CheckCopies(cases[n].first, cases[n].second, run, n, dir);
  }
}

TEST(DocStreamCopy, BufferSizesThatSplitStepsAndBlocksGiveTheSameCopy) {
  OpenDoc doc(Fixture("password_40.doc"));
  ASSERT_NE(doc.root, nullptr);
  DDocEncryption encryption;
  ASSERT_EQ(encryption.GetEncryptionInformation(doc.root, 1), NO_ERROR);
  VString password;
    SetPassword(&password, FixturePasswords().at("password_40.doc"));
  ASSERT_TRUE(encryption.CheckPassword(&password));
  const std::string dir = MakeTempDir();
  Bytes reference;
  ASSERT_EQ(CopyStream(doc.root, "WordDocument", &encryption, dir, &reference), NO_ERROR);
  // The stream has to be longer than one 512-byte cipher block, or the sizes below would not
  // exercise a change of key.
  ASSERT_GT(reference.size(), 1000u);
  // A buffer of 68 bytes just holds the main stream's plain start, 511 and 513 fall on either side
  // of a cipher block, and 30000 is half the default. The key stream must continue correctly
  // wherever a read happens to end.
  for (unsigned size : {68u, 100u, 511u, 513u, 30000u}) {
    SCOPED_TRACE(size);
    Bytes copy;
    ASSERT_EQ(CopyStream(doc.root, "WordDocument", &encryption, dir, &copy, size), NO_ERROR);
    EXPECT_EQ(copy, reference);
  }
}

TEST(DocStreamCopy, CheckValueZeroIsReadAsOne) {
  struct Case {
    const char* fixture;
    bool zero;
  };
  for (const Case c : {Case{"check_zero.doc", true}, Case{"plain.doc", false}}) {
    SCOPED_TRACE(c.fixture);
    OpenDoc doc(Fixture(c.fixture));
    ASSERT_NE(doc.root, nullptr);
    uint32_t check = 0;
    ASSERT_EQ(GenerateDocChecksum(doc.root, &check), NO_ERROR);
    Bytes main = StoredStream(doc.root, "WordDocument");
    ASSERT_GE(main.size(), 80u);
    // The check value is the little-endian number in bytes 76 to 79 of the main stream, so at
    // least 80 bytes are needed. Bytes 5, 0, 0, 0 would give 5.
    uint32_t stored = main[76] | main[77] << 8 | main[78] << 16 | static_cast<uint32_t>(main[79]) << 24;
    // This tests the fixture itself: the zero case proves nothing unless its stored value really
    // is 0.
    EXPECT_EQ(stored == 0, c.zero);
    EXPECT_EQ(check, c.zero ? 1u : stored);
  }
  EXPECT_EQ(GenerateDocChecksum(nullptr, nullptr), generalErrInvalidParameter);
}

TEST(DocEncryption, OtherEncryptionVersionsAreRefusedBeforeAnyPassword) {
  struct Case {
    const char* fixture;
    uint32_t version;
    BrmResult expected;
  };
  // The major version is in the low 16 bits and the minor in the high 16, so 4.2 reads as
  // 0x00020004.
  const Case cases[] = {
      {"version_2_2.doc", 0x00020002, kDocErrUnsupportedEncryption},
      {"version_4_2.doc", 0x00020004, kDocErrUnsupportedEncryption},
      {"password_1.doc", 0x00010001, NO_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    OpenDoc doc(Fixture(c.fixture));
    ASSERT_NE(doc.root, nullptr);
    DDocEncryption encryption;
    // Reading the header succeeds for an unsupported version too; the refusal comes from
    // CheckVersion.
    ASSERT_EQ(encryption.GetEncryptionInformation(doc.root, 1), NO_ERROR);
    EXPECT_EQ(encryption.GetVersionInfo(), c.version);
    EXPECT_EQ(encryption.CheckVersion(), c.expected);
    VString password;
    SetPassword(&password, "q");
    // CheckPassword must also fail for an unsupported version, so a caller that left out
    // CheckVersion still gets no key.
    EXPECT_EQ(encryption.CheckPassword(&password), c.expected == NO_ERROR);
  }
}

TEST(DocEncryption, KeysOnlyAfterAnAcceptedPasswordAndWipedOnClear) {
  OpenDoc doc(Fixture("password_1.doc"));
  ASSERT_NE(doc.root, nullptr);
  DDocEncryption encryption;
  lettrino::encoded_key key{};
  // No header has been read yet, so there is nothing to derive a key from.
  EXPECT_EQ(encryption.MakeKey(0, &key), generalErrNotInitialized);
  ASSERT_EQ(encryption.GetEncryptionInformation(doc.root, 1), NO_ERROR);
  VString wrong;
    // The password differs from the right one in case only, and the refusal must leave the object
    // without a key.
    SetPassword(&wrong, "Q");
  EXPECT_FALSE(encryption.CheckPassword(&wrong));
  EXPECT_EQ(encryption.MakeKey(0, &key), generalErrNotInitialized);
  VString right;
    SetPassword(&right, "q");
  ASSERT_TRUE(encryption.CheckPassword(&right));
  EXPECT_EQ(encryption.MakeKey(3, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(encryption.MakeKey(3, &key), NO_ERROR);
  encryption.Clear();
  EXPECT_FALSE(encryption.HasKey());
  EXPECT_EQ(encryption.MakeKey(3, &key), generalErrNotInitialized);
  // Clear drops the header along with the key, which is why the header is read again before the
  // next password is tried.
  EXPECT_EQ(encryption.GetVersionInfo(), 0u);
  // A narrow password is converted to UTF-16 before hashing.
  ASSERT_EQ(encryption.GetEncryptionInformation(doc.root, 1), NO_ERROR);
  VString narrow;
  ASSERT_EQ(narrow.Copy("q", VString::kEncodingWindows1252), NO_ERROR);
  EXPECT_TRUE(encryption.CheckPassword(&narrow));
}

// A compound file written here with streams of the given sizes (their bytes a counting pattern).
struct MadeDoc {
  std::string dir = MakeTempDir();
  VFile file;
  DHandleStruct* root = nullptr;

  explicit MadeDoc(const std::vector<std::pair<std::string, size_t>>& streams) {
    const std::string path = dir + "/made.doc";
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(file.Create(), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    EXPECT_EQ(OleCreateDocFile(&file, &root), NO_ERROR);
    // Numbers the content files, so that each stream is filled from a file of its own.
    int k = 0;
    for (const auto& s : streams) {
      Bytes data(s.second);
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
      const std::string contentPath = dir + "/content" + std::to_string(k++);
      EXPECT_TRUE(WriteFileBytes(contentPath, data));
      VFile content;
      EXPECT_EQ(content.Init(contentPath.c_str()), NO_ERROR);
      EXPECT_EQ(content.Open(VFile::kReadOnly), NO_ERROR);
      EXPECT_EQ(OleCreateStream(root, s.first.c_str(), &content), NO_ERROR);
    }
  }
  ~MadeDoc() {
    if (root != nullptr) OleCloseStorage(root);
    file.Close();
  }
};

TEST(DocEncryption, StreamsShorterThanTheirPlainStartsAreRefused) {
  // An encryption header of version 1.1 and a password accepted against it, over short streams.
  MadeDoc made({{"WordDocument", 67}, {"1Table", 51}, {"0Table", 52}, {"Data", 10}});
  ASSERT_NE(made.root, nullptr);
  DDocEncryption encryption;
  // "1Table" has 51 bytes, one fewer than the header needs, while "0Table" has exactly 52 and is
  // read.
  EXPECT_EQ(encryption.GetEncryptionInformation(made.root, 1), wdmErrFileNotRecognized);
  EXPECT_EQ(encryption.GetEncryptionInformation(made.root, 0), NO_ERROR);
  // The header read from "0Table" is only the counting pattern, whose first four bytes 1, 8, 15,
  // 22 do not spell version 1.1.
  EXPECT_EQ(encryption.CheckVersion(), kDocErrUnsupportedEncryption);
  EXPECT_EQ(encryption.GetEncryptionInformation(nullptr, 0), generalErrInvalidParameter);

  OpenDoc keyed(Fixture("password_1.doc"));
  ASSERT_NE(keyed.root, nullptr);
  // The same object now takes its key from another document. This gives the copies below a valid
  // key, so their refusals can only be due to the short streams.
  ASSERT_EQ(encryption.GetEncryptionInformation(keyed.root, 1), NO_ERROR);
  VString password;
    SetPassword(&password, "q");
  ASSERT_TRUE(encryption.CheckPassword(&password));
  Bytes copy;
  EXPECT_EQ(CopyStream(made.root, "WordDocument", &encryption, made.dir, &copy), wdmErrFileNotRecognized);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(CopyStream(made.root, "1Table", &encryption, made.dir, &copy), wdmErrFileNotRecognized);
  EXPECT_TRUE(copy.empty());
  // "Data" has no plain start: any length decrypts; without a key every stream copies as stored.
  EXPECT_EQ(CopyStream(made.root, "Data", &encryption, made.dir, &copy), NO_ERROR);
  EXPECT_EQ(copy.size(), 10u);
  EXPECT_EQ(CopyStream(made.root, "WordDocument", nullptr, made.dir, &copy), NO_ERROR);
  EXPECT_EQ(copy, StoredStream(made.root, "WordDocument"));
  uint32_t check = 0;
  // At 67 bytes the main stream ends before the check value at bytes 76 to 79.
  EXPECT_EQ(GenerateDocChecksum(made.root, &check), wdmErrFileNotRecognized);
  EXPECT_NE(CopyStream(made.root, "Missing", nullptr, made.dir, &copy), NO_ERROR);
}

TEST(DocStreamCopies, ThreeCopiesMadeClosedReopenedAndRemoved) {
  lettrino::test::FakeExtender extender(MakeTempDir());
  MadeDoc made({{"WordDocument", 1000}, {"0Table", 700}, {"Data", 300}});
  ASSERT_NE(made.root, nullptr);
  // With the process mask cleared, the 0600 modes checked below must come from the code that
  // creates the files. The mask is restored before the first ASSERT, since an early return would
  // leave it changed for later tests.
  const mode_t old = umask(0);
  lettrino::DocStreamCopies copies;
  BrmResult rc = lettrino::FlattenDocStreams(&extender, "31", made.root, 0, true, nullptr, &copies);
  umask(old);
  ASSERT_EQ(rc, NO_ERROR);
  ASSERT_NE(copies.data, nullptr);
  // Passing false closes the copies but leaves their files for reopening, while true also removes
  // them. Either way the pointers must not be used afterwards.
  EXPECT_EQ(lettrino::CloseDocStreams(&extender, &copies, false), NO_ERROR);
  EXPECT_EQ(copies.main, nullptr);
  const char* names[] = {"31WdDoc.brm", "31Table.brm", "31Data.brm"};
  const char* streams[] = {"WordDocument", "0Table", "Data"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(FileBytes(extender.PathOf(names[k])), StoredStream(made.root, streams[k]));
    EXPECT_EQ(ModeOf(extender.PathOf(names[k])), 0600u);
  }
  // Reopened as a suspension left them; a missing data copy stays absent.
  ASSERT_EQ(std::remove(extender.PathOf("31Data.brm").c_str()), 0);
  ASSERT_EQ(lettrino::UnsuspendDocStreams(&extender, "31", &copies), NO_ERROR);
  ASSERT_NE(copies.main, nullptr);
  ASSERT_NE(copies.table, nullptr);
  EXPECT_EQ(copies.data, nullptr);
  unsigned size = 0;
  EXPECT_EQ(copies.table->GetSize(&size), NO_ERROR);
  EXPECT_EQ(size, 700u);
  EXPECT_EQ(lettrino::CloseDocStreams(&extender, &copies, true), NO_ERROR);
  EXPECT_TRUE(officina::test::FilesIn(extender.Folder()).empty());
  // The main and table copies are required, unlike the data copy, so reopening fails once they are
  // gone. Closing after that failure must still succeed.
  EXPECT_EQ(lettrino::UnsuspendDocStreams(&extender, "31", &copies), vfileErrFileNotFound);
  EXPECT_EQ(lettrino::CloseDocStreams(&extender, &copies, true), NO_ERROR);
}

TEST(DocStreamCopies, EncryptedCopiesEqualTheOracleAndNoneIsLeftAfterClose) {
  if (!HaveOracleModules()) GTEST_SKIP() << "python3-olefile or python3-msoffcrypto-tool missing";
  const std::string path = Fixture("password_255.doc");
  OracleRun run = RunOracle({{path, FixturePasswords().at("password_255.doc")}});
  ASSERT_EQ(run.entries.at(0).kind, "decrypted");
  OpenDoc doc(path);
  ASSERT_NE(doc.root, nullptr);
  DDocEncryption encryption;
  ASSERT_EQ(encryption.GetEncryptionInformation(doc.root, 1), NO_ERROR);
  VString password;
  SetPassword(&password, FixturePasswords().at("password_255.doc"));
  ASSERT_TRUE(encryption.CheckPassword(&password));
  lettrino::test::FakeExtender extender(MakeTempDir());
  lettrino::DocStreamCopies copies;
  // With false in place of the data flag no data copy is made, even though the call succeeds, so
  // users of the copies must allow for a null data pointer.
  ASSERT_EQ(lettrino::FlattenDocStreams(&extender, "2147483646", doc.root, 1, false, &encryption, &copies),
            NO_ERROR);
  EXPECT_EQ(copies.data, nullptr);
  ASSERT_EQ(lettrino::CloseDocStreams(&extender, &copies, false), NO_ERROR);
  const Bytes main = FileBytes(extender.PathOf("2147483646WdDoc.brm"));
  const Bytes table = FileBytes(extender.PathOf("2147483646Table.brm"));
  const Bytes oracleMain = FileBytes(run.folder + "/0.main");
  const Bytes oracleTable = FileBytes(run.folder + "/0.table");
  ASSERT_EQ(main.size(), oracleMain.size());
  ASSERT_EQ(table.size(), oracleTable.size());
  // The comparison starts after the plain bytes, 68 in the main stream and 52 in the table stream.
  EXPECT_TRUE(std::equal(main.begin() + 68, main.end(), oracleMain.begin() + 68));
  EXPECT_TRUE(std::equal(table.begin() + 52, table.end(), oracleTable.begin() + 52));
  // No key is passed here: the files on disk are already decrypted, so reopening them needs no
  // password.
  ASSERT_EQ(lettrino::UnsuspendDocStreams(&extender, "2147483646", &copies), NO_ERROR);
  EXPECT_EQ(lettrino::CloseDocStreams(&extender, &copies, true), NO_ERROR);
  EXPECT_TRUE(officina::test::FilesIn(extender.Folder()).empty());
}

}  // namespace
