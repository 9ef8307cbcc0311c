// The document properties of a workbook in the form the properties oracles print them
// (openpyxl_properties.py, olefile_properties.py): "T", "A" and "D" lines with title, author and
// description as hex of their bytes, "C" and "M" lines with the creation and last-saved seconds.
#pragma once

#include <cstdio>
#include <string>

#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "package/docprops/DocProps.h"

namespace docprops_test {

inline std::string Bytes(const VString& s) {
  const char* narrow = nullptr;
  const unsigned short* wide = nullptr;
  s.GetStringPointer(&narrow, &wide);
  return narrow != nullptr ? narrow : "";
}

inline std::string Code(BrmResult rc) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", rc);
  return buffer;
}

inline std::string Expected(const std::string& title, const std::string& author, const std::string& description,
                            uint32_t created, uint32_t saved) {
  return "T " + xlx_test::Hex(title) + "\nA " + xlx_test::Hex(author) + "\nD " + xlx_test::Hex(description) +
         "\nC " + std::to_string(created) + "\nM " + std::to_string(saved) + "\n";
}

inline std::string Values(const doc_props_t& props) {
  return Expected(Bytes(props.title), Bytes(props.author), Bytes(props.description), props.created,
                  props.last_saved);
}

// The title, author and description lines of a listing.
inline std::string Texts(const std::string& values) { return values.substr(0, values.find("\nC ")); }

inline std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace docprops_test
