// The font table and relationships parts of every corpus package beside lxml: the font list is the
// part's fonts with the standard fonts the load adds, in byte order; the working file gains exactly the
// missing standard fonts before "</w:fonts>" and stays well formed for xmllint; every relationship
// target, with and without the base folder, is the one lxml reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace docx_parts_test {
namespace fonts_rels_corpus_test {

using lettrino::DXmlFontsPart;
using lettrino::DXmlRelationshipPart;
using lettrino::DXmlWordModel;

// A Python script reads all packages first and prints one line per fact, which ParseOracle sorts
// into one PackageFacts per package. The test then opens each usable package through the word
// model, which creates the working files, and hands its streams to CheckFonts and
// CheckRelationships. Both borrow the same load parameters, setting the part stream before a load
// and clearing it after. A shared Tally counts what was really compared, so that a run which skips
// nearly everything fails. The rewritten font tables are collected and checked by xmllint in one
// run at the end.
const char* const kSlots[] = {"main", "footnotes", "endnotes", "comments"};
// This array, the slot names, the story parts and the relationship kinds are read with the same
// slot number, so an entry added or moved in one must be added or moved in all four.
const DXmlWordModel::WorkingPart kRelParts[] = {DXmlWordModel::kMainRelationships, DXmlWordModel::kFootnotesRelationships,
                                                DXmlWordModel::kEndnotesRelationships,
                                                DXmlWordModel::kCommentsRelationships};
const DXmlWordModel::SupportingPart kStoryParts[] = {DXmlWordModel::kMainDocumentPart, DXmlWordModel::kFootnotesPart,
                                                     DXmlWordModel::kEndnotesPart, DXmlWordModel::kCommentsPart};
const unsigned kRelKinds[] = {DXmlRelationshipPart::kMainKind, DXmlRelationshipPart::kFootnotesKind,
                              DXmlRelationshipPart::kEndnotesKind, DXmlRelationshipPart::kCommentsKind};

// Runs in step with the texts below, and both must stay in byte order of the names, because
// CheckFonts joins the missing texts in this order to get the expected insertion.
const char* const kStandardNames[] = {"Arial", "Calibri", "Courier New", "Symbol", "Times New Roman", "Wingdings"};
const char* const kStandardTexts[] = {
    "<w:font w:name=\"Arial\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/></w:font>",
    "<w:font w:name=\"Calibri\"><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/></w:font>",
    "<w:font w:name=\"Courier New\"><w:charset w:val=\"00\"/><w:family w:val=\"modern\"/></w:font>",
    "<w:font w:name=\"Symbol\"><w:charset w:val=\"02\"/><w:family w:val=\"roman\"/></w:font>",
    "<w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"/><w:family w:val=\"roman\"/></w:font>",
    "<w:font w:name=\"Wingdings\"><w:charset w:val=\"02\"/><w:family w:val=\"auto\"/></w:font>"};

// The state starts as absent, so a slot the script says nothing about is expected to have no
// stream.
struct RelsFacts {
  std::string state = "absent";
  std::string base;
  std::vector<std::pair<std::string, std::string>> targets;  // id, target in document order
};

// An empty status, when the script gave no status line for a package, is not "ok", so the test
// passes over that package.
struct PackageFacts {
  std::string status;
  std::string fonts = "absent";
  std::vector<std::string> names;
  std::map<std::string, RelsFacts> rels;
};

// Undoes the escapes that let a field hold tabs and line ends. A backslash followed by t, n or r
// becomes the control character, and followed by another character it gives that character, so two
// backslashes become one. A single backslash at the very end is kept. It must run after the split,
// or a restored tab would cut the field in two.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char c = field[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The first field is the kind of line and the second the package's position in the list given to
// the script. P holds the status, F the state of the font table, N one font name, R the state of a
// relationships part and T one target. Short lines and positions beyond the list are ignored.
std::vector<PackageFacts> ParseOracle(const std::string& output, size_t count) {
  std::vector<PackageFacts> facts(count);
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) f.push_back(Unescape(field));
    if (f.size() < 3) continue;
    const size_t n = std::stoul(f[1]);
    if (n >= count) continue;
    PackageFacts& p = facts[n];
    if (f[0] == "P") p.status = f[2];
    if (f[0] == "F") p.fonts = f[2];
    if (f[0] == "N") p.names.push_back(f[2]);
    // The map entry is made by whichever line names the slot first, so state and target lines may
    // come in either order.
    if (f[0] == "R" && f.size() == 4) p.rels[f[2]].state = f[3];
    if (f[0] == "T" && f.size() == 6) {
      // The base folder comes only with target lines, so it stays empty for a part without
      // targets.
      p.rels[f[2]].base = f[3];
      p.rels[f[2]].targets.emplace_back(f[4], f[5]);
    }
  }
  return facts;
}

