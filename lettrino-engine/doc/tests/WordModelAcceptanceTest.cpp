// The word model's acceptance scenario: one list of edits of every kind (typing and deleting, character,
// paragraph and style formats, indents, tables, lists, hyperlinks, bookmarks, replace-all, copy and
// paste in plain and rich text) played at the start of fixtures and listed corpus documents, two of them
// encrypted. The model's digest (ModelDigest.h) is kept after each step: undoing change by change gives
// the digests back down to the opening one, redoing them up to the final one. The document is saved in
// place and as a copy; reopened, both give the final digest. antiword and wvText read the scenario's
// words and every letter of the original beside them, LibreOffice (the word digest, plain copies) the
// scenario's text and the original's; every stream but the three the model writes is byte-identical and
// the summary properties read the same; the encrypted copies decrypt with their passwords. The
// killed-session worker replays the scenario and is killed at seeded steps, also in the middle of a save
// and of a suspend: recovered, no step it reported is lost, and the document file is the old version or
// a whole new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/model/ISelectionChanger.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/IListFormat.h"
#include "lettrino-engine/store/lists/IListManager.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/KilledSession.h"
#include "lettrino-engine/tests/support/LibreOfficeDigest.h"
#include "lettrino-engine/tests/support/ModelDigest.h"
#include "package/DVector.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace word_model_acceptance_test {

// One document of the scenario: a fixture, or a corpus file (below the corpus folder), with its password.
struct Subject {
  const char* name;
  bool corpus;
  const char* password;
};

const Subject kSubjects[] = {
    {"notes.doc", false, ""},
    {"links.doc", false, ""},
    {"lists.doc", false, ""},
    {"edit_sections.doc", false, ""},
    {"password_15.doc", false, "fifteen-chars!!"},
    {"document/HeaderFooterUnicode.doc", true, ""},
    {"document/password_tika_binaryrc4.doc", true, "tika"},
};

std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

// The scenario's hands on one model: where its words are, selections, keys and the clipboard's files.
struct Hands {
  Hands(DWordModelBase* model, std::string folder) : model(model), folder(std::move(folder)) {}

