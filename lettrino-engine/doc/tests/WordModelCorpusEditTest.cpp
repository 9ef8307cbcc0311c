// Text edits of the binary word model on corpus documents that hold what each
// edit crosses: a paragraph mark typed into a merged table's cell, deletions
// inside a paragraph, across paragraphs (also from a nested cell into another
// nested table's paragraph), across cells, of whole rows and a
// whole table with vertical merges, of a note's or a comment's reference (its
// text goes in the same undo step), of a text box's anchor (also of a picture
// frame's that carries a text box story) and of a section
// break between sections with headers. Each is checked after the edit, after
// undo and after redo (the model's checks, the story counts, every story's
// text), then saved as three copies (edited, undone, redone): the model reopens
// each, antiword reads each main text, and LibreOffice's digest reads the
// undone copy as the original and the redone copy as the edited one, and reads
// every story of the edited copy as the model does, where it reads the original
// so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/ChangeHistory.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "lettrino-engine/tests/support/StoryEdit.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

const DomainType kCorpusEditStories[] = {
    kDomainMain,    kDomainFootnote, kDomainHeader,       kDomainComment,
    kDomainEndnote, kDomainTextbox,  kDomainHeaderTextbox};

enum class CorpusEditAction { kEditText, kDeleteRows, kDeleteTable };

struct CorpusEditDocument : OpenedDocument {
  explicit CorpusEditDocument(const std::string &path) : OpenedDocument(path) {
    opened = Open();
  }

  std::map<DomainType, std::string> Texts() {
    std::map<DomainType, std::string> texts;
    for (DomainType story : kCorpusEditStories)
      texts[story] = lettrino::test::StoryText(model, story);
    return texts;
  }

  // The first main-story character anchoring a text box, alone or in a group.
  unsigned FirstTextboxAnchor() {
    const unsigned end = static_cast<unsigned>(MainText().size());
    for (unsigned cp = 0; cp < end; ++cp) {
      IDataProvider::DShapeType shape = IDataProvider::kShapeOther;
      if (model.GetShapeInformation(kDomainMain, cp, &shape) == NO_ERROR &&
          (shape == IDataProvider::kShapeTextbox ||
           shape == IDataProvider::kShapeGroupWithTextbox))
        return cp;
    }
    ADD_FAILURE() << "no text box anchor";
    return 0;
  }

  // The main story's range [start, end) replaced by text (| for a paragraph
  // mark) in a change of its own.
  BrmResult Edit(unsigned start, unsigned end, const std::string &text) {
    std::u16string units;
    for (char c : text)
      units.push_back(c == '|' ? u'\r' : static_cast<char16_t>(c));
    VString string;
    string.SetString(reinterpret_cast<const unsigned short *>(units.data()),
                     static_cast<unsigned>(units.size()),
                     VString::kEncodingUTF16LE);
    return ReplaceInStory(&model, kDomainMain, start, end, &string);
  }

  // Rows or the table at the main-story selection [start, end) deleted through
  // the model's commands.
  BrmResult DeleteTablePart(unsigned start, unsigned end, bool table) {
    const DSelection selection{start, end};
    BrmResult rc = model.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR)
      rc = model.SetSelectionInternal(1, &selection, false);
    if (rc != NO_ERROR)
      return rc;
    return table ? model.DeleteTable() : model.DeleteRows();
  }

  BrmResult opened = NO_ERROR;
};

struct CorpusEditCase {
  const char *name;
  const char *file; // below the corpus's document/ folder
  // Where the edit goes in the main story: [start, end).
  std::function<void(CorpusEditDocument &, unsigned *, unsigned *)> place;
  CorpusEditAction action;
  const char *text; // what EditText puts there (| for a paragraph mark)
  // The story that must lose text with the edit besides the main story
  // (kDomainMain: none).
  DomainType follows;
};

