// The engine bridge over the fake engine: the lock protocol, the unsaved-changes signals around
// edits and saves, new workbooks and their temporary files, and the signals' timing.
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "cellarium/DCELFile.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"

namespace {

using cellarium::test::MakeDocument;
using cellarium::test::PrepareWindowTest;

// Other threads are standard ones: Qt's thread pool hands its jobs over out of the thread checker's sight.
bool Finished(const std::future<void>& work) {
  // A wait of zero only polls the future and never blocks.
  return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Every test starts with a reset fake engine and a bridge that owns one instance but has no
// document; tests that need one call open() first.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = PrepareWindowTest();
    fake::reset();
    cel_file* instance = nullptr;
    ASSERT_EQ(0u, cel_get_file_instance(nullptr, nullptr, &instance));
    bridge = std::make_unique<DCELFile>(instance);
  }
  void TearDown() override {
    bridge->closeFile();
    // Destroying the bridge is what should give the instance back, so the count is read only after
    // this.
    bridge.reset();
    EXPECT_EQ(0, fake::engine().instances) << "the bridge releases its engine instance";
  }
  // Returns void because ASSERT_EQ leaves the function it stands in with a plain return.
  void open() { ASSERT_EQ(0u, bridge->openFile(MakeDocument("Budget.xls"), QString(), 100)); }
  // Only composes a path in the scratch folder's working directory; no file is made here.
  QString newPath(const QString& name) { return scratch + "/working/" + name; }

  QString scratch;
  std::unique_ptr<DCELFile> bridge;
};

// One thread may check the engine out several times, and each checkout needs its own unlock. The
// handle passed to unlockEngine is nulled only when the count reaches 0: after two locks,
// unlocking second leaves the count at 1 and second unchanged.
TEST_F(BridgeTest, LockAndUnlockBalanceTheOwnerCount) {
  cel_file* handle = bridge->lockEngine();
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(1, bridge->ownerCount());
  bridge->unlockEngine(&handle);
  EXPECT_EQ(0, bridge->ownerCount());
  EXPECT_EQ(nullptr, handle);

  cel_file* first = bridge->lockEngine();
  cel_file* second = bridge->lockEngine();
  bridge->unlockEngine(&second);
  EXPECT_EQ(1, bridge->ownerCount());
  EXPECT_NE(nullptr, second) << "the handle stays valid until the last checkout";
  // Still held once: another thread waits for the engine until the last checkout goes.
  std::atomic<bool> got{false};
  // The lock has to be tried from another thread, because this one holds the engine and would get
  // it again at once.
  auto other = std::async(std::launch::async, [this, &got] {
    cel_file* h = bridge->lockEngine();
    got = true;
    bridge->unlockEngine(&h);
  });
  // Gives the other thread time to reach the lock; got must still be false after it.
  QThread::msleep(100);
  EXPECT_FALSE(got.load());
  bridge->unlockEngine(&first);
  other.wait();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(0, bridge->ownerCount());
}

// An unlock that matches no checkout must leave the count, the mutex and the passed handle alone.
// It is tried with a wrong handle, with a null argument, and with a handle that the last unlock
// has already nulled.
TEST_F(BridgeTest, UnlockWithAForeignHandleOrNoCheckoutChangesNothing) {
  cel_file* handle = bridge->lockEngine();
  // The address of a local variable: not null, yet certainly not the engine's instance.
  cel_file* foreign = reinterpret_cast<cel_file*>(&handle);
  bridge->unlockEngine(&foreign);
  bridge->unlockEngine(nullptr);
  EXPECT_EQ(1, bridge->ownerCount());
  EXPECT_NE(nullptr, foreign);
  bridge->unlockEngine(&handle);
  // handle was nulled by the unlock above, so this is a call without a checkout; the count must
  // stay at 0 rather than fall to −1.
  cel_file* again = handle;
  bridge->unlockEngine(&again);
  EXPECT_EQ(0, bridge->ownerCount());
  // The mutex is free: another thread takes and gives it back at once.
  auto other = std::async(std::launch::async, [this] {
    cel_file* h = bridge->lockEngine();
    bridge->unlockEngine(&h);
    // Null here means that the other thread's checkout was also its last, so the count went from 1
    // back to 0.
    return h == nullptr;
  });
  EXPECT_TRUE(other.get());
}

