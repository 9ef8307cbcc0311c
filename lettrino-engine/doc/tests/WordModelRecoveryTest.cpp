// Recovering a document whose session was killed: a forked worker opens a copy of a fixture, types a
// word per change, reports each one whose linked change has ended on a pipe and is killed (SIGKILL)
// in the middle of the next, after a seeded number of changes (the worker is the shared killed
// session of the word tests). A new model unsuspends the document with the worker's signature: preference 0 asks
// first (0x0737032E, nothing lost for a second call), 1 replays the complete changes, 2 abandons them.
// Also workers killed by a timer at seeded moments (anywhere in a change or in the flush of the change
// files that ends it), and a killed session whose one change was a row too long for a property page in a document that had
// no "Data" stream: the row's definition went to a data copy made in that session. A kill forced between
// the files of one flush (the change log's flushed alone, or every other one), a section break deleted
// with its headers before the kill, and a row definition lost from the data stream, which the model's
// own check reports.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/ChangeNotifyMessages.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace word_model_recovery_test {

constexpr unsigned kChanges = 6;

std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// The first change inserts a table of one row of 63 cells after "Al" (one more than a property page
// holds: its definition goes to the Data stream); the later ones type words.
BrmResult WideRowThenWords(DWordModelBase* model, uint32_t k, bool end) {
  if (k > 1) return TypeWord(model, k, end);
  const DSelection at{2, 2};
  BrmResult rc = model->GetSelectionChanger()->SetSelection(kDomainMain, 1, &at, kSelectionSourceModel, kNoLimit,
                                                           kNoLimit);
  return rc == NO_ERROR ? model->InsertTable(0, 100) : rc;
}

// A document whose session was killed after `reported` changes had been reported.
struct KilledSession {
  // With timed set, killAfter counts microseconds after the worker's signature instead of changes.
  explicit KilledSession(unsigned killAfter, const std::string& fixture = "plain.doc",
                         const WorkerChange& change = TypeWord, bool timed = false)
      : folder(officina::test::MakeTempDir()), work(officina::test::MakeTempDir()) {
    path = folder + "/doc.doc";
    EXPECT_TRUE(officina::test::WriteFileBytes(path, doc_test::FileBytes(Fixture(fixture))));
    const KilledRun run = RunKilledWorker([] { return std::unique_ptr<DWordModelBase>(new DWordModel()); }, path, work,
                                          killAfter, change, timed);
    signature = run.signature;
    reported = run.reported;
    EXPECT_TRUE(run.killed) << "the worker failed with " << WEXITSTATUS(run.status);
  }

  std::string folder, work, path;
  ltn_file_signature signature{};
  uint32_t reported = 0;
};

