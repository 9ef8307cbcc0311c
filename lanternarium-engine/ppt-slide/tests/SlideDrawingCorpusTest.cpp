/*
 * Compares the shapes drawn from real presentations with a listing that a Python script makes of
 * the same files. The listing is parsed into drawings per path. One test then runs DSlideDrawing
 * straight on the stream, the other goes through the slides the model hands out, and both compare
 * the text lines their callbacks record. Without a corpus the tests skip, and presentations that
 * do not open are passed over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"
#include "lanternarium-engine/ppt-slide/tests/support/RecordingDrawCallback.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "platform/core/VFile.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

// One drawing as the oracle listed it: "drawing <kind> <container> <drawing>", its shapes, its backgrounds.
struct ListedDrawing {
  std::string head;
  std::vector<std::string> shapes;
  std::string backgrounds;
};

// The output is flat, and a line belongs to the latest heading above it: shapes and backgrounds to
// the last drawing, drawings to the last file. Lines before the first file line are dropped, as
// are shape lines before a file's first drawing. A file without drawings still gets an empty
// entry, which keeps it distinct from a file the oracle never named.
std::map<std::string, std::vector<ListedDrawing>> ParseOracle(const std::string& output) {
  std::map<std::string, std::vector<ListedDrawing>> files;
  std::istringstream lines(output);
  std::string line;
  std::vector<ListedDrawing>* current = nullptr;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Cutting 5 characters keeps the rest of the line as the path, spaces included.
    if (line.rfind("file ", 0) == 0) current = &files[line.substr(5)];
    if (current == nullptr) continue;
    if (line.rfind("drawing ", 0) == 0) current->push_back({line, {}, ""});
    if (line.rfind("shape ", 0) == 0 && !current->empty()) current->back().shapes.push_back(line);
    if (line.rfind("background", 0) == 0 && !current->empty()) current->back().backgrounds = line;
  }
  return files;
}

// A shape with an hspMaster takes the properties of another shape: its slots are the edge-case table's.
std::string WithoutInheritedSlots(const std::string& line) {
  std::istringstream words(line);
  std::string word, kept;
  // After 23 rounds word holds the 23rd word, which serves as the mark of an hspMaster. If it is
  // 1, the line is cut to those 23 words and the slots behind them are dropped; otherwise it is
  // returned whole.
  for (int k = 0; k < 23 && words >> word; ++k) kept += (k ? " " : "") + word;
  return word == "1" ? kept + " " : line;
}

// Both sides of a comparison go through this, so a cut line meets an equally cut one, while the
// number and order of the lines still count.
std::vector<std::string> Comparable(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(WithoutInheritedSlots(line));
  return out;
}

// The text has to equal the oracle's line exactly: ids 5 and 6 give "background 5 6", and an empty
// list keeps the space after the word.
std::string Backgrounds(const std::vector<uint32_t>& ids) {
  std::string text = "background ";
  for (size_t k = 0; k < ids.size(); ++k) text += (k ? " " : "") + std::to_string(ids[k]);
  return text;
}

// The oracle's drawings of every file, asked once for the file set.
void ListDrawings(const std::vector<std::string>& files, std::map<std::string, std::vector<ListedDrawing>>* listed) {
  const std::string source = officina::test::SourceDir() + "/lanternarium-engine/";
  std::vector<std::string> args = {source + "ppt/tests/ppt_walker.py"};
  args.insert(args.end(), files.begin(), files.end());
  std::string output;
  // A fatal assertion leaves only this function, with the map unfilled, so the callers wrap the
  // call in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_EQ(officina::test::RunPythonCached(source + "ppt-slide/tests/slide_drawings.py", args, &output), 0);
  *listed = ParseOracle(output);
}

// Gives slides, then masters, then notes. EveryDrawingGivesTheShapesTheOracleLists pairs this list
// with the oracle's drawings by index, so a changed order would break the comparison.
std::vector<std::pair<std::string, uint32_t>> Containers(const DPowerPointFile& model) {
  std::vector<std::pair<std::string, uint32_t>> persistIds;
  for (unsigned k = 0; k < model.SlideList().GetCount(); ++k)
    persistIds.push_back({"slide", model.SlideList()[k].atom.persistIdRef});
  for (unsigned k = 0; k < model.MasterList().GetCount(); ++k)
    persistIds.push_back({"master", model.MasterList()[k].atom.persistIdRef});
  for (unsigned k = 0; k < model.NotesList().GetCount(); ++k)
    persistIds.push_back({"notes", model.NotesList()[k].atom.persistIdRef});
  return persistIds;
}

TEST(SlideDrawingCorpus, EveryDrawingGivesTheShapesTheOracleLists) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> files = test::CorpusPresentations(corpus);
  ASSERT_FALSE(files.empty());
  std::map<std::string, std::vector<ListedDrawing>> listed;
  ASSERT_NO_FATAL_FAILURE(ListDrawings(files, &listed));

  unsigned drawings = 0, shapes = 0, backgrounds = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    test::OpenedPresentation presentation;
    // A file the model refuses counts neither as a failure nor in the totals.
    if (presentation.Open(path) != NO_ERROR) continue;
    // Has to come before the lookup, since at() throws for a path that is not in the map.
    ASSERT_EQ(listed.count(path), 1u);
    const std::vector<ListedDrawing>& expected = listed.at(path);
    const DPowerPointFile& model = presentation.model;
    VFile* stream = presentation.stream;
    const uint32_t size = presentation.size;
    const auto containers = Containers(model);
    // Only equal counts make the pairing by index below valid.
    ASSERT_EQ(containers.size(), expected.size());
    for (size_t k = 0; k < containers.size(); ++k) {
      uint32_t container = 0, isNew = 0, drawing = 0;
      ASSERT_EQ(model.GetPersistObjStreamPos(containers[k].second, &container, &isNew), NO_ERROR);
      const BrmResult found = DSlideDrawing::FindDrawingRecord(stream, size, container, &drawing);
      // Both stream positions are part of the head, so comparing heads also checks where the
      // records were found.
      std::string head = "drawing " + containers[k].first + " " + std::to_string(container) + " " + std::to_string(drawing);
      DSlideDrawing reader;
      test::RecordingDrawCallback objects, background, parsed;
      // rc carries the first failure along, and a later step runs only while it is NO_ERROR. A
      // failure adds " error" to the head, which the oracle's head must then carry too, so a
      // damaged drawing passes only when both sides reject it.
      BrmResult rc = found != NO_ERROR ? found : reader.Bind(stream, size, drawing);
      if (rc == NO_ERROR) rc = reader.RenderSlideObjects(nullptr, &objects, nullptr, false);
      if (rc == NO_ERROR) rc = reader.RenderSlideBackground(nullptr, &background, nullptr);
      // A second reader, so that the shapes looked up by id below can come only from the
      // parse-only walk.
      DSlideDrawing parseOnly;
      if (rc == NO_ERROR) rc = parseOnly.Bind(stream, size, drawing);
      if (rc == NO_ERROR) rc = parseOnly.RenderSlideObjects(nullptr, &parsed, nullptr, true);
      if (rc != NO_ERROR) head += " error";
      ASSERT_EQ(head, expected[k].head);
      if (rc != NO_ERROR) continue;
      ++drawings;
      shapes += objects.lines.size();
      backgrounds += background.ids.size();
      EXPECT_EQ(Comparable(objects.lines), Comparable(expected[k].shapes)) << head;
      EXPECT_EQ(Backgrounds(background.ids), expected[k].backgrounds) << head;
      EXPECT_TRUE(parsed.lines.empty());
      // Every shape drawn is kept once, by its id, in either walk.
      for (uint32_t id : objects.ids) {
        ShapeRenderData kept;
        EXPECT_EQ(parseOnly.FindShape(id, &kept), NO_ERROR) << id;
      }
    }
  }
  std::printf("Slide drawings: %u drawings, %u shapes, %u background shapes as the oracle lists them\n", drawings,
              shapes, backgrounds);
  // Keeps the test from passing when no file opened or no shape was compared.
  EXPECT_GT(shapes, 0u);
}

// Records each shape as the recording callback does, with the text block the slide gave its text box.
class BlockRecordingCallback final : public IPowerPointModelDrawCallback {
 public:
  BrmResult DrawShape(ISlide* slide, const ShapeRenderData* parent, ShapeRenderData* shape) override {
    return Record("shape", slide, parent, shape);
  }
  BrmResult DrawContentForPlaceholder(ISlide* slide, const ShapeRenderData* parent, ShapeRenderData* shape) override {
    return Record("placeholder", slide, parent, shape);
  }
  // The three lists grow together in Record, so one index means the same shape in lines, blocks
  // and ids.
  std::vector<std::string> lines;
  std::vector<uint32_t> blocks;
  std::vector<uint32_t> ids;
  // Holds the slide of the latest call only, and stays null when nothing was drawn.
  ISlide* seen = nullptr;

 private:
  BrmResult Record(const char* call, ISlide* slide, const ShapeRenderData* parent, ShapeRenderData* shape) {
    seen = slide;
    lines.push_back(test::ShapeLine(call, *shape, parent));
    blocks.push_back(shape->textBlock);
    ids.push_back(shape->shapeId);
    return NO_ERROR;
  }
};

// Each slide and master of the model draws through its own RenderSlideObjects the shapes the oracle
// lists for its container, handing itself to the callback; the text boxes it meets name blocks of
// the slide, each text box block once.
TEST(SlideDrawingCorpus, TheModelsSlidesDrawTheirOwnDrawings) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  const std::vector<std::string> files = test::CorpusPresentations(corpus);
  std::map<std::string, std::vector<ListedDrawing>> listed;
  ASSERT_NO_FATAL_FAILURE(ListDrawings(files, &listed));
  unsigned slides = 0, shapes = 0, withBlocks = 0, backgrounds = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    test::OpenedPresentation presentation;
    if (presentation.Open(path) != NO_ERROR) continue;
    ASSERT_EQ(listed.count(path), 1u);
    DPowerPointFile& model = presentation.model;
    // Notes are left out here although the oracle lists them, so the drawings are matched by
    // container position and not by index.
    std::vector<const PrvSlideEntry*> entries;
    for (unsigned k = 0; k < model.SlideList().GetCount(); ++k) entries.push_back(&model.SlideList()[k]);
    for (unsigned k = 0; k < model.MasterList().GetCount(); ++k) entries.push_back(&model.MasterList()[k]);
    for (const PrvSlideEntry* entry : entries) {
      uint32_t container = 0;
      ASSERT_EQ(model.GetPersistObjStreamPos(entry->atom.persistIdRef, &container, nullptr), NO_ERROR);
      const ListedDrawing* expected = nullptr;
      for (const ListedDrawing& drawing : listed.at(path)) {
        // The third word of a head is the container's position: in "drawing slide 512 900" it is
        // 512.
        std::istringstream words(drawing.head);
        std::string word, kind, at;
        words >> word >> kind >> at;
        if (at == std::to_string(container)) expected = &drawing;
      }
      ASSERT_NE(expected, nullptr) << container;
      // Where the oracle reports an error there are no shapes to compare.
      if (expected->head.find(" error") != std::string::npos) continue;
      ISlide* slide = nullptr;
      if (model.GetSlide(entry->atom.slideId, &slide) != NO_ERROR) continue;
      BlockRecordingCallback objects, background, parsed;
      EXPECT_EQ(slide->RenderSlideObjects(&objects, false), NO_ERROR) << expected->head;
      EXPECT_EQ(slide->RenderSlideBackground(&background), NO_ERROR) << expected->head;
      EXPECT_EQ(slide->RenderSlideObjects(&parsed, true), NO_ERROR) << expected->head;
      EXPECT_EQ(Comparable(objects.lines), Comparable(expected->shapes)) << expected->head;
      std::vector<uint32_t> backgroundIds;
      for (const std::string& line : background.lines) {
        std::istringstream words(line);
        std::string word;
        uint32_t id = 0;
        // The id is the fourth word of a shape line, after the word shape, the call and the type.
        words >> word >> word >> word >> id;
        backgroundIds.push_back(id);
      }
      EXPECT_EQ(Backgrounds(backgroundIds), expected->backgrounds) << expected->head;
      EXPECT_TRUE(parsed.lines.empty());
      if (!objects.lines.empty()) EXPECT_EQ(objects.seen, slide);
      uint32_t count = 0;
      EXPECT_EQ(slide->GetTextBlockCount(&count), NO_ERROR);
      std::vector<uint32_t> named;
      for (size_t k = 0; k < objects.blocks.size(); ++k) {
        const uint32_t block = objects.blocks[k];
        // This value means that the shape has no text block. It has to be skipped before the range
        // check, which it would fail.
        if (block == 0xFFFFFFFFu) continue;
        ASSERT_LT(block, count) << expected->head;
        // A text box's own block is the one of its shape, named by one shape only.
        const PrvTextBlockInfo* info = static_cast<DPowerPointSlide*>(slide)->TextBlock(block);
        // Blocks of this kind are held to one shape; those of another kind are only checked
        // against the block count, and may be named repeatedly.
        if (info->containerKind == kBlockOfTextBox) {
          EXPECT_EQ(info->shapeId, objects.ids[k]) << expected->head;
          // Counted before the block is added, so the first naming finds 0 and a second one would
          // find 1.
          EXPECT_EQ(std::count(named.begin(), named.end(), block), 0) << expected->head << " block " << block;
        }
        named.push_back(block);
      }
      withBlocks += static_cast<unsigned>(named.size());
      ++slides;
      shapes += static_cast<unsigned>(objects.lines.size());
      backgrounds += static_cast<unsigned>(backgroundIds.size());
      // Gives back the slide that GetSlide handed out, once neither it nor its text blocks are
      // needed.
      slide->Release();
    }
  }
  std::printf("Slide drawings through the model's slides: %u slides and masters, %u shapes (%u with a text block), "
              "%u background shapes as the oracle lists them\n", slides, shapes, withBlocks, backgrounds);
  // Keeps the test from passing when no shape was given a text block, in which case the checks on
  // blocks would never have run.
  EXPECT_GT(withBlocks, 0u);
}

}  // namespace
}  // namespace lanternarium
