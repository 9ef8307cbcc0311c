// Saving scripted word packages: the temporary entry names and the Override elements a save writes, a
// package lacking its styles, font table and numbering, saves in place, under a new name and as a copy,
// the file's permission bits, and failures at every step of the replacement and on a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/docx/WordPackageWriting.h"
#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelSaveFixture.h"
#include "package/filereplace/FileReplace.h"
#include "platform/core/VFileStream.h"

namespace xml_save_test {

using namespace word_package_test;

// The main document's root element binds the w prefix to this namespace; without it the
// hand-written body below would not be well-formed XML.
constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A package of one document part and nothing else the model edits; with bulk, a stored picture-like
// entry of that many bytes makes the file large beside what a save adds.
std::vector<uint8_t> BarePackage(size_t bulk = 0) {
  // Only the rels extension has a default type and only the main part an Override, and the
  // document has no relationships of its own. Each XML part that a save adds therefore needs an
  // Override as well as a relationship, which is what ExpectSavedBare looks for.
  Members members = {
      {"[Content_Types].xml", ContentTypes("<Default Extension=\"rels\" ContentType=\"application/"
                                           "vnd.openxmlformats-package.relationships+xml\"/>" +
                                           Override("/word/document.xml", kWordMain))},
      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
      {"word/document.xml", "<w:document xmlns:w=\"" + std::string(kWordNs) +
                                "\"><w:body><w:p><w:r><w:t>Saved text</w:t></w:r></w:p><w:p><w:r><w:t>Second "
                                "paragraph</w:t></w:r></w:p></w:body></w:document>"},
  };
  std::set<std::string> stored;
  if (bulk > 0) {
    // The fixed seed gives the same noise on every run, so sizes and bytes can be compared between
    // packages. The entry is also listed as stored, so its size in the file is the size asked for.
    std::mt19937 random(7);
    std::string noise(bulk, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    members.push_back({"word/media/image1.bin", noise});
    stored.insert("word/media/image1.bin");
  }
  // This folder serves only to build the package. The caller gets the bytes, and SavedPackage
  // writes them into a folder of its own, where a listing shows nothing but the document and what
  // a save leaves there.
  const std::string path = officina::test::MakeTempDir() + "/bare.docx";
  WritePackage(path, members, stored);
  return Bytes(path);
}

// Every paragraph ends in a carriage return, the last one included, so two paragraphs give two
// marks.
const std::u16string kBareText = u"Saved text\rSecond paragraph\r";

TEST(XmlModelSave, TempNamesAndOverrideElements) {
  struct Case {
    const char* name;
    unsigned index;
    const char* temp;
  };
  // A temporary name is the index in decimal followed by underscores, more of them for a longer
  // entry name. The digits stop at the first underscore, so 1 and 11 cannot give the same name. At
  // least one underscore remains even for an empty name: index 10 gives "10_".
  const Case cases[] = {
      {"word/document.xml", 0, "0_______________"},
      {"word/_rels/footnotes.xml.rels", 3, "3___________________________"},
      {"[Content_Types].xml", 11, "11________________"},
      {"ab", 4, "4_"},      // no longer than digits and one underscore
      {"", 10, "10_"},
  };
  for (const Case& c : cases) {
    char* temp = nullptr;
    ASSERT_EQ(NO_ERROR, lettrino::GenerateTempName(c.name, &temp, c.index)) << c.name;
    EXPECT_STREQ(c.temp, temp) << c.name;
    // The name comes back in a buffer that the caller owns and releases with free, not delete.
    std::free(temp);
  }
  char* temp = nullptr;
  // Both pointers are required. A null entry name is refused, unlike the empty one above, which is
  // accepted.
  EXPECT_EQ(generalErrInvalidParameter, lettrino::GenerateTempName(nullptr, &temp, 0));
  EXPECT_EQ(generalErrInvalidParameter, lettrino::GenerateTempName("x", nullptr, 0));

  std::string element;
  // The part name goes into a quoted attribute, so the quote, ampersand and angle brackets have to
  // come out as entities. The leading slash is added by the function; callers pass the name as the
  // zip has it.
  ASSERT_EQ(NO_ERROR, lettrino::MakeOverrideElement("word/st\"y&l<e>s.xml", "application/x", &element));
  EXPECT_EQ("<Override PartName=\"/word/st&quot;y&amp;l&lt;e&gt;s.xml\" ContentType=\"application/x\"/>", element);
  // A part name far beyond any fixed buffer.
  const std::string longName = "word/" + std::string(1000, 'n') + ".xml";
  ASSERT_EQ(NO_ERROR, lettrino::MakeOverrideElement(longName, "t", &element));
  EXPECT_EQ("<Override PartName=\"/" + longName + "\" ContentType=\"t\"/>", element);

  // Inserted at the stream's position, which ends after the new text.
  const std::string path = officina::test::MakeTempDir() + "/types.xml";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>{'<', 'T', '>', '<', '/', 'T', '>'}));
  VFile file;
  file.Init(path.c_str());
  ASSERT_EQ(NO_ERROR, file.Open(VFile::kReadWrite));
  {
    // The inner scope ends the stream before the file is closed and its bytes are read back.
    VFileStream stream;
    ASSERT_EQ(NO_ERROR, stream.InitWritable(&file, false));
    // Offset 3 is just past the three bytes of <T>, so the new elements land before </T> and the
    // closing tag has to move along rather than be overwritten.
    ASSERT_EQ(NO_ERROR, stream.Seek(3, IBrmStream::kFromStart));
    ASSERT_EQ(NO_ERROR, lettrino::AddOverrideToContentTypes(&stream, "a", "b"));
    ASSERT_EQ(NO_ERROR, lettrino::AddOverrideToContentTypes(&stream, "c", "d"));
    unsigned position = 0;
    ASSERT_EQ(NO_ERROR, stream.Tell(&position));
    // With one-letter name and type an element is 41 characters long, so two of them take the
    // position from 3 to 85. A position left at 3 would put the second element before the first.
    EXPECT_EQ(3u + 2 * 41u, position);
  }
  file.Close();
  const std::vector<uint8_t> bytes = Bytes(path);
  EXPECT_EQ("<T><Override PartName=\"/a\" ContentType=\"b\"/><Override PartName=\"/c\" ContentType=\"d\"/></T>",
            std::string(bytes.begin(), bytes.end()));
}

