/*
 * Runs DXMLTokenizer over small documents with known items, over inputs cut at awkward places, and
 * over parts of real packages compared with expat. ForEachItem drives each walk: it pulls items
 * from a read callback until a result other than xmlTokenizerOK ends it, and hands each item to a
 * visitor. Tokenize stores the items as copies for the small tests, while ComparePart checks them
 * one at a time against events that a Python script wrote. Sources are either strings in memory,
 * with adjustable read sizes and failures, or a working file behind a stream buffer.
 */
#include "package/xml/DXMLTokenizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/stream/DStreamBuffer.h"
#include "package/xml/StreamBufferXMLCallback.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "testsupport/TestSupport.h"

namespace {

struct MemorySource {
  std::string data;
  size_t position = 0;
  size_t chunk = DXMLTokenizer::kInputSize;  // bytes handed out per call at most
  unsigned failAt = 0;                       // fail the call that would pass this offset (0: never)
};

// Hands out the smallest of what is asked for, the chunk limit and what is left. At the end of the
// data that is zero bytes with result 0, which is how the tokenizer learns that the source has
// ended.
unsigned ReadMemory(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* source = static_cast<MemorySource*>(context);
  size_t n = std::min<size_t>({maximum, source->chunk, source->data.size() - source->position});
  // Checked before anything is copied, so a failing call delivers no bytes and leaves the position
  // where it was.
  if (source->failAt != 0 && source->position + n > source->failAt) return 0x1234;
  memcpy(buffer, source->data.data() + source->position, n);
  source->position += n;
  *count = static_cast<unsigned>(n);
  return 0;
}

// An item's values copied into strings, so they stay valid after the tokenizer moves on to the
// next item.
struct Token {
  DXMLTokenizerItemType type;
  unsigned start;
  unsigned end;
  int depth;
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Calls visit(item) for every item the callback's source gives, checking that each text the item carries ends where
// its length says; returns the result that ended the walk. The item's texts last until the next item.
template <typename Visit>
unsigned ForEachItem(DXMLReadCallback callback, void* context, Visit visit) {
  DXMLTokenizer tokenizer;
  EXPECT_EQ(tokenizer.Initialize(callback, context), 0u);
  for (;;) {
    DXMLTokenizerItem item;
    unsigned result = tokenizer.ParseItem(&item);
    if (result != xmlTokenizerOK) return result;
    // Equality shows two things at once: the text is terminated exactly at its length, and no zero
    // byte sits inside it.
    EXPECT_EQ(strlen(item.text), item.length);
    for (unsigned i = 0; i < item.attributeCount; ++i) {
      EXPECT_EQ(strlen(item.attributes[i].name), item.attributes[i].nameLength);
      EXPECT_EQ(strlen(item.attributes[i].value), item.attributes[i].valueLength);
    }
    visit(item);
  }
}

template <typename Visit>
unsigned ForEachItem(MemorySource* source, Visit visit) {
  return ForEachItem(ReadMemory, source, visit);
}

// Data in a working file read through a stream buffer, as the word engine reads its parts; one file
// serves part after part.
struct StreamBufferSource {
  VFile file;
  VFileStream stream;
  DStreamBuffer buffer;
  // The file is created and opened once. Fill then reuses it for each part, which spares a new
  // file per part in a corpus run.
  StreamBufferSource() {
    EXPECT_EQ(file.Init(), NO_ERROR);
    EXPECT_EQ(file.Create(), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  }
  ~StreamBufferSource() { file.Destroy(); }
  void Fill(const std::string& data) {
    unsigned written = 0;
    // Truncated and rewound before the write; otherwise a short part would be followed by the rest
    // of a longer one read before it.
    EXPECT_EQ(file.SetFileSize(0), NO_ERROR);
    EXPECT_EQ(file.Seek(0u), NO_ERROR);
    // Empty data skips the write and leaves the file at length zero.
    if (!data.empty()) EXPECT_EQ(file.Write(static_cast<unsigned>(data.size()), data.data(), &written), NO_ERROR);
    EXPECT_EQ(stream.InitWritable(&file, false), NO_ERROR);
    EXPECT_EQ(buffer.Load(&stream, nullptr, 0, 0, DStreamBuffer::kUnbounded, DStreamBuffer::kMaxBufferSize,
                          DStreamBuffer::kDefaultPercentage),
              NO_ERROR);
  }
};

// Every item of the source, and the result that ended the walk.
unsigned Tokenize(MemorySource* source, std::vector<Token>* out) {
  return ForEachItem(source, [out](const DXMLTokenizerItem& item) {
    Token t{item.type, item.startOffset, item.endOffset, item.depth, std::string(item.text, item.length), {}};
    for (unsigned i = 0; i < item.attributeCount; ++i) {
      const DXMLTokenizerAttribute& a = item.attributes[i];
      t.attributes.emplace_back(std::string(a.name, a.nameLength), std::string(a.value, a.valueLength));
    }
    out->push_back(std::move(t));
  });
}

// The default expects xmlTokenizerEndOfInput because a walk that reads everything ends with that
// result and not with xmlTokenizerOK.
std::vector<Token> TokenizeText(const std::string& text, unsigned expectedResult = xmlTokenizerEndOfInput) {
  MemorySource source;
  source.data = text;
  std::vector<Token> tokens;
  EXPECT_EQ(Tokenize(&source, &tokens), expectedResult);
  return tokens;
}

TEST(DXMLTokenizer, DeclarationAfterByteOrderMarkThenRoot) {
  const std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<root/>";
  auto tokens = TokenizeText(doc);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].type, xmlItemDeclaration);
  // The text leaves out the "<?" and "?>" around it, while the offsets include them.
  EXPECT_EQ(tokens[0].text, "xml version=\"1.0\"");
  // Offsets count bytes from the very start of the source. The three bytes of the byte order mark
  // therefore belong to the first item's range.
  EXPECT_EQ(tokens[0].start, 0u);
  EXPECT_EQ(tokens[0].end, doc.find("?>") + 2);
  EXPECT_EQ(tokens[0].depth, 0);
  EXPECT_EQ(tokens[1].type, xmlItemEmptyElementTag);
  EXPECT_EQ(tokens[1].text, "root");
  EXPECT_EQ(tokens[1].start, tokens[0].end);  // the skipped line break lies inside the root's range
  EXPECT_EQ(tokens[1].end, doc.size());
}

TEST(DXMLTokenizer, AttributesWithBothQuotes) {
  auto tokens = TokenizeText("<w:p a=\"x &amp; 'y'\" b = 'say \"hi\" > <' c=\"\"></w:p>");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].type, xmlItemStartTag);
  EXPECT_EQ(tokens[0].text, "w:p");
  using A = std::vector<std::pair<std::string, std::string>>;
  // Values come without their quotes and with references unexpanded. A '>' or '<' inside quotes
  // does not end the tag, and an empty value still makes an attribute.
  EXPECT_EQ(tokens[0].attributes, (A{{"a", "x &amp; 'y'"}, {"b", "say \"hi\" > <"}, {"c", ""}}));
  EXPECT_EQ(tokens[1].type, xmlItemEndTag);
  EXPECT_EQ(tokens[1].text, "w:p");
  EXPECT_TRUE(tokens[1].attributes.empty());
}

