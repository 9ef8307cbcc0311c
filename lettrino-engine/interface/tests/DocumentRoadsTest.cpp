// The document roads through the C interface on the corpus: open, lay out, draw into a buffer and
// close, leaving the working folder empty.
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnHandles.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/model/IModel.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::U16;
using officina::test::Wide;

// Debian's Liberation fonts: the faces the corpus documents ask for most, metric-compatible.
constexpr char kFontFolder[] = "/usr/share/fonts/truetype/liberation";
constexpr ltn_result kPaginationComplete = 0x0737090C;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 320;
constexpr uint32_t kBlank = 0xFFFFFFFFu;  // the erased background
constexpr uint32_t kUntouched = 0x12345678u;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

ltn_pagination_settings Settings() {
  ltn_pagination_settings settings{};
  settings.layout = 0;
  settings.width = kWidth;
  settings.viewModeMask = 31;
  settings.height = kHeight;
  settings.textWidth = kWidth - 40;
  settings.margin = 10;
  settings.dpi = 96;
  return settings;
}

class DocumentRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    base = officina::test::MakeTempDir();
    setenv("OFFICINA_WORK_DIR", base.c_str(), 1);
    setenv("OFFICINA_FALLBACK_FONT_DIR", kFontFolder, 1);
    ASSERT_EQ(NO_ERROR, ltn_get_file_instance(U16(fontWide = Wide(kFontFolder)), U16(baseWide = Wide(base)), &file));
  }
  void TearDown() override {
    ltn_release_file_instance(&file);
    EXPECT_TRUE(Entries(base + "/Lettrino").empty()) << "working files left behind";
    unsetenv("OFFICINA_WORK_DIR");
  }

  // Lays the pagination out to its end; the result that ended it.
  static ltn_result LayOut(ltn_pagination* pagination, int* chunks) {
    uint32_t progress = 0;
    ltn_result result = NO_ERROR;
    for (*chunks = 0; *chunks < 100000 && result == NO_ERROR; ++*chunks)
      result = ltn_pagination_process_chunk(pagination, &progress);
    return result;
  }

  // Opens the model's fixture and lays it out to its end.
  void OpenAndLayOut(const char* name, ltn_pagination** pagination) {
    const std::string fixture = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
    ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(fixture)), nullptr, nullptr, nullptr));
    const ltn_pagination_settings settings = Settings();
    ASSERT_EQ(NO_ERROR, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, pagination));
    int chunks = 0;
    ASSERT_EQ(kPaginationComplete, LayOut(*pagination, &chunks));
  }

  std::string base;
  std::u16string baseWide;
  std::u16string fontWide;
  ltn_file* file = nullptr;
};

// A new package is written where nothing was, opened, laid out, suspended, resumed and closed; a path
// in use is refused.
TEST_F(DocumentRoads, ANewPackageIsCreatedAndOpened) {
  const std::u16string path = Wide(officina::test::MakeTempDir() + "/new.docx");
  ltn_file_signature signature{};
  ASSERT_EQ(NO_ERROR, ltn_file_create_file(file, U16(path), LTN_FORMAT_OOXML, &signature));
  EXPECT_NE(0u, signature.id);
  EXPECT_EQ(1u, signature.check);
  ltn_pagination* pagination = nullptr;
  const ltn_pagination_settings settings = Settings();
  ASSERT_EQ(NO_ERROR, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination));
  int chunks = 0;
  EXPECT_EQ(kPaginationComplete, LayOut(pagination, &chunks));
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
  // Suspended, it lives in its working files, and comes back from them.
  ASSERT_EQ(NO_ERROR, ltn_file_suspend_file(file));
  EXPECT_FALSE(Entries(base + "/Lettrino").empty());
  ASSERT_EQ(NO_ERROR, ltn_file_unsuspend_file(file, U16(path), nullptr, &signature));
  bool changed = true;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  EXPECT_EQ(0x0737010Cu, ltn_file_create_file(file, U16(path), LTN_FORMAT_OOXML, &signature));
}

TEST_F(DocumentRoads, ArgumentsAndStatesAreCheckedFirst) {
  const std::u16string missing = Wide(base + "/absent.doc");
  EXPECT_EQ(0x07370003u, ltn_file_open_file(nullptr, U16(missing), nullptr, nullptr, nullptr));
  EXPECT_EQ(0x07370003u, ltn_file_open_file(file, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0x07370103u, ltn_file_open_file(file, U16(missing), nullptr, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));

  ltn_pagination* pagination = reinterpret_cast<ltn_pagination*>(1);
  ltn_pagination_settings settings = Settings();
  settings.layout = 1;
  EXPECT_EQ(0x07370902u, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination));
  EXPECT_EQ(nullptr, pagination);
  settings.layout = 0;
  EXPECT_EQ(0x07370011u, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination));
  EXPECT_EQ(nullptr, pagination);
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(nullptr));
}

TEST_F(DocumentRoads, DamagedAndForeignFilesGiveResultCodes) {
  struct DamagedCase {
    const char* name;
    std::string bytes;
  };
  const DamagedCase cases[] = {
      {"half.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')},
      {"page.html", "<html><body>hello</body></html>"},
      {"r.rtf", "{\\rtf1 hello}"},
      {"z.docx", std::string("PK\x05\x06", 4) + std::string(18, '\0')},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = base + "/" + c.name;
    ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
    ltn_file_format_type format = LTN_FORMAT_OOXML;
    EXPECT_NE(NO_ERROR, ltn_file_open_file(file, U16(Wide(path)), nullptr, nullptr, &format));
    ltn_pagination* pagination = nullptr;
    ltn_pagination_settings settings = Settings();
    EXPECT_EQ(0x07370011u, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination));
    std::remove(path.c_str());
  }
}