// The entries, content types and relationships of a saved bare package.
void ExpectSavedBare(const std::string& path, size_t others = 0) {
  const std::vector<std::string> names = ZipNames(path);
  std::vector<std::string> sorted = names;
  // Sorting brings equal names together, so one pass over neighbours finds a repeat. The unsorted
  // list is kept for the checks that follow.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name repeats";
  for (const char* part : {"word/document.xml", "word/_rels/document.xml.rels", "word/styles.xml",
                           "word/fontTable.xml", "word/numbering.xml", "[Content_Types].xml", "_rels/.rels"})
    EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
  // Three entries come from the bare package and four from the save: styles, font table, numbering
  // and the document's relationships. Entries beyond these are counted in others.
  EXPECT_EQ(7u + others, names.size());
  const std::string types = ZipText(path, "[Content_Types].xml");
  const std::string prefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  // The order matters here: numbering, font table, styles, directly before the closing tag. A
  // change in the order in which the save adds parts shows up as a failure of this comparison.
  const std::string added = "<Override PartName=\"/word/numbering.xml\" ContentType=\"" + prefix +
                            "numbering+xml\"/><Override PartName=\"/word/fontTable.xml\" ContentType=\"" + prefix +
                            "fontTable+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"" + prefix +
                            "styles+xml\"/></Types>";
  // Stops here when the text is too short, since the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(types.size(), added.size());
  EXPECT_EQ(added, types.substr(types.size() - added.size()));
  const std::string relationships = ZipText(path, "word/_rels/document.xml.rels");
  // The closing quote ties the match to the end of a relationship type. A target such as
  // styles.xml does not match, as a dot follows the word there.
  for (const char* kind : {"/styles\"", "/fontTable\"", "/numbering\""})
    EXPECT_NE(std::string::npos, relationships.find(kind)) << kind;
}

TEST(XmlModelSave, PackageGainsItsSupportingPartsAndSavesTwiceAlike) {
  SavedPackage p(BarePackage(), "bare.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  // Unedited, a save leaves the file alone.
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  EXPECT_EQ(p.original, Bytes(p.path));
  p.MarkEdited();
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  EXPECT_FALSE(p.Edited());
  EXPECT_EQ(1u, p.Check());
  ExpectSavedBare(p.path);
  const std::vector<std::string> first = ZipNames(p.path);
  // The second save meets a package that already has the added parts. Adding them again would
  // break the count of seven or repeat a name, and the comparison with the first list also holds
  // the entry order.
  p.MarkEdited();
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  ExpectSavedBare(p.path);
  EXPECT_EQ(first, ZipNames(p.path));
  EXPECT_EQ(std::vector<std::string>{"bare.docx"}, SortedEntries(p.folder));
  EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());
  EXPECT_EQ(kBareText, p.MainText());

  // Reopened, it reads the same and needs no part made again.
  SavedPackage again(Bytes(p.path), "again.docx");
  ASSERT_EQ(NO_ERROR, again.Open());
  EXPECT_EQ(kBareText, again.MainText());
  again.MarkEdited();
  ASSERT_EQ(NO_ERROR, again.model.SaveFile());
  ExpectSavedBare(again.path);
}

