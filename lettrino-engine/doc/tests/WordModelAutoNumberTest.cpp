// List numbers of the binary model against LibreOffice's labels: every list paragraph of lists.doc
// (made by fixtures/make_list_doc.py) and of the corpus documents with lists. LibreOffice's labels
// come from the list oracle of the store's tests (one office for all files, cached).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DListManagerBase.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/IListener.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "lettrino-engine/store/lists/tests/oracle/ListLabelOracle.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

using namespace list_label_oracle;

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

// List edits on lists.doc: each case selects paragraphs (by their first and last texts), applies a
// list format and reads every paragraph's number: after the edit, after undo (the original's), after
// redo, and from the saved copy opened again; LibreOffice then reads the copies' labels.
enum class ListFormatSource { kNone, kBulleted, kNumbered, kOutline, kOfParagraph };
// kFormat: SetAutoNumberFormat over the selection; kByParagraph(FromStart): SetListFormatByParagraph
// at the first paragraph (from its list's start), into the list override of the source (kOfParagraph:
// that paragraph's, else a new list of the format); kClearRule: ApplyClearAutoNumberRule at the first
// paragraph's start. The last three write into a change the test opens, as their callers do.
enum class ListOperation { kFormat, kByParagraph, kByParagraphFromStart, kClearRule };

struct ListEditCase {
  const char* name;
  const char* first;  // the selection runs from this paragraph's start
  const char* last;   // to this one's end; null: a caret in the first
  ListFormatSource source;
  const char* sourceParagraph;  // kOfParagraph: the list format of this paragraph
  bool join;
  std::map<std::string, std::string> expected;  // paragraph -> number units ("" outside lists)
  // Lines antiword shows for the saved copy ("* text": any bullet before the text). antiword draws
  // numbers only for lists of the engine's own formats, not for the lists LibreOffice wrote.
  std::vector<std::string> antiword;
  ListOperation operation = ListOperation::kFormat;
  BrmResult result = NO_ERROR;
  // SetListFormatByParagraph: the story range it reports, from this paragraph's start to that one's end.
  const char* coveredFrom = nullptr;
  const char* coveredTo = nullptr;
};