TEST_F(DocumentRoads, CorpusDocumentsOpenLayOutDrawAndClose) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::u16string tika = u"tika";
  std::map<ltn_result, int> refusals;
  std::map<std::string, ltn_result> refused;
  // Documents without text to show in their main story (antiword finds none): an empty page.
  const std::set<std::string> kNothingToDraw = {
      "Bug53380_4.doc", "clusterfuzz-testcase-minimized-POIHWPFFuzzer-5050208641482752.doc", "empty.doc",
      "equation.doc"};
  // Documents refused at open, each with its code and why no reader should take it. Every other
  // document opens (LibreOffice and antiword read these the same way, except where noted).
  struct Refusal {
    ltn_result code;
    const char* reason;
  };
  const std::map<std::string, Refusal> kRefused = {
      {"57843.doc", {0x07370301, "Word 6/95 (identifier 0xA5DC)"}},
      {"Bug49933.doc", {0x07370301, "Word 6/95 (identifier 0xA5DC)"}},
      {"Bug51944.doc", {0x07370301, "Word 6/95 (identifier 0xA699, format 0x68)"}},
      {"Bug60942.doc", {0x07370301, "Word 6/95 (identifier 0xA5DC)"}},
      {"Word6.doc", {0x07370301, "Word 6/95 (identifier 0xA5DC)"}},
      {"Word6_sections2.doc", {0x07370301, "Word 6/95 (identifier 0xA5DC)"}},
      {"Word95.doc", {0x07370301, "Word 6/95 (identifier 0xA5DC)"}},
      {"PasswordProtected.doc", {0x07370302, "RC4-encrypted, password not known (none of the usual ones)"}},
      {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-5074346559012864.doc",
       {0x07370301, "damaged: identifier 0x6100 and a directory entry of a damaged type; LibreOffice refuses it"}},
      {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-5418937293340672.doc",
       {0x07370204, "damaged: its table is a storage entry, not a stream; antiword refuses it"}},
      {"clusterfuzz-testcase-minimized-POIHWPFFuzzer-5440721166139392.doc",
       {0x07370301, "damaged compound file; LibreOffice and antiword refuse it"}},
  };
  int documents = 0, drawn = 0, inked = 0, blank = 0;
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (const std::string& name : Entries(corpus + "/document")) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".doc") != 0) continue;
    SCOPED_TRACE(name);
    ++documents;
    const std::u16string path = Wide(corpus + "/document/" + name);
    const bool rc4 = name == "password_tika_binaryrc4.doc";
    ltn_file_format_type format = LTN_FORMAT_NOT_RECOGNIZED;
    ltn_file_signature signature{};
    const char* step = "open";
    ltn_result result = ltn_file_open_file(file, U16(path), rc4 ? U16(tika) : nullptr, &signature, &format);
    ltn_pagination* pagination = nullptr;
    const ltn_pagination_settings settings = Settings();
    if (result == NO_ERROR) {
      EXPECT_EQ(LTN_FORMAT_WORD_97, format);
      step = "pagination";
      result = ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination);
    }
    int chunks = 0;
    if (result == NO_ERROR) {
      step = "layout";
      result = LayOut(pagination, &chunks);
      if (result == kPaginationComplete) result = NO_ERROR;
    }
    int32_t height = 0;
    if (result == NO_ERROR) result = ltn_pagination_get_view_height(pagination, LTN_VIEW_MODE_MAIN, &height);
    if (result == NO_ERROR) {
      step = "render";
      std::fill(pixels.begin(), pixels.end(), kUntouched);
      result = ltn_pagination_render(pagination, LTN_VIEW_MODE_MAIN, 0, 0, pixels.data(), kWidth, kHeight,
                                     nullptr);
    }
    if (result == NO_ERROR) {
      ++drawn;
      EXPECT_EQ(0, std::count(pixels.begin(), pixels.end(), kUntouched)) << "the whole buffer is drawn";
      const auto ink = std::count_if(pixels.begin(), pixels.end(),
                                     [](uint32_t p) { return (p & 0xFFFFFFu) != (kBlank & 0xFFFFFFu); });
      if (height > 0 && ink > 0) ++inked;
      else if (kNothingToDraw.count(name) != 0) ++blank;
      else std::printf("  no ink: %s (height %d)\n", name.c_str(), height);
    } else {
      ++refusals[result];
      refused[name + " (" + step + ")"] = result;
      const auto listed = kRefused.find(name);
      if (listed == kRefused.end()) ADD_FAILURE() << "refused, not listed: " << std::hex << result;
      else EXPECT_EQ(listed->second.code, result) << listed->second.reason;
    }
    if (result == NO_ERROR) EXPECT_EQ(0u, kRefused.count(name)) << "listed as refused, but it opens now";
    EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
    ltn_file_close_file(file);
    EXPECT_TRUE(Entries(base + "/Lettrino").empty()) << "working files left after closing";
  }
  std::string codes;
  char code[32];
  for (const auto& entry : refusals) {
    std::snprintf(code, sizeof code, " %08x:%d", entry.first, entry.second);
    codes += code;
  }
  std::printf("document roads: %d .doc, %d laid out and drawn, %d with ink in the first %dx%d; refusals%s\n",
              documents, drawn, inked, kWidth, kHeight, codes.c_str());
  for (const auto& entry : refused) std::printf("  refused %s %08x\n", entry.first.c_str(), entry.second);
  // Every document opens or gives a code; those that open make their pagination; of those drawn,
  // nearly all with text to show have ink in the first band (a few begin with a picture).
  int opened = documents;
  for (const auto& entry : refused) opened -= entry.first.find("(open)") != std::string::npos ? 1 : 0;
  if (documents > 0) EXPECT_GE(opened, 70);
  for (const auto& entry : refused) EXPECT_EQ(std::string::npos, entry.first.find("(pagination)")) << entry.first;
  EXPECT_GE(inked * 10, (drawn - blank) * 9);
  // Every document that opens is laid out and drawn: lists, notes, comments, text boxes and symbols
  // included, and the line engine always moves on (hidden text running past a cell's paragraph
  // stopped it once).
  for (const auto& entry : refused) EXPECT_NE(std::string::npos, entry.first.find("(open)")) << entry.first;
  if (documents > 0) EXPECT_GE(drawn, 77);
}

}  // namespace

namespace {

TEST_F(DocumentRoads, PropertiesAndUnsuspendedPaginationsOfAnOpenDocument) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::u16string path = Wide(corpus + "/document/simple.doc");
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(path), nullptr, nullptr, nullptr));
  // The five getters agree: the properties, or the code of their failed read.
  uint16_t text[64] = {0x55};
  uint32_t needed = 0;
  const ltn_result author = ltn_file_get_document_author(file, text, 64, &needed);
  EXPECT_EQ(author, ltn_file_get_document_name(file, text, 64, &needed));
  EXPECT_EQ(author, ltn_file_get_document_description(file, text, 64, &needed));
  int32_t time = 0;
  EXPECT_EQ(author, ltn_file_get_document_creation_date(file, &time));
  EXPECT_EQ(author, ltn_file_get_document_last_saved_date(file, &time));
  // Only paginations made here: none restored by an unsuspend, so index 0 is out of range.
  uint32_t count = 7;
  EXPECT_EQ(NO_ERROR, ltn_file_get_num_unsuspended_paginations(file, &count));
  EXPECT_EQ(0u, count);
  ltn_pagination* restored = reinterpret_cast<ltn_pagination*>(1);
  EXPECT_EQ(0x07370906u, ltn_file_retrieve_unsuspended_pagination(file, 0, &restored));
  EXPECT_EQ(nullptr, restored);
  // The selection colour: white is refused, any other kept.
  const ofc_rgb_value white{255, 255, 255}, green{0, 160, 0};
  EXPECT_EQ(0x07370004u, ltn_file_set_highlight_color(file, &white));
  EXPECT_EQ(NO_ERROR, ltn_file_set_highlight_color(file, &green));
  // An unedited document is not written; an existing target is refused before anything is written.
  EXPECT_EQ(NO_ERROR, ltn_file_save_file(file, nullptr));
  EXPECT_EQ(0x0737010Cu, ltn_file_save_file_as(file, U16(path), false, LTN_FORMAT_WORD_97, nullptr));
  EXPECT_EQ(0x0737010Cu, ltn_file_copy_file_as(file, U16(path), LTN_FORMAT_WORD_97));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  EXPECT_EQ(0x07370011u, ltn_file_save_file(file, nullptr));
}

}  // namespace

namespace {

TEST_F(DocumentRoads, SuspendAndUnsuspend) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::u16string path = Wide(corpus + "/document/simple.doc");
  ltn_file_signature signature{};
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(path), nullptr, &signature, nullptr));
  ASSERT_EQ(NO_ERROR, ltn_file_suspend_file(file));
  EXPECT_FALSE(Entries(base + "/Lettrino").empty()) << "the suspended document lives in its working files";
  EXPECT_EQ(0x07370011u, ltn_file_save_file(file, nullptr)) << "no document is open after the suspension";

  ASSERT_EQ(NO_ERROR, ltn_file_unsuspend_file(file, U16(path), nullptr, &signature));
  bool changed = true;
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  EXPECT_FALSE(changed);
  // The same signature again: the document is still open and nothing changes.
  EXPECT_EQ(NO_ERROR, ltn_file_unsuspend_file(file, U16(path), nullptr, &signature));
  EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
  // Another signature: refused, and the open document is gone.
  ltn_file_signature other = signature;
  other.id += 1;
  EXPECT_EQ(0x07370A03u, ltn_file_unsuspend_file(file, U16(path), nullptr, &other));
  EXPECT_EQ(0x07370012u, ltn_file_is_file_changed(file, &changed));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
}

}  // namespace

