/*
 * Turns a plain text file into a minimal Word document: a zip package with a content types entry,
 * a relationships entry and the main document. CreateFile writes the package into a replacement
 * file and commits it over the target only after the zip has been closed without error. The first
 * two entries are fixed strings; the third is a fixed head, the paragraphs made from the text, and
 * a fixed tail. The text is read in chunks, and BodyWriter carries the open run and the bytes
 * still to be written through each chunk. The member context links the zip layer to the file and
 * brings the file's own error back to ZipResult.
 */
#include "lettrino-engine/docx-parts/DXmlWordFileCreator.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

// Both prefixes are pasted into the string literals below by the compiler and undefined again
// after the last one. XML namespaces are compared character by character, so a change here changes
// what the elements mean to a reader.
#define OFFICINA_OOXML "http://schemas.openxmlformats.org"
#define OFFICINA_MSO "http://schemas.microsoft.com"

// The two defaults go by file extension. The override is needed because the xml default alone
// would mark the main document as ordinary XML.
const char DXmlWordFileCreator::kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> \t"
    "<Types xmlns=\"" OFFICINA_OOXML "/package/2006/content-types\"> \t"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/> \t"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\t"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/> \t"
    "</Types>";

// The target is relative to the package root and must name the same entry that WriteDocument
// creates, as this is how a reader finds the document.
const char DXmlWordFileCreator::kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\t"
    "<Relationships xmlns=\"" OFFICINA_OOXML "/package/2006/relationships\">\t"
    "<Relationship Id=\"rId1\" Type=\"" OFFICINA_OOXML "/officeDocument/2006/relationships/officeDocument\" \t"
    "Target=\"word/document.xml\"/>\t"
    "</Relationships>";

// Leaves w:document and w:body open for kDocumentTail to close, and declares the w prefix that the
// body's elements use.
const char DXmlWordFileCreator::kDocumentHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> \t"
    "<w:document xmlns:ve=\"" OFFICINA_OOXML "/markup-compatibility/2006\" \t"
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:o12=\"" OFFICINA_MSO "/office/2004/7/core\" \t"
    "xmlns:r=\"" OFFICINA_OOXML "/officeDocument/2006/relationships\" \t"
    "xmlns:m=\"" OFFICINA_OOXML "/officeDocument/2006/math\" xmlns:v=\"urn:schemas-microsoft-com:vml\" \t"
    "xmlns:wp=\"" OFFICINA_OOXML "/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" \t"
    "xmlns:w=\"" OFFICINA_OOXML "/wordprocessingml/2006/main\" xmlns:wne=\"" OFFICINA_MSO "/office/word/2006/wordml\">\t"
    "<w:body>";

// The sizes are in twentieths of a point, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches,
// with margins of one inch. The section properties have to be the last child of w:body, so they
// follow the paragraphs.
const char DXmlWordFileCreator::kDocumentTail[] =
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" \t"
    "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/>\t"
    "<w:docGrid w:linePitch=\"360\"/></w:sectPr></w:body>\t"
    "</w:document>";

#undef OFFICINA_OOXML
#undef OFFICINA_MSO

