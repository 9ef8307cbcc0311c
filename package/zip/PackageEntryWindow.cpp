#include "package/zip/PackageEntryWindow.h"

#include <new>

#include "package/host/IPlatformModelExtender.h"
#include "package/zip/EntryDataStream.h"
#include "package/zip/Unzip.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/ZipErrors.h"

namespace BrmZip {

namespace entry_window {

constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;
constexpr unsigned long kEncrypted = 1;  // general purpose flag bit 0

// Where the entry's data lies in the file and how it is stored; false when it cannot be read there.
bool FindWindow(VFile* package, const char* entryName, unsigned* start, unsigned* end, unz_file_info* info) {
  VFile second;
  if (second.Init(package) != NO_ERROR) return false;
  zlib_vfile_opaque_data_s context{&second, NO_ERROR};
  zlib_filefunc_def_s table{};
  fill_vfile_filefunc(&table, &context);
  unzFile zip = unzOpen2("vfile:", &table);
  if (zip == nullptr) {
    second.Close();
    return false;
  }
  unsigned local = 0, header = 0;
  bool found = unzLocateFile(zip, entryName, 1) == kZipOk &&
               unzGetCurrentFileOffsetInfo(zip, &local, &header, info) == kZipOk;
  unsigned fileSize = 0;
  if (found) found = second.GetFileSize(&fileSize) == NO_ERROR;
  unzClose(zip);
  second.Close();
  if (!found) return false;
  const unsigned long long dataStart = static_cast<unsigned long long>(local) + header;
  const unsigned long long dataEnd = dataStart + info->compressed_size;
  if (dataEnd > fileSize) return false;
  *start = static_cast<unsigned>(dataStart);
  *end = static_cast<unsigned>(dataEnd);
  return true;
}

}  // namespace entry_window

BrmResult OpenFileWindow(VFile* file, unsigned start, unsigned end, IPlatformModelExtender* extender,
                         IBrmStream** stream) {
  if (stream == nullptr) return generalErrInvalidParameter;
  *stream = nullptr;
  if (file == nullptr || extender == nullptr || end < start) return generalErrInvalidParameter;
  VFileStream* window = nullptr;
  BrmResult result = extender->CreateVFileStream(&window);
  if (result != NO_ERROR) return result;
  result = window->InitReadOnly(file, start, end, true);
  // Reads stop at the range's end: an inflater, or the reader of stored bytes, never goes on into
  // the bytes that follow.
  EntryDataStream* data = result == NO_ERROR ? new (std::nothrow) EntryDataStream(window, end - start) : nullptr;
  if (result == NO_ERROR && data == nullptr) result = generalErrMemoryError;
  // The bounded stream holds its own reference to the window.
  window->ReleaseStream();
  if (result == NO_ERROR) *stream = data;
  return result;
}

BrmResult OpenPackageEntryWindow(VFile* package, const char* entryName, IPlatformModelExtender* extender,
                                 IBrmStream** stream, uint32_t* dataOffset) {
  if (stream == nullptr) return generalErrInvalidParameter;
  *stream = nullptr;
  if (dataOffset != nullptr) *dataOffset = 0;
  if (package == nullptr || entryName == nullptr || extender == nullptr) return generalErrInvalidParameter;
  unsigned start = 0, end = 0;
  unz_file_info info{};
  if (!entry_window::FindWindow(package, entryName, &start, &end, &info)) return NO_ERROR;
  if ((info.flag & entry_window::kEncrypted) != 0 ||
      (info.compression_method != entry_window::kStored && info.compression_method != entry_window::kDeflated))
    return NO_ERROR;
  // A stored entry's two sizes are the same number: sizes that disagree are damage.
  if (info.compression_method == entry_window::kStored && info.compressed_size != info.uncompressed_size)
    return zipErrBadZipFile;
  IBrmStream* data = nullptr;
  BrmResult result = OpenFileWindow(package, start, end, extender, &data);
  if (result != NO_ERROR) return result;
  if (info.compression_method == entry_window::kStored) {
    if (dataOffset != nullptr) *dataOffset = start;
    *stream = data;
    return NO_ERROR;
  }
  VZlibStream* inflating = nullptr;
  result = extender->CreateVZLibStream(&inflating);
  if (result == NO_ERROR) {
    result = inflating->InitNoHeader(data, static_cast<unsigned>(info.uncompressed_size));
    if (result == NO_ERROR) *stream = inflating;
    else inflating->ReleaseStream();
  }
  // The inflating stream holds its own reference to the entry's stream.
  data->ReleaseStream();
  if (result == NO_ERROR && dataOffset != nullptr) *dataOffset = start;
  return result;
}

}  // namespace BrmZip
