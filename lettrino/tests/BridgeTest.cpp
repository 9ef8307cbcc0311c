// The word bridge's object, lock protocol and file operations over the fake engine.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "lettrino/DLTNFile.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::BridgeFixture;
using lettrino::test::PrepareLettrinoTest;

// Another thread takes the bridge and gives the hold back at once. Other threads are standard
// ones: Qt's thread pool hands its jobs over out of the thread checker's sight.
std::future<void> TakeOnAnotherThread(DLTNFile* bridge) {
  // The task needs a thread of its own, because a hold taken on the calling thread would simply
  // nest. The future that std::async returns waits for its task when it is destroyed, so it must
  // not be dropped while the calling thread still holds the bridge: the task would wait for the
  // mutex and the destructor for the task.
  return std::async(std::launch::async, [bridge] {
    ltn_file* handle = bridge->lockEngine();
    // The handle goes in by address so that giving back the last hold can set it to null.
    bridge->unlockEngine(&handle);
  });
}

// Waits at most the given time and takes no result. It works because the task was started with
// std::launch::async; a deferred one would not run during the wait and would never count as ready.
bool DoneWithin(const std::future<void>& work, int milliseconds) {
  return work.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready;
}

// Whether another thread can take the bridge now.
bool FreeForAnotherThread(DLTNFile* bridge) { return DoneWithin(TakeOnAnotherThread(bridge), 5000); }

// Tests that need a live engine instance use the fixture's bridge. The one for a null instance is
// a plain TEST and builds its own.
class BridgeTest : public BridgeFixture {};