// The state signal marks a change between saved and unsaved, while fileEditedSignal follows every
// edit and undo. Two edits and two undos therefore give two state signals, 1 and then 0, but four
// edited signals.
TEST_F(BridgeTest, EditsAnnounceTheFlipToUnsavedOnceAndUndoBackToSaved) {
  open();
  // The spies are attached after open(), as opening a document sends fileEditedSignal itself.
  QSignalSpy state(bridge.get(), &DCELFile::fileChangedStateChangedSignal);
  QSignalSpy edited(bridge.get(), &DCELFile::fileEditedSignal);
  // Two spies cannot tell which signal came first, so both also write into one shared list.
  std::vector<QString> order;
  QObject::connect(bridge.get(), &DCELFile::fileChangedStateChangedSignal, [&] { order.push_back("state"); });
  QObject::connect(bridge.get(), &DCELFile::fileEditedSignal, [&] { order.push_back("edited"); });

  ASSERT_EQ(0u, bridge->setCellContents("1", nullptr));
  ASSERT_EQ(1, state.count());
  EXPECT_EQ(1u, state.at(0).at(0).toUInt());
  EXPECT_EQ((std::vector<QString>{"state", "edited"}), order);

  ASSERT_EQ(0u, bridge->setCellContents("2", nullptr));
  EXPECT_EQ(1, state.count()) << "a second edit sends only fileEditedSignal";
  EXPECT_EQ(2, edited.count());

  ASSERT_EQ(0u, bridge->undo());
  ASSERT_EQ(0u, bridge->undo());
  ASSERT_EQ(2, state.count());
  EXPECT_EQ(0u, state.at(1).at(0).toUInt());
  EXPECT_EQ(4, edited.count());
}

// The engine's code for the refused contents reaches the caller unchanged, and since the document
// did not change, neither signal is sent.
TEST_F(BridgeTest, AFailedEditSendsNothing) {
  open();
  fake::engine().failures["cel_set_cell_contents"] = 0x07371746;
  QSignalSpy state(bridge.get(), &DCELFile::fileChangedStateChangedSignal);
  QSignalSpy edited(bridge.get(), &DCELFile::fileEditedSignal);
  EXPECT_EQ(0x07371746u, bridge->setCellContents("=(", nullptr));
  EXPECT_EQ(0, state.count());
  EXPECT_EQ(0, edited.count());
}

TEST_F(BridgeTest, LongTextsReachTheEngineWhole) {
  open();
  // 70,000 characters is more than a 16-bit length can hold (65,535), so a narrowed count would
  // show up in the recorded length.
  QString text(70000, QChar('x'));
  ASSERT_EQ(0u, bridge->setCellContents(text, nullptr));
  ASSERT_EQ(1u, fake::engine().contentLengths.size());
  EXPECT_EQ(70000, fake::engine().contentLengths[0]);
}

// The first save finds nothing to announce. The edit then sends state 1 and the second save state
// 0, which makes two signals in all.
TEST_F(BridgeTest, SavingADirtyDocumentAnnouncesSavedAndACleanOneNothing) {
  open();
  QSignalSpy state(bridge.get(), &DCELFile::fileChangedStateChangedSignal);
  ASSERT_EQ(0u, bridge->saveFile());
  EXPECT_EQ(0, state.count());
  bridge->setCellContents("1", nullptr);
  ASSERT_EQ(0u, bridge->saveFile());
  ASSERT_EQ(2, state.count());
  EXPECT_EQ(0u, state.at(1).at(0).toUInt());
}

// A new workbook lives in a temporary file and shows as "Book1.xls" instead of that file's name. A
// plain save is refused before the engine is asked; only saving under a chosen name makes it an
// ordinary document.
TEST_F(BridgeTest, ANewWorkbookIsSavedOnlyUnderANameOfTheUsers) {
  QString temporary = newPath("CEL123.xls");
  ASSERT_EQ(0u, bridge->createFile(temporary, 0, 100));
  EXPECT_EQ("Book1.xls", bridge->displayName());
  EXPECT_EQ(0x073700FFu, bridge->saveFile());
  EXPECT_EQ(0, fake::engine().called("cel_save_file"));

  QSignalSpy renamed(bridge.get(), &DCELFile::filenameChangedSignal);
  QString chosen = scratch + "/docs/Budget.xls";
  ASSERT_EQ(0u, bridge->saveFileAs(chosen));
  EXPECT_FALSE(QFileInfo::exists(temporary)) << "the temporary file goes";
  ASSERT_EQ(1, renamed.count());
  EXPECT_EQ(chosen, renamed.at(0).at(0).toString());
  EXPECT_EQ("Budget.xls", bridge->displayName());
  // The same call that was refused above now reaches the engine: the workbook has a path of its
  // own.
  EXPECT_EQ(0u, bridge->saveFile());
  EXPECT_EQ(1, fake::engine().called("cel_save_file"));
}

