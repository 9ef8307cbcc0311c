// The engine object and the action manager over a scripted model, reached through the C entries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/interface/LntrHandles.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "testsupport/TestSupport.h"

namespace {

using lanternarium::EngineOf;
using lanternarium::test::FakeModel;
using lanternarium::test::FakeSlideData;

// Gives a view of the string, not a copy, so the string must live as long as the pointer is used.
// A temporary is enough for a single call, but a clipboard record needs a named string.
const uint16_t* Path16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }
// Turns each byte into one unit, which is right for ASCII only. ClipboardFiles therefore spells
// out its accented name as UTF-16.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// Reads up to the terminator, so a call that failed to write one would show up as a wrong text.
std::u16string Text(const uint16_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

// An instance whose action manager holds a scripted model with three slides.
struct Presentation {
  // Each slide gets its own id, title and width, so a test can tell which one an index reached:
  // index 2 has id 258, title "Slide 3" and width 5762. Only the slide at index 1 has a note.
  Presentation() : folder(officina::test::MakeTempDir()) {
    EXPECT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, Path16(Wide(folder)), &file));
    model = new FakeModel();
    for (uint32_t i = 0; i < 3; ++i) {
      FakeSlideData slide;
      slide.id = 256 + i;
      slide.title = u"Slide " + std::u16string(1, static_cast<char16_t>(u'1' + i));
      slide.width = 5760 + i;
      slide.height = 4320;
      model->slides.push_back(slide);
    }
    model->slides[1].hasNote = true;
    model->slides[1].note = u"Speaker";
    model->AddRef();  // the test's own reference, to read the script after the engine lets go
    EngineOf(file)->GetActionManager()->AttachModel(model);
  }
  // Releasing the instance first lets the engine drop its hold while the test's reference still
  // keeps the model alive. The model pointer must not be used after the Release.
  ~Presentation() {
    lntr_release_file_instance(&file);
    model->Release();
  }
  std::string folder;
  lntr_file_instance file = nullptr;
  FakeModel* model = nullptr;
};

TEST(LntrEngineModel, SlideQueries) {
  Presentation p;
  int32_t count = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_slide_count(p.file, &count));
  EXPECT_EQ(3, count);
  uint16_t buffer[16];
  int32_t needed = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_slide_title(p.file, 1, buffer, 16, &needed));
  EXPECT_EQ(u"Slide 2", Text(buffer));
  // Seven characters and the terminator: the needed size counts both.
  EXPECT_EQ(8, needed);
  // A capacity of 1 writes only the terminator and reports the whole length.
  buffer[0] = 7;
  // Cleared so that the 8 below must come from the call with the short buffer.
  needed = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_slide_title(p.file, 0, buffer, 1, &needed));
  EXPECT_EQ(0, buffer[0]);
  EXPECT_EQ(8, needed);
  // A capacity of 5 leaves room for four characters and the terminator. The needed size is
  // optional, hence the null.
  EXPECT_EQ(NO_ERROR, lntr_get_slide_title(p.file, 2, buffer, 5, nullptr));
  EXPECT_EQ(u"Slid", Text(buffer));
  EXPECT_EQ(NO_ERROR, lntr_get_slide_title(p.file, 2, nullptr, 0, &needed)) << "the length alone";
  EXPECT_EQ(ssActionErrInvalidParam, lntr_get_slide_title(p.file, 3, buffer, 16, &needed));
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(NO_ERROR, lntr_get_slide_dimensions(p.file, 2, &width, &height));
  EXPECT_EQ(5762, width);
  EXPECT_EQ(4320, height);
  p.model->script.Fail("slide.GetDimensions", ssdmErrUnknownError);
  // The marker shows whether the failing call wrote to the width, which still held 5762 from the
  // call before.
  width = -1;
  EXPECT_EQ(ssdmErrUnknownError, lntr_get_slide_dimensions(p.file, 2, &width, &height));
  EXPECT_EQ(-1, width) << "out-parameters only on success";
  bool has = false;
  EXPECT_EQ(NO_ERROR, lntr_slide_has_note(p.file, 1, &has));
  EXPECT_TRUE(has);
  // Cut to 16 bits, 0x10000 would be 0, the index of a real slide, so the range check must see the
  // whole value.
  EXPECT_EQ(ssActionErrInvalidParam, lntr_slide_has_note(p.file, 0x10000, &has));
  // Holds after the failed calls too, not just the good ones.
  EXPECT_EQ(0, p.model->liveSlides);
}

