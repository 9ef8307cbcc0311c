/*
 * Checks the reading and writing of password-protected Office packages: a compound file whose
 * EncryptionInfo stream describes the key and whose EncryptedPackage stream holds the encrypted
 * zip. A test initialises the encryption object over a file, has the password accepted, then
 * decrypts into a working file or encrypts a zip back into the container. The results are compared
 * with those of outside programs run through a Python script, and damaged streams are built by
 * hand to see them refused. Tests that need the corpus skip themselves when its folder is absent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "package/crypto/DXMLEncryption.h"
#include "package/tests/CompoundFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestFiles.h"
#include "testsupport/TestSupport.h"

namespace xml_encryption_test {

using officina::test::BuildCompoundFile;
using officina::test::CorpusDir;
using officina::test::FakeExtender;
using officina::test::ReadCompoundStream;
using officina::test::ReadFileBytes;
using Bytes = std::vector<uint8_t>;

std::string OracleScript() { return officina::test::SourceDir() + "/package/tests/crypto_oracle.py"; }

// The file is a path relative to CorpusDir().
struct Protected {
  const char* file;
  const char* password;
};
// The order matters: results are matched to these entries by index, and several tests take entry 0
// as their sample.
const Protected kStandard[] = {{"document/bug53475-password-is-solrcell.docx", "solrcell"},
                               {"poifs/protect.xlsx", "VelvetSweatshop"}};

// msoffcrypto-tool's plaintext of each standard-encrypted corpus file, in kStandard's order.
std::vector<Bytes> OraclePlaintexts() {
  // The script takes a command, the output folder and then file and password in turn. It numbers
  // its results in that order, so the first pair gives 0.zip.
  std::vector<std::string> args = {"decrypt", officina::test::kOracleOutputFolder};
  for (const Protected& p : kStandard) {
    args.push_back(CorpusDir() + "/" + p.file);
    args.push_back(p.password);
  }
  const std::string folder = officina::test::RunPythonCachedFolder(OracleScript(), args);
  std::vector<Bytes> out;
  for (size_t n = 0; n < sizeof kStandard / sizeof kStandard[0]; ++n) {
    Bytes bytes;
    // A missing result is reported but still pushed as empty bytes, which keeps the indexes in
    // step with kStandard.
    EXPECT_TRUE(ReadFileBytes(folder + "/" + std::to_string(n) + ".zip", &bytes)) << kStandard[n].file;
    out.push_back(bytes);
  }
  return out;
}

// The return value and the answer are separate: a wrong password is NO_ERROR with accepted set to
// false, while an error means the password could not be checked at all.
BrmResult Check(DXMLEncryption* enc, const char* password, bool* accepted) {
  VString text;
  EXPECT_EQ(text.Copy(password, VString::kEncodingUTF8), NO_ERROR);
  return enc->CheckPassword(&text, accepted);
}

// An object over the encrypted file with its target working file in the extender's folder.
struct Session {
  // The result of InitEncryption is kept and not asserted, so that tests of refused files can look
  // at it. The extender must outlive the session, since its folder and its free space counter are
  // used throughout.
  explicit Session(FakeExtender* extender, const std::string& path) {
    EXPECT_EQ(encrypted.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(extender->InitWorkingFile(&target, "noenc0001.tmp"), NO_ERROR);
    targetPath = extender->folder + "/noenc0001.tmp";
    result = enc.InitEncryption(&encrypted, &target, &extender->freeSpace);
  }
  VFile encrypted;
  VFile target;
  std::string targetPath;
  // Declared after the two files whose addresses it is given, so it is destroyed first and both
  // still exist while it cleans up.
  DXMLEncryption enc;
  BrmResult result;
};

// Gives 0 when the file cannot be examined, which matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(XmlEncryption, StandardFilesDecryptToMsoffcryptoBytes) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  const std::vector<Bytes> expected = OraclePlaintexts();
  for (size_t n = 0; n < expected.size(); ++n) {
    SCOPED_TRACE(kStandard[n].file);
    ASSERT_FALSE(expected[n].empty());
    // Lives outside the inner block so that its folder can still be listed after the session has
    // gone.
    FakeExtender extender;
    {
      Session s(&extender, CorpusDir() + "/" + kStandard[n].file);
      ASSERT_EQ(s.result, NO_ERROR);
      bool accepted = false;
      ASSERT_EQ(Check(&s.enc, "wrong", &accepted), NO_ERROR);
      EXPECT_FALSE(accepted);
      // Without an accepted password decryption is refused, although 4096 is a valid step.
      EXPECT_EQ(s.enc.DecryptXMLFile(4096), generalErrInvalidParameter);
      ASSERT_EQ(Check(&s.enc, kStandard[n].password, &accepted), NO_ERROR);
      ASSERT_TRUE(accepted);
      // The step is the number of bytes handled at a time and must not change the result. The
      // passes share one object and one target, so they also show that decrypting again replaces
      // the earlier output.
      for (unsigned step : {16u, 4096u, 65536u}) {
        ASSERT_EQ(s.enc.DecryptXMLFile(step), NO_ERROR) << step;
        Bytes plain;
        ASSERT_TRUE(ReadFileBytes(s.targetPath, &plain));
        EXPECT_EQ(plain, expected[n]) << step;
        // The plaintext of a protected document is readable by its owner alone.
        EXPECT_EQ(ModeOf(s.targetPath), 0600u);
        // The space asked for is the true plaintext size, without the padding of the last block.
        EXPECT_EQ(extender.freeSpace.lastAsked, expected[n].size());
      }
      // 1000 is 62 * 16 + 8, not a whole number of 16-byte blocks. Zero is refused as well.
      EXPECT_EQ(s.enc.DecryptXMLFile(1000), generalErrInvalidParameter);
      EXPECT_EQ(s.enc.DecryptXMLFile(0), generalErrInvalidParameter);
      // One byte less than the plaintext needs is enough to refuse.
      extender.freeSpace.freeBytes = static_cast<uint32_t>(expected[n].size() - 1);
      EXPECT_EQ(s.enc.DecryptXMLFile(4096), vfileErrOutOfStorageSpace);
      extender.freeSpace.freeBytes = 0xFFFFFFFFu;
      // Works again after the refusals above, and leaves a working file for the check after the
      // block to miss.
      ASSERT_EQ(s.enc.DecryptXMLFile(4096), NO_ERROR);
    }
    // The object deletes its working file when it goes.
    EXPECT_TRUE(officina::test::FilesIn(extender.folder).empty());
  }
}

TEST(XmlEncryption, AgileAndDamagedInfoAreRefused) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  for (const char* file : {"poifs/protected_agile.docx", "document/bug53475-password-is-pass.docx"}) {
    FakeExtender extender;
    Session s(&extender, CorpusDir() + "/" + file);
    EXPECT_EQ(s.result, generalErrXMLEncryption) << file;
    // Starts as true so that the check below shows it being cleared even when the call fails.
    bool accepted = true;
    EXPECT_NE(Check(&s.enc, "pass", &accepted), NO_ERROR);
    EXPECT_FALSE(accepted);
  }
  Bytes info;
  ASSERT_TRUE(ReadCompoundStream(CorpusDir() + "/" + kStandard[0].file, "EncryptionInfo", &info));
  FakeExtender extender;
  struct Case {
    const char* what;
    Bytes info;
    BrmResult result;
  };
  std::vector<Case> cases;
  // The unchanged stream is the control: it shows that the rebuilt container is accepted, so the
  // failures below come from the altered bytes.
  cases.push_back({"as stored", info, NO_ERROR});
  cases.push_back({"cut before the verifier hash", Bytes(info.begin(), info.end() - 20), generalErrXMLEncryption});
  cases.push_back({"cut in the header", Bytes(info.begin(), info.begin() + 30), generalErrXMLEncryption});
  cases.push_back({"only a version", Bytes(info.begin(), info.begin() + 4), generalErrXMLEncryption});
  Bytes changed = info;
  // The header size is a little-endian number at offset 8, after four bytes of version and four of
  // flags; the header itself starts at offset 12.
  changed[8] = 0xFF;  // a header longer than the stream
  cases.push_back({"header size past the end", changed, generalErrXMLEncryption});
  changed = info;
  // Offset 20 lies in the header's algorithm identifier; one flipped bit names another algorithm.
  changed[20] ^= 1;
  cases.push_back({"other algorithm", changed, generalErrXMLEncryption});
  changed = info;
  // Key size in bits, low byte first: 0x00, 0x01 reads as 0x0100 = 256.
  changed[28] = 0;
  changed[29] = 1;  // 256-bit key
  cases.push_back({"other key size", changed, generalErrXMLEncryption});
  changed = info;
  // One byte over the limit. The added bytes are zeros behind an intact description, so the length
  // alone is the reason to refuse.
  changed.resize(20481);
  cases.push_back({"over 20480 bytes", changed, generalErrXMLEncryption});
  for (const Case& c : cases) {
    const std::string path = extender.folder + "/info.bin";
    // The package is a filler of 8 size bytes and one 16-byte block. The control case passes with
    // it, so initialising does not judge the package's content.
    ASSERT_TRUE(BuildCompoundFile(path, {{"EncryptionInfo", c.info}, {"EncryptedPackage", Bytes(24, 0)}}));
    Session s(&extender, path);
    EXPECT_EQ(s.result, c.result) << c.what;
  }
  VFile notCompound;
  ASSERT_TRUE(officina::test::WriteFileBytes(extender.folder + "/plain.zip", Bytes(600, 'P')));
  Session s(&extender, extender.folder + "/plain.zip");
  // A file that is no compound file at all gets a different error from one whose encryption is
  // unsupported or damaged.
  EXPECT_EQ(s.result, generalErrInvalidParameter);
}

// Whether a file holds both streams, as python3-olefile sees every compound file of the corpus.
TEST(XmlEncryption, RecognitionAgreesWithOlefile) {
  const auto files =
      officina::test::CorpusFiles({".doc", ".xls", ".ppt", ".docx", ".xlsx", ".pptx", ".xlsm", ".docm", ".dotx"});
  if (files.empty()) GTEST_SKIP() << "corpus folder absent";
  std::vector<std::string> args = {"streams"};
  args.insert(args.end(), files.begin(), files.end());
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(OracleScript(), args, &out), 0);
  std::istringstream lines(out);
  std::string tag, path;
  int ole = 0, both = 0;
  size_t compound = 0, encrypted = 0;
  // The path comes last and is read to the end of the line, since it may contain spaces.
  while (lines >> tag >> ole >> both && std::getline(lines >> std::ws, path)) {
    VFile file;
    ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
    bool answer = true;
    ASSERT_EQ(DXMLEncryption::RecognizeEncryptedFile(&file, &answer), NO_ERROR) << path;
    EXPECT_EQ(answer, both == 1) << path;
    // The script prints 1 or 0, so the sums count files. The minimums below keep the test from
    // passing on a listing that is nearly empty.
    compound += ole;
    encrypted += both;
  }
  EXPECT_GT(compound, 300u);
  EXPECT_GE(encrypted, 5u);
  FakeExtender extender;
  const std::string built = extender.folder + "/one.bin";
  // One of the two streams is not enough.
  ASSERT_TRUE(BuildCompoundFile(built, {{"EncryptionInfo", Bytes(100, 1)}}));
  VFile file;
  ASSERT_EQ(file.Init(built.c_str()), NO_ERROR);
  bool answer = true;
  EXPECT_EQ(DXMLEncryption::RecognizeEncryptedFile(&file, &answer), NO_ERROR);
  EXPECT_FALSE(answer);
  // Rebuilt at the same path, so the VFile opened above now sees both streams. Their content is
  // meaningless, which shows that recognition goes by the stream names.
  ASSERT_TRUE(BuildCompoundFile(built, {{"EncryptionInfo", Bytes(100, 1)}, {"EncryptedPackage", Bytes(8, 0)}}));
  EXPECT_EQ(DXMLEncryption::RecognizeEncryptedFile(&file, &answer), NO_ERROR);
  EXPECT_TRUE(answer);
  EXPECT_EQ(DXMLEncryption::RecognizeEncryptedFile(&file, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(DXMLEncryption::RecognizeEncryptedFile(nullptr, &answer), generalErrInvalidParameter);
}

// Decrypts the standard-encrypted file's copy, then encrypts the unchanged package back into it.
struct RoundTrip {
  // The copy gets mode 0640, different from the 0600 of a working file, so that a test can tell
  // whether saving kept the document's own mode. The session is left with its password accepted,
  // ready to decrypt or encrypt.
  RoundTrip(FakeExtender* extender, const Protected& p) : extender(extender) {
    copyPath =
        extender->folder + "/copy" + (std::string(p.file).find(".xlsx") != std::string::npos ? ".xlsx" : ".docx");
    EXPECT_TRUE(officina::test::CopyFile(CorpusDir() + "/" + p.file, copyPath));
    EXPECT_EQ(chmod(copyPath.c_str(), 0640), 0);
    session.reset(new Session(extender, copyPath));
    bool accepted = false;
    EXPECT_EQ(Check(&session->enc, p.password, &accepted), NO_ERROR);
    EXPECT_TRUE(accepted);
  }
  // Opens a fresh zip and working file for this call and returns the result unasserted, as some
  // callers expect a failure.
  BrmResult Encrypt(const std::string& zipPath, unsigned step) {
    VFile zip, working;
    EXPECT_EQ(zip.Init(zipPath.c_str()), NO_ERROR);
    EXPECT_EQ(extender->InitWorkingFile(&working, "enc0001.tmp"), NO_ERROR);
    return session->enc.EncryptXMLFile(&zip, &working, step);
  }
  // Not owned; it must outlive this object, whose session uses it.
  FakeExtender* extender;
  std::string copyPath;
  std::unique_ptr<Session> session;
};

TEST(XmlEncryption, EncryptedBackDecryptsToTheSamePackage) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  const std::vector<Bytes> expected = OraclePlaintexts();
  std::vector<std::string> args = {"decrypt", officina::test::kOracleOutputFolder};
  // Kept to the end of the test because their folders hold the copies that the scripts read after
  // the loop.
  std::vector<std::unique_ptr<FakeExtender>> extenders;
  std::vector<std::string> copies;
  for (size_t n = 0; n < expected.size(); ++n) {
    SCOPED_TRACE(kStandard[n].file);
    extenders.emplace_back(new FakeExtender);
    RoundTrip trip(extenders.back().get(), kStandard[n]);
    ASSERT_EQ(trip.session->enc.DecryptXMLFile(4096), NO_ERROR);
    const std::string zipPath = extenders.back()->folder + "/plain.zip";
    // The package to encrypt is a copy, because the session's target is the object's own working
    // file.
    ASSERT_TRUE(officina::test::CopyFile(trip.session->targetPath, zipPath));
    ASSERT_EQ(trip.Encrypt(zipPath, 4096), NO_ERROR);
    // The save goes through a working file, yet the document keeps the mode it had.
    EXPECT_EQ(ModeOf(trip.copyPath), 0640u);
    const auto left = officina::test::FilesIn(extenders.back()->folder);
    // enc0001.tmp is missing from the list: a successful save leaves no encryption working file.
    // noenc0001.tmp stays while the session lives.
    EXPECT_EQ(left, (std::vector<std::string>{trip.copyPath.substr(trip.copyPath.rfind('/') + 1), "noenc0001.tmp",
                                              "plain.zip"}));
    Bytes stored;
    ASSERT_TRUE(ReadCompoundStream(trip.copyPath, "EncryptedPackage", &stored));
    // Eight size bytes, then the package rounded up to 16-byte blocks: 100 bytes would give (100 +
    // 15) / 16 = 7 blocks, 112 bytes.
    EXPECT_EQ(stored.size(), 8 + (expected[n].size() + 15) / 16 * 16);
    Bytes info, original;
    ASSERT_TRUE(ReadCompoundStream(trip.copyPath, "EncryptionInfo", &info));
    ASSERT_TRUE(ReadCompoundStream(CorpusDir() + "/" + kStandard[n].file, "EncryptionInfo", &original));
    // The description is carried over byte for byte, so the old password still opens the file.
    EXPECT_EQ(info, original);
    // Our own decryption of the new package gives the same bytes.
    FakeExtender again;
    Session s(&again, trip.copyPath);
    bool accepted = false;
    ASSERT_EQ(Check(&s.enc, kStandard[n].password, &accepted), NO_ERROR);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(s.enc.DecryptXMLFile(48), NO_ERROR);
    Bytes plain;
    ASSERT_TRUE(ReadFileBytes(s.targetPath, &plain));
    EXPECT_EQ(plain, expected[n]);
    args.push_back(trip.copyPath);
    args.push_back(kStandard[n].password);
    copies.push_back(trip.copyPath);
  }
  const std::string folder = officina::test::RunPythonCachedFolder(OracleScript(), args);
  ASSERT_FALSE(folder.empty());
  for (size_t n = 0; n < expected.size(); ++n) {
    Bytes plain;
    ASSERT_TRUE(ReadFileBytes(folder + "/" + std::to_string(n) + ".zip", &plain)) << kStandard[n].file;
    EXPECT_EQ(plain, expected[n]) << kStandard[n].file;
  }
  // Skipping comes this late so that the comparisons above run even without LibreOffice.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> office = {"office"};
  for (size_t n = 0; n < copies.size(); ++n) {
    // The original and its re-encrypted copy are both opened, so the two answers can be compared.
    for (const std::string& path : {CorpusDir() + "/" + kStandard[n].file, copies[n]}) {
      office.push_back(path);
      office.push_back(kStandard[n].password);
    }
  }
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(OracleScript(), office, &out), 0);
  std::map<std::string, std::string> seen;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    // A line starting with "F " names the file that the following line reports on.
    if (line.rfind("F ", 0) == 0)
      current = line.substr(2);
    else
      seen[current] = line;
  }
  for (size_t n = 0; n < copies.size(); ++n) {
    const std::string original = seen[CorpusDir() + "/" + kStandard[n].file];
    // The original must have opened as text; otherwise two equal failures would count as
    // agreement.
    EXPECT_EQ(original.rfind("T ", 0), 0u) << kStandard[n].file << ": " << original;
    EXPECT_EQ(seen[copies[n]], original) << kStandard[n].file;
  }
}

// Encrypting after SetTargetFile updates the copy the caller made and leaves the opened file alone.
TEST(XmlEncryption, SetTargetFileRedirectsTheSave) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  FakeExtender extender;
  const std::string original = extender.folder + "/original.docx";
  const std::string copy = extender.folder + "/copy.docx";
  ASSERT_TRUE(officina::test::CopyFile(CorpusDir() + "/" + kStandard[0].file, original));
  ASSERT_TRUE(officina::test::CopyFile(original, copy));
  Bytes before;
  ASSERT_TRUE(ReadFileBytes(original, &before));
  Session s(&extender, original);
  bool accepted = false;
  ASSERT_EQ(Check(&s.enc, kStandard[0].password, &accepted), NO_ERROR);
  ASSERT_EQ(s.enc.DecryptXMLFile(4096), NO_ERROR);
  // A package need only begin with "PK" here; nothing parses the rest. Its 100 bytes are padded to
  // 112.
  Bytes zip(100, 'z');
  zip[0] = 'P';
  zip[1] = 'K';
  const std::string zipPath = extender.folder + "/new.zip";
  ASSERT_TRUE(officina::test::WriteFileBytes(zipPath, zip));
  VFile target, zipFile, working;
  ASSERT_EQ(target.Init(copy.c_str()), NO_ERROR);
  ASSERT_EQ(s.enc.SetTargetFile(&target), NO_ERROR);
  ASSERT_EQ(zipFile.Init(zipPath.c_str()), NO_ERROR);
  ASSERT_EQ(extender.InitWorkingFile(&working, "enc0002.tmp"), NO_ERROR);
  ASSERT_EQ(s.enc.EncryptXMLFile(&zipFile, &working, 4096), NO_ERROR);
  Bytes after;
  ASSERT_TRUE(ReadFileBytes(original, &after));
  // The session was initialised over this file, so without the redirection it would be the one
  // rewritten.
  EXPECT_EQ(after, before);
  Bytes stored;
  ASSERT_TRUE(ReadCompoundStream(copy, "EncryptedPackage", &stored));
  EXPECT_EQ(stored.size(), 8u + 112u);
}

TEST(XmlEncryption, PackagesArePaddedToWholeBlocks) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  FakeExtender extender;
  RoundTrip trip(&extender, kStandard[0]);
  // Whole blocks, four bytes into a new block, one byte into a second block, and nothing but "PK".
  // The padded lengths are 4096, 4112, 32 and 16.
  for (unsigned size : {4096u, 4100u, 17u, 2u}) {
    SCOPED_TRACE(size);
    Bytes zip(size);
    // Neighbouring blocks differ in this pattern, so a swapped or repeated block would show.
    for (unsigned k = 0; k < size; ++k) zip[k] = static_cast<uint8_t>(k * 31 + 7);
    zip[0] = 'P';
    zip[1] = 'K';
    const std::string zipPath = extender.folder + "/fake.zip";
    ASSERT_TRUE(officina::test::WriteFileBytes(zipPath, zip));
    // Refused for its step before the container is touched, as the later calls on the same session
    // still succeed.
    EXPECT_EQ(trip.Encrypt(zipPath, 1000), generalErrInvalidParameter);
    if (size == 4096) {
      // A working file that is the package or the container itself is refused before it is emptied.
      VFile zipFile, same;
      ASSERT_EQ(zipFile.Init(zipPath.c_str()), NO_ERROR);
      // A second VFile at the same path: the comparison must go by the file and not by the
      // object's address.
      ASSERT_EQ(same.Init(zipPath.c_str()), NO_ERROR);
      EXPECT_EQ(trip.session->enc.EncryptXMLFile(&zipFile, &same, 64), generalErrInvalidParameter);
      ASSERT_EQ(same.Init(trip.copyPath.c_str()), NO_ERROR);
      EXPECT_EQ(trip.session->enc.EncryptXMLFile(&zipFile, &same, 64), generalErrInvalidParameter);
      Bytes unchanged;
      ASSERT_TRUE(ReadFileBytes(zipPath, &unchanged));
      EXPECT_EQ(unchanged, zip);
      bool recognised = false;
      EXPECT_EQ(DXMLEncryption::RecognizeEncryptedFile(&same, &recognised), NO_ERROR);
      EXPECT_TRUE(recognised);
    }
    // The output needs the package and the 8 size bytes in front; this is one byte short of that
    // even without padding.
    extender.freeSpace.freeBytes = size + 7;
    EXPECT_EQ(trip.Encrypt(zipPath, 64), vfileErrOutOfStorageSpace);
    extender.freeSpace.freeBytes = 0xFFFFFFFFu;
    ASSERT_EQ(trip.Encrypt(zipPath, 64), NO_ERROR);
    Bytes stored;
    ASSERT_TRUE(ReadCompoundStream(trip.copyPath, "EncryptedPackage", &stored));
    EXPECT_EQ(stored.size(), 8 + (size + 15) / 16 * 16);
    // The size is stored low byte first and unpadded: 4100 is 0x1004, stored as 04 10 00 00. The
    // upper four of its eight bytes are zero.
    EXPECT_EQ(stored[0] | stored[1] << 8 | stored[2] << 16 | stored[3] << 24, static_cast<int>(size));
    EXPECT_EQ(Bytes(stored.begin() + 4, stored.begin() + 8), Bytes(4, 0));
    // The session reads back the container it has just rewritten, without being initialised again.
    ASSERT_EQ(trip.session->enc.DecryptXMLFile(32), NO_ERROR);
    Bytes plain;
    ASSERT_TRUE(ReadFileBytes(trip.session->targetPath, &plain));
    EXPECT_EQ(plain, zip);
  }
}

TEST(XmlEncryption, DamagedPackagesFailAndLeaveNoWorkingFile) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  Bytes info, package;
  ASSERT_TRUE(ReadCompoundStream(CorpusDir() + "/" + kStandard[0].file, "EncryptionInfo", &info));
  ASSERT_TRUE(ReadCompoundStream(CorpusDir() + "/" + kStandard[0].file, "EncryptedPackage", &package));
  struct Case {
    const char* what;
    Bytes package;
  };
  std::vector<Case> cases;
  Bytes changed = package;
  // Byte 3 is the top of the size's lower half: 0x10 there means at least 0x10000000 bytes,
  // 268435456.
  changed[3] = 0x10;  // a plaintext far beyond the stored blocks
  cases.push_back({"size beyond the blocks", changed});
  changed = package;
  changed.resize(package.size() / 2);
  cases.push_back({"cut in half", changed});
  // Five bytes cannot hold the 8-byte size.
  cases.push_back({"no size", Bytes(package.begin(), package.begin() + 5)});
  changed = package;
  changed[8] ^= 0x80;  // the first block no longer decrypts to "PK"
  cases.push_back({"not a zip package", changed});
  for (const Case& c : cases) {
    FakeExtender extender;
    const std::string path = extender.folder + "/damaged.docx";
    ASSERT_TRUE(BuildCompoundFile(path, {{"EncryptionInfo", info}, {"EncryptedPackage", c.package}}));
    Session s(&extender, path);
    // The EncryptionInfo is intact, so initialising and the password check succeed and the damage
    // first shows when decrypting.
    ASSERT_EQ(s.result, NO_ERROR);
    bool accepted = false;
    ASSERT_EQ(Check(&s.enc, kStandard[0].password, &accepted), NO_ERROR);
    EXPECT_EQ(s.enc.DecryptXMLFile(4096), generalErrXMLEncryption) << c.what;
    // Listed while the session is still alive: the failed call itself removes its output and does
    // not leave that to the destructor.
    EXPECT_EQ(officina::test::FilesIn(extender.folder), std::vector<std::string>{"damaged.docx"}) << c.what;
  }
}

TEST(XmlEncryption, ArgumentsAreChecked) {
  DXMLEncryption enc;
  VFile file;
  bool accepted = true;
  VString password;
  EXPECT_EQ(enc.InitEncryption(nullptr, &file, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(enc.InitEncryption(&file, nullptr, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(enc.CheckPassword(&password, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(enc.CheckPassword(nullptr, &accepted), generalErrInvalidParameter);
  // The call with a null password has set this to false.
  EXPECT_FALSE(accepted);
  // Complete arguments on an object never initialised get an error of their own.
  EXPECT_EQ(enc.CheckPassword(&password, &accepted), generalErrNotInitialized);
  // 16 is a valid step; the refusal comes from there being no initialised file.
  EXPECT_EQ(enc.DecryptXMLFile(16), generalErrInvalidParameter);
  EXPECT_EQ(enc.EncryptXMLFile(&file, &file, 16), generalErrInvalidParameter);
  EXPECT_EQ(enc.SetTargetFile(nullptr), generalErrInvalidParameter);
}

}  // namespace xml_encryption_test
