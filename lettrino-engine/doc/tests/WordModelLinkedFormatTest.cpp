// Text inserted and then partly formatted inside one command (one undo step) on formats.doc: the
// inserted run's first, inner or last character, the whole run, and ranges reaching into the old
// text on either side, formatted through each way the model has (a format record of its own, the
// command's own record, a single character's grpprl). Undo gives back the original text and
// property pages, redo the edited ones; saved copies are read by the model, by the property-page
// dump (olefile), by antiword and by LibreOffice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace linked_format {

// How the command formats the text it inserted.
enum class FormatWay {
  kOwnRecord,     // a format record linked after the text's record
  kCommandRecord, // the command's empty hyperlink record, which the format takes over
  kGrpprl,        // one character's grpprl as a linked format change
};

struct LinkedFormatCase {
  const char* name;
  // Formatted range relative to the inserted text's start (may reach before or after it).
  int from, to;
  FormatWay way;
};

constexpr char kInserted[] = "Qzxyw";
constexpr int kInsertedLength = 5;

const std::vector<LinkedFormatCase>& Cases() {
  static const std::vector<LinkedFormatCase> cases = {
      {"a character inside the run", 2, 3, FormatWay::kOwnRecord},
      {"the run's first character", 0, 1, FormatWay::kOwnRecord},
      {"the run's last character", 4, 5, FormatWay::kOwnRecord},
      {"the whole run", 0, 5, FormatWay::kOwnRecord},
      {"the run's end and the old text after it", 3, 7, FormatWay::kOwnRecord},
      {"the old text before and the run's start", -3, 2, FormatWay::kOwnRecord},
      {"a character inside, in the command's record", 2, 3, FormatWay::kCommandRecord},
      {"the first character, in the command's record", 0, 1, FormatWay::kCommandRecord},
      {"the last character, in the command's record", 4, 5, FormatWay::kCommandRecord},
      {"the whole run, in the command's record", 0, 5, FormatWay::kCommandRecord},
      {"across the run's end, in the command's record", 3, 7, FormatWay::kCommandRecord},
      {"across the run's start, in the command's record", -3, 2, FormatWay::kCommandRecord},
      {"a grpprl over a character inside", 2, 3, FormatWay::kGrpprl},
      {"a grpprl over the first character", 0, 1, FormatWay::kGrpprl},
      {"a grpprl over the last character", 4, 5, FormatWay::kGrpprl},
  };
  return cases;
}

struct LinkedDocument : OpenedDocument {
  explicit LinkedDocument(const std::string& path = officina::test::SourceDir() +
                                                    "/lettrino-engine/doc/tests/fixtures/formats.doc")
      : OpenedDocument(path) {
    opened = Open();
  }
  BrmResult Select(const DSelection& range) {
    return model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }
  // Bold of one character, read through the selection as a user sees it.
  int BoldAt(unsigned cp) {
    DCharFormat format;
    EXPECT_EQ(Select({cp, cp + 1}), NO_ERROR);
    EXPECT_EQ(model.GetCharacterFormat(kDomainMain, &format), NO_ERROR);
    return format.bold;
  }
  // The printable characters of the main text outside field codes, each bold one followed by '*'.
  std::string BoldLetters() {
    std::string out;
    int depth = 0;
    bool code = false;
    unsigned end = 0;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    VString all;
    EXPECT_EQ(model.GetText(kDomainMain, 0, end, &all), NO_ERROR);
    for (unsigned cp = 0; cp < all.GetNumChars(); ++cp) {
      const unsigned c = all.GetUCharAt(cp);
      if (c == 0x13) ++depth, code = true;
      if (c == 0x14) code = false;
      if (c == 0x15 && depth > 0) --depth, code = false;
      if (code || c <= 32 || c >= 127) continue;
      out += static_cast<char>(c);
      if (BoldAt(cp) != 0) out += '*';
    }
    return out;
  }

  BrmResult opened = NO_ERROR;
};

