/*
 * Feeds the base font manager with files found on disk. A scan walks a folder tree and passes each
 * regular file to AddFontFile, which decides whether it is a font. SetFontPath adds a second tree
 * later and then chooses the default families again, since the new folder may hold better ones.
 */
#include "platform/fonts/DFontManagerOrla.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fonts/FontFolders.h"

namespace {

constexpr uint32_t kDeviceLoadedFontCapacity = 7;

// Byte order, not the locale's collation, so that every machine finds the fonts in one order.
int CompareEntryNames(const struct dirent** a, const struct dirent** b) {
  return strcmp((*a)->d_name, (*b)->d_name);
}

}  // namespace

DFontManagerOrla::DFontManagerOrla() : deviceCharset(kCharSetLatin), fontPath(nullptr) {
  loadedFontCapacity = kDeviceLoadedFontCapacity;
}

DFontManagerOrla::~DFontManagerOrla() { free(fontPath); }

BrmResult DFontManagerOrla::GetDeviceDefaultCharset(CharacterSet& set) {
  set = deviceCharset;
  return NO_ERROR;
}

// A search that finds nothing writes the not-found marker, and the base class then tries its own
// candidates for just those defaults.
BrmResult DFontManagerOrla::InitializeDefaultFonts() {
  BrmResult result = SearchForSubstringMatch("Times New Roman", &serifDefault);
  if (result == NO_ERROR) result = SearchForSubstringMatch("Arial", &sansSerifDefault);
  if (result == NO_ERROR) result = SearchForSubstringMatch("Courier New", &fixedPitchDefault);
  if (result != NO_ERROR) return result;
  return DFontManagerZIzuz::InitializeDefaultFonts();
}

BrmResult DFontManagerOrla::ScanForFonts() {
  const char* folder = BrmFallbackFontFolder();
  struct stat info;
  // A machine without the fallback folder is no error; the list simply stays empty.
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) return NO_ERROR;
  return ScanDirForFonts(folder);
}

BrmResult DFontManagerOrla::SetFontPath(const char* path) {
  if (path == nullptr) return generalErrInvalidParameter;
  if (fontPath != nullptr && strcmp(fontPath, path) == 0) return NO_ERROR;
  // Copied before the old path is freed, so running out of memory leaves the manager as it was.
  char* copy = strdup(path);
  if (copy == nullptr) return generalErrMemoryError;
  free(fontPath);
  fontPath = copy;
  ClearFontMappings();
  BrmResult result = ScanDirForFonts(fontPath);
  if (result != NO_ERROR) return result;
  symbolDefault = 0;
  return SetDefaultsForSearch();
}

BrmResult DFontManagerOrla::ScanDirForFonts(const char* directory) {
  if (directory == nullptr) return generalErrInvalidParameter;
  DList<FolderId> visited;
  return ScanFolder(directory, &visited);
}

BrmResult DFontManagerOrla::ScanFolder(const char* directory, DList<FolderId>* visited) {
  struct stat info;
  if (stat(directory, &info) != 0 || !S_ISDIR(info.st_mode)) return generalErrUnknownError;
  // A folder reached again, through a link back up the tree or a second link, is not rescanned.
  for (uint32_t i = 0; i < visited->GetCount(); ++i) {
    const FolderId* seen = visited->ElementAt(i);
    if (seen != nullptr && seen->device == info.st_dev && seen->inode == info.st_ino) return NO_ERROR;
  }
  // Recorded before the entries are read, so that a link inside the folder back to it ends the
  // recursion.
  BrmResult result = visited->AddItem(FolderId{info.st_dev, info.st_ino});
  if (result != NO_ERROR) return result;

  struct dirent** entries = nullptr;
  int count = scandir(directory, &entries, nullptr, CompareEntryNames);
  if (count < 0) return generalErrUnknownError;
  for (int i = 0; i < count; ++i) {
    const char* name = entries[i]->d_name;
    char path[kPathSize];
    int length = snprintf(path, sizeof path, "%s/%s", directory, name);
    bool usable = strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && length > 0 &&
                  static_cast<size_t>(length) < sizeof path;
    // After a failure the loop runs on only to free the remaining entries.
    if (result == NO_ERROR && usable) {
      struct stat entry;
      if (stat(path, &entry) != 0) {
        result = generalErrUnknownError;
      } else if (S_ISDIR(entry.st_mode)) {
        // The result is dropped, so an unreadable subfolder does not stop the scan of its
        // neighbours.
        ScanFolder(path, visited);
      } else if (S_ISREG(entry.st_mode)) {
        result = AddFontFile(path);
        if (result == fontErrUnusableFontFile) result = NO_ERROR;
      }
    }
    free(entries[i]);
  }
  free(entries);
  return result;
}
