// The document view on a scripted document: paginations made and released with their command lists,
// callbacks kept, the caret message reaching callback 0, and a laid-out view drawn into pixels.
#include "lettrino-engine/view/DLTNView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DMaemoCanvasManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/SelectionMessages.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/FakeDataProvider.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DLTNView;
using lettrino::DPagination;
using lettrino::test::FakeExtender;
using lettrino::testing::FakeDataProvider;

// The drawing and broadcast tests first probe this directory for LiberationSerif-Regular.ttf and
// skip when it is absent. When it is there, the directory goes into OFFICINA_FALLBACK_FONT_DIR
// before the font manager is made.
const char kLiberation[] = "/usr/share/fonts/truetype/liberation";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Serves as both the view width in Settings() and the row length of the pixel buffer, so pixel (x,
// y) lies at index y * 320 + x. kHeight sizes only the buffer and the rendered rectangle; the
// settings carry their own height of 480.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Only the text width varies between tests: 300 and 200 fit the view width of 320, while kWidth +
// 1 = 321 is the refused case. The empty braces zero any field not assigned here.
ltn_pagination_settings Settings(int32_t textWidth = 300) {
  ltn_pagination_settings s{};
  s.width = kWidth;
  s.viewModeMask = 31;
  s.height = 480;
  s.textWidth = textWidth;
  s.margin = 4;
  s.dpi = 96;
  return s;
}

// Reached through the user pointer given at registration. It sits on the test's stack while the
// view belongs to the fixture, so it must stay alive as long as the callback is registered.
struct CallbackLog {
  int cursor = 0;
  bool lastShown = false;
};

// Registered through a reinterpret_cast, so the compiler does not check this signature against the
// callback type. A change to the parameters must be matched by hand on the view's side.
void CursorCallback(bool shown, void* user) {
  auto* log = static_cast<CallbackLog*>(user);
  ++log->cursor;
  log->lastShown = shown;
}

// Does nothing on purpose: it is registered only to show that this callback type is accepted.
void InvalidateCallback(ltn_pagination*, ltn_view_mode, const ofc_rect*, void*) {}

// Debian's Liberation fonts behind a device canvas manager that measures without a buffer.
struct MeasuringCanvas {
  // A constructor cannot use ASSERT_*, which returns from the function with a value-less return
  // meant for void functions. The outcome is therefore kept in available and initResult, and each
  // test checks the first to skip and the second to fail.
  MeasuringCanvas() {
    available = std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good();
    if (!available) return;
    setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1);
    factory = BrmLinuxClassFactory();
    void* fonts = nullptr;
    if (factory->GetInstance(kClassIdFontManager, &fonts) != NO_ERROR) return;
    fontManager = static_cast<IBrmFontManager*>(fonts);
    canvas = new lettrino::DMaemoCanvasManager();
    initResult = canvas->Init(nullptr, kPixelFormatARGB32, DRect{0, 0, 0, 0}, fontManager, factory);
  }
  // The canvas goes first because Init handed it the font manager and the factory. The null checks
  // cover a constructor that returned early, with some of the three never made.
  ~MeasuringCanvas() {
    if (canvas != nullptr) canvas->Release();
    if (fontManager != nullptr) fontManager->ReleaseFontManager();
    if (factory != nullptr) factory->Release();
  }
  bool available = false;
  ILinuxClassFactory* factory = nullptr;
  IBrmFontManager* fontManager = nullptr;
  lettrino::DMaemoCanvasManager* canvas = nullptr;
  // Starts as an error, so a constructor that stops before canvas->Init, for example because no
  // font manager was given, still fails the test's ASSERT on it.
  BrmResult initResult = generalErrNotInitialized;
};

// One object collects from both recorders. Tests empty it by assigning Broadcasts{}, which keeps
// its address, so the registered user pointer stays valid without registering again.
struct Broadcasts {
  std::vector<std::pair<void*, uint32_t>> commandCalls;  // id, count
  std::vector<std::pair<uint32_t, ofc_rect>> rects;     // view mode, rectangle
};

