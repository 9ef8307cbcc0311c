// A word-processing package opened by the package model through the word model's open, in a working
// folder of its own; and one pass of the model's reads over every story and position of it.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace xml_model_test {

// The names in a folder ("." and ".." left out).
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as a folder with nothing in it.
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    // The name is copied out at once, because the next readdir call may overwrite the entry it
    // points into.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The UTF-8 name of the model's font at index; "(no font)" when the model gives none.
inline std::string FontName(lettrino::DWordModelBase& model, unsigned index) {
  lettrino::wdSmallFFN font;
  // A failed read becomes ordinary text, so a comparison with an expected font name fails with a
  // readable message and the caller needs no error path.
  if (model.GetFont(index, &font) != NO_ERROR) return "(no font)";
  std::string name;
  for (unsigned i = 0; i < font.name.GetNumChars(); ++i) {
    // The zeroed buffer supplies the end of the string for the append: one UTF-16 unit takes at
    // most three bytes in UTF-8, so the fourth stays zero.
    char bytes[4] = {0, 0, 0, 0};
    VString::EncodeUTF8Char(font.name.GetUCharAt(i), bytes);
    name += bytes;
  }
  return name;
}

using lettrino::test::Unquoted;

// Construction only prepares the folder, the extender and the file; the package is read by Open,
// whose result the test checks itself. Text and Flush work on the opened model.
struct OpenedPackage {
  explicit OpenedPackage(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
  }
  BrmResult Open() {
    // The open writes its flags here and they are dropped; only the result code reaches the test.
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // The story's text as UTF-16.
  std::u16string Text(lettrino::DomainType story) {
    unsigned start = 0, end = 0;
    VString text;
    // Positions are counted within the story, from 0, so the end of its range is also its length.
    // If either call fails the caller gets a marker text that shows up in the comparison.
    if (model.GetDomainRange(story, &start, &end) != NO_ERROR || model.GetText(story, 0, end, &text) != NO_ERROR)
      return u"(unreadable)";
    std::u16string units;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) units += static_cast<char16_t>(text.GetUCharAt(i));
    return units;
  }
  // Writes every object's buffered bytes into its working file.
  BrmResult Flush() {
    lettrino::DDataMessenger* messenger = nullptr;
    const BrmResult rc = model.GetDataMessengerPointer(&messenger);
    // A failed lookup and a null messenger both come back as generalErrNotInitialized, so the
    // lookup's own error code is not passed on.
    return rc != NO_ERROR || messenger == nullptr ? generalErrNotInitialized : messenger->SendFlushNotification();
  }
  std::string WorkingFile(const char* name) const {
    // The working file id stands directly before the name with no separator, so the name passed in
    // must bring its own if it needs one.
    return folder + "/" + model.GetWorkingFileId() + name;
  }
  // The close also runs when Open failed or was never called. A test that looks for leftover
  // working files must copy the folder's name and let this object go out of scope first, as the
  // corpus test does with its inner block.
  ~OpenedPackage() { model.CloseFile(); }

  // The order of the members matters. The folder is made first because the extender is constructed
  // from it, and the model, declared last, is destroyed before the file and the extender whose
  // addresses Open gave it.
  std::string folder;
  lettrino::test::FakeExtender extender;
  VFile file;
  lettrino::DXmlWordModel model;
};

// What one pass of the reads met.
struct ReadCounts {
  // ReadEverything only adds to these counts, so one object passed for package after package
  // gathers the totals of a whole corpus.
  long stories = 0;
  long characters = 0;
  long paragraphs = 0;
  // Counts positions inside table cells, not cells: ten positions in one cell add ten.
  long cells = 0;
};