// The command: the text typed before "Bold", then the range formatted bold, one undo step.
BrmResult RunCommand(LinkedDocument& d, const LinkedFormatCase& c, unsigned* at) {
  const std::string text = d.MainText();
  *at = static_cast<unsigned>(text.find("Bold"));
  DWordModel& m = d.model;
  BrmResult rc = m.SetDataDomain(kDomainMain);
  if (rc == NO_ERROR) rc = m.StartLinkedChange(kChangeHyperlink, true);
  DSelection document{*at, *at}, story{*at, *at};
  Utf16 typed(kInserted);
  if (rc == NO_ERROR) rc = m.EditText(&document, &story, &typed, nullptr, DWordModel::kEditInternal);
  const DSelection range{static_cast<unsigned>(static_cast<int>(*at) + c.from),
                         static_cast<unsigned>(static_cast<int>(*at) + c.to)};
  if (rc == NO_ERROR && c.way == FormatWay::kGrpprl) {
    static const uint8_t kBold[] = {0x35, 0x08, 0x01};
    bool applied = false;
    rc = m.ApplyChpxGrpprlAsLinkedChange(DGenericChange::kNoTextbox, range.start, kBold, sizeof kBold, &applied);
    if (rc == NO_ERROR && !applied) rc = wdmErrUnknown;
  } else if (rc == NO_ERROR) {
    if (c.way == FormatWay::kCommandRecord) rc = m.LinkChange(kChangeHyperlink);
    DCharFormat format;
    format.bold = 1;
    format.SetAttributeChange(DCharFormat::kBold, true);
    if (rc == NO_ERROR) rc = m.SetCharacterFormatSingleSelection(&format, &range);
  }
  BrmResult ended = m.EndLinkedChange();
  return rc == NO_ERROR ? ended : rc;
}

// The bold letters expected after the command, from the original's ("Plain Bold ...": the text is
// typed before "Bold", and no letter before it is bold).
std::string EditedLetters(const std::string& original, const std::string& text, unsigned at,
                          const LinkedFormatCase& c) {
  const size_t bold = original.find("B*o*l*d*");
  EXPECT_NE(bold, std::string::npos);
  EXPECT_EQ(original.substr(0, bold).find('*'), std::string::npos);
  const std::string edited = text.substr(0, at) + kInserted;
  std::string out;
  for (size_t i = 0; i < edited.size(); ++i) {
    if (edited[i] == ' ') continue;
    out += edited[i];
    const int relative = static_cast<int>(i) - static_cast<int>(at);
    if (relative >= c.from && relative < c.to) out += '*';
  }
  // Letters of the old text after the run that the range reaches are bold already ("Bold").
  return out + original.substr(bold);
}

// The edited document checks; undo gives back the original text and bold letters, redo the edited.
void ExpectUndoAndRedo(LinkedDocument& d, const std::string& text, const std::string& letters,
                       const std::string& editedText, const std::string& editedLetters) {
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(d.model.Undo(), NO_ERROR);
  EXPECT_EQ(d.MainText(), text);
  EXPECT_EQ(d.BoldLetters(), letters);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  ASSERT_EQ(d.model.Redo(), NO_ERROR);
  EXPECT_EQ(d.MainText(), editedText);
  EXPECT_EQ(d.BoldLetters(), editedLetters);
  EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
}

TEST(WordModelLinkedFormat, UndoGivesBackTheOriginalAndRedoTheEdit) {
  LinkedDocument original;
  ASSERT_EQ(original.opened, NO_ERROR);
  const std::string text = original.MainText();
  const std::string letters = original.BoldLetters();
  for (const LinkedFormatCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    LinkedDocument d;
    ASSERT_EQ(d.opened, NO_ERROR);
    unsigned at = 0;
    ASSERT_EQ(RunCommand(d, c, &at), NO_ERROR);
    const std::string edited = d.BoldLetters();
    EXPECT_EQ(edited, EditedLetters(letters, text, at, c));
    EXPECT_EQ(d.MainText(), text.substr(0, at) + kInserted + text.substr(at));
    ExpectUndoAndRedo(d, text, letters, text.substr(0, at) + kInserted + text.substr(at), edited);
  }
}

// One step of a command: text typed, text removed or a range made bold, at positions relative to
// the place before "Bold".
struct CommandStep {
  enum Kind { kType, kRemove, kBold } kind;
  int from, to;
  const char* text;
};

struct StepsCase {
  const char* name;
  std::vector<CommandStep> steps;
};

// Text edits after a format edit inside the same command, each command one undo step.
const std::vector<StepsCase>& StepsCases() {
  using S = CommandStep;
  static const std::vector<StepsCase> cases = {
      {"typed, typed, old text before made bold, typed",
       {{S::kType, 0, 0, "Ab"}, {S::kType, 2, 2, "cd"}, {S::kBold, -6, -2, ""}, {S::kType, 4, 4, "ef"}}},
      {"typed, the typed text made bold, typed after it",
       {{S::kType, 0, 0, "Abc"}, {S::kBold, 0, 3, ""}, {S::kType, 3, 3, "de"}}},
      {"typed, bold, typed elsewhere", {{S::kType, 0, 0, "Ab"}, {S::kBold, 0, 1, ""}, {S::kType, -4, -4, "xy"}}},
      {"bold first, then typed", {{S::kBold, -3, 2, ""}, {S::kType, 0, 0, "Abc"}}},
      {"typed, bold, old text removed", {{S::kType, 0, 0, "Abc"}, {S::kBold, 0, 2, ""}, {S::kRemove, -3, -1, ""}}},
      {"typed, bold, typed, bold, typed",
       {{S::kType, 0, 0, "Ab"}, {S::kBold, -2, 1, ""}, {S::kType, 2, 2, "cd"}, {S::kBold, 3, 4, ""},
        {S::kType, 4, 4, "e"}}},
  };
  return cases;
}

