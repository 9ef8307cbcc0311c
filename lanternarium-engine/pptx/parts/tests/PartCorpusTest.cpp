// Every relationship part and content-types part of the corpus's packages loads, with the relationships
// python's ElementTree finds; every relationship of a searchable type names an entry python's zipfile
// lists, or is External. One summary line, naming the dangling ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/parts/DXmlContentTypesPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/RelationshipPaths.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace {

using lanternarium::DXmlContentTypesPart;
using lanternarium::DXmlRelationshipPart;
using lanternarium::DXmlStream;
using lanternarium::parts_test::PartBench;

std::string Unquote(const std::string& text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%' && k + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(k + 1, 2), nullptr, 16));
      k += 2;
    } else {
      out += text[k];
    }
  }
  return out;
}

struct PythonPackage {
  bool readable = false;
  std::set<std::string> entries;
  std::map<std::string, long> relsCounts;  // -1: ElementTree could not parse it
  std::map<std::string, std::map<std::string, std::string>> modes;  // rels part -> id -> target mode
};

std::map<std::string, PythonPackage> PythonPackages(const std::vector<std::string>& files) {
  std::string out;
  EXPECT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/parts/tests/package_relationships.py", files,
                &out),
            0);
  std::map<std::string, PythonPackage> packages;
  std::istringstream lines(out);
  PythonPackage* current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string tag, a, b, c;
    fields >> tag >> a >> b >> c;
    if (tag == "package") {
      current = &packages[a];
      current->readable = b == "ok";
    } else if (current == nullptr) {
      continue;
    } else if (tag == "entry") {
      current->entries.insert(Unquote(a));
    } else if (tag == "rels") {
      current->relsCounts[Unquote(a)] = b == "unparsed" ? -1 : std::stol(b);
    } else if (tag == "rel") {
      current->modes[Unquote(a)][Unquote(b)] = c;
    }
  }
  return packages;
}

}  // namespace

TEST(PartCorpus, EveryRelationshipPartLoadsAndSearchableTargetsResolve) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  const std::vector<std::string> files = officina::test::CorpusFiles({".pptx"});
  ASSERT_FALSE(files.empty());
  const std::map<std::string, PythonPackage> python = PythonPackages(files);
  int packages = 0, unreadable = 0, relsParts = 0, relationships = 0, searchable = 0, external = 0;
  std::vector<std::string> dangling;
  for (const std::string& path : files) {
    const auto found = python.find(path);
    ASSERT_NE(found, python.end()) << path;
    const PythonPackage& expected = found->second;
    if (!expected.readable) {
      ++unreadable;
      continue;
    }
    ++packages;
    PartBench bench(path);
    ASSERT_NE(bench.package.zip, nullptr) << path;
    for (const auto& [relsName, count] : expected.relsCounts) {
      SCOPED_TRACE(path + " " + relsName);
      DXmlStream* stream = bench.CheckOut(relsName.c_str());
      ASSERT_NE(stream, nullptr);
      char* base = nullptr;
      ASSERT_EQ(lanternarium::GetRelationshipPartBasePath(relsName.c_str(), &base), NO_ERROR);
      {
        DXmlRelationshipPart part;
        ASSERT_EQ(bench.Load(&part, stream, relsName.c_str(), true, static_cast<const char*>(base)), NO_ERROR);
        ++relsParts;
        if (count >= 0) EXPECT_EQ(part.GetCount(), static_cast<unsigned>(count));
        const auto modes = expected.modes.find(relsName);
        for (unsigned k = 0; k < part.GetCount(); ++k) {
          const DXmlRelationshipPart::RelMap& rel = part.GetRelationship(k);
          ++relationships;
          std::string mode = "?";
          if (modes != expected.modes.end() && modes->second.count(rel.id) > 0) mode = modes->second.at(rel.id);
          EXPECT_NE(mode, "?") << rel.id;
          if (rel.type == nullptr) continue;
          ++searchable;
          if (mode == "External") {
            ++external;
            continue;
          }
          char* target = nullptr;
          ASSERT_EQ(part.GetRelationshipPath(rel.id, &target, true), NO_ERROR);
          const std::string name = target != nullptr ? target : "";
          std::free(target);
          if (expected.entries.count(name) == 0)
            dangling.push_back(path.substr(path.rfind('/') + 1) + ":" + relsName + ":" + rel.id + "->" + name);
        }
      }
      std::free(base);
      bench.files.ReleaseFile(stream);
    }
    if (expected.entries.count("[Content_Types].xml") > 0) {
      DXmlStream* stream = bench.CheckOut("[Content_Types].xml");
      ASSERT_NE(stream, nullptr) << path;
      DXmlContentTypesPart types;
      EXPECT_EQ(bench.Load(&types, stream, "[Content_Types].xml"), NO_ERROR) << path;
    }
  }
  EXPECT_TRUE(dangling.empty());
  std::string names;
  for (const std::string& name : dangling) names += " " + name;
  std::printf("relationship parts over the corpus: %d packages (%d python cannot read), %d .rels parts, %d "
              "relationships, %d of searchable types (%d external), %zu dangling%s\n",
              packages, unreadable, relsParts, relationships, searchable, external, dangling.size(), names.c_str());
}
