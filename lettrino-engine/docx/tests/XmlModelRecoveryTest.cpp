// Recovering a word package whose session was killed: a forked worker (the word tests' killed session)
// opens a copy of a small package, types words and makes them bold and italic, each in a linked change
// of its own, and is killed (SIGKILL) in the middle of the next change or by a timer anywhere. A new
// model reopens the package by the worker's signature: without a preference it is asked first, with the
// recover preference the stored edits come back as a session that made the same changes unkilled has
// them, and they save; with the abandon preference the package opens as it was. A damaged change file
// gives a result code and leaves the package as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "testsupport/TestSupport.h"

namespace xml_recovery_test {

using namespace word_package_test;
using namespace lettrino;
using lettrino::test::KilledRun;
using lettrino::test::TypeWord;

std::vector<uint8_t> TwoParagraphs() {
  const std::string ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const Members members = {
      {"[Content_Types].xml", ContentTypes(Override("/word/document.xml", kWordMain))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", "<w:document xmlns:w=\"" + ns +
                                "\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">Alpha beta</w:t></w:r></w:p>"
                                "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>Second</w:t></w:r></w:p></w:body></w:document>"},
  };
  const std::string path = officina::test::MakeTempDir() + "/two.docx";
  WritePackage(path, members);
  return xml_save_test::Bytes(path);
}

// Change k: an odd one types "Word<k> " at the start of the main story, an even one makes the word
// typed before it bold and italic.
BrmResult TypeOrFormat(DWordModelBase* model, uint32_t k, bool end) {
  if (k % 2 == 1) return TypeWord(model, k, end);
  const DSelection word{0, 5};
  BrmResult rc = model->GetSelectionChanger()->SetSelection(kDomainMain, 1, &word, kSelectionSourceModel, kNoLimit,
                                                           kNoLimit);
  DCharFormat format;
  format.bold = 1;
  format.italic = 1;
  format.SetAttributeChange(DCharFormat::kBold, true);
  format.SetAttributeChange(DCharFormat::kItalic, true);
  if (rc == NO_ERROR) rc = model->SetCharacterFormat(&format);
  if (rc == NO_ERROR && end) rc = model->ConditionallyEndLinkedChange();
  return rc;
}

// The main story's text and each character's format flags and size.
std::string Digest(DWordModelBase* model) {
  unsigned end = 0;
  VString text;
  if (model->GetDomainRange(kDomainMain, nullptr, &end) != NO_ERROR ||
      model->GetText(kDomainMain, 0, end, &text) != NO_ERROR)
    return "(unreadable)";
  std::string digest;
  for (unsigned cp = 0; cp < end; ++cp) {
    unsigned first = 0, last = 0;
    wdSmallCHP chp;
    if (model->GetCharacterFormat(kDomainMain, cp, &first, &last, &chp) != NO_ERROR) return digest + "(no format)";
    const unsigned short c = text.GetUCharAt(cp);
    digest += (c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c)) + "/" +
              std::to_string(chp.flags) + "," + std::to_string(chp.hps) + " ";
  }
  return digest;
}

// What the package shows after the first n changes made in a session that is not killed.
std::string Expected(const std::vector<uint8_t>& package, uint32_t n) {
  xml_save_test::SavedPackage reference(package, "reference.docx");
  if (reference.Open() != NO_ERROR) return "(reference not opened)";
  for (uint32_t k = 1; k <= n; ++k)
    if (TypeOrFormat(&reference.model, k, true) != NO_ERROR) return "(reference change failed)";
  return Digest(&reference.model);
}

// A package whose session was killed, its working files left behind.
struct KilledPackage {
  explicit KilledPackage(unsigned killAfter, bool timed = false)
      : original(TwoParagraphs()), folder(officina::test::MakeTempDir()), work(officina::test::MakeTempDir()),
        path(folder + "/killed.docx") {
    EXPECT_TRUE(officina::test::WriteFileBytes(path, original));
    run = lettrino::test::RunKilledWorker([] { return std::unique_ptr<DWordModelBase>(new DXmlWordModel()); }, path,
                                          work, killAfter, TypeOrFormat, timed);
    EXPECT_TRUE(run.killed) << "the worker failed with " << WEXITSTATUS(run.status);
  }
  std::string WorkingFile(const char* name) const {
    return work + "/" + std::to_string(run.signature.id) + name;
  }

  std::vector<uint8_t> original;
  std::string folder, work, path;
  KilledRun run;
};

// A new model over the killed session's package and working files. As the program does, a model
// whose reopen failed is only destroyed: its close would discard the files waiting for the answer.
struct Reopened {
  explicit Reopened(const KilledPackage& killed) : extender(killed.work) { file.Init(killed.path.c_str()); }
  ~Reopened() {
    if (open) model.CloseFile();
  }
  BrmResult Unsuspend(const ltn_file_signature& signature, ltn_data_recovery_preference preference) {
    const BrmResult rc =
        model.UnsuspendFile(&file, &extender, signature, nullptr, preference, nullptr, &fresh, &recovered);
    open = rc == NO_ERROR;
    return rc;
  }
  uint32_t ChangeNumber() {
    DWordState* state = nullptr;
    return model.GetWordStatePointer(&state) == NO_ERROR && state != nullptr ? state->GetCurrentChangeNumber() : ~0u;
  }

  lettrino::test::FakeExtender extender;
  VFile file;
  DXmlWordModel model;
  bool fresh = false, recovered = false, open = false;
};

}  // namespace xml_recovery_test

using namespace xml_recovery_test;