// Keeps the count but not the command pointer, since the lists are emptied once the broadcast is
// over.
void RecordCommands(ltn_pagination* id, const ltn_update_command*, uint32_t count, void* user) {
  static_cast<Broadcasts*>(user)->commandCalls.emplace_back(id, count);
}

// Copies the rectangle, so the record does not depend on the pointer after the callback returns.
void RecordRect(ltn_pagination*, ltn_view_mode mode, const ofc_rect* rect, void* user) {
  static_cast<Broadcasts*>(user)->rects.emplace_back(mode, *rect);
}

// GoogleTest builds a fresh fixture for each test, so no callbacks or paginations carry over. The
// member order matters: view is declared last and so destroyed first, while the document and
// extender it was initialised with still exist.
class LTNView : public ::testing::Test {
 protected:
  LTNView()
      : extender(officina::test::MakeTempDir()),
        doc("The quick brown fox jumps over the lazy dog and keeps running far away.\r"
            "A second paragraph follows with more words to wrap over several lines of the view.\r") {}

  // Init runs here rather than in the constructor so that ASSERT can be used; a fatal failure in
  // SetUp keeps the test body from running.
  void SetUp() override { ASSERT_EQ(NO_ERROR, view.Init(&doc, nullptr, &extender)); }

  FakeExtender extender;
  FakeDataProvider doc;
  DLTNView view;
};

TEST_F(LTNView, CallbacksAreKeptByType) {
  // The types in use are 0 to 2, so 3 is the first value past them and must be refused.
  EXPECT_EQ(wpActionErrInvalidParam,
            view.RegisterCallback(static_cast<ltn_callback_type>(3), reinterpret_cast<ltn_callback>(&CursorCallback),
                                  nullptr));
  CallbackLog log;
  ASSERT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_CURSOR_CHANGE,
                                            reinterpret_cast<ltn_callback>(&CursorCallback), &log));
  // The message is sent on the extender's selection channel, not to the view directly, so this
  // also checks that Init made the view listen there.
  lettrino::DCursorChangeMessage placed(0, 3, true, 2);
  EXPECT_EQ(NO_ERROR, extender.GetListenerManager()->BroadcastMessage(kChannelSelection, &placed));
  EXPECT_EQ(1, log.cursor);
  EXPECT_TRUE(log.lastShown);
  // A null function removes the callback: nothing more is counted.
  ASSERT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_CURSOR_CHANGE, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, extender.GetListenerManager()->BroadcastMessage(kChannelSelection, &placed));
  EXPECT_EQ(1, log.cursor);
  EXPECT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_INVALIDATE_RECT,
                                            reinterpret_cast<ltn_callback>(&InvalidateCallback), nullptr));
}

TEST_F(LTNView, PaginationsAndCommandListsStayPaired) {
  // Starts as a non-null dummy, so the null check after the refused call proves that the call
  // itself cleared the output.
  DPagination* made = reinterpret_cast<DPagination*>(1);
  EXPECT_EQ(generalErrInvalidParameter, view.CreateWordWrapPagination(nullptr, Settings(), 0, nullptr, nullptr));
  // A text width wider than the view is refused and leaves both lists as they were.
  EXPECT_EQ(wpViewErrInvalidParam, view.CreateWordWrapPagination(nullptr, Settings(kWidth + 1), 0, &made, &made));
  EXPECT_EQ(nullptr, made);
  EXPECT_EQ(0u, view.PaginationCount());
  EXPECT_EQ(0u, view.CommandListCount());
  DPagination* first = nullptr;
  DPagination* second = nullptr;
  // The fourth argument is the pagination's id and the fifth the output. The address of each local
  // serves as a distinct non-null id.
  ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(nullptr, Settings(), 0x7fff7fff, &first, &first));
  ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(nullptr, Settings(200), 0x7fff7fff, &second, &second));
  EXPECT_EQ(2u, view.PaginationCount());
  EXPECT_EQ(2u, view.CommandListCount());
  DPagination* fetched = nullptr;
  // Indexes follow the order of creation, so 1 is the second pagination; index 2 equals the count
  // and is out of range.
  EXPECT_EQ(NO_ERROR, view.GetPagination(1, &fetched));
  EXPECT_EQ(second, fetched);
  EXPECT_EQ(wpViewErrIndexOutOfRange, view.GetPagination(2, &fetched));
  // A pointer that is not one of the view's releases nothing.
  DPagination* stranger = reinterpret_cast<DPagination*>(&doc);
  EXPECT_EQ(NO_ERROR, view.ReleasePagination(&stranger));
  EXPECT_EQ(nullptr, stranger);
  EXPECT_EQ(2u, view.PaginationCount());
  EXPECT_EQ(NO_ERROR, view.ReleasePagination(&first));
  EXPECT_EQ(nullptr, first);
  EXPECT_EQ(1u, view.PaginationCount());
  EXPECT_EQ(1u, view.CommandListCount());
  EXPECT_EQ(generalErrInvalidParameter, view.PaginateChunk(nullptr, nullptr));
}