BrmResult RunSteps(LinkedDocument& d, const StepsCase& c, std::string* expected) {
  std::string text = d.MainText();
  const auto at = static_cast<int>(text.find("Bold"));
  DWordModel& m = d.model;
  BrmResult rc = m.SetDataDomain(kDomainMain);
  if (rc == NO_ERROR) rc = m.StartLinkedChange(kChangeText, true);
  for (const CommandStep& step : c.steps) {
    if (rc != NO_ERROR) break;
    const auto from = static_cast<unsigned>(at + step.from), to = static_cast<unsigned>(at + step.to);
    if (step.kind == CommandStep::kBold) {
      DCharFormat format;
      format.bold = 1;
      format.SetAttributeChange(DCharFormat::kBold, true);
      const DSelection range{from, to};
      rc = m.SetCharacterFormatSingleSelection(&format, &range);
      continue;
    }
    DSelection document{from, to}, story{from, to};
    Utf16 typed(step.text);
    rc = m.EditText(&document, &story, step.kind == CommandStep::kType ? &typed : nullptr, nullptr,
                    DWordModel::kEditInternal);
    text.replace(from, to - from, step.text);
  }
  *expected = text;
  BrmResult ended = m.EndLinkedChange();
  return rc == NO_ERROR ? ended : rc;
}

TEST(WordModelLinkedFormat, TextEditedAfterAFormatInOneCommandIsUndoneWhole) {
  LinkedDocument original;
  ASSERT_EQ(original.opened, NO_ERROR);
  const std::string text = original.MainText();
  const std::string letters = original.BoldLetters();
  for (const StepsCase& c : StepsCases()) {
    SCOPED_TRACE(c.name);
    LinkedDocument d;
    ASSERT_EQ(d.opened, NO_ERROR);
    std::string expected;
    ASSERT_EQ(RunSteps(d, c, &expected), NO_ERROR);
    const std::string edited = d.BoldLetters();
    EXPECT_EQ(d.MainText(), expected);
    EXPECT_NE(edited, letters);
    ExpectUndoAndRedo(d, text, letters, expected, edited);
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    EXPECT_EQ(d.MainText(), text);
  }
}

// The property pages of each file as the dump prints them (bin-table entries and runs with their
// grpprls), one list of lines per file.
std::map<std::string, std::vector<std::string>> PropertyPages(const std::vector<std::string>& files) {
  std::map<std::string, std::vector<std::string>> pages;
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/fkp/tests/dump_pages.py";
  EXPECT_EQ(0, officina::test::RunPythonCached(script, files, &out));
  std::istringstream lines(out);
  std::string line, file;
  while (std::getline(lines, line)) {
    if (line.rfind("F\t", 0) == 0) file = line.substr(2);
    else if (line.rfind("B\t", 0) == 0 || line.rfind("R\t", 0) == 0 || line.rfind("X\t", 0) == 0)
      pages[file].push_back(line);
  }
  return pages;
}

// LibreOffice's reading of each file in BoldLetters' form: the letters of its text portions, each
// bold one followed by '*'.
std::map<std::string, std::string> LibreOfficeBoldLetters(const std::vector<std::string>& files) {
  std::map<std::string, std::string> letters;
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_format_words.py";
  EXPECT_EQ(0, officina::test::RunPythonCached(script, files, &out));
  std::istringstream lines(out);
  std::string line, file;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = TabFields(line);
    if (line.rfind("F ", 0) == 0) {
      file = line.substr(2);
      letters[file];
    } else if (f.size() == 12 && f[0] == "W") {
      for (char ch : f[1]) letters[file] += f[2] == "1" ? std::string{ch, '*'} : std::string(1, ch);
    }
  }
  return letters;
}