  std::u16string Main() {
    unsigned end = 0;
    VString text;
    if (model->GetDomainRange(kDomainMain, nullptr, &end) != NO_ERROR ||
        model->GetText(kDomainMain, 0, end, &text) != NO_ERROR)
      return u"";
    return UnitsOf(text);
  }
  // Where the scenario's word (unique to it) starts; kPositionNotSet when it is not there.
  unsigned At(const std::u16string& word) {
    const size_t at = Main().find(word);
    return at == std::u16string::npos ? kPositionNotSet : static_cast<unsigned>(at);
  }
  BrmResult Select(unsigned start, unsigned end) {
    if (start == kPositionNotSet || end < start) return generalErrInvalidParameter;
    const DSelection range{start, end};
    return model->GetSelectionChanger()->SetSelection(kDomainMain, 1, &range, kSelectionSourceModel, kNoLimit,
                                                       kNoLimit);
  }
  BrmResult SelectWord(const std::u16string& word) {
    const unsigned at = At(word);
    return at == kPositionNotSet ? generalErrInvalidParameter : Select(at, at + static_cast<unsigned>(word.size()));
  }
  // The whole field whose result holds the word.
  BrmResult SelectField(const std::u16string& word) {
    const std::u16string text = Main();
    const size_t at = text.find(word), begin = text.rfind(u'\x13', at), end = text.find(u'\x15', at);
    if (at == std::u16string::npos || begin == std::u16string::npos || end == std::u16string::npos)
      return generalErrInvalidParameter;
    return Select(static_cast<unsigned>(begin), static_cast<unsigned>(end + 1));
  }
  BrmResult CaretAt(unsigned at) { return Select(at, at); }
  BrmResult CaretAfter(const std::u16string& word) {
    const unsigned at = At(word);
    return at == kPositionNotSet ? generalErrInvalidParameter : CaretAt(at + static_cast<unsigned>(word.size()));
  }
  BrmResult Key(const std::u16string& text, unsigned flags = 0) {
    const WideText typed(text);
    return model->SetText(&typed, flags);
  }
  // Typed at the caret after the word.
  BrmResult TypeAfter(const std::u16string& word, const std::u16string& text) {
    const BrmResult rc = CaretAfter(word);
    return rc == NO_ERROR ? Key(text) : rc;
  }
  BrmResult Characters(const std::u16string& word, const std::function<void(DCharFormat&)>& set) {
    DCharFormat format;
    format.Clear();
    set(format);
    const BrmResult rc = SelectWord(word);
    return rc == NO_ERROR ? model->SetCharacterFormat(&format) : rc;
  }
  BrmResult Paragraph(const std::u16string& word, const std::function<void(DParaFormat&)>& set) {
    DParaFormat format;
    format.Clear();
    set(format);
    const BrmResult rc = SelectWord(word);
    return rc == NO_ERROR ? model->SetParagraphFormat(&format) : rc;
  }
  // A list format over the paragraphs from the one holding first to the one holding last (none: off).
  BrmResult List(const std::u16string& first, const std::u16string& last, int kind, bool join) {
    IListManager* made = nullptr;
    BrmResult rc = model->GetListManager(&made);
    std::unique_ptr<IListManager> manager(made);
    IListFormat* format = nullptr;
    if (rc == NO_ERROR && kind >= 0)
      rc = manager->GetDefaultListFormat(static_cast<ltn_list_format_type>(kind), &format);
    const unsigned from = At(first), to = At(last);
    if (rc == NO_ERROR) rc = Select(from, to == kPositionNotSet ? to : to + static_cast<unsigned>(last.size()));
    if (rc == NO_ERROR) rc = model->SetAutoNumberFormat(format, manager.get(), join);
    if (format != nullptr) format->Release();
    return rc;
  }
  BrmResult Link(const std::u16string& word, const std::u16string& address) {
    const WideText to(address), shown(word);
    const BrmResult rc = SelectWord(word);
    return rc == NO_ERROR ? model->SetHyperlink(&to, &shown) : rc;
  }
  // The first paragraph style whose name starts with "Heading" or "heading", else the last paragraph style.
  unsigned HeadingStyle() {
    unsigned count = 0, chosen = 0;
    model->GetNumStyles(&count);
    for (unsigned i = 0; i < count; ++i) {
      VString name;
      ltn_style_type type{};
      if (model->GetStyleInformation(i, &name, &type) != NO_ERROR || type == LTN_STYLE_TYPE_CHARACTER) continue;
      chosen = i;
      const std::u16string units = UnitsOf(name);
      if (units.rfind(u"Heading", 0) == 0 || units.rfind(u"heading", 0) == 0) break;
    }
    return chosen;
  }
  unsigned BookmarkIndex(const std::u16string& name) {
    unsigned count = 0;
    model->GetNumBookmarks(&count);
    for (unsigned i = 0; i < count; ++i) {
      VString found;
      if (model->GetBookmarkName(i, &found) == NO_ERROR && UnitsOf(found) == name) return i;
    }
    return kPositionNotSet;
  }
  BrmResult Bookmark(const std::u16string& word, const std::u16string& name) {
    const WideText named(name);
    const BrmResult rc = SelectWord(word);
    return rc == NO_ERROR ? model->AddBookmark(&named) : rc;
  }
  BrmResult ReplaceAll(const std::u16string& find, const std::u16string& by) {
    const WideText what(find), with(by);
    BrmResult rc = model->InitializeFindReplace(0, 0);
    if (rc == NO_ERROR) rc = model->SetFindReplaceParameters(&what, &with, 1);
    unsigned status = 0, count = 0;
    if (rc == NO_ERROR) rc = model->ReplaceAll(&status, &count);
    model->EndFindReplace();
    return rc == NO_ERROR && count != 1 ? generalErrInvalidParameter : rc;
  }
  // The range from the start of one word to the end of another copied in the format and pasted at the
  // caret after a third word.
  BrmResult CopyAndPaste(const std::u16string& from, const std::u16string& to, const std::u16string& after,
                         uint32_t format) {
    const unsigned start = At(from), last = At(to);
    BrmResult rc = Select(start, last == kPositionNotSet ? last : last + static_cast<unsigned>(to.size()));
    const std::string path = folder + (format == CoreClipboard::kRichText ? "/clip.rtf" : "/clip.txt");
    ::unlink(path.c_str());
    VFile file;
    file.Init(path.c_str());
    DVector<CoreClipboard> requests;
    requests.AddItem(CoreClipboard{format, &file});
    if (rc == NO_ERROR) rc = model->Copy(&requests);
    if (rc == NO_ERROR) rc = CaretAfter(after);
    VFile pasted;
    pasted.Init(path.c_str());
    const CoreClipboard request{format, &pasted};
    return rc == NO_ERROR ? model->Paste(&request) : rc;
  }

  DWordModelBase* model;
  std::string folder;
};

// One step of the scenario.
struct Step {
  const char* name;
  std::function<BrmResult(Hands&)> run;
  // Keys typed: the model runs typing on in one change, which the next change ends.
  bool typed = false;
};

constexpr int kNumbered = 1, kBulleted = 0, kListOff = -1;