TEST(LntrEngineModel, SlideNote) {
  Presentation p;
  int32_t needed = -1;
  uint16_t buffer[8] = {};
  EXPECT_EQ(NO_ERROR, lntr_get_slide_note(p.file, 1, nullptr, 0, 0, &needed));
  // "Speaker" has 7 characters, so 7 + 1 + 1 = 9.
  EXPECT_EQ(9, needed) << "the note, a carriage return and a terminator";
  // Starting at offset 2 leaves five characters. With the carriage return and the terminator that
  // makes 7 units, which fit in 8.
  EXPECT_EQ(NO_ERROR, lntr_get_slide_note(p.file, 1, buffer, 8, 2, nullptr));
  EXPECT_EQ(u"eaker\r", Text(buffer)) << "the note's part, its carriage return and a terminator";
  p.model->script.Fail("slide.GetNote", ssdmErrUnknownError);
  needed = -1;
  EXPECT_EQ(ssdmErrUnknownError, lntr_get_slide_note(p.file, 1, buffer, 8, 0, &needed));
  EXPECT_EQ(0, needed) << "needed is cleared first";
  // A buffer with capacity 0 has no room even for a terminator and is refused, while a null buffer
  // with capacity 0, as in the first call, asks for the length.
  EXPECT_EQ(generalErrInvalidParameter, lntr_get_slide_note(p.file, 1, buffer, 0, 0, nullptr));
}

TEST(LntrEngineModel, OutlineTreeAndItsRelease) {
  Presentation p;
  // Each item is a text, a level and a text block. "Point" goes under "Title" although the blocks
  // differ, because the top element takes any deeper item. "Detail" (2 > 1, same block) goes under
  // "Point". "Next" at level 1 is not deeper than "Detail" or "Point", so both are closed and it
  // becomes the second child of "Title".
  p.model->slides[0].outline = {{u"Title", 0, 0}, {u"Point", 1, 1}, {u"Detail", 2, 1}, {u"Next", 1, 1}};
  lntr_outline_element* tree = nullptr;
  ASSERT_EQ(NO_ERROR, lntr_get_slide_outline(p.file, 0, &tree));
  ASSERT_NE(nullptr, tree);
  EXPECT_EQ(u"Title", Text(tree[0].text));
  // Every array ends in a zeroed element, which is how a reader, and the release, find its end.
  EXPECT_EQ(nullptr, tree[1].text);
  ASSERT_NE(nullptr, tree[0].children);
  EXPECT_EQ(u"Point", Text(tree[0].children[0].text));
  EXPECT_EQ(u"Detail", Text(tree[0].children[0].children[0].text));
  EXPECT_EQ(u"Next", Text(tree[0].children[1].text));
  EXPECT_EQ(nullptr, tree[0].children[2].text);
  lntr_free_slide_outline(p.file, &tree);
  EXPECT_EQ(nullptr, tree);
  EXPECT_EQ(1, p.model->script.Count("ReleaseSlideOutline"));
  // An empty outline gives a null tree; a failing one leaves out null and is released too.
  tree = reinterpret_cast<lntr_outline_element*>(&p);
  // The tree pointer holds a non-null address beforehand, so the null below proves that the entry
  // wrote it.
  EXPECT_EQ(NO_ERROR, lntr_get_slide_outline(p.file, 1, &tree));
  EXPECT_EQ(nullptr, tree);
  p.model->script.Fail("GetSlideOutline", ssdmErrUnknownError);
  tree = reinterpret_cast<lntr_outline_element*>(&p);
  EXPECT_EQ(ssdmErrUnknownError, lntr_get_slide_outline(p.file, 0, &tree));
  EXPECT_EQ(nullptr, tree);
  // One release for each of the three calls: the full outline, the empty one and the failed one.
  EXPECT_EQ(3, p.model->script.Count("ReleaseSlideOutline"));
}

TEST(LntrEngineModel, SlideEdits) {
  Presentation p;
  EXPECT_EQ(NO_ERROR, lntr_file_insert_slide(p.file, 3)) << "at the count: appends";
  EXPECT_EQ(1, p.model->script.Count("InsertSlideAtIndex 3"));
  // The fake records the insertion without adding a slide, so the count is still 3 and index 4
  // lies beyond the append position.
  EXPECT_EQ(generalErrInvalidParameter, lntr_file_insert_slide(p.file, 4)) << "count + 1";
  // Index 3 was good for inserting, but duplicating needs a slide that exists, so the last valid
  // index is 2.
  EXPECT_EQ(generalErrInvalidParameter, lntr_file_duplicate_slide(p.file, 3));
  EXPECT_EQ(generalErrInvalidParameter, lntr_file_delete_slide(p.file, -1));
  // A repeated index leaves the order alone; a valid order goes to the model as slide ids.
  const uint32_t repeated[3] = {0, 0, 1};
  EXPECT_EQ(NO_ERROR, lntr_file_set_slide_order(p.file, repeated));
  const uint32_t outOfRange[3] = {0, 1, 3};
  EXPECT_EQ(NO_ERROR, lntr_file_set_slide_order(p.file, outOfRange));
  // Slide i has id 256 + i, so the repeated order {0, 0, 1} would have appeared in the script as
  // these ids.
  EXPECT_EQ(0, p.model->script.Count("SetSlideOrder 256 256 257"));
  const uint32_t reversed[3] = {2, 1, 0};
  EXPECT_EQ(NO_ERROR, lntr_file_set_slide_order(p.file, reversed));
  EXPECT_EQ(1, p.model->script.Count("SetSlideOrder 258 257 256"));
  EXPECT_EQ(generalErrNULLPointer, lntr_file_set_slide_order(p.file, nullptr)) << "no array for three slides";
}

