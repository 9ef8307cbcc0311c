// Which files are presentation packages: a table over the fixtures of make_pptx_fixtures.py, and the
// corpus against python's zipfile (with ElementTree) and olefile.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/model/PptxFileFormat.h"
#include "lanternarium-engine/pptx/model/PptxRecognise.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "platform/core/VFile.h"
#include "platform/core/ZipErrors.h"

namespace {

using lanternarium::RecognizePowerPoint2007File;
using lanternarium::RecognizePowerPointXMLAsZipFile;
using lanternarium::pptx_test::Fixture;

// Put into the format before every call. A refused file must leave it there, so a recogniser that
// wrote a format and then failed would show up in the comparison.
constexpr uint32_t kUntouched = 3;

// What one call gave back: its result, and the format as it stood afterwards, which is still
// kUntouched if nothing was written.
struct Recognition {
  BrmResult result;
  uint32_t format;
};

// Runs the recogniser on one path. Init is expected to succeed even for a file that does not exist
// (the missing.pptx row), so the refusal of such a file has to come from the recogniser itself.
Recognition Recognise(const std::string& path) {
  VFile file;
  EXPECT_EQ(file.Init(path.c_str()), NO_ERROR) << path;
  uint32_t format = kUntouched;
  const BrmResult result = RecognizePowerPoint2007File(&file, &format);
  // Starts as true so that the check below passes only if IsOpen really writes false: the
  // recogniser must leave the file closed on success and on failure alike.
  bool open = true;
  EXPECT_EQ(file.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open) << path;
  return {result, format};
}

// Compares all but the low byte, so the whole range 0x07373200 to 0x073732FF counts: 0x07373205
// masks to 0x07373200 and passes, 0x07373305 masks to 0x07373300 and does not.
bool IsZipCode(BrmResult result) { return (result & 0xFFFFFF00u) == 0x07373200u; }

}  // namespace

TEST(PptxRecognition, FixturesAreRecognisedByTheirMainPartsType) {
  // An absent file is refused with ssdmErrFileNotRecognized, so without the fixtures many of the
  // refusal rows would pass for the wrong reason.
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty()) << "make_pptx_fixtures.py failed";
  struct Case {
    const char* file;
    BrmResult result;
    uint32_t format;
  };
  // Accepted files come first, then refusals, where the format must stay untouched. Damage inside
  // a zip keeps the zip layer's own code instead of becoming ssdmErrFileNotRecognized, so a caller
  // can tell a broken package from a file of another kind.
  const Case cases[] = {
      {"plain.pptx", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"stored.pptx", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"macro.pptm", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"show.ppsx", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"target-first.pptx", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"type-without-target.pptx", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"no-slide-rels.pptx", NO_ERROR, lanternarium::kPptxFormatPackage},
      {"secret.pptx", NO_ERROR, lanternarium::kPptxFormatEncrypted},
      {"template.potx", ssdmErrFileNotRecognized, kUntouched},
      {"macro-show.ppsm", ssdmErrFileNotRecognized, kUntouched},
      {"word.docx", ssdmErrFileNotRecognized, kUntouched},
      {"sheet.xlsx", ssdmErrFileNotRecognized, kUntouched},
      {"leading-slash.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"no-office-document.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"no-rels.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"no-content-types.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"cut-rels.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"text.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"empty.pptx", ssdmErrFileNotRecognized, kUntouched},
      {"bad-crc-rels.pptx", zipErrCrcError, kUntouched},
      {"bad-deflate-rels.pptx", zipErrBadZipFile, kUntouched},
      {"no-directory.pptx", zipErrBadZipFile, kUntouched},
      {"missing.pptx", ssdmErrFileNotRecognized, kUntouched},
  };
  for (const Case& c : cases) {
    const Recognition got = Recognise(Fixture(c.file));
    EXPECT_EQ(got.result, c.result) << c.file;
    EXPECT_EQ(got.format, c.format) << c.file;
  }
  uint32_t format = kUntouched;
  // A null file gives the wdm code, not the ssdm one that the table expects for refused files.
  EXPECT_EQ(RecognizePowerPoint2007File(nullptr, &format), wdmErrFileNotRecognized);
  EXPECT_EQ(format, kUntouched);
}

