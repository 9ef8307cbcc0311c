// New word-processing packages: the three entries byte for byte, the body a plain-text file gives
// (chunk boundaries, breaks, escapes, preserved spaces), what python-docx and LibreOffice read of them,
// the package open and the model over a new package, and the write beside the target.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/docx-parts/DXmlWordFileCreator.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "package/filereplace/FileReplace.h"
#include "package/zip/Unzip.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace new_package_test {

using lettrino::DXmlWordFileCreator;

// Creates word packages without text and from plain-text files, and checks them as bytes, through
// the model and through python-docx and LibreOffice. The fixed parts of each entry are rebuilt
// here as strings; Body cuts them off so that the text cases compare paragraphs alone. One table
// of cases serves both the byte comparison and the outside readers, which see the packages by
// position. The later tests inject failures or limit the file size, and look at the folder
// afterwards for an unchanged target and no leftovers.
constexpr const char* kOoxml = "http://schemas.openxmlformats.org";
constexpr const char* kMso = "http://schemas.microsoft.com";

// The fixed texts, written out again here from their description.
std::string ContentTypes() {
  // The blanks and tabs between the elements belong to the expected bytes. The first test checks
  // the length of each fixed text, here 438, so a slip in this copy is told apart from a
  // difference in the package.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> \t<Types xmlns=\"") + kOoxml +
         "/package/2006/content-types\"> \t<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/> \t<Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/>\t<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/> \t"
         "</Types>";
}

std::string Rels() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\t<Relationships xmlns=\"") +
         kOoxml + "/package/2006/relationships\">\t<Relationship Id=\"rId1\" Type=\"" + kOoxml +
         "/officeDocument/2006/relationships/officeDocument\" \tTarget=\"word/document.xml\"/>\t</Relationships>";
}

std::string Head() {
  const std::string o = kOoxml, m = kMso;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> \t<w:document xmlns:ve=\"" + o +
         "/markup-compatibility/2006\" \txmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:o12=\"" + m +
         "/office/2004/7/core\" \txmlns:r=\"" + o + "/officeDocument/2006/relationships\" \txmlns:m=\"" + o +
         "/officeDocument/2006/math\" xmlns:v=\"urn:schemas-microsoft-com:vml\" \txmlns:wp=\"" + o +
         "/drawingml/2006/wordprocessingDrawing\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\" \txmlns:w=\"" +
         o + "/wordprocessingml/2006/main\" xmlns:wne=\"" + m + "/office/word/2006/wordml\">\t<w:body>";
}

std::string Tail() {
  return "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" \tw:bottom=\"1440\" "
         "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/>\t<w:docGrid "
         "w:linePitch=\"360\"/></w:sectPr></w:body>\t</w:document>";
}

// One inflated entry. When closing it reports an error, ReadEntries adds a note to the name, so
// lookups and comparisons by name fail for damaged data.
struct Entry {
  std::string name;
  std::string bytes;
  unsigned long method = 0;
};

