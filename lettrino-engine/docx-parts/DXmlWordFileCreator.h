// A new, minimal word-processing package: the content types, the package relationships and a main
// document part holding either one empty paragraph or the paragraphs of a plain-text file (taken to be
// UTF-8 already), in one US Letter section with 1-inch margins. The package is written into a new file
// beside the target, which takes the target's place only once it is complete: a failure leaves the
// target as it was and nothing beside it.
#pragma once

#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lettrino {

class DXmlWordFileCreator {
 public:
  // Text is read in chunks of this many bytes; text elements end at chunk boundaries.
  static constexpr unsigned kChunkSize = 16384;
  static constexpr const char* kContentTypesEntry = "[Content_Types].xml";
  static constexpr const char* kRelsEntry = "_rels/.rels";
  static constexpr const char* kDocumentEntry = "word/document.xml";

  DXmlWordFileCreator() = default;
  DXmlWordFileCreator(const DXmlWordFileCreator&) = delete;
  DXmlWordFileCreator& operator=(const DXmlWordFileCreator&) = delete;

  // Writes the whole package for target, with the paragraphs of text when it is not null.
  BrmResult CreateFile(VFile* target, VFile* text);

  BrmResult WriteContentTypes(BrmZip::zipFile zip);
  BrmResult WriteRels(BrmZip::zipFile zip);
  // One entry (deflated at level 1) holding the bytes. A null handle, bytes or name gives
  // generalErrInvalidParameter.
  BrmResult WriteFileToZip(BrmZip::zipFile zip, const char* bytes, unsigned length, const char* name);
  BrmResult WriteDocument(BrmZip::zipFile zip, VFile* text);
  // One text element of the bytes, space-preserving when they begin or end with a space.
  BrmResult FlushTextRun(BrmZip::zipFile zip, const char* text, unsigned count);
  // Bytes, or a terminated text, into the entry open in the zip.
  BrmResult Write(BrmZip::zipFile zip, const char* bytes, unsigned length);
  BrmResult WriteText(BrmZip::zipFile zip, const char* text);

  // The fixed texts of the package.
  static const char kContentTypes[];
  static const char kRels[];
  static const char kDocumentHead[];
  static const char kDocumentTail[];

 private:
  // A zip result as a result code: a failed file operation gives the file's own code.
  BrmResult ZipResult(int result) const;
  BrmResult WriteBody(BrmZip::zipFile zip, VFile* text, char* buffer);

  BrmZip::zlib_filefunc_def_s table{};
  BrmZip::zlib_vfile_opaque_data_s context{};
};

}  // namespace lettrino