TEST(DXMLTokenizer, EntityTextIsDeliveredRaw) {
  const std::string doc = "<a><b>1 &lt; 2 &#x41;</b></a>";
  auto tokens = TokenizeText(doc);
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[2].type, xmlItemCharacterData);
  EXPECT_EQ(tokens[2].text, "1 &lt; 2 &#x41;");
  EXPECT_EQ(tokens[2].start, doc.find('1'));
  EXPECT_EQ(tokens[2].end, doc.find("</b>"));
  // Text takes the depth of the element around it: a is at 0, b at 1, and so is the text within b.
  EXPECT_EQ(tokens[2].depth, 1);
  EXPECT_EQ(tokens[3].start, doc.find("</b>"));
}

TEST(DXMLTokenizer, DepthsAndEndOfSource) {
  auto tokens = TokenizeText("<root><leaf x='1'/></root>");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].depth, 0);
  EXPECT_EQ(tokens[1].type, xmlItemEmptyElementTag);
  EXPECT_EQ(tokens[1].text, "leaf");
  EXPECT_EQ(tokens[1].depth, 1);
  EXPECT_EQ(tokens[1].attributes.size(), 1u);
  EXPECT_EQ(tokens[2].type, xmlItemEndTag);
  // An end tag has the same depth as its start tag.
  EXPECT_EQ(tokens[2].depth, 0);
}

