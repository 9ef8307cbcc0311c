// Test support of the package parts' tests: the load context of one document with its working files in
// a private folder.
#pragma once

#include <string>

#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/tests/PartFile.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "testsupport/TestSupport.h"

namespace docx_parts_test {

struct PartDocument {
  lettrino::test::FakeExtender extender{officina::test::MakeTempDir()};
  lettrino::DataLoadParams load;
  lettrino::XmlDataLoadParams params;
  PartDocument() {
    load.extender = &extender;
    load.workingFilePrefix = "3";
    params.dataLoadParams = &load;
  }
};

using officina::test::PartFile;

}  // namespace docx_parts_test