// Choosing the present path takes the plain save instead of the engine's save-as, and no rename is
// announced because the name stays the same.
TEST_F(BridgeTest, SaveAsTheCurrentPathIsASave) {
  open();
  QSignalSpy renamed(bridge.get(), &DCELFile::filenameChangedSignal);
  ASSERT_EQ(0u, bridge->saveFileAs(bridge->fileName()));
  EXPECT_EQ(1, fake::engine().called("cel_save_file"));
  EXPECT_EQ(0, fake::engine().called("cel_save_file_as"));
  EXPECT_EQ(0, renamed.count());
}

// Path, new-file flag and shown name must change only after the engine has written the file. If
// they changed earlier, a failed attempt would leave the document bound to a file that was never
// saved.
TEST_F(BridgeTest, AFailedSaveAsKeepsPathAndNewState) {
  QString temporary = newPath("CEL9.xlsx");
  ASSERT_EQ(0u, bridge->createFile(temporary, 1, 100));
  fake::engine().failures["cel_save_file_as"] = 0x07370105;
  EXPECT_EQ(0x07370105u, bridge->saveFileAs(scratch + "/docs/Report.xlsx"));
  EXPECT_EQ(temporary, bridge->fileName());
  EXPECT_TRUE(bridge->isNewFile());
  EXPECT_EQ("Book1.xlsx", bridge->displayName());
}

// closeFile removes the temporary file of a new workbook that was never saved and forgets its
// path. The second half guards the opposite case: a document opened from disk must survive its
// closing.
TEST_F(BridgeTest, ClosingDeletesOnlyANeverSavedNewWorkbook) {
  QString temporary = newPath("CEL7.xls");
  ASSERT_EQ(0u, bridge->createFile(temporary, 0, 100));
  bridge->closeFile();
  EXPECT_FALSE(QFileInfo::exists(temporary));
  EXPECT_TRUE(bridge->fileName().isEmpty());

  QString document = MakeDocument("Kept.xls");
  ASSERT_EQ(0u, bridge->openFile(document, QString(), 100));
  bridge->closeFile();
  EXPECT_TRUE(QFileInfo::exists(document));
}

// An empty password is passed to the engine as null, not as a text of length zero. The refused
// open leaves no file name and sends no signal; only the successful one counts in edited.
TEST_F(BridgeTest, AnEmptyPasswordIsNone) {
  fake::engine().password = "secret";
  QSignalSpy edited(bridge.get(), &DCELFile::fileEditedSignal);
  EXPECT_EQ(0x07371732u, bridge->openFile(MakeDocument("Locked.xls"), QString(), 100));
  EXPECT_TRUE(fake::engine().passwordWasNull);
  EXPECT_TRUE(bridge->fileName().isEmpty());
  EXPECT_EQ(0, edited.count());
  EXPECT_EQ(0u, bridge->openFile(MakeDocument("Locked.xls"), "secret", 150));
  // The 150 passed to openFile arrives as 216 dpi, which is 150 × 1.44.
  EXPECT_EQ(216, fake::engine().dpi);
  EXPECT_EQ(1, edited.count());
}

// Each signal is answered by a slot that takes the engine from a second thread. A lock on the
// emitting thread would prove nothing, because the thread that holds the engine may lock it again.
TEST_F(BridgeTest, SignalsComeAfterTheMutexIsReleased) {
  // A slot that needs the engine on another thread (as the tile renderer does) must not wait for
  // the operation that announced the change.
  std::atomic<int> blocked{0};
  auto probe = [&] {
    auto other = std::async(std::launch::async, [this] {
      cel_file* h = bridge->lockEngine();
      bridge->unlockEngine(&h);
    });
    if (!Finished(other)) {
      // An uncontended lock finishes well within this time; a thread still waiting afterwards
      // counts as blocked.
      QThread::msleep(300);
      if (!Finished(other)) ++blocked;
    }
    other.wait();
  };
  // The checks run only where the engine is not held by the test itself.
  QObject::connect(bridge.get(), &DCELFile::fileEditedSignal, probe);
  QObject::connect(bridge.get(), &DCELFile::fileChangedStateChangedSignal, probe);
  QObject::connect(bridge.get(), &DCELFile::filenameChangedSignal, probe);
  QObject::connect(bridge.get(), &DCELFile::sheetChangedSignal, probe);
  // The document is created only after the slots are connected, so signals sent while creating it
  // are probed as well.
  ASSERT_EQ(0u, bridge->createFile(newPath("CEL1.xls"), 0, 100));
  ASSERT_EQ(0u, bridge->setCellContents("1", nullptr));
  ASSERT_EQ(0u, bridge->saveFileAs(scratch + "/docs/Out.xls"));
  ASSERT_EQ(0u, bridge->setActiveSheet(0));
  EXPECT_EQ(0, blocked.load());
}