// Every entry of a package in its order, inflated.
std::vector<Entry> ReadEntries(const std::string& path) {
  std::vector<Entry> entries;
  BrmZip::unzFile zip = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (zip == nullptr) return entries;
  for (int rc = BrmZip::unzGoToFirstFile(zip); rc == BrmZip::kZipOk; rc = BrmZip::unzGoToNextFile(zip)) {
    Entry entry;
    BrmZip::unz_file_info info{};
    char name[256] = {};
    // Leaves the loop, not the function, so the archive is still closed below; the entries read so
    // far are returned and the caller's count comes out short.
    if (BrmZip::unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != BrmZip::kZipOk ||
        BrmZip::unzOpenCurrentFile(zip) != BrmZip::kZipOk)
      break;
    entry.name = name;
    entry.method = info.compression_method;
    char buffer[4096];
    for (int got; (got = BrmZip::unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) entry.bytes.append(buffer, got);
    if (BrmZip::unzCloseCurrentFile(zip) != BrmZip::kZipOk) entry.name += " (damaged)";
    entries.push_back(entry);
  }
  BrmZip::unzClose(zip);
  return entries;
}

// The body between the fixed head and tail ("(no body)" when they are not there).
std::string Body(const std::string& path) {
  for (const Entry& entry : ReadEntries(path)) {
    if (entry.name != DXmlWordFileCreator::kDocumentEntry) continue;
    const std::string head = Head(), tail = Tail();
    // The size is tested first, so head and tail cannot overlap and the subtraction below cannot
    // wrap. They take 719 and 243 bytes; an empty paragraph adds 11, so such an entry has 973.
    if (entry.bytes.size() < head.size() + tail.size() || entry.bytes.compare(0, head.size(), head) != 0 ||
        entry.bytes.compare(entry.bytes.size() - tail.size(), tail.size(), tail) != 0)
      return "(no body)";
    return entry.bytes.substr(head.size(), entry.bytes.size() - head.size() - tail.size());
  }
  return "(no body)";
}

// The target is only initialised with its path and not opened here. A null text asks for the
// document with one empty paragraph.
BrmResult Create(const std::string& path, VFile* text) {
  VFile target;
  EXPECT_EQ(NO_ERROR, target.Init(path.c_str()));
  DXmlWordFileCreator creator;
  return creator.CreateFile(&target, text);
}

// The text goes through a real file beside the target, opened before the creator reads it and
// removed at the end, so the folder keeps only the package. Its bytes are written unchanged, line
// breaks and control characters included.
BrmResult CreateFromText(const std::string& path, const std::string& text) {
  const std::string source = path + ".txt";
  EXPECT_TRUE(officina::test::WriteFileBytes(source, std::vector<uint8_t>(text.begin(), text.end())));
  VFile file;
  EXPECT_EQ(NO_ERROR, file.Init(source.c_str()));
  EXPECT_EQ(NO_ERROR, file.Open(VFile::kReadOnly));
  const BrmResult rc = Create(path, &file);
  file.Close();
  unlink(source.c_str());
  return rc;
}

// For text without characters that the creator escapes and without a space at either end; the
// other cases spell their markup out.
std::string Run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

struct TextCase {
  const char* what;
  std::string text;
  std::string body;                     // between <w:body> and the section
  std::vector<std::string> paragraphs;  // as python-docx reads them
};

std::vector<TextCase> Cases() {
  // The text is read in chunks of 16384 bytes, and these two lengths place a character on either
  // side of that boundary: after 16383 letters a CR is the last byte of the first chunk and its LF
  // the first of the second, which still has to count as one break.
  const std::string a16383(16383, 'a'), a16384(16384, 'a');
  // The position of a row matters: row 10, counted from 0, is the CR LF text that the office
  // conversion picks. In the row with control bytes the literal is split in two, as \x01 followed
  // directly by b would be read as one hexadecimal escape.
  return {
      {"empty text file", "", "<w:p></w:p>", {""}},
      {"a line with a space inside", "two words", "<w:p>" + Run("two words") + "</w:p>", {"two words"}},
      {"leading space preserved", " lead", "<w:p><w:r><w:t xml:space=\"preserve\"> lead</w:t></w:r></w:p>", {" lead"}},
      {"trailing space preserved", "trail ", "<w:p><w:r><w:t xml:space=\"preserve\">trail </w:t></w:r></w:p>",
       {"trail "}},
      {"ampersand between letters", "a&b", "<w:p><w:r><w:t>a</w:t><w:t>&amp;</w:t><w:t>b</w:t></w:r></w:p>", {"a&b"}},
      {"angle brackets", "<x>", "<w:p><w:r><w:t>&lt;</w:t><w:t>x</w:t><w:t>&gt;</w:t></w:r></w:p>", {"<x>"}},
      {"quotes stay as they are", "say \"hi\" 'x'", "<w:p>" + Run("say \"hi\" 'x'") + "</w:p>", {"say \"hi\" 'x'"}},
      {"tab inside a run", "a\tb", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>", {"a\tb"}},
      {"other control bytes dropped", "a\x01" "b\x1f", "<w:p><w:r><w:t>a</w:t><w:t>b</w:t></w:r></w:p>", {"ab"}},
      {"UTF-8 copied", "caf\xc3\xa9", "<w:p>" + Run("caf\xc3\xa9") + "</w:p>", {"caf\xc3\xa9"}},
      {"CR LF is one break", "one\r\ntwo", "<w:p>" + Run("one") + "</w:p><w:p>" + Run("two") + "</w:p>", {"one", "two"}},
      {"lone CR", "one\rtwo", "<w:p>" + Run("one") + "</w:p><w:p>" + Run("two") + "</w:p>", {"one", "two"}},
      {"lone LF", "one\ntwo", "<w:p>" + Run("one") + "</w:p><w:p>" + Run("two") + "</w:p>", {"one", "two"}},
      {"LF CR is two breaks", "one\n\rtwo", "<w:p>" + Run("one") + "</w:p><w:p></w:p><w:p>" + Run("two") + "</w:p>",
       {"one", "", "two"}},
      {"empty lines", "\r\n\r\n", "<w:p></w:p><w:p></w:p><w:p></w:p>", {"", "", ""}},
      {"break at the very end", "end\n", "<w:p>" + Run("end") + "</w:p><w:p></w:p>", {"end", ""}},
      {"CR LF across the chunk boundary", a16383 + "\r\nb",
       "<w:p>" + Run(a16383) + "</w:p><w:p>" + Run("b") + "</w:p>", {a16383, "b"}},
      {"lone CR at the chunk's end", a16383 + "\rb", "<w:p>" + Run(a16383) + "</w:p><w:p>" + Run("b") + "</w:p>",
       {a16383, "b"}},
      {"CR at the chunk's end closes the text", a16383 + "\r", "<w:p>" + Run(a16383) + "</w:p><w:p></w:p>",
       {a16383, ""}},
      {"LF opens the second chunk", a16384 + "\nb", "<w:p>" + Run(a16384) + "</w:p><w:p>" + Run("b") + "</w:p>",
       {a16384, "b"}},
      {"CR LF CR across the boundary", a16383 + "\r\n\rb",
       "<w:p>" + Run(a16383) + "</w:p><w:p></w:p><w:p>" + Run("b") + "</w:p>", {a16383, "", "b"}},
      {"a long line splits at the chunk boundary", a16384 + "bc",
       "<w:p><w:r><w:t>" + a16384 + "</w:t><w:t>bc</w:t></w:r></w:p>", {a16384 + "bc"}},
      {"a space at the chunk's end is preserved", std::string(16383, 'a') + " b",
       "<w:p><w:r><w:t xml:space=\"preserve\">" + a16383 + " </w:t><w:t>b</w:t></w:r></w:p>", {a16383 + " b"}},
  };
}

// python-docx's lines for each package: paragraphs texts and section geometry, keyed by package number.
struct DocxRead {
  std::string error;
  std::vector<std::string> paragraphs;
  std::vector<std::string> sections;
};

// Undoes the backslash escapes that keep a paragraph on one line. The character after a backslash
// is consumed with it, so two backslashes and a t give a backslash and a t, not a tab. A lone
// backslash at the end stays.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::map<int, DocxRead> ParseOracle(const std::string& printed) {
  std::map<int, DocxRead> reads;
  size_t start = 0;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    const std::string line = printed.substr(start, end - start);
    start = end + 1;
    // A line is a letter, a package number and the rest, split at the first two tabs only, so the
    // rest may hold tabs itself. Lines without two tabs are skipped, which also keeps empty lines
    // away from line[0].
    const size_t first = line.find('\t'), second = line.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // Creates the package's record at its first line of any kind, so a package for which nothing
    // was printed lowers the size that the test compares.
    DocxRead& read = reads[std::stoi(line.substr(first + 1, second - first - 1))];
    const std::string rest = line.substr(second + 1);
    if (line[0] == 'E') read.error = rest;
    if (line[0] == 'T') read.paragraphs.push_back(Unescaped(rest));
    if (line[0] == 'S') read.sections.push_back(rest);
  }
  return reads;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The permission bits of a path, or -1.
int ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace new_package_test

using namespace new_package_test;

TEST(NewWordPackage, WithoutTextTheThreeEntriesAreTheFixedTexts) {
  ASSERT_EQ(438u, ContentTypes().size());
  ASSERT_EQ(301u, Rels().size());
  ASSERT_EQ(719u, Head().size());
  ASSERT_EQ(243u, Tail().size());
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/new.docx";
  ASSERT_EQ(NO_ERROR, Create(path, nullptr));
  const std::vector<Entry> entries = ReadEntries(path);
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("[Content_Types].xml", entries[0].name);
  EXPECT_EQ(ContentTypes(), entries[0].bytes);
  EXPECT_EQ("_rels/.rels", entries[1].name);
  EXPECT_EQ(Rels(), entries[1].bytes);
  EXPECT_EQ("word/document.xml", entries[2].name);
  EXPECT_EQ(Head() + "<w:p></w:p>" + Tail(), entries[2].bytes);
  // Method 8 is deflate: no entry is merely stored.
  for (const Entry& entry : entries) EXPECT_EQ(8u, entry.method) << entry.name;
  // Nothing but the package is left in the folder, and it has the bits a new file of the user gets.
  EXPECT_EQ((std::vector<std::string>{"new.docx"}), xml_model_test::FolderEntries(folder));
  // umask can only be read by setting it, so the second call puts the old value back. With a mask
  // of 022 the expected bits are 0666 less 022, that is 0644.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(static_cast<int>(0666 & ~mask), ModeOf(path));

  // The package open recognises it, and the model opens it: one empty paragraph in one section.
  VFile file;
  ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
  EXPECT_EQ(NO_ERROR, lettrino::DXmlWordModel::RecognizeWordXMLFile(&file));
  xml_model_test::OpenedPackage opened(path);
  ASSERT_EQ(NO_ERROR, opened.Open());
  EXPECT_EQ(u"\r", opened.Text(lettrino::kDomainMain));
  xml_model_test::ReadCounts counts;
  EXPECT_EQ("", xml_model_test::ReadEverything(&opened.model, &counts));
  lettrino::wdSmallSEP sep;
  unsigned start = 0, end = 0;
  ASSERT_EQ(NO_ERROR, opened.model.GetSectionProperties(0, &start, &end, &sep));
  // The page size of the fixed tail, in twentieths of a point: 12240 by 15840 is 8.5 by 11 inches.
  EXPECT_EQ(12240, sep.xaPage);
  EXPECT_EQ(15840, sep.yaPage);
}

TEST(NewWordPackage, TextFilesGiveTheirParagraphs) {
  const std::string folder = officina::test::MakeTempDir();
  const std::vector<TextCase> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string path = folder + "/case" + std::to_string(i) + ".docx";
    ASSERT_EQ(NO_ERROR, CreateFromText(path, cases[i].text));
    EXPECT_EQ(cases[i].body, Body(path));
  }
}

