/*
 * Decides which document format a file holds by trying tests from the specific to the general, and
 * for text, except UTF-16 found without a mark, also reports the first line ending. RecognizeFile
 * opens the file if needed, then tries compound files, the zipped package, signatures in a leading
 * sample, Unicode text and at last plain text, going on only while no format is set. The sample
 * tests look at bytes already in memory, while the text tests move the file position and put it
 * back when they run through. A name ending in .txt skips the sample tests and loosens the
 * plain-text test.
 */
#include "lettrino-engine/action/FileRecognition.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lettrino-engine/doc/DocStreamCopy.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "package/crypto/DXMLEncryption.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lettrino {

namespace file_recognition {

constexpr uint16_t kWord97Ident = 0xA5EC;
constexpr uint16_t kWord95Ident = 0xA5DC;

bool StartsWith(const unsigned char* sample, size_t n, const char* text) {
  const size_t length = std::strlen(text);
  return n >= length && std::memcmp(sample, text, length) == 0;
}

bool HoldsAt(const unsigned char* sample, size_t n, size_t at, const char* text) {
  const size_t length = std::strlen(text);
  // at <= n comes first because n - at is unsigned and would wrap for a position past the sample.
  return at <= n && n - at >= length && std::memcmp(sample + at, text, length) == 0;
}

// A read that reached the end of the file is no failure: count says what arrived.
bool ReadFailed(BrmResult rc) { return rc != NO_ERROR && rc != vfileErrEOF; }

// Keeps a file's position and puts it back when asked.
struct SavedPosition {
  // When the position cannot be read, valid stays false and Restore does nothing but report
  // success.
  explicit SavedPosition(VFile* file) : file(file) { valid = file->Tell(&position) == NO_ERROR; }
  BrmResult Restore() { return valid ? file->Seek(position) : NO_ERROR; }
  VFile* file;
  unsigned position = 0;
  bool valid = false;
};

// Reads the 16-bit unit at p in the given byte order.
uint16_t UnitAt(const unsigned char* p, bool bigEndian) {
  // The bytes 0D 00 give 0x0D00 in big-endian order and 0x000D in little-endian order.
  return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

// Scans the file from its current position for the first line break, reading blocks of units of
// unitSize bytes (1 or 2). With utf8 the scan steps from one UTF-8 sequence to the next, at least
// one byte and never past its block. False when a read failed.
bool ScanLineEnding(VFile* file, unsigned unitSize, bool bigEndian, bool utf8, unsigned char* block,
                    LineEndingType* lineEnding) {
  for (;;) {
    unsigned count = 0;
    BrmResult rc = file->Read(kRecognitionBlockSize, block, &count);
    if (ReadFailed(rc)) return false;
    // An odd last byte cannot form a 16-bit unit and is dropped, which also keeps the two-byte
    // reads below inside the block.
    count -= count % unitSize;
    // At the end of the file without a line break the scan succeeds and leaves lineEnding as the
    // caller set it.
    if (count == 0) return true;
    for (unsigned at = 0; at < count;) {
      const uint16_t unit = unitSize == 2 ? UnitAt(block + at, bigEndian) : block[at];
      if (unit == 0x0A) {
        if (lineEnding != nullptr) *lineEnding = kLineEndingLf;
        return true;
      }
      if (unit == 0x0D) {
        unsigned char next[2] = {0, 0};
        uint16_t nextUnit = 0;
        // A carriage return may be the last unit of a block with its line feed still in the file,
        // so one more unit is read there. If nothing follows, nextUnit stays 0 and the ending is a
        // lone CR.
        if (at + unitSize < count) {
          nextUnit = unitSize == 2 ? UnitAt(block + at + 2, bigEndian) : block[at + 1];
        } else {
          unsigned got = 0;
          rc = file->Read(unitSize, next, &got);
          if (ReadFailed(rc)) return false;
          if (got == unitSize) nextUnit = unitSize == 2 ? UnitAt(next, bigEndian) : next[0];
        }
        if (lineEnding != nullptr) *lineEnding = nextUnit == 0x0A ? kLineEndingCrLf : kLineEndingCr;
        return true;
      }
      unsigned step = unitSize;
      if (utf8) {
        const int size = VString::GetUTF8CharSize(reinterpret_cast<const char*>(block + at));
        step = size < 1 ? 1u : static_cast<unsigned>(size);
        // A sequence cut off by the block's end leaves its remaining bytes to the next block.
        // Continuation bytes are 0x80 or above, so they cannot be taken for a line break.
        if (step > count - at) step = count - at;
      }
      at += step;
    }
  }
}

// Reads a byte-order mark of markSize bytes at the start of the file into mark; false when the
// file could not be positioned or is shorter.
bool ReadMark(VFile* file, unsigned char* mark, unsigned markSize) {
  // A mark counts only at the very start, wherever the caller had the file. After a full read the
  // position is just behind the mark, where the line-ending scan begins.
  if (file->Seek(0u) != NO_ERROR) return false;
  unsigned count = 0;
  const BrmResult rc = file->Read(markSize, mark, &count);
  return !ReadFailed(rc) && count == markSize;
}

// The text scan after a mark: the line ending, then the position put back unless a read failed.
void ScanAfterMark(VFile* file, SavedPosition* saved, unsigned unitSize, bool bigEndian, bool utf8,
                   LineEndingType* lineEnding) {
  // Without memory for the block the format already found stands, and only the line ending goes
  // unreported.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kRecognitionBlockSize]);
  if (!block) {
    saved->Restore();
    return;
  }
  if (ScanLineEnding(file, unitSize, bigEndian, utf8, block.get(), lineEnding)) saved->Restore();
}

}  // namespace file_recognition

using namespace file_recognition;

bool NameEndsInTxt(const char* name) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  // The comparison is exact, so "notes.txt" matches and "notes.TXT" does not. The length test
  // keeps the pointer from stepping before the name.
  return length >= 4 && std::memcmp(name + length - 4, ".txt", 4) == 0;
}

