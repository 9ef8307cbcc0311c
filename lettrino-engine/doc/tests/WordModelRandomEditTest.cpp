// Seeded random histories of text edits over edit_every_story.doc (made by
// fixtures/make_every_story_doc.py: header and footer, comment, footnote, endnote, link field,
// bookmark, a table and a text box): typing and paragraph marks in every story, deletions inside a
// story and across paragraphs, cells, note references, the field and the text box's anchor, whole
// rows and tables, tab navigation in the table. After each edit the model's own check passes and
// the stories add up; undo all gives back the original's queries (texts, runs, paragraphs, table
// rows, notes, fields, bookmarks), redo all the edited ones. Copies saved at both ends of each
// history read in LibreOffice as the original and as the edited copy (one office for every copy).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/tests/support/ChangeHistory.h"
#include "lettrino-engine/tests/support/StoryEdit.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

const DomainType kRandomEditStories[] = {kDomainMain,    kDomainFootnote, kDomainHeader,      kDomainComment,
                                         kDomainEndnote, kDomainTextbox,  kDomainHeaderTextbox};
constexpr unsigned kRandomEditSeeds = 3;
constexpr int kRandomEditSteps = 20;
constexpr unsigned short kRandomEditFieldBegin = 0x13;
constexpr unsigned short kRandomEditNoteReference = 0x02;

std::string EveryStoryFixture() {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edit_every_story.doc";
}

// Copies go to a folder of a fixed name, so that LibreOffice's reading of unchanged bytes is cached.
std::string RandomEditCopies() {
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_random_edit_copies";
  ::mkdir(out.c_str(), 0700);
  return out;
}

// What the model's queries answer: every story's text, character runs and paragraphs, the rows of
// the main story's tables, the note and comment ranges of the references, the fields and the bookmarks.
std::string RandomEditQueries(DWordModel& model) {
  std::ostringstream out;
  for (DomainType story : kRandomEditStories) {
    const std::string text = StoryText(model, story);
    out << "story " << story << " " << text << "\n";
    const auto last = static_cast<unsigned>(text.size());
    for (unsigned cp = 0; cp < last;) {
      unsigned start = 0, end = 0;
      wdSmallCHP chp;
      const BrmResult rc = model.GetCharacterFormat(story, cp, &start, &end, &chp);
      out << " c" << start << "-" << end << ":" << rc << "/" << chp.flags << "/" << chp.hps;
      if (rc != NO_ERROR || end <= cp) break;
      cp = end;
    }
    for (unsigned cp = 0; cp < last;) {
      unsigned start = 0, end = 0;
      wdSmallPAP pap;
      const BrmResult rc = model.GetParagraphFormat(story, cp, &start, &end, &pap);
      out << " p" << start << "-" << end << ":" << rc << "/" << int(pap.jc) << "/" << pap.itap;
      if (rc == NO_ERROR && pap.itap > 0) {
        unsigned rowStart = 0, rowEnd = 0;
        out << "/row" << model.GetRowFormat(story, cp, 1, &rowStart, &rowEnd, nullptr) << ":" << rowStart << "-"
            << rowEnd;
      }
      if (rc != NO_ERROR || end <= cp) break;
      cp = end;
    }
    out << "\n";
    if (story != kDomainMain) continue;
    VString chars;
    if (last > 0) EXPECT_EQ(model.GetText(story, 0, last, &chars), NO_ERROR);
    for (unsigned cp = 0; cp < chars.GetNumChars(); ++cp) {
      const unsigned c = chars.GetUCharAt(cp);
      if (c == kRandomEditNoteReference) {
        unsigned a = 0, b = 0, e = 0, f = 0, g = 0, h = 0;
        const BrmResult foot = model.GetFootnoteRange(story, cp, &a, &b);
        const BrmResult end = model.GetEndnoteRange(story, cp, &e, &f);
        const BrmResult note = model.GetAnnotationRange(story, cp, &g, &h);
        out << " ref" << cp << ":" << foot << "/" << a << "-" << b << ":" << end << "/" << e << "-" << f << ":"
            << note << "/" << g << "-" << h;
      } else if (c == kRandomEditFieldBegin) {
        DFieldInfo field;
        const BrmResult rc = model.GetFieldInformation(story, cp, &field);
        out << " field" << cp << ":" << rc << "/" << field.GetType() << "/" << field.positions[0] << ","
            << field.positions[1] << "," << field.positions[2] << "," << field.positions[3];
      }
    }
    out << "\n";
  }
  unsigned bookmarks = 0;
  out << "bookmarks " << model.GetNumBookmarks(&bookmarks) << "/" << bookmarks;
  for (unsigned i = 0; i < bookmarks; ++i) {
    DomainType story = kDomainNone;
    unsigned start = 0, end = 0;
    out << " " << model.GetBookmarkRange(i, &story, &start, &end) << ":" << story << "/" << start << "-" << end;
  }
  out << "\n";
  return out.str();
}