// A place by a text of the main story: offset characters after its start,
// removed characters long.
std::function<void(CorpusEditDocument &, unsigned *, unsigned *)>
CorpusEditNear(const char *text, unsigned offset, unsigned removed) {
  return [=](CorpusEditDocument &doc, unsigned *start, unsigned *end) {
    const size_t at = doc.MainText().find(text);
    ASSERT_NE(at, std::string::npos) << text;
    *start = static_cast<unsigned>(at) + offset;
    *end = *start + removed;
  };
}

std::function<void(CorpusEditDocument &, unsigned *, unsigned *)>
CorpusEditAt(unsigned start, unsigned end) {
  return [=](CorpusEditDocument &, unsigned *s, unsigned *e) {
    *s = start;
    *e = end;
  };
}

const std::vector<CorpusEditCase> &CorpusEditCases() {
  static const std::vector<CorpusEditCase> cases = {
      {"paragraph marks typed into a merged table's cell", "table-merges.doc",
       CorpusEditNear("C#D", 1, 0), CorpusEditAction::kEditText, "x|y|",
       kDomainMain},
      {"deletion inside a paragraph", "Bug49919.doc",
       CorpusEditNear("Paragraph normal", 9, 7), CorpusEditAction::kEditText,
       "", kDomainMain},
      {"deletion across paragraphs", "Bug49919.doc",
       CorpusEditNear("normal||Paragraph with", 3, 18),
       CorpusEditAction::kEditText, "", kDomainMain},
      {"deletion across cells", "Bug49919.doc",
       CorpusEditNear("Bordered cell#Double", 9, 10),
       CorpusEditAction::kEditText, "", kDomainMain},
      {"rows across a vertical merge", "table-merges.doc",
       CorpusEditNear("C#D", 0, 8), CorpusEditAction::kDeleteRows, "",
       kDomainMain},
      {"a table with vertical merges", "table-merges.doc",
       CorpusEditNear("A#B", 0, 0), CorpusEditAction::kDeleteTable, "",
       kDomainMain},
      {"a footnote's reference with its text", "footnote.doc",
       CorpusEditAt(10, 11), CorpusEditAction::kEditText, "", kDomainFootnote},
      {"an endnote's reference with its text", "endingnote.doc",
       CorpusEditNear("text^", 4, 1), CorpusEditAction::kEditText, "",
       kDomainEndnote},
      {"a comment's reference with its text", "footnote.doc",
       CorpusEditAt(0, 1), CorpusEditAction::kEditText, "", kDomainComment},
      {"a text box's anchor with its text",
       "ca.kwsymphony.www_education_School_Concert_Seat_Booking_Form_2011-12."
       "doc",
       [](CorpusEditDocument &doc, unsigned *start, unsigned *end) {
         *start = doc.FirstTextboxAnchor();
         *end = *start + 1;
       },
       CorpusEditAction::kEditText, "", kDomainTextbox},
      // The anchored shape is a picture frame whose id a text-box story
      // carries.
      {"a picture frame's anchor with its text", "Bug53380_1.doc",
       CorpusEditAt(3, 4), CorpusEditAction::kEditText, "", kDomainTextbox},
      // From a nested cell's last paragraph over the nested row's end and a
      // paragraph of the outer cell into a paragraph of the next nested table.
      {"deletion across paragraphs into a nested cell", "Bug51890.doc",
       CorpusEditAt(5096, 5101), CorpusEditAction::kEditText, "", kDomainMain},
      {"a section break between sections with headers", "Bug44431.doc",
       CorpusEditAt(218, 219), CorpusEditAction::kEditText, "", kDomainMain},
  };
  return cases;
}

// The model's reading of a document's digest stories: the displayed
// paragraphs of each, and what kept the model from reading it.
struct CorpusEditShown {
  std::vector<std::string> paragraphs;
  std::string problem;
};

std::map<std::string, CorpusEditShown> CorpusEditStoriesShown(
    DWordModelBase *model) {
  std::map<std::string, CorpusEditShown> shown;
  for (const auto &kind : kDigestStories) {
    CorpusEditShown &story = shown[kind.first];
    story.paragraphs =
        DisplayedParagraphs(model, kind.second, &story.problem);
    // A note or comment story's closing paragraph mark follows the last entry
    // and belongs to none.
    if (kind.second != kDomainMain && !story.paragraphs.empty() &&
        story.paragraphs.back().empty())
      story.paragraphs.pop_back();
  }
  return shown;
}

