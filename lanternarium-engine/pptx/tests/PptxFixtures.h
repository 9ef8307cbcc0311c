// The packages of make_pptx_fixtures.py, made once per build tree, and a private working folder.
#pragma once

#include <string>

#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium::pptx_test {

// The password of the fixture "secret.pptx".
inline const char16_t* kSecretPassword = u"Fen\u00eatre \u00fcber 9";

// The folder holding the fixtures ("" when the script failed); shared by every case: copy before changing.
inline std::string FixtureFolder() {
  static const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lanternarium-engine/pptx/tests/make_pptx_fixtures.py",
      {officina::test::kOracleOutputFolder});
  return folder;
}

inline std::string Fixture(const std::string& name) { return FixtureFolder() + "/" + name; }

}  // namespace lanternarium::pptx_test