TEST(DXMLTokenizer, MalformedInputResults) {
  struct Case {
    const char* doc;
    unsigned result;
    size_t items;
  };
  // The last number counts the items delivered before the walk stopped. Input that breaks off
  // inside an item ends like a finished document, and the last case shows that end tags need no
  // matching start tag.
  const Case cases[] = {
      {"<a b=c>", xmlTokenizerMalformedAttribute, 0},
      {"<a b=  \n>", xmlTokenizerMalformedAttribute, 0},
      {"<a>text", xmlTokenizerEndOfInput, 1},  // unfinished text is not delivered
      {"<a b=\"unterminated>", xmlTokenizerEndOfInput, 0},
      {"<!-- never closed", xmlTokenizerEndOfInput, 0},
      {"<![CDATA[ never closed ]>", xmlTokenizerEndOfInput, 0},
      {"<?pi never closed >", xmlTokenizerEndOfInput, 0},
      {"", xmlTokenizerEndOfInput, 0},
      {"no markup at all", xmlTokenizerEndOfInput, 0},
      {"</a></b>", xmlTokenizerEndOfInput, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    MemorySource source;
    source.data = c.doc;
    std::vector<Token> tokens;
    EXPECT_EQ(Tokenize(&source, &tokens), c.result);
    EXPECT_EQ(tokens.size(), c.items);
  }
}

TEST(DXMLTokenizer, ErrorResultsCarryOffsets) {
  MemorySource source;
  source.data = "<a>0123456789<b c=d>";
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(ReadMemory, &source), 0u);
  DXMLTokenizerItem item;
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  EXPECT_EQ(item.type, xmlItemCharacterData);
  EXPECT_EQ(tokenizer.ParseItem(&item), xmlTokenizerMalformedAttribute);
  // The start tag takes bytes 0 to 3 and the ten digits 3 to 13, so the bad tag starts at 13. Its
  // end offset, 19, lies just after the unquoted d at 18, where reading stopped. The item's
  // offsets are thus filled in on an error too.
  EXPECT_EQ(item.startOffset, 13u);
  EXPECT_EQ(item.endOffset, 19u);
  EXPECT_EQ(tokenizer.ParseItem(nullptr), generalErrNULLPointer);
}

TEST(DXMLTokenizer, SourceErrorIsReturnedUnchanged) {
  MemorySource source;
  source.data = std::string("<a>") + std::string(3000, 'x') + "</a>";
  source.chunk = 1024;  // the first read hands out the start tag, the second fails
  source.failAt = 2000;
  std::vector<Token> tokens;
  // The second read would reach 2048, past 2000, and fails. The run of x had not been ended by a
  // '<' yet, so the start tag is the one item delivered.
  EXPECT_EQ(Tokenize(&source, &tokens), 0x1234u);
  EXPECT_EQ(tokens.size(), 1u);
}

TEST(DXMLTokenizer, CDataCommentsAndProcessingInstructions) {
  const std::string doc =
      "<!DOCTYPE r [<!ENTITY e \"v\">]>\n<r><!-- a > <b>c</b> -->tail<![CDATA[x<y>]z]]>after<?pi do?></r>";
  auto tokens = TokenizeText(doc);
  ASSERT_EQ(tokens.size(), 8u);
  EXPECT_EQ(tokens[0].type, xmlItemMarkupDeclaration);
  // The text starts after "<!" and leaves out the closing "]>". The '>' that ends the ENTITY
  // inside the brackets does not end the DOCTYPE.
  EXPECT_EQ(tokens[0].text, "DOCTYPE r [<!ENTITY e \"v\">");
  EXPECT_EQ(tokens[1].type, xmlItemStartTag);
  // The line break after the DOCTYPE is no item of its own; it falls into the range of the tag
  // that follows.
  EXPECT_EQ(tokens[1].start, tokens[0].end);
  // A comment runs to "-->": the '>' and the markup inside are the comment's.
  EXPECT_EQ(tokens[2].type, xmlItemMarkupDeclaration);
  EXPECT_EQ(tokens[2].text, "-- a > <b>c</b> --");
  // Comments and processing instructions count as children of the open element, so they are at
  // depth 1 inside r. Text directly in r is at depth 0, the depth of r itself.
  EXPECT_EQ(tokens[2].depth, 1);
  EXPECT_EQ(tokens[3].type, xmlItemCharacterData);
  EXPECT_EQ(tokens[3].text, "tail");
  EXPECT_EQ(tokens[3].depth, 0);
  EXPECT_EQ(tokens[4].type, xmlItemMarkupDeclaration);
  // The second '[' of the opening and the final "]]>" are missing from the text, though the range
  // covers them. A lone ']' or a '>' does not end the section.
  EXPECT_EQ(tokens[4].text, "[CDATAx<y>]z");
  EXPECT_EQ(tokens[4].start, tokens[3].end);
  EXPECT_EQ(tokens[4].end, doc.find("after"));
  EXPECT_EQ(tokens[5].type, xmlItemCharacterData);
  EXPECT_EQ(tokens[5].text, "after");
  EXPECT_EQ(tokens[6].type, xmlItemDeclaration);
  EXPECT_EQ(tokens[6].text, "pi do");
  EXPECT_EQ(tokens[6].depth, 1);
  EXPECT_EQ(tokens[7].type, xmlItemEndTag);
  EXPECT_EQ(tokens[7].start, doc.find("</r>"));
}