// The main part's name is handed over whatever the result; without a place for it, it is freed.
TEST(PptxRecognition, TheMainPartsNameIsHandedOver) {
  ASSERT_FALSE(lanternarium::pptx_test::FixtureFolder().empty());
  struct Case {
    const char* file;
    BrmResult result;
    const char* name;
  };
  // The name is reported as found: the leading slash that goes with a refusal is kept in the text,
  // and a template is refused although its main part has the same name as that of plain.pptx.
  const Case cases[] = {
      {"plain.pptx", NO_ERROR, "ppt/presentation.xml"},
      {"template.potx", ssdmErrFileNotRecognized, "ppt/presentation.xml"},
      {"leading-slash.pptx", ssdmErrFileNotRecognized, "/ppt/presentation.xml"},
      {"no-office-document.pptx", ssdmErrFileNotRecognized, nullptr},
  };
  for (const Case& c : cases) {
    VFile file;
    ASSERT_EQ(file.Init(Fixture(c.file).c_str()), NO_ERROR);
    // The binding holds a pointer to the local file and the zip reads through it, so both must
    // outlive the zip; hence unzClose comes before file.Close below.
    BrmZip::zlib_vfile_opaque_data_s binding{&file, NO_ERROR, NO_ERROR};
    BrmZip::zlib_filefunc_def_s table{};
    BrmZip::fill_vfile_filefunc(&table, &binding);
    BrmZip::unzFile zip = BrmZip::unzOpen2("vfile:", &table);
    ASSERT_NE(zip, nullptr) << c.file;
    // A non-null starting value that is no allocated string. The recogniser has to overwrite it,
    // with null when there is no main part, before it is compared and freed.
    char* name = reinterpret_cast<char*>(&file);
    EXPECT_EQ(RecognizePowerPointXMLAsZipFile(zip, &name), c.result) << c.file;
    // A std::string cannot be built from a null pointer, so null becomes "(none)" on both sides.
    EXPECT_EQ(name == nullptr ? std::string("(none)") : std::string(name),
              c.name == nullptr ? std::string("(none)") : std::string(c.name))
        << c.file;
    std::free(name);
    // The same open zip is used again, so the answer must not depend on which entry the first call
    // left current.
    EXPECT_EQ(RecognizePowerPointXMLAsZipFile(zip, nullptr), c.result) << c.file;
    BrmZip::unzClose(zip);
    file.Close();
  }
  // Here too the pointer starts as non-null, to prove that a null zip still resets the name.
  char* name = reinterpret_cast<char*>(&name);
  EXPECT_EQ(RecognizePowerPointXMLAsZipFile(nullptr, &name), ssdmErrNULLPointer);
  EXPECT_EQ(name, nullptr);
}

namespace {

// What python says of each package: "P" a presentation package, "N" another package, "Z" a zip it
// cannot read (pptx_main_part.py).
std::map<std::string, std::string> PythonVerdicts(const std::vector<std::string>& files) {
  std::string output;
  EXPECT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/tests/pptx_main_part.py", files, &output),
            0);
  std::map<std::string, std::string> verdicts;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // A line is the verdict letter, one separator and the path: "P /a/b c.pptx" gives
    // verdicts["/a/b c.pptx"] = "P". Reading whole lines keeps paths with spaces intact.
    if (line.size() > 2) verdicts[line.substr(2)] = line.substr(0, 1);
  }
  return verdicts;
}

// The files that are compound files holding both encryption streams (olefile, crypto_oracle.py).
std::map<std::string, bool> EncryptedVerdicts(const std::vector<std::string>& files) {
  std::vector<std::string> args{"streams"};
  args.insert(args.end(), files.begin(), files.end());
  std::string output;
  EXPECT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/package/tests/crypto_oracle.py", args,
                                            &output),
            0);
  std::map<std::string, bool> both;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // Column 4 holds the answer and the path starts at column 6. A file without both streams is
    // stored as false rather than left out, because the corpus test demands an entry for each
    // path.
    if (line.size() > 6 && line[0] == 'S') both[line.substr(6)] = line[4] == '1';
  }
  return both;
}

}  // namespace

// Every package is recognised exactly when python finds a presentation in it; a file beginning as a zip
// that python cannot read gives a zip code, whatever its extension; any other file is refused, unless it is
// a compound file holding an encrypted package (taken for one until its package is read).
TEST(PptxRecognition, CorpusFilesAreRecognisedExactlyWhenPythonFindsAPresentation) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  const std::vector<std::string> files = officina::test::CorpusFiles({".pptx", ".ppt", ".doc", ".xls", ".xlsx"});
  ASSERT_FALSE(files.empty());
  const std::map<std::string, std::string> verdicts = PythonVerdicts(files);
  const std::map<std::string, bool> encrypted = EncryptedVerdicts(files);
  std::map<std::string, int> counts;
  for (const std::string& path : files) {
    const auto verdict = verdicts.find(path);
    const auto both = encrypted.find(path);
    ASSERT_NE(verdict, verdicts.end()) << path;
    ASSERT_NE(both, encrypted.end()) << path;
    const Recognition got = Recognise(path);
    const std::string extension = path.substr(path.rfind('.'));
    // The order matters: the encryption answer counts only when python reported neither a
    // presentation nor an unreadable zip.
    if (verdict->second == "P") {
      EXPECT_EQ(got.result, NO_ERROR) << path;
      EXPECT_EQ(got.format, lanternarium::kPptxFormatPackage) << path;
      ++counts[extension + " recognised"];
    } else if (verdict->second == "Z") {
      // Python tells only that the zip is unreadable, not why, so any code of the zip range is
      // accepted.
      EXPECT_TRUE(IsZipCode(got.result)) << path << " gave " << std::hex << got.result;
      EXPECT_EQ(got.format, kUntouched) << path;
      ++counts[extension + " damaged zips"];
    } else if (both->second) {
      EXPECT_EQ(got.result, NO_ERROR) << path;
      EXPECT_EQ(got.format, lanternarium::kPptxFormatEncrypted) << path;
      ++counts[extension + " encrypted"];
    } else {
      EXPECT_EQ(got.result, ssdmErrFileNotRecognized) << path << " gave " << std::hex << got.result;
      EXPECT_EQ(got.format, kUntouched) << path;
      ++counts[extension + " refused"];
    }
  }
  // Pins the corpus itself: a missing key reads as 0, so the test also fails if no damaged .pptx
  // was met. Adding or removing such a file means changing this number.
  EXPECT_EQ(counts[".pptx damaged zips"], 2);
  std::string summary;
  for (const auto& count : counts) summary += (summary.empty() ? "" : ", ") + std::to_string(count.second) + " " + count.first;
  std::printf("presentation recognition over the corpus: %s\n", summary.c_str());
}
