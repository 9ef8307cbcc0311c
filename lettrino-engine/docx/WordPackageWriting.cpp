/*
 * Supplies the steps for changing a package: opening its zip over a VFile, making temporary entry
 * names, copying streams into entries and declaring parts in the content-types text. Opening binds
 * an I/O context owned by the caller, and WriteStreamToZip then works on the handle obtained for
 * editing. AddOverrideToContentTypes has MakeOverrideElement build the tag and splices it in at
 * the stream's current position, so the caller must place the stream first.
 */
#include "lettrino-engine/docx/WordPackageWriting.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "package/xml/DXMLGenerator.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace word_package_writing {

// Bytes copied into an entry at a time.
constexpr unsigned kEntryStep = 16384;
// The writer's answer for an existing archive opened to be added to and edited in place.
constexpr int kZipAddInPlace = 2;

// The generator's answers: 1 is a failed allocation, anything else passes.
BrmResult GeneratorResult(unsigned answer) { return answer == 1 ? wdmErrMemoryError : answer; }

// Binds the zip layer's I/O table to the file, closed first so that the layer opens it its own way.
void BindPackageIo(VFile* file, BrmZip::zlib_vfile_opaque_data_s* context, BrmZip::zlib_filefunc_def_s* table) {
  bool open = false;
  if (file->IsOpen(&open) == NO_ERROR && open) file->Close();
  *context = BrmZip::zlib_vfile_opaque_data_s{file, NO_ERROR, NO_ERROR};
  BrmZip::fill_vfile_filefunc(table, context);
}

}  // namespace word_package_writing

using namespace word_package_writing;

// The VFile reaches the zip layer through the context and not through the name string. The context
// must therefore outlive the returned handle.
BrmZip::unzFile OpenPackageZip(VFile* file, BrmZip::zlib_vfile_opaque_data_s* context) {
  if (file == nullptr || context == nullptr) return nullptr;
  BrmZip::zlib_filefunc_def_s table{};
  BindPackageIo(file, context, &table);
  return BrmZip::unzOpen2("vfile:", &table);
}

BrmZip::zipFile OpenPackageZipForEdit(VFile* file, BrmZip::zlib_vfile_opaque_data_s* context) {
  if (file == nullptr || context == nullptr) return nullptr;
  BrmZip::zlib_filefunc_def_s table{};
  BindPackageIo(file, context, &table);
  return BrmZip::zipOpen2("vfile:", kZipAddInPlace, nullptr, &table);
}

// For "word/document.xml", 17 characters, and index 3 the result is "3" and 15 underscores, 16
// characters in all. For "ab" and index 12 it is "12_". At least one underscore follows the
// digits, so different indexes cannot give the same name.
BrmResult GenerateTempName(const char* name, char** temp, unsigned index) {
  if (name == nullptr || temp == nullptr) return generalErrInvalidParameter;
  *temp = nullptr;
  const std::string digits = std::to_string(index);
  const size_t nameLength = std::strlen(name);
  const size_t length = nameLength > digits.size() + 1 ? nameLength - 1 : digits.size() + 1;
  char* made = static_cast<char*>(std::malloc(length + 1));
  if (made == nullptr) return wdmErrMemoryError;
  std::memcpy(made, digits.data(), digits.size());
  std::memset(made + digits.size(), '_', length - digits.size());
  made[length] = '\0';
  *temp = made;
  return NO_ERROR;
}

// The size is taken once, before the entry is opened, and exactly that many bytes are copied.
// Failures up to that point leave the archive without a new entry. The stream's position is moved
// and not restored.
BrmResult WriteStreamToZip(BrmZip::zipFile zip, IBrmStream* stream, const char* name) {
  if (zip == nullptr || stream == nullptr || name == nullptr) return generalErrInvalidParameter;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kEntryStep]);
  if (buffer == nullptr) return wdmErrMemoryError;
  unsigned size = 0;
  BrmResult rc = stream->GetSize(&size);
  if (rc == NO_ERROR) rc = stream->Seek(0, IBrmStream::kFromStart);
  if (rc != NO_ERROR) return rc;
  // The last two arguments are minizip's method and level: 8 is deflate and 1 the fastest
  // compression.
  int zrc = BrmZip::zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1);
  if (zrc != BrmZip::kZipOk) return TranslateMiniZipErrToCoreErr(zrc);
  for (unsigned done = 0; done < size;) {
    // The last piece is cut to what remains: 40,000 bytes go as 16,384, 16,384 and 7,232.
    const unsigned piece = size - done < kEntryStep ? size - done : kEntryStep;
    unsigned count = 0;
    rc = stream->Read(piece, buffer.get(), &count);
    // The stream announced size bytes, so a shorter read is an error even when Read itself reports
    // success; otherwise stale buffer content would be written.
    if (rc == vfileErrEOF || (rc == NO_ERROR && count != piece)) rc = vfileErrEOF;
    if (rc != NO_ERROR) break;
    zrc = BrmZip::zipWriteInFileInZip(zip, buffer.get(), piece);
    // Leaves rc at NO_ERROR and keeps the failure in zrc, which is how the returns below tell
    // stream errors from zip errors.
    if (zrc != BrmZip::kZipOk) break;
    done += piece;
  }
  // The entry is closed even after a failure, so that the archive's directory lists it for removal.
  const int closed = BrmZip::zipCloseFileInZip(zip);
  // The earliest cause is reported: a stream error first, then a failed write, and the result of
  // closing only when the copy went through.
  if (rc != NO_ERROR) return rc;
  return TranslateMiniZipErrToCoreErr(zrc != BrmZip::kZipOk ? zrc : closed);
}