TEST(DXMLTokenizer, WhiteSpaceEndsNames) {
  // Line feeds, carriage returns and tabs end a name just as a space does, and white space before
  // the '>' of an end tag is not part of its name.
  auto tokens = TokenizeText("<w:document\n\txmlns:w=\"u\"\r\n>x</w:document\n>");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].text, "w:document");
  ASSERT_EQ(tokens[0].attributes.size(), 1u);
  EXPECT_EQ(tokens[0].attributes[0].first, "xmlns:w");
  EXPECT_EQ(tokens[2].text, "w:document");
}

TEST(DXMLTokenizer, LongAndManyAttributes) {
  std::string tag = "<big";
  std::vector<std::pair<std::string, std::string>> expected;
  for (int i = 0; i < 25; ++i) {
    // Each value has its own letter and length, so swapped or truncated values show up. Number 3
    // is 3000 bytes long; the others run from 10 to 34.
    std::string name = "attr" + std::to_string(i);
    std::string value(i == 3 ? 3000 : 10 + i, static_cast<char>('a' + i));
    tag += " " + name + "=\"" + value + "\"";
    expected.emplace_back(name, value);
  }
  tag += "/>";
  auto tokens = TokenizeText(tag);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].type, xmlItemEmptyElementTag);
  EXPECT_EQ(tokens[0].text, "big");
  EXPECT_EQ(tokens[0].attributes, expected);
  EXPECT_EQ(tokens[0].end, tag.size());
}

TEST(DXMLTokenizer, SkipElementEndsAfterOwnEndTag) {
  const std::string doc = "<r><p><c>text</c><e/></p><q/></r>";
  MemorySource source;
  source.data = doc;
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(ReadMemory, &source), 0u);
  DXMLTokenizerItem item;
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  ASSERT_EQ(std::string(item.text), "p");
  unsigned start = 0, end = 0;
  // Called right after the start tag of p was read. The range begins with the content at "<c>" and
  // ends after "</p>"; the nested "</c>" and the empty e must not end it early.
  ASSERT_EQ(tokenizer.SkipElement(&start, &end), 0u);
  EXPECT_EQ(start, doc.find("<c>"));
  EXPECT_EQ(end, doc.find("<q/>"));
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  EXPECT_EQ(std::string(item.text), "q");
  // The depth is back at the level of p's siblings, as if the skipped items had been read one by
  // one.
  EXPECT_EQ(item.depth, 1);
}

TEST(DXMLTokenizer, ResetRestartsTheSource) {
  MemorySource source;
  source.data = "<a>t</a>";
  DXMLTokenizer tokenizer;
  ASSERT_EQ(tokenizer.Initialize(ReadMemory, &source), 0u);
  DXMLTokenizerItem item;
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);  // text, its '<' consumed
  // The tokenizer can only ask its callback for more bytes, so the test has to rewind the source
  // itself before the reset.
  source.position = 0;
  ASSERT_EQ(tokenizer.Reset(ReadMemory, &source), 0u);
  ASSERT_EQ(tokenizer.ParseItem(&item), 0u);
  // Offset and depth start again from zero, and the '<' already consumed with the text must not
  // carry over into the new run.
  EXPECT_EQ(item.startOffset, 0u);
  EXPECT_EQ(item.depth, 0);
}

