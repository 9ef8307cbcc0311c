// The grpprls of .doc files as the olefile reader (oracle/dump_grpprls.py) prints them.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lettrino::test {

struct DumpedRun {
  std::vector<uint8_t> grpprl;
  std::string text;
};

// What the reader printed for one document; the lists stay empty when it was refused.
struct DumpedDocument {
  std::vector<std::string> fonts;
  std::vector<DumpedRun> chpx;
  std::vector<DumpedRun> papx;  // each grpprl begins with its istd
  std::vector<std::vector<uint8_t>> sepx;
  std::vector<uint8_t> data;
  std::string refused;  // the reader's reason when it could not read the file
};

// Takes two digits per byte and drops an odd last one, so "0A1" gives the single byte 0x0A;
// std::stoul throws on text that is not hexadecimal.
inline std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// An "F " line opens a document under its path, and the lines after it belong to that document
// until the next one. An "R " line holds a reason; the others are tab-separated as tag, hex bytes
// and text.
inline std::map<std::string, DumpedDocument> ParseDump(const std::string& output) {
  std::map<std::string, DumpedDocument> documents;
  // Map nodes do not move when others are inserted, so the pointer stays valid.
  DumpedDocument* current = nullptr;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("F ", 0) == 0) {
      current = &documents[line.substr(2)];
      continue;
    }
    if (current == nullptr || line.size() < 2) continue;
    if (line.rfind("R ", 0) == 0) {
      current->refused = line.substr(2);
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (fields.empty()) continue;
    // A missing field counts as empty, so a short line cannot index past the end.
    const std::string hex = fields.size() > 1 ? fields[1] : "";
    const std::string text = fields.size() > 2 ? fields[2] : "";
    if (fields[0] == "N") current->fonts.push_back(text);
    else if (fields[0] == "C") current->chpx.push_back({FromHex(hex), text});
    else if (fields[0] == "P") current->papx.push_back({FromHex(hex), text});
    else if (fields[0] == "S") current->sepx.push_back(FromHex(hex));
    else if (fields[0] == "D") current->data = FromHex(hex);
  }
  return documents;
}

}  // namespace lettrino::test
