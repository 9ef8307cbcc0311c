// Reading the list oracle's answers (oracle/lo_list_labels.py: what LibreOffice shows of the lists of
// word-processing documents) and writing the model's numbers in the same form.
#pragma once

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace list_label_oracle {

inline std::string ListOracle(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/store/lists/tests/oracle/" + name;
}

inline std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream parts(line);
  std::string field;
  while (std::getline(parts, field, separator)) fields.push_back(field);
  return fields;
}

// Letters, digits and spaces of the ASCII range: what both readers agree a paragraph says.
template <typename Text>
std::string Plain(const Text& text) {
  std::string out;
  for (auto c : text) {
    const unsigned u = static_cast<unsigned>(c) & 0xFFFF;
    if (u < 128 && (std::isalnum(static_cast<int>(u)) || u == ' ')) out += static_cast<char>(u);
  }
  return out;
}

// LibreOffice shows a symbol font's bullet by its private-use code (U+F0B7); the model gives the
// character the font draws there (U+00B7).
inline std::string SymbolBullet(const std::string& units) {
  if (units.size() == 4 && units.rfind("f0", 0) == 0) return units[2] == '0' ? units.substr(3) : units.substr(2);
  return units;
}

struct Label {
  std::string text;   // plain
  unsigned level;
  std::string label;  // UTF-16 units in hexadecimal joined by "."; "-" when empty
  std::string units;  // the number text's units as LibreOffice shows them: the bullet for bullets
};

// LibreOffice's numbered paragraphs per file.
inline std::map<std::string, std::vector<Label>> ParseLabels(const std::string& out) {
  std::map<std::string, std::vector<Label>> files;
  std::vector<Label>* current = nullptr;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) current = &files[line.substr(2)];
    if (current == nullptr || line.rfind("L\t", 0) != 0) continue;
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() != 12) continue;
    const bool bullet = f[4] == "6";
    current->push_back({Plain(f[1]), static_cast<unsigned>(std::stoul(f[2])), f[3], bullet ? SymbolBullet(f[10]) : f[3]});
  }
  return files;
}

inline std::string Units(const VString& text) {
  VString copy;
  copy.Copy(text);
  copy.Convert(VString::kEncodingUTF16LE);
  std::string out;
  char unit[8];
  for (unsigned i = 0; i < copy.GetNumChars(); ++i) {
    std::snprintf(unit, sizeof unit, "%s%x", i ? "." : "", copy.GetUCharAt(i));
    out += unit;
  }
  return out.empty() ? "-" : out;
}

}  // namespace list_label_oracle