// Runs the whole path: create, paginate in chunks, bind a pixel buffer to the pagination's canvas,
// render, then count pixels that are not white.
TEST_F(LTNView, LaidOutTextIsDrawnIntoPixels) {
  if (!std::ifstream(std::string(kLiberation) + "/LiberationSerif-Regular.ttf").good())
    GTEST_SKIP() << "Debian's Liberation fonts are not installed";
  setenv("OFFICINA_FALLBACK_FONT_DIR", kLiberation, 1);
  ILinuxClassFactory* factory = BrmLinuxClassFactory();
  void* fonts = nullptr;
  ASSERT_EQ(NO_ERROR, factory->GetInstance(kClassIdFontManager, &fonts));
  auto* fontManager = static_cast<IBrmFontManager*>(fonts);
  auto* canvas = new lettrino::DMaemoCanvasManager();
  // No buffer yet: the manager measures with a pixel of its own until a drawing binds one.
  ASSERT_EQ(NO_ERROR, canvas->Init(nullptr, kPixelFormatARGB32, DRect{0, 0, 0, 0}, fontManager, factory));
  DPagination* pagination = nullptr;
  ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(canvas, Settings(), 0x7fff7fff, this, &pagination));
  canvas->Release();  // the pagination holds its own reference
  uint32_t progress = 0;
  BrmResult result = NO_ERROR;
  // NO_ERROR means more chunks remain, and completion is reported by its own code, which ends the
  // loop. The limit of 1000 turns a layout that never finishes into a failed assertion instead of
  // a hang.
  for (int chunk = 0; chunk < 1000 && result == NO_ERROR; ++chunk) result = view.PaginateChunk(pagination, &progress);
  ASSERT_EQ(wpViewErrPaginationComplete, result);
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(pagination, 0, &height));
  ASSERT_GT(height, 20);

  // The fill is not white, so a pixel that Render never touched counts as inked. A count of zero
  // therefore proves that the area was erased, not merely left alone.
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0x12345678u);
  lettrino::DCanvasManager* bound = nullptr;
  ASSERT_EQ(NO_ERROR, view.GetCanvasManager(pagination, &bound));
  auto* device = static_cast<lettrino::DMaemoCanvasManager*>(bound);
  ASSERT_EQ(NO_ERROR, device->InitRenderingCanvas(pixels.data(), kPixelFormatARGB32, DRect{0, 0, kWidth, kHeight}));
  ASSERT_EQ(NO_ERROR, view.Render(pagination, 0, 0, 0, DRect{0, 0, kWidth, kHeight}));
  // Counts rows from top up to but not including bottom. The mask drops the alpha byte, so only
  // colour decides.
  const auto inked = [&](int top, int bottom) {
    long count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < kWidth; ++x) count += (pixels[y * kWidth + x] & 0xFFFFFFu) != (kWhite & 0xFFFFFFu);
    return count;
  };
  // The layout may be taller than the buffer, so the band is cut to kHeight to keep the index
  // inside pixels.
  EXPECT_GT(inked(0, std::min(height, kHeight)), 100) << "text lies in the laid-out band";
  if (height < kHeight) EXPECT_EQ(0, inked(height, kHeight)) << "below the text the view is erased";

  // A band below the laid-out height is erased and nothing else is drawn.
  std::fill(pixels.begin(), pixels.end(), 0x12345678u);
  // The view position starts 10 below the text, but the target is rows 0 to 19 of the buffer.
  // Those turn white, while row 30, checked through index 320 * 30 = 9600, keeps the fill value.
  ASSERT_EQ(NO_ERROR, view.Render(pagination, 0, 0, height + 10, DRect{0, 0, kWidth, 20}));
  EXPECT_EQ(0, inked(0, 20));
  EXPECT_EQ(0x12345678u, pixels[static_cast<size_t>(kWidth) * 30]) << "outside the rectangle nothing changes";
  // Unbinds the buffer while the pagination still holds the canvas. The test gave up its own
  // reference earlier, so device must not be used after ReleasePagination.
  ASSERT_EQ(NO_ERROR, device->UnInitRenderingCanvas());
  ASSERT_EQ(NO_ERROR, view.ReleasePagination(&pagination));
  fontManager->ReleaseFontManager();
  factory->Release();
}