// The second title is 40 characters long in the fake engine, and the bridge hands out the first 31
// of them.
TEST_F(BridgeTest, SheetTitlesAreReadOnlyAsFarAsCopied) {
  open();
  fake::engine().sheetCount = 2;
  fake::engine().titles = {"Plan", QString(40, QChar('L'))};
  QString title;
  ASSERT_EQ(0u, bridge->sheetTitle(0, &title));
  EXPECT_EQ("Plan", title);
  ASSERT_EQ(0u, bridge->sheetTitle(1, &title));
  EXPECT_EQ(QString(31, QChar('L')), title);
}

// The signal carries the sheet left and the sheet entered, here 0 and 2. Index 5 lies beyond the
// three sheets: the engine's refusal comes back and no further signal is sent.
TEST_F(BridgeTest, SheetChangesReportPreviousAndCurrent) {
  open();
  fake::engine().sheetCount = 3;
  QSignalSpy changed(bridge.get(), &DCELFile::sheetChangedSignal);
  ASSERT_EQ(0u, bridge->setActiveSheet(2));
  ASSERT_EQ(1, changed.count());
  EXPECT_EQ(0, changed.at(0).at(0).toInt());
  EXPECT_EQ(2, changed.at(0).at(1).toInt());
  EXPECT_EQ(0x07370004u, bridge->setActiveSheet(5));
  EXPECT_EQ(1, changed.count());
}

TEST_F(BridgeTest, SelectionSignalCarriesTheWidenedArea) {
  open();
  QSignalSpy selected(bridge.get(), &DCELFile::selectionChangedSignal);
  // A reference is column first, then row, so the end is column 3, row 4.
  cel_cell_reference start{1, 1}, end{3, 4};
  // The last argument decides whether the selection is announced; false selects silently.
  ASSERT_EQ(0u, bridge->selectArea(&start, &end, false));
  EXPECT_EQ(0, selected.count());
  ASSERT_EQ(0u, bridge->selectArea(&start, &end, true));
  ASSERT_EQ(1, selected.count());
  auto last = selected.at(0).at(1).value<cel_cell_reference>();
  EXPECT_EQ(3, last.column);
  EXPECT_EQ(4, last.row);
}

// Row and column are both input and output. The flag picks the direction, true along the row and
// false along the column, and the last argument is the step.
TEST_F(BridgeTest, AdjacentCellStepsPastMergedAreas) {
  open();
  fake::engine().merges = {{{1, 1}, {3, 1}}};  // B2:D2
  int row = 1, column = 1;
  ASSERT_EQ(0u, bridge->adjacentCell(0, &row, &column, true, 1));
  // Columns 1 to 3 form one merged cell, so a single step from column 1 skips 2 and 3 and arrives
  // at 4.
  EXPECT_EQ(4, column) << "from B2 rightwards lands on E2";
  row = 0;
  column = 0;
  bridge->adjacentCell(0, &row, &column, true, -1);
  EXPECT_EQ(0, column) << "leftwards from A1 stays on A1";
  row = 0;
  column = 2;
  bridge->adjacentCell(0, &row, &column, false, 1);
  EXPECT_EQ(1, row) << "a step down into a merged area lands on its top row";
  // The column stays where the step began, although the merged area starts at column 1.
  EXPECT_EQ(2, column);
}

// A bridge built on a null instance has nothing to lock. Each operation listed here must answer
// 0x07370003 instead of reaching for an engine.
TEST_F(BridgeTest, WithoutInstanceTheCheckedOperationsAnswerNullPointer) {
  DCELFile empty(nullptr);
  EXPECT_EQ(nullptr, empty.lockEngine());
  cel_cell_reference cell{};
  EXPECT_EQ(0x07370003u, empty.selection(&cell, &cell));
  EXPECT_EQ(0x07370003u, empty.cellAtLocation(0, 0, 0, &cell));
  EXPECT_EQ(0x07370003u, empty.setCellContents("x", nullptr));
  EXPECT_EQ(0x07370003u, empty.saveFile());
  EXPECT_EQ(0x07370003u, empty.saveFileAs("/nowhere.xls"));
}

}  // namespace