struct RandomEditDocument : OpenedDocument {
  RandomEditDocument() : OpenedDocument(EveryStoryFixture()) { opened = Open(); }

  unsigned StoryLength(DomainType story) {
    unsigned end = 0;
    EXPECT_EQ(model.GetDomainRange(story, nullptr, &end), NO_ERROR);
    return end;
  }

  // The story's range replaced by text (| a paragraph mark) in a linked change of its own.
  BrmResult Replace(DomainType story, unsigned start, unsigned end, const std::string& text) {
    std::u16string units;
    for (char c : text) units.push_back(c == '|' ? u'\r' : static_cast<char16_t>(c));
    const WideText string(units);
    return ReplaceInStory(&model, story, start, end, units.empty() ? nullptr : &string);
  }

  // The first position of the main story inside a table, or none.
  bool TablePosition(unsigned* cp) {
    const unsigned last = StoryLength(kDomainMain);
    for (unsigned at = 0; at < last;) {
      unsigned start = 0, end = 0;
      wdSmallPAP pap;
      if (model.GetParagraphFormat(kDomainMain, at, &start, &end, &pap) != NO_ERROR || end <= at) return false;
      if (pap.itap > 0) {
        *cp = at;
        return true;
      }
      at = end;
    }
    return false;
  }

  BrmResult Caret(DomainType story, unsigned cp) {
    const DSelection caret{cp, cp};
    return model.GetSelectionChanger()->SetSelection(story, 1, &caret, kSelectionSourceModel, kNoLimit, kNoLimit);
  }

  static DomainType RandomStory(std::mt19937& random) {
    return kRandomEditStories[random() % (sizeof kRandomEditStories / sizeof kRandomEditStories[0])];
  }

  // One random edit; *what says which.
  BrmResult RandomEdit(std::mt19937& random, std::string* what) {
    const char* const typed[] = {"ab", "x|y", "word ", "|"};
    unsigned table = 0;
    const bool inTable = TablePosition(&table);
    switch (random() % 7) {
      case 0:
      case 1: {
        const DomainType story = RandomStory(random);
        const unsigned length = StoryLength(story);
        if (length < 2) return NO_ERROR;
        const unsigned at = random() % (length - 1);
        const char* text = typed[random() % 4];
        *what = "typed " + std::string(text) + " in story " + std::to_string(story) + " at " + std::to_string(at);
        return Replace(story, at, at, text);
      }
      case 2: {
        // Inside a paragraph of any story, or in the main text across whatever the range holds.
        const DomainType story = RandomStory(random);
        const std::string text = StoryText(story);
        if (text.size() < 3) return NO_ERROR;
        const auto start = static_cast<unsigned>(random() % (text.size() - 2));
        auto end = static_cast<unsigned>(std::min<size_t>(text.size() - 1, start + 1 + random() % 40));
        if (story != kDomainMain) end = std::min<unsigned>(end, static_cast<unsigned>(text.find('|', start)));
        if (end <= start) return NO_ERROR;
        *what = "deleted " + std::to_string(start) + "-" + std::to_string(end) + " of story " + std::to_string(story);
        return Replace(story, start, end, "");
      }
      case 3: {
        // Around a character of the main text that is more than text: a note or comment reference, a
        // field mark, the text box's anchor, a cell mark.
        const std::string text = MainText();
        VString chars;
        BrmResult rc = model.GetText(kDomainMain, 0, static_cast<unsigned>(text.size()), &chars);
        if (rc != NO_ERROR) return rc;
        std::vector<unsigned> special;
        for (unsigned cp = 0; cp < chars.GetNumChars(); ++cp) {
          const unsigned c = chars.GetUCharAt(cp);
          if (c < 0x20 && c != 0x0D) special.push_back(cp);
        }
        if (special.empty()) return NO_ERROR;
        const unsigned at = special[random() % special.size()];
        const unsigned start = at > 2 ? at - 2 : 0;
        const unsigned end = std::min<unsigned>(static_cast<unsigned>(text.size()) - 1, at + 1 + random() % 3);
        *what = "deleted " + std::to_string(start) + "-" + std::to_string(end) + " around character " +
                std::to_string(chars.GetUCharAt(at));
        return end > start ? Replace(kDomainMain, start, end, "") : NO_ERROR;
      }
      case 4: {
        if (!inTable) return NO_ERROR;
        *what = "tab in the table";
        BrmResult rc = Caret(kDomainMain, table + random() % 3);
        const Utf16 tab("\t");
        return rc == NO_ERROR ? model.SetText(&tab, random() % 2 == 0 ? 0x20 : 0x40) : rc;
      }
      case 5: {
        if (!inTable) return NO_ERROR;
        const bool whole = random() % 3 == 0;
        *what = whole ? "table deleted" : "row deleted";
        BrmResult rc = Caret(kDomainMain, table + random() % 3);
        if (rc != NO_ERROR) return rc;
        return whole ? model.DeleteTable() : model.DeleteRows();
      }
      default: {
        // Keystrokes at a caret: two letters, then a backspace or a forward delete.
        const DomainType story = RandomStory(random);
        const unsigned length = StoryLength(story);
        if (length < 2) return NO_ERROR;
        const unsigned at = random() % (length - 1);
        const unsigned direction = random() % 2 == 0 ? 0x2 : 0x1;
        *what = "keys in story " + std::to_string(story) + " at " + std::to_string(at) +
                (direction == 0x2 ? " and a backspace" : " and a delete");
        BrmResult rc = Caret(story, at);
        for (const char* key : {"k", "q"}) {
          const Utf16 letter(key);
          if (rc == NO_ERROR) rc = model.SetText(&letter, 0);
        }
        if (rc == NO_ERROR) rc = model.SetText(nullptr, direction);
        return rc;
      }
    }
  }

