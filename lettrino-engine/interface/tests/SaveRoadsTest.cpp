// The save roads through the C interface: save in place, save as (the document moves to the new
// path; with is_new_file the old one goes), copy as (the document stays), existing targets refused,
// and the written files read by antiword as the originals are; clipboard edits through the
// interface, saved.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "testsupport/TestSupport.h"

namespace save_roads_test {

using officina::test::U16;
using officina::test::Wide;

constexpr char kFontFolder[] = "/usr/share/fonts/truetype/liberation";

bool Exists(const std::string& path) {
  std::vector<uint8_t> bytes;
  return officina::test::ReadFileBytes(path, &bytes);
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes)) << path;
  return bytes;
}

// What python3-docx prints of a word package: the statements run with the document as d.
std::string DocxSays(const std::string& statements, const std::string& path) {
  std::string output;
  const int status = officina::test::RunCommand(
      {"/usr/bin/python3", "-c", "import sys, docx\nd = docx.Document(sys.argv[1])\n" + statements + "\n", path}, &output);
  return status == 0 ? output : "(python3-docx failed: " + output + ")";
}

class SaveRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    base = officina::test::MakeTempDir();
    folder = officina::test::MakeTempDir();
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    setenv("OFFICINA_FALLBACK_FONT_DIR", kFontFolder, 1);
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(U16(fontWide = Wide(kFontFolder)), U16(baseWide = Wide(base)), &file));
  }
  void TearDown() override {
    ltn_release_file_instance(&file);
    EXPECT_TRUE(officina::test::FilesIn(base + "/Lettrino").empty()) << "working files left behind";
    unsetenv("OFFICINA_WORK_DIR");
  }
  // The source copied into the scratch folder under name.
  std::string Place(const std::string& source, const std::string& name) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(officina::test::WriteFileBytes(path, Bytes(source)));
    return path;
  }

  std::string base, folder;
  std::u16string baseWide, fontWide;
  ltn_file* file = nullptr;
};

TEST_F(SaveRoads, SaveSaveAsAndCopyAsThroughTheInterface) {
  const std::string fixture = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/plain.doc";
  const std::string first = Place(fixture, "first.doc");
  const std::vector<uint8_t> original = Bytes(first);
  ltn_file_signature opened{}, saved{};
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(first)), nullptr, &opened, nullptr));
  // Nothing edited: the file is not touched, the signature is the document's.
  EXPECT_EQ(NO_ERROR, ltn_file_save_file(file, &saved));
  EXPECT_EQ(opened.id, saved.id);
  EXPECT_EQ(opened.check, saved.check);
  EXPECT_EQ(Bytes(first), original);

  // Save as: the document moves; the old file stays unless the document was a new one.
  const std::string second = folder + "/second.doc";
  EXPECT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(second)), false, LTN_FORMAT_NOT_RECOGNIZED, &saved));
  EXPECT_EQ(Bytes(second), original);
  EXPECT_EQ(Bytes(first), original);
  EXPECT_EQ(opened.id, saved.id);
  // An existing target is refused and the document stays open where it is.
  EXPECT_EQ(0x0737010Cu, ltn_file_save_file_as(file, U16(Wide(first)), false, LTN_FORMAT_WORD_97, nullptr));
  EXPECT_EQ(0x0737010Cu, ltn_file_copy_file_as(file, U16(Wide(first)), LTN_FORMAT_WORD_97));
  bool changed = true;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_FALSE(changed);
  // A plain-text copy holds the main text; the document stays as it was.
  EXPECT_EQ(NO_ERROR, ltn_file_copy_file_as(file, U16(Wide(folder + "/text.txt")), LTN_FORMAT_TEXT));
  EXPECT_TRUE(Exists(folder + "/text.txt"));
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_FALSE(changed);
  std::string letters;
  for (uint8_t c : Bytes(folder + "/text.txt"))
    if (std::isalnum(c)) letters += static_cast<char>(c);
  const std::map<std::string, std::string> antiword = lettrino::test::AntiwordLetters({first});
  ASSERT_EQ(antiword.count(first), 1u);
  EXPECT_EQ(letters, antiword.at(first));

  const std::string copy = folder + "/copy.doc";
  EXPECT_EQ(NO_ERROR, ltn_file_copy_file_as(file, U16(Wide(copy)), LTN_FORMAT_WORD_97));
  EXPECT_EQ(Bytes(copy), original);
  // A new document saved as a file leaves no trace of its first place.
  const std::string third = folder + "/third.doc";
  EXPECT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(third)), true, LTN_FORMAT_WORD_97, nullptr));
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(Bytes(third), original);
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  EXPECT_EQ(0x07370011u, ltn_file_copy_file_as(file, U16(Wide(folder + "/late.doc")), LTN_FORMAT_WORD_97));
  std::vector<std::string> expected = {"copy.doc", "first.doc", "text.txt", "third.doc"};
  std::vector<std::string> names = officina::test::FilesIn(folder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

// Typing through the interface into an opened document: text, a return, a backspace, a forward
// delete, undo and redo; the copy saved as reads with the typed text.
TEST_F(SaveRoads, TypedTextIsSavedAs) {
  const std::string fixture = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/plain.doc";
  const std::string placed = Place(fixture, "typed.doc");
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(placed)), nullptr, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u"Hello worlds")));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_control_character(file, LTN_CONTROL_BACKSPACE, false));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_control_character(file, LTN_CONTROL_PARAGRAPH_BREAK, false));
  for (char16_t c : std::u16string(u"Second")) {
    const char16_t key[2] = {c, 0};
    ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(std::u16string(key))));
  }
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u" ")));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_control_character(file, LTN_CONTROL_FORWARD_DELETE, false));
  // The forward delete was a step of its own: undone and done again. Undo and redo are offered as
  // they are possible.
  bool possible[2] = {false, true};
  const auto offered = [&] {
    EXPECT_EQ(NO_ERROR, ltn_file_is_edit_type_possible(file, LTN_EDIT_TYPE_UNDO, &possible[0]));
    EXPECT_EQ(NO_ERROR, ltn_file_is_edit_type_possible(file, LTN_EDIT_TYPE_REDO, &possible[1]));
    return std::vector<bool>(possible, possible + 2);
  };
  EXPECT_EQ((std::vector<bool>{true, false}), offered());
  ASSERT_EQ(NO_ERROR, ltn_file_undo(file));
  EXPECT_EQ((std::vector<bool>{true, true}), offered());
  ASSERT_EQ(NO_ERROR, ltn_file_redo(file));
  EXPECT_EQ((std::vector<bool>{true, false}), offered());
  bool changed = false;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_TRUE(changed);
  const std::string target = folder + "/typed_saved.doc";
  ASSERT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(target)), false, LTN_FORMAT_WORD_97, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters({placed, target});
  ASSERT_EQ(letters.count(placed), 1u);
  ASSERT_EQ(letters.count(target), 1u);
  // "Paragraph 0" lost its P to the forward delete.
  const std::string original = letters.at(placed);
  ASSERT_EQ(original.substr(0, 10), "Paragraph0");
  EXPECT_EQ(letters.at(target), "HelloworldSecond" + original.substr(1));
}

