// The action manager's files through the lntr_ entries: recognition, the built-in templates, save,
// the error policy, suspend and resume.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/action/tests/ActionFixture.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/tests/PptxFixtures.h"
#include "lanternarium-engine/view/DPresViewState.h"
#include "package/tests/CompoundFile.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace lanternarium::action_test {
namespace {

// Any stat failure counts as absent, and a folder counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  officina::test::ReadFileBytes(path, &bytes);
  return bytes;
}

// The content decides, not the file name: several of the files ending in .ppt are unknown. Unknown
// is an answer and not an error, so RecognizeFile returns NO_ERROR for it. The refusal comes from
// the open entry.
TEST(ActionFiles, Recognition) {
  Presentation p;
  const std::string folder = p.folder;
  const std::string noStream = folder + "/other.ppt";
  // A well-formed compound file whose one stream is not PowerPoint's, so the container alone must
  // not be enough.
  ASSERT_TRUE(officina::test::BuildCompoundFile(noStream, {{"Other", std::vector<uint8_t>(600, 7)}}));
  std::vector<uint8_t> random(3000);
  // A fixed sequence cut to the low byte, beginning 13, 252, 235, so that every run tests the same
  // bytes.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 7919 + 13);
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/random.ppt", random));
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/empty.ppt", {}));
  ASSERT_TRUE(officina::test::WriteFileBytes(
      folder + "/new.pptx", std::vector<uint8_t>(kPackageTemplate, kPackageTemplate + kPackageTemplateSize)));
  const struct {
    std::string path;
    FileFormatType format;
  } cases[] = {
      {p.document, kFormatBinary},
      {folder + "/new.pptx", kFormatPackage},
      {pptx_test::Fixture("secret.pptx"), kFormatEncryptedPackage},
      {noStream, kFormatUnknown},
      {pptx_test::Fixture("word.docx"), kFormatUnknown},
      {folder + "/random.ppt", kFormatUnknown},
      {folder + "/empty.ppt", kFormatUnknown},
  };
  for (const auto& c : cases) {
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(c.path.c_str()));
    // Starts as a known format, so an unknown result must have been written and not just left
    // over.
    FileFormatType format = kFormatBinary;
    EXPECT_EQ(NO_ERROR, DActionManager::RecognizeFile(&file, &format)) << c.path;
    EXPECT_EQ(c.format, format) << c.path;
    // The recognised rows end here, the encrypted package among them. What follows is about
    // refusal.
    if (c.format != kFormatUnknown) continue;
    // Opened through the entry: refused, no model left, nothing in the working folder.
    p.Prepare();
    lntr_file_signature signature{5, 6};
    lntr_file_format_type opened = LNTR_FORMAT_PPTX;
    const std::u16string path = Wide(c.path);
    EXPECT_EQ(ssdmErrFileNotRecognized, lntr_file_open_file(p.file, P16(path), nullptr, &signature, &opened))
        << c.path;
    EXPECT_FALSE(p.IsOpen()) << c.path;
    // The working folder may not have been made at all, and either state will do. What must not
    // remain are files from the refused attempt.
    EXPECT_TRUE(!Exists(p.WorkingFolder()) || officina::test::IsFolderEmpty(p.WorkingFolder())) << c.path;
  }
  lntr_file_signature signature{5, 6};
  lntr_file_format_type format = LNTR_FORMAT_PPTX;
  const std::u16string missing = Wide(folder + "/missing.ppt");
  // A missing file fails with the file layer's own code and not as unrecognised. The caller's
  // signature and format keep the values they had before the call, as the next three checks show.
  EXPECT_EQ(vfileErrFileNotFound, lntr_file_open_file(p.file, P16(missing), nullptr, &signature, &format));
  EXPECT_EQ(5u, signature.id);
  EXPECT_EQ(6u, signature.checksum);
  EXPECT_EQ(LNTR_FORMAT_PPTX, format);
}