// Every case saved after the command, after undo and after redo, beside the untouched document
// saved: the copy after undo has the untouched copy's property pages, text and bold letters, the
// copy after redo those of the copy after the command, in the model reopening them, in the page
// dump, in antiword and in LibreOffice.
TEST(WordModelLinkedFormat, SavedCopiesAfterUndoAndRedoReadAsTheOriginalAndTheEdit) {
  // One folder for every run, so that the oracles' answers are kept while the copies stay the same.
  const std::string scratch = officina::test::MakeTempDir();
  const std::string folder = scratch.substr(0, scratch.rfind('/')) + "/word_linked_format_copies";
  ::mkdir(folder.c_str(), 0700);
  auto save = [&](DWordModel& model, const std::string& name) {
    const std::string path = folder + "/" + name + ".doc";
    VFile copy;
    EXPECT_EQ(copy.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(model.CopyFileAs(&copy), NO_ERROR);
    return path;
  };
  std::string text, letters, untouched;
  {
    LinkedDocument original;
    ASSERT_EQ(original.opened, NO_ERROR);
    text = original.MainText();
    letters = original.BoldLetters();
    untouched = save(original.model, "untouched");
  }
  struct Saved {
    std::string edited, undone, redone, expected, editedText;
  };
  std::vector<Saved> saved;
  std::vector<std::string> files{untouched};
  for (size_t n = 0; n < Cases().size(); ++n) {
    const LinkedFormatCase& c = Cases()[n];
    SCOPED_TRACE(c.name);
    LinkedDocument d;
    ASSERT_EQ(d.opened, NO_ERROR);
    unsigned at = 0;
    ASSERT_EQ(RunCommand(d, c, &at), NO_ERROR);
    Saved s;
    s.expected = EditedLetters(letters, text, at, c);
    s.editedText = text.substr(0, at) + kInserted + text.substr(at);
    s.edited = save(d.model, "case" + std::to_string(n) + "_edited");
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    s.undone = save(d.model, "case" + std::to_string(n) + "_undone");
    ASSERT_EQ(d.model.Redo(), NO_ERROR);
    s.redone = save(d.model, "case" + std::to_string(n) + "_redone");
    saved.push_back(s);
    files.insert(files.end(), {s.edited, s.undone, s.redone});
  }
  // The model reopening the copies.
  for (const Saved& s : saved) {
    for (const std::string* path : {&s.edited, &s.undone, &s.redone}) {
      SCOPED_TRACE(*path);
      LinkedDocument reopened(*path);
      ASSERT_EQ(reopened.opened, NO_ERROR);
      const bool edited = path != &s.undone;
      EXPECT_EQ(reopened.MainText(), edited ? s.editedText : text);
      EXPECT_EQ(reopened.BoldLetters(), edited ? s.expected : letters);
      EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
    }
  }
  // The property pages as olefile reads them, byte for byte.
  if (officina::test::PythonHasModules({"olefile"})) {
    const auto pages = PropertyPages(files);
    ASSERT_EQ(pages.count(untouched), 1u);
    for (const Saved& s : saved) {
      SCOPED_TRACE(s.edited);
      EXPECT_EQ(pages.at(untouched), pages.at(s.undone));
      EXPECT_EQ(pages.at(s.edited), pages.at(s.redone));
      EXPECT_NE(pages.at(s.edited), pages.at(untouched));
    }
  } else {
    std::printf("python3-olefile is not installed: the property pages are not dumped\n");
  }
  // antiword's text. antiword refuses the untouched document as too short; the copies after undo
  // are refused alike.
  const auto antiword = AntiwordLetters(files);
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.edited);
    EXPECT_EQ(antiword.count(s.undone), antiword.count(untouched));
    if (antiword.count(s.undone) == 1) EXPECT_EQ(antiword.at(s.undone), antiword.at(untouched));
    ASSERT_EQ(antiword.count(s.edited), 1u);
    ASSERT_EQ(antiword.count(s.redone), 1u);
    EXPECT_NE(antiword.at(s.edited).find(std::string("Plain") + kInserted + "Bold"), std::string::npos);
    EXPECT_EQ(antiword.at(s.redone), antiword.at(s.edited));
  }
  // LibreOffice's portions: text and bold letters.
  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("%s\n", officina::test::kLibreOfficeAbsent);
    return;
  }
  const auto office = LibreOfficeBoldLetters(files);
  ASSERT_EQ(office.count(untouched), 1u);
  EXPECT_EQ(office.at(untouched), letters);
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.edited);
    EXPECT_EQ(office.at(s.edited), s.expected);
    EXPECT_EQ(office.at(s.undone), letters);
    EXPECT_EQ(office.at(s.redone), s.expected);
  }
  std::printf("LibreOffice read %zu copies' bold letters as the model does\n", files.size());
}

}  // namespace linked_format
}  // namespace lettrino::test