// Typing through the interface into a new word package: text, a backspace, a return, keys one by
// one, undo and redo; saved in place, python3-docx reads the typed paragraphs.
TEST_F(SaveRoads, TypedTextInANewPackageIsSaved) {
  if (!officina::test::PythonHasModules({"docx"})) GTEST_SKIP() << "python3-docx is absent";
  const std::string path = folder + "/typed.docx";
  ASSERT_EQ(NO_ERROR, ltn_file_create_file(file, U16(Wide(path)), LTN_FORMAT_OOXML, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u"Hello worlds")));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_control_character(file, LTN_CONTROL_BACKSPACE, false));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_control_character(file, LTN_CONTROL_PARAGRAPH_BREAK, false));
  for (char16_t c : std::u16string(u"Second \u00e9t\u00e9 & <more>")) {
    const char16_t key[2] = {c, 0};
    ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(std::u16string(key))));
  }
  ASSERT_EQ(NO_ERROR, ltn_file_undo(file));
  ASSERT_EQ(NO_ERROR, ltn_file_redo(file));
  bool changed = false;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_TRUE(changed);
  ASSERT_EQ(NO_ERROR, ltn_file_save_file(file, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  EXPECT_EQ(DocxSays("for p in d.paragraphs: print(p.text)", path), "Hello world\nSecond \u00e9t\u00e9 & <more>\n");
}

// A format chosen at the caret of a new word package goes to the text typed next and no further;
// python3-docx reads the runs' bold back from the saved package.
TEST_F(SaveRoads, FormatChosenAtTheCaretGoesToTheTypedText) {
  if (!officina::test::PythonHasModules({"docx"})) GTEST_SKIP() << "python3-docx is absent";
  const std::string path = folder + "/caret.docx";
  ASSERT_EQ(NO_ERROR, ltn_file_create_file(file, U16(Wide(path)), LTN_FORMAT_OOXML, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u"Plain ")));
  ltn_char_format* chars = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_character_format(file, &chars));
  ASSERT_EQ(NO_ERROR, ltn_char_format_set_boolean_value(chars, LTN_CHAR_BOLD, true));
  ASSERT_EQ(NO_ERROR, ltn_file_set_character_format(file, chars));
  ltn_release_character_format(&chars);
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u"bold")));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u"er")));
  ASSERT_EQ(NO_ERROR, ltn_file_save_file(file, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  // The second piece of typing continues the bold run.
  EXPECT_EQ(DocxSays("for r in d.paragraphs[0].runs: print(r.text, r.bold)", path), "Plain  None\nbolder True\n");
}

// A bookmark and a hyperlink set through the interface in a new word package, saved in place: lxml
// reads the bookmark's start and end paired and the link's field code around its text.
TEST_F(SaveRoads, BookmarkAndHyperlinkInANewPackageAreSaved) {
  if (!officina::test::PythonHasModules({"docx", "lxml"})) GTEST_SKIP() << "python3-docx or lxml is absent";
  const std::string path = folder + "/linked.docx";
  ASSERT_EQ(NO_ERROR, ltn_file_create_file(file, U16(Wide(path)), LTN_FORMAT_OOXML, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_enter_text(file, U16(u"Alpha")));
  // The selection as a view would set it.
  const lettrino::DSelection word{0, 5};
  ASSERT_EQ(NO_ERROR, lettrino::EngineOf(file)->GetActionManager()->GetModel()->GetSelectionChanger()->SetSelection(
                          lettrino::kDomainMain, 1, &word, lettrino::kSelectionSourceModel, 0x7fff7fff, 0x7fff7fff));
  ASSERT_EQ(NO_ERROR, ltn_file_add_bookmark(file, U16(u"Whole")));
  uint32_t count = 0;
  ASSERT_EQ(NO_ERROR, ltn_file_get_num_bookmarks(file, &count));
  ASSERT_EQ(1u, count);
  ASSERT_EQ(NO_ERROR, ltn_file_select_bookmark(file, 0));
  ASSERT_EQ(NO_ERROR, ltn_file_set_hyperlink(file, U16(u"www.example.org"), U16(u"Alpha")));
  ASSERT_EQ(NO_ERROR, ltn_file_save_file(file, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  std::string output;
  ASSERT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/lettrino-engine/docx/tests/links_readback_oracle.py", {path},
                   &output));
  EXPECT_EQ(output, "F 0\nP Alpha\nB Whole paired\nC %20HYPERLINK%20%22http%3A%2F%2Fwww.example.org%22%20 Alpha\n");
}

// A spell check through the interface: words handed out with their places, one selected and
// corrected, the check ended; the copy saved as reads with the correction.
TEST_F(SaveRoads, SpellCheckCorrectionIsSavedAs) {
  const std::string fixture = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/spell.doc";
  const std::string placed = Place(fixture, "spell.doc");
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(placed)), nullptr, nullptr, nullptr));
  ltn_spell_check_result found{};
  const uint16_t* word = nullptr;
  uint32_t length = 9;
  ltn_find_result place{};
  EXPECT_EQ(0x07370332u, ltn_file_spell_check_get_next_word(file, &found, &word, &length, &place));
  EXPECT_EQ(nullptr, word);
  EXPECT_EQ(0u, length);
  EXPECT_EQ(0x07370339u, ltn_file_spell_check_select_word(file));
  ASSERT_EQ(NO_ERROR, ltn_file_begin_spell_check(file));
  ASSERT_EQ(NO_ERROR, ltn_file_spell_check_get_next_word(file, &found, &word, &length, &place));
  ASSERT_EQ(LTN_SPELL_CHECK_WORD_FOUND, found);
  ASSERT_NE(nullptr, word);
  EXPECT_EQ(u"Tis", std::u16string(reinterpret_cast<const char16_t*>(word), length));
  EXPECT_EQ(LTN_VIEW_MODE_MAIN, place.view);
  EXPECT_EQ(1u, place.start);
  EXPECT_EQ(4u, place.end);
  EXPECT_EQ(NO_ERROR, ltn_file_spell_check_select_word(file));
  ASSERT_EQ(NO_ERROR, ltn_file_spell_check_correct_word(file, U16(u"This")));
  ASSERT_EQ(NO_ERROR, ltn_file_spell_check_get_next_word(file, &found, &word, &length, &place));
  EXPECT_EQ(u"This", std::u16string(reinterpret_cast<const char16_t*>(word), length));
  ASSERT_EQ(NO_ERROR, ltn_file_spell_check_get_next_word(file, &found, &word, &length, &place));
  EXPECT_EQ(u"don't", std::u16string(reinterpret_cast<const char16_t*>(word), length));
  EXPECT_EQ(NO_ERROR, ltn_file_end_spell_check(file));
  const std::string target = folder + "/spell_saved.doc";
  ASSERT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(target)), false, LTN_FORMAT_WORD_97, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters({target});
  ASSERT_EQ(letters.count(target), 1u);
  EXPECT_EQ(letters.at(target).substr(0, 21), "ThisdontemailUSwrkHid");
}