namespace {

bool InsideRects(const ofc_rect* rects, uint32_t count, int32_t x, int32_t y) {
  for (uint32_t i = 0; i < count; ++i)
    if (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y && y < rects[i].y + rects[i].height)
      return true;
  return false;
}

// Through the C interface on two corpus documents with tables: the rectangle of every shown
// character hits back that character, the caret placed there is drawn in that rectangle, and the
// rectangles of each paragraph hold each of its characters.
TEST_F(DocumentRoads, CaretPositionsRoundTripAndParagraphsAreCovered) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  for (const char* name : {"table-merges.doc", "test.doc"}) {
    SCOPED_TRACE(name);
    const std::u16string path = Wide(corpus + "/document/" + name);
    ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(path), nullptr, nullptr, nullptr));
    ltn_pagination_settings settings = Settings();
    settings.viewModeMask = 1;
    ltn_pagination* pagination = nullptr;
    ASSERT_EQ(NO_ERROR, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination));
    int chunks = 0;
    ASSERT_EQ(kPaginationComplete, LayOut(pagination, &chunks));
    lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
    unsigned storyStart = 0, storyEnd = 0;
    ASSERT_EQ(NO_ERROR, model->GetDomainRange(lettrino::kDomainMain, &storyStart, &storyEnd));
    size_t tested = 0;
    std::vector<ofc_rect> carets(storyEnd + 1, ofc_rect{-1, -1, -1, -1});
    for (uint32_t o = storyStart; o < storyEnd; ++o) {
      const lettrino::DSelection caret{o, o};
      ASSERT_EQ(NO_ERROR, model->GetSelectionChanger()->SetSelection(lettrino::kDomainMain, 1, &caret,
                                                                     lettrino::kSelectionSourceModel, 0x7fff7fff,
                                                                     0x7fff7fff));
      ltn_view_mode view = LTN_VIEW_MODE_NONE;
      ASSERT_EQ(NO_ERROR, ltn_pagination_get_cursor_location(pagination, &view, &carets[o])) << o;
      EXPECT_EQ(LTN_VIEW_MODE_MAIN, view);
    }
    for (uint32_t o = storyStart; o < storyEnd; ++o) {
      const ofc_rect& c = carets[o];
      // Hidden text, a row's end mark and a merged cell's text have no caret of their own; two
      // positions at one point (after spaces hanging out of a full line) cannot both be hit.
      unsigned runStart = 0, runEnd = 0, kind = 0;
      bool shown = false;
      ASSERT_EQ(NO_ERROR, model->GetDisplayableRange(lettrino::kDomainMain, o, &runStart, &runEnd, &shown, &kind));
      if (c.height <= 0 || !shown) continue;
      if (o > storyStart && carets[o - 1].x == c.x && carets[o - 1].y == c.y) continue;
      uint32_t hit = 0;
      ASSERT_EQ(NO_ERROR,
                ltn_pagination_get_character_offset_at_point(pagination, LTN_VIEW_MODE_MAIN, c.x, c.y + c.height / 2, &hit));
      EXPECT_EQ(o, hit) << "at " << c.x << "," << c.y + c.height / 2;
      ++tested;
    }
    EXPECT_GT(tested, storyEnd / 2);
    size_t paragraphs = 0;
    for (uint32_t at = storyStart; at < storyEnd;) {
      unsigned start = 0, end = 0;
      ASSERT_EQ(NO_ERROR, model->GetVisibleParagraphBounds(lettrino::kDomainMain, at, &start, &end));
      ASSERT_GT(end, at);
      ofc_rect rects[3] = {};
      uint32_t count = 0;
      ASSERT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, start, end, rects, &count));
      for (uint32_t o = start; o < end; ++o) {
        const ofc_rect& c = carets[o];
        const bool wide = c.height > 0 && carets[o + 1].y == c.y && carets[o + 1].x > c.x;
        if (!wide) continue;
        EXPECT_TRUE(InsideRects(rects, count, c.x, c.y + c.height / 2)) << "paragraph " << start << "-" << end
                                                                       << " offset " << o;
      }
      ++paragraphs;
      at = end;
    }
    EXPECT_GT(paragraphs, 1u);
    ofc_rect rects[3] = {};
    uint32_t count = 0;
    EXPECT_EQ(0x07370906u, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, 0, storyEnd + 1,
                                                                  rects, &count));
    EXPECT_EQ(0x07370902u, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, 2, 1, rects, &count));
    EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
    EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  }
}

}  // namespace

namespace {

// The story's text, unit by unit (field codes and marks included).
std::u16string StoryText(ltn_file* file, lettrino::DomainType story) {
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  unsigned start = 0, end = 0;
  VString text;
  std::u16string units;
  if (model->GetDomainRange(story, &start, &end) != NO_ERROR || end <= start ||
      model->GetText(story, start, end - start, &text) != NO_ERROR ||
      lettrino::StringTableUnits(text, &units) != NO_ERROR) {
    ADD_FAILURE() << "story " << story << " unread";
  }
  return units;
}

// The click information at the middle of character offset of the view's story.
ltn_click_info ClickAt(ltn_pagination* pagination, ltn_view_mode view, uint32_t offset) {
  ofc_rect rects[3] = {};
  uint32_t count = 0;
  EXPECT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, view, offset, offset + 1, rects, &count));
  if (count == 0) return ltn_click_info{LTN_CLICK_NONE, 99, 99, 99, 99};
  ltn_click_info* info = nullptr;
  EXPECT_EQ(NO_ERROR, ltn_pagination_get_click_info(pagination, view, rects[0].x + rects[0].width / 2,
                                                    rects[0].y + rects[0].height / 2, &info));
  return info != nullptr ? *info : ltn_click_info{LTN_CLICK_NONE, 99, 99, 99, 99};
}

std::u16string LinkOf(const ltn_click_info& info) {
  if (info.kind != LTN_CLICK_EXTERNAL_HYPERLINK || info.target == 0) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(info.target));
}

}  // namespace

// Taps on the words of the link document: a link's result gives its address, plain words, a
// bookmark and a page reference give nothing. The record keeps the last answer only.
// The selection's view mode, range and text box: a selection in the text box names the box's id
// (the model's, for the box holding its start), one in the main text or a footnote names none.
TEST_F(DocumentRoads, TheSelectionNamesItsTextBox) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("notes.doc", &pagination));
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  int boxed = 0;
  ASSERT_EQ(NO_ERROR, model->GetTextboxIDByOffset(lettrino::kDomainTextbox, 1, &boxed));
  ASSERT_GT(boxed, 0);
  struct Case {
    const char* name;
    lettrino::DomainType story;
    uint32_t start, end;
    ltn_view_mode view;
    int32_t textbox;
  };
  const Case cases[] = {
      {"main text", lettrino::kDomainMain, 1, 3, LTN_VIEW_MODE_MAIN, 0},
      {"a word in the text box", lettrino::kDomainTextbox, 1, 4, LTN_VIEW_MODE_TEXTBOXES, boxed},
      {"a caret in the text box", lettrino::kDomainTextbox, 2, 2, LTN_VIEW_MODE_TEXTBOXES, boxed},
      {"a footnote", lettrino::kDomainFootnote, 0, 2, LTN_VIEW_MODE_FOOTNOTES, 0},
  };
  for (const Case& c : cases) {
    const lettrino::DSelection range{c.end, c.start};
    ASSERT_EQ(NO_ERROR, model->GetSelectionChanger()->SetSelection(c.story, 1, &range, lettrino::kSelectionSourceModel,
                                                                   0x7fff7fff, 0x7fff7fff))
        << c.name;
    ltn_view_mode view = LTN_VIEW_MODE_NONE;
    uint32_t start = 99, end = 99;
    int32_t textbox = -1;
    ASSERT_EQ(NO_ERROR, ltn_file_get_selection(file, &view, &start, &end, &textbox)) << c.name;
    EXPECT_EQ(c.view, view) << c.name;
    EXPECT_EQ(c.start, start) << c.name;
    EXPECT_EQ(c.end, end) << c.name;
    EXPECT_EQ(c.textbox, textbox) << c.name;
    // Without a textbox output the rest is answered as well.
    EXPECT_EQ(NO_ERROR, ltn_file_get_selection(file, &view, &start, nullptr, nullptr)) << c.name;
  }
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
}