namespace {

// Find steps: the status the caller preset stays where the engine writes none, the located cell (or
// null) goes out once the engine answered, and a failure announces nothing.
TEST_F(BridgeTest, FindStepsAnnounceTheirMatchOnlyOnSuccess) {
  open();
  ASSERT_EQ(0u, bridge->initializeFindReplace(0, 0, 0, 1, 0));
  ASSERT_EQ(0u, bridge->setFindReplaceParameters("word", "", 0));
  // A single match: the first search finds it and the second reports the end of the pass.
  fake::engine().findMatches = {cel_cell_info{0, 10, 20, 128, 40, 0, 0}};
  struct Case {
    const char* failing;
    uint32_t result;
    int status;
    bool cell;
  };
  // The rows depend on their order, because the fake engine keeps its search position from one
  // call to the next. The third row expects the preset status 3 to survive the failure.
  const Case cases[] = {
      {"", 0u, 0, true},  // a match
      {"", 0u, 2, false},  // the first pass is done
      {"cel_find_find_next", 0x073700FFu, 3, false},
  };
  for (const Case& c : cases) {
    // Clears the map first so that a failure set for one row cannot reach the next.
    fake::engine().failures.clear();
    if (*c.failing != '\0') fake::engine().failures[c.failing] = c.result;
    QSignalSpy located(bridge.get(), &DCELFile::findReplaceSelectionChangedSignal);
    int status = 3;
    cel_cell_info cell{};
    EXPECT_EQ(c.result, bridge->findNext(&status, &cell)) << c.status;
    EXPECT_EQ(c.status, status);
    ASSERT_EQ(c.result == 0u ? 1 : 0, located.count()) << c.status;
    if (c.result != 0u) continue;
    // The signal carries the caller's own pointer for a match and null otherwise, so the addresses
    // are compared and not the contents.
    EXPECT_EQ(c.cell, located.at(0).at(0).value<cel_cell_info*>() == &cell) << c.status;
    EXPECT_EQ(false, located.at(0).at(1).toBool());
  }
}

// Replacing all counts as one edit however many cells it touches: four replacements give one state
// signal and one edited signal. The located signal carries no cell, and its second argument is
// true where a find step sends false.
TEST_F(BridgeTest, ReplacementsAreEditsAndWithoutADocumentNothingIsCalled) {
  open();
  ASSERT_EQ(0u, bridge->initializeFindReplace(0, 0, 0, 2, 0));
  ASSERT_EQ(0u, bridge->setFindReplaceParameters("old", "new", 0));
  fake::engine().replaceAllCount = 4;
  QSignalSpy state(bridge.get(), &DCELFile::fileChangedStateChangedSignal);
  QSignalSpy edited(bridge.get(), &DCELFile::fileEditedSignal);
  QSignalSpy located(bridge.get(), &DCELFile::findReplaceSelectionChangedSignal);
  int status = 3, count = 0;
  ASSERT_EQ(0u, bridge->replaceAll(&status, &count));
  EXPECT_EQ(4, count);
  EXPECT_EQ(1, state.count());
  EXPECT_EQ(1, edited.count());
  ASSERT_EQ(1, located.count());
  EXPECT_EQ(nullptr, located.at(0).at(0).value<cel_cell_info*>());
  EXPECT_TRUE(located.at(0).at(1).toBool());
  EXPECT_EQ(0u, bridge->endFindReplace());

  DCELFile detached(nullptr);
  cel_cell_info cell{};
  // Noted after the detached bridge is built, so that the comparison below covers only the six
  // refused calls.
  const size_t calls = fake::engine().recordedCalls().size();
  EXPECT_EQ(0x07370003u, detached.initializeFindReplace(0, 0, 0, 1, 0));
  EXPECT_EQ(0x07370003u, detached.setFindReplaceParameters("a", "b", 0));
  EXPECT_EQ(0x07370003u, detached.findNext(&status, &cell));
  EXPECT_EQ(0x07370003u, detached.replace(&status, &cell));
  EXPECT_EQ(0x07370003u, detached.replaceAll(&status, &count));
  EXPECT_EQ(0x07370003u, detached.endFindReplace());
  EXPECT_EQ(calls, fake::engine().recordedCalls().size());
}

}  // namespace
