// A styles or numbering part over a working file of given bytes, as the model loads it: the part's
// stream behind a shift stream, working files in a private folder.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "lettrino-engine/store/DataLoadParams.h"
#include "package/tests/FakeExtender.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace lettrino::parts_test {

struct PartDocument {
  officina::test::FakeExtender extender;
  DataLoadParams load;
  XmlDataLoadParams params;
  PartDocument() {
    load.extender = &extender;
    load.workingFilePrefix = "9";
    params.dataLoadParams = &load;
  }
};

struct PartBytes {
  VFile file;
  VFileStream stream;
  explicit PartBytes(const std::string& content) {
    file.Init();
    file.Create();
    file.Open(VFile::kReadWrite);
    unsigned written = 0;
    if (!content.empty()) file.Write(static_cast<unsigned>(content.size()), content.data(), &written);
    stream.InitWritable(&file, false);
  }
  ~PartBytes() { file.Destroy(); }
  std::string Bytes() {
    unsigned size = 0;
    stream.GetSize(&size);
    std::string out(size, '\0');
    unsigned got = 0;
    if (size > 0) file.ReadAt(0, size, &out[0], &got);
    return out;
  }
};

// Loads a part of type T over the bytes; Load's extra arguments follow.
template <typename T, typename... Args>
std::unique_ptr<T> LoadPartOver(PartDocument* doc, PartBytes* bytes, BrmResult* result, Args... args) {
  auto part = std::make_unique<T>();
  doc->params.partStream = &bytes->stream;
  *result = part->Load(&doc->params, args...);
  doc->params.partStream = nullptr;
  return part;
}

constexpr char kMainNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

inline std::string StylesXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"") +
         kMainNamespace + "\">" + body + "</w:styles>";
}

inline std::string NumberingXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:numbering xmlns:w=\"") +
         kMainNamespace + "\">" + body + "</w:numbering>";
}

}  // namespace lettrino::parts_test