  BrmResult opened = NO_ERROR;
};

BrmResult RandomEditCopyTo(DWordModel& model, const std::string& path) {
  VFile file;
  BrmResult rc = file.Init(path.c_str());
  return rc == NO_ERROR ? model.CopyFileAs(&file) : rc;
}

TEST(WordModelRandomEdits, UndoAllAndRedoAllGiveBackBothEndsInTheModelAndInLibreOffice) {
  const std::string out = RandomEditCopies();
  std::string original;
  std::vector<std::string> copies;
  for (unsigned seed = 1; seed <= kRandomEditSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    RandomEditDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    original = RandomEditQueries(doc.model);
    DWordState* state = nullptr;
    ASSERT_EQ(doc.model.GetWordStatePointer(&state), NO_ERROR);
    std::string history;
    for (int step = 0; step < kRandomEditSteps; ++step) {
      std::string what;
      const std::string before = RandomEditQueries(doc.model);
      const BrmResult rc = doc.RandomEdit(random, &what);
      history += (what.empty() ? std::string("nothing") : what) + (rc == wdmErrBadTableDefinition ? " (refused)" : "") + "; ";
      SCOPED_TRACE(history);
      doc.Check("after an edit");
      // A removal that would cut a table's row where it leaves the table is refused, changing nothing.
      if (rc == wdmErrBadTableDefinition) {
        EXPECT_EQ(RandomEditQueries(doc.model), before);
        continue;
      }
      ASSERT_EQ(rc, NO_ERROR);
    }
    SCOPED_TRACE(history);
    std::printf("seed %u: %s\n", seed, history.c_str());
    const std::string stem = out + "/seed" + std::to_string(seed);
    // Saving drops a note story's closing mark once no reference is left: the edited state is read after.
    ASSERT_EQ(RandomEditCopyTo(doc.model, stem + "_edited.doc"), NO_ERROR);
    doc.Check("saved");
    const std::string edited = RandomEditQueries(doc.model);
    ASSERT_EQ(UndoAll(&doc.model), NO_ERROR);
    doc.Check("undone");
    EXPECT_EQ(RandomEditQueries(doc.model), original);
    ASSERT_EQ(RandomEditCopyTo(doc.model, stem + "_undone.doc"), NO_ERROR);
    ASSERT_EQ(RedoAll(&doc.model), NO_ERROR);
    doc.Check("redone");
    EXPECT_EQ(RandomEditQueries(doc.model), edited);
    ASSERT_EQ(RandomEditCopyTo(doc.model, stem + "_redone.doc"), NO_ERROR);
    EXPECT_GT(state->GetChangeCount(), 0u);
    copies.insert(copies.end(), {stem + "_edited.doc", stem + "_undone.doc", stem + "_redone.doc"});
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> args{"--all", EveryStoryFixture()};
  args.insert(args.end(), copies.begin(), copies.end());
  std::string readings;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py",
                                               args, &readings));
  const auto byFile = LinesByFile(readings);
  ASSERT_EQ(byFile.count(EveryStoryFixture()), 1u);
  const std::vector<std::string>& fixture = byFile.at(EveryStoryFixture());
  ASSERT_FALSE(fixture.empty());
  EXPECT_EQ(fixture[0], "H Head line");
  for (size_t i = 0; i < copies.size(); i += 3) {
    SCOPED_TRACE(copies[i]);
    EXPECT_EQ(byFile.at(copies[i + 1]), fixture);
    EXPECT_EQ(byFile.at(copies[i + 2]), byFile.at(copies[i]));
  }
}

}  // namespace
}  // namespace lettrino::test
