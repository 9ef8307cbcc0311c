// The core document properties read through the package's property reader.
#include "lanternarium-engine/pptx/parts/DXmlDocPropsPart.h"

#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {

namespace {

// The reader's answer when a date has another form or lies outside its years: the other values are read.
constexpr int kDateNotRead = -1;

}  // namespace


BrmResult DXmlDocPropsPart::Load(XmlDataLoadParams* params) {
  const BrmResult result = DXmlDataObject::Load(params);
  if (result == NO_ERROR) loadResult = LoadProperties();
  return result;
}

BrmResult DXmlDocPropsPart::LoadProperties() {
  if (GetStreamBuffer() == nullptr) return ssdmErrNULLPointer;
  const BrmResult result = RestartTokenizer(&tokenizer, GetStreamBuffer());
  if (result != NO_ERROR) return result;
  const int read = doc_prop_xml(tokenizer, &properties);
  if (read == kDateNotRead) return NO_ERROR;
  return read == 0 ? NO_ERROR : TokenizerResult(static_cast<unsigned>(read));
}

BrmResult DXmlDocPropsPart::GetProperties(doc_props_t* out) const {
  if (out == nullptr) return ssdmErrNULLPointer;
  if (loadResult != NO_ERROR) return loadResult;
  BrmResult result = out->title.Copy(properties.title);
  if (result == NO_ERROR) result = out->author.Copy(properties.author);
  if (result == NO_ERROR) result = out->description.Copy(properties.description);
  if (result != NO_ERROR) return result;
  out->created = properties.created;
  out->last_saved = properties.last_saved;
  return NO_ERROR;
}

}  // namespace lanternarium
