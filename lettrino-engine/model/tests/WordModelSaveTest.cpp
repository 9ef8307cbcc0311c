#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lettrino-engine/model/tests/support/ModelHarness.h"
#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using test::Editor;
using test::FakeWordModel;
using Bytes = std::vector<uint8_t>;

// Every name in the folder, hidden ones included.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes Contents(const std::string& path) {
  Bytes bytes;
  officina::test::ReadFileBytes(path, &bytes);
  return bytes;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

Bytes Utf16(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// The fake model over a document file of its own folder, opened with one edit made.
struct SavedDocument {
  explicit SavedDocument(mode_t mode = 0644) : model({20, 0, 0, 0, 0, 0, 0}, officina::test::MakeTempDir()), editor(&model) {
    folder = officina::test::MakeTempDir();
    path = folder + "/letter.doc";
    original = Bytes(5000, 0x42);
    EXPECT_TRUE(officina::test::WriteFileBytes(path, original));
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    VFile file;
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(model.Repoint(&file), NO_ERROR);
  }
  void Edit() {
    ASSERT_EQ(editor.Type(3, u"abc"), NO_ERROR);
    ASSERT_EQ(editor.EndGesture(), NO_ERROR);
  }
  bool Edited() {
    bool edited = false;
    EXPECT_EQ(model.GetFileEdited(&edited), NO_ERROR);
    return edited;
  }
  Bytes Saved() const {
    Bytes saved = original;
    Bytes text = Utf16(model.stories->text[0]);
    saved.insert(saved.end(), text.begin(), text.end());
    return saved;
  }
  FakeWordModel model;
  Editor editor;
  std::string folder;
  std::string path;
  Bytes original;
};

TEST(WordModelSave, SavingInPlaceReplacesTheFileAndStartsTheHistoryAfresh) {
  for (mode_t mode : {0600u, 0644u}) {
    for (mode_t mask : {0u, 022u, 077u}) {
      SCOPED_TRACE(testing::Message() << std::oct << mode << " " << mask);
      SavedDocument d(mode);
      EXPECT_FALSE(d.Edited());
      d.Edit();
      EXPECT_TRUE(d.Edited());
      const mode_t old = umask(mask);
      BrmResult rc = d.model.SaveFile();
      umask(old);
      ASSERT_EQ(rc, NO_ERROR);
      EXPECT_EQ(Contents(d.path), d.Saved());
      EXPECT_EQ(ModeOf(d.path), mode);
      EXPECT_EQ(Names(d.folder), std::vector<std::string>{"letter.doc"});
      EXPECT_FALSE(d.Edited());
      const std::u16string text = d.model.stories->text[0];
      EXPECT_EQ(d.model.Undo(), NO_ERROR);
      EXPECT_EQ(d.model.stories->text[0], text);  // nothing left to undo
      ltn_file_signature signature{};
      EXPECT_EQ(d.model.GetFileSignature(&signature), NO_ERROR);
      EXPECT_EQ(signature.check, text.size());
    }
  }
}

TEST(WordModelSave, NothingToSaveWritesNothing) {
  SavedDocument d;
  struct stat before {};
  ASSERT_EQ(stat(d.path.c_str(), &before), 0);
  ASSERT_EQ(d.model.SaveFile(), NO_ERROR);
  struct stat after {};
  ASSERT_EQ(stat(d.path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(Contents(d.path), d.original);
}

TEST(WordModelSave, AFailureMidwayLeavesTheDocumentAndTheHistory) {
  struct Failure {
    const char* what;
    file_replace_step step;
    BrmResult modelFailure;
    BrmResult copyFailure = NO_ERROR;
  };
  const Failure failures[] = {
      {"the format model's writing", kReplaceStepNone, vfileErrOutOfStorageSpace},
      {"the sibling's creation", kReplaceStepCreate, NO_ERROR},
      {"the flush", kReplaceStepFlush, NO_ERROR},
      {"the rename", kReplaceStepRename, NO_ERROR},
      {"a written copy that does not open again", kReplaceStepNone, NO_ERROR, wdmErrPieceIndexOutOfRange},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    SavedDocument d;
    d.Edit();
    d.model.saveFailure = f.modelFailure;
    d.model.copyFailure = f.copyFailure;
    file_replace_fail_at(f.step, vfileErrFileAccesDenied);
    const BrmResult saved = d.model.SaveFile();
    EXPECT_NE(saved, NO_ERROR);
    if (f.copyFailure != NO_ERROR) EXPECT_EQ(saved, f.copyFailure);
    file_replace_fail_at(kReplaceStepNone, NO_ERROR);
    EXPECT_EQ(Contents(d.path), d.original);
    EXPECT_EQ(Names(d.folder), std::vector<std::string>{"letter.doc"});
    EXPECT_TRUE(d.Edited());
    // The history is still there: a later save writes the edit.
    d.model.saveFailure = NO_ERROR;
    d.model.copyFailure = NO_ERROR;
    ASSERT_EQ(d.model.SaveFile(), NO_ERROR);
    EXPECT_EQ(Contents(d.path), d.Saved());
  }
}

TEST(WordModelSave, AFileSizeLimitStopsTheSaveWithoutHarm) {
  SavedDocument d;
  d.Edit();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(d.model.SaveFile() == NO_ERROR ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Contents(d.path), d.original);
  EXPECT_EQ(Names(d.folder), std::vector<std::string>{"letter.doc"});
}

TEST(WordModelSave, SaveAsMovesTheDocumentAndCopyAsKeepsIt) {
  SavedDocument d;
  d.Edit();
  const std::string copyPath = d.folder + "/copy.doc";
  VFile copy;
  ASSERT_EQ(copy.Init(copyPath.c_str()), NO_ERROR);
  ltn_file_signature before{};
  d.model.GetFileSignature(&before);
  ASSERT_EQ(d.model.CopyFileAs(&copy), NO_ERROR);
  EXPECT_EQ(Contents(copyPath), d.Saved());
  EXPECT_EQ(Contents(d.path), d.original);
  EXPECT_TRUE(d.Edited());
  ltn_file_signature after{};
  d.model.GetFileSignature(&after);
  EXPECT_EQ(after.check, before.check);

  // A failing save-as leaves the old document current and the target as it was.
  const std::string asPath = d.folder + "/renamed.doc";
  ASSERT_TRUE(officina::test::WriteFileBytes(asPath, Bytes{1, 2, 3}));
  VFile as;
  ASSERT_EQ(as.Init(asPath.c_str()), NO_ERROR);
  file_replace_fail_at(kReplaceStepRename, vfileErrFileAccesDenied);
  EXPECT_EQ(d.model.SaveFileAs(&as, true), vfileErrFileAccesDenied);
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  EXPECT_EQ(Contents(asPath), (Bytes{1, 2, 3}));
  EXPECT_EQ(std::string(d.model.GetFile()->GetName()), "letter.doc");
  EXPECT_TRUE(d.Edited());

  ASSERT_EQ(d.model.SaveFileAs(&as, true), NO_ERROR);
  EXPECT_EQ(Contents(asPath), d.Saved());
  EXPECT_EQ(Names(d.folder), (std::vector<std::string>{"copy.doc", "renamed.doc"}));
  EXPECT_FALSE(d.Edited());
  bool same = false;
  ASSERT_EQ(d.model.GetFile()->IsFileLocationEqual(&as, &same), NO_ERROR);
  EXPECT_TRUE(same);
}

TEST(WordModelSave, WriteReservationRefusesTheSaveInPlace) {
  struct ReservedModel : FakeWordModel {
    ReservedModel() : FakeWordModel({5, 0, 0, 0, 0, 0, 0}, officina::test::MakeTempDir()) { protectionFlags = kProtectWriteReservation; }
  };
  ReservedModel model;
  const std::string folder = officina::test::MakeTempDir();
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/r.doc", Bytes{9}));
  VFile file;
  ASSERT_EQ(file.Init((folder + "/r.doc").c_str()), NO_ERROR);
  ASSERT_EQ(model.Repoint(&file), NO_ERROR);
  EXPECT_EQ(model.SaveFile(), wdmErrWriteReserved);
  EXPECT_EQ(model.SaveChangesToFile(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(model.Repoint(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(model.GetFileSignature(nullptr), NO_ERROR);
}

}  // namespace
}  // namespace lettrino