// Default bullet (the symbol font's U+00B7) and numbers.
const std::vector<ListEditCase>& ListEditCases() {
  static const std::vector<ListEditCase> cases = {
      {"a numbered list switched on over one paragraph", "after numbered", nullptr, ListFormatSource::kNumbered,
       nullptr, false, {{"after numbered", "31.2e"}}, {"1. after numbered", "bullet 0"}},
      {"bullets over a plain paragraph and two list items", "after numbered", "bullet 1", ListFormatSource::kBulleted,
       nullptr, false, {{"after numbered", "b7"}, {"bullet 0", "b7"}, {"bullet 1", "b7"}},
       {"* after numbered", "* bullet 0", "* bullet 1"}},
      {"a numbered list changed to bullets (levels back to the first)", "num a 0", "num a 7",
       ListFormatSource::kBulleted, nullptr, false,
       // The list's later items (joined 0-3, a continuation of it) now count from 1.
       {{"num a 0", "b7"}, {"num a 1", "b7"}, {"num a 2", "b7"}, {"num a 3", "b7"}, {"num a 4", "b7"},
        {"num a 5", "b7"}, {"num a 6", "b7"}, {"num a 7", "b7"}, {"joined 0", "31.2e"}, {"joined 1", "32.2e"},
        {"joined 2", "33.2e"}, {"joined 3", "34.2e"}},
       {"* num a 0", "* num a 7"}},
      {"bullets switched off", "bullet 0", "bullet 4", ListFormatSource::kNone, nullptr, false,
       {{"bullet 0", ""}, {"bullet 1", ""}, {"bullet 2", ""}, {"bullet 3", ""}, {"bullet 4", ""}},
       {"bullet 0", "bullet 4"}},
      {"switching off outside lists changes nothing", "after numbered", nullptr, ListFormatSource::kNone, nullptr,
       false, {}, {"after numbered"}},
      {"joined under an equal list: its numbers go on", "after restart", nullptr, ListFormatSource::kOfParagraph,
       "restart 5", true, {{"after restart", "36.2e"}}, {}},
      {"the same format without join starts a list of its own", "after restart", nullptr,
       ListFormatSource::kOfParagraph, "restart 5", false, {{"after restart", "31.2e"}}, {}},
      {"an outline list over a plain paragraph and the first items of a list", "after outline", "restart 1",
       // What is left of that list counts from 1 again; its item restarted at 10 keeps its number.
       ListFormatSource::kOutline, nullptr, false,
       {{"after outline", "31.2e"}, {"restart 0", "32.2e"}, {"restart 1", "33.2e"}, {"restart 2", "31.2e"},
        {"restart 4", "32.2e"}, {"restart 5", "33.2e"}},
       {"1. after outline", "3. restart 1"}},
      {"joined under a different list: a new list", "after restart", nullptr, ListFormatSource::kNumbered, nullptr,
       true, {{"after restart", "31.2e"}}, {"1. after restart"}},
      // The numbered list from its fourth item on, its continuation after the roman list included,
      // goes on the outline list further down (levels kept: 1. 1.1. 1.1.1.), which now counts on
      // from them; the roman list stays as it is.
      {"a list's later paragraphs put into another list, levels kept", "num a 3", nullptr,
       ListFormatSource::kOfParagraph, "outline 0", false,
       {{"num a 3", "31.2e"}, {"num a 4", "31.2e.31.2e"}, {"num a 5", "31.2e.31.2e.31.2e"},
        {"num a 6", "31.2e.31.2e.32.2e"}, {"num a 7", "32.2e"}, {"outline 0", "32.2e.31.2e"},
        {"outline 1", "32.2e.32.2e"}, {"outline 2", "33.2e"}, {"outline 3", "33.2e.31.2e"},
        {"outline 4", "33.2e.31.2e.31.2e"}, {"outline 5", "33.2e.31.2e.32.2e"}, {"outline 6", "33.2e.32.2e"},
        {"outline 7", "34.2e"}, {"outline 8", "34.2e.31.2e.31.2e"}, {"joined 0", "35.2e"}, {"joined 1", "36.2e"},
        {"joined 2", "37.2e"}, {"joined 3", "38.2e"}},
       {}, ListOperation::kByParagraph, NO_ERROR, "num a 3", "joined 3"},
      // From the list's first paragraph into a new list of the default outline format (1. a. i.).
      {"a whole list put into a new outline list from its start, levels kept", "num a 4", nullptr,
       ListFormatSource::kOutline, nullptr, false,
       {{"num a 1", "61.2e"}, {"num a 2", "62.2e"}, {"num a 4", "61.2e"}, {"num a 5", "69.2e"},
        {"num a 6", "69.69.2e"}},
       {"1. num a 0", "3. num a 7"}, ListOperation::kByParagraphFromStart, NO_ERROR, "num a 0", "joined 3"},
      {"a paragraph outside lists has no list to change", "after numbered", nullptr, ListFormatSource::kNumbered,
       nullptr, false, {}, {}, ListOperation::kByParagraph, wdmErrCantFindListStart},
      // The rule covers two characters from the position: here only the paragraph's own text.
      {"the clear-list rule of the return key", "num a 2", nullptr, ListFormatSource::kNone, nullptr, false,
       {{"num a 2", ""}}, {}, ListOperation::kClearRule},
  };
  return cases;
}

// The data-change messages the views hear, and whether the last one redraws from a paragraph start.
class ListRedrawListener : public IListener {
 public:
  BrmResult HandleMessage(uint32_t, IMessage* message) override {
    if (message->GetType() != kMessageDataChange) return NO_ERROR;
    ++heard;
    const uint32_t flags = static_cast<DDataChangeMessage*>(message)->GetFlags();
    fromParagraphStart = (flags & DDataChangeMessage::kExtendToParagraphStart) != 0;
    return NO_ERROR;
  }
  int heard = 0;
  bool fromParagraphStart = false;
};

