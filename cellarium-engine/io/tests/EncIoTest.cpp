/*
 * Runs workbook streams through a stack of layers, with an overlay for edits on top, an RC4 layer
 * below it and a block cache under that, and compares the plain and the stored bytes. The password
 * tests parse the FILEPASS record, set a password on the RC4 layer, decrypt into a working file
 * and save through a second stack that inherits the encryption. Expected plaintext comes from a
 * Python script or from a stream built here record by record. A stack lies on the stream of an
 * open compound file, so it is discarded before that file is closed.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/io/EncIo.h"
#include "cellarium-engine/io/IoCache.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/IoStack.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/os/OsFile.h"
#include "package/crypto/Md5.h"
#include "package/crypto/Rc4.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

// Widens each char to one 16-bit unit without decoding, so it suits ASCII text only. Callers pass
// just data(), so the zero added at the end is what marks the length. A temporary result lives to
// the end of the full expression, long enough for the call it is passed to.
std::vector<uint16_t> Wide(const std::string& text) {
  std::vector<uint16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      // Skipping names with a leading dot drops "." and "..", so a folder without files compares
      // as empty. A folder that cannot be opened gives an empty list too.
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  // readdir promises no order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A pool over a private working folder.
struct Pool {
  std::string dir = MakeTempDir();
  // Initialised from dir, so it must stay declared after it. The pool keeps a pointer into this
  // buffer, so a Pool has to outlive the stacks opened from it.
  std::vector<uint16_t> wide_dir = Wide(dir);
  xls_pool pool{};
  Pool() {
    pool.working_directory = wide_dir.data();
    pool.document_id = 0;
    pool.name_temp_file = cel_os_name_temp_file;
    pool.mem = SystemMem();
  }
};

// An open compound file with its workbook stream.
struct Book {
  cel_os_file* os = nullptr;
  MemStream mem;
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  ole_stream* stream = nullptr;
  // A constructor cannot return a code, so the first failure is kept here and the remaining steps
  // are skipped. Tests check it before they use the stream.
  BrmResult rc = NO_ERROR;
  // Opens a file on disk, or (create) makes a new one with an empty "Workbook" stream.
  Book(const std::string& path, bool create) {
    rc = cel_os_file_open(path.c_str(), create, &os);
    if (rc != NO_ERROR) return;
    ole_open_params params{};
    brm_io_get_from_os_file(os, &params.file);
    params.mem = SystemMem();
    params.create = create;
    rc = ole_open(&params, &file, &root);
    if (rc != NO_ERROR) return;
    if (create) {
      rc = ole_create_stream(root, Wide("Workbook").data(), &stream);
      return;
    }
    ole_dir_entry entry;
    rc = ole_find_entry(root, Wide("Workbook").data(), &entry);
    if (rc == NO_ERROR) rc = ole_open_stream(root, &entry, &stream);
  }
  // Closes in the reverse order of opening, since each handle was obtained from the next one down.
  // After a constructor that stopped early, some of them can still be null.
  ~Book() {
    ole_close_stream(stream);
    ole_close_storage(root);
    ole_close(file);
    cel_os_file_close(&os);
  }
  // Reads the stream from the compound file directly, past any cache or RC4 layer, so an encrypted
  // workbook shows its stored ciphertext here.
  std::vector<uint8_t> Raw() {
    std::vector<uint8_t> out(ole_get_stream_size(stream));
    BrmResult err = NO_ERROR;
    EXPECT_EQ(out.size(), ole_read_stream(stream, out.data(), static_cast<unsigned>(out.size()), 0, &err));
    return out;
  }
};

// Reads through whichever layer it is given: the top of a stack yields the edited and, once
// decrypted, plain bytes.
std::vector<uint8_t> ReadAll(brm_io* io) {
  std::vector<uint8_t> out(io->get_size(io->context));
  EXPECT_EQ(NO_ERROR, io_read_exact(io, out.data(), static_cast<unsigned>(out.size()), 0));
  return out;
}

// The offset of the FILEPASS record, or -1.
long FindFilePass(const std::vector<uint8_t>& stream) {
  // Walks the records by their four-byte headers, a little-endian type and then a body length. The
  // headers stay plain in an encrypted stream, so the walk works on both forms. With a first
  // record of 16 body bytes the next header is at 0 + 4 + 16 = 20.
  for (size_t at = 0; at + 4 <= stream.size();) {
    unsigned type = stream[at] | (stream[at + 1] << 8), length = stream[at + 2] | (stream[at + 3] << 8);
    if (type == 0x002F) return static_cast<long>(at);
    at += 4 + length;
  }
  return -1;
}

// Needs a stream that holds the record. Its body stays unencrypted as well, so plain and encrypted
// streams give the same result.
filepass_t FilePassOf(const std::vector<uint8_t>& stream) {
  long at = FindFilePass(stream);
  filepass_t fp{};
  EXPECT_GE(at, 0);
  unsigned length = stream[at + 2] | (stream[at + 3] << 8);
  EXPECT_TRUE(cel_encio_parse_filepass(stream.data() + at + 4, length, &fp));
  return fp;
}

// The oracle drops the FILEPASS record's content (type and body zero, length kept).
std::vector<uint8_t> AsOracleShowsIt(std::vector<uint8_t> plain) {
  long at = FindFilePass(plain);
  if (at < 0) return plain;
  unsigned length = plain[at + 2] | (plain[at + 3] << 8);
  plain[at] = plain[at + 1] = 0;
  // For a record at 20 with a 54-byte body, bytes 20, 21 and 24 to 77 become zero and the length
  // in 22 and 23 stays, so a record walk still steps over it. The parameter is a copy, so the
  // caller's stream is unchanged.
  std::fill(plain.begin() + at + 4, plain.begin() + at + 4 + length, 0);
  return plain;
}

// Gives null for a stack that has no RC4 layer, such as one created for a new workbook.
cel_io_enc* EncOf(brm_io* top) {
  brm_io* enc = cel_io_stack_io_enc(top);
  return enc ? static_cast<cel_io_enc*>(enc->context) : nullptr;
}

// Saves the workbook of `top` as a new file through a stack that inherits its RC4 layer, the way a
// save does; returns the new file's raw workbook stream.
std::vector<uint8_t> SaveThrough(Pool* p, brm_io* top, const std::string& path) {
  EXPECT_TRUE(WriteFileBytes(path, {}));
  Book out(path, true);
  EXPECT_EQ(NO_ERROR, out.rc);
  // Read from the top, so edits held only in the overlay are part of what is saved.
  std::vector<uint8_t> plain = ReadAll(top);
  brm_io* saved = nullptr;
  // The size handed over is the plain size plus a fifth, for example 72950 bytes become 87540.
  // Passing `top` is what lets the new stack take over its encryption.
  EXPECT_EQ(NO_ERROR, cel_io_stack_open(&p->pool, out.stream, static_cast<unsigned>(plain.size() * 12 / 10), top, &saved));
  // Written to the RC4 layer, below the overlay: a write to the top would only collect in the
  // overlay and not reach the new stream.
  EXPECT_EQ(NO_ERROR, io_write_exact(cel_io_stack_io_enc(saved), plain.data(), static_cast<unsigned>(plain.size()), 0));
  // The cache holds writes back until it is flushed, so the plain bytes are pushed down before the
  // encryption step runs.
  EXPECT_EQ(NO_ERROR, ioc_flush(static_cast<io_cache*>(cel_io_stack_io_cache(saved)->context)));
  EXPECT_EQ(NO_ERROR, cel_io_do_encryption(&p->pool, saved));
  // The saved stack continues on the new stream: its overlay now shows the plain records again.
  io_diff* diff = static_cast<io_diff*>(saved->context);
  // The overlay was opened while the new stream was still empty, so it has to be given the layer
  // below again to take up the size and content written since.
  EXPECT_EQ(NO_ERROR, iod_reset_to_new_base(diff, cel_io_stack_io_enc(saved)));
  EXPECT_EQ(plain, ReadAll(saved));
  // The stack lies on out.stream, so it goes before the raw bytes are read and before `out` closes
  // the stream.
  cel_io_stack_discard(&saved);
  return out.Raw();
}

TEST(EncIo, CacheBudget) {
  // The arguments are the available memory and the stream size. One block is the least, whether
  // memory is short, as here, or the stream is empty. A stream of 40000 bytes needs two blocks, as
  // one covers 0x8000.
  EXPECT_EQ(1u, cel_io_cache_block_count(100 * 1024, 1 << 20));
  EXPECT_EQ(2u, cel_io_cache_block_count(uint64_t(1) << 34, 40000));
  EXPECT_EQ(1u, cel_io_cache_block_count(uint64_t(1) << 34, 0));
  // 32 blocks of 0x8000 bytes are 1 MiB, a fifth of the 5 MiB available.
  EXPECT_EQ(32u, cel_io_cache_block_count(uint64_t(5) << 20, 100u << 20));
  // However much memory there is, a large stream gets no more than the cache's most.
  EXPECT_EQ(64u, cel_io_cache_block_count(uint64_t(25) << 20, 100u << 20));
  EXPECT_EQ(64u, cel_io_cache_block_count(uint64_t(1) << 34, 100u << 20));
  EXPECT_EQ(64u, cel_io_cache_block_count(uint64_t(1) << 34, (2u << 20) + 1));
  // 2 MiB less 0x7FFF is 63 full blocks and one byte, which rounds up to 64. One byte fewer fills
  // exactly 63.
  EXPECT_EQ(64u, cel_io_cache_block_count(uint64_t(1) << 34, (2u << 20) - 0x7FFF));
  EXPECT_EQ(63u, cel_io_cache_block_count(uint64_t(1) << 34, (2u << 20) - 0x8000));
}

TEST(EncIo, PasswordWorkbookDecryptsLikeTheOracleAndRoundTrips) {
  std::string corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus folder absent";
  if (!PythonHasModules({"msoffcrypto", "olefile"})) GTEST_SKIP() << "python3-msoffcrypto-tool missing";
  const std::string source = corpus + "/spreadsheet/password.xls";
  Pool p;
  std::string scratch = MakeTempDir();
  std::string oracle_out = scratch + "/oracle.bin";
  std::string output;
  // The wrong password has to be turned down by the script as well, which shows that its later
  // output depends on the password.
  ASSERT_EQ(2, RunPython(SourceDir() + "/cellarium-engine/io/tests/rc4_oracle.py", {source, "wrong", oracle_out}, &output));
  ASSERT_EQ(0, RunPython(SourceDir() + "/cellarium-engine/io/tests/rc4_oracle.py", {source, "password", oracle_out}, &output));
  std::vector<uint8_t> oracle;
  ASSERT_TRUE(ReadFileBytes(oracle_out, &oracle));

  Book book(source, false);
  ASSERT_EQ(NO_ERROR, book.rc);
  const std::vector<uint8_t> encrypted = book.Raw();
  brm_io* top = nullptr;
  ASSERT_EQ(NO_ERROR, cel_io_stack_open(&p.pool, book.stream, ole_get_stream_size(book.stream), nullptr, &top));
  ASSERT_NE(nullptr, cel_io_stack_io_cache(top));
  cel_io_enc* enc = EncOf(top);
  ASSERT_NE(nullptr, enc);
  EXPECT_EQ(encrypted, ReadAll(top));  // pass-through until a password is accepted
  filepass_t fp = FilePassOf(encrypted);
  EXPECT_EQ(sdmErrFilePasswordWrong, cel_encio_set_passwd(enc, Wide("wrong").data(), &fp));
  // A null password stands for the format's default one. This workbook has a password of its own,
  // so the default is refused too.
  EXPECT_EQ(sdmErrFilePasswordWrong, cel_encio_set_passwd(enc, nullptr, &fp));
  EXPECT_EQ(0, enc->mode);
  // With no password accepted there is nothing to do, which counts as success and must not create
  // a working file.
  EXPECT_EQ(NO_ERROR, cel_encio_do_decryption(&p.pool, enc));
  EXPECT_TRUE(Entries(p.dir).empty());  // nothing decrypted
  ASSERT_EQ(NO_ERROR, cel_encio_set_passwd(enc, Wide("password").data(), &fp));
  ASSERT_EQ(NO_ERROR, cel_encio_do_decryption(&p.pool, enc));
  // The decrypted copy is a single file in the pool's private folder.
  ASSERT_EQ(std::vector<std::string>{"0_noenc0000.tmp"}, Entries(p.dir));
  struct stat st;
  // lstat looks at the entry itself and would not follow a link to some other file.
  ASSERT_EQ(0, ::lstat((p.dir + "/0_noenc0000.tmp").c_str(), &st));
  // The file holds the workbook in plain form, so its mode must give access to the owner alone.
  EXPECT_EQ(0600u, st.st_mode & 0777);
  const std::vector<uint8_t> plain = ReadAll(top);
  // Only our side is adjusted: the script's output already has the FILEPASS content blanked.
  EXPECT_EQ(oracle, AsOracleShowsIt(plain));

  // Decrypting and encrypting again gives back the stored bytes.
  EXPECT_EQ(encrypted, SaveThrough(&p, top, scratch + "/saved.xls"));
  // Saving must leave the first stack's working file in place and add none that outlives the save.
  ASSERT_EQ(std::vector<std::string>{"0_noenc0000.tmp"}, Entries(p.dir));
  cel_io_stack_discard(&top);
  EXPECT_EQ(nullptr, top);
  EXPECT_TRUE(Entries(p.dir).empty());
}

// Builds a FILEPASS body for a password the way the format derives it, independently of the layer.
std::vector<uint8_t> MakeFilePass(const std::string& password) {
  // The layout is 6 bytes of header, 16 of salt, 16 of encrypted verifier and 16 of encrypted
  // verifier hash, 54 in all. The header is three little-endian 16-bit fields of value 1: the
  // encryption type, then version 1.1.
  std::vector<uint8_t> body(54, 0);
  body[0] = 1;
  body[2] = 1;
  body[4] = 1;
  uint8_t salt[16], verifier[16];
  // Computed rather than random, so each run builds the same record. salt[1] is 0x31 + 7 = 0x38
  // and verifier[1] is 0x55 ^ 9 = 0x5C.
  for (int k = 0; k < 16; ++k) salt[k] = static_cast<uint8_t>(0x31 * k + 7), verifier[k] = static_cast<uint8_t>(0x55 ^ (k * 9));
  std::vector<uint8_t> utf16;
  // The password is hashed as little-endian UTF-16 without a terminating zero; a zero high byte is
  // right for ASCII only.
  for (char c : password) utf16.push_back(static_cast<uint8_t>(c)), utf16.push_back(0);
  uint8_t h0[16], h1[16], key[16], hash[16];
  MD5Hash(utf16.data(), utf16.size(), h0);
  std::vector<uint8_t> repeated;
  // Sixteen rounds of 5 hash bytes and 16 salt bytes make the 336 bytes that are hashed next.
  for (int k = 0; k < 16; ++k) {
    repeated.insert(repeated.end(), h0, h0 + 5);
    repeated.insert(repeated.end(), salt, salt + 16);
  }
  MD5Hash(repeated.data(), repeated.size(), h1);
  // Five bytes of the hash are the 40-bit secret; the four zeros are the number of block 0,
  // little-endian. Their digest is the RC4 key of that block, the one the verifier is stored
  // under.
  uint8_t message[9] = {h1[0], h1[1], h1[2], h1[3], h1[4], 0, 0, 0, 0};
  MD5Hash(message, 9, key);
  MD5Hash(verifier, 16, hash);
  uint8_t state[kRc4StateSize];
  prepare_key(key, 16, state);
  // Verifier and hash go through RC4 as one run of 32 bytes, so the hash uses key stream bytes 16
  // to 31. Starting the key again for it would give a record that fails the check. RC4 is its own
  // inverse, so the decoding call also encrypts.
  uint8_t both[32];
  std::memcpy(both, verifier, 16);
  std::memcpy(both + 16, hash, 16);
  brmdecode(both, 32, state);
  std::memcpy(&body[6], salt, 16);
  std::memcpy(&body[22], both, 32);
  return body;
}

// Length and type are written low byte first: a body of 2000 bytes (0x07D0) gives D0 07. The body
// must be at most 65535 bytes to fit the length field.
void AddRecord(std::vector<uint8_t>* stream, uint16_t type, const std::vector<uint8_t>& body) {
  stream->push_back(static_cast<uint8_t>(type));
  stream->push_back(static_cast<uint8_t>(type >> 8));
  stream->push_back(static_cast<uint8_t>(body.size()));
  stream->push_back(static_cast<uint8_t>(body.size() >> 8));
  stream->insert(stream->end(), body.begin(), body.end());
}

std::vector<uint8_t> Filler(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  // The factor 3 is odd, so the values repeat only after 256 bytes, and bytes shifted by a smaller
  // distance show up as a difference.
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>(k * 3 + seed);
  return v;
}

// A workbook stream carrying the format's default password, with a record that crosses a 1024-byte
// boundary and a BOUNDSHEET whose stream position must stay readable.
std::vector<uint8_t> DefaultPasswordPlain() {
  // The FILEPASS record lands at 20, BOUNDSHEET at 200 and the 2000-byte body at 221 to 2220. That
  // body crosses 1024 and 2048, where the format moves to the key of the next block. The whole
  // stream is 2267 bytes.
  std::vector<uint8_t> s;
  AddRecord(&s, 0x0809, {0x00, 0x06, 0x05, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  AddRecord(&s, 0x002F, MakeFilePass("VelvetSweatshop"));
  AddRecord(&s, 0x00E1, {0xB0, 0x04});
  AddRecord(&s, 0x005C, Filler(112, 1));
  AddRecord(&s, 0x0085, {0x34, 0x12, 0x00, 0x00, 0, 0, 5, 0, 'S', 'h', 'e', 'e', 't'});
  AddRecord(&s, 0x00FC, Filler(2000, 2));
  AddRecord(&s, 0x000A, {});
  AddRecord(&s, 0x0809, {0x00, 0x06, 0x10, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  AddRecord(&s, 0x0203, Filler(14, 3));
  AddRecord(&s, 0x000A, {});
  return s;
}

TEST(EncIo, DefaultPasswordWorkbookIsWrittenAndReadLikeTheOracle) {
  if (!PythonHasModules({"msoffcrypto", "olefile"})) GTEST_SKIP() << "python3-msoffcrypto-tool missing";
  Pool p;
  std::string scratch = MakeTempDir();
  const std::vector<uint8_t> plain = DefaultPasswordPlain();
  // A plain workbook whose globals already carry the FILEPASS record.
  std::string plain_path = scratch + "/plain.xls";
  {
    ASSERT_TRUE(WriteFileBytes(plain_path, {}));
    // The book's life ends with this block, before the same path is opened again below.
    Book book(plain_path, true);
    ASSERT_EQ(NO_ERROR, book.rc);
    BrmResult err = NO_ERROR;
    ASSERT_EQ(plain.size(), ole_write_stream(book.stream, plain.data(), static_cast<unsigned>(plain.size()), 0, &err));
  }
  std::string encrypted_path = scratch + "/encrypted.xls";
  std::vector<uint8_t> encrypted;
  {
    Book book(plain_path, false);
    brm_io* top = nullptr;
    ASSERT_EQ(NO_ERROR, cel_io_stack_open(&p.pool, book.stream, ole_get_stream_size(book.stream), nullptr, &top));
    filepass_t fp = FilePassOf(plain);
    // Accepting this password also checks the hand-built FILEPASS against the layer's own key
    // derivation. Decryption is not run, because the stream is already plain; the password only
    // serves the save that follows.
    ASSERT_EQ(NO_ERROR, cel_encio_set_passwd(EncOf(top), nullptr, &fp));  // the default password
    encrypted = SaveThrough(&p, top, encrypted_path);
    cel_io_stack_discard(&top);
  }
  // RC4 changes bytes but not their number, so record offsets are the same in both streams.
  ASSERT_EQ(plain.size(), encrypted.size());
  EXPECT_NE(plain, encrypted);
  // Plain where the format says so: headers, BOF, FILEPASS, INTERFACEHDR, BOUNDSHEET's position.
  long bound = 0;
  // Steps by the plain stream's lengths and notes where BOUNDSHEET starts. Comparing the low type
  // byte is enough, as no other record built here has 0x85 there.
  for (size_t at = 0; at + 4 <= plain.size(); at += 4 + (plain[at + 2] | (plain[at + 3] << 8))) {
    EXPECT_TRUE(std::equal(plain.begin() + at, plain.begin() + at + 4, encrypted.begin() + at));
    if (plain[at] == 0x85) bound = static_cast<long>(at);
  }
  // The first 8 bytes are the header and the 4-byte stream position, offsets 200 to 207. The other
  // 9 bytes of the record, 208 to 216, must be encrypted.
  EXPECT_TRUE(std::equal(plain.begin() + bound, plain.begin() + bound + 8, encrypted.begin() + bound));
  EXPECT_FALSE(std::equal(plain.begin() + bound + 8, plain.begin() + bound + 17, encrypted.begin() + bound + 8));

  std::string oracle_out = scratch + "/oracle.bin";
  std::string output;
  ASSERT_EQ(0, RunPython(SourceDir() + "/cellarium-engine/io/tests/rc4_oracle.py", {encrypted_path, "VelvetSweatshop", oracle_out}, &output));
  std::vector<uint8_t> oracle;
  ASSERT_TRUE(ReadFileBytes(oracle_out, &oracle));
  EXPECT_EQ(AsOracleShowsIt(plain), oracle);

  // The engine opens it without asking for a password.
  Book book(encrypted_path, false);
  ASSERT_EQ(NO_ERROR, book.rc);
  brm_io* top = nullptr;
  ASSERT_EQ(NO_ERROR, cel_io_stack_open(&p.pool, book.stream, ole_get_stream_size(book.stream), nullptr, &top));
  filepass_t fp = FilePassOf(encrypted);
  ASSERT_EQ(NO_ERROR, cel_encio_set_passwd(EncOf(top), nullptr, &fp));
  ASSERT_EQ(NO_ERROR, cel_encio_do_decryption(&p.pool, EncOf(top)));
  EXPECT_EQ(plain, ReadAll(top));
  cel_io_stack_discard(&top);
  EXPECT_TRUE(Entries(p.dir).empty());
}

TEST(EncIo, ExistingWorkingFileNamesAreSkippedNotReused) {
  Pool p;
  std::string taken = p.dir + "/0_noenc0000.tmp";
  ASSERT_TRUE(WriteFileBytes(taken, {'k', 'e', 'e', 'p'}));
  std::vector<uint8_t> plain = DefaultPasswordPlain();
  MemStream base;
  // The bytes are plain, so "decrypting" them yields scrambled bodies. That does not matter here:
  // the headers are still walkable and only the names of the working files are checked.
  base.bytes = plain;
  brm_io base_io = base.Io(false);
  cel_io_enc* enc = nullptr;
  ASSERT_EQ(NO_ERROR, cel_encio_open_from_encio(&p.pool, &base_io, nullptr, &enc));
  filepass_t fp = FilePassOf(plain);
  ASSERT_EQ(NO_ERROR, cel_encio_set_passwd(enc, Wide("VelvetSweatshop").data(), &fp));
  ASSERT_EQ(NO_ERROR, cel_encio_do_decryption(&p.pool, enc));
  EXPECT_EQ((std::vector<std::string>{"0_noenc0000.tmp", "0_noenc0001.tmp"}), Entries(p.dir));
  // Discarding must delete the layer's own file, number 0001, and leave the one that was there
  // before.
  cel_encio_discard(&enc);
  EXPECT_EQ(std::vector<std::string>{"0_noenc0000.tmp"}, Entries(p.dir));
  std::vector<uint8_t> kept;
  ASSERT_TRUE(ReadFileBytes(taken, &kept));
  EXPECT_EQ((std::vector<uint8_t>{'k', 'e', 'e', 'p'}), kept);
}

TEST(EncIo, OversizedRecordIsRefusedAndLeavesNoWorkingFile) {
  Pool p;
  std::vector<uint8_t> plain = DefaultPasswordPlain();
  // With an empty body, the length field is the last two bytes of the stream, which are
  // overwritten next. Two bytes of 0xFF read as 65535, with no body bytes following.
  AddRecord(&plain, 0x00FC, {});
  plain[plain.size() - 2] = 0xFF;  // a declared length of 0xFF00 bytes
  plain[plain.size() - 1] = 0xFF;
  MemStream base;
  base.bytes = plain;
  brm_io base_io = base.Io(false);
  cel_io_enc* enc = nullptr;
  ASSERT_EQ(NO_ERROR, cel_encio_open_from_encio(&p.pool, &base_io, nullptr, &enc));
  filepass_t fp = FilePassOf(plain);
  ASSERT_EQ(NO_ERROR, cel_encio_set_passwd(enc, nullptr, &fp));
  EXPECT_EQ(generalErrUnknownError, cel_encio_do_decryption(&p.pool, enc));
  // Checked before the discard, so it is the failing call itself that has to clean up its working
  // file.
  EXPECT_TRUE(Entries(p.dir).empty());
  cel_encio_discard(&enc);
}

// Edits collect in the overlay; each save writes the whole edited stream below a new overlay, and
// the saved file is edited and saved again.
TEST(IoStack, PlainWorkbookIsEditedAndSavedTwice) {
  Pool p;
  std::string scratch = MakeTempDir();
  std::vector<uint8_t> model = Filler(70000, 5);
  std::string path = scratch + "/plain.xls";
  {
    ASSERT_TRUE(WriteFileBytes(path, {}));
    Book book(path, true);
    BrmResult err = NO_ERROR;
    ASSERT_EQ(model.size(), ole_write_stream(book.stream, model.data(), static_cast<unsigned>(model.size()), 0, &err));
  }
  for (int save = 1; save <= 2; ++save) {
    Book book(path, false);
    ASSERT_EQ(NO_ERROR, book.rc);
    brm_io* top = nullptr;
    ASSERT_EQ(NO_ERROR, cel_io_stack_open(&p.pool, book.stream, ole_get_stream_size(book.stream), nullptr, &top));
    io_diff* diff = static_cast<io_diff*>(top->context);
    std::vector<uint8_t> inserted = Filler(3000, save);
    BrmResult err = NO_ERROR;
    // The insert comes before the delete in both the overlay and the model, so offset 40000 means
    // the same place in each. The first pass ends with 70000 + 3000 - 50 = 72950 bytes, the second
    // with 72950 + 3000 - 100 = 75850.
    ASSERT_EQ(3000u, iod_insert(diff, inserted.data(), 3000, 40000, &err));
    model.insert(model.begin() + 40000, inserted.begin(), inserted.end());
    ASSERT_EQ(NO_ERROR, iod_delete(diff, 100, 50 * save));
    model.erase(model.begin() + 100, model.begin() + 100 + 50 * save);
    ASSERT_EQ(model, ReadAll(top));
    // The next pass opens this file, so its edits start from what was just saved.
    path = scratch + "/saved" + std::to_string(save) + ".xls";
    // Without a password the encryption step has to leave the bytes alone, so the raw stream
    // equals the model.
    EXPECT_EQ(model, SaveThrough(&p, top, path));
    cel_io_stack_discard(&top);
  }
  EXPECT_TRUE(Entries(p.dir).empty());
}

TEST(EncIo, NewWorkbookStackIsAnOverlayOverNothing) {
  Pool p;
  brm_io* top = nullptr;
  ASSERT_EQ(NO_ERROR, cel_io_stack_create(&p.pool, &top));
  // There is no stream beneath a new workbook, so the stack has neither a cache nor an RC4 layer.
  EXPECT_EQ(nullptr, cel_io_stack_io_cache(top));
  EXPECT_EQ(nullptr, cel_io_stack_io_enc(top));
  EXPECT_EQ(0u, top->get_size(top->context));
  std::vector<uint8_t> data = Filler(300, 9);
  ASSERT_EQ(NO_ERROR, io_write_exact(top, data.data(), 300, 0));
  EXPECT_EQ(data, ReadAll(top));
  // A stack without an RC4 layer has nothing to encrypt, and that has to succeed.
  EXPECT_EQ(NO_ERROR, cel_io_do_encryption(&p.pool, top));
  cel_io_stack_discard(&top);
  // The first discard sets the pointer to null, so this one checks that a null stack is accepted.
  cel_io_stack_discard(&top);
}

}  // namespace
}  // namespace officina::test