TEST_F(DocumentRoads, ClickInformationOfLinksAndPlainWords) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("links.doc", &pagination));
  const std::u16string text = StoryText(file, lettrino::kDomainMain);
  struct ClickCase {
    std::u16string word;  // its first occurrence after the last field separator before it
    ltn_click_type kind;
    std::u16string link;
  };
  const ClickCase cases[] = {
      {u"Example", LTN_CLICK_EXTERNAL_HYPERLINK, u"http://example.com/"},
      {u"Left", LTN_CLICK_EXTERNAL_HYPERLINK, u"http://left.org/"},
      {u"Right", LTN_CLICK_EXTERNAL_HYPERLINK, u"http://right.org/"},
      {u"Visit", LTN_CLICK_NONE, u""},
      {u"links", LTN_CLICK_NONE, u""},
      {u"Plain", LTN_CLICK_NONE, u""},
      {u"Marked", LTN_CLICK_NONE, u""},
      {u"1\x15", LTN_CLICK_NONE, u""},  // the page reference's result
      {u"C2", LTN_CLICK_NONE, u""},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
    const size_t at = text.find(c.word);
    ASSERT_NE(std::u16string::npos, at);
    for (uint32_t i = 0; i < 2 && at + i < text.size(); ++i) {
      const ltn_click_info info = ClickAt(pagination, LTN_VIEW_MODE_MAIN, static_cast<uint32_t>(at + i));
      EXPECT_EQ(c.kind, info.kind) << "character " << i;
      EXPECT_EQ(c.link, LinkOf(info)) << "character " << i;
    }
  }
  ltn_click_info* info = nullptr;
  EXPECT_EQ(NO_ERROR, ltn_pagination_get_click_info(pagination, LTN_VIEW_MODE_MAIN, -50, -50, &info));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(LTN_CLICK_NONE, info->kind);
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// The pictures of a binary document are drawn: pictures.doc's first line holds a PNG shading from red
// to white; text alone (black on white) has no red, and no other picture is drawn that high.
TEST_F(DocumentRoads, PicturesOfABinaryDocumentAreDrawn) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("pictures.doc", &pagination));
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, kUntouched);
  ASSERT_EQ(NO_ERROR,
            ltn_pagination_render(pagination, LTN_VIEW_MODE_MAIN, 0, 0, pixels.data(), kWidth, kHeight, nullptr));
  // The first line's rows (its picture is 72 pixels high at 96 dpi).
  int red = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (y < 80 && r >= 0xC0 && g < 0x60 && b < 0x60) ++red;
    }
  }
  EXPECT_GT(red, 500);
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// The clickable regions of the link document: its three links walked forward from the first
// character and back from the last one (bookmark, page reference and plain words passed over); the
// region under a link's word is the link, plain words are no region.
TEST_F(DocumentRoads, ClickRegionsOfTheLinkDocument) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("links.doc", &pagination));
  const std::u16string text = StoryText(file, lettrino::kDomainMain);
  auto centre = [&](uint32_t offset) {
    ofc_rect rects[3] = {};
    uint32_t count = 0;
    EXPECT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, offset, offset + 1,
                                                               rects, &count));
    return std::pair<int32_t, int32_t>{rects[0].x + rects[0].width / 2, rects[0].y + rects[0].height / 2};
  };
  using Walk = ltn_result (*)(ltn_pagination*, ltn_view_mode, int32_t, int32_t, ltn_click_region*);
  auto walk = [&](Walk step, std::pair<int32_t, int32_t> point) {
    std::vector<ltn_click_type> kinds;
    for (int i = 0; i < 20; ++i) {
      ltn_click_region region{};
      EXPECT_EQ(NO_ERROR, step(pagination, LTN_VIEW_MODE_MAIN, point.first, point.second, &region));
      if (region.kind == LTN_CLICK_NONE) break;
      kinds.push_back(region.kind);
      EXPECT_GE(region.count, 1u);
      if (region.count == 0) break;
      point = {region.rects[0].x + region.rects[0].width / 2, region.rects[0].y + region.rects[0].height / 2};
    }
    return kinds;
  };
  const std::vector<ltn_click_type> links(3, LTN_CLICK_EXTERNAL_HYPERLINK);
  EXPECT_EQ(links, walk(&ltn_pagination_get_next_click_region, centre(0)));
  const auto last = static_cast<uint32_t>(text.size() - 1);
  EXPECT_EQ(links, walk(&ltn_pagination_get_previous_click_region, centre(last)));
  const std::pair<int32_t, int32_t> example = centre(static_cast<uint32_t>(text.find(u"Example")));
  ltn_click_region region{};
  EXPECT_EQ(NO_ERROR, ltn_pagination_get_current_click_region(pagination, LTN_VIEW_MODE_MAIN, example.first,
                                                              example.second, &region));
  EXPECT_EQ(LTN_CLICK_EXTERNAL_HYPERLINK, region.kind);
  const std::pair<int32_t, int32_t> plain = centre(static_cast<uint32_t>(text.find(u"Plain")));
  EXPECT_EQ(wpViewErrItemNotFound, ltn_pagination_get_current_click_region(pagination, LTN_VIEW_MODE_MAIN,
                                                                           plain.first, plain.second, &region));
  EXPECT_EQ(LTN_CLICK_NONE, region.kind);
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// A table of contents made by LibreOffice links each entry to its heading (HYPERLINK with the \l
// switch): a tap on an entry's word leads to the heading in the main text, a tap on the heading
// itself gives nothing, and the regions walk over the three entries.
TEST_F(DocumentRoads, TableOfContentsEntriesLeadToTheirHeadings) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("toc.doc", &pagination));
  const std::u16string text = StoryText(file, lettrino::kDomainMain);
  const size_t tableEnd = text.find(u"\r\x15");
  ASSERT_NE(std::u16string::npos, tableEnd);
  for (const std::u16string name : {u"Alpha", u"Beta", u"Gamma"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const size_t entry = text.find(u"\x14" + name);
    const size_t heading = text.find(name + u"\rText", tableEnd);
    ASSERT_LT(entry, tableEnd);
    ASSERT_NE(std::u16string::npos, heading);
    if (name == u"Gamma") {
      // The window's test taps these places.
      EXPECT_EQ(162u, entry);
      EXPECT_EQ(562u, heading);
    }
    const ltn_click_info tapped = ClickAt(pagination, LTN_VIEW_MODE_MAIN, static_cast<uint32_t>(entry + 2));
    EXPECT_EQ(LTN_CLICK_INTERNAL_HYPERLINK, tapped.kind);
    EXPECT_EQ(static_cast<uintptr_t>(LTN_VIEW_MODE_MAIN), tapped.target);
    // LibreOffice marks each heading with a bookmark of no length at its start.
    EXPECT_EQ(heading, tapped.targetStart);
    EXPECT_EQ(heading, tapped.targetEnd);
    EXPECT_EQ(LTN_CLICK_NONE, ClickAt(pagination, LTN_VIEW_MODE_MAIN, static_cast<uint32_t>(heading + 1)).kind);
  }
  ofc_rect rects[3] = {};
  uint32_t count = 0;
  ASSERT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, 0, 1, rects, &count));
  int32_t x = rects[0].x + rects[0].width / 2, y = rects[0].y + rects[0].height / 2;
  int entries = 0;
  for (; entries < 10; ++entries) {
    ltn_click_region region{};
    EXPECT_EQ(NO_ERROR, ltn_pagination_get_next_click_region(pagination, LTN_VIEW_MODE_MAIN, x, y, &region));
    if (region.kind == LTN_CLICK_NONE || region.count == 0) break;
    EXPECT_EQ(LTN_CLICK_INTERNAL_HYPERLINK, region.kind);
    x = region.rects[0].x + region.rects[0].width / 2;
    y = region.rects[0].y + region.rects[0].height / 2;
  }
  EXPECT_EQ(3, entries);
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// A note's reference mark leads to the note in its view mode; the same mark at the head of the
// note leads back to the reference, one character.
TEST_F(DocumentRoads, ClickInformationOfNoteReferencesBothWays) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("find.doc", &pagination));
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  struct NoteCase {
    lettrino::DomainType story;
    ltn_view_mode view;
    ltn_click_type kind;
    int32_t textboxId;
  };
  const NoteCase cases[] = {
      {lettrino::kDomainFootnote, LTN_VIEW_MODE_FOOTNOTES, LTN_CLICK_FOOTNOTE_REFERENCE, 0},
      {lettrino::kDomainEndnote, LTN_VIEW_MODE_ENDNOTES, LTN_CLICK_ENDNOTE_REFERENCE, -1},
  };
  const std::u16string main = StoryText(file, lettrino::kDomainMain);
  size_t from = 0;
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.view);
    const size_t reference = main.find(u'\x02', from);
    ASSERT_NE(std::u16string::npos, reference);
    from = reference + 1;
    const ltn_click_info there = ClickAt(pagination, LTN_VIEW_MODE_MAIN, static_cast<uint32_t>(reference));
    EXPECT_EQ(c.kind, there.kind);
    EXPECT_EQ(static_cast<uintptr_t>(c.view), there.target);
    EXPECT_EQ(c.textboxId, there.textboxId);
    unsigned start = 0, end = 0;
    ASSERT_EQ(NO_ERROR, model->GetDomainRange(c.story, &start, &end));
    EXPECT_LE(start, there.targetStart);
    EXPECT_LT(there.targetStart, there.targetEnd);
    EXPECT_LE(there.targetEnd, end);
    const ltn_click_info back = ClickAt(pagination, c.view, there.targetStart);
    EXPECT_EQ(c.kind, back.kind);
    EXPECT_EQ(static_cast<uintptr_t>(LTN_VIEW_MODE_MAIN), back.target);
    EXPECT_EQ(reference, back.targetStart);
    EXPECT_EQ(reference + 1, back.targetEnd);
    const ltn_click_info word = ClickAt(pagination, c.view, there.targetStart + 2);
    EXPECT_EQ(LTN_CLICK_NONE, word.kind);
  }
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

