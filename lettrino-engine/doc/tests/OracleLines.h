// The fields of one tab-separated line of an oracle's answer.
#pragma once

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

}  // namespace lettrino::test
