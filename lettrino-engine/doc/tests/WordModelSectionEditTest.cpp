// Section breaks deleted and headers and footers edited in the binary word model on edit_sections.doc
// (made by fixtures/make_section_doc.py: three sections, each with a header and a footer of its own):
// a table of cases, each checked after the edit, after undo and after redo (the main and header texts, the
// section boundaries, the header plex's CPs, the story counts), then saved: python3-olefile counts the
// sections and header ranges of each copy, antiword reads its main text, the model reopens it, and
// LibreOffice reads its headers and footers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/StoryEdit.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

std::string SectionFixture() {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edit_sections.doc";
}

constexpr uint32_t kBlock = 6;  // header stories per section

// What the tests compare: the two texts, the section boundaries and the header plex's CPs.
struct SectionState {
  std::string main;
  std::string header;
  std::vector<uint32_t> sections;
  std::vector<uint32_t> headers;
  bool operator==(const SectionState& other) const {
    return main == other.main && header == other.header && sections == other.sections && headers == other.headers;
  }
};

std::ostream& operator<<(std::ostream& out, const SectionState& s) {
  out << "main " << s.main.substr(0, 40) << "... header " << s.header << " sections";
  for (uint32_t cp : s.sections) out << ' ' << cp;
  out << " headers";
  for (uint32_t cp : s.headers) out << ' ' << cp;
  return out;
}

std::vector<uint32_t> Cps(const DRangePlex* plex) {
  std::vector<uint32_t> cps;
  for (uint32_t i = 0; plex != nullptr && plex->GetCount() > 0 && i <= plex->GetCount(); ++i) cps.push_back(plex->Cp(i));
  return cps;
}

struct SectionDocument : OpenedDocument {
  explicit SectionDocument(const std::string& path = SectionFixture()) : OpenedDocument(path) { opened = Open(); }

  SectionState State() {
    return {StoryText(kDomainMain), StoryText(kDomainHeader), Cps(model.GetEntryRanges(kDomainMain)),
            Cps(model.GetEntryRanges(kDomainHeader))};
  }

  // Replaces [start, start + removed) of the story by text (| a paragraph mark) in a change of its own.
  BrmResult Edit(DomainType where, unsigned start, unsigned removed, std::string text) {
    for (char& c : text)
      if (c == '|') c = '\r';
    const Utf16 string(text);
    return ReplaceInStory(&model, where, start, start + removed, &string);
  }

  BrmResult opened = NO_ERROR;
};

struct SectionCase {
  const char* name;
  DomainType story;  // main text or headers
  const char* near;  // the text the edit is placed by
  int offset;        // from the start of near
  unsigned removed;
  const char* text;
  std::vector<int> gone;  // the sections whose breaks go (0-based, as the original counts them)
  std::vector<std::string> headers;  // the sections LibreOffice reads a header and footer of
  const char* shows;                  // LibreOffice's line for the edited header or footer
};

const std::vector<SectionCase>& SectionCases() {
  static const std::vector<SectionCase> cases = {
      {"the first break", kDomainMain, "Beta", -1, 1, "", {0}, {"two", "three"}, nullptr},
      {"the second break", kDomainMain, "Gamma", -1, 1, "", {1}, {"one", "three"}, nullptr},
      {"both breaks at once", kDomainMain, "Beta", -1, 11, "", {0, 1}, {"three"}, nullptr},
      {"text across the first break", kDomainMain, "part", 0, 9, "", {0}, {"two", "three"}, nullptr},
      {"the first break replaced by typing", kDomainMain, "Beta", -1, 1, "and ", {0}, {"two", "three"}, nullptr},
      {"text inside a section", kDomainMain, "Alpha", 0, 6, "Al", {}, {"one", "two", "three"}, nullptr},
      {"typing in the second header", kDomainHeader, "Head two", 5, 0, "new ", {}, {"one", "two", "three"},
       "H Head new two"},
      {"deleting in the first footer", kDomainHeader, "Foot one", 0, 5, "", {}, {"one", "two", "three"}, "H one"},
      {"a paragraph mark in the last header", kDomainHeader, "Head three", 4, 0, "|", {}, {"one", "two", "three"},
       "H Head| three"},
  };
  return cases;
}

// The original state with the case's edit: the main text and the sections' boundaries as a text edit
// moves them (the boundary after each gone break removed), and each gone section's header block cut
// out of the header text and the header plex.
SectionState Expect(const SectionCase& c, const SectionState& original, unsigned* start) {
  SectionState e = original;
  const bool header = c.story == kDomainHeader;
  std::string& story = header ? e.header : e.main;
  const size_t near = story.find(c.near);
  EXPECT_NE(near, std::string::npos) << c.near;
  *start = static_cast<unsigned>(static_cast<int>(near) + c.offset);
  story.replace(*start, c.removed, c.text);
  const auto delta = static_cast<int32_t>(std::string(c.text).size()) - static_cast<int32_t>(c.removed);
  if (header) {
    // The header ranges after the edit move; the sections only at their end, after every story.
    for (uint32_t& cp : e.headers)
      if (cp > *start + (c.removed > 0 ? c.removed - 1 : 0)) cp += static_cast<uint32_t>(delta);
    e.sections.back() += static_cast<uint32_t>(delta);
    return e;
  }
  std::vector<uint32_t> sections;
  for (size_t i = 0; i < original.sections.size(); ++i) {
    const uint32_t cp = original.sections[i];
    const bool last = i + 1 == original.sections.size();
    if (i > 0 && !last && cp > *start && cp <= *start + c.removed) continue;
    sections.push_back(cp > *start + (c.removed > 0 ? c.removed - 1 : 0) ? cp + delta : cp);
  }
  e.sections = sections;
  for (auto section = c.gone.rbegin(); section != c.gone.rend(); ++section) {
    const uint32_t first = kBlock * (*section + 1);
    const uint32_t from = e.headers[first], to = e.headers[first + kBlock];
    e.header.erase(from, to - from);
    e.headers.erase(e.headers.begin() + first, e.headers.begin() + first + kBlock);
    for (size_t i = first; i < e.headers.size(); ++i) e.headers[i] -= to - from;
  }
  // The header story moved in document positions: the last section ends after every story.
  const int32_t headerDelta = static_cast<int32_t>(e.header.size()) - static_cast<int32_t>(original.header.size());
  e.sections.back() = original.sections.back() + delta + headerDelta;
  return e;
}