// Every step works on the scenario's own words (none of which a subject holds), typed at the start.
const std::vector<Step>& Scenario() {
  static const std::vector<Step> steps = {
      {"typing", [](Hands& h) { return h.CaretAt(0) == NO_ERROR ? h.Key(u"Zebu Okapi Quagga Tapirx") : 1u; }, true},
      {"backspace", [](Hands& h) { return h.Key(u""); }, true},
      {"return", [](Hands& h) { return h.Key(u"\r"); }, true},
      {"a second paragraph", [](Hands& h) { return h.TypeAfter(u"Tapir", u"\rIbex Nilgai yGnu Kudu"); }, true},
      {"delete",
       [](Hands& h) {
         const BrmResult rc = h.CaretAt(h.At(u"yGnu"));
         return rc == NO_ERROR ? h.Key(u"", 1) : rc;
       }, true},
      {"tab", [](Hands& h) { return h.TypeAfter(u"Ibex", u"\t"); }, true},
      {"a page break", [](Hands& h) { return h.TypeAfter(u"Kudu", u"\r\fPage Eland"); }, true},
      {"paragraphs for lists", [](Hands& h) { return h.TypeAfter(u"Eland", u"\rLion\rLynx\rLlama\rLoris"); }, true},
      {"bold", [](Hands& h) { return h.Characters(u"Okapi", [](DCharFormat& f) {
                                f.bold = 1;
                                f.SetAttributeChange(DCharFormat::kBold, true);
                              }); }},
      {"italic, underline and size", [](Hands& h) { return h.Characters(u"Quagga", [](DCharFormat& f) {
                                                      f.italic = 1;
                                                      f.underline = 1;
                                                      f.size = 28;
                                                      f.SetAttributeChange(DCharFormat::kItalic, true);
                                                      f.SetAttributeChange(DCharFormat::kUnderline, true);
                                                      f.SetAttributeChange(DCharFormat::kSize, true);
                                                    }); }},
      {"alignment and spacing", [](Hands& h) { return h.Paragraph(u"Nilgai", [](DParaFormat& f) {
                                                 f.alignment = 1;
                                                 f.spaceAfter = 120;
                                                 f.SetAttributeChange(DParaFormat::kAlignment, true);
                                                 f.SetAttributeChange(DParaFormat::kSpaceAfter, true);
                                               }); }},
      {"a heading style", [](Hands& h) {
         const unsigned heading = h.HeadingStyle();
         return h.Paragraph(u"Zebu", [heading](DParaFormat& f) {
           f.styleIndex = static_cast<int32_t>(heading);
           f.SetAttributeChange(DParaFormat::kStyleIndex, true);
         });
       }},
      {"a style cleared",
       [](Hands& h) {
         const BrmResult rc = h.SelectWord(u"Eland");
         return rc == NO_ERROR ? h.model->ClearStyles() : rc;
       }},
      {"indent",
       [](Hands& h) {
         const BrmResult rc = h.SelectWord(u"Nilgai");
         return rc == NO_ERROR ? h.model->IncreaseIndent() : rc;
       }},
      {"numbered list", [](Hands& h) { return h.List(u"Lion", u"Lynx", kNumbered, false); }},
      {"bulleted list", [](Hands& h) { return h.List(u"Loris", u"Loris", kBulleted, false); }},
      {"joined list", [](Hands& h) { return h.List(u"Llama", u"Llama", kNumbered, true); }},
      {"list level",
       [](Hands& h) {
         const BrmResult rc = h.SelectWord(u"Lynx");
         return rc == NO_ERROR ? h.model->IncreaseIndent() : rc;
       }},
      {"list removed", [](Hands& h) { return h.List(u"Loris", u"Loris", kListOff, false); }},
      {"a paragraph for tables", [](Hands& h) { return h.TypeAfter(u"Loris", u"\rTable Oryx\rTable Saiga"); }, true},
      {"table",
       [](Hands& h) {
         const BrmResult rc = h.CaretAt(h.At(u"Table Oryx"));
         return rc == NO_ERROR ? h.model->InsertTable(2, 2) : rc;
       }},
      {"cell text",
       [](Hands& h) {
         const BrmResult rc = h.CaretAt(h.At(u"Table Oryx") - 6);
         return rc == NO_ERROR ? h.Key(u"Civet") : rc;
       }, true},
      {"tab to the next cell", [](Hands& h) { return h.CaretAfter(u"Civet") == NO_ERROR && h.Key(u"\t", 0x20) == NO_ERROR ? h.Key(u"Dingo") : 1u; }, true},
      {"row", [](Hands& h) { return h.CaretAfter(u"Dingo") == NO_ERROR ? h.model->InsertRows(LTN_INSERT_AFTER) : 1u; }},
      {"row deleted",
       [](Hands& h) {
         // The caret in the new row's first cell, after the first row's last cell and row marks.
         const BrmResult rc = h.CaretAt(h.At(u"Dingo") + 7);
         return rc == NO_ERROR ? h.model->DeleteRows() : rc;
       }},
      {"second table",
       [](Hands& h) {
         const BrmResult rc = h.CaretAt(h.At(u"Table Saiga"));
         return rc == NO_ERROR ? h.model->InsertTable(1, 2) : rc;
       }},
      {"second table deleted",
       [](Hands& h) {
         const BrmResult rc = h.CaretAt(h.At(u"Table Saiga") - 3);
         return rc == NO_ERROR ? h.model->DeleteTable() : rc;
       }},
      {"hyperlink", [](Hands& h) { return h.Link(u"Zebu", u"http://example.com/zebu"); }},
      {"hyperlink changed",
       [](Hands& h) {
         const BrmResult rc = h.SelectField(u"Zebu");
         const WideText to(u"http://example.com/changed"), shown(u"Zebu");
         return rc == NO_ERROR ? h.model->SetHyperlink(&to, &shown) : rc;
       }},
      {"second hyperlink", [](Hands& h) { return h.Link(u"Tapir", u"http://example.com/tapir"); }},
      {"hyperlink removed",
       [](Hands& h) {
         const BrmResult rc = h.SelectField(u"Tapir");
         return rc == NO_ERROR ? h.model->RemoveHyperlink() : rc;
       }},
      {"bookmark", [](Hands& h) { return h.Bookmark(u"Nilgai", u"Scenario_mark"); }},
      {"bookmark renamed",
       [](Hands& h) {
         const WideText name(u"Scenario_renamed");
         return h.model->RenameBookmark(h.BookmarkIndex(u"Scenario_mark"), &name);
       }},
      {"second bookmark", [](Hands& h) { return h.Bookmark(u"Ibex", u"Scenario_gone"); }},
      {"bookmark deleted", [](Hands& h) { return h.model->DeleteBookmark(h.BookmarkIndex(u"Scenario_gone")); }},
      {"replace all", [](Hands& h) { return h.ReplaceAll(u"Kudu", u"Impala"); }},
      {"plain copy and paste",
       [](Hands& h) { return h.CopyAndPaste(u"Okapi", u"Quagga", u"Impala", CoreClipboard::kPlainText); }},
      {"rich copy and paste",
       [](Hands& h) { return h.CopyAndPaste(u"Okapi", u"Quagga", u"Eland", CoreClipboard::kRichText); }},
  };
  return steps;
}

