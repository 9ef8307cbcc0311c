/*
 * Supplies what a test needs to compare a document's text with antiword's reading of it.
 * AntiwordLetters gets that reading for a set of files by running a Python script through a cache,
 * and LettersOutsideFieldCodes reduces the engine's own text to plain letters and digits.
 * KnownAntiwordDifference then tells whether a document is listed as one where the two readings
 * differ, and why. The functions share no changing state and can be called in any order.
 */
#include "lettrino-engine/tests/support/AntiwordText.h"

#include <sstream>
#include <vector>

#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

namespace {

// Documents where the two readings differ, and why.
const std::map<std::string, const char*> kKnownDifferences = {
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc",
     "antiword's text of this damaged file changes from run to run"},
    {"document/53379.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/64132.doc",
     "antiword prints the text of other stories (headers, footers, text boxes) beside the main text"},
    {"document/AIOOB-Tap.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/Bug33519.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/Bug47958.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/Bug50936_1.doc",
     "antiword prints the numbers of footnote and endnote references, which the text holds as a mark"},
    {"document/Bug51834.doc",
     "antiword prints the numbers of footnote and endnote references, which the text holds as a mark"},
    {"document/Bug52032_3.doc",
     "antiword prints the numbers of footnote and endnote references, which the text holds as a mark"},
    {"document/Bug52311.doc",
     "antiword prints list numbers, which are no characters of the text"},
    {"document/61490.doc", "antiword prints list numbers, which are no characters of the text"},
    {"document/FloatingPictures.doc", "antiword prints list numbers, which are no characters of the text"},
    {"document/Fuzzed.doc",
     "antiword prints list numbers (\"0\"); the damaged file's list-override table is read as none"},
    {"document/Lists.doc", "antiword prints list numbers, which are no characters of the text"},
    {"document/innertable.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"hpsf/TestShiftJIS.doc", "antiword prints list numbers, which are no characters of the text"},
    {"document/ProblemExtracting.doc",
     "antiword prints the text of other stories (headers, footers, text boxes) beside the main text"},
    {"document/au.edu.utas.www___data_assets_word_doc_0003_154335_International-Travel-Approval-Request-Form.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/ca.kwsymphony.www_education_School_Concert_Seat_Booking_Form_2011-12.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/cap.stanford.edu_profiles_viewbiosketch_facultyid=4009&name=m_maciver.doc",
     "antiword lays out table cells (wrapped cell text comes out reordered)"},
    {"document/ob_is.doc",
     "antiword prints the text of other stories (headers, footers, text boxes) beside the main text"},
    {"document/parentinvguid.doc",
     "antiword prints the numbers of footnote and endnote references, which the text holds as a mark"},
    {"hpsf/TestSectionDictionary.doc",
     "antiword prints the numbers of footnote and endnote references, which the text holds as a mark"},
    {"poifs/20-Force-on-a-current-S00.doc",
     "a Symbol-font character (U+F071) reads as \"q\"; antiword drops it"},
};

std::map<std::string, std::string> AntiwordTexts(const std::vector<std::string>& files) {
  std::map<std::string, std::string> texts;
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/tests/antiword_text.py";
  if (officina::test::RunPythonCached(script, files, &out) != 0) return texts;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) texts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return texts;
}

}  // namespace

// Expects one line per file: the name, a tab, then "text " and the letters. For "a.doc", a tab and
// "text Hello1", the tab is at 5, the mark fills 6 to 10, and the value starts at 5 + 6 = 11.
// Lines with anything else after the tab are left out, so a file missing from the map has no
// reading. An empty map also results when the script fails, so a caller should not take it for
// agreement.
std::map<std::string, std::string> AntiwordLetters(const std::vector<std::string>& files) {
  std::map<std::string, std::string> texts;
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/tests/antiword_text.py";
  // With no files the script is not started at all.
  if (files.empty() || officina::test::RunPythonCached(script, files, &out) != 0) return texts;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && line.compare(tab + 1, 5, "text ") == 0)
      texts[line.substr(0, tab)] = line.substr(tab + 6);
  }
  return texts;
}

// The letters and digits of the text, without field instructions (from a field's begin mark 0x13
// to its separator 0x14 or end 0x15).
std::string LettersOutsideFieldCodes(const std::u16string& text) {
  std::string out;
  // One entry for each open field, innermost last, true while still before its separator. Fields
  // can nest, so a single flag would not do.
  std::vector<bool> inInstruction;
  for (char16_t c : text) {
    if (c == 0x13) {
      inInstruction.push_back(true);
    } else if (c == 0x14) {
      // Marks without an open field are ignored here and at the end mark, so stray ones in damaged
      // text do no harm. A field that is never separated or ended hides all the text behind it.
      if (!inInstruction.empty()) inInstruction.back() = false;
    } else if (c == 0x15) {
      if (!inInstruction.empty()) inInstruction.pop_back();
    } else if (c < 0x80 && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      bool hidden = false;
      // One enclosing instruction is enough to hide a character, even in the result of an inner
      // field. In 0x13 A 0x13 B 0x14 C 0x15 D 0x14 E 0x15, C follows the inner separator but the
      // outer field is still in its instruction, so only E is kept.
      for (bool b : inInstruction) hidden = hidden || b;
      // The range check above admits only ASCII, so the narrowing loses nothing; accented and
      // other non-ASCII letters are dropped.
      if (!hidden) out += static_cast<char>(c);
    }
  }
  return out;
}

// The path must match a key exactly, folder included, as in "document/Lists.doc". Null means no
// difference is listed; otherwise the reason is a string literal, which the caller must not free.
const char* KnownAntiwordDifference(const std::string& corpusPath) {
  const auto found = kKnownDifferences.find(corpusPath);
  return found != kKnownDifferences.end() ? found->second : nullptr;
}

}  // namespace lettrino::test
