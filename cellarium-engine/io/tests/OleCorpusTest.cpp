/*
 * Compares the engine's compound-file reader with a Python oracle over a folder of .xls files. One
 * test runs the oracle once for all files and holds its status, stream name, size and MD5 against
 * what ReadWorkbook finds in each. The other replaces the workbook stream in copies of some files
 * and has the oracle list the streams of original and copy, which must agree. Both are skipped
 * when the folder or the olefile module is absent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsMemory.h"
#include "package/crypto/Md5.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

// Empty parts in the middle are kept, but a separator at the very end adds none: "a,,b," split at
// commas gives "a", "" and "b".
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

std::string Md5Hex(const std::vector<uint8_t>& data) {
  uint8_t digest[16];
  MD5Hash(data.data(), data.size(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// What ReadWorkbook found. The name is set once the stream is open, and data already has the
// stream's full size when the read itself fails, so rc must be looked at before data.
struct WorkbookRead {
  BrmResult rc = NO_ERROR;
  std::string name;
  std::vector<uint8_t> data;
};

// Opens the file with the engine's own reader and reads the first workbook stream it names.
WorkbookRead ReadWorkbook(const std::string& path) {
  WorkbookRead out;
  cel_os_file* file = nullptr;
  out.rc = cel_os_file_open(path.c_str(), false, &file);
  if (out.rc != NO_ERROR) return out;
  ole_open_params params{};
  brm_io_get_from_os_file(file, &params.file);
  cel_os_get_mem(&params.mem);
  ole_file* ole = nullptr;
  ole_storage* root = nullptr;
  out.rc = ole_open(&params, &ole, &root);
  if (out.rc == NO_ERROR) {
    // Stands as the answer if none of the three spellings is found. Any other error ends the
    // search at once and replaces it.
    out.rc = oleErrNotFound;
    for (const char* name : {"Workbook", "WORKBOOK", "workbook"}) {
      // ASCII letters widen one to one; the zero added next ends the name, as ole_find_entry is
      // given no length.
      std::vector<uint16_t> wide(name, name + std::strlen(name));
      wide.push_back(0);
      ole_dir_entry entry;
      BrmResult rc = ole_find_entry(root, wide.data(), &entry);
      if (rc == oleErrNotFound) continue;
      out.rc = rc;
      if (rc != NO_ERROR) break;
      ole_stream* stream = nullptr;
      out.rc = ole_open_stream(root, &entry, &stream);
      if (out.rc == NO_ERROR) {
        out.name = name;
        out.data.resize(ole_get_stream_size(stream));
        brm_io io;
        ole_get_stream_io(stream, &io);
        out.rc = io_read_exact(&io, out.data.data(), static_cast<unsigned>(out.data.size()), 0);
        ole_close_stream(stream);
      }
      break;
    }
    // Closed in the reverse order of opening: the storage, the compound file, then the OS file
    // under both.
    ole_close_storage(root);
    ole_close(ole);
  }
  cel_os_file_close(&file);
  return out;
}

TEST(OleCorpus, WorkbookStreamsMatchTheOracle) {
  std::vector<std::string> files = CorpusFiles({".xls"});
  if (files.empty()) GTEST_SKIP() << "corpus folder absent";
  if (!PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile missing";
  std::vector<std::string> args{"workbooks"};
  args.insert(args.end(), files.begin(), files.end());
  std::string output;
  ASSERT_EQ(0, RunPython(SourceDir() + "/cellarium-engine/io/tests/ole_oracle.py", args, &output));
  std::map<std::string, int> counts;
  for (const std::string& line : Split(output, '\n')) {
    // The fields are the status and the path, followed for a readable file by the stream's name,
    // size and MD5.
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 2) continue;
    const std::string& status = f[0];
    const std::string& path = f[1];
    WorkbookRead ours = ReadWorkbook(path);
    // On a file with defects the engine may refuse with oleErrCorruptFile. If it gives anything
    // else, the next branch holds it to the oracle's name, size and digest like a good file.
    if (status == "defects" && ours.rc == oleErrCorruptFile) {
      counts["damaged elsewhere, refused"]++;
    } else if (status == "ok" || status == "defects") {
      ASSERT_EQ(5u, f.size());
      EXPECT_EQ(NO_ERROR, ours.rc) << path << std::hex << " code 0x" << ours.rc;
      EXPECT_EQ(f[2], ours.name) << path;
      EXPECT_EQ(std::stoul(f[3]), ours.data.size()) << path;
      EXPECT_EQ(f[4], Md5Hex(ours.data)) << path;
      counts[ours.rc == NO_ERROR && f[4] == Md5Hex(ours.data) ? "identical" : "different"]++;
    } else if (status == "damaged") {
      EXPECT_TRUE(ours.rc == oleErrCorruptFile || ours.rc == oleErrUnexpectedEOF) << path << std::hex << " code 0x" << ours.rc;
      counts["damaged, refused"]++;
    } else if (status == "nowb") {
      EXPECT_NE(NO_ERROR, ours.rc) << path;
      counts["without workbook"]++;
    } else if (status == "notole") {
      EXPECT_EQ(oleErrCorruptFile, ours.rc) << path;
      counts["not compound files"]++;
    } else {
      // With any other status there is nothing to compare with, so the outcome is only counted.
      counts[ours.rc == NO_ERROR ? "read where the oracle fails" : "refused by both"]++;
    }
  }
  std::string summary = "compound-file corpus: " + std::to_string(files.size()) + " files";
  for (const auto& [what, n] : counts) summary += ", " + std::to_string(n) + " " + what;
  std::printf("%s\n", summary.c_str());
  RecordProperty("summary", summary);
}

std::string Oracle(const std::string& mode, const std::string& path) {
  std::string output;
  EXPECT_EQ(0, RunPython(SourceDir() + "/cellarium-engine/io/tests/ole_oracle.py", {mode, path}, &output)) << path;
  return output;
}

// The way a save replaces the workbook: in a copy of a real file, delete the workbook stream and
// create it again with its old content; every stream must read back unchanged.
TEST(OleCorpus, WorkbookReplacedInCopiesOfRealFiles) {
  std::vector<std::string> files = CorpusFiles({".xls"});
  if (files.empty()) GTEST_SKIP() << "corpus folder absent";
  if (!PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile missing";
  std::string dir = MakeTempDir();
  int done = 0;
  // Tries every seventh file until twelve have been done; a file passed over below does not count
  // towards the twelve.
  for (size_t k = 0; k < files.size() && done < 12; k += 7) {
    std::string listing = Oracle("workbooks", files[k]);
    // rfind from position 0 tests whether the listing begins with the status. The name must be
    // spelled exactly "Workbook", because the stream is deleted and created under that spelling
    // below.
    if (listing.rfind("ok\t", 0) != 0 || listing.find("\tWorkbook\t") == std::string::npos) continue;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(files[k], &bytes));
    std::string copy = dir + "/copy" + std::to_string(k) + ".xls";
    ASSERT_TRUE(WriteFileBytes(copy, bytes));
    WorkbookRead old = ReadWorkbook(copy);
    ASSERT_EQ(NO_ERROR, old.rc) << files[k];
    {
      cel_os_file* file = nullptr;
      ASSERT_EQ(NO_ERROR, cel_os_file_open(copy.c_str(), true, &file));
      ole_open_params params{};
      brm_io_get_from_os_file(file, &params.file);
      cel_os_get_mem(&params.mem);
      ole_file* ole = nullptr;
      ole_storage* root = nullptr;
      ASSERT_EQ(NO_ERROR, ole_open(&params, &ole, &root)) << files[k];
      const uint16_t name[] = {'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};
      EXPECT_EQ(NO_ERROR, ole_delete_stream(root, name)) << files[k];
      ole_stream* stream = nullptr;
      EXPECT_EQ(NO_ERROR, ole_create_stream(root, name, &stream)) << files[k];
      BrmResult err = NO_ERROR;
      // A failed create leaves stream null. The checks around it are EXPECTs, so the test goes on
      // from there and the handles are still closed.
      if (stream) {
        EXPECT_EQ(old.data.size(), ole_write_stream(stream, old.data.data(), static_cast<unsigned>(old.data.size()), 0, &err));
      }
      ole_close_stream(stream);
      ole_close_storage(root);
      ole_close(ole);
      cel_os_file_close(&file);
    }
    // The oracle is another process, so it is asked only after the copy has been closed.
    EXPECT_EQ(Oracle("streams", files[k]), Oracle("streams", copy)) << files[k];
    ++done;
  }
  // Keeps the test from passing when nearly all files were passed over.
  EXPECT_GE(done, 10);
}

}  // namespace
}  // namespace officina::test
