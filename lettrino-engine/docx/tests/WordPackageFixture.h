// Small word-processing packages written by the tests: the zip of named members and the XML texts of
// the package's relationship and content-type parts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "package/zip/ZipWriter.h"

namespace word_package_test {

using Members = std::vector<std::pair<std::string, std::string>>;

// Each member deflated, in the order given.
inline void WritePackage(const std::string& path, const Members& members) {
  // Append mode 0 creates the file anew, so an older package at the same path is replaced.
  BrmZip::zipFile zip = BrmZip::zipOpen(path.c_str(), 0);
  // A failed ASSERT returns from this helper only; the calling test runs on unless it checks for a
  // fatal failure itself.
  ASSERT_NE(nullptr, zip);
  for (const auto& member : members) {
    // Method 8 is deflate and 6 the compression level.
    ASSERT_EQ(0, BrmZip::zipOpenNewFileInZip(zip, member.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 6));
    ASSERT_EQ(0, BrmZip::zipWriteInFileInZip(zip, member.second.data(), static_cast<unsigned>(member.second.size())));
    ASSERT_EQ(0, BrmZip::zipCloseFileInZip(zip));
  }
  // Closing writes the central directory, without which no reader finds the members.
  ASSERT_EQ(0, BrmZip::zipClose(zip, nullptr));
}

// Ends in a slash so that the kind can be appended directly.
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kWordMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// The argument is raw XML, inserted unescaped; several relationships can be passed joined
// together.
inline std::string RootRels(const std::string& relationship) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         relationship + "</Relationships>";
}

// The id is fixed at rId1, so relationships joined to this one need other ids.
inline std::string OfficeDocument(const std::string& target) {
  return "<Relationship Id=\"rId1\" Type=\"" + std::string(kRel) + "officeDocument\" Target=\"" + target + "\"/>";
}

inline std::string ContentTypes(const std::string& entries) {
  return "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" +
         entries + "</Types>";
}

inline std::string Override(const std::string& part, const std::string& type) {
  return "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
}

// The extra text lands right behind the closing quote of Target, so it must bring its own leading
// space.
inline std::string Rel(const char* id, const char* kind, const std::string& target, const char* extra = "") {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kRel + kind + "\" Target=\"" + target + "\"" +
         extra + "/>";
}

}  // namespace word_package_test
