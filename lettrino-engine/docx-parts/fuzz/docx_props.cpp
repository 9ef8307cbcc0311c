// Hands arbitrary bytes to the property readers: the first byte chooses run, paragraph or section
// properties, the rest is the element's content, read after its start tag. Every input must give a
// result code, never a crash or a read outside the tokenizer's item.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "package/xml/DXMLTokenizer.h"

namespace {

struct FuzzXmlSource {
  const std::string* text;
  size_t position;
};

unsigned ReadFuzzXml(void* context, unsigned maximum, char* buffer, unsigned* count) {
  auto* source = static_cast<FuzzXmlSource*>(context);
  size_t n = source->text->size() - source->position;
  if (n > maximum) n = maximum;
  source->text->copy(buffer, n, source->position);
  source->position += n;
  *count = static_cast<unsigned>(n);
  return 0;
}

class FuzzStyles : public lettrino::IXmlStyleLookup {
 public:
  uint16_t GetIndexFromId(const char* id) override { return id[0] == '\0' ? 0 : static_cast<uint8_t>(id[0]); }
};

class FuzzFonts : public lettrino::IXmlFontLookup {
 public:
  uint16_t GetIndexFromName(const char* name) override { return name[0] == '\0' ? 0 : 1; }
  uint16_t GetIndexFromThemeName(const char* name) override { return name[0] == 'm' ? 2 : 3; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kElements[] = {"w:rPr", "w:pPr", "w:sectPr"};
  const unsigned choice = data[0] % 3;
  const std::string text = std::string("<") + kElements[choice] + ">" +
                           std::string(reinterpret_cast<const char*>(data + 1), size - 1) + "<w:after/>";
  FuzzXmlSource source{&text, 0};
  DXMLTokenizer tokenizer;
  if (tokenizer.Initialize(&ReadFuzzXml, &source) != xmlTokenizerOK) return 0;
  DXMLTokenizerItem item{};
  if (tokenizer.ParseItem(&item) != xmlTokenizerOK) return 0;
  FuzzStyles styles;
  FuzzFonts fonts;
  lettrino::wdSmallCHP chp, chpMask = lettrino::EmptyChpMask();
  lettrino::wdSmallPAP pap, papMask = lettrino::EmptyPapMask();
  lettrino::wdSmallSEP sep, sepMask = lettrino::EmptySepMask();
  lettrino::TrackedElement insertion, deletion;
  if (choice == 0) {
    lettrino::ParseCharacterProperties(&tokenizer, &styles, &fonts, &chp, &chpMask, &insertion, &deletion);
  } else if (choice == 1) {
    lettrino::ParseParagraphProperties(&tokenizer, &styles, &fonts, &pap, &papMask, &chp, &chpMask, &sep, &sepMask,
                                       &insertion, &deletion);
  } else {
    lettrino::ParseSectionProperties(&tokenizer, &sep, &sepMask);
  }
  // The tab list never outgrows its arrays.
  if (pap.itbdMac < 0 || pap.itbdMac > lettrino::kMaxTabStops) __builtin_trap();
  while (tokenizer.ParseItem(&item) == xmlTokenizerOK) {
  }
  lettrino::FreeTrackedElement(&insertion);
  lettrino::FreeTrackedElement(&deletion);
  return 0;
}
