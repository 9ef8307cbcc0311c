// The property readers over every run and paragraph of the main part of every corpus package, beside
// python3-docx's own readers of the same elements (word_props_oracle.py, one cached run for the corpus).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "package/zip/Unzip.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace lettrino;

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail, and compare throws when the start lies past the end.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Looks at one folder level and matches the extensions case-sensitively. A folder that can't be
// opened gives an empty list, which the caller catches through its minimum package count.
std::vector<std::string> CorpusPackages(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (EndsWith(name, ".docx") || EndsWith(name, ".docm")) out.push_back(folder + "/" + name);
  }
  closedir(dir);
  // readdir promises no order. Sorting gives the script the same argument list from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// What our readers give for one w:r or w:p, with the masks that say which fields the XML named.
struct Element {
  // Selects which pair of records is filled: the character pair for a w:r, the paragraph pair for
  // a w:p.
  bool run = false;
  wdSmallCHP chp, chpMask = EmptyChpMask();
  wdSmallPAP pap, papMask = EmptyPapMask();
};

// Reads the part's elements in document order: every w:r and w:p, with their own w:rPr and w:pPr.
BrmResult ReadElements(DXMLTokenizer* tokenizer, std::vector<Element>* elements) {
  std::vector<int> open;  // per open element: its index in elements, or -1
  for (;;) {
    DXMLTokenizerItem item{};
    unsigned rc = tokenizer->ParseItem(&item);
    if (rc == xmlTokenizerEndOfInput) return NO_ERROR;
    if (rc != xmlTokenizerOK) return rc;
    if (item.type == xmlItemEndTag) {
      // Only start tags that were pushed below may reach this pop. The property elements are left
      // out of the stack, as their parsers are relied on to read through the matching end tag.
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    const bool run = XmlItemIs(item, "w:r"), paragraph = XmlItemIs(item, "w:p");
    int index = -1;
    // The element is recorded before the empty-tag check, so an empty w:p or w:r still takes its
    // place in the list and the indexes stay in step with the script's rows.
    if (run || paragraph) {
      elements->push_back(Element{});
      elements->back().run = run;
      index = static_cast<int>(elements->size()) - 1;
    }
    // An empty element has no end tag to pop it, so it must not be pushed. An empty w:rPr or w:pPr
    // also stops here and leaves the masks clear.
    if (item.type == xmlItemEmptyElementTag) continue;
    // Only the direct parent counts: a w:rPr is read when the innermost open element is a w:r, and
    // one under any other element is passed over.
    const int parent = open.empty() ? -1 : open.back();
    if (parent >= 0 && (*elements)[parent].run && XmlItemIs(item, "w:rPr")) {
      // The reference into the vector stays valid because nothing is appended while the properties
      // are parsed.
      Element& e = (*elements)[parent];
      rc = ParseCharacterProperties(tokenizer, nullptr, nullptr, &e.chp, &e.chpMask, nullptr, nullptr);
      if (rc != NO_ERROR) return rc;
      continue;
    }
    if (parent >= 0 && !(*elements)[parent].run && XmlItemIs(item, "w:pPr")) {
      Element& e = (*elements)[parent];
      // Properties of the paragraph mark and of the section go into throwaway records, since only
      // the paragraph's own fields are compared.
      wdSmallCHP mark, markMask = EmptyChpMask();
      wdSmallSEP sep, sepMask = EmptySepMask();
      rc = ParseParagraphProperties(tokenizer, nullptr, nullptr, &e.pap, &e.papMask, &mark, &markMask, &sep, &sepMask,
                                    nullptr, nullptr);
      if (rc != NO_ERROR) return rc;
      continue;
    }
    open.push_back(index);
  }
}

BrmResult ReadMainPart(const std::string& path, const std::string& entry, std::vector<Element>* elements) {
  BrmZip::unzFile zip = BrmZip::unzOpen2(path.c_str(), nullptr);
  if (zip == nullptr) return 0x07373201;
  // Failure to open the package, to find the entry or to open it gives the same code; later errors
  // come from the tokenizer or the parsers.
  BrmResult rc = BrmZip::unzLocateFile(zip, entry.c_str(), 1) == BrmZip::kZipOk ? NO_ERROR : 0x07373201;
  if (rc == NO_ERROR && BrmZip::unzOpenCurrentFile(zip) != BrmZip::kZipOk) rc = 0x07373201;
  if (rc == NO_ERROR) {
    DXMLTokenizer tokenizer;
    rc = tokenizer.Initialize(&ZipXMLCallback, zip);
    if (rc == NO_ERROR) rc = ReadElements(&tokenizer, elements);
    // The entry is closed only after reading, because the tokenizer draws its input from it
    // through the callback.
    BrmZip::unzCloseCurrentFile(zip);
  }
  BrmZip::unzClose(zip);
  return rc;
}

// Splits on any run of white space, so an empty column would vanish and shift the later indexes.
// Missing values therefore need a placeholder such as "-".
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Keeps a property the XML did not name apart from one explicitly set to 0.
std::string Mark(bool marked, long long value) { return marked ? std::to_string(value) : "-"; }

// The cast is needed because islower is undefined for negative char values.
bool HasLowerCase(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// Tallies agreements and the disagreements the readers decide on purpose, by reason; anything else
// fails the test.
struct Tally {
  // Each compared field adds to fields and then to exactly one of equal, a reason's count or a
  // test failure.
  long fields = 0, equal = 0;
  std::map<std::string, long> reasons;

  void Field(const std::string& where, const char* name, const std::string& ours, const std::string& theirs,
             const std::string& reason) {
    ++fields;
    // Equality is tested before the reason, so a prepared reason is counted only when the values
    // really differ.
    if (ours == theirs) {
      ++equal;
      return;
    }
    if (!reason.empty()) {
      ++reasons[std::string(name) + ": " + reason];
      return;
    }
    ADD_FAILURE() << where << " " << name << ": here " << ours << ", python3-docx " << theirs;
  }
};

std::string ColourText(const Element& e, const std::string& raw) {
  if (!e.chpMask.cv) return "-";
  // Automatic colour and explicit black are both 0 in the record, so the raw attribute text has to
  // tell them apart. Other values print as six digits: 0xFF becomes "0000FF".
  if (raw == "auto" && e.chp.cv == 0) return "auto";
  char text[16];
  std::snprintf(text, sizeof text, "%06X", e.chp.cv);
  return text;
}

void CompareRun(const std::string& where, const Element& e, const std::vector<std::string>& w, Tally* tally) {
  // R bold italic underline size colour | u colour sz b i
  const std::string rawU = w[7], rawColour = w[8], rawB = w[10], rawI = w[11];
  const std::string refused = "python3-docx refuses the on/off value";
  tally->Field(where, "bold", e.chpMask.flags & kChpBold ? ((e.chp.flags & kChpBold) ? "1" : "0") : "-", w[1],
               w[1] == "E" ? refused : "");
  tally->Field(where, "italic", e.chpMask.flags & kChpItalic ? ((e.chp.flags & kChpItalic) ? "1" : "0") : "-", w[2],
               w[2] == "E" ? refused : "");
  std::string theirs = w[3];
  // The script gives the underline as text, so it is turned into the record's code first. The
  // placeholders "-" and "E" stay as they are.
  if (theirs != "-" && theirs != "E") theirs = std::to_string(UnderlineTypeFromText(theirs.c_str(), theirs.size()));
  std::string reason;
  if (rawU == "-" && e.chpMask.kul) reason = "w:u without w:val is no underline here";
  if (w[3] == "E") reason = "python3-docx refuses the underline value";
  tally->Field(where, "underline", Mark(e.chpMask.kul, e.chp.kul), theirs, reason);
  tally->Field(where, "size", Mark(e.chpMask.hps, e.chp.hps), w[4],
               w[4] == "E" || w[4] == "X" ? "size not a whole number of half-points" : "");
  reason.clear();
  // The word "auto" is lower case itself and has to be excluded. For "ff0000" the reader gives
  // "000000", which is then counted under this reason.
  if (HasLowerCase(rawColour) && rawColour != "auto") reason = "lower-case hexadecimal colour is 0 here";
  if (w[5] == "E") reason = "python3-docx refuses the colour";
  tally->Field(where, "colour", ColourText(e, rawColour), w[5], reason);
}

void CompareParagraph(const std::string& where, const Element& e, const std::vector<std::string>& w, Tally* tally) {
  // P jc left right first before after line rule | jc lineRule
  const wdSmallPAP& p = e.pap;
  const wdSmallPAP& m = e.papMask;
  std::string ours = Mark(m.jc, p.jc), reason;
  // Either form means the value has no counterpart in the table. Our side becomes "outside", which
  // equals neither form, so the field is counted under its reason and quotes the raw value.
  if (w[1] == "E" || w[1][0] == 'O') {
    reason = "justification \"" + w[10] + "\" is outside the table";
    ours = "outside";
  }
  tally->Field(where, "alignment", ours, w[1], reason);
  tally->Field(where, "left indent", Mark(m.dxaLeft, p.dxaLeft), w[2], "");
  tally->Field(where, "right indent", Mark(m.dxaRight, p.dxaRight), w[3], "");
  tally->Field(where, "first-line indent", Mark(m.dxaLeft1, p.dxaLeft1), w[4], "");
  tally->Field(where, "space before", Mark(m.dyaBefore, int32_t(p.dyaBefore)), w[5], "");
  tally->Field(where, "space after", Mark(m.dyaAfter, int32_t(p.dyaAfter)), w[6], "");
  // The sign of the line value carries the exact rule, so only the size is compared here: -240 is
  // reported as 240.
  tally->Field(where, "line", Mark(m.dyaLine, p.dyaLine < 0 ? -p.dyaLine : p.dyaLine), w[7], "");
  // Without w:lineRule python3-docx reports the default rule; the record keeps the caller's.
  std::string rule = "-";
  // With the rule marked, a set multiple flag reads as "auto"; otherwise -240 is "exact" and 240
  // is "atLeast".
  if (m.fMultLinespace)
    rule = p.fMultLinespace ? "auto" : (m.dyaLine && p.dyaLine < 0 ? "exact" : "atLeast");
  else if (m.dyaLine)
    rule = "auto";
  // The exact rule is stored as a negative line value, so without a line there is nothing to
  // negate and our side says "atLeast".
  reason = m.fMultLinespace && !m.dyaLine && w[8] == "exact" ? "w:lineRule exact without w:line" : "";
  tally->Field(where, "line rule", rule, w[8], reason);
}

TEST(WordPropertyReaders, CorpusBesidePythonDocx) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> packages = CorpusPackages(corpus + "/document");
  // Stops an empty or mostly missing folder from passing with nothing compared.
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-parts/tests/word_props_oracle.py", packages,
                   &output));
  std::istringstream lines(output);
  std::string line;
  // On entry to each turn of the loop, line holds the header of the current package. Reading that
  // package's rows ends at the next header, which stays in line for the next turn.
  std::getline(lines, line);
  Tally tally;
  long runs = 0, paragraphs = 0, read = 0;
  for (const std::string& path : packages) {
    const std::string name = path.substr(path.rfind('/') + 1);
    ASSERT_EQ(0u, line.rfind("F ", 0)) << name << ": " << line;
    const std::vector<std::string> head = Words(line);
    std::vector<std::vector<std::string>> expected;
    while (std::getline(lines, line) && line.rfind("F ", 0) != 0) expected.push_back(Words(line));
    // This skip has to follow the reading of the rows, or the next package would start on the
    // wrong line.
    if (head.size() < 2 || head[1] == "-") continue;  // python3-docx opens no document here
    std::vector<Element> elements;
    ASSERT_EQ(NO_ERROR, ReadMainPart(path, head[1], &elements)) << name;
    ASSERT_EQ(expected.size(), elements.size()) << name;
    ++read;
    for (size_t i = 0; i < elements.size(); ++i) {
      const std::string where = name + " element " + std::to_string(i);
      const std::vector<std::string>& w = expected[i];
      // Checks the kind before the columns are interpreted, because run and paragraph rows give
      // the same positions different meanings.
      ASSERT_EQ(elements[i].run ? "R" : "P", w[0]) << where;
      if (elements[i].run) {
        ASSERT_EQ(12u, w.size()) << where;
        CompareRun(where, elements[i], w, &tally);
        ++runs;
      } else {
        ASSERT_EQ(12u, w.size()) << where;
        CompareParagraph(where, elements[i], w, &tally);
        ++paragraphs;
      }
    }
  }
  std::printf(
      "property readers beside python3-docx: %ld packages, %ld runs, %ld paragraphs, %ld of %ld fields "
      "equal\n",
      read, runs, paragraphs, tally.equal, tally.fields);
  for (const auto& r : tally.reasons) std::printf("  differs on purpose, %ld x %s\n", r.second, r.first.c_str());
  // These floors make the test fail if too many packages were skipped or too few runs were read.
  EXPECT_GT(read, 50);
  EXPECT_GT(runs, 3000);
}

}  // namespace