namespace {

// The corpus's word-processing packages through the same roads: every one opens or gives a code, and
// those that open are laid out and drawn, leaving the working folder empty.
TEST_F(DocumentRoads, WordPackagesOpenLayOutDrawAndClose) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  int packages = 0, opened = 0, drawn = 0, inked = 0;
  std::map<std::string, ltn_result> refused;
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (const std::string& name : Entries(corpus + "/document")) {
    const size_t dot = name.rfind('.');
    const std::string tail = dot == std::string::npos ? std::string() : name.substr(dot);
    if (tail != ".docx" && tail != ".docm" && tail != ".dotx") continue;
    SCOPED_TRACE(name);
    ++packages;
    ltn_file_format_type format = LTN_FORMAT_NOT_RECOGNIZED;
    const char* step = "open";
    ltn_result result = ltn_file_open_file(file, U16(Wide(corpus + "/document/" + name)), nullptr, nullptr, &format);
    ltn_pagination* pagination = nullptr;
    const ltn_pagination_settings settings = Settings();
    // A Word 97 document named as a package opens through its own model.
    if (result == NO_ERROR && format == LTN_FORMAT_OOXML) ++opened;
    if (result == NO_ERROR) {
      step = "pagination";
      result = ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination);
    }
    int chunks = 0;
    if (result == NO_ERROR) {
      step = "layout";
      result = LayOut(pagination, &chunks);
      if (result == kPaginationComplete) result = NO_ERROR;
    }
    int32_t height = 0;
    if (result == NO_ERROR) result = ltn_pagination_get_view_height(pagination, LTN_VIEW_MODE_MAIN, &height);
    if (result == NO_ERROR) {
      step = "render";
      std::fill(pixels.begin(), pixels.end(), kUntouched);
      result = ltn_pagination_render(pagination, LTN_VIEW_MODE_MAIN, 0, 0, pixels.data(), kWidth, kHeight, nullptr);
    }
    if (result == NO_ERROR) {
      ++drawn;
      EXPECT_EQ(0, std::count(pixels.begin(), pixels.end(), kUntouched)) << "the whole buffer is drawn";
      if (height > 0 && std::any_of(pixels.begin(), pixels.end(),
                                    [](uint32_t p) { return (p & 0xFFFFFFu) != (kBlank & 0xFFFFFFu); }))
        ++inked;
    } else {
      refused[name + " (" + step + ")"] = result;
    }
    EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
    ltn_file_close_file(file);
    EXPECT_TRUE(Entries(base + "/Lettrino").empty()) << "working files left after closing";
  }
  std::printf("word packages through the roads: %d packages, %d opened as packages, %d laid out and drawn, %d with "
              "ink\n", packages, opened, drawn, inked);
  for (const auto& entry : refused) std::printf("  refused %s %08x\n", entry.first.c_str(), entry.second);
  // Refused at open: encrypted packages without their password, damaged zips and templates (not a
  // main document). Refused later: an operation the package model does not offer yet, or a body
  // without a paragraph (Bug60341.docx: nothing to lay out).
  for (const auto& entry : refused) {
    const ltn_result code = entry.second;
    if (entry.first.find("(open)") != std::string::npos)
      EXPECT_TRUE(code == 0x07370013u || code == 0x07370302u || code == 0x07370301u) << entry.first << " " << code;
    else if (entry.first != "Bug60341.docx (layout)")
      EXPECT_EQ(0x073700FEu, code) << entry.first;
  }
  if (packages > 0) {
    EXPECT_GE(opened, 60);
    EXPECT_GE(drawn, 35);
    EXPECT_GE(inked * 10, drawn * 8);
  }
}

}  // namespace

namespace {

// The middle of character offset's first rectangle in the view mode.
DPoint CentreOf(ltn_pagination* pagination, ltn_view_mode view, uint32_t offset) {
  ofc_rect rects[3] = {};
  uint32_t count = 0;
  EXPECT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, view, offset, offset + 1, rects, &count));
  if (count == 0) return DPoint{-1000, -1000};
  return DPoint{rects[0].x + rects[0].width / 2, rects[0].y + rects[0].height / 2};
}

uint32_t OffsetOf(const std::u16string& text, const std::u16string& word) {
  const size_t at = text.find(word);
  EXPECT_NE(std::u16string::npos, at) << std::string(word.begin(), word.end());
  return at == std::u16string::npos ? 0 : static_cast<uint32_t>(at);
}