struct ListEditDocument : ListDocument {
  using ListDocument::ListDocument;
  ~ListEditDocument() { extender.GetListenerManager()->UnregisterListener(kChannelDataChange, &listener); }
  BrmResult Open() {
    const BrmResult rc = ListDocument::Open();
    if (rc == NO_ERROR) extender.GetListenerManager()->RegisterListener(kChannelDataChange, &listener);
    return rc;
  }
  // Every paragraph of the main story: its text and its range.
  BrmResult Paragraphs() {
    unsigned first = 0, last = 0;
    BrmResult rc = model.GetDomainRange(kDomainMain, &first, &last);
    for (unsigned cp = first; rc == NO_ERROR && cp < last;) {
      unsigned start = 0, end = 0;
      rc = model.GetParagraphFormat(kDomainMain, cp, &start, &end, nullptr);
      if (rc == NO_ERROR && end <= cp) rc = wdmErrFilePositionError;
      VString text;
      if (rc == NO_ERROR) rc = model.GetText(kDomainMain, start, end - start, &text);
      if (rc == NO_ERROR) rc = text.Convert(VString::kEncodingUTF16LE);
      std::u16string units;
      for (unsigned i = 0; rc == NO_ERROR && i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
      if (rc == NO_ERROR) ranges[Plain(units)] = DSelection{start, end};
      cp = end;
    }
    return rc;
  }
  BrmResult Select(const char* first, const char* last) {
    if (ranges.count(first) == 0 || (last != nullptr && ranges.count(last) == 0)) return generalErrInvalidParameter;
    DSelection range{ranges[first].start, last != nullptr ? ranges[last].end - 1 : ranges[first].start};
    return model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }
  // Paragraph -> number units of every list paragraph.
  std::map<std::string, std::string> NumberMap() {
    std::vector<Label> labels;
    EXPECT_EQ(Numbers(&labels), NO_ERROR);
    std::map<std::string, std::string> out;
    for (const Label& l : labels) out[l.text] = l.units;
    return out;
  }
  std::map<std::string, DSelection> ranges;
  ListRedrawListener listener;
};

std::map<std::string, std::string> AutoNumberExpected(const std::map<std::string, std::string>& original,
                                            const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> out = original;
  for (const auto& change : changes) {
    if (change.second.empty())
      out.erase(change.first);
    else
      out[change.first] = change.second;
  }
  return out;
}

// The operations that write into an open change: the source's list override (a new list of the
// format when the source is not a paragraph) or the clear rule, in a change of their own.
BrmResult ApplyParagraphListEdit(ListEditDocument& doc, const ListEditCase& c, IListFormat* format) {
  const unsigned position = doc.ranges[c.first].start;
  unsigned listOverride = 0;
  BrmResult rc = NO_ERROR;
  if (c.source == ListFormatSource::kOfParagraph) {
    wdSmallPAP pap;
    rc = doc.model.GetParagraphFormat(kDomainMain, doc.ranges[c.sourceParagraph].start, nullptr, nullptr, &pap);
    listOverride = pap.ilfo;
  }
  if (rc == NO_ERROR) rc = doc.model.StartLinkedChange(kChangeFormat, true);
  if (rc == NO_ERROR && c.source != ListFormatSource::kOfParagraph && format != nullptr)
    rc = doc.model.CreateListDefinition(format, &listOverride);
  DSelection covered{kPositionNotSet, kPositionNotSet};
  if (rc == NO_ERROR && c.operation == ListOperation::kClearRule) rc = doc.model.ApplyClearAutoNumberRule(position);
  if (rc == NO_ERROR && c.operation != ListOperation::kClearRule) {
    const unsigned flags = c.operation == ListOperation::kByParagraphFromStart ? DWordModelBase::kFromListStart : 0;
    rc = doc.model.SetListFormatByParagraph(position, static_cast<unsigned short>(listOverride), flags, &covered);
  }
  const BrmResult ended = doc.model.EndLinkedChange();
  if (rc == NO_ERROR && c.coveredFrom != nullptr) {
    EXPECT_EQ(covered.start, doc.ranges[c.coveredFrom].start);
    EXPECT_EQ(covered.end, doc.ranges[c.coveredTo].end);
  }
  return rc != NO_ERROR ? rc : ended;
}

BrmResult ApplyListEdit(ListEditDocument& doc, const ListEditCase& c) {
  IListManager* made = nullptr;
  BrmResult rc = doc.model.GetListManager(&made);
  std::unique_ptr<IListManager> manager(made);
  IListFormat* format = nullptr;
  if (rc == NO_ERROR && c.source == ListFormatSource::kBulleted)
    rc = manager->GetDefaultListFormat(kListFormatBulleted, &format);
  if (rc == NO_ERROR && c.source == ListFormatSource::kNumbered)
    rc = manager->GetDefaultListFormat(kListFormatNumbered, &format);
  if (rc == NO_ERROR && c.source == ListFormatSource::kOutline)
    rc = manager->GetDefaultListFormat(kListFormatOutline, &format);
  if (rc == NO_ERROR && c.source == ListFormatSource::kOfParagraph && c.operation == ListOperation::kFormat) {
    rc = doc.Select(c.sourceParagraph, nullptr);
    bool indeterminate = true, listStart = true;
    if (rc == NO_ERROR) rc = doc.model.GetAutoNumberFormat(&format, &indeterminate, &listStart);
    EXPECT_FALSE(indeterminate);
    EXPECT_FALSE(listStart);
    if (rc == NO_ERROR && format == nullptr) rc = generalErrInvalidParameter;
  }
  if (rc == NO_ERROR) rc = doc.Select(c.first, c.last);
  if (rc == NO_ERROR && c.operation == ListOperation::kFormat)
    rc = doc.model.SetAutoNumberFormat(format, manager.get(), c.join);
  else if (rc == NO_ERROR)
    rc = ApplyParagraphListEdit(doc, c, format);
  if (format != nullptr) format->Release();
  return rc;
}

// antiword's text of a saved copy holds each expected line (leading spaces aside); "* text" stands
// for a line of the text behind a bullet.
void ExpectAntiwordLines(const std::string& path, const std::vector<std::string>& expected) {
  if (expected.empty()) return;
  std::string out;
  ASSERT_EQ(officina::test::RunCommand({"/usr/bin/env", "antiword", path}, &out), 0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  for (const std::string& want : expected) {
    const bool bullet = want.rfind("* ", 0) == 0;
    const std::string text = bullet ? want.substr(2) : want;
    bool found = false;
    for (const std::string& line : lines) {
      if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text) != 0) continue;
      const std::string prefix = line.substr(0, line.size() - text.size());
      found = bullet ? !prefix.empty() && prefix.find_first_of("0123456789") == std::string::npos : line == want;
      if (found) break;
    }
    EXPECT_TRUE(found) << want << " in antiword's text:\n" << out;
  }
}

