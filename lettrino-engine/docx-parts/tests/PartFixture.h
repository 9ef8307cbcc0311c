// Test support of the package parts' tests: the load context of one document with its working files in
// a private folder, and a part's working file filled with given bytes.
#pragma once

#include <string>

#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/TestSupport.h"

namespace docx_parts_test {

struct PartDocument {
  lettrino::test::FakeExtender extender{officina::test::MakeTempDir()};
  lettrino::DataLoadParams load;
  lettrino::XmlDataLoadParams params;
  PartDocument() {
    load.extender = &extender;
    load.workingFilePrefix = "3";
    params.dataLoadParams = &load;
  }
};

// A part's working file behind a shift stream.
struct PartFile {
  VFile file;
  VFileStream stream;
  explicit PartFile(const std::string& content) {
    file.Init();
    file.Create();
    file.Open(VFile::kReadWrite);
    unsigned written = 0;
    if (!content.empty()) file.Write(static_cast<unsigned>(content.size()), content.data(), &written);
    stream.InitWritable(&file, false);
  }
  ~PartFile() { file.Destroy(); }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  std::string Bytes() {
    unsigned size = 0;
    stream.GetSize(&size);
    std::string out(size, '\0');
    unsigned got = 0;
    if (size > 0) file.ReadAt(0, size, &out[0], &got);
    return out;
  }
};

}  // namespace docx_parts_test