// Creating a file writes the built-in bytes to disk and then opens the result, so a model has to
// be prepared before each call.
TEST(ActionFiles, CreateWritesTheTemplates) {
  Presentation p;
  const struct {
    lntr_file_format_type format;
    const char* name;
    const unsigned char* bytes;
    size_t size;
  } cases[] = {{LNTR_FORMAT_PPT, "new.ppt", kBinaryTemplate, kBinaryTemplateSize},
               {LNTR_FORMAT_PPTX, "new.pptx", kPackageTemplate, kPackageTemplateSize}};
  for (const auto& c : cases) {
    const std::string path = p.folder + "/" + c.name;
    const std::u16string wide = Wide(path);
    p.Prepare();
    lntr_file_signature signature{};
    ASSERT_EQ(NO_ERROR, lntr_file_create_file(p.file, P16(wide), c.format, &signature)) << c.name;
    // The id 77 comes from the scripted model, which shows that the signature is taken from the
    // opened document.
    EXPECT_EQ(77u, signature.id) << "the new file is opened";
    // The cast compares the entry's format with the engine's own by number, so the two enums have
    // to stay in step.
    EXPECT_EQ(static_cast<FileFormatType>(c.format), p.Actions()->GetFileFormatType());
    EXPECT_TRUE(p.IsOpen());
    EXPECT_EQ(std::vector<uint8_t>(c.bytes, c.bytes + c.size), Bytes(path)) << c.name;
    const std::u16string another = Wide(path + ".another");
    // Refused before the disk is touched. Writing first would leave a stray file next to the open
    // presentation.
    EXPECT_EQ(ssActionErrInvalidParam, lntr_file_create_file(p.file, P16(another), c.format, &signature));
    EXPECT_FALSE(Exists(path + ".another")) << "nothing made while a presentation is open";
    // Needed before the next row, which would otherwise be refused in the same way. Closing also
    // sets the remembered format back to unknown.
    lntr_file_close_file(p.file);
    EXPECT_EQ(kFormatUnknown, p.Actions()->GetFileFormatType());
  }
  // Formats without a built-in template are turned away with the general parameter error before
  // the file is made. No model is prepared, as nothing is to be opened.
  for (int format : {2, 3}) {
    const std::string path = p.folder + "/other" + std::to_string(format);
    const std::u16string wide = Wide(path);
    lntr_file_signature signature{};
    EXPECT_EQ(generalErrInvalidParameter,
              lntr_file_create_file(p.file, P16(wide), static_cast<lntr_file_format_type>(format), &signature));
    EXPECT_FALSE(Exists(path));
  }
}

TEST(ActionFiles, TemplatesAsOtherReadersSeeThem) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // Reads the template files in the source tree through a script, whose output has one line per
  // item: O for a stream, Z for a zip entry, S for a slide.
  const std::string folder = officina::test::SourceDir() + "/lanternarium-engine/action/templates";
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lanternarium-engine/action/tests/template_oracle.py",
                   {folder + "/new.ppt", folder + "/new.pptx"}, &out));
  // The doubled backslash searches for the printed text \x05 and not for a byte of value 5. The
  // space after each name keeps a longer name from matching.
  for (const char* stream : {"O PowerPoint Document ", "O Current User ", "O \\x05SummaryInformation ",
                             "O \\x05DocumentSummaryInformation "}) {
    EXPECT_NE(std::string::npos, out.find(stream)) << stream;
  }
  const char* entries[] = {"[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml",
                           "ppt/_rels/presentation.xml.rels", "ppt/slides/slide1.xml",
                           "ppt/slides/_rels/slide1.xml.rels", "ppt/slideMasters/slideMaster1.xml",
                           "ppt/slideMasters/_rels/slideMaster1.xml.rels", "ppt/slideLayouts/slideLayout1.xml",
                           "ppt/slideLayouts/_rels/slideLayout1.xml.rels", "ppt/slideLayouts/slideLayout2.xml",
                           "ppt/slideLayouts/_rels/slideLayout2.xml.rels", "ppt/theme/theme1.xml",
                           "ppt/presProps.xml", "ppt/tableStyles.xml", "ppt/viewProps.xml", "docProps/app.xml",
                           "docProps/core.xml"};
  int zipEntries = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) zipEntries += line.rfind("Z ", 0) == 0 ? 1 : 0;
  // The 18 names above and the thumbnail. The searches below would miss an extra entry, but this
  // count does not.
  EXPECT_EQ(19, zipEntries);
  for (const char* entry : entries) {
    // The line end belongs to the pattern, so the entry's line must end right after its
    // compression method.
    EXPECT_NE(std::string::npos, out.find(std::string("Z ") + entry + " deflated\n")) << entry;
  }
  EXPECT_NE(std::string::npos, out.find("Z docProps/thumbnail.jpeg stored\n"));
  // One 4:3 slide each: 10 by 7.5 inches (720 by 540 points) in hundredths of a millimetre.
  size_t at = 0;
  int slides = 0;
  // 10 inches are 254 mm, so 25400, and 7.5 inches are 190.5 mm, so 19050.
  while ((at = out.find("S 1 25400 19050\n", at)) != std::string::npos) {
    ++slides;
    // Steps past the start of this match. Without it the search would find the same line for ever.
    ++at;
  }
  EXPECT_EQ(2, slides) << out;
}