// The first selection range of the document, ordered.
std::pair<uint32_t, uint32_t> Selected(ltn_file* file) {
  ltn_view_mode view = LTN_VIEW_MODE_NONE;
  uint32_t start = 0, end = 0;
  int32_t textbox = 0;
  EXPECT_EQ(NO_ERROR, ltn_file_get_selection(file, &view, &start, &end, &textbox));
  return {std::min(start, end), std::max(start, end)};
}

}  // namespace

// The links document's regions: a link's region covers its word; the walks step from link to link,
// pass over the page reference and end with none at either end; plain text answers 0x07370907.
TEST_F(DocumentRoads, ClickRegionsWalkFromLinkToLink) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("links.doc", &pagination));
  const std::u16string text = StoryText(file, lettrino::kDomainMain);
  using Query = ltn_result (*)(ltn_pagination*, ltn_view_mode, int32_t, int32_t, ltn_click_region*);
  struct RegionCase {
    const char* name;
    Query query;
    std::u16string from;   // the word tapped, at its character shift
    uint32_t shift;
    ltn_result result;
    ltn_click_type kind;
    std::u16string found;  // the word the region must cover ("" for none)
  };
  const RegionCase cases[] = {
      {"current on a link", &ltn_pagination_get_current_click_region, u"Example", 0, NO_ERROR,
       LTN_CLICK_EXTERNAL_HYPERLINK, u"Example"},
      {"current inside a link", &ltn_pagination_get_current_click_region, u"Right", 2, NO_ERROR,
       LTN_CLICK_EXTERNAL_HYPERLINK, u"Right"},
      {"current on plain text", &ltn_pagination_get_current_click_region, u"Plain", 0, 0x07370907, LTN_CLICK_NONE, u""},
      {"next from the first word", &ltn_pagination_get_next_click_region, u"Visit", 0, NO_ERROR,
       LTN_CLICK_EXTERNAL_HYPERLINK, u"Example"},
      {"next from a link", &ltn_pagination_get_next_click_region, u"Example", 0, NO_ERROR, LTN_CLICK_EXTERNAL_HYPERLINK,
       u"Left"},
      {"next from the last link", &ltn_pagination_get_next_click_region, u"Right", 0, NO_ERROR, LTN_CLICK_NONE, u""},
      {"previous from a link", &ltn_pagination_get_previous_click_region, u"Right", 0, NO_ERROR,
       LTN_CLICK_EXTERNAL_HYPERLINK, u"Left"},
      {"previous from plain text", &ltn_pagination_get_previous_click_region, u"Plain", 0, NO_ERROR,
       LTN_CLICK_EXTERNAL_HYPERLINK, u"Right"},
      {"previous from the first word", &ltn_pagination_get_previous_click_region, u"Visit", 0, NO_ERROR, LTN_CLICK_NONE,
       u""},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DPoint at = CentreOf(pagination, LTN_VIEW_MODE_MAIN, OffsetOf(text, c.from) + c.shift);
    ltn_click_region region{LTN_CLICK_OBJECT, {}, 9};
    EXPECT_EQ(c.result, c.query(pagination, LTN_VIEW_MODE_MAIN, at.x, at.y, &region));
    EXPECT_EQ(c.kind, region.kind);
    if (c.found.empty()) {
      EXPECT_EQ(0u, region.count);
      continue;
    }
    EXPECT_GE(region.count, 1u);
    const uint32_t first = OffsetOf(text, c.found);
    for (uint32_t o = first; o < first + c.found.size(); ++o) {
      const DPoint inside = CentreOf(pagination, LTN_VIEW_MODE_MAIN, o);
      EXPECT_TRUE(InsideRects(region.rects, region.count, inside.x, inside.y)) << "offset " << o;
    }
  }
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// A footnote reference is a region of one character in both directions of the walk.
TEST_F(DocumentRoads, ClickRegionsOfNoteReferences) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("find.doc", &pagination));
  const std::u16string main = StoryText(file, lettrino::kDomainMain);
  const uint32_t reference = OffsetOf(main, u"\x02");
  const DPoint mark = CentreOf(pagination, LTN_VIEW_MODE_MAIN, reference);
  ltn_click_region region{};
  ASSERT_EQ(NO_ERROR, ltn_pagination_get_current_click_region(pagination, LTN_VIEW_MODE_MAIN, mark.x, mark.y, &region));
  EXPECT_EQ(LTN_CLICK_FOOTNOTE_REFERENCE, region.kind);
  ASSERT_EQ(1u, region.count);
  EXPECT_TRUE(InsideRects(region.rects, 1, mark.x, mark.y));
  const DPoint before = CentreOf(pagination, LTN_VIEW_MODE_MAIN, 0);
  ASSERT_EQ(NO_ERROR, ltn_pagination_get_next_click_region(pagination, LTN_VIEW_MODE_MAIN, before.x, before.y, &region));
  EXPECT_EQ(LTN_CLICK_FOOTNOTE_REFERENCE, region.kind);
  EXPECT_TRUE(InsideRects(region.rects, region.count, mark.x, mark.y));
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// A double tap through select_word takes the word, a drag through select_area the characters from
// its first point to its second, select_all the whole story; all three refuse while a pointer-down
// is pending.
TEST_F(DocumentRoads, SelectWordAreaAndAll) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("links.doc", &pagination));
  const std::u16string text = StoryText(file, lettrino::kDomainMain);
  const uint32_t plain = OffsetOf(text, u"Plain"), here = OffsetOf(text, u"here");
  const DPoint inPlain = CentreOf(pagination, LTN_VIEW_MODE_MAIN, plain + 2);
  ASSERT_EQ(NO_ERROR, ltn_pagination_select_word(pagination, LTN_VIEW_MODE_MAIN, inPlain.x, inPlain.y));
  const auto word = Selected(file);
  EXPECT_EQ(plain, word.first);
  EXPECT_TRUE(word.second == plain + 5 || word.second == plain + 6) << word.second;  // with its space or not
  const DPoint from = CentreOf(pagination, LTN_VIEW_MODE_MAIN, plain + 1);
  const DPoint to = CentreOf(pagination, LTN_VIEW_MODE_MAIN, here + 2);
  ASSERT_EQ(NO_ERROR, ltn_pagination_select_area(pagination, LTN_VIEW_MODE_MAIN, from.x, from.y, to.x, to.y));
  const auto area = Selected(file);
  EXPECT_TRUE(area.first == plain + 1 || area.first == plain + 2) << area.first;
  EXPECT_TRUE(area.second == here + 2 || area.second == here + 3) << area.second;
  ASSERT_EQ(NO_ERROR, ltn_file_select_all(file, LTN_VIEW_MODE_FOOTNOTES));
  unsigned storyStart = 0, storyEnd = 0;
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  ASSERT_EQ(NO_ERROR, model->GetDomainRange(lettrino::kDomainMain, &storyStart, &storyEnd));
  EXPECT_EQ(std::make_pair(uint32_t{storyStart}, uint32_t{storyEnd}), Selected(file));
  bool changed = false;
  ASSERT_EQ(NO_ERROR, ltn_pagination_mouse_down(pagination, LTN_VIEW_MODE_MAIN, 1, inPlain.x, inPlain.y, &changed));
  EXPECT_EQ(0x0737000Fu, ltn_pagination_select_word(pagination, LTN_VIEW_MODE_MAIN, inPlain.x, inPlain.y));
  EXPECT_EQ(0x0737000Fu, ltn_pagination_select_area(pagination, LTN_VIEW_MODE_MAIN, 0, 0, 5, 5));
  EXPECT_EQ(0x0737000Fu, ltn_file_select_all(file, LTN_VIEW_MODE_MAIN));
  EXPECT_EQ(NO_ERROR, ltn_pagination_mouse_up(pagination, inPlain.x, inPlain.y, &changed));
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// The document queries: each story's range, the words of the links document as its script writes
// them, tables where the document has them, and the page of the first section for the widest page
// and for the text at the top of the main text and of the footnotes.
TEST_F(DocumentRoads, DocumentCountsTablesAndPageSizes) {
  struct QueryCase {
    const char* fixture;
    bool tables;
    int32_t words;  // -1: not checked
  };
  // links.doc: "Visit Example today", "Two Left and Right links", "Plain words here", 18 words of
  // filler, "Marked text", "See page 1", "C1", "C2", "End".
  const QueryCase cases[] = {{"links.doc", true, 37}, {"find.doc", false, -1}};
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    ltn_pagination* pagination = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndLayOut(c.fixture, &pagination));
    lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
    for (uint32_t view = LTN_VIEW_MODE_MAIN; view <= LTN_VIEW_MODE_TEXTBOXES; ++view) {
      unsigned start = 1, end = 1;
      uint32_t first = 7, last = 7;
      ASSERT_EQ(NO_ERROR, model->GetDomainRange(lettrino::MapViewModeToDomain(view), &start, &end));
      EXPECT_EQ(NO_ERROR, ltn_file_get_character_count(file, static_cast<ltn_view_mode>(view), &first, &last));
      EXPECT_EQ(start, first) << view;
      EXPECT_EQ(end, last) << view;
    }
    bool tables = !c.tables;
    EXPECT_EQ(NO_ERROR, ltn_file_has_tables(file, &tables));
    EXPECT_EQ(c.tables, tables);
    int32_t words = -1;
    EXPECT_EQ(NO_ERROR, ltn_file_word_count(file, &words));
    if (c.words >= 0) EXPECT_EQ(c.words, words);
    unsigned sectionStart = 0, sectionEnd = 0;
    lettrino::wdSmallSEP section;
    ASSERT_EQ(NO_ERROR, model->GetSectionProperties(lettrino::kDomainMain, 0, &sectionStart, &sectionEnd, &section));
    EXPECT_GT(section.xaPage, 10000);  // a Letter or A4 page
    int32_t widest = 0;
    EXPECT_EQ(NO_ERROR, ltn_file_get_maximum_page_width(file, &widest));
    EXPECT_EQ(section.xaPage, widest);
    for (ltn_view_mode view : {LTN_VIEW_MODE_MAIN, LTN_VIEW_MODE_FOOTNOTES}) {
      int32_t width = 0, height = 0;
      EXPECT_EQ(NO_ERROR, ltn_pagination_page_layout_size(pagination, view, 0, &width, &height)) << view;
      EXPECT_EQ(section.xaPage, width) << view;
      EXPECT_EQ(section.yaPage, height) << view;
    }
    ofc_rect box{};
    EXPECT_EQ(0x07370902u, ltn_pagination_locate_textbox(pagination, 1, &box)) << "no text box";
    EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
    EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  }
}

