// Every corpus document the store loads: its font table (names and families), bookmark names,
// comment-range table, revision authors and list names as the string tables read them equal what
// python3-olefile and struct read of the same tables (string_tables_oracle.py, one cached run).
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "lettrino-engine/store/strings/CommentAuthors.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// Each byte becomes two digits. The width lasts for one output only and so is set again for each
// byte, and the conversion to int keeps a byte from being printed as a character.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::ostringstream out;
  for (uint8_t byte : bytes) out << std::hex << std::setw(2) << std::setfill('0') << int{byte};
  return out.str();
}

// Puts the low byte of each unit first, whatever the machine's own order, so u'A' gives 4100.
std::string UnitsHex(const std::u16string& units) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return Hex(bytes);
}

// The tables of a loaded document, printed as the oracle prints them.
std::string Describe(test::StoreDocument* store) {
  std::ostringstream out;
  const char* separator = "";
  for (uint32_t kind : {15u, 21u, 37u, 51u, 91u}) {
    out << separator << "T" << kind;
    separator = " ";
    DSttbfffn table;
    // A font table of length 0 is not loaded at all. The table object stays as constructed and is
    // then reported as absent. The qualified call picks the base class's load, which takes the
    // kind of table as an argument, so one object type serves all five kinds.
    const BrmResult result = kind == 15 && store->Fib()->GetDataLength(15) == 0
                                 ? NO_ERROR
                                 : table.DSttbf::Load(store->Params(), kind);
    // Damage is part of the comparison, so the oracle has to find the same table damaged. Other
    // failures end the description with a text that carries the result code and shows up in the
    // mismatch.
    if (result == wdmErrUnknown) {
      out << " damaged";
      continue;
    }
    if (result != NO_ERROR) return "load failed " + std::to_string(result);
    if (!table.HasTable()) {
      out << " absent";
      continue;
    }
    // The header gives the extended or narrow form, the entry count and the size of the extra
    // data. Each entry follows as characters, a slash and extra data.
    out << " " << (table.IsExtended() ? "x" : "n") << " " << table.GetCount() << " " << table.GetExtraSize();
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
      std::vector<uint8_t> characters, extra;
      if (table.GetEntry(i, &characters, &extra) != NO_ERROR) return "entry failed";
      out << " " << Hex(characters) << "/" << Hex(extra);
    }
    // Only the font table is read a second time, as fonts. A font whose record or name cannot be
    // read is printed as short, so the ones after it keep their places.
    if (kind != 15) continue;
    out << " F";
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
      wdSmallFFN font;
      const BrmResult fontResult = table.GetFont(i, &font);
      std::u16string units;
      if (fontResult == NO_ERROR && StringTableUnits(font.name, &units) == NO_ERROR)
        out << " " << int{font.ff} << "/" << UnitsHex(units);
      else
        out << " short";
    }
  }
  std::vector<std::u16string> names;
  const BrmResult read = ReadCommentAuthors(store->Params(), &names);
  if (read == wdmErrUnknown) return out.str() + " A damaged";
  if (read != NO_ERROR) return "authors failed " + std::to_string(read);
  out << " A";
  // A dash stands for an empty name, which would otherwise vanish between two spaces.
  for (const std::u16string& name : names) out << " " << (name.empty() ? "-" : UnitsHex(name));
  return out.str();
}

TEST(StringTableCorpus, TablesEqualTheOraclesReading) {
  const std::vector<test::CorpusDoc> docs = test::LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::vector<std::string> files;
  for (const test::CorpusDoc& doc : docs) files.push_back(doc.loaded);
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/store/tests/string_tables_oracle.py", files, &output),
            0);
  // The oracle answers with one line per file, the path and the description parted by the first
  // tab. Lines without a tab are passed over.
  std::map<std::string, std::string> answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
  }
  int compared = 0, fonts = 0, bookmarks = 0, authors = 0, listNames = 0, ranges = 0, commenters = 0;
  for (const test::CorpusDoc& doc : docs) {
    // rfind from position 0 tests whether the answer starts with "fib". Other documents are not
    // compared.
    if (doc.answer.rfind("fib", 0) != 0) continue;
    test::StoreDocument store;
    // A document that does not open is left out and does not fail the test, so the printed count
    // of compared documents is what shows how much was covered.
    if (store.Open(doc.loaded, officina::test::MakeTempDir()) != NO_ERROR) continue;
    SCOPED_TRACE(doc.path);
    // A path the oracle did not answer yields an empty string here, which the next check turns
    // into a failure.
    const std::string expected = answers[doc.loaded];
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Describe(&store), expected);
    ++compared;
    // The comparison adds 0 or 1. These tallies come from the oracle's text and count a damaged
    // table as present.
    fonts += expected.find("T15 absent") == std::string::npos;
    bookmarks += expected.find("T21 absent") == std::string::npos;
    ranges += expected.find("T37 absent") == std::string::npos;
    authors += expected.find("T51 absent") == std::string::npos;
    listNames += expected.find("T91 absent") == std::string::npos;
    // Without comment authors the line ends in a bare " A", since each name would follow it.
    commenters += expected.size() > 2 && expected.compare(expected.size() - 2, 2, " A") != 0;
  }
  std::cout << "String-table corpus: " << compared << " documents compared; with a font table " << fonts
            << ", bookmark names " << bookmarks << ", comment ranges " << ranges << ", authors " << authors
            << ", list names " << listNames << ", comment authors " << commenters << std::endl;
}

}  // namespace
}  // namespace lettrino
