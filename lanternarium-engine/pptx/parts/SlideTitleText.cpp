// A slide's title read from its slide part.
#include "lanternarium-engine/pptx/parts/SlideTitleText.h"

#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"
#include "package/xml/BrmStreamXMLCallback.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/IBrmStream.h"

namespace lanternarium {

namespace slide_title {

constexpr uint16_t kParagraphMark = 0x000D;
constexpr uint16_t kLineBreak = 0x000B;

bool Is(const DXMLTokenizerItem& item, const char* name) { return std::strcmp(item.text, name) == 0; }

bool IsTitlePlaceholder(const DXMLTokenizerItem& item) {
  if (!Is(item, "p:ph")) return false;
  // A placeholder without a type attribute is not taken for a title.
  const char* type = AttributeValue(item, "type");
  return type != nullptr && (std::strcmp(type, "title") == 0 || std::strcmp(type, "ctrTitle") == 0);
}

// Appends to what is already there, so text split over several runs is joined. The converted units
// are freed whether or not the conversion worked.
BrmResult AppendText(const char* utf8, std::vector<uint16_t>* title) {
  uint16_t* units = nullptr;
  uint32_t count = 0;
  const BrmResult result = Utf8ToWide(utf8, &units, &count);
  if (result == NO_ERROR) title->insert(title->end(), units, units + count);
  std::free(units);
  return result == kUtf8ToWideFailed ? ssdmErrInvalidXml : result;
}

}  // namespace slide_title

using namespace slide_title;

// Reads the part in one pass, keeping track of whether it is inside a shape, whether that shape is
// a title and whether it is inside a:t. Text is collected only after the title placeholder has
// been seen in the same shape.
BrmResult ReadSlideTitle(IBrmStream* slidePart, std::vector<uint16_t>* title) {
  if (slidePart == nullptr || title == nullptr) return ssdmErrNULLPointer;
  title->clear();
  BrmResult result = slidePart->Seek(0, IBrmStream::kFromStart);
  DXMLTokenizer tokenizer;
  if (result == NO_ERROR) result = TokenizerResult(tokenizer.Reset(BrmStreamXMLCallback, slidePart));
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  int32_t shapeDepth = -1;  // inside a p:sp at this depth
  bool isTitle = false;
  bool inText = false;
  bool paragraphs = false;
  int32_t rootDepth = -1;
  bool rootEnded = false;
  while (NextItem(&tokenizer, &item, &result)) {
    const bool start = item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
    if (rootDepth < 0 && item.type == xmlItemStartTag) rootDepth = item.depth;
    if (item.type == xmlItemEndTag && item.depth == rootDepth) rootEnded = true;
    // Outside a shape only a p:sp start tag matters; everything else is passed over.
    if (shapeDepth < 0) {
      if (item.type == xmlItemStartTag && Is(item, "p:sp")) {
        shapeDepth = item.depth;
        isTitle = false;
      }
      continue;
    }
    if (item.type == xmlItemEndTag && item.depth <= shapeDepth) {
      // The first title shape settles the answer, even when its text is empty, and the rest of the
      // part is not read.
      if (isTitle) return NO_ERROR;
      shapeDepth = -1;
      continue;
    }
    if (start && IsTitlePlaceholder(item)) isTitle = true;
    if (!isTitle) continue;
    // The mark is written before each paragraph but the first, so three paragraphs give two marks.
    // The flag is set on the next line, after this test, or the first paragraph would get one too.
    if (start && Is(item, "a:p") && paragraphs) title->push_back(kParagraphMark);
    if (start && Is(item, "a:p")) paragraphs = true;
    if (start && Is(item, "a:br")) title->push_back(kLineBreak);
    if (item.type == xmlItemStartTag && Is(item, "a:t")) inText = true;
    if (item.type == xmlItemEndTag && Is(item, "a:t")) inText = false;
    if (inText && item.type == xmlItemCharacterData) result = AppendText(item.text, title);
    // Must be checked within the same round, because NextItem overwrites result.
    if (result != NO_ERROR) return result;
  }
  // A part that ends before its root element does.
  if (result == NO_ERROR && !rootEnded) result = ssdmErrFileNotRecognized;
  return result;
}

}  // namespace lanternarium
