/*
 * Feeds hand-written XML and hand-built property-set bytes to doc_prop_xml and doc_prop_binary,
 * then compares the result code and the filled doc_props_t. The XML tests go through a
 * DXMLTokenizer that pulls its input from ReadText, while the binary tests pass ReadBytes straight
 * to the parser. Both callbacks get an untyped pointer to a local variable, which has to live
 * until parsing ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "package/docprops/DocProps.h"
#include "package/xml/DXMLTokenizer.h"

namespace {

struct Text {
  std::string data;
  size_t position = 0;
};

// Copies the next bytes and moves position on. At the end of the data it reports a count of 0 and
// still returns 0, so the end shows only in the count.
unsigned ReadText(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* t = static_cast<Text*>(context);
  const size_t n = std::min<size_t>(maximum, t->data.size() - t->position);
  std::memcpy(buffer, t->data.data() + t->position, n);
  t->position += n;
  *count = static_cast<unsigned>(n);
  return 0;
}

// A failed conversion gives "?" so that it cannot pass for an empty string, which several tests
// expect.
std::string Narrow(const VString& s) {
  char buffer[256] = {};
  if (s.GetString(buffer, sizeof buffer) != NO_ERROR) return "?";
  return buffer;
}

// The namespace is just "x" and the tests still expect values, so the parser must not depend on
// the namespace URI.
int Xml(const std::string& body, doc_props_t* props) {
  Text text{"<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"x\">" + body + "</cp:coreProperties>"};
  DXMLTokenizer tokenizer;
  EXPECT_EQ(tokenizer.Initialize(ReadText, &text), 0u);
  return doc_prop_xml(tokenizer, props);
}

TEST(DocPropsXml, CorePropertiesGiveTheFiveValues) {
  doc_props_t props{};
  ASSERT_EQ(Xml("<dc:title>Budget &amp; plan</dc:title><dc:creator>Ann</dc:creator><dc:description>Notes"
                "</dc:description><dcterms:created xsi:type=\"W3CDTF\">2009-03-12T08:30:00Z</dcterms:created>"
                "<dcterms:modified>2009-03-13T08:30:00</dcterms:modified><dc:subject>x</dc:subject>",
                &props),
            0);
  EXPECT_EQ(Narrow(props.title), "Budget &amp; plan");  // entities stay as they stand
  EXPECT_EQ(Narrow(props.author), "Ann");
  EXPECT_EQ(Narrow(props.description), "Notes");
  EXPECT_EQ(props.created, 1236846600u);
  // This date has no trailing Z, yet it must come out exactly one day (86400 seconds) after the
  // other: it is read as UTC too.
  EXPECT_EQ(props.last_saved, 1236846600u + 86400u);
}

TEST(DocPropsXml, EmptyElementsAndBadDates) {
  doc_props_t props{};
  EXPECT_EQ(Xml("<dc:title/><dc:creator>B</dc:creator>", &props), 0);
  EXPECT_EQ(Narrow(props.title), "");
  EXPECT_EQ(Narrow(props.author), "B");
  EXPECT_EQ(Xml("<dcterms:modified>2009-03-12T08:30:00.5Z</dcterms:modified>", &props), -1);
  EXPECT_EQ(Xml("<dcterms:modified>2009/03/12T08:30:00Z</dcterms:modified>", &props), -1);
  // Input that stops inside the title gives the tokenizer's own code, whereas complete XML with a
  // bad date gives -1.
  Text cut{"<cp:coreProperties><dc:title>A"};
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(ReadText, &cut), 0u);
  EXPECT_EQ(doc_prop_xml(tokenizer, &props), static_cast<int>(xmlTokenizerEndOfInput));
}

TEST(DocPropsXml, ARefusedDateStaysUnknownAndTheRestIsRead) {
  struct Case {
    const char* what;
    std::string body;
    int result;
    const char* author;
    uint32_t created, saved;
  };
  // The two times are seconds since 1970, with 0 for unknown. 1893455999 is 2029-12-31T23:59:59Z,
  // which is accepted, while the next second is refused.
  const Case cases[] = {
      {"fractions of a second first", "<dcterms:created>2009-03-12T08:30:00.25Z</dcterms:created>"
       "<dc:creator>Ann</dc:creator><dcterms:modified>2009-03-12T08:30:00Z</dcterms:modified>",
       -1, "Ann", 0, 1236846600u},
      {"a year before 1970", "<dcterms:created>1969-12-31T23:59:59Z</dcterms:created><dc:creator>Bo</dc:creator>", -1,
       "Bo", 0, 0},
      {"a year after 2029", "<dc:creator>Cy</dc:creator><dcterms:modified>2030-01-01T00:00:00Z</dcterms:modified>"
       "<dcterms:created>2029-12-31T23:59:59Z</dcterms:created>",
       -1, "Cy", 1893455999u, 0},
      {"unprefixed elements", "<creator>Di</creator><created>2009-03-12T08:30:00Z</created>", 0, "Di", 1236846600u, 0},
      {"other prefixes", "<x:creator>Ed</x:creator><y:modified>2009-03-12T08:30:00</y:modified>", 0, "Ed", 0,
       1236846600u},
  };
  for (const Case& c : cases) {
    doc_props_t props{};
    EXPECT_EQ(Xml(c.body, &props), c.result) << c.what;
    EXPECT_EQ(Narrow(props.author), c.author) << c.what;
    EXPECT_EQ(props.created, c.created) << c.what;
    EXPECT_EQ(props.last_saved, c.saved) << c.what;
  }
}

// A creator placed after the closing root tag must stay unread: success with an empty author shows
// that parsing stops at that tag.
TEST(DocPropsXml, TheCoreElementWithoutPrefix) {
  Text text{"<coreProperties xmlns=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\">"
            "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">T</dc:title></coreProperties>"
            "<dc:creator>after the end</dc:creator>"};
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(ReadText, &text), 0u);
  doc_props_t props{};
  EXPECT_EQ(doc_prop_xml(tokenizer, &props), 0);
  EXPECT_EQ(Narrow(props.title), "T");
  EXPECT_EQ(Narrow(props.author), "");
}

// A property-set stream: header, one section with the given properties.
struct Property {
  uint32_t id;
  uint32_t type;
  std::vector<uint8_t> value;
};

void Put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b->push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// Lays out the byte order mark at 0, the section count at 24, the section offset at 44 and the
// section from 48. The defaults give a readable stream; the damage tests override them.
std::vector<uint8_t> PropertySet(const std::vector<Property>& properties, uint16_t order = 0xFFFE,
                                 uint32_t sections = 1) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(order), static_cast<uint8_t>(order >> 8)};
  out.resize(24, 0);
  Put32(&out, sections);
  out.resize(out.size() + 16, 0);
  Put32(&out, 48);  // section offset
  std::vector<uint8_t> section;
  // The section's first word stays zero, and streams built this way must still parse, so the
  // parser cannot rely on it.
  Put32(&section, 0);
  Put32(&section, static_cast<uint32_t>(properties.size()));
  // Offsets count from the section start: 8 bytes for the two leading words, then 8 for each id
  // and offset pair. With five properties the first value is at 48; "Title" takes 4 + 4 + 6 bytes,
  // so the second is at 62, without padding.
  uint32_t at = 8 + 8 * static_cast<uint32_t>(properties.size());
  std::vector<uint8_t> values;
  for (const Property& p : properties) {
    Put32(&section, p.id);
    Put32(&section, at + static_cast<uint32_t>(values.size()));
    Put32(&values, p.type);
    values.insert(values.end(), p.value.begin(), p.value.end());
  }
  section.insert(section.end(), values.begin(), values.end());
  out.insert(out.end(), section.begin(), section.end());
  return out;
}

// The length includes the terminating zero: "Title" is stored with length 6.
std::vector<uint8_t> Ansi(const std::string& text) {
  std::vector<uint8_t> v;
  Put32(&v, static_cast<uint32_t>(text.size() + 1));
  v.insert(v.end(), text.begin(), text.end());
  v.push_back(0);
  return v;
}

std::vector<uint8_t> Filetime(uint64_t seconds_since_1970) {
  std::vector<uint8_t> v;
  // A FILETIME counts 100-nanosecond ticks from 1601, which lies 11644473600 seconds before 1970.
  const uint64_t ft = (seconds_since_1970 + 11644473600ULL) * 10000000ULL;
  Put32(&v, static_cast<uint32_t>(ft));
  Put32(&v, static_cast<uint32_t>(ft >> 32));
  return v;
}

// A short read still delivers its bytes: with 10 bytes left, asking for 16 gives a count of 10 and
// vfileErrEOF, while asking for exactly 10 gives 0.
unsigned ReadBytes(void* context, unsigned char* buffer, unsigned maximum, unsigned offset, unsigned* count) {
  const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
  *count = offset < bytes->size() ? static_cast<unsigned>(std::min<size_t>(maximum, bytes->size() - offset)) : 0;
  if (*count) std::memcpy(buffer, bytes->data() + offset, *count);
  return *count < maximum ? vfileErrEOF : 0;
}

TEST(DocPropsBinary, SummaryInformationGivesTheFiveValues) {
  const std::vector<uint8_t> stream = PropertySet({{2, 30, Ansi("Title")},
                                                   {4, 30, Ansi("Author")},
                                                   {6, 31, Ansi("wide")},  // a Unicode string is left empty
                                                   {12, 64, Filetime(1236846600)},
                                                   {13, 64, Filetime(1300000000)}});
  doc_props_t props{};
  ASSERT_EQ(doc_prop_binary(const_cast<std::vector<uint8_t>*>(&stream), ReadBytes, &props), NO_ERROR);
  EXPECT_EQ(Narrow(props.title), "Title");
  EXPECT_EQ(Narrow(props.author), "Author");
  EXPECT_EQ(Narrow(props.description), "");
  EXPECT_EQ(props.created, 1236846600u);
  EXPECT_EQ(props.last_saved, 1300000000u);
}

TEST(DocPropsBinary, DamagedStreamsGiveCodesAndBoundedWork) {
  doc_props_t props{};
  std::vector<uint8_t> big_endian = PropertySet({}, 0xFEFF);
  EXPECT_EQ(doc_prop_binary(&big_endian, ReadBytes, &props), oleErrCorruptFile);
  std::vector<uint8_t> two = PropertySet({}, 0xFFFE, 2);
  EXPECT_EQ(doc_prop_binary(&two, ReadBytes, &props), oleErrCorruptFile);
  // A count and a string length far beyond the stream end at the stream's end.
  std::vector<uint8_t> counts = PropertySet({{2, 30, Ansi("T")}});
  // Overwrites the low three bytes of the property count, so 1 becomes 0x00FFFFFF, or 16777215
  // announced properties.
  counts[48 + 4] = 0xFF;
  counts[48 + 5] = 0xFF;
  counts[48 + 6] = 0xFF;
  EXPECT_EQ(doc_prop_binary(&counts, ReadBytes, &props), vfileErrEOF);
  std::vector<uint8_t> length = PropertySet({{2, 30, {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}}});
  EXPECT_EQ(doc_prop_binary(&length, ReadBytes, &props), vfileErrEOF);
  // A time outside the 32-bit range reads as unknown.
  std::vector<uint8_t> early = PropertySet({{12, 64, {0, 0, 0, 0, 0, 0, 0, 0}}, {13, 64, Filetime(1ULL << 33)}});
  // A zero FILETIME means 1601, before the 1970 epoch, and 2^33 seconds does not fit in 32 bits.
  // Both still give NO_ERROR, unlike a refused date in XML, which gives -1.
  ASSERT_EQ(doc_prop_binary(&early, ReadBytes, &props), NO_ERROR);
  EXPECT_EQ(props.created, 0u);
  EXPECT_EQ(props.last_saved, 0u);
}

}  // namespace