TEST_F(LTNView, BroadcastsCommandsAndRectanglesCutToTheView) {
  MeasuringCanvas measuring;
  if (!measuring.available) GTEST_SKIP() << "Debian's Liberation fonts are not installed";
  ASSERT_EQ(NO_ERROR, measuring.initResult);
  DPagination* laid = nullptr;
  DPagination* anonymous = nullptr;
  ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(measuring.canvas, Settings(), 0x7fff7fff, this, &laid));
  // Has a null id and is never paginated. It is there to show that a broadcast passes it over: one
  // command call is expected below, not two.
  ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(measuring.canvas, Settings(), 0x7fff7fff, nullptr, &anonymous));
  uint32_t progress = 0;
  BrmResult result = NO_ERROR;
  for (int chunk = 0; chunk < 1000 && result == NO_ERROR; ++chunk) result = view.PaginateChunk(laid, &progress);
  ASSERT_EQ(wpViewErrPaginationComplete, result);
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(laid, 0, &height));
  // The fixed cases below reach down to 60 (20 + 40), so a taller view ensures that only the cases
  // written in terms of h are cut.
  ASSERT_GT(height, 60);

  Broadcasts seen;
  ASSERT_EQ(NO_ERROR, view.RegisterCallback(LTN_CALLBACK_UPDATE_COMMANDS,
                                            reinterpret_cast<ltn_callback>(&RecordCommands), &seen));
  ASSERT_EQ(NO_ERROR,
            view.RegisterCallback(LTN_CALLBACK_INVALIDATE_RECT, reinterpret_cast<ltn_callback>(&RecordRect), &seen));
  // No commands: callback 2 still runs for the pagination with an id, callback 1 does not.
  ASSERT_EQ(NO_ERROR, view.BroadcastDataChange());
  ASSERT_EQ(1u, seen.commandCalls.size());
  EXPECT_EQ(this, seen.commandCalls[0].first);
  EXPECT_EQ(0u, seen.commandCalls[0].second);
  EXPECT_TRUE(seen.rects.empty());

  struct ShiftCase {
    const char* label;
    std::vector<ltn_update_command> commands;
    std::vector<std::pair<uint32_t, ofc_rect>> expected;
  };
  const int32_t h = height;
  // Rectangles are x, y, width, height. A shift yields the union of old and new place: rows 40 to
  // 60 moved by -20 become 20 to 40, giving y 20 and height 40. A rectangle at h - 10 with height
  // 40 keeps its first 10 rows. Grouping also takes the union: x 0 to 100 and 50 to 150, y 0 to 10
  // and 20 to 30, give 150 by 30, gap included.
  const std::vector<ShiftCase> cases = {
      {"shift up", {{0, LTN_VIEW_MODE_MAIN, -20, {0, 40, 300, 20}}}, {{0, {0, 20, 300, 40}}}},
      {"shift down", {{0, LTN_VIEW_MODE_MAIN, 20, {0, 10, 300, 20}}}, {{0, {0, 10, 300, 40}}}},
      {"cut to the view height", {{1, LTN_VIEW_MODE_MAIN, 0, {0, h - 10, 300, 40}}}, {{0, {0, h - 10, 300, 10}}}},
      {"starting below the view", {{1, LTN_VIEW_MODE_MAIN, 0, {0, h, 300, 40}}}, {}},
      {"grouped per view mode",
       {{1, LTN_VIEW_MODE_MAIN, 0, {0, 0, 100, 10}}, {1, LTN_VIEW_MODE_MAIN, 0, {50, 20, 100, 10}}},
       {{0, {0, 0, 150, 30}}}},
      {"a view mode not laid out", {{1, LTN_VIEW_MODE_TEXTBOXES, 0, {0, 0, 10, 10}}}, {}},
  };
  // The test puts commands straight into the pagination's own list, standing in for an edit. A
  // pointer the view does not hold yields null.
  DLTNView::CommandList* commands = view.GetUpdateCommands(laid);
  ASSERT_NE(nullptr, commands);
  EXPECT_EQ(nullptr, view.GetUpdateCommands(reinterpret_cast<DPagination*>(&doc)));
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.label);
    seen = Broadcasts{};
    for (const ltn_update_command& command : c.commands) ASSERT_EQ(NO_ERROR, commands->AddItem(command));
    ASSERT_EQ(NO_ERROR, view.BroadcastDataChange());
    ASSERT_EQ(1u, seen.commandCalls.size());
    // The command callback gets the ungrouped count: the grouped case reports 2 commands but a
    // single rectangle.
    EXPECT_EQ(c.commands.size(), seen.commandCalls[0].second);
    // Must be fatal, because the loop below indexes both vectors by the expected size.
    ASSERT_EQ(c.expected.size(), seen.rects.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(c.expected[i].first, seen.rects[i].first);
      const ofc_rect& want = c.expected[i].second;
      const ofc_rect& got = seen.rects[i].second;
      EXPECT_EQ(std::vector<int32_t>({want.x, want.y, want.width, want.height}),
                std::vector<int32_t>({got.x, got.y, got.width, got.height}));
    }
    EXPECT_EQ(0u, commands->GetCount()) << "the lists are emptied after the broadcast";
  }
  // The model's edit message reaches the program through the same broadcast.
  seen = Broadcasts{};
  // Reference counted, so it is made with new and the test drops its own reference after the
  // broadcast. The lists are empty by now, yet the command callback still runs once.
  auto* edit = new lettrino::DDataChangeMessage();
  ASSERT_EQ(NO_ERROR, extender.GetListenerManager()->BroadcastMessage(kChannelDataChange, edit));
  edit->Release();
  EXPECT_EQ(1u, seen.commandCalls.size());
}

