/*
 * Walks a compound file depth first and turns it into text lines, a stream count and the first
 * error met. After a successful open, the storage walk lists children by index, hashes each stream
 * and calls itself for each storage it can open. A failure is noted in the shared result and the
 * walk goes on where it can, so damage in one stream does not hide its siblings.
 */
#include "platform/core/ole/tests/OleTreeWalk.h"

#include <cstring>

#include "platform/core/VFile.h"
#include "platform/core/crypto/CSHA1.h"
#include "platform/core/crypto/tests/HexText.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace oletest {

namespace {

// The length is bounded by the array, since a name of full length has no terminating zero.
std::string HexName(const _oledir& dir) {
  return HexText(reinterpret_cast<const unsigned char*>(dir.name), strnlen(dir.name, sizeof dir.name));
}

// Keeps the first failure; later ones, often consequences of it, do not replace it.
void Note(TreeWalk* walk, BrmResult result) {
  if (walk->firstError == 0) walk->firstError = result;
}

// Reads a stream to its end and returns its digest, or "ERR" after noting the failure.
std::string HashStream(DHandleStruct* storage, _oledir* dir, TreeWalk* walk) {
  DHandleStruct* stream = nullptr;
  BrmResult result = OleOpenStream(storage, 0, dir, &stream);
  if (result != 0) {
    Note(walk, result);
    return "ERR";
  }
  CSHA1 sha;
  std::vector<char> buffer(65536);
  unsigned long total = 0;
  for (;;) {
    unsigned long count = 0;
    result = OleReadStream(stream, buffer.size(), buffer.data(), &count);
    if (result != 0) break;
    if (count == 0) break;
    sha.Update(reinterpret_cast<const unsigned char*>(buffer.data()), count);
    total += count;
  }
  OleCloseStream(&stream);
  // A stream that ends early without an error code still counts as failed: its total is compared
  // with the size in the entry, and a difference is noted as oleErrEOF.
  if (result != 0 || total != dir->size) {
    Note(walk, result != 0 ? result : oleErrEOF);
    return "ERR";
  }
  sha.Final();
  return DigestHex(sha);
}

}  // namespace

void WalkStorage(DHandleStruct* storage, const std::string& prefix, int depth, TreeWalk* walk) {
  for (unsigned long n = 0;; ++n) {
    _oledir dir;
    const BrmResult result = OleGetElement(storage, n, &dir);
    // This is the normal end of the listing, so it is not noted as an error.
    if (result == oleErrNotFound) return;
    if (result != 0) {
      Note(walk, result);
      return;
    }
    const std::string path = prefix.empty() ? HexName(dir) : prefix + "/" + HexName(dir);
    if (dir.type == 2) {
      ++walk->streams;
      const std::string digest = HashStream(storage, &dir, walk);
      walk->lines.push_back(path + " 2 " + std::to_string(dir.size) + " " + digest);
    } else if (dir.type == 1) {
      walk->lines.push_back(path + " 1 0 -");
      DHandleStruct* sub = nullptr;
      // The root has depth 0. A storage met at depth 65 is reported as corrupt instead of opened,
      // which bounds the recursion even if storages contain each other.
      const BrmResult opened = depth > 64 ? oleErrCorruptFile : OleOpenStorage(storage, 0, &dir, &sub);
      if (opened != 0) {
        Note(walk, opened);
        // The storage keeps its line, and its siblings are still visited.
        continue;
      }
      WalkStorage(sub, path, depth + 1, walk);
      OleCloseStorage(sub);
    }
  }
}

TreeWalk WalkFile(const std::string& path) {
  TreeWalk walk;
  VFile file;
  BrmResult result = file.Init(path.c_str());
  DHandleStruct* root = nullptr;
  if (result == 0) result = OleOpenDocFile(&file, 0, &root);
  // A file that cannot be opened gives only the error code, with no lines.
  if (result != 0) {
    walk.firstError = result;
    return walk;
  }
  WalkStorage(root, "", 0, &walk);
  OleCloseStorage(root);
  return walk;
}

}  // namespace oletest
