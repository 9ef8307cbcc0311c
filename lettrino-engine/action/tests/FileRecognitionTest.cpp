// Recognition of byte samples written to files of chosen names, and of the corpus beside
// python3-olefile and zipfile.
#include "lettrino-engine/action/FileRecognition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::RecognizeFile;

// What one recognition gave back, kept together so that a case can compare all three values.
struct Recognised {
  BrmResult result;
  ltn_file_format_type format;
  LineEndingType ending;
};

// Recognises the file at path, opened beforehand if asked, and checks that it ends up open or
// closed as it began. The ending starts at 0, which is none of the values for a line break, so 0
// afterwards means that nothing was written.
Recognised RecognizePath(const std::string& path, bool open = false) {
  VFile file;
  Recognised out{NO_ERROR, LTN_FORMAT_NOT_RECOGNIZED, static_cast<LineEndingType>(0)};
  EXPECT_EQ(NO_ERROR, file.Init(path.c_str()));
  if (open) EXPECT_EQ(NO_ERROR, file.Open(VFile::kReadOnly));
  out.result = RecognizeFile(&file, &out.format, &out.ending);
  bool isOpen = false;
  file.IsOpen(&isOpen);
  EXPECT_EQ(open, isOpen) << "the file is left as it was found";
  return out;
}

// Widens each byte to two by adding a zero byte before it (big-endian) or after it, which is right
// for ASCII text only: "ab" becomes 61 00 62 00 in little-endian order.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string out;
  for (char c : text) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

TEST(FileRecognition, ByteSamplesAndNames) {
  const std::string folder = officina::test::MakeTempDir();
  // Makes 10241 bytes: the CR is the last byte of the first 10240-byte block and the LF the first
  // of the next. The expected ending is 3, so the pair must be joined across the blocks and not
  // taken for a lone CR.
  const std::string longCrLf = std::string(10239, 'a') + "\r\n";
  struct SampleCase {
    const char* label;
    std::string bytes;
    const char* name;
    ltn_file_format_type format;
    // As the rows show, 1 is LF, 2 is CR and 3 is CR with LF.
    int ending;  // 0: left as the caller set it
  };
  // The first break decides: "one\ntwo\r\n" gives 1 and "one\rtwo\n" gives 2. The name matters as
  // well: the same HTML bytes are HTML in page.htm but text in page.txt, and the control bytes
  // pass as text in c.txt but not in c.TXT.
  const SampleCase cases[] = {
      {"empty file", "", "empty.bin", LTN_FORMAT_TEXT, 0},
      {"controls in a .txt", std::string("\x01\x02\x03\x0a", 4), "c.txt", LTN_FORMAT_TEXT, 1},
      {"controls, capital suffix", std::string("\x01\x02\x03\x0a", 4), "c.TXT", LTN_FORMAT_NOT_RECOGNIZED, 0},
      {"html", "<html><body>x</body></html>\n", "page.htm", LTN_FORMAT_HTML, 0},
      {"html named .txt", "<html><body>x</body></html>\n", "page.txt", LTN_FORMAT_TEXT, 1},
      {"word xml", "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?>", "w.xml",
       LTN_FORMAT_WORD_2003_XML, 0},
      {"plain xml", "<?xml version=\"1.0\"?><root>text</root>", "p.xml", LTN_FORMAT_TEXT, 0},
      {"rtf", "{\\rtf1\\ansi hello}", "r.rtf", LTN_FORMAT_RTF, 0},
      {"pdf", "%PDF-1.4\n", "d.pdf", LTN_FORMAT_PDF, 0},
      {"utf-16 le with mark", "\xff\xfe" + Utf16("ab\r\ncd", false), "u.bin", LTN_FORMAT_TEXT_UTF16_LE, 3},
      {"utf-16 be with mark", "\xfe\xff" + Utf16("ab\ncd", true), "u.bin", LTN_FORMAT_TEXT_UTF16_BE, 1},
      {"utf-8 with mark", "\xef\xbb\xbf" "d\xc3\xa9j\xc3\xa0\rx", "u8.bin", LTN_FORMAT_TEXT_UTF8_BOM, 2},
      {"utf-8 with a bad lead byte", "\xef\xbb\xbf" "\xff\xfe\x80\nx", "u8.bin", LTN_FORMAT_TEXT_UTF8_BOM, 1},
      {"utf-16 le without mark", Utf16("ab cd", false), "n.bin", LTN_FORMAT_TEXT_UTF16_LE, 0},
      {"utf-16 be without mark", Utf16("ab cd", true), "n.bin", LTN_FORMAT_TEXT_UTF16_BE, 0},
      {"lf", "one\ntwo\r\n", "t.bin", LTN_FORMAT_TEXT, 1},
      {"cr", "one\rtwo\n", "t.bin", LTN_FORMAT_TEXT, 2},
      {"crlf at a block's end", longCrLf, "t.bin", LTN_FORMAT_TEXT, 3},
      {"zip that is no document", std::string("PK\x03\x04", 4) + "garbage", "z.zip", LTN_FORMAT_NOT_RECOGNIZED, 0},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder + "/" + c.name;
    // The temporary stream is destroyed at the end of this statement, so the bytes are written out
    // before the file is recognised.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    // An open file must give the same answer as a closed one, since recognition has to handle
    // both.
    for (bool open : {false, true}) {
      const Recognised got = RecognizePath(path, open);
      EXPECT_EQ(NO_ERROR, got.result);
      EXPECT_EQ(c.format, got.format);
      EXPECT_EQ(c.ending, static_cast<int>(got.ending));
    }
    // Several rows share a name, such as u.bin, so each round clears its file away.
    std::remove(path.c_str());
  }
}

