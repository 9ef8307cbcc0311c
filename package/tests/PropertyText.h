// Document properties as the python3-olefile oracle (lettrino-engine/doc/tests/doc_props_oracle.py)
// prints them: UTF-8, tabs and line ends as spaces, no trailing 0.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace officina::test {

inline std::string PropertyText(const VString& value) {
  std::u16string text;
  for (unsigned i = 0; i < value.GetNumChars(); ++i) {
    const char16_t c = value.GetUCharAt(i);
    text += c == u'\t' || c == u'\n' || c == u'\r' ? u' ' : c;
  }
  while (!text.empty() && text.back() == 0) text.pop_back();
  return Utf8(text);
}

// The lines of doc_props_oracle.py by file: the path's fields after it (title, author, created, last
// saved); files it failed on are left out.
inline std::map<std::string, std::vector<std::string>> ParsePropertyAnswers(const std::string& output) {
  std::map<std::string, std::vector<std::string>> answers;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    if (fields.size() == 5) answers[fields[0]] = std::vector<std::string>(fields.begin() + 1, fields.end());
  }
  return answers;
}

}  // namespace officina::test