// The part name is escaped here, but contentType is handed to the generator as given. *element is
// assigned only when generation succeeds.
BrmResult MakeOverrideElement(const std::string& partName, const char* contentType, std::string* element) {
  if (contentType == nullptr || element == nullptr) return generalErrInvalidParameter;
  std::string path = "/" + partName;
  // The string is sized by the measuring call first, because WriteEscapedXml fills the buffer in
  // place.
  std::string escaped(EscapedXmlLength(path.c_str()), '\0');
  WriteEscapedXml(&escaped[0], path.c_str());
  static const char kName[] = "Override";
  static const char kPartName[] = "PartName";
  static const char kContentType[] = "ContentType";
  DXMLGenerator generator;
  BrmResult rc = GeneratorResult(generator.Initialize(kName, sizeof kName - 1, xmlItemEmptyElementTag));
  if (rc == NO_ERROR)
    rc = GeneratorResult(generator.AddOrUpdateAttribute(kPartName, sizeof kPartName - 1, escaped.data(),
                                                        static_cast<uint32_t>(escaped.size())));
  if (rc == NO_ERROR)
    rc = GeneratorResult(generator.AddOrUpdateAttribute(kContentType, sizeof kContentType - 1, contentType,
                                                        static_cast<uint32_t>(std::strlen(contentType))));
  char* text = nullptr;
  uint32_t size = 0;
  if (rc == NO_ERROR) rc = GeneratorResult(generator.GenerateXML(&text, &size));
  // The generated text is copied out before its buffer is released. The release also runs after a
  // failure, when text may still be null, which free accepts.
  if (rc == NO_ERROR) element->assign(text, size);
  std::free(text);
  return rc;
}

// A stream cannot insert, so the bytes behind the position are held in memory, the element is
// written over their place and they are written again after it. With position 100, size 120 and a
// 50-byte element, 20 bytes move to 150 and the position ends at 150. A following call therefore
// inserts right behind this element.
BrmResult AddOverrideToContentTypes(IBrmStream* stream, const std::string& partName, const char* contentType) {
  if (stream == nullptr || contentType == nullptr) return generalErrInvalidParameter;
  std::string element;
  BrmResult rc = MakeOverrideElement(partName, contentType, &element);
  unsigned position = 0, size = 0;
  if (rc == NO_ERROR) rc = stream->Tell(&position);
  if (rc == NO_ERROR) rc = stream->GetSize(&size);
  if (rc != NO_ERROR) return rc;
  // Keeps the unsigned subtraction below from wrapping round to a huge length.
  if (position > size) return generalErrInvalidParameter;
  std::string tail(size - position, '\0');
  unsigned count = 0;
  if (!tail.empty()) rc = stream->Read(static_cast<unsigned>(tail.size()), &tail[0], &count);
  if (rc == vfileErrEOF || (rc == NO_ERROR && count != tail.size())) rc = vfileErrEOF;
  // Reading the tail moved the position, so it has to go back before the element is written.
  if (rc == NO_ERROR) rc = stream->Seek(position, IBrmStream::kFromStart);
  if (rc == NO_ERROR) rc = stream->Write(static_cast<unsigned>(element.size()), element.data(), &count);
  if (rc == NO_ERROR && count != element.size()) rc = vfileErrOutOfStorageSpace;
  if (rc == NO_ERROR && !tail.empty()) rc = stream->Write(static_cast<unsigned>(tail.size()), tail.data(), &count);
  if (rc == NO_ERROR && count != tail.size()) rc = vfileErrOutOfStorageSpace;
  if (rc == NO_ERROR) rc = stream->Seek(position + static_cast<unsigned>(element.size()), IBrmStream::kFromStart);
  return rc;
}

}  // namespace lettrino