BrmResult RecognizeWordBinaryFile(VFile* file, ltn_file_format_type* format) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  DHandleStruct* storage = nullptr;
  BrmResult rc = OleOpenDocFile(file, 0, &storage);
  if (rc != NO_ERROR) return rc;
  DHandleStruct* stream = nullptr;
  // Stream names compare without regard to case: some writers store "WORDDOCUMENT" or "worddocument".
  if (OpenDocStream(storage, "WordDocument", &stream) == NO_ERROR) {
    unsigned char head[2] = {0, 0};
    unsigned long count = 0;
    // A missing stream or one shorter than two bytes is no error: the format stays unrecognized
    // and the caller tries other tests.
    rc = OleReadStream(stream, sizeof head, reinterpret_cast<char*>(head), &count);
    if (rc == NO_ERROR && count == sizeof head) {
      // The identifier is stored low byte first, so the bytes EC A5 give 0xA5EC, the Word 97
      // value.
      const uint16_t ident = static_cast<uint16_t>(head[0] | head[1] << 8);
      if (ident == kWord97Ident) *format = LTN_FORMAT_WORD_97;
      if (ident == kWord95Ident) *format = LTN_FORMAT_WORD_95;
    }
    OleCloseStream(&stream);
  }
  OleCloseStorage(storage);
  // The file is closed here even if the caller had it open, so RecognizeFile opens it again before
  // it reads on.
  file->Close();
  return NO_ERROR;
}

BrmResult RecognizeWordXMLEncryptedFile(VFile* file, ltn_file_format_type* format) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  bool encrypted = false;
  const BrmResult rc = DXMLEncryption::RecognizeEncryptedFile(file, &encrypted);
  if (rc == NO_ERROR && encrypted) *format = LTN_FORMAT_OOXML_PROTECTED;
  return rc;
}

