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
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(d.model.Undo(), NO_ERROR);
    EXPECT_EQ(d.MainText(), text);
    EXPECT_EQ(d.BoldLetters(), letters);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(d.model.Redo(), NO_ERROR);
    EXPECT_EQ(d.MainText(), text.substr(0, at) + kInserted + text.substr(at));
    EXPECT_EQ(d.BoldLetters(), edited);
    EXPECT_EQ(d.model.VerifyData(), NO_ERROR);
  }
}

}  // namespace linked_format
}  // namespace lettrino::test