struct Reopened {
  explicit Reopened(const KilledSession& session) : Reopened(session.path, session.work) {}
  Reopened(const std::string& path, const std::string& work) : extender(work) { file.Init(path.c_str()); }
  BrmResult Open() {
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  ~Reopened() { model.CloseFile(); }
  BrmResult Unsuspend(const ltn_file_signature& signature, ltn_data_recovery_preference preference) {
    bool fresh = false, needsSave = false;
    return model.UnsuspendFile(&file, &extender, signature, nullptr, preference, nullptr, &fresh, &needsSave);
  }
  std::u16string MainText() { return lettrino::test::MainText(&model); }
  // What a paragraph's table depth is at every main-story position, and the 63-cell row's cell edges.
  std::vector<int> Depths() {
    std::vector<int> depths;
    unsigned end = 0;
    if (model.GetDomainRange(kDomainMain, nullptr, &end) != NO_ERROR) return depths;
    for (unsigned cp = 0; cp < end; ++cp) {
      wdSmallPAP pap;
      if (model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap) != NO_ERROR) return {-1};
      depths.push_back(pap.fInTable != 0 ? (pap.itap > 0 ? pap.itap : 1) : 0);
    }
    return depths;
  }
  std::vector<int> RowEdges(unsigned cp) {
    wdSmallTAP tap;
    unsigned start = 0, end = 0;
    if (model.GetRowFormat(kDomainMain, cp, 1, &start, &end, &tap) != NO_ERROR) return {-1};
    std::vector<int> edges = {tap.itcMac};
    for (int k = 0; k <= tap.itcMac && k < 64; ++k) edges.push_back(tap.rgdxaCenter[k]);
    return edges;
  }
  unsigned ChangeNumber() {
    DWordState* state = nullptr;
    return model.GetWordStatePointer(&state) == NO_ERROR && state != nullptr ? state->GetCurrentChangeNumber()
                                                                              : ~0u;
  }
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

// antiword reads the recovered words in the saved files: each file's letters, starting with a word.
void ExpectAntiwordReads(const std::vector<std::string>& saved, const std::vector<std::string>& expected) {
  const std::map<std::string, std::string> letters = AntiwordLetters(saved);
  for (size_t k = 0; k < saved.size(); ++k) {
    ASSERT_EQ(letters.count(saved[k]), 1u) << saved[k];
    EXPECT_EQ(letters.at(saved[k]), expected[k]);
    EXPECT_EQ(letters.at(saved[k]).substr(0, 4), "Word");
  }
}

TEST(WordModelRecovery, AskedFirstTheFilesWaitForTheAnswer) {
  KilledSession session(2);
  for (int ask = 0; ask < 2; ++ask) {
    Reopened asked(session);
    EXPECT_EQ(asked.Unsuspend(session.signature, LTN_RECOVERY_UNSUSPEND), wdmErrFileNeedsRecovery);
  }
  // Too little room to recover: nothing is touched, and the files wait again.
  {
    Reopened cramped(session);
    cramped.extender.SetFreeSpace(24999);
    EXPECT_EQ(cramped.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), wdmErrLowStorage);
  }
  {
    Reopened asked(session);
    EXPECT_EQ(asked.Unsuspend(session.signature, LTN_RECOVERY_UNSUSPEND), wdmErrFileNeedsRecovery);
  }
  Reopened abandoned(session);
  EXPECT_EQ(abandoned.Unsuspend(session.signature, LTN_RECOVERY_ABANDON_EDITS), NO_ERROR);
}

TEST(WordModelRecovery, AKilledSessionIsRecoveredAskedAboutOrAbandoned) {
  std::mt19937 seeded(74);
  std::vector<std::string> saved, expected;
  for (int round = 0; round < 2; ++round) {
    const unsigned killAfter = 1 + seeded() % kChanges;
    SCOPED_TRACE(killAfter);
    KilledSession session(killAfter);
    ASSERT_EQ(session.reported, killAfter);
    const std::vector<uint8_t> original = doc_test::FileBytes(session.path);
    {
      // Asked first: nothing is decided, and the files wait for the answer.
      Reopened asked(session);
      EXPECT_EQ(asked.Unsuspend(session.signature, LTN_RECOVERY_UNSUSPEND), wdmErrFileNeedsRecovery);
    }
    Reopened recovered(session);
    ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
    // Every reported change is back; at most the one in progress besides.
    EXPECT_GE(recovered.ChangeNumber(), session.reported);
    EXPECT_LE(recovered.ChangeNumber(), session.reported + 1);
    const std::u16string text = recovered.MainText();
    const std::u16string words = Words(session.reported);
    const bool inProgress = text.compare(0, words.size() + 6, Words(session.reported + 1)) == 0;
    EXPECT_TRUE(inProgress || text.compare(0, words.size(), words) == 0) << officina::test::Utf8(text.substr(0, 60));
    // The recovered document undoes, redoes and saves.
    EXPECT_EQ(recovered.model.Undo(), NO_ERROR);
    EXPECT_EQ(recovered.model.Redo(), NO_ERROR);
    EXPECT_EQ(recovered.model.SaveFile(), NO_ERROR);
    EXPECT_EQ(recovered.ChangeNumber(), 0u);
    EXPECT_NE(doc_test::FileBytes(session.path), original);
    saved.push_back(officina::test::MakeTempDir() + "/recovered.doc");
    ASSERT_TRUE(officina::test::WriteFileBytes(saved.back(), doc_test::FileBytes(session.path)));
    expected.push_back(LettersOutsideFieldCodes(text));
  }
  ExpectAntiwordReads(saved, expected);
}

