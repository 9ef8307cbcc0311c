#include "lettrino-engine/interchange/DTextLiason.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/action/FileRecognition.h"
#include "lettrino-engine/doc/DWordFileCreator.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "lettrino-engine/model/DisplayedPieces.h"
#include "lettrino-engine/model/FileBytesCopy.h"
#include "lettrino-engine/model/IModel.h"
#include "package/filereplace/FileReplace.h"
#include "package/workfile/WorkingFileId.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace text_liaison {

// Main text is read in pieces of this many characters.
constexpr unsigned kPiece = 512;
constexpr char16_t kParagraphMark = 13;
constexpr char16_t kCellMark = 7;

// Paragraph, cell, line, page and column marks end a line; other control characters (note
// references, picture and field marks) are not text and are left out; tabs stay.
enum class Kind { kText, kLineEnd, kNone };
Kind KindOf(char16_t c) {
  switch (c) {
    case 0x0009: return Kind::kText;
    case kCellMark:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case kParagraphMark:
    case 0x000E:
    case 0x2029:
      return Kind::kLineEnd;
    default:
      return c < 0x0020 ? Kind::kNone : Kind::kText;
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Turns pieces of the main text into the bytes of one text format.
class TextWriter {
 public:
  TextWriter(ltn_file_format_type format, LineEndingType ending, VString::EncodeType narrow)
      : format(format), ending(ending), narrow(narrow) {}

  std::vector<uint8_t> ByteOrderMark() const {
    switch (format) {
      case LTN_FORMAT_TEXT_UTF8_BOM: return {0xEF, 0xBB, 0xBF};
      case LTN_FORMAT_TEXT_UTF16_LE: return {0xFF, 0xFE};
      case LTN_FORMAT_TEXT_UTF16_BE: return {0xFE, 0xFF};
      default: return {};
    }
  }

  // The bytes of a piece, line ends as the line ending asked for. A high surrogate that ends a
  // piece is held back and joins the next one, so that no pair is split between two conversions;
  // the last call (last set) writes whatever is held.
  BrmResult Bytes(const std::u16string& piece, bool last, std::vector<uint8_t>* out) {
    std::u16string units = held + piece;
    held.clear();
    if (!last && !units.empty() && IsHighSurrogate(units.back())) {
      held.push_back(units.back());
      units.pop_back();
    }
    std::u16string text;
    for (char16_t c : units) {
      const Kind kind = KindOf(c);
      if (kind == Kind::kText) text.push_back(c);
      if (kind != Kind::kLineEnd) continue;
      if (ending == kLineEndingCr || ending == kLineEndingCrLf) text.push_back(u'\r');
      if (ending == kLineEndingLf || ending == kLineEndingCrLf) text.push_back(u'\n');
    }
    out->clear();
    if (format == LTN_FORMAT_TEXT_UTF16_LE || format == LTN_FORMAT_TEXT_UTF16_BE) {
      const bool little = format == LTN_FORMAT_TEXT_UTF16_LE;
      for (char16_t c : text) {
        out->push_back(static_cast<uint8_t>(little ? c & 0xFF : c >> 8));
        out->push_back(static_cast<uint8_t>(little ? c >> 8 : c & 0xFF));
      }
      return NO_ERROR;
    }
    if (text.empty()) return NO_ERROR;
    const VString::EncodeType encoding =
        format == LTN_FORMAT_TEXT_UTF8_BOM ? VString::kEncodingUTF8 : narrow;
    BrmResult rc = Encode(text, encoding, out);
    if (rc != vstringErrInvalidMBSequence) return rc;
    // A character the encoding cannot hold becomes a question mark; the others are kept.
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
      const size_t length = IsHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
      std::vector<uint8_t> one;
      rc = Encode(text.substr(i, length), encoding, &one);
      if (rc == vstringErrInvalidMBSequence) one.assign(1, '?');
      else if (rc != NO_ERROR) return rc;
      out->insert(out->end(), one.begin(), one.end());
      i += length - 1;
    }
    return NO_ERROR;
  }

 private:
  static BrmResult Encode(const std::u16string& text, VString::EncodeType encoding, std::vector<uint8_t>* out) {
    VString string;
    BrmResult rc = string.SetString(reinterpret_cast<const unsigned short*>(text.data()),
                                    static_cast<unsigned>(text.size()), VString::kEncodingUTF16LE);
    if (rc == NO_ERROR) rc = string.Convert(encoding);
    if (rc != NO_ERROR) return rc;
    const char* bytes = string.GetNarrowStringPointer();
    out->clear();
    if (bytes != nullptr) out->assign(bytes, bytes + string.GetNumBytes());
    return NO_ERROR;
  }

  ltn_file_format_type format;
  LineEndingType ending;
  VString::EncodeType narrow;
  std::u16string held;
};

BrmResult WriteAll(VFile* file, const std::vector<uint8_t>& bytes) {
  return WriteExactly(file, static_cast<unsigned>(bytes.size()), bytes.data());
}

constexpr const char* kWordDocumentSuffix = "Txt.brm";

std::string WordDocumentName(uint32_t id) { return std::to_string(id) + kWordDocumentSuffix; }

}  // namespace text_liaison

using text_liaison::WordDocumentName;

// The working document of id: the name the liaison keeps and the file object naming it.
BrmResult DTextLiason::BindWorkingDocument(VFile* file, uint32_t id) {
  IPlatformExtender* extender = manager.GetExtender();
  if (extender == nullptr) return generalErrInvalidParameter;
  wordName = WordDocumentName(id);
  return extender->InitWorkingFile(file, wordName.c_str());
}

