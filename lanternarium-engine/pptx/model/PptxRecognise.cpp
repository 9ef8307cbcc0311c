/*
 * Decides whether a file is a presentation package, an encrypted package or neither. The
 * relationships entry yields the main part's name, and the content types entry must then give that
 * name one of the presentation types; both are read through ScanEntry, which hands tokenizer items
 * to a small visitor. Running out of data counts as not recognised, so a scan succeeds only when
 * its visitor found what it wanted. Encryption is tested only after the package test has answered
 * not recognised.
 */
#include "lanternarium-engine/pptx/model/PptxRecognise.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/pptx/files/ZipInfo.h"
#include "lanternarium-engine/pptx/model/DXmlPowerPointFile.h"
#include "lanternarium-engine/pptx/model/PptxFileFormat.h"
#include "package/crypto/DXMLEncryption.h"
#include "package/xml/DXMLTokenizer.h"
#include "package/xml/ZipXMLCallback.h"
#include "platform/core/VFile.h"
#include "platform/core/ZipErrors.h"

namespace lanternarium {

namespace pptx_recognise {

constexpr char kOfficeDocumentType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kPresentationTypes[] = {
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
    "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
};
// Four bytes count: BeginsAsZip compares the size of its buffer, which leaves out the literal's
// terminating zero.
constexpr char kZipSignature[] = "PK\x03\x04";

// The text is handled by its length, not by a terminating zero, so the lengths must agree before
// the bytes are compared. A mere prefix does not match, and case matters.
bool Same(const char* text, uint32_t length, const char* wanted) {
  return std::strlen(wanted) == length && std::memcmp(text, wanted, length) == 0;
}

// An element without attributes does not count, since the callers decide by its attributes.
bool IsElement(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && item.attributeCount > 0 &&
         Same(item.text, item.length, name);
}

const DXMLTokenizerAttribute* FindAttribute(const DXMLTokenizerItem& item, const char* name) {
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    if (Same(item.attributes[i].name, item.attributes[i].nameLength, name)) return &item.attributes[i];
  }
  return nullptr;
}

bool HasAttributeValue(const DXMLTokenizerItem& item, const char* name, const char* value) {
  const DXMLTokenizerAttribute* attribute = FindAttribute(item, name);
  return attribute != nullptr && Same(attribute->value, attribute->valueLength, value);
}

// The tokenizer's failures as result codes; the end of the data as not recognised.
BrmResult TokenizerResult(unsigned answer) {
  switch (answer) {
    case xmlTokenizerOK:
      return NO_ERROR;
    case xmlTokenizerEndOfInput:
      // ScanEntry reads until its visitor is done, so meeting the end means that the wanted item
      // was not there.
      return ssdmErrFileNotRecognized;
    case xmlTokenizerOutOfMemory:
      return ssdmErrMemoryError;
    case xmlTokenizerMalformedAttribute:
      return ssdmErrInvalidXml;
    default:
      return answer;
  }
}

// Reads the entry of that name item by item until visit answers true (0) or the data ends.
template <class Visit>
BrmResult ScanEntry(BrmZip::unzFile zip, const char* entry, Visit visit) {
  int zipResult = BrmZip::unzLocateFile(zip, entry, 0);
  // A missing entry means another kind of package, not damage; other failures to find or open it
  // are passed on as zip errors.
  if (zipResult == BrmZip::kZipEndOfList) return ssdmErrFileNotRecognized;
  if (zipResult == BrmZip::kZipOk) zipResult = BrmZip::unzOpenCurrentFile(zip);
  if (zipResult != BrmZip::kZipOk) return TranslateMiniZipErrToCoreErr(zipResult);
  DXMLTokenizer tokenizer;
  BrmResult result = TokenizerResult(tokenizer.Initialize(&ZipXMLCallback, zip));
  bool done = false;
  while (result == NO_ERROR && !done) {
    DXMLTokenizerItem item{};
    result = TokenizerResult(tokenizer.ParseItem(&item));
    if (result == NO_ERROR) result = visit(item, &done);
  }
  // The reader checks the entry's CRC when it was read to its end.
  const int closed = BrmZip::unzCloseCurrentFile(zip);
  // The entry is closed after a failed scan too, but the close result counts only when the scan
  // succeeded, so the earlier error is the one reported.
  return result == NO_ERROR ? TranslateMiniZipErrToCoreErr(closed) : result;
}

// The first office-document relationship with a Target wins; one without a Target is passed over.
// The name is copied with a terminating zero of its own, and the caller frees it.
BrmResult FindMainPart(BrmZip::unzFile zip, char** target) {
  return ScanEntry(zip, "_rels/.rels", [target](const DXMLTokenizerItem& item, bool* done) {
    if (!IsElement(item, "Relationship") || !HasAttributeValue(item, "Type", kOfficeDocumentType)) return NO_ERROR;
    const DXMLTokenizerAttribute* found = FindAttribute(item, "Target");
    if (found == nullptr) return NO_ERROR;
    *target = static_cast<char*>(std::malloc(found->valueLength + 1));
    if (*target == nullptr) return ssdmErrMemoryError;
    std::memcpy(*target, found->value, found->valueLength);
    (*target)[found->valueLength] = '\0';
    *done = true;
    return NO_ERROR;
  });
}

bool IsPresentationType(const DXMLTokenizerAttribute* type) {
  if (type == nullptr) return false;
  for (const char* wanted : kPresentationTypes) {
    if (Same(type->value, type->valueLength, wanted)) return true;
  }
  return false;
}

// The Override of "/" + target: its first byte, normally the slash, is not compared.
bool NamesTarget(const DXMLTokenizerItem& item, const char* target) {
  const DXMLTokenizerAttribute* name = FindAttribute(item, "PartName");
  const size_t length = std::strlen(target);
  // For the target "ppt/presentation.xml", 20 characters long, the PartName must have 21, as
  // "/ppt/presentation.xml" has. A target with its own leading slash would need 22 and so misses
  // that name. The length test comes first and keeps the comparison inside the value.
  return name != nullptr && name->valueLength == length + 1 && std::memcmp(name->value + 1, target, length) == 0;
}

// Name and type must match in the same Override; one that names the target with another type does
// not end the scan.
BrmResult FindPresentationType(BrmZip::unzFile zip, const char* target) {
  return ScanEntry(zip, "[Content_Types].xml", [target](const DXMLTokenizerItem& item, bool* done) {
    *done = IsElement(item, "Override") && NamesTarget(item, target) &&
            IsPresentationType(FindAttribute(item, "ContentType"));
    return NO_ERROR;
  });
}

// Whether the file begins as a zip does: a package whose directory cannot be read.
bool BeginsAsZip(VFile* file) {
  char head[4] = {};
  unsigned count = 0;
  bool begins = file->Open(VFile::kReadOnly) == NO_ERROR && file->Read(sizeof head, head, &count) == NO_ERROR &&
                count == sizeof head && std::memcmp(head, kZipSignature, sizeof head) == 0;
  // Closed whether or not the open and the read worked, so the next check can open the file anew.
  file->Close();
  return begins;
}

}  // namespace pptx_recognise