BrmResult RecognizeWordXMLZipFile(VFile* file, ltn_file_format_type* format) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  // A file that was open is opened again after the package test, since the later tests read from
  // it. The result returned is that of the reopening, not of the package test.
  bool wasOpen = false;
  file->IsOpen(&wasOpen);
  const BrmResult rc = DXmlWordModel::RecognizeWordXMLFile(file);
  if (rc == NO_ERROR) *format = LTN_FORMAT_OOXML;
  // A damaged package is no word document either: the other tests go on.
  return wasOpen ? file->Open(VFile::kReadOnly) : NO_ERROR;
}

void RecognizeRTFFile(const unsigned char* sample, size_t n, ltn_file_format_type* format) {
  *format = n > 4 && StartsWith(sample, n, "{\\rtf") ? LTN_FORMAT_RTF : LTN_FORMAT_NOT_RECOGNIZED;
}

void RecognizeWordXMLFile(const unsigned char* sample, size_t n, ltn_file_format_type* format) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  // The 5 characters of "<?xml" and the 13 of "Word.Document" need at least 18 bytes, so a sample
  // of 17 or fewer cannot hold both.
  if (n <= 17 || !StartsWith(sample, n, "<?xml")) return;
  for (size_t at = 1; at + 13 <= n; ++at) {
    if (HoldsAt(sample, n, at, "Word.Document")) {
      *format = LTN_FORMAT_WORD_2003_XML;
      return;
    }
  }
}

void RecognizeHTMLFile(const unsigned char* sample, size_t n, ltn_file_format_type* format) {
  // Each mark matches only in the case written, so "HTML" and "html" count but "Html" does not.
  static const char* const kMarks[] = {"HTML", "html", "/TITLE", "/FONT", "/CENTER", "/HEAD", "DTD", "dtd"};
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  if (n <= 7) return;
  // The scan stops where the longest mark, the 7 characters of "/CENTER", no longer fits.
  for (size_t at = 0; at + 7 <= n; ++at) {
    for (const char* mark : kMarks) {
      if (HoldsAt(sample, n, at, mark)) {
        *format = LTN_FORMAT_HTML;
        return;
      }
    }
  }
}

void RecognizePDFFile(const unsigned char* sample, size_t n, ltn_file_format_type* format) {
  *format = n > 3 && StartsWith(sample, n, "%PDF") ? LTN_FORMAT_PDF : LTN_FORMAT_NOT_RECOGNIZED;
}

void RecognizeUnicodeTextFile(VFile* file, ltn_file_format_type* format, LineEndingType* lineEnding) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  SavedPosition saved(file);
  if (!saved.valid) return;
  unsigned char mark[2] = {0, 0};
  if (!ReadMark(file, mark, 2)) {
    saved.Restore();
    return;
  }
  bool bigEndian = false;
  if (mark[0] == 0xFE && mark[1] == 0xFF) {
    *format = LTN_FORMAT_TEXT_UTF16_BE;
    bigEndian = true;
  } else if (mark[0] == 0xFF && mark[1] == 0xFE) {
    *format = LTN_FORMAT_TEXT_UTF16_LE;
  } else {
    // Without a mark the position goes back so that the next test finds the file as this one did.
    saved.Restore();
    return;
  }
  // The scan reads on from offset 2 in the order the mark gave: FF FE 41 00 0D 00 0A 00 yields
  // 0x0041, 0x000D, 0x000A and so CRLF.
  ScanAfterMark(file, &saved, 2, bigEndian, false, lineEnding);
}

void RecognizeUTF8TextFile(VFile* file, ltn_file_format_type* format, LineEndingType* lineEnding) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  SavedPosition saved(file);
  if (!saved.valid) return;
  unsigned char mark[3] = {0, 0, 0};
  // The length is tested before the bytes, so a file of fewer than three bytes is turned down
  // without comparing.
  if (!ReadMark(file, mark, 3) || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF) {
    saved.Restore();
    return;
  }
  *format = LTN_FORMAT_TEXT_UTF8_BOM;
  ScanAfterMark(file, &saved, 1, false, true, lineEnding);
}

