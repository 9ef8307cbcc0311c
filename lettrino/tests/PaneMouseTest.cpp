// The word view's pointer input over the fake engine: what a tap, a flick, a double click and an
// unended press ask of the engine, and what a tap does with what lies under it (notes, comments
// and text boxes to the edit dialog, links followed or refused, the unsupported-object notice).
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/DLTNTile.h"
#include "lettrino/ILTNWindow.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace pane_mouse_test {

using lettrino::test::BridgeFixture;
using lettrino::test::TakeInformationBoxes;

// A window that records what the view asks of it.
class RecordingWindow : public ILTNWindow {
 public:
  ViewModePagination* currentPagination() override { return record; }
  // The view mode is ignored: every view gets the same record, the one SetUp fills.
  ViewModePagination* paginationAt(ltn_view_mode) override { return record; }
  // This width and the height below match the size that run() gives the pane.
  int32_t contentWidth() const override { return 400; }
  int32_t visibleHeight() const override { return 300; }
  int32_t currentZoom() const override { return 100; }
  void warnNotFullyLoaded() override {}
  // Logged as view, start and end, so a footnote at 10 to 20 reads "edit 1 10 20".
  void openEditDialog(ltn_view_mode view, uint32_t start, uint32_t end) override {
    asked.push_back("edit " + std::to_string(view) + " " + std::to_string(start) + " " + std::to_string(end));
  }
  void showFullScreenBackButton() override { asked.push_back("back button"); }
  void InvalidateRectCallback(ltn_pagination*, ltn_view_mode, const ofc_rect*) override {}
  void CursorChangeCallback(bool) override {}

  // Not owned; SetUp points it at the fixture's record before a view can ask for it.
  ViewModePagination* record = nullptr;
  std::vector<std::string> asked;
};

bool IsPointerCall(const std::string& call) {
  // The first name is a prefix that covers both mouse_down and mouse_up.
  for (const char* name : {"ltn_pagination_mouse", "ltn_pagination_get_click_info"}) {
    if (call.rfind(name, 0) == 0) return true;
  }
  return false;
}

class PaneMouseTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    open();
    // This handle is the first "0" after the function name in the expected calls.
    record.handle = fake::pagination(0);
    // The bridge is given the address of a fixture member, which is why TearDown resets it to null
    // before the base class tears down.
    bridge->setPagination(&record);
    bridge->setPaginationState(2);
    window.record = &record;
    fake::engine().viewHeight = 2000;
  }
  void TearDown() override {
    bridge->setPagination(nullptr);
    BridgeFixture::TearDown();
  }

  // Sends the events to a fresh view of the view mode; the pointer calls the engine saw.
  std::vector<std::string> run(ltn_view_mode view, const std::function<void(DLTNScrollViewPane&)>& events) {
    DLTNTile prototype(0, 0, view);
    DLTNScrollViewPane pane(nullptr, view);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
    // method returns a vector.
    EXPECT_EQ(0, pane.Init(bridge.get(), &prototype, 800, 320));
    pane.setWindow(&window);
    pane.resize(400, 300);
    // Content of 2000 in a pane 300 high leaves room to scroll; without it the scroll bar would
    // clamp the 100 set by the tests.
    pane.heightChangeSlot(2000);
    // From here on only the calls caused by the events are recorded.
    fake::clearCalls();
    events(pane);
    std::vector<std::string> calls = fake::calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const std::string& c) { return !IsPointerCall(c); }),
                calls.end());
    return calls;
  }

  static void send(DLTNScrollViewPane& pane, QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    // Qt leaves the released button out of the buttons still held, so a release carries NoButton
    // while a press or double click carries its own button.
    QMouseEvent event(type, at, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    // A scroll area gets its mouse input through the viewport, so the points are viewport
    // coordinates and do not include the scroll offset.
    QApplication::sendEvent(pane.viewport(), &event);
  }
  static void tap(DLTNScrollViewPane& pane, const QPoint& at) {
    send(pane, QEvent::MouseButtonPress, at);
    send(pane, QEvent::MouseButtonRelease, at);
  }

  ViewModePagination record;
  RecordingWindow window;
  // Both schemes are listed, yet the table expects only the https link among the opened ones; the
  // file link must end in a box instead.
  officina::test::UrlRecorder urls{{"https", "file"}};
};

// The next number is 1 for a single click and 2 for a double click, followed by x and y in content
// coordinates.
const std::string kDown = "ltn_pagination_mouse_down 0 0 ";
const std::string kUp = "ltn_pagination_mouse_up 0 ";
const std::string kClickInfo = "ltn_pagination_get_click_info 0 0 ";