unsigned ChangeNumber(DWordModelBase& model) {
  DWordState* state = nullptr;
  return model.GetWordStatePointer(&state) == NO_ERROR && state != nullptr ? state->GetCurrentChangeNumber() : ~0u;
}

// The digest and change number after each step, the opening one first.
struct Played {
  std::vector<std::string> digests;
  std::vector<unsigned> changes;
  std::string failure;
};

Played Play(DWordModelBase& model, const std::string& folder) {
  Played played;
  Hands hands(&model, folder);
  played.digests.push_back(ModelDigest(model));
  played.changes.push_back(ChangeNumber(model));
  for (const Step& step : Scenario()) {
    const BrmResult rc = step.run(hands);
    if (rc != NO_ERROR) {
      played.failure = std::string(step.name) + " failed with " + std::to_string(rc);
      return played;
    }
    const BrmResult verified = model.VerifyData();
    if (verified != NO_ERROR) {
      played.failure = std::string(step.name) + ": the model's check gives " + std::to_string(verified);
      return played;
    }
    played.digests.push_back(ModelDigest(model));
    played.changes.push_back(ChangeNumber(model));
  }
  return played;
}

// The first line where two digests differ ("" when equal).
std::string FirstDifference(const std::string& ours, const std::string& theirs) {
  std::istringstream a(ours), b(theirs);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool more = static_cast<bool>(std::getline(a, x)), other = static_cast<bool>(std::getline(b, y));
    if (!more && !other) return "";
    if (!more || !other || x != y) return "line " + std::to_string(line) + ": \"" + x.substr(0, 160) + "\" / \"" +
                                          y.substr(0, 160) + "\"";
  }
}

