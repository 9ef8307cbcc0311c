// A new list written into documents LibreOffice made, one with lists and one without, and the
// document written back through the store's writer: the copy's tables hold the new list behind the
// old ones, antiword reads the text unchanged and LibreOffice shows the old lists as before.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/lists/tests/ListTestDocument.h"
#include "lettrino-engine/store/sprm/ComputeGrpprl.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

std::string ListOracle(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/store/lists/tests/oracle/" + name;
}

// Paragraph grpprls through the store's own writer of formats.
class ComputingProvider : public test::TestProvider {
 public:
  BrmResult CreatePapx(const DParaFormat* format, uint8_t* buffer, uint32_t* length) override {
    DParaFormat copy;
    copy.Copy(*format);
    unsigned written = 0;
    BrmResult result = ComputeGrpprl(&copy, buffer, &written, 488, nullptr, nullptr);
    *length = written;
    return result;
  }
};

std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

std::string Antiword(const std::string& path) {
  std::string out;
  EXPECT_EQ(officina::test::RunCommand({"/usr/bin/env", "antiword", path}, &out), 0);
  return out;
}

TEST(WriteBackList, ANewListIsWrittenBehindTheOldOnes) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::string folder =
      officina::test::RunPythonCachedFolder(ListOracle("make_list_fixtures.py"), {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  const std::string scratch = officina::test::MakeTempDir();
  for (const std::string name : {"plain", "lists"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name + ".doc";
    const std::string copy = scratch + "/" + name + ".doc";
    std::string before;
    ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("dump_lists.py"), {path}, &before));
    {
      test::StoreDocument doc;
      ASSERT_EQ(doc.Open(path, officina::test::MakeTempDir()), NO_ERROR);
      DGenericChange changes;
      doc.Params()->genericChange = &changes;
      DWordState state;
      ASSERT_EQ(state.Load(doc.Params(), nullptr, nullptr), NO_ERROR);
      changes.SetWordState(&state);
      DLfo lfo;
      DLst lst;
      DLvl lvl;
      lvl.SetSiblings(&lst, &lfo);
      doc.AddObject(&lfo);
      doc.AddObject(&lst);
      doc.AddObject(&lvl);
      ASSERT_EQ(lfo.Load(doc.Params()), NO_ERROR);
      ASSERT_EQ(lst.Load(doc.Params()), NO_ERROR);
      ASSERT_EQ(lvl.Load(doc.Params()), NO_ERROR);
      ComputingProvider provider;
      auto* format = new DListFormatWord;
      ASSERT_EQ(format->CreateNumberedList(&provider, 2), NO_ERROR);
      ASSERT_EQ(format->InterpretOptionalListFormatting(&provider), NO_ERROR);
      DDataObject* objects[] = {&lfo, &lst, &lvl, &state};
      for (DDataObject* object : objects) ASSERT_EQ(object->StartChange(), NO_ERROR);
      int32_t lsid = 0;
      uint32_t ilfo = 0;
      ASSERT_EQ(lst.WriteNewLst(format, &lsid), NO_ERROR);
      ASSERT_EQ(lvl.WriteNewLvl(format), NO_ERROR);
      ASSERT_EQ(lfo.WriteNewLfo(lsid, &ilfo), NO_ERROR);
      for (DDataObject* object : objects) ASSERT_EQ(object->EndChange(), NO_ERROR);
      format->Release();
      ASSERT_EQ(doc.Flush(), NO_ERROR);
      ASSERT_EQ(doc.WriteCopy(copy), NO_ERROR);
      doc.RemoveObject(&lvl);
      doc.RemoveObject(&lst);
      doc.RemoveObject(&lfo);
      for (DDataObject* object : {static_cast<DDataObject*>(&lfo), static_cast<DDataObject*>(&lst),
                                  static_cast<DDataObject*>(&lvl), static_cast<DDataObject*>(&state)})
        object->UnLoad(true);
    }
    std::string after;
    ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("dump_lists.py"), {copy}, &after));
    const std::vector<std::string> oldLists = Lines(before, "lstf ");
    std::vector<std::string> newLists = Lines(after, "lstf ");
    ASSERT_EQ(newLists.size(), oldLists.size() + 1);
    newLists.pop_back();
    EXPECT_EQ(newLists, oldLists);
    const std::string n = std::to_string(oldLists.size());
    const std::string lsid = oldLists.empty() ? "1" : std::to_string(oldLists.size() + 1);
    EXPECT_EQ(Lines(after, "lstf " + n + " ").at(0), "lstf " + n + " " + lsid + " 0 " +
                                                           "4095 4095 4095 4095 4095 4095 4095 4095 4095 0");
    const std::vector<std::string> levels = Lines(after, "full " + std::to_string(Lines(before, "lfoent").size() + 1) + " ");
    ASSERT_EQ(levels.size(), 9u);
    // full ILFO LEVEL START FORMAT FLAGS CHPX PAPX STARTED TEXT: numbered style 2 begins "I." right-aligned.
    const std::vector<std::string> first = Fields(levels[0]);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[3], "1");
    EXPECT_EQ(first[4], "1");
    EXPECT_EQ(first[5], "18");
    EXPECT_EQ(first[9], "0.2e");
    EXPECT_EQ(Fields(levels[1])[4], "4");
    EXPECT_EQ(Fields(levels[1])[9], "1.2e");
    // The old overrides and levels are untouched.
    EXPECT_EQ(Lines(after, "lvl ").size(), Lines(before, "lvl ").size() + 9);
    for (const std::string& line : Lines(before, "full ")) EXPECT_NE(after.find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(Antiword(copy), Antiword(path));
  }
  // One office reads the original with lists and its copy.
  std::string labels;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("lo_list_labels.py"),
                                               {folder + "/lists.doc", scratch + "/lists.doc"}, &labels));
  const size_t second = labels.find("F " + scratch);
  ASSERT_NE(second, std::string::npos);
  const std::vector<std::string> original = Lines(labels.substr(0, second), "L\t");
  EXPECT_EQ(original.size(), 20u);
  EXPECT_EQ(Lines(labels.substr(second), "L\t"), original);
}

}  // namespace
}  // namespace lettrino