void RecognizeUnicodeTextFileWithoutBOM(VFile* file, ltn_file_format_type* format) {
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  SavedPosition saved(file);
  if (saved.valid && file->Seek(0u) != NO_ERROR) return;
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kRecognitionBlockSize]);
  if (!block) return;
  unsigned count = 0;
  if (ReadFailed(file->Read(kRecognitionBlockSize, block.get(), &count))) return;
  unsigned little = 0, big = 0;
  bool decided = false, sawZero = false;
  // Units are read low byte first, and a blank or line break in either byte order settles the
  // question at once. Otherwise a zero high byte votes for little-endian and a zero low byte for
  // big-endian: 00 48 00 69 reads as 0x4800 and 0x6900, two votes for big-endian. Eight-bit text
  // such as "Hi" reads as 0x6948 and votes for neither.
  for (unsigned at = 0; at + 1 < count && !decided && !sawZero; at += 2) {
    const uint16_t unit = UnitAt(block.get() + at, false);
    if (unit == 0) {
      // A zero unit rules out UTF-16 here, whatever the votes so far.
      sawZero = true;
    } else if (unit == 0x0020 || unit == 0x000A || unit == 0x000D) {
      *format = LTN_FORMAT_TEXT_UTF16_LE;
      decided = true;
    } else if (unit == 0x2000 || unit == 0x0A00 || unit == 0x0D00) {
      *format = LTN_FORMAT_TEXT_UTF16_BE;
      decided = true;
    } else if ((unit >> 8) == 0) {
      ++little;
    } else if ((unit & 0xFF) == 0) {
      ++big;
    }
  }
  // A tie, including no votes at all, leaves the format unrecognized for the plain-text test.
  if (!decided && !sawZero && little != big)
    *format = little > big ? LTN_FORMAT_TEXT_UTF16_LE : LTN_FORMAT_TEXT_UTF16_BE;
  saved.Restore();
}

// Takes the file for text until a byte speaks against it. The scan ends at the first line break,
// so control characters after that are not seen. An empty file, or one without line breaks, can
// still be text, and lineEnding is then not written.
BrmResult RecognizeTextFile(VFile* file, bool controlsAllowed, ltn_file_format_type* format,
                            LineEndingType* lineEnding) {
  *format = LTN_FORMAT_TEXT;
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kRecognitionBlockSize]);
  if (!block) return wpActionErrMemoryError;
  unsigned position = 0;
  BrmResult rc = file->Tell(&position);
  if (rc == NO_ERROR) rc = file->Seek(0u);
  if (rc != NO_ERROR) return rc;
  for (bool done = false; !done;) {
    unsigned count = 0;
    rc = file->Read(kRecognitionBlockSize, block.get(), &count);
    if (ReadFailed(rc)) return rc;
    if (count == 0) break;
    for (unsigned at = 0; at < count && !done; ++at) {
      const unsigned char byte = block[at];
      // Line breaks are tested before control characters because 0x0A and 0x0D are themselves
      // below 0x20 and would be rejected.
      if (byte == 0x0A || byte == 0x0D) {
        LineEndingType ending = byte == 0x0A ? kLineEndingLf : kLineEndingCr;
        if (byte == 0x0D) {
          unsigned char next = 0;
          unsigned got = 0;
          if (at + 1 < count) {
            next = block[at + 1];
          } else {
            // The carriage return was the block's last byte, so the byte that decides between CR
            // and CRLF must come from the file.
            rc = file->Read(1, &next, &got);
            if (ReadFailed(rc)) return rc;
            if (got == 0) next = 0;
          }
          if (next == 0x0A) ending = kLineEndingCrLf;
        }
        if (lineEnding != nullptr) *lineEnding = ending;
        done = true;
      } else if (!controlsAllowed && byte < 0x20 && byte != 0x09) {
        *format = LTN_FORMAT_NOT_RECOGNIZED;
        done = true;
      }
    }
  }
  return file->Seek(position);
}