// Drives the two document models directly, borrowing just the extender from the engine. A failure
// here lies in a model or a template and not in the action manager.
TEST(ActionFiles, OurModelsOpenTheTemplates) {
  Presentation p;
  DOrlaPlatformExtender* extender = EngineOf(p.file)->GetExtender();
  VFile binary;
  ASSERT_EQ(NO_ERROR, binary.Init(p.document.c_str()));
  DPowerPointFile ppt;
  ASSERT_EQ(NO_ERROR, ppt.OpenFile(&binary, extender));
  EXPECT_EQ(1u, ppt.SlideList().GetCount());
  EXPECT_EQ(NO_ERROR, ppt.CloseFile());

  const std::string packagePath = p.folder + "/new.pptx";
  ASSERT_TRUE(officina::test::WriteFileBytes(
      packagePath, std::vector<uint8_t>(kPackageTemplate, kPackageTemplate + kPackageTemplateSize)));
  VFile package;
  ASSERT_EQ(NO_ERROR, package.Init(packagePath.c_str()));
  // Lives on the heap because it is given up through Release, after CloseFile, while the binary
  // model above is a plain local.
  auto* pptx = new DXmlPowerPointFile();
  EXPECT_EQ(NO_ERROR, pptx->OpenFile(&package, extender, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, pptx->CloseFile());
  pptx->Release();
  // Checked after both models have closed, so working files left by either would show.
  EXPECT_TRUE(officina::test::IsFolderEmpty(p.WorkingFolder()));
}

// Runs create, copy, save as, save, close, reopen and suspend in one chain. Each step uses the
// file the previous ones left, so the order cannot be changed freely.
TEST(ActionFiles, TheFileModelsOpenCopyAndCloseTheTemplates) {
  const struct {
    lntr_file_format_type format;
    const char* name;
  } cases[] = {{LNTR_FORMAT_PPT, "made.ppt"}, {LNTR_FORMAT_PPTX, "made.pptx"}};
  for (const auto& c : cases) {
    // Makes its own instance in a fresh folder instead of using the Presentation fixture, whose
    // models are scripted.
    const std::string folder = officina::test::MakeTempDir();
    lntr_file_instance file = nullptr;
    ASSERT_EQ(NO_ERROR, lntr_get_file_instance(nullptr, P16(Wide(folder)), &file));
    const std::string path = folder + "/" + c.name;
    const std::string copy = folder + "/copy-" + c.name;
    const std::string moved = folder + "/moved-" + c.name;
    const std::u16string wide = Wide(path);
    const std::u16string copyWide = Wide(copy);
    const std::u16string movedWide = Wide(moved);
    lntr_file_signature signature{};
    ASSERT_EQ(NO_ERROR, lntr_file_create_file(file, P16(wide), c.format, &signature)) << c.name;
    EXPECT_NE(0u, signature.id) << c.name;
    int32_t count = 0;
    if (c.format == LNTR_FORMAT_PPT) {
      EXPECT_EQ(NO_ERROR, lntr_get_slide_count(file, &count));
      EXPECT_EQ(1, count) << "one title slide";
    }
    EXPECT_EQ(NO_ERROR, lntr_file_copy_file_as(file, P16(copyWide))) << c.name;
    // The copy also serves as the reference for the checks below, since the first file is later
    // saved over and then deleted.
    EXPECT_EQ(Bytes(path), Bytes(copy)) << c.name;
    // Saved under its own name, the document stays though the old file is to go.
    EXPECT_EQ(NO_ERROR, lntr_file_save_file_as(file, P16(wide), true, &signature)) << c.name;
    EXPECT_EQ(Bytes(copy), Bytes(path)) << c.name;
    EXPECT_EQ(NO_ERROR, lntr_file_save_file_as(file, P16(movedWide), true, &signature)) << c.name;
    // After the save under a new name the content must be unchanged and the old path gone. The
    // third argument, true, is what asks for that deletion.
    EXPECT_EQ(Bytes(copy), Bytes(moved)) << c.name;
    EXPECT_FALSE(Exists(path)) << c.name << ": the old file deleted";
    // Saving in place is the document models' (not here yet): the code comes back, the document stays.
    EXPECT_EQ(ssdmErrNotImplemented, lntr_file_save_file(file, &signature)) << c.name;
    // The save that was just refused must not have closed the presentation, although many other
    // failures do.
    bool open = false;
    EngineOf(file)->GetActionManager()->IsPresentationOpen(&open);
    EXPECT_TRUE(open) << c.name;
    lntr_file_close_file(file);
    EXPECT_TRUE(officina::test::IsFolderEmpty(folder + "/Lanternarium")) << c.name;
    // Suspending is the document models' too: refused, the presentation closed with its working files.
    const std::u16string reopened = Wide(moved);
    ASSERT_EQ(NO_ERROR, lntr_file_open_file(file, P16(reopened), nullptr, &signature, nullptr)) << c.name;
    // The same code as for the refused save but a different outcome: a suspend closes the
    // presentation even when it fails.
    EXPECT_EQ(ssdmErrNotImplemented, lntr_file_suspend_file(file)) << c.name;
    EngineOf(file)->GetActionManager()->IsPresentationOpen(&open);
    EXPECT_FALSE(open) << c.name;
    EXPECT_TRUE(officina::test::IsFolderEmpty(folder + "/Lanternarium")) << c.name;
    // Released inside the loop, so the next format starts with a new instance and a new folder.
    lntr_release_file_instance(&file);
  }
}

TEST(ActionFiles, CreateOnAFullDiskLeavesNoFile) {
  Presentation p;
  const std::string path = p.folder + "/full.pptx";
  const std::u16string wide = Wide(path);
  p.Prepare();
  BrmResult result = NO_ERROR;
  // The limit on file size makes the write fail partway, as a full disk would. Just the create
  // call runs under it, and the result is carried out so that the checks run without the limit.
  officina::test::UnderFileSizeLimit(4096, [&] {
    lntr_file_signature signature{};
    result = lntr_file_create_file(p.file, P16(wide), LNTR_FORMAT_PPTX, &signature);
  });
  // The write failure is reported under the action manager's own code. The half-written file is
  // removed and the document is not opened.
  EXPECT_EQ(ssActionErrNoSpaceForNewFile, result);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(p.IsOpen());
}

// Failed saves and copies are exempt from the rule that an unexpected error closes the document,
// since closing would lose the edits. Codes pass through unchanged but for one: an invalid open
// mode during SaveFile is reported as a read-only file.
TEST(ActionFiles, FailedSavesKeepTheDocumentOpen) {
  const struct {
    const char* operation;
    BrmResult failure;
    BrmResult reported;
  } cases[] = {
      {"SaveFile", vfileErrInvalidOpenMode, ssActionErrReadOnlyFile},
      {"SaveFile", ssdmErrLowStorageCannotSave, ssdmErrLowStorageCannotSave},
      {"SaveFile", ssdmErrUnknownError, ssdmErrUnknownError},
      {"SaveFileAs", ssdmErrUnknownError, ssdmErrUnknownError},
      {"SaveFileAs", vfileErrOutOfStorageSpace, vfileErrOutOfStorageSpace},
      {"CopyFileAs", vfileErrCantCreateFile, vfileErrCantCreateFile},
      {"CopyFileAs", ssdmErrUnknownError, ssdmErrUnknownError},
  };
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    // Marked as edited beforehand, so the check below can tell whether a failed save wrongly
    // cleared the mark.
    model->edited = true;
    model->script.Fail(c.operation, c.failure);
    const std::u16string other = Wide(p.folder + "/other.ppt");
    lntr_file_signature signature{};
    BrmResult result = NO_ERROR;
    if (std::string(c.operation) == "SaveFile") result = lntr_file_save_file(p.file, &signature);
    if (std::string(c.operation) == "SaveFileAs") {
      result = lntr_file_save_file_as(p.file, P16(other), false, &signature);
    }
    if (std::string(c.operation) == "CopyFileAs") result = lntr_file_copy_file_as(p.file, P16(other));
    EXPECT_EQ(c.reported, result) << c.operation << std::hex << c.failure;
    EXPECT_TRUE(p.IsOpen()) << c.operation;
    bool changed = false;
    EXPECT_EQ(NO_ERROR, lntr_file_is_file_changed(p.file, &changed));
    EXPECT_TRUE(changed) << "the edits stay";
    // IsOpen could also be true after a close and a reopen, so the model's log is checked too.
    EXPECT_EQ(0, model->script.Count("CloseFile"));
  }
  Presentation p;
  FakeModel* model = p.Open();
  lntr_file_signature signature{};
  EXPECT_EQ(NO_ERROR, lntr_file_save_file(p.file, &signature));
  EXPECT_EQ(77u, signature.id);
  // Opening another file over it is refused and leaves it open.
  const std::u16string path = Wide(p.document);
  EXPECT_EQ(ssActionErrInvalidParam, lntr_file_open_file(p.file, P16(path), nullptr, &signature, nullptr));
  EXPECT_TRUE(p.IsOpen());
  // The one call comes from the Open above. The refused attempt never reached the model.
  EXPECT_EQ(1, model->script.Count("OpenFile"));
}

