// Cut, copy and paste of plain text on the binary word model: copies of fixture ranges
// (clipboard.doc and edits.doc, made by fixtures/make_edit_doc.py) compared with the clipboard
// file's bytes, pastes checked after the paste, undo and redo, several selections, the empty cases,
// a full disk, the files' privacy, a symbol character of a corpus document, and a paste from one
// document into another read by antiword.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "package/DVector.h"
#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"

namespace lettrino::test {
namespace {

// Main text of edits.doc, as StoryText shows it.
const std::string kEdits = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";

std::string ClipboardFixture(const char* name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// The clipboard files of one document, in its private working folder.
struct Clipboard {
  explicit Clipboard(const std::string& folder) : folder(folder) {}

  // The name depends on the index alone, so a second Copy aims at the same clip0.txt as the first.
  // Tests use this to copy over an existing file and over a link.
  std::string Path(unsigned i) const { return folder + "/clip" + std::to_string(i) + ".txt"; }

  // One request per format, file i for the i-th.
  BrmResult Copy(IModel& model, const std::vector<uint32_t>& formats, bool cut = false) {
    // Drops the file objects of the previous call. Their paths stay on disk, so Read still finds
    // what an earlier Copy wrote until a new one replaces it.
    files.clear();
    DVector<CoreClipboard> requests;
    for (size_t i = 0; i < formats.size(); ++i) {
      files.push_back(std::make_unique<VFile>());
      files[i]->Init(Path(static_cast<unsigned>(i)).c_str());
      // The request holds a bare pointer; the VFile belongs to files. Each one is allocated
      // separately, so its address stays the same when the vector grows on the next round, and it
      // outlives the Copy or Cut call below.
      requests.AddItem(CoreClipboard{formats[i], files[i].get()});
    }
    return cut ? model.Cut(&requests) : model.Copy(&requests);
  }

  // Rebuilds UTF-16 units from the raw bytes, low byte first, so a file in the other byte order
  // would not compare equal. An empty file gives an empty string.
  std::u16string Read(unsigned i) const {
    const std::vector<uint8_t> bytes = doc_test::FileBytes(Path(i));
    std::u16string units;
    // Bytes 41 00 give 0x0041, 'A'. The shift binds tighter than the bitwise or, and the k + 1
    // bound keeps a lone last byte from being read as half of a pair.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) units.push_back(static_cast<char16_t>(bytes[k] | bytes[k + 1] << 8));
    if (bytes.size() % 2 != 0) units.push_back(u'!');  // never a whole unit
    return units;
  }

  // Writes units (little-endian) into a file of the folder and pastes it.
  BrmResult Paste(IModel& model, const std::u16string& units, uint32_t format = CoreClipboard::kPlainText) {
    // The bytes are split by hand instead of copying the string's memory, so the file is
    // little-endian on any host. No byte order mark is put in front, and empty units make an empty
    // file.
    std::vector<uint8_t> bytes;
    for (char16_t c : units) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The name differs from Path's, so pasting does not overwrite a copied file in the same
    // folder.
    const std::string path = folder + "/paste.txt";
    EXPECT_TRUE(officina::test::WriteFileBytes(path, bytes));
    VFile file;
    file.Init(path.c_str());
    const CoreClipboard request{format, &file};
    return model.Paste(&request);
  }

  std::string folder;
  // Owns the files that the requests of the latest Copy point to.
  std::vector<std::unique_ptr<VFile>> files;
};

// Hands the ranges over in the order given, without sorting. Tests list a later range first on
// purpose, to stand for selections made upwards.
BrmResult Select(DWordModel& model, std::vector<DSelection> selections) {
  return model.SetSelectionInternal(static_cast<unsigned>(selections.size()), selections.data(), false);
}

// Returns a copy, so the result does not depend on the model's own array after later edits. With
// no selection the count stays 0 and the vector is empty.
std::vector<DSelection> Selected(DWordModel& model) {
  unsigned count = 0;
  const DSelection* selections = nullptr;
  EXPECT_EQ(model.GetSelection(kDomainMain, &count, &selections), NO_ERROR);
  return std::vector<DSelection>(selections, selections + count);
}

// Selections are main-story positions with the end excluded: {0, 5} takes characters 0 to 4,
// "Alpha". A start above the end is a selection made backwards.
struct CopyCase {
  const char* name;
  std::vector<DSelection> selections;
  std::u16string expected;
};

// Copies of edits.doc's ranges: the clipboard file holds exactly these UTF-16LE units.
TEST(WordModelClipboard, CopiesWriteTheSelectedTextInDocumentOrder) {
  // Positions count every character of kEdits, marks included: "Gamma" is 19 to 23, its paragraph
  // mark 24, and the first cell starts at 25. A row ends with a cell mark and a row mark, hence
  // the two \r after B1 and after B2. The whole story is 45 characters.
  const CopyCase cases[] = {
      {"inside a paragraph", {{0, 5}}, u"Alpha"},
      {"made backwards", {{5, 0}}, u"Alpha"},
      {"across a paragraph mark", {{6, 14}}, u"one\rBeta"},
      {"cell and row marks become paragraph marks", {{25, 39}}, u"A1\rB1\r\rA2\rB2\r\r"},
      {"several selections in document order", {{0, 5}, {19, 24}}, u"AlphaGamma"},
      {"several selections made upwards", {{19, 24}, {0, 5}}, u"AlphaGamma"},
      {"the whole story", {{0, 45}}, u"Alpha one\rBeta two\rGamma\rA1\rB1\r\rA2\rB2\r\rOmega\r"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the fixture afresh, so no selection carries over from the case before.
    OpenedDocument doc(ClipboardFixture("edits.doc"));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    ASSERT_EQ(Select(doc.model, c.selections), NO_ERROR);
    Clipboard clipboard(doc.folder);
    ASSERT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
    EXPECT_EQ(clipboard.Read(0), c.expected);
    // Copying must leave the document's text as it was.
    EXPECT_EQ(doc.MainText(), kEdits);
  }
}

// Main text of clipboard.doc: a line break and a tab (shown as ?), a footnote reference (^).
const std::string kClipboardText = "Line?two|Tab?bed|Paged|Column|Ref^ end|C1#C2##Last|";

// clipboard.doc: line breaks, and page and column breaks typed into it, become paragraph marks, the
// tab stays, the footnote reference becomes an underscore.
TEST(WordModelClipboard, CopiesFilterMarksAndSpecialCharacters) {
  // The positions of the last case count the two breaks that the loop types in first. The fixture
  // alone has "Paged" at 17; with both breaks in place, 17 to 30 holds break, "Paged", paragraph
  // mark, break, "Column".
  const CopyCase cases[] = {
      {"a line break", {{0, 8}}, u"Line\rtwo"},
      {"a tab stays", {{9, 16}}, u"Tab\tbed"},
      {"a note reference", {{30, 38}}, u"Ref_ end"},
      {"a table", {{39, 46}}, u"C1\rC2\r\r"},
      {"page and column breaks typed in", {{17, 31}}, u"\rPaged\r\rColumn"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDocument doc(ClipboardFixture("clipboard.doc"));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    ASSERT_EQ(doc.MainText(), kClipboardText);
    // Only the case with typed breaks expects a leading \r, so this test picks it out. Another
    // case whose expected text starts with \r would also get the breaks typed in.
    if (c.expected[0] == u'\r') {
      // A page break before "Paged", a column break before "Column".
      for (const auto& typed : {std::pair<uint32_t, char16_t>{17, u'\f'}, {24, u'\x0e'}}) {
        VString text;
        ASSERT_EQ(text.SetString(reinterpret_cast<const unsigned short*>(&typed.second), 1, VString::kEncodingUTF16LE),
                  NO_ERROR);
        // The same position serves as document and story position because the main text comes
        // first in the document.
        DSelection document{typed.first, typed.first}, story{typed.first, typed.first};
        ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
        // EditText runs between the start and end of a linked change, so each typed break is a
        // change of its own.
        ASSERT_EQ(doc.model.StartLinkedChange(kChangeText, true), NO_ERROR);
        ASSERT_EQ(doc.model.EditText(&document, &story, &text, doc.model.GetDataChangeMessage(), 0), NO_ERROR);
        ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
      }
      // Confirms that both breaks landed where the selection expects them; each is shown as ?.
      ASSERT_EQ(doc.MainText(), "Line?two|Tab?bed|?Paged|?Column|Ref^ end|C1#C2##Last|");
    }
    ASSERT_EQ(Select(doc.model, c.selections), NO_ERROR);
    Clipboard clipboard(doc.folder);
    ASSERT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
    EXPECT_EQ(clipboard.Read(0), c.expected);
  }
}

// A symbol character of the document (stored as a special '(') is copied as an underscore.
TEST(WordModelClipboard, SymbolCharactersOfTheDocumentBecomeUnderscores) {
  const std::string corpus = officina::test::CorpusDir();
  const std::string path = corpus + "/document/53379.doc";
  if (corpus.empty() || access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "the shared corpus is absent";
  OpenedDocument doc(path);
  ASSERT_EQ(doc.Open(), NO_ERROR);
  // A fixed position in this one corpus document. The checks down to the '(' prove that a symbol
  // character really is there, so a different document stops the test here instead of failing
  // later for an unclear reason.
  constexpr uint32_t kSymbol = 2728;
  IDataProvider::DCharType type = IDataProvider::kCharOrdinary;
  ASSERT_EQ(doc.model.GetCharType(kDomainMain, kSymbol, &type, nullptr), NO_ERROR);
  ASSERT_EQ(type, IDataProvider::kCharSymbol);
  VString around;
  ASSERT_EQ(doc.model.GetText(kDomainMain, kSymbol - 1, 3, &around), NO_ERROR);
  ASSERT_EQ(around.GetUCharAt(1), u'(');
  // Takes the symbol with one neighbour on each side, three characters, so the underscore is
  // expected at index 1.
  ASSERT_EQ(Select(doc.model, {{kSymbol - 1, kSymbol + 2}}), NO_ERROR);
  Clipboard clipboard(doc.folder);
  ASSERT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
  const std::u16string copied = clipboard.Read(0);
  ASSERT_EQ(copied.size(), 3u);
  EXPECT_EQ(copied[1], u'_');
  for (unsigned i : {0u, 2u}) {
    const char16_t c = around.GetUCharAt(i);
    // Lower codes include marks and control characters, which copying may change, so such a
    // neighbour is not compared.
    if (c >= 0x2A) EXPECT_EQ(copied[i], c);
  }
}

// Checks the bytes themselves, since Read would hide how they are stored: "Al" must be exactly
// four bytes, with nothing in front and none of the 100 old bytes behind.
TEST(WordModelClipboard, CopyFileIsPrivateLittleEndianWithoutByteOrderMark) {
  OpenedDocument doc(ClipboardFixture("edits.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(Select(doc.model, {{0, 2}}), NO_ERROR);
  Clipboard clipboard(doc.folder);
  // A file left from before is emptied first; an unknown representation stays empty.
  ASSERT_TRUE(officina::test::WriteFileBytes(clipboard.Path(0), std::vector<uint8_t>(100, 'x')));
  ASSERT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText, 7}), NO_ERROR);
  EXPECT_EQ(doc_test::FileBytes(clipboard.Path(0)), (std::vector<uint8_t>{'A', 0, 'l', 0}));
  EXPECT_EQ(doc_test::ModeOf(clipboard.Path(0)), 0600u);
  EXPECT_EQ(doc_test::FileBytes(clipboard.Path(1)), std::vector<uint8_t>{});
  EXPECT_EQ(doc_test::ModeOf(clipboard.Path(1)), 0600u);
  // A folder others may enter is refused, and so is a link put in the file's place.
  const std::string open = officina::test::MakeTempDir();
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  Clipboard shared(open);
  EXPECT_EQ(shared.Copy(doc.model, {CoreClipboard::kPlainText}), vfileErrFileAccesDenied);
  // The refusal must come before a file is created, so the folder is still empty.
  EXPECT_EQ(officina::test::FilesIn(open), std::vector<std::string>{});
  const std::string elsewhere = open + "/target.txt";
  ASSERT_TRUE(officina::test::WriteFileBytes(elsewhere, {'k', 'e', 'e', 'p'}));
  // The document's own folder passed the earlier copy, so the link is the one thing changed here.
  // Writing through it would overwrite "keep" in the target.
  ASSERT_EQ(unlink(clipboard.Path(0).c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), clipboard.Path(0).c_str()), 0);
  EXPECT_NE(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
  EXPECT_EQ(doc_test::FileBytes(elsewhere), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST(WordModelClipboard, NothingSelectedCopiesAndCutsNothing) {
  OpenedDocument doc(ClipboardFixture("edits.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  Clipboard clipboard(doc.folder);
  // Taken before the first call and compared at the end: none of the calls between may log a
  // change, not even an empty one.
  const uint32_t change = doc.model.GetChangeLog()->GetCurrentChangeNumber();
  ASSERT_EQ(Select(doc.model, {{3, 3}}), NO_ERROR);
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}, true), NO_ERROR);
  // A different case from the caret at 3 above: now there is no selection at all, so the paste
  // below has no place to go.
  doc.model.GetSelectionManager()->ClearAll();
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}, true), NO_ERROR);
  EXPECT_EQ(clipboard.Paste(doc.model, u"never"), NO_ERROR);
  // Looks for the copy files only, because the helper's own paste.txt is in the folder by now.
  for (unsigned i = 0; i < 2; ++i) EXPECT_NE(access(clipboard.Path(i).c_str(), F_OK), 0) << "no file written";
  // An empty clipboard file pastes nothing.
  ASSERT_EQ(Select(doc.model, {{0, 5}}), NO_ERROR);
  EXPECT_EQ(clipboard.Paste(doc.model, u""), NO_ERROR);
  // A file of one zero unit is not empty, but the zero ends the text before its first character.
  // As with the empty file, the selected "Alpha" must not be deleted.
  EXPECT_EQ(clipboard.Paste(doc.model, std::u16string(1, u'\0')), NO_ERROR);
  EXPECT_EQ(doc.MainText(), kEdits);
  EXPECT_EQ(doc.model.GetChangeLog()->GetCurrentChangeNumber(), change);
}

// The caret is where the selection must collapse after the paste: the start of the replaced range
// plus the number of units pasted, so {25, 27} replaced by "Cell" gives 29.
struct PasteCase {
  const char* name;
  std::vector<DSelection> selections;
  std::u16string text;
  std::string expected;
  uint32_t caret;
};

// Makes 1200 units of repeating letters with a paragraph mark at 99, 199 and so on to 1199. The
// changing letters make a lost, repeated or swapped piece show up in the comparison.
std::u16string LongText() {
  std::u16string text;
  for (unsigned i = 0; i < 1200; ++i) text.push_back(i % 100 == 99 ? u'\r' : static_cast<char16_t>(u'a' + i % 26));
  return text;
}

// Writes copied or pasted units the way these tests show story text: a paragraph mark as |, and
// anything outside printable ASCII, such as a tab, as ?.
std::string Shown(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c == u'\r' ? '|' : c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  return out;
}

TEST(WordModelClipboard, PastesReplaceTheEarliestSelectionAsOneStep) {
  // The control characters are ten units and stay ten, so the caret goes from 5 to 15. That
  // literal is split after \x01 because the d would otherwise be read as part of the hex escape.
  // The text with a zero is given its length, 5, or the string would stop at the zero itself.
  const PasteCase cases[] = {
      {"at a caret", {{5, 5}}, u"XY", "AlphaXY one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 7},
      {"over a selection", {{0, 5}}, u"Zeta", "Zeta one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 4},
      {"over a paragraph mark", {{6, 14}}, u"X", "Alpha X two|Gamma|A1#B1##A2#B2##Omega|", 7},
      {"marks and control characters", {{5, 5}}, u"a\rb\nc\x01" u"d\ae\x0b",
       "Alphaa|b|c_d|e| one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 15},
      {"parentheses of a pasted text stay", {{5, 5}}, u"(x)", "Alpha(x) one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 8},
      {"a zero unit ends the text", {{5, 5}}, std::u16string(u"ab\0cd", 5),
       "Alphaab one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 7},
      {"several selections: the earliest only", {{19, 24}, {0, 5}}, u"Q",
       "Q one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 1},
      {"into a cell", {{25, 27}}, u"Cell", "Alpha one|Beta two|Gamma|Cell#B1##A2#B2##Omega|", 29},
      {"longer than one chunk", {{5, 5}}, LongText(),
       "Alpha" + Shown(LongText()) + " one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 1205},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDocument doc(ClipboardFixture("edits.doc"));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    ASSERT_EQ(Select(doc.model, c.selections), NO_ERROR);
    Clipboard clipboard(doc.folder);
    ASSERT_EQ(clipboard.Paste(doc.model, c.text), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    const std::vector<DSelection> after = Selected(doc.model);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].start, c.caret);
    EXPECT_EQ(after[0].end, c.caret);
    // Replacing a selection both deletes and inserts, yet a single Undo must bring back the whole
    // original text.
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kEdits) << "one undo step";
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
  }
}

TEST(WordModelClipboard, CutCopiesThenDeletesAsOneStep) {
  // Cut deletes every selected range, where paste replaces just the earliest. In the last case the
  // copy holds the final paragraph mark although the document keeps it, so copied and deleted text
  // differ by one character.
  const struct {
    const char* name;
    std::vector<DSelection> selections;
    std::u16string copied;
    std::string expected;
    uint32_t caret;
  } cases[] = {
      {"one selection", {{0, 6}}, u"Alpha ", "one|Beta two|Gamma|A1#B1##A2#B2##Omega|", 0},
      {"several selections", {{19, 24}, {0, 6}}, u"Alpha Gamma", "one|Beta two||A1#B1##A2#B2##Omega|", 0},
      {"the story's last mark stays", {{39, 45}}, u"Omega\r", "Alpha one|Beta two|Gamma|A1#B1##A2#B2##|", 39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDocument doc(ClipboardFixture("edits.doc"));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    ASSERT_EQ(Select(doc.model, c.selections), NO_ERROR);
    Clipboard clipboard(doc.folder);
    ASSERT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}, true), NO_ERROR);
    EXPECT_EQ(clipboard.Read(0), c.copied);
    EXPECT_EQ(doc.MainText(), c.expected);
    EXPECT_EQ(doc.model.VerifyData(), NO_ERROR);
    const std::vector<DSelection> after = Selected(doc.model);
    // Several ranges collapse to one caret at the start of the earliest, even when that range was
    // given last.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].start, c.caret);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kEdits) << "one undo step";
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
  }
}

TEST(WordModelClipboard, AFullDiskWhileCopyingIsReportedAndCutsNothing) {
  OpenedDocument doc(ClipboardFixture("edits.doc"));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  ASSERT_EQ(Select(doc.model, {{0, 5}}), NO_ERROR);
  Clipboard clipboard(doc.folder);
  // The failure stays set until it is cleared, so it hits both the copy and the cut. It must be
  // cleared below, or the last copy would fail too.
  file_replace_fail_at(kReplaceStepWrite, vfileErrOutOfStorageSpace);
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), wdmErrLowStorageCannotCopy);
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}, true), wdmErrLowStorageCannotCopy);
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  // The cut had to write its copy first; as that failed, the text must still be there.
  EXPECT_EQ(doc.MainText(), kEdits);
  EXPECT_EQ(clipboard.Copy(doc.model, {CoreClipboard::kPlainText}), NO_ERROR);
  EXPECT_EQ(clipboard.Read(0), u"Alpha");
}

// Text copied from clipboard.doc and pasted into edits.doc, saved as a copy: antiword and the model
// read the pasted text in place.
TEST(WordModelClipboard, TextCopiedFromOneDocumentPastesIntoAnother) {
  OpenedDocument source(ClipboardFixture("clipboard.doc"));
  ASSERT_EQ(source.Open(), NO_ERROR);
  const std::string sourceText = source.MainText();
  // Leaves out the source's final paragraph mark, so the pasted text ends in "Last" and runs
  // straight into "Beta two".
  ASSERT_EQ(Select(source.model, {{0, static_cast<uint32_t>(sourceText.size() - 1)}}), NO_ERROR);
  Clipboard clipboard(source.folder);
  ASSERT_EQ(clipboard.Copy(source.model, {CoreClipboard::kPlainText}), NO_ERROR);
  const std::u16string copied = clipboard.Read(0);

  OpenedDocument target(ClipboardFixture("edits.doc"));
  ASSERT_EQ(target.Open(), NO_ERROR);
  ASSERT_EQ(Select(target.model, {{10, 10}}), NO_ERROR);
  // A new file object on the same path: the target gets the text through the file's bytes alone.
  VFile file;
  ASSERT_EQ(file.Init(clipboard.Path(0).c_str()), NO_ERROR);
  const CoreClipboard request{CoreClipboard::kPlainText, &file};
  ASSERT_EQ(target.model.Paste(&request), NO_ERROR);
  const std::string expected = "Alpha one|" + Shown(copied) + "Beta two|Gamma|A1#B1##A2#B2##Omega|";
  EXPECT_EQ(target.MainText(), expected);

  // Saving and reopening shows that the pasted text is in the file, not just in the model's
  // memory.
  const std::string saved = target.folder + "/pasted.doc";
  VFile copy;
  ASSERT_EQ(copy.Init(saved.c_str()), NO_ERROR);
  ASSERT_EQ(target.model.CopyFileAs(&copy), NO_ERROR);
  OpenedDocument reopened(saved);
  ASSERT_EQ(reopened.Open(), NO_ERROR);
  EXPECT_EQ(reopened.MainText(), expected);
  const std::map<std::string, std::string> antiword = AntiwordLetters({saved});
  ASSERT_EQ(antiword.count(saved), 1u);
  // The table's texts are run together without their marks, since the comparison is on letters.
  // The copied text goes in with its own marks.
  std::u16string all = u"Alpha one\r" + copied + u"Beta two\rGamma\rA1B1A2B2Omega";
  EXPECT_EQ(antiword.at(saved), LettersOutsideFieldCodes(all));
}

}  // namespace
}  // namespace lettrino::test