TEST(XmlModelSave, DeclaredPartsGetNoNewOverride) {
  SavedPackage p(BarePackage(), "bare.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  p.MarkEdited();
  ASSERT_EQ(NO_ERROR, p.model.SaveFile());
  // Taken after the first save, when the three added parts are declared. The second model starts
  // from these bytes alone, so it has to find the declarations in the package and not in its own
  // memory.
  const std::string types = ZipText(p.path, "[Content_Types].xml");
  SavedPackage again(Bytes(p.path), "again.docx");
  ASSERT_EQ(NO_ERROR, again.Open());
  again.MarkEdited();
  ASSERT_EQ(NO_ERROR, again.model.SaveFile());
  EXPECT_EQ(types, ZipText(again.path, "[Content_Types].xml"));
}

TEST(XmlModelSave, SavedFileKeepsItsPermissionBits) {
  struct Case {
    mode_t mode;
    mode_t umask;
  };
  // A save puts a new file in place of the old one, so the mode has to be carried over and not
  // left to the umask. Under 077 a newly created file would lose the group and other bits of 0644;
  // under 0 it could end up wider than 0600.
  for (const Case& c : {Case{0600, 022}, Case{0644, 077}, Case{0644, 022}, Case{0600, 0}}) {
    // The trace prints the modes in decimal: 0600 reads 384 and 022 reads 18.
    SCOPED_TRACE(std::to_string(c.mode) + " under umask " + std::to_string(c.umask));
    SavedPackage p(BarePackage(), "bare.docx");
    ASSERT_EQ(0, ::chmod(p.path.c_str(), c.mode));
    // The package and its folders are made before the mask changes, so they do not depend on the
    // case.
    const mode_t previous = ::umask(c.umask);
    ASSERT_EQ(NO_ERROR, p.Open());
    p.MarkEdited();
    const BrmResult rc = p.model.SaveFile();
    ::umask(previous);
    ASSERT_EQ(NO_ERROR, rc);
    struct stat st {};
    ASSERT_EQ(0, ::stat(p.path.c_str(), &st));
    // The mask drops the file type from st_mode and keeps the permission bits together with
    // setuid, setgid and sticky.
    EXPECT_EQ(c.mode, st.st_mode & 07777);
  }
}

TEST(XmlModelSave, FailingStepsLeaveTheDocumentAndTheNextSaveSucceeds) {
  struct Failure {
    const char* what;
    file_replace_step step;
  };
  const Failure failures[] = {
      {"the sibling's creation", kReplaceStepCreate}, {"the first write", kReplaceStepWrite},
      {"the flush", kReplaceStepFlush},               {"the permission bits", kReplaceStepMode},
      {"the rename", kReplaceStepRename},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    SavedPackage p(BarePackage(), "bare.docx");
    ASSERT_EQ(NO_ERROR, p.Open());
    p.MarkEdited();
    file_replace_fail_at(f.step, vfileErrFileAccesDenied);
    // An EXPECT and not an ASSERT, so that the injected failure is switched off below even when
    // the save answers something else.
    EXPECT_EQ(vfileErrFileAccesDenied, p.model.SaveFile());
    file_replace_fail_at(kReplaceStepNone, NO_ERROR);
    EXPECT_EQ(p.original, Bytes(p.path));
    EXPECT_EQ(std::vector<std::string>{"bare.docx"}, SortedEntries(p.folder));
    EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());
    EXPECT_TRUE(p.Edited());
    EXPECT_EQ(kBareText, p.MainText());
    // There is no new MarkEdited before this save. It writes only because the failed one left the
    // change counted; had the model been marked as saved, the file would stay as it was and the
    // check for the added parts would fail.
    ASSERT_EQ(NO_ERROR, p.model.SaveFile());
    ExpectSavedBare(p.path);
  }
}

