/*
 * Checks that DXMLGenerator writes tags back from a name and attributes, either set by hand or
 * loaded from a DXMLTokenizer item. The small tests edit attributes, generate each tag form and
 * insert tags into a growing buffer. The corpus test rebuilds the start and empty-element tags of
 * real document parts through Regenerate, writes the results as records and has a Python script
 * compare them with the original packages. Buffers that the generator hands out are released by
 * the caller with free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "package/xml/DXMLGenerator.h"
#include "package/tests/PackageEntries.h"
#include "platform/core/ResultCodes.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace generator_test {

// Points at the caller's string without owning it, so the string has to outlive the reading.
struct TextSource {
  const std::string* data;
  size_t position = 0;
};

// Read callback for the tokenizer. At the end of the text it still returns 0 and reports a count
// of zero bytes, so the end is not an error.
unsigned ReadText(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* source = static_cast<TextSource*>(context);
  size_t n = std::min<size_t>(maximum, source->data->size() - source->position);
  memcpy(buffer, source->data->data() + source->position, n);
  source->position += n;
  *count = static_cast<unsigned>(n);
  return 0;
}

// Regenerates every start and empty-element tag of the XML text and splices each in at the tag's
// offsets; counts the tags. False when the tokenizer does not read the text to its end.
bool Regenerate(const std::string& xml, std::string* out, size_t* tags) {
  TextSource source{&xml};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(ReadText, &source) != 0) return false;
  DXMLGenerator generator;
  // One buffer serves all tags: GenerateXML receives the same pointer and size each time, and the
  // single free after the loop covers both ways out of it.
  char* tag = nullptr;
  uint32_t size = 0;
  size_t copied = 0;
  unsigned result;
  DXMLTokenizerItem item;
  bool ok = true;
  out->clear();
  while ((result = tokenizer.ParseItem(&item)) == xmlTokenizerOK) {
    // End tags, text, comments and declarations are not rebuilt. They reach the output unchanged
    // as part of the gap copied before the next tag, or of the tail after the last one.
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    if (generator.Initialize(&item) != 0 || generator.GenerateXML(&tag, &size) != 0) {
      ok = false;
      break;
    }
    // The tag's range may begin with bytes skipped after a declaration or comment: they stay.
    const size_t open = xml.find('<', item.startOffset);
    out->append(xml, copied, open - copied);
    out->append(tag, size);
    // In "<r a='1'>x<b/>" the first tag ends at 9, so the next round copies the one byte from 9 to
    // the '<' at 10 before it adds the new tag.
    copied = item.endOffset;
    // Added to and never reset here, so a caller's total runs on over several texts, including
    // tags of a text that is rejected later on.
    ++*tags;
  }
  free(tag);
  out->append(xml, copied, std::string::npos);
  return ok && result == xmlTokenizerEndOfInput;
}

// Generates the loaded tag in the form that type asks for, whatever form it was loaded from. A
// null buffer counts as empty text, so a failed call shows up as a mismatch and not a crash.
std::string Generate(const DXMLGenerator& g, DXMLTokenizerItemType type) {
  char* buffer = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(g.GenerateXML(type, &buffer, &size), 0u);
  std::string text(buffer == nullptr ? "" : std::string(buffer, size));
  free(buffer);
  return text;
}

// The first start or empty-element tag of the text, loaded into the generator.
void LoadFirstTag(const std::string& xml, DXMLGenerator* g) {
  TextSource source{&xml};
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(ReadText, &source), 0u);
  DXMLTokenizerItem item;
  // A text without a start tag ends this loop through the failing ParseItem check.
  do {
    ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  } while (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag);
  // The tokenizer is gone once this function returns, so tests that go on using the generator rely
  // on it holding its own copies of names and values.
  ASSERT_EQ(g->Initialize(&item), 0u);
}

TEST(DXMLGenerator, CopiedTagsAreEditedAndGenerated) {
  struct Case {
    const char* source;
    const char* change;  // "u" update the second attribute, "d" delete the first, "a" add one
    DXMLTokenizerItemType type;
    const char* expected;
  };
  const Case cases[] = {
      {"<w:p a='1' w:rsidR=\"00AB\">", "ud", xmlItemStartTag, "<w:p w:rsidR=\"new\">"},
      {"<w:p a='1' w:rsidR=\"00AB\">", "", xmlItemEndTag, "</w:p>"},
      {"<w:p a='1' w:rsidR=\"00AB\">", "", xmlItemEmptyElementTag, "<w:p a=\"1\" w:rsidR=\"00AB\"/>"},
      {"<abcde/>", "", xmlItemEmptyElementTag, "<abcde/>"},
      {"<w:t  xml:space = 'preserve' >", "", xmlItemStartTag, "<w:t xml:space=\"preserve\">"},
      {"<w:t v='&amp;&lt;'>", "a", xmlItemStartTag, "<w:t v=\"&amp;&lt;\" w:val=\"-5\">"},
      // A double quote in a single-quoted value must not end the value once requoted.
      {"<a t='say \"hi\"'/>", "", xmlItemEmptyElementTag, "<a t=\"say &quot;hi&quot;\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    DXMLGenerator g;
    LoadFirstTag(c.source, &g);
    // The letters are applied from left to right. In "ud" the update must come first, since after
    // the deletion there would be no attribute at index 1.
    for (const char* op = c.change; *op != '\0'; ++op) {
      if (*op == 'u') {
        const DXMLGenerator::Attribute& second = g.GetAttribute(1);
        ASSERT_EQ(g.AddOrUpdateAttribute(second.name, second.nameLength, "new", 3), 0u);
      } else if (*op == 'd') {
        // Copied into a string first, so the name passed in does not point into the attribute
        // being deleted.
        std::string first = g.GetAttribute(0).name;
        ASSERT_EQ(g.DeleteAttribute(first.c_str(), static_cast<uint32_t>(first.size())), 0u);
      } else {
        ASSERT_EQ(g.AddOrUpdateAttribute("w:val", 5, -5), 0u);
      }
    }
    EXPECT_EQ(Generate(g, c.type), c.expected);
  }
}

TEST(DXMLGenerator, SizesAttributesAndNumbers) {
  DXMLGenerator g;
  ASSERT_EQ(g.Initialize("abcde", 5, xmlItemEmptyElementTag), 0u);
  char* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(g.GenerateXML(&buffer, &size), 0u);
  // One byte for '<', five for the name and two for "/>".
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::string(buffer, size), "<abcde/>");
  free(buffer);

  ASSERT_EQ(g.AddOrUpdateAttribute("w:val", 5, -5), 0u);
  EXPECT_EQ(g.GetAttribute(0).valueLength, 2u);
  EXPECT_STREQ(g.GetXMLAttrValue("w:val"), "-5");
  EXPECT_EQ(g.GetXMLAttrValueUInt32("w:absent"), 0u);
  // Setting an existing name replaces its value, which is why the count stays at 1.
  ASSERT_EQ(g.AddOrUpdateAttribute("w:val", 5, 42), 0u);
  EXPECT_EQ(g.GetAttributeCount(), 1u);
  EXPECT_EQ(g.GetXMLAttrValueUInt32("w:val"), 42u);
  EXPECT_EQ(g.GetXMLAttrValue("w:va"), nullptr) << "names compare by length too";

  // Starts as a non-null dummy, so the null seen afterwards must have been written by the call. A
  // missing attribute is not an error here.
  char* copy = reinterpret_cast<char*>(1);
  EXPECT_EQ(g.GetXMLAttrValue("w:absent", &copy), 0u);
  EXPECT_EQ(copy, nullptr);
  ASSERT_EQ(g.GetXMLAttrValue("w:val", &copy), 0u);
  EXPECT_STREQ(copy, "42");
  free(copy);
  // Deleting a name that is not there succeeds and removes nothing.
  EXPECT_EQ(g.DeleteAttribute("w:absent", 8), 0u);
  EXPECT_EQ(g.GetAttributeCount(), 1u);

  EXPECT_EQ(g.Initialize(nullptr, 3, xmlItemStartTag), 0u);
  EXPECT_STREQ(g.GetName(), "abcde") << "a null name changes nothing";
  EXPECT_EQ(g.Initialize(static_cast<const DXMLTokenizerItem*>(nullptr)), generalErrNULLPointer);
  EXPECT_EQ(g.AddOrUpdateAttribute(nullptr, 1, "v", 1), generalErrMemoryError);
  EXPECT_EQ(g.AddOrUpdateAttribute("n", 1, nullptr, 1), generalErrMemoryError);
  EXPECT_EQ(g.GenerateXML(nullptr, &size), generalErrMemoryError);
  EXPECT_EQ(g.GenerateXML(xmlItemCharacterData, &buffer, &size), generalErrInvalidParameter)
      << "only tags are generated";
}

TEST(DXMLGenerator, NoTagTypeGeneratesNothing) {
  DXMLGenerator g;
  char* buffer = nullptr;
  // The odd starting size shows that nothing is written to it when there is no tag to generate.
  uint32_t size = 77;
  EXPECT_EQ(g.GenerateXML(&buffer, &size), 0u) << "a new generator";
  // Character data is accepted as a type, and generating from it succeeds without output. Asking
  // for that type explicitly in GenerateXML is an error instead.
  ASSERT_EQ(g.Initialize("text", 4, xmlItemCharacterData), 0u);
  EXPECT_EQ(g.GenerateXML(&buffer, &size), 0u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 77u);
  uint32_t length = 0;
  EXPECT_EQ(g.AppendXMLToBuffer(&buffer, &length), 0u);
  EXPECT_EQ(length, 0u);
  g.Clear();
  EXPECT_EQ(g.GetType(), DXMLGenerator::kNoType);
}

TEST(DXMLGenerator, InsertingIntoABuffer) {
  DXMLGenerator g;
  ASSERT_EQ(g.Initialize("w:r", 3, xmlItemStartTag), 0u);
  char* buffer = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(g.AppendXMLToBuffer(&buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer, length), "<w:r>");
  ASSERT_EQ(g.Initialize("w:t", 3, xmlItemEmptyElementTag), 0u);
  // Offset 3 splits "<w:r>" into "<w:" and "r>". The buffer is treated as plain bytes, with no
  // regard for where tags begin.
  ASSERT_EQ(g.InsertXMLToBuffer(3, &buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer, length), "<w:<w:t/>r>");
  // An offset equal to the length appends: 11 bytes plus the 6 of "<w:t/>" give 17. One further is
  // rejected and leaves the length alone.
  ASSERT_EQ(g.InsertXMLToBuffer(length, &buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer, length), "<w:<w:t/>r><w:t/>");
  EXPECT_EQ(g.InsertXMLToBuffer(length + 1, &buffer, &length), generalErrInvalidParameter);
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(g.AppendXMLToBuffer(nullptr, &length), generalErrInvalidParameter);
  EXPECT_EQ(g.AppendXMLToBuffer(&buffer, nullptr), generalErrInvalidParameter);
  free(buffer);
}

// One record of the oracle's input: package index, part name, regenerated bytes.
void AddRecord(std::string* records, uint32_t package, const std::string& name, const std::string& data) {
  // Writes the number low byte first whatever the host's byte order, so 258 becomes 02 01 00 00.
  auto put = [records](uint32_t n) {
    for (int i = 0; i < 4; ++i) records->push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  };
  put(package);
  put(static_cast<uint32_t>(name.size()));
  records->append(name);
  put(static_cast<uint32_t>(data.size()));
  records->append(data);
}

bool IsXmlPart(const std::string& n) {
  // The length test comes first because it keeps both subtractions from wrapping around; a name of
  // five or more characters has room for either ending.
  return n.size() > 4 && (n.compare(n.size() - 4, 4, ".xml") == 0 || n.compare(n.size() - 5, 5, ".rels") == 0);
}

// Every start and empty-element tag of every XML part of the corpus word packages, regenerated and
// spliced back, reads as the original does in expat.
TEST(DXMLGenerator, CorpusTagsRegenerateToTheSameDocument) {
  const auto packages = officina::test::CorpusFiles({".docx"});
  if (packages.empty()) GTEST_SKIP() << "corpus folder absent";
  std::string records;
  size_t tags = 0, parts = 0, changed = 0;
  for (size_t p = 0; p < packages.size(); ++p) {
    for (const auto& [name, xml] : officina::test::PackageEntries(packages[p], IsXmlPart)) {
      std::string again;
      if (!Regenerate(xml, &again, &tags)) continue;  // not XML the tokenizer reads to its end
      AddRecord(&records, static_cast<uint32_t>(p), name, again);
      ++parts;
      changed += again != xml;
    }
  }
  // A fixed name in the build tree: the oracle's answer is kept for the same records.
  std::string dir = officina::test::MakeTempDir();
  const std::string path = dir.substr(0, dir.rfind('/')) + "/xml-generator-corpus.records";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(records.begin(), records.end())));
  // The packages follow the records file in the order of the loop above, because each record names
  // its package by its index in that list.
  std::vector<std::string> args = {path};
  args.insert(args.end(), packages.begin(), packages.end());
  std::string out;
  ASSERT_EQ(
      officina::test::RunPythonCached(officina::test::SourceDir() + "/package/tests/generator_oracle.py", args, &out),
      0);
  std::istringstream lines(out);
  std::string line;
  size_t checked = 0;
  while (std::getline(lines, line)) {
    // The script's one good line is "checked " and a number. Any other line describes a difference
    // and fails the test, while a missing count leaves checked at 0 and fails below.
    if (line.rfind("checked ", 0) == 0) {
      checked = std::stoul(line.substr(8));
    } else {
      ADD_FAILURE() << line;
    }
  }
  EXPECT_GT(parts, 800u);
  EXPECT_GT(checked, 800u);
  EXPECT_GT(tags, 100000u);
  EXPECT_GT(changed, 10u) << "some parts must differ in bytes for the check to mean something";
}

}  // namespace generator_test