// The model's reading of a document beside the digest's, story by story: the
// stories that differ (a story the digest lacks has no paragraphs). The digest
// is left as it is: cases sharing an original share its digest.
std::vector<std::string> CorpusEditStoriesDiffering(
    const std::map<std::string, CorpusEditShown> &shown,
    const DocumentDigest &digest) {
  static const std::vector<std::string> kNone;
  std::vector<std::string> differing;
  for (const auto &kind : kDigestStories) {
    const CorpusEditShown &story = shown.at(kind.first);
    const auto theirs = digest.stories.find(kind.first);
    const std::string difference = StoryDifference(
        kind.first, story.paragraphs,
        theirs == digest.stories.end() ? kNone : theirs->second);
    if (!story.problem.empty() || !difference.empty())
      differing.push_back(kind.first + (": " + story.problem + difference));
  }
  return differing;
}

std::string CorpusEditDigestText(const DocumentDigest &digest) {
  std::string out;
  for (const auto &story : digest.stories) {
    out += story.first + ":";
    for (const std::string &paragraph : story.second)
      out += " [" + paragraph + "]";
    out += "\n";
  }
  return out;
}

struct CorpusEditSaved {
  std::string original, edited, undone, redone;
  std::map<DomainType, std::string> originalTexts, editedTexts;
  // The model's reading of the original and of the edited copy.
  std::map<std::string, CorpusEditShown> originalShown, editedShown;
};

