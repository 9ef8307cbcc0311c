// Paste of rich text: the file's tokens build the current character and paragraph format; text is
// gathered up to the next paragraph-defaults word (each of the copy's groups starts with one) and
// then inserted in one edit. Inserted runs of equal format are formatted together: a run joins the
// one before it when it carries the same format. The formats are applied once all text is in (the
// change log's undo cannot take text inserted after a format edit of the same linked change). Every
// group restates its whole format, so a pasted run takes all of it, not only what differs from the
// text around it.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/interchange/DRTFParser.h"
#include "lettrino-engine/interchange/TextDocumentDecoder.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace rich_text_paste {

// Larger files show the paste's progress, which the user may cancel.
constexpr uint32_t kProgressAbove = 10000;
constexpr unsigned kTokensPerReport = 100;
constexpr uint32_t kWhite = 0xFFFFFF;

const unsigned kCharAttributes[] = {DCharFormat::kBold,        DCharFormat::kItalic,      DCharFormat::kUnderline,
                                    DCharFormat::kSize,        DCharFormat::kSuperscript, DCharFormat::kSubscript,
                                    DCharFormat::kAllCaps,     DCharFormat::kSmallCaps,   DCharFormat::kStrike,
                                    DCharFormat::kDoubleStrike, DCharFormat::kColour,     DCharFormat::kBackground,
                                    DCharFormat::kFontName};
const unsigned kParaAttributes[] = {DParaFormat::kAlignment,   DParaFormat::kLeftIndent,  DParaFormat::kRightIndent,
                                    DParaFormat::kFirstLineIndent, DParaFormat::kSpaceBefore, DParaFormat::kSpaceAfter,
                                    DParaFormat::kLineSpacing};

// The UTF-16 text of a text token's UTF-8 bytes; control characters, which the writer never leaves
// in text, become underscores and raw line ends paragraph marks.
BrmResult Utf16Of(const std::string& bytes, std::u16string* text) {
  TextDocumentDecoder decoder(LTN_FORMAT_TEXT, VString::kEncodingUTF8);
  return decoder.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, text);
}

// A format to be applied to a story range once the text is in.
template <typename Format>
struct FormattedRun {
  DSelection range{0, 0};
  std::unique_ptr<Format> format;
};

// Adds the run with its format, or widens the last run when it ends where this one starts and has
// the same format.
template <typename Format>
BrmResult AddRun(std::vector<FormattedRun<Format>>* runs, const DSelection& range, const Format& format) {
  bool equal = false;
  BrmResult rc = NO_ERROR;
  if (!runs->empty() && runs->back().range.end == range.start) rc = runs->back().format->IsEqual(format, &equal);
  if (rc != NO_ERROR) return rc;
  if (equal) {
    runs->back().range.end = range.end;
    return NO_ERROR;
  }
  FormattedRun<Format> run;
  run.range = range;
  run.format.reset(new (std::nothrow) Format());
  if (run.format == nullptr) return wdmErrMemoryError;
  rc = run.format->Copy(format);
  if (rc == NO_ERROR) runs->push_back(std::move(run));
  return rc;
}

}  // namespace rich_text_paste

using namespace rich_text_paste;

// The state of one rich-text paste.
class RichTextPaste {
 public:
  RichTextPaste(DWordModelBase* model, DomainType story, uint32_t storyStart, DSelection target)
      : model(model), story(story), storyStart(storyStart), target(target), remembered(target) {}

  BrmResult Run(VFile* file, bool* cancelled, bool* changed);
  DSelection Caret() const { return DSelection{target.start, target.start}; }

 private:
  BrmResult Take(const DRTFParser::Token& token);
  BrmResult InsertText();
  BrmResult ApplyFormats();
  BrmResult FormatChars(DCharFormat* format, const DSelection& range);
  BrmResult FormatParas(DParaFormat* format, const DSelection& range);
  void ResetCharacter() { current.Copy(defaults); }
  DSelection Document(const DSelection& range) const {
    return DSelection{range.start + storyStart, range.end + storyStart};
  }