TEST_F(SaveRoads, CorpusDocumentsSavedAsReadAsTheOriginals) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::vector<std::string> files;
  for (const char* name : {"simple.doc", "test.doc"}) {
    const std::string source = corpus + "/document/" + name;
    if (!Exists(source)) continue;
    const std::string placed = Place(source, name);
    ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(placed)), nullptr, nullptr, nullptr)) << name;
    const std::string target = folder + "/saved_" + name;
    EXPECT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(target)), false, LTN_FORMAT_WORD_97, nullptr));
    EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
    files.push_back(placed);
    files.push_back(target);
  }
  ASSERT_FALSE(files.empty());
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters(files);
  for (size_t k = 0; k + 1 < files.size(); k += 2) {
    ASSERT_EQ(letters.count(files[k]), 1u) << files[k];
    ASSERT_EQ(letters.count(files[k + 1]), 1u) << files[k + 1];
    EXPECT_FALSE(letters.at(files[k]).empty());
    EXPECT_EQ(letters.at(files[k + 1]), letters.at(files[k]));
  }
}

// Copy, paste, undo and cut through the interface, with the clipboard files in a private folder; the
// edited document saved as a copy reads as edited.
TEST_F(SaveRoads, ClipboardEditsThroughTheInterfaceAreSaved) {
  const std::string fixture = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc";
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(Place(fixture, "edits.doc"))), nullptr, nullptr, nullptr));
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  auto select = [&](uint32_t start, uint32_t end) {
    const lettrino::DSelection selection{start, end};
    ASSERT_EQ(NO_ERROR, model->GetSelectionChanger()->SetSelection(lettrino::kDomainMain, 1, &selection,
                                                                   lettrino::kSelectionSourceModel, 0x7fff7fff,
                                                                   0x7fff7fff));
  };
  const std::u16string clip = Wide(folder + "/clip.txt");
  const ltn_clipboard clipboard{0, U16(clip)};
  EXPECT_EQ(0x07370004u, ltn_file_copy(file, 0, &clipboard));
  select(0, 5);
  ASSERT_EQ(NO_ERROR, ltn_file_copy(file, 1, &clipboard));
  EXPECT_EQ(Bytes(folder + "/clip.txt"), (std::vector<uint8_t>{'A', 0, 'l', 0, 'p', 0, 'h', 0, 'a', 0}));
  select(10, 10);
  ASSERT_EQ(NO_ERROR, ltn_file_paste(file, &clipboard));
  bool changed = false;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_TRUE(changed);
  const std::u16string missing = Wide(folder + "/missing.txt");
  const ltn_clipboard absent{0, U16(missing)};
  EXPECT_EQ(0x07370103u, ltn_file_paste(file, &absent));
  ASSERT_EQ(NO_ERROR, ltn_file_undo(file));
  ASSERT_EQ(NO_ERROR, ltn_file_redo(file));
  select(24, 30);  // "Gamma" and its mark, moved by the paste
  ltn_view_mode view = LTN_VIEW_MODE_NONE;
  uint32_t range[2] = {0, 0};
  int32_t textbox = -1;
  EXPECT_EQ(NO_ERROR, ltn_file_get_selection(file, &view, &range[0], &range[1], &textbox));
  EXPECT_EQ(LTN_VIEW_MODE_MAIN, view);
  EXPECT_EQ(24u, range[0]);
  EXPECT_EQ(30u, range[1]);
  EXPECT_EQ(0, textbox);
  EXPECT_EQ(NO_ERROR, ltn_file_get_selection(file, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_cut(file, 1, &clipboard));
  EXPECT_EQ(Bytes(folder + "/clip.txt"), (std::vector<uint8_t>{'G', 0, 'a', 0, 'm', 0, 'm', 0, 'a', 0, '\r', 0}));
  const std::string copy = folder + "/pasted.doc";
  ASSERT_EQ(NO_ERROR, ltn_file_copy_file_as(file, U16(Wide(copy)), LTN_FORMAT_WORD_97));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  const std::map<std::string, std::string> letters = lettrino::test::AntiwordLetters({copy});
  ASSERT_EQ(letters.count(copy), 1u);
  EXPECT_EQ(letters.at(copy), "AlphaoneAlphaBetatwoA1B1A2B2Omega");
}

}  // namespace save_roads_test