// The copies go to one folder kept between runs (the saved bytes are the same every run), so that
// LibreOffice's answer comes from the oracle cache after the first run.
std::string ListEditCopies() {
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_list_edit_copies";
  ::mkdir(out.c_str(), 0700);
  return out;
}

TEST(WordModelListEdit, ListsSwitchedOnChangedAndOffReadBackEverywhere) {
  const std::string out = ListEditCopies();
  std::map<std::string, std::string> original;
  {
    ListEditDocument doc(FixturePath());
    ASSERT_EQ(doc.Open(), NO_ERROR);
    original = doc.NumberMap();
  }
  ASSERT_EQ(original.at("restart 5"), "35.2e");
  std::vector<std::string> copies;
  std::map<std::string, std::map<std::string, std::string>> reopenedNumbers;
  int n = 0;
  for (const ListEditCase& c : ListEditCases()) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> expected = AutoNumberExpected(original, c.expected);
    const std::string copy = out + "/case" + std::to_string(n++) + ".doc";
    {
      ListEditDocument doc(FixturePath());
      ASSERT_EQ(doc.Open(), NO_ERROR);
      ASSERT_EQ(doc.Paragraphs(), NO_ERROR);
      const int heard = doc.listener.heard;
      ASSERT_EQ(ApplyListEdit(doc, c), c.result);
      EXPECT_EQ(doc.NumberMap(), expected);
      EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
      // A list switched on or changed is redrawn from its first paragraph's start (its number).
      if (c.operation == ListOperation::kFormat && !c.expected.empty()) {
        EXPECT_EQ(doc.listener.heard, heard + 1);
        EXPECT_EQ(doc.listener.fromParagraphStart, c.source != ListFormatSource::kNone);
      }
      // The new list's first paragraph starts it: the list is found again from any of its paragraphs.
      if (c.operation == ListOperation::kByParagraphFromStart) {
        DSelection again{};
        EXPECT_EQ(doc.model.SetListFormatByParagraph(doc.ranges[c.first].start, 0, DWordModelBase::kFromListStart,
                                                     &again),
                  NO_ERROR);
        EXPECT_EQ(again.start, doc.ranges[c.coveredFrom].start);
        EXPECT_EQ(doc.model.Undo(), NO_ERROR);
        EXPECT_EQ(doc.NumberMap(), expected);
      }
      if (c.operation == ListOperation::kFormat && !c.expected.empty()) {
        // The selection's list format as the model reads it back, and the list levels used.
        IListFormat* format = nullptr;
        bool indeterminate = true, listStart = false;
        EXPECT_EQ(doc.model.GetAutoNumberFormat(&format, &indeterminate, &listStart), NO_ERROR);
        EXPECT_FALSE(indeterminate);
        EXPECT_EQ(format != nullptr, c.source != ListFormatSource::kNone);
        if (format != nullptr) format->Release();
        bool levels[9] = {};
        EXPECT_EQ(doc.model.GetSelectedListLevels(levels), NO_ERROR);
        EXPECT_EQ(levels[0], c.source != ListFormatSource::kNone);
        for (int k = 1; k < 9; ++k) EXPECT_FALSE(levels[k]) << k;
      }
      if (!c.expected.empty()) {
        ASSERT_EQ(doc.model.Undo(), NO_ERROR);
        EXPECT_EQ(doc.NumberMap(), original);
        EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
        ASSERT_EQ(doc.model.Redo(), NO_ERROR);
        EXPECT_EQ(doc.NumberMap(), expected);
      }
      VFile file;
      ASSERT_EQ(file.Init(copy.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&file), NO_ERROR);
    }
    ListEditDocument reopened(copy);
    ASSERT_EQ(reopened.Open(), NO_ERROR);
    EXPECT_EQ(reopened.NumberMap(), expected);
    EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
    copies.push_back(copy);
    reopenedNumbers[copy] = reopened.NumberMap();
    ExpectAntiwordLines(copy, c.antiword);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string labels;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("lo_list_labels.py"), copies, &labels));
  const auto byFile = ParseLabels(labels);
  int compared = 0;
  for (const std::string& copy : copies) {
    SCOPED_TRACE(copy);
    std::map<std::string, std::string> theirs;
    auto found = byFile.find(copy);
    if (found != byFile.end())
      for (const Label& l : found->second) theirs[l.text] = l.units;
    EXPECT_EQ(theirs, reopenedNumbers[copy]);
    compared += static_cast<int>(theirs.size());
  }
  std::printf("LibreOffice labelled %d list paragraphs of %zu saved copies as the model numbers them\n", compared,
              copies.size());
}