BrmResult DTextLiason::TextToWord(VFile* file, ltn_file_format_type format, LineEndingType, VFile** wordFile) {
  IPlatformExtender* extender = manager.GetExtender();
  if (file == nullptr || wordFile == nullptr || extender == nullptr) return generalErrInvalidParameter;
  *wordFile = nullptr;
  std::unique_ptr<VFile> word(new (std::nothrow) VFile());
  if (word == nullptr) return generalErrMemoryError;
  // A name no working file has, reserved by the draw; it goes again when the conversion fails.
  char idText[kWorkingFileIdTextSize];
  uint32_t id = 0;
  BrmResult rc = DrawWorkingFileId(extender, text_liaison::kWordDocumentSuffix, idText, &id);
  if (rc != NO_ERROR) return rc;
  rc = BindWorkingDocument(word.get(), id);
  if (rc == NO_ERROR) rc = file->Open(VFile::kReadOnly);
  if (rc == NO_ERROR) {
    DWordFileCreator creator(extender);
    rc = creator.CreateFile(word.get(), file, format, extender->GetDefaultNarrowEncodingTypeForTextFile());
    file->Close();
  }
  if (rc == NO_ERROR) rc = RepointTextFile(file);
  if (rc != NO_ERROR) {
    ReleaseWorkingFileId(extender, text_liaison::kWordDocumentSuffix, idText);
    return rc;
  }
  textMode = true;
  *wordFile = word.release();
  return NO_ERROR;
}

BrmResult DTextLiason::FindSuspendedWordFile(VFile* file, const ltn_file_signature& signature, VFile* wordFile) {
  if (file == nullptr || wordFile == nullptr) return generalErrInvalidParameter;
  BrmResult rc = BindWorkingDocument(wordFile, signature.id);
  if (rc == NO_ERROR) rc = RepointTextFile(file);
  if (rc == NO_ERROR) textMode = true;
  return rc;
}

BrmResult DTextLiason::ReopenFile(VFile* file) {
  IModel* model = manager.GetModel();
  IPlatformExtender* extender = manager.GetExtender();
  if (file == nullptr || model == nullptr || extender == nullptr) return generalErrInvalidParameter;
  ltn_file_signature signature{};
  BrmResult rc = model->GetFileSignature(&signature);
  if (rc != NO_ERROR) return rc;
  const std::string renamed = WordDocumentName(signature.id);
  if (renamed != wordName) rc = extender->RenameWorkingFile(wordName.c_str(), renamed.c_str());
  if (rc == NO_ERROR) rc = BindWorkingDocument(file, signature.id);
  return rc == NO_ERROR ? model->Repoint(file) : rc;
}


BrmResult DTextLiason::RepointTextFile(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  textFile.Close();
  return textFile.Init(file);
}

BrmResult DTextLiason::WordToText(ltn_file_format_type format, LineEndingType ending) {
  if (textMode) {
    // The text file keeps the format and line ending it has on disk.
    ltn_file_format_type found = LTN_FORMAT_NOT_RECOGNIZED;
    LineEndingType foundEnding = static_cast<LineEndingType>(0);
    const BrmResult recognised = RecognizeFile(&textFile, &found, &foundEnding);
    if (recognised != NO_ERROR) return recognised;
    format = found;
    ending = foundEnding;
  }
  return WordToText(&textFile, format, ending);
}

BrmResult DTextLiason::WordToText(VFile* target, ltn_file_format_type format, LineEndingType ending) {
  IModel* model = manager.GetModel();
  IPlatformExtender* extender = manager.GetExtender();
  if (target == nullptr || model == nullptr || extender == nullptr) return generalErrInvalidParameter;
  if (format == LTN_FORMAT_NOT_RECOGNIZED) format = extender->GetDefaultTextFormat();
  if (static_cast<uint32_t>(ending) == 0) ending = extender->GetDefaultLineEnding();
  unsigned start = 0, end = 0;
  BrmResult rc = model->GetDomainRange(kDomainMain, &start, &end);
  std::string path;
  if (rc == NO_ERROR) rc = file_replace_path_of(target, &path);
  if (rc != NO_ERROR) return rc;
  DFileReplacement replacement;
  rc = replacement.Begin(path.c_str());
  if (rc != NO_ERROR) return rc;
  VFile* out = replacement.GetFile();
  text_liaison::TextWriter writer(format, ending, extender->GetDefaultNarrowEncodingTypeForTextFile());
  rc = text_liaison::WriteAll(out, writer.ByteOrderMark());
  std::vector<uint8_t> bytes;
  const auto write = [&](unsigned position, std::u16string* piece) {
    // A table row's end mark closes the line of its last cell already: it writes nothing.
    for (size_t i = piece->size(); i-- > 0;) {
      unsigned rowStart = 0, rowEnd = 0;
      const unsigned cp = position + static_cast<unsigned>(i);
      if ((*piece)[i] == text_liaison::kCellMark &&
          model->GetRowFormat(kDomainMain, cp, 1, &rowStart, &rowEnd, nullptr) == NO_ERROR && rowEnd == cp + 1)
        piece->erase(i, 1);
    }
    BrmResult written = writer.Bytes(*piece, false, &bytes);
    return written != NO_ERROR ? written : text_liaison::WriteAll(out, bytes);
  };
  if (rc == NO_ERROR) rc = ForEachDisplayedPiece(model, kDomainMain, DSelection{start, end}, text_liaison::kPiece, write);
  // A surrogate still held back ends the text: written as it is.
  if (rc == NO_ERROR) rc = writer.Bytes(u"", true, &bytes);
  if (rc == NO_ERROR) rc = text_liaison::WriteAll(out, bytes);
  if (rc == NO_ERROR) rc = file_replace_injected(kReplaceStepWrite);
  return rc == NO_ERROR ? replacement.Commit() : rc;
}

}  // namespace lettrino
