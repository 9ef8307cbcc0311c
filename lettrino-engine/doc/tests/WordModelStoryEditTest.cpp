// Text edits of the binary word model in the header, comment and text-box stories of edit_stories.doc
// (made by fixtures/make_story_doc.py), and main-text edits before the comment reference and the
// text box's anchor: a table of cases, each checked after the edit, after undo and after redo (every
// story's text, the entries of every story moved in the story's own positions and nowhere else), then
// saved: antiword reads the main text and the text box, the model reopens each copy, and LibreOffice
// reads the edited header, footer, comment and text box.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

const DomainType kStories[] = {kDomainMain, kDomainFootnote, kDomainHeader, kDomainComment,
                               kDomainEndnote, kDomainTextbox, kDomainHeaderTextbox};

std::string Fixture() { return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edit_stories.doc"; }

// The boundaries of every story's entries (sections for the main story), as the plexes hold them.
using Boundaries = std::map<DomainType, std::vector<uint32_t>>;

struct StoryCase {
  const char* name;
  DomainType story;
  const char* near;  // the text the edit is placed by
  unsigned offset;   // from the start of near
  unsigned removed;
  const char* text;  // | for a paragraph mark
  const char* shows; // LibreOffice's line for the edited entry (null: every entry as it was)
  bool typed;        // typed through SetText at a caret (no removal) instead of EditText
};

const std::vector<StoryCase>& Cases() {
  static const std::vector<StoryCase> cases = {
      {"typing in the header", kDomainHeader, "Head line", 4, 0, "XY", "H HeadXY line", true},
      {"deleting in the header", kDomainHeader, "Head line", 0, 5, "", "H line", false},
      {"a paragraph mark in the header", kDomainHeader, "Head line", 5, 0, "|", "H Head |line", false},
      {"typing at the footer's end", kDomainHeader, "Foot line", 9, 0, "!", "H Foot line!", true},
      {"replacing in the footer", kDomainHeader, "Foot line", 5, 4, "note", "H Foot note", false},
      {"typing in the comment", kDomainComment, "Remark here", 7, 0, "new ", "C Remark new here", true},
      {"deleting in the comment", kDomainComment, "Remark here", 0, 7, "", "C here", false},
      {"typing in the text box", kDomainTextbox, "Boxed words", 6, 0, "many ", "T Boxed many words", true},
      {"deleting in the text box", kDomainTextbox, "Boxed words", 5, 6, "", "T Boxed", false},
      {"a paragraph mark in the text box", kDomainTextbox, "Boxed words", 5, 0, "|", "T Boxed| words", false},
      {"typing before the comment reference", kDomainMain, "First", 0, 0, "Zed ", nullptr, true},
      {"deleting before the anchor", kDomainMain, "Second para", 0, 7, "", nullptr, false},
  };
  return cases;
}

std::u16string StoryUnits(const std::string& text) {
  std::u16string units;
  for (char c : text) units.push_back(c == '|' ? u'\r' : static_cast<char16_t>(c));
  return units;
}

std::string StoryLetters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

struct StoryDocument : OpenedDocument {
  explicit StoryDocument(const std::string& path = Fixture()) : OpenedDocument(path) { opened = Open(); }

  std::map<DomainType, std::string> Texts() {
    std::map<DomainType, std::string> texts;
    for (DomainType story : kStories) texts[story] = test::StoryText(model, story);
    return texts;
  }

  Boundaries Entries() {
    Boundaries out;
    for (DomainType story : kStories) {
      const DRangePlex* plex = model.GetEntryRanges(story);
      if (plex == nullptr || plex->GetCount() == 0) continue;
      for (uint32_t i = 0; i <= plex->GetCount(); ++i) out[story].push_back(plex->Cp(i));
    }
    return out;
  }

  // Replaces [start, start + removed) of story by text: through SetText at a caret when typed,
  // else through EditText in a change of its own.
  BrmResult Edit(DomainType story, unsigned start, unsigned removed, const std::string& text, bool typed) {
    const std::u16string units = StoryUnits(text);
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.SetDataDomain(story);
    if (rc != NO_ERROR) return rc;
    if (typed) {
      const DSelection caret{start, start};
      rc = model.GetSelectionChanger()->SetSelection(story, 1, &caret, kSelectionSourceModel, kNoLimit, kNoLimit);
      return rc == NO_ERROR ? model.SetText(&string, 0) : rc;
    }
    const uint32_t base = model.GetDomainManager()->StoryStart(story);
    DSelection storyRange{start, start + removed};
    DSelection document{base + start, base + start + removed};
    rc = model.StartLinkedChange(kChangeText, true);
    if (rc == NO_ERROR) rc = model.EditText(&document, &storyRange, &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }

  BrmResult opened = NO_ERROR;
};

// What an edit of the case makes of the original texts and entries: the story's text replaced, its
// boundaries past the edit moved by the change of length, and so the sections' boundaries past it in
// document positions (the last section ends after every story).
struct Expected {
  std::map<DomainType, std::string> texts;
  Boundaries entries;
  unsigned start = 0;
};

void Shift(std::vector<uint32_t>* boundaries, unsigned start, unsigned removed, int32_t delta) {
  for (uint32_t& cp : *boundaries)
    if (cp > start + (removed > 0 ? removed - 1 : 0)) cp += static_cast<uint32_t>(delta);
}

Expected Expect(const StoryCase& c, StoryDocument& original) {
  Expected e{original.Texts(), original.Entries(), 0};
  std::string& story = e.texts[c.story];
  const size_t near = story.find(c.near);
  EXPECT_NE(near, std::string::npos) << c.near;
  e.start = static_cast<unsigned>(near) + c.offset;
  story.replace(e.start, c.removed, c.text);
  const auto delta = static_cast<int32_t>(std::string(c.text).size()) - static_cast<int32_t>(c.removed);
  const unsigned documentStart = original.model.GetDomainManager()->StoryStart(c.story) + e.start;
  if (c.story != kDomainMain && e.entries.count(c.story) != 0) Shift(&e.entries[c.story], e.start, c.removed, delta);
  if (e.entries.count(kDomainMain) != 0) Shift(&e.entries[kDomainMain], documentStart, c.removed, delta);
  return e;
}

TEST(WordModelStoryEdit, EditsMoveTheirStoryAloneAndUndoAndRedoExactly) {
  StoryDocument original;
  ASSERT_EQ(original.opened, NO_ERROR);
  const auto texts = original.Texts();
  const Boundaries entries = original.Entries();
  ASSERT_EQ(entries.count(kDomainHeader), 1u);
  ASSERT_EQ(entries.count(kDomainComment), 1u);
  ASSERT_EQ(entries.count(kDomainTextbox), 1u);
  ASSERT_EQ(entries.count(kDomainMain), 1u);
  for (const StoryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    StoryDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    const Expected e = Expect(c, original);
    ASSERT_EQ(doc.Edit(c.story, e.start, c.removed, c.text, c.typed), NO_ERROR);
    EXPECT_EQ(doc.Texts(), e.texts);
    EXPECT_EQ(doc.Entries(), e.entries);
    doc.Check("edited");
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.Texts(), texts);
    EXPECT_EQ(doc.Entries(), entries);
    doc.Check("undone");
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.Texts(), e.texts);
    EXPECT_EQ(doc.Entries(), e.entries);
    doc.Check("redone");
  }
}

