// List numbers of the binary model against LibreOffice's labels: every list paragraph of lists.doc
// (made by fixtures/make_list_doc.py) and of the corpus documents with lists. LibreOffice's labels
// come from the list oracle of the store's tests (one office for all files, cached).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

std::string ListOracle(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/store/lists/tests/oracle/" + name;
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream parts(line);
  std::string field;
  while (std::getline(parts, field, separator)) fields.push_back(field);
  return fields;
}

// Letters, digits and spaces of the ASCII range: what both readers agree a paragraph says.
template <typename Text>
std::string Plain(const Text& text) {
  std::string out;
  for (auto c : text) {
    const unsigned u = static_cast<unsigned>(c) & 0xFFFF;
    if (u < 128 && (std::isalnum(static_cast<int>(u)) || u == ' ')) out += static_cast<char>(u);
  }
  return out;
}

// LibreOffice shows a symbol font's bullet by its private-use code (U+F0B7); the model gives the
// character the font draws there (U+00B7).
std::string SymbolBullet(const std::string& units) {
  if (units.size() == 4 && units.rfind("f0", 0) == 0) return units[2] == '0' ? units.substr(3) : units.substr(2);
  return units;
}

struct Label {
  std::string text;   // plain
  unsigned level;
  std::string label;  // UTF-16 units in hexadecimal joined by "."; "-" when empty
  std::string units;  // the number text's units as LibreOffice shows them: the bullet for bullets
};

// LibreOffice's numbered paragraphs per file.
std::map<std::string, std::vector<Label>> ParseLabels(const std::string& out) {
  std::map<std::string, std::vector<Label>> files;
  std::vector<Label>* current = nullptr;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) current = &files[line.substr(2)];
    if (current == nullptr || line.rfind("L\t", 0) != 0) continue;
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() != 12) continue;
    const bool bullet = f[4] == "6";
    current->push_back({Plain(f[1]), static_cast<unsigned>(std::stoul(f[2])), f[3], bullet ? SymbolBullet(f[10]) : f[3]});
  }
  return files;
}

std::string Units(const VString& text) {
  VString copy;
  copy.Copy(text);
  copy.Convert(VString::kEncodingUTF16LE);
  std::string out;
  char unit[8];
  for (unsigned i = 0; i < copy.GetNumChars(); ++i) {
    std::snprintf(unit, sizeof unit, "%s%x", i ? "." : "", copy.GetUCharAt(i));
    out += unit;
  }
  return out.empty() ? "-" : out;
}