using namespace pptx_recognise;

BrmResult RecognizePowerPointXMLAsZipFile(BrmZip::unzFile zip, char** mainPart) {
  if (mainPart != nullptr) *mainPart = nullptr;
  if (zip == nullptr) return ssdmErrNULLPointer;
  char* target = nullptr;
  BrmResult result = FindMainPart(zip, &target);
  // target is set here: FindMainPart answers NO_ERROR only after filling it.
  if (result == NO_ERROR) result = FindPresentationType(zip, target);
  // Handed over even when the type did not match; with nobody to take it, it is freed.
  if (mainPart != nullptr) *mainPart = target;
  else std::free(target);
  return result;
}

BrmResult RecognizeXMLEncryptedFile(VFile* file, bool* encrypted) {
  return DXMLEncryption::RecognizeEncryptedFile(file, encrypted);
}

BrmResult RecognizePowerPoint2007File(VFile* file, uint32_t* format) {
  if (file == nullptr) return wdmErrFileNotRecognized;
  if (format == nullptr) return ssdmErrNULLPointer;
  // The zip reader reaches the file through these two, so they have to stay alive until unzClose.
  BrmZip::zlib_vfile_opaque_data_s binding{};
  BrmZip::zlib_filefunc_def_s table{};
  InitZipInfo(file, &binding, &table);
  BrmZip::unzFile zip = BrmZip::unzOpen2("vfile:", &table);
  BrmResult result = ssdmErrFileNotRecognized;
  if (zip != nullptr) {
    result = file->SetBufferSize(kPptxPackageBufferSize);
    if (result == NO_ERROR) result = TranslateMiniZipErrToCoreErr(BrmZip::unzEnableOptimizedFileLookup(zip));
    if (result == NO_ERROR) result = RecognizePowerPointXMLAsZipFile(zip, nullptr);
    BrmZip::unzClose(zip);
  }
  // BeginsAsZip opens the file itself, so the zip reader's use of it has to end first.
  file->Close();
  // Damage is told only of files that begin as a zip: another file (a compound file with a zip inside it,
  // say) is no package, whatever its zip reader finds.
  const bool zipBytes = BeginsAsZip(file);
  if (zip == nullptr && zipBytes) return zipErrBadZipFile;
  if (!zipBytes) result = ssdmErrFileNotRecognized;
  // A damaged zip returns its error here. A readable zip with another content type goes on to the
  // encryption test with everything else that was not recognised.
  if (result != ssdmErrFileNotRecognized) {
    if (result == NO_ERROR) *format = kPptxFormatPackage;
    return result;
  }
  bool encrypted = false;
  result = RecognizeXMLEncryptedFile(file, &encrypted);
  if (result != NO_ERROR) return result;
  if (!encrypted) return ssdmErrFileNotRecognized;
  *format = kPptxFormatEncrypted;
  return NO_ERROR;
}

BrmResult DXmlPowerPointFile::RecognizePowerPoint2007File(VFile* file, uint32_t* format) {
  // The qualifier matters: without it the name would find this method itself and the call would
  // never end.
  return lanternarium::RecognizePowerPoint2007File(file, format);
}

}  // namespace lanternarium