TEST(LntrEngineModel, ConditionalEdits) {
  Presentation p;
  p.model->optionalActions = 0x80000000u | 0x20000000u;
  struct Case {
    lntr_conditional_edit_type kind;
    bool possible;
  };
  const Case cases[] = {{LNTR_EDIT_CUT, false},          {LNTR_EDIT_UNDO, true},    {LNTR_EDIT_REDO, false},
                        {LNTR_EDIT_DELETE_SLIDE, true}, {LNTR_EDIT_PROMOTE, false}, {LNTR_EDIT_DEMOTE, false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
    bool possible = !c.possible;
    EXPECT_EQ(NO_ERROR, lntr_file_is_edit_type_possible(p.file, c.kind, &possible));
    EXPECT_EQ(c.possible, possible) << c.kind;
  }
  bool possible = true;
  EXPECT_EQ(generalErrInvalidParameter,
            lntr_file_is_edit_type_possible(p.file, static_cast<lntr_conditional_edit_type>(7), &possible));
  // The flag was true before, so an unknown kind must clear it as well as give an error.
  EXPECT_FALSE(possible);
}

TEST(LntrEngineModel, PropertiesAreCachedWithTheirCode) {
  Presentation p;
  p.model->title = u"Quarterly";
  p.model->author = u"Ana";
  p.model->created = 1000;
  p.model->lastSaved = 2000;
  // Called directly because the model was attached without opening a file.
  EngineOf(p.file)->CacheDocProperties();
  p.model->title = u"Changed later";
  uint16_t buffer[16];
  int32_t needed = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_document_name(p.file, buffer, 16, &needed));
  EXPECT_EQ(u"Quarterly", Text(buffer)) << "read once per open";
  EXPECT_EQ(10, needed);
  EXPECT_EQ(NO_ERROR, lntr_get_document_author(p.file, buffer, 16, nullptr));
  EXPECT_EQ(u"Ana", Text(buffer));
  long date = 0;
  EXPECT_EQ(NO_ERROR, lntr_get_document_last_saved_date(p.file, &date));
  EXPECT_EQ(2000, date);
  p.model->script.Fail("GetDocProperties", ssdmErrUnknownError);
  // The second caching fails, and its code replaces the good result: the getters now return that
  // code instead of the old texts and dates.
  EngineOf(p.file)->CacheDocProperties();
  EXPECT_EQ(ssdmErrUnknownError, lntr_get_document_name(p.file, buffer, 16, nullptr));
  EXPECT_EQ(ssdmErrUnknownError, lntr_get_document_creation_date(p.file, &date));
}

// A failure that the engine does not expect from an edit makes it close the presentation and still
// return the original code. The script can be read afterwards because the fixture holds its own
// reference to the model.
TEST(LntrEngineModel, AnUnexpectedFailureClosesThePresentation) {
  Presentation p;
  p.model->script.Fail("Undo", ssdmErrUnknownError);
  EXPECT_EQ(ssdmErrUnknownError, lntr_file_undo(p.file));
  EXPECT_EQ(1, p.model->script.Count("CloseFile"));
  int32_t count = -1;
  EXPECT_EQ(ssActionErrInvalidParam, lntr_get_slide_count(p.file, &count)) << "as with no presentation open";
  EXPECT_EQ(-1, count);
}

