// A new list written into documents LibreOffice made, one with lists and one without, and the
// document written back through the store's writer: the copy's tables hold the new list behind the
// old ones, antiword reads the text unchanged and LibreOffice shows the old lists as before; and a
// paragraph given a new list the list manager made (its paragraph run formatted with the list's
// override and level) reads as a list item labelled "1." in LibreOffice and antiword.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DListManagerWord.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/fkp/tests/PageTestSupport.h"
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

// Builds the full path of an oracle script in the source tree, so the tests run from any working
// directory.
std::string ListOracle(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/store/lists/tests/oracle/" + name;
}

// Paragraph grpprls through the store's own writer of formats.
class ComputingProvider : public test::TestProvider {
 public:
  BrmResult CreatePapx(const DParaFormat* format, uint8_t* buffer, uint32_t* length) override {
    // The format arrives const, so ComputeGrpprl works on a copy. written starts at 0, which gives
    // *length a defined value even when the call fails before setting it.
    DParaFormat copy;
    copy.Copy(*format);
    unsigned written = 0;
    BrmResult result = ComputeGrpprl(&copy, buffer, &written, 488, nullptr, nullptr);
    *length = written;
    return result;
  }
};

// Keeps the lines that start with prefix, in their order and with the prefix still on them; rfind
// at position 0 can match nowhere but at the start. A prefix ending in a blank separates numbers:
// "lstf 1 " does not take a line beginning "lstf 10 ".
std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

// Splits at runs of white space, so an empty field would vanish and shift the ones behind it;
// hence the size check on the first level before its fields are read.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

// EXPECT records a failed run but lets the function return, so two empty outputs that compare
// equal still leave the test failed.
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
      // The change recorder goes into the parameters before anything loads, because the state and
      // the tables are all loaded from them; it is given the state once that has loaded.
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
      // Each table and the state open their change before the first write and close it after the
      // last, so definition, levels and override belong to one change.
      for (DDataObject* object : objects) ASSERT_EQ(object->StartChange(), NO_ERROR);
      int32_t lsid = 0;
      uint32_t ilfo = 0;
      // The definition is written first because it yields the lsid that the new override must
      // name.
      ASSERT_EQ(lst.WriteNewLst(format, &lsid), NO_ERROR);
      ASSERT_EQ(lvl.WriteNewLvl(format), NO_ERROR);
      ASSERT_EQ(lfo.WriteNewLfo(lsid, &ilfo), NO_ERROR);
      for (DDataObject* object : objects) ASSERT_EQ(object->EndChange(), NO_ERROR);
      format->Release();
      ASSERT_EQ(doc.Flush(), NO_ERROR);
      ASSERT_EQ(doc.WriteCopy(copy), NO_ERROR);
      // doc is declared before the tables and so destroyed after them; they are taken out here
      // while they still exist, or it would be left holding dangling pointers.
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
    // With the last line dropped, equality shows both that the new definition stands at the end
    // and that the old ones kept their content and order.
    newLists.pop_back();
    EXPECT_EQ(newLists, oldLists);
    // The index in these lines counts from 0 and the lsid from 1: with two old lists the new line
    // begins "lstf 2 3 0", with none "lstf 0 1 0".
    const std::string n = std::to_string(oldLists.size());
    const std::string lsid = oldLists.empty() ? "1" : std::to_string(oldLists.size() + 1);
    EXPECT_EQ(Lines(after, "lstf " + n + " ").at(0), "lstf " + n + " " + lsid + " 0 " +
                                                           "4095 4095 4095 4095 4095 4095 4095 4095 4095 0");
    // Override numbers count from 1, so the new one is the old count plus one: "full 1 " without
    // old overrides, "full 4 " after three.
    const std::vector<std::string> levels = Lines(after, "full " + std::to_string(Lines(before, "lfoent").size() + 1) + " ");
    ASSERT_EQ(levels.size(), 9u);
    // full ILFO LEVEL START FORMAT FLAGS CHPX PAPX STARTED TEXT: numbered style 2 begins "I." right-aligned.
    const std::vector<std::string> first = Fields(levels[0]);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[3], "1");
    EXPECT_EQ(first[4], "1");
    EXPECT_EQ(first[5], "18");
    // The text is given as hexadecimal units joined by dots: 0 is the placeholder for the number
    // of level 0 and 2e the full stop. The next level has its own placeholder, 1.2e.
    EXPECT_EQ(first[9], "0.2e");
    EXPECT_EQ(Fields(levels[1])[4], "4");
    EXPECT_EQ(Fields(levels[1])[9], "1.2e");
    // The old overrides and levels are untouched.
    EXPECT_EQ(Lines(after, "lvl ").size(), Lines(before, "lvl ").size() + 9);
    // The newline makes the match reach the end of the line, so an old level whose text had grown
    // in the copy would not be found.
    for (const std::string& line : Lines(before, "full ")) EXPECT_NE(after.find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(Antiword(copy), Antiword(path));
  }
  // One office reads the original with lists and its copy.
  std::string labels;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("lo_list_labels.py"),
                                               {folder + "/lists.doc", scratch + "/lists.doc"}, &labels));
  // The output has one section per file, opened by "F " and the path. Cutting at the copy's header
  // leaves the original's labels before it and the copy's behind it.
  const size_t second = labels.find("F " + scratch);
  ASSERT_NE(second, std::string::npos);
  const std::vector<std::string> original = Lines(labels.substr(0, second), "L\t");
  // The fixed count keeps the comparison below from passing on two empty lists.
  EXPECT_EQ(original.size(), 20u);
  EXPECT_EQ(Lines(labels.substr(second), "L\t"), original);
}

