/*
 * Feeds XML from a zip entry or a stream through a tokenizer and hands the opening tags to a
 * visitor. Both sources share the Walk loop and differ only in the callback that supplies the
 * bytes. Visitors use LocalName and FindAttribute to inspect a tag, and both ignore namespace
 * prefixes.
 */
#include "lettrino-engine/docx/WordPackageXml.h"

#include <cstring>

#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "package/xml/BrmStreamXMLCallback.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace word_package_xml {

// End tags, text and other items are skipped. The tokenizer's end of data also leaves through the
// first return, where XmlTokenizerResult turns it into the walk's result.
BrmResult Walk(DXMLTokenizer* tokenizer, const XmlTagVisitor& visit) {
  for (;;) {
    DXMLTokenizerItem item{};
    const unsigned rc = tokenizer->ParseItem(&item);
    if (rc != xmlTokenizerOK) return XmlTokenizerResult(rc);
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    if (!visit(item)) return NO_ERROR;
  }
}

// The search is bounded by length rather than by a terminator. "w:document" gives "document", and
// a name without a colon is returned whole.
std::string AfterPrefix(const char* text, size_t length) {
  const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
  if (colon == nullptr) return std::string(text, length);
  return std::string(colon + 1, text + length);
}

}  // namespace word_package_xml

using namespace word_package_xml;

// The tokenizer pulls its data from the zip's current entry, so read must not open another entry
// on the same handle, nor keep the tokenizer, which is local to this call.
BrmResult ReadZipEntryXml(BrmZip::unzFile zip, const char* entry, const XmlEntryReader& read) {
  if (zip == nullptr || entry == nullptr) return generalErrNULLPointer;
  int zrc = BrmZip::unzLocateFile(zip, entry, 1);
  if (zrc == BrmZip::kZipOk) zrc = BrmZip::unzOpenCurrentFile(zip);
  if (zrc != BrmZip::kZipOk) return TranslateMiniZipErrToCoreErr(zrc);
  DXMLTokenizer tokenizer;
  BrmResult rc = XmlTokenizerResult(tokenizer.Initialize(&ZipXMLCallback, zip));
  if (rc == NO_ERROR) rc = read(&tokenizer);
  BrmZip::unzCloseCurrentFile(zip);
  return rc;
}

BrmResult WalkZipEntryTags(BrmZip::unzFile zip, const char* entry, const XmlTagVisitor& visit) {
  return ReadZipEntryXml(zip, entry, [&visit](DXMLTokenizer* tokenizer) { return Walk(tokenizer, visit); });
}

// The stream is rewound first but left wherever the walk stopped.
BrmResult WalkStreamTags(IBrmStream* stream, const XmlTagVisitor& visit) {
  BrmResult rc = stream->Seek(0, IBrmStream::kFromStart);
  if (rc != NO_ERROR) return rc;
  DXMLTokenizer tokenizer;
  rc = XmlTokenizerResult(tokenizer.Initialize(&BrmStreamXMLCallback, stream));
  return rc != NO_ERROR ? rc : Walk(&tokenizer, visit);
}

std::string LocalName(const DXMLTokenizerItem& item) { return AfterPrefix(item.text, item.length); }

// Prefixes are dropped before comparing, so "x:Type" also answers to "Type". The value is copied
// as the tokenizer holds it, and *value is untouched when nothing matches.
bool FindAttribute(const DXMLTokenizerItem& item, const char* name, std::string* value) {
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& attribute = item.attributes[i];
    if (AfterPrefix(attribute.name, attribute.nameLength) != name) continue;
    value->assign(attribute.value, attribute.valueLength);
    return true;
  }
  return false;
}

}  // namespace lettrino