// Every read of the load over every story and position: text, character kinds, displayed and editable
// ranges, character and paragraph formats, cells, sections, note ranges and the object pointers. The
// first failure is described in the answer ("" when none).
inline std::string ReadEverything(lettrino::DXmlWordModel* model, ReadCounts* counts) {
  using namespace lettrino;
  const DomainType stories[] = {kDomainMain, kDomainFootnote, kDomainComment, kDomainEndnote, kDomainTextbox};
  DLvc* lvc = nullptr;
  DWordState* state = nullptr;
  DDataMessenger* messenger = nullptr;
  IFib* fib = nullptr;
  DBkmkMgr* bookmarks = nullptr;
  // Each pointer is tested right after its own call, and the first failure ends the chain, so
  // nothing below has to check for null again.
  if (model->GetLvcPointer(&lvc) != NO_ERROR || lvc == nullptr || model->GetWordStatePointer(&state) != NO_ERROR ||
      state == nullptr || model->GetDataMessengerPointer(&messenger) != NO_ERROR || messenger == nullptr ||
      model->GetFibPointer(&fib) != NO_ERROR || fib == nullptr ||
      model->GetBookmarkManagerPointer(&bookmarks) != NO_ERROR || bookmarks == nullptr)
    return "an object pointer is missing";
  unsigned total = 0;
  // The total is asked for in two ways, from the model and from the file information block, and
  // the two must agree.
  if (model->GetFibTotalTextCount(&total) != NO_ERROR || total != static_cast<unsigned>(fib->GetTotalTextCount()))
    return "total text count";
  for (DomainType story : stories) {
    const std::string where = "story " + std::to_string(story);
    // The start is preset to 1 so that a call which reports success without writing its outputs
    // fails the test for 0.
    unsigned start = 1, end = 0;
    if (model->GetDomainRange(story, &start, &end) != NO_ERROR || start != 0) return where + ": range";
    VString text, beyond;
    // The range starts at 0, so the text must have exactly as many characters as the range's end;
    // a shorter text is a failure even when the call succeeds.
    const BrmResult read = model->GetText(story, 0, end, &text);
    if (read != NO_ERROR || text.GetNumChars() != end)
      return where + ": text (result " + std::to_string(read) + ", " + std::to_string(text.GetNumChars()) + " of " +
             std::to_string(end) + " characters)";
    // Reading from the very end of a story is a valid request that gives no characters, not an
    // error.
    if (model->GetText(story, end, 5, &beyond) != NO_ERROR || beyond.GetNumChars() != 0) return where + ": beyond";
    ++counts->stories;
    uint32_t storyStart = 0;
    // Some reads below take a position within the story and others one in the whole document. If a
    // story starts at document position 100, its position 5 is 105 for the second kind.
    model->GetDomainManager()->DomainCP2DocumentCP(0, &storyStart);
    for (unsigned cp = 0; cp < end; ++cp) {
      const std::string at = where + " cp " + std::to_string(cp);
      IDataProvider::DCharType type = IDataProvider::kCharNothing;
      unsigned first = 0, last = 0, kind = 0;
      bool flag = false;
      unsigned short character = 0;
      DRange run{};
      if (model->GetCharType(story, cp, &type, nullptr) != NO_ERROR) return at + ": character type";
      // Ranges are half open and must contain the position asked for: for position 7, a range from
      // 5 to 9 passes, while 7 to 7 and 8 to 9 both fail. The same test is applied to the other
      // ranges below.
      if (model->GetDisplayableRange(story, cp, &first, &last, &flag, &kind) != NO_ERROR || first > cp || last <= cp)
        return at + ": displayable range";
      if (model->GetCharacterRun(story, cp, &run) != NO_ERROR || run.start > cp || run.end <= cp)
        return at + ": character run";
      if (model->GetEditableRange(story, cp, &first, &last, &flag) != NO_ERROR || first > cp || last <= cp)
        return at + ": editable range";
      // The single character must be the one the whole-story read gave at the same position, which
      // ties the two ways of reading text together.
      if (model->PeekText(cp, &character, false) != NO_ERROR || character != text.GetUCharAt(cp)) return at + ": peek";
      const unsigned documentCp = storyStart + cp;
      wdSmallCHP chp;
      wdSmallPAP pap;
      if (model->GetCharacterFormat(documentCp, &first, &last, &chp) != NO_ERROR || first > documentCp ||
          last <= documentCp)
        return at + ": character format";
      if (model->GetParagraphFormat(documentCp, &first, &last, &pap) != NO_ERROR || first > documentCp ||
          last <= documentCp)
        return at + ": paragraph format";
      bool cellEnd = false;
      // Only the success of the call is tested; the answer itself is not compared with anything.
      if (model->IsEndOfCell(documentCp, &cellEnd) != NO_ERROR) return at + ": end of cell";
      uint32_t index = 0;
      if (lvc->GetRangeIndex(documentCp, &index) != NO_ERROR) return at + ": paragraph index";
      const LvcEntry entry = lvc->Entry(index);
      // A paragraph entry with a depth above zero lies in a table, and that depth selects which
      // level of nested cell is asked for. At depth zero there is no cell range to read.
      if (entry.depth > 0) {
        if (model->GetCellRange(documentCp, entry.depth, &first, &last) != NO_ERROR || first > documentCp ||
            last <= documentCp)
          return at + ": cell range";
        ++counts->cells;
      }
      if (first == documentCp || cp == 0) {
        wdSmallSEP sep;
        // Without a format object the call gives only the paragraph's range. The section is read
        // when that range begins at this position, not for every character.
        if (model->GetParagraphFormat(documentCp, &first, &last, nullptr) == NO_ERROR && first == documentCp) {
          if (model->GetSectionProperties(documentCp, &first, &last, &sep) != NO_ERROR) return at + ": section";
          ++counts->paragraphs;
        }
      }
      // The entry range call takes no story, so the story is made current first; the two calls
      // must stay in this order.
      if (model->SetDataDomain(story) != NO_ERROR || model->GetSubdocEntryRange(documentCp, &first, &last) != NO_ERROR)
        return at + ": entry range";
      // Reached only when every read of this position succeeded, since a failure returns at once.
      ++counts->characters;
    }
  }
  return std::string();
}

}  // namespace xml_model_test