// One python-docx run over the new packages, one office run converting two of them.
TEST(NewWordPackage, OraclesReadTheNewPackages) {
  if (!officina::test::PythonHasModules({"docx"})) GTEST_SKIP() << "python3-docx is not installed";
  const std::string folder = officina::test::MakeTempDir();
  const std::vector<TextCase> cases = Cases();
  // The package without text takes number 0, so case i has number i + 1 in the script's output and
  // in the lookups below.
  std::vector<std::string> paths = {folder + "/empty.docx"};
  ASSERT_EQ(NO_ERROR, Create(paths[0], nullptr));
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(folder + "/case" + std::to_string(i) + ".docx");
    ASSERT_EQ(NO_ERROR, CreateFromText(paths.back(), cases[i].text));
  }
  std::string printed;
  ASSERT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/lettrino-engine/docx-parts/tests/new_package_oracle.py",
                                         paths, &printed))
      << printed;
  const std::map<int, DocxRead> reads = ParseOracle(printed);
  ASSERT_EQ(paths.size(), reads.size()) << printed;
  const DocxRead& empty = reads.at(0);
  EXPECT_EQ("", empty.error);
  EXPECT_EQ((std::vector<std::string>{""}), empty.paragraphs);
  // In the order of the fixed tail: page width and height, four margins, header, footer and
  // gutter.
  EXPECT_EQ((std::vector<std::string>{"12240\t15840\t1440\t1440\t1440\t1440\t720\t720\t0"}), empty.sections);
  for (size_t i = 0; i < cases.size(); ++i) {
    const DocxRead& read = reads.at(static_cast<int>(i + 1));
    EXPECT_EQ("", read.error) << cases[i].what;
    EXPECT_EQ(cases[i].paragraphs, read.paragraphs) << cases[i].what;
  }

  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // Entry 11 is case10, the CR LF text, because the package without text comes first. The
  // converted files keep the packages' base names.
  const std::string converted = officina::test::LibreOfficeStore({paths[0], paths[11]}, "Text", "txt");
  ASSERT_NE("", converted);
  std::vector<uint8_t> text;
  ASSERT_TRUE(officina::test::ReadFileBytes(converted + "/empty.txt", &text));
  std::string emptyText(text.begin(), text.end());
  if (emptyText.compare(0, 3, "\xEF\xBB\xBF") == 0) emptyText.erase(0, 3);
  EXPECT_TRUE(emptyText == "" || emptyText == "\n" || emptyText == "\r\n") << emptyText;
  ASSERT_TRUE(officina::test::ReadFileBytes(converted + "/case10.txt", &text));
  std::string lines(text.begin(), text.end());
  if (lines.compare(0, 3, "\xEF\xBB\xBF") == 0) lines.erase(0, 3);
  // Dropping each CR makes the comparison independent of the line ends the conversion writes; one
  // and two then stand on their own lines.
  for (size_t at; (at = lines.find('\r')) != std::string::npos;) lines.erase(at, 1);
  EXPECT_EQ("one\ntwo\n", lines);
}