  DWordModelBase* model;
  DomainType story;
  uint32_t storyStart;
  DSelection target;      // where the next text goes
  DSelection remembered;  // the selected range the first text replaces
  bool replaced = false;
  bool inserted = false;
  bool paragraphEnded = false;
  std::u16string text;
  DRTFParser parser;
  DCharFormat defaults;
  DCharFormat current;
  DParaFormat paragraph;
  std::vector<FormattedRun<DCharFormat>> charRuns;
  std::vector<FormattedRun<DParaFormat>> paraRuns;
};

BrmResult RichTextPaste::Run(VFile* file, bool* cancelled, bool* changed) {
  *cancelled = *changed = false;
  defaults.Clear();
  defaults.size = 24;
  BrmResult rc = defaults.fontName.Copy("Times New Roman", VString::kEncodingWindows1252);
  ResetCharacter();
  paragraph.Clear();
  paragraph.SetLineSpacing(240, false, false);
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = parser.Init(file);
  if (rc == NO_ERROR) rc = file->GetFileSize(&size);
  IPlatformExtender* extender = model->GetPlatformExtender();
  const bool progress = extender != nullptr && size > kProgressAbove;
  if (extender != nullptr) extender->PasteProgressStart(progress);
  DRTFParser::Token token;
  unsigned percent = 0;
  for (unsigned count = 1; rc == NO_ERROR; ++count) {
    rc = parser.GetNextToken(&token, &percent);
    if (rc == vfileErrEOF) {
      rc = InsertText();
      if (rc == NO_ERROR) rc = ApplyFormats();
      break;
    }
    if (rc == NO_ERROR) rc = Take(token);
    if (rc == NO_ERROR && progress && count % kTokensPerReport == 0) {
      extender->PasteProgressDialogUpdate(percent, cancelled);
      if (*cancelled) break;
    }
  }
  if (extender != nullptr) extender->PasteProgressEnd();
  if (rc == NO_ERROR && !*cancelled && !inserted && !remembered.IsInsertionPoint()) {
    // Nothing came to replace the selected range: it goes.
    DSelection document = Document(remembered);
    rc = model->EditText(&document, &remembered, nullptr, model->GetDataChangeMessage(), 0);
    target = DSelection{remembered.start, remembered.start};
    inserted = true;
  }
  *changed = inserted;
  return rc;
}

