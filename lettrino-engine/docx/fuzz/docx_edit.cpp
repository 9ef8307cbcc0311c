// Edits a small word-processing package through the word model: the input is the main document part,
// then a NUL byte, then an edit script (four bytes a step: kind, position, length, text). Each step is
// a change of its own through EditText: typing, deleting a selection, replacing it, or joining the
// paragraph at the position with the next one. After every step the story text must agree with the
// paragraph-level cache (every paragraph ends with a mark); then undo of everything must give the main
// part's original bytes back, and redo the bytes of the last step; a fresh model of the saved package
// reads the edited text. These hold for parts of sound markup; damaged ones give result codes. Every input must give result codes, never a crash or a hang, and the working
// folder must be empty after each close.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/StreamBufferBytes.h"
#include "package/fuzz/ChunkedSource.h"
#include "package/xml/DXMLTokenizer.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Steps of one script, so that one input stays quick.
constexpr size_t kMaxSteps = 24;
// A selection's longest length.
constexpr unsigned kMaxRemoved = 40;

const std::string& EditWorkingFolder() {
  static const std::string folder = officina::test::MakeScratchFolder("docx_edit");
  return folder;
}

const std::string& EditPackagePath() {
  static const std::string path = [] {
    const std::string folder = officina::test::MakeScratchFolder("docx_edit_package");
    return folder.empty() ? folder : folder + "/edit.docx";
  }();
  return path;
}

const char kContentTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
const char kRootRelationships[] =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"word/document.xml\"/></Relationships>";

// Typed texts: letters, a space, a paragraph mark, a tab, markup characters, a character outside the
// basic plane.
const char16_t* const kTyped[] = {u"a", u" ", u"\r", u"\t", u"<&>\"", u"x\ry", u"\u00e9\U0001F600"};

bool WriteEditPackage(const uint8_t* document, size_t size) {
  BrmZip::zipFile zip = BrmZip::zipOpen(EditPackagePath().c_str(), 0);
  if (zip == nullptr) return false;
  const struct {
    const char* name;
    const void* data;
    size_t size;
  } members[] = {{"[Content_Types].xml", kContentTypes, sizeof kContentTypes - 1},
                 {"_rels/.rels", kRootRelationships, sizeof kRootRelationships - 1},
                 {"word/document.xml", document, size}};
  bool ok = true;
  for (const auto& member : members) {
    ok = ok && BrmZip::zipOpenNewFileInZip(zip, member.name, nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1) == 0 &&
         BrmZip::zipWriteInFileInZip(zip, member.data, static_cast<unsigned>(member.size)) == 0 &&
         BrmZip::zipCloseFileInZip(zip) == 0;
  }
  if (BrmZip::zipClose(zip, nullptr) != 0) {
    BrmZip::zipDiscard(zip);
    return false;
  }
  return ok;
}

bool EditNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
         c == '-' || c == '.';
}

// Whether the part's markup is sound: every end tag closes the element open, names are plain, one root
// element. Edits of a damaged part are asked only for result codes.
bool SoundMarkup(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // The whole part at once from its first byte.
  fuzz::ChunkedSource source(data, size);
  source.data = data;
  source.size = size;
  source.chunk = size;
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(fuzz::ChunkedSource::Read, &source) != xmlTokenizerOK) return false;
  std::vector<std::string> open;
  int roots = 0;
  DXMLTokenizerItem item;
  for (;;) {
    const unsigned result = tokenizer.ParseItem(&item);
    if (result == xmlTokenizerEndOfInput) break;
    if (result != xmlTokenizerOK) return false;
    if (item.type == xmlItemCharacterData) {
      if (open.empty()) return false;
      continue;
    }
    if (item.type != xmlItemStartTag && item.type != xmlItemEndTag && item.type != xmlItemEmptyElementTag) continue;
    const std::string name(item.text, item.length);
    if (name.empty()) return false;
    for (char c : name)
      if (!EditNameChar(c)) return false;
    if (item.type == xmlItemEndTag) {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
      continue;
    }
    if (open.empty()) ++roots;
    if (item.type == xmlItemStartTag) open.push_back(name);
  }
  return roots == 1 && open.empty();
}

std::string MainBytes(lettrino::DXmlWordModel* model) {
  lettrino::DXmlDomainPart* part = model->GetDomainPart(lettrino::kDomainMain);
  return lettrino::test::StreamBufferBytes(part != nullptr ? part->GetStreamBuffer() : nullptr);
}