// A format edit that reaches a list paragraph's mark redraws its number (drawn in the mark's
// format) from the paragraph's start; one that stops short of the mark, or a plain paragraph, does not.
TEST(WordModelListEdit, AFormatReachingAListParagraphsMarkRedrawsItsNumber) {
  struct Case {
    const char* paragraph;
    bool withMark;
    bool redraw;
  };
  const Case cases[] = {{"num a 1", true, true}, {"num a 1", false, false}, {"after numbered", true, false}};
  ListEditDocument doc(FixturePath());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.Paragraphs(), NO_ERROR);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paragraph) + (c.withMark ? " with its mark" : " without its mark"));
    const DSelection paragraph = doc.ranges.at(c.paragraph);
    const DSelection range{paragraph.start, c.withMark ? paragraph.end : paragraph.end - 1};
    ASSERT_EQ(doc.model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit),
              NO_ERROR);
    DCharFormat bold;
    bold.Clear();
    bold.bold = 1;
    bold.SetAttributeChange(DCharFormat::kBold, true);
    const int heard = doc.listener.heard;
    ASSERT_EQ(doc.model.SetCharacterFormat(&bold), NO_ERROR);
    EXPECT_EQ(doc.listener.heard, heard + 1);
    EXPECT_EQ(doc.listener.fromParagraphStart, c.redraw);
  }
}

// A paragraph joined to the list of the default numbered format just above it goes on numbering that
// list: the default format read back from the document equals the one the manager hands out.
TEST(WordModelListEdit, JoiningTheDefaultNumberedListAboveGoesOnCounting) {
  ListEditDocument doc(FixturePath());
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(doc.Paragraphs(), NO_ERROR);
  const ListEditCase made{"numbered", "after numbered", nullptr, ListFormatSource::kNumbered, nullptr, false, {}, {}};
  ASSERT_EQ(ApplyListEdit(doc, made), NO_ERROR);
  const ListEditCase joined{"joined", "bullet 0", nullptr, ListFormatSource::kNumbered, nullptr, true, {}, {}};
  ASSERT_EQ(ApplyListEdit(doc, joined), NO_ERROR);
  const std::map<std::string, std::string> numbers = doc.NumberMap();
  EXPECT_EQ(numbers.at("after numbered"), "31.2e");
  EXPECT_EQ(numbers.at("bullet 0"), "32.2e");
  EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
}

// Undo back through every state after the first and redo forward again, each state compared with
// what take reads; atStart runs when everything is undone.
template <class State, class Take>
void UndoAndRedoThrough(ListEditDocument& doc, const std::vector<State>& states, Take take,
                        const std::function<void()>& atStart) {
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_TRUE(take() == states[i - 1]) << "undo to state " << i - 1;
  }
  atStart();
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_TRUE(take() == states[i]) << "redo to state " << i;
  }
}

