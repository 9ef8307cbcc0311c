// A styles or numbering part loaded over a working file of given bytes, and the parts' XML frames.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "lettrino-engine/docx-parts/tests/PartFixture.h"

namespace lettrino::parts_test {

using docx_parts_test::PartDocument;
using PartBytes = docx_parts_test::PartFile;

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
