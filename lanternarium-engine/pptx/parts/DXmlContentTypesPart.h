// The content-types part of a presentation package ("[Content_Types].xml"): an Override entry written,
// journalled, for every part the model adds, in front of the entries already there.
#pragma once

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"

namespace lanternarium {

class DXmlContentTypesPart : public DXmlDataObject {
 public:
  BrmResult Load(XmlDataLoadParams* params) override { return DXmlDataObject::Load(params); }
  // Writes <Override PartName="/partName" ContentType="contentType" /> just after the Types start tag;
  // ssdmErrFileNotRecognized when the part has none.
  BrmResult CreateContentType(const char* partName, const char* contentType);
  // Gives newPartName the content type of the Override entry of sourcePartName; a part without one (its
  // type coming from a Default entry) changes nothing and succeeds.
  BrmResult DuplicateContentType(const char* sourcePartName, const char* newPartName);
  BrmResult Flush() override;

 private:
  // Tokenizes up to the Types start tag; *after is the offset just after it.
  BrmResult FindTypes(uint32_t* after);
  // The entry's bytes inserted at the offset; the content type as written in the part when raw.
  BrmResult InsertOverride(uint32_t at, const char* partName, const char* contentType, bool raw);
};

}  // namespace lanternarium
