/*
 * Finds a corpus's .ppt files and opens one through the file model, each step running only if the
 * one before it succeeded.
 */
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"

#include "testsupport/TestSupport.h"

namespace lanternarium::test {

std::vector<std::string> CorpusPresentations(const std::string& corpus) {
  std::vector<std::string> files;
  // The match is case-sensitive, and a name that is nothing but .ppt is passed over.
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow"))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0) files.push_back(corpus + "/slideshow/" + name);
  return files;
}

BrmResult OpenedPresentation::Open(const std::string& path) {
  BrmResult rc = file.Init(path.c_str());
  if (rc == NO_ERROR) rc = model.OpenFile(&file, &extender);
  if (rc == NO_ERROR) rc = model.GetFilePowerPointStream(&stream);
  // Starting from 0 leaves size at 0 when an earlier step failed.
  unsigned bytes = 0;
  if (rc == NO_ERROR) rc = stream->GetFileSize(&bytes);
  size = bytes;
  return rc;
}

}  // namespace lanternarium::test