BrmResult RichTextPaste::Take(const DRTFParser::Token& token) {
  const bool on = !token.hasNumber || token.number != 0;
  const int32_t value = token.hasNumber ? token.number : 0;
  uint32_t colour = 0;
  std::string name;
  std::u16string more;
  BrmResult rc = NO_ERROR;
  switch (token.kind) {
    case DRTFParser::kText:
      rc = Utf16Of(token.text, &more);
      text += more;
      break;
    case DRTFParser::kPar: text.push_back(u'\r'), paragraphEnded = true; break;
    case DRTFParser::kTab: text.push_back(u'\t'); break;
    case DRTFParser::kBackslash: text.push_back(u'\\'); break;
    case DRTFParser::kLine: text.push_back(u'\x0B'); break;
    case DRTFParser::kPage: text.push_back(u'\x0C'); break;
    case DRTFParser::kStartBrace: text.push_back(u'{'); break;
    case DRTFParser::kEndBrace: text.push_back(u'}'); break;
    case DRTFParser::kPlain: ResetCharacter(); break;
    case DRTFParser::kBold: current.bold = on; break;
    case DRTFParser::kItalic: current.italic = on; break;
    case DRTFParser::kCaps: current.allCaps = on; break;
    case DRTFParser::kSmallCaps: current.smallCaps = on; break;
    case DRTFParser::kStrike: current.strike = on; break;
    case DRTFParser::kDoubleStrike: current.doubleStrike = on; break;
    case DRTFParser::kUnderline: current.underline = token.hasNumber ? uint8_t(token.number & 0xFF) : 1; break;
    case DRTFParser::kFontSize: current.size = token.hasNumber && token.number > 0 ? uint32_t(token.number) : 24; break;
    case DRTFParser::kFont:
      if (token.hasNumber && parser.GetFontName(token.number, &name))
        rc = current.fontName.SetString(name.c_str(), static_cast<unsigned>(name.size()), VString::kEncodingWindows1252);
      break;
    case DRTFParser::kDown: current.verticalPosition = 2; break;
    case DRTFParser::kUp: current.verticalPosition = 1; break;
    case DRTFParser::kNoSuperSub: current.verticalPosition = 0; break;
    case DRTFParser::kColour:
      current.colour = token.hasNumber && parser.GetRGBColor(token.number, &colour) && colour != DRTFParser::kAutomatic
                           ? colour : 0;
      break;
    case DRTFParser::kBackground:
      current.SetSimpleTextBackground(
          token.hasNumber && parser.GetRGBColor(token.number, &colour) && colour != DRTFParser::kAutomatic ? colour
                                                                                                          : kWhite);
      break;
    case DRTFParser::kParagraphDefaults:
      rc = InsertText();
      paragraph.Clear();
      paragraph.SetLineSpacing(240, false, false);
      paragraphEnded = false;
      break;
    case DRTFParser::kLeft: paragraph.alignment = 0; break;
    case DRTFParser::kCentred: paragraph.alignment = 1; break;
    case DRTFParser::kRight: paragraph.alignment = 2; break;
    case DRTFParser::kJustified: paragraph.alignment = 3; break;
    case DRTFParser::kLeftIndent: paragraph.leftIndent = value; break;
    case DRTFParser::kRightIndent: paragraph.rightIndent = value; break;
    case DRTFParser::kFirstIndent: paragraph.firstLineIndent = value; break;
    case DRTFParser::kSpaceBefore: paragraph.spaceBefore = value; break;
    case DRTFParser::kSpaceAfter: paragraph.spaceAfter = value; break;
    case DRTFParser::kLineSpacing: {
      uint32_t spacing = 0;
      bool exactly = false, atLeast = false;
      paragraph.GetLineSpacing(&spacing, &exactly, &atLeast);
      paragraph.SetLineSpacing(token.hasNumber && token.number > 0 ? uint32_t(token.number) : 240, exactly, atLeast);
      break;
    }
    case DRTFParser::kSpacingMultiple: {
      uint32_t spacing = 0;
      bool exactly = false, atLeast = false;
      paragraph.GetLineSpacing(&spacing, &exactly, &atLeast);
      paragraph.SetLineSpacing(spacing, token.hasNumber && token.number == 0, false);
      break;
    }
    case DRTFParser::kFontTable: {
      rc = parser.ParseFontTable();
      if (rc == NO_ERROR && parser.GetFontName(0, &name))
        rc = defaults.fontName.SetString(name.c_str(), static_cast<unsigned>(name.size()), VString::kEncodingWindows1252);
      if (rc == NO_ERROR) ResetCharacter();
      break;
    }
    case DRTFParser::kColourTable: rc = parser.ParseColorTable(); break;
    default: break;
  }
  return rc;
}

// The gathered text replaces the remembered range the first time, else goes in at the target; its
// run keeps its formats for later.
BrmResult RichTextPaste::InsertText() {
  if (text.empty()) return NO_ERROR;
  DSelection range = !replaced ? remembered : target;
  replaced = true;
  VString string;
  BrmResult rc = string.SetString(reinterpret_cast<const unsigned short*>(text.data()),
                                  static_cast<unsigned>(text.size()), VString::kEncodingUTF16LE);
  DSelection document = Document(range);
  if (rc == NO_ERROR) rc = model->EditText(&document, &range, &string, model->GetDataChangeMessage(), 0);
  if (rc != NO_ERROR) return rc;
  inserted = true;
  const DSelection run{range.start, range.start + static_cast<uint32_t>(text.size())};
  text.clear();
  target = DSelection{run.end, run.end};
  rc = AddRun(&charRuns, run, current);
  if (rc == NO_ERROR && paragraphEnded) rc = AddRun(&paraRuns, run, paragraph);
  return rc;
}