std::u16string MainText(lettrino::DXmlWordModel* model) {
  unsigned start = 0, end = 0;
  VString text;
  std::u16string units;
  if (model->GetDomainRange(lettrino::kDomainMain, &start, &end) != NO_ERROR ||
      model->GetText(lettrino::kDomainMain, 0, end, &text) != NO_ERROR)
    return units;
  for (unsigned i = 0; i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
  return units;
}

// Every paragraph of the main text ends with a paragraph, cell or row mark.
void CheckParagraphEnds(lettrino::DXmlWordModel* model) {
  lettrino::DLvc* paragraphs = nullptr;
  if (model->GetLvcPointer(&paragraphs) != NO_ERROR || paragraphs == nullptr) return;
  const std::u16string text = MainText(model);
  for (uint32_t start = 0, end = 0; start < text.size(); start = end) {
    if (paragraphs->GetRangeByOffset(start, nullptr, &end, nullptr) != NO_ERROR || end <= start) abort();
    if (end > text.size()) abort();
    const char16_t mark = text[end - 1];
    if (mark != u'\r' && mark != 7) abort();
  }
}

// One step as a change of its own; the result is not looked at (refusals are fine).
void EditStep(lettrino::DXmlWordModel* model, const uint8_t* step, unsigned length) {
  unsigned at = step[1] % length;
  unsigned removed = 0;
  const char16_t* typed = nullptr;
  const char16_t* picked = kTyped[step[3] % (sizeof kTyped / sizeof kTyped[0])];
  if (step[0] % 4 == 0) typed = picked;
  if (step[0] % 4 == 1 || step[0] % 4 == 2) removed = 1 + step[2] % kMaxRemoved;
  if (step[0] % 4 == 2) typed = picked;
  if (step[0] % 4 == 3) {
    // The mark that ends the paragraph at the position.
    uint32_t end = 0;
    lettrino::DLvc* paragraphs = nullptr;
    if (model->GetLvcPointer(&paragraphs) != NO_ERROR || paragraphs == nullptr ||
        paragraphs->GetRangeByOffset(at, nullptr, &end, nullptr) != NO_ERROR || end == 0 || end > length)
      return;
    at = end - 1;
    removed = 1;
  }
  if (at + removed > length) removed = length - at;
  VString text;
  if (typed != nullptr) {
    std::u16string units(typed);
    text.SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                   VString::kEncodingUTF16LE);
  }
  lettrino::DSelection document{at, at + removed};
  lettrino::DSelection story = document;
  if (model->StartLinkedChange(lettrino::kChangeText, true) != NO_ERROR) return;
  if (model->EditText(&document, &story, typed != nullptr ? &text : nullptr, model->GetDataChangeMessage(), 0) ==
      NO_ERROR)
    model->BroadcastDataChange();
  model->EndLinkedChange();
}

// The script's steps, checked as they go, undone and redone; *saved: the main text of the saved
// package, when it was saved. sound: the part's markup was sound.
void RunScript(lettrino::DXmlWordModel* model, const uint8_t* script, size_t size, bool sound,
               std::u16string* saved, bool* wasSaved) {
  *wasSaved = false;
  if (model->SetDataDomain(lettrino::kDomainMain) != NO_ERROR) return;
  const std::string original = MainBytes(model);
  // The main text always holds a paragraph mark: no text means a part too damaged to read after an
  // edit; from then on, as for unsound markup, only result codes are asked for.
  bool readable = !MainText(model).empty();
  for (size_t i = 0; readable && i + 4 <= size && i / 4 < kMaxSteps; i += 4) {
    EditStep(model, script + i, static_cast<unsigned>(MainText(model).size()));
    readable = !MainText(model).empty();
    if (readable && sound) CheckParagraphEnds(model);
  }
  readable = readable && sound;
  const std::string edited = MainBytes(model);
  lettrino::DWordState* state = nullptr;
  if (model->GetWordStatePointer(&state) != NO_ERROR || state == nullptr) return;
  while (state->GetCurrentChangeNumber() > 0)
    if (model->Undo() != NO_ERROR) {
      if (readable) abort();
      return;
    }
  if (readable && MainBytes(model) != original) abort();
  while (state->GetCurrentChangeNumber() < state->GetChangeCount())
    if (model->Redo() != NO_ERROR) {
      if (readable) abort();
      return;
    }
  if (readable && MainBytes(model) != edited) abort();
  if (!readable) return;
  *saved = MainText(model);
  *wasSaved = model->SaveFile() == NO_ERROR;
}

// A fresh model of the saved package reads the text the edited model had. A damaged part may give a
// package that no longer opens (a result code).
void CheckReopened(const std::u16string& saved) {
  VFile file;
  file.Init(EditPackagePath().c_str());
  lettrino::test::FakeExtender extender(EditWorkingFolder());
  lettrino::DXmlWordModel model;
  unsigned flags = 0;
  if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) != NO_ERROR) return;
  if (MainText(&model) != saved) abort();
  model.CloseFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16) || EditWorkingFolder().empty() || EditPackagePath().empty()) return 0;
  // The first NUL ends the document part (its text holds none); the script may hold NULs.
  size_t documentSize = 0;
  while (documentSize < size && data[documentSize] != 0) ++documentSize;
  const size_t split = documentSize < size ? documentSize + 1 : size;
  if (!WriteEditPackage(data, documentSize)) return 0;
  std::u16string saved;
  bool wasSaved = false;
  {
    VFile file;
    file.Init(EditPackagePath().c_str());
    lettrino::test::FakeExtender extender(EditWorkingFolder());
    lettrino::DXmlWordModel model;
    unsigned flags = 0;
    if (model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags) == NO_ERROR) {
      RunScript(&model, data + split, size - split, SoundMarkup(data, documentSize), &saved, &wasSaved);
      model.CloseFile();
    }
  }
  if (wasSaved) CheckReopened(saved);
  if (!officina::test::IsFolderEmpty(EditWorkingFolder())) abort();
  return 0;
}