std::string FileText(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes)) << path;
  return std::string(bytes.begin(), bytes.end());
}

struct Tally {
  int packages = 0, fontTables = 0, fontsAdded = 0, relParts = 0, targets = 0;
};

// Works out the expected list and file from the script's facts and the file's text before the
// load, then compares both with what the part did. An ASSERT here ends only this function, so the
// caller still goes on to the relationships.
void CheckFonts(const PackageFacts& facts, DXmlWordModel* model, lettrino::XmlDataLoadParams* params,
                const std::string& workingPath, const std::string& lintPath, std::vector<std::string>* lintFiles,
                Tally* tally) {
  IBrmShiftStream* stream = model->GetPartStream(DXmlWordModel::kFontsDocument);
  ASSERT_EQ(facts.fonts != "absent", stream != nullptr);
  if (stream == nullptr) return;
  // Must be read before the load and the flush, which change this same file.
  const std::string original = FileText(workingPath);
  DXmlFontsPart fonts;
  params->partStream = stream;
  const BrmResult loaded = fonts.Load(params, nullptr, nullptr);
  // The parameters serve the other parts of the package next, so the stream must not stay in them.
  params->partStream = nullptr;
  // A state other than absent or present means the script could not read the table, so there is
  // nothing to compare with. The part is still unloaded.
  if (facts.fonts != "present") {
    fonts.UnLoad(true);
    return;  // damaged: a result code or a list, never a crash
  }
  ++tally->fontTables;
  ASSERT_EQ(NO_ERROR, loaded);
  std::vector<std::string> expected = facts.names;
  std::string inserted;
  for (size_t i = 0; i < 6; ++i) {
    // Only an exact name counts as there. A table with just Arial and Calibri gains the other
    // four, in the array's order.
    if (std::find(expected.begin(), expected.end(), kStandardNames[i]) != expected.end()) continue;
    expected.push_back(kStandardNames[i]);
    inserted += kStandardTexts[i];
    ++tally->fontsAdded;
  }
  // std::string compares its characters as unsigned bytes, so names outside ASCII sort after the
  // ASCII ones. Repeated names stay, as they do in the part's list.
  std::sort(expected.begin(), expected.end());  // byte order
  std::vector<std::string> names;
  for (unsigned i = 0; i < fonts.GetNumFonts(); ++i) names.push_back(fonts.GetFontName(i));
  EXPECT_EQ(expected, names);
  ASSERT_EQ(NO_ERROR, fonts.Flush());
  // The offset counts in the file as it was before the insertion, so it can be used to cut the
  // original text. The ten characters compared there are the length of the closing tag.
  const uint32_t at = fonts.GetInsertionPoint();
  ASSERT_NE(DXmlFontsPart::kNoInsertionPoint, at);
  EXPECT_EQ(0, original.compare(at, 10, "</w:fonts>"));
  EXPECT_EQ(original.substr(0, at) + inserted + original.substr(at), FileText(workingPath));
  EXPECT_EQ(NO_ERROR, fonts.UnLoad(true));
  // Read again after the unload, so xmllint gets the file in its final state and not only as the
  // flush left it.
  std::vector<uint8_t> written;
  ASSERT_TRUE(officina::test::ReadFileBytes(workingPath, &written));
  ASSERT_TRUE(officina::test::WriteFileBytes(lintPath, written));
  lintFiles->push_back(lintPath);
}