BrmResult RecognizeFile(VFile* file, ltn_file_format_type* format, LineEndingType* lineEnding) {
  if (file == nullptr || format == nullptr) return wpActionErrInvalidParam;
  *format = LTN_FORMAT_NOT_RECOGNIZED;
  bool wasOpen = false;
  BrmResult rc = file->IsOpen(&wasOpen);
  // wasOpen records who opened the file: one opened here is closed again on the way out.
  if (rc == NO_ERROR && !wasOpen) rc = file->Open(VFile::kReadOnly);
  unsigned size = 0;
  if (rc == NO_ERROR) rc = file->GetFileSize(&size);
  if (rc != NO_ERROR) {
    if (!wasOpen) file->Close();
    return rc;
  }
  if (OleIsDocFile(file) != 0) {
    file->Close();
    rc = RecognizeWordBinaryFile(file, format);
    // A password-protected Word package is wrapped in a compound file, so it is looked for here
    // and not in the zip branch.
    if (rc == NO_ERROR && *format == LTN_FORMAT_NOT_RECOGNIZED) rc = RecognizeWordXMLEncryptedFile(file, format);
    if (rc != NO_ERROR || *format != LTN_FORMAT_NOT_RECOGNIZED) return rc;
    // A compound file of another kind goes on with the other tests.
    rc = file->Open(VFile::kReadOnly);
    if (rc != NO_ERROR) return rc;
  } else {
    rc = RecognizeWordXMLZipFile(file, format);
    if (rc != NO_ERROR || *format != LTN_FORMAT_NOT_RECOGNIZED) {
      if (!wasOpen) file->Close();
      return rc;
    }
  }
  // The name's bytes as UTF-8: the suffix compares the same as in Windows-1252.
  const bool txt = NameEndsInTxt(file->GetName());
  unsigned char sample[kRecognitionSampleSize] = {};
  // An empty file gives n = 0 and no read. The sample tests then decline on their length checks,
  // the Unicode tests find no mark and no votes, and the result is plain text.
  const unsigned n = size < kRecognitionSampleSize ? size : kRecognitionSampleSize;
  unsigned count = 0;
  rc = file->Seek(0u);
  if (rc == NO_ERROR && n > 0) rc = file->Read(n, sample, &count);
  if (ReadFailed(rc)) {
    if (!wasOpen) file->Close();
    return rc;
  }
  // The sample read may have ended with vfileErrEOF, which ReadFailed accepts. Without the reset
  // that code would be returned when a later test succeeds.
  rc = NO_ERROR;
  // A .txt file that holds HTML or RTF source is thus treated as text and not as that format.
  if (!txt) {
    RecognizeRTFFile(sample, count, format);
    // Tried before HTML because the HTML marks match anywhere: an XML document that mentions
    // "html" would otherwise be taken for a web page.
    if (*format == LTN_FORMAT_NOT_RECOGNIZED) RecognizeWordXMLFile(sample, count, format);
    if (*format == LTN_FORMAT_NOT_RECOGNIZED) RecognizeHTMLFile(sample, count, format);
    if (*format == LTN_FORMAT_NOT_RECOGNIZED) RecognizePDFFile(sample, count, format);
  }
  if (*format == LTN_FORMAT_NOT_RECOGNIZED) RecognizeUnicodeTextFile(file, format, lineEnding);
  if (*format == LTN_FORMAT_NOT_RECOGNIZED) RecognizeUTF8TextFile(file, format, lineEnding);
  // The guess comes after both marks, which are firmer evidence, and before plain text, which
  // would reject the zero bytes of UTF-16 as control characters or, for a .txt name, accept them
  // as plain text.
  if (*format == LTN_FORMAT_NOT_RECOGNIZED) RecognizeUnicodeTextFileWithoutBOM(file, format);
  if (*format == LTN_FORMAT_NOT_RECOGNIZED) rc = RecognizeTextFile(file, txt, format, lineEnding);
  if (!wasOpen) file->Close();
  return rc;
}

}  // namespace lettrino