TEST(LntrEngineModel, ClipboardFiles) {
  Presentation p;
  const std::string first = p.folder + "/clip\xC3\xA9.txt";  // a non-ASCII name reaches the disk as UTF-8
  const std::string second = p.folder + "/second.txt";
  const std::u16string firstWide = u"/clip\u00E9.txt";
  const std::u16string firstPath = Wide(p.folder) + firstWide;
  const std::u16string secondPath = Wide(second);
  // The records hold bare pointers, so the two path strings are named variables that live to the
  // end of the test.
  lntr_clipboard files[2] = {{0, Path16(firstPath)}, {0, Path16(secondPath)}};
  p.model->selection = {0, 1, 2, 0, 1, 5};  // a range inside one block
  ASSERT_EQ(NO_ERROR, lntr_file_cut(p.file, 2, files));
  // The model is asked for one copy and one cut, however many clipboard files are to be written.
  EXPECT_EQ(1, p.model->script.Count("Copy"));
  EXPECT_EQ(1, p.model->script.Count("Cut"));
  struct stat st;
  ASSERT_EQ(0, ::stat(first.c_str(), &st));
  // The mask leaves the permission bits alone: the owner may read and write, others have no
  // access.
  EXPECT_EQ(0600u, st.st_mode & 0777);
  ASSERT_EQ(NO_ERROR, lntr_file_copy(p.file, 1, files));
  EXPECT_EQ(2, p.model->script.Count("Copy"));
  EXPECT_EQ(NO_ERROR, lntr_file_paste(p.file, &files[1]));
  EXPECT_EQ(1, p.model->script.Count("Paste"));
  const std::u16string missing = Wide(p.folder + "/missing.txt");
  lntr_clipboard absent = {0, Path16(missing)};
  EXPECT_EQ(vfileErrFileNotFound, lntr_file_paste(p.file, &absent));
  // A link in the clipboard file's place is never followed.
  const std::string link = p.folder + "/link.txt";
  // The link's target exists, as the paste from second.txt has just shown, so the refusals below
  // are due to the link and not to a missing file.
  ASSERT_EQ(0, ::symlink(second.c_str(), link.c_str()));
  const std::u16string linkWide = Wide(link);
  lntr_clipboard linked = {0, Path16(linkWide)};
  EXPECT_EQ(vfileErrFileAccesDenied, lntr_file_copy(p.file, 1, &linked));
  EXPECT_EQ(vfileErrFileAccesDenied, lntr_file_paste(p.file, &linked));
  // Still 2: the copy to the link was refused before the model was asked.
  EXPECT_EQ(2, p.model->script.Count("Copy"));
  EXPECT_EQ(NO_ERROR, lntr_file_cut(p.file, 0, nullptr)) << "no files: nothing";
}

TEST(LntrEngineModel, TextViewCountsAndRanges) {
  Presentation p;
  p.model->outlineCharacters = 42;
  uint32_t count = 0;
  EXPECT_EQ(NO_ERROR, lntr_file_get_character_count(p.file, LNTR_VIEW_OUTLINE, &count));
  EXPECT_EQ(42u, count);
  // The slide view has no text count of its own, so the same query that works for the outline is
  // refused.
  EXPECT_EQ(ssActionErrInvalidParam, lntr_file_get_character_count(p.file, LNTR_VIEW_SLIDE, &count));
  uint32_t first = 0;
  uint32_t end = 0;
  EXPECT_EQ(NO_ERROR, lntr_file_get_slide_character_range(p.file, LNTR_VIEW_NOTES, 2, &first, &end));
  EXPECT_EQ(20u, first);
  EXPECT_EQ(30u, end);
  EXPECT_EQ(ssViewErrIndexOutOfRange,
            lntr_file_get_slide_character_range(p.file, static_cast<lntr_view_mode>(3), 0, &first, &end));
  ofc_rect rect = {};
  EXPECT_EQ(generalErrInvalidParameter,
            lntr_file_scroll_to_character_range(p.file, LNTR_VIEW_OUTLINE, 0, 1, &rect, nullptr))
      << "rectangles without a count";
}

// The start-up steps, each failed in turn: nothing stays allocated (the leak checker watches).
class FailingEngine : public lanternarium::DLNTREngine {
 public:
  explicit FailingEngine(CoreStep failAt) : failAt(failAt) {}

 protected:
  // The engine asks this before each start-up step, and an error returned here makes that step
  // fail. The other steps run as usual, so the engine is left built up to the chosen point.
  BrmResult BeforeCoreStep(CoreStep step) override { return step == failAt ? generalErrMemoryError : NO_ERROR; }

 private:
  CoreStep failAt;
};

TEST(LntrEngineModel, EachStartUpStepFailedLeavesNothing) {
  const uint16_t fonts[] = {'/', 'f', 0};
  for (auto step : {FailingEngine::kStepFontFolder, FailingEngine::kStepClassFactory, FailingEngine::kStepExtender,
                    FailingEngine::kStepActionManager}) {
    SCOPED_TRACE(step);
    auto* engine = new FailingEngine(step);
    // The code from the hook must come out unchanged.
    EXPECT_EQ(generalErrMemoryError, engine->InitializeCoreCode(fonts));
    // Closing and shutting down must cope with an engine that is only partly built. After them
    // both pointers must be null, which is checked before the engine is deleted.
    engine->CloseFile();
    engine->UnInit();
    EXPECT_EQ(nullptr, engine->GetActionManager());
    EXPECT_EQ(nullptr, engine->GetExtender());
    delete engine;
  }
}

}  // namespace