// A subject's working copy and its model.
struct Document {
  // The working files go into work (a folder of their own when not given).
  Document(const std::string& path, const std::string& password, const std::string& work = "")
      : work(work.empty() ? officina::test::MakeTempDir() : work), password(password), extender(this->work) {
    file.Init(path.c_str());
  }
  ~Document() { model.CloseFile(); }
  BrmResult Open() {
    VString text;
    if (!password.empty()) text.Copy(password.c_str(), VString::kEncodingWindows1252);
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, password.empty() ? nullptr : &text, nullptr, nullptr, &flags);
  }
  std::string work, password;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

// A stable folder in the build tree for the saved copies, so that the oracles' answers for the same
// bytes are found in their cache on the next run.
std::string CopiesFolder() {
  const std::string scratch = officina::test::MakeTempDir();
  const std::string folder = scratch.substr(0, scratch.rfind('/')) + "/word_acceptance_copies";
  ::rmdir(scratch.c_str());
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

std::string FlatName(const std::string& name) {
  std::string flat;
  for (char c : name) flat += c == '/' ? '_' : c;
  return flat;
}

// Whether saved is original with one run of letters put in (the scenario's), holding each of the words.
std::string InsertionDifference(const std::string& original, const std::string& saved,
                                const std::vector<std::string>& words) {
  size_t head = 0;
  while (head < original.size() && head < saved.size() && original[head] == saved[head]) ++head;
  size_t tail = 0;
  while (tail < original.size() - head && tail < saved.size() - head &&
         original[original.size() - 1 - tail] == saved[saved.size() - 1 - tail])
    ++tail;
  if (head + tail < original.size())
    return "letters of the original lost near \"" + original.substr(head > 20 ? head - 20 : 0, 60) + "\"";
  const std::string inserted = saved.substr(head, saved.size() - head - tail);
  for (const std::string& word : words)
    if (inserted.find(word) == std::string::npos) return "the scenario's \"" + word + "\" is not read";
  return "";
}

// wvText's letters without the numbers its text browser gives links and notes, and without the list
// of link targets it ends with (a link the scenario adds numbers every later one anew).
std::string WvBody(const std::string& letters) {
  std::string body;
  for (char c : letters.substr(0, letters.find("References")))
    if (c < '0' || c > '9') body += c;
  return body;
}

// The words of the final document every reader must show (letters only).
const std::vector<std::string> kReadWords = {"Zebu", "Okapi", "Quagga", "Tapir", "Ibex", "Nilgai", "Gnu", "Impala",
                                             "Eland", "Lion", "Lynx", "Llama", "Loris", "Civet", "Dingo", "Oryx"};

struct Outcome {
  std::string name, original, saved, password, readable;
};

// Every stream but the three the model writes stays byte for byte (python3-olefile's digests), and
// the summary properties read the same in the saved copy as in the original.
void ExpectStreamsAndPropertiesKept(const std::vector<Outcome>& outcomes) {
  std::vector<std::string> args;
  for (const Outcome& o : outcomes) args.insert(args.end(), {o.original, o.password, o.saved, o.password});
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/saved_docs_oracle.py", args, &out),
            0)
      << out;
  std::map<size_t, std::map<std::string, std::string>> streams;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    size_t n = 0;
    std::string kind, path, digest;
    words >> n >> kind >> path >> digest;
    if (kind == "stream") streams[n][path] = digest;
  }
  for (size_t k = 0; k < outcomes.size(); ++k) {
    SCOPED_TRACE(outcomes[k].name);
    const auto& original = streams[2 * k];
    const auto& saved = streams[2 * k + 1];
    EXPECT_FALSE(original.empty());
    for (const auto& [path, digest] : original) {
      if (path == "WordDocument" || path == "0Table" || path == "1Table" || path == "Data") continue;
      ASSERT_EQ(saved.count(path), 1u) << path;
      EXPECT_EQ(saved.at(path), digest) << path;
    }
  }
  // The summary properties as python3-olefile reads them (wvSummary itself ends in a segmentation fault
  // on every document on this system); the property streams are among those compared byte for byte.
  std::vector<std::string> files;
  for (const Outcome& o : outcomes) files.insert(files.end(), {o.original, o.saved});
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/doc/tests/doc_props_oracle.py", files, &out),
            0);
  std::istringstream properties(out);
  std::vector<std::string> read;
  for (std::string line; std::getline(properties, line);) read.push_back(line.substr(line.find('\t')));
  ASSERT_EQ(read.size(), files.size()) << out;
  for (size_t k = 0; k < outcomes.size(); ++k) {
    EXPECT_NE(read[2 * k], "\tfailed") << outcomes[k].name;
    EXPECT_EQ(read[2 * k + 1], read[2 * k]) << outcomes[k].name;
  }
}