// The file position of the first paragraph beginning with text (two-byte or one-byte characters).
bool FindParagraph(DStream* stream, const std::string& text, uint32_t* fc) {
  unsigned size = 0;
  stream->GetSize(&size);
  std::vector<uint8_t> bytes(size);
  unsigned got = 0;
  stream->GetFile()->ReadAt(0, size, bytes.data(), &got);
  const std::string all(bytes.begin(), bytes.begin() + got);
  std::string wide;
  // Each character becomes its byte followed by a zero, little-endian UTF-16 for ASCII text: "Pl"
  // turns into 50 00 6c 00. This form is tried before the one-byte form.
  for (char c : text) wide += std::string{c, '\0'};
  for (const std::string& form : {wide, text}) {
    // The search skips the first 512 bytes and takes the first hit; it does not check that a
    // paragraph begins there, so the caller must pass text that is distinctive enough.
    const size_t at = all.find(form, 512);
    if (at == std::string::npos) continue;
    *fc = static_cast<uint32_t>(at);
    return true;
  }
  return false;
}

// The paragraph at fc joins list override ilfo at level 0 (sprmPIlvl, sprmPIlfo merged into its grpprl).
void GiveParagraphList(DPapx* papx, uint32_t fc, uint16_t ilfo) {
  // Opcodes and operands are little-endian: 0A 26 takes the one-byte level 0, and 0B 46 the
  // two-byte override number, so ilfo 1 ends in 01 00.
  const std::vector<uint8_t> add = {0x0A, 0x26, 0x00, 0x0B, 0x46, static_cast<uint8_t>(ilfo),
                                    static_cast<uint8_t>(ilfo >> 8)};
  // Until FormatParagraph reports done, the stored grpprl is read again and merged anew, so each
  // call gets the bytes as they are now. A failed ASSERT leaves just this helper, not the calling
  // test.
  for (bool done = false; !done;) {
    uint8_t old[DPx::kGrpprlBufferSize];
    uint32_t oldLength = 0;
    ASSERT_EQ(papx->GetGrpprlByOffset(fc, nullptr, &oldLength, old), NO_ERROR);
    ASSERT_GE(oldLength, 2u);
    const std::vector<uint8_t> merged = test::MergeFormat(std::vector<uint8_t>(old, old + oldLength), add, 2);
    ASSERT_EQ(papx->FormatParagraph(fc, merged.data(), static_cast<uint32_t>(merged.size()), old, oldLength, &done),
              NO_ERROR);
  }
}