BrmResult RichTextPaste::ApplyFormats() {
  BrmResult rc = NO_ERROR;
  for (size_t i = 0; rc == NO_ERROR && i < charRuns.size(); ++i) rc = FormatChars(charRuns[i].format.get(), charRuns[i].range);
  for (size_t i = 0; rc == NO_ERROR && i < paraRuns.size(); ++i) rc = FormatParas(paraRuns[i].format.get(), paraRuns[i].range);
  return rc;
}

// Every attribute of the run is set, with three exceptions that keep what readers show: of strike and
// double strike, and of small and all capitals, an attribute that is off is left alone while its
// partner is on (other programs read the two as one setting, and a later "off" would undo the "on");
// the automatic colour is left alone (written, it would read as black).
BrmResult RichTextPaste::FormatChars(DCharFormat* format, const DSelection& range) {
  if (range.IsInsertionPoint()) return NO_ERROR;
  for (unsigned attribute : kCharAttributes) format->SetAttributeChange(attribute, true);
  if (format->strike && !format->doubleStrike) format->SetAttributeChange(DCharFormat::kDoubleStrike, false);
  if (format->doubleStrike && !format->strike) format->SetAttributeChange(DCharFormat::kStrike, false);
  if (format->smallCaps && !format->allCaps) format->SetAttributeChange(DCharFormat::kAllCaps, false);
  if (format->allCaps && !format->smallCaps) format->SetAttributeChange(DCharFormat::kSmallCaps, false);
  if (format->colour == 0) format->SetAttributeChange(DCharFormat::kColour, false);
  const DSelection document = Document(range);
  return model->SetCharacterFormatSingleSelection(format, &document);
}

BrmResult RichTextPaste::FormatParas(DParaFormat* format, const DSelection& range) {
  if (range.IsInsertionPoint()) return NO_ERROR;
  for (unsigned attribute : kParaAttributes) format->SetAttributeChange(attribute, true);
  const DSelection document = Document(range);
  model->SetRedrawRangeUpParagraphExtension(true);
  return model->SetParagraphFormatSingleSelection(format, &document, false, false);
}

BrmResult DWordModelBase::PasteRTF(VFile* file) {
  if (file == nullptr || selectionManager == nullptr || selectionManager->GetCount() == 0)
    return generalErrInvalidParameter;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  DSelection target = PasteTarget();
  BrmResult rc = ConditionallyEndLinkedChange();
  if (rc == NO_ERROR) rc = StartLinkedChange(kChangeText, true);
  if (rc == NO_ERROR) rc = PrepareForPaste();
  if (rc != NO_ERROR) return rc;
  auto paste = std::make_unique<RichTextPaste>(this, story, domainManager->StoryStart(story), target);
  bool cancelled = false, changed = false;
  rc = paste->Run(file, &cancelled, &changed);
  const DSelection caret = paste->Caret();
  if (rc == NO_ERROR && changed && !cancelled) rc = SetSelectionInternal(1, &caret, false);
  BrmResult broadcast = NO_ERROR;
  if (rc == NO_ERROR && changed) {
    dataChangeMessage->SetKind(kChangeText);
    broadcast = BroadcastDataChange();
  }
  const BrmResult ended = ConditionallyEndLinkedChange();
  if (cancelled && changed) return Undo();
  if (rc != NO_ERROR) return rc;
  return ended != NO_ERROR ? ended : broadcast;
}

}  // namespace lettrino
