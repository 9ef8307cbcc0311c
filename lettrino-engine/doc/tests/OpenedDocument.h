// A word document opened by the binary model for the model tests, in a working folder of its own;
// closed when it goes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {

// The model's document saved as a copy at path, replacing any file there.
inline BrmResult SaveCopy(DWordModelBase& model, const std::string& path) {
  ::unlink(path.c_str());
  VFile copy;
  const BrmResult rc = copy.Init(path.c_str());
  if (rc != NO_ERROR) return rc;
  return model.CopyFileAs(&copy);
}

struct OpenedDocument {
  explicit OpenedDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
  }
  BrmResult Open() {
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
  }
  // Story texts as StoryText gives them.
  std::string MainText() { return lettrino::test::StoryText(model, kDomainMain); }
  std::string StoryText(DomainType story) { return lettrino::test::StoryText(model, story); }
  ~OpenedDocument() { model.CloseFile(); }

  // The model's own check passes and the stories' lengths add up to the document's.
  void Check(const std::string& when) {
    EXPECT_EQ(model.VerifyData(), NO_ERROR) << when;
    unsigned total = 0, sum = 0;
    EXPECT_EQ(model.GetTotalNumChars(&total), NO_ERROR);
    for (int story = kDomainMain; story <= kDomainHeaderTextbox; ++story) {
      unsigned end = 0;
      EXPECT_EQ(model.GetDomainRange(static_cast<DomainType>(story), nullptr, &end), NO_ERROR);
      sum += end;
    }
    EXPECT_EQ(sum, total) << when;
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

}  // namespace lettrino::test