// Undo carries the scripted failure. A view error with an active view is answered by a redraw, and
// if that works the caller sees NO_ERROR. Without a view the same error is final and closes the
// document, as ssdmErrUnknownError does. A missing selection is reported and closes nothing.
TEST(ActionFiles, ErrorPolicy) {
  // Declared outside the loop so that the buffer outlives each presentation drawing into it.
  uint32_t pixels[16] = {};
  const struct {
    const char* name;
    BrmResult failure;
    bool view;  // a slide view is active
    BrmResult reported;
    bool open;
  } cases[] = {
      {"a view error a redraw cures", ssViewErrInvalidParam, true, NO_ERROR, true},
      {"a view error without a view to redraw", ssViewErrInvalidParam, false, ssViewErrInvalidParam, false},
      {"another error", ssdmErrUnknownError, true, ssdmErrUnknownError, false},
      {"no selection passes", ssActionErrNoSelection, true, ssActionErrNoSelection, true},
  };
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    if (c.view) {
      // Setting a buffer is what activates the slide view, so skipping it gives the row without a
      // view.
      ASSERT_EQ(NO_ERROR, lntr_file_set_view_buffer(p.file, LNTR_VIEW_SLIDE, ofc_pixel_format{0}, pixels, 2, 2));
    }
    model->script.Fail("Undo", c.failure);
    EXPECT_EQ(c.reported, lntr_file_undo(p.file)) << c.name;
    EXPECT_EQ(c.open, p.IsOpen()) << c.name;
    EXPECT_EQ(c.open ? 0 : 1, model->script.Count("CloseFile")) << c.name;
    int32_t count = -1;
    // Once the policy has closed the document, later calls are refused as an invalid parameter.
    EXPECT_EQ(c.open ? NO_ERROR : ssActionErrInvalidParam, lntr_get_slide_count(p.file, &count)) << c.name;
  }
}