// Where the tracked document's revisions are drawn: the bounds of the inserted "new " and the
// balloon at the caret inside it, or at the selection's first character when the caret is outside.
TEST_F(DocumentRoads, RevisionLocationsAndBalloons) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("tracked.doc", &pagination));
  const std::u16string text = StoryText(file, lettrino::kDomainMain);
  const uint32_t inserted = OffsetOf(text, u"new ");
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  auto caretAt = [&](uint32_t offset) {
    const lettrino::DSelection caret{offset, offset};
    ASSERT_EQ(NO_ERROR, model->GetSelectionChanger()->SetSelection(lettrino::kDomainMain, 1, &caret,
                                                                   lettrino::kSelectionSourceModel, 0x7fff7fff,
                                                                   0x7fff7fff));
  };
  caretAt(0);
  ltn_revision* revision = nullptr;
  ASSERT_EQ(NO_ERROR, ltn_file_get_next_revision(file, &revision));
  ASSERT_NE(nullptr, revision);
  unsigned start = 0, end = 0;
  lettrino::DomainType story = lettrino::kDomainNone;
  ASSERT_EQ(NO_ERROR, model->GetDomainAndCharRangeOfRevision(revision->revision, &story, &start, &end));
  EXPECT_EQ(inserted, start);
  ofc_rect where{};
  uint32_t count = 9;
  ASSERT_EQ(NO_ERROR, ltn_pagination_get_revision_location(pagination, revision, &where, &count));
  EXPECT_EQ(1u, count);
  for (uint32_t o = start; o < end; ++o) {
    const DPoint inside = CentreOf(pagination, LTN_VIEW_MODE_MAIN, o);
    EXPECT_TRUE(InsideRects(&where, 1, inside.x, inside.y)) << o;
  }
  struct BalloonCase {
    const char* name;
    uint32_t caret;
    bool atCaret;
  };
  const BalloonCase cases[] = {{"caret inside", inserted + 1, true}, {"caret before", 2, false}};
  for (const BalloonCase& c : cases) {
    SCOPED_TRACE(c.name);
    caretAt(c.caret);
    ofc_rect balloon{};
    ASSERT_EQ(NO_ERROR, ltn_pagination_get_revision_balloon_location(pagination, revision, &balloon));
    ofc_rect expected{};
    if (c.atCaret) {
      ltn_view_mode view = LTN_VIEW_MODE_NONE;
      ASSERT_EQ(NO_ERROR, ltn_pagination_get_cursor_location(pagination, &view, &expected));
    } else {
      uint32_t located = 0;
      ofc_rect rects[3] = {};
      ASSERT_EQ(NO_ERROR, ltn_pagination_locate_character_range(pagination, LTN_VIEW_MODE_MAIN, c.caret, c.caret + 1,
                                                                 rects, &located));
      expected = rects[0];
    }
    EXPECT_EQ(expected.x, balloon.x);
    EXPECT_EQ(expected.y, balloon.y);
    EXPECT_EQ(expected.width, balloon.width);
    EXPECT_EQ(expected.height, balloon.height);
    EXPECT_GT(balloon.height, 0);
  }
  EXPECT_EQ(NO_ERROR, ltn_release_revision(&revision));
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// A field is one unit to the caret keys: from either side the caret passes over the whole field
// (fixtures/make_field_revisions_doc.py: "Page " and a PAGE field from 5 to its end mark at 14).
TEST_F(DocumentRoads, TheCaretPassesOverAFieldWhole) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("field_revisions.doc", &pagination));
  lettrino::IModel* model = lettrino::EngineOf(file)->GetActionManager()->GetModel();
  struct Case {
    uint32_t from;
    ltn_move_direction_type direction;
    uint32_t to;
  };
  const Case cases[] = {{4, LTN_MOVE_RIGHT, 5}, {5, LTN_MOVE_RIGHT, 15}, {15, LTN_MOVE_LEFT, 5}, {16, LTN_MOVE_LEFT, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const lettrino::DSelection caret{c.from, c.from};
    ASSERT_EQ(NO_ERROR, model->GetSelectionChanger()->SetSelection(lettrino::kDomainMain, 1, &caret,
                                                                   lettrino::kSelectionSourceModel, 0x7fff7fff,
                                                                   0x7fff7fff));
    ASSERT_EQ(NO_ERROR, ltn_pagination_move_insertion_point(pagination, c.direction, 0));
    EXPECT_EQ(std::make_pair(c.to, c.to), Selected(file));
  }
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

// Changing how tracked changes show lays a real document's text boxes out again box by box
// (notes.doc holds one): the walk over the text-box story succeeds both ways and the boxes keep
// their height, having no revisions.
TEST_F(DocumentRoads, ShowingRevisionsRelaysTheTextBoxes) {
  ltn_pagination* pagination = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAndLayOut("notes.doc", &pagination));
  lettrino::DActionManager* actions = lettrino::EngineOf(file)->GetActionManager();
  int32_t before = 0, after = 0;
  ASSERT_EQ(NO_ERROR, ltn_pagination_get_view_height(pagination, LTN_VIEW_MODE_TEXTBOXES, &before));
  EXPECT_GT(before, 0);
  bool shown = false;
  ASSERT_EQ(NO_ERROR, actions->GetShowTrackChanges(&shown));
  for (bool show : {!shown, shown}) {
    ASSERT_EQ(NO_ERROR, actions->SetShowTrackChangeBalloons(show));
    ASSERT_EQ(NO_ERROR, ltn_pagination_get_view_height(pagination, LTN_VIEW_MODE_TEXTBOXES, &after));
    EXPECT_EQ(before, after);
  }
  EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
}