// Every kind of item placed across a refill boundary (a source handing out 1024 bytes) at every shift,
// and sources that hand out odd chunk sizes, give the same items at the same offsets.
TEST(DXMLTokenizer, ItemsStraddlingTheRefillBoundary) {
  const std::string body =
      "<a b=\"v\" c='w'>t&amp;u</a><!--c--><![CDATA[z]]>q<?p q?><e/></r>";
  // The body begins at byte 993 for the first pad and at 1042 for the last. With 1024-byte reads
  // the boundary thus moves from inside the comment back through the end tag, the text and the
  // start tag into the padding.
  for (unsigned pad = 990; pad < 1040; ++pad) {
    SCOPED_TRACE(pad);
    const std::string doc = "<r>" + std::string(pad, 'x') + body;
    std::vector<Token> reference;
    // The first size gives the reference that the others must match. Reads of one and seven bytes
    // also split the items that the 1024-byte boundary does not reach.
    for (size_t chunk : {size_t(1024), size_t(1), size_t(7), size_t(1000)}) {
      MemorySource source;
      source.data = doc;
      source.chunk = chunk;
      std::vector<Token> tokens;
      ASSERT_EQ(Tokenize(&source, &tokens), xmlTokenizerEndOfInput);
      ASSERT_EQ(tokens.size(), 11u);
      // The body's offset in the document: three bytes of "<r>" plus the padding.
      const size_t base = 3 + pad;
      EXPECT_EQ(tokens[1].start, 3u);
      EXPECT_EQ(tokens[1].end, base);
      EXPECT_EQ(tokens[2].start, base);
      EXPECT_EQ(tokens[2].attributes.size(), 2u);
      EXPECT_EQ(tokens[3].text, "t&amp;u");
      EXPECT_EQ(tokens[4].start, doc.find("</a>"));
      EXPECT_EQ(tokens[5].start, doc.find("<!--"));
      EXPECT_EQ(tokens[6].text, "[CDATAz");
      EXPECT_EQ(tokens[7].start, doc.find("q<?p"));
      EXPECT_EQ(tokens[8].end, doc.find("<e/>"));
      EXPECT_EQ(tokens[10].end, doc.size());
      if (reference.empty()) {
        reference = tokens;
        continue;
      }
      for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].start, reference[i].start);
        EXPECT_EQ(tokens[i].end, reference[i].end);
        EXPECT_EQ(tokens[i].text, reference[i].text);
        EXPECT_EQ(tokens[i].attributes, reference[i].attributes);
      }
    }
  }
}

// Names, values and texts longer than the output grows by and than the input holds, with the bytes
// that end them ('>' and white space inside a value, a quote of the other kind, '/' before '>') near
// them, read whole however the source hands its bytes out.
TEST(DXMLTokenizer, LongRunsReadTheSameAtEveryChunkSize) {
  // The same long name serves as element name, attribute name and end tag name, so each place that
  // reads a name has to cope with its length.
  const std::string name(70000, 'n');
  const std::string value = std::string(5000, 'v') + "> \t'=" + std::string(66000, 'w');
  const std::string text = std::string(9000, 't') + "&amp;>/\r\n" + std::string(70000, 'u');
  const std::string doc =
      "<r><" + name + " a=\"" + value + "\" " + name + "='q\"'\n/>" + text + "</" + name + " \n></r>";
  // One-byte reads put a boundary between any two bytes. The odd sizes move the boundaries to
  // different places within the long runs.
  for (size_t chunk : {size_t(DXMLTokenizer::kInputSize), size_t(65535), size_t(4097), size_t(1), size_t(13)}) {
    SCOPED_TRACE(chunk);
    MemorySource source;
    source.data = doc;
    source.chunk = chunk;
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenize(&source, &tokens), xmlTokenizerEndOfInput);
    // The items are r, the long empty-element tag, the text and two end tags. The long end tag has
    // no open element to match, which the tokenizer accepts.
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[1].type, xmlItemEmptyElementTag);
    EXPECT_EQ(tokens[1].text, name);
    const std::vector<std::pair<std::string, std::string>> attributes{{"a", value}, {name, "q\""}};
    EXPECT_EQ(tokens[1].attributes, attributes);
    EXPECT_EQ(tokens[2].type, xmlItemCharacterData);
    // The carriage return and line feed in the middle come through unchanged, and the reference
    // stays unexpanded.
    EXPECT_EQ(tokens[2].text, text);
    EXPECT_EQ(tokens[2].start, doc.find(text));
    EXPECT_EQ(tokens[3].type, xmlItemEndTag);
    EXPECT_EQ(tokens[3].text, name);
    EXPECT_EQ(tokens[3].start, doc.rfind("</" + name));
    EXPECT_EQ(tokens[4].end, doc.size());
  }
}