TEST(WordModelRecovery, AKillAnywhereInAChangeOrItsFlushLosesNoReportedChange) {
  // The moments span a worker's first 30 changes; a kill after a change's flush but before its report
  // brings back one change more than reported.
  std::mt19937 seeded(7474);
  for (int round = 0; round < 12; ++round) {
    const unsigned us = 10000 + seeded() % 20000;
    SCOPED_TRACE(us);
    KilledSession session(us, "plain.doc", TypeWord, true);
    Reopened recovered(session);
    ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
    const unsigned reached = recovered.ChangeNumber();
    EXPECT_GE(reached, session.reported);
    EXPECT_LE(reached, session.reported + 1);
    const std::u16string words = Words(reached);
    EXPECT_EQ(recovered.MainText().compare(0, words.size(), words), 0);
    EXPECT_EQ(recovered.model.VerifyData(), NO_ERROR);
  }
}

// A killed change whose end was written everywhere but flushed only in part: the change log's file
// alone, or every data object's file but the change log's. The changes before it end normally.
WorkerChange FlushedInPartThenKilled(bool changeLogOnly) {
  return [changeLogOnly](DWordModelBase* model, uint32_t k, bool end) {
    BrmResult rc = TypeWord(model, k, end);
    if (rc != NO_ERROR || end) return rc;
    DGenericChange* log = model->GetChangeLog();
    rc = log->EndChangeRun();
    DMessage* notice = new DEndChangeNotifyMessage();
    if (rc == NO_ERROR)
      rc = model->GetPlatformExtender()->GetListenerManager()->BroadcastMessage(kChannelChange, notice);
    notice->Release();
    DDataMessenger* messenger = nullptr;
    if (rc == NO_ERROR && changeLogOnly) rc = log->FlushChangeFile();
    if (rc == NO_ERROR && !changeLogOnly) rc = model->GetDataMessengerPointer(&messenger);
    if (rc == NO_ERROR && !changeLogOnly) rc = messenger->SendFlushChangeFileNotification();
    if (rc == NO_ERROR) raise(SIGKILL);
    _exit(7);
  };
}

TEST(WordModelRecovery, AKillBetweenTheFilesOfOneFlushLosesNoReportedChange) {
  std::vector<std::string> saved;
  std::vector<std::string> expected;
  for (bool changeLogOnly : {true, false}) {
    for (unsigned killAfter : {1u, 3u}) {
      SCOPED_TRACE(std::string(changeLogOnly ? "change log flushed" : "data objects flushed") + " after " +
                   std::to_string(killAfter));
      KilledSession session(killAfter, "plain.doc", FlushedInPartThenKilled(changeLogOnly));
      ASSERT_EQ(session.reported, killAfter);
      Reopened recovered(session);
      ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
      // Half a flush is no ended change: the files that hold it do not all hold it.
      const unsigned reached = recovered.ChangeNumber();
      EXPECT_EQ(reached, session.reported);
      const std::u16string text = recovered.MainText(), words = Words(reached);
      EXPECT_EQ(text.compare(0, words.size(), words), 0) << officina::test::Utf8(text.substr(0, 40));
      EXPECT_EQ(text.compare(0, 4, u"Word"), 0);
      EXPECT_EQ(recovered.model.VerifyData(), NO_ERROR);
      EXPECT_EQ(recovered.model.Undo(), NO_ERROR);
      EXPECT_EQ(recovered.model.Redo(), NO_ERROR);
      EXPECT_EQ(recovered.MainText(), text);
      ASSERT_EQ(recovered.model.SaveFile(), NO_ERROR);
      saved.push_back(officina::test::MakeTempDir() + "/recovered.doc");
      ASSERT_TRUE(officina::test::WriteFileBytes(saved.back(), doc_test::FileBytes(session.path)));
      expected.push_back(LettersOutsideFieldCodes(text));
    }
  }
  ExpectAntiwordReads(saved, expected);
}

// The model's own check finds a row whose definition the data stream lost: the killed session's data
// working file emptied before recovery (what recovery once did to it) leaves the 63-cell row naming a
// record past the stream's end.
TEST(WordModelRecovery, ARowDefinitionLostFromTheDataStreamFailsTheCheck) {
  KilledSession session(1, "edits.doc", WideRowThenWords);
  ASSERT_EQ(session.reported, 1u);
  std::string data;
  DIR* folder = ::opendir(session.work.c_str());
  ASSERT_NE(folder, nullptr);
  for (dirent* entry = ::readdir(folder); entry != nullptr; entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() >= 8 && name.compare(name.size() - 8, 8, "Data.brm") == 0) data = session.work + "/" + name;
  }
  ::closedir(folder);
  ASSERT_FALSE(data.empty());
  ASSERT_EQ(::truncate(data.c_str(), 0), 0);
  Reopened recovered(session);
  ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
  EXPECT_EQ(recovered.model.VerifyData(), wdmErrMissingHugePapx);
}

