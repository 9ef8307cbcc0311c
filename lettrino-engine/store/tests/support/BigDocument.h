// Test support: a Word 97-2003 document of about 10 MB of text made by LibreOffice from plain text
// (about 50000 paragraphs of words), made once per oracle run and kept by the oracle cache.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

// The document's path, or "" when LibreOffice is absent or failed.
inline std::string BigDocument() {
  if (!officina::test::LibreOfficeAvailable()) return "";
  static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit",    "amet",   "piece",    "table", "plex",
                                       "story", "mark",  "office", "quartz", "jumbo", "lettrino", "zeta",  "axe"};
  // The oracle cache keys its answers by the input's path too: the text lies beside the test folders
  // under one name, written afresh and renamed over it.
  const std::string fresh = officina::test::MakeTempDir();
  const std::string text = fresh.substr(0, fresh.rfind('/')) + "/big10mb.txt";
  {
    std::ofstream out(fresh + "/big10mb.txt", std::ios::binary);
    uint32_t state = 7;
    for (size_t written = 0; written < 10u * 1024 * 1024;) {
      std::string line;
      for (int i = 0; i < 30; ++i) {
        state = state * 1103515245u + 12345u;
        line += (i ? " " : "") + std::string(kWords[(state >> 16) % 16]);
      }
      line += "\n";
      out << line;
      written += line.size();
    }
  }
  if (std::rename((fresh + "/big10mb.txt").c_str(), text.c_str()) != 0) return "";
  const std::string folder = officina::test::LibreOfficeStore({text}, "MS Word 97", "doc");
  return folder.empty() ? "" : folder + "/big10mb.doc";
}

}  // namespace lettrino::test
