// Opens arbitrary bytes as a package: lists, looks up and reads every entry through the reader with
// its name index, then edits the same bytes in place with the writer (delete, rename, add, close).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"

using namespace BrmZip;

namespace {

// Gives each pass its own heap copy of the input, which the caller frees through memory->data.
bool LoadMemory(zlib_memory_opaque_data_s* memory, const uint8_t* data, size_t size) {
  *memory = zlib_memory_opaque_data_s{};
  // The extra byte keeps the request above zero for an empty input, where malloc may return null.
  memory->data = static_cast<unsigned char*>(malloc(size + 1));
  if (memory->data == nullptr) return false;
  memcpy(memory->data, data, size);
  memory->size = memory->capacity = size;
  // Leaves 1 MiB above the input's size for what the edits add.
  memory->limit = size + (1u << 20);
  return true;
}

void ReadEverything(const uint8_t* data, size_t size) {
  zlib_memory_opaque_data_s memory;
  if (!LoadMemory(&memory, data, size)) return;
  zlib_filefunc_def_s table;
  fill_memory_filefunc(&table, &memory);
  unzFile u = unzOpen2("memory:", &table);
  if (u != nullptr) {
    unzEnableOptimizedFileLookup(u);
    char name[kMaxLookupName];
    for (int step = unzGoToFirstFile(u); step == kZipOk; step = unzGoToNextFile(u)) {
      unz_file_info info;
      if (unzGetCurrentFileInfo(u, &info, name, sizeof name, nullptr, 0, nullptr, 0) != kZipOk) break;
      unsigned local = 0, header = 0;
      unzGetCurrentFileOffsetInfo(u, &local, &header, &info);
      if (unzOpenCurrentFile(u) == kZipOk) {
        char buffer[8192];
        size_t total = 0;
        int n;
        // Bounded: a tiny input may claim to inflate to gigabytes.
        while (total < (8u << 20) && (n = unzReadCurrentFile(u, buffer, sizeof buffer)) > 0) total += n;
        unzCloseCurrentFile(u);
      }
      // A name that fills the buffer may be cut short, so only complete names are looked up.
      if (info.size_filename < sizeof name) {
        unz_file_pos here;
        if (unzGetFilePos(u, &here) != kZipOk) break;
        unzLocateFile(u, name, 0);
        // The lookup moves the current entry. With duplicate names it could land on an earlier
        // one, and the walk would repeat without end unless the position were restored.
        unzGoToFilePos(u, &here);
      }
    }
    unzLocateFile(u, "[Content_Types].xml", 2);
    unzClose(u);
  }
  free(memory.data);
}

// Results of the edits are ignored, since arbitrary input seldom holds these names; only closing
// and reopening matter.
void EditInPlace(const uint8_t* data, size_t size) {
  zlib_memory_opaque_data_s memory;
  if (!LoadMemory(&memory, data, size)) return;
  zlib_filefunc_def_s table;
  fill_memory_filefunc(&table, &memory);
  zipFile z = zipOpen2("memory:", 2, nullptr, &table);
  if (z != nullptr) {
    zipDeleteFileInZip(z, "[Content_Types].xml");
    // One rename lengthens the name (11 to 32 characters) and the next shortens it (16 to 1), so
    // both directions are tried.
    zipRenameFileInZip(z, "_rels/.rels", "_rels/renamed-relationships.rels");
    zipRenameFileInZip(z, "docProps/app.xml", "a");
    if (zipOpenNewFileInZip(z, "new.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1) == kZipOk) {
      zipWriteInFileInZip(z, "<a/>", 4);
      zipCloseFileInZip(z);
    }
    if (zipClose(z, nullptr) != kZipOk) {
      // After a failed close the handle is still used: with the limit at 0, a second close has to
      // succeed.
      memory.limit = 0;
      if (zipClose(z, nullptr) != kZipOk) __builtin_trap();
    }
    // What the writer leaves must open again.
    ReadEverything(memory.data, memory.size);
  }
  // Freed through the field, not a saved pointer, and only after the reader has taken its own copy
  // of the result.
  free(memory.data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadEverything(data, size);
  EditInPlace(data, size);
  return 0;
}