namespace word_file_creator {

constexpr int kDeflate = 8;
constexpr int kFastest = 1;

bool IsBreak(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// Bytes from 0x80 up count as ordinary, so multi-byte UTF-8 sequences go through unchanged, in
// line with the encoding that the head declares. A tab is below 0x20 and goes through EscapeOf.
bool IsOrdinary(unsigned char byte) { return byte >= 0x20 && byte != '&' && byte != '<' && byte != '>'; }

// Each non-empty result is a complete element that can stand directly in an open run. Other
// control characters yield the empty string and vanish, since XML 1.0 does not allow them.
const char* EscapeOf(unsigned char byte) {
  switch (byte) {
    case '&':
      return "<w:t>&amp;</w:t>";
    case '<':
      return "<w:t>&lt;</w:t>";
    case '>':
      return "<w:t>&gt;</w:t>";
    case '\t':
      return "<w:tab/>";
    default:
      return "";
  }
}

}  // namespace word_file_creator

using namespace word_file_creator;

// The zip layer's errno code says only that file access failed, so the error kept in context is
// preferred. If that holds no error or -1, the zip code is translated like the others.
BrmResult DXmlWordFileCreator::ZipResult(int result) const {
  if (result == BrmZip::kZipErrno && context.lastError != NO_ERROR && context.lastError != static_cast<BrmResult>(-1))
    return context.lastError;
  return TranslateMiniZipErrToCoreErr(result);
}

// The target supplies just the path here; the bytes go to the replacement's file. A null text is
// allowed and gives a document with one empty paragraph.
BrmResult DXmlWordFileCreator::CreateFile(VFile* target, VFile* text) {
  if (target == nullptr) return generalErrInvalidParameter;
  std::string path;
  BrmResult rc = file_replace_path_of(target, &path);
  DFileReplacement replacement;
  if (rc == NO_ERROR) rc = replacement.Begin(path.c_str());
  if (rc != NO_ERROR) return rc;
  VFile* sibling = replacement.GetFile();
  // The zip layer opens the file itself.
  rc = sibling->Close();
  if (rc != NO_ERROR) return rc;
  // The zip functions get the address of context, so it is filled before zipOpen2 and has to stay
  // in place until the zip is closed or discarded.
  context = BrmZip::zlib_vfile_opaque_data_s{sibling, NO_ERROR};
  BrmZip::fill_vfile_filefunc(&table, &context);
  BrmZip::zipFile zip = BrmZip::zipOpen2("vfile:", 0, nullptr, &table);
  if (zip == nullptr) return generalErrUnknownError;
  rc = WriteContentTypes(zip);
  if (rc == NO_ERROR) rc = WriteRels(zip);
  if (rc == NO_ERROR) rc = WriteDocument(zip, text);
  // Closing writes the zip's central directory, without which the package cannot be read, so its
  // result decides about the commit as well.
  if (rc == NO_ERROR) rc = ZipResult(BrmZip::zipClose(zip, nullptr));
  if (rc != NO_ERROR) {
    // Whatever the handle still holds goes; the replacement removes the sibling.
    BrmZip::zipDiscard(zip);
    return rc;
  }
  return replacement.Commit();
}

// The constants are arrays, so sizeof gives their length, and the 1 taken off is the terminating
// zero.
BrmResult DXmlWordFileCreator::WriteContentTypes(BrmZip::zipFile zip) {
  return WriteFileToZip(zip, kContentTypes, sizeof kContentTypes - 1, kContentTypesEntry);
}

BrmResult DXmlWordFileCreator::WriteRels(BrmZip::zipFile zip) {
  return WriteFileToZip(zip, kRels, sizeof kRels - 1, kRelsEntry);
}

BrmResult DXmlWordFileCreator::WriteFileToZip(BrmZip::zipFile zip, const char* bytes, unsigned length,
                                              const char* name) {
  if (zip == nullptr || bytes == nullptr || name == nullptr) return generalErrInvalidParameter;
  BrmResult rc = ZipResult(
      BrmZip::zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, kDeflate, kFastest));
  if (rc != NO_ERROR) return rc;
  rc = Write(zip, bytes, length);
  // The entry is closed even after a failed write, and the error that came first is the one
  // returned.
  const BrmResult closed = ZipResult(BrmZip::zipCloseFileInZip(zip));
  return rc != NO_ERROR ? rc : closed;
}

BrmResult DXmlWordFileCreator::Write(BrmZip::zipFile zip, const char* bytes, unsigned length) {
  return length == 0 ? NO_ERROR : ZipResult(BrmZip::zipWriteInFileInZip(zip, bytes, length));
}

BrmResult DXmlWordFileCreator::WriteText(BrmZip::zipFile zip, const char* text) {
  return Write(zip, text, static_cast<unsigned>(std::strlen(text)));
}

BrmResult DXmlWordFileCreator::FlushTextRun(BrmZip::zipFile zip, const char* text, unsigned count) {
  if (zip == nullptr || text == nullptr) return generalErrInvalidParameter;
  // Without the attribute a reader may drop blanks at the ends: "ab " needs it, "a b" does not.
  // Testing count first keeps text[count - 1] inside the buffer.
  const bool preserve = count > 0 && (text[0] == ' ' || text[count - 1] == ' ');
  BrmResult rc = WriteText(zip, preserve ? "<w:t xml:space=\"preserve\">" : "<w:t>");
  if (rc == NO_ERROR) rc = Write(zip, text, count);
  if (rc == NO_ERROR) rc = WriteText(zip, "</w:t>");
  return rc;
}

// The paragraph is opened and closed here, around WriteBody, so the body has at least one even
// when the text is empty. WriteBody only puts paragraph breaks between the two.
BrmResult DXmlWordFileCreator::WriteDocument(BrmZip::zipFile zip, VFile* text) {
  if (zip == nullptr) return generalErrMemoryError;
  char* buffer = static_cast<char*>(std::malloc(kChunkSize));
  if (buffer == nullptr) return generalErrMemoryError;
  BrmResult rc = ZipResult(
      BrmZip::zipOpenNewFileInZip(zip, kDocumentEntry, nullptr, nullptr, 0, nullptr, 0, nullptr, kDeflate, kFastest));
  if (rc == NO_ERROR) {
    rc = Write(zip, kDocumentHead, sizeof kDocumentHead - 1);
    if (rc == NO_ERROR) rc = WriteText(zip, "<w:p>");
    if (rc == NO_ERROR && text != nullptr) rc = WriteBody(zip, text, buffer);
    if (rc == NO_ERROR) rc = WriteText(zip, "</w:p>");
    if (rc == NO_ERROR) rc = Write(zip, kDocumentTail, sizeof kDocumentTail - 1);
    const BrmResult closed = ZipResult(BrmZip::zipCloseFileInZip(zip));
    if (rc == NO_ERROR) rc = closed;
  }
  std::free(buffer);
  return rc;
}