// The paragraphs of a story joined into one text without spaces (a cell read as a paragraph of its own
// or as part of a longer one is the same text).
std::string Joined(const std::vector<std::string>& paragraphs, bool quoted) {
  std::string text;
  for (const std::string& p : paragraphs)
    for (char c : quoted ? Unquoted(p) : p)
      if (c != ' ') text += c;
  return text;
}

// LibreOffice (the word digest, one conversion of every file): the saved main story is the scenario's
// text, as the reopened model displays it (compared as one text: the scenario's cells and paragraphs
// are displayed by the model and read by LibreOffice in different units), then the original's
// paragraphs as LibreOffice reads them in the original, tables and all; every other story reads as in
// the original.
void ExpectLibreOfficeReadsTheScenario(const std::vector<Outcome>& outcomes) {
  std::vector<std::string> files;
  for (const Outcome& o : outcomes) files.insert(files.end(), {o.original, o.readable});
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_word_digest.py", files,
                                            &out),
            0);
  std::vector<DocumentDigest> digests = SplitDigest(out);
  ASSERT_EQ(digests.size(), files.size());
  for (size_t k = 0; k < outcomes.size(); ++k) {
    SCOPED_TRACE(outcomes[k].name);
    DocumentDigest& original = digests[2 * k];
    DocumentDigest& saved = digests[2 * k + 1];
    ASSERT_TRUE(original.converted && saved.converted) << original.reason << saved.reason;
    Document before(outcomes[k].original, ""), after(outcomes[k].readable, "");
    ASSERT_EQ(before.Open(), NO_ERROR);
    ASSERT_EQ(after.Open(), NO_ERROR);
    std::string problem;
    const std::string ours = Joined(DisplayedParagraphs(&after.model, kDomainMain, &problem), false);
    const std::string kept = Joined(DisplayedParagraphs(&before.model, kDomainMain, &problem), false);
    ASSERT_EQ(problem, "");
    ASSERT_GE(ours.size(), kept.size());
    const std::string scenario = ours.substr(0, ours.size() - kept.size());
    const std::vector<std::string>& paragraphs = saved.stories["main"];
    const std::vector<std::string>& theirsKept = original.stories["main"];
    ASSERT_GE(paragraphs.size(), theirsKept.size());
    const auto scenarioEnd = paragraphs.end() - static_cast<long>(theirsKept.size());
    EXPECT_EQ(Joined(std::vector<std::string>(paragraphs.begin(), scenarioEnd), true), scenario);
    EXPECT_EQ(std::vector<std::string>(scenarioEnd, paragraphs.end()), theirsKept);
    for (const char* story : {"footnotes", "endnotes", "comments", "textboxes"})
      EXPECT_EQ(saved.stories[story], original.stories[story]) << story;
    EXPECT_EQ(saved.commentInitials, original.commentInitials);
  }
}

// antiword and wvText on every original and saved copy of the group (the encrypted ones decrypted
// first, which is the check that they decrypt with their passwords), the streams and properties, and
// LibreOffice for a group of plain copies.
void ExpectReadersReadTheScenario(const std::string& copies, std::vector<Outcome> outcomes) {
  if (outcomes.empty()) return;
  const bool encrypted = !outcomes.front().password.empty();
  std::vector<std::string> args{"read", officina::test::kOracleOutputFolder};
  for (const Outcome& o : outcomes) args.insert(args.end(), {o.original, o.password, o.saved, o.password});
  const std::string peers = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/doc/tests/round_trip_peers.py", args);
  ASSERT_NE(peers, "");
  std::map<std::pair<size_t, std::string>, std::string> readings;
  {
    std::ifstream in(peers + "/peers.txt");
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> fields = TabFields(line);
      if (fields.size() == 3) readings[{std::stoul(fields[0]), fields[1]}] = fields[2];
    }
  }
  for (size_t k = 0; k < outcomes.size(); ++k) {
    Outcome& o = outcomes[k];
    SCOPED_TRACE(o.name);
    for (const char* reader : {"antiword", "wv"}) {
      const std::string original = readings[{2 * k, reader}], saved = readings[{2 * k + 1, reader}];
      if (original.compare(0, 5, "text ") != 0) {
        // antiword stops at notes.doc's notes; the round trip test lists such originals too.
        std::printf("%s: %s cannot read the original (%s)\n", o.name.c_str(), reader, original.c_str());
        continue;
      }
      ASSERT_EQ(saved.compare(0, 5, "text "), 0) << reader << ": " << saved;
      const bool wv = std::string(reader) == "wv";
      EXPECT_EQ(InsertionDifference(wv ? WvBody(original.substr(5)) : original.substr(5),
                                    wv ? WvBody(saved.substr(5)) : saved.substr(5), kReadWords),
                "")
          << reader;
    }
    o.readable = o.saved;
    if (!o.password.empty()) {
      // The decryption, kept beside the copies under a stable name for LibreOffice.
      std::vector<uint8_t> bytes;
      o.readable = copies + "/decrypted_" + FlatName(o.name);
      ASSERT_TRUE(officina::test::ReadFileBytes(peers + "/" + std::to_string(2 * k + 1) + ".doc", &bytes))
          << "the saved copy does not decrypt with its password";
      ASSERT_TRUE(officina::test::WriteFileBytes(o.readable, bytes));
      o.original = copies + "/decrypted_original_" + FlatName(o.name);
      ASSERT_TRUE(officina::test::ReadFileBytes(peers + "/" + std::to_string(2 * k) + ".doc", &bytes));
      ASSERT_TRUE(officina::test::WriteFileBytes(o.original, bytes));
    }
  }
  ExpectStreamsAndPropertiesKept(outcomes);
  if (!encrypted && officina::test::LibreOfficeAvailable()) ExpectLibreOfficeReadsTheScenario(outcomes);
}