// The first change deletes the first section break of edit_sections.doc (the section's header and
// footer go with it); the later ones type words.
BrmResult BreakThenWords(DWordModelBase* model, uint32_t k, bool end) {
  if (k > 1) return TypeWord(model, k, end);
  DSelection document{10, 11}, story{10, 11};
  BrmResult rc = model->SetDataDomain(kDomainMain);
  if (rc == NO_ERROR) rc = model->StartLinkedChange(kChangeText, true);
  if (rc == NO_ERROR) rc = model->EditText(&document, &story, nullptr, model->GetDataChangeMessage(), 0);
  if (rc == NO_ERROR) rc = model->BroadcastDataChange();
  if (rc == NO_ERROR && end) rc = model->EndLinkedChange();
  return rc;
}

TEST(WordModelRecovery, ASectionBreakDeletedBeforeTheKillStaysDeletedWithItsHeaders) {
  KilledSession session(2, "edit_sections.doc", BreakThenWords);
  ASSERT_EQ(session.reported, 2u);
  // The same break deletion without a kill.
  const std::string copy = officina::test::MakeTempDir() + "/doc.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(copy, doc_test::FileBytes(Fixture("edit_sections.doc"))));
  Reopened reference(copy, officina::test::MakeTempDir());
  ASSERT_EQ(reference.Open(), NO_ERROR);
  const uint32_t headerRanges = reference.model.GetEntryRanges(kDomainHeader)->GetCount();
  ASSERT_EQ(BreakThenWords(&reference.model, 1, true), NO_ERROR);
  Reopened recovered(session);
  ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
  EXPECT_EQ(StoryText(recovered.model, kDomainHeader), StoryText(reference.model, kDomainHeader));
  EXPECT_EQ(recovered.model.GetEntryRanges(kDomainMain)->GetCount(), 2u);
  EXPECT_EQ(recovered.model.GetEntryRanges(kDomainHeader)->GetCount(), headerRanges - 6);
  // The reported word, and at most the one in progress before it.
  const std::u16string text = recovered.MainText();
  EXPECT_TRUE(text == u"Word2 " + reference.MainText() || text == u"Word3 Word2 " + reference.MainText())
      << officina::test::Utf8(text.substr(0, 40));
  EXPECT_EQ(recovered.model.VerifyData(), NO_ERROR);
  // Undone to the start, the three sections and their headers are back.
  for (unsigned n = recovered.ChangeNumber(); n > 0; --n) ASSERT_EQ(recovered.model.Undo(), NO_ERROR);
  EXPECT_EQ(recovered.model.GetEntryRanges(kDomainMain)->GetCount(), 3u);
  EXPECT_EQ(recovered.model.GetEntryRanges(kDomainHeader)->GetCount(), headerRanges);
  EXPECT_EQ(recovered.model.VerifyData(), NO_ERROR);
}

TEST(WordModelRecovery, AbandonedEditsLeaveAFreshDocument) {
  KilledSession session(3);
  Reopened abandoned(session);
  ASSERT_EQ(abandoned.Unsuspend(session.signature, LTN_RECOVERY_ABANDON_EDITS), NO_ERROR);
  EXPECT_EQ(abandoned.ChangeNumber(), 0u);
  ltn_file_signature now{};
  abandoned.model.GetFileSignature(&now);
  EXPECT_NE(now.id, session.signature.id);
}