// Each case edited, undone and redone twice, checked at every step; the first edited, undone and
// redone documents saved as copies and read by the oracles.
TEST(WordModelSectionEdit, EditsUndoRedoAndSaveWithTheRemainingSectionsHeaders) {
  SectionDocument original;
  ASSERT_EQ(original.opened, NO_ERROR);
  const SectionState state = original.State();
  ASSERT_EQ(state.sections.size(), 4u);
  ASSERT_EQ(state.headers.size(), 7u + 3 * kBlock + 1);
  const std::string out = std::string(OFFICINA_BINARY_DIR) + "/test-tmp/section-edits";
  ::mkdir((std::string(OFFICINA_BINARY_DIR) + "/test-tmp").c_str(), 0700);
  ::mkdir(out.c_str(), 0700);
  struct Saved {
    std::string path;
    SectionState expected;
    const SectionCase* c;
    bool edited;
  };
  std::vector<Saved> saved;
  for (const SectionCase& c : SectionCases()) {
    SCOPED_TRACE(c.name);
    SectionDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    unsigned start = 0;
    const SectionState e = Expect(c, state, &start);
    auto save = [&](const SectionState& expected, bool edited) {
      const std::string path = out + "/section" + std::to_string(saved.size()) + ".doc";
      VFile copy;
      ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
      saved.push_back({path, expected, &c, edited});
    };
    auto check = [&](const SectionState& expected, const char* when) {
      EXPECT_EQ(doc.State(), expected) << when;
      doc.Check(when);
    };
    ASSERT_EQ(doc.Edit(c.story, start, c.removed, c.text), NO_ERROR);
    check(e, "edited");
    save(e, true);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(doc.model.Undo(), NO_ERROR);
      check(state, "undone");
      if (round == 0) save(state, false);
      ASSERT_EQ(doc.model.Redo(), NO_ERROR);
      check(e, "redone");
      if (round == 0) save(e, true);
    }
  }
  std::vector<std::string> files;
  for (const Saved& s : saved) files.push_back(s.path);
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  // python3-olefile: "F <path>", an "S ..." line per section, "H <header ranges>".
  std::string dump;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/store/tests/sections_oracle.py", files, &dump),
            0)
      << dump;
  std::map<std::string, std::pair<size_t, std::string>> plexes;
  for (const auto& file : LinesByFile(dump, "F\t")) {
    for (const std::string& line : file.second) {
      if (line.rfind("S\t", 0) == 0) ++plexes[file.first].first;
      else if (line.rfind("H\t", 0) == 0) plexes[file.first].second = line.substr(2);
    }
  }
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.path + " of " + s.c->name);
    auto found = antiword.find(s.path);
    ASSERT_NE(found, antiword.end());
    std::string letters;
    for (char ch : s.expected.main)
      if (std::isalnum(static_cast<unsigned char>(ch))) letters += ch;
    EXPECT_EQ(found->second, letters);
    EXPECT_EQ(plexes[s.path].first, s.expected.sections.size() - 1);
    EXPECT_EQ(plexes[s.path].second, std::to_string(s.expected.headers.size() - 1));
    SectionDocument reopened(s.path);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    EXPECT_EQ(reopened.State(), s.expected);
    reopened.Check("reopened");
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> edited;
  for (size_t i = 0; i < saved.size(); i += 3) edited.push_back(saved[i].path);
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py", edited, &answer),
            0)
      << answer;
  std::map<std::string, std::vector<std::string>> lines = LinesByFile(answer);
  for (size_t i = 0; i < saved.size(); i += 3) {
    const SectionCase& c = *saved[i].c;
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (const char* kind : {"H Head ", "H Foot "})
      for (const std::string& name : c.headers) expected.push_back(kind + name);
    if (c.shows != nullptr)
      for (std::string& entry : expected)
        if (entry == std::string("H ") + c.near) entry = c.shows;
    EXPECT_EQ(lines[saved[i].path], expected);
  }
}

// A document without header stories (Bug53453Section.doc of the corpus: "Section1", a section break,
// "Section2"): its break goes alone, no header text or descriptor touched.
TEST(WordModelSectionEdit, ABreakOfSectionsWithoutHeadersGoesAlone) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  SectionDocument doc(corpus + "/document/Bug53453Section.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  const SectionState state = doc.State();
  ASSERT_EQ(state.sections.size(), 3u);
  ASSERT_TRUE(state.headers.empty());
  const size_t at = state.main.find("Section2");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(doc.Edit(kDomainMain, static_cast<unsigned>(at) - 1, 1, ""), NO_ERROR);
  SectionState e = state;
  e.main.erase(at - 1, 1);
  e.sections = {state.sections[0], state.sections[2] - 1};
  EXPECT_EQ(doc.State(), e);
  doc.Check("edited");
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.State(), state);
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.State(), e);
  doc.Check("redone");
}

}  // namespace
}  // namespace lettrino::test
