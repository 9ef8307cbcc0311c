// Edits a small word package made from the input: the input's first two bytes (little-endian) give
// the length of its main document part, which follows; the bytes after it are a script of four-byte
// steps (operation, range start, range length, value) applying character and paragraph formats,
// adding, renaming and deleting bookmarks, and setting and removing hyperlinks over ranges the input
// chooses. After the script, an undo of every change that succeeds must give the main part's
// original bytes back and a redo the edited ones; then the package is saved and opened again by a
// fresh model, which must read the main text the edited model held. Every input must give result
// codes, never a crash or a hang, and the working folder must be empty after the close.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/tests/XmlModelUndo.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

constexpr unsigned kMaxSteps = 12;
constexpr size_t kMaxPart = 64u << 10;

const std::string& FormatFuzzFolder() {
  static const std::string folder = officina::test::MakeScratchFolder("docx_format");
  return folder;
}

const char kTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
const char kRootRels[] =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"word/document.xml\"/></Relationships>";

bool WriteMember(BrmZip::zipFile zip, const char* name, const void* bytes, size_t size) {
  return BrmZip::zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6) == 0 &&
         BrmZip::zipWriteInFileInZip(zip, bytes, static_cast<unsigned>(size)) == 0 &&
         BrmZip::zipCloseFileInZip(zip) == 0;
}

bool WritePackage(const std::string& path, const uint8_t* part, size_t size) {
  BrmZip::zipFile zip = BrmZip::zipOpen(path.c_str(), 0);
  if (zip == nullptr) return false;
  const bool written = WriteMember(zip, "[Content_Types].xml", kTypes, sizeof kTypes - 1) &&
                       WriteMember(zip, "_rels/.rels", kRootRels, sizeof kRootRels - 1) &&
                       WriteMember(zip, "word/document.xml", part, size);
  return BrmZip::zipClose(zip, nullptr) == 0 && written;
}

std::string MainBytes(lettrino::DXmlWordModel* model) {
  return xml_model_test::StoryPartBytes(model->GetDomainPart(lettrino::kDomainMain));
}

bool MainText(lettrino::DXmlWordModel* model, std::u16string* units) {
  unsigned start = 0, end = 0;
  VString text;
  if (model->GetDomainRange(lettrino::kDomainMain, &start, &end) != NO_ERROR ||
      model->GetText(lettrino::kDomainMain, 0, end, &text) != NO_ERROR)
    return false;
  units->clear();
  for (unsigned i = 0; i < text.GetNumChars(); ++i) units->push_back(static_cast<char16_t>(text.GetUCharAt(i)));
  return true;
}

// An ASCII text as the engine's string.
struct Ascii : VString {
  explicit Ascii(const char* text) { Copy(text, VString::kEncodingUTF8); }
};

// One step of the script over the main text of the given length.
void RunStep(lettrino::DXmlWordModel* model, const uint8_t step[4], unsigned length) {
  using namespace lettrino;
  const unsigned start = length == 0 ? 0 : step[1] * length / 256;
  const unsigned end = start + (length - start == 0 ? 0 : step[2] % (length - start + 1));
  const DSelection selection{start, end};
  if (model->SetSelection(kDomainMain, 1, &selection, kSelectionSourceModel, kNoLimit, kNoLimit) != NO_ERROR) return;
  const uint8_t value = step[3];
  static const char* const kNames[] = {"alpha", "beta", "gamma", "_hidden"};
  switch (step[0] % 7) {
    case 0: {
      DCharFormat format;
      format.bold = value & 1;
      format.italic = (value >> 1) & 1;
      format.underline = (value >> 2) & 3;
      format.size = 16 + (value & 0x1F);
      format.colour = value * 0x010203u;
      for (unsigned a : {DCharFormat::kBold, DCharFormat::kItalic, DCharFormat::kUnderline, DCharFormat::kSize,
                         DCharFormat::kColour})
        format.SetAttributeChange(a, ((value + a) & 3) != 0);
      model->SetCharacterFormat(&format);
      break;
    }
    case 1: {
      DParaFormat format;
      format.alignment = value % 4;
      format.leftIndent = (value & 0xF) * 90;
      format.spaceAfter = (value >> 4) * 40;
      format.SetAttributeChange(DParaFormat::kAlignment, true);
      format.SetAttributeChange(DParaFormat::kLeftIndent, (value & 1) != 0);
      format.SetAttributeChange(DParaFormat::kSpaceAfter, (value & 2) != 0);
      model->SetParagraphFormat(&format);
      break;
    }
    case 2: {
      const Ascii name(kNames[value % 4]);
      model->AddBookmark(&name);
      break;
    }
    case 3: {
      const Ascii name(kNames[value % 4]);
      model->RenameBookmark(step[1] % 4, &name);
      break;
    }
    case 4: model->DeleteBookmark(value % 4); break;
    case 5: {
      const Ascii address((value & 1) != 0 ? "http://example.com/\"q\"" : "www.example.org");
      VString shown;
      model->GetDisplayableSelectedText(&shown);
      model->SetHyperlink(&address, &shown);
      break;
    }
    default: model->RemoveHyperlink(); break;
  }
}

// The script's edits; an undo that succeeds must give the original bytes back and a redo the edited
// ones; then the saved package read afresh must hold the edited text.
void EditAndCheck(VFile* file, const uint8_t* script, size_t size) {
  lettrino::test::FakeExtender extender(FormatFuzzFolder());
  std::u16string edited;
  {
    lettrino::DXmlWordModel model;
    unsigned flags = 0;
    if (model.OpenFile(file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) return;
    const std::string original = MainBytes(&model);
    // Damaged XML may leave a story unreadable after an edit: a result code, and the script ends.
    bool readable = true;
    for (size_t i = 0; readable && i + 4 <= size && i / 4 < kMaxSteps; i += 4) {
      std::u16string text;
      readable = MainText(&model, &text);
      if (readable) RunStep(&model, script + i, static_cast<unsigned>(text.size()));
    }
    const std::string edits = MainBytes(&model);
    readable = readable && MainText(&model, &edited);
    // Undo and redo that succeed give the original and the edited bytes; over damaged XML either may
    // stop at a result code. A command that failed left its change open, as the next command finds it.
    const bool undone =
        model.ConditionallyEndLinkedChange() == NO_ERROR && xml_model_test::UndoAll(&model) == NO_ERROR;
    if (undone && MainBytes(&model) != original) abort();
    const bool redone = undone && xml_model_test::RedoAll(&model) == NO_ERROR;
    if (redone && MainBytes(&model) != edits) abort();
    // A save ends the undo history: it comes last.
    const bool saved = readable && redone && model.SaveFile() == NO_ERROR;
    model.CloseFile();
    if (!saved) return;
  }
  lettrino::DXmlWordModel again;
  unsigned flags = 0;
  std::u16string reread;
  if (again.OpenFile(file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) abort();
  if (!MainText(&again, &reread) || reread != edited) abort();
  again.CloseFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || FormatFuzzFolder().empty()) return 0;
  const size_t length = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  if (length > kMaxPart) return 0;
  // The package lives in a folder of its own: a save writes beside it.
  static const std::string path = officina::test::MakeScratchFolder("docx_format_input") + "/input.docx";
  if (!WritePackage(path, data + 2, length)) return 0;
  VFile file;
  file.Init(path.c_str());
  EditAndCheck(&file, data + 2 + length, size - 2 - length);
  if (!officina::test::IsFolderEmpty(FormatFuzzFolder())) abort();
  return 0;
}
