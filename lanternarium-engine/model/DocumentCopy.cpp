/*
 * Copies a document through a replacement file and, for save-as, then points the document at the
 * result. Each step runs only if the one before it succeeded, so the first error skips the rest
 * and is what the caller gets.
 */
#include "lanternarium-engine/model/DocumentCopy.h"

#include <cstdlib>
#include <string>

#include "package/filereplace/FileReplace.h"
#include "platform/core/VFile.h"

namespace lanternarium {

namespace {

constexpr unsigned kCopyBlock = 60000;

// The source's bytes into the open target.
BrmResult CopyBytes(VFile* source, VFile* target) {
  BrmResult result = source->Open(VFile::kReadOnly);
  if (result != NO_ERROR) return result;
  char* block = static_cast<char*>(std::malloc(kCopyBlock));
  if (block == nullptr) result = generalErrMemoryError;
  while (result == NO_ERROR) {
    unsigned count = 0;
    result = source->Read(kCopyBlock, block, &count);
    // End of file is the normal finish, and bytes delivered along with it are still written; the
    // loop ends on an empty read.
    if (result == vfileErrEOF) result = NO_ERROR;
    if (result != NO_ERROR || count == 0) break;
    unsigned written = 0;
    result = target->Write(count, block, &written);
    if (result == NO_ERROR && written != count) result = vfileErrOutOfStorageSpace;
  }
  // A failed allocation skips the loop and still comes through here, so the source is closed;
  // freeing null does nothing.
  std::free(block);
  source->Close();
  return result;
}

}  // namespace

BrmResult CopyDocumentBytes(const VFile* document, VFile* target) {
  if (document == nullptr || target == nullptr) return generalErrInvalidParameter;
  VFile source;
  BrmResult result = source.Init(document);
  std::string path;
  if (result == NO_ERROR) result = file_replace_path_of(target, &path);
  DFileReplacement replacement;
  if (result == NO_ERROR) result = replacement.Begin(path.c_str());
  if (result == NO_ERROR) result = CopyBytes(&source, replacement.GetFile());
  // Commit is reached only after every byte was written, and CopyBytes has closed the source by
  // then.
  if (result == NO_ERROR) result = replacement.Commit();
  return result;
}

BrmResult SaveDocumentBytesAs(VFile* document, VFile* target, bool deleteOld) {
  if (document == nullptr || target == nullptr) return generalErrInvalidParameter;
  std::string oldPath;
  std::string newPath;
  BrmResult result = file_replace_path_of(document, &oldPath);
  // Both paths are resolved so that two spellings of one file, such as a link and its target,
  // compare equal below.
  if (result == NO_ERROR) result = file_replace_resolve(oldPath.c_str(), &oldPath);
  if (result == NO_ERROR) result = file_replace_path_of(target, &newPath);
  if (result == NO_ERROR) result = file_replace_resolve(newPath.c_str(), &newPath);
  if (result == NO_ERROR) result = CopyDocumentBytes(document, target);
  VFile old;
  // Takes the old name before the next line overwrites it in document.
  if (result == NO_ERROR) result = old.Init(document);
  if (result == NO_ERROR) result = document->Init(target);
  // Deleting comes last, so an earlier failure keeps the old file. With equal paths it would
  // remove the new copy. If the deletion fails, its error is returned although document already
  // names the target.
  if (result == NO_ERROR && deleteOld && oldPath != newPath) result = old.Destroy();
  return result;
}

}  // namespace lanternarium