TEST(XmlModelRecovery, AKilledSessionIsAskedAboutThenRecoveredAndSaves) {
  KilledPackage killed(4);
  ASSERT_EQ(4u, killed.run.reported);
  for (int ask = 0; ask < 2; ++ask) {
    Reopened asked(killed);
    EXPECT_EQ(wdmErrFileNeedsRecovery, asked.Unsuspend(killed.run.signature, LTN_RECOVERY_UNSUSPEND));
  }
  std::string digest, text;
  {
    Reopened recovered(killed);
    ASSERT_EQ(NO_ERROR, recovered.Unsuspend(killed.run.signature, LTN_RECOVERY_RECOVER_EDITS));
    EXPECT_TRUE(recovered.recovered);
    EXPECT_FALSE(recovered.fresh);
    // Every reported change is back, and at most the one the kill interrupted besides.
    const uint32_t reached = recovered.ChangeNumber();
    ASSERT_GE(reached, 4u);
    ASSERT_LE(reached, 5u);
    digest = Digest(&recovered.model);
    EXPECT_EQ(Expected(killed.original, reached), digest);
    EXPECT_EQ(NO_ERROR, recovered.model.Undo());
    EXPECT_EQ(NO_ERROR, recovered.model.Redo());
    EXPECT_EQ(digest, Digest(&recovered.model));
    ASSERT_EQ(NO_ERROR, recovered.model.SaveFile());
  }
  EXPECT_NE(killed.original, xml_save_test::Bytes(killed.path));
  // The saved package opens afresh with the recovered words and formats.
  xml_save_test::SavedPackage saved(xml_save_test::Bytes(killed.path), "saved.docx");
  ASSERT_EQ(NO_ERROR, saved.Open());
  EXPECT_EQ(digest, Digest(&saved.model));
}

TEST(XmlModelRecovery, AKillAnywhereLosesNoReportedChange) {
  std::mt19937 seeded(9508);
  for (int round = 0; round < 6; ++round) {
    const unsigned us = 1000 + seeded() % 14000;
    SCOPED_TRACE(us);
    KilledPackage killed(us, true);
    Reopened recovered(killed);
    const BrmResult rc = recovered.Unsuspend(killed.run.signature, LTN_RECOVERY_RECOVER_EDITS);
    ASSERT_EQ(NO_ERROR, rc);
    const uint32_t reached = recovered.ChangeNumber();
    EXPECT_GE(reached, killed.run.reported);
    EXPECT_LE(reached, killed.run.reported + 1);
    const std::u16string words = lettrino::test::Words(reached);
    EXPECT_EQ(words, lettrino::test::MainText(&recovered.model).substr(0, words.size()));
  }
}

TEST(XmlModelRecovery, AbandonedEditsLeaveThePackageAsItWas) {
  KilledPackage killed(3);
  const std::string original = Expected(killed.original, 0);
  Reopened abandoned(killed);
  ASSERT_EQ(NO_ERROR, abandoned.Unsuspend(killed.run.signature, LTN_RECOVERY_ABANDON_EDITS));
  EXPECT_FALSE(abandoned.recovered);
  EXPECT_EQ(0u, abandoned.ChangeNumber());
  EXPECT_EQ(original, Digest(&abandoned.model));
  EXPECT_EQ(killed.original, xml_save_test::Bytes(killed.path));
}

// A change file cut short by the kill or a full disk: the change log keeps the changes whose records are
// whole; a part's change file or the byte cache cut anywhere gives a result code, the package stays as
// it was, and abandoning the edits opens it as it was.
TEST(XmlModelRecovery, ATruncatedChangeFileGivesACodeAndTheOriginal) {
  struct Truncation {
    const char* name;
    int keep;            // 0 nothing, 1 half, 2 all but the last byte
    uint32_t recovered;  // changes back, or ~0u when the recovery fails
  };
  constexpr uint32_t kFails = ~0u;
  const Truncation cases[] = {
      {"GChange.brm", 0, 0},           {"GChange.brm", 1, 2},           {"GChange.brm", 2, 3},
      {"xmlMainDocPart.brm", 0, kFails}, {"xmlMainDocPart.brm", 1, kFails}, {"xmlMainDocPart.brm", 2, kFails},
      {"xmlByteCache.brm", 1, kFails},   {"xmlByteCache.brm", 2, kFails},
  };
  const std::string original = Expected(TwoParagraphs(), 0);
  for (const Truncation& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.keep));
    KilledPackage killed(4);
    const std::string path = killed.WorkingFile(c.name);
    std::vector<uint8_t> bytes = xml_save_test::Bytes(path);
    ASSERT_GT(bytes.size(), 2u);
    bytes.resize(c.keep == 0 ? 0 : c.keep == 1 ? bytes.size() / 2 : bytes.size() - 1);
    ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
    {
      Reopened recovered(killed);
      const BrmResult rc = recovered.Unsuspend(killed.run.signature, LTN_RECOVERY_RECOVER_EDITS);
      if (c.recovered != kFails) {
        ASSERT_EQ(NO_ERROR, rc);
        EXPECT_EQ(c.recovered, recovered.ChangeNumber());
        EXPECT_EQ(Expected(killed.original, c.recovered), Digest(&recovered.model));
        continue;
      }
      EXPECT_NE(NO_ERROR, rc);
      EXPECT_FALSE(recovered.recovered);
    }
    EXPECT_EQ(killed.original, xml_save_test::Bytes(killed.path));
    Reopened abandoned(killed);
    ASSERT_EQ(NO_ERROR, abandoned.Unsuspend(killed.run.signature, LTN_RECOVERY_ABANDON_EDITS));
    EXPECT_EQ(original, Digest(&abandoned.model));
  }
}
