// Readers of an oracle's answer: the fields of one tab-separated line, and the lines each file's
// "F <path>" line heads.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lettrino::test {

inline std::vector<std::string> TabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

inline std::map<std::string, std::vector<std::string>> LinesOfEachFile(const std::string& answer) {
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(answer);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("F ", 0) == 0) current = line.substr(2);
    else lines[current].push_back(line);
  }
  return lines;
}

}  // namespace lettrino::test