TEST(WriteBackList, AParagraphGivenTheNewListIsLabelledOne) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder =
      officina::test::RunPythonCachedFolder(ListOracle("make_list_fixtures.py"), {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/plain.doc";
  const std::string copy = officina::test::MakeTempDir() + "/plain.doc";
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
    DPapx papx;
    lvl.SetSiblings(&lst, &lfo);
    DDataObject* objects[] = {&lfo, &lst, &lvl, &papx};
    for (DDataObject* object : objects) doc.AddObject(object);
    ASSERT_EQ(lfo.Load(doc.Params()), NO_ERROR);
    ASSERT_EQ(lst.Load(doc.Params()), NO_ERROR);
    ASSERT_EQ(lvl.Load(doc.Params()), NO_ERROR);
    ASSERT_EQ(papx.Load(doc.Params(), doc.WordStream(), doc.DataStream(), DPx::kParagraphKind), NO_ERROR);
    ComputingProvider provider;
    DListManagerWord manager;
    manager.Init(&lfo, &lst, &lvl, nullptr, &provider);
    IListFormat* created = nullptr;
    ASSERT_EQ(manager.GetDefaultListFormat(kListFormatNumbered, &created), NO_ERROR);
    // The cast relies on the manager handing out a DListFormatWord; the table writers below need
    // that type. The test releases the reference after the last write that uses it.
    auto* format = static_cast<DListFormatWord*>(created);
    ASSERT_EQ(format->InterpretOptionalListFormatting(&provider), NO_ERROR);
    for (DDataObject* object : objects) ASSERT_EQ(object->StartChange(), NO_ERROR);
    int32_t lsid = 0;
    uint32_t ilfo = 0;
    ASSERT_EQ(lst.WriteNewLst(format, &lsid), NO_ERROR);
    ASSERT_EQ(lvl.WriteNewLvl(format), NO_ERROR);
    ASSERT_EQ(lfo.WriteNewLfo(lsid, &ilfo), NO_ERROR);
    format->Release();
    uint32_t fc = 0;
    // The comma belongs to the search: without it "Plain paragraph 2" would also match a paragraph
    // numbered 20.
    ASSERT_TRUE(FindParagraph(doc.WordStream(), "Plain paragraph 2,", &fc));
    GiveParagraphList(&papx, fc, static_cast<uint16_t>(ilfo));
    for (DDataObject* object : objects) ASSERT_EQ(object->EndChange(), NO_ERROR);
    ASSERT_EQ(doc.Flush(), NO_ERROR);
    ASSERT_EQ(doc.WriteCopy(copy), NO_ERROR);
    for (DDataObject* object : objects) doc.RemoveObject(object);
    for (DDataObject* object : {static_cast<DDataObject*>(&lfo), static_cast<DDataObject*>(&lst),
                                static_cast<DDataObject*>(&lvl), static_cast<DDataObject*>(&state)})
      object->UnLoad(true);
  }
  std::string labels;
  ASSERT_EQ(0, officina::test::RunPythonCached(ListOracle("lo_list_labels.py"), {copy}, &labels));
  const std::vector<std::string> numbered = Lines(labels, "L\t");
  // Exactly one label shows that the paragraphs around the formatted one did not become list
  // items.
  ASSERT_EQ(numbered.size(), 1u) << labels;
  // L, text, level, label "1." (31 2e), numbering type 4 (arabic).
  std::vector<std::string> fields;
  // Split at tabs, not with Fields, because the paragraph's text contains blanks and must stay one
  // field.
  std::istringstream in(numbered[0]);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  ASSERT_GE(fields.size(), 5u);
  // The document has a comma after the 2; the oracle's text is expected to show a blank there.
  EXPECT_EQ(fields[1].rfind("Plain paragraph 2 ", 0), 0u) << fields[1];
  EXPECT_EQ(fields[2], "0");
  EXPECT_EQ(fields[3], "31.2e");
  EXPECT_EQ(fields[4], "4");
  // antiword reads the same text, the numbered paragraph behind its label.
  std::string expected = Antiword(path);
  const size_t second = expected.find("\nPlain paragraph 2,");
  // Without this check a missing paragraph would go unnoticed: npos + 1 wraps to 0 and the label
  // would be inserted at the very front.
  ASSERT_NE(second, std::string::npos);
  expected.insert(second + 1, "   1. ");
  EXPECT_EQ(Antiword(copy), expected);
}

}  // namespace
}  // namespace lettrino