TEST(NewWordPackage, AFailedCreationLeavesTheTargetAndNothingBesideIt) {
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/kept.docx";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, {'o', 'l', 'd'}));
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  // The steps of the replacement, each made to fail once: whichever breaks, the old bytes and a
  // folder with only kept.docx must remain.
  const file_replace_step steps[] = {kReplaceStepCreate, kReplaceStepWrite, kReplaceStepFlush, kReplaceStepMode,
                                     kReplaceStepRename};
  for (file_replace_step step : steps) {
    SCOPED_TRACE(step);
    file_replace_fail_at(step, vfileErrOutOfStorageSpace);
    EXPECT_EQ(vfileErrOutOfStorageSpace, Create(path, nullptr));
    // The injected failure is not tied to one creator, so it is switched off before anything else
    // writes a file.
    file_replace_fail_at(kReplaceStepNone, NO_ERROR);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
    EXPECT_EQ("old", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ((std::vector<std::string>{"kept.docx"}), xml_model_test::FolderEntries(folder));
  }
  // A text file that cannot be read stops the creation the same way.
  VFile unopened;
  ASSERT_EQ(NO_ERROR, unopened.Init((folder + "/missing.txt").c_str()));
  EXPECT_NE(NO_ERROR, Create(path, &unopened));
  EXPECT_EQ((std::vector<std::string>{"kept.docx"}), xml_model_test::FolderEntries(folder));
  // The next creation replaces the file and keeps its permission bits.
  ASSERT_EQ(NO_ERROR, Create(path, nullptr));
  EXPECT_EQ(3u, ReadEntries(path).size());
  EXPECT_EQ(0640, ModeOf(path));
  EXPECT_EQ((std::vector<std::string>{"kept.docx"}), xml_model_test::FolderEntries(folder));
  // A disk that fills up while the package is written: a child process may write files of at most
  // 4096 bytes, so the package of a long text cannot be completed.
  const std::string text = folder + "/long.txt";
  // Pseudo-random letters compress badly: with 26 values at about 4.7 bits each, 200000 of them
  // stay above 100000 bytes, far past the limit of 4096. A run of one letter could shrink enough
  // to fit. The fixed seed gives the same text in each run.
  std::vector<uint8_t> letters(200000);
  uint32_t seed = 1;
  for (uint8_t& letter : letters) letter = static_cast<uint8_t>('a' + (seed = seed * 1103515245u + 12345u) % 26);
  ASSERT_TRUE(officina::test::WriteFileBytes(text, letters));
  // The limit set below holds for the whole process, so it is put on a child and the test's own
  // process keeps writing freely.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // By default, going past the limit kills the process by SIGXFSZ; with the signal ignored the
    // write fails with an error instead, which the creator then has to handle.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    VFile source;
    source.Init(text.c_str());
    source.Open(VFile::kReadOnly);
    VFile target;
    target.Init((folder + "/full.docx").c_str());
    DXmlWordFileCreator creator;
    // The exit code is turned round: 0 means that the creation failed as wanted, 1 that it claimed
    // success. _exit leaves without running the exit handlers or flushing the buffered output that
    // the child inherited from the test program.
    _exit(creator.CreateFile(&target, &source) == NO_ERROR ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // WIFEXITED comes first, since the exit code means something only for a child that ended by
  // itself; one killed by a signal counts as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Neither full.docx nor a working file may remain. Sorting makes the order of the listing
  // irrelevant.
  EXPECT_EQ((std::vector<std::string>{"kept.docx", "long.txt"}), Sorted(xml_model_test::FolderEntries(folder)));
  // A target in a folder that does not exist.
  EXPECT_NE(NO_ERROR, Create(folder + "/no/such.docx", nullptr));
}

TEST(NewWordPackage, WritersRefuseMissingArguments) {
  DXmlWordFileCreator creator;
  const std::string folder = officina::test::MakeTempDir();
  BrmZip::zipFile zip = BrmZip::zipOpen((folder + "/scratch.zip").c_str(), 0);
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ(generalErrInvalidParameter, creator.WriteFileToZip(nullptr, "x", 1, "x"));
  EXPECT_EQ(generalErrInvalidParameter, creator.WriteFileToZip(zip, nullptr, 1, "x"));
  EXPECT_EQ(generalErrInvalidParameter, creator.WriteFileToZip(zip, "x", 1, nullptr));
  // A missing archive gives the memory error here, unlike the writer above.
  EXPECT_EQ(generalErrMemoryError, creator.WriteDocument(nullptr, nullptr));
  EXPECT_EQ(generalErrInvalidParameter, creator.CreateFile(nullptr, nullptr));
  BrmZip::zipDiscard(zip);
}

TEST(NewWordPackage, TheActionManagerCreatesAPackage) {
  const std::string folder = officina::test::MakeTempDir();
  lettrino::test::FakeExtender extender(folder);
  lettrino::DActionManager actions;
  // Without locale and application state Init reports them missing; it keeps the extender.
  actions.Init(&extender, nullptr);
  VFile file;
  ASSERT_EQ(NO_ERROR, file.Init((folder + "/made.docx").c_str()));
  ASSERT_EQ(NO_ERROR, actions.CreateFile(&file, LTN_FORMAT_OOXML));
  // Index 2 is the document entry; the manager's package has the same document bytes as one made
  // directly by the creator without text.
  EXPECT_EQ(Head() + "<w:p></w:p>" + Tail(), ReadEntries(folder + "/made.docx").at(2).bytes);
  // Formats without a new document write nothing.
  VFile other;
  ASSERT_EQ(NO_ERROR, other.Init((folder + "/made.txt").c_str()));
  // Success with nothing written: the file must not exist afterwards, which ModeOf reports as -1.
  EXPECT_EQ(NO_ERROR, actions.CreateFile(&other, LTN_FORMAT_TEXT));
  EXPECT_EQ(-1, ModeOf(folder + "/made.txt"));
  // A full disk is reported as no room for the new file.
  VFile full;
  ASSERT_EQ(NO_ERROR, full.Init((folder + "/full.docx").c_str()));
  // The storage error that the creator passes on unchanged has to come out of the manager as the
  // manager's own code.
  file_replace_fail_at(kReplaceStepFlush, vfileErrOutOfStorageSpace);
  EXPECT_EQ(wpActionErrNoSpaceForNewFile, actions.CreateFile(&full, LTN_FORMAT_OOXML));
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  EXPECT_EQ(-1, ModeOf(folder + "/full.docx"));
}