TEST_F(LTNView, SuspendRecordRoundTripAndDamage) {
  MeasuringCanvas measuring;
  if (!measuring.available) GTEST_SKIP() << "Debian's Liberation fonts are not installed";
  ASSERT_EQ(NO_ERROR, measuring.initResult);
  DPagination* laid = nullptr;
  ASSERT_EQ(NO_ERROR, view.CreateWordWrapPagination(measuring.canvas, Settings(), 0x7fff7fff, this, &laid));
  uint32_t progress = 0;
  BrmResult result = NO_ERROR;
  for (int chunk = 0; chunk < 1000 && result == NO_ERROR; ++chunk) result = view.PaginateChunk(laid, &progress);
  ASSERT_EQ(wpViewErrPaginationComplete, result);
  int32_t height = 0;
  ASSERT_EQ(NO_ERROR, view.GetViewHeight(laid, 0, &height));

  const std::string path = officina::test::MakeTempDir() + "/state.brm";
  VFile file;
  ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
  ASSERT_EQ(NO_ERROR, file.Create());
  bool isOpen = false;
  file.IsOpen(&isOpen);
  // Opens the file only if Create did not leave it open.
  if (!isOpen) ASSERT_EQ(NO_ERROR, file.Open(VFile::kReadWrite));
  // A non-zero offset shows that the record is written and found where the caller says, not at the
  // start of the file.
  constexpr uint32_t kOffset = 12;
  ASSERT_EQ(NO_ERROR, view.SerializeOut(&file, kOffset));
  unsigned size = 0;
  ASSERT_EQ(NO_ERROR, file.GetFileSize(&size));
  EXPECT_EQ(wpViewErrInvalidParam, view.SerializeOut(nullptr, 0));

  // A second view on the same document. It never calls PaginateChunk, so the equal height further
  // down must come from the record.
  DLTNView restored;
  ASSERT_EQ(NO_ERROR, restored.Init(&doc, nullptr, &extender));
  ASSERT_EQ(NO_ERROR, restored.SerializeIn(&file, kOffset));
  ASSERT_EQ(1u, restored.PaginationCount());
  EXPECT_EQ(1u, restored.CommandListCount());
  DPagination* back = nullptr;
  ASSERT_EQ(NO_ERROR, restored.GetPagination(0, &back));
  EXPECT_EQ(nullptr, back->GetPaginationId()) << "restored paginations wait for the program to claim them";
  int32_t backHeight = 0;
  ASSERT_EQ(NO_ERROR, restored.GetViewHeight(back, 0, &backHeight));
  EXPECT_EQ(height, backHeight);

  // Damage: another layout kind, a count the file cannot hold, a record cut short. Each is refused
  // and leaves no pagination behind.
  struct DamageCase {
    const char* label;
    uint32_t at;  // byte after the offset
    uint32_t word;
    BrmResult expected;
  };
  // Word 8 of the record holds the pagination count and word 9 the layout kind of the first
  // pagination. With the offset of 12 they lie at file positions 12 + 32 = 44 and 12 + 36 = 48.
  const DamageCase cases[] = {
      {"layout kind 1", 9 * 4, 1, wpViewErrInvalidParam},
      {"count beyond the file", 8 * 4, 0x10000000u, wpViewErrInvalidParam},
      {"count of two with one record", 8 * 4, 2, wpViewErrInvalidParam},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    uint32_t saved = 0;
    ASSERT_EQ(NO_ERROR, file.Seek(kOffset + c.at));
    ASSERT_EQ(NO_ERROR, file.ReadUInt32(&saved));
    // Reading moved the position on by four bytes, so it is set back before the same word is
    // overwritten.
    ASSERT_EQ(NO_ERROR, file.Seek(kOffset + c.at));
    ASSERT_EQ(NO_ERROR, file.WriteUInt32(c.word));
    DLTNView damaged;
    ASSERT_EQ(NO_ERROR, damaged.Init(&doc, nullptr, &extender));
    const BrmResult got = damaged.SerializeIn(&file, kOffset);
    // Another error code also passes as a refusal; only NO_ERROR fails the case.
    if (c.expected == wpViewErrInvalidParam && got != wpViewErrInvalidParam) EXPECT_NE(NO_ERROR, got);
    else EXPECT_EQ(c.expected, got);
    EXPECT_EQ(0u, damaged.PaginationCount());
    EXPECT_EQ(0u, damaged.CommandListCount());
    // Puts the original word back, so each case damages exactly one word of an otherwise intact
    // record.
    ASSERT_EQ(NO_ERROR, file.Seek(kOffset + c.at));
    ASSERT_EQ(NO_ERROR, file.WriteUInt32(saved));
  }
  // A record with no pagination restores only the interaction words.
  ASSERT_EQ(NO_ERROR, file.Seek(kOffset + 8 * 4));
  // The bytes of the old pagination record still follow, but with a count of zero no pagination is
  // made from them.
  ASSERT_EQ(NO_ERROR, file.WriteUInt32(0));
  DLTNView empty;
  ASSERT_EQ(NO_ERROR, empty.Init(&doc, nullptr, &extender));
  EXPECT_EQ(NO_ERROR, empty.SerializeIn(&file, kOffset));
  EXPECT_EQ(0u, empty.PaginationCount());
  file.Close();
}

}  // namespace