TEST_F(PaneMouseTest, ATapPlacesTheCaretAndActsOnWhatLiesThere) {
  struct Case {
    const char* name;
    ltn_click_type kind;
    uintptr_t target;
    std::string link;
    std::vector<std::string> asked;
    std::vector<std::string> opened;
    int boxes;
  } const cases[] = {
      {"plain text", LTN_CLICK_NONE, 0, "", {}, {}, 0},
      {"a footnote reference", LTN_CLICK_FOOTNOTE_REFERENCE, 1, "", {"edit 1 10 20"}, {}, 0},
      {"an endnote reference", LTN_CLICK_ENDNOTE_REFERENCE, 3, "", {"edit 3 10 20"}, {}, 0},
      {"a comment mark", LTN_CLICK_COMMENT_REFERENCE, 2, "", {"edit 2 10 20"}, {}, 0},
      {"a text box", LTN_CLICK_TEXTBOX, 4, "", {"edit 4 10 20"}, {}, 0},
      {"an unsupported object", LTN_CLICK_OBJECT, 0, "", {}, {}, 1},
      {"a web link", LTN_CLICK_EXTERNAL_HYPERLINK, 0, "https://example.org/a", {}, {"https://example.org/a"}, 0},
      {"a link to a local file", LTN_CLICK_EXTERNAL_HYPERLINK, 0, "file:///etc/passwd", {}, {}, 1},
      {"a link without a scheme", LTN_CLICK_EXTERNAL_HYPERLINK, 0, "not a link", {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target comes back as the view number of the "edit" entry, and 10 and 20 as its start and
    // end.
    fake::engine().click = {c.kind, c.target, 0, 10, 20};
    // Widens char by char, which is right only for ASCII links like those in the table.
    fake::engine().linkText = std::u16string(c.link.begin(), c.link.end());
    // The window and the URL recorder live through all rows, so their logs are emptied for each.
    window.asked.clear();
    urls.opened.clear();
    const std::vector<std::string> calls = run(LTN_VIEW_MODE_MAIN, [](DLTNScrollViewPane& pane) {
      // With this offset the tap at y 40 must reach the engine as 140.
      pane.verticalScrollBar()->setValue(100);
      tap(pane, QPoint(30, 40));
    });
    // Content coordinates: the view scrolled down by 100.
    EXPECT_EQ((std::vector<std::string>{kDown + "1 30 140", kUp + "30 140", kClickInfo + "30 140"}), calls);
    // Each tap in the main view asks for the back button first, even on plain text, and only then
    // for what the row lists.
    std::vector<std::string> asked{"back button"};
    asked.insert(asked.end(), c.asked.begin(), c.asked.end());
    EXPECT_EQ(asked, window.asked);
    EXPECT_EQ(c.opened, urls.opened);
    EXPECT_EQ(c.boxes, TakeInformationBoxes().size());
  }
}

TEST_F(PaneMouseTest, GesturesOtherThanATapOnlyEndThePointerOperation) {
  // A footnote lies under every gesture, so any that was wrongly taken for a tap would show up as
  // an "edit" entry.
  fake::engine().click = {LTN_CLICK_FOOTNOTE_REFERENCE, 1, 0, 10, 20};
  struct Case {
    const char* name;
    ltn_view_mode view;
    std::function<void(DLTNScrollViewPane&)> events;
    std::vector<std::string> calls;
    int edits = 0;
  } const cases[] = {
      {"a flick that scrolled the view", LTN_VIEW_MODE_MAIN,
       [](DLTNScrollViewPane& pane) {
         send(pane, QEvent::MouseButtonPress, QPoint(30, 40));
         // Press and release share the viewport point (30, 40), but the scroll between them makes
         // it a flick. No mouse_down is expected, so the view holds that call back until the
         // release proves a tap; only the mouse_up arrives, at 40 + 100 = 140.
         pane.verticalScrollBar()->setValue(100);
         send(pane, QEvent::MouseButtonRelease, QPoint(30, 40));
       },
       {kUp + "30 140"}},
      {"a double click selects a word, its release ends it", LTN_VIEW_MODE_MAIN,
       [](DLTNScrollViewPane& pane) {
         send(pane, QEvent::MouseButtonDblClick, QPoint(30, 40));
         // Ends the selection at the release point, 50 40, with no click query, so the footnote
         // does not open.
         send(pane, QEvent::MouseButtonRelease, QPoint(50, 40));
       },
       {kDown + "2 30 40", kUp + "50 40"}},
      {"a press never released is ended by the next", LTN_VIEW_MODE_MAIN,
       [](DLTNScrollViewPane& pane) {
         send(pane, QEvent::MouseButtonPress, QPoint(30, 40));
         // This second press first ends the abandoned one with a mouse_up at its own point, 30 40.
         // The release that follows then completes a normal tap at 60 70, hence the one edit.
         send(pane, QEvent::MouseButtonPress, QPoint(60, 70));
         send(pane, QEvent::MouseButtonRelease, QPoint(60, 70));
       },
       {kUp + "30 40", kDown + "1 60 70", kUp + "60 70", kClickInfo + "60 70"},
       1},
      {"a tap in a note's view reaches no engine", LTN_VIEW_MODE_FOOTNOTES,
       [](DLTNScrollViewPane& pane) {
         tap(pane, QPoint(30, 40));
         send(pane, QEvent::MouseButtonDblClick, QPoint(30, 40));
         send(pane, QEvent::MouseButtonRelease, QPoint(30, 40));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.asked.clear();
    EXPECT_EQ(c.calls, run(c.view, c.events));
    // Counts only the "edit" entries, so a "back button" in the log does not matter here.
    EXPECT_EQ(c.edits, std::count_if(window.asked.begin(), window.asked.end(),
                                     [](const std::string& a) { return a.rfind("edit", 0) == 0; }));
  }
  // Checked once after the loop: none of the gestures may have shown a box.
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

}  // namespace pane_mouse_test