TEST(WordModelRecovery, ATornLastRecordIsNotReplayed) {
  KilledSession session(kChanges);
  ASSERT_EQ(session.reported, kChanges);
  // The change log gets a seventh record whose run never ended.
  const std::string log = session.work + "/" + std::to_string(session.signature.id) + DGenericChange::kFileName;
  std::vector<uint8_t> bytes = doc_test::FileBytes(log);
  ASSERT_GE(bytes.size(), DGenericChange::kRecordSize);
  std::vector<uint8_t> torn(bytes.end() - DGenericChange::kRecordSize, bytes.end());
  torn[DGenericChange::kRecordSize - 1] &= static_cast<uint8_t>(~(DGenericChange::kLastOfRun >> 8));
  bytes.insert(bytes.end(), torn.begin(), torn.end());
  ASSERT_TRUE(officina::test::WriteFileBytes(log, bytes));
  Reopened recovered(session);
  ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
  EXPECT_EQ(recovered.ChangeNumber(), kChanges);
  EXPECT_EQ(recovered.MainText().compare(0, Words(kChanges).size(), Words(kChanges)), 0);
}

TEST(WordModelRecovery, ARowDefinitionInADataStreamMadeInTheSessionIsRecovered) {
  // The same change made in a session that is not killed: what the recovered document must show.
  const std::string path = officina::test::MakeTempDir() + "/reference.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, doc_test::FileBytes(Fixture("edits.doc"))));
  Reopened before(path, officina::test::MakeTempDir());
  ASSERT_EQ(before.Open(), NO_ERROR);
  ASSERT_EQ(WideRowThenWords(&before.model, 1, true), NO_ERROR);
  const std::string text = StoryText(before.model, kDomainMain);
  const std::vector<int> depths = before.Depths(), edges = before.RowEdges(3);
  ASSERT_EQ(edges.front(), 63);

  KilledSession session(1, "edits.doc", WideRowThenWords);
  ASSERT_EQ(session.reported, 1u);
  Reopened recovered(session);
  ASSERT_EQ(recovered.Unsuspend(session.signature, LTN_RECOVERY_RECOVER_EDITS), NO_ERROR);
  // The word typed when the worker was killed may be back too, before everything else.
  const unsigned shift = recovered.ChangeNumber() == 2 ? 6u : 0u;
  std::string got = StoryText(recovered.model, kDomainMain);
  std::vector<int> gotDepths = recovered.Depths();
  if (shift > 0) {
    EXPECT_EQ(got.substr(0, shift), "Word2 ");
    got.erase(0, shift);
    gotDepths.erase(gotDepths.begin(), gotDepths.begin() + std::min<size_t>(shift, gotDepths.size()));
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(gotDepths, depths);
  EXPECT_EQ(recovered.RowEdges(3 + shift), edges);
  EXPECT_EQ(recovered.model.VerifyData(), NO_ERROR);

  // Saved, the row keeps its definition for the model reopening it, antiword and LibreOffice. The copy
  // goes to one folder for every run, so that LibreOffice's answer is kept while the copy stays the same.
  ASSERT_EQ(recovered.model.SaveFile(), NO_ERROR);
  const std::string scratch = officina::test::MakeTempDir();
  const std::string out = scratch.substr(0, scratch.rfind('/')) + "/word_recovery_copies";
  ::mkdir(out.c_str(), 0700);
  const std::string saved = out + "/recovered_wide_row.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(saved, doc_test::FileBytes(session.path)));
  Reopened reopened(saved, officina::test::MakeTempDir());
  ASSERT_EQ(reopened.Open(), NO_ERROR);
  EXPECT_EQ(StoryText(reopened.model, kDomainMain).substr(shift), text);
  EXPECT_EQ(reopened.RowEdges(3 + shift), edges);
  EXPECT_EQ(reopened.model.VerifyData(), NO_ERROR);
  const std::map<std::string, std::string> letters = AntiwordLetters({saved});
  ASSERT_EQ(letters.count(saved), 1u);
  std::u16string units;
  for (char c : StoryText(reopened.model, kDomainMain)) units.push_back(static_cast<char16_t>(c));
  EXPECT_EQ(letters.at(saved), LettersOutsideFieldCodes(units));
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string answer;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_story_texts.py", {"--tables", saved},
                &answer),
            0)
      << answer;
  // The new row of 63 empty cells first, then the fixture's own table.
  EXPECT_EQ(answer, "F " + saved + "\nW 1 63 " + std::string(62, ';') + "\nW 1 2,2 A1;B1/A2;B2\n");
}

}  // namespace word_model_recovery_test
}  // namespace lettrino::test
