/*
 * These tests pin the naming of a document's working files, the binary layout of its saved state,
 * and the decision taken when a document is opened with or without earlier working files. Each
 * test builds its folder through a fake extender, writes the files it needs byte for byte, calls
 * the function and reads the folder back. The open decision receives a recorder in place of the
 * format model, so its choice shows as a string of step names in call order. The recorder changes
 * no files, so a change in a saved state during those tests comes from the decision itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DocOpenDecision.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::DocIdentity;
using lettrino::kDocIdTextSize;
using lettrino::test::FakeExtender;
using lettrino::test::ReusingExtender;
using officina::test::MakeTempDir;
using officina::test::ReadFileBytes;
using officina::test::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

// Builds the ten little-endian bytes of a saved state: version in bytes 0 to 3, value in 4 and 5,
// change in 6 to 9. SavedStateBytes(1, 8, 42) gives 01 00 00 00 08 00 2A 00 00 00.
Bytes SavedStateBytes(uint32_t version, uint16_t value, uint32_t change) {
  Bytes b(10);
  for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(version >> (8 * k));
  b[4] = static_cast<uint8_t>(value);
  b[5] = static_cast<uint8_t>(value >> 8);
  for (int k = 0; k < 4; ++k) b[6 + k] = static_cast<uint8_t>(change >> (8 * k));
  return b;
}

// The ASSERT needs a void function and leaves just this helper when it fails; the calling test
// runs on. The default content is one byte because some checks treat a zero-length file
// differently from a filled one; pass Bytes() to get the empty file.
void Touch(const FakeExtender& extender, const std::string& name, const Bytes& data = Bytes(1, 0x55)) {
  ASSERT_TRUE(WriteFileBytes(extender.PathOf(name.c_str()), data));
}

bool Exists(const FakeExtender& extender, const std::string& name) {
  return access(extender.PathOf(name.c_str()).c_str(), F_OK) == 0;
}

TEST(DocWorkingFileNames, CatalogueAndNames) {
  // Collecting the suffixes in a set drops repeats, so a duplicated suffix would lower the count
  // checked below. The indexed checks that follow also fix the order of the table.
  std::set<std::string> names(lettrino::kDocWorkingFileSuffixes,
                              lettrino::kDocWorkingFileSuffixes + lettrino::kDocWorkingFileCount);
  EXPECT_EQ(names.size(), 51u);
  EXPECT_STREQ(lettrino::kDocWorkingFileSuffixes[0], "WdDoc.brm");
  EXPECT_STREQ(lettrino::kDocWorkingFileSuffixes[3], "SavedState.brm");
  EXPECT_STREQ(lettrino::kDocWorkingFileSuffixes[41], "recovery.brm");
  EXPECT_STREQ(lettrino::kDocWorkingFileSuffixes[50], "trackDelete.brm");

  char name[lettrino::kDocWorkingNameSize];
  ASSERT_EQ(lettrino::GenerateTempFileName("2147483646", "sttbfListNames.brm", name, sizeof name), NO_ERROR);
  EXPECT_STREQ(name, "2147483646sttbfListNames.brm");
  // 63 characters and the terminator fit, 64 do not.
  EXPECT_EQ(lettrino::GenerateTempFileName("123456789", std::string(54, 'x').c_str(), name, sizeof name),
            NO_ERROR);
  EXPECT_EQ(lettrino::GenerateTempFileName("123456789", std::string(55, 'x').c_str(), name, sizeof name),
            generalErrBufferTooSmall);
  // The size argument sets the limit, not the real size of the array: "1WdDoc.brm" needs 11 bytes
  // with its terminator and is refused at 5.
  EXPECT_EQ(lettrino::GenerateTempFileName("1", "WdDoc.brm", name, 5), generalErrBufferTooSmall);
  EXPECT_EQ(lettrino::GenerateTempFileName(nullptr, "WdDoc.brm", name, sizeof name), generalErrInvalidParameter);

  char id[kDocIdTextSize];
  // Valid ids run from 1 to 0x7FFFFFFE. Zero and 0x7FFFFFFF are refused, and the largest valid id
  // prints as ten decimal digits.
  EXPECT_EQ(lettrino::DocIdText(0, id), generalErrInvalidParameter);
  EXPECT_EQ(lettrino::DocIdText(0x7FFFFFFF, id), generalErrInvalidParameter);
  ASSERT_EQ(lettrino::DocIdText(0x7FFFFFFE, id), NO_ERROR);
  EXPECT_STREQ(id, "2147483646");
  EXPECT_TRUE(lettrino::DocIdEmpty(""));
  EXPECT_TRUE(lettrino::DocIdEmpty("0"));
  // A zero digit inside a longer id does not make it empty.
  EXPECT_FALSE(lettrino::DocIdEmpty("10"));
}

TEST(DocWorkingFileNames, NewIdsReserveTheirMainCopyAndReuseGivesOne) {
  FakeExtender extender(MakeTempDir());
  std::set<std::string> seen;
  for (int k = 0; k < 20; ++k) {
    char id[kDocIdTextSize];
    ASSERT_EQ(lettrino::GenerateUniqueID(&extender, id), NO_ERROR);
    EXPECT_FALSE(lettrino::DocIdEmpty(id));
    EXPECT_TRUE(seen.insert(id).second) << id;
    // The draw reserved the id by creating its main stream copy.
    EXPECT_TRUE(Exists(extender, std::string(id) + "WdDoc.brm"));
  }

  // With this extender the draw may land on an id whose main copy is already there: "1WdDoc.brm"
  // exists beforehand, and "1" is still handed out instead of being refused as taken.
  ReusingExtender reusing(MakeTempDir());
  Touch(reusing, "1WdDoc.brm");
  char id[kDocIdTextSize];
  ASSERT_EQ(lettrino::GenerateUniqueID(&reusing, id), NO_ERROR);
  EXPECT_STREQ(id, "1");
}

TEST(DocWorkingFileNames, RequiredFilesInOrderAndAnEmptySavedStateIsMissing) {
  FakeExtender extender(MakeTempDir());
  // Starts as true so that the false expected below has to be written by the call.
  bool present = true;
  ASSERT_EQ(lettrino::AreRequiredTempFilesPresent(&extender, "7", &present), NO_ERROR);
  EXPECT_FALSE(present);
  Touch(extender, "7WdDoc.brm");
  // Two files are left empty here, but filling the saved state alone turns the answer to true
  // further down. An empty "PTChange.brm" therefore counts as present, while an empty
  // "SavedState.brm" does not.
  Touch(extender, "7SavedState.brm", Bytes());
  Touch(extender, "7GChange.brm");
  Touch(extender, "7PTChange.brm", Bytes());
  ASSERT_EQ(lettrino::AreRequiredTempFilesPresent(&extender, "7", &present), NO_ERROR);
  EXPECT_FALSE(present);
  Touch(extender, "7SavedState.brm", SavedStateBytes(1, 7, 3));
  ASSERT_EQ(lettrino::AreRequiredTempFilesPresent(&extender, "7", &present), NO_ERROR);
  EXPECT_TRUE(present);
  ASSERT_EQ(unlink(extender.PathOf("7GChange.brm").c_str()), 0);
  ASSERT_EQ(lettrino::AreRequiredTempFilesPresent(&extender, "7", &present), NO_ERROR);
  EXPECT_FALSE(present);
}

TEST(DocWorkingFileNames, SavedStateReadAndWrittenDirectly) {
  FakeExtender extender(MakeTempDir());
  uint16_t value = 0;
  uint32_t change = 0;
  EXPECT_NE(lettrino::GetSavedStateDirect(&extender, "3", &value, &change), NO_ERROR);

  Touch(extender, "3SavedState.brm", SavedStateBytes(1, 7, 42));
  ASSERT_EQ(lettrino::GetSavedStateDirect(&extender, "3", &value, &change), NO_ERROR);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(change, 42u);
  // Writing replaces the two value bytes in place: the bytes read back differ from the earlier
  // ones in 7 becoming 8, with version 1 and change 42 kept.
  ASSERT_EQ(lettrino::SetSavedStateDirect(&extender, "3", 8), NO_ERROR);
  Bytes stored;
  ASSERT_TRUE(ReadFileBytes(extender.PathOf("3SavedState.brm"), &stored));
  EXPECT_EQ(stored, SavedStateBytes(1, 8, 42));

  // Version 2 is refused for writing as well as reading, so a newer layout is not overwritten with
  // an older one's fields.
  Touch(extender, "4SavedState.brm", SavedStateBytes(2, 7, 42));
  EXPECT_EQ(lettrino::GetSavedStateDirect(&extender, "4", &value, nullptr), wdmErrWorkingFileIsTooNew);
  EXPECT_EQ(lettrino::SetSavedStateDirect(&extender, "4", 1), wdmErrWorkingFileIsTooNew);
  // Six bytes hold version 0 and value 1 but no change. The read succeeds while the change pointer
  // is null, and runs into the end of the file once the change is asked for.
  Touch(extender, "5SavedState.brm", Bytes{0, 0, 0, 0, 1, 0});
  ASSERT_EQ(lettrino::GetSavedStateDirect(&extender, "5", &value, nullptr), NO_ERROR);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(lettrino::GetSavedStateDirect(&extender, "5", &value, &change), vfileErrEOF);
  Touch(extender, "6SavedState.brm", Bytes{0, 0, 0});
  EXPECT_EQ(lettrino::GetSavedStateDirect(&extender, "6", &value, nullptr), vfileErrEOF);
}

// Records the steps the decision asks of the format model.
struct RecordingSteps : lettrino::IDocWorkingFileSteps {
  // Each step adds its name and a trailing space, so comparing the whole string checks which steps
  // ran, how often and in what order.
  std::string log;
  BrmResult FlattenStreams() override {
    log += "flatten ";
    return NO_ERROR;
  }
  BrmResult UnsuspendStreams() override {
    log += "unsuspend ";
    return NO_ERROR;
  }
  // Sets bit 0x8 in the caller's flags, which is how a row with preference 0x10 ends with 0x18.
  BrmResult RecoverFromDataError(uint32_t* openFlags) override {
    log += "recover ";
    *openFlags |= 0x8;
    return NO_ERROR;
  }
  BrmResult PurgeTempFiles(bool keep) override {
    log += keep ? "purge-keep " : "purge ";
    return NO_ERROR;
  }
};

// Each row is one saved state met by one open: whether the file changed, the stored state and
// resume value, and the caller's preference decide the steps, the result and whether a new id is
// drawn.
TEST(DocOpenDecision, EveryRowOfTheDecisionOnAResumedDocument) {
  struct Row {
    bool changed;
    uint16_t state;
    // Stored as the change field of the saved state, and expected back from the call when the
    // document is not started afresh.
    uint32_t resume;
    uint32_t preference;  // open flags 0x10 recover, 0x20 abandon
    BrmResult result;
    const char* steps;
    uint16_t stateAfter;  // "SavedState.brm" read after the call
    bool fresh;
    // Compared without bit 0x2, which every row passes in.
    uint32_t flagsAfter;
  };
  // Take unchanged, state 1, resume 5, preference 0x10: recovery runs, the stored state moves from
  // 1 to 4 and the flags become 0x18. With no preference the same document gives
  // wdmErrFileNeedsRecovery and no step. With 0x20 it is purged and started afresh. In the changed
  // row that unsuspends, 0x14 includes a 0x4 set by the decision, since that step receives no
  // flags.
  const Row rows[] = {
      // The document file did not change since the suspension.
      {false, 8, 5, 0x00, NO_ERROR, "unsuspend ", 8, false, 0x00},
      {false, 8, 0, 0x20, NO_ERROR, "unsuspend ", 8, false, 0x20},
      {false, 1, 0, 0x00, NO_ERROR, "purge flatten ", 1, true, 0x00},
      {false, 1, 5, 0x10, NO_ERROR, "recover ", 4, false, 0x18},
      {false, 4, 5, 0x10, NO_ERROR, "recover ", 4, false, 0x18},
      {false, 1, 5, 0x00, wdmErrFileNeedsRecovery, "", 1, false, 0x00},
      {false, 4, 5, 0x00, wdmErrFileNeedsRecovery, "", 4, false, 0x00},
      {false, 1, 5, 0x20, NO_ERROR, "purge flatten ", 1, true, 0x20},
      {false, 4, 5, 0x20, NO_ERROR, "purge-keep flatten ", 4, true, 0x20},
      // The document file changed.
      {true, 8, 0, 0x10, NO_ERROR, "purge flatten ", 8, true, 0x10},
      {true, 8, 5, 0x10, NO_ERROR, "unsuspend ", 8, false, 0x14},
      {true, 8, 5, 0x00, wdmErrFileNeedsConflictResolution, "", 8, false, 0x00},
      {true, 8, 5, 0x20, NO_ERROR, "purge flatten ", 8, true, 0x20},
      {true, 1, 5, 0x00, NO_ERROR, "purge flatten ", 1, true, 0x00},
      {true, 4, 5, 0x10, NO_ERROR, "purge flatten ", 4, true, 0x10},
      {true, 4, 5, 0x20, NO_ERROR, "purge flatten ", 4, true, 0x20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "changed " << row.changed << " state " << row.state << " resume "
                                    << row.resume << " preference " << row.preference);
    FakeExtender extender(MakeTempDir());
    Touch(extender, "77SavedState.brm", SavedStateBytes(1, row.state, row.resume));
    RecordingSteps steps;
    DocIdentity identity{"77", 1000};
    // The outputs start with values the row does not expect, 0xAAAA and the opposite of fresh, so
    // a call that leaves them unwritten fails. This covers the rows that return an error too: they
    // still report the resume value.
    uint32_t resume = 0xAAAA;
    uint32_t flags = 0x2 | row.preference;
    bool fresh = !row.fresh;
    // The identity carries check 1000; a file check of 1001 is what makes the document count as
    // changed.
    const uint32_t fileCheck = row.changed ? 1001 : 1000;
    EXPECT_EQ(lettrino::OpenDocWorkingFiles(&extender, &steps, fileCheck, &identity, &resume, &flags, &fresh),
              row.result);
    EXPECT_EQ(steps.log, row.steps);
    EXPECT_EQ(fresh, row.fresh);
    EXPECT_EQ(flags & ~0x2u, row.flagsAfter);
    uint16_t state = 0;
    // Reads the old id's file even in fresh rows. It is still there because the recorded purge
    // deletes nothing.
    ASSERT_EQ(lettrino::GetSavedStateDirect(&extender, "77", &state, nullptr), NO_ERROR);
    EXPECT_EQ(state, row.stateAfter);
    if (row.fresh) {
      EXPECT_EQ(resume, 0u);
      EXPECT_STRNE(identity.idText, "77");
      EXPECT_FALSE(lettrino::DocIdEmpty(identity.idText));
      EXPECT_EQ(identity.check, fileCheck);
    } else {
      // A document that keeps its id also keeps its old check of 1000, even when the file check
      // was 1001.
      EXPECT_EQ(resume, row.resume);
      EXPECT_STREQ(identity.idText, "77");
      EXPECT_EQ(identity.check, 1000u);
    }
  }
}

TEST(DocOpenDecision, PlainOpenAndUnreadableSavedStates) {
  FakeExtender extender(MakeTempDir());
  RecordingSteps steps;
  DocIdentity identity{"", 0};
  uint32_t resume = 9, flags = 0;
  bool fresh = false;
  ASSERT_EQ(lettrino::OpenDocWorkingFiles(&extender, &steps, 0x1234, &identity, &resume, &flags, &fresh), NO_ERROR);
  EXPECT_EQ(steps.log, "flatten ");
  EXPECT_TRUE(fresh);
  EXPECT_EQ(resume, 0u);
  EXPECT_EQ(identity.check, 0x1234u);

  // An id of "0" counts as no id: the document starts afresh with flatten alone, and there is
  // nothing to purge.
  DocIdentity zero{"0", 0};
  steps.log.clear();
  ASSERT_EQ(lettrino::OpenDocWorkingFiles(&extender, &steps, 5, &zero, &resume, &flags, &fresh), NO_ERROR);
  EXPECT_EQ(steps.log, "flatten ");

  // The check matches, so the refusal comes from version 2 in the saved state. The reader's code
  // is passed on and no step runs.
  Touch(extender, "12SavedState.brm", SavedStateBytes(2, 8, 5));
  DocIdentity newer{"12", 5};
  steps.log.clear();
  EXPECT_EQ(lettrino::OpenDocWorkingFiles(&extender, &steps, 5, &newer, &resume, &flags, &fresh),
            wdmErrWorkingFileIsTooNew);
  EXPECT_EQ(steps.log, "");
  // An id whose saved state is missing is an error, not a reason to start afresh.
  DocIdentity missing{"13", 5};
  EXPECT_NE(lettrino::OpenDocWorkingFiles(&extender, &steps, 5, &missing, &resume, &flags, &fresh), NO_ERROR);
  EXPECT_EQ(steps.log, "");
  EXPECT_EQ(lettrino::OpenDocWorkingFiles(&extender, nullptr, 5, &missing, &resume, &flags, &fresh),
            generalErrInvalidParameter);
}

}  // namespace
