// The document properties of a workbook in the form the properties oracles print them
// (openpyxl_properties.py, summary_oracle.py): "T", "A" and "D" lines with title, author and
// description as hex of their bytes, "C" and "M" lines with the creation and last-saved seconds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// Files known to read otherwise than an oracle, by name, with the reason.
using KnownDifferences = std::map<std::string, const char*>;

// The reason the file at path is known to differ, or null.
inline const char* ReasonOf(const KnownDifferences& known, const std::string& path) {
  const auto found = known.find(BaseName(path));
  return found != known.end() ? found->second : nullptr;
}

// A corpus comparison with an oracle: files whose properties differ with a known reason are
// reported, the others fail; one summary line for all.
struct CorpusComparison {
  const char* oracle;
  size_t compared = 0;
  size_t withProperties = 0;
  std::vector<std::string> listed;
  std::vector<std::string> unlisted;

  // reason: why the file is known to differ, or null.
  void Add(const std::string& path, const std::string& ours, const std::string& theirs, BrmResult rc,
           const char* reason) {
    ++compared;
    if (theirs != Expected("", "", "", 0, 0)) ++withProperties;
    if (ours == theirs) return;
    std::string line = BaseName(path) + (reason != nullptr ? std::string(" (") + reason + ")" : std::string()) +
                       "\n  ours (read " + Code(rc) + "):\n" + ours + "  " + oracle + ":\n" + theirs;
    (reason != nullptr ? listed : unlisted).push_back(line);
  }

  void Report(const char* what) const {
    std::printf("%s: %zu files compared, %zu with properties, %zu listed differences, %zu unlisted\n", what,
                compared, withProperties, listed.size(), unlisted.size());
    for (const std::string& line : listed) std::printf("  %s", line.c_str());
    for (const std::string& line : unlisted) ADD_FAILURE() << line;
  }
};

}  // namespace docprops_test
