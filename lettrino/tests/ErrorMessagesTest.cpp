// The messages of a failed word-engine call: which text for which code, the silent code, and the
// box's black rich text, also through a German catalogue.
#include <gtest/gtest.h>

#include <libintl.h>

#include <algorithm>
#include <cstdlib>

#include "framework/app/TextDomain.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"
#include "testsupport/GermanLocale.h"

namespace {

using lettrino::test::PrepareLettrinoTest;
using lettrino::test::TakeInformationBoxes;

// The wrapping must match the box's text character for character, as the tests compare whole
// strings.
QString Black(const QString& text) { return "<font color=\"black\">" + text + "</font>"; }

TEST(WordErrorMessages, EachCodeShowsItsTextInBlack) {
  PrepareLettrinoTest();
  // Drops boxes left from earlier, so that only those of this test are compared.
  TakeInformationBoxes();
  struct Case {
    uint32_t code;
    const char* text;
  };
  // The codes without a text of their own include the direct neighbours of the known ones:
  // 0x07370302 after 0x07370301, and 0x07370311 and 0x07370317 on either side of the run from 12
  // to 16.
  const Case cases[] = {
      {0x07370301, "This file cannot be opened because it is not a valid MS Word 97-2008 file."},
      {0x07370312, "Lettrino does not support glossary documents."},
      {0x07370313, "Lettrino does not support workbook documents."},
      {0x07370314, "Lettrino does not support documents with versioning information."},
      {0x07370315, "Lettrino does not support supplemental files."},
      {0x07370316, "Lettrino does not support linked text boxes"},
      {0, "Unknown error"},
      {0x07370302, "Unknown error"},
      {0x07370311, "Unknown error"},
      {0x07370317, "Unknown error"},
      {0x0737090C, "Unknown error"},
      {0xFFFFFFFF, "Unknown error"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.text, wordErrorMessage(c.code)) << std::hex << c.code;
    showErrorMessage(c.code);
    // Taking the boxes also empties the list, so each round sees exactly the one box of its own
    // code.
    EXPECT_EQ(QStringList{Black(c.text)}, TakeInformationBoxes()) << std::hex << c.code;
  }
}

TEST(WordErrorMessages, AnImproperMouseSequenceIsNotTold) {
  PrepareLettrinoTest();
  TakeInformationBoxes();
  // A null text is the sign for silence: showErrorMessage then opens no box, whereas an unknown
  // code still shows one.
  EXPECT_EQ(nullptr, wordErrorMessage(0x0737000F));
  showErrorMessage(0x0737000F);
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

TEST(WordErrorMessages, TextsAndNamesComeFromTheCatalogue) {
  PrepareLettrinoTest();
  TakeInformationBoxes();
  officina::test::GermanNumericLocale german;
  if (!german.active()) {
    // Skipping leaves the test here, before the environment is changed, so there is nothing to
    // undo.
    GTEST_SKIP() << "no German locale: " << german.why();
  }
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  // gettext prefers LANGUAGE to LC_ALL, so a value set there could choose another catalogue.
  unsetenv("LANGUAGE");
  // Set before setUpTextDomain, so that the domain is bound to the test's catalogues.
  setenv("OFFICINA_LOCALE_DIR", LETTRINO_TEST_LOCALE_DIR, 1);
  setUpTextDomain("LettrinoProgramTest");

  showErrorMessage(0x07370316);
  showErrorMessage(0x07370302);
  QStringList boxes = TakeInformationBoxes();
  // Sorted so that the comparison does not depend on the order in which the boxes are handed over.
  std::sort(boxes.begin(), boxes.end());
  EXPECT_EQ((QStringList{Black(QString::fromUtf8("Lettrino unterst\u00fctzt keine verkn\u00fcpften Textfelder")),
                         Black("Unbekannter Fehler")}),
            boxes);
  ltn_file* instance = nullptr;
  ASSERT_EQ(0u, ltn_get_file_instance(nullptr, nullptr, &instance));
  {
    DLTNFile bridge(instance);
    bridge.createFile("/var/tmp/new.docx", LTN_FORMAT_OOXML);
    // The name comes from the catalogue and only the suffix from the path; untranslated it is
    // Document.docx.
    EXPECT_EQ("Dokument.docx", bridge.displayName());
  }

  unsetenv("LC_ALL");
  unsetenv("OFFICINA_LOCALE_DIR");
  // Back to gettext's default domain, so that later tests in this process see the untranslated
  // texts.
  textdomain("messages");
}

}  // namespace