TEST(WordModelAcceptance, TheScenarioUndoesRedoesSavesAndReadsBack) {
  const std::string copies = CopiesFolder();
  std::vector<Outcome> outcomes;
  for (const Subject& subject : kSubjects) {
    SCOPED_TRACE(subject.name);
    const std::string source =
        subject.corpus ? officina::test::CorpusDir() + "/" + subject.name : Fixture(subject.name);
    if (subject.corpus && officina::test::CorpusDir().empty()) {
      std::printf("%s: the shared corpus is absent\n", subject.name);
      continue;
    }
    const std::string folder = officina::test::MakeTempDir();
    const std::string path = folder + "/" + FlatName(subject.name);
    ASSERT_TRUE(officina::test::WriteFileBytes(path, doc_test::FileBytes(source)));
    Document doc(path, subject.password);
    ASSERT_EQ(doc.Open(), NO_ERROR);
    const Played played = Play(doc.model, folder);
    ASSERT_EQ(played.failure, "");
    // Undone change by change, the digest after each step that is no typing comes back (typing runs on
    // in one change until another change ends it); everything undone, the opening digest; redone, the
    // same digests in turn and the final one.
    const size_t last = played.digests.size() - 1;
    const auto boundary = [](size_t k) { return k == 0 || !Scenario()[k - 1].typed; };
    for (size_t k = last; k-- > 0;) {
      if (!boundary(k)) continue;
      while (ChangeNumber(doc.model) > played.changes[k]) ASSERT_EQ(doc.model.Undo(), NO_ERROR) << k;
      EXPECT_EQ(FirstDifference(ModelDigest(doc.model), played.digests[k]), "") << "undone to after step " << k;
    }
    EXPECT_EQ(ChangeNumber(doc.model), played.changes[0]);
    for (size_t k = 1; k <= last; ++k) {
      if (!boundary(k)) continue;
      while (ChangeNumber(doc.model) < played.changes[k]) ASSERT_EQ(doc.model.Redo(), NO_ERROR) << k;
      EXPECT_EQ(FirstDifference(ModelDigest(doc.model), played.digests[k]), "")
          << "redone to after " << Scenario()[k - 1].name;
    }
    // Saved as a copy, then in place; each reopens with the final digest.
    Outcome outcome{subject.name, source, copies + "/" + FlatName(subject.name), subject.password, ""};
    ::unlink(outcome.saved.c_str());
    VFile target;
    ASSERT_EQ(target.Init(outcome.saved.c_str()), NO_ERROR);
    ASSERT_EQ(doc.model.CopyFileAs(&target), NO_ERROR);
    ASSERT_EQ(doc.model.SaveFile(), NO_ERROR);
    for (const std::string& saved : {outcome.saved, path}) {
      Document reopened(saved, subject.password);
      ASSERT_EQ(reopened.Open(), NO_ERROR) << saved;
      EXPECT_EQ(FirstDifference(ModelDigest(reopened.model), played.digests.back()), "") << saved;
    }
    outcomes.push_back(outcome);
  }

  // The readers take the plain copies in one run each, whose answers are kept while the copies stay the
  // same, and the encrypted ones (a fresh salt every save) in another; LibreOffice reads the plain ones.
  std::vector<Outcome> plain, encrypted;
  for (const Outcome& o : outcomes) (o.password.empty() ? plain : encrypted).push_back(o);
  ExpectReadersReadTheScenario(copies, plain);
  ExpectReadersReadTheScenario(copies, encrypted);
}