// Each case's edited, undone and redone document saved as a copy: antiword reads the main text and
// the text box as the case leaves them, the model reopens the copy with every story and entry, and
// LibreOffice shows the edited header, footer, comment or text box.
TEST(WordModelStoryEdit, SavedCopiesReadAsEditedUndoneAndRedone) {
  StoryDocument original;
  ASSERT_EQ(original.opened, NO_ERROR);
  const auto texts = original.Texts();
  const Boundaries entries = original.Entries();
  // A folder of fixed name, so that the oracles' answers are kept for the next run over the same copies.
  const std::string out = std::string(OFFICINA_BINARY_DIR) + "/test-tmp/story-edits";
  ::mkdir((std::string(OFFICINA_BINARY_DIR) + "/test-tmp").c_str(), 0700);
  ::mkdir(out.c_str(), 0700);
  struct Saved {
    std::string path;
    Expected expected;
    const StoryCase* c;
  };
  std::vector<Saved> saved;
  for (const StoryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    StoryDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    const Expected e = Expect(c, original);
    auto save = [&](const Expected& expected) {
      const std::string path = out + "/story" + std::to_string(saved.size()) + ".doc";
      VFile copy;
      ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
      saved.push_back({path, expected, &c});
    };
    ASSERT_EQ(doc.Edit(c.story, e.start, c.removed, c.text, c.typed), NO_ERROR);
    save(e);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    save(Expected{texts, entries, 0});
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    save(e);
  }
  std::vector<std::string> files;
  for (const Saved& s : saved) files.push_back(s.path);
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.path + " of " + s.c->name);
    auto found = antiword.find(s.path);
    ASSERT_NE(found, antiword.end());
    EXPECT_EQ(found->second, StoryLetters(s.expected.texts.at(kDomainMain)) + StoryLetters(s.expected.texts.at(kDomainTextbox)));
    StoryDocument reopened(s.path);
    ASSERT_EQ(reopened.opened, NO_ERROR);
    EXPECT_EQ(reopened.Texts(), s.expected.texts);
    EXPECT_EQ(reopened.Entries(), s.expected.entries);
    reopened.Check("reopened");
  }
  // LibreOffice reads the header, footer, comment and text box of each edited copy: the case's entry
  // as edited, every other as it was.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> edited;
  for (size_t i = 0; i < saved.size(); i += 3) edited.push_back(saved[i].path);
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py", edited, &answer),
            0)
      << answer;
  std::map<std::string, std::vector<std::string>> lines = LinesByFile(answer);
  const std::vector<std::string> asStored = {"H Head line", "H Foot line", "C Remark here", "T Boxed words"};
  for (size_t i = 0; i < saved.size(); i += 3) {
    const StoryCase& c = *saved[i].c;
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = asStored;
    if (c.shows != nullptr) {
      for (std::string& entry : expected)
        if (entry.find(c.near) != std::string::npos) entry = c.shows;
    }
    EXPECT_EQ(lines[saved[i].path], expected);
  }
}

}  // namespace
}  // namespace lettrino::test