// Goes through the four slots on its own part object each time. A slot without a stream is skipped
// once the script agrees that it is absent.
void CheckRelationships(const PackageFacts& facts, DXmlWordModel* model, lettrino::XmlDataLoadParams* params,
                        Tally* tally) {
  for (size_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(kSlots[slot]);
    const auto found = facts.rels.find(kSlots[slot]);
    const RelsFacts oracle = found != facts.rels.end() ? found->second : RelsFacts();
    IBrmShiftStream* stream = model->GetPartStream(kRelParts[slot]);
    ASSERT_EQ(oracle.state != "absent", stream != nullptr);
    if (stream == nullptr) continue;
    // The base folder is derived from the name of the story part: first the name of its
    // relationships part, then the folder its targets are relative to.
    const std::string base = lettrino::GetRelationshipPartBasePath(
        lettrino::GetRelationshipPartName(model->GetSupportingPartName(kStoryParts[slot])));
    DXmlRelationshipPart part;
    params->partStream = stream;
    const BrmResult loaded = part.Load(params, base.c_str(), kRelKinds[slot]);
    params->partStream = nullptr;
    if (oracle.state == "present") {
      ++tally->relParts;
      ASSERT_EQ(NO_ERROR, loaded);
      // Without targets the script gave no base, so there is nothing to compare.
      if (!oracle.targets.empty()) EXPECT_EQ(oracle.base, base);
      EXPECT_EQ(oracle.targets.size(), part.GetCount());
      std::map<std::string, std::string> first;
      // emplace keeps the first entry of an id, so a repeated id is expected to resolve to its
      // first target. The count above still includes the repeats: two entries with one id count as
      // 2 but are looked up once.
      for (const auto& t : oracle.targets) first.emplace(t.first, t.second);
      for (const auto& t : first) {
        SCOPED_TRACE(t.first);
        ++tally->targets;
        for (bool withBase : {true, false}) {
          char* path = nullptr;
          ASSERT_EQ(NO_ERROR, part.GetRelationshipPath(t.first.c_str(), &path, withBase));
          ASSERT_NE(nullptr, path);
          EXPECT_EQ((withBase ? base : std::string()) + t.second, path);
          // The path is allocated for the caller, who must release it with free.
          std::free(path);
        }
      }
    }
    // Reached for damaged parts too, whose load result is not checked.
    part.UnLoad(true);
  }
}

TEST(FontsRelsCorpus, PartsBesideLxml) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::PythonHasModules({"lxml"})) GTEST_SKIP() << "python3-lxml is not installed";
  const std::vector<std::string> packages = officina::test::CorpusFiles({".docx", ".docm"});
  // Guards against a corpus folder that is there but mostly empty.
  ASSERT_GT(packages.size(), 60u);
  std::string output;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/docx-parts/tests/fonts_rels_oracle.py", packages,
                   &output));
  const std::vector<PackageFacts> facts = ParseOracle(output, packages.size());
  // Made once and before the loop, so it outlives each model that holds a pointer to it.
  lettrino::test::FakeExtender extender(officina::test::MakeTempDir());
  const std::string lintFolder = officina::test::MakeTempDir();
  std::vector<std::string> lintFiles;
  Tally tally;
  for (size_t i = 0; i < packages.size(); ++i) {
    SCOPED_TRACE(packages[i]);
    if (facts[i].status != "ok") continue;
    VFile file;
    ASSERT_EQ(NO_ERROR, file.Init(packages[i].c_str()));
    if (DXmlWordModel::RecognizeWordXMLFile(&file) != NO_ERROR) continue;  // the package layer's concern
    DXmlWordModel model(&extender);
    uint32_t flags = 0;
    ASSERT_EQ(NO_ERROR, model.OpenModelSpecificFile(&file, &flags, nullptr));
    // Has to come before the checks, which take their part streams from the open model.
    ASSERT_EQ(NO_ERROR, model.OpenWorkingFiles());
    ++tally.packages;
    // The parameters point to this object and to the model's working file id, so all three live in
    // the same loop pass.
    lettrino::DataLoadParams load;
    load.extender = &extender;
    load.workingFilePrefix = model.GetWorkingFileId();
    lettrino::XmlDataLoadParams params;
    params.dataLoadParams = &load;
    // The path of the working copy of the font table, so CheckFonts can read the bytes on disk
    // without going through the part.
    const std::string fontsFile = extender.PathOf(
        (std::string(model.GetWorkingFileId()) + DXmlWordModel::kWorkingPartNames[DXmlWordModel::kFontsDocument]).c_str());
    // The package's position names the copy for xmllint, so packages cannot overwrite each
    // other's.
    CheckFonts(facts[i], &model, &params, fontsFile, lintFolder + "/" + std::to_string(i) + ".xml", &lintFiles, &tally);
    CheckRelationships(facts[i], &model, &params, &tally);
  }
  EXPECT_GT(tally.packages, 50);
  EXPECT_GT(tally.targets, 300);
  // xmllint needs at least one file, and an empty list would mean that no font table was compared.
  ASSERT_FALSE(lintFiles.empty());
  std::vector<std::string> lint = {"/usr/bin/env", "xmllint", "--noout"};
  lint.insert(lint.end(), lintFiles.begin(), lintFiles.end());
  std::string lintOutput;
  // One malformed file is enough for a result other than 0, and the output then names it.
  EXPECT_EQ(0, officina::test::RunCommand(lint, &lintOutput)) << lintOutput;
  std::printf("%d packages: %d font tables (%d standard fonts added), %d relationships parts, %d targets\n",
              tally.packages, tally.fontTables, tally.fontsAdded, tally.relParts, tally.targets);
}

}  // namespace fonts_rels_corpus_test
}  // namespace docx_parts_test