namespace {

// The bytes of lines in a text format with a line ending (every line ended, as editors write).
std::vector<uint8_t> TextBytes(const std::vector<std::u16string>& lines, ltn_file_format_type format,
                               const std::u16string& ending) {
  std::u16string units;
  for (const std::u16string& line : lines) units += line + ending;
  std::vector<uint8_t> bytes;
  if (format == LTN_FORMAT_TEXT_UTF16_LE || format == LTN_FORMAT_TEXT_UTF16_BE) {
    const bool little = format == LTN_FORMAT_TEXT_UTF16_LE;
    bytes = little ? std::vector<uint8_t>{0xFF, 0xFE} : std::vector<uint8_t>{0xFE, 0xFF};
    for (char16_t c : units) {
      bytes.push_back(static_cast<uint8_t>(little ? c & 0xFF : c >> 8));
      bytes.push_back(static_cast<uint8_t>(little ? c >> 8 : c & 0xFF));
    }
    return bytes;
  }
  if (format == LTN_FORMAT_TEXT_UTF8_BOM) bytes = {0xEF, 0xBB, 0xBF};
  VString text;
  EXPECT_EQ(NO_ERROR, text.SetString(reinterpret_cast<const unsigned short*>(units.data()),
                                     static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE));
  EXPECT_EQ(NO_ERROR, text.Convert(VString::kEncodingUTF8));
  const char* narrow = text.GetNarrowStringPointer();
  if (narrow != nullptr) bytes.insert(bytes.end(), narrow, narrow + text.GetNumBytes());
  return bytes;
}

}  // namespace

// Text files in the four encodings with each line ending open as documents of one paragraph per
// line, lay out and draw; saving them unedited writes the same bytes; the working folder is empty
// after each close. Saved in the binary format, antiword reads the text back.
TEST_F(DocumentRoads, TextFilesOpenDrawAndSaveTheSameBytes) {
  const std::string folder = officina::test::MakeTempDir();
  const std::vector<std::u16string> ascii = {u"First line of the text", u"Second\twith a tab", u"",
                                             u"Last line"};
  std::vector<std::u16string> wide = ascii;
  wide.push_back(u"Gr\u00FC\u00DFe \u00E9t\u00E9 \u20AC \u2603");
  struct TextCase {
    ltn_file_format_type format;
    const std::vector<std::u16string>* lines;
  };
  const TextCase formats[] = {{LTN_FORMAT_TEXT, &ascii},
                              {LTN_FORMAT_TEXT_UTF8_BOM, &wide},
                              {LTN_FORMAT_TEXT_UTF16_LE, &wide},
                              {LTN_FORMAT_TEXT_UTF16_BE, &wide}};
  const std::u16string endings[] = {u"\n", u"\r", u"\r\n"};
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  int index = 0;
  for (const TextCase& c : formats) {
    for (const std::u16string& ending : endings) {
      SCOPED_TRACE(std::to_string(c.format) + " ending " + std::to_string(ending.size() == 2 ? 3 : ending[0]));
      const std::string path = folder + "/text" + std::to_string(index++) + ".txt";
      const std::vector<uint8_t> bytes = TextBytes(*c.lines, c.format, ending);
      ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
      ltn_file_format_type format = LTN_FORMAT_NOT_RECOGNIZED;
      ltn_file_signature signature{};
      ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(path)), nullptr, &signature, &format));
      EXPECT_EQ(c.format, format);
      std::u16string expected;
      for (const std::u16string& line : *c.lines) expected += line + u"\r";
      EXPECT_TRUE(expected == StoryText(file, lettrino::kDomainMain));
      bool changed = true;
      EXPECT_EQ(NO_ERROR, ltn_file_is_file_changed(file, &changed));
      EXPECT_FALSE(changed);
      const ltn_pagination_settings settings = Settings();
      ltn_pagination* pagination = nullptr;
      ASSERT_EQ(NO_ERROR, ltn_file_initialize_word_wrap_pagination(file, &settings, 0, &pagination));
      int chunks = 0;
      EXPECT_EQ(kPaginationComplete, LayOut(pagination, &chunks));
      std::fill(pixels.begin(), pixels.end(), kUntouched);
      EXPECT_EQ(NO_ERROR, ltn_pagination_render(pagination, LTN_VIEW_MODE_MAIN, 0, 0, pixels.data(), kWidth, kHeight,
                                                nullptr));
      const auto ink = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != kBlank; });
      EXPECT_GT(ink, 200);
      EXPECT_EQ(NO_ERROR, ltn_release_pagination(&pagination));
      struct stat before {}, after {};
      ASSERT_EQ(0, stat(path.c_str(), &before));
      EXPECT_EQ(NO_ERROR, ltn_file_save_file(file, nullptr));
      ASSERT_EQ(0, stat(path.c_str(), &after));
      EXPECT_NE(before.st_ino, after.st_ino) << "written beside and renamed over the text";
      std::vector<uint8_t> saved;
      ASSERT_TRUE(officina::test::ReadFileBytes(path, &saved));
      EXPECT_TRUE(bytes == saved) << saved.size() << " bytes against " << bytes.size();
      EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
      EXPECT_TRUE(Entries(base + "/Lettrino").empty()) << "working files left behind";
    }
  }
  // The binary format: the working document becomes the document.
  const std::string text = folder + "/as.txt", doc = folder + "/as.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(text, TextBytes(ascii, LTN_FORMAT_TEXT, u"\n")));
  ASSERT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(text)), nullptr, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_save_file_as(file, U16(Wide(doc)), false, LTN_FORMAT_WORD_97, nullptr));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
  EXPECT_TRUE(Entries(base + "/Lettrino").empty()) << "working files left behind";
  std::string read;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/antiword", "-w", "0", doc}, &read));
  for (const std::u16string& line : ascii) {
    if (line.empty()) continue;
    std::string narrow(line.begin(), line.end());
    for (char& ch : narrow) ch = ch == '\t' ? ' ' : ch;
    EXPECT_NE(std::string::npos, read.find(narrow.substr(0, 6))) << narrow << " in " << read;
  }
  EXPECT_EQ(NO_ERROR, ltn_file_open_file(file, U16(Wide(doc)), nullptr, nullptr, nullptr));
  std::u16string expected;
  for (const std::u16string& line : ascii) expected += line + u"\r";
  EXPECT_TRUE(expected == StoryText(file, lettrino::kDomainMain));
  EXPECT_EQ(NO_ERROR, ltn_file_close_file(file));
}