// Random histories of list edits over random paragraph ranges of lists.doc (bullets, numbers, off,
// with and without join): undo walks back through every state's numbers, redo forward again, and
// the last state saved and reopened numbers its paragraphs the same.
TEST(WordModelListEdit, RandomListHistoriesUndoRedoAndSave) {
  const char* const paragraphs[] = {"num a 0", "num a 3", "num a 7", "after numbered", "bullet 0", "bullet 2",
                                    "bullet 4", "after bullets", "outline 0", "outline 4", "after outline",
                                    "restart 2", "restart 5", "after restart", "joined 1", "roman 1", "the end"};
  constexpr size_t kParagraphs = sizeof paragraphs / sizeof paragraphs[0];
  const std::string out = ListEditCopies();
  std::vector<std::string> undoneCopies;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::string copy = out + "/random" + std::to_string(seed) + ".doc";
    const std::string undone = out + "/random" + std::to_string(seed) + "_undone.doc";
    undoneCopies.push_back(undone);
    std::map<std::string, std::string> last;
    {
      ListEditDocument doc(FixturePath());
      ASSERT_EQ(doc.Open(), NO_ERROR);
      ASSERT_EQ(doc.Paragraphs(), NO_ERROR);
      std::vector<std::map<std::string, std::string>> states{doc.NumberMap()};
      for (int step = 0; step < 4; ++step) {
        size_t a = random() % kParagraphs, b = random() % kParagraphs;
        if (b < a) std::swap(a, b);
        const ListFormatSource sources[] = {ListFormatSource::kNone, ListFormatSource::kBulleted,
                                            ListFormatSource::kNumbered};
        ListEditCase c{"random", paragraphs[a], random() % 3 == 0 ? nullptr : paragraphs[b], sources[random() % 3],
                       nullptr, random() % 2 == 0, {}, {}};
        SCOPED_TRACE(std::string(c.first) + " .. " + (c.last != nullptr ? c.last : "caret"));
        DWordState* state = nullptr;
        ASSERT_EQ(doc.model.GetWordStatePointer(&state), NO_ERROR);
        const uint32_t before = state->GetCurrentChangeNumber();
        ASSERT_EQ(ApplyListEdit(doc, c), NO_ERROR);
        EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
        if (state->GetCurrentChangeNumber() == before) {
          EXPECT_EQ(doc.NumberMap(), states.back());
          continue;
        }
        states.push_back(doc.NumberMap());
      }
      UndoAndRedoThrough(doc, states, [&doc] { return doc.NumberMap(); }, [&doc, &undone] {
        VFile undoneFile;
        ASSERT_EQ(undoneFile.Init(undone.c_str()), NO_ERROR);
        ASSERT_EQ(doc.model.CopyFileAs(&undoneFile), NO_ERROR);
      });
      EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
      last = states.back();
      VFile file;
      ASSERT_EQ(file.Init(copy.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&file), NO_ERROR);
    }
    ListEditDocument reopened(copy);
    ASSERT_EQ(reopened.Open(), NO_ERROR);
    EXPECT_EQ(reopened.NumberMap(), last);
  }
  // Everything undone, the list tables are the fixture's again (olefile's reading).
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  std::vector<std::string> files{FixturePath()};
  files.insert(files.end(), undoneCopies.begin(), undoneCopies.end());
  std::string tables;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("dump_lists.py"), files, &tables));
  std::vector<std::string> perFile;
  for (size_t at = tables.find("file "); at != std::string::npos;) {
    const size_t next = tables.find("\nfile ", at);
    const std::string block = tables.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    perFile.push_back(block.substr(block.find('\n') + 1));
    at = next == std::string::npos ? next : next + 1;
  }
  ASSERT_EQ(perFile.size(), files.size());
  for (size_t i = 1; i < perFile.size(); ++i) EXPECT_EQ(perFile[i], perFile[0]) << files[i];
}

// What a mixed history changes: the main text, every character run's flags and size, every
// paragraph's alignment, and the list numbers.
struct MixedState {
  std::string text, look;
  std::map<std::string, std::string> numbers;
  bool operator==(const MixedState& o) const { return text == o.text && look == o.look && numbers == o.numbers; }
};

MixedState TakeMixedState(ListEditDocument& doc) {
  MixedState state;
  unsigned last = 0;
  EXPECT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &last), NO_ERROR);
  VString text;
  EXPECT_EQ(doc.model.GetText(kDomainMain, 0, last, &text), NO_ERROR);
  EXPECT_EQ(text.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  std::u16string units;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
  state.text = Plain(units);
  std::ostringstream look;
  for (unsigned cp = 0; cp < last;) {
    unsigned start = 0, end = 0;
    wdSmallCHP chp;
    EXPECT_EQ(doc.model.GetCharacterFormat(kDomainMain, cp, &start, &end, &chp), NO_ERROR);
    look << "c" << cp << ":" << chp.flags << "/" << chp.hps << " ";
    if (end <= cp) break;
    cp = end;
  }
  for (unsigned cp = 0; cp < last;) {
    unsigned start = 0, end = 0;
    wdSmallPAP pap;
    EXPECT_EQ(doc.model.GetParagraphFormat(kDomainMain, cp, &start, &end, &pap), NO_ERROR);
    look << "p" << cp << ":" << int(pap.jc) << " ";
    if (end <= cp) break;
    cp = end;
  }
  state.look = look.str();
  state.numbers = doc.NumberMap();
  return state;
}