// --- the parts of real packages, against expat's byte positions -------------------------------

struct OracleEvent {
  char kind;
  unsigned offset;
  int depth;
  std::string name;
};

std::vector<OracleEvent> ReadEvents(const std::string& path) {
  std::vector<OracleEvent> events;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    OracleEvent e;
    fields >> e.kind >> e.offset >> e.depth;
    // Read apart from the numbers because a line may end without a name, in which case the name
    // stays empty.
    fields >> e.name;
    events.push_back(e);
  }
  return events;
}

// The script tells more kinds apart than the tokenizer does, so several letters can be right for
// one item type. An unlisted type matches nothing.
bool KindMatches(DXMLTokenizerItemType type, char kind) {
  switch (type) {
    case xmlItemDeclaration:
      return kind == 'X' || kind == 'P';
    case xmlItemMarkupDeclaration:
      return kind == 'K' || kind == 'D' || kind == 'A';
    case xmlItemStartTag:
      return kind == 'S';
    case xmlItemCharacterData:
      return kind == 'T';
    case xmlItemEndTag:
      return kind == 'E';
    case xmlItemEmptyElementTag:
      return kind == 'M';
  }
  return false;
}

// Compares one part, item by item as the tokenizer hands them out (a corpus run has millions of items);
// returns a description of the first difference, or "".
// A part of a word package is read through the stream buffer (when given), as the word engine reads
// its parts; the others from memory.
std::string ComparePart(std::string data, const std::vector<OracleEvent>& events, StreamBufferSource* buffered) {
  MemorySource source;
  source.data = std::move(data);
  // Refers to the string inside source, since data has been moved from by now. Offsets are checked
  // against these original bytes, whichever source is read.
  const std::string& text = source.data;
  // Two counters, because they drift apart: i numbers the items for messages, and e moves on only
  // for items that expat reports too.
  size_t i = 0, e = 0;
  unsigned previousEnd = 0;
  std::string difference;
  auto compare = [&](const DXMLTokenizerItem& t) -> std::string {
    const std::string_view name(t.text, t.length);
    auto where = [&] { return "item " + std::to_string(i) + " at " + std::to_string(t.startOffset) + ": "; };
    // Each item must begin where the previous one ended, the first at 0. Bytes that the tokenizer
    // skips therefore have to lie inside some item's range and cannot vanish.
    if (t.startOffset != previousEnd) return where() + "not contiguous";
    previousEnd = t.endOffset;
    if (t.endOffset > text.size() || t.startOffset >= t.endOffset) return where() + "bad range";
    if (t.type == xmlItemCharacterData) {
      // Text must equal its own range in the source byte for byte, which also proves that
      // references were left unexpanded.
      if (text.compare(t.startOffset, t.endOffset - t.startOffset, name) != 0)
        return where() + "text differs from source";
      if (t.endOffset < text.size() && text[t.endOffset] != '<') return where() + "text does not end at '<'";
      // Returns before an event is taken, so the next item is still compared with the right one.
      if (t.depth < 0) return "";  // outside the root expat reports no text
    } else if (text[t.endOffset - 1] != '>') {
      return where() + "does not end at '>'";
    }
    if (e == events.size()) return where() + "expat has no more items";
    const OracleEvent& ev = events[e++];
    // A range may start with skipped white space, whereas expat points at the '<'. In "<?xml
    // version="1.0"?>", a line feed and "<root/>", the root's range starts at 21 and its markup at
    // 22.
    size_t markup = t.type == xmlItemCharacterData ? t.startOffset : text.find('<', t.startOffset);
    if (!KindMatches(t.type, ev.kind)) return where() + "kind differs from " + ev.kind;
    // expat places a DOCTYPE with an internal subset at the subset's '['.
    bool doctypeInside = ev.kind == 'D' && ev.offset >= markup && ev.offset < t.endOffset;
    if (markup != ev.offset && !doctypeInside) return where() + "expat offset " + std::to_string(ev.offset);
    if (t.depth != ev.depth) return where() + "expat depth " + std::to_string(ev.depth);
    bool tag = t.type == xmlItemStartTag || t.type == xmlItemEndTag || t.type == xmlItemEmptyElementTag;
    if (tag && name != ev.name) return where() + "name " + std::string(name) + " vs " + ev.name;
    return "";
  };
  auto visit = [&](const DXMLTokenizerItem& t) {
    // Only the first difference is kept, as one mismatch shifts the events and makes the later
    // ones meaningless. The walk still goes on, so its final result is known.
    if (difference.empty()) difference = compare(t);
    ++i;
  };
  // Must come before the walk, since it replaces the previous part in the shared buffer.
  if (buffered != nullptr) buffered->Fill(text);
  const unsigned result = buffered != nullptr ? ForEachItem(StreamBufferXMLCallback, &buffered->buffer, visit)
                                              : ForEachItem(&source, visit);
  // The walk's own result is reported ahead of a recorded difference. Events left over come last,
  // and catch a tokenizer that stopped early without an error.
  if (result != xmlTokenizerEndOfInput) return "result " + std::to_string(result);
  if (!difference.empty()) return difference;
  if (e != events.size()) return "expat has " + std::to_string(events.size() - e) + " more items";
  return "";
}