struct ListDocument {
  explicit ListDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
  }
  ~ListDocument() { model.CloseFile(); }
  BrmResult Open() {
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // The main story's list paragraphs outside tables with their numbers, in order.
  BrmResult Numbers(std::vector<Label>* out) {
    unsigned first = 0, last = 0;
    BrmResult rc = model.GetDomainRange(kDomainMain, &first, &last);
    for (unsigned cp = first; rc == NO_ERROR && cp < last;) {
      unsigned start = 0, end = 0;
      wdSmallPAP pap;
      rc = model.GetParagraphFormat(kDomainMain, cp, &start, &end, &pap);
      if (rc != NO_ERROR) break;
      if (end <= cp) return wdmErrFilePositionError;
      if (pap.ilfo != 0 && pap.fInTable == 0) {
        VString text, number;
        rc = model.GetText(kDomainMain, start, end - start, &text);
        if (rc == NO_ERROR) rc = text.Convert(VString::kEncodingUTF16LE);
        std::u16string units;
        for (unsigned i = 0; rc == NO_ERROR && i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
        if (rc == NO_ERROR) rc = model.GetAutoNumber(kDomainMain, cp, &number, nullptr, nullptr, nullptr, nullptr);
        if (rc == NO_ERROR) out->push_back({Plain(units), pap.ilvl, Units(number), Units(number)});
      }
      cp = end;
    }
    return rc;
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

struct Comparison {
  int compared = 0, unmatched = 0;
  std::vector<std::string> differences;
  std::map<std::string, int> byDocument;
};

// Each of LibreOffice's numbered paragraphs found among ours by its text, in order.
void Compare(const std::string& name, const std::vector<Label>& theirs, const std::vector<Label>& ours,
             Comparison* result) {
  size_t next = 0;
  for (const Label& l : theirs) {
    size_t at = next;
    while (at < ours.size() && at < next + 40 && ours[at].text != l.text) ++at;
    if (at >= ours.size() || ours[at].text != l.text) {
      ++result->unmatched;
      continue;
    }
    next = at + 1;
    ++result->compared;
    if (ours[at].units == l.units) continue;
    ++result->byDocument[name];
    result->differences.push_back(name + " \"" + l.text + "\" level " + std::to_string(l.level) + ": " +
                                    ours[at].units + " shown as " + l.units);
  }
}

std::string FixturePath() { return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/lists.doc"; }

TEST(WordModelAutoNumber, FixtureListsAreNumberedAsLibreOfficeShowsThem) {
  ListDocument doc(FixturePath());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  std::vector<Label> ours;
  ASSERT_EQ(doc.Numbers(&ours), NO_ERROR);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("lo_list_labels.py"), {FixturePath()}, &out));
  const auto labels = ParseLabels(out);
  ASSERT_EQ(labels.size(), 1u);
  Comparison result;
  Compare("lists.doc", labels.begin()->second, ours, &result);
  for (const std::string& d : result.differences) ADD_FAILURE() << d;
  EXPECT_EQ(result.unmatched, 0);
  EXPECT_EQ(result.compared, static_cast<int>(labels.begin()->second.size()));
}

// The corpus documents with list definitions (the list oracle's choice, as the store's list-rule
// suite makes it, so both share LibreOffice's cached answer).
std::vector<std::string> CorpusListFiles() {
  const std::vector<std::string> all = officina::test::CorpusFiles({".doc"});
  std::string out;
  EXPECT_EQ(0, officina::test::RunPythonCached(ListOracle("dump_lists.py"), all, &out));
  std::vector<std::string> files;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) current = line.substr(5);
    else if (line.rfind("lst ", 0) == 0 && line != "lst 0") files.push_back(current);
  }
  return files;
}

TEST(WordModelAutoNumber, CorpusListParagraphsAreNumberedAsLibreOfficeShowsThem) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::vector<std::string> files = CorpusListFiles();
  ASSERT_GT(files.size(), 20u);
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("lo_list_labels.py"), files, &out));
  const auto labels = ParseLabels(out);
  Comparison result;
  int documents = 0;
  for (const std::string& path : files) {
    auto found = labels.find(path);
    if (found == labels.end() || found->second.empty()) continue;
    ListDocument doc(path);
    if (doc.Open() != NO_ERROR) continue;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    SCOPED_TRACE(name);
    std::vector<Label> ours;
    EXPECT_EQ(doc.Numbers(&ours), NO_ERROR);
    ++documents;
    Compare(name, found->second, ours, &result);
  }
  // Documents whose numbers differ, and why; any other difference fails.
  const std::map<std::string, std::string> kExplained = {
      {"Bug52311.doc",
       "after an override of the list restarting level 1 at 99, the first override's items go on from it "
       "(2.100, 2.101, as the document's own text says); LibreOffice counts the first override alone (2.4, 2.5)"},
      {"cap.stanford.edu_profiles_viewbiosketch_facultyid=4009&name=m_maciver.doc",
       "the model ends two paragraphs where the paragraph pages start a run without a paragraph mark (cp 3745 "
       "and 3489); LibreOffice and antiword read one paragraph there, so from the eleventh item on ours are 2 higher"},
      {"ob_is.doc", "Wingdings bullets: LibreOffice shows a character of its own for the font's symbol"},
  };
  for (const std::string& d : result.differences) std::printf("  %s\n", d.c_str());
  for (const auto& entry : result.byDocument) {
    auto reason = kExplained.find(entry.first);
    EXPECT_NE(reason, kExplained.end()) << entry.first << ": " << entry.second << " numbers differ";
    if (reason != kExplained.end()) std::printf("  %s: %d differ: %s\n", entry.first.c_str(), entry.second, reason->second.c_str());
  }
  std::printf("corpus list numbers: %d documents, %d numbered paragraphs compared, %d numbered by LibreOffice "
              "but not list paragraphs here or not found by their text, %zu differ\n",
              documents, result.compared, result.unmatched, result.differences.size());
  EXPECT_GE(result.compared, 400);
}

}  // namespace
}  // namespace lettrino::test