// One random edit of lists.doc: a word typed into a paragraph, bold or italic set or cleared over a
// range, an alignment given to paragraphs, or a list switched on or off over paragraphs.
BrmResult RandomMixedEdit(ListEditDocument& doc, std::mt19937& random) {
  unsigned last = 0;
  BrmResult rc = doc.model.GetDomainRange(kDomainMain, nullptr, &last);
  if (rc != NO_ERROR || last < 2) return rc;
  unsigned a = random() % (last - 1), b = random() % (last - 1);
  if (b < a) std::swap(a, b);
  DSelection range{a, b};
  switch (random() % 4) {
    case 0: {
      DSelection caret{a, a}, story{a, a};
      const unsigned short word[] = {'a', 'b', ' '};
      VString typed;
      typed.SetString(word, 3, VString::kEncodingUTF16LE);
      rc = doc.model.StartLinkedChange(kChangeText, true);
      if (rc == NO_ERROR) rc = doc.model.EditText(&caret, &story, &typed, doc.model.GetDataChangeMessage(), 0);
      const BrmResult ended = doc.model.EndLinkedChange();
      return rc != NO_ERROR ? rc : ended;
    }
    case 1: {
      rc = doc.model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
      DCharFormat format;
      format.Clear();
      const bool on = random() % 2 == 0;
      if (random() % 2 == 0) {
        format.bold = on;
        format.SetAttributeChange(DCharFormat::kBold, true);
      } else {
        format.italic = on;
        format.SetAttributeChange(DCharFormat::kItalic, true);
      }
      return rc == NO_ERROR ? doc.model.SetCharacterFormat(&format) : rc;
    }
    case 2: {
      rc = doc.model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
      DParaFormat format;
      format.Clear();
      format.alignment = int32_t(random() % 4);
      format.SetAttributeChange(DParaFormat::kAlignment, true);
      return rc == NO_ERROR ? doc.model.SetParagraphFormat(&format) : rc;
    }
    default: {
      IListManager* made = nullptr;
      rc = doc.model.GetListManager(&made);
      std::unique_ptr<IListManager> manager(made);
      IListFormat* format = nullptr;
      const unsigned kind = random() % 3;
      if (rc == NO_ERROR && kind > 0)
        rc = manager->GetDefaultListFormat(kind == 1 ? kListFormatBulleted : kListFormatNumbered, &format);
      if (rc == NO_ERROR)
        rc = doc.model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
      if (rc == NO_ERROR) rc = doc.model.SetAutoNumberFormat(format, manager.get(), random() % 2 == 0);
      if (format != nullptr) format->Release();
      return rc;
    }
  }
}

// Random histories of typing, character and paragraph formats and list edits over lists.doc: every
// edit leaves sound data; undo walks back through every state (text, look, numbers), redo forward
// again, and the last state saved and reopened reads the same.
TEST(WordModelListEdit, RandomTypingFormatAndListHistories) {
  const std::string out = ListEditCopies();
  for (unsigned seed = 21; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::string copy = out + "/mixed" + std::to_string(seed) + ".doc";
    MixedState last;
    {
      ListEditDocument doc(FixturePath());
      ASSERT_EQ(doc.Open(), NO_ERROR);
      std::vector<MixedState> states{TakeMixedState(doc)};
      for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        DWordState* state = nullptr;
        ASSERT_EQ(doc.model.GetWordStatePointer(&state), NO_ERROR);
        const uint32_t before = state->GetCurrentChangeNumber();
        ASSERT_EQ(RandomMixedEdit(doc, random), NO_ERROR);
        ASSERT_EQ(doc.model.VerifyData(), NO_ERROR);
        if (state->GetCurrentChangeNumber() == before) {
          EXPECT_EQ(TakeMixedState(doc), states.back());
          continue;
        }
        states.push_back(TakeMixedState(doc));
      }
      UndoAndRedoThrough(doc, states, [&doc] { return TakeMixedState(doc); }, [] {});
      EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
      last = states.back();
      VFile file;
      ASSERT_EQ(file.Init(copy.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&file), NO_ERROR);
    }
    ListEditDocument reopened(copy);
    ASSERT_EQ(reopened.Open(), NO_ERROR);
    EXPECT_TRUE(TakeMixedState(reopened) == last);
  }
}