// Five suspension states by three ways to resume. The returned code does not tell whether the file
// is open: recovering a clean file reports ssdmErrFailedRecovery and still opens it. Abandoning
// opens it in every state, recovering succeeds just where recovery is needed, and the saved view
// comes back for a clean suspension alone.
TEST(ActionFiles, SuspendAndResumeByCaseAndPreference) {
  using Suspension = FakeModel::Suspension;
  const struct {
    Suspension suspension;
    lntr_result (*resume)(lntr_file_instance, const uint16_t*, const uint16_t*, lntr_file_signature*);
    BrmResult reported;
    bool open;
    bool viewState;
  } cases[] = {
      {Suspension::kFileChanged, lntr_file_unsuspend_file, ssdmErrFileMismatchedChecksum, false, false},
      {Suspension::kFileChanged, lntr_file_recover_suspended_edits, ssdmErrNotImplemented, false, false},
      {Suspension::kFileChanged, lntr_file_abandon_suspended_edits, NO_ERROR, true, false},
      {Suspension::kClean, lntr_file_unsuspend_file, NO_ERROR, true, true},
      {Suspension::kClean, lntr_file_recover_suspended_edits, ssdmErrFailedRecovery, true, true},
      {Suspension::kClean, lntr_file_abandon_suspended_edits, NO_ERROR, true, true},
      {Suspension::kWorkingFilesMissing, lntr_file_unsuspend_file, ssdmErrMissingTempFiles, true, false},
      {Suspension::kWorkingFilesMissing, lntr_file_recover_suspended_edits, ssdmErrFailedRecovery, true, false},
      {Suspension::kWorkingFilesMissing, lntr_file_abandon_suspended_edits, ssdmErrMissingTempFiles, true, false},
      {Suspension::kNeedsRecovery, lntr_file_unsuspend_file, ssdmErrFileNeedsRecovery, false, false},
      {Suspension::kNeedsRecovery, lntr_file_recover_suspended_edits, NO_ERROR, true, false},
      {Suspension::kNeedsRecovery, lntr_file_abandon_suspended_edits, NO_ERROR, true, false},
      {Suspension::kOther, lntr_file_unsuspend_file, NO_ERROR, true, false},
      {Suspension::kOther, lntr_file_recover_suspended_edits, ssdmErrFailedRecovery, true, false},
      {Suspension::kOther, lntr_file_abandon_suspended_edits, NO_ERROR, true, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    const std::string name = "case " + std::to_string(index++);
    Presentation p;
    FakeModel* model = p.Open();
    // A caret in the notes of slide 1, so that the saved mode and selection differ from a plain
    // slide view and can be recognised after the resume.
    model->selection = {1, kNotesTextBlock, 3, 1, kNotesTextBlock, 3};
    ASSERT_EQ(NO_ERROR, lntr_file_suspend_file(p.file)) << name;
    EXPECT_FALSE(p.IsOpen()) << name;
    EXPECT_EQ(2u, model->suspendedMode) << name << ": a selection in the notes";
    EXPECT_EQ(0, model->script.Count("CloseFile")) << name << ": the working files stay";

    // Taken from the first model and handed to a second one below, since the resume runs on a
    // newly prepared model, as it would in a new session.
    const PptSelection saved = model->suspendedSelection;
    FakeModel* resumed = p.Prepare();
    resumed->suspension = c.suspension;
    resumed->suspendedMode = 2;
    resumed->suspendedSelection = saved;
    // Differs from the 77 and 1234 passed in, so the 78 checked below can only have come from the
    // model.
    resumed->signature = FileSignature{78, 999};
    lntr_file_signature signature{77, 1234};
    const std::u16string path = Wide(p.document);
    EXPECT_EQ(c.reported, c.resume(p.file, P16(path), nullptr, &signature)) << name;
    EXPECT_EQ(c.open, p.IsOpen()) << name;
    const auto* pending = static_cast<const DPresViewState*>(p.Actions()->GetPendingViewState());
    EXPECT_EQ(c.viewState, pending != nullptr) << name;
    // Checked just for rows that end up open, whatever code they returned.
    if (c.open) EXPECT_EQ(78u, signature.id) << name;
    if (pending != nullptr) {
      EXPECT_EQ(2u, pending->viewMode) << name;
      // Compares the whole selection byte by byte, so no field may be lost or altered between
      // suspend and resume.
      EXPECT_EQ(0, std::memcmp(&pending->selection, &saved, sizeof(PptSelection))) << name;
      EXPECT_EQ(kNotesTextBlock, pending->selection.start.block) << name;
      // The next view that activates, whatever its mode, takes it over.
      uint32_t pixels[4] = {};
      ASSERT_EQ(NO_ERROR, lntr_file_set_view_buffer(p.file, LNTR_VIEW_SLIDE, ofc_pixel_format{0}, pixels, 1, 1));
      // The pending state is used once. If it stayed, a later view would jump back to the old
      // selection.
      EXPECT_EQ(nullptr, p.Actions()->GetPendingViewState()) << name;
    }
  }
}

// A selection in the notes is saved as mode 2, one in a slide block as mode 1. In the failing rows
// the model still shows 3, although the selection is in block 1, so no mode was recorded.
TEST(ActionFiles, SuspendTakesTheViewModeFromTheSelection) {
  const struct {
    uint16_t block;
    const char* failing;
    BrmResult result;
    uint32_t mode;
  } cases[] = {{kNotesTextBlock, "", NO_ERROR, 2},
               {1, "", NO_ERROR, 1},
               {0, "", NO_ERROR, 1},
               {1, "GetSelection", ssdmErrUnknownError, 3},
               {1, "SuspendFile", ssdmErrUnknownError, 3}};
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    model->selection = {0, c.block, 0, 0, c.block, 0};
    // The expected result is also the scripted failure. An empty name scripts nothing, and the
    // suspend succeeds.
    if (c.failing[0] != 0) model->script.Fail(c.failing, c.result);
    EXPECT_EQ(c.result, lntr_file_suspend_file(p.file)) << c.block << c.failing;
    EXPECT_EQ(c.mode, model->suspendedMode) << c.block << c.failing;
    EXPECT_FALSE(p.IsOpen()) << "closed in every case";
    EXPECT_EQ(0, model->script.Count("CloseFile")) << "the working files stay for a resume";
  }
}

// An unrecognised file counts as closed, so that answer becomes NO_ERROR. Other failures, such as
// generalErrNotImplemented, reach the caller unchanged.
TEST(ActionFiles, CloseSuspendedFilePassesTheModelsAnswer) {
  const BrmResult answers[] = {NO_ERROR, generalErrNotImplemented, ssdmErrFileNotRecognized};
  for (BrmResult answer : answers) {
    Presentation p;
    // Prepared but not opened: the entry works on a suspended file by its path and signature, and
    // leaves no presentation open afterwards.
    FakeModel* model = p.Prepare();
    // Scripting NO_ERROR as the failure is simply the success case, which lets one loop cover all
    // three answers.
    model->script.Fail("CloseSuspendedFile", answer);
    const std::u16string path = Wide(p.document);
    lntr_file_signature signature{77, 1234};
    EXPECT_EQ(answer == ssdmErrFileNotRecognized ? NO_ERROR : answer,
              lntr_file_close_suspended_file(p.file, P16(path), &signature, false));
    EXPECT_EQ(1, model->script.Count("CloseSuspendedFile"));
    EXPECT_FALSE(p.IsOpen());
  }
}

}  // namespace
}  // namespace lanternarium::action_test
