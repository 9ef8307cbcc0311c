// A word document opened by the binary model for the model tests, in a working folder of its own;
// closed when it goes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

struct OpenedDocument {
  explicit OpenedDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
  }
  BrmResult Open() {
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // The main story's text, with each character as one char (non-ASCII as '?').
  std::string MainText() { return StoryText(kDomainMain); }
  // A story's text: paragraph marks as '|', cell marks as '#', other controls and non-ASCII as '?'.
  std::string StoryText(DomainType story) {
    unsigned start = 0, end = 0;
    EXPECT_EQ(model.GetDomainRange(story, &start, &end), NO_ERROR);
    VString text;
    EXPECT_EQ(model.GetText(story, 0, end - start, &text), NO_ERROR);
    std::string out;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) {
      const unsigned c = text.GetUCharAt(i);
      out += c == 13 ? '|' : c == 7 ? '#' : (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return out;
  }
  ~OpenedDocument() { model.CloseFile(); }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

}  // namespace lettrino::test