// The default lists come for a document whose default face has a name beyond the Windows-1252 page
// (61490.doc, an East Asian face): the level's font name stays as the font table holds it.
TEST(WordModelListEdit, DefaultListsOfADocumentWithAnEastAsianDefaultFace) {
  const std::string path = officina::test::CorpusDir() + "/document/61490.doc";
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  ListEditDocument doc(path);
  ASSERT_EQ(doc.Open(), NO_ERROR);
  IListManager* made = nullptr;
  ASSERT_EQ(doc.model.GetListManager(&made), NO_ERROR);
  std::unique_ptr<IListManager> manager(made);
  for (const ltn_list_format_type kind : {kListFormatBulleted, kListFormatNumbered, kListFormatOutline}) {
    IListFormat* format = nullptr;
    EXPECT_EQ(manager->GetDefaultListFormat(kind, &format), NO_ERROR) << kind;
    ASSERT_NE(format, nullptr) << kind;
    format->Release();
  }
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

// Damaged corpus documents whose data the model's check refuses before any edit, with the code and why.
const std::map<std::string, std::pair<BrmResult, const char*>> kDamagedBeforeEditing = {
    {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc",
     {0x07370309, "fuzzer-damaged character pages leave a stretch of the text in no run"}},
};

// The first list paragraph outside tables of every second corpus list file, in turn bulleted, numbered and
// taken out of lists: every edit leaves sound data, undo gives back the document's numbers and redo
// the edited ones, and the saved copy reopened numbers its paragraphs the same.
TEST(WordModelListEdit, CorpusListsReformattedUndoRedoAndSave) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::vector<std::string> files = CorpusListFiles();
  ASSERT_GT(files.size(), 20u);
  const std::string out = ListEditCopies();
  // -1: out of lists.
  const int kinds[] = {int(kListFormatBulleted), int(kListFormatNumbered), -1};
  int edited = 0, breaksInText = 0;
  // Every second file, to keep the test cheap.
  for (size_t f = 0; f < files.size(); f += 2) {
    SCOPED_TRACE(files[f]);
    const int kind = kinds[(f / 2) % 3];
    const std::string copy = out + "/corpus" + std::to_string(f) + ".doc";
    std::map<std::string, std::string> after;
    bool unmarked = false;
    {
      ListEditDocument doc(files[f]);
      if (doc.Open() != NO_ERROR) continue;
      // The first list paragraph outside tables; whether any paragraph ends on a character that is
      // no paragraph, cell or section mark.
      unsigned first = 0, last = 0;
      DSelection range{0, 0};
      bool found = false;
      ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, &first, &last), NO_ERROR);
      for (unsigned cp = first; cp < last;) {
        unsigned start = 0, end = 0;
        wdSmallPAP pap;
        ASSERT_EQ(doc.model.GetParagraphFormat(kDomainMain, cp, &start, &end, &pap), NO_ERROR);
        ASSERT_GT(end, cp);
        VString mark;
        ASSERT_EQ(doc.model.GetText(kDomainMain, end - 1, 1, &mark), NO_ERROR);
        ASSERT_EQ(mark.Convert(VString::kEncodingUTF16LE), NO_ERROR);
        const unsigned short last16 = mark.GetNumChars() == 1 ? mark.GetUCharAt(0) : 13;
        if (last16 != 13 && last16 != 7 && last16 != 12) unmarked = true;
        if (!found && pap.ilfo != 0 && pap.fInTable == 0) {
          found = true;
          range = {start, end < last ? end : start};
        }
        cp = end;
      }
      if (!found) continue;
      const std::map<std::string, std::string> before = doc.NumberMap();
      IListManager* made = nullptr;
      ASSERT_EQ(doc.model.GetListManager(&made), NO_ERROR);
      std::unique_ptr<IListManager> manager(made);
      IListFormat* format = nullptr;
      if (kind >= 0)
        ASSERT_EQ(manager->GetDefaultListFormat(static_cast<ltn_list_format_type>(kind), &format), NO_ERROR);
      ASSERT_EQ(doc.model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit),
                NO_ERROR);
      const auto damaged = kDamagedBeforeEditing.find(files[f].substr(files[f].find_last_of('/') + 1));
      if (damaged != kDamagedBeforeEditing.end()) {
        EXPECT_EQ(doc.model.VerifyData(), damaged->second.first) << damaged->second.second;
        if (format != nullptr) format->Release();
        continue;
      }
      const BrmResult rc = doc.model.SetAutoNumberFormat(format, manager.get(), false);
      if (format != nullptr) format->Release();
      ASSERT_EQ(rc, NO_ERROR);
      ASSERT_EQ(doc.model.VerifyData(), NO_ERROR);
      after = doc.NumberMap();
      ASSERT_EQ(doc.model.Undo(), NO_ERROR);
      EXPECT_EQ(doc.NumberMap(), before);
      ASSERT_EQ(doc.model.Redo(), NO_ERROR);
      EXPECT_EQ(doc.NumberMap(), after);
      EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
      VFile file;
      ASSERT_EQ(file.Init(copy.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&file), NO_ERROR);
    }
    ListEditDocument reopened(copy);
    ASSERT_EQ(reopened.Open(), NO_ERROR);
    ++edited;
    // A document whose property pages end a paragraph on a character that is no mark is read with
    // that extra paragraph break, which its saved copy no longer has: its paragraphs cannot be
    // compared one to one.
    if (unmarked) {
      std::printf("paragraph breaks inside text, not compared after saving: %s\n", files[f].c_str());
      ++breaksInText;
      continue;
    }
    EXPECT_EQ(reopened.NumberMap(), after);
  }
  std::printf("corpus list edits: %d of %zu documents edited, undone, redone and saved (%d with paragraph breaks "
              "inside text not compared after saving)\n",
              edited, files.size(), breaksInText);
  EXPECT_GT(edited, 5);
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