// Items of the parts listed, or of the corpus packages; the number of parts compared.
size_t CompareWithExpat(const std::string& dir, const std::vector<std::string>& packages) {
  std::vector<std::string> args = {dir, "1000000"};
  // The script puts its files in dir and prints one line per part. Each line begins with the
  // number that the part's .xml and .events files are named after.
  args.insert(args.end(), packages.begin(), packages.end());
  std::string listing;
  EXPECT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/package/tests/expat_items.py", args, &listing),
            0);
  std::istringstream lines(listing);
  std::string line;
  size_t parts = 0;
  StreamBufferSource buffered;
  while (std::getline(lines, line)) {
    std::string n = line.substr(0, line.find(' '));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(officina::test::ReadFileBytes(dir + "/" + n + ".xml", &bytes));
    // The listing line names the package, and the space after the extension ties the match to the
    // end of that name. Parts of other packages are read from memory.
    StreamBufferSource* through = line.find(".docx ") != std::string::npos ? &buffered : nullptr;
    std::string difference =
        ComparePart(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    ReadEvents(dir + "/" + n + ".events"), through);
    // A failing part does not stop the loop, so one run reports all parts that differ, each with
    // its listing line.
    EXPECT_EQ(difference, "") << line;
    ++parts;
  }
  return parts;
}

TEST(DXMLTokenizer, MatchesExpatOnCorpusParts) {
  auto packages = officina::test::CorpusFiles({".xlsx", ".docx", ".pptx"});
  if (packages.empty()) GTEST_SKIP() << "corpus folder absent";
  // The lower limit keeps the test from passing when the script lists few parts or none.
  EXPECT_GT(CompareWithExpat(officina::test::MakeTempDir(), packages), 1000u);
}

// An XML map part may carry a schema commented out: its markup and '>' belong to the comment.
TEST(DXMLTokenizer, MatchesExpatOnComments) {
  const std::string dir = officina::test::MakeTempDir();
  const std::string path = dir + "/comments.xml";
  // Covers a comment before the root, one with a bare '>' inside, an empty one, and one holding "-
  // ->", which looks like an end but is not.
  const std::string doc =
      "<?xml version=\"1.0\"?>\n<!-- <x:schema a=\"1\"> > </x:schema> -->\n<Map><!--a>b-->text<!---->"
      "<e/><![CDATA[<no>]]>more<!-- - -> --></Map>";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(doc.begin(), doc.end())));
  // The file is no word package, so it is read from memory, and the one file given must be listed
  // as exactly one part.
  EXPECT_EQ(CompareWithExpat(dir, {path}), 1u);
}

}  // namespace