// A full disk, as a file size limit in a child process (SIGXFSZ ignored): whatever room is left, in
// whichever phase the save runs out of it (copy, added entries, the directory, deletions, renames), the
// document is either fully saved or left byte for byte with nothing beside it, the model keeps its
// changes and the next save succeeds.
TEST(XmlModelSave, EveryFileSizeLimitGivesAWholeSaveOrNone) {
  const std::vector<uint8_t> bulky = BarePackage(20000);
  std::vector<uint8_t> saved;
  {
    SavedPackage twin(bulky, "bare.docx");
    ASSERT_EQ(NO_ERROR, twin.Open());
    twin.MarkEdited();
    ASSERT_EQ(NO_ERROR, twin.model.SaveFile());
    // These bytes are the reference for the whole saves below, so two saves of the same package
    // must give identical files; a time or random value in the output would break the comparison.
    saved = Bytes(twin.path);
  }
  // Room for the copy only, for half of what the save adds, for all but the last byte, and enough.
  const size_t before = bulky.size(), after = saved.size();
  // With a package of 21000 bytes that grows to 23000, the limits are 21064, 22000, 22999 and
  // 31192. The limit applies to the size of each file written, working files included, not to
  // their sum.
  const rlim_t limits[] = {static_cast<rlim_t>(before + 64), static_cast<rlim_t>(before + (after - before) / 2),
                           static_cast<rlim_t>(after - 1), static_cast<rlim_t>(after + 8192)};
  int failed = 0, whole = 0;
  for (const rlim_t room : limits) {
    SCOPED_TRACE("room " + std::to_string(room));
    SavedPackage p(bulky, "bare.docx");
    ASSERT_EQ(NO_ERROR, p.Open());
    p.MarkEdited();
    // The limit is set in a child because lowering the hard limit cannot be undone by an ordinary
    // process. The child saves with its own copy of the model in memory but on the same files on
    // disk, which the parent then inspects.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The default action of this signal ends the process. Ignored, a write past the limit fails
      // with an error that the save can report.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {room, room};
      setrlimit(RLIMIT_FSIZE, &limit);
      const BrmResult rc = p.model.SaveFile();
      if (rc != wdmErrLowStorageCannotSave && rc != NO_ERROR) std::fprintf(stderr, "the save answered %#x\n", rc);
      // _exit skips destructors and exit handlers, so the child neither closes the parent's
      // package nor runs the rest of the tests. The code is 0 for a whole save, 3 for the low
      // storage answer and 4 for anything else, whose value is printed above since an exit code
      // cannot hold it.
      _exit(rc == wdmErrLowStorageCannotSave ? 3 : rc == NO_ERROR ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == 3) << code;
    EXPECT_EQ(code == 0 ? saved : p.original, Bytes(p.path));
    EXPECT_EQ(std::vector<std::string>{"bare.docx"}, SortedEntries(p.folder));
    EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());
    // Only the last limit is large enough. One byte less than the finished file already has to be
    // refused.
    EXPECT_EQ(room == limits[3] ? 0 : 3, code);
    (code == 0 ? whole : failed) += 1;
    // The retry runs once, after the first refusal. The parent has no size limit, so the same
    // package must now come out equal to the reference.
    if (code != 0 && failed == 1) {
      EXPECT_TRUE(p.Edited());
      ASSERT_EQ(NO_ERROR, p.model.SaveFile());
      EXPECT_EQ(saved, Bytes(p.path));
    }
  }
}

TEST(XmlModelSave, SaveAsMovesTheDocumentAndCopyAsKeepsIt) {
  SavedPackage p(BarePackage(), "bare.docx");
  ASSERT_EQ(NO_ERROR, p.Open());
  p.MarkEdited();
  const std::string copyPath = p.folder + "/copy.docx";
  VFile copy;
  copy.Init(copyPath.c_str());
  // The copy gets the edited state with its added parts, while the model stays with its own file:
  // that file keeps its old bytes and the change still counts as unsaved.
  ASSERT_EQ(NO_ERROR, p.model.CopyFileAs(&copy));
  ExpectSavedBare(copyPath);
  EXPECT_EQ(p.original, Bytes(p.path));
  EXPECT_TRUE(p.Edited());

  // A save-as that fails leaves both files and the model as they were.
  const std::string asPath = p.folder + "/renamed.docx";
  VFile as;
  as.Init(asPath.c_str());
  file_replace_fail_at(kReplaceStepRename, vfileErrFileAccesDenied);
  EXPECT_EQ(vfileErrFileAccesDenied, p.model.SaveFileAs(&as, true));
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  EXPECT_EQ(p.original, Bytes(p.path));
  EXPECT_EQ((std::vector<std::string>{"bare.docx", "copy.docx"}), SortedEntries(p.folder));
  EXPECT_TRUE(p.Edited());

  ASSERT_EQ(NO_ERROR, p.model.SaveFileAs(&as, true));
  ExpectSavedBare(asPath);
  // After the successful save-as the old name is gone from the folder, and the model's file is the
  // new location, so later saves go there.
  EXPECT_EQ((std::vector<std::string>{"copy.docx", "renamed.docx"}), SortedEntries(p.folder));
  EXPECT_FALSE(p.Edited());
  bool same = false;
  ASSERT_EQ(NO_ERROR, p.model.GetFile()->IsFileLocationEqual(&as, &same));
  EXPECT_TRUE(same);
  EXPECT_EQ(std::vector<std::string>{}, p.ScratchLeft());
}

}  // namespace xml_save_test