namespace word_file_creator {

// The walk of the text: a paragraph is always open, a run may be; pending ordinary bytes of the
// current chunk are written as one text element before anything else is.
struct BodyWriter {
  DXmlWordFileCreator* creator;
  BrmZip::zipFile zip;
  bool runOpen;
  // Points into the chunk buffer, not at a copy, so the bytes have to be flushed before the next
  // read overwrites them.
  const char* pending;
  unsigned pendingCount;

  BrmResult Put(const char* text) { return creator->WriteText(zip, text); }
  BrmResult Flush() {
    if (pendingCount == 0) return NO_ERROR;
    const BrmResult rc = creator->FlushTextRun(zip, pending, pendingCount);
    pendingCount = 0;
    return rc;
  }
  BrmResult OpenRun() {
    if (runOpen) return NO_ERROR;
    runOpen = true;
    return Put("<w:r>");
  }
  BrmResult CloseRun() {
    if (!runOpen) return NO_ERROR;
    runOpen = false;
    return Put("</w:r>");
  }
};

}  // namespace word_file_creator

// For the text a<b, CR, LF, c this writes one run with three text elements (a, the escaped sign,
// b), then a paragraph break, then a run with c. The CR and LF together make one break.
BrmResult DXmlWordFileCreator::WriteBody(BrmZip::zipFile zip, VFile* text, char* buffer) {
  unsigned size = 0;
  if (text->GetFileSize(&size) != NO_ERROR) return generalErrMemoryError;
  BrmResult rc = text->Seek(0u);
  BodyWriter out{this, zip, false, nullptr, 0};
  for (unsigned done = 0; rc == NO_ERROR && done < size;) {
    const unsigned want = size - done < kChunkSize ? size - done : kChunkSize;
    unsigned got = 0;
    rc = text->Read(want, buffer, &got);
    // An end-of-file code that comes with bytes is a normal last read. No bytes at all before the
    // announced size is an error, which also keeps the loop from running forever.
    if (rc == vfileErrEOF && got > 0) rc = NO_ERROR;
    if (rc == NO_ERROR && got == 0) rc = vfileErrEOF;
    if (rc != NO_ERROR) break;
    done += got;
    for (unsigned i = 0; rc == NO_ERROR && i < got; ++i) {
      const unsigned char byte = static_cast<unsigned char>(buffer[i]);
      const bool last = i + 1 == got;
      if (IsOrdinary(byte)) {
        rc = out.OpenRun();
        if (out.pendingCount == 0) out.pending = buffer + i;
        ++out.pendingCount;
        // The end of a chunk forces the pending bytes out, but the run stays open. A word split
        // between two chunks becomes two text elements in the same run.
        if (rc == NO_ERROR && last) rc = out.Flush();
        continue;
      }
      if (!IsBreak(byte)) {
        rc = out.OpenRun();
        if (rc == NO_ERROR) rc = out.Flush();
        if (rc == NO_ERROR) rc = WriteText(zip, EscapeOf(byte));
        continue;
      }
      // The order matters: the text belongs inside the run, and the run has to end before its
      // paragraph does.
      rc = out.Flush();
      if (rc == NO_ERROR) rc = out.CloseRun();
      if (rc == NO_ERROR) rc = WriteText(zip, "</w:p><w:p>");
      if (rc != NO_ERROR || byte != '\r') continue;
      if (!last) {
        // Stepping over the line feed keeps CR LF from giving an extra empty paragraph, while two
        // line feeds in a row do give one.
        if (buffer[i + 1] == '\n') ++i;
        continue;
      }
      if (done >= size) continue;
      // A carriage return ends the chunk: its line feed may begin the next one.
      char next = 0;
      unsigned one = 0;
      // The byte is read into its own variable. A line feed is used up and counted in done; any
      // other byte is given back by seeking one back, so that the next chunk starts with it.
      rc = text->Read(1, &next, &one);
      if (rc == NO_ERROR && one == 1 && next == '\n') {
        ++done;
      } else if (rc == NO_ERROR && one == 1) {
        rc = text->Seek(VFile::kFromCurrent, -1);
      }
    }
  }
  // Closes a run left open by text without a final line break; the paragraph around it is closed
  // by WriteDocument.
  if (rc == NO_ERROR) rc = out.CloseRun();
  return rc;
}

}  // namespace lettrino