TEST(FileRecognition, NullArgumentsAndMissingFile) {
  VFile file;
  // Starts as text, so the check at the end shows that a failed recognition resets the format
  // instead of leaving the caller's value.
  ltn_file_format_type format = LTN_FORMAT_TEXT;
  EXPECT_EQ(wpActionErrInvalidParam, RecognizeFile(nullptr, &format, nullptr));
  EXPECT_EQ(wpActionErrInvalidParam, RecognizeFile(&file, nullptr, nullptr));
  // Init only takes the path and succeeds for a file that does not exist; the failure appears once
  // recognition has to read it.
  ASSERT_EQ(NO_ERROR, file.Init((officina::test::MakeTempDir() + "/absent.doc").c_str()));
  EXPECT_NE(NO_ERROR, RecognizeFile(&file, &format, nullptr));
  EXPECT_EQ(LTN_FORMAT_NOT_RECOGNIZED, format);
}

// The oracle: 2 / 3 from WordDocument's first word, 12 for EncryptionInfo with EncryptedPackage, 1
// for a zip whose main part python3-docx's package layer finds with a word document's content type,
// "-" otherwise (the other tests are not its business).
constexpr const char* kOracle = R"PY(
import os, sys, zipfile, olefile
from docx.opc.package import OpcPackage
WORD_MAIN = ('application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml',
             'application/vnd.ms-word.document.macroEnabled.main+xml')
root = sys.argv[1]
for folder, _, names in sorted(os.walk(root)):
    for name in sorted(names):
        path = os.path.join(folder, name)
        answer = '-'
        try:
            if olefile.isOleFile(path):
                ole = olefile.OleFileIO(path)
                # Stream names compare without regard to case ("WORDDOCUMENT" is the same stream).
                top = dict((entry[0].lower(), entry[0])
                           for entry in ole.listdir(streams=True, storages=False) if len(entry) == 1)
                if 'worddocument' in top:
                    head = ole.openstream(top['worddocument']).read(2)
                    if len(head) == 2:
                        ident = head[0] | head[1] << 8
                        answer = {0xA5EC: '2', 0xA5DC: '3'}.get(ident, '-')
                stored = set(top.values())
                if answer == '-' and 'EncryptionInfo' in stored and 'EncryptedPackage' in stored:
                    answer = '12'
                ole.close()
            elif zipfile.is_zipfile(path):
                main = OpcPackage.open(path).main_document_part
                if main.content_type in WORD_MAIN:
                    answer = '1'
        except Exception:
            answer = '?'
        print(answer + '\t' + os.path.relpath(path, root))
)PY";

// Runs the script over the whole corpus, then recognises each listed file and compares the two
// answers as strings. This works because the script prints the numeric values of the format type:
// 1, 2, 3 and 12.
TEST(FileRecognition, CorpusBesideOlefileAndZipfile) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::string script = officina::test::MakeTempDir() + "/oracle.py";
  std::ofstream(script) << kOracle;
  std::string output;
  ASSERT_EQ(0, officina::test::RunPython(script, {corpus}, &output));
  int files = 0, agreed = 0, containers = 0;
  std::map<int, int> formats;
  std::string line;
  std::istringstream lines(output);
  while (std::getline(lines, line)) {
    // Each line holds the answer, a tab and the path relative to the corpus. Splitting at the
    // first tab keeps blanks in a path intact.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string answer = line.substr(0, tab);
    const std::string relative = line.substr(tab + 1);
    const Recognised got = RecognizePath(corpus + "/" + relative);
    // Counted before unreadable files are skipped, so the total in the summary can exceed the
    // number compared.
    ++files;
    ++formats[static_cast<int>(got.format)];
    if (answer == "?") continue;  // the oracle could not read it
    // The script judges word containers only. Any other result, such as text, RTF or PDF, is
    // reduced to "-" before the comparison, so a PDF counts as agreement when the script also says
    // "-".
    const bool container = got.format == LTN_FORMAT_OOXML || got.format == LTN_FORMAT_WORD_97 ||
                           got.format == LTN_FORMAT_WORD_95 || got.format == LTN_FORMAT_OOXML_PROTECTED;
    containers += container ? 1 : 0;
    const std::string mine = container ? std::to_string(static_cast<int>(got.format)) : "-";
    agreed += answer == mine ? 1 : 0;
    if (answer == mine) continue;
    // Fuzzer-made files whose damaged compound file the platform's reader refuses while olefile
    // tolerates it: listed, not failed.
    if (relative.find("clusterfuzz-") != std::string::npos) {
      std::printf("  damaged container %s: oracle %s, here %s\n", relative.c_str(), answer.c_str(), mine.c_str());
      continue;
    }
    ADD_FAILURE() << relative << ": oracle " << answer << ", here " << mine << " (result " << std::hex << got.result
                  << ")";
  }
  std::string summary;
  for (const auto& entry : formats) summary += " " + std::to_string(entry.first) + ":" + std::to_string(entry.second);
  std::printf("recognition: %d corpus files, %d agree with the oracle, %d word containers; formats%s\n", files,
              agreed, containers, summary.c_str());
  // Agreement on "-" alone would say little, so the run must also have met more than 50 real word
  // containers.
  EXPECT_GT(containers, 50);
}

}  // namespace