TEST(BridgeWithoutEngine, HoldsNothingAndSavesNothing) {
  PrepareLettrinoTest();
  DLTNFile bridge(nullptr);
  // Without an instance the lock yields null and leaves no hold behind. The unlock that follows is
  // therefore harmless, the count stays 0 and another thread can still take the bridge.
  ltn_file* handle = bridge.lockEngine();
  EXPECT_EQ(nullptr, handle);
  bridge.unlockEngine(&handle);
  EXPECT_EQ(0, bridge.holdCount());
  EXPECT_TRUE(FreeForAnotherThread(&bridge));

  EXPECT_EQ(0x07370003u, bridge.saveFile());
  EXPECT_EQ(0x07370003u, bridge.saveFileAs("/docs/Other.doc"));
  EXPECT_TRUE(fake::calls().empty()) << "save and save as refuse before the engine";
  // Open, create and the changed flag hand the null instance on; the engine refuses it.
  QSignalSpy renamed(&bridge, &DLTNFile::filenameChangedSignal);
  EXPECT_EQ(0x07370003u, bridge.openFile("/docs/Letter.doc", QString()));
  EXPECT_EQ(0, renamed.count());
  // Starts as true so that a refused call which wrote false would be noticed.
  bool changed = true;
  EXPECT_EQ(0x07370003u, bridge.isFileChanged(&changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ((std::vector<std::string>{"ltn_file_open_file null \"/docs/Letter.doc\" null ptr null",
                                      "ltn_file_is_file_changed null ptr"}),
            fake::calls());
  // Closing without an instance must neither reach the engine nor create one.
  bridge.Close();
  EXPECT_EQ(0, fake::engine().instances);
}

// Follows the count through 2, 1 and 0. Only the step to 0 frees the mutex for other threads and
// nulls the variable that was passed in.
TEST_F(BridgeTest, NestedHoldsGiveTheMutexBackWithTheLast) {
  ltn_file* first = bridge->lockEngine();
  ASSERT_EQ(fake::instance(), first);
  ltn_file* second = bridge->lockEngine();
  EXPECT_EQ(2, bridge->holdCount());
  bridge->unlockEngine(&second);
  EXPECT_EQ(fake::instance(), second) << "the handle stays set until the last hold goes";
  EXPECT_EQ(1, bridge->holdCount());
  // Started with one hold left, this thread blocks inside lockEngine. The check that it is still
  // waiting uses EXPECT, since an early return from an ASSERT would destroy the future with the
  // hold still taken and hang the test.
  std::future<void> other = TakeOnAnotherThread(bridge.get());
  EXPECT_FALSE(DoneWithin(other, 100)) << "still held once";
  // The same variable serves for both unlocks, which works because the first one left it set. This
  // call lets the waiting thread through.
  bridge->unlockEngine(&second);
  EXPECT_TRUE(DoneWithin(other, 5000));
  EXPECT_EQ(nullptr, second);
  EXPECT_EQ(0, bridge->holdCount());
  EXPECT_TRUE(FreeForAnotherThread(bridge.get()));
  EXPECT_EQ(fake::instance(), first) << "the other variable is the caller's own";
}

TEST_F(BridgeTest, UnlockWithAForeignHandleOrNoHoldChangesNothing) {
  ltn_file* handle = bridge->lockEngine();
  // The address of a local variable serves as a handle that is neither null nor the engine's
  // instance. It must never be used as a real one.
  ltn_file* foreign = reinterpret_cast<ltn_file*>(&handle);
  bridge->unlockEngine(&foreign);
  bridge->unlockEngine(nullptr);
  EXPECT_EQ(1, bridge->holdCount());
  EXPECT_NE(nullptr, foreign);
  bridge->unlockEngine(&handle);
  EXPECT_EQ(0, bridge->holdCount());

  // Here the handle is the right one but the count is 0, so a matching handle alone is not enough
  // to unlock. The count must not drop below 0.
  ltn_file* stale = fake::instance();
  bridge->unlockEngine(&stale);
  EXPECT_EQ(fake::instance(), stale) << "no hold to give back";
  EXPECT_EQ(0, bridge->holdCount());
  EXPECT_TRUE(FreeForAnotherThread(bridge.get()));
}

// Calls made by a thread that already holds the bridge must return instead of waiting for
// themselves, and must leave the count where it was, at 1.
TEST_F(BridgeTest, AHolderCallsTheBridgeOnItsOwnThread) {
  open();
  ltn_file* handle = bridge->lockEngine();
  // Passing the bridge's own path makes this a plain save, so the document keeps its name.
  EXPECT_EQ(0u, bridge->saveFileAs(bridge->fileName()));
  EXPECT_EQ(0u, bridge->undo());
  EXPECT_EQ(1, bridge->holdCount());
  bridge->unlockEngine(&handle);
  EXPECT_EQ(nullptr, handle);
}

TEST_F(BridgeTest, OpenTakesThePathAndAnnouncesItAfterReleasingTheMutex) {
  QSignalSpy renamed(bridge.get(), &DLTNFile::filenameChangedSignal);
  bool freeInSlot = false;
  // The slot runs directly inside openFile, on the thread that emits. If the bridge emitted before
  // releasing the mutex, the other thread could not get its hold while the slot waits for it.
  QObject::connect(bridge.get(), &DLTNFile::filenameChangedSignal,
                   [&] { freeInSlot = FreeForAnotherThread(bridge.get()); });
  ASSERT_EQ(0u, bridge->openFile("/docs/Brief.doc", QString()));
  EXPECT_EQ("/docs/Brief.doc", bridge->fileName());
  ASSERT_EQ(1, renamed.count());
  EXPECT_EQ("/docs/Brief.doc", renamed.at(0).at(0).toString());
  EXPECT_TRUE(freeInSlot) << "a slot that waits for the bridge on another thread must not deadlock";
  EXPECT_EQ(41u, bridge->signature().id);
  EXPECT_EQ(42u, bridge->signature().check);

  // An empty QString reached the engine as null in the first open, while a real password is handed
  // on as text. The recorded calls also show that a second open sends no close in between.
  ASSERT_EQ(0u, bridge->openFile("/docs/Secret.doc", "geheim"));
  EXPECT_EQ((std::vector<std::string>{"ltn_file_open_file file \"/docs/Brief.doc\" null ptr null",
                                      "ltn_file_open_file file \"/docs/Secret.doc\" \"geheim\" ptr null"}),
            fake::calls());
}

TEST_F(BridgeTest, AFailedOpenKeepsThePathAndSaysNothing) {
  // Closing first empties the path, so the empty name expected below is the one from before the
  // failed open.
  bridge->Close();
  // Makes the fake return this code for the named engine function.
  fake::engine().codes["ltn_file_open_file"] = 0x07370301;
  QSignalSpy renamed(bridge.get(), &DLTNFile::filenameChangedSignal);
  EXPECT_EQ(0x07370301u, bridge->openFile("/docs/Broken.doc", QString()));
  EXPECT_EQ("", bridge->fileName());
  EXPECT_EQ(0, renamed.count());
}

TEST_F(BridgeTest, SaveAsTheSamePathSavesAndOneDifferingInCaseIsANewName) {
  open("/docs/Letter.doc");
  QSignalSpy renamed(bridge.get(), &DLTNFile::filenameChangedSignal);
  // The path equals the current one exactly, so the call becomes a save: no new name and no
  // signal.
  ASSERT_EQ(0u, bridge->saveFileAs("/docs/Letter.doc"));
  EXPECT_EQ((std::vector<std::string>{"ltn_file_save_file file ptr"}), fake::calls());
  EXPECT_EQ(0, renamed.count());

  fake::clearCalls();
  // The comparison respects case, so LETTER.doc is another file than Letter.doc and takes the full
  // save-as road, with the signal.
  ASSERT_EQ(0u, bridge->saveFileAs("/docs/LETTER.doc"));
  EXPECT_EQ((std::vector<std::string>{"ltn_file_save_file_as file \"/docs/LETTER.doc\" 0 0 ptr"}), fake::calls());
  EXPECT_EQ("/docs/LETTER.doc", bridge->fileName());
  ASSERT_EQ(1, renamed.count());
  EXPECT_EQ("/docs/LETTER.doc", renamed.at(0).at(0).toString());
}

TEST_F(BridgeTest, ANewDocumentIsSavedOnlyUnderANewName) {
  QSignalSpy renamed(bridge.get(), &DLTNFile::filenameChangedSignal);
  // The path handed to create is only a working place. The display name is a general one,
  // Document.docx, while suffix and folder are taken from the path.
  ASSERT_EQ(0u, bridge->createFile("/var/tmp/new.docx", LTN_FORMAT_OOXML));
  EXPECT_TRUE(bridge->isNewFile());
  EXPECT_EQ("Document.docx", bridge->displayName());
  EXPECT_EQ("docx", bridge->fileSuffix());
  EXPECT_EQ("/var/tmp", bridge->folderPath());
  fake::clearCalls();

  // A new document has no name of its own yet, so both roads to a plain save return this code
  // before the engine is called.
  EXPECT_EQ(0x073700FFu, bridge->saveFile());
  EXPECT_EQ(0x073700FFu, bridge->saveFileAs("/var/tmp/new.docx")) << "its own path is a save";
  EXPECT_TRUE(fake::calls().empty()) << "nothing is written";

  ASSERT_EQ(0u, bridge->saveFileAs("/docs/Mine.docx"));
  // The first number after the path is 1 for a new document; the save-as of an opened one passes 0
  // there.
  EXPECT_EQ((std::vector<std::string>{"ltn_file_save_file_as file \"/docs/Mine.docx\" 1 0 ptr"}), fake::calls());
  EXPECT_FALSE(bridge->isNewFile());
  EXPECT_EQ("Mine.docx", bridge->displayName());
  // One signal comes from the create and one from the successful save-as. The refused saves add
  // none.
  ASSERT_EQ(2, renamed.count());
}

TEST_F(BridgeTest, AFailedSaveAsKeepsPathFlagAndName) {
  ASSERT_EQ(0u, bridge->createFile("/var/tmp/new.doc", LTN_FORMAT_WORD_97));
  fake::engine().codes["ltn_file_save_file_as"] = 0x0737010C;
  // Set up after the create, so that the create's own signal is not counted.
  QSignalSpy renamed(bridge.get(), &DLTNFile::filenameChangedSignal);
  EXPECT_EQ(0x0737010Cu, bridge->saveFileAs("/docs/Taken.doc"));
  EXPECT_EQ("/var/tmp/new.doc", bridge->fileName());
  EXPECT_TRUE(bridge->isNewFile());
  EXPECT_EQ("Document.doc", bridge->displayName());
  EXPECT_EQ(0, renamed.count());
}

// Create differs from open on failure: the new flag is set and the signal is sent although the
// path stays empty. A slot must therefore take the path from the signal's argument, since
// fileName() does not give it.
TEST_F(BridgeTest, AFailedCreateIsStillNewAndAnnouncesTheAttemptedPath) {
  fake::engine().codes["ltn_file_create_file"] = 0x0737010C;
  QSignalSpy renamed(bridge.get(), &DLTNFile::filenameChangedSignal);
  EXPECT_EQ(0x0737010Cu, bridge->createFile("/var/tmp/taken.doc", LTN_FORMAT_WORD_97));
  EXPECT_TRUE(bridge->isNewFile());
  EXPECT_EQ("", bridge->fileName());
  ASSERT_EQ(1, renamed.count());
  EXPECT_EQ("/var/tmp/taken.doc", renamed.at(0).at(0).toString());
  EXPECT_EQ((std::vector<std::string>{"ltn_file_create_file file \"/var/tmp/taken.doc\" 2 ptr"}), fake::calls());
}

TEST_F(BridgeTest, CloseTwiceClosesOnceAndResetsThePaginationFieldsTwice) {
  open();
  bridge->setPaginationState(2);
  bridge->setShortContentHeight(200);
  bridge->Close();
  EXPECT_EQ("", bridge->fileName());
  EXPECT_EQ(0, bridge->paginationState());
  EXPECT_EQ(-1, bridge->shortContentHeight());
  EXPECT_EQ(0, bridge->holdCount());
  // Both fields are set again to prove that the second Close resets them, to 0 and -1, even though
  // it no longer calls the engine.
  bridge->setPaginationState(1);
  bridge->setShortContentHeight(100);
  bridge->Close();
  EXPECT_EQ(0, bridge->paginationState());
  EXPECT_EQ(-1, bridge->shortContentHeight());
  EXPECT_EQ((std::vector<std::string>{"ltn_file_close_file file"}), fake::calls());
  // Close ends the document but keeps the engine instance, so the bridge can open another one
  // afterwards.
  EXPECT_EQ(1, fake::engine().instances) << "the instance lives until the bridge goes";
}

TEST_F(BridgeTest, TheChangedFlagIsWrittenOnlyOnSuccessAndWhereGiven) {
  open();
  fake::engine().fileChanged = true;
  bool changed = false;
  EXPECT_EQ(0u, bridge->isFileChanged(&changed));
  EXPECT_TRUE(changed);
  // A null pointer is allowed for a caller that only wants the return code.
  EXPECT_EQ(0u, bridge->isFileChanged(nullptr));
  fake::engine().codes["ltn_file_is_file_changed"] = 0x07370011;
  // The engine still reports a changed document, so a value written despite the error would turn
  // this to true.
  changed = false;
  EXPECT_EQ(0x07370011u, bridge->isFileChanged(&changed));
  EXPECT_FALSE(changed);
}

// The first half pins the values before a document is opened, among them 0 and -1 for the crop,
// which stand for an uncropped view.
TEST_F(BridgeTest, NamesOfAnOpenDocumentAndFieldsAtConstruction) {
  EXPECT_FALSE(bridge->isNewFile());
  EXPECT_EQ(nullptr, bridge->pagination());
  EXPECT_EQ(0, bridge->paginationState());
  EXPECT_EQ(-1, bridge->shortContentHeight());
  EXPECT_EQ(0, bridge->cropTop());
  EXPECT_EQ(-1, bridge->cropBottom());
  EXPECT_EQ(0u, bridge->signature().id);
  open("/docs/Annual Report.final.doc");
  // Only the last dot separates the suffix: the name with two dots gives "doc", and the display
  // name keeps all of it.
  EXPECT_EQ("Annual Report.final.doc", bridge->displayName());
  EXPECT_EQ("doc", bridge->fileSuffix());
  EXPECT_EQ("/docs", bridge->folderPath());
  EXPECT_TRUE(bridge->isReadOnly()) << "no such file to write";
}

}  // namespace
