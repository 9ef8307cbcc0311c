// The engine bridge over the fake engine: the result codes it passes or makes, the signals after
// edits, the check-out protocol, the new document's roads and the slide render's hold.
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/bridge/EngineCheckout.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/tests/LanternariumTestSupport.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace {

using lanternarium::test::BridgeFixture;
using Strings = std::vector<std::string>;

// A bridge made over a null engine must answer each listed operation with the same code and never
// reach the fake engine, whose call log stays empty.
TEST(BridgeWithoutEngine, EveryEngineOperationGivesTheNullPointerCode) {
  lanternarium::test::PrepareLanternariumTest();
  DLNTRFile bridge(nullptr);
  QImage image(8, 8, QImage::Format_ARGB32);
  bool changed = true;
  int32_t count = 0;
  QString title;
  // The operations are kept as callables so that one loop can check them all and name the failing
  // one by its index.
  const std::vector<std::function<uint32_t()>> operations = {
      [&] { return bridge.openFile("/docs/Talk.ppt", QString()); },
      [&] { return bridge.newFile("/docs/New.ppt", LNTR_FORMAT_PPT); },
      [&] { return bridge.saveFile(); },
      [&] { return bridge.saveFileAs("/docs/Other.ppt"); },
      [&] { return bridge.isFileChanged(&changed); },
      [&] { return bridge.renderSlideToBuffer(image, 0); },
      [&] { return bridge.slideCount(&count); },
      [&] { return bridge.slideTitle(0, &title); },
      [&] { return bridge.insertSlide(0); },
      [&] { return bridge.undo(); },
      [&] { return bridge.setHighlightColor(Qt::blue); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    EXPECT_EQ(lntrErrNullPointer, operations[i]()) << "operation " << i;
  }
  // changed started as true, so this shows that the refused change check did not write to its
  // output.
  EXPECT_TRUE(changed);
  EXPECT_EQ(nullptr, bridge.lockEngine());
  EXPECT_EQ(0, bridge.holdCount());
  EXPECT_TRUE(fake::calls().empty());
}

// Check-outs are counted: two locks need two unlocks, and the caller's variable is set to null
// only by the unlock that brings the count to 0.
TEST_F(BridgeFixture, NestedCheckOutsFreeTheMutexAndClearTheVariableOnlyAtTheLast) {
  lntr_file_instance first = bridge->lockEngine();
  lntr_file_instance second = bridge->lockEngine();
  ASSERT_EQ(fake::instance(), first);
  EXPECT_EQ(2, bridge->holdCount());
  // The address of a local variable serves as a handle that is not the engine's. Giving back this
  // one or a null pointer must leave the count at 2.
  lntr_file_instance stranger = reinterpret_cast<lntr_file_instance>(&first);
  bridge->unlockEngine(&stranger);
  bridge->unlockEngine(nullptr);
  EXPECT_EQ(2, bridge->holdCount());
  bridge->unlockEngine(&second);
  // One hold is left after this unlock, so the variable still carries the engine's handle.
  EXPECT_EQ(fake::instance(), second);
  bridge->unlockEngine(&first);
  EXPECT_EQ(nullptr, first);
  EXPECT_EQ(0, bridge->holdCount());
  // Nothing left to give back.
  lntr_file_instance again = fake::instance();
  // The handle is the right one but nothing is checked out, so the count must stay at 0 and not go
  // below it.
  bridge->unlockEngine(&again);
  EXPECT_EQ(0, bridge->holdCount());
  {
    // The scoped check-out takes one hold when made and gives it back at the end of the block,
    // with no unlock call here.
    EngineCheckout<DLNTRFile> checkout(bridge.get());
    EXPECT_TRUE(checkout.held());
    EXPECT_EQ(1, bridge->holdCount());
  }
  EXPECT_EQ(0, bridge->holdCount());
}

// A new document sits at a reserved path until the user names it. Until then both a plain save and
// a save-as to that same path are refused, and only a save under another name ends the new state.
TEST_F(BridgeFixture, ANewDocumentIsSavedOnlyUnderANewNameWhichDeletesItsReservedFile) {
  const QString reserved = scratch + "/LNTRabc.pptx";
  ASSERT_EQ(0u, bridge->newFile(reserved, LNTR_FORMAT_PPTX));
  EXPECT_TRUE(bridge->isNewFile());
  EXPECT_EQ("Presentation1.pptx", bridge->displayName());
  EXPECT_EQ(LNTR_FORMAT_PPTX, bridge->format());
  fake::clearCalls();
  EXPECT_EQ(lntrErrUnknown, bridge->saveFile());
  EXPECT_EQ(lntrErrUnknown, bridge->saveFileAs(reserved));
  // Both refusals come from the bridge itself, before the engine is called.
  EXPECT_TRUE(fake::calls().empty());
  const QString chosen = scratch + "/Talk.pptx";
  EXPECT_EQ(0u, bridge->saveFileAs(chosen));
  EXPECT_EQ(Strings{"lntr_file_save_file_as file \"" + chosen.toStdString() + "\" 1"}, fake::calls());
  EXPECT_FALSE(bridge->isNewFile());
  // The reserved file must be gone after the save, and the bridge now takes its display name from
  // the chosen path.
  EXPECT_FALSE(QFile::exists(reserved));
  EXPECT_EQ("Talk.pptx", bridge->displayName());
  fake::clearCalls();
  // To its own path now: a save in place.
  EXPECT_EQ(0u, bridge->saveFileAs(chosen));
  EXPECT_EQ(Strings{"lntr_file_save_file file"}, fake::calls());
}

// The window's doSave asks isNewFile to choose between save and save-as, so a failed save-as must
// leave the flag and the reserved path as they were. The engine's own code is passed on unchanged.
TEST_F(BridgeFixture, AFailedSaveAsKeepsPathAndFlag) {
  const QString reserved = scratch + "/LNTRabc.ppt";
  ASSERT_EQ(0u, bridge->newFile(reserved, LNTR_FORMAT_PPT));
  fake::setCode("lntr_file_save_file_as", 0x07370107);
  EXPECT_EQ(0x07370107u, bridge->saveFileAs(scratch + "/Talk.ppt"));
  EXPECT_TRUE(bridge->isNewFile());
  EXPECT_EQ(reserved, bridge->fileName());
}

// A null output counts as success without an engine call. With a place to write to, the engine's
// answer arrives there.
TEST_F(BridgeFixture, TheChangeCheckWithoutAPlaceAsksNothing) {
  open();
  EXPECT_EQ(0u, bridge->isFileChanged(nullptr));
  EXPECT_TRUE(fake::calls().empty());
  fake::engine().fileChanged = true;
  bool changed = false;
  EXPECT_EQ(0u, bridge->isFileChanged(&changed));
  EXPECT_TRUE(changed);
}

// Edits announce a redraw on success only, after the mutex is released.
TEST_F(BridgeFixture, EditsAnnounceARedrawOnlyWhenTheySucceed) {
  open();
  // Pairs the engine entry that can be made to fail with the bridge call that uses it.
  struct Edit {
    const char* entry;
    std::function<uint32_t(DLNTRFile&)> run;
  };
  const Edit edits[] = {
      {"lntr_file_insert_slide", [](DLNTRFile& b) { return b.insertSlide(2); }},
      {"lntr_file_duplicate_slide", [](DLNTRFile& b) { return b.duplicateSlide(2); }},
      {"lntr_file_delete_slide", [](DLNTRFile& b) { return b.deleteSlide(2); }},
      {"lntr_file_undo", [](DLNTRFile& b) { return b.undo(); }},
      {"lntr_file_redo", [](DLNTRFile& b) { return b.redo(); }},
      {"lntr_file_enter_control_character", [](DLNTRFile& b) { return b.enterControlCharacter(LNTR_CHAR_TAB, true); }},
      {"lntr_file_set_selection", [](DLNTRFile& b) { return b.setSelection(LNTR_VIEW_OUTLINE, 1, 4); }},
  };
  for (const Edit& edit : edits) {
    // A fresh spy each round, so the count is 1 after the successful run and must still be 1 after
    // the failing one.
    QSignalSpy redraws(bridge.get(), &DLNTRFile::redrawNeeded);
    // Starts at -1, which no hold count gives, so a signal that never came can't pass for one sent
    // with the engine released.
    int32_t heldDuringSignal = -1;
    auto connection = QObject::connect(bridge.get(), &DLNTRFile::redrawNeeded,
                                       [&] { heldDuringSignal = bridge->holdCount(); });
    EXPECT_EQ(0u, edit.run(*bridge)) << edit.entry;
    EXPECT_EQ(1, redraws.count()) << edit.entry;
    EXPECT_EQ(0, heldDuringSignal) << edit.entry;
    fake::setCode(edit.entry, 0x07372B01);
    EXPECT_EQ(0x07372B01u, edit.run(*bridge)) << edit.entry;
    EXPECT_EQ(1, redraws.count()) << edit.entry;
    // The failure is taken back so that it does not outlast this round.
    fake::eraseCode(edit.entry);
    // The lambda refers to this round's heldDuringSignal, so it must be disconnected before that
    // variable goes out of scope.
    QObject::disconnect(connection);
  }
}

// The whole title comes back, line break included, and a refused slide index leaves the text read
// before it in place.
TEST_F(BridgeFixture, ASlideTitleIsReadAtItsLength) {
  open();
  fake::engine().titles[1] = "Quarterly\nfigures";
  QString title = "untouched";
  EXPECT_EQ(0u, bridge->slideTitle(1, &title));
  EXPECT_EQ("Quarterly\nfigures", title);
  EXPECT_EQ(lntrErrInvalidParameter, bridge->slideTitle(10, &title));
  EXPECT_EQ("Quarterly\nfigures", title);
}

// The render attaches the image, renders and detaches it on every path, under one hold; a slide
// not below the count is not asked for.
TEST_F(BridgeFixture, ARenderDetachesTheImageOnEveryPath) {
  open();
  QImage image(16, 8, QImage::Format_ARGB32);
  const std::string attach = "lntr_file_set_view_buffer file 0 0 ptr 16 8";
  const std::string detach = "lntr_file_set_view_buffer file 0 0 null 0 0";
  // One row for each place where a render can stop: the entry made to fail, the slide asked for,
  // the code expected and the exact engine calls in order.
  struct Case {
    const char* failing;
    int32_t slide;
    uint32_t expected;
    Strings calls;
  };
  // The detach follows a render that failed as well as one that worked. When the attach itself
  // fails there is nothing to detach, and a failed count or a slide outside the range, such as 10
  // or -1, ends before the attach.
  const Case cases[] = {
      {"", 3, 0, {"lntr_get_slide_count file", attach, "lntr_file_render_slide file 3", detach}},
      {"lntr_file_render_slide", 3, 0x07372A01,
       {"lntr_get_slide_count file", attach, "lntr_file_render_slide file 3", detach}},
      {"lntr_file_set_view_buffer", 3, 0x07372A01, {"lntr_get_slide_count file", attach}},
      {"lntr_get_slide_count", 3, 0x07372A01, {"lntr_get_slide_count file"}},
      {"", 10, lntrErrInvalidParameter, {"lntr_get_slide_count file"}},
      {"", -1, lntrErrInvalidParameter, {"lntr_get_slide_count file"}},
  };
  for (const Case& c : cases) {
    fake::clearCalls();
    if (*c.failing != 0) fake::setCode(c.failing, 0x07372A01);
    EXPECT_EQ(c.expected, bridge->renderSlideToBuffer(image, c.slide)) << c.failing << " " << c.slide;
    EXPECT_EQ(c.calls, fake::calls()) << c.failing << " " << c.slide;
    // The engine must not keep a pointer to the pixels after the call, as the image belongs to the
    // caller and may be freed.
    EXPECT_EQ(nullptr, fake::attachedViewBuffer());
    if (*c.failing != 0) fake::eraseCode(c.failing);
  }
  EXPECT_EQ(0, bridge->holdCount());
  // The pixels are the engine's, written straight into the image.
  ASSERT_EQ(0u, bridge->renderSlideToBuffer(image, 4));
  // Pixel 15, 7 is the last one of a 16 by 8 image, so the engine's writing must have reached the
  // far corner.
  EXPECT_EQ(fake::slideColour(4).rgba(), image.pixel(15, 7));
}

// RGB16 has two bytes a pixel where the ARGB32 images of the other tests have four. The bridge
// refuses it before any engine call.
TEST_F(BridgeFixture, AnImageOfAnotherDepthIsRefused) {
  open();
  QImage image(16, 8, QImage::Format_RGB16);
  EXPECT_EQ(lntrErrInvalidParameter, bridge->renderSlideToBuffer(image, 0));
  EXPECT_TRUE(fake::calls().empty());
}

// A slide change announced on a render thread reaches a receiver on the GUI thread, queued.
TEST_F(BridgeFixture, ASlideChangeFromAnotherThreadReachesTheGuiThread) {
  QObject receiver;
  int received = -1;
  // The queued connection runs the lambda on the receiver's thread, so received is written and
  // read on one thread only.
  QObject::connect(bridge.get(), &DLNTRFile::slideChanged, &receiver, [&received](int32_t slide) { received = slide; },
                   Qt::QueuedConnection);
  std::thread other([this] { emit bridge->slideChanged(7); });
  other.join();
  // After the join the call may still be waiting in the event queue, so the test waits for it
  // instead of checking at once.
  EXPECT_TRUE(officina::test::WaitUntil([&] { return received == 7; }, 5000));
}

// Closing makes one engine call and drops the file name with it.
TEST_F(BridgeFixture, ClosingForgetsThePath) {
  open();
  EXPECT_TRUE(bridge->hasFileName());
  bridge->closeFile();
  EXPECT_FALSE(bridge->hasFileName());
  EXPECT_EQ(Strings{"lntr_close_file file"}, fake::calls());
}

}  // namespace