// Where a killed worker dies: in the middle of the step after the last it reported, or in a save or a
// suspend started after it.
enum class Kill { kInStep, kInSave, kInSuspend };

// The worker's k-th change is the scenario's k-th step; the one it is killed in arms a timer of delay
// microseconds first.
WorkerChange ScenarioSteps(const std::string& folder, Kill kill, unsigned delay) {
  return [folder, kill, delay](DWordModelBase* model, uint32_t k, bool end) -> BrmResult {
    Hands hands(model, folder);
    if (end) return k <= Scenario().size() ? Scenario()[k - 1].run(hands) : generalErrInvalidParameter;
    KillAfterMicroseconds(delay);
    if (kill == Kill::kInStep) return Scenario()[k - 1].run(hands);
    if (kill == Kill::kInSuspend) return model->SuspendFile(nullptr);
    for (int save = 0; save < 100; ++save) model->SaveFile();
    return NO_ERROR;
  };
}

TEST(WordModelAcceptance, AKilledScenarioLosesNoReportedStepAndTheFileIsOldOrNew) {
  const std::string fixture = Fixture("notes.doc");
  Played played;
  {
    const std::string folder = officina::test::MakeTempDir();
    ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/doc.doc", doc_test::FileBytes(fixture)));
    Document reference(folder + "/doc.doc", "");
    ASSERT_EQ(reference.Open(), NO_ERROR);
    played = Play(reference.model, folder);
    ASSERT_EQ(played.failure, "");
  }
  const unsigned steps = static_cast<unsigned>(Scenario().size());
  std::mt19937 seeded(78);
  const std::pair<Kill, const char*> rounds[] = {{Kill::kInStep, "in a step"},
                                                 {Kill::kInStep, "in a step"},
                                                 {Kill::kInSave, "in a save"},
                                                 {Kill::kInSuspend, "in a suspend"}};
  for (const auto& [kill, where] : rounds) {
    const unsigned reportedSteps = 1 + seeded() % (steps - 1);
    const unsigned delay = kill == Kill::kInStep ? seeded() % 2000 : seeded() % 20000;
    SCOPED_TRACE(std::string(where) + " after step " + std::to_string(reportedSteps) + ", " + std::to_string(delay) +
                 " us");
    const std::string folder = officina::test::MakeTempDir(), work = officina::test::MakeTempDir();
    const std::string path = folder + "/doc.doc";
    const std::vector<uint8_t> original = doc_test::FileBytes(fixture);
    ASSERT_TRUE(officina::test::WriteFileBytes(path, original));
    const KilledRun run = RunKilledWorker([] { return std::unique_ptr<DWordModelBase>(new DWordModel()); }, path, work,
                                          reportedSteps, ScenarioSteps(folder, kill, delay), false);
    ASSERT_TRUE(run.killed) << "the worker ended with " << run.status;
    ASSERT_EQ(run.reported, reportedSteps);
    // The file is the original, or a whole save of the reported steps.
    const std::vector<uint8_t> bytes = doc_test::FileBytes(path);
    if (bytes != original) {
      const std::string copy = officina::test::MakeTempDir() + "/saved.doc";
      ASSERT_TRUE(officina::test::WriteFileBytes(copy, bytes));
      Document saved(copy, "");
      ASSERT_EQ(saved.Open(), NO_ERROR);
      EXPECT_EQ(FirstDifference(ModelDigest(saved.model), played.digests[reportedSteps]), "");
    }
    // Recovered: every reported step, and in a step's kill perhaps that step too.
    Document recovered(path, "", work);
    bool fresh = false, needsSave = false;
    ASSERT_EQ(recovered.model.UnsuspendFile(&recovered.file, &recovered.extender, run.signature, nullptr,
                                            LTN_RECOVERY_RECOVER_EDITS, nullptr, &fresh, &needsSave),
              NO_ERROR);
    const std::string digest = ModelDigest(recovered.model);
    const bool reached = FirstDifference(digest, played.digests[reportedSteps]).empty();
    const bool oneMore = kill == Kill::kInStep && FirstDifference(digest, played.digests[reportedSteps + 1]).empty();
    EXPECT_TRUE(reached || oneMore) << FirstDifference(digest, played.digests[reportedSteps]);
    EXPECT_EQ(recovered.model.VerifyData(), NO_ERROR);
    // Saved, the recovered document reopens as it was.
    ASSERT_EQ(recovered.model.SaveFile(), NO_ERROR);
    Document reopened(path, "");
    ASSERT_EQ(reopened.Open(), NO_ERROR);
    EXPECT_EQ(FirstDifference(ModelDigest(reopened.model), digest), "");
  }
}

}  // namespace word_model_acceptance_test
}  // namespace lettrino::test
