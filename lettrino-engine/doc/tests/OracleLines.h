// The fields of one tab-separated line of an oracle's answer, and an answer's lines by the file each
// follows.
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

// The lines of an answer that names each file on a line of its own (marker, then the path), grouped
// under the path they follow.
inline std::map<std::string, std::vector<std::string>> LinesByFile(const std::string& answer,
                                                                  const std::string& marker = "F ") {
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(answer);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind(marker, 0) == 0) current = line.substr(marker.size());
    else lines[current].push_back(line);
  }
  return lines;
}

}  // namespace lettrino::test