TEST(WordModelCorpusEdit, EditsUndoRedoAndSaveAsTheOraclesRead) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty())
    GTEST_SKIP() << "the shared corpus is absent";
  // Copies go to a folder of a fixed name, so that the oracles' readings of
  // unchanged bytes are cached.
  const std::string out =
      officina::test::StableTempDir("word_corpus_edit_copies");
  std::vector<CorpusEditSaved> copies;
  for (size_t i = 0; i < CorpusEditCases().size(); ++i) {
    const CorpusEditCase &c = CorpusEditCases()[i];
    SCOPED_TRACE(c.name);
    CorpusEditSaved saved;
    saved.original = corpus + "/document/" + c.file;
    CorpusEditDocument doc(saved.original);
    ASSERT_EQ(doc.opened, NO_ERROR);
    saved.originalTexts = doc.Texts();
    saved.originalShown = CorpusEditStoriesShown(&doc.model);
    unsigned start = 0, end = 0;
    ASSERT_NO_FATAL_FAILURE(c.place(doc, &start, &end));
    const BrmResult rc =
        c.action == CorpusEditAction::kEditText
            ? doc.Edit(start, end, c.text)
            : doc.DeleteTablePart(start, end,
                                  c.action == CorpusEditAction::kDeleteTable);
    ASSERT_EQ(rc, NO_ERROR) << start << "-" << end;
    doc.Check("edited");
    saved.editedTexts = doc.Texts();
    if (c.action == CorpusEditAction::kEditText) {
      // Cells are emptied: the cell and row marks of the range stay.
      std::string marks;
      for (char ch :
           saved.originalTexts[kDomainMain].substr(start, end - start))
        if (ch == '#')
          marks += ch;
      std::string expected = saved.originalTexts[kDomainMain];
      expected.replace(start, end - start, c.text + marks);
      EXPECT_EQ(saved.editedTexts[kDomainMain], expected);
    } else {
      EXPECT_LT(saved.editedTexts[kDomainMain].size(),
                saved.originalTexts[kDomainMain].size());
    }
    if (c.follows != kDomainMain)
      EXPECT_LT(saved.editedTexts[c.follows].size(),
                saved.originalTexts[c.follows].size())
          << "story " << c.follows;
    auto save = [&](const char *what, std::string *path) {
      *path = out + "/case" + std::to_string(i) + "_" + what + ".doc";
      ASSERT_EQ(SaveCopy(doc.model, *path), NO_ERROR) << what;
    };
    save("edited", &saved.edited);
    // Saving drops an emptied note story's closing mark in a change of its own:
    // what the copies hold is the state after it, and undo goes back over both
    // changes (the document was opened fresh: its whole history).
    saved.editedTexts = doc.Texts();
    ASSERT_EQ(UndoAll(&doc.model), NO_ERROR);
    EXPECT_EQ(doc.Texts(), saved.originalTexts);
    doc.Check("undone");
    save("undone", &saved.undone);
    ASSERT_EQ(RedoAll(&doc.model), NO_ERROR);
    EXPECT_EQ(doc.Texts()[kDomainMain], saved.editedTexts[kDomainMain]);
    doc.Check("redone");
    save("redone", &saved.redone);
    copies.push_back(saved);
  }
  // The model reopens every copy with the texts it saved.
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(CorpusEditCases()[i].name);
    for (const auto *path :
         {&copies[i].edited, &copies[i].undone, &copies[i].redone}) {
      CorpusEditDocument reopened(*path);
      ASSERT_EQ(reopened.opened, NO_ERROR) << *path;
      reopened.Check("reopened " + *path);
      EXPECT_EQ(reopened.MainText(), (path == &copies[i].undone
                                          ? copies[i].originalTexts
                                          : copies[i].editedTexts)[kDomainMain])
          << *path;
      if (path == &copies[i].edited)
        copies[i].editedShown = CorpusEditStoriesShown(&reopened.model);
    }
  }
  // antiword: the undone copy reads as the original, the redone one as the
  // edited one. Each file goes to the oracles once (cases share originals);
  // read[path] is its place in the oracles' list.
  std::vector<std::string> files;
  std::map<std::string, size_t> read;
  for (const CorpusEditSaved &c : copies)
    for (const std::string &path : {c.original, c.edited, c.undone, c.redone})
      if (read.emplace(path, files.size()).second)
        files.push_back(path);
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(CorpusEditCases()[i].name);
    const CorpusEditSaved &c = copies[i];
    if (antiword.count(c.original) == 0) {
      std::printf("antiword refuses %s: its copies are not read\n",
                  c.original.c_str());
      continue;
    }
    ASSERT_EQ(antiword.count(c.edited), 1u);
    EXPECT_EQ(antiword.at(c.undone), antiword.at(c.original));
    EXPECT_EQ(antiword.at(c.redone), antiword.at(c.edited));
  }
  if (!officina::test::LibreOfficeAvailable())
    GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string output;
  ASSERT_EQ(0,
            officina::test::RunPythonCached(
                officina::test::SourceDir() + "/testsupport/lo_word_digest.py",
                files, &output));
  std::vector<DocumentDigest> digests = SplitDigest(output);
  ASSERT_EQ(digests.size(), files.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(CorpusEditCases()[i].name);
    const CorpusEditSaved &c = copies[i];
    const DocumentDigest &original = digests[read.at(c.original)];
    const DocumentDigest &edited = digests[read.at(c.edited)];
    ASSERT_TRUE(original.converted && edited.converted);
    EXPECT_EQ(CorpusEditDigestText(digests[read.at(c.undone)]),
              CorpusEditDigestText(original))
        << "undone";
    EXPECT_EQ(CorpusEditDigestText(digests[read.at(c.redone)]),
              CorpusEditDigestText(edited))
        << "redone";
    const std::vector<std::string> differedBefore =
        CorpusEditStoriesDiffering(c.originalShown, original);
    // A story the model reads otherwise than LibreOffice in the original is
    // left out.
    auto named = [](const std::string &story, const std::string &entry) {
      return entry.rfind(story + ":", 0) == 0;
    };
    for (const std::string &story :
         CorpusEditStoriesDiffering(c.editedShown, edited)) {
      const std::string name = story.substr(0, story.find(':'));
      const bool known = std::any_of(
          differedBefore.begin(), differedBefore.end(),
          [&](const std::string &entry) { return named(name, entry); });
      EXPECT_TRUE(known) << "LibreOffice reads the edited copy's " << story;
    }
  }
}

} // namespace
} // namespace lettrino::test
